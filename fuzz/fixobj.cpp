// Fuzzes the object walk: whatever the bytes, it must not crash, read outside the data or
// overflow anything, and its result must keep its promises: success only cuts the data to a
// prefix of itself at the walked end, failure leaves the data untouched.
#include "objfile/FixObj.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    std::string data = input;
    const bool ok = kestrix::FixObjectSize(data);
    const kestrix::WalkResult walk = kestrix::WalkObjectFile(input);

    if (ok != (walk.status == kestrix::WalkStatus::Complete)) {
        std::abort();
    }
    if (ok) {
        if (walk.end > 2 * input.size() || walk.end < 21 || data.size() != (walk.end + 1) / 2 ||
            data.size() > input.size() || input.compare(0, data.size(), data) != 0) {
            std::abort();
        }
    } else if (data != input) {
        std::abort();
    }

    const std::string family = kestrix::FamilyOfObject(input);
    if (!family.empty() && (input.size() < 6 || family.back() != input[5])) {
        std::abort();
    }
    return 0;
}
