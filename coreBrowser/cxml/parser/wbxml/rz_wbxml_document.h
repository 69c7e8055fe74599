// The WBXML document as the engine reads and writes it, and the record a
// parse fills in.
//
// Layout: version (1 byte); public id (mb_u_int32; 0: the document type is
// a string, whose string-table offset follows as mb_u_int32); charset (IANA
// MIB, mb_u_int32: 3, 4, 106 or 1000); string table length (mb_u_int32) and
// the table's zero-terminated strings in the document charset; the body.
// mb_u_int32: big-endian groups of 7 bits, the high bit on every byte but
// the last, at most 5 bytes. UCS-2 text in a document is big-endian until
// the tiny DOM turns it into native order in place.
//
// Global tokens (tag and attribute state): 00 SWITCH_PAGE (page byte),
// 01 END, 02 ENTITY (mb_u_int32), 03 STR_I (inline string), 04 LITERAL
// (mb_u_int32 name offset), 40-42 EXT_I_0-2 (inline string), 43 PI,
// 44 LITERAL_C, 80-82 EXT_T_0-2 (mb_u_int32), 83 STR_T (mb_u_int32 offset),
// 84 LITERAL_A, C0-C2 EXT_0-2, C3 OPAQUE (mb_u_int32 length, bytes),
// C4 LITERAL_AC. Tag bytes: 0x80 attributes follow, 0x40 content follows,
// the low six bits the token (4: a literal name).
#pragma once

#include "rz_cxml_string.h"
#include "rz_wbxml_stringtable.h"

namespace wbxml {
constexpr RZ_Uint8 SWITCH_PAGE = 0x00;
constexpr RZ_Uint8 END = 0x01;
constexpr RZ_Uint8 ENTITY = 0x02;
constexpr RZ_Uint8 STR_I = 0x03;
constexpr RZ_Uint8 LITERAL = 0x04;
constexpr RZ_Uint8 EXT_I_0 = 0x40;
constexpr RZ_Uint8 EXT_I_1 = 0x41;
constexpr RZ_Uint8 EXT_I_2 = 0x42;
constexpr RZ_Uint8 PI = 0x43;
constexpr RZ_Uint8 LITERAL_C = 0x44;
constexpr RZ_Uint8 EXT_T_0 = 0x80;
constexpr RZ_Uint8 EXT_T_1 = 0x81;
constexpr RZ_Uint8 EXT_T_2 = 0x82;
constexpr RZ_Uint8 STR_T = 0x83;
constexpr RZ_Uint8 LITERAL_A = 0x84;
constexpr RZ_Uint8 EXT_0 = 0xC0;
constexpr RZ_Uint8 EXT_1 = 0xC1;
constexpr RZ_Uint8 EXT_2 = 0xC2;
constexpr RZ_Uint8 OPAQUE = 0xC3;
constexpr RZ_Uint8 LITERAL_AC = 0xC4;
constexpr RZ_Uint8 TAG_ATTRIBUTES = 0x80;
constexpr RZ_Uint8 TAG_CONTENT = 0x40;

constexpr bool IsExtI(RZ_Uint32 t) { return t >= EXT_I_0 && t <= EXT_I_2; }
constexpr bool IsExtT(RZ_Uint32 t) { return t >= EXT_T_0 && t <= EXT_T_2; }
constexpr bool IsExt(RZ_Uint32 t) { return t >= EXT_0 && t <= EXT_2; }
constexpr bool IsAnyExtension(RZ_Uint32 t) { return IsExtI(t) || IsExtT(t) || IsExt(t); }
}  // namespace wbxml

struct RZ_WBXML_Document_t {
    RZ_Uint8 version;
    RZ_Uint32 publicId;             // the default one when no dictionary matched
    RZ_String_t* docTypeString;     // when the public id in the document is 0
    RZ_Uint32 defaultPublicId;
    RZ_Uint32 charset;
    RZ_Uint32 stringTableLength;
    RZ_Uint8* stringTable;          // inside the caller's buffer
    RZ_Uint32 bodyLength;
    // Strings added after the parse; offsets from the string table's length
    // on address it.
    RZ_WBXML_StringTable_t* extensionTable;
};

// Opaque data inside the document buffer.
struct RZ_WBXML_Opaque_t {
    RZ_Uint32 length;
    RZ_Uint8* data;
};

// Every field 0 and the extension table created; false when it could not be.
bool RZ_WBXML_Document_construct(RZ_WBXML_Document_t* document, RZ_Uint32 defaultPublicId);
void RZ_WBXML_Document_destruct(RZ_WBXML_Document_t* document);
// The string at a string-table offset (not owned): inside the table it must
// end before the table does; at or beyond the table's length it is an added
// string. 192 when there is none.
RZ_Status_t RZ_WBXML_Document_getTableString(const RZ_WBXML_Document_t* document, RZ_Uint32 offset,
                                             RZ_String_t* out);
// Adds a string (or finds it) among the added strings; its offset is the
// table's length plus its place among them.
RZ_Status_t RZ_WBXML_Document_addTableString(RZ_WBXML_Document_t* document, const RZ_String_t* string,
                                             RZ_Uint32* offset);
RZ_Uint8 RZ_WBXML_Document_getVersion(const RZ_WBXML_Document_t* document);
RZ_Uint32 RZ_WBXML_Document_getPublicId(const RZ_WBXML_Document_t* document);
RZ_String_t* RZ_WBXML_Document_getDocTypeString(const RZ_WBXML_Document_t* document);
RZ_Uint32 RZ_WBXML_Document_getCharset(const RZ_WBXML_Document_t* document);
// Writer callbacks over a document (the user data): strings found and added
// among its added strings, at offsets of the document.
RZ_Status_t RZ_WBXML_Document_writerFind(void* document, RZ_Uint32 byteCount, const void* bytes, bool* found,
                                         RZ_Uint32* offset);
RZ_Status_t RZ_WBXML_Document_writerAdd(void* document, RZ_Uint32 byteCount, const void* bytes, RZ_Uint32* offset);

RZ_WBXML_Opaque_t* RZ_WBXML_Opaque_new();
void RZ_WBXML_Opaque_initialize(RZ_WBXML_Opaque_t* opaque, RZ_Uint8* data, RZ_Uint32 length);
void RZ_WBXML_Opaque_delete(RZ_WBXML_Opaque_t* opaque);
