// The File menu's choice of the check the PC asks for when it receives: the 8-bit sum that
// every calculator knows (the default), or a CRC for a calculator that accepts one; a
// calculator that does not answer a CRC request gets the sum after a few tries. Beside it, the
// switch that has a noisy sum-mode copy compared with a second one (TXModemServer::SetVerify).
#pragma once

class QAction;
class QMenu;

namespace kestrix {
class TXModemServer;
}

namespace kestrix::gui {

// Adds the "Receive Check" submenu and the "Verify Noisy Copies" switch to menu before `before`,
// applies the stored choices to server and stores every new choice. The server must outlive the
// menu's actions.
QMenu* AddBlockCheckMenu(QMenu* menu, QAction* before, TXModemServer& server);

} // namespace kestrix::gui
