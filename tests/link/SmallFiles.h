// Small files the tests of copies share: a tagged object file, and a folder's whole contents.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kestrix::test {

// Every file below root, by relative path, with its contents; folders as "<dir>".
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

// A small object file: a 0x02933 real (21 nibbles) in an older-family header, the tag in its
// mantissa so that every copy shows where it came from.
std::string Real(unsigned char tag);

} // namespace kestrix::test
