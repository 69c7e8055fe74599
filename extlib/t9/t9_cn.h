// The predictive engine's Chinese database: the pinyin spelling and the
// stroke codes of Chinese characters, used by the phonebook's Chinese name
// orders.
//
// Database chunk (little-endian; the language pack's 'L','D','B',0 chunk of
// language 22 or 23):
//   0   u32 magic T9CN_MAGIC (differs from the word database's, so that the
//       predictive input's request 1 refuses this chunk)
//   4   u16 language (22 or 23)
//   6   u16 character count N
//   8   69 x u32 table offsets from the chunk data's start, 0 for none:
//       table 0  N entries {u16 character, u16 spelling offset, u16 stroke
//                offset}, sorted by character
//       table 1  the spellings: zero-terminated letters 'a' to 'z' (1 to 15),
//                at the spelling offsets from the table's start
//       table 2  the strokes: {u8 count 1 to 20, count codes 1 to 5}, at the
//                stroke offsets from the table's start
//       tables 0 to 2 in this order; each ends where the next begins, the
//       last at the chunk's end; the other 66 offsets are 0
//
// The user of the database copies the first T9CN_HEADER_SIZE bytes into the
// context, turns the non-zero offsets into addresses (`tables`), sets `data`
// and `size` to the chunk data and opens it with request 1.
//
// Stroke codes: 1 horizontal (U+4E00), 2 vertical (U+4E28), 3 left-falling
// (U+4E3F), 4 dot (U+4E36), 5 turning (U+4E5B).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t T9CN_MAGIC = 0x31434E54u;  // "TNC1"
constexpr std::size_t T9CN_TABLE_COUNT = 69;
constexpr std::size_t T9CN_HEADER_SIZE = 8 + 4 * T9CN_TABLE_COUNT;  // 284
constexpr std::size_t T9CN_MAX_STROKES = 20;
constexpr std::size_t T9CN_MAX_SPELLING = 15;
constexpr std::size_t T9CN_ENTRY_SIZE = 6;

// Query modes (request 5's values).
constexpr std::uint16_t T9CN_MODE_STROKES = 0x40;
constexpr std::uint16_t T9CN_MODE_PINYIN = 0x41;

// Requests.
enum : std::uint16_t {
    T9CN_REQ_OPEN = 1,  // checks the database; 0 when it is usable
    T9CN_REQ_MODE = 5,  // value T9CN_MODE_STROKES or T9CN_MODE_PINYIN
};

struct T9ChineseContext {
    std::uint8_t header[T9CN_HEADER_SIZE];          // the chunk's first bytes
    const std::uint8_t* tables[T9CN_TABLE_COUNT];  // the offsets made addresses
    const std::uint8_t* data;                       // the chunk data
    std::uint32_t size;                             // its bytes
    std::uint16_t language;                         // after a successful open
    std::uint16_t mode;
    std::uint16_t count;  // characters
    bool open;
    // The answer of the last successful query.
    std::uint16_t stroke_count;
    std::uint16_t strokes[T9CN_MAX_STROKES];
    char spelling[T9CN_MAX_SPELLING + 1];
};

// Requests 1 and 5: 0 (T9_OK) done, 1 (T9_FAILED) a database that is
// missing or damaged, 2 (T9_BAD_REQUEST) an unknown request or value, 11
// (T9_NOT_STARTED) request 5 before a successful open.
std::uint16_t t9_cn_request(T9ChineseContext* context, std::uint16_t code, std::uint16_t value);

// Looks `character` up in `mode`: 0 with the answer in the context's stroke
// buffer (strokes) or spelling buffer (pinyin); non-zero when the database
// does not know the character, the mode is unknown or the database is not
// open.
std::uint16_t t9_cn_query(T9ChineseContext* context, std::uint16_t mode, char16_t character);

// Writing databases (the language pack generator and the tests).
struct T9ChineseEntry {
    char16_t character;
    std::string spelling;               // letters 'a' to 'z'
    std::vector<std::uint8_t> strokes;  // codes 1 to 5
};
// The chunk data of `entries` (any order) for `language`.
std::vector<std::uint8_t> t9_cn_build_database(std::vector<T9ChineseEntry> entries, std::uint16_t language);
