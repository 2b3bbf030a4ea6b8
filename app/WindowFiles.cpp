#include "TFQVDir.h"

#include "DeleteQuestion.h"
#include "ErrorDisplay.h"
#include "NameConflicts.h"
#include "Pictures.h"
#include "WindowShared.h"
#include "dialogs/Settings.h"
#include "dialogs/TFProperty.h"
#include "link/ops/Operations.h"
#include "link/server/ObjectFileCheck.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// File commands

std::string TempFileName(const std::string& calculatorName) {
    return ObjectFileName(calculatorName);
}

QMimeData* FileListMimeData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const QString& p : paths) {
        const QUrl url = QUrl::fromLocalFile(p);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    // GNOME's and KDE's marks of a copy (not a cut) on the clipboard.
    data->setData("x-special/gnome-copied-files", gnome);
    data->setData("application/x-kde-cutselection", "0");
    return data;
}

namespace {

// The data of a drag out of the list: the files are fetched from the calculator only when a
// target asks for them, at the drop, so a cancelled drag costs nothing.
class FetchOnDropData : public QMimeData {
public:
    explicit FetchOnDropData(std::function<void()> fetch)
        : fetch_(std::move(fetch)) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!fetched_ && mimeType == "text/uri-list") {
            fetched_ = true;
            fetch_();
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> fetch_;
    mutable bool fetched_ = false;
};

// What the pointer carries during a drag out of the list: a picture of the entry and its
// caption on the selection's colour, so that the user sees what is being dragged.
QPixmap DragPicture(const QWidget* list, const QIcon& icon, const QString& caption) {
    constexpr int pad = 4;
    constexpr int iconSize = 16;
    const QFontMetrics metrics(list->font());
    const QSize size(pad + iconSize + pad + metrics.horizontalAdvance(caption) + pad,
                     std::max(iconSize, metrics.height()) + 2 * pad);
    const qreal ratio = list->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor back = list->palette().color(QPalette::Highlight);
    back.setAlpha(210);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    icon.paint(&painter, QRect(pad, (size.height() - iconSize) / 2, iconSize, iconSize));
    painter.setPen(list->palette().color(QPalette::HighlightedText));
    painter.setFont(list->font());
    painter.drawText(QRect(pad + iconSize + pad, 0, size.width(), size.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, caption);
    return pixmap;
}

} // namespace

QString TFQVDir::NewFetchFolder() {
    if (!tempFolder_) {
        auto folder =
            std::make_unique<QTemporaryDir>(QFile::decodeName(TempDir().c_str()) + "window-XXXXXX");
        if (!folder->isValid())
            RaiseError(tr("Cannot create a temporary folder: %1")
                           .arg(folder->errorString())
                           .toStdString());
        tempFolder_ = std::move(folder);
    }
    const QString folder = tempFolder_->path() + '/' + QString::number(++fetches_);
    if (!QDir().mkdir(folder))
        RaiseError(tr("Cannot create the temporary folder %1").arg(folder).toStdString());
    return folder + '/';
}

std::vector<TFileList::Item> TFQVDir::ChosenItems() const {
    return chosen_ ? *chosen_ : ListView1->SelectedItems();
}

Task<void> TFQVDir::WithChosen(std::vector<TFileList::Item> chosen,
                               std::function<Task<void>()> start) {
    // The command reads the selection before its first exchange, and nothing else runs until it
    // has ended.
    chosen_ = std::move(chosen);
    std::exception_ptr error;
    try {
        co_await start();
    } catch (...) {
        error = std::current_exception();
    }
    chosen_.reset();
    if (error)
        std::rethrow_exception(error);
}

std::vector<TFQVDir::OutgoingFile> TFQVDir::SelectedFiles() {
    std::vector<OutgoingFile> files;
    const std::vector<TFileList::Item> items = ChosenItems();
    if (items.empty())
        return files;
    const QString folder = NewFetchFolder();
    for (const TFileList::Item& item : items) {
        CheckFileNameLength(FileBytes(folder), TempFileName(item.name), item.name);
        files.push_back({item.name, folder + QFile::decodeName(TempFileName(item.name).c_str()),
                         item.size, item.kind});
    }
    return files;
}

namespace {

// Hears whether an operation's copy has begun (after its change of directory).
// Notes that the copy itself has begun: an error before it is the exchange's, reported by the
// guard; one after it is the transfer's.
class CopyBegun : public OpObserver {
public:
    explicit CopyBegun(bool& begun)
        : begun_(begun) {}
    void Begin(const std::string&) override { begun_ = true; }

private:
    bool& begun_;
};

} // namespace

Task<GetResult> TFQVDir::FetchVariable(std::vector<std::string> dirs, std::string name,
                                       QString path, GetPolicy policy, QString what) {
    bool begun = false;
    GetResult got;
    std::exception_ptr error;
    try {
        got = co_await Exchange([&] {
            TWalkGuard walk;
            CopyBegun heard(begun);
            return GetVariable(*Server, walk, dirs, name, FileBytes(path), policy, heard);
        });
    } catch (const std::exception& e) {
        if (begun)
            ShowTransferError(what, e);
        error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    co_return got;
}

Task<bool> TFQVDir::DropFileSource1Drop(std::vector<OutgoingFile> files) {
    BusyScope busy(*this);
    const std::vector<std::string> dirs = DirsOfPath(CurrentPath);
    qint64 bytes = 0;
    QStringList notes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const OutgoingFile& f = files[i];
        GetPolicy policy;
        policy.shown = ListNode{.name = f.name, .kind = f.kind, .size = f.size};
        policy.directoryCurrent = i > 0; // the first one's exchange made it current
        policy.directoryAsObject = true;
        const QString what = tr("Copy of %1").arg(NameText(f.name));
        const GetResult got = co_await FetchVariable(dirs, f.name, f.path, policy, what);
        if (!ShowTransfer(what, true, got.transfer, &notes))
            co_return false;
        bytes += QFileInfo(f.path).size();
    }
    if (!files.empty()) {
        notes.prepend(
            ResultText(tr("Received"), NameText(files.front().name), files.size(), bytes));
        ShowLastCommand(notes.join(". ").toStdString());
    }
    co_return true;
}

void TFQVDir::StartDrag() {
    const std::vector<OutgoingFile> files = SelectedFiles();
    if (files.empty())
        return;
    QStringList paths;
    for (const OutgoingFile& f : files)
        paths << f.path;
    auto* data = new FetchOnDropData([this, files] {
        // The target takes the files the moment it asks for them, inside the drag's own loop:
        // that loop goes on until the fetch is over. The drop goes on whatever the fetch did:
        // the target gets every path.
        bool over = false;
        QEventLoop fetching;
        Spawn(DropFileSource1Drop(files), [&](std::exception_ptr error, std::optional<bool>) {
            if (error)
                RunCommand(this, [&] { std::rethrow_exception(error); });
            over = true;
            fetching.quit();
        });
        if (!over)
            fetching.exec();
    });
    QMimeData* list = FileListMimeData(paths);
    for (const QString& format : list->formats())
        data->setData(format, list->data(format));
    delete list;

    ListView1->Dragging = true;
    auto* drag = new QDrag(ListView1);
    drag->setMimeData(data);
    QString caption = NameText(files.front().name);
    if (files.size() > 1)
        caption = tr("%1 and %2 more").arg(caption).arg(files.size() - 1);
    drag->setPixmap(DragPicture(ListView1, Picture(KindPicture(files.front().kind)), caption));
    // Beside the pointer rather than under it, so the target stays in sight.
    drag->setHotSpot(QPoint(-12, -12));
    struct EndDrag {
        TFileList* list;
        ~EndDrag() { list->Dragging = false; }
    } end{ListView1};
    DragLoop(drag);
}

Task<void> TFQVDir::Copy1Click() {
    // Nothing selected: nothing to copy, and the clipboard keeps what the user put there.
    const std::vector<OutgoingFile> files = SelectedFiles();
    if (files.empty())
        co_return;
    const QString folder = QFileInfo(files.front().path).path();
    bool fetched = false;
    std::exception_ptr error;
    try {
        fetched = co_await DropFileSource1Drop(files);
    } catch (...) {
        error = std::current_exception();
    }
    if (error || !fetched) {
        QDir(folder).removeRecursively();
        if (error)
            std::rethrow_exception(error);
        co_return;
    }
    QStringList paths;
    for (const OutgoingFile& f : files)
        paths << f.path;
    QApplication::clipboard()->setMimeData(FileListMimeData(paths));
    // The clipboard offers these files now, and no longer those of the copies before.
    for (const QString& old : std::as_const(clipboardFolders_))
        QDir(old).removeRecursively();
    clipboardFolders_ = QStringList(folder);
}

namespace {

// Hears which file of a put is being copied: index counts the files done, copying is true from
// a copy's start to its result.
class PutTurns : public PutObserver {
public:
    void Begin(const std::string&) override { copying = true; }
    void Done(const PutFileResult&) override {
        copying = false;
        ++index;
    }
    std::size_t index = 0;
    bool copying = false;
};

// The PC files of a put that are sent, in order: every name mapped and every question asked
// before the calculator is called, a damaged object file refusing them all; nullopt when the
// user cancelled. A name shown among rows is asked about, unless the user answered Replace All
// before; one the calculator cannot store under is not asked about (the put refuses it).
std::optional<QStringList> AnsweredFiles(QWidget* parent, const QStringList& paths,
                                         const std::vector<ListNode>& rows) {
    std::vector<PutName> names;
    for (const QString& path : paths) {
        RefuseDamagedObjectFile(FileBytes(path));
        names.push_back(PutNameOf(FileBytes(path)));
    }
    QStringList sending;
    bool replaceAll = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool exists = !replaceAll && names[i].unstorable.empty() &&
                            std::any_of(rows.begin(), rows.end(), [&](const ListNode& row) {
                                return row.name == names[i].name;
                            });
        if (exists) {
            const ConflictAnswer answer = AskConflict(parent, names[i].name);
            if (answer == ConflictAnswer::Cancel)
                return std::nullopt;
            if (answer == ConflictAnswer::Skip)
                continue;
            replaceAll = answer == ConflictAnswer::ReplaceAll;
        }
        sending << paths[static_cast<int>(i)];
    }
    return sending;
}

// Shows what a put of the files sending did: the first copy that failed, or every file refused
// and every put the listing does not confirm, or what was sent (named by first when one);
// true when all went.
bool ShowPutReport(TFQVDir& window, const PutReport& report, const QStringList& sending,
                   const QString& first) {
    qint64 bytes = 0;
    int sent = 0;
    QStringList notes;
    QStringList refused;
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        const PutFileResult& r = report.files[i];
        const QString name = QFileInfo(sending[static_cast<int>(i)]).fileName();
        if (r.outcome == PutFileResult::Outcome::Refused)
            refused << TFQVDir::tr("%1 not sent: %2").arg(name, CoreText(FromBytes(r.why)));
        if (!r.attempted)
            continue;
        if (!window.ShowTransfer(TFQVDir::tr("Copy of %1").arg(name), true, r.transfer, &notes))
            return false;
        ++sent;
        bytes += QFileInfo(sending[static_cast<int>(i)]).size();
    }
    // What the calculator stored is what its listing shows.
    for (const auto& u : report.unconfirmed)
        refused << TFQVDir::tr("%1 %2").arg(NameText(u.name), CoreText(FromBytes(u.why)));
    if (!refused.isEmpty()) {
        window.KeepFailure(refused.join(". "));
        return false;
    }
    if (sent > 0) {
        notes.prepend(ResultText(TFQVDir::tr("Sent"), first, sent, bytes));
        window.ShowLastCommand(notes.join(". ").toStdString());
    }
    return true;
}

} // namespace

Task<bool> TFQVDir::PutFiles(QStringList paths) {
    const std::optional<QStringList> sending = AnsweredFiles(this, paths, ShownRows());
    if (!sending)
        co_return false;
    std::vector<std::string> files;
    for (const QString& path : *sending)
        files.push_back(FileBytes(path));
    const std::vector<std::string> dirs = DirsOfPath(CurrentPath);
    PutPolicy policy; // every name is answered: what is in files replaces what exists
    PutTurns turns;
    PutReport report;
    std::exception_ptr error;
    try {
        report = co_await Exchange([&] {
            TWalkGuard walk;
            return kestrix::PutFiles(*Server, walk, files, dirs, policy, turns);
        });
    } catch (const std::exception& e) {
        if (turns.copying)
            ShowTransferError(
                tr("Copy of %1")
                    .arg(QFileInfo((*sending)[static_cast<int>(turns.index)]).fileName()),
                e);
        error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    const QString first = paths.isEmpty() ? QString() : QFileInfo(paths.front()).fileName();
    co_return ShowPutReport(*this, report, *sending, first);
}

Task<void> TFQVDir::Pastel1Click() {
    // The clipboard's files as they are now; with none, nothing is sent.
    const QStringList paths = LocalFilesOf(QApplication::clipboard()->mimeData());
    if (!paths.isEmpty())
        co_await DropFileTarget1Drop(paths);
}

Task<void> TFQVDir::DropFileTarget1Drop(QStringList paths) {
    // Text files are compiled or stored as strings (WindowEditor.cpp); every other file is
    // sent as it is.
    QStringList texts, objects;
    for (const QString& path : paths)
        (path.endsWith(".txt", Qt::CaseInsensitive) ? texts : objects) << path;
    bool all = false;
    {
        BusyScope busy(*this);
        if (ListView1->isEnabled()) {
            all = true;
            if (!objects.isEmpty())
                all = co_await PutFiles(objects);
            if (all && !texts.isEmpty())
                all = co_await PutTextFiles(texts);
        }
    }
    if (all)
        RequestRefresh();
}

Task<void> TFQVDir::DeleteSelection() {
    // The entries selected now are the ones deleted, whatever the selection becomes meanwhile.
    const std::vector<TFileList::Item> doomed = ChosenItems();
    if (doomed.empty())
        co_return;
    // What has no copy is not destroyed by one key press: the user sees what goes, and may
    // turn the question off.
    if (ListView1->isEnabled() && LoadConfirmDelete()) {
        std::vector<DoomedEntry> named;
        for (const TFileList::Item& item : doomed)
            named.push_back({.name = item.name,
                             .folder = item.kind == kindDirectory,
                             .entries = ListedEntries(CurrentPath, item.name)});
        const DeleteAnswer answer = AskDelete(this, named);
        if (!answer.confirmed)
            co_return;
        if (answer.dontAskAgain)
            SaveConfirmDelete(false);
    }
    bool done = false;
    {
        BusyScope busy(*this);
        if (ListView1->isEnabled()) {
            const std::string path = CurrentPath;
            const QString what = doomed.size() == 1 ? NameText(doomed.front().name)
                                                    : tr("%1 entries").arg(doomed.size());
            const StatusMessage deleting(StatusBar2, tr("Deleting %1…").arg(what));

            const std::vector<std::string> dirs = DirsOfPath(path);
            // Each entry leaves the view as soon as the calculator has taken its delete.
            bool current = false; // the first delete makes the directory current
            for (const TFileList::Item& item : doomed) {
                const std::vector<ListNode> shown = ShownRows();
                const EditResult deleted = co_await Exchange(
                    [&] { return DeleteShownEntry(*Server, dirs, shown, item.name, current); });
                if (!deleted)
                    RaiseError(deleted.why);
                current = true;
                ForgetEntry(path, item);
            }
            done = true;
        }
    }
    if (done)
        RequestRefresh();
}

int TFQVDir::ListedEntries(const std::string& path, const std::string& name) const {
    const TXPObject* folder = ObjectOf(TreeView1->currentItem());
    if (!folder || folder->GetPath() != path || !folder->IsListed())
        return -1;
    for (const auto& child : folder->Children())
        if (child->Name == name)
            return child->IsDirectory() && child->IsListed()
                       ? static_cast<int>(child->Children().size())
                       : -1;
    return -1;
}

void TFQVDir::ForgetEntry(const std::string& path, const TFileList::Item& item) {
    ListView1->RemoveItem(item);
    QTreeWidgetItem* node = TreeView1->currentItem();
    TXPObject* folder = ObjectOf(node);
    if (!folder || folder->GetPath() != path || !folder->IsListed())
        return;
    const TItemList& children = folder->Children();
    for (auto it = children.begin(); it != children.end(); ++it) {
        if ((*it)->Name != item.name)
            continue;
        // A directory's node goes before the object it points at.
        for (int i = 0; i < node->childCount(); ++i)
            if (ObjectOf(node->child(i)) == it->get()) {
                delete node->takeChild(i);
                break;
            }
        folder->RemoveChild(it->get());
        return;
    }
}

void TFQVDir::Rename1Click() {
    ListView1->EditFirstSelected();
}

Task<void> TFQVDir::ListView1Edited(TFileList::Item entry, QString newText) {
    std::string newName;
    std::exception_ptr error;
    try {
        // The calculator removes the old name before it stores the new one: a name it cannot
        // store, one that already exists, or the same command in another directory than the
        // one shown, would lose an object. Nothing is sent unless the rename is safe.
        newName = NameOfText(newText);
        CheckNewName(entry.name, newName);
        // The rows shown, with the entry edited, are what the rename is decided on: a name
        // among them is replaced only when the user says so, before anything is sent.
        std::vector<ListNode> shown = ShownRows();
        if (std::none_of(shown.begin(), shown.end(),
                         [&](const ListNode& row) { return row.name == entry.name; }))
            shown.push_back({.name = entry.name, .kind = entry.kind, .size = entry.size});
        const std::vector<std::string> dirs = DirsOfPath(CurrentPath);
        bool force = false;
        EditResult renamed = co_await Exchange(
            [&] { return RenameShownEntry(*Server, dirs, shown, entry.name, newName, force); });
        const bool taken = renamed.outcome == EditResult::Outcome::Taken;
        if (taken && !ConfirmReplace(this, newName)) {
            ListView1->SetCaption(entry, entry.name);
            co_return;
        }
        if (taken) {
            force = true;
            renamed = co_await Exchange(
                [&] { return RenameShownEntry(*Server, dirs, shown, entry.name, newName, force); });
        }
        if (!renamed)
            RaiseError(renamed.why);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        ListView1->SetCaption(entry, entry.name);
        std::rethrow_exception(error);
    }
    ListView1->SetCaption(entry, newName);
    RequestRefresh();
}

std::vector<ListNode> TFQVDir::ShownRows() const {
    std::vector<ListNode> rows;
    for (int row = 0; row < ListView1->Count(); ++row) {
        const TFileList::Item item = ListView1->ItemAt(row);
        rows.push_back({.name = item.name, .kind = item.kind, .size = item.size});
    }
    return rows;
}

void TFQVDir::Property1Click() {
    const std::vector<TFileList::Item> items = ChosenItems();
    if (items.empty())
        return;
    QString names;
    QStringList types;
    long long total = 0;
    for (const TFileList::Item& item : items) {
        names += NameText(item.name) + '\n';
        types << TypeCodeText(item.typeCode, FamilyText().toStdString());
        total += item.size;
    }
    FProperty->ShowFiles(names, total, EstimateSeconds(total, Server->Speed()), types);
}

void TFQVDir::RequestRefresh() {
    if (!Timer1->isActive())
        Timer1->start();
}
} // namespace kestrix::gui
