/*
 * Reads and writes the user's choices through short-lived QSettings objects, so no state is kept
 * between calls. The connection and speed writers sync and raise an error on failure; the other
 * savers only set their value and report nothing. Window positions go to a separate application
 * name, through a class that holds one group open for its lifetime and stores numbers as decimal
 * text.
 */
#include "Settings.h"

#include "support/Errors.h"

#include <QCoreApplication>
#include <QDir>

#include <limits>

namespace kestrix::gui {

ConnectionSettings LoadConnectionSettings() {
    QSettings store(kOrganisation, kApplication);
    ConnectionSettings s;
    s.port = store.value("Port", QString(kDefaultPort)).toString();
    s.speed = store.value("Speed", QString(kDefaultSpeed)).toString();
    return s;
}

QString LoadReceiveCheck() {
    const QString check = QSettings(kOrganisation, kApplication).value("ReceiveCheck").toString();
    // The 16-bit CRC unless the user chose another.
    return check == "sum" || check == "kermit" ? check : QString("crc");
}

void SaveReceiveCheck(const QString& check) {
    QSettings(kOrganisation, kApplication).setValue("ReceiveCheck", check);
}

bool LoadVerifyCopies() {
    return QSettings(kOrganisation, kApplication).value("VerifyCopies", true).toBool();
}

void SaveVerifyCopies(bool verify) {
    QSettings(kOrganisation, kApplication).setValue("VerifyCopies", verify);
}

bool LoadConfirmDelete() {
    return QSettings(kOrganisation, kApplication).value("ConfirmDelete", true).toBool();
}

void SaveConfirmDelete(bool confirm) {
    QSettings(kOrganisation, kApplication).setValue("ConfirmDelete", confirm);
}

QString LoadSaveFolder() {
    return QSettings(kOrganisation, kApplication).value("SaveFolder", QDir::homePath()).toString();
}

void SaveSaveFolder(const QString& folder) {
    QSettings(kOrganisation, kApplication).setValue("SaveFolder", folder);
}

// The speed is written as given, even when empty. Status and file name are copied out so that the
// store is closed before an error is raised.
void SaveConnectionSettings(const ConnectionSettings& settings) {
    QString file;
    QSettings::Status status;
    {
        QSettings store(kOrganisation, kApplication);
        // An empty port is no choice: the stored one stays.
        if (!settings.port.isEmpty())
            store.setValue("Port", settings.port);
        store.setValue("Speed", settings.speed);
        // QSettings may put off writing, so the status shows a failed write only after a sync.
        store.sync();
        status = store.status();
        file = store.fileName();
    }
    if (status != QSettings::NoError)
        RaiseError(QCoreApplication::translate("kestrix::gui::Settings",
                                               "The settings could not be written to %1")
                       .arg(file)
                       .toStdString());
}

void SaveSpeedSetting(const QString& speed) {
    QSettings store(kOrganisation, kApplication);
    store.setValue("Speed", speed);
    store.sync();
    if (store.status() != QSettings::NoError)
        RaiseError("The settings could not be written to " + store.fileName().toStdString());
}

// Leaves value untouched on failure. Leading zeros pass, while a plus sign, spaces, an empty text
// and a lone "-" do not.
bool ParseDecimal(const QString& text, int* value) {
    qsizetype i = 0;
    const bool negative = text.startsWith('-');
    if (negative)
        i = 1;
    if (i >= text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c.unicode() - '0');
        // One more than the largest int is let through, because "-2147483648" collects 2147483648
        // before its sign is applied; without the minus, the range check below rejects it.
        // Stopping here also keeps a long row of digits from overflowing n.
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(n);
    return true;
}

PositionStore::PositionStore(const QString& section)
    : settings_(kOrganisation, kPositionApplication) {
    settings_.beginGroup(section);
}

PositionStore::~PositionStore() {
    settings_.endGroup();
}

// Going through text lets a value stored as a native integer read the same as one stored as
// decimal text.
int PositionStore::ReadInteger(const QString& name, int defaultValue) {
    const QVariant v = settings_.value(name);
    int n = 0;
    if (!v.isValid() || !ParseDecimal(v.toString(), &n))
        return defaultValue;
    return n;
}

bool PositionStore::ReadBool(const QString& name, bool defaultValue) {
    return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

QString PositionStore::ReadString(const QString& name, const QString& defaultValue) {
    return settings_.value(name, defaultValue).toString();
}

void PositionStore::WriteInteger(const QString& name, int value) {
    settings_.setValue(name, QString::number(value));
}

// Written as a digit because ReadBool parses a number: the text "true" would fail there and read
// as the default.
void PositionStore::WriteBool(const QString& name, bool value) {
    settings_.setValue(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void PositionStore::WriteString(const QString& name, const QString& value) {
    settings_.setValue(name, value);
}

} // namespace kestrix::gui
