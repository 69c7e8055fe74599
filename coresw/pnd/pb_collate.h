// Name collation: two names (zero-terminated UCS-2 texts) compared in the
// order of the user's sort language.
//
// The tables are chunks of the language pack's "AORD" section, one per
// language (the chunk's tag is the language id):
//   0   u32 language id (its low byte is the sort language)
//   4   8 bytes not read
//   12  u8 number of ranges
//   16  the ranges, each a 12-byte head and its data:
//       0 u16 data size, 2 u16 first character, 4 u16 last character,
//       6 u16 base weight, 8 u16 contraction area offset within the data
//       (0 none), 10 u8 kind (low 4 bits: 0 direct, 1 sparse with runs and
//       contractions, 2 sparse with runs, 3 character list), 11 u8 level
//       (bits 16 to 23 of each weight of the range)
// The sort language's table decides; the table of language 53 maps further
// characters onto characters the sort language's table knows; for Chinese
// characters the table of the Chinese language (22 or 23) helps. Thai (33),
// Arabic (16), Hebrew (25) and Vietnamese (34) get their own preprocessing.
// Chinese names can also be ordered by pinyin or by strokes through the
// predictive engine's Chinese database (extlib/t9, t9_cn.h), the section
// 'L','D','B',0 chunk of language 22 or 23.
//
// Every length and offset of a table is checked against its chunk: a range
// that does not fit ends the table's range list, an entry outside its range
// gives no weight. Names are never changed; only a Thai name is copied (and
// the copy freed at once).
//
// One module for the phonebook task: not for use from several tasks.
#pragma once

#include <cstddef>
#include <cstdint>

// Comparison results.
enum : std::uint8_t {
    PB_COLL_BEFORE = 0,  // the first name comes first
    PB_COLL_PREFIX = 1,  // the first name is a proper prefix of the second
    PB_COLL_EQUAL = 2,
    PB_COLL_LONGER = 3,  // the second name is a proper prefix of the first
    PB_COLL_AFTER = 4,   // the first name comes after the second
};

// Chinese comparison modes.
constexpr std::uint8_t PB_COLL_MODE_STROKES = 0x40;
constexpr std::uint8_t PB_COLL_MODE_PINYIN = 0x41;

// Language ids the collation knows.
constexpr std::uint8_t PB_COLL_LANG_ARABIC = 16;
constexpr std::uint8_t PB_COLL_LANG_CHINESE_SIMPLIFIED = 22;
constexpr std::uint8_t PB_COLL_LANG_CHINESE_TRADITIONAL = 23;  // pinyin letters as Bopomofo
constexpr std::uint8_t PB_COLL_LANG_HEBREW = 25;
constexpr std::uint8_t PB_COLL_LANG_THAI = 33;
constexpr std::uint8_t PB_COLL_LANG_VIETNAMESE = 34;
constexpr std::uint8_t PB_COLL_LANG_DEFAULT = 53;

// The language pack's section ids.
constexpr std::uint32_t PB_COLL_SECTION = 0x414F5244u;     // 'A','O','R','D'
constexpr std::uint32_t PB_COLL_CN_SECTION = 0x4C444200u;  // 'L','D','B',0

// Loads the tables of `language` from the language pack: the language's
// table, the Chinese language's table when Chinese is available and differs
// from the language, and the default table (once). The language table's
// language byte, 0 when the pack has no table for `language` (the language
// and Chinese tables are then none).
std::uint8_t pb_collate_load(std::uint8_t language);
// The current sort language: the language table's language byte, 0 without
// a table.
std::uint8_t pb_collate_language();

// The Chinese language (22 or 23) when the Chinese orders can be offered:
// the open database's language; before the set-up was tried, 22 or 23 when
// the pack has that database chunk; 0 after a set-up that failed.
std::uint8_t pb_collate_chinese_available();
// Sets the Chinese database up (start-up): true when it is open.
bool pb_collate_chinese_setup();
// Releases the Chinese database (deactivation); a later set-up may try again.
void pb_collate_chinese_free();

// The comparisons; results PB_COLL_*.
// Ordinary comparison: equal primaries make names equal; a proper prefix
// answers PB_COLL_PREFIX or PB_COLL_LONGER.
std::uint8_t pb_collate_compare(const char16_t* first, const char16_t* second);
// Total order: PB_COLL_BEFORE, PB_COLL_EQUAL or PB_COLL_AFTER.
std::uint8_t pb_collate_compare_strict(const char16_t* first, const char16_t* second);
// Chinese order in `mode` (PB_COLL_MODE_STROKES or PB_COLL_MODE_PINYIN).
// Without the Chinese database, the ordinary or strict comparison.
std::uint8_t pb_collate_compare_chinese(const char16_t* first, const char16_t* second, std::uint8_t mode,
                                        bool strict);

// The routine of the strict comparisons (the compare manager's total order).
using PbCollateRoutine = std::uint8_t (*)(const char16_t*, const char16_t*);
PbCollateRoutine pb_collate_strict_routine();

// The letter group of character `b` for the contacts browser: 0 for b up to
// 64; above 680, 65 when b lies within the language table's characters,
// else 0xFFFF; from 65 to 680, 0xFFFF when the language table reaches above
// 680, else 681 without a Chinese table or the first Chinese character of
// the Chinese table (0 when that table lists none). Without a language
// table, 0xFFFF above 64.
std::uint16_t pb_collate_first_letter(std::uint16_t b);

// Tables given directly (the tests and the fuzz target): each a chunk's data
// and its size, or null for none; replaces the loaded tables. The bytes stay
// the caller's and must outlive their use.
void pb_collate_use_tables(const std::uint8_t* language, std::size_t language_size, const std::uint8_t* chinese,
                           std::size_t chinese_size, const std::uint8_t* fallback, std::size_t fallback_size);
// A Chinese database given directly (the tests and the fuzz target): opens
// it as the set-up does; true when the engine accepts it.
bool pb_collate_chinese_use(const std::uint8_t* data, std::size_t size);
// Forgets every table and the Chinese database (tests).
void pb_collate_reset();
