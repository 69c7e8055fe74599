// One input of the card tables' fuzzing (wimi_tab_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Byte 0 chooses how the card answers (bit 0: the PIN probe's 9000 in place
// of 63C3; bit 1: no file size in the SELECT answers; bit 2: the
// initialisation over the reader scan rather than the open of one reader);
// byte 1 names a command (counted from 1) whose answer is the status word of
// bytes 2 and 3 instead. Then the card's files in the order token
// information, object directory, authentication objects, private keys,
// certificates, trusted certificates, data objects, records: each a 16-bit
// length and that many bytes; a missing or empty one is the default file of
// a small valid token. The card answers every command at once; the
// initialisation runs to its end. No field is written past its table, the
// counts stay within the tables, everything is freed; aborts on a broken
// rule; returns 0.
int wimi_tab_fuzz_one(const std::uint8_t* data, std::size_t size);

// The default files, in the input's order, and an input that carries them.
std::vector<std::vector<std::uint8_t>> wimi_tab_fuzz_default_files();
std::vector<std::uint8_t> wimi_tab_fuzz_input(std::uint8_t flags, const std::vector<std::vector<std::uint8_t>>& files);

// What the last input's initialisation left in the tables.
struct WimiTabFuzzResult {
    std::uint8_t apps, pins, keys, certs, result;
};
WimiTabFuzzResult wimi_tab_fuzz_last();
