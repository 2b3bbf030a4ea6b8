// TFDownLd: the instruction dialog of the manual transfers and the screen capture. In manual
// mode the PC cannot start anything on the calculator, so before (and after) each such transfer
// the user is told which keys to press there, and confirms with OK or, where backing out is
// still possible, gives up with Cancel.
//
// The program creates one instance at start and keeps it for its whole life; between prompts
// it is hidden. The text area keeps the last prompt's text until a later prompt replaces it.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kestrix::gui {

class TFDownLd : public QDialog {
    Q_OBJECT
public:
    explicit TFDownLd(QWidget* owner = nullptr);

    // The window the dialog centres on whenever it opens; shared by every instruction dialog.
    // The main window hands itself over from its show handler.
    static void SetMainWindow(QWidget* mainWindow);

    // Shows the instructions of kind (see support/PromptTexts.h) modally and returns true when
    // the user pressed OK, false for Cancel, Esc or the close box. Kinds 1, 3, 4 and 6 offer
    // Cancel; any other kind shows OK alone, centred. A kind outside 1 to 6 leaves the previous
    // text in place.
    bool Prompt(int kind);

    // Where OK goes when it stands alone: centred on the dialog's outer width, the division
    // truncating toward zero.
    static int CentredButtonLeft(int outerWidth, int buttonWidth);

    QPlainTextEdit* Memo1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Puts OK at its designed place beside Cancel, or centred when Cancel is hidden.
    void PlaceOkButton();

    // btnOK's designed left edge, remembered when the dialog is made.
    int okDesignedLeft_ = 0;
};

// The dialog's designed size (client area), which it keeps unless the desktop's font needs more
// room for the instructions, and its place when no main window is known.
inline constexpr QSize kDownLdClientSize{264, 184};
inline constexpr QPoint kDownLdDesignedPosition{314, 199};

} // namespace kestrix::gui
