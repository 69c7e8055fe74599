#include "http_cookie_store.h"

#include <cstring>

#include "http_cache_mgr.h"
#include "http_cache_store.h"
#include "http_clock.h"
#include "http_cookie_mgr.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

constexpr const char* kCat = HTTP_COOKIE_DEBUG;

std::uint32_t Fail(std::uint32_t status, const char* what) {
    if (status != HTTP_PS_STAT_END) HTTP_Debug_LogError(kCat, status, what);
    return status;
}

bool Full(std::uint32_t r) { return r == HTTP_PS_STAT_FULL || r == HTTP_PS_STAT_NO_SLOT; }

std::uint32_t Len(const char* s) { return s ? static_cast<std::uint32_t>(std::strlen(s)) : 0; }

}  // namespace

// ---- Storage ----

std::uint32_t HTTP_Cookie_RecordLength(const HTTP_Cookie* c) {
    return 35 + Len(c->nameValue) + Len(c->path) + Len(c->port);
}

std::uint32_t HTTP_Cookies_Storage_StorageCreate(const char* domain) {
    HTTP_Debug_Log2(kCat, "Creating storage, ", domain);
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!domain) return 5;
    if (HTTP_Cookies_Storage_Exists(domain)) return 2;
    HTTP_PS_Stream* s = nullptr;
    std::uint32_t r = HTTP_PS_OpenStream(HTTP_COOKIE_ENTRY_TYPE, domain, HTTP_PS_MODE_WRITE, &s);
    if (r != 1) return Fail(r, "HTTP_Cookies_Storage_StorageCreate");
    r = HTTP_PS_Stream_WriteU16(s, 0);
    const std::uint32_t closed = HTTP_PS_CloseStream(s);
    if (r == 1) r = closed;
    if (r != 1) {
        HTTP_PS_DeleteEntry(HTTP_COOKIE_ENTRY_TYPE, domain);
        return Fail(r, "HTTP_Cookies_Storage_StorageCreate");
    }
    return 1;
}

std::uint32_t HTTP_Cookies_Storage_StorageDestroy(const char* domain) {
    HTTP_Debug_Log2(kCat, "Destorying storage, ", domain);
    return HTTP_PS_DeleteEntry(HTTP_COOKIE_ENTRY_TYPE, domain);
}

HTTP_Cookies_Storage* HTTP_Cookies_Storage_New(const char* domain) {
    if (!domain) return nullptr;
    auto* s = static_cast<HTTP_Cookies_Storage*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookies_Storage)));
    if (!s) return nullptr;
    s->stream = nullptr;
    s->domain = HTTP_Str_Dup(domain);
    if (!s->domain) HTTP_Mem_Free(&s);
    return s;
}

void HTTP_Cookies_Storage_Delete(HTTP_Cookies_Storage* s) {
    if (!s) return;
    if (s->stream) HTTP_PS_CloseStream(s->stream);
    HTTP_Str_Free(&s->domain);
    HTTP_Mem_Free(&s);
}

bool HTTP_Cookies_Storage_Exists(const char* domain) {
    return domain && HTTP_PS_EntryExists(HTTP_COOKIE_ENTRY_TYPE, domain);
}

std::uint32_t HTTP_Cookies_Storage_BeginUse(HTTP_Cookies_Storage* s) {
    HTTP_Debug_Log2(kCat, "Openning DomainGroup storage, ", s ? s->domain : nullptr);
    if (!s) return 5;
    const std::uint32_t r = HTTP_PS_OpenStream(HTTP_COOKIE_ENTRY_TYPE, s->domain, HTTP_PS_MODE_WRITE, &s->stream);
    if (r == HTTP_PS_STAT_CORRUPT) {
        HTTP_Trace(0, "The storage is corrupt. It will be deleted and recreated -- all cookies in same domain will be "
                      "lost!!!\n");
        HTTP_Cookies_Storage_StorageDestroy(s->domain);
    }
    if (r != 1) {
        s->stream = nullptr;
        return Fail(r, "HTTP_Cookies_Storage_BeginUse");
    }
    return 1;
}

std::uint32_t HTTP_Cookies_Storage_EndUse(HTTP_Cookies_Storage* s) {
    HTTP_Debug_Log2(kCat, "Closing DomainGroup storage, ", s ? s->domain : nullptr);
    if (!s || !s->stream) return 1;
    const std::uint32_t r = HTTP_PS_CloseStream(s->stream);
    s->stream = nullptr;
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_EndUse");
}

std::uint32_t HTTP_Cookie_Storage_SetStreamOffset(HTTP_PS_Stream* stream, std::uint16_t offset) {
    return HTTP_Cache_Storage_SetStreamOffset(stream, offset);
}

std::uint32_t HTTP_Cookies_Storage_GetCookieCount(HTTP_Cookies_Storage* s, std::uint16_t* count) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream) return 5;
    std::uint32_t r = HTTP_Cookie_Storage_SetStreamOffset(s->stream, 0);
    if (r == 1) r = HTTP_PS_Stream_ReadU16(s->stream, count);
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_GetCookieCount");
}

std::uint32_t HTTP_Cookies_Storage_SetCookieCount(HTTP_Cookies_Storage* s, std::uint16_t count) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream) return 5;
    std::uint32_t r = HTTP_Cookie_Storage_SetStreamOffset(s->stream, 0);
    if (r == 1) r = HTTP_PS_Stream_WriteU16(s->stream, count);
    if (r == 1) r = HTTP_PS_Stream_Flush(s->stream);
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_SetCookieCount");
}

std::uint32_t HTTP_Cookies_Storage_DeSerialize(HTTP_PS_Stream* s, HTTP_Cookie* c) {
    std::uint8_t marker = 0;
    std::uint16_t version = 0;
    std::uint32_t r = HTTP_PS_Stream_ReadU8(s, &marker);
    if (r == 1 && marker != HTTP_COOKIE_MARKER) return 2;
    if (r == 1) r = HTTP_PS_Stream_ReadU16(s, &c->recordLength);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(s, &c->lastUse);
    if (r == 1) r = HTTP_PS_Stream_ReadString(s, &c->nameValue);
    if (r == 1) r = HTTP_PS_Stream_ReadString(s, &c->path);
    if (r == 1) r = HTTP_PS_Stream_ReadString(s, &c->port);
    if (r == 1) r = HTTP_PS_Stream_ReadU32(s, &c->expiry);
    if (r == 1) r = HTTP_PS_Stream_ReadU16(s, &version);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(s, &c->secure);
    if (r == 1) r = HTTP_PS_Stream_ReadU16(s, &c->pathDepth);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(s, &c->domainDefaulted);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(s, &c->pathDefaulted);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(s, &c->portDefaulted);
    if (r == 1) r = HTTP_PS_Stream_ReadU8(s, &c->transient);
    c->version = version;
    // A record is read back only when it is what a writer made of it: its
    // length names its strings, which hold no NUL before their end.
    if (r == 1 && (c->recordLength != HTTP_Cookie_RecordLength(c) || !std::strchr(c->nameValue, '='))) r = 2;
    if (r == HTTP_PS_STAT_CORRUPT) r = 2;
    if (r == HTTP_PS_STAT_END && marker == HTTP_COOKIE_MARKER) r = 2;  // cut short
    return r;
}

std::uint32_t HTTP_Cookies_Storage_Serialize(const HTTP_Cookie* c, HTTP_PS_Stream* s) {
    std::uint32_t r = HTTP_PS_Stream_WriteU8(s, HTTP_COOKIE_MARKER);
    if (r == 1) r = HTTP_PS_Stream_WriteU16(s, c->recordLength);
    if (r == 1) r = HTTP_PS_Stream_WriteU32(s, c->lastUse);
    if (r == 1) r = HTTP_PS_Stream_WriteString(s, c->nameValue);
    if (r == 1) r = HTTP_PS_Stream_WriteString(s, c->path);
    if (r == 1) r = HTTP_PS_Stream_WriteString(s, c->port);
    if (r == 1) r = HTTP_PS_Stream_WriteU32(s, c->expiry);
    if (r == 1) r = HTTP_PS_Stream_WriteU16(s, static_cast<std::uint16_t>(c->version));
    if (r == 1) r = HTTP_PS_Stream_WriteU8(s, c->secure);
    if (r == 1) r = HTTP_PS_Stream_WriteU16(s, c->pathDepth);
    if (r == 1) r = HTTP_PS_Stream_WriteU8(s, c->domainDefaulted);
    if (r == 1) r = HTTP_PS_Stream_WriteU8(s, c->pathDefaulted);
    if (r == 1) r = HTTP_PS_Stream_WriteU8(s, c->portDefaulted);
    if (r == 1) r = HTTP_PS_Stream_WriteU8(s, c->transient);
    if (r == 1) r = HTTP_PS_Stream_Flush(s);
    return r;
}

std::uint32_t HTTP_Cookies_Storage_RetrieveCookie(HTTP_Cookies_Storage* s, std::uint16_t offset, HTTP_Cookie* c) {
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream || !c) return 5;
    if (offset + 2u >= s->stream->entry->dataLength) return HTTP_PS_STAT_END;
    std::uint32_t r = HTTP_Cookie_Storage_SetStreamOffset(s->stream, static_cast<std::uint16_t>(offset + 2));
    if (r == 1) r = HTTP_Cookies_Storage_DeSerialize(s->stream, c);
    if (r == 1) {
        c->recordOffset = offset;
        HTTP_Str_Free(&c->domain);
        c->domain = HTTP_Str_Dup(s->domain);
        if (!c->domain) r = 3;
    }
    if (r == 1) {
        char masked[96];
        HTTP_Debug_Log2(kCat, "Retrieving Cookie, ", HTTP_Trace_MaskCookie(c->nameValue, masked, sizeof masked));
    }
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_RetrieveCookie");
}

std::uint32_t HTTP_Cookies_Storage_AddCookie(HTTP_Cookies_Storage* s, HTTP_Cookie* c) {
    HTTP_Cookie_Trace(c, "Adding cookie to Storage");
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream || !c) return 5;
    const std::uint32_t length = HTTP_Cookie_RecordLength(c);
    if (length > 0xFFFF) return 5;
    c->recordLength = static_cast<std::uint16_t>(length);
    std::uint32_t r = HTTP_Cache_Storage_SetStreamOffset(s->stream, s->stream->entry->dataLength);
    if (r == 1) {
        c->recordOffset = static_cast<std::uint16_t>(s->stream->entry->dataLength - 2);
        r = HTTP_Cookies_Storage_Serialize(c, s->stream);
    }
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_AddCookie");
}

std::uint32_t HTTP_Cookies_Storage_CommitCookie(HTTP_Cookies_Storage* s, const HTTP_Cookie* c) {
    char masked[96];
    HTTP_Debug_Log2(kCat, "Committing Cookie, ", HTTP_Trace_MaskCookie(c ? c->nameValue : "", masked, sizeof masked));
    if (HTTP_Debug_RandomError(kCat)) return 0;
    if (!s || !s->stream || !c) return 5;
    std::uint32_t r = HTTP_Cookie_Storage_SetStreamOffset(s->stream, static_cast<std::uint16_t>(c->recordOffset + 5));
    if (r == 1) r = HTTP_PS_Stream_WriteU32(s->stream, c->lastUse);
    if (r == 1) r = HTTP_PS_Stream_Flush(s->stream);
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_CommitCookie");
}

std::uint32_t HTTP_Cookies_Storage_RemoveCookieAt(HTTP_Cookies_Storage* s, std::uint16_t offset,
                                                  std::uint16_t length) {
    if (!s || !s->stream) return 5;
    const std::uint32_t r = HTTP_PS_Stream_Erase(s->stream, offset + 2u, length);
    return r == 1 ? 1 : Fail(r, "HTTP_Cookies_Storage_RemoveCookieAt");
}

// ---- Domain groups ----

namespace {

void FreeRemovals(HTTP_List* list) {
    if (!list) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(list)) {
        void* item = n->item;
        HTTP_Mem_Free(&item);
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
}

const HTTP_Cookie_Removal* FindRemoval(HTTP_List* list, std::uint16_t offset) {
    for (HTTP_ListNode* n = list ? HTTP_List_Head(list) : nullptr; n; n = n->next) {
        const auto* rm = static_cast<const HTTP_Cookie_Removal*>(n->item);
        if (rm->offset == offset) return rm;
    }
    return nullptr;
}

// The largest pending removal, unlinked (the caller frees it); null when none.
HTTP_Cookie_Removal* TakeLargest(HTTP_List* list) {
    HTTP_ListNode* best = nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) {
        if (!best || static_cast<HTTP_Cookie_Removal*>(n->item)->offset >
                         static_cast<HTTP_Cookie_Removal*>(best->item)->offset) {
            best = n;
        }
    }
    if (!best) return nullptr;
    auto* rm = static_cast<HTTP_Cookie_Removal*>(best->item);
    HTTP_List_Remove(list, best);
    HTTP_List_DeleteNode(best);
    return rm;
}

// Runs `add` up to three times while the storage is full: the cookie
// manager's slimdown after the first two failures, a cache eviction before
// the last try.
template <class Add>
std::uint32_t WithRoom(HTTP_CookieMgr* owner, Add add, bool* stored) {
    *stored = false;
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t r = add();
        if (r == 1) {
            *stored = true;
            return 1;
        }
        if (!Full(r)) return r;
        HTTP_Debug_Log(kCat, "Performing Slimdown, ran out of cookie storage");
        if (attempt < 2) {
            const std::uint32_t s = HTTP_CookieMgr_Slimdown(owner ? owner : HTTP_CookieMgr_Get());
            if (s != 1) return s;
            continue;
        }
        if (HTTP_Cache_Slimdown() == 1 && add() == 1) *stored = true;
        return 1;
    }
}

}  // namespace

std::uint32_t HTTP_Cookie_DomainGroup_CreateStorage(const char* domain, HTTP_CookieMgr* owner) {
    bool stored = false;
    const std::uint32_t r =
        WithRoom(owner, [&] { return HTTP_Cookies_Storage_StorageCreate(domain); }, &stored);
    return r == 1 && !stored ? HTTP_PS_STAT_FULL : r;
}

HTTP_Cookie_DomainGroup* HTTP_Cookie_DomainGroup_Open(const char* domain, HTTP_CookieMgr* owner,
                                                      std::uint32_t* status) {
    *status = 1;
    if (!HTTP_Cookies_Storage_Exists(domain)) return nullptr;
    auto* g = static_cast<HTTP_Cookie_DomainGroup*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookie_DomainGroup)));
    if (!g) {
        *status = 3;
        return nullptr;
    }
    HTTP_Mem_Set(g, 0, sizeof(*g));
    g->owner = owner;
    g->storage = HTTP_Cookies_Storage_New(domain);
    g->removals = HTTP_List_New();
    std::uint32_t r = g->storage && g->removals ? HTTP_Cookies_Storage_BeginUse(g->storage) : 3;
    if (r == 1) {
        r = HTTP_Cookies_Storage_GetCookieCount(g->storage, &g->count);
        if (r == 1) g->countLoaded = 1;
    }
    if (r != 1) {
        const bool corrupt = r == HTTP_PS_STAT_END;  // not even a count
        HTTP_Cookies_Storage_EndUse(g->storage);
        HTTP_Cookies_Storage_Delete(g->storage);
        FreeRemovals(g->removals);
        HTTP_Mem_Free(&g);
        if (corrupt) HTTP_Cookies_Storage_StorageDestroy(domain);
        *status = r;
        return nullptr;
    }
    return g;
}

void HTTP_Cookie_DomainGroup_Close(HTTP_Cookie_DomainGroup* g, bool destroyWhenEmpty) {
    if (!g) return;
    if (g->storage && g->storage->stream && !g->corrupt) {
        if (g->countLoaded) HTTP_Cookies_Storage_SetCookieCount(g->storage, g->count);
        while (HTTP_Cookie_Removal* rm = TakeLargest(g->removals)) {
            HTTP_Cookies_Storage_RemoveCookieAt(g->storage, rm->offset, rm->length);
            HTTP_Mem_Free(&rm);
        }
    }
    FreeRemovals(g->removals);
    HTTP_Cookies_Storage_EndUse(g->storage);
    if ((g->countLoaded && g->count == 0 && destroyWhenEmpty) || g->corrupt) {
        HTTP_Cookies_Storage_StorageDestroy(g->storage->domain);
    }
    HTTP_Cookies_Storage_Delete(g->storage);
    HTTP_Mem_Free(&g);
}

std::uint16_t HTTP_Cookie_DomainGroup_GetCount(HTTP_Cookie_DomainGroup* g) {
    if (!g) return 0;
    if (!g->countLoaded && HTTP_Cookies_Storage_GetCookieCount(g->storage, &g->count) == 1) g->countLoaded = 1;
    return g->count;
}

const char* HTTP_Cookie_DomainGroup_GetDomain(const HTTP_Cookie_DomainGroup* g) {
    return g && g->storage ? g->storage->domain : nullptr;
}

std::uint32_t HTTP_Cookie_DomainGroup_DestroyStorage(const char* domain) {
    return HTTP_Cookies_Storage_StorageDestroy(domain);
}

bool HTTP_Cookie_DomainGroup_Exists(const char* domain) { return HTTP_Cookies_Storage_Exists(domain); }

void HTTP_Cookie_DomainGroup_SetCorrupt(HTTP_Cookie_DomainGroup* g) {
    if (g) g->corrupt = 1;
}

std::uint32_t HTTP_Cookie_DomainGroup_RemoveCookie(HTTP_Cookie_DomainGroup* g, const HTTP_Cookie* c) {
    if (!g || !c) return 5;
    if (FindRemoval(g->removals, c->recordOffset)) return 1;
    HTTP_Cookie_Trace(c, "Removing cookie from Storage");
    auto* rm = static_cast<HTTP_Cookie_Removal*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookie_Removal)));
    HTTP_ListNode* node = rm ? HTTP_List_NewNode(rm) : nullptr;
    if (!node) {
        HTTP_Mem_Free(&rm);
        return 3;
    }
    *rm = HTTP_Cookie_Removal{c->recordOffset, c->recordLength};
    HTTP_List_Append(g->removals, node);
    HTTP_Cookie_DomainGroup_GetCount(g);
    if (g->count > 0) --g->count;
    return 1;
}

std::uint32_t HTTP_Cookie_DomainGroup_FindOldest(HTTP_Cookie_DomainGroup* g, HTTP_Cookie** out) {
    *out = nullptr;
    if (HTTP_Cookie_DomainGroup_GetCount(g) == 0) return 1;
    HTTP_Cookie_Reader* reader = HTTP_Cookie_Reader_New(g, nullptr, g->removals);
    if (!reader) return 3;
    while (HTTP_Cookie* c = HTTP_Cookie_Reader_Next(reader)) {
        if (!*out || c->lastUse < (*out)->lastUse) {
            HTTP_Cookie_Delete(*out);
            *out = c;
        } else {
            HTTP_Cookie_Delete(c);
        }
    }
    HTTP_Cookie_Reader_Delete(reader);
    return 1;
}

std::uint32_t HTTP_Cookie_DomainGroup_AddCookie(HTTP_Cookie_DomainGroup* g, HTTP_Cookie* c) {
    if (!g || !c) return 5;
    if (HTTP_Cookie_DomainGroup_GetCount(g) >= HTTP_COOKIE_GROUP_LIMIT) {
        HTTP_Cookie* oldest = nullptr;
        HTTP_Cookie_DomainGroup_FindOldest(g, &oldest);
        if (oldest) HTTP_Cookie_DomainGroup_RemoveCookie(g, oldest);
        HTTP_Cookie_Delete(oldest);
    }
    HTTP_Debug_Log(kCat, "Determining if cookie overrides an existing one, ");
    HTTP_Cookie_Reader* reader = HTTP_Cookie_Reader_New(g, c->path, g->removals);
    if (!reader) return 3;
    while (HTTP_Cookie* stored = HTTP_Cookie_Reader_Next(reader)) {
        const bool overridden = HTTP_Cookie_Overrides(c, stored);
        if (overridden) HTTP_Cookie_DomainGroup_RemoveCookie(g, stored);
        HTTP_Cookie_Delete(stored);
        if (overridden) break;
    }
    HTTP_Cookie_Reader_Delete(reader);
    if (HTTP_Cookie_IsExpired(c)) {
        HTTP_Cookie_Trace(c, "Cookie NOT added to Storage, pre-expired");
        return 1;
    }
    if (g->storage->stream->entry->dataLength + HTTP_Cookie_RecordLength(c) > HTTP_COOKIE_GROUP_MAX_BYTES) {
        HTTP_Cookie_Trace(c, "Cookie NOT added to Storage, the domain's storage is full");
        return 1;
    }
    bool stored = false;
    const std::uint32_t r = WithRoom(g->owner, [&] { return HTTP_Cookies_Storage_AddCookie(g->storage, c); }, &stored);
    if (stored) ++g->count;
    return r;
}

std::uint32_t HTTP_Cookie_DomainGroup_IncludeCookies(HTTP_Cookie_DomainGroup* g, const char* url, bool secure,
                                                     HTTP_Buffer* buffer) {
    if (!g || !buffer) return 5;
    if (HTTP_Cookie_DomainGroup_GetCount(g) == 0) return 1;
    HTTP_Debug_Log(kCat, "Finding cookies to include");
    char* path = nullptr;
    std::uint32_t r = HTTP_Url_GetPath(url, &path);
    if (r != 1) return r;
    // Deeper paths first, reading order among equal depths.
    HTTP_List* list = HTTP_List_New();
    HTTP_Cookie_Reader* reader = list ? HTTP_Cookie_Reader_New(g, path, g->removals) : nullptr;
    if (!reader) r = 3;
    while (r == 1) {
        HTTP_Cookie* c = HTTP_Cookie_Reader_Next(reader);
        if (!c) break;
        if (c->secure && !secure) {
            HTTP_Cookie_Delete(c);
            continue;
        }
        HTTP_ListNode* node = HTTP_List_NewNode(c);
        if (!node) {
            HTTP_Cookie_Delete(c);
            r = 3;
            break;
        }
        HTTP_ListNode* after = nullptr;
        for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) {
            if (static_cast<HTTP_Cookie*>(n->item)->pathDepth >= c->pathDepth) after = n;
        }
        if (after) {
            HTTP_List_InsertAfter(list, after, node);
        } else {
            HTTP_List_Prepend(list, node);
        }
    }
    HTTP_Cookie_Reader_Delete(reader);
    for (HTTP_ListNode* n = list ? HTTP_List_Head(list) : nullptr; n && r == 1; n = n->next) {
        auto* c = static_cast<HTTP_Cookie*>(n->item);
        r = HTTP_Cookie_AppendText(c, buffer);
        if (r == 1) {
            c->lastUse = static_cast<std::uint32_t>(HTTP_Time_Now());
            r = HTTP_Cookies_Storage_CommitCookie(g->storage, c);
        }
    }
    while (list && !HTTP_List_IsEmpty(list)) {
        HTTP_ListNode* n = HTTP_List_RemoveHead(list);
        HTTP_Cookie_Delete(static_cast<HTTP_Cookie*>(n->item));
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
    HTTP_Str_Free(&path);
    return r;
}

std::uint32_t HTTP_Cookie_DomainGroup_FlushTransient(HTTP_Cookie_DomainGroup* g) {
    if (!g) return 5;
    HTTP_Debug_Log(kCat, "Flushing cookies");
    HTTP_Cookie_Reader* reader = HTTP_Cookie_Reader_New(g, nullptr, g->removals);
    if (!reader) return 3;
    std::uint32_t r = 1;
    while (HTTP_Cookie* c = HTTP_Cookie_Reader_Next(reader)) {
        if (c->transient == 1 && r == 1) r = HTTP_Cookie_DomainGroup_RemoveCookie(g, c);
        HTTP_Cookie_Delete(c);
    }
    HTTP_Cookie_Reader_Delete(reader);
    return r;
}

std::uint32_t HTTP_Cookie_DomainGroup_CollectOldest(HTTP_Cookie_DomainGroup* g, HTTP_Cookie** slots,
                                                    std::uint32_t count) {
    if (!g || !slots) return 5;
    HTTP_Cookie_Reader* reader = HTTP_Cookie_Reader_New(g, nullptr, g->removals);
    if (!reader) return 3;
    while (HTTP_Cookie* c = HTTP_Cookie_Reader_Next(reader)) {
        std::uint32_t place = count;
        for (std::uint32_t i = 0; i < count && place == count; ++i) {
            if (!slots[i]) place = i;
        }
        if (place == count) {
            // The most recently used of the slots gives way to an older cookie.
            std::uint32_t newest = 0;
            for (std::uint32_t i = 1; i < count; ++i) {
                if (slots[i]->lastUse > slots[newest]->lastUse) newest = i;
            }
            if (count == 0 || c->lastUse >= slots[newest]->lastUse) {
                HTTP_Cookie_Delete(c);
                continue;
            }
            place = newest;
            HTTP_Cookie_Delete(slots[place]);
        }
        slots[place] = c;
    }
    HTTP_Cookie_Reader_Delete(reader);
    return 1;
}

// ---- Readers ----

HTTP_Cookie_Reader* HTTP_Cookie_Reader_New(HTTP_Cookie_DomainGroup* g, const char* pathFilter, HTTP_List* removals) {
    if (!g) return nullptr;
    auto* r = static_cast<HTTP_Cookie_Reader*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookie_Reader)));
    if (!r) return nullptr;
    *r = HTTP_Cookie_Reader{g, g->storage, removals, pathFilter, 0, 0};
    return r;
}

HTTP_Cookie* HTTP_Cookie_Reader_Next(HTTP_Cookie_Reader* reader) {
    if (!reader || reader->group->corrupt) return nullptr;
    for (;;) {
        while (const HTTP_Cookie_Removal* rm = FindRemoval(reader->removals, reader->next)) {
            if (reader->next + static_cast<std::uint32_t>(rm->length) > HTTP_COOKIE_GROUP_MAX_BYTES) return nullptr;
            reader->next = static_cast<std::uint16_t>(reader->next + rm->length);
        }
        HTTP_Cookie* c = HTTP_Cookie_New();
        if (!c) return nullptr;
        const std::uint32_t r = HTTP_Cookies_Storage_RetrieveCookie(reader->storage, reader->next, c);
        if (r != 1) {
            if (r == 2) HTTP_Cookie_DomainGroup_SetCorrupt(reader->group);
            HTTP_Cookie_Delete(c);
            return nullptr;
        }
        reader->last = reader->next;
        if (reader->next + static_cast<std::uint32_t>(c->recordLength) > HTTP_COOKIE_GROUP_MAX_BYTES) {
            HTTP_Cookie_DomainGroup_SetCorrupt(reader->group);
            HTTP_Cookie_Delete(c);
            return nullptr;
        }
        reader->next = static_cast<std::uint16_t>(reader->next + c->recordLength);
        if (HTTP_Cookie_IsExpired(c)) {
            HTTP_Cookie_Trace(c, "Expired Cookie, ");
            HTTP_Cookie_DomainGroup_RemoveCookie(reader->group, c);
            HTTP_Cookie_Delete(c);
            continue;
        }
        if (reader->pathFilter && c->path &&
            HTTP_Str_NCompareNoCase(c->path, reader->pathFilter, Len(c->path)) != 0) {
            HTTP_Cookie_Delete(c);
            continue;
        }
        return c;
    }
}

void HTTP_Cookie_Reader_Delete(HTTP_Cookie_Reader* reader) { HTTP_Mem_Free(&reader); }

// ---- Domain iterators ----

HTTP_Cookie_DomainIter* HTTP_Cookie_DomainIter_New(const char* host, HTTP_CookieMgr* owner) {
    auto* it = static_cast<HTTP_Cookie_DomainIter*>(HTTP_Mem_Alloc(sizeof(HTTP_Cookie_DomainIter)));
    if (!it) return nullptr;
    *it = HTTP_Cookie_DomainIter{nullptr, 0, nullptr, owner, 0};
    HTTP_Cookie_DomainIter_Reset(it);
    const bool ok = host ? (it->host = HTTP_Str_Dup(host)) != nullptr
                         : HTTP_PS_CreateIterator(HTTP_COOKIE_ENTRY_TYPE, &it->ps) == 1;
    if (!ok) HTTP_Mem_Free(&it);
    return it;
}

HTTP_Cookie_DomainIter* HTTP_Cookie_GroupIter_New() { return HTTP_Cookie_DomainIter_New(nullptr, nullptr); }

char* HTTP_Cookie_DomainIter_Next(HTTP_Cookie_DomainIter* it) {
    if (!it) return nullptr;
    if (!it->host) {
        // The owner's open groups first: their entries are in use, so the
        // storage's iterator passes over them.
        std::uint32_t i = 0;
        for (HTTP_ListNode* n = it->owner ? HTTP_List_Head(it->owner->groups) : nullptr; n; n = n->next, ++i) {
            if (i == it->step && i < it->openCount) {
                ++it->step;
                return HTTP_Str_Dup(HTTP_Cookie_DomainGroup_GetDomain(static_cast<HTTP_Cookie_DomainGroup*>(n->item)));
            }
        }
        for (;;) {
            void* key = nullptr;
            const std::uint32_t r = HTTP_PS_Iterator_Next(it->ps, &key);
            if (r == HTTP_PS_STAT_BUSY) {
                ++it->ps->cursor;
                continue;
            }
            return r == 1 ? static_cast<char*>(key) : nullptr;
        }
    }
    const std::uint32_t step = it->step++;
    if (step == 0) return HTTP_Str_Dup(it->host);
    if (step != 1) return nullptr;
    char* parent = nullptr;
    if (HTTP_Url_HostDomain(it->host, &parent) != 1 || !parent) return nullptr;
    if (std::strlen(parent) == std::strlen(it->host)) HTTP_Str_Free(&parent);
    return parent;
}

void HTTP_Cookie_DomainIter_Reset(HTTP_Cookie_DomainIter* it) {
    if (!it) return;
    it->step = 0;
    if (it->ps) it->ps->cursor = 0;
    it->openCount = it->owner && it->owner->groups ? HTTP_List_Count(it->owner->groups) : 0;
}

void HTTP_Cookie_DomainIter_Delete(HTTP_Cookie_DomainIter* it) {
    if (!it) return;
    HTTP_Str_Free(&it->host);
    if (it->ps) HTTP_PS_DestroyIterator(it->ps);
    HTTP_Mem_Free(&it);
}
