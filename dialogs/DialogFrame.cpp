#include "DialogFrame.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace kestrix::gui {

void SetDialogFrame(QWidget* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

int TitleWidth(const QWidget* window, const QString& title) {
    // Window managers draw titles in a bold face of about the desktop's font; the buttons and
    // the window menu's icon take some 100 pixels at a scale of 1.
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int decorations = 100;
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(title) * 1.1)) + decorations;
}

void NameToolkitParts(QWidget* window) {
    const auto text = [](const char* source) {
        return QCoreApplication::translate("kestrix::gui::ToolkitParts", source);
    };
    for (QWidget* part : window->findChildren<QWidget*>()) {
        // A combo box's list is read by the name of what it chooses.
        if (auto* combo = qobject_cast<QComboBox*>(part);
            combo && combo->view()->accessibleName().isEmpty())
            combo->view()->setAccessibleName(
                combo->accessibleName().isEmpty() ? text("Choices") : combo->accessibleName());
        if (!part->accessibleName().isEmpty())
            continue;
        const QString name = part->objectName();
        const QByteArray type = part->metaObject()->className();
        if (name == "qt_toolbar_ext_button")
            part->setAccessibleName(text("More tools"));
        else if (name == "qt_menubar_ext_button")
            part->setAccessibleName(text("More menus"));
        else if (type == "QLineEditIconButton")
            part->setAccessibleName(text("Clear"));
        else if (type == "QTableCornerButton")
            part->setAccessibleName(text("Select all"));
    }
}

} // namespace kestrix::gui
