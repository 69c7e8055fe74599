/*
 * Drives the real interface through its own stop, start and reader-list calls, with card access
 * that does nothing but tag requests, so each state is reached without card traffic.
 */
#include "wim_core_state.h"

#include "wimi_wm.h"
#include "wimi_wm_sl.h"

namespace wcs {

namespace {

constexpr std::uint32_t kRequest = 200;
void Started(std::uint32_t, std::uint8_t) {}
std::uint8_t Tag(const WimiSlContext* context) { return static_cast<std::uint8_t>(wimi_request_id_of(context)); }
void Send(std::uint8_t, std::uint8_t, std::uint16_t, const std::uint8_t*) {}
void Readers(std::uint8_t) {}
void Power(std::uint8_t) {}
const WimiSlCardAccess kAccess = {Tag, Send, Readers, Power, Power};

}  // namespace

void state_set(std::uint8_t state) {
    wimi_stop(nullptr, nullptr);
    if (state == WIMI_STATE_STOPPED) return;
    // The caller's card access is put back at the end; the stopped case returns before the swap,
    // so it leaves the table alone.
    const WimiSlCardAccess* kept = wimi_sl_card_access();
    wimi_sl_card_access_set(&kAccess);
    wimi_start(Started, kRequest);
    if (state != WIMI_STATE_STARTING)
        wimi_readers_answer(kRequest, state == WIMI_STATE_READY ? 0 : 20, 0, nullptr);
    wimi_sl_card_access_set(kept);
}

void reset() {
    wimi_stop(nullptr, nullptr);
    wimi_callbacks_set(nullptr);
    wimi_sl_card_access_set(nullptr);
}

}  // namespace wcs
