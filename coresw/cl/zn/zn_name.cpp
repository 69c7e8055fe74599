// The name service: resource names to link addresses.
#include <cstring>

#include "host/byte_reader.h"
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

// Name-service message bodies (from byte 10), big-endian fields. Names
// messages (responses 2, indications 3 and 4): matches left, entries here,
// two zero bytes, the entries. Requests: the name, then the mask (query) or
// device, object and flags (add). Add and remove responses: the result.
constexpr std::size_t kLeftAt = 0, kCountAt = 2, kEntriesAt = 6, kEntrySize = 8;
constexpr std::size_t kNameAt = 2, kMaskAt = 6, kDeviceAt = 6, kObjectAt = 7, kFlagsAt = 8;
constexpr std::size_t kResultAt = 0;
constexpr std::uint8_t kQuery = 1, kNames = 2, kAdded = 3, kRemoved = 4, kAdd = 5, kAddResult = 6, kRemove = 7,
                       kRemoveResult = 8;

void PutBe16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v & 0xFFFF);
}

// A message of the name service with a body of `body` bytes, cleared.
std::uint8_t* NameMessage(std::uint8_t id, std::size_t body) {
    std::uint8_t* m = kmf_message_new(static_cast<std::uint32_t>(KMF_HEADER_SIZE + 2 + body), false, ZN_RES_NAME);
    if (m) zn_msg_id_set(m, id);
    return m;
}

// A names message: `left` matches not yet reported, room for `count` entries.
std::uint8_t* NamesMessage(std::uint8_t id, unsigned left, unsigned count) {
    std::uint8_t* m = NameMessage(id, kEntriesAt + kEntrySize * count);
    if (m) {
        PutBe16(zn_body(m) + kLeftAt, left);
        PutBe16(zn_body(m) + kCountAt, count);
    }
    return m;
}

void PutEntry(std::uint8_t* m, unsigned i, const NameRecord& e) {
    std::uint8_t* at = zn_body(m) + kEntriesAt + kEntrySize * i;
    PutBe32(at, e.name);
    at[4] = e.device;
    at[5] = e.object;
    at[6] = e.flags;
    at[7] = e.reserved;
}

// An added or removed names indication for one entry.
void Indicate(std::uint8_t id, const NameRecord& e) {
    std::uint8_t* m = NamesMessage(id, 1, 1);
    if (!m) return;
    PutEntry(m, 0, e);
    zn_event_send(m);
}

std::uint8_t RemoveKey(int key) {
    if (key > g_run_last) return 1;
    if (g_run[key].flags & kPermanent) return 1;
    Indicate(kRemoved, g_run[key]);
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
    Indicate(kAdded, g_run[g_run_last]);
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
    const std::uint32_t payload = kmf_payload_available(m + KMF_HEADER_SIZE);
    if (payload < 2) return 1;
    host::ByteReader body(zn_body(m), payload - 2);
    const std::uint8_t requester = zn_sdev(m) & 0xFC;
    // An answer goes back to the requesting object.
    auto address = [m](std::uint8_t* r) {
        zn_receiver_set(r, zn_sender(m));
        zn_tid_set(r, zn_tid(m));
    };
    auto send = [](std::uint8_t* r) {
        if (r && zn_router_route(r) != ZN_OK) kmf_block_free(r);
    };
    auto result = [&](std::uint8_t id, std::uint8_t cc) {
        std::uint8_t* r = NameMessage(id, 2);
        if (!r) return;
        address(r);
        zn_body(r)[kResultAt] = cc;
        send(r);
    };
    const std::uint32_t name = body.be32(kNameAt);
    SemGuard g;
    switch (zn_msg_id(m)) {
        case kQuery: {
            const std::uint32_t mask = body.be32(kMaskAt);
            if (!body.ok()) break;
            int keys[64];
            int n = 0;
            for (int k = zn_name_search(name, mask, requester, -1); k >= 0 && n < 64;
                 k = zn_name_search(name, mask, requester, k)) {
                keys[n++] = k;
            }
            int done = 0;
            do {
                const int count = n - done < 10 ? n - done : 10;
                std::uint8_t* r = NamesMessage(kNames, static_cast<unsigned>(n - done), static_cast<unsigned>(count));
                if (!r) break;
                address(r);
                for (int i = 0; i < count; ++i) PutEntry(r, static_cast<unsigned>(i), Entry(keys[done + i]));
                done += count;
                send(r);
            } while (done < n);
            break;
        }
        case kAdd: {
            const std::uint8_t device = body.u8(kDeviceAt), object = body.u8(kObjectAt), flags = body.u8(kFlagsAt);
            if (body.ok()) result(kAddResult, AddLocked(name, device, object, flags));
            break;
        }
        case kRemove:
            if (body.ok()) {
                const int key = zn_name_search(name, 0xFFFFFFFFu, requester, -1);
                result(kRemoveResult, key < 0 ? 3 : RemoveKey(key));
            }
            break;
        default: break;
    }
    return 1;
}
