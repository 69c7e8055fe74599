// A recording stand-in world for terminal control: group operations, timers,
// link sends, resets and power-offs become lines of one log, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cm_group.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "os_mem.h"

namespace mtc_fake {

using Bytes = std::vector<std::uint8_t>;

struct World {
    std::vector<std::string> log;
    std::map<std::uint16_t, int> activate;  // activation result by group (default 0)
    std::set<std::uint16_t> no_handle;      // groups whose creation gives none
    CM_Group groups[CM_GROUP_COUNT] = {};
    std::vector<Bytes> sent;  // link messages, header first
    std::uint16_t server = 0x0028;
    // Start-up records.
    std::uint8_t mode = 1, boot_mode = 1, restore = 0, restore_state = 0, battery = 1;
    bool first = true;
    unsigned power_offs = 0, retry_clears = 0;
};
inline World* w = nullptr;

inline void Log(const std::string& line) { w->log.push_back(line); }
inline std::string N(unsigned v) { return std::to_string(v); }

inline CM_Group* Create(std::uint16_t id) {
    Log("create " + N(id));
    if (w->no_handle.count(id)) return nullptr;
    return &w->groups[id];
}
inline std::uint16_t IdOf(CM_Group* g) { return static_cast<std::uint16_t>(g - w->groups); }
inline int Activate(CM_Group* g) {
    auto it = w->activate.find(IdOf(g));
    return it == w->activate.end() ? 0 : it->second;
}
inline int Deactivate(CM_Group* g) {
    Log("stop " + N(IdOf(g)));
    return 0;
}
inline int Delete(CM_Group*) { return 0; }
inline void Failure(CM_Group*, std::uint16_t* object, std::uint32_t* reason) {
    *object = 0x1234;
    *reason = 0x55;
}
inline void TimerStart(std::uint16_t id, std::uint16_t ticks) {
    if (id != MTC_WATCHDOG_TIMER) Log("timer " + N(id) + " " + N(ticks));
}
inline void TimerStop(std::uint16_t) {}
inline std::uint8_t LinkSend(std::uint8_t* h) {
    w->sent.emplace_back(h, h + zn_size(h));
    Log("send " + N(zn_msg_id(h)) + " " + N(h[KMF_HEADER_SIZE + 2]));
    os_block_dealloc(h);
    return 0;
}
inline void Reset(std::uint8_t reason) { Log("reset " + N(reason)); }
inline void Flush() { Log("flush"); }
inline void Heap() { Log("heap"); }
inline void KeepAlive(std::uint8_t arg) {
    if (arg != 3) Log("keep " + N(arg));
}
inline void WatchdogOff() { Log("watchdog off"); }
inline void Dsp() { Log("dsp"); }
inline void IdBackup() { Log("id backup"); }
inline void FlagsStore(std::uint8_t flags) { Log("flags " + N(flags)); }
inline void DeepSleep() { Log("sleep"); }
inline std::uint16_t Server() { return w->server; }

inline const MtcCtrlPorts kCtrlPorts = {Create,   Activate,  Deactivate, Delete, Failure,    TimerStart,
                                        TimerStop, LinkSend, Reset,      Flush,  Heap,       KeepAlive,
                                        WatchdogOff, Dsp,    IdBackup,   FlagsStore, DeepSleep, Server};

inline const MtcSystem kSystem = {
    [] { return w->mode; },
    [] { return w->first; },
    [] {
        w->first = false;
    },
    [] { return w->boot_mode; },
    [] { return w->restore; },
    [](std::uint8_t on) {
        w->restore = on;
        if (!on) w->restore_state = 0;
    },
    [] { return w->restore_state; },
    [](std::uint8_t st) { w->restore_state = st; },
    [] { Log("off next start"); },
    [] { ++w->retry_clears; },
    [](std::uint8_t arg) { Log("power off " + N(arg)); },
    [] { return w->battery; },
    nullptr,
    [] { Log("hook power off"); },
    [] { Log("hook power up"); },
    [] { Log("hook enter 0"); },
    [] { Log("hook enter 4"); },
    [] { Log("hook leave 4"); },
    [] { Log("hook enter 5"); },
    [] { Log("hook leave 5"); },
    [] { Log("hook enter 8"); },
    [](std::uint8_t v) { Log("hook setting " + N(v)); },
};

// Installs the world; the task's data start from a power-up.
class Fixture : public ::testing::Test {
protected:
    World world;
    static void SetUpTestSuite() {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
    void SetUp() override {
        w = &world;
        mtc_ctrl_reset();
        mtc_ctrl_ports_set(&kCtrlPorts);
        mtc_system_use(&kSystem);
    }
    void TearDown() override {
        mtc_ctrl_reset();
        mtc_ctrl_ports_set(nullptr);
        mtc_system_use(nullptr);
        w = nullptr;
    }
    // The log lines that begin with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : world.log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    void Order(std::uint8_t id, std::uint8_t state) {
        mtc_ctrl_handle(reinterpret_cast<SimWord>(mtc_order_block_new(id, state)));
    }
    void Timer(std::uint16_t id) { mtc_ctrl_handle(192 + id); }
    // Phone memory blocks in use.
    static std::uint32_t LiveBlocks() {
        std::uint32_t n = 0;
        for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
        return n + os_heap_statistics_get().allocations;
    }
    // Starts the phone into `mode` and clears the log.
    void Boot(std::uint8_t mode) {
        world.mode = mode;
        mtc_ctrl_handle(177);
        world.log.clear();
        world.sent.clear();
    }
};

inline std::vector<std::string> Starts(const std::vector<std::uint16_t>& ids) {
    std::vector<std::string> out;
    for (auto id : ids) out.push_back("create " + N(id));
    return out;
}
inline std::vector<std::string> Stops(std::vector<std::uint16_t> ids) {
    std::vector<std::string> out;
    for (auto id : ids) out.push_back("stop " + N(id));
    return out;
}

}  // namespace mtc_fake
