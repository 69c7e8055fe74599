// The name service: resource names to link addresses.
#include <cstring>

#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

namespace {

struct NameRecord {
    std::uint32_t name;
    std::uint8_t device;
    std::uint8_t object;
    std::uint8_t flags;
    std::uint8_t reserved;
};

constexpr std::uint8_t kHidden = 1, kPermanent = 2, kOwnOnly = 4;
constexpr int kRunTimeMax = 10;

#define FIXED(n, o) {n, 0, o, kPermanent, 0}
const NameRecord kFixed[] = {
    {0x000104D9, 0, 0x4D, 0, 0},
    FIXED(0x38, 0x1A), FIXED(0x0C, 0x1B), FIXED(0x43, 0x1C), FIXED(0x19, 0x1D), FIXED(0x23, 0x1E),
    FIXED(0x1C, 0x1F), FIXED(0x17, 0x23), FIXED(0x35, 0x24), FIXED(0x40, 0x25), FIXED(0x1B, 0x26),
    FIXED(0x42, 0x27), FIXED(0x15, 0x28), FIXED(0x3E, 0x29), FIXED(0x36, 0x2A), FIXED(0x3A, 0x2B),
    FIXED(0x5D, 0x2D), FIXED(0x54, 0x2E), FIXED(0x6D, 0x2F), FIXED(0x0B, 0x33), FIXED(0x26, 0x34),
    FIXED(0x29, 0x35), FIXED(0x6C, 0x36), FIXED(0x6B, 0x37), FIXED(0x2B, 0x38), FIXED(0x82, 0x39),
    FIXED(0x49, 0x3A), FIXED(0x86, 0x3B), FIXED(0x3F, 0x3C), FIXED(0x88, 0x3D), FIXED(0x71, 0x3E),
    FIXED(0x18, 0x3F), FIXED(0x0E, 0x40), FIXED(0x7A, 0x41), FIXED(0x39, 0x42), FIXED(0x2C, 0x43),
    FIXED(0x13, 0x44), FIXED(0x03, 0x45), FIXED(0x01, 0x46), FIXED(0x08, 0x47), FIXED(0x06, 0x48),
    FIXED(0x5A, 0x49), FIXED(0x1F, 0x4A), FIXED(0x66, 0x4B), FIXED(0x14, 0x4C), FIXED(0x31, 0x4D),
    FIXED(0x60, 0x4E), FIXED(0x0A, 0x4F), FIXED(0x02, 0x50), FIXED(0x4C, 0x51), {0, 0, 0, 0, 0},
};
#undef FIXED

NameRecord g_run[kRunTimeMax];
int g_run_last = -1;    // last run-time key
int g_fixed_last = -1;  // last fixed key (counted from 0)

const NameRecord& Entry(int key) {
    return key <= g_run_last ? g_run[key] : kFixed[key - g_run_last - 1];
}
int LastKey() { return g_run_last + 1 + g_fixed_last; }

struct SemGuard {
    SemGuard() { os_sem_reserve(ZN_NAMESERVICE_RESOURCE); }
    ~SemGuard() { os_sem_release(ZN_NAMESERVICE_RESOURCE); }
};

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// An added (3) or removed (4) names indication for one entry.
void Indicate(std::uint8_t id, const NameRecord& e) {
    std::uint8_t* m = kmf_block_alloc(24, false);
    if (!m) return;
    std::memset(m, 0, 24);
    m[3] = ZN_RES_NAME;
    zn_length_set(m, 18);
    m[9] = id;
    m[11] = 1;
    m[13] = 1;
    PutBe32(m + 16, e.name);
    m[20] = e.device;
    m[21] = e.object;
    m[22] = e.flags;
    zn_event_send(m);
}

std::uint8_t RemoveKey(int key) {
    if (key > g_run_last) return 1;
    if (g_run[key].flags & kPermanent) return 1;
    Indicate(4, g_run[key]);
    for (int k = key; k < g_run_last; ++k) g_run[k] = g_run[k + 1];
    --g_run_last;
    return 0;
}

std::uint8_t AddLocked(std::uint32_t name, std::uint8_t device, std::uint8_t object, std::uint8_t flags) {
    const int key = zn_name_search(name, 0xFFFFFFFFu, ZN_DEV_OWN, -1);
    if (key >= 0) {
        const NameRecord& e = Entry(key);
        if (e.device == device && e.object == object) return 0;
        if (RemoveKey(key) != 0) return 1;
    }
    if (g_run_last + 1 >= kRunTimeMax) return 2;
    g_run[++g_run_last] = {name, device, object, flags, 0};
    Indicate(3, g_run[g_run_last]);
    return 0;
}

}  // namespace

void zn_name_init() {
    g_run_last = -1;
    g_fixed_last = -1;
    while (kFixed[g_fixed_last + 1].name != 0) ++g_fixed_last;
}

int zn_name_search(std::uint32_t name, std::uint32_t mask, std::uint8_t device, int after) {
    for (int key = after + 1; key <= LastKey(); ++key) {
        const NameRecord& e = Entry(key);
        if ((e.name & mask) != (name & mask) || (e.flags & kHidden)) continue;
        if ((e.flags & kOwnOnly) && device != ZN_DEV_OWN) continue;
        return key;
    }
    return -1;
}

std::uint8_t zn_name_add(std::uint32_t name, std::uint8_t device, std::uint16_t object, std::uint8_t flags) {
    SemGuard g;
    return AddLocked(name, static_cast<std::uint8_t>((device & 0xFC) | (object >> 8 & 3)),
                     static_cast<std::uint8_t>(object), flags);
}

std::uint8_t zn_name_remove(std::uint32_t name) {
    SemGuard g;
    const int key = zn_name_search(name, 0xFFFFFFFFu, ZN_DEV_OWN, -1);
    return key < 0 ? 3 : RemoveKey(key);
}

zn_address zn_name_query(std::uint32_t name) {
    const int key = zn_name_search(name, 0xFFFFFFFFu, ZN_DEV_OWN, -1);
    if (key < 0) return 0;
    const NameRecord& e = Entry(key);
    return zn_address_make(e.device, e.object);
}

std::uint8_t zn_name_drop_device(std::uint8_t device) {
    SemGuard g;
    for (int k = g_run_last; k >= 0; --k) {
        if ((g_run[k].device & 0xFC) == (device & 0xFC)) RemoveKey(k);
    }
    return 1;
}

// Name-service requests of other devices (resource 0xDB, in ZN_TASK).
std::uint8_t zn_name_service_msg(std::uint8_t* m) {
    const std::uint32_t avail = kmf_payload_available(m + 8) + 8;
    if (avail < 10) return 1;
    auto be32 = [&](int at) {
        return std::uint32_t{m[at]} << 24 | std::uint32_t{m[at + 1]} << 16 | std::uint32_t{m[at + 2]} << 8 | m[at + 3];
    };
    auto reply = [&](std::uint32_t bytes, std::uint8_t id) {
        std::uint8_t* r = kmf_block_alloc(bytes, false);
        if (!r) return r;
        std::memset(r, 0, bytes);
        r[1] = m[2];
        r[3] = ZN_RES_NAME;
        zn_length_set(r, static_cast<std::uint16_t>(bytes - 6));
        r[6] = m[7];
        r[8] = m[8];
        r[9] = id;
        return r;
    };
    auto send = [](std::uint8_t* r) {
        if (r && zn_router_route(r) != ZN_OK) kmf_block_free(r);
    };
    SemGuard g;
    switch (m[9]) {
        case 1: {  // query
            if (avail < 20) break;
            int keys[64];
            int n = 0;
            for (int k = zn_name_search(be32(12), be32(16), m[2] & 0xFC, -1); k >= 0 && n < 64;
                 k = zn_name_search(be32(12), be32(16), m[2] & 0xFC, k)) {
                keys[n++] = k;
            }
            int done = 0;
            do {
                const int count = n - done < 10 ? n - done : 10;
                std::uint8_t* r = reply(16 + 8 * count, 2);
                if (!r) break;
                r[10] = static_cast<std::uint8_t>((n - done) >> 8);
                r[11] = static_cast<std::uint8_t>(n - done);
                r[13] = static_cast<std::uint8_t>(count);
                for (int i = 0; i < count; ++i) {
                    const NameRecord& e = Entry(keys[done + i]);
                    std::uint8_t* p = r + 16 + 8 * i;
                    PutBe32(p, e.name);
                    p[4] = e.device;
                    p[5] = e.object;
                    p[6] = e.flags;
                }
                done += count;
                send(r);
            } while (done < n);
            break;
        }
        case 5:  // add
            if (avail >= 19) {
                const std::uint8_t cc = AddLocked(be32(12), m[16], m[17], m[18]);
                std::uint8_t* r = reply(12, 6);
                if (r) r[10] = cc;
                send(r);
            }
            break;
        case 7:  // remove
            if (avail >= 16) {
                const int key = zn_name_search(be32(12), 0xFFFFFFFFu, m[2] & 0xFC, -1);
                const std::uint8_t cc = key < 0 ? 3 : RemoveKey(key);
                std::uint8_t* r = reply(12, 8);
                if (r) r[10] = cc;
                send(r);
            }
            break;
        default: break;
    }
    return 1;
}
