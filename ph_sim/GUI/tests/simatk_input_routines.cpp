#include "simatk_input_routines.h"

#include "simatk_app.h"

namespace {

const ujx2_simatkApplication* App() {
    simatkApplication* s = simatkApplication_get();
    return s ? &s->base : nullptr;
}

}  // namespace

std::uint16_t ToolkitDialogStates(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = App();
    return a ? static_cast<std::uint16_t>(a->state | a->panel_state << 8) : 0xFFFF;
}

std::uint16_t ToolkitToneTicks(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = App();
    return a ? a->tone_ticks : 0;
}

std::uint16_t ToolkitDisplayBits(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = App();
    return a ? a->ds_bits : 0;
}
