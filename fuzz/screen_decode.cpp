// Fuzzes the screen decoder against the pixel rule written out plainly, and the PBM writer
// against its fixed size.
#include "objfile/ScreenDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool ExpectedDark(std::string_view s, int x, int y) {
    // Offsets past the end read as 0, so pixels that a short stream does not carry are expected
    // light.
    const auto at = [&](std::size_t offset) -> unsigned {
        return offset < s.size() ? static_cast<unsigned char>(s[offset]) : 0u;
    };
    if (static_cast<unsigned char>(s[0]) == 0x1B) {
        // Bands of eight rows take 135 bytes each, the lowest bit on top: x=3, y=10 is bit 2 of
        // byte 140.
        return (at(static_cast<std::size_t>(135 * (y / 8) + 2 + x)) >> (y % 8)) & 1u;
    }
    // Rows of 17 bytes follow two leading bytes, the lowest bit leftmost: x=10, y=3 is bit 2 of
    // byte 54.
    return (at(static_cast<std::size_t>(17 * y + 2 + x / 8)) >> (x % 8)) & 1u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(bytes), size);
    kestrix::ScreenImage image;
    // Starting all dark shows whether a refused stream left the image untouched.
    image.dark.fill(true);
    const bool ok = kestrix::DecodeScreen(stream, image);
    if (ok != (size >= kestrix::kScreenStreamMinSize)) {
        std::abort();
    }
    for (int y = 0; y < kestrix::ScreenImage::kHeight; ++y) {
        for (int x = 0; x < kestrix::ScreenImage::kWidth; ++x) {
            if (image.IsDark(x, y) != (ok ? ExpectedDark(stream, x, y) : true)) {
                std::abort();
            }
        }
    }
    if (kestrix::ScreenToPbm(image).size() != 10 + 17 * 64) {
        std::abort();
    }
    return 0;
}
