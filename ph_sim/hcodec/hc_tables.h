// The assigned numbers of the WSP header codec: field names of page 1,
// content types, character sets, languages and the small token tables.
#pragma once

#include <cstdint>

struct HC_Charset {
    std::uint16_t mib;
    const char* name;
};
struct HC_Language {
    std::uint8_t code;
    const char* text;
};
// A token table entry: the code (a short-integer value or a byte) and text.
struct HC_Token {
    std::uint16_t code;
    const char* text;
};

// Generated tables (hc_charset_table.cpp, hc_language_table.cpp).
extern const HC_Charset hc_charsets[];
extern const unsigned hc_charset_count;
extern const HC_Language hc_languages[];  // the decoder's text per code
extern const unsigned hc_language_count;
extern const HC_Language hc_language_names[];  // lower-case English names and aliases
extern const unsigned hc_language_name_count;

// Field codes of page 1.
enum HC_Field : std::uint8_t {
    HC_ACCEPT = 0x00, HC_ACCEPT_CHARSET, HC_ACCEPT_ENCODING, HC_ACCEPT_LANGUAGE, HC_ACCEPT_RANGES, HC_AGE,
    HC_ALLOW, HC_AUTHORIZATION, HC_CACHE_CONTROL, HC_CONNECTION, HC_CONTENT_BASE, HC_CONTENT_ENCODING,
    HC_CONTENT_LANGUAGE, HC_CONTENT_LENGTH, HC_CONTENT_LOCATION, HC_CONTENT_MD5, HC_CONTENT_RANGE,
    HC_CONTENT_TYPE, HC_DATE, HC_ETAG, HC_EXPIRES, HC_FROM, HC_HOST, HC_IF_MODIFIED_SINCE, HC_IF_MATCH,
    HC_IF_NONE_MATCH, HC_IF_RANGE, HC_IF_UNMODIFIED_SINCE, HC_LOCATION, HC_LAST_MODIFIED, HC_MAX_FORWARDS,
    HC_PRAGMA, HC_PROXY_AUTHENTICATE, HC_PROXY_AUTHORIZATION, HC_PUBLIC, HC_RANGE, HC_REFERER, HC_RETRY_AFTER,
    HC_SERVER, HC_TRANSFER_ENCODING, HC_UPGRADE, HC_USER_AGENT, HC_VARY, HC_VIA, HC_WARNING,
    HC_WWW_AUTHENTICATE, HC_CONTENT_DISPOSITION, HC_X_WAP_APPLICATION_ID, HC_X_WAP_CONTENT_URI,
    HC_X_WAP_INITIATOR_URI, HC_ACCEPT_APPLICATION, HC_BEARER_INDICATION, HC_PUSH_FLAG, HC_PROFILE,
    HC_PROFILE_DIFF, HC_PROFILE_WARNING,
    HC_FIELD_COUNT
};

// The name of a field code of page 1, or null.
const char* hc_field_name(unsigned code);
// The field code of a name (any case, `length` bytes), or -1.
int hc_field_find(const char* name, unsigned length);
// Whether the field's comma-separated items travel as headers of their own.
bool hc_is_list_field(unsigned code);

// Content types: the text of a code, or null; the code of a type text (any
// case), or -1.
const char* hc_content_type_name(std::uint32_t code);
int hc_content_type_find(const char* text, unsigned length);

// Character sets: the preferred name of a MIBenum, or null; the MIBenum of
// a name (any case), or -1.
const char* hc_charset_name(std::uint32_t mib);
long hc_charset_find(const char* text, unsigned length);

// Languages: the decoder's text of a code, or null; the code of a text:
// two characters or less among "*" and the two-letter codes, longer among
// the English names (any case); -1 when unknown.
const char* hc_language_text(std::uint32_t code);
int hc_language_find(const char* text, unsigned length);

// The small tables.
extern const HC_Token hc_parameters[];       // typed parameters, decoder's text
extern const HC_Token hc_methods[];
extern const HC_Token hc_cache_directives[];
extern const HC_Token hc_encodings[];
extern const HC_Token hc_range_units[];
extern const HC_Token hc_dispositions[];
extern const HC_Token hc_profile_warnings[];  // code byte and code text
extern const char* const hc_profile_warning_reasons[];  // in the order of hc_profile_warnings
extern const char* const hc_months[12];
extern const char* const hc_weekdays[7];

// Looks a code up in a table ended by a null text; null when absent.
const char* hc_token_text(const HC_Token* table, std::uint32_t code);
// Looks a text up (any case); -1 when absent.
int hc_token_find(const HC_Token* table, const char* text, unsigned length);
// The index of an entry in a table, or -1.
int hc_token_index(const HC_Token* table, std::uint32_t code);
// Equality of `length` bytes and a NUL-terminated text, ignoring ASCII case.
bool hc_equal_nocase(const char* a, unsigned length, const char* b);
