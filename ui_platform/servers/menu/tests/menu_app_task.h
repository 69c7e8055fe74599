// The application task of the menu server's running-UI tests: its objects
// keep what reaches them, it handles its mailbox until a condition holds,
// and it sends requests to the menu server and keys to the keyboard server.
// The menu server's log lines wake it (one wake-up at a time in the mailbox,
// so that it never fills).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kbd_server.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os.h"
#include "panel_server.h"
#include "tasks.h"

namespace menu_app {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kApp = 18;
constexpr SimWord kGroupDone = 1001, kLogged = 1002, kMarker = 1003;

struct Got {
    std::uint16_t object;
    Bytes payload;
};
inline std::mutex g_got_lock;
inline std::vector<Got> g_got;
inline bool g_group_done = false;
inline unsigned g_markers = 0;
inline std::atomic<bool> g_wake_pending{false};

// An object hook that keeps each message's payload with the object's id.
inline void Keep(fwt::TestObj* self, void*, std::uint8_t* p, std::uint16_t) {
    {
        std::lock_guard<std::mutex> lock(g_got_lock);
        g_got.push_back({self->cl.object, Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
}
inline std::vector<Bytes> To(std::uint16_t object) {
    std::lock_guard<std::mutex> lock(g_got_lock);
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.object == object) out.push_back(g.payload);
    return out;
}
inline void GotClear() {
    std::lock_guard<std::mutex> lock(g_got_lock);
    g_got.clear();
}

// Handles this task's messages through `loop` until `done` holds; the
// scenario's time-out bounds the wait. What was sent before the awaited
// line is in the mailbox already, so that is handled too.
inline void UntilWith(const CM_TaskLoopConfig& loop, const std::function<bool()>& done, const char* what) {
    SCOPED_TRACE(what);
    const auto one = [&loop] {
        const SimWord w = os_msg_receive();
        if (w == kGroupDone)
            g_group_done = true;
        else if (w == kLogged)
            g_wake_pending = false;
        else if (w == kMarker)
            ++g_markers;
        else
            CM_TaskLoop_Handle(loop, w);
    };
    while (!done()) one();
    while (os_msg_count_read() > 0) one();
}
// One round: the UI task runs before this task, so a marker this task
// sends itself after waking the UI task comes back once the UI task has
// handled what it had and run an update cycle.
inline void UiRound(const CM_TaskLoopConfig& loop) {
    const unsigned long cycles = PanelServer_cycle_count();
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    const unsigned target = g_markers + 1;
    os_msg_send_no_wait(kApp, kMarker);
    UntilWith(loop, [&] { return g_markers >= target; }, "the marker");
    EXPECT_GT(PanelServer_cycle_count(), cycles) << "an update cycle ran";
}
inline void Wake() {
    if (!g_wake_pending.exchange(true)) os_msg_send_no_wait(kApp, kLogged);
}
inline std::size_t Count(const std::string& line) {
    const auto log = MenuServer_log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

inline void RequestFrom(fwt::TestObj* client, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, client, m);
}
// The highlighted entry by query 0x0F from `client` (whose id is `id`).
inline std::uint16_t HighlightedBy(fwt::TestObj* client, std::uint16_t id, const CM_TaskLoopConfig& loop) {
    const std::size_t before = To(id).size();
    RequestFrom(client, {0x33, 0x0F, 0, 0});
    UntilWith(loop, [&] { return To(id).size() > before; }, "the 0x10 reply");
    const Bytes r = To(id).back();
    return r.size() == 4 && r[1] == 0x10 ? static_cast<std::uint16_t>(r[2] | r[3] << 8) : 0xFFFF;
}

// A key pressed and released.
inline void Press(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
}

}  // namespace menu_app
