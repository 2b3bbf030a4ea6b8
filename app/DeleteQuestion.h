// The question Delete asks before it removes entries from the calculator: what goes, named, a
// folder with the count of its entries as the window listed it, and a "Do not ask again" box
// for those who want Delete to act at once.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace kestrix::gui {

// One entry about to be deleted. entries: for a folder, how many entries its last listing in
// the window held; -1 when the window never listed it (the count is then not known).
struct DoomedEntry {
    std::string name; // calculator bytes
    bool folder = false;
    int entries = -1;
};

// "Delete NOTE?", "Delete the folder MATH and its 3 entries?", "Delete 4 items: NOTE, X, ...?".
QString DeleteQuestionText(const std::vector<DoomedEntry>& doomed);

struct DeleteAnswer {
    bool confirmed = false; // Delete was pressed; No, Escape and closing the box are no
    bool dontAskAgain = false;
};
// Asks the question over parent (a box named "DeleteQuestion", No the default).
DeleteAnswer AskDelete(QWidget* parent, const std::vector<DoomedEntry>& doomed);

} // namespace kestrix::gui
