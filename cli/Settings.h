// The window's stored "Port" and "Speed", read without Qt from the settings file the window
// writes (SettingsFilePath).
#pragma once

#include <string>

namespace kestrix::cli {

struct StoredSettings {
    std::string port;
    std::string speed;
};

// The settings file (SettingsFilePath); empty fields when absent.
StoredSettings ReadStoredSettings();

// Reads the [General] Port and Speed of an INI text (quotes removed).
StoredSettings ParseSettings(const std::string& ini);

} // namespace kestrix::cli
