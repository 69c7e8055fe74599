// The security applications on a running UI task (the common dialogs'
// harness) with the real security server over the real SIM server on the
// emulator's test card: the SIM tasks run as on the phone (sim_card_phone.h:
// the link layer and the upper layer on the simulated card, the SIM server
// with its services in SIM_SERVER_TASK), all in the one process of the run.
// The test sets the card's codes and attempts on the simcard::Card before
// the run. In the UI task: recorders in the menu server's, the tone server's
// and terminal control's places (terminal control reports the start-up
// complete, which lets the SIM server send its indications), the server and
// the applications made by the test once the SIM server is there. Every
// wait is for an event of the phone, bounded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "dialog_harness.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "os_cpu.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sec_msg.h"
#include "security_server.h"
#include "sim_card_phone.h"
#include "sim_server_place.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator.h"
#include "sim_start.h"
#include "srv_two_tasks.h"
#include "tasks.h"

namespace sec_card {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// The recorders' slots (beside sec_apps_fixture's 0 to 3).
enum Slot { kMenu = 4, kTone = 5, kMtc = 6 };
constexpr std::uint16_t kMtcObject = 0x28;
constexpr std::uint8_t kMtcResource = 0x15;
// To SIM_SERVER_TASK: the start (0xC012) of the SIM server.
constexpr SimWord kGo = 1000;

// ---- SIM_SERVER_TASK's place ----

// The SIM server's manager (object fwt::kCmX), holding the server and its
// services.
inline srv_tasks::Pair<8>& Managers() {
    static srv_tasks::Pair<8> pair;
    return pair;
}

// The SIM server created by the phone's create function with its services;
// started at kGo.
inline void SimServerPlace() { simcard::run_sim_server_place(Managers().server.loop, kGo); }

// ---- The run ----

// The run's bound and the bound of each wait for the card, as the SIM
// toolkit's phone scenarios have them: each card exchange is a round of
// several of the simulation's threads, each hand-over waiting for the host's
// scheduler on a loaded host (those scenarios' card work, seconds alone, took
// over a minute with twice the cores' load beside the suite). A wait that
// fails ends inside the run and says where.
constexpr std::uint32_t kRunMs = 240000;
constexpr std::int64_t kCardWaitUs = 120'000'000;

inline simcard::Phone*& ThePhone() {
    static simcard::Phone* phone = nullptr;
    return phone;
}

// Runs `scenario` in the dialog harness's driving task on a phone that
// also holds the SIM tasks on `card`; `after`, when given, once the run
// passed, in the test's process, with the card's folder (function key 8's
// files, the card as the run left it when the scenario saved it).
inline void Run(const simcard::Card& card, void (*scenario)(), void (*after)(const simcard::Phone&) = nullptr) {
    simcard::alphabet_load();
    simcard::Phone phone(card);
    phone.server(SimServerPlace);
    ThePhone() = &phone;
    dialog_test::Run(scenario, [](kt::Tables& t) { ThePhone()->add_to(t); }, kRunMs);
    ThePhone() = nullptr;
    if (after && !::testing::Test::HasFailure()) after(phone);
}

// A card with CHV1 enabled or not, the test card's codes (1234, 5678,
// 12345678, 87654321).
inline simcard::Card TestCard(bool chv1_enabled) {
    simcard::Card c = simcard::test_card();
    c.chv1_enabled = chv1_enabled;
    return c;
}

// Waits for `done`, the UI task idle between looks and a kernel tick of
// the phone's time each time: the card's exchanges run on the simulation's
// threads beside the phone, whose clock runs only while it is idle. Bounded
// by kCardWaitUs of the host's time.
inline bool CardUntil(const std::function<bool()>& done) {
    const std::int64_t end = kt::now_us() + kCardWaitUs;
    for (;;) {
        if (done()) return true;
        if (kt::now_us() > end) return done();
        Tick();
        Settle();
    }
}

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}

// The phone up to the SIM server's start: in the UI task a fresh data
// folder for the permanent records, the recorders (the menu server's and
// the tone server's unless the test registers its own, in `make`),
// terminal control's, the routes of `apps` (here) and of the SIM server
// (its task); the SIM tasks resumed; once the SIM server is there, `make`
// in the UI task (the security server and the applications), terminal
// control's start-up complete, and the SIM server started: it reads the
// card.
inline void PhoneUp(std::initializer_list<std::uint16_t> apps, void (*make)(), bool menu_and_tone = true) {
    static std::vector<std::uint16_t> s_apps;
    static bool s_menu_and_tone = true;
    s_apps.assign(apps);
    s_menu_and_tone = menu_and_tone;
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        std::uint8_t* routes = rec::Routes();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : s_apps) routes[o] = here;
        routes[MENU_SERVER_OBJECT] = routes[kMtcObject] = here;
        routes[fwt::kCmX] = routes[SIM_SRV_OBJECT] = SIM_SERVER_TASK;
        rec::UseRoutes();
        if (s_menu_and_tone) {
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
            ASSERT_NE(rec::Register(kTone, SRVTONE_OBJECT, SRVTONE_RESOURCE), 0);
        }
        ASSERT_NE(rec::Register(kMtc, kMtcObject, kMtcResource), 0);
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    simcard::start();
    ASSERT_TRUE(CardUntil([] { return InUiValue([] { return sim_srv_server() != nullptr; }); }))
        << "the SIM server was not made";
    static void (*s_make)() = nullptr;
    s_make = make;
    InUi([] {
        s_make();
        CM_ComMgr_UpdateSubscriptions();
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t complete[4] = {0, 0xC0, 0, 4};
        std::memcpy(m, complete, sizeof complete);
        CM_ComMgr_SendInd(rec::Object(kMtc), m);
    });
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
}

// The card's code `index` (SIM_CHV1, SIM_CHV2, SIM_UNBLOCK_CHV1 or
// SIM_UNBLOCK_CHV2 of the card simulator):
// its attempts left and its value, as the card holds them.
struct CardCode {
    unsigned attempts;
    std::string value;
};
inline CardCode CodeOnCard(unsigned index) {
    return InUiValue([index] {
        const SimSecretCode& c = sim_card().codes[index];
        CardCode out{static_cast<unsigned>(c.status & 0x0F), {}};
        for (std::uint8_t b : c.value)
            if (b != 0xFF) out.value.push_back(static_cast<char>(b));
        return out;
    });
}

// The card's PIN request: CHV1 enabled.
inline bool PinRequestOnCard() {
    return InUiValue([] { return (sim_card().file_characteristics & SIM_CHV1_DISABLED) == 0; });
}

// Until the SIM server has reported the card to the security server (its
// PIN request, or its data read).
inline bool CardReported() {
    return CardUntil([] {
        return InUiValue([] { return security_server_instance()->sim_state == SEC_SIM_STATE_REPORTED; });
    });
}

// The PIN verified through the security server once the card has asked for
// it, as the code query has it verified at power-on (terminal control's
// recorder asks; the server's answer awaited).
inline void PinVerified(const char* pin) {
    static std::string s_pin;
    s_pin = pin;
    ASSERT_TRUE(CardReported()) << "the card's PIN request";
    InUi([] {
        Bytes req(3 + 2 * SEC_CODE_FIELD, 0);
        req[0] = 1;
        req[1] = SEC_CODE_VERIFY_REQ;
        req[2] = SEC_CODE_PIN;
        std::memcpy(req.data() + 3, s_pin.data(), s_pin.size());
        rec::SendFrom(rec::Object(kMtc), ZN_SECURITY, ZN_OBJ_SECURITY_SERV, req);
    });
    const auto answered = [] {
        return InUiValue([] {
            for (const rec::Message& m : rec::Messages(kMtc))
                if (m.payload.size() >= 2 && m.payload[1] == SEC_CODE_VERIFY_DONE_RESP) return true;
            return false;
        });
    };
    ASSERT_TRUE(CardUntil(answered)) << "the PIN taken by the card";
}

}  // namespace sec_card
