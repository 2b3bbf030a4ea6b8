// Calculator names in the window: how they are shown, how typed text becomes one, and the
// questions asked before a name that already exists is replaced.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace kestrix::gui {

// The text shown for a calculator name (the calculator's characters; %XX for the bytes that
// have no printable form).
QString NameText(const std::string& name);

// The calculator name that typed text stands for. Raises KestrixError naming a character that
// the calculator's character set lacks.
std::string NameOfText(const QString& text);

// "NAME already exists. Replace it?" with Yes and No; No is the default. True for Yes.
bool ConfirmReplace(QWidget* parent, const std::string& name);
// The same for a PC file or folder, named as shown ("NOTE.qv already exists. Replace it?").
bool ConfirmReplace(QWidget* parent, const QString& shown);

// The same question for one of several files being copied in.
enum class ConflictAnswer { Replace, Skip, ReplaceAll, Cancel };
ConflictAnswer AskConflict(QWidget* parent, const std::string& name);
ConflictAnswer AskConflict(QWidget* parent, const QString& shown);

} // namespace kestrix::gui
