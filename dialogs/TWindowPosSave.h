// TWindowPosSave: remembers where a window was. A window carries one, restores itself from it
// when it is created and stores itself when it closes. The values live in the position store
// (Settings.h) in the section named by SubKey.
//
// Positions are the outer (frame) position, as QWidget::pos() reports it; sizes are the
// window's own size without the frame. A window manager adds its frame only once the window is
// mapped, so storing the outer size would make the window grow by its frame at every start.
// Both are in device-independent pixels, the unit of Qt's geometry at any scale factor.
//
// A restored window always fits the screen it opens on: a position or size stored on another
// screen, at another resolution or at another scale would otherwise put the window (its menu,
// its status bar, its Connect button) out of reach.
#pragma once

#include <QObject>
#include <QRect>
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
    // malformed value keeps what the window has now. The window's outer rectangle is then
    // brought onto the available area of the screen under the stored position (the primary
    // screen when none is there): made no larger than that area, and moved inside it.
    void Load(bool components, bool form);
    // Stores the window's visibility, position, size (sizeable windows only) and font, then
    // the listed controls. A maximised or full-screen window stores the place and size it
    // goes back to, not the screen it fills.
    void Save();

    // The outer rectangle frame made to fit available: its width and height at most those of
    // available, then moved (as little as it takes) so that it lies wholly inside.
    static QRect FitToScreen(const QRect& frame, const QRect& available);
    // The available area of the screen that holds point (the primary screen's when no screen
    // does).
    static QRect AvailableAreaAt(const QPoint& point);

    // Whether the user can resize the window: its minimum and maximum sizes differ.
    static bool IsSizeable(const QWidget* window);
    // The font height as the store keeps it: negative pixels of the character height.
    static int FontHeight(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's outer rectangle made to fit the screen it is on, now that its frame is known.
    void FitShownWindow(QWidget* window);
    // True from a restore until the window manager has framed the window once.
    bool fitWhenFramed_ = false;
    QWidget* Form() const;
    // The frame the window manager puts around window: the real one once the window is shown,
    // before that a title bar as high as the style draws one.
    static QMargins FrameMargins(const QWidget* window);
    template <class Fn> void WalkControls(QWidget* parent, Fn&& fn);
};

} // namespace kestrix::gui
