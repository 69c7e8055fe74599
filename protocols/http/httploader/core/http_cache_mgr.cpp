/*
 * Ties transactions to cache entries and decides what is stored, served, revalidated or evicted.
 * The manager's open list holds the entries in use; a transaction is found again through its
 * cursor in such an entry. A download runs through ResourceArrived, AddChunk for each piece and
 * Complete, a cached read through Lookup, ReadChunk and ReadDone. Complete and ReadDone matter
 * because they take the transaction off the entry, and an entry left without users is closed. When
 * the storage reports that it is full, Slimdown removes the entry with the oldest last use, but
 * never one on the open list.
 */
#include "http_cache_mgr.h"

#include <cstring>

#include "http_clock.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

constexpr const char* kCat = HTTP_CACHE_DEBUG;
constexpr std::uint32_t kGet = 3;   // the core's method codes
constexpr std::uint32_t kPost = 6;

HTTP_CacheMgr* g_manager = nullptr;

void Log(const char* text) { HTTP_Debug_Log(kCat, text); }

// The two statuses that an eviction can cure; callers retry after a slimdown only for these.
bool Full(std::uint32_t r) { return r == HTTP_PS_STAT_FULL || r == HTTP_PS_STAT_NO_SLOT; }

HTTP_ListNode* NodeOf(HTTP_CacheMgr* m, HTTP_Cache_Entry* e) { return HTTP_List_FindItem(m->open, e); }

std::uint32_t AddOpen(HTTP_CacheMgr* m, HTTP_Cache_Entry* e) {
    HTTP_ListNode* node = HTTP_List_NewNode(e);
    if (!node) return 3;
    HTTP_List_Append(m->open, node);
    return 1;
}

// Has to run before the entry is freed, otherwise the list keeps a pointer to freed memory that
// the next search would follow.
void RemoveOpen(HTTP_CacheMgr* m, HTTP_Cache_Entry* e) {
    if (HTTP_ListNode* node = NodeOf(m, e)) {
        HTTP_List_Remove(m->open, node);
        HTTP_List_DeleteNode(node);
    }
}

HTTP_Cache_Entry* EntryOfUser(HTTP_CacheMgr* m, const void* trId) {
    for (HTTP_ListNode* n = HTTP_List_Head(m->open); n; n = n->next) {
        auto* e = static_cast<HTTP_Cache_Entry*>(n->item);
        if (HTTP_Cache_Entry_IsUser(e, trId)) return e;
    }
    return nullptr;
}

// Comparing writer alone is not enough: it is null in an entry opened from storage, so the
// transaction must also hold a cursor there.
HTTP_Cache_Entry* EntryOfWriter(HTTP_CacheMgr* m, const void* trId) {
    for (HTTP_ListNode* n = HTTP_List_Head(m->open); n; n = n->next) {
        auto* e = static_cast<HTTP_Cache_Entry*>(n->item);
        if (e->writer == trId && HTTP_Cache_Entry_IsUser(e, trId)) return e;
    }
    return nullptr;
}

// Looks for the transaction's own entry first, then for an open entry of the same URL and method,
// and only then opens one from storage. An entry opened here joins the open list without a user,
// so each caller must give it one, release it or remove it.
HTTP_Cache_Entry* FindEntry(HTTP_CacheMgr* m, const void* trId, const char* url, std::uint32_t method) {
    if (HTTP_Cache_Entry* e = EntryOfUser(m, trId)) return e;
    for (HTTP_ListNode* n = HTTP_List_Head(m->open); n; n = n->next) {
        auto* e = static_cast<HTTP_Cache_Entry*>(n->item);
        if (HTTP_Cache_Entry_Matches(e, url, static_cast<std::uint16_t>(method))) return e;
    }
    HTTP_Cache_Entry* e = HTTP_Cache_Entry_Open(url);
    if (!e) return nullptr;
    if (AddOpen(m, e) != 1) {
        HTTP_Cache_Entry_Delete(e);
        return nullptr;
    }
    return e;
}

// Frees the entry in memory once its last user is gone, while its stored data stays. The caller
// must not touch the entry afterwards. When other transactions still use it, it remains open for
// them.
void Release(HTTP_CacheMgr* m, HTTP_Cache_Entry* e, const void* trId) {
    HTTP_Cache_Entry_RemoveUser(e, trId);
    if (!HTTP_Cache_Entry_HasUsers(e)) {
        RemoveOpen(m, e);
        HTTP_Cache_Entry_Delete(e);
    }
}

void DestroyEntry(HTTP_CacheMgr* m, HTTP_Cache_Entry* e) {
    RemoveOpen(m, e);
    HTTP_Cache_Entry_Destroy(e);
}

// Returns 1 with the transaction as the writer of a new entry on the open list. A full storage
// gets one eviction and one more try.
std::uint32_t CreateEntry(HTTP_CacheMgr* m, const void* trId, const char* url, std::uint32_t method,
                          HTTP_Headers* headers) {
    Log("Creating a new entry");
    HTTP_Cache_Entry* e = nullptr;
    std::uint32_t r = HTTP_Cache_Entry_Create(trId, url, static_cast<std::uint16_t>(method), headers, &e);
    if (Full(r)) {
        Log("The cache is full, performing slimdown");
        HTTP_CacheMgr_Slimdown(m);
        r = HTTP_Cache_Entry_Create(trId, url, static_cast<std::uint16_t>(method), headers, &e);
    }
    // An entry that is not on the list could not be found by AddChunk or Complete, so it is
    // removed from storage again.
    if (r == 1 && AddOpen(m, e) != 1) {
        HTTP_Cache_Entry_Destroy(e);
        r = 3;
    }
    return r;
}

}  // namespace

std::uint32_t HTTP_CacheMgr_Create() {
    if (g_manager) return 2;
    auto* m = static_cast<HTTP_CacheMgr*>(HTTP_Mem_Alloc(sizeof(HTTP_CacheMgr)));
    if (!m) return 3;
    m->open = HTTP_List_New();
    if (!m->open) {
        HTTP_Mem_Free(&m);
        return 3;
    }
    g_manager = m;
    return 1;
}

// Makes the manager on first use; the result is null when memory is short.
HTTP_CacheMgr* HTTP_CacheMgr_Get() {
    if (!g_manager) HTTP_CacheMgr_Create();
    return g_manager;
}

// Closes the entries still open but leaves their stored data. One whose download had not finished
// stays marked incomplete in storage, and Lookup will not serve it.
void HTTP_CacheMgr_Destroy() {
    if (!g_manager) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(g_manager->open)) {
        HTTP_Cache_Entry_Delete(static_cast<HTTP_Cache_Entry*>(n->item));
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(g_manager->open);
    HTTP_Mem_Free(&g_manager);
}

// Both calls return 1 without taking a lock, so they do not order calls from different threads.
std::uint32_t HTTP_CacheMgr_Lock(HTTP_CacheMgr*) { return 1; }
std::uint32_t HTTP_CacheMgr_Unlock(HTTP_CacheMgr*) { return 1; }

bool HTTP_CacheMgr_IsKeyOpen(HTTP_CacheMgr* m, const char* key) { return m && HTTP_Cache_KeyInList(m->open, key); }

// The tests run in order and the first that fails gives the reason for the log. Cache directives
// and Expires come before the status and the method, so "no-store" on a plain 200 GET already ends
// the matter.
bool HTTP_CacheMgr_IsCacheable(std::uint32_t statusCode, const char* url, std::uint32_t method,
                               HTTP_Headers* headers, const char* reason) {
    std::int32_t maxAge = HTTP_HEADER_ABSENT;
    std::uint8_t noCache = 0, noStore = 0;
    const char* why = nullptr;
    bool cacheable = false;
    if (HTTP_Cache_GetDirectives(headers, &maxAge, nullptr, nullptr, nullptr, &noCache, &noStore) != 1) {
        why = "Unexpected error";
    } else if (noCache) {
        why = "Request contains CacheMode == no-cache";
    } else if (noStore) {
        why = "Entry contains no-cache or no-store directive or a pragma no-cache header";
    } else if (maxAge == 0) {
        why = "Cache entry is pre-expired";
    } else if (const std::int32_t expires = HTTP_Headers_GetExpires(headers);
               expires != HTTP_HEADER_ABSENT && expires < HTTP_Time_Now()) {
        why = "Cache entry is pre-expired";
    } else if (!reason || std::strcmp(reason, "OK") != 0) {
        why = "";
    } else if (statusCode != 200 && statusCode != 304) {
        why = "Non-cachable HTTP status code";
    } else if (method == kGet) {
        char* query = nullptr;
        HTTP_Url_GetQuery(url, &query);
        // Without a query a GET is stored, since the directives that forbid it were sorted out
        // above. With one, the response must carry some cache directive: "/a?x=1" is kept with
        // "max-age=60" and not kept when there is none.
        cacheable = !query || HTTP_Headers_CountCacheDirectives(headers) > 0;
        HTTP_Str_Free(&query);
        if (!cacheable) why = "Get with a query part on the url";
    } else if (method == kPost) {
        cacheable = HTTP_Headers_CountCacheDirectives(headers) > 0;
        if (!cacheable) why = "Non-cachable method";
    } else {
        why = "Non-cachable method";
    }
    if (!cacheable) HTTP_Debug_Log2(kCat, "Resource not cacable, ", why);
    return cacheable;
}

// The order decides when several conditions hold. ANY skips the checks altogether, RELOAD never
// looks at the stored headers, and "must-revalidate" leads to VALIDATE even while the entry is
// still fresh.
std::uint32_t HTTP_CacheMgr_IsUsable(HTTP_Headers* stored, HTTP_Headers* request, std::uint32_t cacheMode) {
    if (cacheMode == HTTP_CACHE_MODE_ANY) return HTTP_CACHE_LOOKUP_FOUND;
    std::uint32_t result = HTTP_CACHE_LOOKUP_FOUND;
    const char* why = nullptr;
    std::uint8_t must = 0, noCache = 0, noStore = 0;
    if (cacheMode == HTTP_CACHE_MODE_RELOAD) {
        result = HTTP_CACHE_LOOKUP_RELOAD;
        why = "Request contains CacheMode == no-cache";
    } else if (HTTP_Cache_GetDirectives(stored, nullptr, nullptr, nullptr, &must, &noCache, &noStore) != 1) {
        result = HTTP_CACHE_LOOKUP_NONE;
        why = "Unexpected error";
    } else if (must) {
        result = HTTP_CACHE_LOOKUP_VALIDATE;
        why = "Entry contains must-revalidate directive";
    } else if (noCache || noStore || HTTP_Headers_IsPragmaNoCache(stored)) {
        result = HTTP_CACHE_LOOKUP_NONE;
        why = "Entry contains no-cache or no-store directive or a pragma no-cache header";
    } else if (!HTTP_Cache_IsFresh(request, stored, 0, 0)) {
        result = HTTP_CACHE_LOOKUP_VALIDATE;
        why = "Entry is not fresh";
    }
    if (why) HTTP_Debug_Log2(kCat, "Cache entry is unuseable, ", why);
    return result;
}

// Copies each validator of the stored response into the matching condition of the request, so that
// the server can answer 304. A stored ETag "v1" is sent as If-None-Match "v1". A response with
// neither header returns 1 and leaves the request as it was.
std::uint32_t HTTP_CacheMgr_AddValidators(HTTP_Headers* stored, HTTP_Headers* request) {
    static const char* const kPairs[2][2] = {{"Last-Modified", "If-Modified-Since"}, {"ETag", "If-None-Match"}};
    for (const auto& pair : kPairs) {
        HTTP_Buffer* line = HTTP_Headers_Find(stored, pair[0]);
        if (!line) continue;
        char* value = HTTP_Header_GetValue(line);
        if (!value) return 3;
        const std::uint32_t r = HTTP_Headers_AddField(request, pair[1], value, nullptr);
        HTTP_Str_Free(&value);
        if (r != 1) return r;
    }
    return 1;
}

// Only FOUND leaves the transaction registered as a reader; it must then end with
// HTTP_CacheMgr_ReadDone, and the caller receives the headers. VALIDATE adds conditions to the
// request's headers and, like the other results, ends the transaction's hold on the entry.
std::uint32_t HTTP_CacheMgr_Lookup(HTTP_CacheMgr* m, const void* trId, const char* url, std::uint32_t method,
                                   HTTP_Headers* request, std::uint32_t cacheMode, HTTP_Headers** stored) {
    *stored = nullptr;
    if (!m || !url) return HTTP_CACHE_LOOKUP_FAILED;
    HTTP_Cache_Entry* e = FindEntry(m, trId, url, method);
    if (!e) return HTTP_CACHE_LOOKUP_NONE;
    // An incomplete entry with a user is being written right now and stays open. One without users
    // was just opened from storage, left by a download that never finished, and is closed again.
    if (!e->complete) {
        if (!HTTP_Cache_Entry_HasUsers(e)) {
            RemoveOpen(m, e);
            HTTP_Cache_Entry_Delete(e);
        }
        return HTTP_CACHE_LOOKUP_INCOMPLETE;
    }
    HTTP_Headers* headers = nullptr;
    std::uint32_t result = HTTP_CACHE_LOOKUP_FAILED;
    if (HTTP_Cache_Entry_GetHeaders(e, &headers) == 1) {
        result = HTTP_CacheMgr_IsUsable(headers, request, cacheMode);
        // The reader is added before the headers are handed out, because its cursor is what keeps
        // the entry open and lets ReadChunk find it.
        if (result == HTTP_CACHE_LOOKUP_FOUND && HTTP_Cache_Entry_AddReader(e, trId) != 1) {
            result = HTTP_CACHE_LOOKUP_FAILED;
        }
        if (result == HTTP_CACHE_LOOKUP_VALIDATE && HTTP_CacheMgr_AddValidators(headers, request) != 1) {
            result = HTTP_CACHE_LOOKUP_FAILED;
        }
    }
    if (result == HTTP_CACHE_LOOKUP_FOUND) {
        *stored = headers;
        return result;
    }
    HTTP_Headers_Delete(headers);
    // Runs for a failed reader too. The entry goes only when no other transaction is reading it.
    Release(m, e, trId);
    return result;
}

// The outputs are set first, so a transaction without an entry gets 2, no chunk and done set to 1,
// and a read loop ends.
std::uint32_t HTTP_CacheMgr_ReadChunk(HTTP_CacheMgr* m, const void* trId, HTTP_Buffer** chunk, std::uint8_t* done) {
    *chunk = nullptr;
    *done = 1;
    HTTP_Cache_Entry* e = m ? EntryOfUser(m, trId) : nullptr;
    if (!e) return 2;
    return HTTP_Cache_Entry_ReadChunk(e, trId, chunk, done);
}

// Must follow each lookup that returned FOUND, also when reading stops early. Otherwise the cursor
// stays, the entry counts as busy, and it can be neither updated nor evicted.
std::uint32_t HTTP_CacheMgr_ReadDone(HTTP_CacheMgr* m, const void* trId) {
    HTTP_Cache_Entry* e = m ? EntryOfUser(m, trId) : nullptr;
    if (!e) {
        HTTP_Debug_LogError(kCat, 2, "This request isn't being tracked...");
        return 2;
    }
    HTTP_Cache_Entry_RemoveReader(e, trId);
    Release(m, e, trId);
    return 1;
}

// Called when the headers have arrived. A return of 1 means that the transaction is now the writer
// of a new entry, or that the stored response was kept; NOT_STORED means the body will not be
// kept. The caller may go on with AddChunk and Complete in each case, since both return 1 for a
// transaction that writes no entry.
std::uint32_t HTTP_CacheMgr_ResourceArrived(HTTP_CacheMgr* m, const void* trId, std::uint32_t statusCode,
                                            const char* url, std::uint32_t method, HTTP_Headers* headers,
                                            const char* reason) {
    HTTP_Trace(0, "[%s]  ", kCat);
    HTTP_Trace(0, "%s[%ld], %s\n", "--- Resouce arrived, ", static_cast<long>(statusCode), url ? url : "");
    if (!m || !url || !headers) return HTTP_CACHE_NOT_STORED;
    if (!HTTP_CacheMgr_IsCacheable(statusCode, url, method, headers, reason)) return HTTP_CACHE_NOT_STORED;
    std::uint32_t result = HTTP_CACHE_NOT_STORED;
    HTTP_Cache_Entry* e = FindEntry(m, trId, url, method);
    if (!e) {
        result = CreateEntry(m, trId, url, method, headers);
    } else if (HTTP_Cache_Entry_HasUsers(e)) {
        // Replacing the entry now would take it away from its readers or from another writer, so
        // the new response passes by the cache.
        Log("Entry busy, can not be updated now");
        return HTTP_CACHE_NOT_STORED;
    } else if (statusCode == 304) {
        // A 304 brings headers but no body. The stored body stays, the entry is closed again, and
        // NOT_STORED tells the caller that nothing is to be appended.
        Log("Updating an existing entry headers");
        std::uint32_t r = HTTP_Cache_Entry_UpdateHeaders(e, headers);
        if (Full(r)) {
            Log("The cache is full, performing slimdown");
            HTTP_CacheMgr_Slimdown(m);
            r = HTTP_Cache_Entry_UpdateHeaders(e, headers);
        }
        RemoveOpen(m, e);
        HTTP_Cache_Entry_Delete(e);
        if (r != 1) Log("Unexpected error");
        return HTTP_CACHE_NOT_STORED;
    } else {
        bool changed = false, undecided = false;
        // False means that the arriving response is older than the stored one, so the stored one
        // is kept. In the other cases the entry is replaced, whatever the two flags say.
        if (!HTTP_Cache_Entry_CompareValidators(e, headers, &changed, &undecided)) {
            Release(m, e, trId);
            Log("Resouce ignored, already cached");
            return 1;
        }
        Log("Overriding an existing entry");
        // The old entry has to go first, because the new one is stored under the same URL as its
        // key.
        DestroyEntry(m, e);
        result = CreateEntry(m, trId, url, method, headers);
    }
    if (result != HTTP_CACHE_NOT_STORED && result != 1) Log("Unexpected error");
    return result;
}

// Appends to the entry this transaction writes. Returning 1 without such an entry lets a response
// that is not cached pass through unnoticed.
std::uint32_t HTTP_CacheMgr_AddChunk(HTTP_CacheMgr* m, const void* trId, const HTTP_Buffer* chunk) {
    HTTP_Cache_Entry* e = m ? EntryOfWriter(m, trId) : nullptr;
    if (!e) return 1;
    Log("Adding response chunk");
    std::uint32_t r = HTTP_Cache_Entry_AppendChunk(e, chunk);
    // Only a full storage is worth an eviction: any other failure would
    // empty the whole cache one entry at a time before giving up.
    while (Full(r)) {
        Log("The cache is full, performing slimdown");
        // Each round removes one stored entry before the append is tried again. Open entries are
        // passed over, so the loop ends at the latest when nothing is left to evict; the chunk is
        // then given up with 2.
        if (HTTP_CacheMgr_Slimdown(m) != 1) {
            r = 2;
            break;
        }
        r = HTTP_Cache_Entry_AppendChunk(e, chunk);
    }
    if (r == 1) return 1;
    Log("Unexpected error");
    // A body with a missing piece must not stay, so the whole entry is removed from storage. Later
    // chunks of this transaction find no writer and return 1.
    HTTP_Cache_Entry_RemoveUser(e, trId);
    DestroyEntry(m, e);
    return r;
}

// Any status but 1 means that the download failed. Its partial entry is then destroyed, and the
// same happens when the final mark cannot be written; only a completed entry survives its writer.
std::uint32_t HTTP_CacheMgr_Complete(HTTP_CacheMgr* m, const void* trId, std::uint32_t status) {
    HTTP_Cache_Entry* e = m ? EntryOfWriter(m, trId) : nullptr;
    if (!e) return 1;
    std::uint32_t r = status;
    if (status == 1) {
        r = HTTP_Cache_Entry_Complete(e);
        if (r == 1) {
            Log("Response completes successfully");
            Release(m, e, trId);
            return 1;
        }
    } else {
        Log("Response completes with a failure");
    }
    HTTP_Cache_Entry_RemoveUser(e, trId);
    DestroyEntry(m, e);
    return r;
}

// Removes the stored entries one by one. Those on the open list are left out, because transactions
// still hold pointers to them.
std::uint32_t HTTP_CacheMgr_Clear(HTTP_CacheMgr* m) {
    if (!m) return 2;
    HTTP_Cache_Iterator* it = HTTP_Cache_Iterator_New(m->open, 1);
    if (!it) return 3;
    while (HTTP_Cache_Entry* e = HTTP_Cache_Iterator_Next(it)) HTTP_Cache_Entry_Destroy(e);
    HTTP_Cache_Iterator_Delete(it);
    return 1;
}

// Goes through the stored entries once and keeps only the best candidate open, closing the others
// on the way. With last uses 50, 20, 20 and 70 the first entry with 20 is removed.
std::uint32_t HTTP_CacheMgr_Slimdown(HTTP_CacheMgr* m) {
    if (!m) return 2;
    HTTP_Cache_Iterator* it = HTTP_Cache_Iterator_New(m->open, 1);
    if (!it) return 2;
    HTTP_Cache_Entry* oldest = nullptr;
    while (HTTP_Cache_Entry* e = HTTP_Cache_Iterator_Next(it)) {
        // The candidate stays open until a strictly older entry turns up, so of two with equal
        // times the first one met is evicted.
        if (!oldest || e->lastUse < oldest->lastUse) {
            if (oldest) HTTP_Cache_Entry_Delete(oldest);
            oldest = e;
        } else {
            HTTP_Cache_Entry_Delete(e);
        }
    }
    // The iterator is finished with before the storage is changed by the removal below.
    HTTP_Cache_Iterator_Delete(it);
    if (!oldest) return 0;
    HTTP_Cache_Entry_Destroy(oldest);
    return 1;
}

// The entry point for callers without a manager at hand; it makes the manager if there is none
// yet.
std::uint32_t HTTP_Cache_Slimdown() {
    HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
    if (!m) return 2;
    HTTP_CacheMgr_Lock(m);
    const std::uint32_t r = HTTP_CacheMgr_Slimdown(m);
    HTTP_CacheMgr_Unlock(m);
    return r;
}
