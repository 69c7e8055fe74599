// The infrared side of the booted phone: one boot through the Java host in
// a Java VM of its own, on fresh folders and without the window. On the
// registered idle screen a key sequence's match (0x0E66) reaches the IrDA
// control application as the idle editor sends it; its start request goes
// to the real media module in IRDA_ZN_TASK through the link layer's media
// control (resource 0xD7 of this device, as the link layer's clients send
// it), which opens the stack and answers; the note of the start shows. The
// link status comes from the simulation's infrared state port as a tester
// writes it ("ZN_MEDIA_IND_CONNECTED", "..._CONNECTING", "..._DISCONNECTED"):
// the media module indicates status 1, 0 and 4 to its subscribers, and the
// idle screen shows the steady infrared indicator, its blinking form, and
// no indicator after the media reset. The display against golden pictures.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "host_probe.h"
#include "indicator_app.h"
#include "irctrlapp.h"
#include "irda_mm.h"
#include "kavo_mm_simulation.h"
#include "SimOS.h"
#include "zn.h"
#include "jvm_driver.h"
#include "jvm_notes.h"
#include "keyseq_msgs.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "text.h"
#include "ui_task_runner.h"

namespace {

constexpr int kWaitMs = 60000;
using Bytes = std::vector<std::uint8_t>;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
bool Shows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, Env("R740_IRDA_GOLDEN_DIR"), name);
}
bool ShowsIdle(std::ostringstream& problems) {
    const std::string path = Env("R740_IRDA_IDLE");
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        problems << "no idle screen golden named\n";
        return false;
    }
    return host_probe::DisplayShows(problems, path.substr(0, slash), path.c_str() + slash + 1);
}

// Runs `call` on the UI task, which has then handled what was sent to it
// before (the task rests between the runner's calls).
bool OnUi(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// ---- The start request's road ----


// The link layer's media control request 0x03 for the media: the bytes the
// application gives, sent as the link layer's clients send them.
struct AppView {
    bool made = false;
    std::uint8_t state = 0xFF;
    std::uint16_t status = 0;
    const void* note = nullptr;
};
AppView App() {
    auto v = std::make_shared<AppView>();
    OnUi([v] {
        if (irctrlappApplication* a = irctrlappApplication_get()) {
            v->made = true;
            v->state = a->state;
            v->status = a->status;
            v->note = reinterpret_cast<const void*>(a->note.text);
        }
    });
    return *v;
}
std::string Told(const AppView& v) {
    std::ostringstream s;
    s << "application " << (v.made ? "made" : "not made") << ", state " << int{v.state} << ", status " << v.status;
    return s.str();
}
int NoteId(const AppView& v) {
    return v.note ? static_cast<int>(static_cast<const ucs2_char*>(v.note) - TEXT_ID(0)) : -1;
}
OocWord IndicatorValue() {
    auto v = std::make_shared<OocWord>(0);
    OnUi([v] { *v = IndicatorApp_top_value(IRCTRL_INDICATOR_ID); });
    return *v;
}

// The simulation's infrared state indication as an outside tool gives it:
// a text on its state port (1 connected, 0 connecting, 4 disconnected),
// which the simulation hands to the media module's hook.
void StatePort(const char* text) {
    HWOutput(PortComIrdaStateIn, static_cast<std::uint32_t>(std::strlen(text)), text);
}

// ---- Checks ----

// The registered idle screen; the application started (its accessory
// server answered).
void CheckReady(std::ostringstream& problems) {
    host_probe::Listen(problems);
    if (!ShowsIdle(problems)) return;
    if (!JvmWaitFor([] { return App().state == IRCTRL_READY; }, kWaitMs)) {
        problems << "not ready after the boot: " << Told(App()) << "\n";
        return;
    }
}

// A key sequence's match switches infrared on; the media module's start
// reply 0 shows note 2162 until its time runs out.
void CheckSwitchOn(std::ostringstream& problems) {
    OnUi([] {
        EDITOR_KEYSEQ_MATCH_IND(EditorApp_object(), zn_address_make(ZN_DEV_OWN, IRCTRLAPP_OBJECT), 0, 1);
    });
    const void* want = TEXT_ID(IRCTRL_TXT_STARTED);
    if (!jvm_notes::Hold(kWaitMs, [want] {
            irctrlappApplication* a = irctrlappApplication_get();
            return a && a->state == IRCTRL_READY && reinterpret_cast<const void*>(a->note.text) == want;
        })) {
        problems << "no note 2162 after the start: " << Told(App()) << " note " << NoteId(App()) << " module state " << int{irda_mm.state} << "\n";
        return;
    }
    Shows(problems, "irda_started.png");
    if (!jvm_notes::RunOut(kWaitMs)) problems << "the note did not end\n";
    ShowsIdle(problems);
}

// The link up: the steady indicator on the idle screen; down: the same
// indicator blinking; the media reset removes it.
void CheckIndicator(std::ostringstream& problems) {
    StatePort("ZN_MEDIA_IND_CONNECTED");
    const OocWord up = ooc_ptr(irctrl_indicator_value(true)), down = ooc_ptr(irctrl_indicator_value(false));
    if (!JvmWaitFor([up] { return IndicatorValue() == up; }, kWaitMs)) {
        problems << "the indicator service does not hold the steady indicator: " << Told(App()) << "\n";
        return;
    }
    Shows(problems, "irda_link_up.png");
    StatePort("ZN_MEDIA_IND_CONNECTING");
    if (!JvmWaitFor([down] { return IndicatorValue() == down; }, kWaitMs))
        problems << "the indicator service does not hold the blinking indicator: " << Told(App()) << "\n";
    if (App().status != IRCTRL_STATUS_LINK_DOWN) problems << "after the link down: " << Told(App()) << "\n";
    StatePort("ZN_MEDIA_IND_DISCONNECTED");
    if (!JvmWaitFor([] { return IndicatorValue() == 0; }, kWaitMs))
        problems << "the indicator was not removed at the media reset: " << Told(App()) << "\n";
    ShowsIdle(problems);
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckReady>(problems);
    if (!problems.str().empty()) return;
    static const JvmNamedCheck kSteps[] = {{"switch_on", CheckSwitchOn}, {"indicator", CheckIndicator}};
    JvmToldChecks(problems, kSteps, "R740_IRDA_ONLY");
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("IrdaBootedRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-irdabooted", "", {CheckAll});
}
