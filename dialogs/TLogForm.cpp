#include "TLogForm.h"

#include "TWindowPosSave.h"

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace kestrix::gui {

TLogForm* LogForm = nullptr;

QString DisplayText(const std::string& text) {
    // The system's texts are UTF-8 (calculator names are mapped before they enter a text); a
    // text that is not (bytes from an older source) still shows each byte as one character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError())
        s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

TLogForm::TLogForm(QWidget* owner)
    : QWidget(owner, Qt::Window) {
    setObjectName("LogForm");
    setWindowTitle("LogForm");
    resize(329, 366);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(QFont("Monospace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->SubKey = "LogForm";
    WindowPosSave1->Load(true, true);
    LogForm = this;
}

TLogForm::~TLogForm() {
    if (LogForm == this)
        LogForm = nullptr;
}

void TLogForm::AppendLine(const std::string& text) {
    const QString line = DisplayText(text);
    entries_ << line;
    Memo1->appendPlainText(line);
}

QStringList TLogForm::Lines() const {
    return entries_;
}

} // namespace kestrix::gui
