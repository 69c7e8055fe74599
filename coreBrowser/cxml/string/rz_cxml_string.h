// cXML strings: a byte count and a pointer to zero-terminated text in one of
// the four markup encodings, named by their IANA MIB numbers. WBXML documents
// keep their strings in the document's charset, the dictionaries keep names
// as native UCS-2, and the DOM and the encoders convert between them.
//
// UCS-2 (1000) text is in the machine's byte order; WBXML documents that
// arrive in UCS-2 are turned into it when they are parsed. A character is one
// 16-bit unit: there are no surrogate pairs and no 4-byte UTF-8 sequences.
//
// Byte and character counts handed out are 16-bit: a text of more bytes is
// refused where it would be made (the continuing check reports it and the
// call fails).
#pragma once

#include "rz_status.h"
#include "rz_types.h"

constexpr RZ_Uint32 RZ_CHARSET_US_ASCII = 3;
constexpr RZ_Uint32 RZ_CHARSET_ISO_8859_1 = 4;
constexpr RZ_Uint32 RZ_CHARSET_UTF_8 = 106;
constexpr RZ_Uint32 RZ_CHARSET_UCS_2 = 1000;

// Bit 31 of `length`: the string owns its storage and frees it.
constexpr RZ_Uint32 RZ_STRING_OWNS_STORAGE = 0x80000000u;
constexpr RZ_Uint32 RZ_STRING_LENGTH_MASK = 0x7FFFFFFFu;
// The most bytes (terminator included) a string may have.
constexpr RZ_Uint32 RZ_STRING_MAX_BYTES = 0xFFFF;

struct RZ_String_t {
    RZ_Uint32 length;  // bytes with the terminator, and the ownership mark
    void* storage;     // null for an empty string (length 0)
};

// ---- The string record ----

// A zeroed record on the browser heap; null when out of memory.
RZ_String_t* RZ_String_new();
// Null storage: the record becomes empty (1). Otherwise 193 for an
// unsupported encoding (record untouched); else the record points at the
// storage (not owned) with the byte count up to and including the
// terminator; 0 when the text does not decode or is too long.
RZ_Status_t RZ_String_initialize(RZ_String_t* string, const void* storage, RZ_Uint32 encoding);
// The same with the arguments in another order.
RZ_Status_t RZ_String_initializeWith(const void* storage, RZ_String_t* string, RZ_Uint32 encoding);
// Frees owned storage, then the record.
void RZ_String_delete(RZ_String_t* string);
// Frees owned storage; the storage pointer becomes null in every case (the
// length is left as it was). 1.
RZ_Status_t RZ_String_deleteStorage(RZ_String_t* string);
// Characters before the terminator; 0 for null, no storage or text that
// does not decode.
RZ_Uint16 RZ_String_getCharCount(const RZ_String_t* string, RZ_Uint32 encoding);
// Bytes with the terminator, without the ownership mark; 0 for null.
RZ_Uint16 RZ_String_getByteCount(const RZ_String_t* string);
void* RZ_String_getStorage(const RZ_String_t* string);
// False when either is null; true for the same record; false for different
// byte counts; true for the same storage; else the bytes compared.
bool RZ_String_equals(const RZ_String_t* a, const RZ_String_t* b);
bool RZ_String_getUserOwnsStorage(const RZ_String_t* string);
void RZ_String_setUserOwnsStorage(RZ_String_t* string);
void RZ_String_clearUserOwnsStorage(RZ_String_t* string);
// A deep copy when the source owns its storage, else a shallow one.
RZ_Status_t RZ_String_copy(RZ_String_t* destination, const RZ_String_t* source);
// Both words as they are, the ownership mark included. 1.
RZ_Status_t RZ_String_shallowCopy(RZ_String_t* destination, const RZ_String_t* source);
// The bytes into a new owned block; 10 when out of memory. The destination's
// previous storage is not freed.
RZ_Status_t RZ_String_deepCopy(RZ_String_t* destination, const RZ_String_t* source);
// Appends the source (its storage must not be null) to the destination,
// whose terminator is dropped: a new owned block; 10 when out of memory, 0
// when the result would be too long.
RZ_Status_t RZ_String_concatenate(RZ_String_t* destination, const RZ_String_t* source, RZ_Uint32 encoding);
// The address of the first character equal to `character`; null when absent.
void* RZ_String_findChar(const RZ_String_t* string, RZ_Ucs2 character, RZ_Uint32 encoding);

// ---- Conversions ----
//
// The forms with an out string pointer allocate the record when *out is
// null. On failure a record the call allocated is deleted (and *out becomes
// null); a record the caller gave is left empty, its owned storage freed.

// Null storage: *out null and 1. Else a new native UCS-2 copy (count + 1
// units, zero-terminated); 0 when the text does not decode, 10 when out of
// memory.
RZ_Status_t RZ_String_stringToUCS2Char(const RZ_String_t* string, RZ_Uint32 encoding, RZ_Ucs2** out);
// A new zero-terminated native UCS-2 copy of the storage, null on failure.
RZ_Ucs2* RZ_String_getUCS2Copy(const RZ_String_t* string, RZ_Uint32 encoding);
// Encodings 3, 4 and 106 are decoded into a new owned UCS-2 string, 1000 is
// copied (RZ_String_copy); 193 for others.
RZ_Status_t RZ_String_convertToUCS2(RZ_String_t** out, const RZ_String_t* source, RZ_Uint32 encoding);
// The UCS-2 source as UTF-8 (encodings 3 and 106), ISO-8859-1 (4, ending
// before the first character it cannot hold) or a copy (1000); 193 for
// others. The new text is owned.
RZ_Status_t RZ_String_convertFromUCS2(RZ_String_t** out, const RZ_String_t* source, RZ_Uint32 encoding);
// The string points at the text (not owned) with its byte count; 0 (length
// 0) when the text is null or too long.
RZ_Status_t RZ_String_initFromUCS2(RZ_String_t* string, const RZ_Ucs2* text);
// A UCS-2 text converted with RZ_String_convertFromUCS2.
RZ_Status_t RZ_String_fromUCS2Text(const RZ_Ucs2* text, RZ_String_t** out, RZ_Uint32 encoding);
// The same over a copy of the text.
RZ_Status_t RZ_String_ucs2BufferToString(RZ_String_t** out, const RZ_Ucs2* text, RZ_Uint32 encoding);
// The one character {value, 0} converted.
RZ_Status_t RZ_String_entityToString(RZ_Uint32 value, RZ_String_t** out, RZ_Uint32 encoding);
// The token's name from the dictionary registry, converted; 0 when the token
// has no name.
RZ_Status_t RZ_String_tokenToString(RZ_Uint32 fqToken, RZ_String_t** out, RZ_Uint32 encoding);
RZ_Status_t RZ_String_allocUCS2(RZ_Ucs2** out, RZ_Uint32 count);
// count + 1 units: each byte widened, then a zero unit.
RZ_Status_t RZ_String_bytesToUCS2(const RZ_Uint8* bytes, RZ_Uint32 count, RZ_Ucs2** out);
// Two units: the value and zero.
RZ_Status_t RZ_String_charToUCS2(RZ_Ucs2 unit, RZ_Ucs2** out);
// -1 for null, else the units before the zero unit.
RZ_Int32 RZ_String_ucs2Length(const RZ_Ucs2* text);

// ---- Comparisons of the dictionary searches ----

// Unit by unit; without case sensitivity A-Z fold to a-z first. 0 when both
// end together, -1 when the first differing unit of a is smaller, else 1.
int RZ_String_compareUCS2(const RZ_Ucs2* a, const RZ_Ucs2* b, bool caseSensitive);
// Up to charCount decoded characters of the bytes against the name, case
// sensitive: *difference is the first non-zero difference, or minus the next
// name unit when all characters matched and the name goes on. 1, or 0 when a
// character does not decode.
RZ_Status_t RZ_String_compareEncoded(RZ_Uint32 encoding, RZ_Uint32 charCount, const void* bytes, const RZ_Ucs2* name,
                                     int* difference);

// ---- Characters ----

// 1 for MIB 3, 4, 106 and 1000, else 193.
RZ_Status_t RZ_String_isEncodingSupported(RZ_Uint32 encoding);
// 1 when a terminator lies within the first `limit` bytes, else 0; -1 for an
// unsupported encoding. UTF-8 is walked by its lead bytes.
int RZ_String_findTerminator(const void* bytes, RZ_Uint32 limit, RZ_Uint32 encoding);
// One character; the bytes it used, -1 when they do not decode. The bytes
// must be terminated (or known to hold the whole character).
int RZ_String_readChar(const void* bytes, RZ_Ucs2* unit, RZ_Uint32 encoding);
// The bytes one character takes by its first byte (UTF-8: 1 to 3), -1 when
// no character starts with it or the encoding is unsupported.
int RZ_String_charLength(const void* bytes, RZ_Uint32 encoding);
// Characters before the terminator of zero-terminated bytes, with the byte
// count including the terminator; -1 on a decoding error.
int RZ_String_countChars(const void* bytes, RZ_Uint32 encoding, RZ_Uint32* byteCount);
// New native UCS-2 text (count + 1 units), null on error.
RZ_Ucs2* RZ_String_decodeToUCS2(const void* bytes, RZ_Uint32 encoding);
RZ_Ucs2* RZ_String_decodeUTF8ToUCS2(const void* bytes);
RZ_Ucs2* RZ_String_decodeISO88591ToUCS2(const void* bytes);
// One unit as 1 to 3 bytes of UTF-8; the count.
int RZ_String_encodeUTF8(RZ_Ucs2 unit, RZ_Uint8* out);
// New zero-terminated UTF-8 of exact size, null when out of memory.
RZ_Uint8* RZ_String_encodeUCS2ToUTF8(const RZ_Ucs2* units, RZ_Uint32 unitCount);
// New ISO-8859-1 text of the zero-terminated units (byteCount bytes of
// them), ending before the first unit above 255; null on failure.
RZ_Uint8* RZ_String_encodeUCS2ToISO88591(const RZ_Ucs2* units, RZ_Uint32 byteCount);
