// ListView1: the file list. One model of entries (name, size, kind, type) shown either as a
// report with the columns "Files", "Size (bytes)" (the size on the calculator) and "Type" or as
// icons or a list; the views share one selection.
// Entries appear in the order they were added: there is no sorting.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

#include <string>
#include <vector>

class QListView;
class QItemSelectionModel;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QAbstractItemView;
class QDropEvent;
class QMimeData;
class QMouseEvent;

namespace kestrix::gui {

enum class ViewStyle { LargeIcons, SmallIcons, List, Report };

class TFileList : public QWidget {
    Q_OBJECT
public:
    explicit TFileList(QWidget* parent = nullptr);

    void Clear();
    // What a row shows, and what the commands read back from it: the calculator's name (its
    // bytes), the kind (which is also the row's picture), the size and the type code the
    // listing gave (0: none given).
    struct Entry {
        std::string name;
        int kind;
        std::int32_t size;
        std::uint16_t typeCode = 0;
    };
    // Adds an entry at the end: caption name, picture kind, sub-items: size in decimal and the
    // type's name.
    void AddEntry(const std::string& name, int kind, std::int32_t size, std::uint16_t typeCode = 0);
    // Adds many entries in one step (one model update instead of one per entry).
    void AddEntries(const std::vector<Entry>& entries);
    // The entry shown at row.
    Entry EntryAt(int row) const;

    // One entry as the model holds it, taken when a command begins: commands act on these,
    // never on a row number or the live selection later on. index follows the entry while the
    // list is not rebuilt, and is invalid once it is.
    struct Item : Entry {
        QPersistentModelIndex index;
    };
    Item ItemAt(int row) const;
    // The selected entries, in list order.
    std::vector<Item> SelectedItems() const;
    // Takes item's row out of the list (nothing when the list was rebuilt meanwhile).
    void RemoveItem(const Item& item);

    int Count() const;
    QString Caption(int row) const;
    QString SizeText(int row) const;
    // The Type column: the calculator's name of the entry's type for the family set by
    // SetFamily ("real number", "graphic"); empty when the listing gave no type code.
    QString TypeText(int row) const;
    // The family whose type names the Type column shows ("T1", "T2"); the rows shown are
    // named afresh.
    void SetFamily(const std::string& family);
    int ImageIndex(int row) const;
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    int SelectedCount() const;
    void SelectAll();
    void InvertSelection();

    void SetViewStyle(ViewStyle style);
    ViewStyle Style() const { return style_; }
    QAbstractItemView* CurrentView() const;
    // Starts editing the caption of the first selected entry (nothing when none is selected).
    void EditFirstSelected();
    bool IsEditing() const;
    // The caption as the calculator knows it (the bytes of the listing).
    std::string Name(int row) const;
    // Gives the entry the caption name (the calculator's bytes); nothing when the entry is no
    // longer in the list.
    void SetCaption(const Item& item, const std::string& name);

    // The point of the last left-button press in the list, (-1, -1) after another button's
    // press and after the left button's release.
    QPoint DragOrigin{0, 0};
    // True while a drag out of the list runs.
    bool Dragging = false;
    // Whether a move to pos with buttons held starts a drag: not already dragging, the left or
    // right button held, 10 pixels or more from origin on either axis, something selected.
    static bool DragStarts(bool dragging, Qt::MouseButtons buttons, const QPoint& origin,
                           const QPoint& pos, int selected);
    QTreeView* ReportView() const { return report_; }

    // The names' column in the report: as wide as its widest content needs, at least as wide as
    // designed, at most the room the other columns leave (a longer name is shortened), never
    // narrower than a few characters.
    static int NameColumnWidth(int content, int room);
    static constexpr int kDesignedNameWidth = 182;
    static constexpr int kLeastNameWidth = 50;
    QListView* IconView() const { return icons_; }

signals:
    void contextMenuAt(const QPoint& globalPos);
    void doubleClicked();
    // The entry at row was activated: a double click, or Enter while it is the current entry.
    void entryActivated(int row);
    // PC files dropped onto the list from another program (never the list's own drag).
    void filesDropped(const QStringList& paths);
    // A drag out of the list should start now.
    void dragRequested();
    // The Delete key outside caption editing; Ctrl+K.
    void deleteKeyPressed();
    void quitKeyPressed();
    // Space outside caption editing: show the selected entry's value.
    void previewKeyPressed();
    // The selection or the current entry changed.
    void selectionChanged();
    // Entries were added or removed (the selection may have gone with them).
    void entriesChanged();
    // The user ended an in-place edit of a caption with a different text.
    void captionEdited(int row, const std::string& oldName, const QString& newText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnItemChanged(QStandardItem* item);
    // A press, release or move on the current view's viewport; true when the event is used up.
    bool MouseOnViewport(QAbstractItemView* view, QMouseEvent* event);
    // Accepts a drag of other programs' files over the list, ignores any other.
    void DragOverViewport(QDropEvent* event);
    // Whether the last press in the view was on an entry: moves with the button held then
    // belong to a drag, not to the view's rubber-band selection.
    bool pressOnEntry_ = false;
    bool settingCaption_ = false;
    // Gives the names' column its width (NameColumnWidth) unless the user has set one.
    void FitNameColumn();
    bool fittingNames_ = false;
    bool namesSizedByUser_ = false;
    QStandardItemModel* model_;
    QItemSelectionModel* selection_;
    QStackedWidget* stack_;
    QTreeView* report_;
    QListView* icons_;
    ViewStyle style_ = ViewStyle::Report;
    std::string family_;
};

// The calculator's name of a listing's type code for family, as the Type column shows it;
// empty for code 0 (no type given).
QString TypeCodeText(std::uint16_t typeCode, const std::string& family);

// The local files a clipboard or drop content lists.
QStringList LocalFilesOf(const QMimeData* data);

// Keeps an item view from putting its current item's text on the clipboard on Ctrl+C (and
// Ctrl+X): in this window the clipboard receives files, through the Copy command, or nothing.
void KeepTextOffClipboard(QAbstractItemView* view);

} // namespace kestrix::gui

Q_DECLARE_METATYPE(kestrix::gui::TFileList::Entry)
