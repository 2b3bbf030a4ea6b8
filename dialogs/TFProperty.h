// TFProperty: the properties of the entries selected in the file list: their names, their
// total size and how long copying them over the cable takes. It changes nothing.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrix::gui {

// "N B" up to 1024 bytes, "N KB" (truncated) above.
QString PropertySizeText(long long totalBytes);
// "Mmin : Ss", at least 2 seconds.
QString PropertyTimeText(long long seconds);
// The copy time at the line speed: 10 bits a byte, both divisions truncating. None when the
// speed is not a number of at least 10 bits per second.
std::optional<long long> EstimateSeconds(long long totalBytes, const std::string& speed);

class TFProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFProperty(QWidget* parent = nullptr);

    // Names holds each name followed by a line feed. Seconds: the estimate, or none when the
    // speed gives none. Shows the dialog modally.
    void ShowFiles(const QString& names, long long totalBytes, std::optional<long long> seconds);
    // Fills the dialog without showing it.
    void Fill(const QString& names, long long totalBytes, std::optional<long long> seconds);

    // The window the dialog centres on.
    static void SetMainWindow(QWidget* mainWindow);

    QListWidget* ListBox1;
    QLabel* Size;
    QLabel* Time;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kestrix::gui
