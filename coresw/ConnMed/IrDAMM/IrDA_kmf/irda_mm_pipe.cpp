// Pipe end points over IrDA: the far end of a link pipe (resource 0xD9)
// whose peer is an infrared service behind the media module's connection
// slot. Pipe messages arrive in IRDA_ZN_TASK; data towards IrDA is queued
// for IRDA_TASK, which hands it to TinyTP, retrying on a timer while TinyTP
// refuses. IrCOMM and IrDIAL end points hand their pipe messages to
// CommPep.
#include <cstring>

#include "SimTrace.h"
#include "commpep.h"
#include "fifo_buffer.h"
#include "irda_link_edges.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "ircomm.h"
#include "irdial.h"
#include "irlmp.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "tinytp.h"
#include "zn.h"

// ---- The edges ----

namespace {
bool post_real(std::uint8_t task, SimWord value) { return os_msg_send_no_wait(task, value); }
void timer_start_real(std::uint8_t timer, std::uint16_t ticks) { os_timer_start(timer, ticks); }
void timer_stop_real(std::uint8_t timer) { os_timer_stop(timer); }
}  // namespace

irda_link_edges irda_link_edges_real() {
    irda_link_edges e{};
    e.msg_new = irda_zn_msg_new;
    e.msg_send = irda_zn_msg_free;
    e.checked_send = zn_send_checked;
    e.device_unreachable = zn_device_unreachable;
    e.post = post_real;
    e.timer_start = timer_start_real;
    e.timer_stop = timer_stop_real;
    e.data_ready = irda_mgr_data_ready;
    e.ttp_send = tinytp_data_request;
    e.ttp_flow_stop = tinytp_flow_stop;
    e.ttp_flow_start = tinytp_flow_start;
    e.service_cancel = irda_mgr_service_cancel;
    e.station_event = irlmp_station_event;
    return e;
}
irda_link_edges irda_edges = irda_link_edges_real();

namespace {

constexpr std::uint32_t kQueueMax = 30;
constexpr std::uint16_t kRetryTicks = 4;
constexpr std::uint8_t kGamesHeader = 6;

// Pipe message ids.
constexpr std::uint8_t PIPE_DATA = 0x20;
constexpr std::uint8_t PIPE_CONNECT = 0x40;
constexpr std::uint8_t PIPE_CLOSE = 0x42;
constexpr std::uint8_t PIPE_SET_ENABLED = 0x44;
constexpr std::uint8_t PIPE_ENABLE = 0x46;
constexpr std::uint8_t PIPE_DISABLE = 0x4C;
constexpr std::uint8_t PIPE_STATUS = 0x60;
constexpr std::uint8_t PIPE_ENABLE_SILENT = 0x64;
constexpr std::uint8_t FLOW_GO = 0, FLOW_STOP = 1, FLOW_GO2 = 2;

// The payload bytes a message carries.
std::uint16_t payload_length(const std::uint8_t* m) {
    const std::uint16_t l = zn_length(m);
    return l < 2 ? 0 : static_cast<std::uint16_t>(l - 2);
}

// A message of the end point: media 0, resource 0xD9, the pipe handle;
// from the slot's own object to the pipe's peer object, or, for an answer,
// from the request's receiver back to its sender.
std::uint8_t* pipe_msg(const irda_mm_slot& slot, const std::uint8_t* request, std::uint32_t size,
                       std::uint8_t id) {
    std::uint8_t* m = irda_edges.msg_new(request, size);
    if (m == nullptr) {
        SimTraceWrite("irda_mm_pipe: no memory for a pipe message");
        return nullptr;
    }
    std::memset(m, 0, size);
    zn_size_set(m, size);
    zn_resource_set(m, ZN_RES_PIPE);
    if (request != nullptr) {
        zn_rdev_set(m, zn_sdev(request));
        zn_sdev_set(m, zn_rdev(request));
        m[6] = request[7];
        m[7] = request[6];
        m[8] = request[8];
        m[10] = request[10];
    } else {
        zn_rdev_set(m, static_cast<std::uint8_t>(slot.peer_device));
        zn_sdev_set(m, static_cast<std::uint8_t>(slot.own_device));
        m[6] = static_cast<std::uint8_t>(slot.peer_object);
        m[7] = static_cast<std::uint8_t>(slot.own_object);
        m[10] = slot.pipe_handle;
    }
    m[9] = id;
    return m;
}

void answer(const irda_mm_slot& slot, const std::uint8_t* request, std::uint8_t result) {
    std::uint8_t* m = pipe_msg(slot, request, 12, static_cast<std::uint8_t>(request[9] + 1));
    if (m == nullptr) return;
    m[11] = result;
    irda_edges.msg_send(m);
}

void flow_send(irda_mm_slot& slot, std::uint8_t state) {
    std::uint8_t* m = pipe_msg(slot, nullptr, 17, PIPE_STATUS);
    if (m == nullptr) return;
    m[11] = slot.ep_kind;
    m[12] = 0;
    m[15] = state;
    irda_edges.msg_send(m);
}

void data_send(irda_mm_slot& slot, const std::uint8_t* data, std::uint16_t length) {
    std::uint8_t* m = pipe_msg(slot, nullptr, 11u + length, PIPE_DATA);
    if (m == nullptr) return;
    if (length > 0) std::memcpy(m + 11, data, length);
    irda_edges.msg_send(m);
}

std::uint32_t q_count(const fifo_buffer* q) { return q == nullptr ? 0 : fifo_buffer_count(q, FIFO_COUNT_ENTRIES); }

// Appends an owned block: the queue keeps it or copies it (then it is freed
// here). False when there is no queue.
bool q_put(fifo_buffer* q, std::uint8_t* block, std::uint16_t length) {
    if (q == nullptr) return false;
    const std::uint32_t before = q_count(q);
    fifo_buffer_append(q, block, length);
    const bool stored = q_count(q) > before;
    if (!q->store_no_copy || !stored) os_block_dealloc(block);
    return stored;
}

// The head entry taken out of the queue, owned by the caller (null: empty):
// a copy when the queue reads with copies, else the entry's block, which
// the removal leaves to the reader.
std::uint8_t* q_take(fifo_buffer* q, std::uint16_t* length) {
    if (q == nullptr) return nullptr;
    std::uint8_t* b = fifo_buffer_peek(q, length);
    if (b != nullptr) fifo_buffer_remove(q);
    return b;
}

// Offers data to TinyTP: the retry queue empty, the manager's check and
// TinyTP itself. True when taken.
bool offer(irda_mm_slot& slot, const std::uint8_t* data, std::uint16_t length) {
    if (irda_edges.data_ready(slot.service) != 0) return false;
    return irda_edges.ttp_send(data, length) == 0;
}

irda_mm_slot* connected_slot() {
    irda_mm_slot& s = irda_mm.slot;
    return s.state == IRDA_SLOT_CONNECTED ? &s : nullptr;
}

bool slot_addressed(const irda_mm_slot& s, const std::uint8_t* m) {
    return zn_rdev(m) == static_cast<std::uint8_t>(s.own_device) && m[6] == static_cast<std::uint8_t>(s.own_object);
}

// Hands the pipe message of an IrCOMM or IrDIAL end point to CommPep; a new
// adapter is attached to its service. True when taken.
bool to_commpep(std::uint8_t object_type, std::uint8_t* message) {
    const bool active = object_type == IRDA_OBJ_IRCOMM ? ircomm_active() : irdial_active();
    if (!active) return false;
    TerminalAdapter* adapter = ircomm_msg_route(message);
    if (adapter != nullptr) {
        if (object_type == IRDA_OBJ_IRCOMM) {
            ircomm_port_attach(adapter);
        } else {
            irdial_port_attach(adapter);
        }
    }
    return true;
}

void hold_reply(std::uint8_t* reply) {
    if (irda_mm.pending != nullptr) irda_edges.msg_send(irda_mm.pending);  // never overwrite a held reply
    irda_mm.pending = reply;
}

}  // namespace

bool irda_mm_pipe_connect(std::uint8_t* message) {
    irda_mm_slot& s = irda_mm.slot;
    if (payload_length(message) < 4) {
        SimTraceWrite("irda_mm_pipe: short pipe connect dropped");
        return false;
    }
    const bool matches = s.state == IRDA_SLOT_EP_CREATED && slot_addressed(s, message);
    if (!matches) {
        answer(s, message, 9);
        return false;
    }
    const bool started = irda_mm.state == IRDA_MM_STARTED;
    if (started && s.device >= IRDA_MGR_DEVICES) {
        SimTraceWrite("irda_mm_pipe: pipe connect for a slot without a device entry: not answered");
        return false;
    }
    s.state = IRDA_SLOT_CONNECTED;
    s.peer_device = zn_sdev(message);
    s.peer_object = message[7];
    s.own_device = zn_rdev(message);
    s.own_object = message[6];
    s.pipe_handle = message[10];
    s.pipe_enabled = message[11];
    if (s.object_type == IRDA_OBJ_IRCOMM || s.object_type == IRDA_OBJ_IRDIAL) {
        if (to_commpep(s.object_type, message)) return true;
        answer(s, message, 9);
        return false;
    }
    if (!started) {
        answer(s, message, 0);
        return false;
    }
    // The first service of a peer: the other devices go, the module becomes
    // active, and the answer waits until TinyTP has connected the service.
    for (unsigned i = 0; i < IRDA_MGR_DEVICES; ++i) {
        const std::uint8_t key = irda_mgr_devices[i].key;
        if (i != s.device && key != IRDA_KEY_NONE) irda_mm_device_release(key);
    }
    irda_mgr_device_select(s.device);
    irda_mm.state = IRDA_MM_ACTIVE;
    std::uint8_t* reply = pipe_msg(s, message, 12, static_cast<std::uint8_t>(PIPE_CONNECT + 1));
    if (reply != nullptr) hold_reply(reply);
    const irda_mgr_device& d = irda_mgr_devices[s.device];
    if (s.object_type == IRDA_OBJ_GAMES) {
        irda_mgr_service_select(9, d.games_lsap);
    } else {
        irda_mgr_service_select(0, d.obex_lsap);
    }
    irda_edges.post(IRDA_MGR_TASK, IRDA_MGR_SERVICE);
    return false;
}

bool irda_mm_pipe_message(std::uint8_t* message) {
    irda_mm_slot& s = irda_mm.slot;
    if (payload_length(message) < 3 || s.state == IRDA_SLOT_FREE || !slot_addressed(s, message) ||
        message[10] != s.pipe_handle) {
        SimTraceWrite("irda_mm_pipe: pipe message for no slot dropped");
        return false;
    }
    if (s.object_type == IRDA_OBJ_IRCOMM || s.object_type == IRDA_OBJ_IRDIAL) {
        if (to_commpep(s.object_type, message)) return true;
        SimTraceWrite("irda_mm_pipe: pipe message for IrCOMM or IrDIAL without its object dropped");
        return false;
    }
    switch (message[9]) {
        case PIPE_DATA: return irda_mm_pipe_data_out(message);
        case PIPE_CLOSE: {
            answer(s, message, 0);
            if (s.state == IRDA_SLOT_CONNECTED) {
                s.state = IRDA_SLOT_CLOSING_ENDED;
                irda_edges.service_cancel(s.service);
                irda_mm_endpoint_remove(&s);
            } else {
                const std::uint8_t key = static_cast<std::uint8_t>(s.own_device);
                irda_mm_slot_free(0);
                irda_mm_device_release(key);
            }
            return false;
        }
        case PIPE_SET_ENABLED:
            if (payload_length(message) < 4) break;
            s.pipe_enabled = message[11] != 0 ? 1 : 0;
            answer(s, message, 0);
            return false;
        case PIPE_ENABLE:
            s.pipe_enabled = 1;
            answer(s, message, 0);
            return false;
        case PIPE_DISABLE:
            s.pipe_enabled = 0;
            answer(s, message, 0);
            irda_edges.ttp_flow_stop();
            return false;
        case PIPE_ENABLE_SILENT:
            s.pipe_enabled = 1;
            if (s.peer_busy == 0) {
                irda_mm_pipe_send_stored(&s);
                irda_edges.ttp_flow_start();
            }
            return false;
        case PIPE_STATUS: irda_mm_pipe_status(&s, message); return false;
        default: break;
    }
    irda_mm_default_reply(message);
    return false;
}

void irda_mm_pipe_status(irda_mm_slot* slot, const std::uint8_t* message) {
    if (slot == nullptr || message == nullptr || payload_length(message) < 5) {
        SimTraceWrite("irda_mm_pipe: short pipe status dropped");
        return;
    }
    if (message[12] == 1) {
        std::uint8_t* m = pipe_msg(*slot, message, 17, PIPE_STATUS);
        if (m == nullptr) return;
        m[11] = slot->ep_kind;
        m[12] = 1;
        m[15] = static_cast<std::uint8_t>(slot->frame_size >> 8);
        m[16] = static_cast<std::uint8_t>(slot->frame_size);
        irda_edges.msg_send(m);
        return;
    }
    if (message[12] != 0) return;
    if (payload_length(message) < 8) {
        SimTraceWrite("irda_mm_pipe: flow control without its state dropped");
        return;
    }
    const std::uint8_t flow = message[15];
    if (flow == FLOW_STOP) {
        slot->peer_busy = 1;
        irda_edges.ttp_flow_stop();
    } else if (flow == FLOW_GO || flow == FLOW_GO2) {
        slot->peer_busy = 0;
        if (slot->pipe_enabled != 0) {
            irda_mm_pipe_send_stored(slot);
            irda_edges.ttp_flow_start();
        }
    }
}

bool irda_mm_pipe_data_out(std::uint8_t* message) {
    irda_mm_slot& s = irda_mm.slot;
    if (payload_length(message) < 3) return false;
    const std::uint32_t size = zn_size(message);
    bool kept = false;
    os_sem_reserve(IRDA_SEM_PIPE);
    if (s.out_q != nullptr && q_count(s.out_q) < kQueueMax) {
        const std::uint32_t before = q_count(s.out_q);
        fifo_buffer_append(s.out_q, message, static_cast<std::uint16_t>(size));
        kept = q_count(s.out_q) > before;
        if (kept && s.out_q->store_no_copy == 0) os_block_dealloc(message);
    }
    os_sem_release(IRDA_SEM_PIPE);
    if (!kept) {
        SimTraceWrite("irda_mm_pipe: pipe data dropped, the queue towards IrDA is full");
        return false;
    }
    irda_edges.post(IRDA_TASK, IRDA_WORK_PIPE_TX);
    return true;
}

void irda_mm_pipe_tx() {
    irda_mm_slot* s = connected_slot();
    if (s == nullptr) return;
    std::uint16_t size = 0;
    os_sem_reserve(IRDA_SEM_PIPE);
    std::uint8_t* m = q_take(s->out_q, &size);
    os_sem_release(IRDA_SEM_PIPE);
    if (m == nullptr) return;
    if (size < 11 || zn_length(m) < 5 || zn_size(m) > size) {
        os_block_dealloc(m);
        return;
    }
    const std::uint16_t data_length = static_cast<std::uint16_t>(zn_length(m) - 5);
    const bool games = s->object_type == IRDA_OBJ_GAMES;
    const std::uint16_t length = static_cast<std::uint16_t>(data_length + (games ? kGamesHeader : 0));
    auto* frame = static_cast<std::uint8_t*>(os_block_alloc(length == 0 ? 1 : length));
    if (frame == nullptr) {
        SimTraceWrite("irda_mm_pipe: no memory for pipe data towards IrDA");
        os_block_dealloc(m);
        return;
    }
    std::uint8_t* at = frame;
    if (games) {
        const std::uint8_t header[kGamesHeader] = {0x14, 0x00, 0x7F, 0x41, static_cast<std::uint8_t>(data_length >> 8),
                                                   static_cast<std::uint8_t>(data_length)};
        std::memcpy(at, header, kGamesHeader);
        at += kGamesHeader;
    }
    if (data_length > 0) std::memcpy(at, m + 11, data_length);
    os_block_dealloc(m);

    os_sem_reserve(IRDA_SEM_PIPE);
    const bool retrying = q_count(s->retry_q) != 0;
    os_sem_release(IRDA_SEM_PIPE);
    if (!retrying && offer(*s, frame, length)) {
        os_block_dealloc(frame);
        return;
    }
    flow_send(*s, FLOW_STOP);
    os_sem_reserve(IRDA_SEM_PIPE);
    const bool room = q_count(s->retry_q) < kQueueMax;
    const bool stored = room && q_put(s->retry_q, frame, length);
    os_sem_release(IRDA_SEM_PIPE);
    if (!room) {
        os_block_dealloc(frame);
        SimTraceWrite("irda_mm_pipe: pipe data dropped, the retry queue is full");
    } else if (!stored) {
        SimTraceWrite("irda_mm_pipe: pipe data dropped, not queued for a retry");
    }
    irda_edges.timer_start(IRTA_TRY_TO_TRANSMIT_TIMER, kRetryTicks);
}

void irda_mm_pipe_retry() {
    irda_mm_slot* s = connected_slot();
    if (s == nullptr) return;
    std::uint16_t length = 0;
    os_sem_reserve(IRDA_SEM_PIPE);
    const bool held = q_count(s->retry_q) != 0;
    std::uint8_t* frame = held ? fifo_buffer_peek(s->retry_q, &length) : nullptr;
    os_sem_release(IRDA_SEM_PIPE);
    if (frame != nullptr) {
        // With reads without copy the frame is the entry's block, which
        // becomes ours when the entry is removed.
        const bool entry_block = s->retry_q->read_no_copy != 0;
        const bool taken = offer(*s, frame, length);
        bool emptied = false;
        if (taken) {
            os_sem_reserve(IRDA_SEM_PIPE);
            fifo_buffer_remove(s->retry_q);
            emptied = q_count(s->retry_q) == 0;
            os_sem_release(IRDA_SEM_PIPE);
        }
        if (taken || !entry_block) os_block_dealloc(frame);
        if (emptied) flow_send(*s, FLOW_GO2);
    }
    if (held) irda_edges.timer_start(IRTA_TRY_TO_TRANSMIT_TIMER, kRetryTicks);
}

void irda_mm_data_in(const std::uint8_t* data, std::uint16_t length, std::uint8_t object_type) {
    {
        const std::size_t n = std::size_t{length} + 1;
        auto* trace = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
        if (trace != nullptr) {
            trace[0] = object_type;
            if (length > 0 && data != nullptr) std::memcpy(trace + 1, data, length);
            irda_trace_data(IRDA_MM_TRACE_DATA_IN, trace, n);
            os_block_dealloc(trace);
        }
    }
    irda_mm_slot& s = irda_mm.slot;
    if (data == nullptr || s.state == IRDA_SLOT_FREE || s.object_type != object_type) {
        SimTraceWrite("irda_mm_pipe: data from IrDA for no slot dropped");
        return;
    }
    if (object_type == IRDA_OBJ_GAMES) {
        if (length < kGamesHeader) {
            SimTraceWrite("irda_mm_pipe: games data shorter than its header dropped");
            return;
        }
        data += kGamesHeader;
        length = static_cast<std::uint16_t>(length - kGamesHeader);
    }
    if (s.pipe_enabled != 0 && s.peer_busy == 0) {
        irda_mm_pipe_send_stored(&s);
        data_send(s, data, length);
        return;
    }
    // Only the newest data are kept for the pipe.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length == 0 ? 1 : length));
    if (copy == nullptr) {
        SimTraceWrite("irda_mm_pipe: no memory to hold data from IrDA");
        return;
    }
    if (length > 0) std::memcpy(copy, data, length);
    if (s.stored != nullptr) os_block_dealloc(s.stored);
    s.stored = copy;
    s.stored_length = length;
}

void irda_mm_pipe_send_stored(irda_mm_slot* slot) {
    if (slot == nullptr || slot->stored == nullptr || slot->pipe_enabled == 0 || slot->peer_busy != 0) return;
    std::uint8_t* stored = slot->stored;
    const std::uint16_t length = slot->stored_length;
    slot->stored = nullptr;
    slot->stored_length = 0;
    data_send(*slot, stored, length);
    os_block_dealloc(stored);
}
