// The WSP value forms of the MMS PDU: small routines without state that
// write and read one value in a byte buffer, and the lookups in the
// well-known tables (mms_wsp_tables.h).
//
// Encoders take the destination, its capacity, the value, an out length and
// a measure flag. Measuring writes nothing, takes the capacity as unlimited
// (the destination may be null) and gives the length the form would take;
// the PDU is measured first and then written into a buffer of exactly that
// size. The out length is 0 after any failure; a failed encoder may have
// written part of its form.
//
// Decoders take the source, the number of octets available, the value and
// the number of octets consumed, which is 0 after any failure. No decoder
// reads past the available octets. Strings they give point into the source
// (within the available octets, each ended by its own zero octet) or are
// names from the tables; only mms_get_parameter allocates, for a number that
// it turns into text.
#pragma once

#include <cstdint>

#include "mms_wsp_tables.h"

// The result codes of the MMS codec, one octet.
enum MmsResult : std::uint8_t {
    MMS_OK = 1,
    MMS_ERR_SPACE = 2,     // the buffer is too short, or no octet is available
    MMS_ERR_FORMAT = 3,    // a length does not match its content
    MMS_ERR_NOMEM = 4,     // an allocation failed
    MMS_ERR_UNKNOWN = 5,   // a name or value is not in its table, or a required value is missing
    MMS_ERR_FORM = 6,      // the octets are not of the asked form; another form may fit
    MMS_ERR_RANGE = 7,     // the form is right but the value is out of range
    MMS_ERR_TOO_MANY = 9,  // a count limit was reached
};

// The octet 0x7F in front of a Text-string whose first character is 0x80 or
// above, and the octet in front of a Quoted-string.
inline constexpr std::uint8_t MMS_TEXT_QUOTE = 0x7F;
inline constexpr std::uint8_t MMS_STRING_QUOTE = 0x22;
// The octet of a Value-length followed by a Uintvar length.
inline constexpr std::uint8_t MMS_LENGTH_QUOTE = 0x1F;

// ---- Lookups ----
// Names compare without regard to case; a null name matches no row.
bool mms_table_name_by_code(const MmsCodeName* table, std::uint8_t code, const char*& name);
bool mms_table_code_by_name(const MmsCodeName* table, const char* name, std::uint8_t& code);
bool mms_charset_name_by_mib(std::uint16_t mib, const char*& name);
bool mms_charset_mib_by_name(const char* name, std::uint16_t& mib);

// ---- Encoders ----
MmsResult mms_put_octet(std::uint8_t* dst, std::uint32_t capacity, std::uint8_t value, std::uint32_t& length,
                        bool measure);
// 0 to 127.
MmsResult mms_put_short_integer(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                                std::uint32_t& length, bool measure);
// 0 to 30.
MmsResult mms_put_short_length(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure);
MmsResult mms_put_uintvar(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value, std::uint32_t& length,
                          bool measure);
MmsResult mms_put_value_length(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure);
MmsResult mms_put_long_integer(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure);
MmsResult mms_put_integer_value(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                                std::uint32_t& length, bool measure);
// A null string is written as the empty string.
MmsResult mms_put_text_string(std::uint8_t* dst, std::uint32_t capacity, const char* text, std::uint32_t& length,
                              bool measure);
MmsResult mms_put_quoted_string(std::uint8_t* dst, std::uint32_t capacity, const char* text,
                                std::uint32_t& length, bool measure);
MmsResult mms_put_token_text(std::uint8_t* dst, std::uint32_t capacity, const char* text, std::uint32_t& length,
                             bool measure);
// Without a charset name (null or empty) the text alone as a Text-string.
MmsResult mms_put_encoded_string(std::uint8_t* dst, std::uint32_t capacity, const char* charset,
                                 const char* text, std::uint32_t& length, bool measure);
// A typed parameter when the name is well known, else an untyped one; a
// null value is written as the octet 0x00. A null name is MMS_ERR_UNKNOWN.
MmsResult mms_put_parameter(std::uint8_t* dst, std::uint32_t capacity, const char* name, const char* value,
                            std::uint32_t& length, bool measure);

// ---- Decoders ----
MmsResult mms_get_octet_in_range(const std::uint8_t* src, std::uint32_t available, std::uint8_t low,
                                 std::uint8_t high, std::uint8_t& value, std::uint32_t& consumed);
MmsResult mms_get_short_integer(const std::uint8_t* src, std::uint32_t available, std::uint8_t& value,
                                std::uint32_t& consumed);
MmsResult mms_get_short_length(const std::uint8_t* src, std::uint32_t available, std::uint8_t& value,
                               std::uint32_t& consumed);
MmsResult mms_get_uintvar(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                          std::uint32_t& consumed);
// The length itself is not checked against the octets that follow.
MmsResult mms_get_value_length(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                               std::uint32_t& consumed);
MmsResult mms_get_long_integer(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                               std::uint32_t& consumed);
MmsResult mms_get_integer_value(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                                std::uint32_t& consumed);
// Also reads Token-text.
MmsResult mms_get_text_string(const std::uint8_t* src, std::uint32_t available, const char*& value,
                              std::uint32_t& consumed);
MmsResult mms_get_quoted_string(const std::uint8_t* src, std::uint32_t available, const char*& value,
                                std::uint32_t& consumed);
// charset: null for a plain Text-string; the table's name, or "UNKNOWN".
MmsResult mms_get_encoded_string(const std::uint8_t* src, std::uint32_t available, const char*& charset,
                                 const char*& text, std::uint32_t& consumed);
// name: null when the parameter was passed over; value: null when it has
// none. allocated: the value is a new engine-heap string (a number turned
// into text) that the caller frees with engine_free.
MmsResult mms_get_parameter(const std::uint8_t* src, std::uint32_t available, const char*& name,
                            const char*& value, bool& allocated, std::uint32_t& consumed);
// The size of the next value without reading it: a Value-length form with
// its content, a Text-string with its zero, or one octet. A size beyond the
// available octets is MMS_ERR_SPACE and size 0.
MmsResult mms_value_size(const std::uint8_t* src, std::uint32_t available, std::uint32_t& size);
