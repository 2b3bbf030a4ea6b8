// Fuzzes the value decoder and its two renderings: whatever the bytes, the decoder must not
// crash, read outside the data or run long, and its tree must keep its promises: no node
// beyond the data, HasDamage() exactly when a Damaged node is in the tree, at most the node
// limit of nodes, a whole decode ending where the size walk ends; the text of a whole composite
// opens and closes with its brackets, a cut text is the whole text's beginning, and the JSON
// is one well-formed JSON value.
#include "objfile/FixObj.h"
#include "objfile/ObjectValue.h"
#include "tests/objfile/JsonCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kestrix::ObjectValue;
using kestrix::ValueType;

// Aborts, naming the broken promise's line, when ok is false.
void CheckAt(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "object_value: the check at line %d failed\n", line);
        std::abort();
    }
}
#define Check(ok) CheckAt((ok), __LINE__)

bool Brackets(const std::string& text, std::string_view open, std::string_view close) {
    return text.starts_with(open) && text.ends_with(close);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const ObjectValue value = kestrix::DecodeObjectFile(data);

    // Every node, without recursion: inside the data, damage counted, empty directories seen.
    std::size_t nodes = 0, damaged = 0;
    bool emptyDirectory = false;
    std::vector<const ObjectValue*> open{&value};
    while (!open.empty()) {
        const ObjectValue* node = open.back();
        open.pop_back();
        ++nodes;
        Check(node->offset <= 2 * size && node->nibbles <= 2 * size - node->offset);
        damaged += node->type == ValueType::Damaged;
        emptyDirectory |= node->type == ValueType::Directory && node->items.empty();
        if (node->type == ValueType::Graphic) {
            Check(node->pixels.size() == node->height * ((node->width + 7) / 8));
        }
        for (const ObjectValue& item : node->items) {
            Check(item.offset >= node->offset);
            open.push_back(&item);
        }
    }
    Check(value.HasDamage() == (damaged != 0));
    Check(damaged <= 1);
    Check(nodes <= kestrix::kValueNodeLimit + 1);

    if (!value.HasDamage() && !emptyDirectory) {
        const kestrix::WalkResult walk = kestrix::WalkObjectFile(data);
        Check(walk.status == kestrix::WalkStatus::Complete && walk.end == 16 + value.nibbles);
    }

    const std::string text = kestrix::ValueText(value);
    if (!value.HasDamage()) {
        switch (value.type) {
        case ValueType::List:
            Check(Brackets(text, "{ ", " }"));
            break;
        case ValueType::Program:
            Check(Brackets(text, "\xAB ", " \xBB"));
            break;
        case ValueType::Unit:
            Check(Brackets(text, "Unit( ", " )"));
            break;
        case ValueType::Algebraic:
            Check(Brackets(text, "'", "'") && text.size() >= 2);
            break;
        case ValueType::Array:
        case ValueType::Matrix:
            Check(Brackets(text, "[", "]"));
            break;
        case ValueType::Directory:
            Check(Brackets(text, "DIR", "END"));
            break;
        default:
            break;
        }
    }
    for (const std::size_t max : {std::size_t{1}, std::size_t{7}, std::size_t{80}}) {
        const std::string cut = kestrix::ValueText(value, {max});
        if (text.size() <= max) {
            Check(cut == text);
        } else {
            Check(cut.size() == max + 3 && cut.ends_with("...") &&
                  text.compare(0, max, cut, 0, max) == 0);
        }
    }

    const std::string json = kestrix::ValueJson(value);
    Check(kestrix::testing::JsonCheck::IsJson(json));
    return 0;
}
