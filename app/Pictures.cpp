#include "Pictures.h"

#include "link/server/XPObject.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace kestrix::gui {
namespace {

// A picture drawn on a 16 x 16 grid with the colours of a palette.
using Painter = void (*)(QPainter&, const QPalette&);

// The colour a share of the way from one colour to another.
QColor Mix(const QColor& from, const QColor& to, qreal share) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

// Ink for lines drawn straight on the window's background: most of the way from the background
// to the text colour, so it stands out on a light palette and on a dark one alike.
QColor Ink(const QPalette& palette) {
    return Mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.8);
}

// Draws its picture whenever it is asked, at the size and resolution asked, with the
// application's palette of that moment: the pictures are sharp at any scale and follow a change
// of palette (a dark desktop) without being made again.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(Painter paint)
        : paint_(paint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        paint_(*painter, QGuiApplication::palette());
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}};
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(paint_); }

private:
    Painter paint_;
};

QIcon Drawn(Painter paint) {
    return QIcon(new DrawnIconEngine(paint));
}

// A folder's edge: brown, drawn toward the palette's ink so that it shows on any window.
QColor FolderEdge(const QPalette& palette) {
    return Mix(QColor(0x9a, 0x6f, 0x1d), Ink(palette), 0.4);
}

void PaintFolder(QPainter& p, const QPalette& palette) {
    p.setPen(QPen(FolderEdge(palette), 0.8));
    p.setBrush(QColor(0xe8, 0xb4, 0x4c));
    QPainterPath tab;
    tab.moveTo(1.5, 3);
    tab.lineTo(6, 3);
    tab.lineTo(7.5, 4.5);
    tab.lineTo(14.5, 4.5);
    tab.lineTo(14.5, 13.5);
    tab.lineTo(1.5, 13.5);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(QColor(0xf6, 0xc8, 0x62));
    p.drawRect(QRectF(1.5, 6, 13, 7.5));
}

void PaintOpenFolder(QPainter& p, const QPalette& palette) {
    p.setPen(QPen(FolderEdge(palette), 0.8));
    p.setBrush(QColor(0xe8, 0xb4, 0x4c));
    QPainterPath back;
    back.moveTo(1.5, 3);
    back.lineTo(6, 3);
    back.lineTo(7.5, 4.5);
    back.lineTo(13.5, 4.5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(0xfb, 0xd9, 0x86));
    QPainterPath front;
    front.moveTo(3.5, 7);
    front.lineTo(15.5, 7);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    p.drawPath(front);
}

void PaintDocument(QPainter& p, const QPalette& palette) {
    p.setPen(QPen(Ink(palette), 0.8));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(0x9d, 0xb4, 0xcc), 0.8));
    for (qreal y : {6.0, 8.0, 10.0, 12.0})
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void PaintProgram(QPainter& p, const QPalette& palette) {
    p.setPen(QPen(Ink(palette), 0.8));
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.setBrush(QColor(0x35, 0x84, 0xe4));
    p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
    p.setPen(QPen(QColor(0x2e, 0x34, 0x36), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6, 9), QPointF(4, 10.5)}));
    p.drawLine(QPointF(7.5, 11), QPointF(10.5, 11));
}

void PaintPlug(QPainter& p, const QPalette& palette, bool joined) {
    // Apart: the palette's own ink; joined: green, with an outline of that ink.
    const QColor ink = Ink(palette);
    const QColor body =
        joined ? QColor(0x26, 0xa2, 0x69) : Mix(palette.color(QPalette::Window), ink, 0.85);
    p.setPen(QPen(ink, 0.8));
    p.setBrush(body);
    const qreal gap = joined ? 0 : 2;
    // The cable's plug from the left, the socket from the right.
    p.drawRoundedRect(QRectF(3 - gap, 5, 4, 6), 1, 1);
    p.drawRoundedRect(QRectF(9 + gap, 4, 4.5, 8), 1, 1);
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7 - gap, 6.5), QPointF(9 + gap, 6.5));
    p.drawLine(QPointF(7 - gap, 9.5), QPointF(9 + gap, 9.5));
    p.drawLine(QPointF(0.5, 8), QPointF(3 - gap, 8));
    p.drawLine(QPointF(13.5 + gap, 8), QPointF(15.5, 8));
}

void PaintConnect(QPainter& p, const QPalette& palette) {
    PaintPlug(p, palette, false);
}

void PaintDisconnect(QPainter& p, const QPalette& palette) {
    PaintPlug(p, palette, true);
}

constexpr Painter kPainters[picCount] = {
    PaintFolder, PaintDocument,   nullptr, PaintProgram, nullptr,         nullptr,      nullptr,
    nullptr,     PaintDisconnect, nullptr, nullptr,      PaintOpenFolder, PaintConnect,
};

QIcon Themed(const char* name, int index) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    return themed.isNull() ? Drawn(kPainters[index]) : themed;
}

QList<QIcon> Build() {
    QList<QIcon> list(picCount);
    list[picFolder] = Themed("folder", picFolder);
    list[picDocument] = Themed("text-x-generic", picDocument);
    list[picProgram] = Themed("application-x-executable", picProgram);
    list[picOpenFolder] = Themed("folder-open", picOpenFolder);
    // The connect button shows the line: plug and socket apart while disconnected, joined
    // while connected. Icon themes have no such pair, so these are always drawn.
    list[picConnect] = Drawn(kPainters[picConnect]);
    list[picDisconnect] = Drawn(kPainters[picDisconnect]);
    return list;
}

} // namespace

const QList<QIcon>& ImageList1() {
    static const QList<QIcon> list = Build();
    return list;
}

PictureIndex KindPicture(int kind) {
    switch (kind) {
    case kindDirectory:
        return picFolder;
    case kindProgram:
        return picProgram;
    default:
        return picDocument;
    }
}

QIcon DrawnPicture(int index) {
    if (index < 0 || index >= picCount || !kPainters[index])
        return {};
    return Drawn(kPainters[index]);
}

QIcon Picture(int index) {
    const auto& list = ImageList1();
    return index >= 0 && index < list.size() ? list[index] : QIcon();
}

QIcon TreeFolderIcon() {
    static const QIcon icon = [] {
        QIcon combined;
        const QIcon closed = Picture(picFolder);
        const QIcon open = Picture(picOpenFolder);
        for (int size : {16, 24, 32}) {
            combined.addPixmap(closed.pixmap(size), QIcon::Normal);
            combined.addPixmap(open.pixmap(size), QIcon::Selected);
        }
        return combined;
    }();
    return icon;
}

} // namespace kestrix::gui
