// Help: the Qt Help collection Kestrix.qhc beside the executable (with Kestrix_de.qhc,
// Kestrix_fr.qhc, ... for the other languages), its viewer, and the rules that map a help
// context number to a topic or a popup text.
//
// A context whose value modulo 10000 is below 5000 names a short popup text (numbered texts in
// "cshelp.txt" inside the collection); one at 5000 or above names a full topic (a keyword of
// the collection whose identifier is the number).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QAction;
class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTextBrowser;
class QToolBar;

namespace kestrix::gui {

inline constexpr int kContextFiles = 125000;          // the tree and the file list
inline constexpr int kContextCommunications = 125001; // the port selector, the Help menu topic
inline constexpr int kContextStatusBar = 125002;

// True when the context names a topic rather than a popup.
bool IsTopicContext(int context);
// The marker a hint gets for the context: "?* " for a topic, "? " for a popup, "" for a
// context of 0 or 1 (no help of its own).
QString HintMarker(int context);
// Puts the marker for context in front of the widget's hint (its tool tip). What a screen
// reader reads as the widget's description stays the hint's own text: a widget without a
// description of its own would otherwise be described by its tool tip, marker and all.
void MarkHint(QWidget* widget, int context);
// The text numbered `number` in a popup text file: blocks that start with a line
// ".topic NUMBER", up to the next such line; "" when there is none.
QString PopupTextFrom(const QByteArray& source, int number);

// The collection file Kestrix.qhc: beside the executable, or in ../share/kestrix of an
// installed program.
QString HelpCollectionPath();
// The collection in the first of the given languages (BCP 47 names, most wanted first, as
// QLocale::uiLanguages() lists them) that has one: Kestrix_LANG.qhc beside the English
// collection `english`. `english` itself when English comes first, and when none of the
// languages has its collection there.
QString LocalizedHelpCollection(const QString& english, const QStringList& languages);
// The same for the user's languages, QLocale::system().uiLanguages().
QString LocalizedHelpCollection(const QString& english);

class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(const QString& collectionFile, QWidget* parent = nullptr);
    ~THelpViewer() override;

    // Whether the collection could be opened and holds documentation.
    bool IsReady() const;
    // Shows the viewer with its table of contents and the first page.
    void ShowContents();
    // Shows the topic the context number maps to; false when the collection has none.
    bool ShowTopic(int context);
    // The popup text numbered `number` from "cshelp.txt" in the collection.
    QString PopupText(int number) const;
    QUrl CurrentPage() const;
    QString CurrentTitle() const;

    // Opens the first page (or says that help is not installed).
    void OpenHome();

    QTextBrowser* Browser;
    QTabWidget* Navigation;
    QToolBar* ToolBar;
    QAction* Back;
    QAction* Forward;
    QAction* Home;
    QLineEdit* IndexFilter;
    QHelpEngine* Engine() const { return engine_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open(const QUrl& url);
    QHelpEngine* engine_;
    QString namespace_;
};

} // namespace kestrix::gui
