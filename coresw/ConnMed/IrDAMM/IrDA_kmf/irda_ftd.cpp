// The IrDA field test: a test tool on the link protocol switches the IrLAP
// link test on and off and reads its TEST counters, which are reported to
// it every 100 ticks while it has a read request stored.
#include "irda_ftd.h"

#include <cstring>

#include "SimTrace.h"
#include "irda_link_edges.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "kmf_msg.h"
#include "os_mem.h"

// State of the field test. The stored read request belongs to it until a newer one replaces it,
// and the report flags choose the counters that ftd_report_send puts in its reply.
irda_ftd_state irda_ftd{0, 1, nullptr, {}, 0};

namespace {

constexpr std::uint8_t FTD_READ = 0x18;
constexpr std::uint8_t FTD_READ_REPLY = 0x19;
constexpr std::uint8_t FTD_STOP = 0x1C;
constexpr std::uint8_t FTD_STOP_REPLY = 0x1D;
constexpr std::uint8_t FTD_GROUP = 0x0E;
constexpr std::uint16_t ITEM_TOGGLE = 0x0E00, ITEM_STATE = 0x0E01, ITEM_FIRST_COUNTER = 0x0E02,
                        ITEM_LAST_COUNTER = 0x0E05;
constexpr std::uint16_t kReportTicks = 100;
// 12 bytes of header, four blocks of 8 and one more byte; the size stays the same when fewer
// counters are reported, the rest being zero.
constexpr std::uint32_t kReportSize = 45;

// The message's size as its length field gives it.
std::uint32_t size_of(const std::uint8_t* m) { return zn_size(m); }

// Reads a high-byte-first item number, or 0xFFFF if it does not lie fully inside the message. At
// offset 12 the message needs at least 14 bytes.
std::uint16_t item_at(const std::uint8_t* m, std::uint32_t at) {
    if (size_of(m) < at + 2) return 0xFFFF;
    return static_cast<std::uint16_t>(m[at] << 8 | m[at + 1]);
}

// A read reply of `size` bytes with one sub-block count and byte 11 = 0.
std::uint8_t* reply_new(const std::uint8_t* request, std::uint32_t size, std::uint8_t id, std::uint8_t count) {
    // The size must be at least 12, as bytes 9 to 11 are written in each reply. The request is
    // needed to make the reply, so callers free it only afterwards.
    std::uint8_t* m = irda_edges.msg_new(request, size);
    if (m == nullptr) {
        SimTraceWrite("irda_ftd: no memory for a reply");
        return nullptr;
    }
    std::memset(m + 9, 0, size - 9);
    m[9] = id;
    m[10] = count;
    m[11] = 0;
    return m;
}

void state_reply(const std::uint8_t* request) {
    std::uint8_t* m = reply_new(request, 20, FTD_READ_REPLY, 1);
    if (m == nullptr) return;
    const std::uint8_t block[] = {FTD_GROUP, 0x01, 0x08, 0x04};
    std::memcpy(m + 12, block, sizeof block);
    // Both texts take four bytes with their terminator and fill bytes 16 to 19, the end of the
    // 20-byte reply.
    std::memcpy(m + 16, irda_ftd.test_switch != 0 ? " ON" : "OFF", 4);
    irda_edges.msg_send(m);
}

void unsupported_reply(const std::uint8_t* request, std::uint16_t item) {
    std::uint8_t* m = reply_new(request, 21, FTD_READ_REPLY, 1);
    if (m == nullptr) return;
    // The refused item number is echoed in bytes 16 and 17, high byte first; byte 20 stays zero
    // from reply_new.
    const std::uint8_t block[] = {0x00, 0x00, 0x08, 0x00, static_cast<std::uint8_t>(item >> 8),
                                  static_cast<std::uint8_t>(item), 0x01, 0x00};
    std::memcpy(m + 12, block, sizeof block);
    irda_edges.msg_send(m);
}

void flags_clear() { std::memset(irda_ftd.report, 0, sizeof irda_ftd.report); }

// Complements the test switch and answers; the module's next state.
std::uint8_t toggle(const std::uint8_t* request, bool report_timer) {
    // The switch alternates between 0 and 0xFF, so test it against 0 and not against 1.
    irda_ftd.test_switch = static_cast<std::uint8_t>(~irda_ftd.test_switch);
    std::uint8_t next;
    if (irda_ftd.test_switch != 0) {
        ftd_link_test(1);
        if (report_timer) irda_edges.timer_start(IRDA_FTD_TIMER, kReportTicks);
        next = IRDA_MM_FIELD_TEST;
    } else {
        ftd_link_test(0);
        irda_edges.timer_stop(IRDA_FTD_TIMER);
        flags_clear();
        next = IRDA_MM_STARTED;
    }
    // The switch has already taken effect here: without memory for the answer the change stands
    // and only the reply is missing.
    std::uint8_t* m = reply_new(request, 17, FTD_READ_REPLY, 1);
    if (m != nullptr) {
        const std::uint8_t block[] = {FTD_GROUP, 0x00, 0x04, 0x00};
        std::memcpy(m + 12, block, sizeof block);
        irda_edges.msg_send(m);
    }
    return next;
}

bool long_enough(const std::uint8_t* m, std::uint32_t size) {
    if (size_of(m) >= size) return true;
    SimTraceWritef("irda_ftd: field-test request of %u bytes dropped", static_cast<unsigned>(size_of(m)));
    return false;
}

// Writes one 8-byte block. A narrow value puts its low 16 bits in bytes 4 and 5, a wide one fills
// bytes 4 to 7: 0x1234 becomes 12 34 00 00 or 00 00 12 34.
void put_block(std::uint8_t* at, std::uint8_t item, std::uint32_t value, bool wide) {
    at[0] = FTD_GROUP;
    at[1] = item;
    at[2] = 0x08;
    at[3] = 0x00;
    if (wide) {
        at[4] = static_cast<std::uint8_t>(value >> 24);
        at[5] = static_cast<std::uint8_t>(value >> 16);
        at[6] = static_cast<std::uint8_t>(value >> 8);
        at[7] = static_cast<std::uint8_t>(value);
    } else {
        at[4] = static_cast<std::uint8_t>(value >> 8);
        at[5] = static_cast<std::uint8_t>(value);
        at[6] = 0;
        at[7] = 0;
    }
}

}  // namespace

// Switching on acts only if the link was stopped, so repeated requests raise the station event
// once. Switching off posts the start message and clears the counters each time.
void ftd_link_test(std::uint8_t on) {
    if (on != 0) {
        if (irda_ftd.link_stopped != 0) {
            irda_ftd.link_stopped = 0;
            irda_edges.station_event(IRLMP_LINK_TEST);
        }
        return;
    }
    irda_ftd.link_stopped = 1;
    irda_edges.post(IRDA_TASK, IRDA_MSG_START);
    ftd_counters_reset();
}

void ftd_counters_reset() {
    irlap_test_counters_reset();
    irda_ftd.fourth_counter = 0;
    irlap_count.gate_dropped = 0;
    irlap_count.queue_refused = 0;
}

// Takes over the message and frees it on each path. A toggle here starts no report timer, unlike
// the one in ftd_request_active.
void ftd_request_ready(std::uint8_t* message) {
    if (message == nullptr) return;
    if (long_enough(message, 14)) {
        const std::uint16_t item = item_at(message, 12);
        if (item == ITEM_TOGGLE) {
            irda_mm.state = toggle(message, false);
        } else if (item == ITEM_STATE) {
            state_reply(message);
        } else {
            unsupported_reply(message, item);
        }
    }
    os_block_dealloc(message);
}

// Returns the module's next state. The message is freed on each path except for a counter read,
// where it is stored for the reports.
std::uint8_t ftd_request_active(std::uint8_t* message) {
    if (message == nullptr) return IRDA_MM_FIELD_TEST;
    if (size_of(message) < 10) {
        // Called for its trace only; byte 9, the message type, cannot be read from so short a
        // message.
        long_enough(message, 10);
        os_block_dealloc(message);
        return IRDA_MM_FIELD_TEST;
    }
    switch (message[9]) {
        case FTD_READ: {
            if (!long_enough(message, 14)) break;
            const std::uint16_t item = item_at(message, 12);
            if (item == ITEM_TOGGLE) {
                const std::uint8_t next = toggle(message, true);
                os_block_dealloc(message);
                return next;
            }
            if (item == ITEM_STATE) {
                state_reply(message);
                break;
            }
            // The older request is freed before its pointer is overwritten, so one request at most
            // is held.
            if (irda_ftd.request != nullptr) os_block_dealloc(irda_ftd.request);
            irda_ftd.request = message;
            ftd_link_test(1);
            irda_edges.timer_start(IRDA_FTD_TIMER, kReportTicks);
            // The first report goes out at once, without waiting for the timer.
            ftd_report_send();
            return IRDA_MM_FIELD_TEST;
        }
        case FTD_STOP: {
            ftd_link_test(0);
            irda_ftd.test_switch = 0;
            std::uint8_t* m = reply_new(message, 13, FTD_STOP_REPLY, 0);
            if (m != nullptr) irda_edges.msg_send(m);
            irda_edges.timer_stop(IRDA_FTD_TIMER);
            flags_clear();
            os_block_dealloc(message);
            return IRDA_MM_STARTED;
        }
        case IRDA_MC_STOP: {
            std::uint8_t* m = reply_new(message, 12, IRDA_MC_STOP_REPLY, IRDA_MM_MEDIA);
            // The reply has just its 12 header bytes, with IRDA_MM_MEDIA in the place of the block
            // count.
            if (m != nullptr) irda_edges.msg_send(m);
            irda_edges.timer_stop(IRDA_FTD_TIMER);
            os_block_dealloc(message);
            return IRDA_MM_STARTED;
        }
        default: break;
    }
    os_block_dealloc(message);
    return IRDA_MM_FIELD_TEST;
}

void ftd_report_send() {
    irda_trace(IRDA_FTD_TRACE_REPORT);
    const std::uint8_t* request = irda_ftd.request;
    if (request == nullptr) return;
    // The count is byte 11, so a request of 11 bytes or less asks for nothing.
    const std::uint8_t items = size_of(request) > 11 ? request[11] : 0;
    // A count of 4 selects all counters without reading the item list. Otherwise each listed item
    // sets its own flag: 0x0E04 sets flag 2, which reports test_missed.
    if (items == 4) {
        std::memset(irda_ftd.report, 1, sizeof irda_ftd.report);
    } else {
        for (std::uint32_t i = 0; i < items; ++i) {
            const std::uint16_t item = item_at(request, 12 + 2 * i);
            if (item == 0xFFFF) break;  // the request ends here
            if (item >= ITEM_FIRST_COUNTER && item <= ITEM_LAST_COUNTER) irda_ftd.report[item - ITEM_FIRST_COUNTER] = 1;
        }
    }
    std::uint8_t* m = reply_new(request, kReportSize, FTD_READ_REPLY, items);
    if (m == nullptr) return;
    std::uint8_t* at = m + 12;
    const std::uint32_t values[4] = {irlap_count.test_sent, irlap_count.test_answered, irlap_count.test_missed,
                                     irda_ftd.fourth_counter};
    for (unsigned k = 0; k < 4; ++k) {
        // Blocks are packed without gaps: if only flags 0 and 2 are set, items 0x0E02 and 0x0E04
        // stand at bytes 12 and 20. Only the fourth counter is written wide.
        if (irda_ftd.report[k] == 0) continue;
        put_block(at, static_cast<std::uint8_t>(2 + k), values[k], k == 3);
        at += 8;
    }
    irda_edges.msg_send(m);
}
