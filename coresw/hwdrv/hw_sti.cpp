#include "hw_sti.h"

#include <atomic>

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "kestle.h"
#include "simulation.h"
#include "sti.h"

namespace {

std::atomic<sti_reg_read_fn> g_read{nullptr};

std::uint16_t Read(AsicCell* reg) {
    const sti_reg_read_fn f = g_read.load();
    return f ? f(reg) : simulation_reg_read16(reg);
}

void Write(AsicCell* reg, std::uint16_t value) { simulation_reg_write16(reg, value); }

std::uint16_t Word(const std::uint8_t* d, unsigned at) { return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]); }

// The bytes a trace command reads, the two leading ones included.
unsigned NeededBytes(std::uint8_t command) {
    switch (command) {
        case 0: return 3;
        case 1:
        case 2: return 20;
        case 18:
        case 20: return 4;
        default: return 2;
    }
}

}  // namespace

bool hw_sti_trace_command(const std::uint8_t* d, unsigned length) {
    if (length < 2 || !d) {
        host::assert_report("length >= 2", __FILE__, __LINE__);
        return false;
    }
    if (d[0] != STI_COMMAND_TRACE) {
        host::assert_report("STI_COMMAND_TRACE == data_ptr[0]", __FILE__, __LINE__);
        return false;
    }
    if (d[1] > STI_LAST_TRACE_COMMAND) {
        host::assert_report("data_ptr[1] <= STI_LAST_TRACE_COMMAND", __FILE__, __LINE__);
        return false;
    }
    if (NeededBytes(d[1]) > length) {
        host::assert_report("command shorter than its parameters", __FILE__, __LINE__);
        return false;
    }
    const std::uint8_t c = d[1];
    switch (c) {
        case 0: Write(sti::STICR0, static_cast<std::uint16_t>(d[2] - 1)); break;
        case 1:
        case 2:
            Write(kestle::MIfMemCtlR, d[2] == 0 ? 1 : 2);
            Write(kestle::MIfStartR, Word(d, 5));
            Write(kestle::MIfEndR, Word(d, 9));
            Write(kestle::MIfMatchCtl1R, d[11] == 0 ? 1 : 2);
            Write(kestle::MIfStart1R, Word(d, 14));
            Write(kestle::MIfEnd1R, Word(d, 18));
            Write(sti::STITER0, c == 1 ? 0x8000 : 0x4000);
            break;
        case 18:
            Write(sti::STIRBSR, Word(d, 2));
            Write(CTSIMCUIMSR6, 0x80);
            Write(CTSIDSPIMCR6, 0x80);
            Write(sti::STITER1, 0x400);
            break;
        case 19: Write(sti::STITER1, 0x200); break;
        case 20:
            Write(sti::STIDBWR, Word(d, 2));
            Write(CTSIDSPIMCR6, 0x100);
            Write(sti::STITER1, 0x100);
            break;
        case 21:
            Write(sti::STITER1, 4);
            Write(CTSIDSPIMSR6, 0x80);
            Write(CTSIMCUIMCR6, 0x80);
            break;
        case 22: Write(sti::STITER1, 2); break;
        case 23:
            Write(sti::STITER1, 1);
            Write(CTSIDSPIMSR6, 0x100);
            break;
        default:
            if (c >= 4 && c <= 17) Write(sti::STITER0, static_cast<std::uint16_t>(0x2000 >> (c - 4)));
            break;  // 3 and 24..33: nothing
    }
    return true;
}

std::uint8_t hw_sti_mode_command(const std::uint8_t* d) {
    if (d[0] == STI_COMMAND_TX_MODE) {
        if (d[1] > STI_LAST_TX_MODE_COMMAND) {
            host::assert_report("data_ptr[1] <= STI_LAST_TX_MODE_COMMAND", __FILE__, __LINE__);
            return 2;
        }
        switch (d[1]) {
            case 0:
            case 2: Write(sti::STITER0, 0x100); return 0;
            case 1: Write(sti::STITER0, 1); return 0;
            default: return 2;
        }
    }
    if (d[0] == STI_COMMAND_RX_MODE) {
        if (d[1] > STI_LAST_RX_MODE_COMMAND) {
            host::assert_report("data_ptr[1] <= STI_LAST_RX_MODE_COMMAND", __FILE__, __LINE__);
            return 2;
        }
        return d[1] <= 1 ? 0 : 2;
    }
    host::assert_report("(STI_COMMAND_TX_MODE == data_ptr[0]) || (STI_COMMAND_RX_MODE == data_ptr[0])", __FILE__,
                        __LINE__);
    return 2;
}

void hw_sti_tx_release() { Write(sti::STITER0, 0x100); }

void sti_buffers_init() {
    Write(sti::STITER0, 0x300);
    Write(sti::STITER1, 0x205);
    Write(sti::STIRBSR, 0);
    Read(sti::STIURXDRR);
    Read(sti::STIUSRR);
}

void sti_interrupts_enable() {
    hw_irq_disable(STI_OTHER_IRQ_SOURCE);
    hw_irq_disable(STI_RX_IRQ_SOURCE);
    hw_irq_enable(STI_RX_IRQ_SOURCE);
}

std::uint8_t sti_data_read() { return static_cast<std::uint8_t>(Read(sti::STIURXDRR)); }
std::uint16_t sti_status_read() { return Read(sti::STIUSRR); }

void sti_reg_read_set(sti_reg_read_fn read) { g_read.store(read); }
