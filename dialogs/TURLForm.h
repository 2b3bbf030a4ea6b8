// The About box: the product artwork, the program's version and a link to the maker's page.
#pragma once

#include <QDialog>
#include <QLabel>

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
    // The artwork: 320 x 200 pixels, drawn here.
    static QPixmap Artwork();

    QLabel* Image1;
    TVersionLabel* VersionLabel1;
    QLabel* FPUrlLabel1;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kestrix::gui
