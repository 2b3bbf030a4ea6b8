/*
 * Turns an exception into a message and an optional detail, then shows both in a modal box, or
 * passes them to the sink when one is installed. The sink is shared by the whole program.
 */
#include "ErrorDisplay.h"

#include "dialogs/CoreTexts.h"
#include "dialogs/DisplayText.h"
#include "support/Errors.h"

#include <QMessageBox>

namespace kestrix::gui {
namespace {

ErrorSink& Sink() {
    static ErrorSink sink;
    return sink;
}

} // namespace

QString ErrorBoxText(const std::exception& error) {
    QString text = CoreText(DisplayText(error.what()));
    // "Disk full" gains a period; a text ending in "!" or ")" stays as it is, since both sort
    // before ".".
    if (!text.isEmpty() && text.back() > QChar('.'))
        text += '.';
    return text;
}

QString ErrorBoxDetail(const std::exception& error) {
    if (const auto* k = dynamic_cast<const KestrixError*>(&error))
        return CoreText(DisplayText(k->Detail()));

    return {};
}

void SetErrorSink(ErrorSink sink) {
    Sink() = std::move(sink);
}

void ShowError(QWidget* parent, const std::exception& error) {
    const QString text = ErrorBoxText(error);
    const QString detail = ErrorBoxDetail(error);
    if (Sink()) {
        Sink()(text, detail);
        return;
    }
    QMessageBox box(QMessageBox::Critical, "Kestrix", text, QMessageBox::Ok, parent);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

} // namespace kestrix::gui
