/*
 * Runs command lines of the calculator's language against a tree of directories and variables. Run
 * splits the line with Tokenize, Exec walks the tokens and picks the branches of IFERR, and
 * ExecToken passes words to ExecWord, where the commands live. The value stack, the current
 * directory and the last error outlast a line, so one line can leave arguments or a changed
 * directory for the next. Failures travel as CalcError: IFERR catches them, otherwise Run returns
 * their text. Variables hold packed object files, while the stack also holds reals, strings, names
 * and lists, encoded when stored.
 */
#include "sim/Evaluator.h"

#include "sim/ObjectText.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace qvsim {

namespace {

// An error of the calculator ("Undefined Name", ...). Caught by IFERR, else ends the line.
struct CalcError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Nibbles lie least significant first, so the loop runs from the highest index down. For the two
// nibbles 5, 10 the value becomes 10 and then 10 * 16 + 5 = 165.
std::uint32_t ReadField(const Nibbles& n, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value * 16 + n.at(at + static_cast<std::size_t>(i));
    return value;
}

// The characters of a global name object (prologue, count, characters).
std::string NameOf(const Nibbles& n) {
    // The count takes nibbles 5 and 6, so the characters start at nibble 7, two nibbles apiece
    // with the low half first: 'A' (0x41) is stored as 1, 4. The caller must have checked the
    // prologue.
    std::string name;
    const std::uint32_t count = ReadField(n, 5, 2);
    for (std::uint32_t k = 0; k < count; ++k)
        name.push_back(static_cast<char>(n.at(7 + 2 * k) | (n.at(8 + 2 * k) << 4)));
    return name;
}

// The whole word must be consumed, so 12AB is not a real. A value beyond the range of a double,
// such as 1e999, fails as well.
bool ParseReal(const std::string& word, double& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

} // namespace

// The length is counted in bytes. The loop variable is unsigned so that bytes from 0x80 up pass;
// as negative signed chars they would fail the comparison with a blank.
bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 127)
        return false;
    if (name[0] >= '0' && name[0] <= '9')
        return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == '\'' || c == '"' || c == '{' || c == '}' || c == '[' || c == ']' ||
            c == '(' || c == ')' || c == '#' || c == 0x7F)
            return false;
    return true;
}

std::string CalculatorInfo::VersionText() const {
    return family == Family::T2 ? "Version QV-T2 Revision #" + rom
                                : "Version QV-T1 Revision " + rom;
}

std::string CalculatorInfo::CopyrightText() const {
    return "Copyright Tarvell Calculators";
}

std::string CalculatorInfo::Header() const {
    return FileHeader(family, rom.empty() ? 'R' : rom[0]);
}

Evaluator::Evaluator(std::shared_ptr<Node> home, CalculatorInfo info)
    : home_(std::move(home))
    , current_(home_.get())
    , info_(std::move(info)) {}

// current_ is a raw pointer into the tree and has to move to the new root, because the old tree
// may be freed by the assignment to home_. The stack goes too, since it can hold directories of
// the old tree; lastError_ stays.
void Evaluator::Reset(std::shared_ptr<Node> home) {
    home_ = std::move(home);
    current_ = home_.get();
    stack_.clear();
}

// A quoted token runs to the next quote of the same kind, without escapes, and needs no blank
// after it: 'AB'STO gives the name AB (close is 3, so two characters from position 1) and then the
// word STO. A quote inside a word belongs to that word.
std::vector<Evaluator::Token> Evaluator::Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '\'' || line[i] == '"') {
            const char quote = line[i];
            const std::size_t close = line.find(quote, i + 1);
            if (close == std::string_view::npos)
                throw CalcError("Invalid Syntax");
            Token token{quote == '\'' ? Token::QuotedName : Token::String,
                        std::string(line.substr(i + 1, close - i - 1))};
            // As the calculator's parser does, a bad name rejects the whole line unrun.
            if (token.kind == Token::QuotedName && !IsValidName(token.text))
                throw CalcError("Invalid Name");
            tokens.push_back(std::move(token));
            i = close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !blank(line[end]))
            ++end;
        tokens.push_back({Token::Word, std::string(line.substr(i, end - i))});
        i = end;
    }
    return tokens;
}

// Tokenize finishes before Exec starts, so an unclosed quote leaves the stack and directories
// untouched. An error during Exec keeps the effects of the tokens before it.
std::string Evaluator::Run(std::string_view line) {
    try {
        const auto tokens = Tokenize(line);
        Exec(tokens, 0, tokens.size());
        return "";
    } catch (const CalcError& e) {
        lastError_ = e.what();
        return e.what();
    }
}

// Finds word at the nesting level of from, counting depth to step over inner IFERR groups. Returns
// end when there is none or when the enclosing group's END comes first, so the ELSE of a later
// group is not taken for this one's.
std::size_t Evaluator::FindMatching(const std::vector<Token>& tokens, std::size_t from,
                                    std::size_t end, std::string_view word) const {
    int depth = 0;
    for (std::size_t i = from; i < end; ++i) {
        if (tokens[i].kind != Token::Word)
            continue;
        if (tokens[i].text == "IFERR")
            ++depth;
        else if (tokens[i].text == "END" && depth > 0)
            --depth;
        else if (depth == 0 && tokens[i].text == word)
            return i;
        else if (depth == 0 && tokens[i].text == "END")
            return end;
    }
    return end;
}

void Evaluator::Exec(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Word && token.text == "IFERR") {
            // For IFERR A THEN B ELSE C END, tokens 0 to 6, thenAt is 2, elseAt 4 and endAt 6.
            // Token 1 is tried; token 3 runs after a failure, token 5 after success.
            const std::size_t thenAt = FindMatching(tokens, i + 1, end, "THEN");
            const std::size_t endAt = FindMatching(tokens, i + 1, end, "END");
            if (thenAt >= end || endAt >= end || thenAt > endAt)
                throw CalcError("Invalid Syntax");
            std::size_t elseAt = FindMatching(tokens, thenAt + 1, end, "ELSE");
            // A missing ELSE comes back as end, which lies past endAt; the clamp makes the THEN
            // branch stop at END and gives success nothing more to run.
            if (elseAt > endAt)
                elseAt = endAt;
            bool failed = false;
            try {
                Exec(tokens, i + 1, thenAt);
            } catch (const CalcError& e) {
                lastError_ = e.what();
                failed = true;
            }
            // The branches run outside the try, so an error in them passes to an enclosing IFERR
            // or to Run.
            if (failed)
                Exec(tokens, thenAt + 1, elseAt);
            else if (elseAt < endAt)
                Exec(tokens, elseAt + 1, endAt);
            i = endAt;
            continue;
        }
        if (token.kind == Token::Word &&
            (token.text == "THEN" || token.text == "ELSE" || token.text == "END"))
            throw CalcError("Invalid Syntax");
        ExecToken(token);
    }
}

void Evaluator::ExecToken(const Token& token) {
    switch (token.kind) {
    case Token::QuotedName:
        if (!IsValidName(token.text))
            throw CalcError("Invalid Name");
        stack_.push_back({Value::Name, 0, token.text, nullptr, {}});
        return;
    case Token::String:
        stack_.push_back({Value::String, 0, token.text, nullptr, {}});
        return;
    case Token::Word: {
        // The copy lets a word pop its arguments before it finds out that they are wrong: after
        // 'X' RCL with X undefined, the name X is back on the stack. Changes to the directory tree
        // are not undone.
        const auto saved = stack_;
        try {
            ExecWord(token.text);
        } catch (const CalcError&) {
            stack_ = saved; // the failing command's arguments come back
            throw;
        }
        return;
    }
    }
}

void Evaluator::Need(std::size_t count) const {
    if (stack_.size() < count)
        throw CalcError("Too Few Arguments");
}

Value Evaluator::Pop() {
    Need(1);
    Value v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

std::string Evaluator::PopName() {
    Need(1);
    if (stack_.back().kind != Value::Name)
        throw CalcError("Bad Argument Type");
    return Pop().text;
}

// The nearest directory wins, so a variable here hides one of the same name further up. STO,
// PURGE, PGDIR and CRDIR look in the current directory alone.
std::shared_ptr<Node> Evaluator::Lookup(const std::string& name) const {
    for (const Node* dir = current_; dir; dir = dir->parent)
        if (auto found = dir->Find(name))
            return found;
    return nullptr;
}

// An Object value already carries its packed file in text, header included. A directory gives an
// empty result, so the callers deal with directories before they come here.
std::string Evaluator::ObjectFileOf(const Value& value) const {
    if (value.kind == Value::Object)
        return value.text;
    if (value.kind == Value::Directory)
        return {};
    return PackObjectFile(info_.Header(), ObjectOf(value));
}

Nibbles Evaluator::ObjectOf(const Value& value) const {
    switch (value.kind) {
    case Value::Real:
        return EncodeReal(value.real);
    case Value::String:
        return EncodeString(value.text);
    case Value::Name:
        return EncodeGlobalName(value.text);
    case Value::Object: {
        const auto count = ObjectNibbleCount(value.text);
        return ObjectNibbles(value.text, count ? *count : 0);
    }
    case Value::List: {
        std::vector<Nibbles> items;
        for (const Value& item : value.items)
            items.push_back(ObjectOf(item));
        return EncodeComposite(kPrologueList, items);
    }
    case Value::Directory:
        break;
    }
    return {};
}

namespace {

// A real as the calculator's standard display writes it: integers without a point, others
// with up to twelve significant digits.
std::string RealText(double value) {
    // Twelve digits with sign, point and exponent stay well under 32 characters. 3.0 gives 3, 0.5
    // gives 0.5, and 1e12, just outside the integer range, gives 1E+12.
    char text[32];
    if (value == static_cast<double>(static_cast<long long>(value)) && value > -1e12 &&
        value < 1e12)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.12G", value);
    return text;
}

} // namespace

// The order of the tests matters: commands come first, then numbers, then existing entries, and
// undefined names last. A variable called DUP is therefore out of reach as a bare word, though
// 'DUP' RCL still finds it.
void Evaluator::ExecWord(const std::string& word) {
    if (word == "HOME") {
        current_ = home_.get();
    } else if (word == "UPDIR") {
        if (current_->parent)
            current_ = current_->parent;
    } else if (word == "DUP") {
        Need(1);
        stack_.push_back(stack_.back());
    } else if (word == "DROP") {
        Pop();
    } else if (word == "SWAP") {
        Need(2);
        std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
    } else if (word == "CLEAR") {
        stack_.clear();
    } else if (word == "VERSION") {
        stack_.push_back({Value::String, 0, info_.VersionText(), nullptr, {}});
        stack_.push_back({Value::String, 0, info_.CopyrightText(), nullptr, {}});
    } else if (word == "RCL") {
        const std::string name = PopName();
        auto node = Lookup(name);
        if (!node)
            throw CalcError("Undefined Name");
        if (node->isDir)
            stack_.push_back({Value::Directory, 0, {}, node, {}});
        else
            stack_.push_back({Value::Object, 0, node->file, nullptr, {}});
    } else if (word == "STO") {
        Need(2);
        const std::string name = PopName();
        Value value = Pop();
        if (auto existing = current_->Find(name); existing && existing->isDir)
            throw CalcError("Directory Not Allowed");
        if (value.kind == Value::Directory) {
            // Climbs from the current directory to the root. Standing in B inside A, storing A
            // meets it on the second step and is refused; otherwise the tree would contain itself
            // and walks along parent would not end.
            for (const Node* up = current_; up; up = up->parent)
                if (up == value.dir.get())
                    throw CalcError("Directory Recursion");
            value.dir->name = name;
            current_->Add(value.dir);
        } else {
            current_->Add(MakeVar(name, ObjectFileOf(value)));
        }
    } else if (word == "PURGE") {
        const std::string name = PopName();
        auto node = current_->Find(name);
        if (!node)
            throw CalcError("Undefined Name");
        if (node->isDir && !node->entries.empty())
            throw CalcError("Non-Empty Directory");
        current_->Remove(name);
    } else if (word == "PGDIR") {
        const std::string name = PopName();
        auto node = current_->Find(name);
        if (!node)
            throw CalcError("Undefined Name");
        if (!node->isDir)
            throw CalcError("Bad Argument Type");
        current_->Remove(name);
    } else if (word == "VARS") {
        // The names of the current directory's entries, oldest first, as a list.
        Value list{Value::List, 0, {}, nullptr, {}};
        for (const auto& entry : current_->entries)
            list.items.push_back({Value::Name, 0, entry->name, nullptr, {}});
        stack_.push_back(std::move(list));
    } else if (word == "SIZE") {
        const Value v = Pop();
        if (v.kind == Value::List)
            stack_.push_back({Value::Real, static_cast<double>(v.items.size()), {}, nullptr, {}});
        else if (v.kind == Value::String)
            stack_.push_back({Value::Real, static_cast<double>(v.text.size()), {}, nullptr, {}});
        else
            throw CalcError("Bad Argument Type");
    } else if (word == "\x8DSTR") {
        // A real gets its display form and a string comes back unchanged; names, lists and objects
        // are packed as an object file first and turned into text from that.
        const Value v = Pop();
        switch (v.kind) {
        case Value::Real:
            stack_.push_back({Value::String, 0, RealText(v.real), nullptr, {}});
            break;
        case Value::String:
            stack_.push_back(v);
            break;
        case Value::Directory:
            throw CalcError("Bad Argument Type");
        default: {
            Decompiled text = DecompileObject(ObjectFileOf(v));
            if (!text.text)
                throw CalcError(text.error);
            stack_.push_back({Value::String, 0, std::move(*text.text), nullptr, {}});
            break;
        }
        }
    } else if (word == "STR\x8D") {
        const Value v = Pop();
        std::optional<std::string> source;
        if (v.kind == Value::String)
            source = v.text;
        else if (v.kind == Value::Object)
            source = DecodeString(v.text);
        if (!source)
            throw CalcError("Bad Argument Type");
        // The whole text is compiled before its first item takes effect, so text that does not
        // compile runs nothing.
        Compiled compiled = CompileText(*source);
        if (!compiled.error.empty())
            throw CalcError(compiled.error);
        for (CompiledItem& item : compiled.items) {
            // An item is either a command word, run by recursion, or an object to push. Names are
            // told by their five prologue nibbles and pushed as Name, the one kind PopName
            // accepts. If a later item fails, ExecToken restores the stack from before this word,
            // source string included.
            if (!item.word.empty())
                ExecWord(item.word);
            else if (ReadField(item.object, 0, 5) == kPrologueGlobalName)
                stack_.push_back({Value::Name, 0, NameOf(item.object), nullptr, {}});
            else
                stack_.push_back(
                    {Value::Object, 0, PackObjectFile(info_.Header(), item.object), nullptr, {}});
        }
    } else if (word == "ERRM") {
        stack_.push_back({Value::String, 0, lastError_, nullptr, {}});
    } else if (word == "CRDIR") {
        const std::string name = PopName();
        if (current_->Find(name))
            throw CalcError("Name Conflict");
        current_->Add(MakeDir(name));
    } else if (double real; ParseReal(word, real)) {
        stack_.push_back({Value::Real, real, {}, nullptr, {}});
    } else if (auto node = Lookup(word)) {
        // Evaluating a directory's name enters it; a variable's name recalls its contents.
        if (node->isDir)
            current_ = node.get();
        else
            stack_.push_back({Value::Object, 0, node->file, nullptr, {}});
    } else if (IsValidName(word)) {
        // This makes 5 AB STO work while AB is undefined; once AB exists, the bare word recalls
        // its contents and the name has to be quoted.
        stack_.push_back({Value::Name, 0, word, nullptr, {}}); // an undefined name stays a name
    } else {
        throw CalcError("Invalid Syntax");
    }
}

} // namespace qvsim
