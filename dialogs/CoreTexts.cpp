/*
 * Translates the English texts of the core by recognising their wording. A text is compared with a
 * table of fixed texts first, then matched against patterns whose placeholders capture names,
 * numbers and paths, which are put into the translated pattern. A captured part that is itself a
 * core text goes through the same function again, down to a limited depth. The tables work only
 * while their entries equal the core's wording, so a text changed there has to be changed here
 * too, or it is shown in English.
 */
#include "CoreTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace kestrix::gui {
namespace {

// Has to equal the context literal in the QT_TRANSLATE_NOOP entries of both tables: lupdate files
// the texts under those literals, and a lookup under another context finds nothing and returns the
// English text.
constexpr const char* kContext = "kestrix::gui::CoreTexts";

// The core's fixed texts: error texts, the instructions shown before and after a manual
// transfer, the names of the object types, the states of a port that sends to many
// calculators, and the words of a transfer.
const char* const kFixedTexts[] = {
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "No device connected. Check you are in Xmodem server (RShift RightArrow)"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "No device detected. Check the cable connections and the calculator."),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "Connection error.\nPlease check your connections."),
    // The first line of the above, as a failure's reason gives it.
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Connection error"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Decompile Error"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Capturing Screen"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Cannot decompile this file.\n"
                                                 "Length has been left with padding.\n"
                                                 "File may still be ok."),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "skipped, a symbolic link to a folder is not followed"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "skipped, a variable of that name exists on the calculator"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "this listing may be incomplete"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Connecting ..."),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "On the QV-T1:\n"
                                                 "\n"
                                                 "1.  Type ' ALPHA  X   (or any other name)\n"
                                                 "2.  Press: Left-Shift   I/O   NXT   XRECV\n"
                                                 "3.  The receive command should start.\n"
                                                 "4.  Press OK below.\n"
                                                 "\n"
                                                 "It is faster if you press OK then do XRECV\n"
                                                 "but this prompt will disappear when you press\n"
                                                 "OK\n"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "On the QV-T1:\n"
                      "\n"
                      "1.  The server should now be in the 'X' variable \n"
                      "     (or name that you used)\n"
                      "2.  Press VAR  then  X to place the library on the \n"
                      "     stack\n"
                      "3.  Type 0 (or 1)  STO  to store into port 0 (or 1)\n"
                      "4.  Turn the QV-T1 off then on\n"
                      "5.  Press:  right-shit   LIBRARY\n"
                      "6.  The menu labeled XSRVR contains the \n"
                      "     XModem Server\n"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Setup Calculator Screen, then\n"
                                                 "\n"
                                                 "On the QV-T1S:\n"
                                                 "   Press ON plus 1\n"
                                                 "\n"
                                                 "On the QV-T2\n"
                                                 "   Press ON plus up-arrow\n"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                      "On the calculator:\n"
                      "\n"
                      "1.  Type  '  ALPHA  X  (or any other name)\n"
                      "2.  Press (QV-T1): Left-Shift   I/O   NXT   XRECV\n"
                      "     Press (QV-T2): XRECV\n"
                      "3.  The receive command should start.\n"
                      "4.  Press OK below.\n"
                      "\n"
                      "It is faster if you press OK then do XRECV\n"
                      "but this prompt will disappear when you press\n"
                      "OK\n"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "On the calculator:\n"
                                                 "\n"
                                                 "1.  The file should now be in the 'X' variable \n"
                                                 "     (or name that you used)\n"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "On the Calculator:\n"
                                                 "\n"
                                                 "1.  Type ' and the name of the item to send\n"
                                                 "2.  Press: XSEND\n"
                                                 "3.  The send command should start.\n"
                                                 "4.  Press OK below.\n"),
    // The states of a port.
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "waiting"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "connecting"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "working"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "ok"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "failed"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "cancelled"),
    // The object types.
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "system binary"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "real number"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "long real"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "complex number"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "long complex"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "character"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "array"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "linked array"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "string"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "binary integer"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "list"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "directory"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "algebraic"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "unit"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "tagged"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "graphic"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "library"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "backup"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "library data"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "extended pointer"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "extended 1"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "extended 2"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "extended 3"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "program"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "code"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "global name"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "local name"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "library name"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "end marker"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "integer"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "matrix"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "flash pointer"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "aplet"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "minifont"),
    QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "unknown"),
};

// The core's texts with subjects: %1, %2 … stand for names, numbers and paths, which stay as
// they are. Where a subject is itself a text of the core (the reason in "Error (…)"), nested
// says which one, and that one is translated in turn. More particular patterns come first.
struct Pattern {
    const char* text;
    // The number of the placeholder whose subject is translated in turn. For "Cannot rename '%1'
    // to '%2': %3" it is 3, so the two file names stay as they are and the reason is translated. 0
    // fits no placeholder, as they count from 1.
    int nested; // 0: none
};

// Searched from top to bottom, and the first match wins. "a.qv: not sent: failed" also fits "%1
// not sent: %2", with "a.qv:" as %1, so the form with the colon has to stand ahead of it. A new
// pattern belongs before those that would also match its texts.
const Pattern kPatterns[] = {
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The connectivity kit is unable to open the communication com :%1"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "%1: the calculator did not answer (is its XModem server running?)"),
     1},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "The speed '%1' is not a number."), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "The speed '%1' is not valid."), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Command too long (%1 bytes)"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Unable to open file %1 %2"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Cannot write to file %1 %2"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Cannot read from file %1"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "The copy was cut short: %1 of %2 bytes arrived"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The calculator kept sending past the end of the object (%1 bytes, at most "
                       "%2 expected); the copy was cancelled"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The text is too long for one string on the calculator: %1 characters"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "The name '%1' is not valid UTF-8 text."), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The name '%1' holds the character %2, which the calculator's character "
                       "set does not have."),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The name %1 is too long for a file name on this computer (%2 bytes, at "
                       "most %3); rename it on the calculator first."),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Cannot rename '%1' to '%2': %3"), 3},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Cannot create directory '%1': %2"), 2},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "The temporary folder path is too long: %1"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "skipped, the calculator cannot change into it (%1)"),
     1},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "skipped, deeper than %1 levels"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "skipped: %1"), 1},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "this listing is incomplete (%1 of %2 entries shown)"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1: not sent: %2"), 2},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1 not sent: %2"), 2},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Copying %1"), 0},
    // The progress of a transfer and its rate at the end.
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1/%2 bytes\n(%3%)\n%4 byte/s"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1/%2 Kbytes\n(%3%)\n%4 Kbyte/s"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1 sent at %2 Kbyte/s"), 0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "%1 Received at %2 Kbyte/s"), 0},

    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "No screen arrived within %1 s: check the cable and that the calculator's "
                       "I/O speed is %2 baud, then capture again and press the calculator's "
                       "screen-send keys (ON plus 1 on the QV-T1S, ON plus up-arrow on the QV-T2) "
                       "just after OK"),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts",
                       "The port %1 opened, but no calculator answered on it. Start the XModem "
                       "server on the calculator (its XSRVR menu), check that the calculator's "
                       "I/O speed is %2 baud, and connect again."),
     0},
    {QT_TRANSLATE_NOOP("kestrix::gui::CoreTexts", "Error (%1)"), 1},
};

// A pattern as an expression that matches its instances: the text as it is, each placeholder
// any run of characters.
struct CompiledPattern {
    const Pattern* pattern;
    QRegularExpression match;
    // Read from the text, not assumed: a pattern naming %2 before %1 would give {2, 1}, and its
    // captures would still reach the right subjects.
    std::vector<int> order; // the placeholder number of each capture, left to right
};

// Builds the expressions on the first call and returns the same vector afterwards; C++ runs the
// initialisation of a local static once, even when several threads arrive together. The order of
// kPatterns is kept, as the search depends on it.
const std::vector<CompiledPattern>& Compiled() {
    static const std::vector<CompiledPattern> compiled = [] {
        std::vector<CompiledPattern> all;
        // A placeholder is a percent sign and one digit. In "(%3%)" the second percent sign has no
        // digit after it and stays plain text; "%10" would be read as %1 and a 0.
        static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
        for (const Pattern& p : kPatterns) {
            const QString text = QString::fromUtf8(p.text);
            QString expression = QStringLiteral("^");
            std::vector<int> order;
            qsizetype at = 0;
            for (auto it = placeholder.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // The texts hold brackets, dots and question marks. Unescaped, the bracket in
                // "Error (%1)" would open a group of its own and shift the capture numbers that
                // order relies on.
                expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
                // Takes as much as it can, so a separator that occurs several times splits at its
                // last place: "Unable to open file a b c" gives "a b" and "c".
                expression += QStringLiteral("(.*)");
                order.push_back(m.captured(1).toInt());
                at = m.capturedEnd();
            }
            // With an anchor at both ends the whole text has to fit, so a longer message that
            // merely contains a pattern's words is not taken for it.
            expression += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
            // The dot has to match line breaks too, since a subject may span lines: the two-line
            // connection error inside "Error (%1)" would not match without this option.
            all.push_back(
                {&p, QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption),
                 std::move(order)});
        }
        return all;
    }();
    return compiled;
}

// Compares the whole text exactly, case and line breaks included, which is why "Connection error"
// has an entry besides the longer text that begins with it. The table is read as Latin-1, so its
// entries have to stay ASCII.
bool IsFixed(const QString& text) {
    for (const char* fixed : kFixedTexts)
        if (text == QLatin1String(fixed))
            return true;
    return false;
}

// Returns text itself when neither table fits. known is set to true on a match but never to false,
// so the caller has to start it at false. "Error (Connection error)" is not a fixed text; it fits
// "Error (%1)" with nested 1, so "Connection error" is passed in again, found among the fixed
// texts, and its translation goes into the translated pattern.
QString Translated(const QString& text, int depth, bool* known) {
    if (IsFixed(text)) {
        *known = true;
        return QCoreApplication::translate(kContext, text.toUtf8().constData());
    }
    // Depths 0 to 3 may match patterns, so four can be nested; below that, fixed texts alone are
    // recognised, because their test comes first. The limit bounds the work for a text that wraps
    // itself again and again.
    if (depth > 3)
        return text;
    for (const CompiledPattern& c : Compiled()) {
        const QRegularExpressionMatch m = c.match.match(text);
        if (!m.hasMatch())
            continue;
        *known = true;
        // The key is the pattern with its placeholders, not the incoming text, so one translation
        // serves all its instances and may put the placeholders in another order. Without a
        // translation the English pattern comes back and is filled in the same way.
        QString shown = QCoreApplication::translate(kContext, c.pattern->text);
        // One slot more than there are placeholders, so that %1 sits at index 1; index 0 stays
        // empty.
        std::vector<QString> subjects(c.order.size() + 1);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            QString subject = m.captured(static_cast<int>(i) + 1);
            if (c.order[i] == c.pattern->nested) {
                // Not passed on: the outer pattern alone makes the text known, and an unknown
                // subject comes back as it was.
                bool inner = false;
                subject = Translated(subject, depth + 1, &inner);
            }
            // The numbers in a pattern have to run from 1 without a gap. With just %1 and %3 there
            // would be slots 0 to 2, and the subject of %3 would be dropped.
            if (static_cast<std::size_t>(c.order[i]) < subjects.size())
                subjects[static_cast<std::size_t>(c.order[i])] = subject;
        }
        // One pass over the translation, so that a subject holding "%2" stays as it is.
        QString result;
        static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(shown); it.hasNext();) {
            const QRegularExpressionMatch p = it.next();
            result += shown.mid(at, p.capturedStart() - at);
            const int n = p.captured(1).toInt();
            // A number without a slot stays as written: a translation that uses %3 where the
            // pattern has two subjects shows "%3".
            result += n < static_cast<int>(subjects.size()) ? subjects[static_cast<std::size_t>(n)]
                                                            : p.captured(0);
            at = p.capturedEnd();
        }
        return result + shown.mid(at);
    }
    return text;
}

} // namespace

// Takes any text: one that fits no entry, such as a message of the operating system, comes back
// unchanged.
QString CoreText(const QString& text) {
    bool known = false;
    return Translated(text, 0, &known);
}

// Runs the whole translation for its flag alone. True means that a table entry fits, not that a
// translation is installed, and the subjects do not count: "skipped: abc" is known although "abc"
// is not.
bool IsKnownCoreText(const QString& text) {
    bool known = false;
    Translated(text, 0, &known);
    return known;
}

} // namespace kestrix::gui
