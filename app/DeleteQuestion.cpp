/*
 * Words the question from the list of doomed entries and asks it in a modal box. One entry gets a
 * sentence of its own, several share a counted list, and a folder is described by how many entries
 * it held. AskDelete only reports the answer; deleting and acting on the check box are left to the
 * caller.
 */
#include "DeleteQuestion.h"

#include "NameConflicts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace kestrix::gui {
namespace {

// Gives the static helpers one translation context, "DeleteQuestion", under which tr looks up
// their sentences.
class DeleteTexts {
    Q_DECLARE_TR_FUNCTIONS(DeleteQuestion)
public:
    // A folder on its own: "the folder MATH and its 3 entries".
    static QString Folder(const DoomedEntry& e) {
        const QString name = NameText(e.name);
        // Tested before the counts because a negative number means unknown: -1 gives no number, 0
        // says empty and 1 takes the singular.
        if (e.entries < 0)
            return tr("the folder %1 and everything in it").arg(name);
        if (e.entries == 0)
            return tr("the empty folder %1").arg(name);
        if (e.entries == 1)
            return tr("the folder %1 and its 1 entry").arg(name);
        return tr("the folder %1 and its %2 entries").arg(name).arg(e.entries);
    }
    // A folder among several entries: "MATH (a folder with 3 entries)".
    static QString FolderInList(const DoomedEntry& e) {
        const QString name = NameText(e.name);
        if (e.entries < 0)
            return tr("%1 (a folder, with everything in it)").arg(name);
        if (e.entries == 0)
            return tr("%1 (an empty folder)").arg(name);
        if (e.entries == 1)
            return tr("%1 (a folder with 1 entry)").arg(name);
        return tr("%1 (a folder with %2 entries)").arg(name).arg(e.entries);
    }
    static QString One(const QString& what) { return tr("Delete %1?").arg(what); }
    static QString Several(std::size_t count, const QString& names) {
        return tr("Delete %1 items: %2?").arg(count).arg(names);
    }
    static QString More(const QString& names, std::size_t more) {
        return tr("%1 and %2 more").arg(names).arg(more);
    }
    static QString DeleteButton() { return tr("&Delete"); }
    static QString DontAsk() { return tr("Do &not ask again"); }
};

// The names a question lists in full; the rest are counted.
constexpr std::size_t kNamesShown = 8;

} // namespace

QString DeleteQuestionText(const std::vector<DoomedEntry>& doomed) {
    if (doomed.size() == 1) {
        const DoomedEntry& e = doomed.front();
        return DeleteTexts::One(e.folder ? DeleteTexts::Folder(e) : NameText(e.name));
    }
    QStringList names;
    for (std::size_t i = 0; i < doomed.size() && i < kNamesShown; ++i)
        names << (doomed[i].folder ? DeleteTexts::FolderInList(doomed[i])
                                   : NameText(doomed[i].name));
    QString listed = names.join(", ");
    // Eleven entries give eight names "and 3 more", while the question still says 11 items.
    if (doomed.size() > kNamesShown)
        listed = DeleteTexts::More(listed, doomed.size() - kNamesShown);
    return DeleteTexts::Several(doomed.size(), listed);
}

DeleteAnswer AskDelete(QWidget* parent, const std::vector<DoomedEntry>& doomed) {
    QMessageBox box(QMessageBox::Question, "Kestrix", DeleteQuestionText(doomed),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("DeleteQuestion");
    // Only the label changes; the button is still Yes, which the test of exec's result relies on.
    box.button(QMessageBox::Yes)->setText(DeleteTexts::DeleteButton());
    // Enter alone never destroys anything: the safe answer is the default.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    auto* dontAsk = new QCheckBox(DeleteTexts::DontAsk(), &box);
    dontAsk->setObjectName("DontAskAgain");
    box.setCheckBox(dontAsk);
    DeleteAnswer answer;
    answer.confirmed = box.exec() == QMessageBox::Yes;
    // Read whatever the answer was, so it can be true while confirmed is false. The check box is a
    // child of box and goes with it when the function returns.
    answer.dontAskAgain = dontAsk->isChecked();
    return answer;
}

} // namespace kestrix::gui
