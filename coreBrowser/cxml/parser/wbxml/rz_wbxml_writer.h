// The WBXML writer: the document format of the reader, one token at a time.
// Every producer writes twice with the same calls: a sizing pass that stores
// nothing and only counts bytes, then an output pass into a buffer of
// exactly that size. Names come from the dictionaries; a name a dictionary
// does not hold becomes a literal from the string table when the producer
// offers one, else the dictionary's "zzzunknown".
#pragma once

#include "rz_wbxml_dictionary.h"
#include "rz_wbxml_document.h"
#include "rz_wbxml_stringtable.h"

struct RZ_WBXML_Writer_t;

using RZ_WBXML_WriterGrow_f = RZ_Status_t (*)(RZ_WBXML_Writer_t* writer, RZ_Uint32 needed);
using RZ_WBXML_TableFind_f = RZ_Status_t (*)(void* userData, RZ_Uint32 byteCount, const void* bytes, bool* found,
                                             RZ_Uint32* offset);
using RZ_WBXML_TableAdd_f = RZ_Status_t (*)(void* userData, RZ_Uint32 byteCount, const void* bytes,
                                            RZ_Uint32* offset);
using RZ_WBXML_IterateInit_f = RZ_Status_t (*)(void* userData, RZ_WBXML_StringTableIterator_t* iterator);
using RZ_WBXML_IterateNext_f = RZ_Status_t (*)(RZ_WBXML_StringTableIterator_t* iterator, RZ_Uint32* byteCount,
                                               const void** bytes);

struct RZ_WBXML_Writer_t {
    RZ_Uint32 index;     // bytes written or counted
    RZ_Uint32 capacity;  // of the output buffer
    RZ_Uint8* buffer;    // null while sizing
    RZ_WBXML_WriterGrow_f grow;
    const RZ_WBXML_Dictionary_t* tagDictionary;
    const RZ_WBXML_Dictionary_t* attributeDictionary;
    RZ_WBXML_TableFind_f tableFind;
    RZ_WBXML_TableAdd_f tableAdd;
    void* userData;
    RZ_WBXML_IterateInit_f stringTableIterateInit;
    RZ_WBXML_IterateNext_f stringTableIterateNext;
    RZ_Uint8 tagCodePage;
    RZ_Uint8 attributeCodePage;
    RZ_Uint8 sizing;
};

void RZ_WBXML_Writer_initialize(RZ_WBXML_Writer_t* writer, RZ_Uint32 capacity, RZ_Uint8* buffer,
                                RZ_WBXML_WriterGrow_f grow, const RZ_WBXML_Dictionary_t* tagDictionary,
                                const RZ_WBXML_Dictionary_t* attributeDictionary, RZ_WBXML_TableFind_f tableFind,
                                RZ_WBXML_TableAdd_f tableAdd, void* userData, RZ_WBXML_IterateInit_f iterateInit,
                                RZ_WBXML_IterateNext_f iterateNext, bool sizing);
void RZ_WBXML_Writer_initializeSizing(RZ_WBXML_Writer_t* writer);
void RZ_WBXML_Writer_initializeOutput(RZ_WBXML_Writer_t* writer, RZ_Uint32 capacity, RZ_Uint8* buffer);

// ---- Bytes ----

// 0 for a count of 0; 10 when the bytes do not fit and cannot grow.
RZ_Status_t RZ_WBXML_Writer_writeBytes(RZ_WBXML_Writer_t* writer, const void* bytes, RZ_Uint32 count);
RZ_Status_t RZ_WBXML_Writer_writeMbUint32(RZ_WBXML_Writer_t* writer, RZ_Uint32 value);
// Bits of an already written byte: 1 while sizing, 0 outside the buffer.
RZ_Status_t RZ_WBXML_Writer_setContentBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position);
RZ_Status_t RZ_WBXML_Writer_clearContentBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position);
RZ_Status_t RZ_WBXML_Writer_setAttributeBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position);
RZ_Status_t RZ_WBXML_Writer_clearAttributeBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position);

// ---- Document ----

// Version, public id, charset and string table length; then the entries of
// the table through the iteration callbacks.
RZ_Status_t RZ_WBXML_Writer_writeHeader(RZ_WBXML_Writer_t* writer, RZ_Uint8 version, RZ_Uint32 publicId,
                                        RZ_Uint32 charset, RZ_Uint32 stringTableByteCount);

// ---- Tags and attributes ----

// The tag token (after a page switch when needed); its position reported.
RZ_Status_t RZ_WBXML_Writer_writeTagToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken, RZ_Uint32* position);
// A tag by its encoded name: its token, a literal, or "zzzunknown".
RZ_Status_t RZ_WBXML_Writer_writeTag(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 charCount,
                                     RZ_Uint32 byteCount, const void* name, RZ_Uint32* position);
RZ_Status_t RZ_WBXML_Writer_writeLiteral(RZ_WBXML_Writer_t* writer, RZ_Uint32 offset);
RZ_Status_t RZ_WBXML_Writer_writeAttributeToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken);
// An attribute start by its encoded name: its token, a literal, or
// "zzzunknown".
RZ_Status_t RZ_WBXML_Writer_writeAttributeName(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 charCount,
                                               RZ_Uint32 byteCount, const void* name);
// The attribute start of the name (or "zzzunknown"), then a given value as
// its value token when the dictionary holds the whole value, else inline.
// A UCS-2 name is native; a UCS-2 value is big-endian, as it is written.
RZ_Status_t RZ_WBXML_Writer_writeAttribute(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 nameCharCount,
                                           const void* name, RZ_Uint32 valueCharCount, RZ_Uint32 valueByteCount,
                                           const void* value);

// The attribute-start token writeAttribute writes for the name (the
// dictionary's "zzzunknown" when it lacks the name); 0xFFFF when there is
// none.
RZ_Uint16 RZ_WBXML_Writer_attributeStartToken(const RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding,
                                              RZ_Uint32 nameCharCount, const void* name);

// ---- Content ----

// STR_T when the table find reports the string, else inline.
RZ_Status_t RZ_WBXML_Writer_writeText(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 byteCount,
                                      const void* text);
// STR_I, the bytes, and a terminator when they do not end with one.
RZ_Status_t RZ_WBXML_Writer_writeInlineString(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 byteCount,
                                              const void* text);
RZ_Status_t RZ_WBXML_Writer_writeEntity(RZ_WBXML_Writer_t* writer, RZ_Uint32 code);
RZ_Status_t RZ_WBXML_Writer_writeOpaque(RZ_WBXML_Writer_t* writer, RZ_Uint32 length, const void* data);
// EXT_I: the caller's bytes (terminator included); EXT_T: the value; EXT:
// nothing more. 0 for another token.
RZ_Status_t RZ_WBXML_Writer_writeExtension(RZ_WBXML_Writer_t* writer, RZ_Uint8 token, RZ_Uint32 value,
                                           RZ_Uint32 byteCount, const void* bytes);
// An EXT_T token whose value is the string's table offset (a table add
// function is needed, else 0).
RZ_Status_t RZ_WBXML_Writer_writeExtensionTableString(RZ_WBXML_Writer_t* writer, RZ_Uint8 token,
                                                      RZ_Uint32 byteCount, const void* bytes);
RZ_Status_t RZ_WBXML_Writer_writePI(RZ_WBXML_Writer_t* writer);
RZ_Status_t RZ_WBXML_Writer_writeEnd(RZ_WBXML_Writer_t* writer);
