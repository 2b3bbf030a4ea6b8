// The calculator's screen stream, decoded into a 131 x 64 monochrome image.
//
// The calculator sends its display on its own (a key combination on the calculator) as one of
// two fixed-length layouts, told apart by the first byte alone; a set bit is a dark pixel.
//
//   Layout A, first byte 0x1B (ESC): 1080 bytes, eight bands of 135 bytes, band p covering
//     rows 8p to 8p+7. In a band: ESC, one byte not used, 131 column bytes (bit k of column
//     byte x is the pixel at x, 8p+k), two bytes not used. Pixel (x, y) is bit y % 8 of byte
//     135 * (y / 8) + 2 + x.
//   Layout B, any other first byte: 1091 bytes. Two bytes not used, 64 rows of 17 bytes top row
//     first (bit k of byte b is pixel 8b+k, least significant bit leftmost; pixels 131 to 135
//     unused), one byte not used. Pixel (x, y) is bit x % 8 of byte 17 * y + 2 + x / 8.
//
// These are pure functions: no I/O, no threads, no state; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrix {

// The shortest stream that is decoded (a whole layout A stream). A layout B stream of 1080 to
// 1090 bytes is accepted too; its missing bytes read as zero, that is light pixels.
inline constexpr std::size_t kScreenStreamMinSize = 1080;
inline constexpr std::size_t kScreenLayoutASize = 1080;
inline constexpr std::size_t kScreenLayoutBSize = 1091;
// The first byte of a layout A stream.
inline constexpr unsigned char kScreenLayoutAMark = 0x1B;

struct ScreenImage {
    static constexpr int kWidth = 131;
    static constexpr int kHeight = 64;

    // Row-major, top row first; true for a dark pixel.
    std::array<bool, kWidth * kHeight> dark{};

    // (x, y) must lie inside the image: 0 <= x < kWidth, 0 <= y < kHeight.
    bool IsDark(int x, int y) const { return dark[static_cast<std::size_t>(y * kWidth + x)]; }
};

// Decodes a screen stream into out. Returns false, leaving out unchanged, when the stream is
// shorter than kScreenStreamMinSize (nothing or too little arrived); otherwise every pixel of
// out is set and the result is true. Bytes beyond the layout's length are ignored.
bool DecodeScreen(std::string_view stream, ScreenImage& out);

// The image as a binary PBM ("P4") file: header "P4\n131 64\n", then 64 rows of 17 bytes,
// most significant bit leftmost, 1 = dark (black), the 5 padding bits of each row 0.
std::string ScreenToPbm(const ScreenImage& image);

} // namespace kestrix
