// The running-phone fixture of the SIM toolkit application's tests: a UI
// task with the panel server (the common dialogs' harness), the real
// toolkit server on resource 0x5A (or a recorder in its place), recorders
// in the places of the menu server, the SIM card server and the network
// server, and the application started; the helpers that bring card
// messages in and read what the recorders got.
#pragma once

#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "service_recorder.h"
#include "pmm_test_folder.h"
#include "simatk_app.h"
#include "simatk_globals.h"
#include "simatk_server.h"
#include "srv_atk.h"
#include "text.h"
#include "user_setting.h"
#include "ui_services.h"
#include "ui_types.h"
#include "zn.h"

namespace simatk_test {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kSim, kNetwork, kToolkit };
inline constexpr std::uint16_t kSimObject = 0x32;

inline std::uint16_t ObjectOf(std::uint8_t resource) { return static_cast<std::uint16_t>(zn_name_query(resource) & 0x3FF); }

inline ujx2_simatkApplication* App() {
    simatkApplication* s = simatkApplication_get();
    return s ? &s->base : nullptr;
}

// The phone's objects: the recorders, the toolkit server (or a recorder in
// its place) and the application, started.
inline void Make(bool real_server = true, int setting27 = -1) {
    InUi([real_server, setting27] {
        pmm_test_folder_anew();
        pmm_init();
        if (setting27 >= 0) {
            ASSERT_EQ(user_setting_set(1), 0);
            ASSERT_EQ(user_setting_field_set(27, 0, 0, static_cast<std::uint8_t>(setting27)), 0);
        }
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        routes[ObjectOf(MENU_SERVER_RESOURCE)] = routes[kSimObject] = routes[ObjectOf(0x0A)] = here;
        routes[SIMATK_SRV_OBJECT] = routes[SIMATK_APP_OBJECT] = here;
        rec::UseRoutes();
        rec::SetHooks(nullptr, nullptr);
        rec::Register(kMenu, ObjectOf(MENU_SERVER_RESOURCE), MENU_SERVER_RESOURCE);
        rec::Register(kSim, kSimObject, 9);
        rec::Register(kNetwork, ObjectOf(0x0A), 0x0A);
        if (real_server) {
            class_serv_simatk* s = simatk_server_create(SIMATK_SRV_OBJECT);
            ASSERT_NE(s, nullptr);
            ooc_send0(s, CL_START);
            ooc_send0(s, CL_ACTIVATION_COMPLETE);
        } else {
            rec::Register(kToolkit, SIMATK_SRV_OBJECT, ZN_SIM_ATK);
        }
        rec::Clear();
        simatkApplication_create(SIMATK_APP_OBJECT);
        ooc_send0(simatkApplication_get(), CL_START);
    });
}

inline std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// A message of the SIM card server to resource 0x5A (a consultation, the
// end of the session).
inline void FromCard(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendToResource(ZN_SIM_ATK, rec::Object(kSim), Msg(b)); });
}
// A message of `slot`'s server to the application.
inline void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, SIMATK_APP_OBJECT, b); });
}

// The messages a recorder got with message id `id`.
inline std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}

inline bool WaitState(std::uint8_t state) {
    return SettleUntil([state] { return App() && App()->state == state; });
}

// A command finished: state 1 with its 1-tick timer run.
inline bool WaitCommandDone() {
    return SettleUntil([] { return App() && App()->state == SIMATK_ST_COMMAND_DONE && App()->timer_tag == 0; });
}

// A DISPLAY TEXT answered and finished: the session may end. Of normal
// priority with the display not free (no display status bits), it is
// answered at once (0x20, screen busy) without a panel.
inline void ACommandDone(std::uint8_t tid = 0x60) {
    FromCard({tid, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    ASSERT_TRUE(WaitCommandDone());
}

// The application registered and idle, the first session end not yet.
inline void Registered() {
    Make();
    ASSERT_TRUE(WaitState(SIMATK_ST_IDLE));
}

// Whether every note that reached the note service so far comes on a panel
// that shows it (a label and a timer; the record's text goes to the label)
// with a record whose count covers its words (3: the count, the text
// attribute, the text).
inline bool NotesShowTheirText() {
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* panel = ooc_as<const PANEL_DEFINITION>(m.a1);
        const auto* record = ooc_as<const AttrWord>(m.a2);
        if (!panel || !panel->children || !panel->map || !record || (record[0] & 0xFFFF) != 3) return false;
    }
    return true;
}

}  // namespace simatk_test
