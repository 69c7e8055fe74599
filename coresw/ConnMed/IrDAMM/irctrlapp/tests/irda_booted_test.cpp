// The infrared side of the booted phone: one boot through the Java host in
// a Java VM of its own, on fresh folders and without the window. On the
// registered idle screen a key sequence's match (0x0E66) reaches the IrDA
// control application as the idle editor sends it; its start request goes
// to the real media module in IRDA_ZN_TASK through the link layer's media
// control (resource 0xD7 of this device, as the link layer's clients send
// it), which opens the stack and answers; the note of the start shows. The
// infrared test peer then stands on the simulated line as a primary: it
// discovers the phone and connects, and IrLAP's link up reaches the media
// module, which indicates status 1 to its subscribers: the idle screen shows
// the steady infrared indicator. The peer's disconnect gives status 0 and
// the indicator's blinking form; a stop request to the media module resets
// the stack, whose status 4 removes the indicator. The peer holds the
// phone's clock while it answers a frame, so that IrLAP's timers do not run
// out on a busy machine. The display against golden pictures.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "host_probe.h"
#include "indicator_app.h"
#include "irctrlapp.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irlap.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "zn.h"
#include "jvm_driver.h"
#include "jvm_notes.h"
#include "kernel_harness.h"
#include "keyseq_msgs.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_hw.h"
#include "text.h"
#include "ui_task_runner.h"
#include "../../../../../ujx_ui/ujx_ui_gsm/appls/zn_mctrl.h"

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

// ---- The peer on the infrared line ----

constexpr std::uint32_t kPeerAddress = 0x5EE1B007;

// The test peer as a primary on the simulated line, and a thread that keeps
// the link polled while the test looks at the phone (the phone's link ends
// after its disconnect time without a poll). The peer holds the phone's
// clock from each of the phone's frames until its answer is on the line.
struct Peer {
    irpeer::Station station{kPeerAddress, "BootPeer", {0x84, 0x20}};
    std::thread poller;
    std::atomic<bool> polling{false};
    std::atomic<unsigned> polls{0}, answered{0};

    Peer() {
        station.phone_clock = os_hw_time_ms_get;
        station.attach();
    }
    ~Peer() {
        stop_polling();
        station.detach();
    }
    // Discovers the phone (a few times, as a primary does that heard no
    // answer) and connects to it; the phone's device address, or 0.
    std::uint32_t connect() {
        std::vector<irpeer::Found> found;
        for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = station.discover(6);
        if (found.size() != 1) return 0;
        return station.connect(found[0].address, 0x3E) ? found[0].address : 0;
    }
    // Polls every 50 ms of the phone's time until stop_polling.
    void start_polling() {
        polling = true;
        poller = std::thread([this] {
            while (polling) {
                ++polls;
                if (station.poll()) ++answered;
                station.pause_phone_ms(50);
            }
        });
    }
    void stop_polling() {
        polling = false;
        if (poller.joinable()) poller.join();
    }
};

std::string Told(const Peer& p) {
    std::ostringstream s;
    s << "peer: " << p.answered << " of " << p.polls << " polls answered, " << p.station.poll_timeouts
      << " polls sent again, " << p.station.bad_frames() << " bad frames, IrLAP state " << unsigned(irlap_vars.state)
      << ", manager mode " << unsigned(irda_mgr_mode_get()) << ", media module state " << unsigned(irda_mm.state);
    return s.str();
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

// The peer's connection: the steady indicator on the idle screen; its
// disconnect: the same indicator blinking; the media reset (a stop request
// to the media module, as a link-layer client sends it) removes it.
void CheckIndicator(std::ostringstream& problems) {
    const OocWord up = ooc_ptr(irctrl_indicator_value(true)), down = ooc_ptr(irctrl_indicator_value(false));
    Peer peer;
    // Before the connection the media module has indicated no link up.
    if (IndicatorValue() == up) problems << "the steady indicator before the peer connected\n";
    if (peer.connect() == 0) {
        problems << "the peer found no phone to connect to: " << Told(peer) << "\n";
        return;
    }
    // The phone indicates the link up once it answered the first poll.
    peer.start_polling();
    if (!JvmWaitFor([up] { return IndicatorValue() == up; }, kWaitMs)) {
        peer.stop_polling();
        problems << "the indicator service does not hold the steady indicator: " << Told(App()) << "; "
                 << Told(peer) << "\n";
        return;
    }
    if (App().status != IRCTRL_STATUS_LINK_UP) problems << "after the link up: " << Told(App()) << "\n";
    Shows(problems, "irda_link_up.png");
    peer.stop_polling();
    if (peer.answered == 0) problems << "the phone answered no poll: " << Told(peer) << "\n";
    if (!peer.station.disconnect()) problems << "the phone did not answer the disconnect: " << Told(peer) << "\n";
    if (!JvmWaitFor([down] { return IndicatorValue() == down; }, kWaitMs))
        problems << "the indicator service does not hold the blinking indicator: " << Told(App()) << "; "
                 << Told(peer) << "\n";
    if (App().status != IRCTRL_STATUS_LINK_DOWN) problems << "after the link down: " << Told(App()) << "\n";
    // The blinking form: the display shows the idle screen without the
    // indicator in one phase and the indicator again in the other. (A
    // picture cannot tell the steady indicator from the blinking one in its
    // shown phase; the indicator service's value does.) The indicator is
    // then removed in either phase: in the shown one a new frame of the idle
    // screen follows, in the other the frame after the shown phase is it.
    ShowsIdle(problems);
    Shows(problems, "irda_link_up.png");
    OnUi([] {
        if (zn_mctrl_deactivate(irctrlappApplication_get(), 0x52, IRDA_MM_MEDIA, ZN_DEV_OWN) != ZN_MCTRL_OK)
            SimTraceWrite("irda booted test: the stop request was not sent");
    });
    if (!JvmWaitFor([] { return IndicatorValue() == 0; }, kWaitMs))
        problems << "the indicator was not removed at the media reset: " << Told(App()) << " module state "
                 << int{irda_mm.state} << "\n";
    if (App().status != IRCTRL_STATUS_RESET) problems << "after the media reset: " << Told(App()) << "\n";
    if (!JvmWaitFor([] { return irda_mm.state == IRDA_MM_IDLE; }, kWaitMs))
        problems << "the media module did not stop: state " << int{irda_mm.state} << "\n";
    ShowsIdle(problems);
}

std::uint32_t RuntimeMs() {
    std::uint32_t ms = 0;
    OSQueryCurrentTime(&ms);
    return ms;
}

// The peer's hold on the phone's clock in the booted phone: the phone's
// milliseconds stand while it lives, however much runtime passes, and go
// on from where they stood once it ends.
void CheckClockHold(std::ostringstream& problems) {
    std::uint32_t at = 0, still = 0, released = 0;
    {
        kt::ClockHold hold;
        at = os_hw_time_ms_get();
        const std::uint32_t from = RuntimeMs();
        if (!JvmWaitFor([from] { return RuntimeMs() - from >= 40; }, kWaitMs)) problems << "the runtime stood\n";
        still = os_hw_time_ms_get();
        released = RuntimeMs();
    }
    const std::uint32_t after = os_hw_time_ms_get();
    const std::uint32_t since = RuntimeMs() - released;
    if (still != at) problems << "the phone's clock went on while held: " << at << " to " << still << " ms\n";
    if (after - at > since)
        problems << "the phone's clock jumped at the release: " << at << " to " << after << " ms within " << since
                 << " ms\n";
    if (!JvmWaitFor([after] { return os_hw_time_ms_get() > after; }, kWaitMs))
        problems << "the phone's clock stands after the release\n";
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckReady>(problems);
    if (!problems.str().empty()) return;
    static const JvmNamedCheck kSteps[] = {{"clock_hold", CheckClockHold}, {"switch_on", CheckSwitchOn},
                                             {"indicator", CheckIndicator}};
    JvmToldChecks(problems, kSteps, "R740_IRDA_ONLY");
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("IrdaBootedRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-irdabooted", "", {CheckAll});
}
