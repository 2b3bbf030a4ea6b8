#pragma once

#include "objfile/ScreenDecode.h"

#include <string>

namespace kestrix::cli {

// The screen as the bytes of a 1-bit greyscale PNG file (black = dark pixel).
std::string ScreenToPng(const ScreenImage& image);

} // namespace kestrix::cli
