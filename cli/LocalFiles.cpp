/*
 * Cuts an object file down to its object's true size, in place or into another file. FixObjectFile
 * opens the file, has OpenRegular check the open descriptor, reads it whole through ReadCapped and
 * trims the data in memory. Nothing is written until those steps have succeeded, and a refusal is
 * thrown as a KestrixError that starts with the file's name.
 */
#include "LocalFiles.h"

#include "link/server/ObjectFileCheck.h"
#include "link/server/XModemServer.h"
#include "objfile/FixObj.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::cli {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& why) {
    throw KestrixError(file + ": " + why);
}

// Closes the descriptor on every way out, including a throw from Refuse. release gives up
// ownership, for a close whose result must be checked.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens without blocking on a fifo or a device, and accepts only a regular file.
struct stat OpenRegular(const std::string& file, int flags, Fd& fd) {
    // errno is still that of the caller's open, so call this straight after opening.
    if (fd.get() < 0)
        Refuse(file, std::string("cannot open: ") + std::strerror(errno));
    // Asks the open descriptor, not the path, so the answer holds for the very file that is read
    // or cut afterwards.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        Refuse(file, std::string("cannot open: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        Refuse(file, "is a folder, not an object file");
    if (!S_ISREG(st.st_mode))
        Refuse(file, "is not a regular file (a device, fifo or socket is never an object file)");
    // Back to blocking reads and writes now that it is known to be a plain file.
    ::fcntl(fd.get(), F_SETFL, flags);
    return st;
}

// Checks the limit again while reading, because the file may have grown since its size was taken:
// 8389640 bytes pass, one more is refused.
std::string ReadCapped(const std::string& file, int fd) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const long n = ReadFully(fd, buffer, sizeof buffer);
        if (n < 0)
            Refuse(file, std::string("cannot read: ") + std::strerror(errno));
        data.append(buffer, static_cast<size_t>(n));
        if (static_cast<long long>(data.size()) > kLargestObjectFile)
            Refuse(file, "is larger than any object the calculator can hold (" +
                             std::to_string(kLargestObjectFile) + " bytes)");
        // A file of exactly 65536 bytes fills the buffer and needs a second round, which adds
        // nothing.
        if (static_cast<size_t>(n) < sizeof buffer)
            return data; // the end of the file
    }
}

} // namespace

FixResult FixObjectFile(const std::string& file, const std::string& out) {
    Fd in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const struct stat st = OpenRegular(file, O_RDONLY, in);
    if (st.st_size > kLargestObjectFile)
        Refuse(file, "is larger than any object the calculator can hold (" +
                         std::to_string(st.st_size) + " bytes; at most " +
                         std::to_string(kLargestObjectFile) + ")");
    std::string data = ReadCapped(file, in.get());
    if (!std::string_view(data).starts_with(kObjectMagicPrefix))
        Refuse(file, "is not a calculator object file (it does not start with QVQV); left "
                     "unchanged");
    FixResult result{data.size(), data.size()};
    if (!FixObjectSize(data))
        Refuse(file, "cannot find the object's true size (damaged, or cut short); left "
                     "unchanged");
    result.after = data.size();

    struct stat target {};
    // Device and inode are compared, so another path or a link to the same file also counts as in
    // place. An out that does not exist yet makes stat fail and gets a copy.
    const bool inPlace = out.empty() || (::stat(out.c_str(), &target) == 0 &&
                                         target.st_dev == st.st_dev && target.st_ino == st.st_ino);
    // The copy is written even when there was nothing to trim.
    if (!inPlace) {
        StringToFileAtomic(data, out);
        return result;
    }
    // With nothing to cut, the file is never opened for writing, so a read-only one passes too.
    if (result.after == result.before)
        return result;
    // The trimmed object is a prefix of the file: cutting the file keeps everything else about
    // it (mode, owner, hard and symbolic links) and cannot leave it half-written.
    Fd write(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    // The path is opened a second time and may name another file by now; the length found above
    // fits only the file that was read.
    const struct stat again = OpenRegular(file, O_WRONLY, write);
    if (again.st_dev != st.st_dev || again.st_ino != st.st_ino)
        Refuse(file, "was replaced while it was read; left unchanged");
    if (::ftruncate(write.get(), static_cast<off_t>(result.after)) != 0 ||
        ::fsync(write.get()) != 0)
        Refuse(file, std::string("cannot write: ") + std::strerror(errno));
    // Released first, so the destructor does not close the same descriptor number again.
    if (::close(write.release()) != 0)
        Refuse(file, std::string("cannot write: ") + std::strerror(errno));
    return result;
}

} // namespace kestrix::cli
