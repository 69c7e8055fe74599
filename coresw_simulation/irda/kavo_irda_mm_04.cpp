#include "kavo_irda_mm_04.h"

#include <cstdio>
#include <cstring>

#include "IrdaStack.h"
#include "host/fatal.h"
#include "irda_mgr.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "kavo_irda_simulation.h"
#include "kmf_msg.h"
#include "os.h"

namespace {

// Connection parameters of the simulated services.
struct service {
    std::uint8_t hint;
    std::uint8_t kind;
    std::uint16_t ns_request;
    std::uint16_t connect_parameter;
    std::uint8_t further[6];
};
constexpr service kHint4 = {4, 5, 0x2345, 0x05D9, {2, 128, 0, 0, 255, 0}};
constexpr service kHint64 = {64, 8, 0x7890, 0x08D9, {2, 128, 0, 0, 255, 9}};

void post(os_task_id task, SimWord value) {
    if (!os_msg_send_no_wait(task, value)) {
        std::fprintf(stderr, "irda: message %lu to task %u not queued\n", static_cast<unsigned long>(value),
                     static_cast<unsigned>(task));
    }
}

void free_pending() {
    irda_zn_msg_free(irda_mm_state.pending);
    irda_mm_state.pending = nullptr;
}

// Opens the connection to the slot's device for a simulated service, when
// the stack's one connection record is free.
void connect(unsigned slot, const service& s, kavo_irda_trace trace) {
    irda_mm_connection_record& c = irda_mm_connection;
    if (irda_mm_connection_take(&c) != 0) {
        irda_trace(KAVO_IRDA_TRACE_CONNECTION_BUSY);
        return;
    }
    irda_trace(trace);
    c.state = IRDA_CONN_CONNECTING;
    c.kind = s.kind;
    c.slot = static_cast<std::uint8_t>(slot);
    c.hint = s.hint;
    c.ns_request = s.ns_request;
    c.connect_parameter = s.connect_parameter;
    std::memcpy(c.further, s.further, sizeof c.further);
    irda_mm_sap_query(&c);
    if (irda_mgr_devices[slot].key != IRDA_SAP_NONE) irda_mm_connect_request(&c);
}

void deliver_result() {
    for (unsigned slot = 0; slot < IRLAP_DISCOVERY_ENTRIES; ++slot) {
        if (irlap_discovery_log[slot].address == 0) continue;
        const std::uint8_t flags = irda_mgr_devices[slot].found;
        const std::uint8_t wanted = irda_mm_state.requested_hint;
        if ((flags & IRDA_FOUND_OBEX) && wanted == 4) {
            connect(slot, kHint4, KAVO_IRDA_TRACE_CONNECT_HINT4);
        } else if ((flags & IRDA_FOUND_ZOLARI) && wanted == 16) {
            irda_trace(KAVO_IRDA_TRACE_SERVICE_HINT16);
            irda_mm_state.service_selector = 8;
            irda_mm_state.hint_buffer[4] = irda_mgr_devices[slot].zolari_lsap;
            // The manager's service 8 to the device's Zolari LSAP.
            irda_mgr_service_select(8, irda_mgr_devices[slot].zolari_lsap);
            post(IRDA_MGR_TASK, KAVO_IRDA_MSG_SERVICE);
        } else if ((flags & IRDA_FOUND_GAMES) && wanted == 64) {
            connect(slot, kHint64, KAVO_IRDA_TRACE_CONNECT_HINT64);
        }
    }
    if (irda_mm_state.state == IRDA_MM_DISCOVERING && irda_mm_state.pending) free_pending();
    irda_trace(KAVO_IRDA_TRACE_RESULT);
    irda_mm_state.state = IRDA_MM_IDLE;
    irda_mm_state.discovery_active = 0;
}

}  // namespace

void kavo_irda_mm_discovery(int event) {
    if (event == KAVO_IRDA_EVENT_RESET) {
        irda_trace(KAVO_IRDA_TRACE_RESET);
        irda_mm_state.discovery_active = 0;
        for (auto& d : irda_mgr_devices) {
            d = {};
            d.key = IRDA_SAP_NONE;
            d.obex_lsap = d.irlpt_lsap = d.ircomm_lsap = d.zolari_lsap = d.games_lsap = IRDA_SAP_NONE;
        }
        return;
    }
    switch (irda_mm_state.discovery_active) {
    case 0:
        if (event != KAVO_IRDA_EVENT_START) break;
        irda_trace(KAVO_IRDA_TRACE_START);
        irda_mm_state.discovery_active = 1;
        irda_mm_state.state = IRDA_MM_DISCOVERING;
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
        // Only the fields the message has room for.
        if (size > KMF_HEADER_SIZE + KMF_MESSAGE_ID) zn_msg_id_set(m, value);
        if (size > KMF_HEADER_SIZE + 2) m[KMF_HEADER_SIZE + 2] = KAVO_IRDA_REQUEST_TYPE;
        if (size > KMF_HEADER_SIZE + 3) m[KMF_HEADER_SIZE + 3] = 0;
    }
    if (irda_mm_state.state == IRDA_MM_CLOSING) {
        irda_mm_state.state = new_state;
        irda_mm_state.pending = m;
        irda_mm_close_hint(KAVO_IRDA_CLOSE_MASK);
        return;
    }
    if (irda_mm_state.state == IRDA_MM_DISCOVERING && irda_mm_state.pending) {
        free_pending();
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
    }
    if (new_state == IRDA_MM_STOPPED) {
        irda_mm_state.state = IRDA_MM_IDLE;
        irda_zn_msg_free(m);
    } else {
        irda_mm_state.state = IRDA_MM_REQUESTED;
        irda_mm_state.pending = m;
    }
}

void kavo_irda_mm_frame_in(const std::uint8_t* message) {
    // The reply comes from the peer: one too short for its fields is dropped.
    const std::uint32_t bytes =
        message ? KMF_HEADER_SIZE + kmf_payload_available(message + KMF_HEADER_SIZE) : 0;
    if (bytes < sizeof(irda_mm_frame)) {
        std::fprintf(stderr, "irda: link-service reply of %u bytes dropped\n", static_cast<unsigned>(bytes));
        return;
    }
    irda_mm_frame f;
    std::memcpy(&f, message, sizeof f);
    irda_mm_connection_record& c = irda_mm_connection;
    if (c.state == IRDA_CONN_CONNECTING && c.ns_request == f.request && c.slot < IRDA_MGR_DEVICES) {
        irda_trace(KAVO_IRDA_TRACE_FRAME_SAP);
        irda_mgr_devices[c.slot].key = f.sap;
        c.sap = f.sap;
        irda_mm_connect_request(&c);
    } else if (c.state == IRDA_CONN_REQUESTED && c.sap == (f.address >> 2)) {
        if (f.type != 0) {
            irda_trace(KAVO_IRDA_TRACE_FRAME_REFUSED);
            const std::uint8_t sap = c.sap;
            irda_mm_connection_close(&c);
            irda_mm_sap_release(sap);
        } else {
            irda_trace(KAVO_IRDA_TRACE_FRAME_CONNECTED);
            c.state = IRDA_CONN_CONNECTED;
        }
    } else if (c.state == IRDA_CONN_CLOSING && c.hint == f.hint) {
        irda_trace(KAVO_IRDA_TRACE_FRAME_CLOSED);
        const std::uint8_t sap = c.sap;
        irda_mm_connection_close(&c);
        irda_mm_sap_release(sap);
    } else {
        irda_trace(KAVO_IRDA_TRACE_FRAME_IGNORED);
    }
}

void kavo_irda_mm_timer(std::uintptr_t value) {
    irda_trace(KAVO_IRDA_TRACE_TIMER);
    post(IRDA_ZN_TASK, value);
}
