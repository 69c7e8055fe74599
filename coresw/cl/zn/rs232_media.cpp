/*
 * Joins the UART driver to the link as one medium and hands line data either to a pipe or to a
 * terminal adapter port. Timer words, local records and link messages enter through
 * rs232_task_msg, which sorts them by value and settles who frees the block. Received bytes come
 * up through rs232_media_rx_data; bytes to send go down through rs232_tx_enqueue, whose record the
 * task passes to the driver's queue. Activation has to come first, since it starts the driver and
 * obtains the host address. The handlers share the single record g, and data pointers lie
 * RS232_HEADER_ROOM bytes into their block.
 */
#include "rs232_media.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "rs232_drv.h"
#include "commpep.h"
#include "terminal_adapter.h"

namespace {

constexpr std::uint8_t kMedia = ZN_MEDIA_RS232;
constexpr std::uint8_t kLineStateResource = 0x1C;
// InputSignals reads A and B from the incoming line state. The flow bit is driven by the two hooks
// and is the same 0x100 that TaSignal100 sets.
constexpr std::uint16_t kSignalA = 0x400, kSignalB = 0x200, kSignalFlow = 0x100;
constexpr std::uint8_t kXon = 17, kXoff = 19;
constexpr std::uint16_t kRxTicks = 4, kMmTicks = 400, kBusyTicks = 2, kModeChangeTicks = 4;

struct Medium {
    bool active = false;
    std::uint8_t host = 0;
    // Null until Link attaches the first adapter that ircomm_msg_route returns, and null again
    // after TaPortClosed.
    std::atomic<TerminalAdapter*> port{nullptr};
    // False from the moment a block joins the transmit queue until a TX_DONE record arrives;
    // TaLineParams defers changes meanwhile.
    bool tx_idle = true;
    struct {
        bool set = false;
        std::uint8_t data_bits = 0, stop_bits = 0, speed = 0, parity = 0;
    } deferred;
    std::uint8_t data_bits = 2, stop_bits = 1, parity = 1, speed_code = 13, rx_mode = 2;
    // Line signals reported to the link.
    std::uint16_t mask = 0, value = 0;
    // `outstanding`: a report waits for its 0x34 answer. `pending`: signals changed since the last
    // report. `first_answer`: a report has been accepted and the one-time LineStateRequest sent.
    bool outstanding = false, pending = false, first_answer = false;
    std::uint8_t signal_a = 0, signal_b = 0;
    std::uint8_t report_counter = 0;
    // Transmit accounting.
    std::atomic<std::uint32_t> queued{0};
    std::atomic<bool> throttled{false};
    // The pipe end.
    std::uint8_t pipe_state = 0;
    // `link_mode` decides where received bytes go: to the pipe when true, to the adapter port when
    // false.
    bool pipe_data = false, flow_stopped = false, link_mode = false;
    std::uint8_t pipe_handle = 0, pipe_tid = 0;
    std::uint8_t pipe_rdev = 0, pipe_sdev = 0, pipe_robj = 0, pipe_sobj = 0;
    // Received blocks owned by the medium while the pipe cannot take them, oldest first; they
    // leave through PendingFlush or PendingDrop.
    std::uint8_t* pipe_pending[RS232_PIPE_PENDING] = {};
    unsigned pipe_pending_count = 0;
};
Medium g;

// Both the message's own size and the block under it must cover `bytes`, so a length field larger
// than its block does not pass. Handlers call this before they read the byte at index bytes - 1.
bool Has(const std::uint8_t* m, std::uint32_t bytes) { return zn_size(m) >= bytes && kmf_block_size(m) >= bytes; }

// Takes the block over in either case: what zn_send does not accept is freed here, so callers must
// not touch it afterwards.
void Send(std::uint8_t* m) {
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
}

// A link message block of `size` bytes from this medium, zeroed.
std::uint8_t* NewMessage(unsigned size, std::uint8_t media, std::uint8_t rdev, std::uint8_t sdev,
                         std::uint8_t resource, std::uint16_t length, std::uint8_t robj, std::uint8_t sobj) {
    // Without memory the callers simply return, so that message is not sent.
    std::uint8_t* m = kmf_block_alloc(size, false);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = media;
    m[1] = rdev;
    m[2] = sdev;
    m[3] = resource;
    // The length counts from byte 6 on: a 12-byte message carries 6, a 20-byte one 14.
    zn_length_set(m, length);
    m[6] = robj;
    m[7] = sobj;
    return m;
}

// ---- Media control ----

void ControlResponse(const std::uint8_t* r, std::uint8_t id, std::uint8_t status) {
    // The requester's address and ours change places, and the low two bits of both are cleared.
    std::uint8_t* m = NewMessage(12, ZN_MEDIA_CONTROL_BYTE, r[2] & 0xFC, r[1] & 0xFC, ZN_MEDIA_CONTROL, 6, 0, 0);
    if (!m) return;
    m[8] = r[8];
    m[9] = id;
    m[10] = kMedia;
    m[11] = status;
    Send(m);
}

// Id 5 adds a name and needs four more bytes for host and flags; any other id uses the short form,
// where `flags` is ignored.
void NameRequest(std::uint8_t id, std::uint32_t name, std::uint8_t flags, std::uint8_t sobj) {
    const bool add = id == 5;
    std::uint8_t* m = NewMessage(add ? 20 : 16, kMedia, 0, g.host & 0xFC, ZN_RES_NAME, add ? 14 : 10, 0, sobj);
    if (!m) return;
    m[8] = 0;
    m[9] = id;
    // The name is written highest byte first whatever the processor's byte order: 0x12345678
    // leaves as 12 34 56 78.
    m[12] = static_cast<std::uint8_t>(name >> 24);
    m[13] = static_cast<std::uint8_t>(name >> 16);
    m[14] = static_cast<std::uint8_t>(name >> 8);
    m[15] = static_cast<std::uint8_t>(name);
    if (add) {
        m[16] = g.host;
        m[17] = flags;
    }
    Send(m);
}
void NameAdd(std::uint32_t name, std::uint8_t flags, std::uint8_t sobj) { NameRequest(5, name, flags, sobj); }
void NameRemove(std::uint32_t name) { NameRequest(7, name, 0, 0); }

// Sends the accumulated mask and value rather than a single change, so one report covers
// everything set since the last one. The counter in byte 8 goes from 255 back to 0.
void LineStateReport() {
    std::uint8_t* m = NewMessage(20, kMedia, 0, g.host, kLineStateResource, 14, 0, 4);
    if (!m) return;
    m[8] = ++g.report_counter;
    m[9] = 0x33;
    m[11] = 1;
    m[12] = 2;
    m[13] = 8;
    std::memcpy(m + 14, &g.mask, 2);
    std::memcpy(m + 16, &g.value, 2);
    Send(m);
}

void LineStateRequest() {
    std::uint8_t* m = NewMessage(12, kMedia, 0, g.host, kLineStateResource, 6, 0, 4);
    if (!m) return;
    m[9] = 0x30;
    Send(m);
}

// Only posts the constant record, which needs no memory; the work itself is done by RS232_TASK in
// Local.
void AccessoryCallback() { os_msg_send_no_wait(OS_TASK_ID_RS232, rs232_local_word(RS232_LOCAL_ACCESSORY)); }

void PipeClose();

void Activate(const std::uint8_t* r) {
    if (g.active) {
        ControlResponse(r, 4, 4);
        return;
    }
    g.active = true;
    rs232_drv_start();
    // Must precede NameAdd, which puts this address both in the header and in byte 16.
    g.host = zn_device_alloc(kMedia, 2, 0x80, static_cast<std::uint16_t>(std::rand()));
    rs232_accessory_callback_set(AccessoryCallback);
    NameAdd(RS232_NAME_HOST, 2, 0);
    // Receive polling begins only when this timer ends, 400 ticks later, because its expiry starts
    // RS232_RX_TIMER.
    os_timer_start(RS232_MM_TIMER, kMmTicks);
    ControlResponse(r, 4, 0);
}

void Deactivate(const std::uint8_t* r) {
    if (!g.active) {
        ControlResponse(r, 6, 1);
        return;
    }
    g.active = false;
    // PipeClose drops the kept blocks, withdraws the link name and ends link mode.
    if (g.pipe_state == 1) PipeClose();
    NameRemove(RS232_NAME_HOST);
    rs232_drv_stop();
    // An expiry already queued does no harm: Timer neither reads the driver nor restarts the timer
    // while the medium is inactive.
    os_timer_stop(RS232_RX_TIMER);
    ControlResponse(r, 6, 0);
}

void Query(const std::uint8_t* r) {
    std::uint8_t status = 1;
    if (g.active) {
        TerminalAdapter* port = g.port.load();
        if (Has(r, 13) && r[11] == 1 && r[12] == 5 && port) {
            std::uint8_t first = 0, second = 0;
            ta_port_flow_modes_get(port, &first, &second);
            // The modes combine: 1 is flow control by character, 2 by signal, 3 both. Here the
            // character case gives the adapter an XOFF as though the line had received it, in a
            // block with the usual header room.
            if (first == 1 || first == 3) {
                std::uint8_t* block = kmf_block_alloc(RS232_HEADER_ROOM + 1, false);
                if (block) {
                    block[RS232_HEADER_ROOM] = kXoff;
                    ta_port_data_ind(port, block + RS232_HEADER_ROOM, 1);
                }
            }
            if ((first == 2 || first == 3) && rs232_tx_suspended()) ta_port_flow_ind(port, 0);
        }
        NameAdd(RS232_NAME_LINK, 3, 3);
        status = 0;
    }
    // The status lies in byte 12: the length covers it.
    std::uint8_t* m = NewMessage(32, 0, 0, 0, ZN_MEDIA_CONTROL, 7, 0, 0);
    if (!m) return;
    m[8] = r[8];
    m[9] = 10;
    m[10] = kMedia;
    m[11] = 1;
    m[12] = status;
    Send(m);
}

void MediaControl(const std::uint8_t* r) {
    // Requests for other media are ignored and their block is freed by rs232_task_msg. Each
    // handled request is answered with its id plus one, such as 3 with 4 and 9 with 10.
    if (!Has(r, 11) || r[10] != kMedia) return;
    switch (r[9]) {
        case 3: Activate(r); break;
        case 5: Deactivate(r); break;
        case 7:
            if (g.active) rs232_rx_reset();
            ControlResponse(r, 8, g.active ? 0 : 1);
            break;
        case 9: Query(r); break;
        default: break;
    }
}

// ---- Line signals ----

void InputSignals(const std::uint8_t* m) {
    if (!Has(m, 18) || m[11] != 1) return;
    std::uint16_t mask, value;
    std::memcpy(&mask, m + 14, 2);
    std::memcpy(&value, m + 16, 2);
    // The levels are inverted: 0 means the bit is set in both mask and value. With mask 0x600 and
    // value 0x400, a is 0 and b is 1.
    const std::uint8_t a = (mask & value & kSignalA) ? 0 : 1;
    const std::uint8_t b = (mask & value & kSignalB) ? 0 : 1;
    TerminalAdapter* port = g.port.load();
    // Until a report has been accepted, both levels are stored and passed on whether or not they
    // changed.
    if (!g.first_answer) {
        g.signal_a = a;
        g.signal_b = b;
        ta_port_flow_ind(port, a);
        ta_port_ind_c022(port, b);
        return;
    }
    // Without a port the new level is not stored, so the difference remains and is passed on by a
    // later message once a port is attached. An unchanged level of 1 is indicated again, an
    // unchanged 0 is not.
    if (a != g.signal_a && port) {
        g.signal_a = a;
        ta_port_flow_ind(port, a);
    } else if (a == g.signal_a && a == 1) {
        ta_port_flow_ind(port, 1);
    }
    if (b != g.signal_b && port) {
        g.signal_b = b;
        ta_port_ind_c022(port, b);
    }
}

void LineState(const std::uint8_t* m) {
    // Reports and requests leave with source object 4, so their answers carry 4 as the receiving
    // object.
    if (m[6] != 4 || m[1] != g.host || !g.active || !Has(m, 11)) return;
    switch (m[9]) {
        case 0x31: InputSignals(m); break;
        case 0x34:
            if (m[10] == 0) {
                g.outstanding = false;
                os_timer_stop(RS232_ACI_BUSY_TIMER);
                // Changes made while a report was outstanding were only marked; this one report
                // carries them all, however many there were, and is itself outstanding again.
                if (g.pending) {
                    g.pending = false;
                    LineStateReport();
                    g.outstanding = true;
                }
                if (!g.first_answer) {
                    LineStateRequest();
                    g.first_answer = true;
                }
            } else if (m[10] == 3) {
                // Status 3 keeps the report outstanding; when the timer ends, Timer sends the
                // current mask and value again.
                os_timer_start(RS232_ACI_BUSY_TIMER, kBusyTicks);
            }
            break;
        default: break;
    }
}

// ---- Transmit accounting ----

void Queued(std::int32_t delta) {
    // fetch_add returns the old total, so delta is added once more to get the new one. A negative
    // delta works by unsigned wrap-around: 1000 with -400 gives 600.
    const std::uint32_t now = g.queued.fetch_add(static_cast<std::uint32_t>(delta)) + static_cast<std::uint32_t>(delta);
    TerminalAdapter* port = g.port.load();
    if (!port) return;
    // Two limits keep the adapter from being switched back and forth around one value, and
    // exchange lets just one caller report each switch, since blocks are added in the sender's
    // context and taken off in the task.
    if (delta > 0 && now >= RS232_THROTTLE_ON && !g.throttled.exchange(true)) ta_port_ind_c023(port, 1);
    if (delta < 0 && now < RS232_THROTTLE_OFF && g.throttled.exchange(false)) ta_port_ind_c023(port, 0);
}

void LineParamsApply(std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed_code, std::uint8_t parity) {
    g.data_bits = data_bits;
    g.stop_bits = stop_bits;
    g.speed_code = speed_code;
    g.parity = parity;
    // Only the speed goes to the driver from here; the other values take effect where data passes,
    // in TaDataSend and rs232_media_strip_wanted. A code without a speed leaves the present speed
    // in place.
    if (speed_code != RS232_SPEED_CODE_NONE) {
        const std::uint32_t speed = rs232_code_speed(speed_code);
        if (speed) rs232_speed_change(speed);
    }
    g.deferred.set = false;
}

// ---- Pipe end ----

void PipeResponse(const std::uint8_t* r, std::uint8_t id, std::uint8_t status) {
    // The long form copies byte 12 of the request, so callers check for 13 bytes before using id
    // 0x49. It carries no status, and the `status` argument is then unused.
    const bool long_form = id == 0x49;
    std::uint8_t* m = NewMessage(long_form ? 16 : 12, kMedia, 0, g.host & 0xFC, ZN_RES_PIPE, long_form ? 10 : 6, 0, 3);
    if (!m) return;
    m[8] = r[8];
    m[9] = id;
    m[10] = r[10];
    if (long_form) {
        m[11] = r[12];
        m[12] = 5;
        m[13] = 0;
    } else {
        m[11] = status;
    }
    Send(m);
}

void PendingFlush() {
    for (unsigned i = 0; i < g.pipe_pending_count; ++i) {
        // zn_send_checked keeps the block only on ZN_OK; otherwise it is still ours to free.
        if (zn_send_checked(g.pipe_pending[i]) != ZN_OK) kmf_block_free(g.pipe_pending[i]);
        g.pipe_pending[i] = nullptr;
    }
    g.pipe_pending_count = 0;
}

void PendingDrop() {
    for (unsigned i = 0; i < g.pipe_pending_count; ++i) kmf_block_free(g.pipe_pending[i]);
    g.pipe_pending_count = 0;
}

void PipeClose() {
    g.pipe_state = 0;
    // Data kept for a pipe that is gone can never be sent.
    PendingDrop();
    if (g.link_mode) {
        NameRemove(RS232_NAME_LINK);
        // From here rs232_media_rx_data hands received bytes to the adapter port again.
        g.link_mode = false;
    }
    rs232_line_output_off();
}

// Returns true when the message was taken over (queued for the line).
bool PipeMessage(std::uint8_t* r) {
    if (!Has(r, 11)) return false;
    const std::uint8_t id = r[9];
    if (g.pipe_state == 0) {
        switch (id) {
            case 0x40:
                if (!Has(r, 12)) return false;
                rs232_line_output_on();
                g.pipe_state = 1;
                g.pipe_handle = r[10];
                g.pipe_tid = r[8];
                g.pipe_rdev = r[1];
                g.pipe_sdev = r[2];
                g.pipe_robj = r[6];
                g.pipe_sobj = r[7];
                // A nonzero byte 11 opens the pipe with data enabled; with 0 data waits for
                // message 0x46, and received blocks are kept meanwhile.
                g.pipe_data = r[11] != 0;
                g.flow_stopped = false;
                g.link_mode = true;
                PendingDrop();
                PipeResponse(r, 0x41, 0);
                break;
            case 0x42:
                g.link_mode = false;
                PipeResponse(r, 0x43, 10);
                break;
            case 0x44: PipeResponse(r, 0x45, 0); break;
            case 0x46: PipeResponse(r, 0x47, 4); break;
            case 0x48:
                if (Has(r, 13)) PipeResponse(r, 0x49, 0);
                break;
            case 0x4C: PipeResponse(r, 0x4D, 4); break;
            default: break;
        }
        // None of the messages to a closed pipe is kept, so the caller frees the block.
        return false;
    }
    switch (id) {
        case 0x20: {
            if (!g.pipe_data) return false;
            const std::uint16_t length = zn_length(r);
            // Five pipe header bytes count towards the length, so 25 means 20 data bytes, at 11 to
            // 30, and the block must hold 31. The check also keeps the subtraction below from
            // going under zero.
            if (length < 5 || !Has(r, 6u + length)) return false;
            // The received block itself is queued, without copying. rs232_tx_enqueue owns it even
            // when it fails, hence the unconditional true.
            rs232_tx_enqueue(r + RS232_HEADER_ROOM, static_cast<std::uint16_t>(length - 5));
            return true;
        }
        case 0x40: PipeResponse(r, 0x41, 5); break;
        case 0x42:
            PipeResponse(r, 0x43, 0);
            PipeClose();
            break;
        case 0x44: PipeResponse(r, 0x45, 0); break;
        case 0x46:
            g.pipe_data = true;
            PipeResponse(r, 0x47, 0);
            break;
        case 0x48:
            if (Has(r, 13)) PipeResponse(r, 0x49, 0);
            break;
        case 0x4C:
            g.pipe_data = false;
            PipeResponse(r, 0x4D, 0);
            break;
        case 0x60: {
            if (!Has(r, 16) || r[11] != 5) break;
            if (r[12] == 1) {
                std::uint8_t* m = NewMessage(217, kMedia, 0, g.host & 0xFC, ZN_RES_PIPE, 211, 0, 3);
                if (!m) break;
                m[8] = g.pipe_tid;
                m[9] = 0x60;
                m[10] = g.pipe_handle;
                m[11] = 5;
                m[12] = 1;
                m[15] = 255;
                m[16] = 255;
                Send(m);
            } else if (r[12] == 0) {
                // 1 makes rs232_media_rx_data keep its blocks; 0 or 2 releases them. Flushing in
                // the same step puts the kept blocks on their way ahead of any received later.
                if (r[15] == 1) {
                    g.flow_stopped = true;
                } else if (r[15] == 0 || r[15] == 2) {
                    g.flow_stopped = false;
                    PendingFlush();
                }
            }
            break;
        }
        default: break;
    }
    return false;
}

// ---- Terminal adapter call-backs ----

void TaDataSend(SimWord, std::uint8_t* data, std::uint16_t count);

void TaLineParams(SimWord, std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed, std::uint8_t parity) {
    if (!g.active) return;
    if (g.tx_idle) {
        LineParamsApply(data_bits, stop_bits, speed, parity);
        return;
    }
    // A block is still being sent, and changing the speed now would garble it. The TX_DONE record
    // applies these values; a second change before then replaces the first.
    g.deferred = {true, data_bits, stop_bits, speed, parity};
}

void TaTxSuspend(SimWord) { rs232_tx_suspend(); }

// Suspension acts at once in the caller, but resuming is posted and happens when RS232_TASK
// reaches the record.
void TaTxResume(SimWord) {
    os_msg_send_no_wait(OS_TASK_ID_RS232, rs232_local_word(RS232_LOCAL_TX_RESUME));
}

void TaCharSend(SimWord user, std::uint8_t c) {
    if (!g.active) return;
    // While a block is being sent the driver takes the character itself, so it need not wait
    // behind queued data. Otherwise it travels as a block of one byte.
    if (rs232_tx_char_hold(c)) return;
    std::uint8_t* block = kmf_block_alloc(RS232_HEADER_ROOM + 1, false);
    if (!block) return;
    block[RS232_HEADER_ROOM] = c;
    TaDataSend(user, block + RS232_HEADER_ROOM, 1);
}

void TaPnpIdSend(SimWord) {
    std::uint8_t* block = kmf_block_alloc(98, false);
    if (!block) return;
    char* text = reinterpret_cast<char*>(block + RS232_HEADER_ROOM);
    std::memcpy(text, "(1.00", 5);
    // The text is 65 characters: 5 of prefix, 59 from the prepared text at 5 to 63, and the
    // bracket at 64. The zero at 65 is not sent. With 11 bytes of header room this uses 77 of the
    // 98 bytes.
    std::memcpy(text + 5, rs232_pnp_text(), RS232_PNP_TEXT_LENGTH - 6);
    text[RS232_PNP_TEXT_LENGTH - 1] = ')';
    text[RS232_PNP_TEXT_LENGTH] = 0;
    rs232_tx_enqueue(block + RS232_HEADER_ROOM, RS232_PNP_TEXT_LENGTH);
    ta_port_ind_c024(g.port.load());
}

void TaRxMode(SimWord, std::uint8_t type, std::uint8_t mode) {
    // Stored even while inactive, because it only affects rs232_media_strip_wanted; the line
    // output is switched only on an active medium.
    g.rx_mode = mode;
    if (!g.active) return;
    if (type == 1) rs232_line_output_off();
    if (type == 2) rs232_line_output_on();
}

void TaRxReset(SimWord) { rs232_rx_reset(); }

void Signal(std::uint16_t bit, std::uint8_t on) {
    if (g.active) rs232_signal_set(bit, on != 0);
}
void TaSignal100(SimWord, std::uint8_t on) { Signal(0x100, on); }
void TaSignal20(SimWord, std::uint8_t on) { Signal(0x20, on); }
void TaSignal80(SimWord, std::uint8_t on) { Signal(0x80, on); }
void TaSignal40(SimWord, std::uint8_t on) { Signal(0x40, on); }

void TaPortClosed(SimWord) {
    // Cleared first, so that a later pipe message in Link can attach a new port.
    g.port.store(nullptr);
    zn_device_lost(g.host, kMedia);
}

std::uint8_t TaSignalBGet(SimWord) { return g.signal_b; }

// Takes ownership of the block, whose start is found by stepping back RS232_HEADER_ROOM bytes;
// data placed anywhere else in a block would free a wrong address.
void TaDataSend(SimWord, std::uint8_t* data, std::uint16_t count) {
    std::uint8_t* bytes = data;
    if (!g.active) {
        kmf_block_free(bytes - RS232_HEADER_ROOM);
        return;
    }
    if (g.data_bits == 1) ta_parity_apply(bytes, count, g.stop_bits, g.parity);
    rs232_tx_enqueue(bytes, count);
}

// The entries are positional and must follow the member order of ta_port_callbacks.
const ta_port_callbacks kCallbacks = {TaDataSend, nullptr,    TaRxReset,  TaLineParams, TaTxSuspend,  TaTxResume,
                                      TaCharSend, TaPnpIdSend, TaRxMode,  TaSignal100,  TaSignal20,   TaSignal80,
                                      TaSignal40, nullptr,    TaPortClosed, TaSignalBGet};

// ---- Task ----

void Timer(unsigned id) {
    switch (id) {
        case RS232_MM_TIMER: os_timer_start(RS232_RX_TIMER, kRxTicks); break;
        case RS232_RX_TIMER:
            if (g.active) {
                rs232_rx_process();
                // The timer runs once per start, so polling lasts only as long as each expiry
                // starts it again.
                os_timer_start(RS232_RX_TIMER, kRxTicks);
            }
            break;
        case RS232_ACI_BUSY_TIMER:
            LineStateReport();
            g.pending = false;
            break;
        default: break;
    }
}

void Local(const std::uint8_t* record) {
    switch (record[1]) {
        case RS232_LOCAL_TX_DONE: {
            g.tx_idle = true;
            // Deferred parameters are applied here, between blocks, before the finished block
            // leaves the queue.
            if (g.deferred.set) {
                LineParamsApply(g.deferred.data_bits, g.deferred.stop_bits, g.deferred.speed, g.deferred.parity);
            }
            const std::uint16_t length = rs232_tx_block_done();
            // Takes off what rs232_tx_enqueue added: a block counted as 120 bytes is now counted
            // as -120. Length 0 means there was no head block.
            if (length) Queued(-static_cast<std::int32_t>(length));
            break;
        }
        case RS232_LOCAL_TX_DATA: {
            const auto* r = reinterpret_cast<const rs232_local_msg*>(record);
            rs232_tx_queue_add(r->data, r->length);
            g.tx_idle = false;
            break;
        }
        case RS232_LOCAL_TX_RESUME: rs232_tx_resume(); break;
        case RS232_LOCAL_RX_EARLY:
            rs232_rx_process();
            // Restarting the timer gives the next poll its full 4 ticks after this early one.
            os_timer_start(RS232_RX_TIMER, kRxTicks);
            break;
        case RS232_LOCAL_ACCESSORY:
            if (TerminalAdapter* port = g.port.load()) {
                LineStateRequest();
                ta_port_flow_ind(port, 0);
            }
            break;
        default: HOST_ASSERT(0 && "rs232_t: local message type"); break;
    }
}

// A link message; false when it was taken over.
bool Link(std::uint8_t* m) {
    if (!Has(m, 8) || (m[0] != kMedia && m[0] != ZN_MEDIA_CONTROL_BYTE)) return true;
    switch (zn_resource(m)) {
        case kLineStateResource: LineState(m); break;
        case ZN_RES_DEVICE:
            // The address can be replaced while running; messages built afterwards use the new
            // one.
            if (Has(m, 12) && m[6] == 3) g.host = m[11];
            break;
        case ZN_MEDIA_CONTROL: MediaControl(m); break;
        case ZN_RES_PIPE:
            if (m[6] == 2 && Has(m, 10)) {
                TerminalAdapter* port = ircomm_msg_route(m);
                // The first adapter found becomes the port and gets the call-backs; while it is
                // attached, others are not. The message already belongs to ircomm_msg_route, so
                // false is returned below.
                if (port && !g.port.load()) {
                    g.port.store(port);
                    ta_port_init(port, &kCallbacks, 0);
                }
                return false;
            }
            // Pipe answers and data leave with source object 3, so the other end addresses its
            // messages here.
            if (m[6] == 3) return !PipeMessage(m);
            break;
        default: break;
    }
    return true;
}

}  // namespace

const zn_media_module rs232_media_module = {kMedia,  3, nullptr, rs232_media_send, rs232_media_ready,
                                            nullptr, rs232_media_hook_a, rs232_media_hook_b};

std::uint8_t rs232_media_send(std::uint8_t* m) {
    return os_msg_send_no_wait(OS_TASK_ID_RS232, reinterpret_cast<SimWord>(m)) ? 0 : 1;
}

// True while the medium is not active, so it turns false with activation.
bool rs232_media_ready() { return !g.active; }

// Quiets the line in both directions: our sending is suspended, then the PC is told to stop by
// XOFF, by signal or by both. The caller is then held until the timer reads 0, even on an inactive
// medium. rs232_media_hook_b lifts the stop.
void rs232_media_hook_a() {
    TerminalAdapter* port = g.port.load();
    if (g.active && port) {
        rs232_tx_suspend();
        std::uint8_t first = 0, second = 0;
        ta_port_flow_modes_get(port, &first, &second);
        if (second == 1 || second == 3) TaCharSend(0, kXoff);
        if (second == 2 || second == 3) rs232_signal_set(kSignalFlow, false);
    }
    os_timer_start(RS232_MODE_CHANGE_TIMER, kModeChangeTicks);
    while (os_timer_read(RS232_MODE_CHANGE_TIMER) != 0) {
        os_sem_reserve(RS232_MODE_CHANGE_RESOURCE);
        os_sem_release(RS232_MODE_CHANGE_RESOURCE);
    }
}

void rs232_media_hook_b() {
    if (!g.active) return;
    // The speed is set again before anything is sent, so that the XON below goes out at the right
    // rate.
    LineParamsApply(g.data_bits, g.stop_bits, g.speed_code, g.parity);
    TerminalAdapter* port = g.port.load();
    if (!port) return;
    TaTxResume(0);
    std::uint8_t first = 0, second = 0;
    ta_port_flow_modes_get(port, &first, &second);
    if (second == 1 || second == 3) TaCharSend(0, kXon);
    if (second == 2 || second == 3) rs232_signal_set(kSignalFlow, true);
}

// Owns the data block from the call on: it is freed here if the record cannot be allocated or
// posted, and otherwise goes with the record. Only a posted block is counted.
void rs232_tx_enqueue(std::uint8_t* data, std::uint16_t length) {
    auto* r = static_cast<rs232_local_msg*>(os_block_alloc_no_wait(sizeof(rs232_local_msg)));
    if (!r) {
        kmf_block_free(data - RS232_HEADER_ROOM);
        return;
    }
    r->mark = RS232_LOCAL_MARK;
    r->type = RS232_LOCAL_TX_DATA;
    r->length = length;
    r->data = data;
    if (!os_msg_send_no_wait(OS_TASK_ID_RS232, reinterpret_cast<SimWord>(r))) {
        kmf_block_free(data - RS232_HEADER_ROOM);
        os_block_dealloc(r);
        return;
    }
    Queued(length);
}

void rs232_signal_set(std::uint16_t bits, bool on) {
    // Mask bits accumulate until the line state is cleared. Setting 0x100 and then clearing 0x20
    // leaves mask 0x120 and value 0x100.
    g.mask |= bits;
    if (on) {
        g.value |= bits;
    } else {
        g.value &= static_cast<std::uint16_t>(~bits);
    }
    g.pending = true;
    // Only one report is under way at a time. The change stays pending and goes out with the next
    // report, after the answer or when the timer ends.
    if (g.outstanding) {
        os_timer_start(RS232_ACI_BUSY_TIMER, kBusyTicks);
        return;
    }
    LineStateReport();
    g.outstanding = true;
    g.pending = false;
}

void rs232_task_msg(SimWord w) {
    if (w == OS_START_MSG || w == 0) return;
    // Plain numbers must be sorted out before the word is used as a pointer. The timer number is
    // the distance from the base, 0 to 163.
    if (w >= OS_TIMER_MSG_BASE && w <= OS_TIMER_MSG_BASE + 163) {
        Timer(static_cast<unsigned>(w - OS_TIMER_MSG_BASE));
        return;
    }
    // Constant records also start with the mark byte, so they are recognised first; falling
    // through to the next test would deallocate a record that was never allocated.
    if (rs232_local_constant(w)) {
        Local(reinterpret_cast<const std::uint8_t*>(w));
        return;
    }
    auto* m = reinterpret_cast<std::uint8_t*>(w);
    if (m[0] == RS232_LOCAL_MARK) {
        Local(m);
        os_block_dealloc(m);
        return;
    }
    if (Link(m)) kmf_block_free(m);
}

void rs232_task() {
    for (;;) rs232_task_msg(os_msg_receive());
}

// ---- What the driver asks ----

void rs232_media_line_state_clear() {
    g.tx_idle = true;
    g.deferred.set = false;
    // Makes the next accepted report ask for the line state afresh.
    g.first_answer = false;
    g.queued.store(0);
    g.throttled.store(false);
    g.signal_a = g.signal_b = 0;
    g.mask = g.value = 0;
    g.pending = g.outstanding = false;
}

void rs232_media_line_format_init() {
    g.data_bits = 2;
    g.stop_bits = 1;
    g.parity = 1;
    g.rx_mode = 2;
}

void rs232_media_speed_code_store(std::uint8_t code) { g.speed_code = code; }

// Stores a format and tells the adapter, without touching the speed of the UART. The order is
// data, stop, speed, parity, unlike rs232_line_format_set, which takes parity before stop bits.
void rs232_media_line_format_store(std::uint8_t data_bits, std::uint8_t stop_bits, std::uint8_t speed_code,
                                   std::uint8_t parity) {
    g.speed_code = speed_code;
    g.data_bits = data_bits;
    g.stop_bits = stop_bits;
    g.parity = parity;
    ta_port_ind_c021(g.port.load(), data_bits, stop_bits, speed_code, parity);
}

void rs232_media_tx_accounting_clear() {
    g.queued.store(0);
    g.throttled.store(false);
}

bool rs232_media_strip_wanted() { return g.rx_mode == 2 && g.data_bits != 2; }

void rs232_media_rx_data(std::uint8_t* data, std::uint16_t count) {
    // The 11 bytes in front of the data become the pipe header, so the block is sent without
    // copying. 20 data bytes give length 25, the reverse of the 0x20 case in PipeMessage.
    std::uint8_t* block = data - RS232_HEADER_ROOM;
    if (g.link_mode) {
        block[0] = kMedia;
        block[1] = 0;
        block[2] = g.host & 0xFC;
        block[3] = ZN_RES_PIPE;
        zn_length_set(block, static_cast<std::uint16_t>(count + 5));
        block[6] = 0;
        block[7] = 3;
        block[8] = g.pipe_tid;
        block[9] = 0x20;
        block[10] = g.pipe_handle;
        // An open pipe with data enabled and flow running gets the block at once. Otherwise it is
        // kept, and when all RS232_PIPE_PENDING places are taken the newest block is dropped.
        if (g.pipe_state == 1 && g.pipe_data && !g.flow_stopped) {
            if (zn_send_checked(block) != ZN_OK) kmf_block_free(block);
        } else if (g.pipe_pending_count < RS232_PIPE_PENDING) {
            g.pipe_pending[g.pipe_pending_count++] = block;
        } else {
            kmf_block_free(block);
        }
        return;
    }
    if (TerminalAdapter* port = g.port.load()) {
        ta_port_data_ind(port, data, count);
        return;
    }
    kmf_block_free(block);
}

rs232_media_state rs232_media_state_get() {
    // The values are read one after another without a lock, so they need not belong to the same
    // moment when another task calls.
    return {g.active,      g.host,       g.port.load() != nullptr, g.link_mode, g.pipe_state,  g.pipe_data,
            g.flow_stopped, g.pipe_pending_count, g.queued.load(), g.throttled.load(), g.data_bits, g.stop_bits,
            g.parity,      g.speed_code, g.rx_mode,               g.mask,      g.value,       g.outstanding};
}
