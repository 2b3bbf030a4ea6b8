/*
 * Builds and lays out the About dialog and paints its picture in code, so no image file is loaded.
 * The constructor creates the controls and arranges them at the designed width. Each showing then
 * takes the title from the main window registered through SetMainWindow, arranges everything again
 * at a width that holds that title, and centres the box on that window. Every layout draws the
 * artwork anew, because its size follows the width.
 */
#include "TURLForm.h"

#include "DialogFrame.h"
#include "TFCmStatus.h"
#include "support/Licence.h"
#include "support/Utils.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace kestrix::gui {
namespace {

// Becomes null by itself when the main window is destroyed, so showEvent can test it before use.
QPointer<QWidget> gMainWindow;

} // namespace

TVersionLabel::TVersionLabel(QWidget* parent)
    : QLabel(parent) {}

void TVersionLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    setText(caption + QString::fromStdString(VersionText()));
}

TURLForm::TURLForm(QWidget* owner)
    : QDialog(owner) {
    setObjectName("URLForm");
    setWindowTitle(tr("Ombrel connectivity kit"));
    SetDialogFrame(this);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");

    VersionLabel1 = new TVersionLabel(this);
    VersionLabel1->setObjectName("VersionLabel1");
    // A single space, so the label shows the version text alone, slightly indented.
    VersionLabel1->SetCaption(" ");

    FPUrlLabel1 = new QLabel(this);
    FPUrlLabel1->setObjectName("FPUrlLabel1");
    FPUrlLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPUrlLabel1->setTextFormat(Qt::RichText);
    FPUrlLabel1->setText(tr("<a href=\"%1\">Kestrix on the web</a>").arg(kMakerUrl));
    FPUrlLabel1->setOpenExternalLinks(true);
    FPUrlLabel1->setTextInteractionFlags(Qt::TextBrowserInteraction);
    FPUrlLabel1->setCursor(Qt::PointingHandCursor);
    FPUrlLabel1->setToolTip(QString::fromLatin1(kMakerUrl));

    // Beside the Close button, below the designed box.
    LicenceLabel = new QLabel(this);
    LicenceLabel->setObjectName("LicenceLabel");
    LicenceLabel->setTextFormat(Qt::RichText);
    LicenceLabel->setText(
        tr("Free software: <a href=\"%1\">GNU GPL version 3 or later</a>").arg(kLicenceUrl));
    // Plain words for assistive tools, without the link markup that the label's text contains.
    LicenceLabel->setAccessibleName(tr("Licence: GNU GPL version 3 or later"));
    LicenceLabel->setOpenExternalLinks(true);
    LicenceLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    LicenceLabel->setToolTip(QString::fromLatin1(kCopyrightLine));

    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because Arrange uses all the controls created above. A box shown with no main
    // window registered keeps this layout and the title set here.
    Arrange(kAboutClientSize.width());
}

void TURLForm::Arrange(int width) {
    // The designed box, with a row for the Close button below; wider when the title needs it,
    // the artwork then drawn for the wider picture.
    constexpr int buttonRow = 35;
    // Makes the minimum and maximum sizes equal, so the user cannot resize the box. At the
    // designed width it is 326 by 272.
    setFixedSize(width, kAboutClientSize.height() + buttonRow);
    Image1->setGeometry(0, 0, width + 3, 209);
    // Needs the geometry set just above, since the pixmap is made for the label's current size.
    Image1->setPixmap(Artwork(Image1->size(), devicePixelRatioF()));
    VersionLabel1->setGeometry(6, 215, 145, 17);
    FPUrlLabel1->setGeometry(width - 175, 215, 169, 17);
    // At width 326 this label ends at 235 and the button starts at 243. The gap of 8 holds at
    // other widths, as both follow the right edge.
    LicenceLabel->setGeometry(8, kAboutClientSize.height() + 4, width - 99, 25);
    btnClose->setGeometry(width - 83, kAboutClientSize.height() + 4, 75, 25);
}

void TURLForm::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

// Runs at each showing, so a changed title or position of the main window is picked up. The order
// matters: TitleWidth measures the title just set, and centring needs the size that Arrange gives.
void TURLForm::showEvent(QShowEvent* event) {
    if (gMainWindow) {
        setWindowTitle(gMainWindow->windowTitle());
        Arrange(std::max(kAboutClientSize.width(), TitleWidth(this, windowTitle())));
        move(TFCmStatus::CentredOn(gMainWindow->frameGeometry(), frameGeometry().size()));
    }
    QDialog::showEvent(event);
}

QPixmap TURLForm::Artwork(const QSize& size, qreal pixelRatio) {
    // The pixmap holds real pixels: 320 by 200 at ratio 2 gives 640 by 400. With the ratio set
    // before the painter opens, the drawing below still counts in window units.
    QPixmap art(size * pixelRatio);
    art.setDevicePixelRatio(pixelRatio);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1c, 0x3d, 0x5a));
    sky.setColorAt(1, QColor(0x3a, 0x7c, 0xa5));
    // Filled before the scaling, so the background reaches the picture's edges even where the
    // scene does not.
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    // The scene is drawn on 320 x 200 units, scaled to the picture's height and centred across
    // its width, drawn at the screen's own resolution.
    const qreal scale = size.height() / 200.0;
    // For a picture of 329 by 209 the scale is 1.045 and the scene 334.4 wide, so it shifts by
    // -2.7 and loses that much on each side. A wider picture shifts it to the right instead.
    p.translate((size.width() - 320 * scale) / 2, 0);
    p.scale(scale, scale);

    // A calculator on the right, joined by its cable to the name of the kit.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x2b, 0x2b));
    p.drawRoundedRect(QRectF(214, 22, 78, 156), 10, 10);
    p.setBrush(QColor(0xb8, 0xc9, 0xa4));
    p.drawRoundedRect(QRectF(224, 34, 58, 40), 3, 3);
    p.setPen(QPen(QColor(0x3b, 0x4a, 0x2f), 2));
    p.drawPolyline(QPolygonF({QPointF(229, 66), QPointF(240, 52), QPointF(252, 60),
                              QPointF(264, 42), QPointF(277, 48)}));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 4; ++col) {
            // The top row is orange. With a pitch of 14.5 the last column runs from 268.5 to
            // 279.5, inside the body, which ends at 292.
            p.setBrush(row == 0 ? QColor(0xe0, 0x8a, 0x2c) : QColor(0x5a, 0x5a, 0x5a));
            p.drawRoundedRect(QRectF(225 + col * 14.5, 84 + row * 14.5, 11, 9), 2, 2);
        }

    QPainterPath cable;
    // The middle of the calculator's top edge: 214 + 78 / 2 = 253.
    cable.moveTo(253, 22);
    cable.cubicTo(253, 0, 180, 10, 170, 60);
    cable.cubicTo(162, 100, 120, 110, 100, 118);
    p.setPen(QPen(QColor(0xf2, 0xf2, 0xf2, 170), 3, Qt::SolidLine, Qt::RoundCap));
    // Otherwise the path would be filled with the grey left over from the keys.
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);

    QFont title("DejaVu Sans", 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(18, 116, 200, 44), Qt::AlignLeft | Qt::AlignVCenter, "Kestrix");
    QFont sub("DejaVu Sans", 9);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xe8, 0xf0));
    p.drawText(QRect(20, 158, 190, 36), Qt::AlignLeft | Qt::TextWordWrap,
               TURLForm::tr("Connectivity kit for T1 and T2 graphing calculators"));

    return art;
}

} // namespace kestrix::gui
