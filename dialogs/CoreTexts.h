// The window's translations of the texts the protocol core gives it: the core speaks English
// only (the command-line tool's scripts read it), and the window shows its texts in the user's
// language where a catalogue has them.
#pragma once

#include <QString>

namespace kestrix::gui {

// A core text as the user reads it in the current language: a fixed text, or one of the
// core's patterns with its subjects (names, numbers, paths) kept as they are. A text the
// catalogue lacks, or none is loaded, comes back unchanged. The text is as DisplayText makes
// it (lines ended by '\n').
QString CoreText(const QString& text);

// Whether the table holds the text, as a fixed text or as an instance of a pattern.
bool IsKnownCoreText(const QString& text);

} // namespace kestrix::gui
