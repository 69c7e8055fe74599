#include "KeyboardServerIrq.h"

#include <mutex>

#include "ctsi.h"
#include "hw_irq.h"
#include "simulation.h"
#include "uif.h"

namespace {
std::mutex scan_lock;
KbdServerScan last_scan{};
}  // namespace

void kbd_server_irq_install(int slot) {
    hw_irq_handler_register(slot, kbd_server_irq_handler, KBD_SERVER_IRQ_SOURCE);
    hw_irq_enable(KBD_SERVER_IRQ_SOURCE);
}

void kbd_server_irq_handler() {
    KbdServerScan scan{};
    for (unsigned column = 0; column < 5; ++column) {
        simulation_reg_write16(UIFP0DR, static_cast<std::uint16_t>(~(1u << column)));
        scan.rows[column] = simulation_reg_read16(UIFP1DR);
    }
    simulation_reg_write16(CTSIIIDR3, CTSI_IIDR3_KEYBOARD);
    scan.status_after = simulation_reg_read16(UIFP0ISR);
    std::lock_guard<std::mutex> lock(scan_lock);
    scan.runs = last_scan.runs + 1;
    last_scan = scan;
}

KbdServerScan kbd_server_irq_last() {
    std::lock_guard<std::mutex> lock(scan_lock);
    return last_scan;
}
