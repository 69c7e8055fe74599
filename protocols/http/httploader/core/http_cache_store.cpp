/*
 * Keeps HTTP responses in the persistent storage and judges how fresh they are. Three layers build
 * on each other: storage functions read and write fields at offsets of one stream, an entry
 * mirrors those fields and holds a cursor for each transaction, and the iterator opens stored
 * entries one after another. An entry's data is a fixed head, the URL, the headers and then the
 * body chunks; updated headers move behind the body. The stream is opened and closed by a use
 * count, so nested BeginUse and EndUse calls must balance. The status 1 means success throughout,
 * and the 0 of a simulated error is a failure like the others.
 */
#include "http_cache_store.h"

#include <cstring>

#include "http_clock.h"
#include "http_str.h"
#include "http_trace.h"

namespace {

constexpr const char* kCat = HTTP_CACHE_DEBUG;

// Logs the failure and gives the status back, so that a caller can report and return in one
// statement.
std::uint32_t Fail(std::uint32_t status, const char* what) {
    HTTP_Debug_LogError(kCat, status, what);
    return status;
}

// The stream's position counts the key that precedes the data, whereas the offsets in this file
// start behind the key.
std::uint32_t DataPosition(const HTTP_PS_Stream* s) { return s->position - s->entry->keyLength; }

}  // namespace

// ---- Storage ----

HTTP_Cache_Storage* HTTP_Cache_Storage_New(const char* key) {
    if (!key) return nullptr;
    auto* s = static_cast<HTTP_Cache_Storage*>(HTTP_Mem_Alloc(sizeof(HTTP_Cache_Storage)));
    if (!s) return nullptr;
    HTTP_Mem_Set(s, 0, sizeof(*s));
    s->key = HTTP_Str_Dup(key);
    // Relies on HTTP_Mem_Free setting the pointer to null, so that the return below yields null
    // after a failed copy.
    if (!s->key) HTTP_Mem_Free(&s);
    return s;
}

void HTTP_Cache_Storage_Delete(HTTP_Cache_Storage* s) {
    if (!s) return;
    // Closes a stream that is still open whatever the use count says; the error paths rely on this
    // when they drop an entry in the middle of a use.
    if (s->stream) HTTP_PS_CloseStream(s->stream);
    HTTP_Str_Free(&s->key);
    HTTP_Mem_Free(&s);
}

// The first use opens the stream and nested uses only count, so it stays open until the last
// EndUse. After a failure the count is still 0 and no EndUse is due.
std::uint32_t HTTP_Cache_Storage_BeginUse(HTTP_Cache_Storage* s, std::uint8_t retry) {
    if (!s) return 5;
    if (s->useCount > 0) {
        ++s->useCount;
        return 1;
    }
    std::uint32_t r = HTTP_PS_OpenStream(HTTP_CACHE_ENTRY_TYPE, s->key, HTTP_PS_MODE_WRITE, &s->stream);
    if (r == HTTP_PS_STAT_CORRUPT) {
        HTTP_Trace(0, "The storage is corrupt. It will be deleted and recreated -- entry will be lost!!!\n");
        // Corrupt data cannot be read again, so the entry is deleted in either case; retry decides
        // only whether an empty one is made at once. A writer asks for that, whereas a reader
        // would gain nothing from an empty entry.
        HTTP_Cache_Storage_StorageDestroy(s->key);
        if (retry == 1) r = HTTP_PS_OpenStream(HTTP_CACHE_ENTRY_TYPE, s->key, HTTP_PS_MODE_WRITE, &s->stream);
    }
    if (r != 1) {
        s->stream = nullptr;
        return Fail(r, "HTTP_Cache_Storage_BeginUse");
    }
    s->useCount = 1;
    return 1;
}

std::uint32_t HTTP_Cache_Storage_EndUse(HTTP_Cache_Storage* s) {
    // An EndUse without a matching use does nothing, which lets an entry whose stream was already
    // closed still go through HTTP_Cache_Entry_Delete.
    if (!s || s->useCount == 0) return 1;
    if (--s->useCount > 0) return 1;
    const std::uint32_t r = HTTP_PS_CloseStream(s->stream);
    s->stream = nullptr;
    return r == 1 ? 1 : Fail(r, "HTTP_Cache_Storage_EndUse");
}

// Rewrites only the changing part of the head: 4 bytes of time, 1 of the complete mark and 4 of
// body length. The offsets that follow from byte 9 on are left alone, and the stream stands there
// afterwards, which StorageCreate uses to go on writing.
std::uint32_t SerializeEntryInfo(HTTP_PS_Stream* stream, std::int32_t time, std::uint8_t complete,
                                 std::uint32_t bodyLength) {
    HTTP_Debug_Log(kCat, "Writing entry info to storage");
    if (HTTP_Debug_RandomError(kCat)) return 0;
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(stream, 0);
    if (r == 1) r = HTTP_PS_Stream_WriteU32(stream, static_cast<std::uint32_t>(time));
    if (r == 1) r = HTTP_PS_Stream_WriteU8(stream, complete);
    if (r == 1) r = HTTP_PS_Stream_WriteU32(stream, bodyLength);
    if (r == 1) r = HTTP_PS_Stream_Flush(stream);
    return r == 1 ? 1 : Fail(r, "SerializeEntryInfo");
}

// Reads the 9 bytes that SerializeEntryInfo writes and the three offsets behind them. The values
// are taken as they are; HTTP_Cache_Entry_Open checks them. After a failure info may be filled in
// part.
std::uint32_t HTTP_Cache_Storage_DeserializeEntryInfo(HTTP_PS_Stream* stream, HTTP_Cache_EntryInfo* info) {
    HTTP_Debug_Log(kCat, "Reading entry info from storage");
    if (HTTP_Debug_RandomError(kCat)) return 0;
    std::uint32_t lastUse = 0;
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(stream, 0);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(stream, &lastUse);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(stream, &info->complete);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(stream, &info->bodyLength);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(stream, &info->urlOffset);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(stream, &info->headersOffset);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(stream, &info->bodyOffset);
    info->lastUse = static_cast<std::int32_t>(lastUse);
    return r == 1 ? 1 : Fail(r, "HTTP_Cache_Storage_DeserializeEntryInfo");
}

// The stream moves forward only, so a target behind the position needs a rewind first. From 48 to
// 13 it rewinds and advances 13, from 13 to 48 it advances 35.
std::uint32_t HTTP_Cache_Storage_SetStreamOffset(HTTP_PS_Stream* stream, std::uint32_t offset) {
    if (!stream) return 5;
    // A target beyond the data becomes its end. A caller that needs the exact place must compare
    // the position afterwards, as UpdateHeaders does.
    if (offset > stream->entry->dataLength) offset = stream->entry->dataLength;
    std::uint32_t r = 1;
    const std::uint32_t at = DataPosition(stream);
    if (offset < at) {
        r = HTTP_PS_Stream_Rewind(stream);
        if (r == 1 && offset) r = HTTP_PS_Stream_Advance(stream, offset);
    } else if (offset > at) {
        r = HTTP_PS_Stream_Advance(stream, offset - at);
    }
    // Reaching the end counts as success, because that is where appends start.
    return r == HTTP_PS_STAT_END ? 1 : r;
}

// Writes a new entry with an empty body. It is marked incomplete from the start, so a download
// that is cut off leaves an entry that is not served. On failure nothing remains under the key.
std::uint32_t HTTP_Cache_Storage_StorageCreate(const char* key, const char* url, std::uint16_t method,
                                               HTTP_Headers* headers) {
    HTTP_Debug_Log2(kCat, "Creating storage, ", key);
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!key || !url || !headers) return 5;
    // A stale entry of the key would leave its bytes behind the new ones.
    if (HTTP_Cache_Storage_Exists(key)) HTTP_Cache_Storage_StorageDestroy(key);
    HTTP_Buffer* block = HTTP_Headers_Serialize(headers);
    if (!block) return 3;
    HTTP_Cache_Storage* s = HTTP_Cache_Storage_New(key);
    // With retry set to 1 a corrupt storage is replaced by a new one, since its old content is not
    // needed here.
    std::uint32_t r = s ? HTTP_Cache_Storage_BeginUse(s, 1) : 3;
    if (r == 1) {
        const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(url));
        r = SerializeEntryInfo(s->stream, HTTP_Time_Now(), 0, 0);
        if (r == 1) r = HTTP_PS_Stream_WriteU32(s->stream, HTTP_CACHE_URL_OFFSET);
        // Where the headers start. The fields before the URL take 4 + 1 + 4 + 4 + 4 + 4 + 2 = 23
        // bytes and the stored URL takes its length plus 5.
        if (r == 1) r = HTTP_PS_Stream_WriteU32(s->stream, length + 28);
        // Where the body starts: the header block takes 4 bytes for its length besides its
        // content. A URL of 20 characters and a block of 100 bytes put the headers at 48 and the
        // body at 152. These sums must change together with the writes below.
        if (r == 1) r = HTTP_PS_Stream_WriteU32(s->stream, length + block->length + 32);
        if (r == 1) r = HTTP_PS_Stream_WriteU16(s->stream, method);
        if (r == 1) r = HTTP_PS_Stream_WriteString(s->stream, url);
        if (r == 1) r = HTTP_PS_Stream_WriteBuffer(s->stream, block);
        if (r == 1) r = HTTP_PS_Stream_Flush(s->stream);
        // The use is ended after a failed write too, and a failing close turns a good result into
        // an error.
        const std::uint32_t end = HTTP_Cache_Storage_EndUse(s);
        if (r == 1) r = end;
    }
    HTTP_Buffer_Delete(block);
    // Closes the stream if it is still open, and therefore comes before the entry is deleted from
    // storage below.
    HTTP_Cache_Storage_Delete(s);
    if (r != 1) {
        HTTP_Cache_Storage_StorageDestroy(key);
        return Fail(r, "HTTP_Cache_Storage_StorageCreate");
    }
    return 1;
}

std::uint32_t HTTP_Cache_Storage_StorageDestroy(const char* key) {
    HTTP_Debug_Log2(kCat, "Destorying storage, ", key);
    return HTTP_PS_DeleteEntry(HTTP_CACHE_ENTRY_TYPE, key);
}

bool HTTP_Cache_Storage_Exists(const char* key) { return key && HTTP_PS_EntryExists(HTTP_CACHE_ENTRY_TYPE, key); }

namespace {
// Seeks within one use of the storage and runs the read.
template <class Read>
std::uint32_t Retrieve(HTTP_Cache_Storage* s, std::uint32_t offset, const char* what, Read read) {
    // The caller must be within a use of the storage. Without an open stream the answer is 5 and
    // nothing is opened here.
    if (!s || !s->stream) return 5;
    if (HTTP_Debug_RandomError(kCat)) return 0;
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(s->stream, offset);
    if (r == 1) r = read(s->stream);
    return r == 1 ? 1 : Fail(r, what);
}
}  // namespace

std::uint32_t HTTP_Cache_Storage_RetrieveUrl(HTTP_Cache_Storage* s, std::uint32_t offset, char** url) {
    HTTP_Debug_Log(kCat, "Reading the url from storage");
    *url = nullptr;
    return Retrieve(s, offset, "HTTP_Cache_Storage_RetrieveUrl",
                    [&](HTTP_PS_Stream* st) { return HTTP_PS_Stream_ReadString(st, url); });
}

std::uint32_t HTTP_Cache_Storage_RetrieveMethod(HTTP_Cache_Storage* s, std::uint16_t* method) {
    HTTP_Debug_Log(kCat, "Reading the method from storage");
    return Retrieve(s, HTTP_CACHE_METHOD_OFFSET, "HTTP_Cache_Storage_RetrieveMethod",
                    [&](HTTP_PS_Stream* st) { return HTTP_PS_Stream_ReadU16(st, method); });
}

std::uint32_t HTTP_Cache_Storage_RetrieveHeadersBuffer(HTTP_Cache_Storage* s, std::uint32_t offset,
                                                       HTTP_Buffer** buffer) {
    HTTP_Debug_Log(kCat, "Reading the headers from storage");
    *buffer = nullptr;
    return Retrieve(s, offset, "HTTP_Cache_Storage_RetrieveHeadersBuffer",
                    [&](HTTP_PS_Stream* st) { return HTTP_PS_Stream_ReadBuffer(st, buffer); });
}

std::uint32_t HTTP_Cache_Storage_RetrieveHeaders(HTTP_Cache_Storage* s, std::uint32_t offset,
                                                 HTTP_Headers** headers) {
    *headers = nullptr;
    // Reads the raw block first and parses it afterwards. A block that cannot be parsed gives 3
    // and leaves headers null.
    if (HTTP_Debug_RandomError(kCat)) return 0;
    HTTP_Buffer* block = nullptr;
    std::uint32_t r = HTTP_Cache_Storage_RetrieveHeadersBuffer(s, offset, &block);
    if (r == 1) {
        *headers = HTTP_Headers_Parse(block);
        if (!*headers) r = Fail(3, "HTTP_Cache_Storage_RetrieveHeaders");
    }
    HTTP_Buffer_Delete(block);
    return r;
}

std::uint32_t HTTP_Cache_Storage_RetrieveChunk(HTTP_Cache_Storage* s, std::uint32_t offset, HTTP_Buffer** chunk) {
    HTTP_Debug_Log(kCat, "Reading a chunk from storage");
    *chunk = nullptr;
    return Retrieve(s, offset, "HTTP_Cache_Storage_RetrieveChunk",
                    [&](HTTP_PS_Stream* st) { return HTTP_PS_Stream_ReadBuffer(st, chunk); });
}

std::uint32_t HTTP_Cache_Storage_AppendChunk(HTTP_Cache_Storage* s, const HTTP_Buffer* chunk) {
    HTTP_Debug_Log(kCat, "Appending chunk to storage");
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream || !chunk) return 5;
    // Goes to the end of the data first, since a read may have left the stream elsewhere. Each
    // chunk is written with its own length in front, so it is later read back in the same piece.
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(s->stream, s->stream->entry->dataLength);
    if (r == 1) r = HTTP_PS_Stream_WriteBuffer(s->stream, chunk);
    if (r == 1) r = HTTP_PS_Stream_Flush(s->stream);
    return r == 1 ? 1 : Fail(r, "HTTP_Cache_Storage_AppendChunk");
}

// Merges the new headers into the stored ones and writes the result at offset. With inPlace the
// block there is replaced; without it the new block goes to a new place and the old one stays
// behind as unused bytes.
std::uint32_t HTTP_Cache_Storage_UpdateHeaders(HTTP_Cache_Storage* s, std::uint32_t offset, bool inPlace,
                                               HTTP_Headers* headers) {
    HTTP_Debug_Log(kCat, "Writing updated headers to storage");
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream || !headers) return 5;
    std::uint32_t oldOffset = 0;
    // The field with the headers' offset lies at 4 + 1 + 4 + 4 = 13. It is read before it is
    // overwritten, since the old block is still needed for the merge.
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(s->stream, 13);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(s->stream, &oldOffset);
    if (r == 1 && !inPlace) {
        r = HTTP_Cache_Storage_SetStreamOffset(s->stream, 13);
        if (r == 1) r = HTTP_PS_Stream_WriteU32(s->stream, offset);
    }
    HTTP_Headers* stored = nullptr;
    HTTP_Headers* merged = nullptr;
    HTTP_Buffer* oldBlock = nullptr;
    HTTP_Buffer* block = nullptr;
    if (r == 1) r = HTTP_Cache_Storage_RetrieveHeadersBuffer(s, oldOffset, &oldBlock);
    if (r == 1) {
        stored = HTTP_Headers_Parse(oldBlock);
        merged = stored ? HTTP_Headers_Merge(stored, headers) : nullptr;
        block = merged ? HTTP_Headers_Serialize(merged) : nullptr;
        // Any failure to parse, merge or serialize ends up here as 3, before the header block
        // itself is touched.
        if (!block) r = 3;
    }
    if (r == 1 && inPlace) r = HTTP_PS_Stream_Erase(s->stream, offset, oldBlock->length);
    if (r == 1) r = HTTP_Cache_Storage_SetStreamOffset(s->stream, offset);
    // The seek stops at the end of the data, so another position means that the data is shorter
    // than the offset claims. Writing there would put the block where no stored offset points.
    if (r == 1 && DataPosition(s->stream) != offset) r = HTTP_PS_STAT_CORRUPT;
    if (r == 1) r = HTTP_PS_Stream_WriteBuffer(s->stream, block);
    if (r == 1) r = HTTP_PS_Stream_Flush(s->stream);
    HTTP_Buffer_Delete(block);
    HTTP_Buffer_Delete(oldBlock);
    HTTP_Headers_Delete(merged);
    HTTP_Headers_Delete(stored);
    return r == 1 ? 1 : Fail(r, "HTTP_Cache_Storage_UpdateHeaders");
}

// ---- Entries ----

namespace {

// Finds the transaction's first cursor, or null without an entry, a list or a match. A cursor is
// what makes a transaction a user of the entry.
HTTP_Cache_Cursor* FindCursor(const HTTP_Cache_Entry* e, const void* trans) {
    if (!e || !e->cursors) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(e->cursors); n; n = n->next) {
        auto* c = static_cast<HTTP_Cache_Cursor*>(n->item);
        if (c->owner == trans) return c;
    }
    return nullptr;
}

// The kind is 1 for the transaction that creates the entry and 0 for a reader. The cursor starts
// at the body's first chunk with nothing read, and each transaction has its own, so several can
// read one entry at different places.
std::uint32_t AddCursor(HTTP_Cache_Entry* e, const void* trans, std::uint8_t kind) {
    auto* c = static_cast<HTTP_Cache_Cursor*>(HTTP_Mem_Alloc(sizeof(HTTP_Cache_Cursor)));
    if (!c) return 3;
    *c = HTTP_Cache_Cursor{trans, kind, e->storage, 0, 0, e->bodyOffset};
    HTTP_ListNode* node = HTTP_List_NewNode(c);
    if (!node) {
        HTTP_Mem_Free(&c);
        return 3;
    }
    HTTP_List_Append(e->cursors, node);
    return 1;
}

void FreeCursors(HTTP_Cache_Entry* e) {
    if (!e->cursors) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(e->cursors)) {
        void* c = n->item;
        HTTP_Mem_Free(&c);
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(e->cursors);
    e->cursors = nullptr;
}

// Saves the entry's time, complete mark and body length. The use is ended even when writing fails,
// and the first failure is the one returned.
std::uint32_t WriteInfo(HTTP_Cache_Entry* e) {
    std::uint32_t r = HTTP_Cache_Storage_BeginUse(e->storage, 0);
    if (r != 1) return r;
    r = SerializeEntryInfo(e->storage->stream, e->lastUse, e->complete, e->bodyLength);
    const std::uint32_t end = HTTP_Cache_Storage_EndUse(e->storage);
    return r == 1 ? end : r;
}

// Frees the memory only. Deleting the storage object also closes its stream, but the stored data
// stays.
void FreeEntry(HTTP_Cache_Entry* e) {
    FreeCursors(e);
    HTTP_Cache_Storage_Delete(e->storage);
    HTTP_Mem_Free(&e);
}

}  // namespace

// Opens an existing entry and never creates one. The use begun here is not ended on success: it
// keeps the stream open for the entry's whole life, until Delete or Destroy ends it.
HTTP_Cache_Entry* HTTP_Cache_Entry_Open(const char* key) {
    if (HTTP_Debug_RandomError(kCat)) return nullptr;
    if (!HTTP_Cache_Storage_Exists(key)) return nullptr;
    auto* e = static_cast<HTTP_Cache_Entry*>(HTTP_Mem_Alloc(sizeof(HTTP_Cache_Entry)));
    if (!e) return nullptr;
    HTTP_Mem_Set(e, 0, sizeof(*e));
    e->storage = HTTP_Cache_Storage_New(key);
    e->cursors = HTTP_List_New();
    e->keyHash = HTTP_Str_Hash(key);
    HTTP_Cache_EntryInfo info{};
    // No retry here, because a corrupt entry that was made anew would be empty and have no head to
    // read.
    std::uint32_t r = e->storage && e->cursors ? HTTP_Cache_Storage_BeginUse(e->storage, 0) : 3;
    if (r == 1) {
        r = HTTP_Cache_Storage_DeserializeEntryInfo(e->storage->stream, &info);
        // Offsets read back must lie in the order the writer lays them out.
        const std::uint32_t area = e->storage->stream->entry->dataLength;
        // The comparison with area also protects the last line: bodyOffset is no greater than area
        // when the subtraction is made, so it cannot wrap. With 260 bytes of data and the body at
        // 152, a length above 108 is refused. The headers may lie behind the body, which is normal
        // after an update.
        if (r == 1 && (info.urlOffset != HTTP_CACHE_URL_OFFSET || info.headersOffset >= area ||
                       info.bodyOffset > area || info.headersOffset < info.urlOffset + 4 ||
                       info.bodyOffset < HTTP_CACHE_URL_OFFSET + 8 || info.complete > 1 ||
                       info.bodyLength > area - info.bodyOffset)) {
            r = HTTP_PS_STAT_CORRUPT;
        }
    }
    if (r != 1) {
        // The status is noted first, then the entry is freed, which closes the stream, and only
        // then is the damaged data deleted. Other failures, such as short memory, leave the stored
        // entry alone.
        const bool corrupt = r == HTTP_PS_STAT_CORRUPT;
        FreeEntry(e);
        if (corrupt) HTTP_Cache_Storage_StorageDestroy(key);
        return nullptr;
    }
    e->lastUse = info.lastUse;
    e->complete = info.complete;
    e->bodyLength = info.bodyLength;
    e->urlOffset = info.urlOffset;
    e->headersOffset = info.headersOffset;
    e->bodyOffset = info.bodyOffset;
    return e;
}

// Stores the head and headers with the URL as the key, opens the result like any other entry and
// makes the transaction its writer. On failure out is null and the stored data is removed again.
std::uint32_t HTTP_Cache_Entry_Create(const void* trans, const char* url, std::uint16_t method, HTTP_Headers* headers,
                                      HTTP_Cache_Entry** out) {
    *out = nullptr;
    if (HTTP_Debug_RandomError(kCat)) return 0;
    std::uint32_t r = HTTP_Cache_Storage_StorageCreate(url, url, method, headers);
    if (r != 1) return r;
    HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(url);
    r = e ? AddCursor(e, trans, 1) : 3;
    if (r != 1) {
        if (e) FreeEntry(e);
        HTTP_Cache_Storage_StorageDestroy(url);
        return r;
    }
    e->writer = trans;
    *out = e;
    return 1;
}

// Ends the use that Open began and frees the entry, cursors included. The stored response remains
// and can be opened again.
void HTTP_Cache_Entry_Delete(HTTP_Cache_Entry* e) {
    if (!e) return;
    HTTP_Cache_Storage_EndUse(e->storage);
    FreeEntry(e);
}

void HTTP_Cache_Entry_Destroy(HTTP_Cache_Entry* e) {
    if (!e) return;
    HTTP_Cache_Storage_EndUse(e->storage);
    // The order matters: the stream has to be closed before the data is deleted, and the key
    // belongs to the storage object that FreeEntry frees next.
    if (e->storage) HTTP_Cache_Storage_StorageDestroy(e->storage->key);
    FreeEntry(e);
}

namespace {
// Runs a read or write within a use of the storage. The use is ended after a failure as well, and
// the result is that of the operation, not of the closing.
template <class Read>
std::uint32_t InUse(HTTP_Cache_Entry* e, Read read) {
    if (!e) return 5;
    std::uint32_t r = HTTP_Cache_Storage_BeginUse(e->storage, 0);
    if (r != 1) return r;
    r = read();
    HTTP_Cache_Storage_EndUse(e->storage);
    return r;
}
}  // namespace

std::uint32_t HTTP_Cache_Entry_GetUrl(HTTP_Cache_Entry* e, char** url) {
    *url = nullptr;
    return InUse(e, [&] { return HTTP_Cache_Storage_RetrieveUrl(e->storage, e->urlOffset, url); });
}

std::uint32_t HTTP_Cache_Entry_GetMethod(HTTP_Cache_Entry* e, std::uint16_t* method) {
    return InUse(e, [&] { return HTTP_Cache_Storage_RetrieveMethod(e->storage, method); });
}

std::uint32_t HTTP_Cache_Entry_GetHeaders(HTTP_Cache_Entry* e, HTTP_Headers** headers) {
    *headers = nullptr;
    return InUse(e, [&] { return HTTP_Cache_Storage_RetrieveHeaders(e->storage, e->headersOffset, headers); });
}

const char* HTTP_Cache_Entry_GetKey(const HTTP_Cache_Entry* e) { return e && e->storage ? e->storage->key : nullptr; }

// The hash of the key, which is the URL, sorts out most entries without touching the storage.
// Since different URLs can share a hash, the stored URL and method are then compared.
bool HTTP_Cache_Entry_Matches(HTTP_Cache_Entry* e, const char* url, std::uint16_t method) {
    if (!e || !url || HTTP_Str_Hash(url) != e->keyHash) return false;
    char* stored = nullptr;
    std::uint16_t storedMethod = 0;
    if (HTTP_Cache_Entry_GetUrl(e, &stored) != 1 || HTTP_Cache_Entry_GetMethod(e, &storedMethod) != 1) {
        HTTP_Str_Free(&stored);
        // When the hash agrees but the stored values cannot be read, the entry counts as a match,
        // so the manager takes this open entry instead of opening the same key a second time.
        return true;
    }
    const bool same = std::strcmp(stored, url) == 0 && storedMethod == method;
    HTTP_Str_Free(&stored);
    return same;
}

std::uint32_t HTTP_Cache_Entry_AppendChunk(HTTP_Cache_Entry* e, const HTTP_Buffer* chunk) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    // Only an entry with an active writer can grow. After Complete the writer is null and has no
    // cursor, so a late chunk gets 5.
    if (!e || !chunk || !FindCursor(e, e->writer)) return 5;
    const std::uint32_t r = InUse(e, [&] { return HTTP_Cache_Storage_AppendChunk(e->storage, chunk); });
    // Counts the content without the length in front of it. The sum reaches the storage only with
    // Complete; until then the stored length stays 0.
    if (r == 1) e->bodyLength += chunk->length;
    return r;
}

std::uint32_t HTTP_Cache_Entry_Complete(HTTP_Cache_Entry* e) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!e) return 5;
    // The cursor has to go while writer still names its owner; with the lines the other way round
    // it would never be found and the entry would look busy for good.
    HTTP_Cache_Entry_RemoveUser(e, e->writer);
    e->writer = nullptr;
    e->complete = 1;
    return WriteInfo(e);
}

// Also records the time of use, in memory and in storage, which is what the slimdown goes by when
// it looks for the oldest entry.
std::uint32_t HTTP_Cache_Entry_AddReader(HTTP_Cache_Entry* e, const void* trans) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!e) return 5;
    std::uint32_t r = AddCursor(e, trans, 0);
    if (r != 1) return r;
    e->lastUse = HTTP_Time_Now();
    r = WriteInfo(e);
    // Without this the transaction would stay a user although the call failed, and the entry would
    // not be closed.
    if (r != 1) HTTP_Cache_Entry_RemoveReader(e, trans);
    return r;
}

// Gives the transaction the next chunk, cut as it was appended, and moves its cursor. The result
// is 0 when the body is already read to the end and 2 for a transaction without a cursor; done is
// 1 in both cases.
std::uint32_t HTTP_Cache_Entry_ReadChunk(HTTP_Cache_Entry* e, const void* trans, HTTP_Buffer** chunk,
                                         std::uint8_t* done) {
    *chunk = nullptr;
    *done = 1;
    if (HTTP_Debug_RandomError(kCat)) return 0;
    HTTP_Cache_Cursor* c = FindCursor(e, trans);
    if (!c) return 2;
    // The end comes from the body length, not from the end of the data, because an updated header
    // block may lie behind the last chunk.
    if (c->bodyRead >= e->bodyLength) return 0;
    // The place of the next chunk is the body's start plus the content and length fields passed so
    // far. With the body at 152 and chunks of 60 and 40 bytes, the reads start at 152 and 152 + 60
    // + 4 = 216. The sum is made in 64 bits, so that it cannot wrap round to an earlier place.
    const std::uint64_t at = static_cast<std::uint64_t>(c->bodyOffset) + c->bodyRead + c->prefixRead;
    if (at > UINT32_MAX) return HTTP_PS_STAT_CORRUPT;
    const std::uint32_t r = InUse(e, [&] {
        return HTTP_Cache_Storage_RetrieveChunk(e->storage, static_cast<std::uint32_t>(at), chunk);
    });
    // The cursor has not moved at this point, so a failed read does not skip a chunk.
    if (r != 1) {
        HTTP_Buffer_Delete(*chunk);
        *chunk = nullptr;
        return r;
    }
    c->bodyRead += (*chunk)->length;
    c->prefixRead += 4;
    *done = c->bodyRead >= e->bodyLength ? 1 : 0;
    return 1;
}

// Removes one cursor of the transaction. Having none is no error, so callers may remove a user
// that is already gone.
std::uint32_t HTTP_Cache_Entry_RemoveUser(HTTP_Cache_Entry* e, const void* trans) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!e || !e->cursors) return 1;
    for (HTTP_ListNode* n = HTTP_List_Head(e->cursors); n; n = n->next) {
        auto* c = static_cast<HTTP_Cache_Cursor*>(n->item);
        if (c->owner != trans) continue;
        HTTP_List_Remove(e->cursors, n);
        HTTP_List_DeleteNode(n);
        HTTP_Mem_Free(&c);
        // The node has just been deleted, so the loop must not go on to read its next pointer.
        break;
    }
    return 1;
}

std::uint32_t HTTP_Cache_Entry_RemoveReader(HTTP_Cache_Entry* e, const void* trans) {
    return HTTP_Cache_Entry_RemoveUser(e, trans);
}

bool HTTP_Cache_Entry_HasUsers(const HTTP_Cache_Entry* e) { return e && e->cursors && !HTTP_List_IsEmpty(e->cursors); }

bool HTTP_Cache_Entry_IsUser(const HTTP_Cache_Entry* e, const void* trans) { return FindCursor(e, trans) != nullptr; }

std::uint32_t HTTP_Cache_Entry_UpdateHeaders(HTTP_Cache_Entry* e, HTTP_Headers* headers) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    // Chunks are appended at the end of the data. Headers moved there while the body still grows
    // would end up between two chunks, so an unfinished entry is refused.
    if (!e || !e->complete) return 2;
    std::uint32_t offset = e->headersOffset;
    bool inPlace = true;
    std::uint32_t r = HTTP_Cache_Storage_BeginUse(e->storage, 0);
    if (r != 1) return r;
    // Headers in front of the body have no room to grow, so the first update appends them. With
    // the body at 152 and chunks of 60 and 40 bytes the data ends at 260, and the headers move
    // from 48 to 260. Later updates find them behind the body and replace them there.
    if (e->headersOffset < e->bodyOffset) {
        offset = e->storage->stream->entry->dataLength;
        inPlace = false;
    }
    r = HTTP_Cache_Storage_UpdateHeaders(e->storage, offset, inPlace, headers);
    HTTP_Cache_Storage_EndUse(e->storage);
    if (r == 1) {
        e->headersOffset = offset;
    } else if (!inPlace) {
        // The stored offset may already name the block that was not written.
        HTTP_Cache_Storage_EndUse(e->storage);
        // The use begun in this call and the one held since Open are both ended by now, so the
        // stream is closed before the data goes. The fields below make the entry look empty and
        // unfinished, and a later Delete finds no use left to end.
        HTTP_Cache_Storage_StorageDestroy(e->storage->key);
        e->storage->useCount = 0;
        e->complete = 0;
        e->bodyLength = 0;
    }
    return r;
}

// Returns false only when the fresh response is older than the stored one, by Date or by
// Last-Modified. Otherwise changed tells that the resource differs and undecided that the headers
// do not settle it.
bool HTTP_Cache_Entry_CompareValidators(HTTP_Cache_Entry* e, HTTP_Headers* fresh, bool* changed, bool* undecided) {
    *changed = false;
    *undecided = false;
    HTTP_Headers* stored = nullptr;
    // Stored headers that cannot be read count as replaceable, with both flags false.
    if (HTTP_Cache_Entry_GetHeaders(e, &stored) != 1) return true;
    bool usable = true;
    const std::int32_t oldDate = HTTP_Headers_GetDate(stored);
    const std::int32_t newDate = HTTP_Headers_GetDate(fresh);
    char* oldTag = HTTP_Headers_GetETag(stored);
    char* newTag = HTTP_Headers_GetETag(fresh);
    const std::int32_t oldModified = HTTP_Headers_GetLastModified(stored);
    const std::int32_t newModified = HTTP_Headers_GetLastModified(fresh);
    // Date is tested first: a stored Date of 1000 and a fresh one of 900 give false even if the
    // ETags differ. Equal or missing ETags decide nothing and leave the matter to Last-Modified.
    if (oldDate != HTTP_HEADER_ABSENT && newDate != HTTP_HEADER_ABSENT && newDate < oldDate) {
        usable = false;
    } else if (oldTag && newTag && std::strcmp(oldTag, newTag) != 0) {
        *changed = true;
    } else if (oldModified == HTTP_HEADER_ABSENT || newModified == HTTP_HEADER_ABSENT) {
        *undecided = true;
    } else if (newModified < oldModified) {
        usable = false;
    } else if (newModified > oldModified) {
        *changed = true;
    } else {
        *undecided = true;
    }
    HTTP_Str_Free(&oldTag);
    HTTP_Str_Free(&newTag);
    HTTP_Headers_Delete(stored);
    return usable;
}

// ---- Iteration ----

bool HTTP_Cache_KeyInList(HTTP_List* open, const char* key) {
    // Compares the keys without case. An empty argument or an entry without a key is simply no
    // match.
    if (!open || !key) return false;
    for (HTTP_ListNode* n = HTTP_List_Head(open); n; n = n->next) {
        const char* k = HTTP_Cache_Entry_GetKey(static_cast<HTTP_Cache_Entry*>(n->item));
        if (k && HTTP_Str_CompareNoCase(k, key) == 0) return true;
    }
    return false;
}

// With exclude set to 1 the iterator leaves out the entries on the open list. The list is only
// borrowed and must live as long as the iterator.
HTTP_Cache_Iterator* HTTP_Cache_Iterator_New(HTTP_List* open, std::uint8_t exclude) {
    auto* it = static_cast<HTTP_Cache_Iterator*>(HTTP_Mem_Alloc(sizeof(HTTP_Cache_Iterator)));
    if (!it) return nullptr;
    *it = HTTP_Cache_Iterator{nullptr, open, exclude};
    // As in HTTP_Cache_Storage_New, freeing sets the pointer to null, and that null is what the
    // caller gets.
    if (HTTP_PS_CreateIterator(HTTP_CACHE_ENTRY_TYPE, &it->ps) != 1) HTTP_Mem_Free(&it);
    return it;
}

// The entry returned belongs to the caller, who must end it with HTTP_Cache_Entry_Delete or
// HTTP_Cache_Entry_Destroy. Null ends the walk, and a storage error looks the same as the end.
HTTP_Cache_Entry* HTTP_Cache_Iterator_Next(HTTP_Cache_Iterator* it) {
    if (!it) return nullptr;
    for (;;) {
        void* key = nullptr;
        const std::uint32_t r = HTTP_PS_Iterator_Next(it->ps, &key);
        if (r == HTTP_PS_STAT_BUSY) {
            ++it->ps->cursor;  // an entry in use is passed over
            continue;
        }
        if (r != 1) return nullptr;
        char* k = static_cast<char*>(key);
        // Tested before opening, since the entry is in use by a transaction. The key is freed on
        // this path too, as each step yields a new one.
        if (it->exclude == 1 && HTTP_Cache_KeyInList(it->open, k)) {
            HTTP_Str_Free(&k);
            continue;
        }
        HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(k);
        HTTP_Str_Free(&k);
        // Busy and damaged entries are passed over.
        if (e) return e;
    }
}

void HTTP_Cache_Iterator_Delete(HTTP_Cache_Iterator* it) {
    if (!it) return;
    HTTP_PS_DestroyIterator(it->ps);
    HTTP_Mem_Free(&it);
}

// ---- Freshness ----

std::uint32_t HTTP_Cache_GetDirectives(HTTP_Headers* headers, std::int32_t* maxAge, std::int32_t* minFresh,
                                       std::int32_t* maxStale, std::uint8_t* mustRevalidate, std::uint8_t* noCache,
                                       std::uint8_t* noStore) {
    // The results get their defaults before anything can fail, and a caller passes null for those
    // it does not want. After an error some may already hold values, so callers must look at the
    // status first.
    if (maxAge) *maxAge = HTTP_HEADER_ABSENT;
    if (minFresh) *minFresh = HTTP_HEADER_ABSENT;
    if (maxStale) *maxStale = HTTP_HEADER_ABSENT;
    if (mustRevalidate) *mustRevalidate = 0;
    if (noCache) *noCache = 0;
    if (noStore) *noStore = 0;
    const std::uint16_t count = HTTP_Headers_CountCacheDirectives(headers);
    // Directives are taken in order, so of two "max-age" values the later one counts.
    for (std::uint16_t n = 0; n < count; ++n) {
        std::uint32_t code = HTTP_CACHE_NONE;
        std::int32_t number = -1;
        char* text = nullptr;
        const std::uint32_t r = HTTP_Headers_GetCacheDirective(headers, n, &code, &number, &text);
        // The text argument is dropped unread: a "no-cache" that names certain fields is treated
        // like a plain "no-cache".
        HTTP_Str_Free(&text);
        if (r != 1) return r;
        switch (code) {
        case HTTP_CACHE_NO_CACHE: if (noCache) *noCache = 1; break;
        case HTTP_CACHE_NO_STORE: if (noStore) *noStore = 1; break;
        case HTTP_CACHE_MAX_AGE: if (maxAge) *maxAge = number; break;
        case HTTP_CACHE_MAX_STALE: if (maxStale) *maxStale = number; break;
        case HTTP_CACHE_MIN_FRESH: if (minFresh) *minFresh = number; break;
        case HTTP_CACHE_MUST_REVALIDATE: if (mustRevalidate) *mustRevalidate = 1; break;
        default: break;
        }
    }
    return 1;
}

namespace {
std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int64_t Max64(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
// Sums of times are made in 64 bits and brought back here, so that extreme header values end at a
// limit instead of overflowing.
std::int32_t Clamp(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}
}  // namespace

// Estimates how old the response is now: its age on arrival, plus the time the request took, plus
// the time since then. With now 1000, request 980, response 990, Date 970 and Age 5 the result is
// 20 + 10 + 10 = 40.
std::int32_t HTTP_Cache_CurrentAge(HTTP_Headers* response, std::int32_t requestTime, std::int32_t responseTime) {
    const std::int32_t now = HTTP_Time_Now();
    std::int32_t date = HTTP_Headers_GetDate(response);
    if (date == HTTP_HEADER_ABSENT) date = responseTime;
    // Puts the times in the order request, response, now, and Date no later than the response. A
    // clock that was set back or a Date in the future can then not produce a negative span.
    requestTime = Min(requestTime, now);
    responseTime = Min(responseTime, now);
    requestTime = Min(requestTime, responseTime);
    date = Min(date, responseTime);
    const std::int64_t apparent = Max64(0, static_cast<std::int64_t>(responseTime) - date);
    // The greater of the two ages is taken, so a Date that makes the response look younger than
    // its Age header cannot hide that age.
    const std::int64_t corrected = Max64(apparent, HTTP_Headers_GetAge(response));
    return Clamp(corrected + (static_cast<std::int64_t>(responseTime) - requestTime) +
                 (static_cast<std::int64_t>(now) - responseTime));
}

std::int32_t HTTP_Cache_FreshnessLifetime(HTTP_Headers* response, std::int32_t requestTime,
                                          std::int32_t responseTime) {
    (void)requestTime;
    // Without a Date the response time stands in for it, so that Expires still has a point to
    // count from.
    std::int32_t date = HTTP_Headers_GetDate(response);
    if (date == HTTP_HEADER_ABSENT) date = responseTime;
    std::int32_t maxAge = HTTP_HEADER_ABSENT;
    // Directives that cannot be read give a lifetime of 0, which leads to revalidation rather than
    // to a stale answer.
    if (HTTP_Cache_GetDirectives(response, &maxAge, nullptr, nullptr, nullptr, nullptr, nullptr) != 1) return 0;
    std::int64_t lifetime = 0;
    const std::int32_t expires = HTTP_Headers_GetExpires(response);
    const std::int32_t modified = HTTP_Headers_GetLastModified(response);
    // "max-age" wins over Expires even when it gives the shorter time, and 0 is a valid value that
    // makes the response stale at once.
    if (maxAge != HTTP_HEADER_ABSENT) {
        lifetime = maxAge;
    } else if (expires != HTTP_HEADER_ABSENT) {
        // With Date 1400 and Expires 5000 the response lives for 3600. An Expires at or before
        // Date gives 0 instead of a negative span.
        lifetime = expires > date ? static_cast<std::int64_t>(expires) - date : 0;
    } else if (modified != HTTP_HEADER_ABSENT) {
        if (responseTime > modified) {
            const std::int64_t x = static_cast<std::int64_t>(responseTime) - modified;
            lifetime = x + x / 10;
        }
    } else {
        HTTP_Trace(0, "[%s]  Entry does not contain freshness directives\n", kCat);
    }
    return lifetime < 0 ? 0 : Clamp(lifetime);
}

// Compares the response's age with its lifetime and then applies the wishes of the request. Both
// times may be 0 when the caller does not know them, as in HTTP_CacheMgr_IsUsable.
bool HTTP_Cache_IsFresh(HTTP_Headers* request, HTTP_Headers* response, std::int32_t requestTime,
                        std::int32_t responseTime) {
    std::int32_t date = HTTP_Headers_GetDate(response);
    if (date == HTTP_HEADER_ABSENT) date = 0;
    // The response then counts as requested and received at its Date. With Date 1000, now 1600 and
    // Age 30 its age is 630. Without a Date the count starts at 0, for age and lifetime alike, so
    // an Expires of 5000 still means fresh until 5000.
    if (requestTime == 0 && responseTime == 0) requestTime = responseTime = date;
    std::int64_t lifetime = HTTP_Cache_FreshnessLifetime(response, requestTime, responseTime);
    const std::int64_t age = HTTP_Cache_CurrentAge(response, requestTime, responseTime);
    std::int32_t maxAge = HTTP_HEADER_ABSENT, minFresh = HTTP_HEADER_ABSENT, maxStale = HTTP_HEADER_ABSENT;
    if (HTTP_Cache_GetDirectives(request, &maxAge, &minFresh, &maxStale, nullptr, nullptr, nullptr) != 1) return false;
    // "max-stale" stretches the lifetime: 600 with 60 allowed accepts an age of 630. INT32_MAX
    // accepts any age, because the age is limited to that value.
    if (maxStale != HTTP_HEADER_ABSENT) lifetime = maxStale == INT32_MAX ? INT32_MAX : lifetime + maxStale;
    bool fresh = age <= lifetime;
    // The response must stay fresh for this much longer. It is measured against the stretched
    // lifetime: with 660, an age of 630 and "min-fresh" 40, 670 is too much. A request's "max-age"
    // is tested separately below, and "max-stale" does not soften it.
    if (minFresh != HTTP_HEADER_ABSENT && age + minFresh > lifetime) fresh = false;
    if (maxAge != HTTP_HEADER_ABSENT && age > maxAge) fresh = false;
    HTTP_Trace(0, "[%s]  Freshness: %ld, Age: %ld, MinFresh: %ld, MaxAge: %ld, MaxStale: %ld\n", kCat,
               static_cast<long>(Clamp(lifetime)), static_cast<long>(age), static_cast<long>(minFresh),
               static_cast<long>(maxAge), static_cast<long>(maxStale));
    return fresh;
}
