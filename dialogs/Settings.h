// The program's settings store. This is the one place that knows where settings live, what
// they are called and what they default to; windows ask it instead of opening QSettings.
//
// Connection settings: the organisation and application of support/SettingsFile.h, values
// "Port" and "Speed". Window positions: application "Morvane", one group per window section. Every
// value is kept as text, integers in decimal.
#pragma once

#include "support/SettingsFile.h"

#include <QSettings>
#include <QString>

namespace kestrix::gui {

inline constexpr const char* kOrganisation = kSettingsOrganisation;
inline constexpr const char* kApplication = kSettingsApplication;
inline constexpr const char* kPositionApplication = "Morvane";

inline constexpr const char* kDefaultPort = "Auto";

struct ConnectionSettings {
    QString port = kDefaultPort;
    QString speed = kDefaultSpeed;
};

// The stored port and speed; missing values read as their defaults.
ConnectionSettings LoadConnectionSettings();
// Writes both values; throws KestrixError when the store cannot be written.
void SaveConnectionSettings(const ConnectionSettings& settings);

// Writes the "Speed" value alone (the line speed chosen in the window); throws KestrixError
// when the store cannot be written.
void SaveSpeedSetting(const QString& speed);

// The check asked for when receiving, value "ReceiveCheck" beside the connection settings:
// "crc" (the default, and what any other text reads as), "sum" or "kermit".
QString LoadReceiveCheck();
void SaveReceiveCheck(const QString& check);
// Whether copies in the 8-bit sum are compared with another fetch, value "VerifyCopies"
// (default on).
bool LoadVerifyCopies();
void SaveVerifyCopies(bool verify);

// Whether Delete asks before it removes entries from the calculator, value "ConfirmDelete"
// (default on; the question's "Do not ask again" turns it off).
bool LoadConfirmDelete();
void SaveConfirmDelete(bool confirm);
// The folder Save to Folder last saved into, value "SaveFolder" (default: the home folder).
QString LoadSaveFolder();
void SaveSaveFolder(const QString& folder);

// A decimal integer with an optional leading minus sign and nothing else; false otherwise.
bool ParseDecimal(const QString& text, int* value);

// One section of the window position store, opened for one Load or Save.
class PositionStore {
public:
    explicit PositionStore(const QString& section);
    ~PositionStore();
    PositionStore(const PositionStore&) = delete;
    PositionStore& operator=(const PositionStore&) = delete;

    // A missing value or one that is not a decimal number reads as the default.
    int ReadInteger(const QString& name, int defaultValue);
    // An integer read with the default 0 or 1; any non-zero number is true.
    bool ReadBool(const QString& name, bool defaultValue);
    QString ReadString(const QString& name, const QString& defaultValue);

    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteString(const QString& name, const QString& value);

private:
    QSettings settings_;
};

} // namespace kestrix::gui
