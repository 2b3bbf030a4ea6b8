// TFCapture: the window that shows the calculator's screen after a capture. Each capture
// replaces the picture, shows it at twice its size, and puts it on the clipboard at once, so
// that the user can paste the screen elsewhere without touching the window. The Edit menu
// copies it again, saves it as a PNG file, or closes the window.
//
// The program creates one instance at start, hidden; it is shown by each capture and hidden
// again by Close, never destroyed before the program ends. Its position is kept in the
// position store, section "ScreenCapture"; it is always stored hidden, so the window does not
// reappear by itself at the next start.
#pragma once

#include "objfile/ScreenDecode.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <string>

class QAction;
class QMenu;

namespace kestrix::gui {

class TWindowPosSave;

// Image1: shows its picture at the largest whole multiple of its size that fits (every picture
// pixel the same number of screen pixels), anchored at the top-left corner, each picture pixel a
// sharp block. An area smaller than the picture shrinks it with the aspect ratio kept.
class TScreenView : public QWidget {
    Q_OBJECT
public:
    explicit TScreenView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // Where the picture is drawn within the control (empty while there is no picture).
    QRectF PictureRect() const;
    // The same for a picture of size picture in an area of size area on a screen of the given
    // pixel ratio: the largest whole multiple of the picture in screen pixels that fits, or
    // ProportionalRect when not even the picture's own size fits. In the area's units.
    static QRectF WholeMultipleRect(const QSize& picture, const QSize& area, qreal pixelRatio);
    // The same for a picture of size picture in an area of size area: the width fills the area
    // unless the height would then overflow, in which case the height does; truncated.
    static QRect ProportionalRect(const QSize& picture, const QSize& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

class TFCapture : public QMainWindow {
    Q_OBJECT
public:
    explicit TFCapture(QWidget* owner = nullptr);

    // Decodes the calculator's screen stream (layout told by its first byte, see
    // objfile/ScreenDecode.h), draws it, sets the picture area to twice the picture's size, puts
    // the picture on the clipboard and shows the window in front. A stream too short to hold a
    // screen changes nothing and returns false.
    bool ShowScreen(const std::string& data);

    // The picture of a decoded screen: 131 x 64 pixels, black for dark and white for light,
    // inside margin light pixels and a black frame of frameWidth pixels, in the display's
    // colour format (32-bit RGB).
    static QImage DrawScreen(const ScreenImage& screen, int frameWidth, int margin);

    // The latest screen's picture (null before the first capture).
    const QImage& Picture() const;
    // Writes the picture as a PNG file; false when there is no picture or the file cannot be
    // written.
    bool SavePicture(const QString& path) const;

    // Edit > Copy (Ctrl+C): the picture on the clipboard again.
    void mnuCopyClick();
    // Edit > Save As... (Ctrl+S): asks for a file name and saves the picture there as PNG.
    void mnuSaveAsClick();
    // Edit > Close (Esc): closes the window like its close box.
    void mnuCloseClick();

    // Where a window of size window goes beside the main window's frame main on the screen's
    // available area: to its right, else to its left, else against the screen's right edge; top
    // aligned with main, kept on the screen.
    static QPoint BesidePosition(const QRect& main, const QSize& window, const QRect& screen);

    TScreenView* Image1;
    QMenu* Edit1;
    QAction* mnuCopy;
    QAction* mnuSaveAs;
    QAction* mnuClose;
    TWindowPosSave* WindowPosSave1;

    // The width of the frame drawn round the screen and the light border between frame and
    // screen, in picture pixels; set when the window is made and never changed.
    int FrameWidth = 0;
    int Margin = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives the picture area exactly size, whatever size the user had chosen.
    void SetPictureAreaSize(const QSize& size);
    // Whether the window has a place: stored from an earlier run, or given at its first capture.
    bool placed_ = false;
};

} // namespace kestrix::gui
