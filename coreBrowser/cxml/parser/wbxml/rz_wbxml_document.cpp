/*
 * Keeps the record of a document and turns string-table offsets into strings. Offsets below the
 * parsed table's length address bytes in the caller's buffer, and those from that length on
 * address an extension table that the record owns. Strings are added after the parse has set the
 * table length, because that length is the base of their offsets. The writer callbacks do the same
 * for raw bytes, and the opaque helpers handle a small record that points at data.
 */
#include "rz_wbxml_document.h"

#include <cstring>

#include "rzx_mem_ujx.h"

bool RZ_WBXML_Document_construct(RZ_WBXML_Document_t* document, RZ_Uint32 defaultPublicId) {
    RZ_ASSERT(document != nullptr);
    // Pointers already in the record are overwritten, not freed, so a constructed document must be
    // destructed before it is constructed again.
    std::memset(document, 0, sizeof *document);
    document->defaultPublicId = defaultPublicId;
    // Added strings are copied: they must live as long as the document.
    document->extensionTable = RZ_WBXML_StringTable_newOwningCopies();
    return document->extensionTable != nullptr;
}

// Frees the document type and the added strings. The parsed table stays, as it belongs to the
// caller's buffer, and so does the record itself.
void RZ_WBXML_Document_destruct(RZ_WBXML_Document_t* document) {
    if (!document) return;
    RZ_String_delete(document->docTypeString);
    document->docTypeString = nullptr;
    RZ_WBXML_StringTable_delete(document->extensionTable);
    document->extensionTable = nullptr;
}

RZ_Status_t RZ_WBXML_Document_getTableString(const RZ_WBXML_Document_t* document, RZ_Uint32 offset,
                                             RZ_String_t* out) {
    RZ_ASSERT(document != nullptr && out != nullptr);
    // With a table of 20 bytes, offset 5 is read from the buffer and offset 23 is the added string
    // at place 3.
    if (offset < document->stringTableLength) {
        const RZ_Uint8* at = document->stringTable + offset;
        // The initializer gets no length, so the terminator must first be found within the rest of
        // the table.
        if (RZ_String_findTerminator(at, document->stringTableLength - offset, document->charset) != 1)
            return RZ_STAT_WBXML_ERROR_BYTECODE;
        if (RZ_String_initialize(out, at, document->charset) != RZ_STAT_SUCCESS) return RZ_STAT_WBXML_ERROR_BYTECODE;
        return RZ_STAT_SUCCESS;
    }
    const RZ_WBXML_StringTableEntry_t* entry =
        RZ_WBXML_StringTable_entryAtOffset(document->extensionTable, offset - document->stringTableLength);
    if (!entry) return RZ_STAT_WBXML_ERROR_BYTECODE;
    *out = entry->string;
    // The copy shares the entry's storage; with the ownership mark cleared, the caller's string
    // does not free it.
    RZ_String_clearUserOwnsStorage(out);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Document_addTableString(RZ_WBXML_Document_t* document, const RZ_String_t* string,
                                             RZ_Uint32* offset) {
    RZ_ASSERT(document != nullptr);
    RZ_Uint32 at = 0;
    const RZ_Status_t status = RZ_WBXML_StringTable_addString(document->extensionTable, string, false, &at);
    if (status != RZ_STAT_SUCCESS) return status;
    if (offset) *offset = document->stringTableLength + at;
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_WBXML_Document_getVersion(const RZ_WBXML_Document_t* document) {
    RZ_ASSERT(document != nullptr);
    return document->version;
}

RZ_Uint32 RZ_WBXML_Document_getPublicId(const RZ_WBXML_Document_t* document) {
    RZ_ASSERT(document != nullptr);
    return document->publicId;
}

RZ_String_t* RZ_WBXML_Document_getDocTypeString(const RZ_WBXML_Document_t* document) {
    RZ_ASSERT(document != nullptr);
    return document->docTypeString;
}

RZ_Uint32 RZ_WBXML_Document_getCharset(const RZ_WBXML_Document_t* document) {
    RZ_ASSERT(document != nullptr);
    return document->charset;
}

RZ_Status_t RZ_WBXML_Document_writerFind(void* document, RZ_Uint32 byteCount, const void* bytes, bool* found,
                                         RZ_Uint32* offset) {
    auto* d = static_cast<RZ_WBXML_Document_t*>(document);
    RZ_Uint32 at = 0;
    // The offset has a meaning only when found is set; a miss is no error.
    RZ_WBXML_StringTable_writerFind(d->extensionTable, byteCount, bytes, found, &at);
    *offset = d->stringTableLength + at;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Document_writerAdd(void* document, RZ_Uint32 byteCount, const void* bytes, RZ_Uint32* offset) {
    auto* d = static_cast<RZ_WBXML_Document_t*>(document);
    RZ_Uint32 at = 0;
    const RZ_Status_t status = RZ_WBXML_StringTable_writerAdd(d->extensionTable, byteCount, bytes, &at);
    if (status != RZ_STAT_SUCCESS) return status;
    *offset = d->stringTableLength + at;
    return RZ_STAT_SUCCESS;
}

RZ_WBXML_Opaque_t* RZ_WBXML_Opaque_new() {
    auto* opaque = static_cast<RZ_WBXML_Opaque_t*>(RZ_Mem_Malloc(sizeof(RZ_WBXML_Opaque_t)));
    if (opaque) {
        opaque->length = 0;
        opaque->data = nullptr;
    }
    return opaque;
}

void RZ_WBXML_Opaque_initialize(RZ_WBXML_Opaque_t* opaque, RZ_Uint8* data, RZ_Uint32 length) {
    RZ_ASSERT(opaque != nullptr);
    opaque->data = data;
    opaque->length = length;
}

// Frees the record alone, not the data it points at.
void RZ_WBXML_Opaque_delete(RZ_WBXML_Opaque_t* opaque) { RZ_Mem_Free(opaque); }
