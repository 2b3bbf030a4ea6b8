#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <vector>

namespace kestrix::gui {
namespace {

std::vector<QTranslator*>& Installed() {
    static std::vector<QTranslator*> installed;
    return installed;
}

} // namespace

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
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        Installed().push_back(qt);
    } else {
        delete qt;
    }

    QCoreApplication::installTranslator(own);
    Installed().push_back(own);
    return loaded;
}

void RemoveTranslations() {
    for (QTranslator* t : Installed()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    Installed().clear();
}

} // namespace kestrix::gui
