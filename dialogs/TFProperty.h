// TFProperty: the properties of the variables selected in the file list: their names, their
// total size and how long copying them over the cable would take at the configured speed. It
// changes nothing, on the PC or on the calculator.
//
// The texts are built by pure functions, apart from the dialog, so that the arithmetic can be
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
std::string PropertySizeText(long long totalBytes);

// The copy time as "Mmin : Ss", at least 2 seconds; "unknown" when there is no estimate.
std::string PropertyTimeText(std::optional<long long> seconds);

// The time, in whole seconds, that totalBytes take on a line of speed bits per second (decimal
// digits), the line carrying 10 bits per byte: totalBytes div (speed div 10). No estimate (an
// empty result) when speed is not a decimal number or is below 10, where that divisor would be
// zero or negative.
std::optional<long long> EstimatedSeconds(long long totalBytes, const std::string& speed);

class TFProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFProperty(QWidget* owner = nullptr);

    // The window the dialog centres on whenever it opens; shared by every properties dialog.
    static void SetMainWindow(QWidget* mainWindow);

    // Fills the dialog and shows it modally; returns when the user closes it. names holds the
    // calculator's names (8-bit), each followed by a line feed; totalBytes is the sum of their
    // sizes; seconds the estimate (see EstimatedSeconds), empty when there is none.
    void ShowFiles(const std::string& names, long long totalBytes,
                   std::optional<long long> seconds);
    // Fills the dialog as ShowFiles does, without showing it.
    void Fill(const std::string& names, long long totalBytes, std::optional<long long> seconds);

    QListWidget* ListBox1;
    QLabel* Size;
    QLabel* Time;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* event) override;
};

inline constexpr QSize kPropertyClientSize{331, 137};

} // namespace kestrix::gui
