// TLogForm: the log window. Every text a transfer reports is appended here, for the life of the
// program; nothing clears it. The main window creates the one instance at start and keeps it
// hidden until the user asks for it.
#pragma once

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace kestrix::gui {

class TWindowPosSave;

class TLogForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* owner);
    ~TLogForm() override;

    // Appends text as one new line (an empty text adds an empty line).
    void AppendLine(const std::string& text);
    // The appended texts, one per AppendLine (a text may hold several display lines).
    QStringList Lines() const;

    QPlainTextEdit* Memo1;
    TWindowPosSave* WindowPosSave1;

private:
    QStringList entries_;
};

// The one log window, while it exists; the status dialog writes through it.
extern TLogForm* LogForm;

// The system's texts break lines with "\r\n" and are UTF-8 (else Latin-1): the text a widget
// shows.
QString DisplayText(const std::string& text);

} // namespace kestrix::gui
