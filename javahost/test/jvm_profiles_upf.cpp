// The profiles menu and the timed profile on the booted phone: keys from the
// host, the display against goldens, the application's state, the profile
// server's active profile and the time server's clock set from a test
// object, all read or sent on the UI task.
#include "jvm_profiles_steps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "ooc.h"
#include "panel_app.h"
#include "panel_server.h"
#include "srvms.h"
#include "ui_task_runner.h"
#include "upf_app.h"
#include "UPfServer.h"

namespace jvm_profiles {

namespace {

namespace hp = host_probe;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 60000;
constexpr std::uint16_t kSettingsEntry = 0x0893, kProfilesMenu = 857;

std::string GoldenDir() {
    const char* v = std::getenv("R740_PROFILES_UPF_GOLDEN_DIR");
    return v ? v : "";
}

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// What the profiles application and the profile server hold, read on the
// UI task.
struct UpfView {
    bool ran = false;
    std::uint8_t state = 0, active = 0, mode = 0, previous = 0, panel_request = 0, slot_shown = 0, silent_shown = 0;
    std::uint8_t server_active = 0;
    std::uint16_t menu = 0, row = 0;
    bool entry_up = false;  // the time entry's panel open
    std::uint8_t entry[5] = {};
};
UpfView Read() {
    auto* view = new UpfView;
    const bool ran = jvm_ui_runner::OnUiTask(
        [view] {
            const upfApplication* a = upfApplication_get();
            view->state = a->state;
            view->active = a->active;
            view->mode = a->mode;
            view->previous = a->previous;
            view->panel_request = a->panel_request;
            view->slot_shown = a->slot_shown;
            view->silent_shown = a->silent_shown;
            const auto* entry = static_cast<const PanelApp*>(a->time_entry);
            view->entry_up = entry && entry->handle && PanelServer_look_up(entry->handle);
            std::memcpy(view->entry, a->entry, sizeof view->entry);
            view->server_active = upf_server_standin_active();
            const MENU_ELEMENT* current = MenuServer_current();
            if (MenuServer_open() && current) {
                view->menu = menu_id(current);
                if (current->children) view->row = menu_child_id_at(current, MenuServer_focused_index());
            }
            view->ran = true;
        },
        kWaitMs);
    if (!ran) return {};  // left to the call, which may still write it
    UpfView v = *view;
    delete view;
    return v;
}
std::string Told(const UpfView& v) {
    std::ostringstream s;
    s << "profiles state " << int{v.state} << ", active " << int{v.active} << " (server " << int{v.server_active}
      << "), mode " << int{v.mode} << ", previous " << int{v.previous} << ", panel " << int{v.panel_request}
      << ", slot " << int{v.slot_shown} << ", silent " << int{v.silent_shown} << ", menu " << v.menu << " row "
      << v.row << (v.entry_up ? ", time entry up" : "") << ", entry " << int{v.entry[0]} << ":" << int{v.entry[1]}
      << " status " << int{v.entry[4]};
    return s.str();
}

// The highlight moved by the down key to `row` of the shown menu.
bool MenuTo(std::uint16_t row) {
    for (int i = 0; i < 24; ++i) {
        const std::uint16_t was = Read().row;
        if (was == row) return true;
        hp::Press(hp::kKeyDown);
        WaitFor([was] { return Read().row != was; });
    }
    return Read().row == row;
}

// From the idle screen: the main menu, Settings, the profiles menu entered
// on its first row (profile 1).
bool OpenProfiles(std::ostringstream& problems) {
    if (Read().menu != 0) {
        problems << "not on the idle screen (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Read().menu != 0; }) || !MenuTo(kSettingsEntry)) {
        problems << "Settings not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Read().menu == kSettingsEntry; }) || !MenuTo(kProfilesMenu)) {
        problems << "the profiles row not reached in Settings (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.menu == kProfilesMenu;
        })) {
        problems << "the profiles menu did not open (" << Told(Read()) << ")\n";
        return false;
    }
    return true;
}

// In the profiles menu: profile `p`'s submenu entered and its row `item`
// (activate or timed) chosen.
bool ChooseOf(std::ostringstream& problems, std::uint8_t p, std::uint16_t item) {
    const std::uint16_t submenu = static_cast<std::uint16_t>(UPF_ITEM_PROFILE_BASE + p);
    if (!MenuTo(submenu)) {
        problems << "profile " << int{p} << "'s row not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([submenu] { return Read().menu == submenu; }) || !MenuTo(item)) {
        problems << "row " << item << " of profile " << int{p} << " not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

// The activation's note over, the application back in the background, the
// menu closed by the end key: the idle screen.
bool BackToIdle(std::ostringstream& problems, const char* what) {
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.state == 14 && v.panel_request == 3;
        })) {
        problems << what << ": the application did not return to its background (" << Told(Read()) << ")\n";
        return false;
    }
    for (int i = 0; i < 4 && Read().menu != 0; ++i) {
        hp::Press(hp::kKeyEnd);
        WaitFor([] { return Read().menu == 0; });
    }
    if (Read().menu == 0) return true;
    problems << what << ": the end key did not close the menu (" << Told(Read()) << ")\n";
    return false;
}

// Profile `p` activated through the profiles menu, back on the idle screen.
bool ActivateFromMenu(std::ostringstream& problems, std::uint8_t p, const char* golden_menu) {
    if (!OpenProfiles(problems)) return false;
    if (golden_menu && !hp::DisplayShows(problems, GoldenDir(), golden_menu))
        problems << "the profiles menu is not as its golden shows it\n";
    if (!ChooseOf(problems, p, static_cast<std::uint16_t>(UPF_ITEM_ACTIVATE_BASE + p))) return false;
    if (!WaitFor([p] {
            const UpfView v = Read();
            return v.active == p && v.server_active == p;
        })) {
        problems << "profile " << int{p} << " not activated (" << Told(Read()) << ")\n";
        return false;
    }
    return BackToIdle(problems, "after the activation");
}


}  // namespace

// The profiles menu (golden) reached by keys through Settings; "Silent"
// activated from it: the profile server holds profile 2, the idle screen
// shows the silent icon and the name (golden). Profile 1 activated again
// at the end.
void CheckProfilesMenu(std::ostringstream& problems) {
    if (!ActivateFromMenu(problems, 2, "upf_profiles_menu.png")) return;
    const UpfView v = Read();
    if (v.active != 2 || v.server_active != 2 || v.mode != UPF_MODE_NORMAL || v.silent_shown == 0)
        problems << "after Silent: " << Told(v) << "\n";
    if (!hp::DisplayShows(problems, GoldenDir(), "upf_idle_silent.png"))
        problems << "the idle screen does not show the silent profile as its golden does\n";
    if (!ActivateFromMenu(problems, 1, nullptr)) return;
    const UpfView n = Read();
    if (n.active != 1 || n.server_active != 1) problems << "after Normal again: " << Told(n) << "\n";
}

// A timed profile: the clock at 10:00 in the 24-hour format, Outdoor timed until 15:00 by the
// time entry; the clock set to 15:30 through the time server's set request
// ends it and profile 1 returns; its note run out, the registered idle
// screen again.
void CheckTimedProfile(std::ostringstream& problems) {
    if (!ClockFormat24(problems) || !SetClock(problems, 2003, 5, 17, 10, 0)) return;
    if (!OpenProfiles(problems) || !ChooseOf(problems, 4, static_cast<std::uint16_t>(UPF_ITEM_TIMED_BASE + 4)))
        return;
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.state == 38 && v.entry_up;
        })) {
        problems << "no time entry for the timed profile (" << Told(Read()) << ")\n";
        return;
    }
    for (int d : {1, 5, 0, 0}) hp::Press(hp::KeyDigit(d));
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.mode == UPF_MODE_TIMED && v.active == 4 && v.server_active == 4;
        })) {
        problems << "Outdoor not timed (" << Told(Read()) << ")\n";
        return;
    }
    if (!BackToIdle(problems, "after the timed activation")) return;
    const UpfView t = Read();
    if (t.previous != 1 || t.slot_shown != 2) problems << "the timed profile: " << Told(t) << "\n";
    if (!SetClock(problems, 2003, 5, 17, 15, 30)) return;
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.mode == UPF_MODE_NORMAL && v.active == 1 && v.server_active == 1 && v.state == 14;
        }))
        problems << "the timed profile did not end with the clock past its expiry (" << Told(Read()) << ")\n";
    const UpfView e = Read();
    if (e.slot_shown != 1) problems << "after the end: " << Told(e) << "\n";
    // The note of the ended profile runs out by itself; then the idle screen
    // is the registered one again.
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.state == 14 && v.panel_request == 3;
        }))
        problems << "the ended profile's note did not run out (" << Told(Read()) << ")\n";
    if (!ShowsRegisteredIdle(problems))
        problems << "the idle screen is not the registered one after the timed profile ended\n";
}

}  // namespace jvm_profiles
