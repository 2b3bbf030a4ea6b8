/*
 * Checks the general helpers for replacing text, reading and writing files, finding a private
 * temporary folder, comparing names and raising errors. Plain functions are mostly run over tables
 * of inputs and results. The file tests share a fixture that makes a scratch folder before each
 * test and deletes it afterwards. The temporary folder test also changes XDG_RUNTIME_DIR, which
 * belongs to the whole process, and its steps build on one another, so their order matters.
 */
#include "support/Errors.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

struct ReplaceCase {
    std::string source, find, replace, expected;
};

TEST(ReplaceAll, Table) {
    const ReplaceCase cases[] = {
        {"a\\\\b", "\\\\", "\\", "a\\b"},
        {"\\\\\\", "\\\\", "\\", "\\\\"}, // three backslashes: one pair replaced, no rescan
        {"aaaa", "aa", "a", "aa"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"x.y.z", ".", " ", "x y z"},
        {"ab", "b", "bb", "abb"}, // replaced text is not searched again
        {std::string("a\0b", 3), std::string("\0", 1), "-", "a-b"},
    };
    // An empty search text leaves the source unchanged. In aaaa the two pairs each become a,
    // giving aa, which is not searched again and so does not shrink to a.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.source, c.find, c.replace), c.expected) << c.source;
}

class Files : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process reuse the path, so each must leave it removed.
        dir = fs::temp_directory_path() / ("kestrix-utils-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    // remove_all deletes a symbolic link itself and not its target, which matters because the
    // temporary folder test can leave a link to /tmp in here.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Files, RoundTripOfBinaryData) {
    std::string data;
    // 70000 bytes run through every byte value many times, including NUL and line ends, and go
    // past 64 KB.
    for (int i = 0; i < 70000; ++i)
        data += static_cast<char>(i % 256);
    const std::string path = (dir / "bin").string();
    StringToFile(data, path);
    EXPECT_EQ(FileToString(path), data);
    StringToFile("", path); // empties an existing file
    EXPECT_EQ(FileToString(path), "");
}

TEST_F(Files, FailuresNameTheFile) {
    const std::string missing = (dir / "none" / "x").string();
    try {
        FileToString(missing);
        FAIL();
    } catch (const KestrixError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    EXPECT_THROW(StringToFile("x", missing), KestrixError);
    EXPECT_THROW(StringToFileAtomic("x", missing), KestrixError);
}

TEST_F(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    const std::string path = (dir / "target").string();
    StringToFile("old contents", path);
    StringToFileAtomic("new", path);
    EXPECT_EQ(FileToString(path), "new");
    // Only the target may remain: a temporary left beside it would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(Files, TempDirIsPrivateAndAForeignEntryCannotBlockIt) {
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const std::string temp = TempDir();
    EXPECT_EQ(temp, (dir / "kestrix").string() + "/");
    struct stat st {};
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A symbolic link planted in its place is not followed, and another user's folder is not
    // used: a fresh private folder serves instead, the same one on every call.
    fs::remove(dir / "kestrix");
    fs::create_directory_symlink("/tmp", dir / "kestrix");
    const std::string fallback = TempDir();
    EXPECT_NE(fallback, temp);
    // With position 0, rfind matches at the very start or not at all, so this is a prefix test.
    EXPECT_EQ(fallback.rfind(dir.string() + "/kestrix-", 0), 0u) << fallback;
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TempDir(), fallback);
    if (::getuid() == 0) {
        // The link has to go first, or its name would still be taken when the real folder is made.
        // Giving that folder to another user needs root, hence the condition.
        fs::remove(dir / "kestrix");
        fs::create_directory(dir / "kestrix");
        ASSERT_EQ(::chown((dir / "kestrix").c_str(), 65534, 65534), 0);
        EXPECT_EQ(TempDir(), fallback);
    }
    // Nowhere to make a folder at all: a clear error.
    ::setenv("XDG_RUNTIME_DIR", (dir / "missing").c_str(), 1);
    EXPECT_THROW(TempDir(), KestrixError);
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(PathAndCase, Table) {
    EXPECT_EQ(LastPathComponent("/dev/ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(LastPathComponent("NAME.qv"), "NAME.qv");
    EXPECT_EQ(LastPathComponent("dir/"), "");
    // Case is folded but digits are not read as numbers: COM10 sorts before com2 because 1 comes
    // before 2. A name that begins another sorts first, as ab before abc.
    const struct {
        std::string a, b;
        bool equal, less;
    } cases[] = {
        {"auto", "AUTO", true, false},   {"COM10", "com2", false, true},
        {"com2", "COM10", false, false}, {"ab", "abc", false, true},
        {"\xE9", "\xC9", false, false}, // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(LessIgnoringCase(c.a, c.b), c.less) << c.a << " " << c.b;
    }
}

// A pipe hands its bytes over in pieces; ReadFully gathers them up to the size asked for, and
// stops early only at the end of the data.
TEST(ReadFully, GathersPiecesUntilTheSizeOrTheEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (const char* piece : {"ab", "cd", "ef"}) {
            EXPECT_EQ(::write(fds[1], piece, 2), 2);
            // The pause makes the pieces arrive apart, so the first call has to join ab and cd to
            // fill its four bytes.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fds[1]);
    });
    std::string buffer(4, '\0');
    EXPECT_EQ(ReadFully(fds[0], buffer.data(), buffer.size()), 4);
    EXPECT_EQ(buffer, "abcd");
    // Only ef is left, and the writer's close marks the end, so the result is 2. The rest of the
    // buffer still holds cd, which is why two characters are compared.
    EXPECT_EQ(ReadFully(fds[0], buffer.data(), buffer.size()), 2);
    EXPECT_EQ(buffer.substr(0, 2), "ef");
    // A std::thread destroyed while still joinable ends the program, so the join is required.
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(ReadFully(-1, buffer.data(), buffer.size()), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(IsSafeFileName, Table) {
    const std::pair<std::string, bool> cases[] = {
        {"GAME", true},     {"$$$t", true},
        {"a b", true},      {"", false},
        {".", false},       {"..", false},
        {".hidden", false}, {"-rf", false},
        {"a/b", false},     {std::string("a\0b", 3), false},
        {"x..y", true},
    };
    // Dots are refused at the start, not inside, so x..y passes while .hidden does not.
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(IsSafeFileName(name), safe) << name;
}

TEST(Errors, RaiseErrorWrapsTheText) {
    try {
        RaiseError("Unable to open file x 2");
        FAIL();
    } catch (const KestrixError& e) {
        EXPECT_STREQ(e.what(), "Error (Unable to open file x 2)");
    }
}

TEST(VersionText, HasTheFixedForm) {
    const std::string v = VersionText();
    int a = -1, b = -1, c = -1;
    // sscanf returns how many numbers it converted, so 3 means that the fixed words between them
    // matched too.
    EXPECT_EQ(std::sscanf(v.c_str(), "Version %d.%d Build %d", &a, &b, &c), 3) << v;
}

} // namespace
} // namespace kestrix
