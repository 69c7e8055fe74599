#include "simulation.h"

#include <utility>

#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "host/fatal.h"

std::atomic<std::uint16_t> kavo_register_access_flag{0};
std::atomic<std::uint16_t> kavo_fiq_pending{0};
std::atomic<std::uint16_t> kavo_irq_pending{0};

namespace {

AsicBlock* table = simulation_block_table.data();
std::size_t table_rows = simulation_block_count;

std::uintptr_t address_of(const AsicCell* cell) { return reinterpret_cast<std::uintptr_t>(cell); }

// The row whose register range holds the address, or null.
const AsicBlock* block_of(const AsicCell* address) {
    const std::uintptr_t a = address_of(address);
    std::size_t low = 0;
    std::size_t high = table_rows;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const AsicBlock& row = table[mid];
        if (a < address_of(row.first)) {
            high = mid;
        } else if (a > address_of(row.last)) {
            low = mid + 1;
        } else {
            return &row;
        }
    }
    return nullptr;
}

void run_entry(const AsicRegisterHandler* handlers, std::size_t entry, std::uint32_t type, AsicCell* address,
               std::uint32_t* value) {
    if (!handlers) return;
    AsicRegisterHandler h = handlers[entry];
    if (!h) h = handlers[ASIC_ENTRY_DEFAULT];
    if (h) h(type, address, value);
}

}  // namespace

void simulation_block_table_sort() {
    // Few rows, sorted once: a bubble sort over whole rows.
    for (std::size_t pass = 0; pass + 1 < table_rows; ++pass) {
        for (std::size_t i = 0; i + 1 < table_rows - pass; ++i) {
            if (address_of(table[i].first) > address_of(table[i + 1].first)) std::swap(table[i], table[i + 1]);
        }
    }
}

void simulation_block_table_use(AsicBlock* rows, std::size_t count) {
    if (rows) {
        table = rows;
        table_rows = count;
    } else {
        table = simulation_block_table.data();
        table_rows = simulation_block_count;
    }
}

void kavo_register_access_begin() { kavo_register_access_flag.store(1); }

void kavo_register_access_end() {
    kavo_register_access_flag.store(0);
    // Nothing pending is the rule: a plain load keeps that path free of
    // locked instructions. A flag set after the load is taken back by the
    // interrupt side, which tests the access flag again after setting it.
    if (kavo_fiq_pending.load() && kavo_fiq_pending.exchange(0)) kavo_interrupt_raise(FIQInterruptHandle, 1);
    if (kavo_irq_pending.load() && kavo_irq_pending.exchange(0)) kavo_interrupt_raise(IRQInterruptHandle, 1);
}

std::uint16_t simulation_access(std::uint32_t type, AsicCell* address, std::uint32_t value) {
    switch (type) {
        case ASIC_INIT:
        case ASIC_RESET:
        case ASIC_SHUTDOWN:
            for (std::size_t i = 0; i < table_rows; ++i) {
                const AsicBlock& row = table[i];
                if (row.behaviour && row.behaviour[type]) row.behaviour[type](type, nullptr, &value);
                if (row.trace && row.trace[type]) row.trace[type](type, nullptr, &value);
            }
            break;
        case ASIC_WRITE:
        case ASIC_READ: {
            const AsicBlock* row = block_of(address);
            if (!row) {
                // No block holds the address: a read gives 0, a write changes nothing.
                if (type == ASIC_READ) value = 0;
                break;
            }
            const std::size_t entry =
                ASIC_ENTRY_FIRST_REGISTER + static_cast<std::size_t>(address_of(address) - address_of(row->first)) /
                                                sizeof(AsicCell);
            kavo_register_access_begin();
            run_entry(row->behaviour, entry, type, address, &value);
            run_entry(row->trace, entry, type, address, &value);
            kavo_register_access_end();
            break;
        }
        default: HOST_CHECK(0); break;
    }
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

void simulation_reg_write16(AsicCell* address, std::uint16_t value) { simulation_access(ASIC_WRITE, address, value); }

std::uint16_t simulation_reg_read16(AsicCell* address) { return simulation_access(ASIC_READ, address, 0); }

void simulation_reg_and16(AsicCell* address, std::uint16_t operand) {
    const std::uint16_t v = simulation_reg_read16(address);
    simulation_reg_write16(address, static_cast<std::uint16_t>(v & operand));
}

void simulation_reg_or16(AsicCell* address, std::uint16_t operand) {
    const std::uint16_t v = simulation_reg_read16(address);
    simulation_reg_write16(address, static_cast<std::uint16_t>(v | operand));
}

void simulation_reg_xor16(AsicCell* address, std::uint16_t operand) {
    const std::uint16_t v = simulation_reg_read16(address);
    simulation_reg_write16(address, static_cast<std::uint16_t>(v ^ operand));
}

void simulation_reg_write32(AsicCell* low, std::uint32_t value) {
    simulation_reg_write16(low, static_cast<std::uint16_t>(value & 0xFFFFu));
    simulation_reg_write16(low + 1, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t simulation_reg_read32(AsicCell* low, std::uint32_t* out) {
    std::uint32_t first;
    std::uint32_t second;
    do {
        first = simulation_reg_read16(low) | (static_cast<std::uint32_t>(simulation_reg_read16(low + 1)) << 16);
        second = simulation_reg_read16(low) | (static_cast<std::uint32_t>(simulation_reg_read16(low + 1)) << 16);
    } while (first != second);
    if (out) *out = second;
    return second;
}
