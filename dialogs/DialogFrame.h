// What every dialog of the program has in common with its frame: a title bar with the close
// button only (a dialog is neither minimised nor maximised), wide enough for its whole title.
#pragma once

#include <QString>

class QWidget;

namespace kestrix::gui {

// Gives the window the frame of a dialog: title and close button, no minimise or maximise.
void SetDialogFrame(QWidget* dialog);

// The width a window needs for title to be read whole in its title bar: the title in a bold
// face of the window's font, and room for the window menu and the close button.
int TitleWidth(const QWidget* window, const QString& title);

// Names the buttons and lists the toolkit adds to window's controls, which have no text a
// screen reader could read: the "more" buttons of a tool bar or menu bar too narrow for its
// items, the clear button of a text field, a table's corner button, a combo box's pop-up list.
void NameToolkitParts(QWidget* window);

} // namespace kestrix::gui
