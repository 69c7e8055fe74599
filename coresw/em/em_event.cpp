#include "em_event.h"

#include <atomic>

#include "em_adc.h"
#include "em_align.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_monitor.h"
#include "em_psm.h"

namespace {
std::atomic<em_event_poster> poster{nullptr};
}

void em_event_post(std::uint16_t code) {
    if (em_event_poster p = poster.load()) p(code, false);
}
void em_event_post_static(std::uint16_t code) {
    if (em_event_poster p = poster.load()) p(code, true);
}
void em_event_poster_set(em_event_poster p) { poster.store(p); }

bool em_event_dispatch(std::uint16_t code) {
    return em_charging_event(code) || em_charger_event(code) || em_monitor_event(code) || em_psm_event(code) ||
           em_vbat_tx_event(code) || em_align_event(code) || em_temperature_event(code);
}
