// IrLAP's link state machine, IRDA_TASK's main loop.
#include "irlap.h"

#include "irlap_codec.h"

irlap_state irlap_vars{};

void irda_task() {}

void irlap_frame_dispatch(irda_frame* frame) {
    if (frame == nullptr) return;
    if (frame->kind == IRLAP_LM_FRAME || frame->kind == IRLAP_LM_SECONDARY) {
        irlap_txq_put(frame);
        return;
    }
    irlap_frame_transmit(frame);
}

void irlap_min_turnaround_set(std::uint16_t ticks) { irlap_vars.min_turnaround = ticks; }
void irlap_defaults_set() {}
