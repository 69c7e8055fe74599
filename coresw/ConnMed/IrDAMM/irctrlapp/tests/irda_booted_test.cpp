// The infrared side of the booted phone: one boot through the Java host in
// a Java VM of its own, on fresh folders and without the window. On the
// registered idle screen a key sequence's match (0x0E66) reaches the IrDA
// control application as the idle editor sends it; the start reply and the
// link status indications come from a test object in the UI task in the
// media module's place (resource 0xD7), as the module sends them. The note
// of the start, the steady infrared indicator of a link that is up on the
// idle screen, its blinking form when the link goes down and its removal
// at a media reset, the display against golden pictures.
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

// ---- The media module's place ----

// A framework object of the UI task that sends what the media module sends
// the application; what it is sent (the application's messages to it) it
// frees.
ConnLayer g_media{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
OocWord MediaIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kMediaEvents[] = {{CL_MESSAGE_IN, MediaIn}, {0, nullptr}};
const OocClass kMediaClass = {&kMediaClass, &ConnLayer_Class, kMediaEvents, 1, sizeof(ConnLayer), "IrdaMediaPlace"};

std::uint8_t* Message(const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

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
OocWord IndicatorValue() {
    auto v = std::make_shared<OocWord>(0);
    OnUi([v] { *v = IndicatorApp_top_value(IRCTRL_INDICATOR_ID); });
    return *v;
}

void LinkStatus(std::uint8_t status) {
    OnUi([status] {
        if (std::uint8_t* m = Message({0, 0x0B, 0x14, 0, status}))
            CM_ComMgr_SendIndWithResource(&g_media, IRCTRL_MEDIA_RESOURCE, m);
    });
}

// ---- Checks ----

// The registered idle screen; the application started (its accessory
// server answered) and the media module's place registered.
void CheckReady(std::ostringstream& problems) {
    host_probe::Listen(problems);
    if (!ShowsIdle(problems)) return;
    if (!JvmWaitFor([] { return App().state == IRCTRL_READY; }, kWaitMs)) {
        problems << "not ready after the boot: " << Told(App()) << "\n";
        return;
    }
    auto ok = std::make_shared<bool>(false);
    OnUi([ok] {
        g_media.cls = &kMediaClass;
        *ok = CM_ComMgr_Register(&g_media, 0, 0) != 0;
        if (*ok) CM_ComMgr_SetReady(&g_media);
    });
    if (!*ok) problems << "the media module's place could not be registered\n";
}

// A key sequence's match switches infrared on; the start reply 0 shows
// note 2162 until its time runs out.
void CheckSwitchOn(std::ostringstream& problems) {
    OnUi([] {
        EDITOR_KEYSEQ_MATCH_IND(EditorApp_object(), zn_address_make(ZN_DEV_OWN, IRCTRLAPP_OBJECT), 0, 1);
    });
    if (!JvmWaitFor([] { return App().state == IRCTRL_WAIT_START; }, kWaitMs)) {
        problems << "the match did not start infrared: " << Told(App()) << "\n";
        return;
    }
    OnUi([] {
        if (std::uint8_t* m = Message({1, 0x04, 0x14, 0}))
            ConnLayer_SendWithResource(irctrlappApplication_get(), &g_media, IRCTRL_MEDIA_RESOURCE, m);
    });
    const void* want = TEXT_ID(IRCTRL_TXT_STARTED);
    if (!jvm_notes::Hold(kWaitMs, [want] {
            irctrlappApplication* a = irctrlappApplication_get();
            return a && a->state == IRCTRL_READY && reinterpret_cast<const void*>(a->note.text) == want;
        })) {
        problems << "no note 2162 after the start reply: " << Told(App()) << "\n";
        return;
    }
    Shows(problems, "irda_started.png");
    if (!jvm_notes::RunOut(kWaitMs)) problems << "the note did not end\n";
    ShowsIdle(problems);
}

// The link up: the steady indicator on the idle screen; down: the same
// indicator blinking; the media reset removes it.
void CheckIndicator(std::ostringstream& problems) {
    LinkStatus(1);
    const OocWord up = ooc_ptr(irctrl_indicator_value(true)), down = ooc_ptr(irctrl_indicator_value(false));
    if (!JvmWaitFor([up] { return IndicatorValue() == up; }, kWaitMs)) {
        problems << "the indicator service does not hold the steady indicator: " << Told(App()) << "\n";
        return;
    }
    Shows(problems, "irda_link_up.png");
    LinkStatus(0);
    if (!JvmWaitFor([down] { return IndicatorValue() == down; }, kWaitMs))
        problems << "the indicator service does not hold the blinking indicator: " << Told(App()) << "\n";
    if (App().status != IRCTRL_STATUS_LINK_DOWN) problems << "after the link down: " << Told(App()) << "\n";
    LinkStatus(4);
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
