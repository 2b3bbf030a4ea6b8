/*
 * Collects the file, path and text helpers built on POSIX calls. The file functions work on
 * descriptors, carry on after a read or write interrupted by a signal, and turn failures into a
 * KestrixError with the system's reason; ReadFully instead reports failure through its result.
 * TempDir is the one function that remembers something between calls, namely its fallback folder.
 */
#include "Utils.h"

#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

// Takes the error number as an argument because a close or unlink made before reporting may
// overwrite errno.
[[noreturn]] void RaiseFileError(const std::string& what, const std::string& fileName, int err) {
    throw KestrixError(what + " " + fileName + ": " + std::strerror(err));
}

// Writes all of data to fd, retrying short writes; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            // An interrupted call wrote nothing, so the same data is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

} // namespace

std::string ReplaceAll(std::string_view source, std::string_view find, std::string_view replace) {
    // An empty search text would match at the same position for ever, as the loop advances by its
    // length.
    if (find.empty())
        return std::string(source);
    std::string result;
    result.reserve(source.size());
    size_t from = 0;
    // The search resumes after each match and does not look at inserted text: replacing "aa" by
    // "b" in "aaa" gives "ba".
    for (size_t at; (at = source.find(find, from)) != std::string_view::npos;
         from = at + find.size()) {
        result.append(source.substr(from, at - from));
        result.append(replace);
    }
    result.append(source.substr(from));
    return result;
}

std::string ExeDir() {
    std::error_code ec;
    // This link is how Linux names the running program. If it cannot be read, the current folder
    // is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

namespace {

// Whether path is a real directory of ours that no one else can enter (tightening its mode when
// needed).
bool IsPrivateFolder(const std::string& path) {
    // lstat does not follow a link, so a link to a folder fails the directory test.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // 077 covers the rights of group and others: mode 0755 leaves 055, so the folder is set to
    // 0700.
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

std::string TempDir() {
    std::string base;
    std::string dir;
    // Relative values are ignored. The runtime folder belongs to one user, whereas the other base
    // may be shared, so there the user id becomes part of the name.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        base = runtime;
        dir = base + "/kestrix";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp == '/' ? tmp : "/tmp";
        dir = base + "/kestrix-" + std::to_string(::getuid());
    }
    // An existing folder is the normal case after the first run, so EEXIST is no failure by
    // itself. The error is saved because the check that follows can change errno.
    const bool made = ::mkdir(dir.c_str(), 0700) == 0;
    const int mkdirErr = made ? 0 : errno;
    if (!IsPrivateFolder(dir)) {
        if (!made && mkdirErr != EEXIST)
            RaiseFileError("Cannot create the temporary folder", dir, mkdirErr);
        // Someone else's entry (a folder, a link) stands where ours belongs: it must not lock
        // us out, nor may we use it. A fresh folder with an unpredictable name serves instead,
        // one per process.
        static std::string fallback;
        // The remembered folder is reused only while it lies under the current base and is still
        // private; otherwise a new one is made.
        if (fallback.empty() || fallback.compare(0, base.size() + 1, base + "/") != 0 ||
            !IsPrivateFolder(fallback)) {
            std::string tmpl = base + "/kestrix-" + std::to_string(::getuid()) + "-XXXXXX";
            if (!::mkdtemp(tmpl.data()))
                RaiseFileError("Cannot create a temporary folder in", base, errno);
            fallback = tmpl;
        }
        dir = fallback;
    }
    if (dir.size() > 999)
        throw KestrixError("The temporary folder path is too long: " + dir);
    return dir + "/";
}

void StringToFile(std::string_view data, const std::string& fileName) {
    // An existing file is emptied on opening, so a failed write leaves it incomplete.
    // StringToFileAtomic keeps the old content in that case.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        RaiseFileError("Cannot create file", fileName, errno);
    const int err = WriteAll(fd, data);
    // close can report a write error that was held back until then. The earlier error is preferred
    // when both fail.
    const int closeErr = ::close(fd) != 0 ? errno : 0;
    if (err || closeErr)
        RaiseFileError("Cannot write file", fileName, err ? err : closeErr);
}

// Writes a hidden temporary file in the target's own folder and renames it over the target. It has
// to be the same folder because rename cannot cross file systems.
void StringToFileAtomic(std::string_view data, const std::string& fileName) {
    const std::filesystem::path target(fileName);
    std::string tmpl =
        (target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path()) /
        ("." + target.filename().string() + ".XXXXXX");
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        RaiseFileError("Cannot create file", fileName, errno);
    int err = WriteAll(fd, data);
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    // mkstemp creates 0600; give the file the mode a plain create would have had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    if (!err && ::chmod(tmpl.c_str(), 0666 & ~mask) != 0)
        err = errno;
    if (!err && ::rename(tmpl.c_str(), fileName.c_str()) != 0)
        err = errno;
    // The first error skips the later steps except the close, so the target is still as it was and
    // only the temporary file has to go.
    if (err) {
        ::unlink(tmpl.c_str());
        RaiseFileError("Cannot write file", fileName, err);
    }
}

std::string FileToString(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseFileError("Cannot open file", fileName, errno);
    std::string data;
    char chunk[65536];
    // Reads until the end instead of asking for the size first, so files that report no size or
    // grow meanwhile also work.
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            RaiseFileError("Cannot read file", fileName, err);
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// Accepts a name only if it can stand for a single entry in a folder. A slash would lead into
// another folder, and a NUL would cut the name short in system calls.
bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.front() == '.' || name.front() == '-')
        return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A path ending in a slash gives an empty string.
std::string LastPathComponent(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {
// tolower is defined only for unsigned char values and EOF, so a negative char must be converted
// first.
unsigned char FoldCase(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

// Fewer bytes than asked for means the end of the data came first. An error gives -1 even if some
// bytes had already arrived.
long ReadFully(int fd, char* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

// The numbers are set when the program is built; if one of them is undefined, a placeholder is
// returned.
std::string VersionText() {
#if defined(KESTRIX_VERSION_MAJOR) && defined(KESTRIX_VERSION_MINOR) &&                            \
    defined(KESTRIX_VERSION_BUILD)
    char text[64];
    std::snprintf(text, sizeof text, "Version %d.%d Build %d", KESTRIX_VERSION_MAJOR,
                  KESTRIX_VERSION_MINOR, KESTRIX_VERSION_BUILD);
    return text;
#else
    return "-.-.-.-";
#endif
}

} // namespace kestrix
