#include "TFDownLd.h"

#include "TFCmStatus.h"
#include "TLogForm.h"
#include "support/PromptTexts.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

// The check mark of the OK button: green, and grey for the disabled state.
QPixmap CheckMark(const QColor& colour) {
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return mark;
}

QIcon OkIcon() {
    QIcon icon;
    icon.addPixmap(CheckMark(QColor(0x1e, 0x8c, 0x2a)), QIcon::Normal);
    icon.addPixmap(CheckMark(QColor(0x9a, 0x9a, 0x9a)), QIcon::Disabled);
    return icon;
}

} // namespace

TFDownLd::TFDownLd(QWidget* owner)
    : QDialog(owner) {
    setObjectName("FDownLd");
    setWindowTitle("Set the Calculator");
    setModal(true);
    setFixedSize(kDownLdClientSize);
    move(kDownLdDesignedPosition);

    // A borderless text area in the dialog's own colour reads as a block of text, yet the user
    // can still select and copy the instructions.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 0, 257, 137);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(face);

    btnOK = new QPushButton(OkIcon(), "OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(16, 152, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(144, 152, 75, 25);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    okDesignedLeft_ = btnOK->x();
}

void TFDownLd::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

int TFDownLd::CentredButtonLeft(int outerWidth, int buttonWidth) {
    // C++ integer division truncates toward zero, as the placement has always done.
    return (outerWidth - buttonWidth) / 2;
}

bool TFDownLd::Prompt(int kind) {
    if (kind >= kPromptBeforeServerDownload && kind <= kPromptBeforeUpload)
        Memo1->setPlainText(DisplayText(PromptText(kind)));
    btnCancel->setVisible(PromptOffersCancel(kind));
    PlaceOkButton();
    return exec() == QDialog::Accepted;
}

void TFDownLd::PlaceOkButton() {
    const int left = btnCancel->isHidden()
                         ? CentredButtonLeft(frameGeometry().width(), btnOK->width())
                         : okDesignedLeft_;
    btnOK->move(left, btnOK->y());
}

void TFDownLd::showEvent(QShowEvent* event) {
    if (gMainWindow)
        move(TFCmStatus::CentredOn(gMainWindow->frameGeometry(), frameGeometry().size()));
    // The window frame is known only once the dialog has been on the screen; place OK again
    // with the frame's real width.
    PlaceOkButton();
    QDialog::showEvent(event);
}

} // namespace kestrix::gui
