#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrix::gui {
namespace {

using Painter = void (*)(QPainter&, qreal);

QIcon Drawn(Painter paint) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        paint(p, size / 16.0);
        icon.addPixmap(pm);
    }
    return icon;
}

void PaintFolder(QPainter& p, qreal) {
    p.setPen(QPen(QColor(0x9a, 0x6f, 0x1d), 0.8));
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

void PaintOpenFolder(QPainter& p, qreal) {
    p.setPen(QPen(QColor(0x9a, 0x6f, 0x1d), 0.8));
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

void PaintDocument(QPainter& p, qreal) {
    p.setPen(QPen(QColor(0x77, 0x77, 0x77), 0.8));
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

void PaintProgram(QPainter& p, qreal) {
    p.setPen(QPen(QColor(0x44, 0x4c, 0x55), 0.8));
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.setBrush(QColor(0x35, 0x84, 0xe4));
    p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
    p.setPen(QPen(QColor(0x2e, 0x34, 0x36), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6, 9), QPointF(4, 10.5)}));
    p.drawLine(QPointF(7.5, 11), QPointF(10.5, 11));
}

void PaintPlug(QPainter& p, bool joined) {
    const QColor body = joined ? QColor(0x26, 0xa2, 0x69) : QColor(0x77, 0x76, 0x7b);
    p.setPen(QPen(body.darker(130), 0.8));
    p.setBrush(body);
    const qreal gap = joined ? 0 : 2;
    // The cable's plug from the left, the socket from the right.
    p.drawRoundedRect(QRectF(3 - gap, 5, 4, 6), 1, 1);
    p.drawRoundedRect(QRectF(9 + gap, 4, 4.5, 8), 1, 1);
    p.setPen(QPen(body.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7 - gap, 6.5), QPointF(9 + gap, 6.5));
    p.drawLine(QPointF(7 - gap, 9.5), QPointF(9 + gap, 9.5));
    p.drawLine(QPointF(0.5, 8), QPointF(3 - gap, 8));
    p.drawLine(QPointF(13.5 + gap, 8), QPointF(15.5, 8));
}

void PaintConnect(QPainter& p, qreal) {
    PaintPlug(p, false);
}

void PaintDisconnect(QPainter& p, qreal) {
    PaintPlug(p, true);
}

QIcon Themed(const char* name, Painter fallback) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    return themed.isNull() ? Drawn(fallback) : themed;
}

QList<QIcon> Build() {
    QList<QIcon> list(picCount);
    list[picFolder] = Themed("folder", PaintFolder);
    list[picDocument] = Themed("text-x-generic", PaintDocument);
    list[picProgram] = Themed("application-x-executable", PaintProgram);
    list[picOpenFolder] = Themed("folder-open", PaintOpenFolder);
    // The connect button shows the line: plug and socket apart while disconnected, joined
    // while connected. Icon themes have no such pair, so these are always drawn.
    list[picConnect] = Drawn(PaintConnect);
    list[picDisconnect] = Drawn(PaintDisconnect);
    return list;
}

} // namespace

const QList<QIcon>& ImageList1() {
    static const QList<QIcon> list = Build();
    return list;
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
