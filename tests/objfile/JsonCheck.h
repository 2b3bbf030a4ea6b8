// Whether a text is one JSON value and nothing else (RFC 8259 grammar; strings must be UTF-8
// in the sense that no control character appears unescaped). Shared by the value tests and the
// decoder's fuzz target, which check that every JSON the decoder writes reads back.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrix::testing {

// Recursive-descent check that moves a single position, at_, forward over the text without
// building anything. Value picks the grammar rule from the next character and calls itself for the
// members of objects and arrays, while Number, String and Word handle the scalars. A false from
// one of these four is final: it may leave at_ in the middle of a token, so callers return at once
// instead of trying another rule. IsJson then accepts only if nothing but blanks follows, which is
// what refuses "1 2" or "truex".
class JsonCheck {
public:
    static bool IsJson(std::string_view text) {
        JsonCheck check(text);
        return check.Value(0) && (check.Blanks(), check.at_ == text.size());
    }

private:
    explicit JsonCheck(std::string_view text)
        : text_(text) {}

    // Bounds the recursion of Value, so a long run of '[' gives false instead of using up the
    // stack. The outermost value has depth 0, and depth 10000 still passes.
    static constexpr std::size_t kMaxDepth = 10000;

    bool More() const { return at_ < text_.size(); }
    // The '\0' at the end of the text matches none of the characters the rules look for, so they
    // fail there without a bounds test of their own.
    char Peek() const { return More() ? text_[at_] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) {
            return false;
        }
        ++at_;
        return true;
    }
    void Blanks() {
        while (More() && (Peek() == ' ' || Peek() == '\n' || Peek() == '\t' || Peek() == '\r')) {
            ++at_;
        }
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }
    bool Digits() {
        const std::size_t from = at_;
        while (Peek() >= '0' && Peek() <= '9') {
            ++at_;
        }
        return at_ > from;
    }
    bool Number() {
        Take('-');
        if (Take('0')) {
            if (Peek() >= '0' && Peek() <= '9') {
                return false;
            }
        } else if (!Digits()) {
            return false;
        }
        if (Take('.') && !Digits()) {
            return false;
        }
        if (Take('e') || Take('E')) {
            if (!Take('+')) {
                Take('-');
            }
            if (!Digits()) {
                return false;
            }
        }
        return true;
    }
    bool String() {
        if (!Take('"')) {
            return false;
        }
        while (More()) {
            // Unsigned, because with a signed char the bytes of a UTF-8 sequence are negative and
            // the control character test would refuse them.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                const char e = Peek();
                // With a backslash as the last character, e is '\0' and at_ ends up one past the
                // size; the find below misses it, and the false ends the check before at_ is used
                // again.
                ++at_;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        const char h = Peek();
                        if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') ||
                              (h >= 'A' && h <= 'F'))) {
                            return false;
                        }
                        ++at_;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool Value(std::size_t depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        Blanks();
        switch (Peek()) {
        case '{':
            ++at_;
            Blanks();
            if (Take('}')) {
                return true;
            }
            do {
                Blanks();
                if (!String()) {
                    return false;
                }
                Blanks();
                if (!Take(':') || !Value(depth + 1)) {
                    return false;
                }
                Blanks();
            } while (Take(','));
            return Take('}');
        case '[':
            ++at_;
            Blanks();
            if (Take(']')) {
                return true;
            }
            do {
                if (!Value(depth + 1)) {
                    return false;
                }
                Blanks();
            } while (Take(','));
            return Take(']');
        case '"':
            return String();
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace kestrix::testing
