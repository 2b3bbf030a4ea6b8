#include "NameConflicts.h"

#include "support/CalcCharset.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrix::gui {
namespace {

QString ReplaceQuestion(const QString& shown) {
    return QCoreApplication::translate("kestrix::gui::NameConflicts",
                                       "%1 already exists. Replace it?")
        .arg(shown);
}

} // namespace

QString NameText(const std::string& name) {
    return QString::fromStdString(CalcToText(name));
}

std::string NameOfText(const QString& text) {
    return TextToCalc(text.toStdString());
}

bool ConfirmReplace(QWidget* parent, const std::string& name) {
    return ConfirmReplace(parent, NameText(name));
}

bool ConfirmReplace(QWidget* parent, const QString& shown) {
    QMessageBox box(QMessageBox::Question, "Kestrix", ReplaceQuestion(shown),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("ReplaceQuestion");
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

ConflictAnswer AskConflict(QWidget* parent, const std::string& name) {
    return AskConflict(parent, NameText(name));
}

ConflictAnswer AskConflict(QWidget* parent, const QString& shown) {
    QMessageBox box(
        QMessageBox::Question, "Kestrix", ReplaceQuestion(shown),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel, parent);
    box.setObjectName("ConflictQuestion");
    box.button(QMessageBox::Yes)
        ->setText(QCoreApplication::translate("kestrix::gui::NameConflicts", "&Replace"));
    box.button(QMessageBox::No)
        ->setText(QCoreApplication::translate("kestrix::gui::NameConflicts", "&Skip"));
    box.button(QMessageBox::YesToAll)
        ->setText(QCoreApplication::translate("kestrix::gui::NameConflicts", "Replace &All"));

    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return ConflictAnswer::Replace;
    case QMessageBox::No:
        return ConflictAnswer::Skip;
    case QMessageBox::YesToAll:
        return ConflictAnswer::ReplaceAll;
    default:
        return ConflictAnswer::Cancel;
    }
}

} // namespace kestrix::gui
