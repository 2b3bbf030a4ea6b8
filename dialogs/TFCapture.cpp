#include "TFCapture.h"

#include "DialogFrame.h"
#include "Settings.h"
#include "TWindowPosSave.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace kestrix::gui {

TScreenView::TScreenView(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
}

void TScreenView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QRect TScreenView::ProportionalRect(const QSize& picture, const QSize& area) {
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // Integer arithmetic, truncating: a picture of 133 x 66 in 266 x 132 is exactly 266 x 132.
    long long w = area.width();
    long long h = w * picture.height() / picture.width();
    if (h > area.height()) {
        h = area.height();
        w = h * picture.width() / picture.height();
    }
    return {0, 0, static_cast<int>(w), static_cast<int>(h)};
}

QRectF TScreenView::WholeMultipleRect(const QSize& picture, const QSize& area, qreal pixelRatio) {
    if (picture.isEmpty() || area.isEmpty() || pixelRatio <= 0)
        return {};
    // Counted in the screen's own pixels: at a scale of 1.5 a factor of 3 gives each calculator
    // pixel 3 x 3 screen pixels, where a factor of 2 in the window's units would give some 3
    // and some 2.
    const int deviceWidth = static_cast<int>(area.width() * pixelRatio);
    const int deviceHeight = static_cast<int>(area.height() * pixelRatio);
    const int factor = std::min(deviceWidth / picture.width(), deviceHeight / picture.height());
    if (factor < 1)
        return ProportionalRect(picture, area); // smaller than the picture itself: shrink
    return {0, 0, picture.width() * factor / pixelRatio, picture.height() * factor / pixelRatio};
}

QRectF TScreenView::PictureRect() const {
    return WholeMultipleRect(picture_.size(), size(), devicePixelRatioF());
}

void TScreenView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    // No smoothing: every calculator pixel stays a sharp block at any size.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(PictureRect(), picture_, QRectF(picture_.rect()));
}

TFCapture::TFCapture(QWidget* owner)
    : QMainWindow(owner) {
    setObjectName("FCapture");
    setWindowTitle(tr("Screen capture"));
    setMinimumSize(100, 100);
    resize(217, 161);

    Image1 = new TScreenView(this);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName(tr("Calculator screen"));
    Image1->setToolTip(tr("Calculator Screen Image"));
    setCentralWidget(Image1);

    Edit1 = menuBar()->addMenu(tr("&Edit"));
    Edit1->setObjectName("Edit1");
    mnuCopy = Edit1->addAction(tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), this,
                               &TFCapture::mnuCopyClick);
    mnuCopy->setObjectName("mnuCopy");
    mnuSaveAs = Edit1->addAction(tr("&Save As..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                                 &TFCapture::mnuSaveAsClick);
    mnuSaveAs->setObjectName("mnuSaveAs");
    Edit1->addSeparator();
    // Esc closes it, as it closes a dialog: the window only shows a picture.
    mnuClose = Edit1->addAction(tr("C&lose"), QKeySequence(Qt::Key_Escape), this,
                                &TFCapture::mnuCloseClick);
    mnuClose->setObjectName("mnuClose");
    // Nothing to copy or save before the first capture.
    mnuCopy->setEnabled(false);
    mnuSaveAs->setEnabled(false);

    // The picture is the calculator's screen and nothing else: what is copied and saved is
    // 131 x 64, pixel for pixel.
    FrameWidth = 0;
    Margin = 0;
    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->SubKey = "ScreenCapture";
    // A window that has never been placed opens beside the main window at its first capture.
    placed_ = !PositionStore("ScreenCapture").ReadString("Left", "").isEmpty();
    WindowPosSave1->Load(true, true);
    NameToolkitParts(this);
}

QPoint TFCapture::BesidePosition(const QRect& main, const QSize& window, const QRect& screen) {
    constexpr int gap = 8;
    QPoint at(main.right() + 1 + gap, main.top());
    if (at.x() + window.width() > screen.right() + 1) {
        // No room on the right: the left side, or else the right edge of the screen.
        at.setX(main.left() - gap - window.width());
        if (at.x() < screen.left())
            at.setX(screen.right() + 1 - window.width());
    }
    at.setX(std::max(at.x(), screen.left()));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - window.height())));
    return at;
}

QImage TFCapture::DrawScreen(const ScreenImage& screen, int frameWidth, int margin) {
    const int inset = frameWidth + margin;
    const int w = ScreenImage::kWidth + 2 * inset;
    const int h = ScreenImage::kHeight + 2 * inset;
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (frameWidth > 0) {
        QPainter p(&picture);
        p.fillRect(0, 0, w, h, Qt::black);
        p.fillRect(frameWidth, frameWidth, w - 2 * frameWidth, h - 2 * frameWidth, Qt::white);
    }
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y + inset));
        for (int x = 0; x < ScreenImage::kWidth; ++x)
            line[x + inset] = screen.IsDark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return picture;
}

bool TFCapture::ShowScreen(const std::string& data) {
    ScreenImage screen;
    if (!DecodeScreen(data, screen))
        return false;
    const QImage picture = DrawScreen(screen, FrameWidth, Margin);
    Image1->SetPicture(picture);
    mnuCopy->setEnabled(true);
    mnuSaveAs->setEnabled(true);
    // Each calculator pixel shows as 2 x 2 screen pixels; a size the user chose is replaced.
    const QSize doubled = picture.size() * 2;
    SetPictureAreaSize(doubled);
    QApplication::clipboard()->setImage(picture);
    if (!placed_) {
        placed_ = true;
        if (QWidget* main = parentWidget(); main && main->isVisible()) {
            const QScreen* screen = main->screen();
            move(BesidePosition(main->frameGeometry(), frameGeometry().size(),
                                screen ? screen->availableGeometry() : main->frameGeometry()));
        }
    }
    show();
    // A frame or menu bar that the window system settles only on showing may have taken some of
    // the area; give it back.
    if (Image1->size() != doubled)
        SetPictureAreaSize(doubled);
    raise();
    activateWindow();
    return true;
}

void TFCapture::SetPictureAreaSize(const QSize& size) {
    if (QLayout* l = layout())
        l->activate();
    resize(this->size() + size - Image1->size());
    if (QLayout* l = layout())
        l->activate();
}

const QImage& TFCapture::Picture() const {
    return Image1->Picture();
}

bool TFCapture::SavePicture(const QString& path) const {
    return !Picture().isNull() && Picture().save(path, "PNG");
}

void TFCapture::mnuCopyClick() {
    if (!Picture().isNull())
        QApplication::clipboard()->setImage(Picture());
}

void TFCapture::mnuSaveAsClick() {
    if (Picture().isNull())
        return;
    QFileDialog dialog(this, tr("Save Screen As"));
    dialog.setObjectName("SaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("PNG Images (*.png)"));
    dialog.setDefaultSuffix("png");
    dialog.selectFile("screen.png");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (!SavePicture(path))
        QMessageBox::warning(this, windowTitle(), tr("Cannot save the picture to\n%1").arg(path));
}

void TFCapture::mnuCloseClick() {
    close();
}

void TFCapture::closeEvent(QCloseEvent* event) {
    // Hidden first, so that the store always holds it hidden and the window does not come
    // back by itself at the next start.
    hide();
    WindowPosSave1->Save();
    event->accept();
}

} // namespace kestrix::gui
