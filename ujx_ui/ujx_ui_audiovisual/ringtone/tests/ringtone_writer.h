// A writer of ringing-tone bit streams for the decoder's tests: fields most
// significant bit first, commands aligned to the next byte after them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ringtone_test {

class StreamWriter {
public:
    // n bits of v.
    StreamWriter& Bits(unsigned v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ == 0) bytes_.push_back(0);
            if ((v >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | 0x80u >> bit_);
            bit_ = (bit_ + 1) % 8;
        }
        return *this;
    }
    StreamWriter& Align() {
        bit_ = 0;
        return *this;
    }
    // A command block's count; the commands follow.
    StreamWriter& Commands(unsigned count) { return Bits(count, 8); }
    StreamWriter& Unicode() { return Bits(34, 7).Align(); }
    StreamWriter& CancelUnicode() { return Bits(5, 7).Bits(34, 7).Align(); }
    // The sound command with a title of 8-bit (or 16-bit) characters and
    // `patterns` patterns; without a title when `title` is null.
    StreamWriter& Sound(const std::u16string* title, unsigned patterns, bool wide = false) {
        Bits(29, 7).Bits(title ? 1 : 2, 3);
        if (title) {
            Bits(static_cast<unsigned>(title->size()), 4);
            for (char16_t c : *title) Bits(c, wide ? 16 : 8);
        }
        return Bits(patterns, 8);
    }
    // A pattern's head: header id, pattern id, loop value, instruction count.
    StreamWriter& Pattern(unsigned id, unsigned loop, unsigned instructions, unsigned header = 0) {
        return Bits(header, 3).Bits(id, 2).Bits(loop, 4).Bits(instructions, 8);
    }
    StreamWriter& Note(unsigned value, unsigned duration, unsigned specifier) {
        return Bits(1, 3).Bits(value, 4).Bits(duration, 3).Bits(specifier, 2);
    }
    StreamWriter& Scale(unsigned s) { return Bits(2, 3).Bits(s, 2); }
    StreamWriter& Style(unsigned s) { return Bits(3, 3).Bits(s, 2); }
    StreamWriter& Tempo(unsigned t) { return Bits(4, 3).Bits(t, 5); }
    StreamWriter& Volume(unsigned v) { return Bits(5, 3).Bits(v, 4); }
    // Ends the command: the next one starts on a byte.
    StreamWriter& End() { return Align(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int bit_ = 0;
};

}  // namespace ringtone_test
