/*
 * Draws named test pictures into a Screen and turns a Screen into bytes: the two streams the
 * calculator's keys send, or a PBM or PNG image. The encoders only read the finished picture, so
 * they can run in any order. They differ in bit order, framing and what fills the unused bits past
 * column 130. The PNG path builds its own zlib stream, chunks and checksums.
 */
#include "sim/Screen.h"

#include <cstdint>
#include <stdexcept>

namespace qvsim {

namespace {

// 5x7 glyphs, one byte per row, bit 4 = leftmost column.
struct Glyph {
    char c;
    unsigned char rows[7];
};
constexpr Glyph kFont[] = {
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Draws each set glyph bit as a square of scale pixels and moves on 6 * scale per character: five
// columns and a gap. A character without a glyph leaves a blank cell. Only the right and bottom
// edges clip, so x0 and y0 must not be negative.
void DrawText(Screen& s, const std::string& text, int x0, int y0, int scale) {
    int x = x0;
    for (char c : text) {
        for (const auto& g : kFont) {
            if (g.c != c)
                continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row] & (0x10 >> col))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) {
                                const int px = x + col * scale + dx;
                                const int py = y0 + row * scale + dy;
                                if (px < kScreenWidth && py < kScreenHeight)
                                    s.dark[py][px] = true;
                            }
        }
        x += 6 * scale;
    }
}

} // namespace

// The name is tested at each pixel, so an unknown one throws at the first, while "text" leaves the
// screen blank for DrawText.
Screen MakePattern(const std::string& name) {
    Screen s;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (name == "checker")
                s.dark[y][x] = (x + y) % 2 == 0;
            else if (name == "border")
                s.dark[y][x] = x == 0 || y == 0 || x == kScreenWidth - 1 || y == kScreenHeight - 1;
            else if (name == "stripes")
                s.dark[y][x] = x % 3 == 0;
            else if (name != "text")
                throw std::invalid_argument("unknown screen pattern " + name +
                                            " (checker, border, stripes, text)");
        }
    }
    if (name == "text") {
        // Six cells of 18 pixels: the glyphs take columns 8 to 112 and rows 18 to 38, so nothing
        // is clipped.
        DrawText(s, "QV SIM", 8, 18, 3);
        for (int x = 0; x < kScreenWidth; ++x)
            s.dark[kScreenHeight - 1][x] = true; // an underline reaching the last column
    }
    return s;
}

std::string EncodeLayoutA(const Screen& screen) {
    std::string out;
    for (int band = 0; band < 8; ++band) {
        out.push_back(0x1B);
        out.push_back(static_cast<char>(0x80 | band));
        for (int x = 0; x < kScreenWidth; ++x) {
            unsigned byte = 0;
            // Bit 0 is the band's top row: in band 2, k = 3 reads row 19 and sets 0x08.
            for (int k = 0; k < 8; ++k)
                if (screen.dark[8 * band + k][x])
                    byte |= 1u << k;
            out.push_back(static_cast<char>(byte));
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    return out; // 8 x 135 = 1080 bytes
}

std::string EncodeLayoutB(const Screen& screen) {
    std::string out{'\x47', '\x40'}; // two bytes the PC does not interpret
    for (int y = 0; y < kScreenHeight; ++y) {
        // 17 bytes span 136 columns, but 131 to 135 do not exist: the bounds test must come before
        // the array access, and their bits stay 0.
        for (int b = 0; b < 17; ++b) {
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * b + k;
                if (x < kScreenWidth && screen.dark[y][x])
                    byte |= 1u << k;
            }
            out.push_back(static_cast<char>(byte));
        }
    }
    out.push_back(0x0D);
    return out; // 2 + 64 x 17 + 1 = 1091 bytes
}

std::string ToPbm(const Screen& screen, bool plain) {
    // The size is spelled out here and must follow kScreenWidth and kScreenHeight if those change.
    std::string out = std::string(plain ? "P1" : "P4") + "\n131 64\n";
    for (int y = 0; y < kScreenHeight; ++y) {
        if (plain) {
            for (int x = 0; x < kScreenWidth; ++x) {
                out.push_back(screen.dark[y][x] ? '1' : '0');
                out.push_back(x + 1 < kScreenWidth ? ' ' : '\n');
            }
        } else {
            for (int b = 0; b < (kScreenWidth + 7) / 8; ++b) {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k) {
                    const int x = 8 * b + k;
                    if (x < kScreenWidth && screen.dark[y][x])
                        byte |= 0x80u >> k; // PBM: most significant bit is the leftmost
                }
                out.push_back(static_cast<char>(byte));
            }
        }
    }
    return out;
}

namespace {

// Bitwise CRC-32 as PNG requires it: low bit first, starting from all ones, inverted at the end.
std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers type and data.
void Chunk(std::string& out, const std::string& type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    PutBigEndian(out, Crc32(type + data));
}

} // namespace

std::string ToPng(const Screen& screen) {
    std::string raw; // each row: filter type 0, then 17 bytes, most significant bit leftmost
    for (int y = 0; y < kScreenHeight; ++y) {
        raw.push_back('\0');
        for (int b = 0; b < (kScreenWidth + 7) / 8; ++b) {
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * b + k;
                // Columns 131 to 135 count as white, so an all-dark row ends in 0x1F.
                if (x >= kScreenWidth || !screen.dark[y][x])
                    byte |= 0x80u >> k; // greyscale: 1 is white
            }
            raw.push_back(static_cast<char>(byte));
        }
    }
    // zlib stream: header, one final stored block (raw is far below 65535 bytes), Adler-32.
    std::string z = "\x78\x01";
    z.push_back('\x01');
    // A stored block gives its length low byte first, then the complement: 64 rows of 18 bytes
    // make 1152 = 0x0480, written as 80 04 7F FB.
    const auto length = static_cast<std::uint16_t>(raw.size());
    z.push_back(static_cast<char>(length & 0xFF));
    z.push_back(static_cast<char>(length >> 8));
    z.push_back(static_cast<char>(~length & 0xFF));
    z.push_back(static_cast<char>((~length >> 8) & 0xFF));
    z += raw;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char c : raw) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16 bits in the
        // checksum.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(z, (b << 16) | a);

    std::string header;
    PutBigEndian(header, kScreenWidth);
    PutBigEndian(header, kScreenHeight);
    // The explicit length is needed because the literal contains zero bytes, at which the string
    // would otherwise end.
    header += std::string("\x01\x00\x00\x00\x00", 5); // bit depth 1, greyscale, no interlace
    std::string png = "\x89PNG\r\n\x1A\n";
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

} // namespace qvsim
