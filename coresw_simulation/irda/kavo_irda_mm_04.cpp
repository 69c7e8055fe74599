#include "kavo_irda_mm_04.h"

#include <cstdio>
#include <cstring>

#include "irda_mm.h"
#include "host/fatal.h"
#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "zn.h"
#include "kavo_irda_simulation.h"
#include "kmf_msg.h"
#include "os.h"

namespace {

void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        std::fprintf(stderr, "irda: message %lu to task %u not queued\n", static_cast<unsigned long>(value),
                     static_cast<unsigned>(task));
    }
}

void devices_clear() {
    for (auto& d : irda_mgr_devices) {
        d = {};
        d.key = IRDA_KEY_NONE;
        d.obex_lsap = d.irlpt_lsap = d.ircomm_lsap = d.zolari_lsap = d.games_lsap = IRDA_KEY_NONE;
    }
}

void deliver_result() {
    const std::uint8_t wanted = irda_mm.requested_kind;
    const bool slot_was_free = irda_mm.slot.state == IRDA_SLOT_FREE;
    // The client's command reply held while discovering goes out now, ahead
    // of the requests that open its service: the end point's name reaches
    // the client (the OBEX server) after the reply that has it wait for the
    // peer, not before. A peer's message held for the link-message service
    // stays for it.
    std::uint8_t* p = irda_mm.pending;
    if (p && zn_resource(p) == 0xD7 && zn_msg_id(p) == IRDA_MC_COMMAND_REPLY) {
        irda_mm.pending = nullptr;
        irda_zn_msg_free(p);
    }
    for (unsigned i = 0; i < IRLAP_DISCOVERY_ENTRIES && i < IRDA_MGR_DEVICES; ++i) {
        if (irlap_discovery_log[i].address == 0) continue;
        const std::uint8_t flags = irda_mgr_devices[i].found;
        const auto device = static_cast<std::uint8_t>(i);
        if ((flags & IRDA_FOUND_OBEX) && wanted == 4) {
            irda_trace(KAVO_IRDA_TRACE_CONNECT_HINT4);
            if (irda_mm.slot.state != IRDA_SLOT_FREE) irda_trace(KAVO_IRDA_TRACE_CONNECTION_BUSY);
            irda_mm_open_slot_for_device(IRDA_OBJ_OBEX, 255, device);
        } else if ((flags & IRDA_FOUND_ZOLARI) && wanted == 16) {
            irda_trace(KAVO_IRDA_TRACE_SERVICE_HINT16);
            irda_mgr_service_select(8, irda_mgr_devices[i].zolari_lsap);
            post(IRDA_MGR_TASK, KAVO_IRDA_MSG_SERVICE);
        } else if ((flags & IRDA_FOUND_GAMES) && wanted == 64) {
            irda_trace(KAVO_IRDA_TRACE_CONNECT_HINT64);
            if (irda_mm.slot.state != IRDA_SLOT_FREE) irda_trace(KAVO_IRDA_TRACE_CONNECTION_BUSY);
            irda_mm_open_slot_for_device(IRDA_OBJ_GAMES, 255, device);
        }
    }
    irda_trace(KAVO_IRDA_TRACE_RESULT);
    // The module is started again. A slot this result opened for the
    // client waits for its pipe: the pipe's connect in the started state is
    // the peer's first service, for which the manager connects TinyTP (in
    // the active state the connect would be answered at once and TinyTP
    // never connected). A slot another opener took meanwhile (a peer's own
    // connection) keeps the module active.
    const bool opened_here = slot_was_free && irda_mm.slot.state != IRDA_SLOT_FREE;
    if (opened_here || irda_mm.slots_used == 0 || irda_mm.state == IRDA_MM_DISCOVERY) {
        irda_mm.state = irda_mm.slots_used && !opened_here ? IRDA_MM_ACTIVE : IRDA_MM_STARTED;
    }
    irda_mm.discovery_active = 0;
}

// A reply's payload byte k, 0 past the message's end.
std::uint32_t payload_of(const std::uint8_t* m) {
    const std::uint32_t length = zn_length(m) >= 2 ? zn_length(m) - 2u : 0u;
    const std::uint32_t room = kmf_payload_available(m + KMF_HEADER_SIZE);
    return length < room ? length : room;
}

// Frees the slot and releases its device.
void slot_end() {
    const std::uint8_t key = static_cast<std::uint8_t>(irda_mm.slot.own_device);
    const bool registered = irda_mm.slot.device < IRDA_MGR_DEVICES &&
                            irda_mgr_devices[irda_mm.slot.device].key != IRDA_KEY_NONE;
    irda_mm_slot_free(0);
    if (registered) irda_mm_device_release(key);
}

}  // namespace

void kavo_irda_mm_discovery(int event) {
    if (event == KAVO_IRDA_EVENT_RESET) {
        irda_trace(KAVO_IRDA_TRACE_RESET);
        irda_mm.discovery_active = 0;
        devices_clear();
        return;
    }
    switch (irda_mm.discovery_active) {
    case 0:
        if (event != KAVO_IRDA_EVENT_START) break;
        irda_trace(KAVO_IRDA_TRACE_START);
        irda_mm.discovery_active = 1;
        irda_mm.state = IRDA_MM_DISCOVERY;
        post(IRDA_MGR_TASK, KAVO_IRDA_MSG_DISCOVERY);
        return;
    case 1:
        if (event != KAVO_IRDA_EVENT_RESULT) break;
        deliver_result();
        return;
    default:
        HOST_ASSERT(!"IRDA_MM_04: loss of state in discovery control state machine");
        return;
    }
    irda_trace(KAVO_IRDA_TRACE_EVENT_IGNORED);
}

void kavo_irda_mm_request(const std::uint8_t* message, std::uint8_t new_state, std::uint32_t size,
                          std::uint8_t value) {
    irda_trace(KAVO_IRDA_TRACE_REQUEST);
    std::uint8_t* m = irda_zn_msg_new(message, size);
    if (m) {
        if (message) zn_media_set(m, IRDA_MM_MEDIA);
        // Only the fields the message has room for.
        if (size > KMF_HEADER_SIZE + KMF_MESSAGE_ID) zn_msg_id_set(m, value);
        if (size > KMF_HEADER_SIZE + 2) m[KMF_HEADER_SIZE + 2] = IRDA_MM_MEDIA;
        if (size > KMF_HEADER_SIZE + 3) m[KMF_HEADER_SIZE + 3] = 0;
    }
    if (irda_mm.state == IRDA_MM_ACTIVE) {
        irda_mm.state = new_state;
        irda_mm_pending_hold(m);
        irda_mm_close_types(KAVO_IRDA_CLOSE_MASK);
        irda_mm_stop_check();
        return;
    }
    if (irda_mm.state == IRDA_MM_DISCOVERY) {
        std::uint8_t* p = irda_mm.pending;
        irda_mm.pending = nullptr;
        irda_zn_msg_free(p);
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
    }
    if (new_state == IRDA_MM_CLOSING) {
        irda_mm.state = IRDA_MM_STARTED;
        irda_zn_msg_free(m);
    } else {
        irda_mm.state = IRDA_MM_STOPPING;
        // A reply held already goes out first: neither is lost.
        irda_mm_pending_hold(m);
        irda_mm_stop_check();
    }
}

void kavo_irda_mm_frame_in(const std::uint8_t* m) {
    if (!m) return;
    const std::uint32_t block = kmf_block_size(m);
    if (block != 0 && block < KMF_HEADER_SIZE) {
        std::fprintf(stderr, "irda: link-service answer of %u bytes dropped\n", static_cast<unsigned>(block));
        return;
    }
    const std::uint32_t n = payload_of(m);
    irda_mm_slot& s = irda_mm.slot;
    const std::uint8_t* p = m + KMF_HEADER_SIZE;
    if (zn_resource(m) == ZN_RES_DEVICE) {
        // The link layer's registration answer: our identifier in bytes 0
        // and 1 (low byte first, as sent), the device key in byte 3.
        if (n < 4) {
            std::fprintf(stderr, "irda: registration answer of %u bytes dropped\n", static_cast<unsigned>(n));
            return;
        }
        const auto id = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        if (s.state != IRDA_SLOT_REGISTERING || id != s.reg_id) {
            irda_trace(KAVO_IRDA_TRACE_FRAME_IGNORED);
            return;
        }
        irda_trace(KAVO_IRDA_TRACE_FRAME_SAP);
        if (s.device < IRDA_MGR_DEVICES) irda_mgr_devices[s.device].key = p[3];
        s.own_device = p[3];
        irda_mm_endpoint_create(&s);
        return;
    }
    if (n < 3) {
        std::fprintf(stderr, "irda: end-point answer of %u bytes dropped\n", static_cast<unsigned>(n));
        return;
    }
    const std::uint8_t id = zn_msg_id(m);
    if (id == 0x06 && s.state == IRDA_SLOT_EP_REQUESTED && (zn_rdev(m) & 0xFC) == (s.own_device & 0xFC)) {
        if (p[2] != 0) {
            irda_trace(KAVO_IRDA_TRACE_FRAME_REFUSED);
            slot_end();
        } else {
            irda_trace(KAVO_IRDA_TRACE_FRAME_CONNECTED);
            s.state = IRDA_SLOT_EP_CREATED;
        }
    } else if (id == 0x08 && (s.state == IRDA_SLOT_CLOSING || s.state == IRDA_SLOT_CLOSING_ENDED) &&
               zn_robj(m) == s.object_type) {
        irda_trace(KAVO_IRDA_TRACE_FRAME_CLOSED);
        slot_end();
    } else {
        irda_trace(KAVO_IRDA_TRACE_FRAME_IGNORED);
    }
}

void kavo_irda_mm_timer(std::uintptr_t value) {
    irda_trace(KAVO_IRDA_TRACE_TIMER);
    post(IRDA_ZN_TASK, value);
}
