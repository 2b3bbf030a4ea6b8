#include "DisplayText.h"

#include <QStringDecoder>

namespace kestrix::gui {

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

} // namespace kestrix::gui
