// The WAP settings store's operations: framed records in permanent memory,
// read with recovery, and the first start's format.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "wapsett_internal.h"
#include "wapsett_store.h"

namespace {

// The store's own lock: every operation holds it, so the settings bridge's
// host threads and the phone's tasks never interleave inside the store. It
// is taken again by the operations an operation calls (the protection
// operations read and write sets through the store).
std::recursive_mutex g_store;
using Guard = std::lock_guard<std::recursive_mutex>;

constexpr std::uint8_t kNoMemory = PMM_NO_SPACE;
constexpr std::uint8_t kBadArgument = PMM_RANGE;
// Repeated queries of a busy manager before the format gives up.
constexpr unsigned kBusyRounds = 100000;

// Zeroes a buffer that held record bytes before it goes: strings include
// the sets' passwords.
void Wipe(void* data, std::size_t length) {
    volatile auto* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) p[i] = 0;
}

struct WipedBytes : std::vector<std::uint8_t> {
    using std::vector<std::uint8_t>::vector;
    ~WipedBytes() { Wipe(data(), size()); }
};
struct WipedUnits : std::vector<std::uint16_t> {
    ~WipedUnits() { Wipe(data(), size() * sizeof(std::uint16_t)); }
};

std::uint8_t Sum(const std::uint8_t* data, std::size_t length) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    return sum;
}

// The data of a framed record. A record outside the group, an unknown group
// and a stopped manager answer their own statuses; a missing or empty
// record, one shorter than its framing, a failed read and a checksum
// mismatch are read errors. `size` (when not 0) is the data size the record
// must have.
std::uint8_t ReadFramed(std::uint8_t group, std::uint16_t record, std::size_t size, std::vector<std::uint8_t>& data) {
    Wipe(data.data(), data.size());
    data.clear();
    std::uint32_t stored = 0;
    const std::uint8_t st = pmm_record_size_get(group, record, &stored);
    if (st == PMM_INDEX_RANGE || st == PMM_UNKNOWN_GROUP || st == PMM_STOPPED) return st;
    if (st != PMM_OK || stored < WAPSETT_FRAMING_BYTES) return WAPSETT_READ_ERROR;
    WipedBytes bytes(stored - 1);
    if (pmm_record_read(group, record, 1, static_cast<std::int32_t>(bytes.size()), bytes.data()) != PMM_OK)
        return WAPSETT_READ_ERROR;
    if (Sum(bytes.data() + 1, bytes.size() - 1) != bytes[0]) return WAPSETT_READ_ERROR;
    if (size != 0 && bytes.size() - 1 != size) return WAPSETT_READ_ERROR;
    data.assign(bytes.begin() + 1, bytes.end());
    return WAPSETT_OK;
}

std::uint8_t WriteFramed(std::uint8_t group, std::uint16_t record, const void* data, std::size_t length) {
    WipedBytes bytes(length + WAPSETT_FRAMING_BYTES);
    bytes[0] = WAPSETT_RECORD_MARKER;
    if (length) std::memcpy(bytes.data() + 2, data, length);
    bytes[1] = Sum(bytes.data() + 2, length);
    return pmm_record_write(group, record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// The read with recovery: on a read error the record's default is written
// (`rewrite`; false when the record has none) and the record read once
// more; a second failure is the read error.
template <class Rewrite>
std::uint8_t ReadRecovering(std::uint8_t group, std::uint16_t record, std::size_t size, std::vector<std::uint8_t>& data,
                            Rewrite rewrite) {
    std::uint8_t st = ReadFramed(group, record, size, data);
    if (st != WAPSETT_READ_ERROR) return st;
    if (rewrite() != WAPSETT_OK) return WAPSETT_READ_ERROR;
    st = ReadFramed(group, record, size, data);
    return st == WAPSETT_OK ? st : WAPSETT_READ_ERROR;
}

// Results are phone memory blocks, taken without waiting: host threads
// call the store too, and may not wait in a task's name.
template <class T>
T* Allocate(std::size_t bytes) {
    return static_cast<T*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(bytes)));
}

// ---- Strings ----

std::uint8_t WriteUnits(std::uint16_t id, const std::uint16_t* units, std::size_t count) {
    return WriteFramed(WAPSETT_GROUP_STRINGS, id, units, count * sizeof(std::uint16_t));
}

std::uint8_t ReadUnits(std::uint16_t id, std::vector<std::uint16_t>& units) {
    units.clear();
    WipedBytes data;
    std::uint8_t st = ReadRecovering(WAPSETT_GROUP_STRINGS, id, 0, data, [&] { return WriteUnits(id, nullptr, 0); });
    if (st == WAPSETT_OK && data.size() % 2 != 0) {
        // Framed but of an odd length: no string; an empty one is written.
        st = WriteUnits(id, nullptr, 0) == PMM_OK ? WAPSETT_OK : WAPSETT_READ_ERROR;
        data.clear();
    }
    if (st != WAPSETT_OK) return st;
    units.resize(data.size() / 2);
    if (!units.empty()) std::memcpy(units.data(), data.data(), data.size());
    return WAPSETT_OK;
}

std::uint8_t WriteText(std::uint16_t id, const char* text, std::uint16_t maximum) {
    std::vector<std::uint16_t> units;
    units.reserve(maximum);
    for (const char* p = text ? text : ""; *p && units.size() < maximum; ++p)
        units.push_back(static_cast<unsigned char>(*p));
    const std::uint8_t st = WriteUnits(id, units.data(), units.size());
    Wipe(units.data(), units.size() * sizeof(std::uint16_t));
    return st;
}

// Frees a block handed in with a string, zeroed first.
void FreeText(void* block, std::size_t bytes) {
    if (!block || !os_block_known(block)) return;
    Wipe(block, bytes);
    os_block_dealloc(block);
}

std::uint16_t* NewUcs2(const std::uint16_t* units, std::size_t count) {
    auto* block = Allocate<std::uint16_t>((count + 1) * sizeof(std::uint16_t));
    if (!block) return nullptr;
    if (count) std::memcpy(block, units, count * sizeof(std::uint16_t));
    block[count] = 0;
    return block;
}

// ---- Locating ----

struct Where {
    std::uint8_t type;
    std::uint8_t set;  // a real index
    std::uint8_t g;
};

std::uint8_t GetActive(std::uint8_t type, std::uint8_t* set);

// Resolves the active set and computes the global set number.
std::uint8_t Locate(std::uint8_t type, std::uint8_t set, Where& where) {
    if (WapSett_IsKnownType(type) != WAPSETT_OK) return WAPSETT_UNKNOWN_TYPE;
    if (set == WAPSETT_ACTIVE_SET) {
        if (const std::uint8_t st = GetActive(type, &set)) return st;
    }
    where.type = type;
    where.set = set;
    return WapSett_GlobalSet(type, set, &where.g);
}

// ---- Set records ----

std::uint8_t WriteDefaultSet(const Where& w) {
    const WapFullSet* d = WapSett_DefaultFullSet(w.type, w.set);
    if (!d) return WAPSETT_BAD_SET;
    WapSettingSet r{};
    r.sessionMode = d->sessionMode;
    r.flags = d->flags;
    r.homePage = WapSett_StringId(w.g, 0);
    r.name = WapSett_StringId(w.g, 1);
    r.secondUrl = WapSett_StringId(w.g, 2);
    r.optionA = d->optionA;
    r.optionB = d->optionB;
    r.termUser = WapSett_StringId(w.g, 3);
    r.termPassword = WapSett_StringId(w.g, 4);
    r.proxyUser = WapSett_StringId(w.g, 5);
    r.proxyPassword = WapSett_StringId(w.g, 6);
    for (std::uint8_t i = 0; i < 4; ++i) {
        r.proxies[i].address = WapSett_StringId(w.g, static_cast<std::uint8_t>(7 + i));
        r.proxies[i].port = d->proxies[i].port;
        std::memcpy(r.proxies[i].options, d->proxies[i].options, 3);
    }
    r.noProxy = d->noProxy;
    r.security = d->security;
    return WriteFramed(WAPSETT_GROUP_SETS, w.g, &r, sizeof r);
}

std::uint8_t ReadSetRecord(const Where& w, WapSettingSet& out) {
    std::vector<std::uint8_t> data;
    const std::uint8_t st =
        ReadRecovering(WAPSETT_GROUP_SETS, w.g, sizeof out, data, [&] { return WriteDefaultSet(w); });
    if (st == WAPSETT_OK) std::memcpy(&out, data.data(), sizeof out);
    return st;
}

std::uint8_t WriteSetRecord(const Where& w, const WapSettingSet& r) {
    return WriteFramed(WAPSETT_GROUP_SETS, w.g, &r, sizeof r);
}

// ---- Selectors and bearer records ----

bool ValidSelector(std::uint8_t selector) { return selector <= WAPSETT_BEARER_GPRS || selector == WAPSETT_BEARER_NONE; }

std::uint8_t ReadSelector(const Where& w, std::uint8_t* selector) {
    std::vector<std::uint8_t> data;
    const std::uint8_t st = ReadRecovering(WAPSETT_GROUP_SELECTORS, static_cast<std::uint16_t>(2 * w.g), 1, data, [&] {
        const std::uint8_t value = WapSett_DefaultFullSet(w.type, w.set)->selector;
        return WriteFramed(WAPSETT_GROUP_SELECTORS, static_cast<std::uint16_t>(2 * w.g), &value, 1);
    });
    if (st == WAPSETT_OK) *selector = data[0];
    return st;
}

// The default of a data call or GPRS record: the default set's bytes and
// the string ids of the layout. Other bearers have none.
std::uint8_t WriteDefaultBearer(const Where& w, std::uint8_t b) {
    const WapFullSet* d = WapSett_DefaultFullSet(w.type, w.set);
    const std::uint16_t record = WapSett_BearerRecord(w.g, b);
    if (b == WAPSETT_BEARER_DATA_CALL) {
        WapDataCallRecord r{};
        std::memcpy(&r, d->dataCall, 6);
        r.gateway = WapSett_StringId(w.g, 13);
        r.dialNumber = WapSett_StringId(w.g, 14);
        r.userName = WapSett_StringId(w.g, 15);
        r.password = WapSett_StringId(w.g, 16);
        return WriteFramed(WAPSETT_GROUP_BEARERS, record, &r, sizeof r);
    }
    if (b == WAPSETT_BEARER_GPRS) {
        WapGprsRecord r{};
        r.authentication = d->gprs[0];
        r.login = d->gprs[1];
        r.accessPoint = WapSett_StringId(w.g, 20);
        r.gateway = WapSett_StringId(w.g, 21);
        r.userName = WapSett_StringId(w.g, 22);
        r.password = WapSett_StringId(w.g, 23);
        return WriteFramed(WAPSETT_GROUP_BEARERS, record, &r, sizeof r);
    }
    return WAPSETT_READ_ERROR;
}

// Bearer b's place: 50 for no bearer, 5 for 240 (it names no record).
std::uint8_t CheckBearer(std::uint8_t b) {
    if (b == WAPSETT_BEARER_NONE) return PMM_INDEX_RANGE;
    if (WapSett_BearerSize(b) == 0) return WAPSETT_BAD_BEARER;
    return WAPSETT_OK;
}

std::uint8_t ReadBearer(const Where& w, std::uint8_t b, std::vector<std::uint8_t>& data) {
    return ReadRecovering(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(w.g, b), WapSett_BearerSize(b), data,
                          [&] { return WriteDefaultBearer(w, b); });
}

// ---- Active set ----

std::uint8_t IsProtected(std::uint8_t type, std::uint8_t set, bool* protectedSet) {
    std::uint8_t value = 0;
    const int st = WapSett_GetProtectOps()->isProtected(type, set, &value);
    *protectedSet = value == WAPSETT_FLAG_PROTECTED;
    return static_cast<std::uint8_t>(st);
}

// The first set that is not write-protected or is defined; 0 when none.
std::uint8_t DefaultActiveIndex(std::uint8_t type) {
    std::uint8_t count = 0;
    WapSett_GetSetCount(type, &count);
    for (std::uint8_t set = 0; set < count; ++set) {
        bool protectedSet = false;
        IsProtected(type, set, &protectedSet);
        Where w{};
        WapSettingSet r{};
        if (!protectedSet) return set;
        if (Locate(type, set, w) == WAPSETT_OK && ReadSetRecord(w, r) == WAPSETT_OK && (r.flags & WAPSETT_FLAG_DEFINED))
            return set;
    }
    return 0;
}

std::uint8_t ReadActiveIndex(std::uint8_t type, std::uint8_t* index) {
    std::uint8_t row = 0;
    const WapSettTypeRow* t = WapSett_TypeRow(type, &row, nullptr);
    if (!t) return WAPSETT_UNKNOWN_TYPE;
    std::vector<std::uint8_t> data;
    std::uint8_t st = ReadRecovering(WAPSETT_GROUP_ACTIVE, row, 1, data, [&] {
        const std::uint8_t value = DefaultActiveIndex(type);
        return WriteFramed(WAPSETT_GROUP_ACTIVE, row, &value, 1);
    });
    if (st == WAPSETT_OK && data[0] >= t->setCount) {
        // An index no set has would fail every read of the active set: the
        // default index is written in its place.
        const std::uint8_t value = DefaultActiveIndex(type);
        st = WriteFramed(WAPSETT_GROUP_ACTIVE, row, &value, 1) == PMM_OK ? WAPSETT_OK : WAPSETT_READ_ERROR;
        data.assign(1, value);
    }
    if (st == WAPSETT_OK) *index = data[0];
    return st;
}

std::uint8_t GetActive(std::uint8_t type, std::uint8_t* set) {
    std::uint8_t index = 0;
    if (const std::uint8_t st = ReadActiveIndex(type, &index)) return st;
    if (index == 0) {
        Where w{type, 0, 0};
        WapSett_GlobalSet(type, 0, &w.g);
        WapSettingSet r{};
        bool protectedSet = false;
        if (ReadSetRecord(w, r) == WAPSETT_OK && !(r.flags & WAPSETT_FLAG_DEFINED) &&
            IsProtected(type, 0, &protectedSet) == WAPSETT_OK && protectedSet)
            index = 1;
    }
    *set = index;
    return WAPSETT_OK;
}

// ---- Full sets ----

std::uint8_t WriteFull(const Where& w, const WapFullSet& f) {
    if (!ValidSelector(f.selector)) return WAPSETT_BAD_BEARER;
    WapSettingSet r{};
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    r.sessionMode = f.sessionMode;
    r.flags = f.flags;
    r.security = f.security;
    r.optionA = f.optionA;
    r.optionB = f.optionB;
    r.noProxy = f.noProxy;
    for (std::uint8_t i = 0; i < 4; ++i) {
        r.proxies[i].port = f.proxies[i].port;
        std::memcpy(r.proxies[i].options, f.proxies[i].options, 3);
    }
    const struct {
        std::uint16_t id;
        const char* text;
        std::uint16_t maximum;
    } strings[] = {
        {r.homePage, f.homePage, WAPSETT_MAX_HOME_PAGE},
        {r.name, f.name, WAPSETT_MAX_NAME},
        {r.secondUrl, f.secondUrl, WAPSETT_MAX_SECOND_URL},
        {r.termUser, f.termUser, WAPSETT_MAX_CREDENTIAL},
        {r.termPassword, f.termPassword, WAPSETT_MAX_CREDENTIAL},
        {r.proxyUser, f.proxyUser, WAPSETT_MAX_CREDENTIAL},
        {r.proxyPassword, f.proxyPassword, WAPSETT_MAX_CREDENTIAL},
        {r.proxies[0].address, f.proxies[0].address, WAPSETT_MAX_PROXY_ADDRESS},
        {r.proxies[1].address, f.proxies[1].address, WAPSETT_MAX_PROXY_ADDRESS},
        {r.proxies[2].address, f.proxies[2].address, WAPSETT_MAX_PROXY_ADDRESS},
        {r.proxies[3].address, f.proxies[3].address, WAPSETT_MAX_PROXY_ADDRESS},
    };
    for (const auto& s : strings)
        if (const std::uint8_t st = WriteText(s.id, s.text, s.maximum)) return st;
    if (const std::uint8_t st = WriteSetRecord(w, r)) return st;
    if (const std::uint8_t st = WriteFramed(WAPSETT_GROUP_SELECTORS, static_cast<std::uint16_t>(2 * w.g), &f.selector, 1))
        return st;

    std::vector<std::uint8_t> data;
    if (const std::uint8_t st = ReadBearer(w, WAPSETT_BEARER_DATA_CALL, data)) return st;
    WapDataCallRecord dc{};
    std::memcpy(&dc, data.data(), sizeof dc);
    std::memcpy(&dc, f.dataCall, 6);
    if (const std::uint8_t st = WriteText(dc.gateway, f.dcGateway, WAPSETT_MAX_DC_GATEWAY)) return st;
    if (const std::uint8_t st = WriteText(dc.dialNumber, f.dcNumber, WAPSETT_MAX_DC_NUMBER)) return st;
    if (const std::uint8_t st = WriteText(dc.userName, f.dcUser, WAPSETT_MAX_DC_USER)) return st;
    if (const std::uint8_t st = WriteText(dc.password, f.dcPassword, WAPSETT_MAX_DC_PASSWORD)) return st;
    if (const std::uint8_t st =
            WriteFramed(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(w.g, WAPSETT_BEARER_DATA_CALL), &dc, sizeof dc))
        return st;

    if (const std::uint8_t st = ReadBearer(w, WAPSETT_BEARER_GPRS, data)) return st;
    WapGprsRecord gprs{};
    std::memcpy(&gprs, data.data(), sizeof gprs);
    gprs.authentication = f.gprs[0];
    gprs.login = f.gprs[1];
    if (const std::uint8_t st = WriteText(gprs.accessPoint, f.gprsAccessPoint, WAPSETT_MAX_GPRS_ACCESS_POINT)) return st;
    if (const std::uint8_t st = WriteText(gprs.gateway, f.gprsGateway, WAPSETT_MAX_GPRS_GATEWAY)) return st;
    if (const std::uint8_t st = WriteText(gprs.userName, f.gprsUser, WAPSETT_MAX_GPRS_USER)) return st;
    if (const std::uint8_t st = WriteText(gprs.password, f.gprsPassword, WAPSETT_MAX_GPRS_PASSWORD)) return st;
    return WriteFramed(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(w.g, WAPSETT_BEARER_GPRS), &gprs, sizeof gprs);
}

// ---- The format ----

// A new empty string: a record of the marker byte alone, which its first
// read rewrites as a framed empty string.
std::uint8_t CreateString(std::uint16_t* id) {
    std::uint8_t marker = WAPSETT_RECORD_MARKER;
    return pmm_record_create(WAPSETT_GROUP_STRINGS, &marker, 1, id);
}

std::uint8_t Format() {
    PmmBatch batch;
    std::uint8_t st = WAPSETT_OK;
    auto keep = [&st](std::uint8_t status) {
        if (st == WAPSETT_OK) st = status;
    };
    std::uint8_t row = 0;
    for (std::uint8_t type = 0; WapSett_TypeRow(type, &row, nullptr); ++type) {
        const std::uint8_t zero = 0;
        keep(WriteFramed(WAPSETT_GROUP_ACTIVE, row, &zero, 1));
    }
    for (std::uint8_t g = 0; g < WAPSETT_GLOBAL_SETS; ++g) {
        std::uint16_t ids[11] = {};
        for (std::uint16_t& id : ids) keep(CreateString(&id));
        WapSettingSet r{};
        r.homePage = ids[0];
        r.name = ids[1];
        r.secondUrl = ids[2];
        r.termUser = ids[3];
        r.termPassword = ids[4];
        r.proxyUser = ids[5];
        r.proxyPassword = ids[6];
        for (int i = 0; i < 4; ++i) r.proxies[i].address = ids[7 + i];
        keep(WriteFramed(WAPSETT_GROUP_SETS, g, &r, sizeof r));
    }
    for (std::uint16_t r = 0; r < 2 * WAPSETT_GLOBAL_SETS; ++r) {
        const std::uint8_t zero = 0;
        keep(WriteFramed(WAPSETT_GROUP_SELECTORS, r, &zero, 1));
    }
    for (std::uint16_t r = 0; r < 200; ++r) {
        const std::uint8_t b = static_cast<std::uint8_t>(r < 120 ? r % 3 : r / 40);
        std::uint8_t bytes[14] = {};
        // The byte offsets of the bearer's string ids.
        static const std::vector<std::uint8_t> kStringFields[] = {{0, 2}, {6, 8, 10, 12}, {}, {2, 4, 6}, {2, 4, 6, 8}};
        for (std::uint8_t offset : kStringFields[b]) {
            std::uint16_t id = 0;
            keep(CreateString(&id));
            std::memcpy(bytes + offset, &id, sizeof id);
        }
        keep(WriteFramed(WAPSETT_GROUP_BEARERS, r, bytes, WapSett_BearerSize(b)));
    }
    for (std::uint16_t slot = 0; slot < WAPSETT_LOG_SLOTS; ++slot) {
        std::uint16_t id = 0;
        keep(CreateString(&id));
    }
    for (std::uint8_t type = 0; WapSett_TypeRow(type, &row, nullptr); ++type) {
        std::uint8_t count = 0;
        WapSett_GetSetCount(type, &count);
        for (std::uint8_t set = 0; set < count; ++set) {
            Where w{};
            keep(Locate(type, set, w));
            keep(WriteFull(w, *WapSett_DefaultFullSet(type, set)));
        }
        const std::uint8_t active = DefaultActiveIndex(type);
        keep(WriteFramed(WAPSETT_GROUP_ACTIVE, row, &active, 1));
    }
    const std::uint8_t ended = batch.end();
    return st != WAPSETT_OK ? st : ended;
}

// ---- The store's own protection operations ----

int OwnIsProtected(std::uint8_t type, std::uint8_t set, std::uint8_t* value) {
    WapSettingSet* r = nullptr;
    const std::uint8_t st = WapSett_ReadSet(type, set, &r);
    std::uint8_t result = 0;
    if (st == WAPSETT_OK && r->flags < 16 && (r->flags & WAPSETT_FLAG_PROTECTED)) result = WAPSETT_FLAG_PROTECTED;
    WapSett_Free(r);
    if (value) *value = result;
    return st;
}

int OwnRewrite(std::uint8_t type, std::uint8_t set, bool protect) {
    WapSettingSet* r = nullptr;
    const std::uint8_t st = WapSett_ReadSet(type, set, &r);
    if (st != WAPSETT_OK) return st;
    const std::uint8_t flags = r->flags & 0x0F;
    r->flags = protect ? (flags | WAPSETT_FLAG_PROTECTED) : (flags & ~WAPSETT_FLAG_PROTECTED);
    return WapSett_WriteSet(type, set, r);
}

int OwnProtect(std::uint8_t type, std::uint8_t set) { return OwnRewrite(type, set, true); }
int OwnUnprotect(std::uint8_t type, std::uint8_t set) { return OwnRewrite(type, set, false); }

int OwnCountProtected(std::uint8_t type, std::uint8_t* count) {
    std::uint8_t sets = 0;
    if (const std::uint8_t st = WapSett_GetSetCount(type, &sets)) return st;
    std::uint8_t n = 0;
    for (std::uint8_t set = 0; set < sets; ++set) {
        std::uint8_t value = 0;
        if (OwnIsProtected(type, set, &value) == WAPSETT_OK && value == WAPSETT_FLAG_PROTECTED) ++n;
    }
    if (count) *count = n;
    return WAPSETT_OK;
}

constexpr WapSett_ProtectOps_t kOwnProtectOps = {OwnIsProtected, OwnProtect, OwnUnprotect, OwnCountProtected};
std::atomic<const WapSett_ProtectOps_t*> g_protectOps{nullptr};

}  // namespace

// ---- Protection ----

void WapSett_SetProtectOps(const WapSett_ProtectOps_t* ops) { g_protectOps.store(ops); }

const WapSett_ProtectOps_t* WapSett_GetProtectOps() {
    const WapSett_ProtectOps_t* ops = g_protectOps.load();
    return ops ? ops : &kOwnProtectOps;
}

// ---- Start-up ----

std::uint8_t WapSett_Init() {
    Guard guard(g_store);
    std::uint16_t count = 0;
    std::uint8_t st = pmm_group_record_count_get(WAPSETT_GROUP_STRINGS, &count);
    for (unsigned round = 0; st == PMM_COUNT_BUSY && round < kBusyRounds; ++round)
        st = pmm_group_record_count_get(WAPSETT_GROUP_STRINGS, &count);
    if (st == PMM_OK && count == 0) st = Format();
    WapSett_Unlock();
    return st;
}

// ---- Active set ----

std::uint8_t WapSett_ReadActiveIndex(std::uint8_t type, std::uint8_t** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    *block = nullptr;
    std::uint8_t index = 0;
    if (const std::uint8_t st = ReadActiveIndex(type, &index)) return st;
    *block = Allocate<std::uint8_t>(1);
    if (!*block) return kNoMemory;
    **block = index;
    return WAPSETT_OK;
}

std::uint8_t WapSett_GetActiveSet(std::uint8_t type, std::uint8_t* set) {
    Guard guard(g_store);
    if (!set) return kBadArgument;
    return GetActive(type, set);
}

std::uint8_t WapSett_SetActiveSet(std::uint8_t type, std::uint8_t set) {
    Guard guard(g_store);
    std::uint8_t row = 0;
    const WapSettTypeRow* t = WapSett_TypeRow(type, &row, nullptr);
    if (!t) return WAPSETT_UNKNOWN_TYPE;
    if (set == WAPSETT_ACTIVE_SET) return WAPSETT_OK;
    if (set >= t->setCount) return WAPSETT_BAD_SET;
    return WriteFramed(WAPSETT_GROUP_ACTIVE, row, &set, 1);
}

// ---- Sets ----

std::uint8_t WapSett_ReadSet(std::uint8_t type, std::uint8_t set, WapSettingSet** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    *block = nullptr;
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    WapSettingSet r{};
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    *block = Allocate<WapSettingSet>(sizeof r);
    if (!*block) return kNoMemory;
    std::memcpy(*block, &r, sizeof r);
    return WAPSETT_OK;
}

std::uint8_t WapSett_WriteSet(std::uint8_t type, std::uint8_t set, WapSettingSet* block) {
    std::uint8_t st = kBadArgument;
    {
        Guard guard(g_store);
        Where w{};
        if (block) st = Locate(type, set, w);
        if (block && st == WAPSETT_OK) st = WriteSetRecord(w, *block);
    }
    os_block_dealloc(block);
    return st;
}

std::uint8_t WapSett_WriteDefaultSet(std::uint8_t type, std::uint8_t set) {
    Guard guard(g_store);
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    return WriteDefaultSet(w);
}

std::uint8_t WapSett_IsDefined(std::uint8_t type, std::uint8_t set, bool* defined) {
    Guard guard(g_store);
    Where w{};
    WapSettingSet r{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    if (defined) *defined = (r.flags & WAPSETT_FLAG_DEFINED) != 0;
    return WAPSETT_OK;
}

std::uint8_t WapSett_MarkDefined(std::uint8_t type, std::uint8_t set) {
    Guard guard(g_store);
    Where w{};
    WapSettingSet r{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    r.flags |= WAPSETT_FLAG_DEFINED;
    return WriteSetRecord(w, r);
}

std::uint8_t WapSett_GetSessionMode(std::uint8_t type, std::uint8_t set, std::uint8_t* mode) {
    Guard guard(g_store);
    Where w{};
    WapSettingSet r{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    if (mode) *mode = r.sessionMode;
    return WAPSETT_OK;
}

// ---- Bearers ----

std::uint8_t WapSett_ReadSetState(std::uint8_t type, std::uint8_t set, std::uint8_t* selector) {
    Guard guard(g_store);
    if (!selector) return kBadArgument;
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    return ReadSelector(w, selector);
}

std::uint8_t WapSett_WriteSetState(std::uint8_t type, std::uint8_t set, std::uint8_t selector) {
    Guard guard(g_store);
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    if (!ValidSelector(selector)) return WAPSETT_BAD_BEARER;
    return WriteFramed(WAPSETT_GROUP_SELECTORS, static_cast<std::uint16_t>(2 * w.g), &selector, 1);
}

std::uint8_t WapSett_ReadSetField(std::uint8_t type, std::uint8_t set, std::uint8_t bearer, std::uint8_t** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    *block = nullptr;
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    if (const std::uint8_t st = CheckBearer(bearer)) return st;
    std::vector<std::uint8_t> data;
    if (const std::uint8_t st = ReadBearer(w, bearer, data)) return st;
    *block = Allocate<std::uint8_t>(data.size());
    if (!*block) return kNoMemory;
    std::memcpy(*block, data.data(), data.size());
    return WAPSETT_OK;
}

std::uint8_t WapSett_WriteSetField(std::uint8_t type, std::uint8_t set, std::uint8_t bearer, std::uint8_t* block) {
    std::uint8_t st = kBadArgument;
    {
        Guard guard(g_store);
        Where w{};
        if (block) st = Locate(type, set, w);
        if (block && st == WAPSETT_OK) st = CheckBearer(bearer);
        if (block && st == WAPSETT_OK)
            st = WriteFramed(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(w.g, bearer), block, WapSett_BearerSize(bearer));
    }
    os_block_dealloc(block);
    return st;
}

// ---- Strings ----

std::uint8_t WapSett_ReadStringUcs2(std::uint16_t id, std::uint16_t** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    *block = nullptr;
    WipedUnits units;
    if (const std::uint8_t st = ReadUnits(id, units)) return st;
    *block = NewUcs2(units.data(), units.size());
    return *block ? WAPSETT_OK : kNoMemory;
}

std::uint8_t WapSett_ReadString(std::uint16_t id, char** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    WipedUnits units;
    const std::uint8_t st = ReadUnits(id, units);
    std::size_t n = 0;
    while (n < units.size() && units[n] <= 127) ++n;
    *block = Allocate<char>(n + 1);
    if (!*block) return st != WAPSETT_OK ? st : kNoMemory;
    for (std::size_t i = 0; i < n; ++i) (*block)[i] = static_cast<char>(units[i]);
    (*block)[n] = 0;
    return st;
}

std::uint8_t WapSett_WriteString(std::uint16_t id, const char* text, std::uint16_t maximum) {
    Guard guard(g_store);
    return WriteText(id, text, maximum);
}

std::uint8_t WapSett_WriteStringUcs2(std::uint16_t id, std::uint16_t* block, std::uint16_t maximum) {
    std::uint8_t st = WAPSETT_OK;
    {
        Guard guard(g_store);
        std::size_t n = 0;
        while (block && n < maximum && block[n]) ++n;
        st = WriteUnits(id, block, n);
    }
    FreeText(block, os_block_requested_size(block));
    return st;
}

std::uint8_t WapSett_WriteStringAscii(char* block, std::uint16_t id, std::uint16_t maximum) {
    std::uint8_t st = WAPSETT_OK;
    {
        Guard guard(g_store);
        st = WriteText(id, block, maximum);
    }
    FreeText(block, os_block_requested_size(block));
    return st;
}

std::uint8_t WapSett_GetNameUcs2(std::uint8_t type, std::uint8_t set, std::uint16_t** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    Where w{};
    WapSettingSet r{};
    WipedUnits units;
    std::uint8_t st = Locate(type, set, w);
    if (st == WAPSETT_OK) st = ReadSetRecord(w, r);
    if (st == WAPSETT_OK) st = ReadUnits(r.name, units);
    if (st != WAPSETT_OK) units.clear();
    *block = NewUcs2(units.data(), units.size());
    if (!*block) return st != WAPSETT_OK ? st : kNoMemory;
    return st;
}

// ---- Full sets ----

std::uint8_t WapSett_NewEmptyFullSet(std::uint8_t type, WapFullSet** block) {
    Guard guard(g_store);
    if (!block) return kBadArgument;
    *block = nullptr;
    const WapSettTypeRow* t = WapSett_TypeRow(type, nullptr, nullptr);
    if (!t) return WAPSETT_UNKNOWN_TYPE;
    *block = Allocate<WapFullSet>(sizeof(WapFullSet));
    if (!*block) return kNoMemory;
    **block = *t->fallback;
    return WAPSETT_OK;
}

std::uint8_t WapSett_WriteFullSet(std::uint8_t type, std::uint8_t set, const WapFullSet* full) {
    Guard guard(g_store);
    if (!full) return kBadArgument;
    Where w{};
    if (const std::uint8_t st = Locate(type, set, w)) return st;
    return WriteFull(w, *full);
}

std::uint8_t WapSett_ResetUnprotected() {
    Guard guard(g_store);
    std::uint8_t result = WAPSETT_OK;
    for (std::uint8_t type = 0; const WapSettTypeRow* t = WapSett_TypeRow(type, nullptr, nullptr); ++type) {
        for (std::uint8_t set = 0; set < t->setCount; ++set) {
            bool protectedSet = true;
            if (IsProtected(type, set, &protectedSet) != WAPSETT_OK || protectedSet) continue;
            Where w{};
            std::uint8_t st = Locate(type, set, w);
            if (st == WAPSETT_OK) st = WriteFull(w, *t->fallback);
            if (result == WAPSETT_OK) result = st;
        }
    }
    return result;
}

// ---- Mode flag ----

std::uint8_t WapSett_SetModeFlag(std::uint8_t type, std::uint8_t value) {
    Guard guard(g_store);
    Where w{};
    WapSettingSet r{};
    if (const std::uint8_t st = Locate(type, 0, w)) return st;
    if (const std::uint8_t st = ReadSetRecord(w, r)) return st;
    r.flags &= WAPSETT_FLAG_DEFINED | WAPSETT_FLAG_PROTECTED;
    if (value == 4) r.flags |= WAPSETT_FLAG_MODE;
    return WriteSetRecord(w, r);
}

void WapSett_Free(void* block) {
    // Strings handed out include passwords: zeroed before they go.
    if (block && os_block_known(block)) Wipe(block, os_block_requested_size(block));
    os_block_dealloc(block);
}
