// The licence Kestrix is published under, as its programs state it: the About box, and the
// --version of kestrix-cli and qvsim (after their name and version, as GNU tools print it).
#pragma once

namespace kestrix {

inline constexpr const char* kCopyrightLine = "Copyright (C) 2026 Tarvell";
inline constexpr const char* kLicenceUrl = "https://gnu.org/licenses/gpl.html";
// The lines that follow the program's name and version.
inline constexpr const char* kVersionNotice =
    "Copyright (C) 2026 Tarvell\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

} // namespace kestrix
