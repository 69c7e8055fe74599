// WBXML dictionaries: constant tables that map the one-byte tag and
// attribute tokens of a document type to their names, page by page, and
// back; and the process-wide registry of at most seven of them, which gives
// each a 1-based index.
//
// A fully qualified token names a tag or attribute across documents of
// different types: bit 31 attribute (start or value), bits 16-30 the
// dictionary index, bits 8-15 the code page, bits 0-7 the token byte as it
// stood in the document (a tag may still carry its content bit 0x40 and
// attribute bit 0x80). Within one dictionary a page-qualified token is the
// 16-bit page << 8 | token; 0xFFFF is "not found". Fully qualified tokens
// depend on the order of registration and are never stored outside the
// process.
#pragma once

#include "rz_cxml_string.h"

struct RZ_WBXML_TokenEntry_t {
    RZ_Uint32 token;       // low byte used
    const RZ_Ucs2* name;   // zero-terminated native UCS-2
};

struct RZ_WBXML_CodePage_t {
    RZ_Uint32 count;                       // low byte used: at most 255 entries
    const RZ_WBXML_TokenEntry_t* tokens;   // ascending tokens
    const RZ_Uint8* nameIndex;             // token positions in ascending name order
};

struct RZ_WBXML_Dictionary_t {
    RZ_Uint32 publicId;
    const RZ_Ucs2* docType;  // the formal public identifier; may be empty
    RZ_Uint32 tagPageCount;
    const RZ_WBXML_CodePage_t* tagPages;  // indexed by code page number
    RZ_Uint32 attributePageCount;
    const RZ_WBXML_CodePage_t* attributePages;
};

constexpr RZ_Uint32 RZ_WBXML_MAX_DICTIONARIES = 7;
constexpr RZ_Uint32 RZ_WBXML_FQ_ATTRIBUTE = 0x80000000u;
constexpr RZ_Uint16 RZ_WBXML_TOKEN_NOT_FOUND = 0xFFFF;

constexpr RZ_Uint32 RZ_WBXML_FqToken(bool attribute, RZ_Uint32 dictionaryIndex, RZ_Uint32 page, RZ_Uint32 token) {
    return (attribute ? RZ_WBXML_FQ_ATTRIBUTE : 0u) | ((dictionaryIndex & 0x7FFF) << 16) | ((page & 0xFF) << 8) |
           (token & 0xFF);
}
constexpr RZ_Uint32 RZ_WBXML_FqDictionaryIndex(RZ_Uint32 fqToken) { return (fqToken >> 16) & 0x7FFF; }
constexpr RZ_Uint32 RZ_WBXML_FqPage(RZ_Uint32 fqToken) { return (fqToken >> 8) & 0xFF; }

// ---- Registry ----

// Appends each dictionary whose public id is not registered yet; 0 at once
// when the table already holds seven (those appended before stay), else 1.
RZ_Status_t RZ_WBXML_Dictionary_initialize(RZ_Uint32 count, const RZ_WBXML_Dictionary_t* const* dictionaries);
bool RZ_WBXML_Dictionary_isRegistered(const RZ_WBXML_Dictionary_t* dictionary);
// Null for 0 or an index above the count.
const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByIndex(RZ_Uint32 index);
// For indexes obtained from the registry.
const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByIndexUnchecked(RZ_Uint32 index);
const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByPublicId(RZ_Uint32 publicId);
RZ_Uint32 RZ_WBXML_Dictionary_getIndexByPublicId(RZ_Uint32 publicId);
// The first registered dictionary whose document type is a prefix of the
// string (an empty one matches every string).
const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByDocType(const RZ_String_t* docType, RZ_Uint32 encoding);
RZ_Uint32 RZ_WBXML_Dictionary_getIndexByDocType(const RZ_String_t* docType, RZ_Uint32 encoding);
RZ_Uint32 RZ_WBXML_Dictionary_getCount();

// ---- Token to name (pointers into the constant tables, null when unknown) ----

const RZ_Ucs2* RZ_WBXML_Dictionary_getNameByFqToken(RZ_Uint32 fqToken);
const RZ_Ucs2* RZ_WBXML_Dictionary_getTagName(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint16 pageToken);
const RZ_Ucs2* RZ_WBXML_Dictionary_getAttributeName(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint16 pageToken);
const RZ_Ucs2* RZ_WBXML_CodePage_getName(const RZ_WBXML_CodePage_t* page, RZ_Uint8 token);

// ---- Name to token ----

RZ_Uint16 RZ_WBXML_Dictionary_getTagToken(const RZ_WBXML_Dictionary_t* dictionary, const RZ_Ucs2* name,
                                          bool caseSensitive);
// The name as charCount characters of encoded bytes; 1 with the page token,
// else 0.
RZ_Status_t RZ_WBXML_Dictionary_getTagTokenEncoded(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                   RZ_Uint32 charCount, const void* name, RZ_Uint16* token);
RZ_Uint16 RZ_WBXML_Dictionary_getAttributeTokenFromString(const RZ_WBXML_Dictionary_t* dictionary,
                                                          const RZ_String_t* name, RZ_Uint32 encoding,
                                                          bool caseSensitive);
// An attribute start (wantStart) or value token of the encoded name; 1 with
// the page token, else 0.
RZ_Status_t RZ_WBXML_Dictionary_getAttributeToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                  RZ_Uint32 charCount, const void* name, RZ_Uint16* token,
                                                  bool wantStart);
RZ_Status_t RZ_WBXML_Dictionary_getAttributeNameToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                      RZ_Uint32 charCount, const void* name, RZ_Uint16* token);
RZ_Status_t RZ_WBXML_Dictionary_getAttributeValueToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                       RZ_Uint32 charCount, const void* name, RZ_Uint16* token);
// The token, or -1.
RZ_Int32 RZ_WBXML_CodePage_getTokenByName(const RZ_WBXML_CodePage_t* page, const RZ_Ucs2* name, bool caseSensitive);
// Fills in the page and token of a fully qualified token from a name, in the
// dictionary its index names: left alone (1) when it already names
// something; 0 for a null or unknown name; 10 when out of memory.
RZ_Status_t RZ_WBXML_Dictionary_fillFqToken(RZ_Uint32* fqToken, const RZ_String_t* name, bool isTag,
                                            RZ_Uint32 encoding, bool caseSensitive);

// ---- The browser's dictionaries ----

extern const RZ_WBXML_Dictionary_t RZ_WBXML_XhtmlDictionary;  // 0x37, WML 2.0
extern const RZ_WBXML_Dictionary_t RZ_WBXML_Wml10Dictionary;  // 0x02
extern const RZ_WBXML_Dictionary_t RZ_WBXML_Wml11Dictionary;  // 0x04
extern const RZ_WBXML_Dictionary_t RZ_WBXML_Wml12Dictionary;  // 0x09
extern const RZ_WBXML_Dictionary_t RZ_WBXML_Wml13Dictionary;  // 0x0A
// The browser shell's list, in its order of registration, null-terminated.
extern const RZ_WBXML_Dictionary_t* const RZ_WBXML_BrowserDictionaries[6];
// Registers the browser shell's list (what the shell does when it starts).
RZ_Status_t RZ_WBXML_Dictionary_registerBrowserDictionaries();

// Test hook: an empty registry.
void RZ_WBXML_Dictionary_ResetForTest();
