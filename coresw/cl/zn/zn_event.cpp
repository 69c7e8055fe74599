// Device registry, indication subscriptions and distribution, and the
// comm-manager resource as the link layer serves it.
#include <cstring>

#include "host/fatal.h"
#include "host/byte_reader.h"
#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

namespace {

std::uint8_t g_device_media[ZN_DEVICE_COUNT];

struct DynamicDevice {
    std::uint8_t kind;
    std::uint8_t reserved;
    std::uint16_t identifier;
};
constexpr unsigned kDynamicDevices = 10;
DynamicDevice g_dynamic[kDynamicDevices];

bool InUse(unsigned i) { return g_device_media[(0x80 >> 2) + i] != 0; }

constexpr unsigned kPoolSize = 512;  // ZN_EVENT_SUBSCRIBER_POOL_SIZE
constexpr unsigned kBlockUnit = 4;
constexpr unsigned kExpandUnit = 3;
std::uint16_t g_index[256];
std::uint16_t g_pool[kPoolSize];
std::uint16_t g_free = 1;

struct EventSem {
    EventSem() { os_sem_reserve(ZN_EVENT_TABLE_RESOURCE); }
    ~EventSem() { os_sem_release(ZN_EVENT_TABLE_RESOURCE); }
};

// Device messages (resource 0xD0) have a layout of their own: the type in
// byte 6, where other messages carry the receiver object, then data.
constexpr std::size_t kTypeAt = 6, kDataAt = 7;
// Dynamic device request and response: identifier, kind, requested or assigned device.
constexpr std::size_t kIdentifierAt = 8, kKindAt = 10, kDeviceAt = 11;
constexpr std::uint8_t kQuery = 1, kRequest = 2, kResponse = 3, kAnnounce = 4, kAnnounceAnswer = 5, kLost = 8;
// The data of an announce and of its answer.
constexpr std::uint8_t kAnnounceData[] = {kAnnounce, 1, 1};
constexpr std::uint8_t kAnswerData[] = {kAnnounceAnswer, 1, 1};

// A device-added (1) or device-removed (2) indication: the event, the device
// byte, its kind and the medium.
void DeviceIndicate(std::uint8_t event, std::uint8_t device, std::uint8_t media) {
    const std::uint8_t body[] = {device, device == ZN_DEV_PEER ? std::uint8_t{0} : device, media};
    constexpr std::uint32_t kBytes = KMF_HEADER_SIZE + 2 + sizeof body;
    std::uint8_t* m = kmf_message_new(kBytes, false, ZN_RES_COMMON, ZN_MEDIA_CONTROL_BYTE);
    if (!m) return;
    zn_msg_id_set(m, event);
    std::memcpy(zn_body(m), body, sizeof body);
    zn_event_send(m);
}

void UnsubscribeLocked(std::uint8_t resource, std::uint16_t value, std::uint16_t mask) {
    const std::uint16_t start = g_index[resource];
    if (start == 0) return;
    unsigned i = start;
    while (g_pool[i] != 0) {
        if ((g_pool[i] & mask) == value) {
            unsigned j = i;
            for (; g_pool[j] != 0; ++j) g_pool[j] = g_pool[j + 1];
        } else {
            ++i;
        }
    }
    if (g_pool[start] != 0) return;
    // The list is empty: cut its block out of the pool.
    unsigned next = start;
    while (next < g_free && g_pool[next] == 0) ++next;
    const unsigned size = next - start;
    std::memmove(&g_pool[start], &g_pool[next], (g_free + 1u - next) * sizeof(std::uint16_t));
    for (unsigned k = g_free + 1u - size; k <= g_free; ++k) g_pool[k] = 0;
    g_free = static_cast<std::uint16_t>(g_free - size);
    g_index[resource] = 0;
    for (std::uint16_t& x : g_index) {
        if (x > start) x = static_cast<std::uint16_t>(x - size);
    }
}

// A device message of `type` with `data`, for `device` through a medium; a
// refused one is freed.
std::uint8_t DeviceSend(std::uint8_t media, std::uint8_t device, std::uint8_t type, const std::uint8_t* data,
                        std::size_t size) {
    const auto bytes = static_cast<std::uint32_t>(kDataAt + size);
    std::uint8_t* q = kmf_message_new(bytes, false, ZN_RES_DEVICE, media);
    if (!q) return ZN_FAIL_NO_MEMORY;
    zn_rdev_set(q, device);
    q[kTypeAt] = type;
    if (size) std::memcpy(q + kDataAt, data, size);
    const std::uint8_t cc = zn_media_send(q, media);
    if (cc != ZN_OK) kmf_block_free(q);
    return cc;
}

// A device query to `device` through a medium.
std::uint8_t DeviceQuery(std::uint8_t media, std::uint8_t device) {
    return DeviceSend(media, device, kQuery, nullptr, 0);
}

}  // namespace

// ---- Devices ----

void zn_device_init() {
    std::memset(g_device_media, 0, sizeof g_device_media);
    std::memset(g_dynamic, 0, sizeof g_dynamic);
}

std::uint8_t zn_device_alloc(std::uint8_t media, std::uint8_t kind, std::uint8_t requested, std::uint16_t identifier) {
    os_sem_reserve(ZN_DYNAMIC_DEVICE_RESOURCE);
    requested &= 0xFC;
    int slot = -1;
    for (unsigned i = 0; i < kDynamicDevices && slot < 0; ++i) {
        if (InUse(i) && g_dynamic[i].identifier == identifier && g_dynamic[i].kind == kind) slot = static_cast<int>(i);
    }
    if (slot < 0 && requested >= 0x80 && requested <= 0xA4 && !InUse((requested - 0x80) / 4)) {
        slot = (requested - 0x80) / 4;
    }
    for (unsigned i = 0; i < kDynamicDevices && slot < 0; ++i) {
        if (!InUse(i)) slot = static_cast<int>(i);
    }
    if (slot < 0) {
        os_sem_release(ZN_DYNAMIC_DEVICE_RESOURCE);
        return 0;
    }
    g_dynamic[slot].kind = kind;
    g_dynamic[slot].identifier = identifier;
    const auto device = static_cast<std::uint8_t>(0x80 + 4 * slot);
    const bool fresh = g_device_media[device >> 2] == 0;
    g_device_media[device >> 2] = media;
    os_sem_release(ZN_DYNAMIC_DEVICE_RESOURCE);
    if (fresh) DeviceIndicate(1, device, media);
    return device;
}

// Device messages of resource 0xD0 (ZN_TASK); takes the message over.
void zn_device_msg(std::uint8_t* m) {
    host::ByteReader in(m, kmf_payload_available(m + KMF_HEADER_SIZE) + KMF_HEADER_SIZE);
    const std::uint8_t media = zn_media(m) & 0x7F;
    const std::uint8_t sender = zn_sdev(m);
    const std::uint16_t length = zn_length(m);
    switch (in.u8(kTypeAt)) {
        case kRequest: {
            const std::uint16_t identifier = in.be16(kIdentifierAt);
            const std::uint8_t kind = in.u8(kKindAt), requested = in.u8(kDeviceAt);
            if (sender != ZN_DEV_NO_ADDRESS || !in.ok()) break;
            const std::uint8_t device = zn_device_alloc(media, kind, requested, identifier);
            if (device == 0) break;
            // The request block answers on the arriving medium.
            m[kTypeAt] = kResponse;
            zn_rdev_set(m, ZN_DEV_NO_ADDRESS);
            zn_sdev_set(m, ZN_DEV_OWN);
            m[kDeviceAt] = device;
            zn_media_set(m, media);
            if (zn_media_send(m, media) == ZN_OK) return;
            break;
        }
        case kAnnounce:
            if (sender <= 0x7F) {
                zn_device_learn(sender & 0xFC, media);
                m[kTypeAt] = kAnnounceAnswer;
                zn_rdev_set(m, sender & 0xFC);
                zn_sdev_set(m, ZN_DEV_OWN);
                if (length >= 4 && in.has(kDataAt, sizeof kAnswerData) && in.u8(kDataAt) == kAnnounce) {
                    std::memcpy(m + kDataAt, kAnswerData, sizeof kAnswerData);
                    zn_length_set(m, 4);
                }
                if (zn_router_route(m) == ZN_OK) return;
            }
            break;
        case kAnnounceAnswer:
            if (length >= 2 && in.u8(kDataAt) == kAnnounceAnswer && in.ok()) zn_device_learn(sender & 0xFC, media);
            break;
        case kLost:
            if (in.u8(kDataAt) == 0 && in.ok()) {
                zn_device_lost(sender, media);
            } else {
                for (unsigned d = 1; d < ZN_DEVICE_COUNT; ++d) {
                    if (g_device_media[d] == media) zn_device_lost(static_cast<std::uint8_t>(d * 4), media);
                }
            }
            break;
        default: break;
    }
    kmf_block_free(m);
}

bool zn_device_known(std::uint8_t device) {
    return device < ZN_DEVICE_LIMIT && g_device_media[device >> 2] != 0;
}

std::uint8_t zn_device_is_known(std::uint8_t device) {
    if ((device & 0xFC) == ZN_DEV_OWN || device >= ZN_DEVICE_LIMIT) return 255;
    return zn_device_known(device) ? 1 : 0;
}

std::uint8_t zn_device_to_media(std::uint8_t* m) {
    if (zn_rdev(m) == ZN_DEV_BY_MEDIA) return ZN_OK;
    const std::uint8_t device = zn_rdev(m) & 0xFC;
    if (device >= ZN_DEVICE_LIMIT || g_device_media[device >> 2] == 0) return ZN_FAIL_DEVICE;
    zn_media_set(m, g_device_media[device >> 2]);
    return ZN_OK;
}

void zn_device_learn(std::uint8_t device, std::uint8_t media) {
    if (device & 0x80) return;
    device &= 0xFC;
    if (g_device_media[device >> 2] == 0) DeviceIndicate(1, device, media);
    g_device_media[device >> 2] = media;
}

void zn_device_lost(std::uint8_t device, std::uint8_t) {
    device &= 0xFC;
    if (device >= ZN_DEVICE_LIMIT || g_device_media[device >> 2] == 0) return;
    DeviceIndicate(2, device, g_device_media[device >> 2]);
    g_device_media[device >> 2] = 0;
    zn_event_unsubscribe_device(device);
    zn_name_drop_device(device);
    zn_pipe_device_lost(device);
}

void zn_device_unreachable(std::uint8_t* m) { zn_device_lost(zn_rdev(m), zn_media(m)); }

std::uint8_t zn_device_query_send(std::uint8_t media) { return DeviceQuery(media, ZN_DEV_BROADCAST); }

// Announces this device to the peer device behind a medium.
std::uint8_t zn_device_announce_send(std::uint8_t media) {
    return DeviceSend(media, ZN_DEV_PEER, kAnnounce, kAnnounceData, sizeof kAnnounceData);
}

zn_media_send_fn zn_device_send_fn(std::uint8_t device) {
    HOST_ASSERT(device < ZN_DEVICE_LIMIT && "ZN_DEVICE_COUNT");
    const std::uint8_t media = g_device_media[device >> 2];
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && media != 0 && mm->media_id == media) return mm->send;
    }
    return nullptr;
}

std::uint8_t zn_device_check_sender(std::uint8_t* m) {
    const std::uint8_t sender = zn_sdev(m);
    const std::uint8_t sdev = sender & 0xFC;
    if (sdev == ZN_DEV_OWN) return ZN_FAIL_REFUSED;
    if (zn_resource(m) == ZN_RES_DEVICE) return ZN_OK;
    if (sender <= 0x7F) {
        zn_device_learn(sdev, zn_media(m) & 0x7F);
        return ZN_OK;
    }
    if (sender >= 0x80 && sender <= 0xA7) {
        if (zn_device_known(sdev)) return ZN_OK;
        DeviceQuery(zn_media(m) & 0x7F, sdev);  // an unknown dynamic device is asked who it is
        return ZN_FAIL_REFUSED;
    }
    return ZN_FAIL_REFUSED;
}

// ---- Indication subscriptions ----

void zn_event_init() {
    std::memset(g_index, 0, sizeof g_index);
    std::memset(g_pool, 0, sizeof g_pool);
    g_free = 1;
}

void zn_event_subscribe(std::uint8_t resource, zn_address address) {
    const std::uint16_t start = g_index[resource];
    if (start == 0) {
        const unsigned p = g_free;
        // A full pool (other devices subscribe too) refuses the subscription.
        if (!HOST_CHECK(p + kBlockUnit < kPoolSize)) return;
        g_index[resource] = static_cast<std::uint16_t>(p);
        g_pool[p] = address;
        g_pool[p + 1] = g_pool[p + 2] = g_pool[p + 3] = 0;
        g_free = static_cast<std::uint16_t>(p + kBlockUnit);
        g_pool[g_free] = 0xFFFF;
        return;
    }
    unsigned j = start;
    for (; g_pool[j] != 0; ++j) {
        if (g_pool[j] == address) return;
    }
    if (g_pool[j + 1] == 0) {
        g_pool[j] = address;
        return;
    }
    if (!HOST_CHECK(g_free + kExpandUnit < kPoolSize)) return;
    std::memmove(&g_pool[j + 1 + kExpandUnit], &g_pool[j + 1], (g_free - j) * sizeof(std::uint16_t));
    g_pool[j] = address;
    for (unsigned k = 1; k <= kExpandUnit; ++k) g_pool[j + k] = 0;
    g_free = static_cast<std::uint16_t>(g_free + kExpandUnit);
    for (std::uint16_t& x : g_index) {
        if (x > j) x = static_cast<std::uint16_t>(x + kExpandUnit);
    }
}

void zn_event_unsubscribe(std::uint8_t resource, std::uint16_t value, std::uint16_t mask) {
    UnsubscribeLocked(resource, value, mask);
}

void zn_event_subscribe_list(std::uint8_t count, const std::uint8_t* resources, zn_address address) {
    EventSem s;
    for (unsigned i = 0; i < count; ++i) zn_event_subscribe(resources[i], address);
}

void zn_event_subscribe_mask(const std::uint32_t* bitmap, zn_address address) {
    EventSem s;
    for (unsigned r = 0; r < 256; ++r) {
        if (bitmap[r / 32] >> (r % 32) & 1u) zn_event_subscribe(static_cast<std::uint8_t>(r), address);
    }
}

void zn_event_unsubscribe_mask(const std::uint32_t* bitmap, zn_address address) {
    EventSem s;
    for (unsigned r = 0; r < 256; ++r) {
        if (bitmap[r / 32] >> (r % 32) & 1u) UnsubscribeLocked(static_cast<std::uint8_t>(r), address, 0xFFFF);
    }
}

void zn_event_unsubscribe_all(zn_address address) {
    EventSem s;
    for (unsigned r = 0; r < 256; ++r) UnsubscribeLocked(static_cast<std::uint8_t>(r), address, 0xFFFF);
}

void zn_event_unsubscribe_device(std::uint8_t device) {
    EventSem s;
    for (unsigned r = 0; r < 256; ++r) {
        if (g_index[r]) UnsubscribeLocked(static_cast<std::uint8_t>(r), static_cast<std::uint16_t>(device << 8), 0xFC00);
    }
}

const std::uint16_t* zn_event_list(std::uint8_t resource) {
    return g_index[resource] ? &g_pool[g_index[resource]] : nullptr;
}

std::uint8_t* zn_event_distribute(std::uint8_t* m, zn_address kept) {
    EventSem s;
    const std::uint16_t start = g_index[zn_resource(m)];
    if (start == 0) {
        kmf_block_free(m);
        return nullptr;
    }
    std::uint8_t* set_aside = nullptr;
    bool message_used = false;
    const std::uint8_t from = zn_sdev(m) & 0xFC;
    const std::uint32_t total = zn_size(m);
    std::uint8_t old_prio = OS_PRIORITY_NONE;
    bool raised = false;
    for (unsigned i = start; g_pool[i] != 0; ++i) {
        const std::uint16_t sub = g_pool[i];
        if (sub == kept) {
            set_aside = m;
            continue;
        }
        const bool last = g_pool[i + 1] == 0;
        std::uint8_t* c;
        if (last && !set_aside) {
            c = m;
            message_used = true;
        } else {
            c = kmf_block_alloc(total, false);
            if (!c) continue;
            std::memcpy(c, m, total);
        }
        if (from != ZN_DEV_OWN && ((sub >> 8) & 0xFC) == from) {
            if (c != m || !set_aside) kmf_block_free(c);
            continue;
        }
        if (!raised && os_running_task_get() < OS_TASK_AMOUNT && !os_interrupt_context()) {
            old_prio = os_task_change_prior(20);
            raised = true;
        }
        zn_media_set(c, 0);
        zn_receiver_set(c, sub);
        if (zn_router_route(c) != ZN_OK) kmf_block_free(c);
    }
    if (raised) os_task_change_prior(old_prio);
    if (!set_aside && !message_used) kmf_block_free(m);
    return set_aside;
}

std::uint8_t zn_event_send(std::uint8_t* m) {
    zn_event_distribute(m, 0);
    return ZN_OK;
}

// ---- Version replies ----

namespace {
// A common message answering the request's sender with the version data.
std::uint8_t* VersionReply(const std::uint8_t* req) {
    constexpr std::uint8_t kData[] = {3, 5, 22, 0, 3, 1, 5, 0};
    constexpr std::uint32_t kBytes = KMF_HEADER_SIZE + 2 + sizeof kData;
    std::uint8_t* r = kmf_message_new(kBytes, true, zn_resource(req));
    if (!r) return nullptr;
    zn_receiver_set(r, zn_sender(req));
    zn_sender_set(r, zn_receiver(req));
    zn_tid_set(r, zn_tid(req));
    zn_msg_id_set(r, KMF_COMMON_MESSAGE);
    std::memcpy(zn_body(r), kData, sizeof kData);
    return r;
}
}  // namespace

std::uint8_t zn_common_version_reply(std::uint8_t* req) {
    std::uint8_t* r = VersionReply(req);
    if (!r) return ZN_FAIL_NO_MEMORY;
    const std::uint8_t cc = zn_router_route(r);
    if (cc != ZN_OK) kmf_block_free(r);
    return cc;
}

std::uint8_t zn_commgr_version_reply(std::uint8_t* req) {
    std::uint8_t* r = VersionReply(req);
    if (!r) return ZN_FAIL_NO_MEMORY;
    const std::uint8_t cc = zn_send(r);
    if (cc != ZN_OK) kmf_block_free(r);
    return cc;
}

// ---- The comm-manager resource ----

std::uint8_t zn_commgr_msg(std::uint8_t* m) {
    if (zn_robj(m) != 0) return zn_router_route(m);
    // Subscription request: byte 10 the count, then the resources.
    // Common message: byte 10 the sub-id.
    const std::uint32_t payload = kmf_payload_available(m + KMF_HEADER_SIZE);
    host::ByteReader body(zn_body(m), payload > 2 ? payload - 2 : 0);
    const std::uint8_t id = payload >= 2 ? zn_msg_id(m) : 0;
    if (id == 0x10) {
        const zn_address a = zn_sender(m);
        zn_event_unsubscribe_all(a);
        if (body.has(0, 1)) {
            std::uint32_t count = body.u8(0);
            if (count > body.size() - 1) count = static_cast<std::uint32_t>(body.size() - 1);  // only what is there
            zn_event_subscribe_list(static_cast<std::uint8_t>(count), zn_body(m) + 1, a);
        }
        kmf_block_free(m);
        return ZN_OK;
    }
    if (id == KMF_COMMON_MESSAGE) {
        if (body.u8(0) == ZN_COMMON_VERSION && body.ok()) {
            const std::uint8_t cc = zn_commgr_version_reply(m);
            if (cc != ZN_OK) return cc;
        }
        kmf_block_free(m);
        return ZN_OK;
    }
    static const std::uint8_t kManagers[] = {0x02, 0x03, 0x05, 0x06, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                             0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                             0x18, 0x19};
    const std::uint32_t total = zn_size(m);
    const unsigned n = sizeof kManagers;
    for (unsigned i = 0; i + 1 < n; ++i) {
        std::uint8_t* c = kmf_block_alloc(total, true);
        if (!c) continue;
        std::memcpy(c, m, total);
        zn_receiver_set(c, zn_address_make(ZN_DEV_OWN, kManagers[i]));
        const std::uint8_t cc = zn_router_route(c);
        if (cc != ZN_OK) {
            kmf_block_free(c);
            return cc;
        }
    }
    zn_receiver_set(m, zn_address_make(ZN_DEV_OWN, kManagers[n - 1]));
    return zn_router_route(m);
}

// ---- Reset notice ----

void zn_reset_notify_send(std::uint8_t media, std::uint8_t device, std::uint8_t value) {
    if ((device & 0xFC) == ZN_DEV_OWN) return;
    // The value travels in byte 7, where other messages carry the sender object.
    constexpr std::uint32_t kBytes = KMF_HEADER_SIZE + 2;
    std::uint8_t* m = kmf_message_new(kBytes, false, ZN_RES_RESET, media);
    if (!m) return;
    zn_rdev_set(m, device);
    zn_sender_set(m, zn_address_make(ZN_DEV_OWN, value));
    if (zn_router_route(m) != ZN_OK) kmf_block_free(m);
}
