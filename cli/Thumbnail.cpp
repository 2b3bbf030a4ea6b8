// `thumbnail IN OUT SIZE`: the picture a file manager shows for an object file.
#include "Reports.h"

#include "Jobs.h"
#include "Png.h"

#include "objfile/FixObj.h"
#include "objfile/ObjectValue.h"
#include "support/Utils.h"

#include <algorithm>
#include <array>

namespace kestrix::cli {
namespace {

// The signs a thumbnail can show when there is no picture to draw. The values are indexes into
// kPictograms, so both must keep the same order: a new kind needs its pictogram at the same
// position. Count has to stay last, since it sets the length of that table; a table with too few
// entries would still compile and leave null rows for PictogramOf to read.
enum class Kind {
    Number,
    Complex,
    String,
    List,
    Array,
    Program,
    Algebraic,
    Unit,
    Name,
    Binary,
    Tagged,
    Directory,
    // Stands for every type without a sign of its own, and its pictogram must remain the last one
    // in the table.
    Other,
    Count,
};

// Both the number of rows and the length of each row. The compiler checks neither the length of a
// row string nor that all rows are given, and PictogramOf reads exactly this many characters from
// each.
constexpr std::size_t kPictogramSide = 16;
using Pictogram = std::array<const char*, kPictogramSide>;

// A card with the kind's sign in the calculator's notation ("1.2", "(,)", "{ }", ...), and a
// folder for a directory; '#' is a dark pixel.
// clang-format off
constexpr std::array<Pictogram, static_cast<std::size_t>(Kind::Count)> kPictograms = {{
    // Number
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#...#......##..#",
        "#..##........#.#",
        "#...#.......#..#",
        "#...#......#...#",
        "#..###..#..###.#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Complex
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#....#.....#...#",
        "#...#.......#..#",
        "#...#.......#..#",
        "#...#...#...#..#",
        "#....#.#...#...#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // String
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..#.#..#..#.#.#",
        "#..#.#.#.#.#.#.#",
        "#......###.....#",
        "#......#.#.....#",
        "#......#.#.....#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // List
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#...##.....##..#",
        "#...#.......#..#",
        "#..#.........#.#",
        "#...#.......#..#",
        "#...##.....##..#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Array
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..##.......##.#",
        "#..#.........#.#",
        "#..#.........#.#",
        "#..#.........#.#",
        "#..##.......##.#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Program
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#......#.#.....#",
        "#.....#...#....#",
        "#....#.....#...#",
        "#.....#...#....#",
        "#......#.#.....#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Algebraic
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#...#..#.#..#..#",
        "#...#..#.#..#..#",
        "#.......#......#",
        "#......#.#.....#",
        "#......#.#.....#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Unit
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#........##....#",
        "#........###...#",
        "#........#.#...#",
        "#....###.#.#...#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Name
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#......#.#.....#",
        "#......###.....#",
        "#......###.....#",
        "#......###.....#",
        "#......#.#.....#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Binary
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#....#.#.#.....#",
        "#....###.#.....#",
        "#....#.#.##....#",
        "#....###.#.#...#",
        "#....#.#.#.#...#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Tagged
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#......###.....#",
        "#...#...#...#..#",
        "#.......#......#",
        "#...#...#...#..#",
        "#.......#......#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
    // Directory
    {
        "................",
        "................",
        "..#####.........",
        ".#.....#........",
        ".#......#######.",
        ".#............#.",
        ".##############.",
        ".#............#.",
        ".#............#.",
        ".#............#.",
        ".#............#.",
        ".#............#.",
        ".#............#.",
        ".#............#.",
        ".##############.",
        "................",
    },
    // Other
    {
        "################",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#......##......#",
        "#........#.....#",
        "#.......#......#",
        "#..............#",
        "#.......#......#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "################",
    },
}};
// clang-format on

Kind KindOf(ValueType type) {
    // Many value types share a sign, for instance the three number types. There is no default
    // label, so a compiler that warns about unhandled enumerators points here when ValueType
    // grows; until it is listed, a new type falls through to Other.
    switch (type) {
    case ValueType::Real:
    case ValueType::LongReal:
    case ValueType::Integer:
        return Kind::Number;
    case ValueType::Complex:
        return Kind::Complex;
    case ValueType::String:
    case ValueType::Character:
        return Kind::String;
    case ValueType::List:
        return Kind::List;
    case ValueType::Array:
    case ValueType::Matrix:
        return Kind::Array;
    case ValueType::Program:
        return Kind::Program;
    case ValueType::Algebraic:
        return Kind::Algebraic;
    case ValueType::Unit:
        return Kind::Unit;
    case ValueType::GlobalName:
    case ValueType::LocalName:
    case ValueType::LibraryName:
        return Kind::Name;
    case ValueType::BinaryInteger:
    case ValueType::SystemBinary:
        return Kind::Binary;
    // Only the outermost type counts: a tagged real number shows the tag's sign, not the number's.
    // A tagged graphic with usable pixels does not come this far, because GraphicOf looks through
    // the tags first.
    case ValueType::Tagged:
        return Kind::Tagged;
    case ValueType::Directory:
        return Kind::Directory;
    // A graphic gets here only when GraphicOf found no usable pixels in it. It then shares the
    // question mark with built-in, opaque and damaged objects.
    case ValueType::Graphic:
    case ValueType::BuiltIn:
    case ValueType::Opaque:
    case ValueType::Damaged:
        break;
    }
    return Kind::Other;
}

Bitmap PictogramOf(Kind kind) {
    // kind must be one of the real kinds; Count would index one past the end of the table.
    const Pictogram& rows = kPictograms[static_cast<std::size_t>(kind)];
    // Starts from an empty picture, so only the dark pixels have to be set. The string index is
    // the column and the row number runs downwards, which is why the table reads like the finished
    // picture.
    Bitmap picture = Bitmap::Blank(kPictogramSide, kPictogramSide);
    for (std::size_t y = 0; y < kPictogramSide; ++y)
        for (std::size_t x = 0; x < kPictogramSide; ++x)
            if (rows[y][x] == '#')
                picture.SetDark(x, y);
    return picture;
}

// The graphic at most size x size: a whole factor when it fits, else the nearest pixels of the
// largest picture of the same aspect that fits.
Bitmap Fitted(const Bitmap& picture, std::size_t size) {
    // The longer side decides the scale for both directions, which keeps the aspect. It must not
    // be 0, as it is a divisor below; GraphicOf guarantees that by refusing graphics without width
    // or height.
    const std::size_t side = std::max(picture.width, picture.height);
    if (side <= size) {
        // Rounded down, so the result can stay smaller than size. A 131x64 graphic becomes 393x192
        // for size 512 (factor 3) and keeps its own size for 256 (factor 1). Whole factors make
        // every source pixel the same size.
        const std::size_t factor = size / side;
        return factor == 1 ? picture
                           : Resized(picture, picture.width * factor, picture.height * factor);
    }
    auto scaled = [&](std::size_t length) {
        // Adding half the divisor rounds to the nearest pixel: 131x80 at size 100 gives 13165 /
        // 131 = 100 wide and 8065 / 131 = 61 high. The lower limit of 1 keeps a very flat picture
        // from vanishing: for 200x1 at size 64 the height would come out as 164 / 200 = 0.
        return std::max<std::size_t>(1, (length * size + side / 2) / side);
    };
    return Resized(picture, scaled(picture.width), scaled(picture.height));
}

} // namespace

void WriteThumbnail(const std::string& in, const std::string& out, std::size_t size) {
    // Runs from the file's bytes through the decoded value to one Bitmap, which is either the
    // object's own graphic or a sign for its type. Each step can throw, and out is written last,
    // so a failure before that leaves an earlier thumbnail in place.
    const std::string data = FileToString(in);
    // An unknown header is an error, not a question mark; the sign for Other is kept for files
    // that are recognised as objects.
    if (FamilyOfObject(data).empty())
        throw Failed(in + ": not an object file (it does not start with QVQVT1 or QVQVT2); " + out +
                     " not written");
    // Damage is not checked here: a file that is cut short still gets a thumbnail from whatever
    // type the decoder reports. The value must stay alive until the picture is built, because
    // GraphicOf returns a pointer into it.
    const ObjectValue value = DecodeObjectFile(data);
    Bitmap picture;
    // A graphic keeps its aspect and may come out smaller than asked, while a pictogram is square
    // and is always stretched to exactly size x size.
    if (const ObjectValue* graphic = GraphicOf(value))
        picture = Fitted(Bitmap{graphic->width, graphic->height, graphic->pixels}, size);
    else
        picture = Resized(PictogramOf(KindOf(value.type)), size, size);
    StringToFileAtomic(BitmapToPng(picture), out);
}

} // namespace kestrix::cli
