/*
 * Builds the small object file and the folder snapshot that copy tests compare, both as plain
 * strings.
 */
#include "SmallFiles.h"

#include "support/Utils.h"

namespace kestrix::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] =
            e.is_directory() ? "<dir>" : FileToString(e.path().string());
    return files;
}

std::string Real(unsigned char tag) {
    std::string file("QVQVT1\0\0", 8);
    file += '\x33';
    file += '\x29';
    // The low nibble stays 0 as the last digit of 0x02933 in low-first order: tag 0x12 gives the
    // bytes 0x20 0x12.
    file += static_cast<char>((tag & 0x0F) << 4);
    file += static_cast<char>(tag);
    file += std::string(8, '\0'); // the calculator's copy carries one byte beyond the object
    return file;
}

} // namespace kestrix::test
