/*
 * Checks the decoding of two screen stream layouts into a 131 by 64 pixel image, and the writing
 * of that image as binary PBM. In layout A a byte covers eight rows of one column, in layout B
 * eight columns of one row. The builders give streams without set pixels, the tests set bits by
 * their own offset arithmetic, and DarkPixels turns the decoded image into a list to compare. An
 * ESC as first byte marks layout A, and 1080 bytes is the shortest length these tests expect to be
 * decoded.
 */
#include "objfile/ScreenDecode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {
namespace {

// A layout A stream: ESC at the head of every band, everything else zero.
std::string LayoutA() {
    std::string stream(kScreenLayoutASize, '\0');
    for (std::size_t band = 0; band < 8; ++band) {
        // A band is two head bytes, 131 column bytes and two unused bytes, 135 together; eight
        // bands make 1080.
        stream[135 * band] = '\x1B';
    }
    return stream;
}

// A layout B stream of zeros behind a first byte that is not ESC.
std::string LayoutB(std::size_t size = kScreenLayoutBSize) {
    std::string stream(size, '\0');
    if (size > 0) {
        stream[0] = '\x02';
    }
    return stream;
}

// Pixels are listed row by row, so an expected list has to be sorted by y and then x: (77, 32)
// comes before (77, 39).
std::vector<std::pair<int, int>> DarkPixels(const ScreenImage& image) {
    std::vector<std::pair<int, int>> dark;
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        for (int x = 0; x < ScreenImage::kWidth; ++x) {
            if (image.IsDark(x, y)) {
                dark.emplace_back(x, y);
            }
        }
    }
    return dark;
}

TEST(DecodeScreen, SingleBytesGiveSinglePixels) {
    struct Case {
        std::string name;
        std::string stream;
        std::size_t offset;
        unsigned char value;
        std::vector<std::pair<int, int>> dark;
    };
    // Band 2, column 5 of layout A lies at 135 * 2 + 2 + 5 = 277, and bit 3 there is row 2 * 8 + 3
    // = 19. In layout B byte 2 + 17 * 10 + 3 = 175 covers columns 24 to 31 of row 10, so 0x81
    // darkens both ends. Rows with an empty list set bits that belong to no pixel.
    const std::vector<Case> cases = {
        {"A top left", LayoutA(), 2, 0x01, {{0, 0}}},
        {"A bottom right", LayoutA(), 2 + 135 * 7 + 130, 0x80, {{130, 63}}},
        {"A bit 3 of column 5, band 2", LayoutA(), 135 * 2 + 2 + 5, 0x08, {{5, 19}}},
        {"A column byte of two bits", LayoutA(), 135 * 4 + 2 + 77, 0x81, {{77, 32}, {77, 39}}},
        {"A unused bytes of a band", LayoutA(), 135 * 3 + 1, 0xFF, {}},
        {"A unused tail of a band", LayoutA(), 135 * 5 + 133, 0xFF, {}},
        {"A ESC of a later band not tested", LayoutA(), 135 * 6, 0xFF, {}},
        {"B top left", LayoutB(), 2, 0x01, {{0, 0}}},
        {"B bottom right", LayoutB(), 2 + 17 * 63 + 16, 0x04, {{130, 63}}},
        {"B bits 3 to 7 past the last column", LayoutB(), 2 + 17 * 63 + 16, 0xF8, {}},
        {"B leftmost pixel is bit 0", LayoutB(), 2 + 17 * 10 + 3, 0x81, {{24, 10}, {31, 10}}},
        {"B unused head", LayoutB(), 1, 0xFF, {}},
        {"B unused last byte", LayoutB(), 1090, 0xFF, {}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.stream[c.offset] = static_cast<char>(c.value);
        ScreenImage image;
        ASSERT_TRUE(DecodeScreen(c.stream, image));
        EXPECT_EQ(DarkPixels(image), c.dark);
    }
}

TEST(DecodeScreen, EveryPixelHasItsOwnBitInBothLayouts) {
    // Setting each pixel's bit alone must darken exactly that pixel.
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        for (int x = 0; x < ScreenImage::kWidth; ++x) {
            std::string a = LayoutA();
            a[static_cast<std::size_t>(135 * (y / 8) + 2 + x)] = static_cast<char>(1 << (y % 8));
            std::string b = LayoutB();
            // Column x is bit x % 8 of byte x / 8 in its row: column 130 is bit 2 of byte 16.
            b[static_cast<std::size_t>(17 * y + 2 + x / 8)] = static_cast<char>(1 << (x % 8));
            const std::vector<std::pair<int, int>> expected = {{x, y}};
            ScreenImage ia, ib;
            ASSERT_TRUE(DecodeScreen(a, ia));
            ASSERT_TRUE(DecodeScreen(b, ib));
            ASSERT_EQ(DarkPixels(ia), expected);
            ASSERT_EQ(DarkPixels(ib), expected);
        }
    }
}

TEST(DecodeScreen, LengthDecides) {
    struct Case {
        std::string name;
        std::string stream;
        bool decoded;
    };
    // With its tail this stream is 1091 bytes long, the same as a full layout B, so the leading
    // ESC has to decide. The tail is all ones, so reading it as pixels would show up as dark ones.
    std::string layoutAWithTail = LayoutA() + std::string(11, '\xFF');
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"1079 bytes of layout B", LayoutB(1079), false},
        {"1079 bytes of layout A", LayoutA().substr(0, 1079), false},
        {"1080 bytes of layout A", LayoutA(), true},
        {"1080 bytes of layout B", LayoutB(1080), true},
        {"1091 bytes of layout B", LayoutB(), true},
        {"layout A with the second read's bytes behind it", layoutAWithTail, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenImage image;
        // Starting all dark checks two things: decoding overwrites every pixel, and a refused
        // stream leaves the image as it was.
        image.dark.fill(true);
        EXPECT_EQ(DecodeScreen(c.stream, image), c.decoded);
        if (c.decoded) {
            // All of these streams hold no set pixel bit.
            EXPECT_TRUE(DarkPixels(image).empty());
        } else {
            EXPECT_EQ(DarkPixels(image).size(), std::size_t{131 * 64}) << "image was touched";
        }
    }
}

TEST(DecodeScreen, ShortLayoutBReadsMissingBytesAsLight) {
    // All ones, but only 1085 of 1091 bytes: the last 5 bytes of the bottom row are missing.
    std::string stream(1085, '\xFF');
    ScreenImage image;
    ASSERT_TRUE(DecodeScreen(stream, image));
    for (int x = 0; x < ScreenImage::kWidth; ++x) {
        // Row 63 covers bytes 1073..1089; bytes 1085..1089 (pixels 96 and on) are missing.
        EXPECT_EQ(image.IsDark(x, 63), x < 96) << "x " << x;
        EXPECT_TRUE(image.IsDark(x, 62)) << "x " << x;
    }
}

TEST(DecodeScreen, BothLayoutsGiveTheSameImage) {
    std::mt19937 rng(5);
    ScreenImage source;
    for (auto& pixel : source.dark) {
        pixel = rng() % 3 == 0;
    }
    std::string a = LayoutA();
    std::string b = LayoutB();
    for (int y = 0; y < ScreenImage::kHeight; ++y) {
        for (int x = 0; x < ScreenImage::kWidth; ++x) {
            if (source.IsDark(x, y)) {
                // Up to eight pixels share a byte, so bits are added with |= instead of assigned.
                a[static_cast<std::size_t>(135 * (y / 8) + 2 + x)] |=
                    static_cast<char>(1 << (y % 8));
                b[static_cast<std::size_t>(17 * y + 2 + x / 8)] |= static_cast<char>(1 << (x % 8));
            }
        }
    }
    ScreenImage ia, ib;
    ASSERT_TRUE(DecodeScreen(a, ia));
    ASSERT_TRUE(DecodeScreen(b, ib));
    // Both images are compared with the source and not just with one another, since a mistake
    // common to both layouts would otherwise pass.
    EXPECT_EQ(ia.dark, source.dark);
    EXPECT_EQ(ib.dark, source.dark);
}

TEST(ScreenToPbm, WritesRowsMostSignificantBitFirst) {
    ScreenImage image;
    // Pixels are stored row by row, so (x, y) is at index y * 131 + x.
    image.dark[0] = true;              // (0, 0)
    image.dark[9] = true;              // (9, 0)
    image.dark[63 * 131 + 130] = true; // (130, 63)
    image.dark[1 * 131 + 128] = true;  // (128, 1)
    const std::string pbm = ScreenToPbm(image);
    const std::string header = "P4\n131 64\n";
    ASSERT_EQ(pbm.size(), header.size() + 17 * 64);
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    // A row of 131 pixels takes 17 bytes and leaves five bits at 0. Column 9 is the second bit
    // from the left of byte 1, hence 0x40.
    std::string expected(17 * 64, '\0');
    expected[0] = '\x80';
    expected[1] = '\x40';
    expected[17 * 63 + 16] = '\x20'; // column 130 is bit 2 from the left of the last byte
    expected[17 * 1 + 16] = '\x80';
    EXPECT_EQ(pbm.substr(header.size()), expected);
}

TEST(ScreenToPbm, DecodedStreamRoundTrips) {
    // Layout B rows are least significant bit first, PBM rows most significant bit first: the
    // PBM body is the stream's rows with every byte's bits reversed (unused bits dropped).
    std::mt19937 rng(11);
    std::string stream = LayoutB();
    // Byte 0 keeps its value, because a random ESC there would switch to layout A. The loop stops
    // before byte 1090, which holds no pixels.
    for (std::size_t k = 2; k < 1090; ++k) {
        stream[k] = static_cast<char>(rng());
    }
    ScreenImage image;
    ASSERT_TRUE(DecodeScreen(stream, image));
    const std::string body = ScreenToPbm(image).substr(10);
    for (std::size_t row = 0; row < 64; ++row) {
        for (std::size_t b = 0; b < 17; ++b) {
            unsigned in = static_cast<unsigned char>(stream[2 + 17 * row + b]);
            // The PBM row keeps its five spare bits at 0, so a last byte of 0xFF is masked to 0x07
            // and expected as 0xE0.
            if (b == 16) {
                in &= 0x07; // pixels 131 to 135 are not used
            }
            unsigned reversed = 0;
            for (int bit = 0; bit < 8; ++bit) {
                reversed |= ((in >> bit) & 1u) << (7 - bit);
            }
            ASSERT_EQ(static_cast<unsigned char>(body[17 * row + b]), reversed)
                << "row " << row << " byte " << b;
        }
    }
}

} // namespace
} // namespace kestrix
