// Pages that arrive as text (HTML, XHTML, textual WML, style processing
// instructions of XHTML) become WBXML on the phone: the HTML lexer and
// parser read the text and the converter's event handlers write WBXML
// through the writer with the dictionary of a public id, in two passes of
// the same events (sizing, then output). Character and entity references
// are not decoded on this path: they reach the WBXML strings as written.
// NUL characters, which would end a WBXML string early, are left out of
// text and values. An attribute (or a processing instruction's target)
// whose only token would be a global token of the attribute state (WML's
// "zzzunknown" is 0x40, EXT_I_0) is left out: readers would take it for a
// value part of the attribute before it.
#pragma once

#include "rz_htmlp_parser.h"
#include "rz_wbxml_writer.h"
#include "rzx_buffer.h"

// The converter's state: the event table's user context.
struct RZ_HTMLP_Converter_t {
    RZ_WBXML_Writer_t writer;
    RZ_Uint32 lastTag;  // the byte position of the tag written last
    RZ_Uint32 attributesWritten;  // of the tag written last
    RZ_Uint32 publicId;
    RZ_Uint32 encoding;
};

// The text of a buffer (big-endian UCS-2 for 1000, swapped in place into the
// host's order) as a WBXML document of the public id's dictionary: 1 with a
// new buffer record (length and capacity the document's size) that the
// caller owns. 0 for bad arguments, empty input or an odd UCS-2 byte count;
// 10 when out of memory; a failed parse returns its status with the line of
// the error in `line` (0 otherwise) and a log line.
RZ_Status_t RZ_HTMLP_ToWbxml(RZ_Buffer* input, RZ_Uint32 encoding, RZ_Buffer** out, RZ_Uint32* line,
                             RZ_Uint32 publicId, RZ_Uint8 elementCount, const RZ_HTMLP_Element_t* elements);
// Tests: convert in two passes, one counting the document's bytes and one
// writing them (true), or in one pass (false, the default).
void RZ_HTMLP_SizingPassForTest(bool twoPasses);

// From the first four bytes: 1000 (UCS-2) or 1001 (UCS-4) with the byte
// order (1 big-endian, 2 little-endian), else 106 (UTF-8, order 0). 0 for
// fewer than four bytes.
RZ_Status_t RZ_HTMLP_DetectEncoding(RZ_Uint32 length, const RZ_Uint8* bytes, RZ_Uint32* encoding,
                                    RZ_Uint32* byteOrder);

// Every carriage return becomes a line feed, and a line feed right after a
// carriage return goes; the text is used as it is (*out = text) when it has
// no carriage return, else *out is a new copy (the counts shrink). 0 when a
// character does not decode.
RZ_Status_t RZ_HTMLP_NormalizeLineEnds(RZ_Uint32 encoding, RZ_Uint32* charCount, RZ_Uint32* byteCount,
                                       const RZ_Uint8* text, RZ_Uint8** out);
// Byte pairs between big-endian and the host's order, in place.
void RZ_HTMLP_Ucs2ToHost(RZ_Uint8* bytes, RZ_Uint32 byteCount);
void RZ_HTMLP_Ucs2ToNetwork(RZ_Uint8* bytes, RZ_Uint32 byteCount);

// The converter's event handlers.
RZ_Status_t RZ_HTMLP_OnStartDocument(RZ_HTMLP_Lexer* lexer, void* context);
RZ_Status_t RZ_HTMLP_OnEndDocument(RZ_HTMLP_Lexer* lexer, bool failed, void* context);
RZ_Status_t RZ_HTMLP_OnStartElement(RZ_Uint32 nameLength, const char* name, void* context);
RZ_Status_t RZ_HTMLP_OnEndElement(RZ_Uint32 nameLength, const char* name, bool empty, void* context);
RZ_Status_t RZ_HTMLP_OnContent(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* text, void* context);
RZ_Status_t RZ_HTMLP_OnCData(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* data, void* context);
RZ_Status_t RZ_HTMLP_OnAttributeStart(void* context);
RZ_Status_t RZ_HTMLP_OnAttribute(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* name, bool noValue,
                                 const RZ_HTMLP_Interval_t* value, void* context);
RZ_Status_t RZ_HTMLP_OnAttributesEnd(RZ_Uint32 count, void* context);
RZ_Status_t RZ_HTMLP_OnProcessingInstruction(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* target,
                                             const RZ_HTMLP_Interval_t* data, void* context);
