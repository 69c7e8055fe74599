/*
 * Keeps settings sets, their field records, set states and strings in one in-memory store, created
 * on first use and guarded by a single mutex. Reads hand out malloc'd copies, which the caller
 * releases with WapSett_Free, so no pointer into the store leaves this code. Record writes take
 * over the caller's block and free it. Index 255 stands for whichever set is active at the time of
 * the call. The table of protect operations is separate and held in an atomic pointer.
 */
#include "WapSettings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserSettPages.h"
#include "SimTrace.h"
#include "pmm.h"
#include "text.h"
#include <strings.h>

namespace {

// The sets and fields arrays have no initializer here; Get clears them before anything reads them.
struct Store {
    std::uint8_t active = 0;
    std::uint8_t sets[WAPSETT_SET_COUNT][WAPSETT_SET_BYTES];
    std::uint8_t fields[WAPSETT_SET_COUNT][WAPSETT_FIELD_BYTES];
    std::uint8_t states[WAPSETT_SET_COUNT] = {};
    std::map<std::uint16_t, std::u16string> strings;
};

std::mutex g_lock;
Store* g_store = nullptr;

// Set n's strings: ids 100 + 10 n + 0 home page, 1 name, 2 proxy host, 3 gateway.
Store& Get() {
    // Callers must hold g_lock, as neither the creation nor the returned reference is protected
    // otherwise. With n = 1 the base is 110, giving home page 110, name 111, proxy host 112 and
    // gateway 113. No strings are stored under these ids yet, so they read as empty text.
    if (!g_store) {
        g_store = new Store;
        for (std::uint8_t n = 0; n < WAPSETT_SET_COUNT; ++n) {
            std::memset(g_store->sets[n], 0, WAPSETT_SET_BYTES);
            std::memset(g_store->fields[n], 0, WAPSETT_FIELD_BYTES);
            const std::uint16_t base = static_cast<std::uint16_t>(100 + 10 * n);
            WapSettSetWord(g_store->sets[n], WAPSETT_HOME_PAGE_ID, base);
            WapSettSetWord(g_store->sets[n], WAPSETT_NAME_ID, base + 1);
            WapSettSetWord(g_store->sets[n], WAPSETT_PROXY_HOST_ID, base + 2);
            WapSettSetWord(g_store->sets[n], WAPSETT_PROXY_PORT, 8080);
            g_store->sets[n][WAPSETT_PROXY_SWITCH] = 1;
            WapSettSetWord(g_store->fields[n], WAPSETT_FIELD_GATEWAY_ID, base + 3);
        }
    }
    return *g_store;
}

constexpr std::uint8_t kActive = 255;
// Only 255 is translated; other values pass through unchecked, so callers still have to test the
// range before indexing.
std::uint8_t Resolve(const Store& store, std::uint8_t index) { return index == kActive ? store.active : index; }

std::uint8_t* Copy(const std::uint8_t* from, std::size_t size) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    if (copy) std::memcpy(copy, from, size);
    return copy;
}

}  // namespace

namespace {
// Only the pointer is kept, so the table must outlive its use. It is null until one is set.
std::atomic<const WapSett_ProtectOps_t*> g_protectOps{nullptr};
}  // namespace

void WapSett_SetProtectOps(const WapSett_ProtectOps_t* ops) { g_protectOps.store(ops); }
const WapSett_ProtectOps_t* WapSett_GetProtectOps() { return g_protectOps.load(); }

int WapSett_GetActiveSet(std::uint8_t type, std::uint8_t* index) {
    if (type != 0 || !index) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    *index = Get().active;
    return 0;
}

int WapSett_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t** record) {
    if (!record) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    const Store& store = Get();
    index = Resolve(store, index);
    // A wrong type or an index out of range falls back to set 0 instead of failing. Type 1 with
    // index 3 therefore reads set 0, while the same arguments make WapSett_WriteSet return -1.
    const std::uint8_t n = (type == 0 && index < WAPSETT_SET_COUNT) ? index : 0;
    *record = Copy(store.sets[n], WAPSETT_SET_BYTES);
    return *record ? 0 : -1;
}

// The record must come from malloc and hold at least WAPSETT_SET_BYTES bytes. It is freed even
// when the write is refused, so the caller must not touch it after the call.
int WapSett_WriteSet(std::uint8_t type, std::uint8_t index, std::uint8_t* record) {
    if (!record) return -1;
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        index = Resolve(Get(), index);
        if (type == 0 && index < WAPSETT_SET_COUNT) {
            std::memcpy(Get().sets[index], record, WAPSETT_SET_BYTES);
            result = 0;
        }
    }
    std::free(record);
    return result;
}

int WapSett_ReadSetState(std::uint8_t type, std::uint8_t index, std::uint8_t* state) {
    if (!state) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    const Store& store = Get();
    index = Resolve(store, index);
    // Unlike the record reads there is no fallback to set 0, and on failure the caller's state
    // byte is left as it was.
    if (type != 0 || index >= WAPSETT_SET_COUNT) return -1;
    *state = store.states[index];
    return 0;
}

int WapSett_ReadSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                         std::uint8_t** record) {
    if (!record) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    const Store& store = Get();
    index = Resolve(store, index);
    // Any field other than 1 also ends up at set 0's record, even when the index itself is valid.
    const std::uint8_t n = (type == 0 && index < WAPSETT_SET_COUNT && field == 1) ? index : 0;
    *record = Copy(store.fields[n], WAPSETT_FIELD_BYTES);
    return *record ? 0 : -1;
}

int WapSett_WriteSetField(std::uint8_t type, std::uint8_t index, std::uint8_t field,
                          std::uint8_t* record) {
    if (!record) return -1;
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        index = Resolve(Get(), index);
        // Only field 1 can be written; other values leave the store unchanged and give -1, with
        // the block still freed below.
        if (type == 0 && index < WAPSETT_SET_COUNT && field == 1) {
            std::memcpy(Get().fields[index], record, WAPSETT_FIELD_BYTES);
            result = 0;
        }
    }
    std::free(record);
    return result;
}

// An unknown id succeeds with an empty string, so the result alone doesn't tell whether the id was
// ever written. Characters up to 0xFF keep their value as one byte and higher ones become '?':
// 0x00E9 gives byte E9, 0x20AC gives '?'.
int WapSett_ReadString(std::uint16_t id, char** text) {
    if (!text) return -1;
    std::string narrow;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = Get().strings.find(id);
        if (it != Get().strings.end())
            for (char16_t c : it->second) narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    *text = static_cast<char*>(std::malloc(narrow.size() + 1));
    if (!*text) return -1;
    std::memcpy(*text, narrow.c_str(), narrow.size() + 1);
    return 0;
}

int WapSett_WriteString(std::uint16_t id, const char* text, std::uint16_t maximum) {
    std::u16string wide;
    // Null text is stored as an empty string, and longer text is cut without an error: "abcdef"
    // with a maximum of 4 stores "abcd". The unsigned cast keeps byte E9 as 0x00E9 rather than
    // sign-extending it.
    for (const char* p = text ? text : ""; *p && wide.size() < maximum; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    std::lock_guard<std::mutex> lock(g_lock);
    Get().strings[id] = wide;
    return 0;
}

void WapSett_Free(void* pointer) { std::free(pointer); }

void WapSettResetForTest() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The next access rebuilds the defaults through Get. Copies handed out earlier stay valid,
        // as they don't belong to the store.
        delete g_store;
        g_store = nullptr;
    }
    BrowserSettStoreResetForTest();
}

void WapSettSetStateForTest(std::uint8_t index, std::uint8_t state) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (index < WAPSETT_SET_COUNT) Get().states[index] = state;
}

void WapSettSetActiveForTest(std::uint8_t index) {
    std::lock_guard<std::mutex> lock(g_lock);
    // An index out of range selects set 0, so that resolving 255 yields a usable index.
    Get().active = index < WAPSETT_SET_COUNT ? index : 0;
}
