/*
 * Stores a window's position, size, visibility and font together with the geometry of chosen
 * controls, and puts them back where they fit the screen. Load fits a hidden window with an
 * estimated frame; an event filter then checks the fit once more when the real frame appears. Save
 * writes the keys that Load reads, so the two must change together. Both read SubKey and
 * ImportantComponents at the time of the call, so these must be set beforehand.
 */
#include "TWindowPosSave.h"

#include "Settings.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include <cmath>

namespace kestrix::gui {

TWindowPosSave::TWindowPosSave(QWidget* owner)
    : QObject(owner) {}

QWidget* TWindowPosSave::Form() const {
    auto* w = qobject_cast<QWidget*>(parent());
    return w && w->isWindow() ? w : nullptr;
}

bool TWindowPosSave::IsSizeable(const QWidget* window) {
    return window->minimumSize() != window->maximumSize();
}

int TWindowPosSave::FontHeight(const QWidget* window) {
    const QFont& f = window->font();
    // A font set in points has no pixel size (-1), so its height is converted: 9 points at 96 dpi
    // give 9 * 96 / 72 = 12, returned as -12.
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    return -static_cast<int>(std::lround(f.pointSizeF() * window->logicalDpiY() / 72.0));
}

QRect TWindowPosSave::FitToScreen(const QRect& frame, const QRect& available) {
    // Cutting the size first is what keeps the moves below from undoing each other. A 400 by 300
    // frame at (1800, 900) on a 1920 by 1040 area at the origin ends at (1520, 740).
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // Right and bottom first, so that a window wider than the area would start at its left edge.
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

QRect TWindowPosSave::AvailableAreaAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // An empty rectangle means there is no screen at all; Load and FitShownWindow test for it and
    // then skip the fitting.
    return screen ? screen->availableGeometry() : QRect();
}

QMargins TWindowPosSave::FrameMargins(const QWidget* window) {
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    // The estimate has no side or bottom borders, which is one reason for the second check once
    // the window is framed.
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

bool TWindowPosSave::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Outer and inner rectangles that differ show that the frame is there. Until then the filter
    // stays installed and waits for a later event.
    if (fitWhenFramed_ && w && w == Form() && w->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show) &&
        w->frameGeometry() != w->geometry()) {
        // Cleared before the fitting, because the resize and move in FitShownWindow cause further
        // events that would otherwise enter this branch again.
        fitWhenFramed_ = false;
        w->removeEventFilter(this);
        FitShownWindow(w);
    }
    return QObject::eventFilter(watched, event);
}

void TWindowPosSave::FitShownWindow(QWidget* w) {
    if (w->isMaximized() || w->isFullScreen())
        return;
    const QRect outer = w->frameGeometry();
    // The outer top left corner picks the screen; when it lies on none, the window is fitted to
    // the primary one.
    const QRect available = AvailableAreaAt(outer.topLeft());
    if (available.isEmpty() || available.contains(outer))
        return;
    const QMargins frame = FrameMargins(w);
    const QRect fitted = FitToScreen(outer, available);
    // resize() takes the size without the frame and move() the outer position, so the margins come
    // off the size alone. The minimum size wins, so a window can still overhang an area smaller
    // than that.
    w->resize(fitted.size().shrunkBy(frame).expandedTo(w->minimumSize()));
    w->move(fitted.topLeft());
}

// Goes down the whole tree, below listed controls too, and handles a control before its children.
// A child that is a window of its own is skipped with everything in it.
template <class Fn> void TWindowPosSave::WalkControls(QWidget* parent, Fn&& fn) {
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        if (ImportantComponents.contains(control->objectName(), Qt::CaseInsensitive))
            fn(control);
        WalkControls(control, fn);
    }
}

void TWindowPosSave::Load(bool components, bool form) {
    QWidget* w = Form();
    if (!w)
        return;
    PositionStore store(SubKey);
    if (form) {
        int width = w->width();
        int height = w->height();
        // A window of fixed size keeps its own size, even if the store holds another.
        if (IsSizeable(w)) {
            width = store.ReadInteger("Width", width);
            height = store.ReadInteger("Height", height);
        }
        const int top = store.ReadInteger("Top", w->y());
        const int left = store.ReadInteger("Left", w->x());
        // The outer rectangle the stored values describe, fitted to the screen it lies on.
        const QMargins frame = FrameMargins(w);
        // With a title bar of 30, a stored 800 by 600 becomes 800 by 630 outside. Stored at (1500,
        // 700) on a 1920 by 1040 area, it moves to (1120, 410) and keeps its inner 800 by 600.
        const QSize outer = QSize(width, height).grownBy(frame);
        const QRect available = AvailableAreaAt(QPoint(left, top));
        QRect fitted(QPoint(left, top), outer);
        if (!available.isEmpty())
            fitted = FitToScreen(fitted, available);
        const QSize inner = fitted.size().shrunkBy(frame);
        w->resize(inner.expandedTo(w->minimumSize()));
        w->move(fitted.topLeft());
        // The frame above was a guess until the window manager frames the window.
        if (!w->isVisible() && !fitWhenFramed_) {
            // Done before setVisible below, so that the showing itself already reaches the filter.
            // The flag also keeps a second Load from installing the filter again while it waits.
            fitWhenFramed_ = true;
            w->installEventFilter(this);
        }
        w->setVisible(store.ReadBool("Visible", w->isVisible()));

        QFont font = w->font();
        const QString family = store.ReadString("Font", font.family());
        if (family != font.family())
            font.setFamily(family);
        const int height0 = FontHeight(w);
        const int fontHeight = store.ReadInteger("FontSize", height0);
        // Zero is ignored because setPixelSize needs a positive value. An unchanged height is not
        // applied, so a font set in points stays one.
        if (fontHeight != height0 && fontHeight != 0)
            font.setPixelSize(std::abs(fontHeight));
        if (font != w->font())
            w->setFont(font);
    }
    if (components) {
        WalkControls(w, [&](QWidget* control) {
            const QString name = control->objectName();
            // Keys join the control's name and the value's, as in Memo1Width, so controls of the
            // same name would share their values. Positions are relative to the control's parent.
            const int width = store.ReadInteger(name + "Width", control->width());
            const int height = store.ReadInteger(name + "Height", control->height());
            const int top = store.ReadInteger(name + "Top", control->y());
            const int left = store.ReadInteger(name + "Left", control->x());
            control->setGeometry(left, top, width, height);
            // isHidden() tells whether the control itself is hidden; isVisible() would be false
            // for every control while the window is hidden.
            control->setVisible(store.ReadBool(name + "Visible", !control->isHidden()));
        });
    }
}

void TWindowPosSave::Save() {
    QWidget* w = Form();
    if (!w)
        return;
    PositionStore store(SubKey);
    // A window already hidden at this point stores false, and the next Load of the form then hides
    // it.
    store.WriteBool("Visible", w->isVisible());
    // A maximised window goes back to its normal place and size when it is restored; those are
    // what the user made, the screen's size is not.
    QRect place(w->pos(), w->size());
    if ((w->isMaximized() || w->isFullScreen()) && w->normalGeometry().isValid()) {
        const QRect normal = w->normalGeometry();
        const QMargins frame = FrameMargins(w);
        // normalGeometry() leaves out the frame, while the stored position is the outer one. With
        // a title bar of 30 and no side border, a normal place of (100, 130) is stored as (100,
        // 100); the size stays without the frame.
        place = QRect(normal.topLeft() - QPoint(frame.left(), frame.top()), normal.size());
    }
    store.WriteInteger("Top", place.y());
    store.WriteInteger("Left", place.x());
    if (IsSizeable(w)) {
        store.WriteInteger("Width", place.width());
        store.WriteInteger("Height", place.height());
    }
    store.WriteString("Font", w->font().family());
    store.WriteInteger("FontSize", FontHeight(w));
    // The listed controls are stored at every Save, whereas Load restores them on request.
    WalkControls(w, [&](QWidget* control) {
        const QString name = control->objectName();
        store.WriteBool(name + "Visible", !control->isHidden());
        store.WriteInteger(name + "Top", control->y());
        store.WriteInteger(name + "Left", control->x());
        store.WriteInteger(name + "Width", control->width());
        store.WriteInteger(name + "Height", control->height());
    });
}

} // namespace kestrix::gui
