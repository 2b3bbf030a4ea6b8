/*
 * Makes PNG files in memory from 1-bit pictures through libpng, and resizes such pictures. A
 * screen is first copied into a Bitmap and then takes the same path as any other picture. Both
 * resizing and encoding check the size before they allocate pixels.
 */
#include "Png.h"

#include "support/Errors.h"

#include <png.h>
#include <vector>

namespace kestrix::cli {
namespace {

// libpng's write callback: the io pointer is the output string that BitmapToPng registered.
void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// The output is a string in memory, so there is nothing to flush.
void Flush(png_structp) {}

void CheckSize(std::size_t width, std::size_t height) {
    if (width == 0 || height == 0)
        throw KestrixError("Cannot make a PNG image of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels: it has no pixels");
    // The sides are tested first, which keeps the product within 2^30 and free of overflow. 32768
    // x 8192 is exactly the largest area and passes; 32768 x 8193 is refused.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw KestrixError("Cannot make a PNG image of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels: it would be too large");
}

} // namespace

bool Bitmap::IsDark(std::size_t x, std::size_t y) const {
    // Pixel x = 10 lies in the row's second byte (10 / 8 = 1); shifting right by 7 - 2 = 5 brings
    // its bit, 0x20, to the bottom.
    const unsigned char byte = static_cast<unsigned char>(rows[y * RowBytes(width) + x / 8]);
    return (byte >> (7 - x % 8)) & 1;
}

void Bitmap::SetDark(std::size_t x, std::size_t y) {
    rows[y * RowBytes(width) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
}

// Does not check the size itself; Resized does so before it calls this.
Bitmap Bitmap::Blank(std::size_t width, std::size_t height) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.rows.assign(RowBytes(width) * height, '\0');
    return b;
}

Bitmap Resized(const Bitmap& picture, std::size_t width, std::size_t height) {
    CheckSize(width, height);
    Bitmap out = Bitmap::Blank(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        // Rounds down, so the source row stays below picture.height: from 3 rows to 6, rows 0 to 5
        // read 0, 0, 1, 1, 2, 2. From 6 to 3, rows 0, 2 and 4 are read and the others dropped.
        const std::size_t fromY = y * picture.height / height;
        for (std::size_t x = 0; x < width; ++x)
            if (picture.IsDark(x * picture.width / width, fromY))
                out.SetDark(x, y);
    }
    return out;
}

std::string BitmapToPng(const Bitmap& picture) {
    CheckSize(picture.width, picture.height);
    // PNG's 1-bit grey has 1 = white: the rows inverted, the padding bits after the last pixel
    // of a row left 0.
    const std::size_t rowBytes = Bitmap::RowBytes(picture.width);
    // Keeps the used bits of a row's last byte: width 10 gives a shift of 6 and 0xC0, two pixels;
    // width 8 gives a shift of 0 and 0xFF.
    const auto lastMask = static_cast<unsigned char>(0xFF << (7 - (picture.width - 1) % 8));
    std::vector<unsigned char> rows(rowBytes * picture.height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<unsigned char>(~static_cast<unsigned char>(picture.rows[i]));
        if (i % rowBytes == rowBytes - 1)
            rows[i] &= lastMask;
    }
    // libpng keeps these pointers without copying the pixels, so rows must not be resized before
    // the image is written.
    std::vector<png_bytep> rowPointers;
    for (std::size_t y = 0; y < picture.height; ++y)
        rowPointers.push_back(&rows[y * rowBytes]);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures, as info is also null when png is; the destroy call accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw KestrixError("Cannot make a PNG image: out of memory");
    }
    std::string out;
    // An error inside libpng jumps back here with a nonzero value. The jump runs no destructors,
    // so the vectors and the string are constructed before this point and none after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw KestrixError("Cannot make a PNG image");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string ScreenToPng(const ScreenImage& image) {
    Bitmap picture = Bitmap::Blank(ScreenImage::kWidth, ScreenImage::kHeight);
    for (int y = 0; y < ScreenImage::kHeight; ++y)
        for (int x = 0; x < ScreenImage::kWidth; ++x)
            if (image.IsDark(x, y))
                picture.SetDark(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    return BitmapToPng(picture);
}

} // namespace kestrix::cli
