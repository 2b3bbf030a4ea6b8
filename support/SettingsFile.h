// Where the program keeps its connection settings and what they default to, for both front
// ends: the window writes them through QSettings (organisation and application below), which
// on Linux is an INI file under the user's configuration folder; the command-line tool reads
// the same file without Qt.
#pragma once

#include <string>

namespace kestrix {

inline constexpr const char* kSettingsOrganisation = "Tarvell";
inline constexpr const char* kSettingsApplication = "Kestrix";

// The line speed when none is stored or given.
inline constexpr const char* kDefaultSpeed = "9600";

// $XDG_CONFIG_HOME/Tarvell/Kestrix.conf (an absolute XDG_CONFIG_HOME only), else
// $HOME/.config/Tarvell/Kestrix.conf; empty when neither is known.
std::string SettingsFilePath();

} // namespace kestrix
