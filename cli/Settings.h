// The window's stored "Port" and "Speed", read without Qt: the settings file that the window
// writes (organisation Tarvell, application Kestrix) is an INI file under the user's
// configuration folder.
#pragma once

#include <string>

namespace kestrix::cli {

struct StoredSettings {
    std::string port;
    std::string speed;
};

// $XDG_CONFIG_HOME/Tarvell/Kestrix.conf (default ~/.config/...); empty fields when absent.
StoredSettings ReadStoredSettings();

// Reads the [General] Port and Speed of an INI text (quotes removed).
StoredSettings ParseSettings(const std::string& ini);

} // namespace kestrix::cli
