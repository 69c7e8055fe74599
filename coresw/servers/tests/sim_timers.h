// The framework timers of a server under test on simulated ticks: the due
// tick of each running timer by its user byte, run in tick order.
#pragma once

#include <cstdint>
#include <map>

// Runs the timers due by `until` in tick order (the earlier user byte first
// on the same tick), each through `fire` with `now` at its tick; `now` ends
// at `until`. A timer that `fire` starts again runs again when due by then.
template <typename Tick, typename Fire>
void sim_timers_run(Tick& now, std::map<std::uint8_t, Tick>& due, Tick until, Fire fire) {
    for (;;) {
        auto next = due.end();
        for (auto it = due.begin(); it != due.end(); ++it)
            if (it->second <= until && (next == due.end() || it->second < next->second)) next = it;
        if (next == due.end()) break;
        const std::uint8_t user = next->first;
        now = next->second;
        due.erase(next);
        fire(user);
    }
    now = until;
}
