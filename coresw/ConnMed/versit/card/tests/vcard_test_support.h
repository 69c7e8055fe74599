// Helpers of the vCard tests: UCS-2 texts, a parsed vCard as a PbEntry, an
// entry written as text, and the entry's fields as plain values.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vcard_format.h"

namespace vcard_test {

std::u16string U(const std::string& utf8);       // BMP only
std::string Utf8(const std::u16string& text);
std::u16string FromUcs2(const ucs2_char* text);
// A new phone-memory copy, terminated.
ucs2_char* NewUcs2(const std::u16string& text);

// Phone memory blocks live now (every block set and heap A).
std::uint32_t LiveBlocks();

// The vCard template, made once per program.
int CardSlot();

// Parses `text` (in chunks of `chunk` bytes, 0 for one) and reads it into
// *entry (zeroed first). The parse result of the last call.
int ReadCard(const std::string& text, PbEntry* entry, std::size_t chunk = 0);

struct Number {
    std::u16string number;
    int type;
    int length;
    bool operator==(const Number&) const = default;
};
struct Text {
    std::u16string text;
    int kind;
    bool operator==(const Text&) const = default;
};
void PrintTo(const Number& n, std::ostream* os);
void PrintTo(const Text& t, std::ostream* os);
std::vector<Number> Numbers(const PbEntry& e);
std::vector<Text> Texts(const PbEntry& e);

// An entry with the name, numbers and texts (list order as given).
void Fill(PbEntry* e, const std::u16string& name, const std::vector<Number>& numbers,
          const std::vector<Text>& texts);
// vcard_write into a fresh buffer: the text (empty when not 0).
std::string Write(PbEntry* e, int v30, int qp, int* result = nullptr);

}  // namespace vcard_test
