// What kestrix-cli shows of a calculator object: show on object files, the picture of a graphic
// (show --png), the file manager's thumbnail, and cat of a variable on the calculator. The
// fixtures are written nibble by nibble from each type's layout.
#include "CliTest.h"
#include "objfile/NibbleWriter.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <png.h>
#include <set>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using kestrix::testing::NibbleWriter;
using test::CliResult;
using test::Qvsim;
using test::TempFolder;

// ---- Objects, nibble by nibble ---------------------------------------------------------------

constexpr std::uint32_t kEnd = 0x0312B; // the end marker of a composite

// A real's body: exponent (3 decimal digits least significant first, ten's complement when
// negative), 12 mantissa digits d.ddddddddddd least significant first, the sign (9: negative).
NibbleWriter& RealBody(NibbleWriter& w, int exponent, std::string mantissa, bool negative = false) {
    // Adding 1000 before the remainder folds a negative exponent into its ten's complement: -3
    // becomes 997, written as the nibbles 7, 9, 9, while 1 gives 1, 0, 0. An exponent below -1000
    // would leave the remainder negative and break the cast.
    const unsigned e = static_cast<unsigned>((exponent + 1000) % 1000);
    w.Nibble(e % 10).Nibble(e / 10 % 10).Nibble(e / 100);
    // Pads the digits on the right, so "42" becomes 420000000000, and the reversed walk then
    // writes ten zeros, 2 and 4. Digits past the twelfth are dropped without notice.
    mantissa.resize(12, '0');
    for (auto d = mantissa.rbegin(); d != mantissa.rend(); ++d)
        w.Nibble(static_cast<unsigned>(*d - '0'));
    // The sign closes the body at 3 + 12 + 1 = 16 nibbles, the count that the array fixture's
    // length relies on.
    return w.Nibble(negative ? 9 : 0);
}
NibbleWriter& Real(NibbleWriter& w, int exponent, const std::string& mantissa,
                   bool negative = false) {
    // With its prologue a real takes 5 + 16 = 21 nibbles. Complex numbers and arrays call RealBody
    // instead, because their parts carry no prologue of their own.
    return RealBody(w.Field5(0x02933), exponent, mantissa, negative);
}

// Prologue, length (counting itself), and two nibbles per character.
NibbleWriter& Str(NibbleWriter& w, const std::string& text, std::uint32_t prologue = 0x02A2C) {
    // The length leaves out the prologue: "A" gives 5 + 2 = 7.
    w.Field5(prologue).Field5(static_cast<std::uint32_t>(5 + 2 * text.size()));
    // Taking each char as unsigned keeps codes above 0x7F, such as 0x8D, from turning negative on
    // their way into Field2.
    for (unsigned char c : text)
        w.Field2(c);
    return w;
}

// A name: character count, the characters.
NibbleWriter& Name(NibbleWriter& w, std::uint32_t prologue, const std::string& name) {
    // The count is one two-nibble field, so a name must stay within 255 characters. No closing
    // count is written here; a directory entry has one and is therefore spelled out by hand in
    // Fixtures.
    w.Field5(prologue).Field2(static_cast<unsigned>(name.size()));
    for (unsigned char c : name)
        w.Field2(c);
    return w;
}

using Pixels = std::function<bool(std::size_t x, std::size_t y)>;

// A graphic: length, height, width, then rows of 2 x ceil(width / 8) nibbles, bit k of nibble j
// the pixel 4 j + k.
NibbleWriter& Graphic(NibbleWriter& w, std::size_t width, std::size_t height, const Pixels& dark) {
    // Rows are padded to whole bytes: a width of 10 gives 2 x 2 = 4 nibbles, 16 bits for 10
    // pixels.
    const std::size_t row = 2 * ((width + 7) / 8);
    // The 15 covers the length, height and width fields, five nibbles each. The 10 x 6 graphic
    // gets 15 + 4 x 6 = 39.
    w.Field5(0x02B1E).Field5(static_cast<std::uint32_t>(15 + row * height));
    w.Field5(static_cast<std::uint32_t>(height)).Field5(static_cast<std::uint32_t>(width));
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t j = 0; j < row; ++j) {
            // Builds one nibble with the leftmost pixel in the lowest bit. In row 2 of Diagonal
            // the pixels 0 and 2 are dark, which gives 1 + 4 = 5. The width test keeps the padding
            // bits clear and spares the callback coordinates outside the graphic.
            unsigned v = 0;
            for (unsigned k = 0; k < 4; ++k)
                if (4 * j + k < width && dark(4 * j + k, y))
                    v |= 1u << k;
            w.Nibble(v);
        }
    return w;
}

// The left column and the diagonal of a 10 x 6 graphic.
bool Diagonal(std::size_t x, std::size_t y) {
    // The pattern has no symmetry, so a picture that is mirrored, turned upside down or has its
    // axes swapped does not match it.
    return x == 0 || x == y;
}

// One object of each kind a file manager tells apart, with its text in the calculator's
// notation (UTF-8, as the terminal shows it).
struct Fixture {
    // A plain C string, so comparing it with a literal would compare pointers; the tests wrap one
    // side in std::string.
    const char* name;
    std::string data;
    // Left empty for the kinds whose notation is not checked;
    // ShowGivesEachValueInTheCalculatorsNotation skips those, while the thumbnail test still uses
    // their data.
    std::string text;
};
// Built afresh on each call. The order matters in one place:
// ThumbnailOfAnyOtherObjectIsAPictureOfItsKind takes NEG as element 1, so a new fixture must not
// go in front of it.
std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    // The builders return the writer they were given, so the object can be finished inside the
    // call itself; the bytes are taken once the arguments are complete.
    auto add = [&](const char* name, const NibbleWriter& w, std::string text) {
        f.push_back({name, w.Bytes(), std::move(text)});
    };
    {
        NibbleWriter w;
        // 42 is 4.2 x 10^1, hence the exponent 1 with the digits "42".
        add("REAL", Real(w, 1, "42"), "42.");
    }
    {
        NibbleWriter w;
        add("NEG", Real(w, -3, "1", true), "-1.E-3");
    }
    {
        NibbleWriter w;
        // One prologue serves both parts, which follow as bare 16-nibble bodies, real part first.
        w.Field5(0x02977);
        RealBody(w, 0, "1");
        add("CPLX", RealBody(w, 0, "2"), "(1.,2.)");
    }
    {
        NibbleWriter w;
        // The calculator's byte 0x8D is expected back as a UTF-8 arrow. The space behind the
        // escape also ends it; a hexadecimal digit there would be read as part of the escape.
        add("STR", Str(w, "Say \x8D hi"), "\"Say → hi\"");
    }
    {
        NibbleWriter w;
        // The elements are whole objects with their own prologues, and a list has no count or
        // length, so the end marker is what closes it.
        w.Field5(0x02A74);
        Real(w, 0, "1");
        Str(w, "A");
        add("LIST", w.Field5(kEnd), "{ 1. \"A\" }");
    }
    {
        // A 2 x 2 array of reals: length, the element prologue, 2 dimensions, 2 and 2, the
        // bodies row after row.
        NibbleWriter w;
        // The length, 89, counts itself, the element prologue, the number of dimensions, both
        // dimensions and four bodies of 16 nibbles, but not the array's own prologue. Another
        // element or dimension has to change this sum too.
        w.Field5(0x029E8).Field5(5 + 5 + 5 + 10 + 4 * 16).Field5(0x02933).Field5(2);
        w.Field5(2).Field5(2);
        for (const char* m : {"1", "2", "3", "4"})
            RealBody(w, 0, m);
        add("ARR", w, "[[ 1. 2. ] [ 3. 4. ]]");
    }
    {
        NibbleWriter w;
        w.Field5(0x02D9D);
        Real(w, 0, "3");
        // 0x1FB87 stands in the program as a bare five-nibble pointer instead of an object, and
        // the expected text shows it as PTR with its address.
        add("PROG", w.Field5(0x1FB87).Field5(kEnd), "« 3. PTR 1FB87 »");
    }
    {
        NibbleWriter w;
        w.Field5(0x02AB8);
        Name(w, 0x02E48, "X");
        add("ALG", w.Field5(kEnd), "'X'");
    }
    {
        NibbleWriter w;
        w.Field5(0x02ADA);
        Real(w, 0, "5");
        Str(w, "m"); // the calculator keeps a unit's name as a string
        add("UNIT", w.Field5(kEnd), "");
    }
    {
        NibbleWriter w;
        add("NAME", Name(w, 0x02E48, "ABC"), "'ABC'");
    }
    {
        NibbleWriter w;
        // The digits go in least significant first, so B, 2, A, 1 reads as 1A2B. The 12 zero
        // nibbles that follow complete the 16 promised by the length 5 + 16.
        w.Field5(0x02A4E).Field5(5 + 16).Nibble(0xB).Nibble(0x2).Nibble(0xA).Nibble(0x1);
        add("BIN", w.Fill(12, 0), "# 1A2Bh");
    }
    {
        NibbleWriter w;
        // The tag is a count and its characters, followed directly by the object it labels; there
        // is no end marker.
        w.Field5(0x02AFC).Field2(3).Field2('T').Field2('A').Field2('G');
        add("TAG", Real(w, 0, "5"), ":TAG: 5.");
    }
    {
        // A directory of one entry A = 1.: no attached libraries, the offset (from its own
        // field) to the last entry's name count, the entry's link (0: the first), its name
        // (count, characters, count), the object.
        NibbleWriter w;
        // The offset is 10 because the last entry's name count lies past the offset field itself
        // (5 nibbles) and the entry's link (5 nibbles).
        w.Field5(0x02A96).Nibble(0).Nibble(0).Nibble(0).Field5(10);
        w.Field5(0).Field2(1).Field2('A').Field2(1);
        add("DIR", Real(w, 0, "1"), "");
    }
    {
        NibbleWriter w;
        add("CODE", w.WithLength(0x02DCC, 15), "");
    }
    {
        NibbleWriter w;
        // The notation of a graphic gives its dimensions, not its pixels; the pixels are checked
        // through the PNG tests.
        add("PIC", Graphic(w, 10, 6, Diagonal), "Graphic 10 × 6");
    }
    return f;
}

// A PNG read back: its size and whether each pixel is dark; empty when it is no PNG.
struct Picture {
    std::size_t width = 0, height = 0;
    std::vector<bool> dark;
    // Pixels are stored row after row. There is no range check, so an empty Picture must not be
    // asked for a pixel.
    bool Dark(std::size_t x, std::size_t y) const { return dark[y * width + x]; }
};
Picture ReadPng(const std::string& path) {
    png_image image{};
    // libpng's simplified API expects a zeroed structure with the version set, and refuses the
    // read otherwise.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set after the header has been read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. Asking for plain gray gives one byte per pixel however
    // the file stores its colours.
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        return {};
    Picture p{image.width, image.height, {}};
    // Reduces gray to two tones, with 0 to 127 as dark, so pictures are compared by their pattern
    // and not by exact shades.
    for (unsigned char v : buffer)
        p.dark.push_back(v < 128);
    return p;
}

// Whether the picture is the 10 x 6 diagonal graphic, each of its pixels from the graphic's
// pixel nearest to it.
bool IsDiagonal(const Picture& p) {
    // Integer division maps each pixel back to the graphic. At 30 x 18, x = 29 comes from 290 / 30
    // = 9; at 5 x 3, pixel (1, 1) comes from (2, 2).
    for (std::size_t y = 0; y < p.height; ++y)
        for (std::size_t x = 0; x < p.width; ++x)
            if (p.Dark(x, y) != Diagonal(x * 10 / p.width, y * 6 / p.height))
                return false;
    // An unreadable PNG gives an empty picture, for which the loops above check nothing; this
    // makes it fail instead of matching.
    return !p.dark.empty();
}

// Fixture for commands that work on PC files alone. Its one-argument Run would hide the overloads
// of the base class, so these are brought back in by the using declaration; CliCat needs them to
// run against a simulator.
class CliValues : public test::CliTest {
protected:
    // Puts the data in the test's work folder and returns the full path, ready to serve as a
    // command argument.
    std::string Write(const std::string& name, const std::string& data) {
        StringToFile(data, work / name);
        return work / name;
    }
    CliResult Run(std::vector<std::string> args) {
        return CliTest::Run(std::move(args), std::vector<const Qvsim*>{});
    }
    using CliTest::Run;
};

// ---- show ------------------------------------------------------------------------------------

TEST_F(CliValues, ShowGivesEachValueInTheCalculatorsNotation) {
    for (const Fixture& f : Fixtures()) {
        if (f.text.empty())
            continue;
        const std::string file = Write(std::string(f.name) + ".qv", f.data);
        const CliResult r = Run({"show", file});
        EXPECT_EQ(r.status, 0) << f.name << ": " << r.err;
        // Matching the end of the output requires the value to be the last thing printed, on the
        // same line as its label.
        EXPECT_TRUE(r.out.ends_with("\n  value: " + f.text + "\n")) << f.name << ":\n" << r.out;
    }
}

TEST_F(CliValues, ShowPutsTheLinesOfAValueUnderItAndCutsALongOneUnlessFull) {
    NibbleWriter two;
    // The string holds a line break, so its value moves below the label and each line is indented
    // by four spaces.
    const std::string lines = Write("LINES.qv", Str(two, "one\ntwo").Bytes());
    CliResult r = Run({"show", lines});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\n  value:\n    \"one\n    two\"\n")) << r.out;

    // A directory: one entry a line, indented under "value:".
    const auto fixtures = Fixtures();
    // Looked up by name, so the order of the fixtures does not matter here. The result is used
    // without a check and relies on DIR being among them.
    const auto dir = std::find_if(fixtures.begin(), fixtures.end(),
                                  [](const Fixture& f) { return f.name == std::string("DIR"); });
    r = Run({"show", Write("DIR.qv", dir->data)});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t value = r.out.find("\n  value:\n    ");
    ASSERT_NE(value, std::string::npos) << r.out;
    // The line break that ends "value:" is 9 characters into the match. Starting at 10 skips it,
    // so what is found must be a second indented line.
    EXPECT_NE(r.out.find("\n    ", value + 10), std::string::npos) << "one line only:\n" << r.out;
    EXPECT_NE(r.out.find(" A ", value), std::string::npos) << r.out;

    NibbleWriter w;
    // 1000 characters and the two quotes make the 1002 bytes named in the notice about the cut.
    const std::string text(1000, 'A');
    const std::string big = Write("BIG.qv", Str(w, text).Bytes());
    r = Run({"show", big});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(text), std::string::npos) << "not cut";
    EXPECT_NE(r.out.find("\n  value: \"AAAAAAAA"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("...\n  (cut: the value's text has 1002 bytes; --full shows it all)\n"),
              std::string::npos)
        << r.out;
    r = Run({"show", "--full", big});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\n  value: \"" + text + "\"\n")) << r.out;
    EXPECT_EQ(r.out.find("cut"), std::string::npos) << r.out;
}

TEST_F(CliValues, ShowJsonHoldsTheValuesTree) {
    NibbleWriter real, list;
    const std::string x = Write("X.qv", Real(real, 1, "42").Bytes());
    list.Field5(0x02A74);
    Real(list, 0, "1");
    Str(list, "A").Field5(kEnd);
    const std::string l = Write("L.qv", list.Bytes());
    const CliResult r = Run({"show", "--json", x, l});
    EXPECT_EQ(r.status, 0) << r.err;
    // One JSON object per line, in the order of the arguments. The sizes include the 8-byte file
    // header: the real's 21 nibbles fill 11 bytes, making 19, and the list's 5 + 21 + 12 + 5 = 43
    // nibbles fill 22, making 30.
    EXPECT_EQ(r.out,
              "{\"file\": \"" + x +
                  "\", \"family\": \"T1\", \"type\": \"real number\", \"prologue\": "
                  "\"0x02933\", \"size\": 19, \"file_size\": 19, \"walk\": \"Complete\", "
                  "\"value\": {\"type\": \"real number\", \"value\": 42}}\n"
                  "{\"file\": \"" +
                  l +
                  "\", \"family\": \"T1\", \"type\": \"list\", \"prologue\": \"0x02A74\", "
                  "\"size\": 30, \"file_size\": 30, \"walk\": \"Complete\", \"value\": "
                  "{\"type\": \"list\", \"items\": [{\"type\": \"real number\", \"value\": 1}, "
                  "{\"type\": \"string\", \"value\": \"A\"}]}}\n");
}

// A damaged object shows what could be read before the damage, and fails.
TEST_F(CliValues, ShowMarksTheDamageAndFails) {
    NibbleWriter w;
    w.Field5(0x02A74);
    Real(w, 1, "42");
    Str(w, "ABCDEF");
    std::string data = w.Bytes();
    // The list and its contents take 5 + 21 + 22 = 48 nibbles with no padding, so the 4 bytes
    // removed are the characters CDEF. The string's length field still promises six characters,
    // and no end marker was written for the list.
    data.resize(data.size() - 4); // the string and the list cut short
    const std::string file = Write("CUT.qv", data);
    CliResult r = Run({"show", file});
    EXPECT_EQ(r.status, 1);
    // The real before the damage must still be shown, even though the command reports failure.
    EXPECT_NE(r.out.find("\n  value: { 42. "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("CUT.qv: the object is damaged or cut short"), std::string::npos) << r.err;
    // JSON follows the same rule: the items read so far stay in the tree, a damaged item marks the
    // break, and the status is 1.
    r = Run({"show", "--json", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"value\": {\"type\": \"list\", \"items\": [{\"type\": \"real number\", "
                         "\"value\": 42}, "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"type\": \"damaged\""), std::string::npos) << r.out;
}

// ---- show --png ------------------------------------------------------------------------------

TEST_F(CliValues, ShowPngWritesAGraphicsPictureAtItsScale) {
    NibbleWriter pic, tagged;
    const std::string file = Write("PIC.qv", Graphic(pic, 10, 6, Diagonal).Bytes());
    // The tag is written first and Graphic then appends to the same writer, which makes the
    // graphic the tagged object. The picture must come out as if there were no tag.
    tagged.Field5(0x02AFC).Field2(1).Field2('T');
    const std::string inTag = Write("TPIC.qv", Graphic(tagged, 10, 6, Diagonal).Bytes());
    // The options come in a different order in each case, before and after the file, to show that
    // their position does not matter.
    const struct {
        std::vector<std::string> args;
        std::size_t width, height;
    } cases[] = {
        {{"show", "--png", work / "a.png", file}, 10, 6},
        {{"show", file, "--png", work / "b.png", "--scale", "3"}, 30, 18},
        {{"show", "--scale", "16", "--png", work / "c.png", inTag}, 160, 96},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.args);
        // Finds OUT by the shape of the case: index 2 when --png comes first, 3 when the file
        // does, 4 when --scale does. A case with a new order of arguments needs its own index
        // here.
        const std::string& out = c.args[c.args[1] == "--png" ? 2 : c.args[1] == file ? 3 : 4];
        EXPECT_EQ(r.status, 0) << out << ": " << r.err;
        EXPECT_EQ(r.out, out + "\n");
        const Picture p = ReadPng(out);
        EXPECT_EQ(p.width, c.width) << out;
        EXPECT_EQ(p.height, c.height) << out;
        EXPECT_TRUE(IsDiagonal(p)) << out;
    }
}

TEST_F(CliValues, ShowPngRefusesWhatIsNoPictureAndLeavesOutAsItWas) {
    NibbleWriter pic, real;
    const std::string file = Write("PIC.qv", Graphic(pic, 10, 6, Diagonal).Bytes());
    const std::string x = Write("X.qv", Real(real, 1, "42").Bytes());
    const std::string text = Write("notes.txt", "hello\n");
    const std::string out = work / "out.png";
    // Status 1 goes with a file or object that cannot be used, status 2 with a wrong command line.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"show", "--png", out, x}, 1, "X.qv: not a graphic (it holds real number): "},
        {{"show", "--png", out, text}, 1, "notes.txt: not an object file"},
        {{"show", "--png", out, work / "none.qv"}, 1, "none.qv"},
        {{"show", "--png", work / "no/such/folder.png", file}, 1, "no/such/folder.png"},
        {{"show", "--png", out, "--scale", "0", file},
         2,
         "--scale takes a whole number from 1 to 16"},
        {{"show", "--png", out, "--scale", "17", file},
         2,
         "--scale takes a whole number from 1 to 16"},
        {{"show", "--png", out, "--scale", "2x", file},
         2,
         "--scale takes a whole number from 1 to 16"},
        {{"show", "--scale", "2", file}, 2, "--scale goes with --png OUT"},
        {{"show", "--png", out, file, x}, 2, "show --png OUT takes one FILE"},
        {{"show", "--png", out, "--json", file}, 2, "--json and --full do not go with it"},
    };
    for (const auto& c : cases) {
        // Written anew before each case, so that damage done by one case cannot be hidden or
        // blamed on the next.
        StringToFile("the old picture", out);
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(FileToString(out), "the old picture") << c.err;
    }
    // Nothing half-written beside the target either.
    std::set<std::string> names;
    // Lists the whole folder, so a temporary file under an unexpected name is noticed as well.
    for (const auto& e : fs::directory_iterator(work.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"PIC.qv", "X.qv", "notes.txt", "out.png"}));
}

// ---- thumbnail -------------------------------------------------------------------------------

TEST_F(CliValues, ThumbnailOfAGraphicKeepsItsAspectWithinSize) {
    NibbleWriter pic;
    const std::string file = Write("PIC.qv", Graphic(pic, 10, 6, Diagonal).Bytes());
    // A whole factor when the picture fits; the nearest pixels at the largest fitting size
    // when it does not.
    const struct {
        // For 128 the factor is the smaller of 128 / 10 = 12 and 128 / 6 = 21, giving 120 x 72; 25
        // gives factor 2. Size 5 is too small for the graphic, so the width becomes 5 and the
        // height 6 x 5 / 10 = 3. At size 1 the height is kept at one pixel.
        const char* size;
        std::size_t width, height;
    } cases[] = {{"128", 120, 72}, {"10", 10, 6}, {"25", 20, 12}, {"5", 5, 3}, {"1", 1, 1}};
    for (const auto& c : cases) {
        const std::string out = work / (std::string(c.size) + ".png");
        const CliResult r = Run({"thumbnail", file, out, c.size});
        EXPECT_EQ(r.status, 0) << c.size << ": " << r.err;
        const Picture p = ReadPng(out);
        EXPECT_EQ(p.width, c.width) << c.size;
        EXPECT_EQ(p.height, c.height) << c.size;
        EXPECT_TRUE(IsDiagonal(p)) << c.size;
    }
}

// Every other object gets a square picture of its kind: one of its own for each kind, the
// same for objects of one kind.
TEST_F(CliValues, ThumbnailOfAnyOtherObjectIsAPictureOfItsKind) {
    // Maps the pixels of each picture to the fixture that first produced them, so two kinds with
    // the same picture collide on the key.
    std::map<std::vector<bool>, std::string> seen;
    for (const Fixture& f : Fixtures()) {
        // PIC is drawn as its own picture, and NEG is of the same kind as REAL and would collide
        // with it; NEG is checked separately below.
        if (f.name == std::string("PIC") || f.name == std::string("NEG"))
            continue;
        const std::string out = work / (std::string(f.name) + ".png");
        const CliResult r =
            Run({"thumbnail", Write(std::string(f.name) + ".qv", f.data), out, "64"});
        EXPECT_EQ(r.status, 0) << f.name << ": " << r.err;
        const Picture p = ReadPng(out);
        EXPECT_EQ(p.width, 64u) << f.name;
        EXPECT_EQ(p.height, 64u) << f.name;
        // emplace leaves an existing entry alone and returns it, which lets the message name the
        // kind that already has this picture.
        const auto [other, fresh] = seen.emplace(p.dark, f.name);
        EXPECT_TRUE(fresh) << f.name << " looks like " << other->second;
    }
    const auto fixtures = Fixtures();
    const std::string neg = work / "NEG.png";
    ASSERT_EQ(Run({"thumbnail", Write("NEG.qv", fixtures[1].data), neg, "64"}).status, 0);
    // Looking up a picture that is not in the map inserts an empty name, so a mismatch shows as ""
    // against "REAL".
    EXPECT_EQ(seen[ReadPng(neg).dark], "REAL") << "a negative real is a number too";
}

TEST_F(CliValues, ThumbnailRefusesWhatItCannotShowAndLeavesNoFile) {
    NibbleWriter pic;
    const std::string file = Write("PIC.qv", Graphic(pic, 10, 6, Diagonal).Bytes());
    const std::string text = Write("notes.txt", "hello\n");
    const std::string out = work / "out.png";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"thumbnail", text, out, "128"}, 1, "notes.txt: not an object file"},
        {{"thumbnail", work / "none.qv", out, "128"}, 1, "none.qv"},
        {{"thumbnail", file, work / "no/such/out.png", "128"}, 1, "no/such/out.png"},
        {{"thumbnail", file, out, "0"}, 2, "SIZE is a whole number of pixels from 1 to 4096"},
        {{"thumbnail", file, out, "4097"}, 2, "SIZE is a whole number of pixels from 1 to 4096"},
        {{"thumbnail", file, out, "big"}, 2, "SIZE is a whole number of pixels from 1 to 4096"},
        {{"thumbnail", file, out}, 2, "thumbnail needs IN, OUT and SIZE"},
    };
    // Unlike the --png test, no file is put at OUT beforehand: here a refusal must not create one.
    for (const auto& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.err;
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(work.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"PIC.qv", "notes.txt"}));
}

// ---- cat -------------------------------------------------------------------------------------

class CliCat : public CliValues {
protected:
    // Fills a folder tree that the tests hand to the simulator as the calculator's variables:
    // folders become directories, X.qv becomes HOME/X, and %8D in a file name stands for the
    // character with that code. Each object needs its own writer, because the builders append to
    // what is already there.
    CliCat() {
        NibbleWriter x, s, z, pic, big;
        StringToFile(Real(x, 1, "42").Bytes(), tree / "X.qv");
        StringToFile(Graphic(pic, 10, 6, Diagonal).Bytes(), tree / "PIC.qv");
        fs::create_directories(tree / "GAMES");
        StringToFile(Str(s, "hi\nthere").Bytes(), tree / "GAMES/README.qv");
        z.Field5(0x02977);
        RealBody(z, 0, "1");
        StringToFile(RealBody(z, 0, "2").Bytes(), tree / "GAMES/%8DZ.qv"); // →Z
        // A directory too large to read as one object.
        fs::create_directories(tree / "LARGE");
        // 9000 characters make a string of 10 + 18000 nibbles. The directory around it adds 24 for
        // its prologue, attached libraries, offset, link and the name B with its two counts: 18034
        // nibbles, the 9017 bytes quoted by the refusal.
        StringToFile(Str(big, std::string(9000, 'B')).Bytes(), tree / "LARGE/B.qv");
        // The tool's private folder, where a variable read is copied on its way: its own, so
        // that what it leaves there is seen, and none of it mixes with another test's.
        fs::create_directories(work / "run");
        env.push_back("XDG_RUNTIME_DIR=" + (work / "run"));
    }
    // Kept apart from the work folder, so that the search for leftover files there does not come
    // across the fixtures.
    TempFolder tree;
};

TEST_F(CliCat, ShowsAVariablesValueAndLeavesNoFile) {
    Qvsim sim({"--tree", tree.Path()});
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"cat", "X"},
         "HOME/X\n  family: T1\n  type: real number (prologue 0x02933)\n  size: 19 bytes\n"
         "  value: 42.\n"},
        {{"cat", "GAMES/README"},
         "HOME/GAMES/README\n  family: T1\n  type: string (prologue 0x02A2C)\n  size: 21 "
         "bytes\n  value:\n    \"hi\n    there\"\n"},
        {{"cat", "HOME/GAMES/→Z"},
         "HOME/GAMES/→Z\n  family: T1\n  type: complex number (prologue 0x02977)\n  size: 27 "
         "bytes\n  value: (1.,2.)\n"},
        {{"cat", "PIC", "--json"},
         "{\"name\": \"HOME/PIC\", \"family\": \"T1\", \"type\": \"graphic\", \"prologue\": "
         "\"0x02B1E\", \"size\": 30, \"walk\": \"Complete\", \"value\": {\"type\": \"graphic\", "
         "\"width\": 10, \"height\": 6}}\n"},
    };
    // Output is compared as a whole, and the error stream must stay empty even on success.
    for (const auto& c : cases) {
        const CliResult r = Run(c.args, sim);
        EXPECT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "") << c.args[1];
    }
    // A directory of modest size is read as its object: its entries, one a line.
    const CliResult games = Run({"cat", "GAMES"}, sim);
    EXPECT_EQ(games.status, 0) << games.err;
    EXPECT_NE(games.out.find("\n  value:\n    "), std::string::npos) << games.out;
    EXPECT_NE(games.out.find("README"), std::string::npos) << games.out;
    EXPECT_NE(games.out.find("→Z"), std::string::npos) << games.out;
    // Nothing on the PC: no file in the folder it ran in, none left in its private folder.
    std::vector<std::string> left;
    // Goes through the private folder too. Directories are skipped because the run folder made by
    // the constructor is expected to be there.
    for (const auto& e : fs::recursive_directory_iterator(work.Path()))
        if (!e.is_directory())
            left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "files left behind";
}

TEST_F(CliCat, RefusesWhatItCannotShow) {
    Qvsim sim({"--tree", tree.Path()});
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"cat", "NOPE"}, 1, "HOME/NOPE: no such variable or directory"},
        {{"cat", "GAMES/NOPE"}, 1, "HOME/GAMES/NOPE: no such variable or directory"},
        {{"cat", "HOME"}, 1, "HOME is a directory: use ls to see its entries"},
        {{"cat", "LARGE"},
         1,
         "LARGE is a directory of 9017 bytes, too large to read as one object: use ls to see "
         "its entries"},
        {{"cat"}, 2, "cat needs one NAME"},
        {{"cat", "X", "PIC"}, 2, "cat needs one NAME"},
        {{"cat", "X€"}, 1, "'€'"},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.args, sim);
        EXPECT_EQ(r.status, c.status) << c.err;
        // A refusal prints nothing on standard output, so a script reading it cannot mistake part
        // of a message for a value.
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The message alone would not show when the size was checked; the simulator's log does, as it
    // must hold no transfer of LARGE.
    EXPECT_TRUE(sim.LogLines("sent HOME/LARGE").empty()) << "the large directory was read";
}

} // namespace
} // namespace kestrix
