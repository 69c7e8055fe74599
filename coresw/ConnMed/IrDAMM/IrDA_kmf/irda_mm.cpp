// The IrDA media module (media 0x14) in IRDA_ZN_TASK: media control of
// resource 0xD7, the peer's registration with the link layer, its end
// points and the one connection slot.
#include "irda_mm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "fifo_buffer.h"
#include "irda_ftd.h"
#include "irda_mgr.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "irzn.h"
#include "kavo_irda_mm_04.h"
#include "kavo_irda_simulation.h"
#include "kavo_mm_simulation.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "zn.h"
#include "../../../../ujx_ui/ujx_ui_gsm/appls/zn_mctrl.h"

irda_mm_module irda_mm{};

namespace {

constexpr std::uint8_t kRes = ZN_MEDIA_CONTROL;  // 0xD7
constexpr std::uint8_t kErrState = 12;
constexpr std::uint8_t kErrPipe = 10;

irda_mm_output_fn g_capture = nullptr;

// Hands a message to the link layer (or the test's capture); freed when refused.
void out(std::uint8_t* m, bool checked) {
    if (!m) return;
    if (g_capture) {
        g_capture(m, checked);
        return;
    }
    const std::uint8_t cc = checked ? zn_send_checked(m) : zn_send(m);
    if (cc != ZN_OK) kmf_block_free(m);
}

std::uint32_t payload_of(const std::uint8_t* m) {
    const std::uint32_t length = zn_length(m) >= 2 ? zn_length(m) - 2u : 0u;
    const std::uint32_t room = kmf_payload_available(m + KMF_HEADER_SIZE);
    return length < room ? length : room;
}

// Payload byte k, 0 past the message's end.
std::uint8_t pb(const std::uint8_t* m, unsigned k) { return k < payload_of(m) ? m[KMF_HEADER_SIZE + k] : 0; }

std::uint8_t next_tid() { return irda_mm.transaction++; }

// A new message of `size` bytes cleared, with the header fields given.
std::uint8_t* plain(std::uint32_t size, std::uint8_t media, std::uint8_t resource) {
    auto* m = kmf_block_alloc(size, false);
    if (!m) {
        SimTraceWrite("irda_mm: no memory for a message");
        return nullptr;
    }
    std::memset(m, 0, size);
    zn_media_set(m, media);
    zn_resource_set(m, resource);
    zn_length_set(m, static_cast<std::uint16_t>(size - 6));
    return m;
}

// A reply of `size` bytes to the request with message id `id` and the
// payload bytes from 2 on.
std::uint8_t* reply(const std::uint8_t* request, std::uint32_t size, std::uint8_t id,
                    std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* r = irda_zn_msg_new(request, size);
    if (!r) return nullptr;
    zn_msg_id_set(r, id);
    unsigned k = 2;
    for (std::uint8_t b : bytes) {
        if (KMF_HEADER_SIZE + k < size) r[KMF_HEADER_SIZE + k] = b;
        ++k;
    }
    return r;
}

// Holds a reply back; one held already goes out first, never overwritten.
void hold(std::uint8_t* r) {
    if (irda_mm.pending) {
        std::uint8_t* older = irda_mm.pending;
        irda_mm.pending = nullptr;
        irda_zn_msg_free(older);
    }
    irda_mm.pending = r;
}

void send_pending() {
    std::uint8_t* p = irda_mm.pending;
    irda_mm.pending = nullptr;
    irda_zn_msg_free(p);
}

bool is(const std::uint8_t* m, std::uint8_t resource, std::uint8_t id) {
    return zn_resource(m) == resource && zn_msg_id(m) == id;
}

bool is_command(const std::uint8_t* m, std::uint8_t code) {
    return is(m, kRes, IRDA_MC_COMMAND) && pb(m, 3) == code;
}

// Settings of a slot by its local object type.
struct slot_kind {
    std::uint8_t type, ep_kind, ep_id[4];
    std::uint16_t reg_id;
    std::uint8_t service;
};
constexpr slot_kind kKinds[] = {
    {IRDA_OBJ_OBEX, 5, {0xD9, 0x05, 0, 0}, 0x2345, 0},
    {IRDA_OBJ_CONNLESS, 5, {0xD9, 0x05, 0, 0}, 0x0123, 0},
    {IRDA_OBJ_IRCOMM, 1, {0xD9, 0x01, 0x01, 0}, 0x3456, 5},
    {IRDA_OBJ_IRDIAL, 1, {0xD9, 0x01, 0x01, 0}, 0x4567, 6},
    {IRDA_OBJ_GAMES, 8, {0xD9, 0x08, 0, 0}, 0x7890, 9},
};

void open_slot(std::uint8_t type, std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length,
               std::uint8_t device) {
    irda_trace_u8(IRDA_MM_TRACE_OPEN, type);
    irda_mm.state = IRDA_MM_ACTIVE;
    if (irda_mm_slot_alloc() != 0) {
        SimTraceWrite("irda_mm: no free connection slot; service not opened");
        return;
    }
    irda_mm_slot& s = irda_mm.slot;
    for (const slot_kind& k : kKinds) {
        if (k.type != type) continue;
        s.ep_kind = k.ep_kind;
        std::memcpy(s.ep_id, k.ep_id, sizeof s.ep_id);
        s.reg_id = k.reg_id;
        // The connectionless opener leaves the service number as it is.
        if (type != IRDA_OBJ_CONNLESS) s.service = k.service;
    }
    s.object_type = type;
    s.own_object = type;
    s.frame_size = frame_size;
    s.reg_params[0] = 2;
    s.reg_params[1] = 128;
    s.device = device;
    if (data && length) {
        s.stored = static_cast<std::uint8_t*>(os_block_alloc_no_wait(length));
        if (s.stored) {
            std::memcpy(s.stored, data, length);
            s.stored_length = length;
        } else {
            SimTraceWrite("irda_mm: no memory for the slot's data; dropped");
        }
    }
    irda_mm_device_register(&s);
}

std::uint8_t device_key(std::uint8_t device) {
    return device < IRDA_MGR_DEVICES ? irda_mgr_devices[device].key : IRDA_KEY_NONE;
}

// Handles the message; true when a handler kept it.
bool common(std::uint8_t* m) {
    const std::uint8_t r = zn_resource(m);
    const std::uint8_t id = zn_msg_id(m);
    if ((r == ZN_RES_NAME && (id == 0x06 || id == 0x08)) || (r == ZN_RES_DEVICE && m[6] == 3)) {
        kavo_irda_mm_frame_in(m);
        return false;
    }
    if (is(m, kRes, IRDA_MC_STOP) && irda_mm.state != IRDA_MM_IDLE) {
        kavo_irda_mm_request(m, IRDA_MM_STOPPING, KMF_HEADER_SIZE + 4, IRDA_MC_STOP_REPLY);
        return false;
    }
    if (is(m, kRes, IRDA_MC_CLOSE) && irda_mm.state != IRDA_MM_IDLE) {
        kavo_irda_mm_request(m, IRDA_MM_CLOSING, KMF_HEADER_SIZE + 4, IRDA_MC_CLOSE_REPLY);
        return false;
    }
    if (is_command(m, 14)) {
        irda_zn_msg_free(reply(m, KMF_HEADER_SIZE + 5, IRDA_MC_COMMAND_REPLY, {IRDA_MM_MEDIA, 15, irda_mm.state}));
        return false;
    }
    irda_mm_default_reply(m);
    return false;
}

// The stack is reset; a stack that is not open is reset already.
void stack_reset() {
    if (irda_mgr_is_closed()) {
        irda_mm_reset();
    } else {
        irda_mgr_stack_reset();
    }
}

// Messages for the PC behind the link-message service go over IrDA: the
// client filter's device, or without one the PC's device learnt from its
// messages (nothing else sets the filter, so without this no reply to the
// PC would ever leave).
bool forward_over_irda(const std::uint8_t* m) {
    const std::uint8_t filter = irda_mm.client_filter != 0 ? irda_mm.client_filter : irzn_peer_device();
    if (filter == 0 || filter == 0xFF) return false;
    return zn_rdev(m) == filter || zn_sdev(m) == ZN_DEV_PEER;
}

bool pipe_or_common(std::uint8_t* m) {
    if (zn_resource(m) == ZN_RES_PIPE) {
        if (zn_msg_id(m) == 0x40) return irda_mm_pipe_connect(m);
        return irda_mm_pipe_message(m);
    }
    return common(m);
}

}  // namespace

void irda_mm_output_capture(irda_mm_output_fn fn) { g_capture = fn; }

// ---- Messages ----

std::uint8_t* irda_zn_msg_new(const std::uint8_t* request, std::uint32_t size) {
    if (size < KMF_HEADER_SIZE) return nullptr;
    std::uint8_t* m = plain(size, ZN_MEDIA_CONTROL_BYTE, kRes);
    if (!m || !request) return m;
    zn_media_set(m, zn_media(request));
    if (size > KMF_HEADER_SIZE) zn_tid_set(m, zn_tid(request));
    zn_receiver_set(m, zn_sender(request));
    zn_sender_set(m, zn_receiver(request));
    return m;
}

void irda_zn_msg_free(std::uint8_t* message) {
    if (!message) return;
    if (zn_sdev(message) != 0) {
        zn_media_set(message, IRDA_MM_MEDIA);
        out(message, true);
    } else {
        out(message, false);
    }
}

// The requests go to the link layer's media control, which hands the media
// module its part (the start as media-control message 0x03 on byte 2).
std::uint8_t irda_mm_start_request_send(void* object, std::uint8_t transaction, std::uint8_t media,
                                        std::uint8_t) {
    return zn_mctrl_activate(object, transaction, media, ZN_DEV_OWN) == ZN_OK ? 0 : 1;
}

std::uint8_t irda_mm_command_send(void* object, std::uint8_t transaction, std::uint8_t byte, std::uint8_t device,
                                  std::uint8_t* message) {
    return zn_mctrl_send9(object, transaction, byte, device, message);
}

// ---- The task ----

void IRDA_ZN_TASK_entry() { irda_zn_task(); }

void irda_zn_task() {
    for (;;) {
        const SimWord w = os_msg_receive();
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        // Only link messages (phone memory blocks) are handled here.
        if (w == 0) continue;
        if (w < 0x10000 || !os_block_known(m)) {
            SimTraceWritef("irda_mm: word 0x%lx is no link message; dropped", static_cast<unsigned long>(w));
            continue;
        }
        irda_mm_dispatch(m);
    }
}

namespace {
const zn_media_module kIrdaMedia = {IRDA_MM_MEDIA, 3, irda_mm_init, irda_mm_send,
                                    irda_mm_available, nullptr, sir_rx_restart, sir_rx_restart};

irda_rpc_gateway g_gateway = nullptr;
}  // namespace

void irda_mm_register(irda_rpc_gateway gateway) {
    g_gateway = gateway;
    zn_media_register(&kIrdaMedia);
    kavo_mm_irda_rpc_set(irda_kavo_rpc);
}

void irda_mm_dispatch(std::uint8_t* m) {
    if (!m) return;
    const std::uint32_t block = kmf_block_size(m);
    if ((block != 0 && block < KMF_HEADER_SIZE + 2) || zn_length(m) < 4 ||
        kmf_payload_available(m + KMF_HEADER_SIZE) < 2) {
        SimTraceWrite("irda_mm: message too short for its ids; dropped");
        kmf_block_free(m);
        return;
    }
    bool kept = false;
    switch (irda_mm.state) {
        case IRDA_MM_IDLE:
            if (zn_media(m) == ZN_MEDIA_CONTROL_BYTE && is(m, kRes, IRDA_MC_START)) {
                irda_mm.available = 0;
                hold(reply(m, KMF_HEADER_SIZE + 4, IRDA_MC_START_REPLY, {IRDA_MM_MEDIA, 0}));
                irda_mm.state = IRDA_MM_START_PENDING;
                // The stack opens; its initialisation completes the start. A
                // stack that is up already completes it at once.
                if (irda_mgr_is_closed()) {
                    irda_mgr_open();
                } else {
                    irda_mm_start_complete();
                }
            } else if (is_command(m, 16) && pb(m, 4) == 1) {
                irda_mm.state = IRDA_MM_LOOPBACK;
                const std::uint8_t result = sir_loopback_test(pb(m, 5), pb(m, 6));
                irda_zn_msg_free(reply(m, KMF_HEADER_SIZE + 5, IRDA_MC_COMMAND_REPLY, {IRDA_MM_MEDIA, 17, result}));
                irda_mm.state = IRDA_MM_IDLE;
            } else {
                kept = common(m);
            }
            break;
        case IRDA_MM_STARTED:
            if (is_command(m, 203)) {
                m[KMF_HEADER_SIZE + 3] = 12;
                m[KMF_HEADER_SIZE + 4] = 4;
            }
            if (is_command(m, 12)) {
                // Byte 4 = 0: the client's connection goes on (its OBEX
                // server reads byte 4 beside the 13).
                hold(reply(m, KMF_HEADER_SIZE + 5, IRDA_MC_COMMAND_REPLY, {IRDA_MM_MEDIA, 13, 0}));
                irda_mm.requested_kind = pb(m, 4);
                kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
            } else if (zn_media(m) == IRDA_MM_MEDIA && zn_sdev(m) == ZN_DEV_PEER && zn_resource(m) == ZN_RES_DEVICE) {
                irda_mm.requested_kind = 16;
                hold(m);
                kept = true;
                kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
            } else if (is(m, ZN_RES_PIPE, 0x40)) {
                kept = irda_mm_pipe_connect(m);
            } else if (is(m, kRes, 0x1A)) {
                irda_mm.state = IRDA_MM_FIELD_TEST;
                ftd_request_ready(m);
                kept = true;
            } else {
                kept = common(m);
            }
            break;
        case IRDA_MM_ACTIVE:
        case IRDA_MM_STOPPING:
        case IRDA_MM_CLOSING:
            if (is_command(m, 206)) {
                if (irda_mm.slot.object_type == IRDA_OBJ_OBEX) irda_mm.slot.frame_size = 1024;
                irda_mm_status_ind(IRDA_STATUS_LINK_UP);
            } else if (forward_over_irda(m)) {
                kept = irzn_send(m) != 0;
            } else {
                kept = pipe_or_common(m);
            }
            break;
        case IRDA_MM_FIELD_TEST:
            irda_mm.state = ftd_request_active(m);
            kept = true;
            break;
        default:  // 1, 2, 4, 5, 7
            if (is_command(m, 202)) {
                irda_mm_start_complete();
            } else if (is_command(m, 201)) {
                kavo_irda_peer_setup();
                kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
            } else {
                kept = common(m);
            }
            break;
    }
    if (!kept) kmf_block_free(m);
}

void irda_mm_init() {
    irda_mm_slot& s = irda_mm.slot;
    if (s.stored) os_block_dealloc(s.stored);
    if (s.retry_q) fifo_buffer_destroy(&s.retry_q);
    if (s.out_q) fifo_buffer_destroy(&s.out_q);
    if (irda_mm.pending) kmf_block_free(irda_mm.pending);
    const std::uint8_t tid = irda_mm.transaction;
    irda_mm = {};
    irda_mm.transaction = tid;
    irda_mm.available = 1;
    irda_mm.slot.device = IRDA_DEVICE_NONE;
    for (auto& d : irda_mgr_devices) d.key = IRDA_KEY_NONE;
}

void irda_mm_clear_for_test() {
    irda_mm_init();
    irda_mm.transaction = 0;
}

std::uint8_t irda_mm_send(std::uint8_t* message) {
    return os_msg_send_no_wait(IRDA_ZN_TASK, reinterpret_cast<SimWord>(message)) ? ZN_OK : ZN_FAIL_QUEUE_FULL;
}

bool irda_mm_available() { return irda_mm.available != 0; }

void irda_mm_status_ind(std::uint8_t status) {
    irda_trace_u8(IRDA_MM_TRACE_STATUS_IND, status);
    std::uint8_t* m = plain(14, 0, kRes);
    if (!m) return;
    zn_length_set(m, 8);
    zn_tid_set(m, next_tid());
    zn_msg_id_set(m, IRDA_MC_STATUS_IND);
    m[10] = IRDA_MM_MEDIA;
    m[11] = 0;
    m[12] = status;
    m[13] = 0;
    if (g_capture) {
        g_capture(m, false);
        return;
    }
    if (zn_event_send(m) != ZN_OK) kmf_block_free(m);
}

std::uint8_t irda_mm_slot_alloc() {
    irda_mm_slot& s = irda_mm.slot;
    if (s.state != IRDA_SLOT_FREE) return 1;
    fifo_buffer* a = fifo_buffer_create(0);
    fifo_buffer* b = fifo_buffer_create(0);
    if (!a || !b) {
        if (a) fifo_buffer_destroy(&a);
        if (b) fifo_buffer_destroy(&b);
        SimTraceWrite("irda_mm: no memory for the slot's queues");
        return 1;
    }
    fifo_buffer_configure(a, FIFO_OPT_REMOVED, 0);
    fifo_buffer_configure(a, FIFO_OPT_STORE_NO_COPY, 0);
    fifo_buffer_configure(a, FIFO_OPT_READ_NO_COPY, 1);
    const std::uint8_t service = s.service;
    s = {};
    s.service = service;
    s.state = IRDA_SLOT_ALLOCATED;
    s.device = IRDA_DEVICE_NONE;
    s.retry_q = a;
    s.out_q = b;
    ++irda_mm.slots_used;
    return 0;
}

void irda_mm_slot_free(std::uint8_t index) {
    if (index != 0) return;
    irda_mm_slot& s = irda_mm.slot;
    if (s.state == IRDA_SLOT_FREE) return;
    if (s.stored) os_block_dealloc(s.stored);
    if (s.retry_q) fifo_buffer_destroy(&s.retry_q);
    if (s.out_q) fifo_buffer_destroy(&s.out_q);
    const std::uint8_t service = s.service;
    s = {};
    s.service = service;
    s.device = IRDA_DEVICE_NONE;
    if (irda_mm.slots_used) --irda_mm.slots_used;
    if (irda_mm.slots_used == 0) {
        if (irda_mm.state == IRDA_MM_STOPPING) {
            stack_reset();
        } else {
            // Closing the connections is done: its reply goes out.
            const bool closing = irda_mm.state == IRDA_MM_CLOSING;
            irda_mm.state = IRDA_MM_STARTED;
            if (closing && irda_mm.pending && zn_msg_id(irda_mm.pending) == IRDA_MC_CLOSE_REPLY) send_pending();
        }
    }
}

void irda_mm_pending_hold(std::uint8_t* reply) { hold(reply); }

void irda_mm_stop_check() {
    if (irda_mm.state == IRDA_MM_STOPPING && irda_mm.slots_used == 0) stack_reset();
}

namespace {
// The device the stack is connected to: the manager's selected one, the
// first entry when none is selected.
std::uint8_t connected_device() {
    const std::int32_t address = irda_mgr_selected_device();
    for (unsigned i = 0; address != -1 && i < IRLAP_DISCOVERY_ENTRIES && i < IRDA_MGR_DEVICES; ++i) {
        if (irlap_discovery_log[i].address == static_cast<std::uint32_t>(address)) return static_cast<std::uint8_t>(i);
    }
    return 0;
}
}  // namespace

void irda_mm_open_obex(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length) {
    open_slot(IRDA_OBJ_OBEX, frame_size, data, length, connected_device());
}
void irda_mm_open_games(std::uint16_t frame_size, const std::uint8_t* data, std::uint16_t length) {
    open_slot(IRDA_OBJ_GAMES, frame_size, data, length, connected_device());
}
void irda_mm_open_ircomm() { open_slot(IRDA_OBJ_IRCOMM, 255, nullptr, 0, connected_device()); }
void irda_mm_open_irdial() { open_slot(IRDA_OBJ_IRDIAL, 255, nullptr, 0, connected_device()); }
void irda_mm_open_connectionless(const std::uint8_t* data, std::uint16_t length) {
    open_slot(IRDA_OBJ_CONNLESS, 255, data, length, connected_device());
}

void irda_mm_open_slot_for_device(std::uint8_t type, std::uint16_t frame_size, std::uint8_t device) {
    open_slot(type, frame_size, nullptr, 0, device);
}

void irda_mm_pipe_enabled(std::uint16_t frame_size, std::uint8_t object_type) {
    irda_trace_u8(IRDA_MM_TRACE_PIPE_ENABLED, object_type);
    irda_mm_slot& s = irda_mm.slot;
    if (s.state != IRDA_SLOT_CONNECTED || s.object_type != object_type) return;
    irda_mm.state = IRDA_MM_ACTIVE;
    if (irda_mm.pending && zn_msg_id(irda_mm.pending) == 0x41) send_pending();
    s.frame_size = frame_size;
}

void irda_mm_close_types(std::uint8_t mask) {
    irda_trace_u8(IRDA_MM_TRACE_CLOSE_TYPES, mask);
    irda_mm_slot& s = irda_mm.slot;
    if (s.state == IRDA_SLOT_FREE || !(s.object_type & mask)) return;
    switch (s.state) {
        case IRDA_SLOT_EP_REQUESTED:
        case IRDA_SLOT_EP_CREATED:
            s.state = IRDA_SLOT_CLOSING;
            irda_mm_endpoint_remove(&s);
            break;
        case IRDA_SLOT_CONNECTED:
            s.state = IRDA_SLOT_CLOSING_ENDED;
            irda_mgr_service_cancel(s.service);
            irda_mm_endpoint_remove(&s);
            break;
        case IRDA_SLOT_ALLOCATED:
        case IRDA_SLOT_REGISTERING: irda_mm_slot_free(0); break;
        default: break;
    }
}

void irda_mm_release_types(std::uint8_t mask) {
    irda_trace_u8(IRDA_MM_TRACE_RELEASE_TYPES, mask);
    irda_mm_slot& s = irda_mm.slot;
    if (s.state == IRDA_SLOT_FREE || !(s.object_type & mask)) return;
    const std::uint8_t key = device_key(s.device);
    irda_mm_slot_free(0);
    if (key != IRDA_KEY_NONE) irda_mm_device_release(key);
}

void irda_mm_link_down() {
    irda_trace(IRDA_MM_TRACE_LINK_DOWN);
    if (irda_mm.state == IRDA_MM_STARTED) return;
    if (irda_mm.state == IRDA_MM_DISCOVERY && irda_mm.pending) {
        send_pending();
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
        irda_mm.state = IRDA_MM_STARTED;
    }
    irda_mm_close_types(IRDA_OBJ_ALL);
}

void irda_mm_start_complete() {
    irda_trace(IRDA_MM_TRACE_START_COMPLETE);
    if (irda_mm.state != IRDA_MM_START_PENDING || !irda_mm.pending) return;
    std::uint8_t* r = irda_mm.pending;
    irda_mm.pending = nullptr;
    irda_mm_init();
    irda_mm.available = 0;
    irda_mm.state = IRDA_MM_STARTED;
    irda_zn_msg_free(r);
    irda_mm_status_ind(IRDA_STATUS_LINK_DOWN);
}

void irda_mm_reset() {
    irda_trace(IRDA_MM_TRACE_RESET);
    irda_mm.state = IRDA_MM_IDLE;
    irda_mm.available = 1;
    if (irda_mm.pending && zn_msg_id(irda_mm.pending) == IRDA_MC_STOP_REPLY) {
        irda_mm.pending[KMF_HEADER_SIZE + 3] = 0;
        send_pending();
    }
    irda_mm_status_ind(IRDA_STATUS_RESET);
}

void irda_mm_idle_notice() {
    irda_trace(IRDA_MM_TRACE_IDLE_NOTICE);
    std::uint8_t* m = plain(11, 0, kRes);
    if (!m) return;
    zn_length_set(m, 5);
    zn_msg_id_set(m, IRDA_MC_STOP);
    m[10] = IRDA_MM_MEDIA;
    out(m, false);
}

void irda_mm_slots_empty() {
    if (irda_mm.slots_used == 0) irda_mm.state = IRDA_MM_STARTED;
}

void irda_mm_active_set() { irda_mm.state = IRDA_MM_ACTIVE; }

void irda_mm_pending_forward() {
    std::uint8_t* p = irda_mm.pending;
    if (!p) return;
    irda_mm.pending = nullptr;
    if (irzn_send(p) == 0) kmf_block_free(p);
}

void irda_mm_device_register(irda_mm_slot* s) {
    const std::uint8_t key = device_key(s->device);
    if (key != IRDA_KEY_NONE) {
        s->own_device = key;
        irda_mm_endpoint_create(s);
        return;
    }
    s->state = IRDA_SLOT_REGISTERING;
    // The length field covers the whole request (the device service reads
    // up to payload byte 3).
    std::uint8_t* m = plain(17, IRDA_MM_MEDIA, ZN_RES_DEVICE);
    if (!m) return;
    zn_rdev_set(m, 0);
    zn_sdev_set(m, ZN_DEV_NO_ADDRESS);
    m[6] = 2;  // receiver object: a registration request
    m[8] = static_cast<std::uint8_t>(s->reg_id);
    m[9] = static_cast<std::uint8_t>(s->reg_id >> 8);
    m[10] = s->reg_params[0];
    m[11] = s->reg_params[1];
    out(m, true);
}

namespace {
std::uint8_t* endpoint_msg(const irda_mm_slot* s, std::uint32_t size, std::uint8_t id) {
    std::uint8_t* m = plain(size, IRDA_MM_MEDIA, ZN_RES_NAME);
    if (!m) return nullptr;
    zn_tid_set(m, next_tid());
    zn_msg_id_set(m, id);
    std::memcpy(m + KMF_HEADER_SIZE + 4, s->ep_id, 4);
    const std::uint8_t key = static_cast<std::uint8_t>(s->own_device);
    zn_sender_set(m, zn_address_make(key, s->object_type));
    zn_receiver_set(m, 0);
    return m;
}
}  // namespace

void irda_mm_endpoint_create(irda_mm_slot* s) {
    std::uint8_t* m = endpoint_msg(s, 20, 0x05);
    s->state = IRDA_SLOT_EP_REQUESTED;
    if (!m) return;
    m[KMF_HEADER_SIZE + 8] = static_cast<std::uint8_t>(s->own_device);
    m[KMF_HEADER_SIZE + 9] = s->object_type;
    m[KMF_HEADER_SIZE + 10] = s->reserved[0];
    m[KMF_HEADER_SIZE + 11] = s->reserved[1];
    out(m, true);
}

void irda_mm_endpoint_remove(irda_mm_slot* s) { out(endpoint_msg(s, 16, 0x07), true); }

void irda_mm_device_release(std::uint8_t key) {
    const irda_mm_slot& s = irda_mm.slot;
    if (s.state != IRDA_SLOT_FREE && s.state != IRDA_SLOT_CLOSING && s.state != IRDA_SLOT_CLOSING_ENDED &&
        device_key(s.device) == key) {
        return;
    }
    for (auto& d : irda_mgr_devices) {
        if (d.key == key) d.key = IRDA_KEY_NONE;
    }
    std::uint8_t* m = plain(8, IRDA_MM_MEDIA, ZN_RES_DEVICE);
    if (!m) return;
    zn_length_set(m, 2);
    m[6] = 8;  // receiver object: the device is lost
    zn_sdev_set(m, key);
    out(m, true);
}

void irda_mm_default_reply(const std::uint8_t* q) {
    const std::uint8_t r = zn_resource(q);
    const std::uint8_t id = zn_msg_id(q);
    if (r == kRes) {
        switch (id) {
            case IRDA_MC_START:
            case IRDA_MC_STOP:
            case IRDA_MC_CLOSE:
                irda_zn_msg_free(reply(q, KMF_HEADER_SIZE + 4, id + 1, {IRDA_MM_MEDIA, kErrState}));
                return;
            case IRDA_MC_COMMAND:
                // With byte 4 (0), which a command's sender reads beside
                // the result.
                irda_zn_msg_free(reply(q, KMF_HEADER_SIZE + 5, id + 1, {IRDA_MM_MEDIA, kErrState, 0}));
                return;
            case 0x18: irda_zn_msg_free(reply(q, KMF_HEADER_SIZE + 3, 0x19, {kErrState})); return;
            default: return;
        }
    }
    if (r == ZN_RES_PIPE) {
        std::uint8_t* a = nullptr;
        switch (id) {
            case 0x40: case 0x42: case 0x44: case 0x46: case 0x4A: case 0x4C:
                a = reply(q, KMF_HEADER_SIZE + 4, id + 1, {pb(q, 2), kErrPipe});
                break;
            case 0x48: a = reply(q, KMF_HEADER_SIZE + 6, 0x49, {pb(q, 2), pb(q, 4), pb(q, 3), kErrPipe}); break;
            default: return;
        }
        if (a) zn_resource_set(a, ZN_RES_PIPE);
        irda_zn_msg_free(a);
        return;
    }
    // A message for a peer that this module does not serve: the peer's
    // registration goes.
    if ((zn_rdev(q) & 0xFC) != ZN_DEV_OWN) zn_device_lost(zn_rdev(q), IRDA_MM_MEDIA);
}

std::uint16_t irda_kavo_hook(KavoNOS_RPCMsg* request) {
    const auto code = static_cast<std::uint32_t>(request->argument1);
    if (code >= 210) {
        kavo_irda_test_text();
        return 0;
    }
    if (code < 7) {
        irda_mm_status_ind(static_cast<std::uint8_t>(code));
        return 0;
    }
    std::uint8_t* m = plain(14, 0, kRes);
    if (!m) return 0;
    zn_length_set(m, 7);
    zn_rdev_set(m, ZN_DEV_OWN);
    zn_sdev_set(m, ZN_DEV_OWN);
    m[6] = 0;
    m[7] = 0x7A;
    zn_tid_set(m, 1);
    zn_msg_id_set(m, IRDA_MC_COMMAND);
    m[10] = IRDA_MM_MEDIA;
    m[11] = static_cast<std::uint8_t>(code);
    out(m, false);
    return 0;
}

// The host side's simulation task is no phone task: the hook runs inside
// the phone OS on the RPC gateway's task.
void irda_kavo_rpc(std::uint32_t code) {
    if (g_gateway == nullptr || g_gateway(irda_kavo_hook, code, 0, 0) == KAVO_RPC_FAILED) {
        std::fprintf(stderr, "irda_mm: simulation hook %u could not run in the phone; dropped\n", static_cast<unsigned>(code));
    }
}

void irda_data_input(char* text, std::uint16_t length, std::uint16_t frame_size) {
    irda_mm_open_obex(frame_size, reinterpret_cast<const std::uint8_t*>(text), text ? length : 0);
    std::free(text);
}
