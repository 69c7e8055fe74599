// The IrDA media module simulation's outside side: texts an outside tool
// writes to "PORT_COM_IRDA_STATE_IN" become media indications, which a
// simulation task hands to the IrDA stack's indication dispatcher.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t KAVO_MM_INTERRUPT_NUMBER = 556;
constexpr unsigned KAVO_MM_TEXT_MAX = 100;

// The indication record: four 32-bit words; the first 0, the third the
// code, the fourth 0 (the second is not set).
struct kavo_irda_indication {
    std::uint32_t words[4];
};
static_assert(sizeof(kavo_irda_indication) == 16);

extern SimHandle KavoMediaMailbox;
extern SimHandle PortComIrdaStateIn;
extern SimHandle PortComIrdaStateOut;

// Creates the mailbox, the two ports, vector 556 and the simulation task
// (once).
void kavo_media_module_init();
// The indication code of a text: the first of the known texts it contains,
// in their order; -1 for none.
int kavo_irda_indication_code(const char* text, std::uint32_t length);
void kavo_mm_simulation_interrupt(SimWord port);
void kavo_media_module_simulation_task(SimWord);
// Writes the byte, length 1, to the port.
void kavo_port_write_byte(SimHandle port, std::uint8_t byte);
// The phone's IrDA indication dispatcher, registered by the phone at
// start-up; until then indications are logged and dropped.
using kavo_irda_rpc_fn = void (*)(std::uint32_t code);
void kavo_mm_irda_rpc_set(kavo_irda_rpc_fn fn);
