/*
 * Works out the settings path from environment variables alone, without creating the folder or
 * checking that the file exists.
 */
#include "SettingsFile.h"

#include <cstdlib>

namespace kestrix {

std::string SettingsFilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/" + kSettingsOrganisation + "/" + kSettingsApplication + ".conf";
}

} // namespace kestrix
