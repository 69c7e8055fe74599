// The WBXML parser: the byte reader over a document buffer and the
// recursive descent through the body, which reports what it finds to a table
// of event handlers and builds nothing itself. The tiny DOM drives it twice
// over a whole document (counting, then building) and again over single
// items when it reads attributes and text lazily.
#pragma once

#include "rz_wbxml_dictionary.h"
#include "rz_wbxml_document.h"

struct RZ_WBXML_Parser_t;

// The event handlers; a null entry is skipped. Every handler gets the
// parser and its context; those with a value get it last. A handler's 1
// lets the parse go on; anything else stops it (10 out of memory, 192
// malformed, 193 unsupported charset, others as they are).
struct RZ_WBXML_Handler_t {
    RZ_Status_t (*startDocument)(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document, void* context);
    RZ_Status_t (*endDocument)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*piStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*piEnd)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*tagStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*tagEnd)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*attributeStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*attributeValueStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*contentStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*codePageSwitch)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*extensionStart)(RZ_WBXML_Parser_t* parser, void* context);
    RZ_Status_t (*unused)(RZ_WBXML_Parser_t* parser, void* context);
    // The fully qualified token of a tag byte, or (bit 31) of an attribute
    // start, attribute value or extension byte read in attribute state.
    RZ_Status_t (*fqToken)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 token);
    // The string's bytes (terminator included) lie at the parser position.
    RZ_Status_t (*inlineString)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 byteCount);
    RZ_Status_t (*tableString)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 offset);
    // An EXT_T integer, or 0 for EXT_0-2.
    RZ_Status_t (*extensionValue)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 value);
    // The data lie at the parser position (read them with getOpaque).
    RZ_Status_t (*opaque)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 length);
    RZ_Status_t (*entity)(RZ_WBXML_Parser_t* parser, void* context, RZ_Uint32 code);
};

// A code page switch recorded during a document's first complete parse: the
// offset of its SWITCH_PAGE token, even for a tag page, odd for an
// attribute page.
struct RZ_WBXML_CodePageEntry_t {
    RZ_Uint32 page;
    RZ_Uint32 startOffset;
};

// Parser flags: a handler's failure (bits 0-3) stops the parse; bit 4 marks
// the code page registry complete.
constexpr RZ_Uint32 RZ_WBXML_PARSER_OUT_OF_MEMORY = 0x01;
constexpr RZ_Uint32 RZ_WBXML_PARSER_MALFORMED = 0x02;
constexpr RZ_Uint32 RZ_WBXML_PARSER_CHARSET = 0x04;
constexpr RZ_Uint32 RZ_WBXML_PARSER_OTHER_ERROR = 0x08;
constexpr RZ_Uint32 RZ_WBXML_PARSER_ERRORS = 0x0F;
constexpr RZ_Uint32 RZ_WBXML_PARSER_REGISTRY_COMPLETE = 0x10;

// Element nesting beyond this is malformed.
constexpr RZ_Uint32 RZ_WBXML_MAX_DEPTH = 128;

struct RZ_WBXML_Parser_t {
    const RZ_WBXML_Handler_t* handler;
    void* context;
    RZ_Uint32 flags;
    RZ_Uint32 state;  // low four bits: 0 before the header, 1 after
    RZ_Uint8 tagCodePage;
    RZ_Uint8 attributeCodePage;
    RZ_WBXML_CodePageEntry_t* registryStorage;
    RZ_WBXML_CodePageEntry_t* registryCurrent;  // the next entry to fill; stays on the last
    RZ_Uint32 registryCount;                    // entries allocated
    RZ_Uint32 dictionaryIndex;
    RZ_WBXML_Document_t* doc;
    RZ_Uint32 offset;  // consumed from the start of the current buffer
    RZ_Uint32 left;
    RZ_Status_t status;  // the last status a handler returned
    RZ_Uint8* position;
    RZ_Uint8 extTInteger;  // EXT_T values are integers, not table offsets
    RZ_Uint32 registryUsed;  // entries filled
    RZ_Uint32 depth;         // element nesting of the running descent
};

// ---- The record and the byte reader ----

void RZ_WBXML_Parser_initialize(RZ_WBXML_Parser_t* parser);
// Handler null, state 0, pages 0, no buffer, status 1; flags, registry,
// dictionary index, document and option stay.
void RZ_WBXML_Parser_reset(RZ_WBXML_Parser_t* parser);
void RZ_WBXML_Parser_freeRegistry(RZ_WBXML_Parser_t* parser);
void RZ_WBXML_Parser_setTagCodePage(RZ_WBXML_Parser_t* parser, RZ_Uint8 page);
RZ_Uint8 RZ_WBXML_Parser_getTagCodePage(const RZ_WBXML_Parser_t* parser);
void RZ_WBXML_Parser_setAttributeCodePage(RZ_WBXML_Parser_t* parser, RZ_Uint8 page);
RZ_Uint8 RZ_WBXML_Parser_getAttributeCodePage(const RZ_WBXML_Parser_t* parser);
// The whole record to and from a caller's buffer (a nested parse on the same
// record).
void RZ_WBXML_Parser_saveContext(const RZ_WBXML_Parser_t* parser, RZ_WBXML_Parser_t* buffer);
void RZ_WBXML_Parser_restoreContext(RZ_WBXML_Parser_t* parser, const RZ_WBXML_Parser_t* buffer);
// An empty registry of count entries over the caller's memory; not complete.
void RZ_WBXML_Parser_setRegistry(RZ_WBXML_Parser_t* parser, RZ_WBXML_CodePageEntry_t* storage, RZ_Uint32 count);
void RZ_WBXML_Parser_setHandler(RZ_WBXML_Parser_t* parser, const RZ_WBXML_Handler_t* handler, void* context);
// Moves by n (which may be negative); -1 when that leaves the buffer.
RZ_Int32 RZ_WBXML_Parser_advance(RZ_WBXML_Parser_t* parser, RZ_Int32 n);
RZ_Uint32 RZ_WBXML_Parser_getOffset(const RZ_WBXML_Parser_t* parser);
bool RZ_WBXML_Parser_hasMoreData(const RZ_WBXML_Parser_t* parser);
RZ_Uint8 RZ_WBXML_Parser_peekByte(const RZ_WBXML_Parser_t* parser);
// With a complete registry, first the code pages in force at the offset;
// then moves there.
RZ_Int32 RZ_WBXML_Parser_setOffset(RZ_WBXML_Parser_t* parser, RZ_Uint32 offset);
// The code pages in force at an offset by the registry (0 and 0 without one).
void RZ_WBXML_Parser_pagesAt(const RZ_WBXML_Parser_t* parser, RZ_Uint32 offset, RZ_Uint8* tagPage,
                             RZ_Uint8* attributePage);
// Decodes at the position without consuming: the bytes used (1-5), or -1.
RZ_Int32 RZ_WBXML_Parser_readMbUint32(const RZ_WBXML_Parser_t* parser, RZ_Uint32* value);
// The bytes of the inline string at the position with its terminator; -1
// when it has none within the buffer or does not decode.
RZ_Int32 RZ_WBXML_Parser_getInlineStringLength(const RZ_WBXML_Parser_t* parser, const RZ_WBXML_Document_t* document);
RZ_Status_t RZ_WBXML_Parser_getInlineString(const RZ_WBXML_Parser_t* parser, const RZ_WBXML_Document_t* document,
                                            RZ_String_t* out);
// 192 when the length exceeds the bytes left.
RZ_Status_t RZ_WBXML_Parser_getOpaque(const RZ_WBXML_Parser_t* parser, RZ_Uint32 length, RZ_WBXML_Opaque_t* out);
RZ_Status_t RZ_WBXML_Parser_readStringTable(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document,
                                            RZ_Uint8** table);
// A buffer whose header is already known: offset 0, pages 0, state 1.
void RZ_WBXML_Parser_setBuffer(RZ_WBXML_Parser_t* parser, RZ_Uint8* data, RZ_Uint32 length);
// The dictionary of a parsed document, then setBuffer.
void RZ_WBXML_Parser_prepareForDocument(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document, RZ_Uint8* data,
                                        RZ_Uint32 length);

// ---- Parsing ----

// Header, dictionary (the document's default public id when none matches),
// start-document event, body.
RZ_Status_t RZ_WBXML_Parser_parse(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document, RZ_Uint8* data,
                                  RZ_Uint32 length);
// The whole body; the end-document handler's status, or 1.
RZ_Status_t RZ_WBXML_Parser_parseBody(RZ_WBXML_Parser_t* parser);
// One tag byte with its literal name: 1 for an element without attributes
// and content (its end reported), 198 attributes, 199 content, 200 both.
RZ_Status_t RZ_WBXML_Parser_parseTag(RZ_WBXML_Parser_t* parser);
RZ_Status_t RZ_WBXML_Parser_parseElement(RZ_WBXML_Parser_t* parser);
RZ_Status_t RZ_WBXML_Parser_parseAttributeStart(RZ_WBXML_Parser_t* parser);
// One value part: 194 when another follows, 195 when not (nothing read when
// none is there).
RZ_Status_t RZ_WBXML_Parser_parseAttributeValue(RZ_WBXML_Parser_t* parser);
// One attribute: 195 when END follows, 194 otherwise.
RZ_Status_t RZ_WBXML_Parser_parseAttribute(RZ_WBXML_Parser_t* parser);
// One content item: 194 when another follows, 195 when not.
RZ_Status_t RZ_WBXML_Parser_parseContentItem(RZ_WBXML_Parser_t* parser);
RZ_Status_t RZ_WBXML_Parser_parseExtension(RZ_WBXML_Parser_t* parser, bool attributeState);
RZ_Status_t RZ_WBXML_Parser_parseOpaque(RZ_WBXML_Parser_t* parser, bool attributeState);
RZ_Status_t RZ_WBXML_Parser_parsePI(RZ_WBXML_Parser_t* parser, bool attributeState);
