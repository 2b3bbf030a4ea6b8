/*
 * Opens the help viewer, small help popups, the About box and the log. F1 comes in through
 * eventFilter while a menu is open and through ContextHelpOnFocus otherwise. Both search from the
 * item or control up through its parents for a help context other than 0, and ShowContextHelp then
 * chooses between a full topic and a popup text.
 */
#include "TFQVDir.h"

#include "ErrorDisplay.h"
#include "WindowShared.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWhatsThis>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// Help, About, log

THelpViewer* TFQVDir::Help() {
    if (!HelpViewer)
        HelpViewer = new THelpViewer(LocalizedHelpCollection(HelpCollection), nullptr);
    return HelpViewer;
}

void TFQVDir::mnuContentsHelpClick() {
    Help()->hide();
    Help()->ShowContents();
}

void TFQVDir::mnuCommHelpClick() {
    ShowHelpContext(HelpContextProperty(mnuCommHelp));
}

void TFQVDir::ShowHelpContext(int context) {
    Help()->ShowTopic(context);
}

int TFQVDir::HelpContextOf(const QWidget* widget) {
    // A context of 0 means the widget has none of its own, so the climb goes on; a null widget
    // skips the loop and gives 0.
    for (; widget; widget = widget->parentWidget())
        if (const int context = HelpContextProperty(widget); context != 0)
            return context;
    return 0;
}

void TFQVDir::ShowContextHelp(const QPoint& position, int context) {
    // A context that is no topic has a popup text when it is above 1; the rest, such as 0 from a
    // menu without one, fall back to tool tips.
    if (IsTopicContext(context)) {
        ShowHelpContext(context);
        return;
    }
    popupPosition_ = position;
    QString text;
    if (context > 1) {
        text = Help()->PopupText(context);
    } else {
        // The focused control's hint; an inner view of a compound control speaks for it.
        for (QWidget* w = QApplication::focusWidget(); w && text.isEmpty(); w = w->parentWidget()) {
            text = w->toolTip();
            if (w->isWindow())
                break;
        }
    }
    if (!text.isEmpty())
        QWhatsThis::showText(position, text, this);
}

bool TFQVDir::eventFilter(QObject* watched, QEvent* event) {
    // F1 on an open menu: the highlighted item's help context, or its nearest parent's.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            int context = 0;
            if (QAction* a = menu->activeAction())
                context = HelpContextProperty(a);
            for (QObject* o = menu; context == 0 && o; o = o->parent())
                context = HelpContextProperty(o);
            // The context is read before this, because a closed menu has no highlighted item left
            // to ask.
            menu->close();
            const QPoint corner = mapToGlobal(QPoint(0, 0));
            RunCommand(this, [&] { ShowContextHelp(corner, context); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFQVDir::ContextHelpOnFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        focus = nullptr;
    const int context = HelpContextOf(focus);
    if (context == 0)
        return;
    // HelpContextOf gave only the number; the same climb again finds the control that holds it, to
    // place the popup. The context is not 0 here, so owner cannot end up null.
    const QWidget* owner = focus;
    while (owner && HelpContextProperty(owner) == 0)
        owner = owner->parentWidget();
    RunCommand(this, [&] { ShowContextHelp(owner->mapToGlobal(QPoint(0, 0)), context); });
}

void TFQVDir::mnuAboutClick() {
    TURLForm box(this);
    box.exec();
}

void TFQVDir::btnLogClick() {
    LogWindow->show();
    LogWindow->raise();
}
} // namespace kestrix::gui
