// Trace table of the UIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "uif.h"

namespace {

constexpr auto kNames = asic_name_table<UIF_SLOTS>(kUifRegisters);

void uif_trace(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    kavo_register_trace(type, kavo_uif_register_name(address), value);
}

constexpr AsicRegisterHandler trace_of(const AsicRegisterInfo&) { return uif_trace; }

}  // namespace

constexpr std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + UIF_SLOTS> kavo_uif_table =
    asic_handler_table<UIF_SLOTS>(kUifRegisters, asic_broadcast_empty<ASIC_INIT>, asic_broadcast_empty<ASIC_RESET>,
                                  asic_broadcast_empty<ASIC_SHUTDOWN>, asic_default_handler, trace_of);

const char* kavo_uif_register_name(const AsicCell* address) {
    const std::ptrdiff_t slot = asic_slot_of(uif_register(0), UIF_SLOTS, address);
    return slot < 0 ? nullptr : kNames[static_cast<std::size_t>(slot)];
}
