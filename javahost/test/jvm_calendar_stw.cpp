// The stopwatch on the booted phone: lap timing from Organiser > Stopwatch
// with its marks taken at readings the test's clock gives (1.234 s, then
// 61.005 s across the 2^32 ms wrap), the laps newest first; the end key
// while it runs leaves its indicator on the idle screen; re-entered and
// continued, stopped and saved as "Run" typed on the keypad: the saved
// names list.
#include "jvm_calendar_steps.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "host_probe.h"
#include "indicator_app.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "opt_app.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm_defrec.h"
#include "query_deleg.h"
#include "stw_app.h"
#include "stw_results.h"
#include "text.h"

namespace jvm_calendar {

namespace {

using jvm_sms::MenuChoose;
using jvm_sms::MenuRow;
using jvm_sms::OnUi;
using jvm_sms::WaitFor;
namespace hp = host_probe;

// The stopwatch's clock while the step runs.
std::atomic<std::uint32_t> g_now{0};
std::uint32_t Now() { return g_now.load(); }

struct Stw {
    bool running = false;
    std::uint8_t state = 0, requested = 0, count = 0, list_kind = 0, note_kind = 0, indicator = 0;
    std::int32_t status = 0, softkey = 0;
    bool display_up = false, query_up = false;
};

Stw StwNow() {
    Stw n;
    OnUi([&] {
        stwApplication* r = stw_current();
        if (!r) return;
        n.running = true;
        n.state = r->g.state;
        n.requested = r->requested;
        n.count = r->count;
        n.list_kind = r->list_kind;
        n.note_kind = r->note_kind;
        n.indicator = r->indicator_on;
        n.status = r->status;
        n.softkey = r->softkey;
        n.display_up = r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(r);
        n.query_up = r->g.state == STW_W_NAME_QUERY && PanelUp(r->query);
    });
    return n;
}

std::string Told(const Stw& n) {
    if (!n.running) return "no stopwatch";
    char b[220];
    std::snprintf(b, sizeof b,
                  "stopwatch wait state %d, panel %d%s, status %d, %d times, left soft key %d, list %d, note %d, "
                  "indicator %d%s; menu row %u",
                  n.state, n.requested, n.display_up ? " up" : "", n.status, n.count, n.softkey, n.list_kind,
                  n.note_kind, n.indicator, n.query_up ? ", name query up" : "", MenuRow());
    return b;
}

bool StwUntil(std::ostringstream& problems, const char* what, const std::function<bool(const Stw&)>& done) {
    return StateUntil<Stw>(problems, what, StwNow, Told, done);
}

bool Display(const Stw& n, std::uint8_t panel) { return n.requested == panel && n.display_up; }

// An item of one of the stopwatch's lists chosen by keys.
bool Choose(std::ostringstream& problems, std::uint16_t text) {
    return ChooseOption(problems, [] {
        stwApplication* r = stw_current();
        return r ? r->options : nullptr;
    }, text, 0, [] { return Told(StwNow()); });
}

// From the idle screen: Organiser > Stopwatch, its main list up.
bool Enter(std::ostringstream& problems) {
    if (!OrganiserOpen(problems)) return false;
    if (!MenuChoose(STW_MENU_ITEM)) {
        problems << "no stopwatch in the Organiser (row " << MenuRow() << ")\n";
        return false;
    }
    return StwUntil(problems, "the stopwatch showed no main list",
                    [](const Stw& n) { return n.state == STW_W_LIST && n.list_kind == STW_LIST_MAIN; });
}

// A mark by the left soft key at the reading `at`: `count` times kept.
bool Mark(std::ostringstream& problems, std::uint32_t at, std::uint8_t count) {
    g_now = at;
    hp::Press(hp::kKeyLeftSoft);
    const std::string what = "mark " + std::to_string(count) + " not taken";
    return StwUntil(problems, what.c_str(), [count](const Stw& n) { return n.count == count; });
}

// The names of the saved results as the permanent memory holds them.
std::vector<std::u16string> SavedNames() {
    std::vector<std::u16string> out;
    OnUi([&] {
        std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
        if (pmm_defrec_read(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), image.data()) != 0)
            return;
        for (unsigned k = 0; k < stw_record_count(image.data()); ++k) {
            StwEntry e{};
            if (!stw_record_entry(image.data(), k, &e)) break;
            ucs2_char name[21] = {};
            stw_record_name(image.data(), e, name, 21);
            out.push_back(U(name));
        }
    });
    return out;
}

}  // namespace

void CheckStopwatch(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    const std::uint32_t start = 0xFFFFFFFFu - 30000u;
    g_now = start;
    OnUi([] { stw_clock_set(Now); });
    struct Restore {
        ~Restore() {
            OnUi([] { stw_clock_set(nullptr); });
        }
    } restore;

    // Lap timing: started, a lap of 1.234 s, one of 61.005 s past 2^32 ms.
    if (!Enter(problems) || !Choose(problems, STW_TXT_LAP_TIMING)) return;
    if (!StwUntil(problems, "lap timing showed no display",
                  [](const Stw& n) { return Display(n, STW_PANEL_STOPPED) && n.softkey == STW_KEY_START; }))
        return;
    hp::Press(hp::kKeyLeftSoft);
    if (!StwUntil(problems, "the left soft key did not start the timing",
                  [](const Stw& n) { return n.status == STW_LAP_RUNNING && n.display_up; }))
        return;
    if (!Mark(problems, start + 1234, 1) || !Mark(problems, start + 1234 + 61005, 2)) return;
    Shows(problems, "stw_laps.png");

    // The end key while it runs: the idle screen with its indicator.
    hp::Press(hp::kKeyEnd);
    if (!StwUntil(problems, "the end key did not leave the stopwatch running in the background",
                  [](const Stw& n) { return n.state == STW_W_BACKGROUND && n.indicator; }) ||
        !WaitFor([] { return MenuRow() == 0; })) {
        problems << "the end key did not lead to the idle screen (row " << MenuRow() << ")\n";
        return;
    }
    // The indicator service holds the stopwatch's indicator for the bar.
    if (!WaitFor([] {
            bool held = false;
            OnUi([&] { held = IndicatorApp_top_value(STW_INDICATOR_ID) != 0; });
            return held;
        }))
        problems << "the indicator service holds no stopwatch indicator\n";
    Shows(problems, "stw_indicator.png");

    // Back in, continued, stopped half a second later: the final lap.
    if (!Enter(problems) || !Choose(problems, STW_TXT_CONTINUE)) return;
    if (!StwUntil(problems, "continue showed no running display",
                  [](const Stw& n) { return Display(n, STW_PANEL_RUNNING) && !n.indicator; }))
        return;
    g_now = start + 1234 + 61005 + 500;
    hp::Press(hp::kKeyRightSoft);
    if (!StwUntil(problems, "the right soft key did not stop the timing", [](const Stw& n) {
            return n.status == STW_STOPPED && n.count == 3 && n.display_up;
        }))
        return;

    // Saved as "Run": R (7 three times), u (8 twice), n (6 twice).
    hp::Press(hp::kKeyLeftSoft);
    if (!Choose(problems, STW_TXT_SAVE)) return;
    if (!StwUntil(problems, "save showed no name query", [](const Stw& n) { return n.query_up; })) return;
    const char* keys[] = {"777", "88", "66"};
    for (const char* group : keys)
        for (const char* k = group; *k; ++k) hp::Press(hp::KeyDigit(*k - '0'));
    hp::Press(hp::kKeyLeftSoft);
    const bool held = jvm_notes::Hold(jvm_sms::kWaitMs, [] {
        stwApplication* r = stw_current();
        return r && r->g.state == STW_W_NOTE && r->note_kind == STW_NOTE_SAVED;
    });
    if (!held) {
        problems << "no saved note (" << Told(StwNow()) << ")\n";
        return;
    }
    if (!jvm_notes::RunOut(jvm_sms::kWaitMs) ||
        !StwUntil(problems, "no stopped display after the saved note",
                  [](const Stw& n) { return Display(n, STW_PANEL_STOPPED); }))
        return;
    const std::vector<std::u16string> names = SavedNames();
    if (names != std::vector<std::u16string>{u"Run"}) {
        problems << "the saved results are named";
        for (const auto& s : names) problems << " \"" << Narrow(s) << "\"";
        problems << ", not \"Run\"\n";
    }

    // The saved names from the main list.
    hp::Press(hp::kKeyRightSoft);
    if (!StwUntil(problems, "back from the display showed no main list",
                  [](const Stw& n) { return n.state == STW_W_LIST && n.list_kind == STW_LIST_MAIN; }) ||
        !Choose(problems, STW_TXT_SAVED_RESULTS) ||
        !StwUntil(problems, "saved results showed no list of names",
                  [](const Stw& n) { return n.state == STW_W_LIST && n.list_kind == STW_LIST_VIEW; }))
        return;
    Shows(problems, "stw_saved.png");

    // Out to the idle screen.
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return MenuRow() == 0; }))
        problems << "the end key did not lead to the idle screen (" << Told(StwNow()) << ")\n";
}

}  // namespace jvm_calendar
