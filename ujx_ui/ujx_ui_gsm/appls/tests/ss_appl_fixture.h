// The supplementary services application's tests on a running UI task (the
// common dialogs' harness): recorders in the places of the menu server, the
// SIM server and the settings store, made once per phone; the application
// made by its start-table function and started; the messages of the
// servers' places to it and what the recorders got. Each test file adds
// the places it needs more (the SS server's, a client of resource 6) and
// the start-up answers it gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ss_appl.h"

namespace ss_appl_fixture {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// The recorders' slots: the menu server, the SIM server, the settings
// store, a client of resource 6, the SS server's place and a second
// recorder on resource 6 registered by a test itself.
enum Slot { kMenu, kSim, kStore, kClient, kSs, kServer };
// The settings store's resource is the harness's stand-in's fixed name
// (object 0x41, in the driving task): the recorder takes the object's
// place in the UI task.
constexpr std::uint16_t kSimObject = 0x32, kStoreObject = 0x41;

inline SsAppl* App() { return ss_appl_get(); }

// In the UI task: whether this phone has the recorders already.
inline bool RecordersMade() { return CM_ComMgr_Record(rec::Object(kMenu)) != nullptr; }

// In the UI task, once per phone: the data folder anew and the recorders
// of the menu server, the SIM server and the settings store, the
// application's object routed to the UI task.
inline void Recorders() {
    if (RecordersMade()) return;
    pmm_test_folder_anew();
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kSimObject] = routes[kStoreObject] = routes[SS_APPL_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, SS_APPL_RES_MENU), 0);
    ASSERT_NE(rec::Register(kSim, kSimObject, SS_APPL_RES_SIM), 0);
    ASSERT_NE(rec::Register(kStore, kStoreObject, 0), 0);
}

// In the UI task: `object` routed to the UI task too.
inline void RouteHere(std::uint16_t object) {
    rec::Routes()[object] = static_cast<std::uint8_t>(os_running_task_get());
    rec::UseRoutes();
}

// In the UI task: the recorders cleared, the application made and
// started (its first read asked).
inline void Start() {
    if (testing::Test::HasFatalFailure()) return;
    rec::Clear();
    ss_appl_ujx2Application_create(SS_APPL_OBJECT);
    ASSERT_NE(ss_appl_get(), nullptr);
    ooc_send0(ss_appl_get(), CL_START);
}

inline void Finish() {
    InUi([] { ss_appl_destroy(); });
}

// A message of `slot`'s server to the application.
inline void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, SS_APPL_OBJECT, b); });
}
inline void FromStore(const Bytes& b) { ToApp(kStore, SS_APPL_RES_STORE, b); }
inline void FromSim(const Bytes& b) { ToApp(kSim, SS_APPL_RES_SIM, b); }
inline void FromMenu(const Bytes& b) { ToApp(kMenu, SS_APPL_RES_MENU, b); }
inline void FromSs(const Bytes& b) { ToApp(kSs, SS_APPL_RES_SS, b); }
// Menu item `item` chosen, as the menu server tells its owner.
inline void Select(std::uint16_t item) {
    FromMenu({0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1, 0});
}

// The messages a recorder got with message id `id`.
inline std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
inline Bytes Last(Slot slot, std::uint8_t id) {
    const std::vector<Bytes> all = Got(slot, id);
    return all.empty() ? Bytes{} : all.back();
}

}  // namespace ss_appl_fixture
