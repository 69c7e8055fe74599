/*
 * Keeps a list of distinct strings with reference counts and works out byte offsets on demand by
 * adding up the lengths of the entries in front. Adding goes through the same linear search as
 * finding, so equal strings share one entry, and a miss already yields the offset at which the new
 * entry will start. The writer callbacks wrap these operations behind a void pointer, and the
 * iterator hands entries out in list order, which keeps the written bytes in step with the
 * offsets. Offsets hold only while no earlier entry is removed.
 */
#include "rz_wbxml_stringtable.h"

#include "rzx_mem_ujx.h"

namespace {

constexpr RZ_ADT_Vector_Metric_t kInitialCapacity = 4;
constexpr RZ_ADT_Vector_Metric_t kGrowth = 2;

RZ_WBXML_StringTable_t* NewTable(bool ownsCopies) {
    auto* table = static_cast<RZ_WBXML_StringTable_t*>(RZ_Mem_Malloc(sizeof(RZ_WBXML_StringTable_t)));
    if (!table) return nullptr;
    table->entries = RZ_ADT_ResizableVector_New(sizeof(RZ_WBXML_StringTableEntry_t), kInitialCapacity, kGrowth);
    table->ownsCopies = ownsCopies;
    if (!table->entries) {
        RZ_Mem_Free(table);
        return nullptr;
    }
    return table;
}

// The mask strips the flag bits that share the length field; without it they would corrupt each
// offset sum.
RZ_Uint32 ByteCount(const RZ_WBXML_StringTableEntry_t* entry) { return entry->string.length & RZ_STRING_LENGTH_MASK; }

}  // namespace

RZ_WBXML_StringTable_t* RZ_WBXML_StringTable_new() { return NewTable(false); }

RZ_WBXML_StringTable_t* RZ_WBXML_StringTable_newOwningCopies() { return NewTable(true); }

void RZ_WBXML_StringTable_delete(RZ_WBXML_StringTable_t* table) {
    if (!table) return;
    // The copies go first, because the entries pointing at them are lost once the vector is
    // deleted.
    if (table->ownsCopies)
        for (RZ_Uint32 i = 0; i < RZ_WBXML_StringTable_getCount(table); ++i)
            RZ_String_deleteStorage(&RZ_WBXML_StringTable_entryAt(table, i)->string);
    RZ_Object_Delete(table->entries);
    RZ_Mem_Free(table);
}

// With entries of 3 and 4 bytes, the second is found at offset 3 and a miss leaves 7, the start of
// the next entry to be added. On a miss the index is not written. A null table acts as an empty
// one.
RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_find(const RZ_WBXML_StringTable_t* table, const RZ_String_t* string,
                                                       RZ_Uint32* index, RZ_Uint32* offset) {
    RZ_Uint32 at = 0;
    const RZ_Uint32 count = table ? RZ_WBXML_StringTable_getCount(table) : 0;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_WBXML_StringTableEntry_t* entry = RZ_WBXML_StringTable_entryAt(table, i);
        if (RZ_String_equals(&entry->string, string)) {
            if (index) *index = i;
            if (offset) *offset = at;
            return entry;
        }
        at += ByteCount(entry);
    }
    if (offset) *offset = at;
    return nullptr;
}

RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_entryAtOffset(const RZ_WBXML_StringTable_t* table,
                                                                RZ_Uint32 offset) {
    RZ_Uint32 at = 0;
    const RZ_Uint32 count = table ? RZ_WBXML_StringTable_getCount(table) : 0;
    // Starts only grow, so the walk ends once it has passed the offset. With entries of 3 and 4
    // bytes, offset 3 gives the second entry, while offset 2 falls inside the first and gives
    // null.
    for (RZ_Uint32 i = 0; i < count && at <= offset; ++i) {
        RZ_WBXML_StringTableEntry_t* entry = RZ_WBXML_StringTable_entryAt(table, i);
        if (at == offset) return entry;
        at += ByteCount(entry);
    }
    return nullptr;
}

RZ_Status_t RZ_WBXML_StringTable_addString(RZ_WBXML_StringTable_t* table, const RZ_String_t* string, bool forced,
                                           RZ_Uint32* offset) {
    if (!table || !string) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint32 at = 0;
    RZ_WBXML_StringTableEntry_t* found = RZ_WBXML_StringTable_find(table, string, nullptr, &at);
    if (found) {
        // One more is enough even for a forced add: the count was at least 1, so it reaches the 2
        // that a forced entry starts with.
        ++found->count;
    } else {
        RZ_WBXML_StringTableEntry_t entry{*string, forced ? 2u : 1u};
        // The entry starts as a shared view of the caller's bytes, so the ownership flag must not
        // come along with it. In a table without copies those bytes have to outlive the entry.
        RZ_String_clearUserOwnsStorage(&entry.string);
        if (table->ownsCopies) {
            const RZ_Status_t status = RZ_String_deepCopy(&entry.string, string);
            if (status != RZ_STAT_SUCCESS) return status;
        }
        if (!RZ_ADT_DynamicVector_InsertAt(table->entries, &entry, RZ_ADT_VECTOR_LAST)) {
            // The copy never reached the table, so nothing else would free it.
            if (table->ownsCopies) RZ_String_deleteStorage(&entry.string);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    // Right for a new entry too: the search left the old total here, and the entry was appended at
    // the end.
    if (offset) *offset = at;
    return RZ_STAT_SUCCESS;
}

RZ_Uint32 RZ_WBXML_StringTable_getCount(const RZ_WBXML_StringTable_t* table) {
    return table ? RZ_ADT_Vector_GetSize(table->entries) : 0;
}

RZ_Status_t RZ_WBXML_StringTable_getString(const RZ_WBXML_StringTable_t* table, RZ_Uint32 index, RZ_String_t* out) {
    RZ_ASSERT(out != nullptr);
    const RZ_WBXML_StringTableEntry_t* entry = RZ_WBXML_StringTable_entryAt(table, index);
    if (!entry) return RZ_STAT_FAILURE;
    *out = entry->string;
    // The caller gets a view of the entry's bytes, valid only as long as they are, and must not
    // free them.
    RZ_String_clearUserOwnsStorage(out);
    return RZ_STAT_SUCCESS;
}

RZ_WBXML_StringTableEntry_t* RZ_WBXML_StringTable_entryAt(const RZ_WBXML_StringTable_t* table, RZ_Uint32 index) {
    if (!table || index >= RZ_WBXML_StringTable_getCount(table)) return nullptr;
    return static_cast<RZ_WBXML_StringTableEntry_t*>(
        RZ_ADT_Vector_ElementAt(table->entries, static_cast<RZ_ADT_Vector_Metric_t>(index)));
}

// Later entries move down by one index, and their offsets shrink by the removed byte count, so
// offsets handed out earlier for them no longer apply.
RZ_Status_t RZ_WBXML_StringTable_removeAt(RZ_WBXML_StringTable_t* table, RZ_Uint32 index) {
    RZ_WBXML_StringTableEntry_t* entry = RZ_WBXML_StringTable_entryAt(table, index);
    if (!entry) return RZ_STAT_FAILURE;
    if (table->ownsCopies) RZ_String_deleteStorage(&entry->string);
    return RZ_ADT_DynamicVector_RemoveAt(table->entries, static_cast<RZ_ADT_Vector_Metric_t>(index));
}

RZ_Uint32 RZ_WBXML_StringTable_totalByteCount(const RZ_WBXML_StringTable_t* table) {
    RZ_Uint32 total = 0;
    for (RZ_Uint32 i = 0; i < RZ_WBXML_StringTable_getCount(table); ++i)
        total += ByteCount(RZ_WBXML_StringTable_entryAt(table, i));
    return total;
}

// ---- Writer callbacks ----

RZ_Status_t RZ_WBXML_StringTable_writerFind(void* table, RZ_Uint32 byteCount, const void* bytes, bool* found,
                                            RZ_Uint32* offset) {
    RZ_String_t string{byteCount & RZ_STRING_LENGTH_MASK, const_cast<void*>(bytes)};
    *found = RZ_WBXML_StringTable_find(static_cast<RZ_WBXML_StringTable_t*>(table), &string, nullptr, offset) != nullptr;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_StringTable_writerAdd(void* table, RZ_Uint32 byteCount, const void* bytes, RZ_Uint32* offset) {
    RZ_String_t string{byteCount & RZ_STRING_LENGTH_MASK, const_cast<void*>(bytes)};
    // Forced, so the entry counts at least 2. The string record is a temporary, but a table
    // without copies keeps the bytes pointer itself.
    return RZ_WBXML_StringTable_addString(static_cast<RZ_WBXML_StringTable_t*>(table), &string, true, offset);
}

RZ_Status_t RZ_WBXML_StringTable_iterateInit(void* table, RZ_WBXML_StringTableIterator_t* iterator) {
    RZ_ASSERT(iterator != nullptr);
    iterator->table = table;
    iterator->index = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_StringTable_iterateNext(RZ_WBXML_StringTableIterator_t* iterator, RZ_Uint32* byteCount,
                                             const void** bytes) {
    const RZ_WBXML_StringTableEntry_t* entry =
        RZ_WBXML_StringTable_entryAt(static_cast<RZ_WBXML_StringTable_t*>(iterator->table), iterator->index);
    // The index stays put at the end, so further calls report the end again until entries are
    // added.
    if (!entry) return RZ_STAT_WBXML_ITERATE_DONE;
    ++iterator->index;
    *byteCount = ByteCount(entry);
    *bytes = entry->string.storage;
    return RZ_STAT_WBXML_ITERATE_MORE;
}
