/*
 * Turns a decoded screen into a PNG held in memory. The pixels are first packed into rows of bits,
 * then libpng encodes them and hands its output piece by piece to a callback that appends it to a
 * string. A failure ends in a KestrixError after the libpng structures are freed.
 */
#include "Png.h"

#include "support/Errors.h"

#include <png.h>
#include <vector>

namespace kestrix::cli {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void Flush(png_structp) {}

} // namespace

std::string ScreenToPng(const ScreenImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw KestrixError("Cannot make a PNG image: out of memory");
    }
    // Rows of 1-bit pixels, leftmost pixel in the top bit, 1 = white.
    const int rowBytes = (ScreenImage::kWidth + 7) / 8;
    // Sized once and never grown, so the row pointers taken below stay valid.
    std::vector<unsigned char> rows(static_cast<size_t>(rowBytes * ScreenImage::kHeight), 0);
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        unsigned char* row = &rows[static_cast<size_t>(y * rowBytes)];
        // Pixel 10, for example, is byte 1, mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < ScreenImage::kWidth; ++x)
            if (!image.IsDark(x, y))
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        rowPointers.push_back(row);
    }
    std::string out;
    // libpng reports errors by jumping back here. The vectors and the string are built earlier, so
    // the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw KestrixError("Cannot make a PNG image");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, ScreenImage::kWidth, ScreenImage::kHeight, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace kestrix::cli
