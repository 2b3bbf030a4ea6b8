// ImageList1: the window's pictures, at fixed indexes; KindPicture says which one shows an entry.
#pragma once

#include <QIcon>
#include <QList>

namespace kestrix::gui {

enum PictureIndex : int {
    picFolder = 0,     // a directory
    picDocument = 1,   // a variable that is not a program
    picProgram = 3,    // a program
    picDisconnect = 8, // the connect button while connected
    picOpenFolder = 11,
    picConnect = 12, // the connect button while disconnected
    picCount = 13,
};

// The picture of an entry of kind (an ObjectKind): the folder for a directory, the program's for
// a program, the document's for every other variable.
PictureIndex KindPicture(int kind);

// The 13 pictures, from the desktop's icon theme where it has them, otherwise drawn here.
const QList<QIcon>& ImageList1();
// The picture at index, or an empty icon outside the list.
QIcon Picture(int index);
// The picture at index as this program draws it (where the icon theme has none), with the
// application's palette at the time it is painted; an empty icon for an index without one.
QIcon DrawnPicture(int index);
// A tree node's picture: a closed folder, the open folder while the node is selected.
QIcon TreeFolderIcon();

} // namespace kestrix::gui
