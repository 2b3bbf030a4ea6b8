// The preview of what a variable holds, and the copies of its value to the clipboard.
#include "TFQVDir.h"

#include "NameConflicts.h"
#include "Preview.h"
#include "WindowShared.h"
#include "dialogs/Settings.h"
#include "dialogs/TWindowPosSave.h"
#include "link/ops/Operations.h"
#include "support/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace kestrix::gui {

using namespace window;

namespace {

// The value's own type name where the listing gave none.
QString DecodedTypeName(const ObjectValue& value) {
    return QString::fromUtf8(value.type == ValueType::Opaque ? value.typeName
                                                             : ValueTypeName(value.type));
}

// A directory's entries as the pane lists them: name, type and size, one a line, in columns.
QString EntryLines(const TXPObject& directory, const std::string& family) {
    struct Line {
        QString name, type, size;
    };
    std::vector<Line> lines;
    qsizetype nameWidth = 0, typeWidth = 0, sizeWidth = 0;
    for (const auto& child : directory.Children()) {
        Line line{NameText(child->Name), TypeCodeText(child->TypeCode, family),
                  ByteCount(child->Size)};
        if (line.type.isEmpty())
            line.type = child->IsDirectory() ? TFQVDir::tr("directory") : TFQVDir::tr("variable");
        nameWidth = std::max(nameWidth, line.name.size());
        typeWidth = std::max(typeWidth, line.type.size());
        sizeWidth = std::max(sizeWidth, line.size.size());
        lines.push_back(line);
    }
    if (lines.empty())
        return TFQVDir::tr("(empty)");
    QStringList text;
    for (const Line& line : lines)
        text << line.name.leftJustified(nameWidth + 2) + line.type.leftJustified(typeWidth + 2) +
                    line.size.rightJustified(sizeWidth);
    return text.join('\n');
}

} // namespace

bool TFQVDir::PreviewShown() const {
    return !Preview1->isHidden();
}

void TFQVDir::SetPreviewShown(bool shown) {
    Preview1->setVisible(shown);
    mnuPreview->setChecked(shown);
    PositionStore(WindowPosSave1->SubKey).WriteBool("Preview", shown);
    if (shown)
        PreviewSelectionChanged();
    else
        previewed_.reset();
}

std::optional<TFQVDir::ValueSubject> TFQVDir::SelectedSubject(bool chosen) const {
    const std::vector<TFileList::Item> items = chosen ? ChosenItems() : ListView1->SelectedItems();
    if (items.size() != 1)
        return std::nullopt;
    return ValueSubject{CurrentPath, items.front()};
}

QString TFQVDir::PreviewCaption(const TFileList::Entry& entry, const ObjectValue* value) const {
    QString type = TypeCodeText(entry.typeCode, FamilyText().toStdString());
    if (type.isEmpty() && value)
        type = DecodedTypeName(*value);
    if (type.isEmpty())
        type = entry.kind == kindDirectory ? tr("directory") : tr("variable");
    QString caption = tr("%1: %2, %3").arg(NameText(entry.name), type, ByteCount(entry.size));
    if (value && value->HasDamage())
        caption += tr(" (damaged)");
    return caption;
}

void TFQVDir::PreviewKeyPressed() {
    // The entry is taken now, as the key was pressed: the current one when it is selected,
    // else the first selected.
    std::vector<TFileList::Item> items = ListView1->SelectedItems();
    if (items.empty())
        return;
    TFileList::Entry entry = items.front();
    if (const QModelIndex at = ListView1->CurrentView()->currentIndex();
        at.isValid() && ListView1->IsSelected(at.row()))
        entry = ListView1->EntryAt(at.row());
    if (!PreviewShown()) {
        Preview1->show();
        mnuPreview->setChecked(true);
        PositionStore(WindowPosSave1->SubKey).WriteBool("Preview", true);
    }
    const ValueSubject subject{CurrentPath, entry};
    ShowPreviewOf(subject, false);
    if (entry.kind == kindDirectory || ValueKept(subject.path, entry.name))
        return;
    Preview1->ShowMessage(PreviewCaption(entry, nullptr), tr("Fetching…"));
    // Each Space is a command of its own, in the order the keys came.
    Command([this, subject] { return FetchPreview(subject); });
}

void TFQVDir::PreviewSelectionChanged() {
    if (!PreviewShown())
        return;
    const std::optional<ValueSubject> subject = SelectedSubject(false);
    if (!subject) {
        previewed_.reset();
        const int count = ListView1->SelectedCount();
        Preview1->ShowNothing(count == 0 ? QString() : tr("%1 entries selected").arg(count));
        return;
    }
    if (previewed_ && *previewed_ == *subject)
        return;
    ShowPreviewOf(*subject, subject->entry.size < kPreviewFetchLimit);
}

void TFQVDir::ShowPreviewOf(const ValueSubject& subject, bool fetch) {
    previewed_ = subject;
    const TFileList::Entry& entry = subject.entry;
    if (entry.kind == kindDirectory) {
        // What the listing holds, without a word to the calculator.
        const TXPObject* shown = ObjectOf(TreeView1->currentItem());
        const TXPObject* directory = nullptr;
        if (shown && shown->GetPath() == subject.path)
            for (const auto& child : shown->Children())
                if (child->IsDirectory() && child->Name == entry.name)
                    directory = child.get();
        if (directory && directory->IsListed())
            Preview1->ShowText(PreviewCaption(entry, nullptr),
                               EntryLines(*directory, FamilyText().toStdString()));
        else
            Preview1->ShowMessage(PreviewCaption(entry, nullptr),
                                  tr("Not listed yet: open the directory to list its entries."));
        return;
    }
    if (const auto dir = values_.find(subject.path); dir != values_.end())
        if (const auto kept = dir->second.find(entry.name); kept != dir->second.end()) {
            ShowValue(subject, kept->second);
            return;
        }
    if (!fetch) {
        Preview1->ShowFetchButton(PreviewCaption(entry, nullptr));
        return;
    }
    Preview1->ShowMessage(PreviewCaption(entry, nullptr), tr("Fetching…"));
    // One fetch waits at a time: a later selection takes the place of this one, and the
    // command queued for it fetches whatever waits when its turn comes.
    const bool queued = previewWaiting_.has_value();
    previewWaiting_ = subject;
    if (!queued)
        Command([this] { return FetchWaitingPreview(); }, "preview");
}

Task<void> TFQVDir::FetchWaitingPreview() {
    if (!previewWaiting_)
        co_return;
    const ValueSubject subject = *std::exchange(previewWaiting_, std::nullopt);
    // The selection moved on before its turn came: nothing to fetch.
    if (!previewed_ || !(*previewed_ == subject) || !PreviewShown())
        co_return;
    co_await FetchPreview(subject);
}

void TFQVDir::ShowValue(const ValueSubject& subject, const ObjectValue& value) {
    if (!previewed_ || !(*previewed_ == subject))
        return;
    const QString caption = PreviewCaption(subject.entry, &value);
    if (value.type == ValueType::Graphic && value.width > 0 && value.height > 0)
        Preview1->ShowPicture(caption, GraphicImage(value));
    else
        Preview1->ShowText(caption, PreviewText(value));
}

bool TFQVDir::ValueKept(const std::string& path, const std::string& name) const {
    const auto dir = values_.find(path);
    return dir != values_.end() && dir->second.count(name) > 0;
}

Task<ObjectValue> TFQVDir::ValueOf(ValueSubject subject) {
    if (const auto dir = values_.find(subject.path); dir != values_.end())
        if (const auto kept = dir->second.find(subject.entry.name); kept != dir->second.end())
            co_return kept->second;
    if (!Connected)
        RaiseError(tr("Not connected: connect to fetch %1")
                       .arg(NameText(subject.entry.name))
                       .toStdString());
    const std::vector<std::string> dirs = DirsOfPath(subject.path);
    GetPolicy policy;
    policy.shown = ListNode{.name = subject.entry.name,
                            .kind = subject.entry.kind,
                            .size = subject.entry.size,
                            .typeCode = subject.entry.typeCode};
    // A small value comes in under no dialog; a large one under the status dialog, which can
    // cancel it.
    ReadResult read;
    {
        const QuietFetch quiet(quietFetch_, subject.entry.size < kPreviewFetchLimit);
        const StatusMessage fetching(StatusBar2,
                                     tr("Fetching %1…").arg(NameText(subject.entry.name)));
        read = co_await Exchange([&] {
            TWalkGuard walk;
            OpObserver observer;
            return ReadVariable(*Server, walk, dirs, subject.entry.name, policy, observer);
        });
    }
    if (!read) {
        std::string why = read.result.why;
        if (why.empty())
            why = read.result.transfer.end == TransferEnd::Cancelled
                      ? tr("cancelled").toStdString()
                      : FailureReason(FromBytes(read.result.transfer.reason)).toStdString();
        RaiseError(tr("Cannot fetch %1: %2")
                       .arg(NameText(subject.entry.name), CoreText(FromBytes(why)))

                       .toStdString());
    }
    ObjectValue value = DecodeObjectFile(read.data);
    // Kept until the directory is listed afresh; a listing between the fetch and now has
    // dropped the directory's values, and this one was fetched from what it listed.
    values_[subject.path][subject.entry.name] = value;
    co_return value;
}

Task<void> TFQVDir::FetchPreview(ValueSubject subject) {
    std::optional<ObjectValue> value;
    QString failure;
    try {
        value = co_await ValueOf(subject);
    } catch (const std::exception& e) {
        failure = FromBytes(e.what());
    }
    if (value) {
        ShowValue(subject, *value);
    } else if (previewed_ && *previewed_ == subject) {
        // A failed fetch says why in the pane, and the next selection of the entry tries again.
        Preview1->ShowMessage(PreviewCaption(subject.entry, nullptr), failure);
    }
}

Task<void> TFQVDir::CopyAsText1Click() {
    const std::optional<ValueSubject> subject = SelectedSubject(true);
    if (!subject || subject->entry.kind == kindDirectory)
        co_return;
    const ObjectValue value = co_await ValueOf(*subject);
    QApplication::clipboard()->setText(PreviewText(value));
}

Task<void> TFQVDir::CopyPicture1Click() {
    const std::optional<ValueSubject> subject = SelectedSubject(true);
    if (!subject || subject->entry.kind == kindDirectory)
        co_return;
    const ObjectValue value = co_await ValueOf(*subject);
    const QImage picture = GraphicImage(value);
    if (picture.isNull())
        RaiseError(tr("%1 is no graphic: there is no picture to copy")
                       .arg(NameText(subject->entry.name))
                       .toStdString());
    QApplication::clipboard()->setImage(picture);
}

} // namespace kestrix::gui
