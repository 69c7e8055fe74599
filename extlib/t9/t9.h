// The predictive text engine: one request entry over a field record the
// input method shares with it, a word database read through a callback and
// a store of learnt words kept by the caller.
//
// Database (read through the read callback from offset 0, little-endian):
//   0  u32 magic T9_DB_MAGIC
//   4  u32 engine language
//   8  u32 word count N (at most T9_DB_MAX_WORDS)
//  12  u32 length L of the word area (at most 65535)
//  16  N x u16 the word index: offsets into the word area, ordered by the
//      words' key sequences (shorter first where one is the start of the
//      other) and, among equal sequences, by offset
//  16 + 2N  the word area: words of u8 length (1 to 32) and that many
//      letters 'a' to 'z', best ranked first
// Request 1 checks every offset, length and letter and the index order.
#pragma once

#include <cstddef>
#include <cstdint>

struct T9EngineField;

// Reads `length` bytes of the database at `offset` into `destination`;
// returns the bytes copied.
using T9ReadDatabase = std::uint32_t (*)(T9EngineField* field, std::uint32_t offset, void* destination,
                                         std::uint32_t length);

// Events the engine reports.
enum : std::uint16_t {
    T9_EVENT_INITIALISED = 1,  // request 1 succeeded
    T9_EVENT_WORD_LEARNT = 2,  // request 16/30 stored a new word
};
struct T9EngineEvent {
    std::uint16_t code;
    std::uint16_t unused;
    T9EngineField* field;
};
using T9EventCallback = std::uint16_t (*)(const T9EngineEvent* event);

constexpr std::size_t T9_WORD_PLACES = 33;  // 32 letters and a spare place
constexpr std::uint32_t T9_MAX_LETTERS = 32;
constexpr std::size_t T9_WORK_AREA_SIZE = 344;
constexpr std::size_t T9_USER_STORE_SIZE = 2048;

// The learnt words: bytes 0-1 the store size, bytes 4-5 the change counter;
// from byte 8 the words, oldest first, each a u8 length (1 to 32) and that
// many UCS-2 letters (low byte first); a length of 0 ends them.
struct T9UserWordStore {
    std::uint8_t bytes[T9_USER_STORE_SIZE];
};

struct T9EngineField {
    char16_t* word;       // 33 places: the current candidate
    char16_t* word_data;  // 33 places: the key of each letter
    std::uint32_t capacity;
    std::uint32_t length;
    std::uint32_t position;
    std::uint32_t keys;
    std::uint32_t candidate;  // from 1
    std::uint32_t language;
    std::uint8_t engine_a[4];
    std::uint32_t candidates_a;  // candidates from the learnt words (punctuation: all)
    std::uint32_t candidates_b;  // candidates from the database
    std::uint8_t engine_b[4];
    T9UserWordStore* learnt;
    std::uint32_t shift;  // T9_SHIFT_* flags; low four bits 4: lower case
    std::uint8_t engine_c[8];
    std::uint8_t* work;  // T9_WORK_AREA_SIZE bytes
    std::uint8_t engine_d[8];
    T9EventCallback event;  // null: the registered default
    T9ReadDatabase read;    // null: the registered default
};

constexpr std::uint32_t T9_SHIFT_INITIAL = 1;
constexpr std::uint32_t T9_SHIFT_UPPER = 2;
constexpr std::uint32_t T9_SHIFT_LOWER = 4;

struct T9EngineRequest {
    std::uint16_t code;
    std::uint8_t unused[2];
    std::uint16_t parameter;
    std::uint16_t more;
    std::uint32_t words[2];
};

// Request codes and parameters.
enum : std::uint16_t {
    T9_REQ_INIT = 1,
    T9_REQ_SHUTDOWN = 2,
    T9_REQ_KEY = 3,     // 0 to 9 a key, 17 next, 18 previous, 20 remove the last key
    T9_REQ_CASE = 5,    // 1 word end, 7/8 initial capital on/off, 9/10 upper case on/off
    T9_REQ_SELECT = 7,  // 17 select the current word, 1 start the punctuation
    T9_REQ_TAKE = 16,   // 30 take (and learn) the word written into the field
};
enum : std::uint16_t {
    T9_KEY_NEXT = 17,
    T9_KEY_PREVIOUS = 18,
    T9_KEY_BACK = 20,
    T9_CASE_WORD_END = 1,
    T9_CASE_INITIAL_ON = 7,
    T9_CASE_INITIAL_OFF = 8,
    T9_CASE_UPPER_ON = 9,
    T9_CASE_UPPER_OFF = 10,
    T9_SELECT_CURRENT = 17,
    T9_SELECT_PUNCTUATION = 1,
    T9_TAKE_WORD = 30,
};

// Status values.
enum : std::uint16_t {
    T9_OK = 0,
    T9_FAILED = 1,        // request 1: no database or a damaged one
    T9_BAD_REQUEST = 2,
    T9_NO_MATCH = 6,      // no word fits; the field is unchanged
    T9_NOTHING = 7,       // nothing to select
    T9_NOT_STARTED = 11,  // a request before a successful request 1
};

constexpr std::uint32_t T9_DB_MAGIC = 0x31573954u;  // "T9W1"
constexpr std::size_t T9_DB_HEADER_SIZE = 16;
constexpr std::uint32_t T9_DB_MAX_WORDS = 32767;
constexpr std::uint32_t T9_PUNCTUATION_COUNT = 8;

std::uint16_t t9_engine_request(T9EngineField* field, const T9EngineRequest* request);

// The callbacks used where the field's are null; the input method registers
// them when it starts. Without them, reads copy nothing.
void t9_register_host(T9ReadDatabase read, T9EventCallback event);

// Whether initialisation keeps a copy of the database's words for finding
// the starts of longer words (on by default); off, each lookup reads the
// database's words of the keys one by one. Both give the same candidates.
void t9_stem_index_enable(bool on);

// The key (2 to 9) of a letter, 1 for the punctuation, or -1.
int t9_key_of(char16_t c);
