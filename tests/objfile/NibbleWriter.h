// Builds calculator object files nibble by nibble for tests and benchmarks, so that fixtures
// read like the object they hold instead of opaque bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix::testing {

class NibbleWriter {
public:
    // Starts a file with the 8-byte header: the magic, then two bytes the walk ignores.
    explicit NibbleWriter(std::string_view magic = "QVQVT1") {
        std::string header(magic);
        header.resize(8, '-');
        for (unsigned char byte : header) {
            Nibble(byte & 0x0Fu);
            Nibble(byte >> 4);
        }
    }

    // The position the next nibble goes to, counted from the start of the file.
    std::size_t Position() const { return nibbles_.size(); }

    NibbleWriter& Nibble(unsigned value) {
        nibbles_.push_back(static_cast<std::uint8_t>(value & 0x0Fu));
        return *this;
    }

    // count copies of one nibble: an object body whose content the walk must not care about.
    NibbleWriter& Fill(std::size_t count, unsigned value = 0xE) {
        nibbles_.insert(nibbles_.end(), count, static_cast<std::uint8_t>(value & 0x0Fu));
        return *this;
    }

    // A 5-nibble field, least significant nibble first (prologues, lengths, offsets).
    NibbleWriter& Field5(std::uint32_t value) {
        for (int i = 0; i < 5; ++i) {
            Nibble(value >> (4 * i));
        }
        return *this;
    }

    NibbleWriter& Field2(unsigned value) { return Nibble(value).Nibble(value >> 4); }

    // An object of a fixed size: the prologue and size - 5 body nibbles.
    NibbleWriter& Fixed(std::uint32_t prologue, std::size_t size) {
        return Field5(prologue).Fill(size - 5);
    }

    // Prologue, then a length field counting itself and a body of length - 5 nibbles.
    NibbleWriter& WithLength(std::uint32_t prologue, std::uint32_t length) {
        Field5(prologue).Field5(length);
        return Fill(length >= 5 ? length - 5 : 0);
    }

    // A length-prefixed block without prologue (length counts its own five nibbles).
    NibbleWriter& Block(std::uint32_t length) { return Field5(length).Fill(length - 5); }

    // Prologue, a character count, and two nibbles per character.
    NibbleWriter& Named(std::uint32_t prologue, unsigned characters) {
        return Field5(prologue).Field2(characters).Fill(2 * std::size_t{characters}, 0x4);
    }

    // The bytes, low nibble first; an odd count leaves the last high nibble 0.
    std::string Bytes() const {
        std::string bytes((nibbles_.size() + 1) / 2, '\0');
        for (std::size_t k = 0; k < nibbles_.size(); ++k) {
            auto& byte = bytes[k / 2];
            byte = static_cast<char>(static_cast<unsigned char>(byte) |
                                     (nibbles_[k] << (k % 2 == 0 ? 0 : 4)));
        }
        return bytes;
    }

private:
    std::vector<std::uint8_t> nibbles_;
};

} // namespace kestrix::testing
