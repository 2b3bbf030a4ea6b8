#include "FileList.h"

#include "NameConflicts.h"
#include "Pictures.h"
#include "dialogs/CoreTexts.h"
#include "link/server/XPObject.h"
#include "objfile/ObjectInfo.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace kestrix::gui {
namespace {

// The role of a row's caption item that holds the entry the row shows.
constexpr int kEntryRole = Qt::UserRole;
// The report's columns.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;

QString SizeWithUnit(std::int32_t size) {
    return size == 1 ? TFileList::tr("1 byte") : TFileList::tr("%1 bytes").arg(size);
}

// A row's caption. A screen reader reads the row by it, in every view style (the icon views
// show no other column): the name, the type and the size with its unit, "NOTE, string, 134
// bytes"; a folder "GAMES, folder, 134 bytes". Made when asked, so that a rename or another
// family's type names are read as shown.
class CaptionItem : public QStandardItem {
public:
    using QStandardItem::QStandardItem;
    QVariant data(int role) const override {
        if (role != Qt::AccessibleTextRole || !model())
            return QStandardItem::data(role);
        const TFileList::Entry entry = QStandardItem::data(kEntryRole).value<TFileList::Entry>();
        QStringList parts{text()};
        const QStandardItem* type = model()->item(row(), kTypeColumn);
        if (entry.kind == kindDirectory)
            parts << TFileList::tr("folder");
        else if (type && !type->text().isEmpty())
            parts << type->text();
        parts << SizeWithUnit(entry.size);
        return parts.join(", ");
    }
};

QList<QStandardItem*> MakeRow(const TFileList::Entry& entry, const std::string& family) {
    auto* caption = new CaptionItem(Picture(KindPicture(entry.kind)), NameText(entry.name));
    caption->setData(QVariant::fromValue(entry), kEntryRole);
    caption->setEditable(true);
    auto* sizeItem = new QStandardItem(QString::number(entry.size));
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeItem->setEditable(false);
    sizeItem->setData(SizeWithUnit(entry.size), Qt::AccessibleTextRole);
    auto* typeItem = new QStandardItem(TypeCodeText(entry.typeCode, family));
    typeItem->setEditable(false);
    return {caption, sizeItem, typeItem};
}

// Swallows the standard copy and cut keys before an item view's own handler copies a caption.
class TextCopyBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* e = static_cast<QKeyEvent*>(event);
            if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)) {
                // Both the accept and the true result are needed to end the key here: an ignored
                // key event travels on to the parent widget.
                e->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Draws the entries as the views do, and gives a name that does not fit its place (shortened
// in the middle) its whole text as tool tip. In the icon views a cell of the grid is the most
// an entry takes, so a long name is shortened rather than drawn over its neighbour.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Caps the width at 4 pixels less than a grid cell: with cells of 132, a hint of 150 becomes
    // 128 and one of 60 stays. The report is no QListView, so its hints pass unchanged.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const auto* list = qobject_cast<const QListView*>(option.widget);
            list && list->gridSize().isValid())
            size.setWidth(std::min(size.width(), list->gridSize().width() - 4));
        return size;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.isValid() && index.column() == 0) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QStyle* style = view->style();
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
            // The style keeps a small margin on each side of the text.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, view) + 1;
            // With a text area of 100 pixels and a margin of 3, a name wider than 94 pixels gets
            // the tool tip.
            if (opt.fontMetrics.horizontalAdvance(opt.text) > text.width() - 2 * margin) {
                QToolTip::showText(event->globalPos(), opt.text, view->viewport(),
                                   view->visualRect(index));
                return true;
            }
        }
        // Otherwise the list's own hint.
        return false;
    }
};

} // namespace

QString TypeCodeText(std::uint16_t typeCode, const std::string& family) {
    if (typeCode == 0)
        return {};
    return CoreText(QString::fromStdString(ObjectTypeName(typeCode, family)));
}

void KeepTextOffClipboard(QAbstractItemView* view) {
    // The view is the blocker's parent, so the filter lives exactly as long as the view it guards.
    view->installEventFilter(new TextCopyBlocker(view));
}

TFileList::TFileList(QWidget* parent)
    : QWidget(parent) {
    model_ = new QStandardItemModel(0, 3, this);
    // The sizes are those the calculator's listing gives: the memory an entry takes there, which
    // is not the size of its object file on the PC (that has a header of its own).
    model_->setHorizontalHeaderLabels({tr("Files"), tr("Size (bytes)"), tr("Type")});
    model_->horizontalHeaderItem(kSizeColumn)
        ->setToolTip(tr("The size of each entry on the calculator, in bytes"));
    selection_ = new QItemSelectionModel(model_, this);

    report_ = new QTreeView(this);
    report_->setObjectName("ListView1Report");
    report_->setModel(model_);
    report_->setSelectionModel(selection_);
    report_->setRootIsDecorated(false);
    report_->setItemsExpandable(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A caption is edited only when the user asks (Rename, F2): a click on a selected entry
    // that opened an editor a moment later would make the next Ctrl+C copy its text.
    report_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // As in a file manager: the names are as wide as the longest (at least as designed), the
    // sizes stand right after them, and the last column takes the rest of the row, so that a
    // selected row is highlighted across. On a wide window the sizes stay beside the names.
    QHeaderView* header = report_->header();
    header->setMinimumSectionSize(kLeastNameWidth);
    // The stretched last column gives way down to the size it had when stretching began.
    header->resizeSection(kTypeColumn, kLeastNameWidth);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(kSizeColumn, QHeaderView::ResizeToContents);
    header->resizeSection(0, kDesignedNameWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    model_->horizontalHeaderItem(kSizeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A width the user gives the names by hand is theirs from then on.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !fittingNames_)
            namesSizedByUser_ = true;
    });
    report_->viewport()->installEventFilter(this);

    icons_ = new QListView(this);
    icons_->setObjectName("ListView1Icons");
    icons_->setModel(model_);
    icons_->setSelectionModel(selection_);
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    icons_->setResizeMode(QListView::Adjust);

    stack_ = new QStackedWidget(this);
    stack_->addWidget(report_);
    stack_->addWidget(icons_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
        // Every style selects whole entries: the icon views show one column of two.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        KeepTextOffClipboard(view);
        view->setItemDelegate(new EntryDelegate(view));
        view->setTextElideMode(Qt::ElideMiddle);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
            emit contextMenuAt(view->viewport()->mapToGlobal(p));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { emit doubleClicked(); });
        // A double click or Enter on an entry (as the desktop activates items).
        connect(view, &QAbstractItemView::activated, this,
                [this](const QModelIndex& index) { emit entryActivated(index.row()); });
        // Drags out of the list and drops onto it are the window's: the views' own item
        // moving is off.
        view->setDragEnabled(false);
        view->setAcceptDrops(false);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
    connect(model_, &QStandardItemModel::itemChanged, this, &TFileList::OnItemChanged);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });
    connect(selection_, &QItemSelectionModel::currentChanged, this,
            [this] { emit selectionChanged(); });
    // The names' column is fitted once per change of the entries, not once per cell.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { emit entriesChanged(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        FitNameColumn();
        emit entriesChanged();
    });
    setFocusProxy(report_);
}

void TFileList::Clear() {
    // Removing the rows, unlike clearing the model, keeps the column headers. Persistent indexes
    // in Items taken earlier become invalid, which RemoveItem and SetCaption check for.
    model_->removeRows(0, model_->rowCount());
}

void TFileList::AddEntry(const std::string& name, int kind, std::int32_t size,
                         std::uint16_t typeCode) {
    model_->appendRow(MakeRow({name, kind, size, typeCode}, family_));
    FitNameColumn();
}

void TFileList::AddEntries(const std::vector<Entry>& entries) {
    if (entries.empty())
        return;
    // Filling a detached column and handing it over at once keeps the views from relaying
    // themselves out once per entry.
    const int first = model_->rowCount();
    QList<QStandardItem*> names;
    QList<QList<QStandardItem*>> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& e : entries)
        rows << MakeRow(e, family_);
    model_->insertRows(first, static_cast<int>(entries.size()));
    for (int i = 0; i < rows.size(); ++i)
        for (int column = 0; column < rows[i].size(); ++column)
            model_->setItem(first + i, column, rows[i][column]);
    FitNameColumn();
}

int TFileList::Count() const {
    return model_->rowCount();
}

TFileList::Entry TFileList::EntryAt(int row) const {
    // row must lie between 0 and Count() - 1: outside that range item() returns null, which is
    // dereferenced here.
    return model_->item(row, 0)->data(kEntryRole).value<Entry>();
}

TFileList::Item TFileList::ItemAt(int row) const {
    return {EntryAt(row), QPersistentModelIndex(model_->index(row, 0))};
}

std::vector<TFileList::Item> TFileList::SelectedItems() const {
    std::vector<Item> items;
    // Walking the rows gives list order, whatever order the user selected them in.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (IsSelected(row))
            items.push_back(ItemAt(row));
    return items;
}

void TFileList::RemoveItem(const Item& item) {
    // The persistent index gives the row as it is now: once row 2 is removed, an Item taken at row
    // 5 removes row 4. This lets a caller remove several Items one after the other.
    if (item.index.isValid() && item.index.model() == model_)
        model_->removeRow(item.index.row());
}

QString TFileList::Caption(int row) const {
    return model_->item(row, 0)->text();
}

QString TFileList::SizeText(int row) const {
    return model_->item(row, kSizeColumn)->text();
}

QString TFileList::TypeText(int row) const {
    return model_->item(row, kTypeColumn)->text();
}

void TFileList::SetFamily(const std::string& family) {
    family_ = family;
    for (int row = 0; row < model_->rowCount(); ++row)
        model_->item(row, kTypeColumn)->setText(TypeCodeText(EntryAt(row).typeCode, family_));
    FitNameColumn();
}

int TFileList::ImageIndex(int row) const {
    return EntryAt(row).kind;
}

bool TFileList::IsSelected(int row) const {
    // Asking for the caption cell is enough, since selections are made in whole rows.
    return selection_->isSelected(model_->index(row, 0));
}

void TFileList::SetSelected(int row, bool selected) {
    selection_->select(model_->index(row, 0),
                       (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                           QItemSelectionModel::Rows);
}

int TFileList::SelectedCount() const {
    int count = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        count += IsSelected(row) ? 1 : 0;
    return count;
}

void TFileList::SelectAll() {
    if (model_->rowCount() == 0)
        return;
    selection_->select(
        QItemSelection(model_->index(0, 0), model_->index(model_->rowCount() - 1, kTypeColumn)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFileList::InvertSelection() {
    if (model_->rowCount() == 0)
        return;
    selection_->select(
        QItemSelection(model_->index(0, 0), model_->index(model_->rowCount() - 1, kTypeColumn)),
        QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TFileList::SetViewStyle(ViewStyle style) {
    // CurrentView decides by style_, so it has to change together with the page the stack shows.
    style_ = style;
    switch (style) {
    case ViewStyle::Report:
        stack_->setCurrentWidget(report_);
        setFocusProxy(report_);
        return;
    case ViewStyle::LargeIcons:
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize(QSize(32, 32));
        icons_->setGridSize(QSize(88, 64));
        icons_->setWordWrap(true);
        icons_->setUniformItemSizes(true);
        break;
    case ViewStyle::SmallIcons:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(132, 22));
        icons_->setWordWrap(false);
        // Uniform sizes here would cut every name to the width Qt guesses for the first.
        icons_->setUniformItemSizes(false);
        break;
    case ViewStyle::List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(132, 22));
        icons_->setWordWrap(false);
        icons_->setUniformItemSizes(false);
        break;
    }
    // Icon mode defaults to free movement, so this follows setViewMode; Static keeps users from
    // moving entries out of list order.
    icons_->setMovement(QListView::Static);
    stack_->setCurrentWidget(icons_);
    setFocusProxy(icons_);
}

int TFileList::NameColumnWidth(int content, int room) {
    return std::max(kLeastNameWidth, std::min(std::max(content, kDesignedNameWidth), room));
}

void TFileList::FitNameColumn() {
    if (namesSizedByUser_)
        return;
    QHeaderView* header = report_->header();
    const QAbstractItemView* view = report_;
    const int content = std::max(view->sizeHintForColumn(0), header->sectionSizeHint(0));
    int others = 0;
    for (int column = 1; column < model_->columnCount(); ++column)
        if (!header->isSectionHidden(column))
            others += std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    fittingNames_ = true;
    header->resizeSection(0, NameColumnWidth(content, report_->viewport()->width() - others));
    fittingNames_ = false;
}

bool TFileList::DragStarts(bool dragging, Qt::MouseButtons buttons, const QPoint& origin,
                           const QPoint& pos, int selected) {
    if (dragging)
        return false;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton)))
        return false;
    // Both axes must stay under 10 to hold the drag back: from (100, 100), a move to (109, 95)
    // does nothing, while one to (110, 100) passes.
    if (std::abs(origin.x() - pos.x()) < 10 && std::abs(origin.y() - pos.y()) < 10)
        return false;
    return selected > 0;
}

QStringList LocalFilesOf(const QMimeData* data) {
    QStringList paths;
    // Null data gives an empty list, and web addresses among the URLs are skipped.
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

bool TFileList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == report_->viewport() && event->type() == QEvent::Resize)
        FitNameColumn();
    QAbstractItemView* view = CurrentView();
    if (watched == view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            if (MouseOnViewport(view, static_cast<QMouseEvent*>(event)))
                return true;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            DragOverViewport(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList paths = LocalFilesOf(e->mimeData());
            e->setDropAction(Qt::CopyAction);
            e->accept();
            emit filesDropped(paths);
            return true;
        }
        default:
            break;
        }
    } else if (watched == view && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Delete && !IsEditing()) {
            emit deleteKeyPressed();
            return true;
        }
        if (e->key() == Qt::Key_K && (e->modifiers() & Qt::ControlModifier)) {
            emit quitKeyPressed();
            return true;
        }
        // Space alone; Ctrl+Space still toggles an entry's selection.
        if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && !IsEditing()) {
            emit previewKeyPressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFileList::MouseOnViewport(QAbstractItemView* view, QMouseEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // Presses and releases are only noted and go on to the view, which still does its usual
        // selecting.
        DragOrigin = e->button() == Qt::LeftButton ? e->position().toPoint() : QPoint(-1, -1);
        pressOnEntry_ = view->indexAt(e->position().toPoint()).isValid();
        return false;
    case QEvent::MouseButtonRelease:
        if (e->button() == Qt::LeftButton)
            DragOrigin = QPoint(-1, -1);
        // With two buttons held, releasing one keeps the mark; it goes when the last is up.
        if (!e->buttons())
            pressOnEntry_ = false;
        return false;
    default:
        // Only moves get here, as eventFilter passes on three event types. This class reads
        // Dragging but does not set it: while it stays false, each further move past the threshold
        // emits dragRequested again.
        if (DragStarts(Dragging, e->buttons(), DragOrigin, e->position().toPoint(),
                       SelectedCount())) {
            emit dragRequested();
            return true;
        }
        // Until the drag starts, the view must not turn the move into a rubber band that
        // replaces the selection the drag is to carry.
        return pressOnEntry_ && (e->buttons() & (Qt::LeftButton | Qt::RightButton));
    }
}

void TFileList::DragOverViewport(QDropEvent* e) {
    // The list's own drag is not taken back; only files of other programs are.
    const bool own = Dragging || (e->source() && isAncestorOf(qobject_cast<QWidget*>(e->source())));
    if (!own && isEnabled() && !LocalFilesOf(e->mimeData()).isEmpty() &&
        (e->possibleActions() & Qt::CopyAction)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TFileList::EditFirstSelected() {
    // selectedRows counts a row only when both its cells are selected, and promises no list order,
    // so the loop below looks for the topmost: rows 7 and 3 give 3.
    const QModelIndexList rows = selection_->selectedRows();
    if (rows.isEmpty())
        return;
    QModelIndex first = rows.first();
    for (const QModelIndex& i : rows)
        if (i.row() < first.row())
            first = i;
    CurrentView()->setCurrentIndex(first);
    CurrentView()->edit(first);
}

bool TFileList::IsEditing() const {
    // An open caption editor is a child of the view that holds the focus.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus != CurrentView() && CurrentView()->isAncestorOf(focus);
}

std::string TFileList::Name(int row) const {
    return EntryAt(row).name;
}

void TFileList::SetCaption(const Item& entry, const std::string& name) {
    if (!entry.index.isValid())
        return;
    settingCaption_ = true;
    QStandardItem* item = model_->itemFromIndex(entry.index);
    Entry shown = item->data(kEntryRole).value<Entry>();
    shown.name = name;
    item->setText(NameText(name));
    item->setData(QVariant::fromValue(shown), kEntryRole);
    settingCaption_ = false;
    FitNameColumn();
}

void TFileList::OnItemChanged(QStandardItem* item) {
    if (settingCaption_ || item->column() != 0)
        return;
    const std::string old = Name(item->row());
    const QString text = item->text();
    // itemChanged also comes for changes that leave the text alone; those end here, as does an
    // edit that restores the old caption.
    if (text == NameText(old))
        return;
    // At this point the caption shows the new text while the entry still holds the old name.
    // SetCaption brings them together again, with the new name or, to undo the edit, with the old
    // one.
    emit captionEdited(item->row(), old, text);
}

QAbstractItemView* TFileList::CurrentView() const {
    return style_ == ViewStyle::Report ? static_cast<QAbstractItemView*>(report_) : icons_;
}

} // namespace kestrix::gui
