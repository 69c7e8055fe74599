// The settings store's constant tables: the settings types with their
// built-in default sets, the layout of string ids and bearer records, and
// the settings lock.
#include <atomic>

#include "wapsett_internal.h"
#include "wapsett_store.h"

namespace {

// Placeholder proxy address and the test home page of browser set 2: a
// documentation address, never a real host.
constexpr const char* kPlaceholderProxy = "Http://192.0.2.1";
constexpr const char* kTestPage = "http://192.0.2.2/index.wml";

constexpr WapFullProxy kEmpty8080 = {"", 8080, {0, 0, 1}};
constexpr WapFullProxy kPlaceholder80 = {kPlaceholderProxy, 80, {0, 0, 1}};

// A default set: the fields the six defaults share, with the per-set ones.
constexpr WapFullSet DefaultSet(std::uint8_t mode, const char* name, const char* home, bool firstTwoEmpty,
                                std::uint8_t noProxy, std::uint8_t selector, std::uint8_t security,
                                std::uint8_t callType) {
    // Only proxy entries 0 and 1 follow firstTwoEmpty; entries 2 and 3 are the placeholder on port
    // 80 in every default set.
    const WapFullProxy first = firstTwoEmpty ? kEmpty8080 : kPlaceholder80;
    return WapFullSet{
        mode,
        WAPSETT_FLAG_DEFINED,
        home,
        name,
        "http://",
        2,
        2,
        "Term username",
        "Term password",
        "Proxy username",
        "Proxy password",
        {first, first, kPlaceholder80, kPlaceholder80},
        noProxy,
        selector,
        {"", ""},
        {0, callType, 0, 1, 1, 0},
        "127.0.0.1",
        "+0000",
        "",
        "",
        0,
        0,
        {"", "", ""},
        {0, 1},
        "",
        "127.0.0.1",
        "",
        "",
        security,
    };
}

// The one default with mode 0; the other five pass 1.
constexpr WapFullSet kBrowser0 = DefaultSet(0, "Inactive", "http://", true, 1, 1, 0, 0);
constexpr WapFullSet kBrowser1 = DefaultSet(1, "Default", "http://", true, 1, 1, 0, 1);
constexpr WapFullSet kBrowser2 = DefaultSet(1, "Set 2", kTestPage, true, 1, 1, 1, 0);
constexpr WapFullSet kBrowser3 = DefaultSet(1, "Set 3", "http://", true, 1, 1, 0, 0);
// Passing false gives this set the placeholder in all four proxy entries, and its noProxy byte is
// 0 where the other browser sets have 1.
constexpr WapFullSet kBrowser4 = DefaultSet(1, "Set 4", "http://", false, 0, 1, 0, 0);
// Selector 4 is the GPRS bearer, while the browser defaults use selector 1, the data call.
constexpr WapFullSet kMms0 = DefaultSet(1, "Default MMS", "http://", false, 0, 4, 0, 1);

// Every string empty; the option and bearer bytes those of the defaults.
constexpr WapFullSet kFallback = {
    1,  0,  "", "", "", 2, 2, "", "", "", "", {kEmpty8080, kEmpty8080, kEmpty8080, kEmpty8080}, 0, 4, {"", ""},
    {0, 0, 0, 1, 1, 0}, "", "", "", "", 0, 0, {"", "", ""}, {0, 1}, "", "", "", "", 0,
};

// The position in the list is the set index, and the null must stay last: WapSett_DefaultFullSet
// stops there and uses the fallback for higher sets.
const WapFullSet* const kBrowserDefaults[] = {&kBrowser0, &kBrowser1, &kBrowser2, &kBrowser3, &kBrowser4, nullptr};
const WapFullSet* const kMmsDefaults[] = {&kMms0, nullptr};

// One row per type; the end row has type 2. The row number is the type's
// record in group 34.
const WapSettTypeRow kTypes[] = {
    {WAPSETT_TYPE_BROWSER, WAPSETT_SETS_PER_TYPE, kBrowserDefaults, &kFallback},
    {WAPSETT_TYPE_MMS, WAPSETT_SETS_PER_TYPE, kMmsDefaults, &kFallback},
    {2, 0, nullptr, nullptr},
};

// 0 is free, 1 is held.
std::atomic<std::uint8_t> g_settingsLock{0};

}  // namespace

// Walks the table up to the end row of type 2. The outputs are optional and are written only on a
// match; an unknown type returns null and leaves them untouched.
const WapSettTypeRow* WapSett_TypeRow(std::uint8_t type, std::uint8_t* row, std::uint8_t* firstGlobal) {
    std::uint8_t g = 0;
    for (std::uint8_t r = 0; kTypes[r].type != 2; ++r) {
        if (kTypes[r].type == type) {
            if (row) *row = r;
            if (firstGlobal) *firstGlobal = g;
            return &kTypes[r];
        }
        // Global set numbers run on from one type to the next, so a type's first number is the sum
        // of the counts before it. Reordering rows or changing a count moves the string ids and
        // bearer records derived from these numbers.
        g = static_cast<std::uint8_t>(g + kTypes[r].setCount);
    }
    return nullptr;
}

// The type is checked before the set, and g is written only on success.
std::uint8_t WapSett_GlobalSet(std::uint8_t type, std::uint8_t set, std::uint8_t* g) {
    std::uint8_t first = 0;
    const WapSettTypeRow* row = WapSett_TypeRow(type, nullptr, &first);
    if (!row) return WAPSETT_UNKNOWN_TYPE;
    if (set >= row->setCount) return WAPSETT_BAD_SET;
    if (g) *g = static_cast<std::uint8_t>(first + set);
    return WAPSETT_OK;
}

// Four consecutive id blocks, each with its own stride per global set. For g = 2, k = 12 the id is
// 220 + 1 + 24 = 245. The blocks hold 20 global sets (0 to 19): g = 19, k = 10 gives 219, the last
// id before the second block, and g = 20 would run into it.
std::uint16_t WapSett_StringId(std::uint8_t g, std::uint8_t k) {
    if (k <= 10) return static_cast<std::uint16_t>(k + 11 * g);
    if (k <= 16) return static_cast<std::uint16_t>(220 + (k - 11) + 12 * g);
    if (k <= 19) return static_cast<std::uint16_t>(460 + (k - 17) + 6 * g);
    return static_cast<std::uint16_t>(580 + (k - 20) + 8 * g);
}

// Records for b up to 2 are packed six apart per set and end at 116 for g = 19; b = 3 starts at
// 120, with two numbers per set. Example: g = 5, b = 4 gives 160 + 10 = 170.
std::uint16_t WapSett_BearerRecord(std::uint8_t g, std::uint8_t b) {
    if (b <= 2) return static_cast<std::uint16_t>(6 * g + b);
    return static_cast<std::uint16_t>(40 * b + 2 * g);
}

std::uint8_t WapSett_BearerSize(std::uint8_t b) {
    switch (b) {
    case WAPSETT_BEARER_0:
    case WAPSETT_BEARER_NONE:
        return 4;
    case WAPSETT_BEARER_DATA_CALL:
        return 14;
    case WAPSETT_BEARER_2:
        return 1;
    case WAPSETT_BEARER_3:
        return 8;
    case WAPSETT_BEARER_GPRS:
        return 10;
    // Size 0 marks a bearer without a record layout here.
    default:
        return 0;
    }
}

// Null means an unknown type or a set beyond the type's count; a valid set without its own default
// gets the type's fallback, as MMS set 1 does.
const WapFullSet* WapSett_DefaultFullSet(std::uint8_t type, std::uint8_t set) {
    const WapSettTypeRow* row = WapSett_TypeRow(type, nullptr, nullptr);
    if (!row || set >= row->setCount) return nullptr;
    // Checks each entry up to the wanted one, because the list can be shorter than the set count
    // and must not be read past its null.
    for (std::uint8_t i = 0; i <= set; ++i)
        if (!row->defaults[i]) return row->fallback;
    return row->defaults[set];
}

std::uint8_t WapSett_IsKnownType(std::uint8_t type) {
    return WapSett_TypeRow(type, nullptr, nullptr) ? WAPSETT_OK : WAPSETT_UNKNOWN_TYPE;
}

std::uint8_t WapSett_GetSetCount(std::uint8_t type, std::uint8_t* count) {
    const WapSettTypeRow* row = WapSett_TypeRow(type, nullptr, nullptr);
    if (!row) return WAPSETT_UNKNOWN_TYPE;
    if (count) *count = row->setCount;
    return WAPSETT_OK;
}

// The type is ignored, so even an unknown one gets mode 4 and WAPSETT_OK.
std::uint8_t WapSett_GetFixedMode(std::uint8_t, std::uint8_t* mode) {
    if (mode) *mode = 4;
    return WAPSETT_OK;
}

// A single attempt that never waits: 1 means the caller now holds the lock, 0 that it was already
// held, even by the same caller.
std::uint8_t WapSett_Lock() {
    std::uint8_t expected = 0;
    return g_settingsLock.compare_exchange_strong(expected, 1) ? 1 : 0;
}

// Frees the lock without checking who holds it, so call it only after WapSett_Lock returned 1.
void WapSett_Unlock() { g_settingsLock.store(0); }
