// The File menu's choice of the check the PC asks for when it receives: the 16-bit CRC (the
// default), the Kermit CRC, or the 8-bit sum that every calculator knows; a calculator that
// does not answer a CRC request gets the sum after a few tries. Beside it, the switch that has
// copies in the 8-bit sum compared with another fetch (TXModemServer::SetVerify).
#pragma once

class QAction;
class QMenu;

namespace kestrix::gui {

class TConnectionWorker;

// Adds the "Receive Check" submenu and the "Verify Sum-Mode Copies" switch to menu before `before`,
// applies the stored choices to the connection and stores every new choice; each change reaches
// the connection as a job of the worker, which must outlive the menu's actions.
QMenu* AddBlockCheckMenu(QMenu* menu, QAction* before, TConnectionWorker& worker);

} // namespace kestrix::gui
