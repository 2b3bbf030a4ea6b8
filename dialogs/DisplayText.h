// The system's texts on the screen: the messages, progress texts and instructions the core
// produces are std::string, with lines broken by "\r\n".
#pragma once

#include <QString>

#include <string>

namespace kestrix::gui {

// The text a widget shows for one of the system's texts: UTF-8 (else Latin-1, one character per
// byte), with "\n" line breaks.
QString DisplayText(const std::string& text);

} // namespace kestrix::gui
