// The MIDI server's log read in order: the states of its entries, oldest
// first, and whether a run of states occurs in them in a given order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "midi_log.h"

namespace midi_phone {

// The states of the log's entries, oldest first.
inline std::vector<std::uint16_t> LoggedStates() {
    const MidiLogView view = midi_log_view();
    std::vector<std::uint16_t> states;
    const std::size_t n = view.ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MidiLogEntry& e = view.ring[(view.write_index + i) % n];
        if (e.key == 0 && e.state == 0 && e.word == 0) continue;  // never written
        states.push_back(e.state);
    }
    return states;
}

// Whether `wanted` occurs in `states` in that order (others between).
inline bool InOrder(const std::vector<std::uint16_t>& states, std::initializer_list<std::uint16_t> wanted) {
    auto at = states.begin();
    for (const std::uint16_t s : wanted) {
        at = std::find(at, states.end(), s);
        if (at == states.end()) return false;
        ++at;
    }
    return true;
}

inline std::string Text(const std::vector<std::uint16_t>& states) {
    std::string s;
    for (const std::uint16_t v : states) s += std::to_string(v) + " ";
    return s;
}

}  // namespace midi_phone
