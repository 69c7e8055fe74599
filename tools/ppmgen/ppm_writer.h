// Writing language packs: the container (header, sections with checksums,
// chunks, the end section) and the text records the phone's text functions
// read, in each of their storage forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ppmgen {

using Bytes = std::vector<std::uint8_t>;
using CodeTable = std::array<std::uint16_t, 256>;

constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d));
}

constexpr std::uint32_t kMagic = 0x50504D56u;
constexpr std::size_t kMaxPackSize = 720895;

void put_u32(Bytes& out, std::uint32_t v);
void put_u16(Bytes& out, std::uint16_t v);
std::uint32_t get_u32(const std::uint8_t* p);

class PackWriter {
public:
    PackWriter(const std::string& version, const std::string& variant);
    // Sections hold the chunks added until the next begin or finish.
    void begin_section(std::uint32_t id, const std::string& name);
    // A chunk from its tag and data (the header is written here).
    void add_chunk(std::uint32_t tag, const Bytes& data);
    // A chunk already holding its 8-byte header.
    void add_raw_chunk(const Bytes& chunk);
    // Closes the open section, appends the end section and returns the pack.
    Bytes finish();

private:
    void close_section();
    Bytes pack_;
    std::size_t section_ = 0;
    bool open_ = false;
};

// Storage forms of a text record.
enum class Storage { Bytes8, Units16, Utf8 };

struct TextRecordOptions {
    Storage storage = Storage::Units16;
    int compression = 0;       // 0 none, 1 byte pairs with literal bytes, 2 pairs over units
    std::uint8_t group_size = 0;
    bool long_count = true;    // 3256 texts instead of 3062 (language records)
};

constexpr std::uint32_t kCommonLanguage = 53;
constexpr std::size_t kCommonCount = 176;
constexpr std::size_t kShortCount = 3062;
constexpr std::size_t kLongCount = 3256;

// The text record of `language` as a whole chunk (tag = language). `texts`
// holds the texts by index (missing ones are empty); the record holds 176
// texts for the common table, else 3062 or 3256. 8-bit storage maps the
// characters through `code_table`. Throws std::runtime_error when a text
// cannot be stored (too long, or a character without an 8-bit code).
Bytes text_record(std::uint32_t language, const std::vector<std::u16string>& texts,
                  const TextRecordOptions& options, const CodeTable& code_table);

// The code table chunk's data: 8 reserved bytes, then the 256 characters.
Bytes code_table_chunk_data(const CodeTable& table);

// The code table of the packs we write: Latin-1, with the euro sign at 0x80.
CodeTable default_code_table();

std::u16string utf16(const std::string& ascii);

}  // namespace ppmgen
