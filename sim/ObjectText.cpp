#include "sim/ObjectText.h"

#include "sim/Evaluator.h"

#include <algorithm>
#include <array>

namespace qvsim {

namespace {

// The commands the simulated calculator's programs may hold, the demo programs' first; every
// address is its own and none is a prologue or the end marker.
constexpr std::array kBuiltIns = {
    BuiltIn{"+", kCmdPlus},       BuiltIn{"DUP", kCmdDup},        BuiltIn{"DISP", kCmdDisp},
    BuiltIn{"*", kCmdTimes},      BuiltIn{"\x8D", kCmdLocalBind}, BuiltIn{"-", 0x1AD3B},
    BuiltIn{"/", 0x1AD9F},        BuiltIn{"^", 0x1ADD1},          BuiltIn{"NEG", 0x1AE03},
    BuiltIn{"ABS", 0x1AE35},      BuiltIn{"DROP", 0x1FBB9},       BuiltIn{"SWAP", 0x1FBEB},
    BuiltIn{"OVER", 0x1FC1D},     BuiltIn{"ROT", 0x1FC4F},        BuiltIn{"DEPTH", 0x1FC81},
    BuiltIn{"CLEAR", 0x1FCB3},    BuiltIn{"STO", 0x20A10},        BuiltIn{"RCL", 0x20A42},
    BuiltIn{"PURGE", 0x20A74},    BuiltIn{"SIZE", 0x20AA6},       BuiltIn{"\x8DSTR", 0x20AD8},
    BuiltIn{"STR\x8D", 0x20B0A},  BuiltIn{"IF", 0x21C30},         BuiltIn{"THEN", 0x21C62},
    BuiltIn{"ELSE", 0x21C94},     BuiltIn{"END", 0x21CC6},        BuiltIn{"FOR", 0x21CF8},
    BuiltIn{"NEXT", 0x21D2A},     BuiltIn{"START", 0x21D5C},      BuiltIn{"STEP", 0x21D8E},
    BuiltIn{"WHILE", 0x21DC0},    BuiltIn{"REPEAT", 0x21DF2},     BuiltIn{"DO", 0x21E24},
    BuiltIn{"UNTIL", 0x21E56},    BuiltIn{"IFERR", 0x21E88},      BuiltIn{"ERRM", 0x21EBA},
    BuiltIn{"==", 0x22A00},       BuiltIn{"<", 0x22A32},          BuiltIn{">", 0x22A64},
    BuiltIn{"\x89", 0x22A96},     BuiltIn{"\x8A", 0x22AC8},       BuiltIn{"\x8B", 0x22AFA},
    BuiltIn{"AND", 0x22B2C},      BuiltIn{"OR", 0x22B5E},         BuiltIn{"NOT", 0x22B90},
    BuiltIn{"CLLCD", 0x1EC43},    BuiltIn{"WAIT", 0x1ECA7},       BuiltIn{"BEEP", 0x1ECD9},
    BuiltIn{"FREEZE", 0x1ED0B},   BuiltIn{"PICT", 0x1ED3D},       BuiltIn{"PIXON", 0x1ED6F},
    BuiltIn{"PIXOFF", 0x1EDA1},   BuiltIn{"KEY", 0x1EDD3},        BuiltIn{"RAND", 0x1EE05},
    BuiltIn{"IP", 0x1EE37},       BuiltIn{"MOD", 0x1EE69},        BuiltIn{"\x83", 0x1EE9B},
    BuiltIn{"SIN", 0x1EECD},      BuiltIn{"COS", 0x1EEFF},        BuiltIn{"\x8DLIST", 0x1EF31},
    BuiltIn{"LIST\x8D", 0x1EF63}, BuiltIn{"GET", 0x1EF95},        BuiltIn{"PUT", 0x1EFC7},
    BuiltIn{"HALT", 0x1EFF9},
};

// Bounds the recursion in Writer and Reader alike, so deeply nested input ends in an error result.
// The outermost object has depth 0, and depth 257 is refused.
constexpr std::size_t kDepthLimit = 256;
constexpr const char* kInvalidSyntax = "Invalid Syntax";
constexpr const char* kBadArgument = "Bad Argument Type";

std::uint32_t Field(const Nibbles& n, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value * 16 + n.at(at + static_cast<std::size_t>(i));
    return value;
}

std::string Chars(const Nibbles& n, std::size_t at, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(static_cast<char>(n.at(at + 2 * k) | (n.at(at + 2 * k + 1) << 4)));
    return out;
}

// A real body (exponent, mantissa, sign: 16 nibbles) as text.
std::optional<std::string> RealBodyText(const Nibbles& n, std::size_t at) {
    // This check covers the unchecked indexing below: three exponent digits, twelve mantissa
    // digits and the sign make 16 nibbles.
    if (at + 16 > n.size())
        return std::nullopt;
    for (std::size_t k = 0; k < 15; ++k)
        if (n[at + k] > 9)
            return std::nullopt;
    const int sign = n[at + 15];
    if (sign != 0 && sign != 9)
        return std::nullopt;
    // The exponent is held modulo 1000, least significant digit first, so 500 to 999 stand for
    // negative values: nibbles 7 9 9 read 997, which is -3.
    int exponent = n[at] + 10 * n[at + 1] + 100 * n[at + 2];
    if (exponent >= 500)
        exponent -= 1000;
    std::string digits; // most significant first
    for (int k = 11; k >= 0; --k)
        digits.push_back(static_cast<char>('0' + n[at + 3 + static_cast<std::size_t>(k)]));
    std::string text = sign == 9 ? "-" : "";
    // Settled here whatever the exponent says, because the code below needs a nonzero digit to
    // remain after trimming. The sign is kept, so -0. is possible.
    if (digits.find_first_not_of('0') == std::string::npos)
        return text + "0.";
    digits.erase(digits.find_last_not_of('0') + 1);
    // With an exponent of 0 to 11 the point falls within the twelve digits. For 42 the exponent is
    // 1, so whole is 2 and the text 42.; for 100 the trimmed digit 1 first gets its two zeros
    // back.
    if (exponent >= 0 && exponent < 12) {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() < whole)
            digits.append(whole - digits.size(), '0');
        return text + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return text + digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent);
}

// The real body of number text, or nullopt when it is no number the calculator reads.
std::optional<Nibbles> ParseRealBody(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string digits;
    long long point = -1;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits.push_back(text[i]);
        else if (text[i] == '.' && point < 0)
            point = static_cast<long long>(digits.size());
        else
            break;
    }
    if (digits.empty())
        return std::nullopt;
    if (point < 0)
        point = static_cast<long long>(digits.size());
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        const std::size_t first = i;
        // Once the value reaches 100000, further digits are consumed but no longer added, so a
        // long exponent cannot overflow.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        if (i == first)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    const std::size_t lead = digits.find_first_not_of('0');
    NibbleWriter w;
    if (lead == std::string::npos) {
        for (int k = 0; k < 15; ++k)
            w.Put(0);
        w.Put(negative ? 9 : 0);
        return w.Get();
    }
    // Moves the point to just after the first nonzero digit. For 42 point is 2 and lead 0, giving
    // 1; for 0.05 the digits are 005, point is 1 and lead 2, giving -2.
    exponent += point - static_cast<long long>(lead) - 1;
    digits = digits.substr(lead);
    // Twelve digits, the thirteenth rounding half up.
    const bool up = digits.size() > 12 && digits[12] >= '5';
    digits.resize(12, '0');
    if (up) {
        // The carry runs left through nines. When all twelve are nines, k ends at -1 and the
        // number becomes 1 followed by zeros, one exponent higher.
        int k = 11;
        for (; k >= 0 && digits[static_cast<std::size_t>(k)] == '9'; --k)
            digits[static_cast<std::size_t>(k)] = '0';
        if (k < 0) {
            digits = "100000000000";
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(k)];
        }
    }
    // Checked after rounding, since the carry can lift 499 to 500. A number too small is refused
    // like one too large, not turned into zero.
    if (exponent < -499 || exponent > 499)
        return std::nullopt;
    // Negative exponents are stored as 1000 plus the exponent: -3 is 997 and goes out as 7, 9, 9,
    // the form RealBodyText reads back.
    const auto field = static_cast<unsigned>(exponent < 0 ? 1000 + exponent : exponent);
    w.Put(field % 10);
    w.Put(field / 10 % 10);
    w.Put(field / 100);
    for (int k = 11; k >= 0; --k)
        w.Put(static_cast<unsigned>(digits[static_cast<std::size_t>(k)] - '0'));
    w.Put(negative ? 9 : 0);
    return w.Get();
}

// ---- Writing ---------------------------------------------------------------------------------

struct CannotWrite {};

// Object and Item take a start position and return the position after what they read, which is how
// a composite finds its next item. An exception can leave out half written, so the caller has to
// discard it.
class Writer {
public:
    explicit Writer(const Nibbles& n)
        : n_(n) {}

    // Writes the object at p and returns where it ends; inside: an item of a list or program.
    std::size_t Object(std::size_t p, bool inside, std::size_t depth, std::string& out) {
        if (depth > kDepthLimit)
            throw CannotWrite{};
        const std::uint32_t prologue = Field(n_, p, 5);
        switch (prologue) {
        case kPrologueReal: {
            const auto text = RealBodyText(n_, p + 5);
            if (!text)
                throw CannotWrite{};
            out += *text;
            return p + 21;
        }
        case kPrologueComplex: {
            const auto re = RealBodyText(n_, p + 5);
            const auto im = RealBodyText(n_, p + 21);
            if (!re || !im)
                throw CannotWrite{};
            out += "(" + *re + "," + *im + ")";
            return p + 37;
        }
        case kPrologueString: {
            const std::uint32_t length = Field(n_, p + 5, 5);
            // The length counts its own five nibbles and two for each character, so a valid one is
            // odd and at least 5: two characters give 9.
            if (length < 5 || length % 2 == 0)
                throw CannotWrite{};
            out += "\"" + Chars(n_, p + 10, (length - 5) / 2) + "\"";
            return p + 5 + length;
        }
        case kPrologueBinary: {
            const std::uint32_t length = Field(n_, p + 5, 5);
            if (length < 5)
                throw CannotWrite{};
            std::string hex;
            for (std::size_t k = p + 5 + length; k > p + 10; --k)
                hex.push_back("0123456789ABCDEF"[n_.at(k - 1)]);
            // Strips leading zeros but keeps the last digit, so sixteen zeros become 0. With no
            // digits at all the subtraction wraps around, the erase does nothing and the next line
            // supplies the 0.
            hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
            out += "# " + (hex.empty() ? "0" : hex) + "h";
            return p + 5 + length;
        }
        case kPrologueGlobalName:
        case kPrologueLocalName: {
            const std::uint32_t count = Field(n_, p + 5, 2);
            const std::string name = Chars(n_, p + 7, count);
            out += inside ? name : "'" + name + "'";
            return p + 7 + 2 * count;
        }
        case kPrologueAlgebraic: {
            // Only a quoted name: an algebraic of one global name.
            if (Field(n_, p + 5, 5) != kPrologueGlobalName)
                throw CannotWrite{};
            // The name's own prologue takes p + 5 to p + 9, so its count sits at p + 10. The end
            // marker has to follow the characters at once, which rules out longer algebraics.
            const std::uint32_t count = Field(n_, p + 10, 2);
            const std::size_t end = p + 12 + 2 * count;
            if (Field(n_, end, 5) != kEndMarker)
                throw CannotWrite{};
            out += "'" + Chars(n_, p + 12, count) + "'";
            return end + 5;
        }
        case kPrologueList:
        case kPrologueProgram: {
            const bool program = prologue == kPrologueProgram;
            out += program ? "\xAB" : "{";
            std::size_t q = p + 5;
            // The blank goes before each item and before the closing mark, so an empty list comes
            // out as { }. Without an end marker the reads run off the nibbles and at() throws.
            while (Field(n_, q, 5) != kEndMarker) {
                out += " ";
                q = Item(q, depth + 1, out);
            }
            out += program ? " \xBB" : " }";
            return q + 5;
        }
        default:
            throw CannotWrite{};
        }
    }

private:
    // An item of a composite: an object, or a built-in command's address.
    std::size_t Item(std::size_t p, std::size_t depth, std::string& out) {
        const std::uint32_t field = Field(n_, p, 5);
        if (IsObjectPrologue(field))
            return Object(p, true, depth, out);
        const auto name = BuiltInName(field);
        out += name ? std::string(*name) : "External";
        return p + 5;
    }

    // A field in this range that has no case in Object makes the whole conversion fail, while an
    // unknown field outside it is written External.
    static bool IsObjectPrologue(std::uint32_t field) {
        // Every prologue of the calculator lies in this range; commands live above it.
        return field >= 0x02600 && field <= 0x03200;
    }

    const Nibbles& n_;
};

// ---- Reading ---------------------------------------------------------------------------------

struct SyntaxError {};

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a word without a blank.
bool Delimiter(char c) {
    // The arrow byte is not among these, so \x8DSTR and STR\x8D are read as single words, and an
    // arrow that binds names needs a delimiter after it.
    return Blank(c) || c == '{' || c == '}' || c == '\xAB' || c == '\xBB' || c == '"' || c == '\'';
}

// A method that reads something leaves the cursor i_ just past it, and anything unreadable throws
// SyntaxError, which ends the reading for good.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text) {}

    Compiled All() {
        Compiled out;
        while (SkipBlanks()) {
            // IsWordStart lets closing marks through, and Word would return an empty word for them
            // without moving the cursor.
            if (text_[i_] == '}' || text_[i_] == '\xBB')
                throw SyntaxError{};
            if (IsWordStart()) {
                const std::string word = Word();
                if (auto number = Number(word)) {
                    out.items.push_back({*number, {}});
                    continue;
                }
                if (word == "#") {
                    out.items.push_back({Binary(Word()), {}});
                    continue;
                }
                if (word.starts_with('#')) {
                    out.items.push_back({Binary(word.substr(1)), {}});
                    continue;
                }
                // A bare word outside a program: a command or a name to evaluate.
                out.items.push_back({BareWord(word), word});
                continue;
            }
            out.items.push_back({Object(false, 0), {}});
        }
        return out;
    }

private:
    bool SkipBlanks() {
        while (i_ < text_.size() && Blank(text_[i_]))
            ++i_;
        return i_ < text_.size();
    }

    bool IsWordStart() const {
        const char c = text_[i_];
        return c != '{' && c != '\xAB' && c != '"' && c != '\'' && c != '(';
    }

    std::string Word() {
        if (!SkipBlanks())
            throw SyntaxError{};
        const std::size_t start = i_;
        while (i_ < text_.size() && !Delimiter(text_[i_]))
            ++i_;
        return std::string(text_.substr(start, i_ - start));
    }

    // A word that does not begin like a number gives nullopt and may still be a command or name,
    // such as a lone minus. One that begins like a number but is malformed, such as 12AB, throws.
    static std::optional<Nibbles> Number(const std::string& word) {
        const char c = word[0];
        const bool numeric = (c >= '0' && c <= '9') || c == '.' ||
                             ((c == '-' || c == '+') && word.size() > 1 &&
                              ((word[1] >= '0' && word[1] <= '9') || word[1] == '.'));
        if (!numeric)
            return std::nullopt;
        const auto body = ParseRealBody(word);
        if (!body)
            throw SyntaxError{};
        NibbleWriter w;
        w.Field(kPrologueReal, 5);
        w.Append(*body);
        return w.Get();
    }

    static Nibbles Binary(const std::string& word) {
        if (word.size() < 2)
            throw SyntaxError{};
        const char suffix = word.back();
        // The last character gives the base and is left out of the digits, so 1b is binary 1 and
        // 1bh is hexadecimal 1B. A word without such a suffix is refused.
        const int base = suffix == 'h'   ? 16
                         : suffix == 'd' ? 10
                         : suffix == 'o' ? 8
                         : suffix == 'b' ? 2
                                         : 0;
        if (base == 0)
            throw SyntaxError{};
        std::uint64_t value = 0;
        for (std::size_t k = 0; k + 1 < word.size(); ++k) {
            const char d = word[k];
            const int digit = d >= '0' && d <= '9'   ? d - '0'
                              : d >= 'A' && d <= 'F' ? d - 'A' + 10
                              : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                     : 99;
            // The 99 of an unknown character exceeds all the bases, so this one test rejects it
            // too. 12b fails here, while 12o gives 1 * 8 + 2 = 10.
            if (digit >= base)
                throw SyntaxError{};
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        }
        NibbleWriter w;
        w.Field(kPrologueBinary, 5);
        w.Field(21, 5);
        for (int k = 0; k < 16; ++k)
            w.Put(static_cast<unsigned>(value >> (4 * k)) & 0xF);
        return w.Get();
    }

    // Commands win over names: a bare DUP is the command's address, while a quoted 'DUP' goes
    // straight to the name check in Object and never gets here.
    static Nibbles BareWord(const std::string& word) {
        if (const auto address = BuiltInAddress(word))
            return EncodePointer(*address);
        if (!IsValidName(word) || word.size() > 255)
            throw SyntaxError{};
        return EncodeGlobalName(word);
    }

    // The cursor is on the opening quote. The text runs to the next quote of the same kind, with
    // no escapes, and the cursor moves past it.
    std::string Quoted(char quote) {
        const std::size_t close = text_.find(quote, i_ + 1);
        if (close == std::string_view::npos)
            throw SyntaxError{};
        std::string body(text_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        return body;
    }

    // One object that does not start with a bare word.
    Nibbles Object(bool inside, std::size_t depth) {
        if (depth > kDepthLimit)
            throw SyntaxError{};
        const char c = text_[i_];
        if (c == '"')
            return EncodeString(Quoted('"'));
        if (c == '\'') {
            const std::string name = Quoted('\'');
            if (!IsValidName(name) || name.size() > 255)
                throw SyntaxError{};
            // Inside a list or program a quoted name stays quoted: an algebraic of the name.
            return inside ? EncodeComposite(kPrologueAlgebraic, {EncodeGlobalName(name)})
                          : EncodeGlobalName(name);
        }
        if (c == '(')
            return Complex();
        const bool program = c == '\xAB';
        const char close = program ? '\xBB' : '}';
        ++i_;
        std::vector<Nibbles> items;
        for (;;) {
            if (!SkipBlanks())
                throw SyntaxError{};
            if (text_[i_] == close) {
                ++i_;
                break;
            }
            if (text_[i_] == '}' || text_[i_] == '\xBB')
                throw SyntaxError{};
            if (!IsWordStart()) {
                items.push_back(Object(true, depth + 1));
                continue;
            }
            const std::string word = Word();
            // Binding is a matter of programs; in a list the arrow falls through to BareWord and
            // is stored as a plain command address.
            if (program && word == "\x8D") {
                Bind(items, depth);
                continue;
            }
            // The order decides what a word means. Names in locals_ come before BareWord, so a
            // bound x is encoded as a local name here and as a global one elsewhere.
            if (auto number = Number(word))
                items.push_back(*number);
            else if (word == "#")
                items.push_back(Binary(Word()));
            else if (word.starts_with('#'))
                items.push_back(Binary(word.substr(1)));
            else if (std::find(locals_.begin(), locals_.end(), word) != locals_.end())
                items.push_back(EncodeLocalName(word));
            else
                items.push_back(BareWord(word));
        }
        return EncodeComposite(program ? kPrologueProgram : kPrologueList, items);
    }

    // After the arrow of a program: the names it binds, then the program they are bound in,
    // where each of those names is a local one.
    void Bind(std::vector<Nibbles>& items, std::size_t depth) {
        items.push_back(EncodePointer(kCmdLocalBind));
        const std::size_t outer = locals_.size();
        // For an arrow followed by x, y and a program, both names are stored after the command
        // address and added to locals_. The loop stops at the program's 0xAB or at the end of the
        // text, and the check below refuses a missing name or program.
        while (SkipBlanks() && text_[i_] != '\xAB') {
            if (!IsWordStart())
                throw SyntaxError{};
            const std::string name = Word();
            if (!IsValidName(name) || name.size() > 255)
                throw SyntaxError{};
            items.push_back(EncodeLocalName(name));
            locals_.push_back(name);
        }
        if (locals_.size() == outer || i_ >= text_.size())
            throw SyntaxError{};
        // locals_ has to hold the new names while this program is read, as Object looks them up
        // there. Cutting back to outer keeps the names of enclosing bindings.
        items.push_back(Object(true, depth + 1));
        locals_.resize(outer);
    }

    // Treats the comma as a blank, so (1,2) and (1 2) read alike, then demands exactly two
    // numbers.
    Nibbles Complex() {
        const std::size_t close = text_.find(')', i_);
        if (close == std::string_view::npos)
            throw SyntaxError{};
        std::string inner(text_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        std::replace(inner.begin(), inner.end(), ',', ' ');
        std::vector<std::string> parts;
        std::size_t k = 0;
        while (k < inner.size()) {
            while (k < inner.size() && Blank(inner[k]))
                ++k;
            const std::size_t start = k;
            while (k < inner.size() && !Blank(inner[k]))
                ++k;
            if (k > start)
                parts.push_back(inner.substr(start, k - start));
        }
        if (parts.size() != 2)
            throw SyntaxError{};
        const auto re = ParseRealBody(parts[0]);
        const auto im = ParseRealBody(parts[1]);
        if (!re || !im)
            throw SyntaxError{};
        NibbleWriter w;
        w.Field(kPrologueComplex, 5);
        w.Append(*re);
        w.Append(*im);
        return w.Get();
    }

    std::string_view text_;
    std::size_t i_ = 0;
    std::vector<std::string> locals_; // the local names bound where the reader is
};

} // namespace

std::span<const BuiltIn> BuiltIns() {
    return kBuiltIns;
}

std::optional<std::uint32_t> BuiltInAddress(std::string_view name) {
    for (const BuiltIn& b : kBuiltIns)
        if (b.name == name)
            return b.address;
    return std::nullopt;
}

std::optional<std::string_view> BuiltInName(std::uint32_t address) {
    for (const BuiltIn& b : kBuiltIns)
        if (b.address == address)
            return b.name;
    return std::nullopt;
}

// Skips the five prologue nibbles without checking them, so at has to point to the start of a
// real.
std::optional<std::string> RealObjectText(const Nibbles& object, std::size_t at) {
    return RealBodyText(object, at + 5);
}

Decompiled DecompileObject(std::string_view file) {
    const auto count = ObjectNibbleCount(file);
    if (!count)
        return {std::nullopt, kBadArgument};
    const Nibbles n = ObjectNibbles(file, *count);
    // A string on its own comes back without quotes and bypasses Writer, which would add them as
    // it does for strings in lists.
    if (ObjectPrologue(file) == kPrologueString) {
        if (auto chars = DecodeString(file))
            return {std::move(chars), {}};
        return {std::nullopt, kBadArgument};
    }
    // Either the object has no text form here or a read went beyond its end; both lead to the
    // error below, and text written up to then is dropped.
    try {
        std::string out;
        Writer(n).Object(0, false, 0, out);
        return {std::move(out), {}};
    } catch (const CannotWrite&) {
    } catch (const std::out_of_range&) {
    }
    return {std::nullopt, kBadArgument};
}

// A syntax error anywhere throws away the items read before it, so the caller gets all objects of
// the text or none.
Compiled CompileText(std::string_view text) {
    try {
        return Reader(text).All();
    } catch (const SyntaxError&) {
        return {{}, kInvalidSyntax};
    }
}

} // namespace qvsim
