// The WBXML string table: strings with reference counts, in the order they
// were added; an entry's byte offset is the sum of the byte counts (with
// terminators) of the entries before it, which is its offset in a written
// string table. It feeds the writer's table callbacks and holds the strings
// added to a parsed document (its extension string table).
#pragma once

#include "rz_adt_vector.h"
#include "rz_cxml_string.h"

struct RZ_WBXML_StringTableEntry_t {
    RZ_String_t string;
    RZ_Uint32 count;  // references
};

struct RZ_WBXML_StringTable_t {
    RZ_ADT_ResizableVector_t* entries;  // of RZ_WBXML_StringTableEntry_t
    bool ownsCopies;  // new entries hold copies of their bytes
};

// An iteration over a table's entries for the writer.
struct RZ_WBXML_StringTableIterator_t {
    void* table;
    RZ_Uint32 index;
};

// A table whose entries point at the bytes they were given; null when out
// of memory.
RZ_WBXML_StringTable_t* RZ_WBXML_StringTable_new();
// A table whose entries hold copies of the bytes they were given, for
// strings that must live as long as the table (a document's extension
// strings).
RZ_WBXML_StringTable_t* RZ_WBXML_StringTable_newOwningCopies();
void RZ_WBXML_StringTable_delete(RZ_WBXML_StringTable_t* table);
// An equal string gets its count raised by 1; otherwise a new entry with
// count 1 (2 when forced). The entry's byte offset; 15 for a null table or
// string, 10 when out of memory.
RZ_Status_t RZ_WBXML_StringTable_addString(RZ_WBXML_StringTable_t* table, const RZ_String_t* string, bool forced,
                                           RZ_Uint32* offset);
// The first equal entry (its index and offset), or null with the offset at
// the table's total byte count.
RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_find(const RZ_WBXML_StringTable_t* table, const RZ_String_t* string,
                                                       RZ_Uint32* index, RZ_Uint32* offset);
// The entry that starts at a byte offset, null when none does.
RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_entryAtOffset(const RZ_WBXML_StringTable_t* table,
                                                                RZ_Uint32 offset);
RZ_Uint32 RZ_WBXML_StringTable_getCount(const RZ_WBXML_StringTable_t* table);
// 1 with the entry's string (shared), 0 when the index is out of range.
RZ_Status_t RZ_WBXML_StringTable_getString(const RZ_WBXML_StringTable_t* table, RZ_Uint32 index, RZ_String_t* out);
RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_entryAt(const RZ_WBXML_StringTable_t* table, RZ_Uint32 index);
RZ_Status_t RZ_WBXML_StringTable_removeAt(RZ_WBXML_StringTable_t* table, RZ_Uint32 index);
RZ_Uint32 RZ_WBXML_StringTable_totalByteCount(const RZ_WBXML_StringTable_t* table);

// Collects the strings of a DOM document: its document type (when it has no
// public id) and literal names forced, every string value and text item and
// every EXT_T string; then drops the entries used only once.
struct RZ_TinyTree_Node_t;
RZ_Status_t RZ_WBXML_StringTable_buildFromDocument(RZ_WBXML_StringTable_t* table, RZ_TinyTree_Node_t* documentNode,
                                                   RZ_Uint32 encoding);

// ---- Writer callbacks over a table (the user data) ----

// Finds {byteCount, bytes}: the found flag and the offset; always 1.
RZ_Status_t RZ_WBXML_StringTable_writerFind(void* table, RZ_Uint32 byteCount, const void* bytes, bool* found,
                                            RZ_Uint32* offset);
// Adds {byteCount, bytes} forced; its offset.
RZ_Status_t RZ_WBXML_StringTable_writerAdd(void* table, RZ_Uint32 byteCount, const void* bytes, RZ_Uint32* offset);
RZ_Status_t RZ_WBXML_StringTable_iterateInit(void* table, RZ_WBXML_StringTableIterator_t* iterator);
// 194 with the next entry's bytes, 195 after the last.
RZ_Status_t RZ_WBXML_StringTable_iterateNext(RZ_WBXML_StringTableIterator_t* iterator, RZ_Uint32* byteCount,
                                             const void** bytes);
