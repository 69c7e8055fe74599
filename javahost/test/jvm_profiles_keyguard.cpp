// The keyguard and the automatic keyguard on the booted phone.
//
// The keyguard: from the idle screen the menu soft key and then '*' lock
// the keypad; the idle screen shows the keypad-locked indicator (golden);
// keys while locked only bring the hint: no menu opens, the keypad stays
// locked; the menu soft key and then '*' unlock it, the registered idle
// screen back.
//
// The automatic keyguard: switched on with a delay of 00:10 through the
// keyguard's own settings access on the UI task (the stored records, then
// the settings-restored event that has it read them again); the end key
// on the idle screen, the user's activity, starts the delay's count
// (2000 ticks), which is read and ended from the UI task by its expiry
// event, and the keypad locks. Unlocked by keys and switched off again, so
// that no automatic lock comes during the later steps of this boot.
#include "jvm_profiles_steps.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cm_timer.h"
#include "host_probe.h"
#include "indicator_app.h"
#include "jvm_driver.h"
#include "keyguard_app.h"
#include "menu_server.h"
#include "ooc.h"
#include "pmm_defrec.h"
#include "SettingsRecordSets.h"
#include "sm_runtime.h"
#include "ui_task_runner.h"

namespace jvm_profiles {

namespace {

namespace hp = host_probe;

constexpr int kWaitMs = 60000;

// The keyguard as the UI task holds it.
struct KgView {
    bool read = false;
    std::uint8_t state = 0, panel_state = 0, timer_owner = 0, auto_on = 0, auto_allowed = 0;
    std::uint16_t auto_ticks = 0;
    std::uint32_t remaining = 0;
    unsigned indicator = 0;
    bool menu_open = false;
};

KgView ReadKg() {
    return ReadOnUi<KgView>(kWaitMs, [](KgView& v) {
        const keyguardApplication* a = keyguardApplication_get();
        v.state = a->state;
        v.panel_state = a->panel_state;
        v.timer_owner = a->timer_owner;
        v.auto_on = a->auto_on;
        v.auto_allowed = a->auto_allowed;
        v.auto_ticks = a->auto_ticks;
        v.remaining = a->timer_owner ? CM_Timer_Remaining(a->timer) : 0;
        v.indicator = IndicatorApp_entries(KEYGUARD_INDICATOR);
        v.menu_open = MenuServer_open();
        v.read = true;
    });
}

std::string Describe(const KgView& v) {
    if (!v.read) return "the keyguard could not be read on the UI task";
    return "keyguard state " + std::to_string(v.state) + ", panel state " + std::to_string(v.panel_state) +
           ", timer of " + std::to_string(v.timer_owner) + " with " + std::to_string(v.remaining) +
           " ticks left, automatic " + std::to_string(v.auto_on) + " (allowed " + std::to_string(v.auto_allowed) +
           ", " + std::to_string(v.auto_ticks) + " ticks), indicator entries " + std::to_string(v.indicator) +
           (v.menu_open ? ", a menu open" : ", no menu open");
}

// Waits (bounded) for the keyguard to come to what `done` tells; false with
// the last view in `problems` otherwise.
template <typename Done>
bool KgUntil(std::ostringstream& problems, const char* what, Done done, KgView* last = nullptr) {
    return ViewUntil(problems, what, kWaitMs, ReadKg, [](const KgView& v) { return Describe(v); }, done, last);
}

bool Unlocked(const KgView& v) {
    return v.state == KG_ARMED && v.indicator == 0 && !v.menu_open && v.panel_state == SM_PANEL_OPEN_REPLACEABLE;
}
bool Locked(const KgView& v) {
    return v.state == KG_LOCKED && v.indicator > 0 && !v.menu_open && v.panel_state == SM_PANEL_OPEN_REPLACEABLE;
}

bool RegisteredIdle(std::ostringstream& problems, const char* when) {
    if (ShowsRegisteredIdle(problems)) return true;
    problems << when << ": the phone did not show the registered idle screen\n";
    return false;
}

// The menu soft key and then '*' within the unlock window.
bool UnlockByKeys(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!KgUntil(problems, "the menu soft key while locked opened no unlock window",
                 [](const KgView& v) { return v.state == KG_UNLOCK_WINDOW && !v.menu_open; }))
        return false;
    hp::Press(hp::kKeyStar);
    return KgUntil(problems, "'*' in the unlock window did not unlock the keypad", Unlocked);
}

// The automatic keyguard's stored settings written through the keyguard's
// own settings access and read again by it (the settings-restored event).
bool SetAuto(std::ostringstream& problems, std::uint8_t on, const char (&delay)[5]) {
    auto status = std::make_shared<int>(-1);
    std::uint8_t auto_byte = on;
    std::uint8_t delay_bytes[4] = {std::uint8_t(delay[0]), std::uint8_t(delay[1]), std::uint8_t(delay[2]),
                                   std::uint8_t(delay[3])};
    const bool ran = jvm_ui_runner::OnUiTask(
        [status, auto_byte, delay_bytes]() mutable {
            pmm_defrec_request a{KEYGUARD_SETTINGS_ITEM + KEYGUARD_RECORD_AUTO, 0, 1, -1, &auto_byte};
            pmm_defrec_request d{KEYGUARD_SETTINGS_ITEM + KEYGUARD_RECORD_DELAY, 0, KEYGUARD_DELAY_BYTES, -1,
                                 delay_bytes};
            *status = keyguard_settings_access(PMM_DEFREC_KIND_WRITE, &a) |
                      keyguard_settings_access(PMM_DEFREC_KIND_WRITE, &d);
            ooc_send(keyguardApplication_get(), KEYGUARD_EV_RESTORED, 0, 0, 0);
        },
        kWaitMs);
    if (!ran || *status != 0) {
        problems << "the automatic keyguard's settings were not written (status " << *status << ")\n";
        return false;
    }
    return true;
}

// After a step that stopped early: the keypad unlocked by keys and the
// automatic keyguard off, for the steps that follow in this boot.
void LeaveUnlocked(std::ostringstream& problems) {
    const KgView v = ReadKg();
    if (!v.read) return;
    if (v.auto_on) SetAuto(problems, 0, "0100");
    if (v.state == KG_ARMED) return;
    std::ostringstream ignored;
    if (KgUntil(ignored, "", [](const KgView& w) { return w.state == KG_LOCKED || w.state == KG_ARMED; }) &&
        ReadKg().state == KG_LOCKED)
        UnlockByKeys(problems);
}

void Keyguard(std::ostringstream& problems) {
    if (!KgUntil(problems, "before the keyguard: not unlocked on the idle screen", Unlocked)) return;
    // The menu soft key opens the main menu; '*' there locks the keypad.
    hp::Press(hp::kKeyLeftSoft);
    if (!JvmWaitFor([] { return ReadKg().menu_open; }, kWaitMs)) {
        problems << "the menu soft key opened no menu\n";
        return;
    }
    hp::Press(hp::kKeyStar);
    if (!KgUntil(problems, "the menu shortcut '*' did not lock the keypad", Locked)) return;
    const std::string golden = Env("R740_PROFILES_KEYGUARD_GOLDEN_DIR");
    if (!hp::DisplayShows(problems, golden, "profiles_keyguard_locked.png"))
        problems << "the locked keypad's idle screen is not as its golden shows it\n";

    // Keys while locked: the hint, no menu, the keypad still locked.
    for (int key : {hp::KeyDigit(5), hp::kKeyRightSoft, hp::kKeyDown}) {
        hp::Press(key);
        const std::string what = "key " + std::to_string(key) + " while locked brought no hint";
        if (!KgUntil(problems, what.c_str(),
                     [](const KgView& v) { return v.state == KG_HINT && !v.menu_open && v.indicator > 0; }))
            return;
        const std::string back = "after key " + std::to_string(key) + " the keypad did not stay locked";
        if (!KgUntil(problems, back.c_str(), Locked)) return;
    }
    if (!hp::DisplayShows(problems, golden, "profiles_keyguard_locked.png"))
        problems << "after the keys the locked keypad's idle screen is not as its golden shows it\n";

    // The menu soft key and then '*' unlock it.
    if (!UnlockByKeys(problems)) return;
    RegisteredIdle(problems, "after unlocking");
}

void AutoKeyguard(std::ostringstream& problems) {
    if (!KgUntil(problems, "before the automatic keyguard: not unlocked on the idle screen", Unlocked)) return;
    if (!SetAuto(problems, 1, "0010")) return;
    if (!KgUntil(problems, "the automatic keyguard did not take its stored delay",
                 [](const KgView& v) { return v.state == KG_ARMED && v.auto_on == 1 && v.auto_ticks == 2000; }))
        return;
    // The end key on the idle screen is the user's activity: the count
    // starts again with the new delay.
    hp::Press(hp::kKeyEnd);
    KgView armed;
    if (!KgUntil(problems, "the end key did not start the automatic delay",
                 [](const KgView& v) {
                     return v.state == KG_ARMED && v.auto_allowed == 1 && v.timer_owner == KG_ARMED &&
                            v.remaining > 0 && v.remaining <= 2000;
                 },
                 &armed))
        return;
    std::printf("the automatic delay armed: %s\n", Describe(armed).c_str());
    std::fflush(stdout);

    // The delay's run ended from the UI task by its expiry event.
    const bool ended = jvm_ui_runner::OnUiTask(
        [] {
            keyguardApplication* a = keyguardApplication_get();
            if (a->timer_owner != KG_ARMED) return;
            CM_Timer_Stop(a->timer);
            ooc_send(a, CM_TIMER_EXPIRY, a->timer, 1, 0);
        },
        kWaitMs);
    if (!ended) {
        problems << "the delay's expiry did not run on the UI task\n";
        return;
    }
    const bool locked = KgUntil(problems, "the automatic keyguard did not lock at the delay's end", Locked);
    if (locked && !hp::DisplayShows(problems, Env("R740_PROFILES_KEYGUARD_GOLDEN_DIR"), "profiles_keyguard_locked.png"))
        problems << "the automatically locked keypad's idle screen is not as its golden shows it\n";
    if (locked) UnlockByKeys(problems);

    // Off again with the default delay, for the steps that follow.
    if (!SetAuto(problems, 0, "0100")) return;
    KgUntil(problems, "the automatic keyguard did not go off",
            [](const KgView& v) { return Unlocked(v) && v.auto_on == 0; });
    RegisteredIdle(problems, "after the automatic keyguard");
}

}  // namespace

void CheckKeyguard(std::ostringstream& problems) {
    std::ostringstream mine;
    Keyguard(mine);
    if (!mine.str().empty()) LeaveUnlocked(mine);
    problems << mine.str();
}

void CheckAutoKeyguard(std::ostringstream& problems) {
    std::ostringstream mine;
    AutoKeyguard(mine);
    if (!mine.str().empty()) LeaveUnlocked(mine);
    problems << mine.str();
}

}  // namespace jvm_profiles
