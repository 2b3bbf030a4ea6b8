// TFProperty: the properties of the entries selected in the file list: their names and types,
// their total size and how long copying them over the cable takes at the configured speed. It
// changes nothing, on the PC or on the calculator.
//
// The texts come from pure functions, apart from the dialog, so that the arithmetic can be
// checked on its own.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrix::gui {

// "N B" up to 1024 bytes, above that whole kilobytes (truncated) as "N KB".
QString PropertySizeText(long long totalBytes);
// "Mmin : Ss", at least 2 seconds.
QString PropertyTimeText(long long seconds);
// The time, in whole seconds, that totalBytes take on a line of speed bits per second (decimal
// digits), the line carrying 10 bits a byte: totalBytes div (speed div 10). None when speed is
// not a decimal number or is below 10, where that divisor would be zero or negative.
std::optional<long long> EstimateSeconds(long long totalBytes, const std::string& speed);

class TFProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFProperty(QWidget* parent = nullptr);

    // Fills the dialog and shows it modally; returns when the user closes it. names holds each
    // name followed by a line feed; types, when given, the type of each name in the same order
    // (shown beside the name); seconds is the estimate, or none when the speed gives none (the
    // time then reads "unknown").
    void ShowFiles(const QString& names, long long totalBytes, std::optional<long long> seconds,
                   const QStringList& types = {});
    // Fills the dialog without showing it.
    void Fill(const QString& names, long long totalBytes, std::optional<long long> seconds,
              const QStringList& types = {});
    // The type shown beside the name in row (empty: none).
    QString TypeAt(int row) const;

    // The window the dialog centres on whenever it opens; shared by every properties dialog.
    static void SetMainWindow(QWidget* mainWindow);

    QListWidget* ListBox1;
    QLabel* Size;
    QLabel* Time;
    QPushButton* Button1;

    // The most names the dialog grows tall enough to show without scrolling.
    static constexpr int kNamesShown = 16;

protected:
    void showEvent(QShowEvent* event) override;
    // The list of names takes the height the user adds to the designed size; the button stays
    // in the bottom right corner.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the labels' column starts: right of the names, which grow wider for their types.
    void PlaceColumns(int listWidth);
    int listWidth_ = 150;
    int columnWidth_ = 155;
    QLabel *label2_, *label3_;
};

// The dialog's designed size (client area); it is not sizeable, and grows wider only when the
// desktop's font needs more room for its captions.
inline constexpr QSize kPropertyClientSize{331, 137};

} // namespace kestrix::gui
