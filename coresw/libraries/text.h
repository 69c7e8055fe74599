// Language texts and formatting.
//
// Code holds text ids, not texts: a text id is the address of an entry of
// text_id_table and is accepted wherever a UCS-2 string is. Ids 0 to 175
// name the language-independent common table, ids 176 to 3431 the texts of a
// language, read from the language pack's TEXT records.
//
// Results of text_get and text_format live in two shared buffers and stay
// valid only until the next call that uses the same buffer: copy them first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ucs2.h"

constexpr std::uint16_t TEXT_ID_COUNT = 3432;
constexpr std::uint16_t TEXT_COMMON_COUNT = 176;
constexpr std::uint8_t TEXT_LANGUAGE_COMMON = 53;
constexpr std::uint8_t TEXT_LANGUAGE_LAST = 51;

// Entry i holds i.
extern const std::array<std::uint16_t, TEXT_ID_COUNT> text_id_table;
// The text id of entry n.
inline const ucs2_char* TEXT_ID(std::uint16_t n) { return &text_id_table[n]; }

// The language of texts and digits; set by the language selection.
extern std::uint8_t text_current_language;

// The phone's language at start: `requested` (the host's "language_id")
// when the pack holds its texts; otherwise the current language when the
// pack holds it, else 35 when the pack holds it, else the lowest of 1 to 32
// the pack holds; with none of them the current language stays. Sets and
// returns text_current_language.
std::uint8_t text_language_choose(std::int32_t requested);

bool text_is_id(const ucs2_char* p);
// Null for null; `text` itself when it is not a text id; else the text of
// that language (empty when it does not exist).
const ucs2_char* text_get(const ucs2_char* text, std::uint8_t language);
// Decodes text `index` of `language` into dst (empty when missing).
ucs2_char* text_get_copy(ucs2_char* dst, std::uint8_t language, std::uint16_t index);
// The language text record of `language` in the pack, or null; cached when
// it is the current language.
const std::uint8_t* language_text_load(std::uint8_t language);

// ---- Formatting ----
//
// Conversions: %N number, %D number grouped in threes, %S 8-bit string, %U
// UCS-2 string, each with an optional position digit before the letter
// (%1U); %N and %D take an optional width digit after the letter; %% is a
// percent sign. Arguments are passed in position order, one per position,
// whatever order the text puts them in.
using text_arg = std::uintptr_t;

template <typename T>
text_arg text_format_arg(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<text_arg>(value);
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "numbers and strings only");
        return static_cast<text_arg>(static_cast<std::uint32_t>(value));
    }
}
inline text_arg text_format_arg(std::nullptr_t) { return 0; }

const ucs2_char* text_format_args(const ucs2_char* format, const text_arg* args, std::size_t count);

template <typename... A>
const ucs2_char* text_format(const ucs2_char* format, A... args) {
    const text_arg list[sizeof...(A) + 1] = {text_format_arg(args)..., 0};
    return text_format_args(format, list, sizeof...(A));
}

// ---- Digits and numbers ----
ucs2_char text_digit_char(std::uint8_t digit, std::uint8_t language);
ucs2_char* text_number_format(std::uint32_t value, ucs2_char* dst);
ucs2_char* text_digits_localize(ucs2_char* dst, const ucs2_char* src);
// Adds src and the number (low 8 bits) to dst: in front for the languages
// written right to left (16, 40, 50), behind for the others.
ucs2_char* text_number_affix(ucs2_char* dst, std::uint32_t number, const ucs2_char* src,
                             std::uint8_t only_src, std::uint8_t language);
inline ucs2_char* text_append_number(ucs2_char* dst, std::uint32_t number, const ucs2_char* src,
                                     std::uint8_t only_src, std::uint8_t language) {
    return text_number_affix(dst, number, src, only_src, language);
}
// Inserts src at unit index `position`; position 1 stands for the end.
ucs2_char* ucs2_insert(ucs2_char* dst, const ucs2_char* src, std::uint32_t position);

// Capacity in units of the format buffer (tests).
std::uint32_t text_format_buffer_capacity();

// Test hooks. Records to read in place of the pack's TEXT records (null:
// the pack again); forgets the cached record.
void text_records_use_for_test(const std::uint8_t* const* records, std::size_t count);
void text_cache_reset_for_test();
// Forgets the two result buffers without freeing them: for a test that made
// the phone's memory afresh, which took the old buffers with it.
void text_buffers_forget_for_test();
