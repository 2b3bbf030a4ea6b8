#include "TFDownLd.h"

#include "CoreTexts.h"
#include "DialogFrame.h"
#include "DisplayText.h"
#include "TFCmStatus.h"
#include "support/PromptTexts.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

// The check mark of the OK button: green, and grey for the disabled state.
QPixmap CheckMark(const QColor& colour, int size) {
    QPixmap mark(size, size);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return mark;
}

// The area every prompt's text needs in the text area's font, without wrapping.
QSize MemoSizeFor(const QPlainTextEdit& memo) {
    const QFontMetrics metrics(memo.font());
    int width = 0;
    int lines = 0;
    for (int kind = kPromptBeforeServerDownload; kind <= kPromptBeforeUpload; ++kind) {
        const QStringList textLines = CoreText(DisplayText(PromptText(kind))).split('\n');
        lines = std::max(lines, static_cast<int>(textLines.size()));
        for (const QString& line : textLines)
            width = std::max(width, metrics.horizontalAdvance(line));
    }
    // The document's margin on both sides, and a little air for the cursor's width.
    const int margin = 2 * static_cast<int>(memo.document()->documentMargin()) + 4;
    return {width + margin, lines * metrics.lineSpacing() + margin};
}

// The designed width of a button, or more where its text and icon need it (a longer caption in
// another language).
int FittedWidth(const QPushButton& button, int designed) {
    const QStyle* style = button.style();
    int needs = button.fontMetrics().horizontalAdvance(QString(button.text()).remove('&'));
    if (!button.icon().isNull())
        needs += button.iconSize().width() + 4;
    needs += style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return std::max(designed, needs);
}

QIcon OkIcon() {
    QIcon icon;
    // Drawn for the sizes a scaled desktop asks for too, so that it stays sharp there.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(CheckMark(QColor(0x1e, 0x8c, 0x2a), size), QIcon::Normal);
        icon.addPixmap(CheckMark(QColor(0x9a, 0x9a, 0x9a), size), QIcon::Disabled);
    }
    return icon;
}

} // namespace

TFDownLd::TFDownLd(QWidget* owner)
    : QDialog(owner) {
    setObjectName("FDownLd");
    setWindowTitle(tr("Set the Calculator"));
    SetDialogFrame(this);
    setModal(true);
    move(kDownLdDesignedPosition);

    // A borderless text area in the dialog's own colour reads as a block of text, yet the user
    // can still select and copy the instructions.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(tr("Instructions"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(face);

    // The designed text area (257 x 137) holds the longest instructions in the small font the
    // dialog was drawn with; with the desktop's font it grows until every prompt fits without
    // wrapping or scrolling, and the buttons and the dialog move down and out with it.
    const QSize text = MemoSizeFor(*Memo1).expandedTo(QSize(257, 137));
    Memo1->setGeometry(8, 0, text.width(), text.height());
    const int buttonsTop = text.height() + 15;

    btnOK = new QPushButton(OkIcon(), tr("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(16, buttonsTop, FittedWidth(*btnOK, 75), 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(144, buttonsTop, FittedWidth(*btnCancel, 75), 25);

    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(kDownLdClientSize.expandedTo(
        QSize(std::max(8 + text.width(), TitleWidth(this, windowTitle())), buttonsTop + 25 + 7)));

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
        Memo1->setPlainText(CoreText(DisplayText(PromptText(kind))));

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
