// Media control: media instances per (device, medium), the shared hardware
// channels, and the activation and deactivation protocol with the modules.
#include <cstdio>
#include <cstring>

#include "clist.h"
#include "host/fatal.h"
#include "host/byte_reader.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "zn_mctrl.h"

namespace {

constexpr unsigned kChannels = 4;
constexpr std::uint8_t kEndOfList = 5;

struct Pair {
    std::uint8_t device, media;
};
const Pair kChannelPairs[kChannels][5] = {
    {{0x00, 0x1E}, {0x7C, 0x1E}, {0x78, 0x1E}, {0x00, 0x04}, {0xFF, 0}},
    {{0x00, 0x14}, {0x00, 0x04}, {0xFF, 0}},
    {{0x00, 0x10}, {0x7C, 0x10}, {0x78, 0x10}, {0xFF, 0}},
    {{0x00, 0x14}, {0x00, 0x1B}, {0xFF, 0}},
};

struct Channel {
    zn_mctrl_instance* owner;
    zn_mctrl_instance* waiting;
    zn_mctrl_instance* fallback;  // the default instance
};

clist_head g_instances;
Channel g_channels[kChannels];
bool g_force = false;

// Media-control message bodies (from byte 10): the medium; then the status
// (responses 4 and 6) or a device byte (force activation, state indication);
// then the status of a force activation or the state.
constexpr std::size_t kMediumAt = 0, kStatusAt = 1, kDeviceAt = 1, kForceStatusAt = 2, kStateAt = 2;
constexpr std::uint8_t kActivate = 3, kActivated = 4, kDeactivate = 5, kDeactivated = 6, kState = 11,
                       kForceActivate = 18, kForceActivated = 19, kForce = 30, kForced = 31;

// A media-control message of `bytes` bytes, cleared but for the header's
// media byte, resource and length and the message id.
std::uint8_t* ControlMessage(std::uint32_t bytes, std::uint8_t id) {
    std::uint8_t* m = kmf_message_new(bytes, true, ZN_MEDIA_CONTROL, ZN_MEDIA_CONTROL_BYTE);
    if (m) zn_msg_id_set(m, id);
    return m;
}

// A response addressed back to the request's sender.
std::uint8_t* ControlResponse(const std::uint8_t* req, std::uint32_t bytes, std::uint8_t id) {
    std::uint8_t* r = ControlMessage(bytes, id);
    if (!r) return nullptr;
    zn_receiver_set(r, zn_sender(req));
    zn_sender_set(r, zn_receiver(req));
    zn_tid_set(r, zn_tid(req));
    return r;
}

struct McSem {
    McSem() { os_sem_reserve(ZN_MCTRL_HW_RESOURCE); }
    ~McSem() { os_sem_release(ZN_MCTRL_HW_RESOURCE); }
};

int InstanceCompare(const void* element, const void* key) {
    const auto* a = static_cast<const zn_mctrl_instance*>(element);
    const auto* b = static_cast<const zn_mctrl_instance*>(key);
    return a->device == b->device && a->media == b->media ? 0 : 1;
}

bool IsDefault(const zn_mctrl_instance* mi) {
    for (const Channel& c : g_channels) {
        if (c.fallback == mi) return true;
    }
    return false;
}

void Release(zn_mctrl_instance* mi) {
    HOST_ASSERT(mi->state == ZN_MCTRL_INACTIVE);
    McSem s;
    if (!g_force && IsDefault(mi)) return;
    clist_remove(&g_instances, mi);
    os_block_dealloc(mi);
}

bool HardwareFree(const zn_mctrl_instance* mi) {
    if (g_force) return true;
    for (const std::uint8_t* c = mi->channels; *c != kEndOfList; ++c) {
        const Channel& ch = g_channels[*c];
        if (ch.waiting) return false;
        if (ch.owner && ch.owner != ch.fallback && ch.owner != mi) return false;
    }
    return true;
}

void ModuleRequest(zn_mctrl_instance* mi, std::uint8_t id) {
    std::uint8_t* m = ControlMessage(12, id);
    if (!m) return;
    zn_rdev_set(m, mi->device);
    zn_body(m)[kMediumAt] = mi->media;
    std::uint8_t cc;
    if (mi->device != ZN_DEV_OWN) {
        cc = zn_router_route(m);
    } else {
        cc = ZN_FAIL_NO_MEDIA;
        for (const zn_media_module* mm : zn_media_table) {
            if (mm && mm->media_id == mi->media) {
                cc = mm->send(m);
                break;
            }
        }
    }
    if (cc != ZN_OK) kmf_block_free(m);
}

int StartActivation(zn_mctrl_instance* mi) {
    if (g_force || mi->channels[0] == kEndOfList) {
        ModuleRequest(mi, kActivate);
        return 1;
    }
    bool asked = false;
    zn_mctrl_instance* holders[kChannels] = {};
    {
        McSem s;
        for (const std::uint8_t* c = mi->channels; *c != kEndOfList; ++c) {
            Channel& ch = g_channels[*c];
            if (!ch.owner || ch.owner == mi) {
                ch.owner = mi;
            } else {
                if (ch.waiting && ch.waiting != mi) return 0;
                ch.waiting = mi;
                holders[*c] = ch.owner;
            }
        }
    }
    for (zn_mctrl_instance* h : holders) {
        if (!h) continue;
        asked = true;
        zn_mctrl_deactivate(h, nullptr);
    }
    if (!asked) ModuleRequest(mi, kActivate);
    return 1;
}

void ClientResponse(zn_mctrl_instance* mi, std::uint8_t status) {
    std::uint8_t* req = mi->client;
    if (!req) return;
    mi->client = nullptr;
    const bool force = zn_msg_id(req) == kForceActivate;
    const std::uint8_t id = force ? kForceActivated : zn_msg_id(req) == kActivate ? kActivated : kDeactivated;
    std::uint8_t* r = ControlResponse(req, force ? 14 : 12, id);
    if (r) {
        std::uint8_t* body = zn_body(r);
        const std::uint8_t* asked = zn_body(req);
        body[kMediumAt] = asked[kMediumAt];
        if (force) {
            body[kDeviceAt] = asked[kDeviceAt];
            body[kForceStatusAt] = status;
        } else {
            body[kStatusAt] = status;
        }
        std::uint8_t cc;
        if (id == kDeactivated && (zn_rdev(r) & 0xFC) == 0 && (zn_sdev(r) & 0xFC) == 0 && zn_robj(r) == 0 &&
            zn_sobj(r) == 0 && body[kMediumAt] == ZN_MEDIA_IRDA) {
            cc = zn_media_send(r, ZN_MEDIA_IRDA);
        } else {
            cc = zn_router_route(r);
        }
        if (cc != ZN_OK) kmf_block_free(r);
    }
    kmf_block_free(req);
}

void StateIndication(const zn_mctrl_instance* mi, bool active) {
    std::uint8_t* m = ControlMessage(KMF_HEADER_SIZE + 2 + 3, kState);
    if (!m) return;
    zn_body(m)[kMediumAt] = mi->media;
    zn_body(m)[kDeviceAt] = mi->device;
    zn_body(m)[kStateAt] = active ? 7 : 6;
    zn_event_send(m);
}

void HandOn(zn_mctrl_instance* mi) {
    if (g_force || mi->channels[0] == kEndOfList) return;
    zn_mctrl_instance* next[kChannels] = {};
    {
        McSem s;
        for (const std::uint8_t* c = mi->channels; *c != kEndOfList; ++c) g_channels[*c].owner = nullptr;
        for (const std::uint8_t* c = mi->channels; *c != kEndOfList; ++c) {
            Channel& ch = g_channels[*c];
            if (ch.waiting) {
                next[*c] = ch.waiting;
                ch.waiting = nullptr;
            } else if (ch.fallback) {
                next[*c] = ch.fallback;
            }
        }
    }
    for (unsigned i = 0; i < kChannels; ++i) {
        if (!next[i]) continue;
        bool dup = false;
        for (unsigned j = 0; j < i; ++j) dup = dup || next[j] == next[i];
        if (!dup) zn_mctrl_activate(next[i], nullptr);
    }
}

void ActivateResponse(zn_mctrl_instance* mi, std::uint8_t status) {
    HOST_ASSERT(mi->state == ZN_MCTRL_ACTIVATING || mi->state == ZN_MCTRL_REACTIVATING);
    const bool fresh = mi->state == ZN_MCTRL_ACTIVATING && status == 0;
    mi->state = (mi->state == ZN_MCTRL_REACTIVATING || status == 0) ? ZN_MCTRL_ACTIVE : ZN_MCTRL_INACTIVE;
    ClientResponse(mi, status);
    if (fresh) StateIndication(mi, true);
    if (mi->state == ZN_MCTRL_INACTIVE) {
        HandOn(mi);
        Release(mi);
    }
}

void DeactivateResponse(zn_mctrl_instance* mi, std::uint8_t status) {
    HOST_ASSERT(mi->state == ZN_MCTRL_DEACTIVATING);
    if (status != 0) {
        mi->state = ZN_MCTRL_ACTIVE;
        ClientResponse(mi, status);
        return;
    }
    mi->state = ZN_MCTRL_INACTIVE;
    ClientResponse(mi, 0);
    HandOn(mi);
    StateIndication(mi, false);
    if (mi->state == ZN_MCTRL_INACTIVE) Release(mi);
}

zn_mctrl_instance* FindOnly(std::uint8_t device, std::uint8_t media) {
    zn_mctrl_instance key{};
    key.device = device & 0xFC;
    key.media = media;
    return static_cast<zn_mctrl_instance*>(clist_find(&g_instances, &key));
}

}  // namespace

zn_mctrl_instance* zn_mctrl_instance_get(std::uint8_t device, std::uint8_t media) {
    McSem s;
    if (zn_mctrl_instance* mi = FindOnly(device, media)) return mi;
    auto* mi = static_cast<zn_mctrl_instance*>(os_block_alloc(sizeof(zn_mctrl_instance)));
    std::memset(mi, 0, sizeof *mi);
    mi->device = device & 0xFC;
    mi->media = media;
    mi->state = ZN_MCTRL_INACTIVE;
    unsigned n = 0;
    for (unsigned c = 0; c < kChannels; ++c) {
        for (const Pair* p = kChannelPairs[c]; p->device != 0xFF; ++p) {
            if (p->device == mi->device && p->media == media && n < 4) {
                mi->channels[n++] = static_cast<std::uint8_t>(c);
                break;
            }
        }
    }
    mi->channels[n] = kEndOfList;
    clist_push_back(&g_instances, mi);
    return mi;
}

zn_mctrl_instance* zn_mctrl_instance_find(std::uint8_t device, std::uint8_t media) {
    McSem s;
    return FindOnly(device, media);
}

zn_mctrl_instance* zn_mctrl_channel_default(unsigned channel) {
    return channel < kChannels ? g_channels[channel].fallback : nullptr;
}
zn_mctrl_instance* zn_mctrl_channel_owner(unsigned channel) {
    return channel < kChannels ? g_channels[channel].owner : nullptr;
}

void zn_mctrl_activate(zn_mctrl_instance* mi, std::uint8_t* client) {
    HOST_ASSERT((client == nullptr || mi->client == nullptr) && "mm_instance->ClientMsg == NULL");
    auto reply = [&](std::uint8_t status) {
        if (!client) return;
        mi->client = client;
        ClientResponse(mi, status);
    };
    if (mi->device == ZN_DEV_OWN && !zn_media_exists(mi->media)) {
        reply(2);
        if (mi->state == ZN_MCTRL_INACTIVE) Release(mi);
        return;
    }
    switch (mi->state) {
        case ZN_MCTRL_INACTIVE:
            if (HardwareFree(mi)) {
                mi->state = ZN_MCTRL_ACTIVATING;
                mi->client = client;
                StartActivation(mi);
            } else {
                reply(12);
                Release(mi);
            }
            break;
        case ZN_MCTRL_ACTIVE:
            mi->state = ZN_MCTRL_REACTIVATING;
            mi->client = client;
            StartActivation(mi);
            break;
        case ZN_MCTRL_ACTIVATING:
        case ZN_MCTRL_REACTIVATING:
            if (!client) {
                if (HardwareFree(mi)) StartActivation(mi);
            } else {
                reply(4);
            }
            break;
        default: reply(4); break;
    }
}

void zn_mctrl_deactivate(zn_mctrl_instance* mi, std::uint8_t* client) {
    if (mi->state == ZN_MCTRL_ACTIVE) {
        mi->state = ZN_MCTRL_DEACTIVATING;
        mi->client = client;
        ModuleRequest(mi, kDeactivate);
        return;
    }
    if (client) {
        mi->client = client;
        ClientResponse(mi, 1);
    }
    if (mi->state == ZN_MCTRL_INACTIVE) Release(mi);
}

void zn_mctrl_init() {
    clist_init(&g_instances, InstanceCompare, 0);
    for (Channel& c : g_channels) c = Channel{};
    g_force = false;
    g_channels[0].fallback = zn_mctrl_instance_get(ZN_DEV_OWN, ZN_MEDIA_YBUS);
    for (std::uint8_t media : {ZN_MEDIA_YBUS, std::uint8_t{0x1F}, ZN_MEDIA_MDI, ZN_MEDIA_STI}) {
        zn_mctrl_activate(zn_mctrl_instance_get(ZN_DEV_OWN, media), nullptr);
    }
}

std::uint8_t zn_mctrl_msg(std::uint8_t* m) {
    const std::uint32_t payload = kmf_payload_available(m + KMF_HEADER_SIZE);
    if (payload < 3) return ZN_FAIL_REFUSED;
    host::ByteReader body(zn_body(m), payload - 2);
    const std::uint8_t id = zn_msg_id(m);
    const std::uint8_t medium = body.u8(kMediumAt);
    // Requests and responses may come from other devices: a request for an
    // instance that has one pending, and a response the instance does not
    // wait for, are dropped.
    auto pending = [&](const zn_mctrl_instance* mi) {
        if (!mi->client) return false;
        std::fprintf(stderr, "zn: media control request %u for medium 0x%02X dropped: another is pending\n", id,
                     medium);
        return true;
    };
    switch (id) {
        case kActivate: {
            zn_mctrl_instance* mi = zn_mctrl_instance_get(zn_rdev(m), medium);
            if (pending(mi)) return ZN_FAIL_REFUSED;
            zn_mctrl_activate(mi, m);
            return ZN_OK;
        }
        case kActivated:
        case kDeactivated: {
            zn_mctrl_instance* mi = zn_mctrl_instance_find(zn_sdev(m), medium);
            const std::uint8_t status = body.u8(kStatusAt);  // 0 when missing
            kmf_block_free(m);
            if (!mi) return ZN_OK;
            const bool awaited = id == kActivated
                                     ? mi->state == ZN_MCTRL_ACTIVATING || mi->state == ZN_MCTRL_REACTIVATING
                                     : mi->state == ZN_MCTRL_DEACTIVATING;
            if (!awaited) {
                std::fprintf(stderr, "zn: media control response %u for medium 0x%02X in state %u dropped\n", id,
                             medium, mi->state);
                return ZN_OK;
            }
            if (id == kActivated) {
                ActivateResponse(mi, status);
            } else {
                DeactivateResponse(mi, status);
            }
            return ZN_OK;
        }
        case kDeactivate: {
            zn_mctrl_instance* mi = zn_mctrl_instance_get(zn_rdev(m), medium);
            if (pending(mi)) return ZN_FAIL_REFUSED;
            zn_mctrl_deactivate(mi, m);
            return ZN_OK;
        }
        case 7: case 9: case 24: case 26: case 28:
            if ((zn_rdev(m) & 0xFC) != ZN_DEV_OWN) return zn_router_route(m);
            zn_media_set(m, ZN_MEDIA_CONTROL_BYTE);
            return zn_media_send(m, medium);
        case 8: case 10: case 25: case 27: case 29: return zn_router_route(m);
        case 12: case 13: case kForceActivated: return ZN_FAIL_REFUSED;
        case kForceActivate: {
            const std::uint8_t device = body.u8(kDeviceAt);
            if (!body.ok()) return ZN_FAIL_REFUSED;
            zn_mctrl_instance* mi = zn_mctrl_instance_get(device, medium);
            if (pending(mi)) return ZN_FAIL_REFUSED;
            if (mi->state == ZN_MCTRL_INACTIVE && !(mi->device == ZN_DEV_OWN && !zn_media_exists(mi->media))) {
                mi->state = ZN_MCTRL_ACTIVATING;
                mi->client = m;
                if (StartActivation(mi) == 0) {
                    mi->state = ZN_MCTRL_INACTIVE;
                    ClientResponse(mi, 12);
                    Release(mi);
                }
            } else {
                zn_mctrl_activate(mi, m);
            }
            return ZN_OK;
        }
        case kForce: {
            std::uint8_t* r = ControlResponse(m, 12, kForced);
            if (r && zn_router_route(r) != ZN_OK) kmf_block_free(r);
            g_force = true;
            kmf_block_free(m);
            return ZN_OK;
        }
        default: return ZN_FAIL_NO_SERVER;
    }
}

std::uint8_t* zn_mctrl_response(const std::uint8_t* r, std::uint8_t id, unsigned size, bool wait) {
    std::uint8_t* m = kmf_block_alloc(size, wait);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = r[0];
    m[1] = r[2];
    m[2] = r[1];
    m[3] = ZN_MEDIA_CONTROL;
    zn_size_set(m, size);
    m[6] = r[7];
    m[7] = r[6];
    m[8] = r[8];
    m[9] = id;
    m[10] = r[10];
    return m;
}
