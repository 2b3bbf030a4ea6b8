// The window's languages: the catalogues of its own texts (kestrix_LANG.qm) and Qt's for the
// standard buttons and dialogs, chosen by the user's locale. English is the source of every
// text, so an English locale, or one without a catalogue, loads nothing and shows English.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace kestrix::gui {

// The folders looked in for kestrix_LANG.qm, in order: beside the program (a build tree), then
// the installed share folder beside its bin folder.
QStringList TranslationFolders(const QString& programFolder);

// Loads and installs, for the locale's languages, Qt's catalogue and the first of the folders'
// own catalogues; returns the file of the window's catalogue, or an empty text when the locale
// needs none or none was found.
QString InstallTranslations(const QLocale& locale, const QStringList& folders);

// Removes and frees what InstallTranslations installed: the texts made afterwards are English.
void RemoveTranslations();


} // namespace kestrix::gui
