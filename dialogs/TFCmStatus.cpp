#include "TFCmStatus.h"

#include "CoreTexts.h"
#include "DialogFrame.h"
#include "DisplayText.h"
#include "TLogForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

// Values for a bar whose range is an int: totals beyond it are scaled down together.
std::pair<int, int> BarValues(long long position, long long max) {
    constexpr long long limit = std::numeric_limits<int>::max();
    if (max < 0)
        max = 0;
    position = std::clamp(position, 0LL, max);
    if (max > limit) {
        const long long scale = max / limit + 1;
        max /= scale;
        position /= scale;
    }
    return {static_cast<int>(position), static_cast<int>(max)};
}

} // namespace

TFCmStatus::TFCmStatus(QWidget* parent)
    : QDialog(parent) {
    setObjectName("FCmStatus");
    SetDialogFrame(this);
    setModal(true);
    setFixedSize(kDesignedSize);
    move(kStatusDesignedPosition);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFixedSize(161, 57);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setFixedSize(161, 11);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setMinimum(0);
    ProgressBar2->setAccessibleName(tr("Progress"));

    BitBtn1 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFCmStatus::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(ProgressBar2, 0, Qt::AlignHCenter);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);

    // The label's text changes from another thread's events; repaint at least once a second.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { update(); });
    Timer1->start();
}

void TFCmStatus::FitTitle() {
    // The designed 208 pixels hold "Copying " and a short name; a longer title widens the
    // dialog (up to most of the screen), and the label and the bar widen with it.
    int width = std::max(kDesignedSize.width(), TitleWidth(this, windowTitle()));
    if (const QScreen* s = screen())
        width = std::min(width,
                         std::max(kDesignedSize.width(), s->availableGeometry().width() * 4 / 5));
    const int inner = width - (kDesignedSize.width() - 161);
    Label1->setFixedSize(inner, Label1->height());
    ProgressBar2->setFixedSize(inner, ProgressBar2->height());
    setFixedSize(width, kDesignedSize.height());
}

void TFCmStatus::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

QPoint TFCmStatus::CentredOn(const QRect& main, const QSize& dialog) {
    // C++ integer division truncates toward zero: a difference of -5 moves by -2, not -3.
    return {main.left() + (main.width() - dialog.width()) / 2,
            main.top() + (main.height() - dialog.height()) / 2};
}

int TFCmStatus::Execute(const QString& caption, bool showCancel, const QString& waitingFor) {
    setWindowTitle(caption);
    FitTitle();
    waiting_ = !waitingFor.isEmpty();
    waitStarted_ = false;
    Label1->setText(waitingFor);
    // A range of 0 to 0 makes the bar a busy indicator, which the style animates on its own.
    ProgressBar2->setRange(0, waiting_ ? 0 : 1);
    ProgressBar2->setValue(0);
    BitBtn1->setVisible(showCancel);
    BitBtn1->setEnabled(true);
    return exec();
}

void TFCmStatus::UpdateStatus(const TransferEvent& event) {
    if (LogForm)
        LogForm->AppendLine(event.Text, event.Kind == EventKind::Progress);
    if (!isVisible())
        return;
    if (event.Kind == EventKind::Finished) {
        // A dialog whose Cancel is disabled may not be closed, not even by the transfer.
        if (BitBtn1->isEnabled())
            done(1);
        return;
    }
    if (waiting_) {
        // The first progress only says that the wait has begun.
        if (event.Kind == EventKind::Progress && !waitStarted_) {
            waitStarted_ = true;
            return;
        }
        if (event.Kind == EventKind::Progress)
            waiting_ = false;
        if (event.Text.empty() && event.Kind != EventKind::CancelEnable) {
            if (!waiting_) {
                const auto [position, max] = BarValues(event.Position, event.Max);
                ProgressBar2->setRange(0, max);
                ProgressBar2->setValue(position);
            }
            return;
        }
    }
    Label1->setText(CoreText(DisplayText(event.Text)));
    if (event.Kind == EventKind::Progress) {
        const auto [position, max] = BarValues(event.Position, event.Max);
        ProgressBar2->setMaximum(max);
        ProgressBar2->setValue(position);
    }
    if (event.Kind == EventKind::CancelEnable)
        BitBtn1->setEnabled(event.Text == "1");
}

void TFCmStatus::reject() {
    if (!BitBtn1->isEnabled())
        return;
    done(2);
}

void TFCmStatus::showEvent(QShowEvent* event) {
    if (gMainWindow)
        move(CentredOn(gMainWindow->frameGeometry(), frameGeometry().size()));
    QDialog::showEvent(event);
}

void TFCmStatus::closeEvent(QCloseEvent* event) {
    if (!BitBtn1->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kestrix::gui
