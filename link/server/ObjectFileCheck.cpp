#include "link/server/ObjectFileCheck.h"

#include "objfile/FixObj.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

// More than any object a calculator holds (a listing describes at most 0xFFFFFF nibbles) with
// its header and a block of padding: what lies beyond is not read.
constexpr long long kLargestRead = 16LL * 1024 * 1024;

} // namespace

std::string DamagedObjectFileProblem(const std::string& pcFile) {
    // As ReadFileHeader: a fifo without a writer cannot hang us, and only a regular file is read.
    const int fd = ::open(pcFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // The header says whether the file claims to be an object file; only then is the rest read.
    const auto size = static_cast<size_t>(std::min<long long>(st.st_size, kLargestRead));
    std::string data(std::min(size, kObjectHeaderSize), '\0');
    long got = ReadFully(fd, data.data(), data.size());
    if (got >= 0 && ClaimsObjectFile(data.substr(0, static_cast<size_t>(got))) &&
        static_cast<size_t>(got) < size) {
        data.resize(size);
        const long rest = ReadFully(fd, data.data() + got, size - static_cast<size_t>(got));
        got = rest < 0 ? rest : got + rest;
    }
    ::close(fd);
    if (got < 0)
        return {};
    data.resize(static_cast<size_t>(got));
    std::string problem = ObjectFileDamage(data);
    if (!problem.empty() && data.size() == static_cast<size_t>(kLargestRead) &&
        st.st_size > kLargestRead && WalkObjectFile(data).status == WalkStatus::Truncated)
        problem = "the object file is damaged: its object does not end within the first " +
                  std::to_string(kLargestRead / (1024 * 1024)) +
                  " MiB of the file, more than any calculator object holds";
    return problem;
}

void RefuseDamagedObjectFile(const std::string& pcFile) {
    const std::string problem = DamagedObjectFileProblem(pcFile);
    if (!problem.empty())
        throw KestrixError(pcFile + ": not sent: " + problem);
}

} // namespace kestrix
