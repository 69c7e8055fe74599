#include "hw_aci.h"

#include <atomic>

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_call_timer.h"
#include "hw_delay.h"
#include "pup.h"
#include "simulation.h"

namespace {

constexpr std::uint16_t kCommandBits = 0x07, kFilterBit = 0x08, kBit4 = 0x10, kBit5 = 0x20, kTxLevelBit = 0x40,
                        kOffBit = 0x80;
constexpr std::uint16_t kAllEvents = 0xFF;
constexpr std::uint16_t kInterfaceOn = 0x0002;
constexpr std::uint16_t kServiceOrder[] = {0x01, 0x08, 0x04, 0x02, 0x20, 0x40, 0x10, 0x80};
constexpr std::uint8_t kPresenceThresholds[] = {11, 18, 25, 33, 40, 47, 50};
constexpr std::uint8_t kKindPresence = 2, kKindRead = 3, kKindWrite = 4, kKindWriteRead = 5;

std::uint16_t EmulatedRead(std::uint16_t) { return 0; }
void EmulatedWrite(std::uint16_t, std::uint16_t) {}
constexpr hw_aci_registers kEmulated = {EmulatedRead, EmulatedWrite};
std::atomic<const hw_aci_registers*> g_regs{&kEmulated};

std::atomic<hw_aci_transfer*> g_transfer{nullptr};
std::atomic<hw_aci_recovery_fn> g_recovery{nullptr};
std::uint8_t g_answer_timer = HW_CALL_TIMER_NONE;

std::uint16_t Read(std::uint16_t offset) { return g_regs.load()->read(offset); }
void Write(std::uint16_t offset, std::uint16_t value) { g_regs.load()->write(offset, value); }

void ControlBit(std::uint16_t bit, bool on) {
    std::uint16_t c = Read(HW_ACI_CONTROL) & static_cast<std::uint16_t>(~kCommandBits);
    c = on ? (c | bit) : (c & static_cast<std::uint16_t>(~bit));
    Write(HW_ACI_CONTROL, c);
}

std::uint8_t KindOf(std::uint16_t state) {
    switch (state) {
        case HW_ACI_PRESENCE: return kKindPresence;
        case HW_ACI_READ:
        case HW_ACI_READ_FIRST:
        case HW_ACI_READING: return kKindRead;
        case HW_ACI_WRITE: return kKindWrite;
        default: return kKindWriteRead;
    }
}

void Recover() {
    if (hw_aci_recovery_fn f = g_recovery.load()) fiq_func_queue_put(f, 0, 0, 0, 0);
}

// A finished transfer: events masked, the library's block filled and queued.
void Complete(hw_aci_transfer& t, std::uint8_t kind, std::uint8_t result, bool with_buffer) {
    hw_aci_mask(kAllEvents);
    hw_aci_completion* m = t.message;
    if (!m) {
        // Nothing to report with: the library recovers.
        Recover();
    } else {
        m->one = 1;
        m->kind = kind;
        m->id = t.id;
        m->result = result;
        m->buffer = with_buffer ? t.buffer : nullptr;
        m->count = with_buffer ? t.count : 0;
        fiq_msg_queue_put(HW_ACI_TASK, reinterpret_cast<std::uintptr_t>(m));
    }
    if (result != 2) hw_aci_command(0);
}

void Finish(hw_aci_transfer& t, std::uint8_t result, bool with_buffer = false) {
    const std::uint8_t kind = KindOf(t.state);
    t.state = HW_ACI_IDLE;
    Complete(t, kind, result, with_buffer);
}

void AnswerTimerStart() {
    g_answer_timer = hw_call_timer_start(HW_CALL_TIMER_UNIT_1, hw_aci_answer_tick, HW_CALL_TIMER_NONE);
    hw_aci_command(0);
}

void Event08(hw_aci_transfer& t) {
    switch (t.state) {
        case HW_ACI_PRESENCE: {
            t.state = HW_ACI_IDLE;
            const std::uint8_t b = hw_aci_rx_byte();
            hw_aci_bit5_set(false);
            std::uint8_t result = 4;
            if (b <= 50) {
                std::uint8_t cls = 0;
                while (kPresenceThresholds[cls] < b) ++cls;
                t.presence_class = cls;
                if (cls > 0) result = 1;
            }
            Complete(t, kKindPresence, result, false);
            break;
        }
        case HW_ACI_READ: t.state = HW_ACI_READ_FIRST; break;
        case HW_ACI_IDLE: break;
        case HW_ACI_READ_FIRST:
        case HW_ACI_READING:
        case HW_ACI_WRITE:
        case HW_ACI_WRITE_READ_ANSWER: Finish(t, 7); break;
        case HW_ACI_WRITE_READ: t.state = HW_ACI_WRITE_READ_ANSWER; break;
        default: Recover(); break;
    }
}

void Event04(hw_aci_transfer& t) {
    switch (t.state) {
        case HW_ACI_IDLE: break;
        case HW_ACI_PRESENCE:
        case HW_ACI_READ_FIRST:
        case HW_ACI_READING:
        case HW_ACI_WRITE_READ_ANSWER: Finish(t, 8); break;
        case HW_ACI_READ:
        case HW_ACI_WRITE_READ:
            if (t.step == 2) {
                t.step = 1;
                hw_aci_tx_byte(t.command[0]);
            } else if (t.step == 1) {
                AnswerTimerStart();
            } else {
                Recover();
            }
            break;
        case HW_ACI_WRITE:
            if (t.step == 3) {
                t.step = 2;
                hw_aci_tx_byte(t.command[0]);
            } else if (t.step == 2) {
                t.step = 1;
                hw_delay_us(50);
                hw_aci_tx_byte(t.command[1]);
            } else if (t.step == 1) {
                Finish(t, 1);
            } else {
                Recover();
            }
            break;
        default: Recover(); break;
    }
}

void Store(hw_aci_transfer& t, std::uint8_t b) {
    // Only bytes the transfer expects are stored: a talkative accessory
    // cannot write past the library's buffer.
    if (t.buffer && t.count < t.expected) t.buffer[t.count++] = b;
}

void Event02(hw_aci_transfer& t) {
    switch (t.state) {
        case HW_ACI_IDLE: break;
        case HW_ACI_PRESENCE:
        case HW_ACI_READ:
        case HW_ACI_WRITE:
        case HW_ACI_WRITE_READ: Finish(t, 9); break;
        case HW_ACI_READ_FIRST:
            t.state = HW_ACI_READING;
            Store(t, hw_aci_rx_byte());
            t.received = true;
            break;
        case HW_ACI_READING: Store(t, hw_aci_rx_byte()); break;
        case HW_ACI_WRITE_READ_ANSWER: {
            const std::uint8_t b = hw_aci_rx_byte();
            if (t.buffer) t.buffer[0] = b;
            t.state = HW_ACI_IDLE;
            Complete(t, kKindWriteRead, 1, true);
            break;
        }
        default: Recover(); break;
    }
}

void Event20(hw_aci_transfer& t) {
    switch (t.state) {
        case HW_ACI_IDLE: break;
        case HW_ACI_PRESENCE:
        case HW_ACI_WRITE:
        case HW_ACI_WRITE_READ:
        case HW_ACI_WRITE_READ_ANSWER:
        case HW_ACI_READ_FIRST: Finish(t, 5); break;
        case HW_ACI_READ:
            if (t.received) {
                t.received = false;
                Finish(t, 1, true);
            } else {
                Finish(t, 5);
            }
            break;
        case HW_ACI_READING:
            if (t.count < t.expected) {
                t.state = HW_ACI_READ;
                hw_aci_read_start(static_cast<std::uint8_t>((t.address_base + t.count) << 2));
            } else {
                t.received = false;
                Finish(t, 1, true);
            }
            break;
        default: Recover(); break;
    }
}

void EventFault(hw_aci_transfer& t, std::uint8_t result) {
    switch (t.state) {
        case HW_ACI_IDLE: break;
        case HW_ACI_PRESENCE:
        case HW_ACI_READ:
        case HW_ACI_READ_FIRST:
        case HW_ACI_READING:
        case HW_ACI_WRITE:
        case HW_ACI_WRITE_READ:
        case HW_ACI_WRITE_READ_ANSWER: Finish(t, result); break;
        default: Recover(); break;
    }
}

}  // namespace

void hw_aci_transfer_use(hw_aci_transfer* transfer, hw_aci_recovery_fn recovery) {
    g_transfer.store(transfer);
    g_recovery.store(recovery);
}

void hw_aci_registers_use(const hw_aci_registers* registers) { g_regs.store(registers ? registers : &kEmulated); }

void hw_aci_init() {
    hw_aci_mask(kAllEvents);
    hw_aci_events_ack(kAllEvents);
    simulation_reg_write16(pup::PUPCR, static_cast<std::uint16_t>(simulation_reg_read16(pup::PUPCR) | kInterfaceOn));
}

void hw_aci_power_set(std::uint8_t onoff) {
    HOST_ASSERT((onoff == ON) || (onoff == OFF));
    ControlBit(kOffBit, onoff == OFF);
}

void hw_aci_tx_level_set(std::uint8_t level) {
    HOST_ASSERT((level == HW_ACI_TXLEVEL_HIGH) || (level == HW_ACI_TXLEVEL_LOW));
    ControlBit(kTxLevelBit, level != 0);
}

void hw_aci_rx_filter_set(std::uint8_t filter) {
    HOST_ASSERT((filter == HW_ACIRX_SAMPLE) || (filter == HW_ACIRX_VOTE));
    ControlBit(kFilterBit, filter != 0);
}

void hw_aci_bit5_set(bool flag) { ControlBit(kBit5, flag); }
void hw_aci_bit4_set(bool flag) { ControlBit(kBit4, flag); }

void hw_aci_command(std::uint8_t command) {
    if (command > 4) return;
    Write(HW_ACI_CONTROL, static_cast<std::uint16_t>((Read(HW_ACI_CONTROL) & ~kCommandBits) | command));
}

void hw_aci_mask(std::uint16_t bits) { Write(HW_ACI_EVENT_MASK, Read(HW_ACI_EVENT_MASK) | bits); }
void hw_aci_unmask(std::uint16_t bits) {
    Write(HW_ACI_EVENT_MASK, static_cast<std::uint16_t>(Read(HW_ACI_EVENT_MASK) & ~bits));
}

void hw_aci_read_start(std::uint8_t byte) {
    if (hw_aci_transfer* t = g_transfer.load()) {
        t->step = 2;
        t->command[0] = byte;
    }
    hw_aci_unmask(kAllEvents);
    hw_aci_command(2);
}

void hw_aci_tx_byte(std::uint8_t byte) { Write(HW_ACI_TX_DATA, byte); }
std::uint8_t hw_aci_rx_byte() { return static_cast<std::uint8_t>(Read(HW_ACI_RX_DATA)); }
std::uint16_t hw_aci_events_get() { return Read(HW_ACI_EVENTS); }
void hw_aci_events_ack(std::uint16_t bits) { Write(HW_ACI_EVENTS, bits); }

void hw_aci_fiq(int) {
    const std::uint16_t pending = hw_aci_events_get();
    hw_aci_transfer* t = g_transfer.load();
    for (std::uint16_t event : kServiceOrder) {
        if (!(pending & event)) continue;
        hw_aci_events_ack(event);
        if (t) {
            switch (event) {
                case 0x01: break;
                case 0x08: Event08(*t); break;
                case 0x04: Event04(*t); break;
                case 0x02: Event02(*t); break;
                case 0x20: Event20(*t); break;
                case 0x40: EventFault(*t, 4); break;
                case 0x10: EventFault(*t, 3); break;
                default: EventFault(*t, 2); break;
            }
        }
        break;
    }
    simulation_reg_write16(CTSIIIDR1, 1);
}

void hw_aci_answer_tick(std::uint32_t count) {
    const hw_aci_transfer* t = g_transfer.load();
    // The class bounds the wait; a count at or past it ends it (class 0 too).
    if (t && count < t->presence_class) return;
    Write(HW_ACI_CONTROL, 4);
    hw_call_timer_stop(&g_answer_timer);
}
