/*
 * Each routine looks up the toolkit application afresh and packs what it reads into one 16-bit
 * result, so a missing application gives 0xFFFF for the states and 0 elsewhere.
 */
#include "simatk_input_routines.h"

#include "simatk_app.h"
#include "simatk_routines.h"


std::uint16_t ToolkitDialogStates(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a ? static_cast<std::uint16_t>(a->state | a->panel_state << 8) : 0xFFFF;
}

std::uint16_t ToolkitToneTicks(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a ? a->tone_ticks : 0;
}

std::uint16_t ToolkitDisplayBits(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    return a ? a->ds_bits : 0;
}

std::uint16_t ToolkitEditorText(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    if (!a || !a->text_buffer) return 0;
    std::uint16_t n = 0;
    while (n < 0xFF && a->text_buffer[n]) ++n;
    // The count stops at 255 to fit its byte; "AB" gives 0x0241.
    return static_cast<std::uint16_t>(n << 8 | (n ? a->text_buffer[0] & 0xFF : 0));
}
