// Byte-string tools of the DRM container readers: header syntax character
// classes, white space, tokens, header values (quoted strings, folded
// lines), caseless comparison, header fields and their first parameter,
// plain singly linked lists and small owned byte buffers. Everything works
// on 8-bit text held as a cursor {bytes, bytes left} that the reading
// operations advance; nothing relies on a zero terminator. Every block made
// here is a phone memory block (os_block_alloc) owned by the caller.
#pragma once

#include <cstdint>

// {next byte, bytes left}.
struct DrmCursor {
    const std::uint8_t* bytes;
    std::uint32_t length;
};

// {owned bytes or none, length}.
struct DrmBuffer {
    std::uint8_t* bytes;
    std::uint32_t length;
};

struct DrmListNode {
    void* element;
    DrmListNode* next;
};

struct DrmList {
    DrmListNode* first;
    DrmListNode* last;
};

// ---- Character classes and scanning ----
int DrmParser_IsCtl(std::uint8_t c);
int DrmParser_IsTspecial(std::uint8_t c);
std::uint8_t DrmParser_ToUpper(std::uint8_t c);
// Skips SP, HT, LF and (crAllowed) CR: 1, cursor unchanged, when nothing is
// left after them, else 0.
int DrmParser_SkipSpace(DrmCursor* cursor, int crAllowed);
// The run of bytes up to the first separator or control byte, after white
// space (CR included); `separator` gets that byte or 0 at the end; the
// cursor stops at the separator. 1 when the token is longer than 255 bytes.
int DrmParser_GetToken(DrmCursor* cursor, DrmCursor* token, std::uint8_t* separator);
// A header value: quoted or plain, folded lines joined; `value` (may be
// null) gets a new buffer; `separator` the byte that ended it (';', CR, LF)
// or 0 at the end; the cursor stops there. 1 on an error (nothing to read,
// a quote never closed, bytes after a closing quote).
int DrmParser_GetValue(DrmCursor* cursor, DrmBuffer* value, std::uint8_t* separator);
// 0 and the cursor past `text` when it starts with it, else 1.
int DrmParser_ExpectString(DrmCursor* cursor, const char* text);
// Up to n bytes compared with a-z as A-Z, stopping after a 0 in s1: the
// difference of the first unequal pair, 0 when equal.
int DrmParser_CaselessCompare(const std::uint8_t* s1, const std::uint8_t* s2, std::uint32_t n);

// ---- Header lines ----
// The next complete line of a header block, continuation lines included,
// with its CR LF, as a new buffer: 1 and the cursor past it, or 0 when no
// complete line is left.
int DrmHeaders_NextLine(DrmCursor* headers, DrmBuffer* line);
// 1 when the line's field name equals `name` caselessly and in length; the
// cursor is then past the ':'.
int DrmHeaders_MatchName(DrmCursor* line, const std::uint8_t* name, std::uint32_t nameLength);
// The value after the ':' as a new buffer: 1 on success.
int DrmHeaders_GetValue(DrmCursor* line, DrmBuffer* value);
// 1 when a field named `fieldName` is found and its value read into
// `fieldValue`; `line` (may be null) then gets the whole line.
int DrmHeaders_FindField(DrmCursor headers, const char* fieldName, DrmBuffer* line, DrmBuffer* fieldValue);
// 1 when the field's first parameter is named `parameter` (caseless):
// `value` gets its value token.
int DrmHeaders_FindParameter(DrmCursor line, const char* parameter, DrmBuffer* value);

// ---- Lists ----
void DrmList_Append(DrmList* list, void* element);
void DrmList_Concat(DrmList* list1, DrmList* list2);
int DrmList_TakeFirst(DrmList* list, void** element);
// Frees every node and element; with `innerBuffers` each element is a
// DrmBuffer whose bytes go first. The list is left empty.
void DrmList_Free(DrmList* list, int innerBuffers);

// ---- Buffers ----
// A new record with a copy of the bytes ({none, 0} without bytes or length).
DrmBuffer* DrmBuffer_New(const std::uint8_t* bytes, std::uint16_t length);
// The same for bodies longer than a header field.
DrmBuffer* DrmBuffer_NewLong(const std::uint8_t* bytes, std::uint32_t length);
// A copy of the source's bytes into the destination record: 0, or 1 without
// memory.
int DrmBuffer_Copy(const DrmBuffer* source, DrmBuffer* destination);
// Frees the bytes and the record and clears the pointer.
void DrmBuffer_Free(DrmBuffer** buffer);
// Frees only the bytes of a caller's record and clears it.
void DrmBuffer_Clear(DrmBuffer* buffer);
