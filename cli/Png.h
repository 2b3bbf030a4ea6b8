#pragma once

#include "objfile/ScreenDecode.h"

#include <cstddef>
#include <string>

namespace kestrix::cli {

// A 1-bit picture: width x height pixels, top row first, each row ceil(width / 8) bytes, the
// most significant bit of a byte leftmost, a set bit dark (the layout of a graphic object's
// pixels in ObjectValue).
struct Bitmap {
    std::size_t width = 0, height = 0;
    std::string rows;

    static std::size_t RowBytes(std::size_t width) { return (width + 7) / 8; }
    // (x, y) must lie inside the picture.
    bool IsDark(std::size_t x, std::size_t y) const;
    void SetDark(std::size_t x, std::size_t y);
    // A light picture of that size.
    static Bitmap Blank(std::size_t width, std::size_t height);
};

// The picture resized to width x height (both at least 1), each pixel taken from the nearest
// one of the source: a whole factor repeats every pixel that many times.
Bitmap Resized(const Bitmap& picture, std::size_t width, std::size_t height);

// The largest side and area of a picture made here: a bigger one is refused before any memory
// is taken for it.
inline constexpr std::size_t kMaxPictureSide = 32768;
inline constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 28;

// The picture as the bytes of a 1-bit greyscale PNG file (black = dark pixel). Throws
// KestrixError for a picture with no pixels or one beyond the limits above.
std::string BitmapToPng(const Bitmap& picture);

// The screen as the bytes of a 1-bit greyscale PNG file (black = dark pixel).
std::string ScreenToPng(const ScreenImage& image);

} // namespace kestrix::cli
