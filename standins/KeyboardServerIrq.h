// Stand-in for the keyboard server's handler of the keyboard interrupt
// (IRQ source 1037): it scans the matrix column by column, keeps the row
// masks and acknowledges the interrupt. Installed by tests, not by the boot.
#pragma once

#include <cstdint>

constexpr int KBD_SERVER_IRQ_SOURCE = 1037;

// Registers the handler in an IRQ priority slot and unmasks the source.
void kbd_server_irq_install(int slot);
void kbd_server_irq_handler();

// What the last run of the handler saw.
struct KbdServerScan {
    unsigned runs;
    std::uint16_t rows[5];       // UIFP1DR after driving each column
    std::uint16_t status_after;  // UIFP0ISR after the acknowledgement
};
KbdServerScan kbd_server_irq_last();
