// A private folder for the copies the connection makes for its own use (the version variable
// of the identification, a count the calculator stores), removed with everything in it.
#pragma once

#include "support/Errors.h"
#include "support/Utils.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestrix {

class ScratchFolder {
public:
    // Raises KestrixError when the folder cannot be made.
    explicit ScratchFolder(const std::string& tag = "identify") {
        std::string tmpl = TempDir() + tag + "-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            throw KestrixError("Cannot create a temporary folder in " + TempDir());
        path_ = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace kestrix
