// What the main window's source files share: the help context a control carries, the tree
// node's name, the texts of the calculator's bytes and of PC file names.
#pragma once

#include "NameConflicts.h"
#include "dialogs/CoreTexts.h"
#include "dialogs/DisplayText.h"

#include <QFile>
#include <QObject>
#include <QStatusBar>
#include <QString>

#include <string>
#include <vector>

namespace kestrix::gui::window {

// The property that holds a control's help context (0: none).
inline constexpr const char* kHelpContext = "helpContext";
// The role of a tree node's data that holds its directory's name, as the calculator's bytes.
inline constexpr int kNameRole = Qt::UserRole + 1;

inline void SetHelpContext(QObject* o, int context) {
    o->setProperty(kHelpContext, context);
}

inline int HelpContextProperty(const QObject* o) {
    return o->property(kHelpContext).toInt();
}

inline QString FromBytes(const std::string& s) {
    return DisplayText(s);
}

// A PC file name as the system's calls take it: the bytes the file system holds.
inline std::string FileBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The directories of a calculator path as the window keeps it ("\\A\\B"), from below HOME
// down: what the operations take.
inline std::vector<std::string> DirsOfPath(const std::string& path) {
    std::vector<std::string> dirs;
    std::string part;
    for (const char c : path) {
        if (c != '\\') {
            part += c;
        } else if (!part.empty()) {
            dirs.push_back(part);
            part.clear();
        }
    }
    if (!part.empty())
        dirs.push_back(part);
    return dirs;
}

// A directory's path as the user reads it: HOME/GAMES/ARCADE, from the backslash-separated
// path of the object tree.
inline QString DisplayPath(const std::string& path) {
    QString shown = "HOME";
    for (const std::string& part : DirsOfPath(path))
        shown += "/" + NameText(part);
    return shown;
}

// What the window is doing while an exchange runs ("Listing HOME/GAMES…"): a message in the
// status bar for the length of the scope, over the last command's text, gone at its end (also
// when the exchange fails).
class StatusMessage {
public:
    StatusMessage(QStatusBar* bar, const QString& text)
        : bar_(bar) {
        bar_->showMessage(text);
    }
    ~StatusMessage() { bar_->clearMessage(); }
    StatusMessage(const StatusMessage&) = delete;
    StatusMessage& operator=(const StatusMessage&) = delete;

private:
    QStatusBar* bar_;
};

// While it lives, the transfers of the window's exchanges run under no status dialog.
class QuietFetch {
public:
    explicit QuietFetch(bool& flag, bool quiet)
        : flag_(flag)
        , was_(flag) {
        flag_ = quiet;
    }
    ~QuietFetch() { flag_ = was_; }
    QuietFetch(const QuietFetch&) = delete;
    QuietFetch& operator=(const QuietFetch&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace kestrix::gui::window
