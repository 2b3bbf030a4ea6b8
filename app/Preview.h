// Preview1: the pane below the file list that shows what a variable holds: its type and size as
// a caption, then its value as text in the calculator's notation (in a monospace font that has
// the calculator's characters), or a graphic as a picture with its size under it, or why there
// is nothing to show. The window decides what to show and when to fetch; the pane only shows.
//
// The pure functions beside it turn a decoded value into what the pane and the clipboard take.
#pragma once

#include "objfile/ObjectValue.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kestrix::gui {

// Entries up to this size are fetched as soon as they are selected while the pane is shown;
// larger ones wait for the pane's Fetch button (or Space).
inline constexpr std::int32_t kPreviewFetchLimit = 4096;
// The listing's type code of a graphic (the low 16 bits of its prologue).
inline constexpr std::uint16_t kGraphicTypeCode = 0x2B1E;

// The value as text (UTF-8) in the calculator's notation, its lines broken by "\n".
QString PreviewText(const ObjectValue& value);
// A graphic's picture: one pixel a pixel, black on white (a null image for a graphic without
// pixels or a node that is no graphic).
QImage GraphicImage(const ObjectValue& graphic);
// The whole factor a picture of size picture is shown at in room: the largest that fits, at
// least 1; 0 when the picture is larger than room, which then shows it shrunk to fit.
int FitScale(QSize picture, QSize room);
// The picture as the pane shows it in room: enlarged by FitScale's factor, or shrunk to fit
// keeping its proportions, with nearest pixels (no smoothing) either way.
QImage ScaledToFit(const QImage& picture, QSize room);
// A monospace font for the calculator's characters, at the size of the window's text: DejaVu
// Sans Mono (its one missing character, the angle sign, comes from DejaVu Sans), else the first
// fixed-pitch family installed that has them all, else the desktop's fixed font.
QFont CalculatorFont();

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);

    // Nothing to show (no entry or several selected): the caption says why.
    void ShowNothing(const QString& caption);
    // caption above text (the value in the calculator's notation, a directory's entries).
    void ShowText(const QString& caption, const QString& text);
    // caption above the graphic's picture, scaled to fit, with its size under it.
    void ShowPicture(const QString& caption, const QImage& picture);
    // caption above a message (a fetch under way, a fetch that failed).
    void ShowMessage(const QString& caption, const QString& message);
    // caption above the Fetch button, for an entry too large to fetch by itself.
    void ShowFetchButton(const QString& caption);

    // What the pane shows now; tests and screenshots read them.
    QLabel* Caption;
    QPlainTextEdit* Text;
    QLabel* Picture;
    QLabel* PictureSize;
    QLabel* Message;
    QPushButton* FetchButton;
    // The picture as shown (scaled), for a look at its pixels.
    QImage ShownPicture() const { return shown_; }
    // The picture at scale 1.
    QImage Original() const { return picture_; }

signals:
    void fetchClicked();

protected:
    // The picture follows the size of its place.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ScalePicture();
    QStackedWidget* stack_;
    QWidget* picturePage_;
    QWidget* fetchPage_;
    QImage picture_;
    QImage shown_;
};

} // namespace kestrix::gui
