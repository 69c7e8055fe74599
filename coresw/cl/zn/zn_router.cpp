// The link router: the send entries, the routing decision, local delivery
// into the OS task queues, hand-over to the media modules, and ZN_TASK.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "hw_kxp.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "simulation.h"
#include "zn.h"
#include "zn_function.h"

namespace {

struct Range {
    std::uint16_t first, last;
    std::uint8_t task;
};

// Object-to-task table of the phone: objects 0x000 to 0x13E.
constexpr std::uint16_t kObjectTableSize = 319;
constexpr Range kObjectRanges[] = {
    {0x20, 0x20, 254},   {0x21, 0x21, 7},     {0x09, 0x09, 13},    {0x1A, 0x1A, 13},    {0x0D, 0x0D, 14},
    {0x33, 0x33, 14},    {0xD0, 0xD0, 14},    {0x0C, 0x0C, 16},    {0x1F, 0x1F, 16},    {0x0E, 0x0E, 17},
    {0x1B, 0x1E, 17},    {0x28, 0x28, 17},    {0x2E, 0x2E, 17},    {0x0A, 0x0A, 18},    {0x24, 0x27, 18},
    {0x29, 0x29, 18},    {0x2B, 0x2B, 18},    {0x3A, 0x3A, 18},    {0x53, 0x53, 18},    {0x07, 0x07, 19},
    {0x2A, 0x2A, 19},    {0x06, 0x06, 20},    {0x2D, 0x2D, 20},    {0x02, 0x02, 21},    {0x2F, 0x2F, 21},
    {0x03, 0x03, 22},    {0x30, 0x30, 22},    {0x0B, 0x0B, 23},    {0x23, 0x23, 23},    {0x12, 0x12, 27},
    {0x45, 0x45, 27},    {0x11, 0x11, 28},    {0x38, 0x38, 28},    {0x3B, 0x3D, 28},    {0x3F, 0x44, 28},
    {0x46, 0x49, 28},    {0x4C, 0x4C, 28},    {0x54, 0xCF, 28},    {0xD1, 0xD5, 28},    {0xD8, 0xE4, 28},
    {0xF6, 0x127, 28},   {0x13, 0x13, 29},    {0x4A, 0x4A, 29},    {0x128, 0x131, 29},  {0x17, 0x17, 30},
    {0x134, 0x134, 30},  {0x18, 0x18, 34},    {0x4F, 0x50, 34},    {0x135, 0x139, 34},  {0x0F, 0x0F, 37},
    {0x34, 0x37, 37},    {0x3E, 0x3E, 37},    {0x51, 0x51, 37},    {0xE5, 0xED, 37},    {0xF3, 0xF3, 37},
    {0x16, 0x16, 38},    {0x4E, 0x4E, 38},    {0x10, 0x10, 39},    {0x39, 0x39, 39},    {0xF4, 0xF5, 39},
    {0x15, 0x15, 41},    {0x4D, 0x4D, 41},    {0x14, 0x14, 42},    {0x4B, 0x4B, 42},    {0xD6, 0xD7, 42},
    {0x132, 0x133, 42},  {0x05, 0x05, 46},    {0x32, 0x32, 46},    {0x19, 0x19, 47},    {0x52, 0x52, 47},
    {0x13A, 0x13E, 47},
};

const std::array<std::uint8_t, kObjectTableSize> kObjectTable = [] {
    std::array<std::uint8_t, kObjectTableSize> t{};
    t.fill(ZN_TASK_NONE);
    for (const Range& r : kObjectRanges) {
        for (unsigned o = r.first; o <= r.last; ++o) t[o] = r.task;
    }
    return t;
}();

const std::uint8_t* g_object_table = kObjectTable.data();
std::uint16_t g_object_table_size = kObjectTableSize;

constexpr std::uint8_t kAcceptedRanges[][2] = {
    {0x00, 0x03}, {0x06, 0x0C}, {0x0E, 0x0E}, {0x10, 0x10}, {0x12, 0x19}, {0x1B, 0x1C}, {0x1F, 0x1F},
    {0x23, 0x24}, {0x26, 0x27}, {0x2A, 0x2C}, {0x2F, 0x2F}, {0x31, 0x33}, {0x35, 0x36}, {0x38, 0x3A},
    {0x3C, 0x40}, {0x42, 0x43}, {0x48, 0x4A}, {0x54, 0x63}, {0x65, 0x78}, {0x7A, 0x7A}, {0x7D, 0x81},
    {0x8C, 0x93}, {0xA0, 0xA0}, {0xB4, 0xCD}, {0xD0, 0xD2}, {0xD7, 0xD7}, {0xD9, 0xDC}, {0xE6, 0xEB},
    {0xED, 0xEE}, {0xF0, 0xFD},
};

const std::array<std::uint32_t, 8> kAccepted = [] {
    std::array<std::uint32_t, 8> b{};
    for (const auto& r : kAcceptedRanges) {
        for (unsigned x = r[0]; x <= r[1]; ++x) b[x / 32] |= 1u << (x % 32);
    }
    return b;
}();

// Objects served by a link-layer function.
struct FunctionServed {
    std::uint16_t object;
    std::uint8_t (*handler)(std::uint8_t*);
};
const FunctionServed kFunctionServed[] = {{0x20, zn_event_send}, {0, nullptr}};

std::atomic<zn_trace_hook> g_trace_hook{nullptr};

void Trace(std::uint8_t* m) {
    zn_trace_hook hook = g_trace_hook.load(std::memory_order_relaxed);
    if (zn_resource(m) != 0 && hook && !os_interrupt_context()) hook(m);
}

// Tells the sender of an unroutable message that its receiver is unreachable.
// A notice that cannot be delivered itself is dropped: answering it would
// bounce notices between two unreachable objects for ever.
void UnreachableReply(const std::uint8_t* m) {
    if (kmf_undeliverable_is(m)) return;
    std::uint8_t* r = kmf_undeliverable_make(m, 1);
    if (r && zn_send(r) != ZN_OK) kmf_block_free(r);
}

std::uint8_t RouterLocal(std::uint8_t* m, int mode) {
    Trace(m);
    const std::uint16_t obj = zn_robj(m);
    const std::uint8_t task = obj < g_object_table_size ? g_object_table[obj] : ZN_TASK_NONE;
    if (task == ZN_TASK_NONE) {
        UnreachableReply(m);
        return ZN_FAIL_NO_ROUTE;
    }
    if (task < ZN_TASK_FUNCTION) {
        HOST_ASSERT(task < OS_TASK_AMOUNT);
        const SimWord w = reinterpret_cast<SimWord>(m);
        const bool ok = mode == 2 ? os_fastmsg_send_no_wait(task, w) : os_msg_send_no_wait(task, w);
        return ok ? ZN_OK : ZN_FAIL_QUEUE_FULL;
    }
    for (const FunctionServed* f = kFunctionServed;; ++f) {
        HOST_ASSERT(f->object != 0);
        if (f->object == obj) return f->handler(m);
    }
}

const zn_media_module* FindModule(std::uint8_t id) {
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && mm->media_id == id) return mm;
    }
    return nullptr;
}

std::uint8_t RouterOtherDevice(std::uint8_t* m) {
    if (zn_rdev(m) == ZN_DEV_BROADCAST) {
        const zn_media_module* mods[ZN_MEDIA_COUNT];
        unsigned n = 0;
        for (const zn_media_module* mm : zn_media_table) {
            if (mm) mods[n++] = mm;
        }
        if (n == 0) return ZN_FAIL_NO_MEDIA;
        const std::uint32_t total = zn_size(m);
        for (unsigned i = 0; i + 1 < n; ++i) {
            std::uint8_t* copy = kmf_block_alloc(total, false);
            if (!copy) continue;
            std::memcpy(copy, m, total);
            zn_media_set(copy, mods[i]->media_id);
            Trace(copy);
            if (mods[i]->send(copy) != ZN_OK) kmf_block_free(copy);
        }
        zn_media_set(m, mods[n - 1]->media_id);
        Trace(m);
        return mods[n - 1]->send(m);
    }
    const std::uint8_t cc = zn_device_to_media(m);
    if (cc != ZN_OK) return cc;
    return zn_media_send(m, zn_media(m));
}

}  // namespace

// Media modules of the program; IrDA joins when it is built.
extern const zn_media_module ybus_media_module;
extern const zn_media_module rs232_media_module;
extern const zn_media_module zn_media_mdi;
extern const zn_media_module zn_media_sti;
extern const zn_media_module zn_media_socket;
const zn_media_module* zn_media_table[ZN_MEDIA_COUNT] = {&ybus_media_module, nullptr, &zn_media_mdi, &zn_media_sti,
                                                         &rs232_media_module, &zn_media_socket};

void zn_media_register(const zn_media_module* module) {
    if (!module) return;
    for (unsigned i = 0; i < ZN_MEDIA_COUNT; ++i) {
        if (zn_media_table[i] && zn_media_table[i]->media_id == module->media_id) {
            zn_media_table[i] = module;
            return;
        }
    }
    // IrDA has its own slot; any other module takes the first free one.
    const unsigned irda = 1;
    if (module->media_id == ZN_MEDIA_IRDA && !zn_media_table[irda]) {
        zn_media_table[irda] = module;
        return;
    }
    for (const zn_media_module*& slot : zn_media_table) {
        if (!slot) {
            slot = module;
            return;
        }
    }
    HOST_ASSERT(!"zn_media_register: the media table is full");
}

void zn_object_table_use(const std::uint8_t* table, std::uint16_t size) {
    g_object_table = table ? table : kObjectTable.data();
    g_object_table_size = table ? size : kObjectTableSize;
}

bool zn_resource_accepted(std::uint8_t r) { return (kAccepted[r / 32] >> (r % 32)) & 1u; }

void zn_set_trace_hook(zn_trace_hook hook) { g_trace_hook.store(hook); }

void zn_init() {
    zn_device_init();
    zn_event_init();
    zn_pipe_table_init();
    zn_name_init();
    for (const zn_media_module* mm : zn_media_table) {
        if (!mm) continue;
        HOST_ASSERT(mm->if_version > ZN_MM_IF_VER_1);
        if (mm->init) mm->init();
    }
    zn_mctrl_init();
}

std::uint8_t zn_object_task(zn_address address) {
    const std::uint8_t device = static_cast<std::uint8_t>((address >> 10) * 4);
    const std::uint16_t obj = address & 0x3FF;
    if (device != ZN_DEV_OWN || obj >= g_object_table_size) return ZN_TASK_NONE;
    return g_object_table[obj];
}

bool zn_media_exists(std::uint8_t media_id) { return FindModule(media_id) != nullptr; }

std::uint8_t zn_router_route_mode(std::uint8_t* m, int mode) {
    for (int hop = 0; hop < 2; ++hop) {
        if ((zn_rdev(m) & 0xFC) != ZN_DEV_OWN) return RouterOtherDevice(m);
        if (zn_robj(m) != 0) return RouterLocal(m, mode);
        const zn_address a = zn_name_query(zn_resource(m));
        if (a == 0) return ZN_FAIL_NO_SERVER;
        HOST_ASSERT(a != (ZN_DEV_OWN << 8) && "handle != (ZN_DEV_OWN << 8)");
        zn_receiver_set(m, a);
    }
    return ZN_FAIL_NO_SERVER;
}

std::uint8_t zn_router_route(std::uint8_t* m) { return zn_router_route_mode(m, 0); }

std::uint8_t zn_send(std::uint8_t* message) {
    std::uint8_t* m = message;
    bool copied = false;
    if (!os_block_known(m)) {
        const std::uint32_t total = zn_size(m);
        m = kmf_block_alloc(total, false);
        if (!m) return ZN_FAIL_NO_MEMORY;
        std::memcpy(m, message, total);
        copied = true;
    }
    const bool arrived = zn_media(m) & 0x80;  // from another device, through zn_send_checked
    if (arrived) {
        zn_media_set(m, zn_media(m) & 0x7F);
    } else {
        zn_sdev_set(m, static_cast<std::uint8_t>(ZN_DEV_OWN | (zn_sdev(m) & 3)));
    }
    std::uint8_t cc;
    const std::uint8_t r = zn_resource(m);
    if ((zn_rdev(m) & 0xFC) == ZN_DEV_OWN && (r == ZN_RES_COMMGR || (r >= 0xD0 && r <= 0xDF))) {
        Trace(m);
        const SimWord w = reinterpret_cast<SimWord>(m);
        switch (r) {
            case ZN_RES_COMMGR: cc = zn_commgr_msg(m); break;
            case ZN_RES_DEVICE: cc = os_fastmsg_send_no_wait(OS_TASK_ID_ZN, w) ? ZN_OK : ZN_FAIL_ROUTER_OVERLOAD; break;
            case ZN_RES_FUNCTION_REPLY:
                // A reply names its caller; one from another device that does not is dropped.
                if (arrived && zn_robj(m) == 0) {
                    std::fprintf(stderr, "zn: function reply without receiver from device 0x%02X dropped\n",
                                 zn_sdev(m));
                    cc = ZN_FAIL_REFUSED;
                    break;
                }
                HOST_ASSERT(zn_robj(m) != 0);
                cc = zn_router_route(m);
                break;
            case ZN_MEDIA_CONTROL: cc = zn_mctrl_msg(m); break;
            case ZN_RES_PIPE: cc = zn_pipe_route(m); break;
            case ZN_RES_COMMON:
                cc = ZN_OK;
                if (zn_length(m) >= 5 && kmf_length_valid(m) && zn_msg_id(m) == KMF_COMMON_MESSAGE &&
                    zn_body(m)[0] == ZN_COMMON_VERSION) {
                    cc = zn_common_version_reply(m);
                }
                if (cc == ZN_OK) kmf_block_free(m);
                break;
            default: cc = os_msg_send_no_wait(OS_TASK_ID_ZN, w) ? ZN_OK : ZN_FAIL_ROUTER_OVERLOAD; break;
        }
    } else {
        cc = zn_router_route(m);
    }
    if (cc != ZN_OK && copied) kmf_block_free(m);
    return cc;
}

std::uint8_t zn_send_checked(std::uint8_t* m) {
    // A header whose length runs past the block it came in is not routed.
    if (!kmf_length_valid(m)) {
        std::fprintf(stderr, "zn: message from media 0x%02X dropped: length %u exceeds its block\n", zn_media(m),
                     zn_length(m));
        return ZN_FAIL_REFUSED;
    }
    const std::uint8_t cc = zn_device_check_sender(m);
    if (cc != ZN_OK) return cc;
    if (zn_robj(m) == 0 && !zn_resource_accepted(zn_resource(m))) return ZN_FAIL_REFUSED;
    zn_media_set(m, zn_media(m) | 0x80);
    return zn_send(m);
}

std::uint8_t zn_media_send(std::uint8_t* m, std::uint8_t media_id) {
    const zn_media_module* mm = FindModule(media_id);
    if (!mm) return ZN_FAIL_NO_MEDIA;
    if ((zn_rdev(m) & 0xFC) == ZN_DEV_PEER) {
        zn_rdev_set(m, zn_rdev(m) & 3);
        zn_sdev_set(m, static_cast<std::uint8_t>(ZN_DEV_PEER | (zn_sdev(m) & 3)));
    }
    Trace(m);
    const std::uint8_t cc = mm->send(m);
    if (cc != ZN_OK && (zn_sdev(m) & 0xFC) == ZN_DEV_PEER && (zn_rdev(m) & 0xFC) == 0) {
        zn_sdev_set(m, static_cast<std::uint8_t>(ZN_DEV_PEER | (zn_sdev(m) & 3)));
        zn_rdev_set(m, static_cast<std::uint8_t>(ZN_DEV_OWN | (zn_rdev(m) & 3)));
    }
    return cc;
}

zn_routing_entry* zn_routing_table_get(std::uint8_t resource) {
    auto* t = static_cast<zn_routing_entry*>(os_block_alloc_no_wait(2 * sizeof(zn_routing_entry)));
    if (!t) return nullptr;
    t[0] = t[1] = {0xFF, 0, 0, 0};
    const zn_address a = zn_name_query(resource);
    if (a != 0) t[0] = {resource, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a), 0};
    return t;
}

bool zn_media_all_ready() {
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && mm->ready && !mm->ready()) return false;
    }
    return true;
}
void zn_media_hook_a_all() {
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && mm->if_version >= 3 && mm->hook_a) mm->hook_a();
    }
}
void zn_media_hook_b_all() {
    for (const zn_media_module* mm : zn_media_table) {
        if (mm && mm->if_version >= 3 && mm->hook_b) mm->hook_b();
    }
}

void zn_task() {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w >= OS_TIMER_MSG_BASE && w <= OS_TIMER_MSG_BASE + 163) {
            const auto timer = static_cast<std::uint16_t>(w - OS_TIMER_MSG_BASE);
            HOST_ASSERT(timer >= 56 && timer <= 66);
            zn_pipe_msg(w);
            continue;
        }
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        switch (zn_resource(m)) {
            case ZN_RES_DEVICE: zn_device_msg(m); break;
            case ZN_RES_FUNCTION: zn_function_call(m); break;
            case ZN_RES_DEVICE_LOST:
                zn_device_lost(zn_sdev(m), zn_media(m));
                kmf_block_free(m);
                break;
            case ZN_RES_PIPE: zn_pipe_msg(w); break;
            case ZN_RES_NAME: {
                const std::uint8_t cc = zn_name_service_msg(m);
                HOST_ASSERT(cc == 1 && "cc == OK");
                kmf_block_free(m);
                break;
            }
            default: kmf_block_free(m); break;
        }
    }
}

// ---- Power-off register steps ----

void mtc_hw_shutdown_set(std::uint8_t flags) {
    if (flags & 1) simulation_reg_write16(CTSISWDCR, 0x28);
    if (flags & 2) hw_kxp_bits_write(0x12u << 16 | 0x3F, 32);
}

void mtc_hw_control_release() { simulation_reg_write16(CTSISWDCR, 0xFF); }
