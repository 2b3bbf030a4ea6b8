// ListView1: the file list. One model of entries (name, size, kind) shown either as a report
// with the columns "Files" and "Size" or as icons or a list; the views share one selection.
// Entries appear in the order they were added: there is no sorting.
#pragma once

#include <QWidget>

#include <string>

class QListView;
class QItemSelectionModel;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
class QAbstractItemView;

namespace kestrix::gui {

enum class ViewStyle { LargeIcons, SmallIcons, List, Report };

class TFileList : public QWidget {
    Q_OBJECT
public:
    explicit TFileList(QWidget* parent = nullptr);

    void Clear();
    // Adds an entry at the end: caption name, picture kind, one sub-item: size in decimal.
    void AddEntry(const std::string& name, int kind, std::int32_t size);
    // Adds many entries in one step (one model update instead of one per entry).
    struct Entry {
        std::string name;
        int kind;
        std::int32_t size;
    };
    void AddEntries(const std::vector<Entry>& entries);

    int Count() const;
    QString Caption(int row) const;
    QString SizeText(int row) const;
    int ImageIndex(int row) const;
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    int SelectedCount() const;
    void SelectAll();
    void InvertSelection();

    void SetViewStyle(ViewStyle style);
    ViewStyle Style() const { return style_; }
    QAbstractItemView* CurrentView() const;
    QTreeView* ReportView() const { return report_; }
    QListView* IconView() const { return icons_; }

signals:
    void contextMenuAt(const QPoint& globalPos);
    void doubleClicked();

private:
    QStandardItemModel* model_;
    QItemSelectionModel* selection_;
    QStackedWidget* stack_;
    QTreeView* report_;
    QListView* icons_;
    ViewStyle style_ = ViewStyle::Report;
};

} // namespace kestrix::gui
