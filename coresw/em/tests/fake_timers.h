// A recording stand-in for the energy management's OS timers: starts and
// stops are logged, the ticks left are set by the test, and expiries are
// delivered by the test as event codes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "em_timer.h"

struct FakeTimers {
    struct Timer {
        bool running = false;
        std::uint16_t left = 0;
    };
    static std::map<std::uint16_t, Timer>& timers() {
        static std::map<std::uint16_t, Timer> t;
        return t;
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    static void install() {
        timers().clear();
        log().clear();
        static const em_timer_ops ops = {
            [](std::uint16_t id, std::uint16_t ticks) {
                timers()[id] = {true, ticks};
                log().push_back("start " + std::to_string(id) + " " + std::to_string(ticks));
            },
            [](std::uint16_t id) -> std::uint16_t {
                Timer& t = timers()[id];
                const std::uint16_t left = t.running ? t.left : 0;
                t = {};
                log().push_back("stop " + std::to_string(id));
                return left;
            },
            [](std::uint16_t id) -> std::uint16_t { return timers()[id].left; },
            [](std::uint16_t id) { return timers()[id].running; },
        };
        em_timer_ops_set(&ops);
    }
    static void remove() { em_timer_ops_set(nullptr); }
    static bool running(std::uint16_t id) { return timers()[id].running; }
    static void left_set(std::uint16_t id, std::uint16_t left) { timers()[id].left = left; }
};
