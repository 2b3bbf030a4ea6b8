#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrix::gui {

QStringList TranslationFolders(const QString& programFolder) {
    return {programFolder,
            QDir(programFolder + QStringLiteral("/../share/kestrix/translations")).absolutePath()};
}

QString InstallTranslations(const QLocale& locale, const QStringList& folders) {
    auto* app = QCoreApplication::instance();
    auto* own = new QTranslator(app);
    QString loaded;
    for (const QString& folder : folders) {
        if (own->load(locale, QStringLiteral("kestrix"), QStringLiteral("_"), folder)) {
            loaded = own->filePath();
            break;
        }
    }
    if (loaded.isEmpty()) {
        delete own;
        return {};
    }
    // Qt's own texts (the standard buttons, the file dialog) in the same language; without
    // them those stay English, which is no reason to show the window's texts in English too.
    auto* qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(own);
    return loaded;
}

} // namespace kestrix::gui
