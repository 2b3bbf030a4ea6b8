// TWindowPosSave: remembers where a window was. A window carries one, restores itself from it
// when it is created and stores itself when it closes. The values live in the position store
// (Settings.h) in the section named by SubKey.
//
// Positions are the outer (frame) position, as QWidget::pos() reports it; sizes are the
// window's own size without the frame. A window manager adds its frame only once the window is
// mapped, so storing the outer size would make the window grow by its frame at every start.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace kestrix::gui {

class TWindowPosSave : public QObject {
    Q_OBJECT
public:
    // owner must be a window (a top-level widget); with any other owner Load and Save do
    // nothing.
    explicit TWindowPosSave(QWidget* owner);

    // The section of the store that holds this window's values.
    QString SubKey;
    // Object names of controls on the window whose geometry and visibility are kept too.
    QStringList ImportantComponents;

    // Restores the window (when form) and the listed controls (when components). A missing or
    // malformed value keeps what the window has now; nothing is checked against the screen.
    void Load(bool components, bool form);
    // Stores the window's visibility, position, size (sizeable windows only) and font, then
    // the listed controls.
    void Save();

    // Whether the user can resize the window: its minimum and maximum sizes differ.
    static bool IsSizeable(const QWidget* window);
    // The font height as the store keeps it: negative pixels of the character height.
    static int FontHeight(const QWidget* window);

private:
    QWidget* Form() const;
    template <class Fn> void WalkControls(QWidget* parent, Fn&& fn);
};

} // namespace kestrix::gui
