/*
 * Carries data, line settings and flow control between a serial port, reached through callbacks,
 * and a peer object, reached through framework events. The ta_port_ functions turn the port's
 * calls into events on the adapter, and kEvents maps those and the peer's events to handlers. Port
 * data go through Receive to the peer, or wait in the queue while suspended until PeerResume
 * empties it. Timer messages reach GuardExpired, which completes the escape sequence EscapeCount
 * follows. The task's start message clears g_table, so it must come before the first ta_create. A
 * data block has one owner at a time, which frees it or passes it on.
 */
#include "terminal_adapter.h"

#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

// TERMINAL_ADAPTER_TASK and its guard timers: timer TA_TIMER_0 + n belongs
// to adapter table entry n and expires as message 192 + TA_TIMER_0 + n.
constexpr os_timer_id kTimer0 = 36;
// Two adapters can share a slot: entry e of slot s is table index 2 * s + e, so 10 slots give
// indices 0 to 19.
constexpr unsigned kEntries = 2 * TA_SLOTS;
constexpr SimWord kTimerMsg0 = OS_TIMER_MSG_BASE + kTimer0;  // 228
// An adapter with this entry has no place in the table and therefore no guard timer.
constexpr std::uint8_t kNoEntry = 0xFF;

// Events the adapter sends its peer.
constexpr std::uint16_t kPeerSignal = 0xC008;
constexpr std::uint16_t kPeerLine = 0xC009;
constexpr std::uint16_t kPeerYes = 0xC00A;
constexpr std::uint16_t kPeerNo = 0xC00B;
constexpr std::uint16_t kPeerEscape = 0xC00C;
constexpr std::uint16_t kPeerGo = 0xC00D;
constexpr std::uint16_t kPeerStop = 0xC00E;
constexpr std::uint16_t kPeerC00F = 0xC00F;
constexpr std::uint16_t kPeerData = 0xC010;
constexpr std::uint16_t kPeerFlowSet = 0xC011;
constexpr std::uint16_t kPeerInit = 0xC012;

// Events to the adapter from its peer (and from itself).
constexpr std::uint16_t kResume = 0xC013;
constexpr std::uint16_t kSuspend = 0xC014;
constexpr std::uint16_t kFlush = 0xC017;

// With another filter value the flow characters still act, but also stay in the data.
constexpr std::uint8_t kFilterFlow = 5;
constexpr std::uint8_t kCommandMode = 1, kDataMode = 2;

// Finds the adapter for an expired timer by index; null marks a free entry. TableRemove must clear
// an entry before its adapter goes, or a late timer message would reach a dead object.
TerminalAdapter* g_table[kEntries];

// Mode 3 satisfies both tests, so such an adapter uses flow characters and the hardware line
// together.
bool SoftwareMode(std::uint8_t mode) { return mode == 1 || mode == 3; }
bool HardwareMode(std::uint8_t mode) { return mode == 2 || mode == 3; }

TerminalAdapter* Self(void* obj) { return static_cast<TerminalAdapter*>(obj); }

// Without a peer the event is dropped. For kPeerData that would lose the block, so callers check
// the peer first and free the block themselves.
void ToPeer(TerminalAdapter* t, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (t->peer) ooc_send(t->peer, event, a1, a2, a3);
}

// Data pointers lie TA_HEADER_ROOM bytes into their block, so the block start has to be restored
// before the free.
void FreeData(std::uint8_t* data) {
    if (data) kmf_block_free(data - TA_HEADER_ROOM);
}

// Starts the timer that belongs to this adapter's table entry. A guard time counts four ticks per
// unit: the default 50 gives 200, and the largest byte value, 255, gives 1020, which fits 16 bits.
void GuardStart(TerminalAdapter* t) {
    if (t->entry == kNoEntry) return;
    os_timer_start(static_cast<os_timer_id>(kTimer0 + 2 * t->slot + t->entry),
                   static_cast<std::uint16_t>(t->guard_time * 4));
}

// Releases the waiting blocks without sending them; the zeroed count keeps a second call from
// freeing them again.
void QueueFree(TerminalAdapter* t) {
    for (unsigned i = 0; i < t->queue_count && i < TA_QUEUE_SIZE; ++i) FreeData(t->queue[i].data);
    t->queue_count = 0;
}

// The flow characters for the packed line parameters and the line byte.
void FlowCharsChoose(TerminalAdapter* t, std::uint32_t packed) {
    // The packed word holds length, stop bits and parity from the top byte down; the lowest byte
    // is not needed here.
    const std::uint8_t length = static_cast<std::uint8_t>(packed >> 24);
    const std::uint8_t stops = static_cast<std::uint8_t>(packed >> 16);
    const std::uint8_t parity = static_cast<std::uint8_t>(packed >> 8);
    t->xoff = 0x13;
    t->xon = 0x11;
    // Bytes carry their parity in bit 7 only with length code 1, and only line byte 1 asks for
    // matching characters; otherwise the plain 0x13 and 0x11 stay.
    if (t->line_byte != 1 || length != 1) return;
    // Bit 7 set on every byte, the same condition as kSet in ta_parity_apply.
    if ((stops == 1 && parity == 4) || (stops == 2 && parity == 1)) {
        t->xoff = 0x93;
        t->xon = 0x91;
    } else if (stops == 1 && parity == 2) {
        // Odd parity: 0x11 has two one bits and needs bit 7, giving 0x91, while 0x13 has three and
        // stays.
        t->xon = 0x91;
    } else if (stops == 1 && parity == 3) {
        // Even parity is the reverse: 0x13 becomes 0x93 and 0x11 stays.
        t->xoff = 0x93;
    }
}

// The flow characters from the port.
void FlowStop(TerminalAdapter* t) {
    // In command mode the adapter suspends itself too, so port data are queued from here on,
    // including the rest of the block Receive is working on.
    if (t->data_mode == kCommandMode) ooc_send0(t, kSuspend);
    ToPeer(t, kPeerStop);
    if (t->callbacks.flow_stopped) t->callbacks.flow_stopped(t->user);
}

// Undoes FlowStop, except that while PortSignal holds the adapter stopped neither the adapter nor
// the peer resumes; the port's callback runs in both cases.
void FlowGo(TerminalAdapter* t) {
    if (!t->stopped_by_signal) {
        if (t->data_mode == kCommandMode) ooc_send0(t, kResume);
        ToPeer(t, kPeerGo);
    }
    if (t->callbacks.flow_resumed) t->callbacks.flow_resumed(t->user);
}

// One escape character of a short block.
void EscapeCount(TerminalAdapter* t) {
    // Follows three escape characters framed by silence. With '+': a guard time passes and sets
    // guard_elapsed, the first '+' gives count 1, two more without a pause give 2 and 3, and
    // escape_pending is set. GuardExpired reports the escape only if another guard time then
    // passes without data.
    ++t->escape_count;
    switch (t->escape_count) {
        case 1:
            // A first character without silence before it does not start a sequence.
            if (!t->guard_elapsed) t->escape_count = 0;
            t->guard_elapsed = 0;
            break;
        case 2:
            // A pause before this character makes it the first of a new sequence.
            if (t->guard_elapsed) t->escape_count = 1;
            t->guard_elapsed = 0;
            break;
        case 3:
            if (t->guard_elapsed) {
                t->escape_count = 1;
            } else {
                t->escape_pending = 1;
            }
            break;
        default:
            // A fourth character in a row spoils the sequence, so "++++" is no escape.
            t->escape_count = 0;
            t->escape_pending = 0;
            break;
    }
}

// Owns the block from here on: it ends up freed, queued or with the peer.
void Receive(TerminalAdapter* t, std::uint8_t* data, std::uint16_t length) {
    if (!data) return;
    if (length == 0) {
        FreeData(data);
        return;
    }
    const bool software = SoftwareMode(t->from_port_mode);
    // Kept bytes are moved down in place over the filtered ones, so kept never passes i and no
    // second block is needed.
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t b = data[i];
        if (software && b == t->xoff) {
            FlowStop(t);
            if (t->filter == kFilterFlow) continue;
        } else if (software && b == t->xon) {
            FlowGo(t);
            if (t->filter == kFilterFlow) continue;
        } else if (b == t->escape_char && length <= 3) {
            // Only blocks of up to three bytes can hold the sequence; an escape character inside a
            // longer block resets the count like other data.
            EscapeCount(t);
        } else {
            t->escape_count = 0;
            t->escape_pending = 0;
        }
        data[kept++] = b;
    }
    // Any block that is not empty ends the silence, even one of flow characters alone, and the
    // guard time is measured anew from here.
    t->guard_elapsed = 0;
    GuardStart(t);

    if (t->data_mode == kCommandMode && kept > 0) {
        if (t->callbacks.data_to_port) {
            // The port takes the block it is given, so the echo needs its own copy. If none can be
            // allocated the echo is skipped and the data still go on.
            std::uint8_t* echo = kmf_block_alloc(TA_HEADER_ROOM + kept, false);
            if (echo) {
                std::memcpy(echo + TA_HEADER_ROOM, data, kept);
                t->callbacks.data_to_port(t->user, echo + TA_HEADER_ROOM, kept);
            }
        }
    }
    // Tested after the loop because a flow character in this very block may have changed the flag.
    if (t->suspended) {
        if (t->queue_count < TA_QUEUE_SIZE) {
            // From the eleventh waiting block on, PeerSuspend runs again and repeats the stop to
            // the port, before the queue is full at 20.
            if (t->queue_count >= TA_QUEUE_SIZE / 2) ooc_send0(t, kSuspend);
            t->queue[t->queue_count++] = {data, kept};
            return;
        }
        // The queue is full: the new block is dropped and the older ones keep their order.
        FreeData(data);
        return;
    }
    // Nothing left once the flow characters are filtered: nothing to carry.
    if (kept == 0 || !t->peer) {
        FreeData(data);
        return;
    }
    ToPeer(t, kPeerData, ooc_ptr(data), kept);
}

// The timer is stopped before the entry is cleared; an expiry message already on its way then
// finds null and is ignored.
void TableRemove(TerminalAdapter* t) {
    for (unsigned n = 0; n < kEntries; ++n) {
        if (g_table[n] == t) {
            os_timer_stop(static_cast<os_timer_id>(kTimer0 + n));
            g_table[n] = nullptr;
        }
    }
}

// ---- Event handlers ----

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord peer, OocWord slot) {
    TerminalAdapter* t = Self(obj);
    t->peer = reinterpret_cast<void*>(peer);
    // Hardware flow control is the default both ways, so 0x11 and 0x13 from the port are plain
    // data until a mode of 1 or 3 is set.
    t->to_port_mode = 2;
    t->from_port_mode = 2;
    t->filter = kFilterFlow;
    t->escape_count = t->escape_pending = t->guard_elapsed = 0;
    t->escape_char = '+';
    t->guard_time = 50;
    t->data_mode = kDataMode;
    // Outside 1 to 3, so PortC020 and PeerSignal do nothing until PeerPortMode sets another mode.
    t->port_mode = 4;
    t->port_value = 0;
    std::memset(&t->callbacks, 0, sizeof t->callbacks);
    t->callbacks_set = false;
    t->user = 0;
    t->xoff = 0x13;
    t->xon = 0x11;
    t->slot = static_cast<std::uint8_t>(slot);
    t->entry = kNoEntry;
    t->suspended = t->stopped_by_signal = t->held_signal = 0;
    t->queue_count = 0;
    t->line_byte = 0;
    // Takes the first free entry of the slot; ta_create has already refused a slot that is out of
    // range or full.
    if (t->slot < TA_SLOTS) {
        for (std::uint8_t e = 0; e < 2; ++e) {
            if (!g_table[2 * t->slot + e]) {
                g_table[2 * t->slot + e] = t;
                t->entry = e;
                break;
            }
        }
    }
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    // The adapter leaves the table before its queue and fields are given up, and the base class
    // finalizes last, once the fields are no longer needed.
    TableRemove(t);
    QueueFree(t);
    if (t->callbacks.deleted) t->callbacks.deleted(t->user);
    return ooc_send_super(&TerminalAdapter_Class, obj, id, 0, 0, 0);
}

OocWord PortData(void* obj, std::uint16_t, OocWord data, OocWord length, OocWord) {
    Receive(Self(obj), reinterpret_cast<std::uint8_t*>(data), static_cast<std::uint16_t>(length));
    return 0;
}

OocWord PortC020(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    switch (t->port_mode) {
        case 1:
            // Mode 1 throws away waiting data before the peer hears the signal; mode 2 leaves them
            // waiting.
            ooc_send0(t, kFlush);
            ToPeer(t, kPeerSignal);
            break;
        case 2: ToPeer(t, kPeerSignal); break;
        case 3:
            if (t->suspended) {
                // Mode 3 keeps the signal behind the queued data. It is a flag, so several signals
                // during one suspension become one.
                t->held_signal = 1;
            } else {
                ToPeer(t, kPeerSignal);
            }
            break;
        default: break;
    }
    return 0;
}

OocWord PortLine(void* obj, std::uint16_t, OocWord packed, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    FlowCharsChoose(t, static_cast<std::uint32_t>(packed));
    ToPeer(t, kPeerLine, static_cast<std::uint32_t>(packed));
    return 0;
}

OocWord PortC022(void* obj, std::uint16_t, OocWord value, OocWord, OocWord) {
    ToPeer(Self(obj), value == 1 ? kPeerYes : kPeerNo);
    return 0;
}

OocWord PortSignal(void* obj, std::uint16_t, OocWord on, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (on) {
        // While this is set, FlowGo does not let an XON or the hardware line resume the flow.
        t->stopped_by_signal = 1;
        if (t->data_mode == kCommandMode) ooc_send0(t, kSuspend);
        ToPeer(t, kPeerStop);
    } else {
        t->stopped_by_signal = 0;
        if (t->data_mode == kCommandMode) ooc_send0(t, kResume);
        ToPeer(t, kPeerGo);
    }
    return 0;
}

OocWord PortC024(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ToPeer(Self(obj), kPeerC00F);
    return 0;
}

OocWord PortFlow(void* obj, std::uint16_t, OocWord go, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (!HardwareMode(t->from_port_mode)) return 0;
    if (go) {
        FlowGo(t);
    } else {
        FlowStop(t);
    }
    return 0;
}

// Shared by PortFlowSet and PeerFlowSet. Each then informs only the other side, so a change does
// not travel back to where it came from.
OocWord FlowSettingsStore(TerminalAdapter* t, OocWord to_port, OocWord from_port, OocWord filter) {
    t->to_port_mode = static_cast<std::uint8_t>(to_port);
    t->from_port_mode = static_cast<std::uint8_t>(from_port);
    t->filter = static_cast<std::uint8_t>(filter);
    return 0;
}

OocWord PortFlowSet(void* obj, std::uint16_t, OocWord to_port, OocWord from_port, OocWord filter) {
    TerminalAdapter* t = Self(obj);
    FlowSettingsStore(t, to_port, from_port, filter);
    // Masked so that the peer gets the same bytes that were stored.
    ToPeer(t, kPeerFlowSet, to_port & 0xFF, from_port & 0xFF, filter & 0xFF);
    return 0;
}

OocWord PortInit(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ToPeer(Self(obj), kPeerInit);
    return 0;
}

OocWord PeerLineByte(void* obj, std::uint16_t id, OocWord value, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    // Only stored here: the flow characters follow at the next PortLine.
    t->line_byte = static_cast<std::uint8_t>(value);
    if (t->callbacks.line_state) t->callbacks.line_state(t->user, id == kPeerSignal ? 2 : 1, t->line_byte);
    return 0;
}

OocWord PeerSignal(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->port_mode < 1 || t->port_mode > 3) return 0;
    // Waiting data are discarded before the port hears the signal, as PortC020 does in the other
    // direction.
    if (t->port_mode == 1) ooc_send0(t, kFlush);
    if (t->callbacks.port_signal) t->callbacks.port_signal(t->user, t->port_value);
    return 0;
}

OocWord PeerCb13(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->callbacks.callback13) t->callbacks.callback13(t->user, id == 0xC00B ? 0 : 1);
    return 0;
}

OocWord PeerPortMode(void* obj, std::uint16_t, OocWord mode, OocWord value, OocWord) {
    TerminalAdapter* t = Self(obj);
    t->port_mode = static_cast<std::uint8_t>(mode);
    t->port_value = static_cast<std::uint8_t>(value);
    return 0;
}

OocWord PeerEscape(void* obj, std::uint16_t, OocWord character, OocWord guard, OocWord) {
    TerminalAdapter* t = Self(obj);
    t->escape_char = static_cast<std::uint8_t>(character);
    // A guard timer already running keeps its old time; the new one counts from the next
    // GuardStart.
    t->guard_time = static_cast<std::uint8_t>(guard);
    return 0;
}

OocWord PeerLineParams(void* obj, std::uint16_t, OocWord packed, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    const auto v = static_cast<std::uint32_t>(packed);
    if (t->callbacks.line_params) {
        // The two low bytes are swapped in the packed word: 0x01020403 reaches the port as 1, 2,
        // 3, 4, the reverse of ta_port_ind_c021.
        t->callbacks.line_params(t->user, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8));
    }
    return 0;
}

OocWord PeerCb12(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->callbacks.callback12) t->callbacks.callback12(t->user, id == 0xC00F ? 0 : 1);
    return 0;
}

OocWord PeerDataMode(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    Self(obj)->data_mode = id == 0xC011 ? kDataMode : kCommandMode;
    return 0;
}

OocWord PeerResume(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    t->suspended = 0;
    if (t->queue_count > 0) {
        // Taken out first: a send may call back into the adapter.
        ta_queued queued[TA_QUEUE_SIZE];
        const unsigned count = t->queue_count < TA_QUEUE_SIZE ? t->queue_count : TA_QUEUE_SIZE;
        std::memcpy(queued, t->queue, count * sizeof queued[0]);
        // Emptied before the first send, so a flush or resume from within a send cannot free or
        // send these blocks a second time.
        t->queue_count = 0;
        for (unsigned i = 0; i < count; ++i) {
            // Receive also queues blocks whose bytes were all filtered out; they end here.
            if (queued[i].length == 0 || !t->peer) {
                FreeData(queued[i].data);
            } else {
                ToPeer(t, kPeerData, ooc_ptr(queued[i].data), queued[i].length);
            }
        }
        // Sent after the queued blocks, so the peer gets the data that came before the signal
        // first.
        if (t->held_signal) {
            t->held_signal = 0;
            ToPeer(t, kPeerSignal);
        }
    }
    // The port is told to go on only after the queued data have been handed over.
    if (SoftwareMode(t->to_port_mode) && t->callbacks.flow_char) t->callbacks.flow_char(t->user, t->xon);
    if (HardwareMode(t->to_port_mode) && t->callbacks.hw_flow) t->callbacks.hw_flow(t->user, 1);
    return 0;
}

// Sent by the peer and also by the adapter to itself. Port data are queued from now on, and the
// port is asked to stop by character, by hardware line or by both.
OocWord PeerSuspend(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    t->suspended = 1;
    if (SoftwareMode(t->to_port_mode) && t->callbacks.flow_char) t->callbacks.flow_char(t->user, t->xoff);
    if (HardwareMode(t->to_port_mode) && t->callbacks.hw_flow) t->callbacks.hw_flow(t->user, 0);
    return 0;
}

OocWord PeerCb11(void* obj, std::uint16_t id, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->callbacks.callback11) t->callbacks.callback11(t->user, id == 0xC015 ? 0 : 1);
    return 0;
}

OocWord PeerFlush(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->callbacks.flushed) t->callbacks.flushed(t->user);
    QueueFree(t);
    return 0;
}

OocWord PeerData(void* obj, std::uint16_t, OocWord data, OocWord length, OocWord) {
    TerminalAdapter* t = Self(obj);
    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    if (!bytes) return 0;
    // The callback takes the block over; without one it has to be freed here.
    if (t->callbacks.data_to_port) {
        t->callbacks.data_to_port(t->user, bytes, static_cast<std::uint16_t>(length));
    } else {
        FreeData(bytes);
    }
    return 0;
}

OocWord PeerCb8(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    if (t->callbacks.callback8) t->callbacks.callback8(t->user);
    return 0;
}

OocWord PeerFlowSet(void* obj, std::uint16_t, OocWord to_port, OocWord from_port, OocWord filter) {
    TerminalAdapter* t = Self(obj);
    FlowSettingsStore(t, to_port, from_port, filter);
    if (t->callbacks.flow_settings) t->callbacks.flow_settings(t->user, t->to_port_mode, t->from_port_mode);
    return 0;
}

OocWord PeerQuery(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    TerminalAdapter* t = Self(obj);
    // A port without this callback counts as answering no.
    const std::uint8_t answer = t->callbacks.query ? t->callbacks.query(t->user) : 0;
    ToPeer(t, answer == 1 ? kPeerYes : kPeerNo);
    return 0;
}

// Event numbers depend on direction: 0xC00F from the peer runs PeerCb12, while the adapter sends
// the same number as kPeerC00F. Handlers listed under two numbers tell them apart by the id they
// receive.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {TA_EV_PORT_DATA, PortData},
    {TA_EV_PORT_C020, PortC020},
    {TA_EV_PORT_LINE, PortLine},
    {TA_EV_PORT_C022, PortC022},
    {TA_EV_PORT_SIGNAL, PortSignal},
    {TA_EV_PORT_C024, PortC024},
    {TA_EV_PORT_FLOW, PortFlow},
    {TA_EV_PORT_FLOW_SET, PortFlowSet},
    {TA_EV_PORT_INIT, PortInit},
    {0xC008, PeerLineByte},
    {0xC009, PeerLineByte},
    {0xC00A, PeerSignal},
    {0xC00B, PeerCb13},
    {0xC01B, PeerCb13},
    {0xC00C, PeerPortMode},
    {0xC00D, PeerEscape},
    {0xC00E, PeerLineParams},
    {0xC00F, PeerCb12},
    {0xC010, PeerCb12},
    {0xC011, PeerDataMode},
    {0xC012, PeerDataMode},
    {kResume, PeerResume},
    {kSuspend, PeerSuspend},
    {0xC015, PeerCb11},
    {0xC016, PeerCb11},
    {kFlush, PeerFlush},
    {0xC018, PeerData},
    {0xC019, PeerCb8},
    {0xC01A, PeerFlowSet},
    {0xC01C, PeerQuery},
    {0, nullptr},
};

void GuardExpired(TerminalAdapter* t) {
    // The silence after the third character has passed, so the escape is complete. The timer is
    // started again so that this same silence can also count as the pause before a next sequence.
    if (t->escape_pending) {
        t->escape_pending = 0;
        t->escape_count = 0;
        ToPeer(t, kPeerEscape);
        GuardStart(t);
    } else {
        t->guard_elapsed = 1;
    }
}

}  // namespace

// 32 is the number of kEvents entries before the closing null one.
const OocClass TerminalAdapter_Class = {&TerminalAdapter_Class, &Object_Class, kEvents, 32,
                                        sizeof(TerminalAdapter), "TerminalAdapter"};

TerminalAdapter* ta_create(void* peer, std::uint8_t slot) {
    if (slot >= TA_SLOTS) {
        SimTraceWrite("terminal adapter: slot out of range, port refused");
        return nullptr;
    }
    // Slot 4, for example, uses entries 8 and 9. Checked before the object is made, since
    // Construct would otherwise leave it without an entry.
    if (g_table[2 * slot] && g_table[2 * slot + 1]) {
        SimTraceWrite("terminal adapter: both entries of the slot taken, port refused");
        return nullptr;
    }
    return static_cast<TerminalAdapter*>(ooc_new(&TerminalAdapter_Class, nullptr, ooc_ptr(peer), slot));
}

void ta_delete(TerminalAdapter* adapter) {
    if (adapter) ooc_send0(adapter, OOC_DELETE);
}

void ta_port_init(TerminalAdapter* adapter, const ta_port_callbacks* callbacks, SimWord user) {
    if (!adapter) return;
    // The callbacks are copied, so the caller's structure need not outlive the call. Null keeps
    // the earlier set, but the user value is replaced either way.
    if (callbacks) {
        adapter->callbacks = *callbacks;
        adapter->callbacks_set = true;
    }
    adapter->user = user;
    // Sent last, so callbacks and user value are in place if the peer reacts at once.
    ooc_send0(adapter, TA_EV_PORT_INIT);
}

void ta_port_data_ind(TerminalAdapter* adapter, std::uint8_t* data, std::uint16_t length) {
    if (!adapter) return;
    ooc_send2(adapter, TA_EV_PORT_DATA, ooc_ptr(data), length);
}

void ta_port_ind_c021(TerminalAdapter* adapter, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                      std::uint8_t p4) {
    // Four zeros carry no line settings and are ignored.
    if (!adapter || (p1 == 0 && p2 == 0 && p3 == 0 && p4 == 0)) return;
    // p4 goes above p3, where FlowCharsChoose reads the parity: 1, 1, 13, 2 becomes 0x0101020D.
    const std::uint32_t packed = static_cast<std::uint32_t>(p1) << 24 | static_cast<std::uint32_t>(p2) << 16 |
                                 static_cast<std::uint32_t>(p4) << 8 | p3;
    ooc_send1(adapter, TA_EV_PORT_LINE, packed);
}

void ta_port_ind_c020(TerminalAdapter* adapter, std::uint8_t value) {
    if (adapter) ooc_send1(adapter, TA_EV_PORT_C020, value);
}

void ta_port_ind_c022(TerminalAdapter* adapter, std::uint8_t value) {
    if (adapter) ooc_send1(adapter, TA_EV_PORT_C022, value);
}

void ta_port_ind_c023(TerminalAdapter* adapter, std::uint8_t on) {
    if (adapter) ooc_send1(adapter, TA_EV_PORT_SIGNAL, on);
}

void ta_port_ind_c024(TerminalAdapter* adapter) {
    if (adapter) ooc_send0(adapter, TA_EV_PORT_C024);
}

void ta_port_flow_ind(TerminalAdapter* adapter, std::uint8_t go) {
    if (adapter) ooc_send1(adapter, TA_EV_PORT_FLOW, go);
}

void ta_port_flow_set(TerminalAdapter* adapter, std::uint8_t to_port, std::uint8_t from_port, std::uint8_t filter) {
    if (adapter) ooc_send(adapter, TA_EV_PORT_FLOW_SET, to_port, from_port, filter);
}

void ta_port_flow_modes_get(TerminalAdapter* adapter, std::uint8_t* from_port, std::uint8_t* to_port) {
    if (!adapter) return;
    // The outputs come in the opposite order to ta_port_flow_set, from_port first; either may be
    // null.
    if (from_port) *from_port = adapter->from_port_mode;
    if (to_port) *to_port = adapter->to_port_mode;
}

// Sets bit 7 of each byte in place as the parity of the lower seven. 0x41 has two one bits: even
// leaves 0x41, odd makes it 0xC1.
std::uint16_t ta_parity_apply(std::uint8_t* data, std::uint16_t count, std::uint8_t stop_bits, std::uint8_t parity) {
    enum { kSet, kClear, kEven, kOdd } rule;
    if ((stop_bits == 1 && parity == 4) || (stop_bits == 2 && parity == 1)) {
        rule = kSet;
    } else if (stop_bits == 1 && parity == 5) {
        rule = kClear;
    } else if (stop_bits == 1 && parity == 3) {
        rule = kEven;
    } else if (stop_bits == 1 && parity == 2) {
        rule = kOdd;
    } else {
        // No rule fits: the data stay as they are and stop_bits is returned instead of count.
        return stop_bits;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // An old bit 7 is removed first, so it neither counts towards the parity nor survives.
        const std::uint8_t low = data[i] & 0x7F;
        const bool odd_ones = __builtin_parity(low) != 0;
        switch (rule) {
            case kSet: data[i] = low | 0x80; break;
            case kClear: data[i] = low; break;
            case kEven: data[i] = odd_ones ? (low | 0x80) : low; break;
            case kOdd: data[i] = odd_ones ? low : (low | 0x80); break;
        }
    }
    return count;
}

void ta_strip_bit7(std::uint8_t* data, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) data[i] &= 0x7F;
}

void ta_task_message(SimWord message) {
    if (message == OS_START_MSG) {
        // Forgets whatever the table held without deleting it, so no adapter may exist yet.
        std::memset(g_table, 0, sizeof g_table);
        return;
    }
    // Messages 228 to 247 stand for table entries 0 to 19.
    if (message >= kTimerMsg0 && message < kTimerMsg0 + kEntries) {
        if (TerminalAdapter* t = g_table[message - kTimerMsg0]) GuardExpired(t);
        return;
    }
    // Anything else is dropped; a memory block sent here by mistake is freed.
    if (os_block_requested_size(reinterpret_cast<const void*>(message)) != 0) {
        kmf_block_free(reinterpret_cast<void*>(message));
    }
    SimTraceWrite("TERMINAL_ADAPTER_TASK: unknown message dropped");
}

void TERMINAL_ADAPTER_TASK_entry() {
    for (;;) ta_task_message(os_msg_receive());
}

TerminalAdapter* ta_table_entry(unsigned n) { return n < kEntries ? g_table[n] : nullptr; }
