// The power state, the profiles, the keyguard and the screen saver on the
// booted phone: one boot through the Java host in a Java VM of its own, the
// display against golden pictures, what must run inside the phone on the
// UI task through the test's runner.
//
// The steps run in order, each from where the one before left the phone:
//   - the boot: the host heard device state 2 through the power state
//     application (object 0x88), which stands in the power panel's wait
//     state with the MTC server's on-state, its empty power panel up; the
//     registered idle screen as its golden shows it;
//   - the profiles menu, the timed profile, a profile's personal
//     settings, the keyguard, the automatic keyguard and the screen saver
//     (jvm_profiles_steps.h);
//   - last, the switch-off: a menu choice reaching the power application
//     with the power panel up sends request 3 to the MTC server; its
//     accepted answer plays tone 19 at the tone server and opens the
//     closing panel.

#include <cstdlib>
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_profiles_steps.h"
#include "menu_server.h"
#include "mtc.h"
#include "panel.h"
#include "panel_server.h"
#include "power_i_app.h"
#include "sm_runtime.h"
#include "srvms.h"
#include "srvtone_tunecontrol.h"
#include "ui_task_runner.h"

namespace jvm_profiles_test {

namespace {

namespace hp = host_probe;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 60000;

std::string Hex(const Bytes& b) {
    std::ostringstream s;
    for (std::uint8_t x : b) s << ' ' << std::hex << int{x};
    return s.str();
}

// What the power state application is, read on the UI task.
struct PowerView {
    bool ours = false;  // the object is the power state application
    std::uint8_t wait_state = 0, mtc_state = 0, panel_kind = 0, panel_state = 0;
    std::uint32_t handle = 0;
    bool in_slot_9 = false;  // the open panel's parent is the panel server's fixed slot 9
};
PowerView ReadPower() {
    auto* view = new PowerView;
    const bool ran = jvm_ui_runner::OnUiTask(
        [view] {
            const power_iApplication* a = power_iApplication_get();
            view->ours = a->base.base.cls == &power_iApplication_Class &&
                         a->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX;
            view->wait_state = a->wait_state;
            view->mtc_state = a->mtc_state;
            view->panel_kind = a->panel_kind;
            view->panel_state = a->panel_state;
            view->handle = a->base.handle;
            const auto* panel = static_cast<const Panel*>(PanelServer_look_up(a->base.handle));
            view->in_slot_9 = panel && panel->base.core.parent == PanelServer_look_up(POWER_I_PARENT_POWER);
        },
        kWaitMs);
    if (!ran) return {};  // left to the call, which may still write it
    PowerView v = *view;
    delete view;
    return v;
}
std::string Describe(const PowerView& v) {
    std::ostringstream s;
    s << "application " << (v.ours ? "registered" : "not registered") << ", wait state " << int{v.wait_state}
      << ", MTC state " << int{v.mtc_state} << ", panel " << int{v.panel_kind} << " in state "
      << int{v.panel_state} << ", handle " << v.handle << (v.in_slot_9 ? " in slot 9" : "");
    return s.str();
}

// The boot reached device state 2 (BootTest heard it before these checks)
// through the power state application: the power panel's wait state, the
// MTC server's on-state 1, the power panel open; and the registered idle
// screen as its golden shows it, which the power panel does not change.
void CheckBoot(std::ostringstream& problems) {
    hp::Listen(problems);
    const PowerView v = ReadPower();
    if (!v.ours || v.wait_state != POWER_I_WAIT_POWER_PANEL || v.mtc_state != 1 ||
        v.panel_kind != POWER_I_PANEL_POWER || v.panel_state != SM_PANEL_OPEN_REPLACEABLE || v.handle == 0 ||
        !v.in_slot_9)
        problems << "after the boot: " << Describe(v) << "\n";
    if (!jvm_profiles::ShowsRegisteredIdle(problems)) problems << "the phone never showed the registered idle screen\n";
}

// The MTC server's requests, as it receives them (on its own task).
std::mutex g_mtc_lock;
std::vector<Bytes> g_mtc;
void MtcObserver(std::uint8_t resource, const std::uint8_t* p, std::uint32_t length) {
    if (resource != POWER_I_MTC_RESOURCE) return;
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    g_mtc.emplace_back(p, p + length);
}
bool MtcGot(const Bytes& request) {
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    for (const Bytes& b : g_mtc)
        if (b == request) return true;
    return false;
}
std::string MtcSeen() {
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    std::string s;
    for (const Bytes& b : g_mtc) s += " {" + Hex(b) + " }";
    return s.empty() ? " none" : s;
}
bool ToneGot(const Bytes& request, std::size_t from) {
    const std::vector<Bytes> seen = srvtone_tunecontrol_requests();
    for (std::size_t i = from; i < seen.size(); ++i)
        if (seen[i] == request) return true;
    return false;
}

// A menu choice reaching the power application with the power panel up,
// as the menu server tells an item's owner (message 0 with the item),
// asks the MTC server for the switch-off (request 3); its accepted answer
// plays tone 19 at the tone server and opens the closing panel.
void CheckSwitchOff(std::ostringstream& problems) {
    const PowerView before = ReadPower();
    if (before.wait_state != POWER_I_WAIT_POWER_PANEL) {
        problems << "before the menu choice: " << Describe(before) << "\n";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mtc_lock);
        g_mtc.clear();
    }
    mtc_srv_observer_set(MtcObserver);
    const std::size_t tones = srvtone_tunecontrol_requests().size();
    if (!jvm_ui_runner::OnUiTask([] { menu_send_owner(POWER_I_APP_OBJECT, 0, MENU_OWNER_ACTIVATED, 0, 0, 3, 0); },
                                 kWaitMs)) {
        problems << "the menu choice did not run on the UI task\n";
        return;
    }
    if (!JvmWaitFor([] { return MtcGot({0, POWER_I_REQ_OFF, 0, 0}); }, kWaitMs))
        problems << "the MTC server got no request 3; it got" << MtcSeen() << "\n";
    const Bytes tone{0, 1, 0, 19, 8, 0, 0, 0, 0xFF, 0, 0, 50, 0, 0, 0, 0};
    if (!JvmWaitFor([&] { return ToneGot(tone, tones); }, kWaitMs)) {
        problems << "the tone server got no tone 19; it got";
        const std::vector<Bytes> seen = srvtone_tunecontrol_requests();
        for (std::size_t i = tones; i < seen.size(); ++i) problems << " {" << Hex(seen[i]) << " }";
        problems << "\n";
    }
    PowerView after;
    const bool closing = JvmWaitFor(
        [&] {
            after = ReadPower();
            return after.panel_kind == POWER_I_PANEL_CLOSING && after.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        },
        kWaitMs);
    if (!closing) problems << "no closing panel after the accepted switch-off: " << Describe(after) << "\n";
    // The server goes on to the switch-off: it asks the energy server
    // whether a charger is in (none here) and orders state 0, whose
    // indication the closing panel takes; the state-control task then ends
    // the state's groups, the power application's among them. The host's
    // shutdown after these checks ends the run as after any other.
    if (!JvmWaitFor([] { return mtc_target_state_get() == 0; }, kWaitMs))
        problems << "the MTC server did not go on to state 0 (target " << int{mtc_target_state_get()} << ")\n";
    mtc_srv_observer_set(nullptr);
    std::printf("after the switch-off: %s; the MTC server in state %d, target %d; it got%s\n",
                Describe(after).c_str(), mtc_state_get(), mtc_target_state_get(), MtcSeen().c_str());
    std::fflush(stdout);
}

void CheckAll(std::ostringstream& problems) {
    static const JvmNamedCheck kChecks[] = {
        {"boot", CheckBoot},
        {"profiles-menu", jvm_profiles::CheckProfilesMenu},
        {"timed-profile", jvm_profiles::CheckTimedProfile},
        {"personal-settings", jvm_profiles::CheckPersonalSettings},
        {"keyguard", jvm_profiles::CheckKeyguard},
        {"auto-keyguard", jvm_profiles::CheckAutoKeyguard},
        {"screen-saver", jvm_profiles::CheckScreenSaver},
        {"switch-off", CheckSwitchOff},
    };
    JvmToldChecks(problems, kChecks, "R740_PROFILES_ONLY");
}

}  // namespace

}  // namespace jvm_profiles_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("ProfilesTestRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-profilestest", "", {jvm_profiles_test::CheckAll});
}
