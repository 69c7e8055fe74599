#include "mon_ppc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hw_board.h"
#include "mon_init.h"
#include "os.h"
#include "os_mem.h"
#include "mon_trace.h"
#include "pmm.h"

namespace {

struct Range {
    std::uint16_t first, last;
    std::uint8_t size, count, type, level;
};

// Persistent items, in table order.
constexpr Range kPersistent[] = {
    {0x0000, 0x0003, 4, 1, 1, 4}, {0x0010, 0x0010, 1, 1, 2, 1}, {0x0011, 0x0011, 1, 6, 5, 1},
    {0x0013, 0x0013, 1, 1, 2, 1}, {0x0014, 0x0017, 2, 1, 3, 1}, {0x001F, 0x001F, 2, 1, 3, 2},
    {0x0020, 0x0026, 1, 1, 2, 2}, {0x0029, 0x0029, 2, 1, 3, 1}, {0x0040, 0x0040, 2, 1, 3, 1},
    {0x0041, 0x0042, 1, 1, 2, 0}, {0x0060, 0x0061, 4, 1, 4, 2}, {0x00DB, 0x00DE, 2, 1, 3, 1},
    {0x013C, 0x013C, 2, 1, 3, 2}, {0x00FD, 0x0105, 1, 1, 2, 1}, {0x0073, 0x0074, 2, 1, 3, 1},
    {0x001B, 0x001B, 2, 1, 3, 2}, {0x001C, 0x001C, 1, 1, 2, 2}, {0x0159, 0x0159, 2, 1, 3, 1},
    {0x015D, 0x015D, 1, 1, 2, 1}, {0x0156, 0x0156, 1, 16, 5, 1}, {0x0147, 0x0148, 1, 1, 2, 1},
    {0x0150, 0x0151, 1, 1, 2, 1}, {0x0131, 0x0133, 1, 1, 2, 1}, {0x0137, 0x0139, 1, 1, 2, 1},
    {0x0247, 0x0247, 1, 1, 2, 1}, {0x0F0A, 0x0F21, 2, 1, 3, 3}, {0x0F29, 0x0F29, 2, 1, 3, 3},
    {0x0D00, 0x0D00, 2, 1, 3, 3},
};

// RAM items, in table order. 0x001D holds the 7-byte set of the 51 task
// flags that the monitor server writes to it.
constexpr Range kRam[] = {
    {0x0018, 0x001A, 4, 1, 4, 1}, {0x001D, 0x001D, 7, 1, 6, 2}, {0x001E, 0x001E, 1, 51, 7, 3},
    {0x0027, 0x0027, 4, 1, 4, 1}, {0x0028, 0x0028, 2, 1, 3, 1}, {0x002A, 0x002A, 1, 1, 2, 1},
    {0x002B, 0x002B, 2, 4, 8, 1}, {0x002C, 0x002C, 1, 1, 2, 1}, {0x002D, 0x0032, 2, 1, 3, 1},
    {0x0033, 0x0035, 4, 1, 4, 1}, {0x0036, 0x0037, 4, 1, 4, 2}, {0x0038, 0x003A, 1, 4, 5, 2},
    {0x003B, 0x003B, 4, 4, 5, 2}, {0x003C, 0x003C, 4, 1, 4, 3}, {0x003D, 0x003D, 2, 1, 3, 2},
    {0x003E, 0x003E, 4, 1, 4, 2}, {0x003F, 0x003F, 2, 1, 3, 2}, {0x0043, 0x0043, 4, 1, 4, 2},
    {0x0044, 0x0046, 4, 1, 4, 1}, {0x0047, 0x004E, 4, 1, 4, 2}, {0x004F, 0x0056, 4, 1, 4, 3},
    {0x0057, 0x005F, 4, 1, 4, 2}, {0x0062, 0x006A, 4, 1, 4, 2}, {0x006B, 0x006C, 1, 4, 5, 2},
    {0x006D, 0x006D, 2, 1, 3, 2}, {0x006E, 0x0072, 4, 1, 4, 2}, {0x0075, 0x007A, 2, 1, 3, 1},
    {0x00DF, 0x00E5, 2, 1, 3, 1}, {0x00E7, 0x00E8, 4, 1, 4, 1}, {0x00F5, 0x00F8, 4, 1, 4, 1},
    {0x013A, 0x013B, 4, 1, 4, 2}, {0x00E9, 0x00EB, 4, 1, 4, 1}, {0x00FC, 0x00FC, 4, 1, 4, 1},
    {0x012B, 0x012E, 4, 1, 4, 1}, {0x0169, 0x0169, 4, 1, 4, 1}, {0x016C, 0x016C, 2, 1, 3, 1},
    {0x0177, 0x0178, 2, 1, 3, 1}, {0x0222, 0x0222, 2, 1, 3, 1}, {0x012F, 0x0130, 4, 1, 4, 1},
    {0x0203, 0x0204, 4, 1, 4, 1}, {0x0158, 0x0158, 4, 1, 4, 1}, {0x015E, 0x015F, 2, 1, 3, 1},
    {0x0160, 0x0160, 4, 1, 4, 1}, {0x0161, 0x0164, 2, 1, 3, 1}, {0x0165, 0x0165, 4, 1, 4, 1},
    {0x0166, 0x0166, 1, 1, 2, 1}, {0x022F, 0x022F, 2, 1, 3, 1}, {0x0230, 0x0230, 1, 1, 2, 1},
    {0x0231, 0x0231, 2, 1, 3, 1}, {0x0232, 0x0234, 1, 1, 2, 1}, {0x0256, 0x025D, 2, 1, 3, 1},
};

struct Tables {
    std::vector<MonPpcItem> persistent, ram;
    std::vector<std::uint16_t> offset;  // RAM item offsets
    Tables() {
        for (const Range& r : kPersistent)
            for (unsigned id = r.first; id <= r.last; ++id)
                persistent.push_back({static_cast<std::uint16_t>(id), r.size, r.count, r.type, r.level});
        std::uint16_t at = 0;
        for (const Range& r : kRam)
            for (unsigned id = r.first; id <= r.last; ++id) {
                ram.push_back({static_cast<std::uint16_t>(id), r.size, r.count, r.type, r.level});
                offset.push_back(at);
                at = static_cast<std::uint16_t>(at + r.size * r.count);
            }
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

std::uint8_t ram_area[MON_PPC_RAM_SIZE];
std::recursive_mutex store_lock;  // the store's semaphore

constexpr std::uint8_t kEntrySize[10] = {0, 8, 4, 8, 8, 0, 0, 0, 0, 8};

std::uint32_t Bytes(const MonPpcItem& d) { return static_cast<std::uint32_t>(d.size) * d.count; }

bool IsRam(std::uint16_t index) { return index != MON_PPC_NONE && index >= 0x1000; }

const MonPpcItem* Def(std::uint16_t index) {
    if (index == MON_PPC_NONE) return nullptr;
    if (IsRam(index)) {
        const std::uint16_t row = index & 0x0FFF;
        return row < T().ram.size() ? &T().ram[row] : nullptr;
    }
    return index < T().persistent.size() ? &T().persistent[index] : nullptr;
}

bool Read(std::uint16_t index, std::uint8_t* out) {
    const MonPpcItem* d = Def(index);
    if (!d) return false;
    if (IsRam(index)) {
        const std::uint32_t at = T().offset[index & 0x0FFF];
        if (at + Bytes(*d) > MON_PPC_RAM_SIZE) return false;
        std::memcpy(out, ram_area + at, Bytes(*d));
        return true;
    }
    const std::uint8_t r = pmm_record_read(MON_PPC_GROUP, index, 0, static_cast<std::int32_t>(Bytes(*d)), out);
    if (r == PMM_MISSING) {
        // Not written yet (the start-up counts before the monitor writes
        // the defaults): the default.
        std::memset(out, d->type == 7 ? 0xFF : 0, Bytes(*d));
        return true;
    }
    return r == PMM_OK;
}

bool Write(std::uint16_t index, const std::uint8_t* in) {
    const MonPpcItem* d = Def(index);
    if (!d) return false;
    if (IsRam(index)) {
        const std::uint32_t at = T().offset[index & 0x0FFF];
        if (at + Bytes(*d) > MON_PPC_RAM_SIZE) return false;
        std::memcpy(ram_area + at, in, Bytes(*d));
        return true;
    }
    return pmm_record_write(MON_PPC_GROUP, index, const_cast<std::uint8_t*>(in), static_cast<std::int32_t>(Bytes(*d))) ==
           PMM_OK;
}

bool WriteDefault(std::uint16_t index) {
    const MonPpcItem* d = Def(index);
    std::uint8_t buffer[64];
    std::memset(buffer, d->type == 7 ? 0xFF : 0, Bytes(*d));
    return Write(index, buffer);
}

std::uint32_t Max(std::uint8_t size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

std::uint32_t GetHost(const std::uint8_t* p, std::uint8_t size) {
    if (size == 1) return p[0];
    if (size == 2) { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutHost(std::uint8_t* p, std::uint8_t size, std::uint32_t v) {
    if (size == 1) { p[0] = static_cast<std::uint8_t>(v); return; }
    if (size == 2) { const auto h = static_cast<std::uint16_t>(v); std::memcpy(p, &h, 2); return; }
    std::memcpy(p, &v, 4);
}

void PutBe(std::uint8_t* p, std::uint8_t size, std::uint32_t v) {
    for (int i = size - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

std::uint32_t GetBe(const std::uint8_t* p, unsigned size) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = v << 8 | p[i];
    return v;
}

bool IsCounter(std::uint8_t type) { return type >= 2 && type <= 4; }

// Applies one update to a stored item by its type's rule: counters add the
// amount, lists insert an element, sets OR, marks take the minimum.
std::uint8_t Update(std::uint16_t index, const std::uint8_t* value, std::uint32_t amount) {
    const MonPpcItem& d = *Def(index);
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    std::uint8_t old[64], now[64];
    if (!Read(index, old)) return MON_PPC_FAIL;
    const std::uint32_t n = Bytes(d);
    std::memcpy(now, old, n);
    switch (d.type) {
        case 2: case 3: case 4: case 9: {
            const std::uint32_t v = GetHost(old, d.size), max = Max(d.size);
            std::uint32_t next;
            if (d.type == 9) {
                next = (v + amount) & max;
            } else if (amount > max - v) {
                if (v == max) return MON_PPC_OK;
                next = max;
            } else {
                next = v + amount;
            }
            PutHost(now, d.size, next);
            break;
        }
        case 5:
            std::memmove(now + d.size, now, n - d.size);
            std::memcpy(now, value, d.size);
            break;
        case 8: {
            unsigned at = 0;
            while (at < d.count && std::memcmp(value, old + at * d.size, d.size) <= 0) ++at;
            if (at == d.count) return MON_PPC_OK;
            std::memmove(now + (at + 1) * d.size, old + at * d.size, (d.count - at - 1) * d.size);
            std::memcpy(now + at * d.size, value, d.size);
            break;
        }
        case 6:
            if (std::memcmp(old, value, n) == 0) return MON_PPC_OK;
            for (std::uint32_t i = 0; i < n; ++i) now[i] = static_cast<std::uint8_t>(old[i] | value[i]);
            break;
        case 7: {
            bool fell = false;
            for (std::uint32_t i = 0; i < n; ++i)
                if (old[i] > value[i]) { now[i] = value[i]; fell = true; }
            if (!fell) return MON_PPC_OK;
            break;
        }
        default:
            return MON_PPC_BAD;
    }
    if (std::memcmp(old, now, n) == 0) return MON_PPC_OK;
    return Write(index, now) ? MON_PPC_OK : MON_PPC_FAIL;
}

std::uint8_t Traced(std::uint16_t id, std::uint8_t result) {
    mon_trace_self_u32(0x10020, static_cast<std::uint32_t>(id) << 16 | result);
    return result;
}

std::uint8_t Decrement(std::uint16_t id, std::uint32_t amount) {
    const std::uint16_t index = mon_ppc_item_find(id);
    const MonPpcItem* d = Def(index);
    if (!d) return MON_PPC_UNKNOWN;
    if (!IsCounter(d->type) && d->type != 9) return MON_PPC_BAD;
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    std::uint8_t old[4];
    if (!Read(index, old)) return MON_PPC_FAIL;
    const std::uint32_t v = GetHost(old, d->size);
    if (v == 0) return MON_PPC_OK;
    PutHost(old, d->size, amount >= v ? 0 : v - amount);
    return Write(index, old) ? MON_PPC_OK : MON_PPC_FAIL;
}

}  // namespace

std::uint16_t mon_ppc_item_find(std::uint16_t id) {
    for (std::size_t i = 0; i < T().ram.size(); ++i)
        if (T().ram[i].id == id) return static_cast<std::uint16_t>(MON_PPC_RAM_INDEX | i);
    for (std::size_t i = 0; i < T().persistent.size(); ++i)
        if (T().persistent[i].id == id) return static_cast<std::uint16_t>(i);
    return MON_PPC_NONE;
}

const MonPpcItem* mon_ppc_item_def(std::uint16_t index) { return Def(index); }

std::uint8_t mon_ppc_increment(std::uint16_t id) {
    const std::uint16_t index = mon_ppc_item_find(id);
    const MonPpcItem* d = Def(index);
    if (!d) return Traced(id, MON_PPC_UNKNOWN);
    if (!IsCounter(d->type) && d->type != 9) return Traced(id, MON_PPC_BAD);
    return Traced(id, Update(index, nullptr, 1));
}

std::uint8_t mon_ppc_decrement(std::uint16_t id) { return Traced(id, Decrement(id, 1)); }

std::uint8_t mon_ppc_write(std::uint16_t id, std::uint8_t size, const void* value) {
    const std::uint16_t index = mon_ppc_item_find(id);
    const MonPpcItem* d = Def(index);
    if (!d) return Traced(id, MON_PPC_UNKNOWN);
    if (d->type == 1 || !value) return Traced(id, MON_PPC_BAD);
    if (d->type == 7 ? (size != Bytes(*d) || d->size != 1) : size != d->size) return Traced(id, MON_PPC_BAD);
    const auto* v = static_cast<const std::uint8_t*>(value);
    if (IsCounter(d->type) || d->type == 9) return Traced(id, Update(index, nullptr, GetHost(v, d->size)));
    if (d->type == 5 || d->type == 8) {
        std::uint8_t element[4];
        if (d->size == 1) element[0] = v[0]; else PutBe(element, d->size, GetHost(v, d->size));
        return Traced(id, Update(index, element, 0));
    }
    return Traced(id, Update(index, v, 0));
}

void mon_ppc_ram_layout() {
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    for (std::size_t i = 0; i < T().ram.size(); ++i) WriteDefault(static_cast<std::uint16_t>(MON_PPC_RAM_INDEX | i));
}

std::uint8_t mon_ppc_ram_save() {
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    return pmm_record_write(MON_PPC_GROUP, MON_PPC_RAM_RECORD, ram_area, MON_PPC_RAM_SIZE) == PMM_OK ? 0 : 3;
}

void mon_ppc_init() {
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    std::uint32_t size;
    for (std::uint16_t i = 0; i < T().persistent.size(); ++i)
        if (pmm_record_size_get(MON_PPC_GROUP, i, &size) == PMM_MISSING) WriteDefault(i);
    std::uint8_t image[MON_PPC_RAM_SIZE];
    if (pmm_record_read(MON_PPC_GROUP, MON_PPC_RAM_RECORD, 0, MON_PPC_RAM_SIZE, image) == PMM_OK) {
        for (std::size_t i = 0; i < T().ram.size(); ++i) {
            const MonPpcItem& d = T().ram[i];
            const auto index = static_cast<std::uint16_t>(MON_PPC_RAM_INDEX | i);
            const std::uint8_t* saved = image + T().offset[i];
            switch (d.type) {
                case 2: case 3: case 4: case 9: Update(index, nullptr, GetHost(saved, d.size)); break;
                case 7: Update(index, saved, 0); break;
                case 8: Update(index, saved, 0); break;
                default: Write(index, saved); break;
            }
        }
    }
    std::uint8_t reason = hw_reset_reason_get();
    if (reason >= 1 && reason <= 33 && reason != 12) mon_ppc_write(0x0156, 1, &reason);
    mon_trace_self(0x1000A);
}

std::uint8_t mon_ppc_reset_level(std::uint8_t level, const std::uint8_t* stamp) {
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    bool ok = true;
    for (std::uint16_t i = 0; ok && i < T().persistent.size(); ++i)
        if (T().persistent[i].level >= level) ok = WriteDefault(i);
    for (std::size_t i = 0; ok && i < T().ram.size(); ++i)
        if (T().ram[i].level >= level) ok = WriteDefault(static_cast<std::uint16_t>(MON_PPC_RAM_INDEX | i));
    mon_ppc_ram_save();
    if (!ok) return MON_PPC_FAIL;
    std::uint8_t value[4] = {stamp[0], stamp[1], stamp[2], 0};
    return Write(mon_ppc_item_find(level), value) ? MON_PPC_OK : MON_PPC_FAIL;
}

std::uint8_t mon_ppc_defaults_restore() {
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    if (pmm_group_clear(MON_PPC_GROUP) != PMM_OK) return 0;
    bool ok = true;
    for (std::uint16_t i = 0; i < T().persistent.size(); ++i) ok = WriteDefault(i) && ok;
    mon_ppc_ram_layout();
    mon_ppc_ram_save();
    return ok ? 1 : 0;
}

bool mon_ppc_item_bytes(std::uint16_t id, std::vector<std::uint8_t>& out) {
    const std::uint16_t index = mon_ppc_item_find(id);
    const MonPpcItem* d = Def(index);
    if (!d) return false;
    out.assign(Bytes(*d), 0);
    std::lock_guard<std::recursive_mutex> lock(store_lock);
    return Read(index, out.data());
}

std::uint32_t mon_ppc_item_read_sb(std::uint8_t* sb) {
    const std::uint16_t id = static_cast<std::uint16_t>(sb[0] << 8 | sb[1]);
    const std::uint16_t index = mon_ppc_item_find(id);
    const MonPpcItem* d = Def(index);
    if (!d) return 0;
    std::vector<std::uint8_t> bytes;
    if (!mon_ppc_item_bytes(id, bytes)) {
        const std::uint8_t e[8] = {0, 4, 8, MON_PPC_FAIL, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0};
        std::memcpy(sb, e, 8);
        return 8;
    }
    std::uint32_t length;
    if (d->type <= 4) {
        length = kEntrySize[d->type];
        std::memset(sb + 2, 0, length - 2);
        if (d->type == 1) std::memcpy(sb + 3, bytes.data(), 3);
        else if (d->type == 2) sb[3] = bytes[0];
        else if (d->type == 3) PutBe(sb + 4, 2, GetHost(bytes.data(), 2));
        else PutBe(sb + 4, 4, GetHost(bytes.data(), 4));
    } else {
        length = (static_cast<std::uint32_t>(bytes.size()) + 4 + 3) & ~3u;
        std::memset(sb + 2, 0, length - 2);
        sb[3] = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(sb + 4, bytes.data(), bytes.size());
    }
    sb[2] = static_cast<std::uint8_t>(length);
    return length;
}

std::vector<std::uint8_t> mon_ppc_item_record(std::uint16_t id) {
    const MonPpcItem* d = Def(mon_ppc_item_find(id));
    std::vector<std::uint8_t> bytes;
    if (!d || !mon_ppc_item_bytes(id, bytes)) return {};
    std::vector<std::uint8_t> r = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), d->type, d->size,
                                   d->count, 0, 0, 0};
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
}

std::uint16_t mon_ppc_item_count() {
    return static_cast<std::uint16_t>(T().persistent.size() + T().ram.size());
}

std::uint16_t mon_ppc_item_next(std::uint16_t id) {
    if (id != 0xFFFF && mon_ppc_item_find(id) == MON_PPC_NONE) return 0xFFFF;
    std::uint32_t best = 0x10000;
    auto consider = [&](const MonPpcItem& d) {
        if ((id == 0xFFFF || d.id > id) && d.id < best) best = d.id;
    };
    for (const MonPpcItem& d : T().persistent) consider(d);
    for (const MonPpcItem& d : T().ram) consider(d);
    return best == 0x10000 ? 0xFFFF : static_cast<std::uint16_t>(best);
}

std::vector<std::uint8_t> mon_ppc_item_format(std::uint16_t id) {
    const std::uint8_t hi = static_cast<std::uint8_t>(id >> 8), lo = static_cast<std::uint8_t>(id);
    const MonPpcItem* d = Def(mon_ppc_item_find(id));
    if (!d) return {0, 4, 1, 0xFF, 4, hi, lo, 0};
    std::vector<std::uint8_t> bytes;
    if (!mon_ppc_item_bytes(id, bytes)) return {0, 4, 1, 0xFF, 3, hi, lo, 0};
    if (d->type >= 5 && d->type <= 8) {
        std::vector<std::uint8_t> r(4 + 4u * d->count, 0);
        r[0] = hi;
        r[1] = lo;
        r[2] = static_cast<std::uint8_t>(4 * d->count + 1);
        r[3] = static_cast<std::uint8_t>(d->count - 1);
        const std::uint8_t esize = d->type == 6 ? 1 : d->size;
        const unsigned count = d->type == 6 ? d->size : d->count;
        for (unsigned i = 0; i < count && 4 + 4 * i < r.size(); ++i) std::memcpy(&r[4 + 4 * i], &bytes[i * esize], std::min<unsigned>(esize, 4));
        return r;
    }
    std::vector<std::uint8_t> r = {hi, lo, 5, 0, 0, 0, 0, 0};
    if (d->type == 2) r[4] = bytes[0];
    else if (d->type == 3) PutBe(&r[4], 2, GetHost(bytes.data(), 2));
    else PutBe(&r[4], 4, GetHost(bytes.data(), 4));
    return r;
}

// ---- Messages ----

namespace {

void PutError(std::vector<std::uint8_t>& out, std::uint8_t status, std::uint16_t id) {
    out.insert(out.end(), {0, 4, 8, status, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0});
}

// Write and decrement: entries {id, entry length, value}; each length is
// checked against the payload, and a walk that would leave it stops with
// the bad-request status.
std::vector<std::uint8_t> Entries(const std::uint8_t* req, std::uint32_t length, std::uint8_t want, bool decrement) {
    if (length < 4) return {};
    std::vector<std::uint8_t> errors;
    std::uint8_t failed = 0;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < req[3]; ++i) {
        if (at + 3 > length || req[at + 2] < 4 || at + req[at + 2] > length) {
            PutError(errors, MON_PPC_BAD, at + 2 <= length ? static_cast<std::uint16_t>(GetBe(req + at, 2)) : 0);
            ++failed;
            break;
        }
        const std::uint8_t* e = req + at;
        const std::uint8_t elen = e[2];
        const std::uint16_t id = static_cast<std::uint16_t>(GetBe(e, 2));
        const MonPpcItem* d = Def(mon_ppc_item_find(id));
        std::uint8_t status;
        if (!d) {
            status = MON_PPC_UNKNOWN;
        } else if (d->type == 1 || (kEntrySize[d->type] && elen != kEntrySize[d->type]) ||
                   (decrement && !IsCounter(d->type))) {
            status = MON_PPC_BAD;
        } else if (IsCounter(d->type) || d->type == 9) {
            const std::uint32_t amount = d->type == 2 ? e[3] : d->type == 3 ? GetBe(e + 4, 2) : GetBe(e + 4, 4);
            if (decrement) {
                status = Decrement(id, amount);
            } else {
                std::uint8_t v[4];
                PutHost(v, d->size, amount);
                status = mon_ppc_write(id, d->size, v);
            }
        } else {
            const std::uint32_t need = d->type == 5 || d->type == 8 ? d->size : Bytes(*d);
            if (4u + need > elen) {
                status = MON_PPC_BAD;
            } else if (d->type == 5 || d->type == 8) {
                std::uint8_t v[4];
                PutHost(v, d->size, GetBe(e + 4, d->size));
                status = mon_ppc_write(id, d->size, d->size == 1 ? e + 4 : v);
            } else {
                status = mon_ppc_write(id, static_cast<std::uint8_t>(need), e + 4);
            }
        }
        if (status != MON_PPC_OK) {
            PutError(errors, status, id);
            ++failed;
        }
        at += elen;
    }
    if (req[2] != want) return {};
    std::vector<std::uint8_t> out = {req[0], static_cast<std::uint8_t>(req[1] + 1), static_cast<std::uint8_t>(failed ? 1 : 0), failed};
    out.insert(out.end(), errors.begin(), errors.end());
    return out;
}

}  // namespace

std::vector<std::uint8_t> mon_ppc_msg_read(const std::uint8_t* req, std::uint32_t length) {
    if (length < 4) return {req[0], 0x0B, 0, 0};
    mon_heap_counters_flush();
    std::uint32_t count = GetBe(req + 2, 2);
    // Only the ids the payload holds.
    count = std::min<std::uint32_t>(count, (length - 4) / 2);
    std::vector<std::uint8_t> out = {req[0], 0x0B, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t id = static_cast<std::uint16_t>(GetBe(req + 4 + 2 * i, 2));
        std::uint8_t sb[64 + 8] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
        const std::uint32_t n = mon_ppc_item_read_sb(sb);
        if (n == 0) {
            PutError(out, MON_PPC_UNKNOWN, id);
        } else {
            out.insert(out.end(), sb, sb + n);
        }
    }
    return out;
}

std::vector<std::uint8_t> mon_ppc_msg_write(const std::uint8_t* req, std::uint32_t length) {
    return Entries(req, length, 0x60, false);
}

std::vector<std::uint8_t> mon_ppc_msg_decrement(const std::uint8_t* req, std::uint32_t length) {
    return Entries(req, length, 0x62, true);
}

std::vector<std::uint8_t> mon_ppc_msg_reset(const std::uint8_t* req, std::uint32_t length) {
    std::uint8_t status = MON_PPC_BAD;
    if (length >= 12 && req[3] == 1 && req[6] == 8) {
        const std::uint32_t level = GetBe(req + 4, 2);
        if (level <= 3) status = mon_ppc_reset_level(static_cast<std::uint8_t>(level), req + 7);
    }
    return {req[0], 0x0D, status, 0};
}

std::vector<std::uint8_t> mon_ppc_msg_paired(const std::uint8_t* req, std::uint32_t length) {
    if (length < 4) return {};
    std::uint8_t error = 0;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < req[3]; ++i) {
        const std::uint8_t* s = req + at;
        if (at + 10 > length || s[0] != 0 || s[1] < 10 || at + s[1] > length || s[3] > 1) {
            error = 1;
            break;
        }
        std::uint8_t v32[4], v16[2];
        PutHost(v32, 4, GetBe(s + 4, 4));
        PutHost(v16, 2, GetBe(s + 8, 2));
        if (s[3] == 0) {
            mon_ppc_write(0x024C, 4, v32);
            mon_ppc_write(0x024E, 2, v16);
        } else {
            mon_ppc_increment(0x024A);
            mon_ppc_write(0x0249, 4, v32);
            mon_ppc_write(0x024B, 2, v16);
        }
        at += s[1];
    }
    if (req[2] != 0x70) return {};
    return {req[0], 0x16, error, 0};
}


// ---- Kernel error counters ----

void mon_heap_counters_flush() {
    const os_error_counters c = os_error_counts_take();
    const std::uint16_t unused = os_unused_count_take();
    mon_trace_self(0x1004A);
    auto put16 = [](std::uint16_t item, std::uint16_t value) {
        if (value != 0) mon_ppc_write(item, 2, &value);
    };
    put16(0x0F0E, c.code_94);
    put16(0x0F0C, c.count_below_zero);
    put16(0x0074, c.double_free);
    put16(0x0F0A, c.block_damaged);
    put16(0x0073, unused);
    put16(0x001B, c.heap_full);
    put16(0x0F0B, c.heap_full);
    if (c.larger_set != 0) mon_ppc_write(0x001C, 1, &c.larger_set);
    put16(0x0F0D, c.boundary);
}
