/*
 * Loads the settings file whole and scans its INI text line by line for two keys. A missing path,
 * a file that does not open and an absent key all end as empty fields, never as an error.
 */
#include "Settings.h"

#include "support/SettingsFile.h"

#include <fstream>
#include <sstream>

namespace kestrix::cli {
namespace {

// Carriage return counts as a blank, so a CRLF line loses what getline leaves at its end.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

StoredSettings ParseSettings(const std::string& ini) {
    StoredSettings out;
    std::istringstream in(ini);
    bool general = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            general = line == "[General]";
            continue;
        }
        // The first '=' splits, so a value may hold more of them. When a key is repeated in
        // [General], its last value wins.
        const size_t eq = line.find('=');
        if (!general || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key == "Port")
            out.port = value;
        else if (key == "Speed")
            out.speed = value;
    }
    return out;
}

StoredSettings ReadStoredSettings() {
    const std::string path = SettingsFilePath();
    if (path.empty())
        return {};
    std::ifstream file(path);
    if (!file)
        return {};
    std::stringstream text;
    text << file.rdbuf();
    return ParseSettings(text.str());
}

} // namespace kestrix::cli
