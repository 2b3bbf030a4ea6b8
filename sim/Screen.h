// The calculator's display (131 x 64, one bit per pixel) and the two byte streams in which
// the calculator's screen-send keys transmit it.
//
// Layout A: 1080 bytes, eight bands of 135 bytes: 0x1B, one spare byte, 131 column bytes (bit
// k = row 8p+k of band p), two spare bytes. Layout B: 1091 bytes: two spare bytes, 64 rows of
// 17 bytes (bit k of byte b = column 8b+k), one spare byte.
#pragma once

#include <array>
#include <string>

namespace qvsim {

constexpr int kScreenWidth = 131;
constexpr int kScreenHeight = 64;

struct Screen {
    std::array<std::array<bool, kScreenWidth>, kScreenHeight> dark{}; // [row][column]
};

// checker (1-pixel checkerboard), border (1-pixel frame), stripes (every third column dark),
// text ("QV SIM" in a 5x7 font, doubled). Throws std::invalid_argument for other names.
Screen MakePattern(const std::string& name);

std::string EncodeLayoutA(const Screen& screen);
std::string EncodeLayoutB(const Screen& screen);

// PBM: binary P4, or plain P1 when `plain`.
std::string ToPbm(const Screen& screen, bool plain);

// PNG: 1-bit greyscale (dark pixels 0), zlib data in stored (uncompressed) blocks.
std::string ToPng(const Screen& screen);

} // namespace qvsim
