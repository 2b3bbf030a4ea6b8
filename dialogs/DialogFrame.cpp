#include "DialogFrame.h"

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

} // namespace kestrix::gui
