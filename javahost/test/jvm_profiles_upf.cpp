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
#include "jvm_confq.h"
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
// (activate, the personal settings or timed) chosen.
bool ChooseOf(std::ostringstream& problems, std::uint8_t p, std::uint16_t item) {
    const std::uint16_t submenu = static_cast<std::uint16_t>(UPF_ITEM_PROFILE_BASE + p);
    if (!MenuTo(submenu)) {
        problems << "profile " << int{p} << "'s row not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    // Entered, the submenu has the application read the profile's settings;
    // a choice counts once it is back in menu idle.
    if (!WaitFor([submenu] {
            const UpfView v = Read();
            return v.menu == submenu && v.state == 11;
        }) ||
        !MenuTo(item)) {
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

// A setting of a profile as the profile server holds it, read on the UI
// task; empty when the read did not run.
Bytes SettingOf(std::uint8_t profile, std::uint8_t setting) {
    auto* value = new Bytes;
    const bool ran = jvm_ui_runner::OnUiTask(
        [value, profile, setting] { *value = upf_server_standin_profile_setting(profile, setting); }, kWaitMs);
    if (!ran) return {};  // left to the call, which may still write it
    Bytes v = *value;
    delete value;
    return v;
}

// In the shown settings list: `row` chosen, its choices entered, `choice`
// chosen; the profile server then holds `value` for setting `setting` of
// profile `p`, and the application is back in menu idle after its note.
bool ChooseSetting(std::ostringstream& problems, std::uint8_t p, std::uint16_t row, std::uint16_t choice,
                   std::uint8_t setting, std::uint8_t value) {
    if (!MenuTo(row)) {
        problems << "row " << row << " not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([row] { return Read().menu == row; }) || !MenuTo(choice)) {
        problems << "choice " << choice << " of row " << row << " not reached (" << Told(Read()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([p, setting, value] { return SettingOf(p, setting) == Bytes{value}; })) {
        problems << "setting " << int{setting} << " of profile " << int{p} << " not stored as " << int{value} << " ("
                 << Told(Read()) << ")\n";
        return false;
    }
    if (!WaitFor([] { return Read().state == 11; })) {
        problems << "the application did not return to menu idle after the note (" << Told(Read()) << ")\n";
        return false;
    }
    return true;
}

std::string Ascii(const std::u16string& t) { return std::string(t.begin(), t.end()); }

// Back (the right soft key) until `menu` is shown.
bool BackTo(std::uint16_t menu) {
    for (int i = 0; i < 3 && Read().menu != menu; ++i) {
        hp::Press(hp::kKeyRightSoft);
        WaitFor([menu] { return Read().menu == menu; });
    }
    return Read().menu == menu;
}

// In the personal settings of profile `p`, whose calls alert for all
// callers: the callers alerted for entered, the first caller group marked
// and all callers unmarked; Back asks whether to save the changes, and its
// key B stores group 1 alone (mask 1).
void CheckAlertFor(std::ostringstream& problems, std::uint8_t p) {
    constexpr std::uint16_t kAlertFor = 539, kAllCallers = 540, kFirstGroup = 541;
    if (SettingOf(p, 8) != Bytes{0xFF}) {
        problems << "profile " << int{p} << " does not alert for all callers before the change\n";
        return;
    }
    if (!MenuTo(kAlertFor)) {
        problems << "the alert-for row not reached (" << Told(Read()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.menu == kAlertFor && v.state == 21;
        })) {
        problems << "the caller groups did not open for editing (" << Told(Read()) << ")\n";
        return;
    }
    for (std::uint16_t row : {kFirstGroup, kAllCallers}) {
        if (!MenuTo(row)) {
            problems << "row " << row << " of the caller groups not reached (" << Told(Read()) << ")\n";
            return;
        }
        hp::Press(hp::kKeyLeftSoft);
    }
    const int started = jvm_confq::Started();
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([started] { return jvm_confq::Started() > started && jvm_confq::Showing(); })) {
        problems << "no question whether to save the caller groups (" << Told(Read()) << ")\n";
        return;
    }
    const jvm_confq::Shown q = jvm_confq::OnDisplay();
    if (q.prompt != u"Save the changes?")
        problems << "the save question shows \"" << Ascii(q.prompt) << "\"\n";
    hp::Press(hp::kKeyRightSoft);  // key B, the question's answer 1
    if (!WaitFor([p] { return SettingOf(p, 8) == Bytes{1}; })) {
        problems << "the first caller group alone not stored (" << Told(Read()) << ")\n";
        return;
    }
    if (!WaitFor([] { return Read().state == 11; }))
        problems << "the application did not return to menu idle after the note (" << Told(Read()) << ")\n";
}

// UCS-2 in the phone's byte order, with the terminator, as the profile
// server keeps a name.
Bytes NameBytes(const char16_t* name) {
    Bytes b;
    for (const char16_t* c = name;; ++c) {
        b.push_back(static_cast<std::uint8_t>(*c));
        b.push_back(static_cast<std::uint8_t>(*c >> 8));
        if (!*c) break;
    }
    return b;
}

// In the personal settings of profile `p`: the name's row chosen opens the
// name editor, "Jam" typed (one press each of 5, 2 and 6, so that no
// multi-tap timing counts) shows as its golden does, OK: the profile
// server stores the name and the application is back in menu idle.
void CheckRename(std::ostringstream& problems, std::uint8_t p) {
    if (!MenuTo(UPF_ITEM_NAME)) {
        problems << "the name's row not reached (" << Told(Read()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            const UpfView v = Read();
            return v.state == 16 && v.panel_request == 3;
        })) {
        problems << "the name editor did not open (" << Told(Read()) << ")\n";
        return;
    }
    for (int d : {5, 2, 6}) hp::Press(hp::KeyDigit(d));
    if (!hp::DisplayShows(problems, GoldenDir(), "upf_rename_typed.png"))
        problems << "the name editor is not as its golden shows it\n";
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([p] { return SettingOf(p, 12) == NameBytes(u"Jam"); })) {
        problems << "the new name not stored for profile " << int{p} << " (" << Told(Read()) << ")\n";
        return;
    }
    if (!WaitFor([] { return Read().state == 11; }))
        problems << "the application did not return to menu idle after the name's note (" << Told(Read()) << ")\n";
}

}  // namespace

// Outdoor's personal settings reached by keys through its submenu: the
// list with each setting's stored value (golden); its ringing type changed
// to "Ring once" there: the profile server stores 2, the list shows the
// new value (golden); "Ascending" chosen again; the callers alerted for
// changed to the first caller group (CheckAlertFor); Outdoor renamed "Jam"
// (CheckRename); then the end key closes the menus.
void CheckPersonalSettings(std::ostringstream& problems) {
    constexpr std::uint8_t kOutdoor = 4;
    constexpr std::uint16_t kRingingType = 546, kAscending = 548, kRingOnce = 549;
    if (!OpenProfiles(problems) || !ChooseOf(problems, kOutdoor, UPF_ITEM_SUBMENU_TITLE)) return;
    if (!WaitFor([] { return Read().menu == UPF_ITEM_SUBMENU_TITLE; })) {
        problems << "the personal settings did not open (" << Told(Read()) << ")\n";
        return;
    }
    if (!hp::DisplayShows(problems, GoldenDir(), "upf_personal_outdoor.png"))
        problems << "Outdoor's personal settings are not as their golden shows them\n";
    if (!ChooseSetting(problems, kOutdoor, kRingingType, kRingOnce, 2, 2)) return;
    if (!BackTo(UPF_ITEM_SUBMENU_TITLE) || !MenuTo(kRingingType) || !hp::DisplayShows(problems, GoldenDir(), "upf_personal_ring_once.png"))
        problems << "the ringing type's row does not show the new value as its golden does\n";
    if (!ChooseSetting(problems, kOutdoor, kRingingType, kAscending, 2, 1)) return;
    if (!BackTo(UPF_ITEM_SUBMENU_TITLE)) {
        problems << "Back did not return to the personal settings (" << Told(Read()) << ")\n";
        return;
    }
    CheckAlertFor(problems, kOutdoor);
    if (!BackTo(UPF_ITEM_SUBMENU_TITLE))
        problems << "Back did not return to the personal settings after the caller groups (" << Told(Read()) << ")\n";
    else
        CheckRename(problems, kOutdoor);
    for (int i = 0; i < 6 && Read().menu != 0; ++i) {
        hp::Press(hp::kKeyEnd);
        WaitFor([] { return Read().menu == 0; });
    }
    if (Read().menu != 0) problems << "the end key did not close the menus (" << Told(Read()) << ")\n";
}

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
