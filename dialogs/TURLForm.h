// The About box: the product artwork, the program's version, a link to the maker's page and the
// licence.
#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace kestrix::gui {

// A label that shows its caption followed by the program's version text; Caption() returns
// the caption as it was set.
class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVersionLabel(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

private:
    QString caption_;
};

// The maker's web page behind the About box's link.
inline constexpr const char* kMakerUrl = "https://tarvell.example.org/kestrix";

class TURLForm : public QDialog {
    Q_OBJECT
public:
    explicit TURLForm(QWidget* owner = nullptr);

    // The window whose caption and position the box takes; shared by every About box.
    static void SetMainWindow(QWidget* mainWindow);
    // The artwork, drawn here on 320 x 200 units, for a picture of size (in the window's units)
    // on a screen of the given pixel ratio.
    static QPixmap Artwork(const QSize& size = {320, 200}, qreal pixelRatio = 1);

    QLabel* Image1;
    TVersionLabel* VersionLabel1;
    QLabel* FPUrlLabel1;
    QLabel* LicenceLabel; // the licence, linked to its text
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the box to width and lays out its controls.
    void Arrange(int width);
};

// The box's designed client area, without the row of its Close button.
inline constexpr QSize kAboutClientSize{326, 237};

} // namespace kestrix::gui
