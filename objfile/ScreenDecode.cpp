#include "objfile/ScreenDecode.h"

namespace kestrix {

namespace {

constexpr std::size_t kBandSize = 135;        // layout A: one band of eight rows
constexpr std::size_t kColumnBytesOffset = 2; // layout A: first column byte in a band
constexpr std::size_t kRowSize = 17;          // layout B: one row, 136 pixels
constexpr std::size_t kRowsOffset = 2;        // layout B: first row byte

// The byte at offset, or 0 beyond the stream (a short layout B stream reads as light pixels).
unsigned ByteAt(std::string_view stream, std::size_t offset) {
    return offset < stream.size() ? static_cast<unsigned char>(stream[offset]) : 0u;
}

} // namespace

bool DecodeScreen(std::string_view stream, ScreenImage& out) {
    if (stream.size() < kScreenStreamMinSize) {
        return false;
    }
    const bool layoutA = static_cast<unsigned char>(stream[0]) == kScreenLayoutAMark;
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        for (int x = 0; x < ScreenImage::kWidth; ++x) {
            const auto column = static_cast<std::size_t>(x);
            bool dark;
            if (layoutA) {
                const unsigned byte =
                    ByteAt(stream, kBandSize * (row / 8) + kColumnBytesOffset + column);
                dark = (byte >> (row % 8)) & 1u;
            } else {
                const unsigned byte = ByteAt(stream, kRowSize * row + kRowsOffset + column / 8);
                dark = (byte >> (column % 8)) & 1u;
            }
            out.dark[row * ScreenImage::kWidth + column] = dark;
        }
    }
    return true;
}

std::string ScreenToPbm(const ScreenImage& image) {
    constexpr int kRowBytes = (ScreenImage::kWidth + 7) / 8;
    std::string pbm = "P4\n" + std::to_string(ScreenImage::kWidth) + " " +
                      std::to_string(ScreenImage::kHeight) + "\n";
    const std::size_t headerSize = pbm.size();
    pbm.resize(headerSize + static_cast<std::size_t>(kRowBytes * ScreenImage::kHeight), '\0');
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        for (int x = 0; x < ScreenImage::kWidth; ++x) {
            if (image.IsDark(x, y)) {
                auto& byte = pbm[headerSize + static_cast<std::size_t>(y * kRowBytes + x / 8)];
                byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
            }
        }
    }
    return pbm;
}

} // namespace kestrix
