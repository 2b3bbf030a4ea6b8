/*
 * Copies a window's geometry, visibility and font to and from a section of the position store,
 * along with those of its controls that are listed by name. Load and Save use the same keys, so a
 * key changed in one must change in the other. The owner must set SubKey, and ImportantComponents
 * if controls are to be kept, before calling either.
 */
#include "TWindowPosSave.h"

#include "Settings.h"

#include <QFontInfo>
#include <QWidget>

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
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    // pixelSize() is -1 for a font set in points, so the height is worked out from the screen: 10
    // points at 96 dpi is 13.33, stored as -13.
    return -static_cast<int>(std::lround(f.pointSizeF() * window->logicalDpiY() / 72.0));
}

template <class Fn> void TWindowPosSave::WalkControls(QWidget* parent, Fn&& fn) {
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Child windows are skipped with everything inside them. The search goes on below a listed
        // control, so nested controls can be listed too.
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
        // A fixed-size window keeps the size its code gave it, even if the store holds another.
        if (IsSizeable(w)) {
            width = store.ReadInteger("Width", width);
            height = store.ReadInteger("Height", height);
        }
        const int top = store.ReadInteger("Top", w->y());
        const int left = store.ReadInteger("Left", w->x());
        w->resize(width, height);
        w->move(left, top);
        w->setVisible(store.ReadBool("Visible", w->isVisible()));

        QFont font = w->font();
        const QString family = store.ReadString("Font", font.family());
        if (family != font.family())
            font.setFamily(family);
        const int height0 = FontHeight(w);
        const int fontHeight = store.ReadInteger("FontSize", height0);
        // The font is changed only when the stored height differs, so a font set in points stays
        // in points. Zero is not a valid pixel size, and either sign is accepted.
        if (fontHeight != height0 && fontHeight != 0)
            font.setPixelSize(std::abs(fontHeight));
        if (font != w->font())
            w->setFont(font);
    }
    if (components) {
        WalkControls(w, [&](QWidget* control) {
            // The name is the key's prefix: a control "Memo1" uses "Memo1Top", while the window's
            // own key is plain "Top".
            const QString name = control->objectName();
            const int width = store.ReadInteger(name + "Width", control->width());
            const int height = store.ReadInteger(name + "Height", control->height());
            const int top = store.ReadInteger(name + "Top", control->y());
            const int left = store.ReadInteger(name + "Left", control->x());
            control->setGeometry(left, top, width, height);
            control->setVisible(store.ReadBool(name + "Visible", !control->isHidden()));
        });
    }
}

void TWindowPosSave::Save() {
    QWidget* w = Form();
    if (!w)
        return;
    PositionStore store(SubKey);
    store.WriteBool("Visible", w->isVisible());
    store.WriteInteger("Top", w->y());
    store.WriteInteger("Left", w->x());
    if (IsSizeable(w)) {
        store.WriteInteger("Width", w->width());
        store.WriteInteger("Height", w->height());
    }
    store.WriteString("Font", w->font().family());
    store.WriteInteger("FontSize", FontHeight(w));
    WalkControls(w, [&](QWidget* control) {
        const QString name = control->objectName();
        // isVisible() would be false for every control while the window is hidden; isHidden()
        // tells whether the control itself is.
        store.WriteBool(name + "Visible", !control->isHidden());
        store.WriteInteger(name + "Top", control->y());
        store.WriteInteger(name + "Left", control->x());
        store.WriteInteger(name + "Width", control->width());
        store.WriteInteger(name + "Height", control->height());
    });
}

} // namespace kestrix::gui
