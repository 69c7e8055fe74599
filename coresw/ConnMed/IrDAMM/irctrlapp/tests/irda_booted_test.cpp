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
//
// With infrared on again, the peer beams objects to the phone as a push
// over OBEX: it discovers and connects the phone, asks the phone's IAS for
// "IrDA:OBEX", connects TinyTP there and sends OpenOBEX's PUT without an
// OBEX connection. A vCard 3.0 that vobject wrote reaches the versit
// server's vCard store, whose indication brings the business card
// reception's announcement up over the idle screen (the screen context
// reporter letting the idle screen take notifications). Its "Discard" asks
// first and the query's "Back" keeps the card; "View" shows it in the entry
// view, whose "Save" writes it into the phone memory; with the phone as the
// memory in use the Contacts menu's Find lists it, and the peer reads the
// phonebook back over IrMC and finds the card's entry there. A vCalendar 1.0
// meeting that libical wrote reaches the vCalendar store, the calendar's
// reception announces it and "View" shows it in the note viewer.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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
#if R740_IRDA_BOOTED_OBEX
#include "bcardrec.h"
#include "NumberChooser.h"
#include "obex_bridge.h"
#include "RipApp.h"
#include "pb_field.h"
#include "soft_notif_appl.h"
#endif
#if R740_IRDA_BOOTED_VCAL
#include "cldr_vcalrx.h"
extern "C" {
#include <libical/vcc.h>
#include <libical/vobject.h>
}
#endif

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

#if R740_IRDA_BOOTED_OBEX
// ---- A business card beamed to the phone ----

// Runs /usr/bin/python3 (Debian's, with python3-vobject) on `script`; its
// standard output, or "" when it did not run to its end.
std::string Python(const std::string& script) {
    char path[] = "/tmp/r740-irdabooted-XXXXXX.py";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return "";
    const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    std::string out;
    if (written) {
        if (FILE* p = popen(("/usr/bin/python3 " + std::string(path)).c_str(), "r")) {
            char buf[512];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            if (pclose(p) != 0) out.clear();
        }
    }
    std::remove(path);
    return out;
}

// The card the peer beams: a vCard 3.0 as vobject writes it.
std::string AdaCard() {
    return Python(
        "import sys, vobject\n"
        "c = vobject.vCard()\n"
        "c.add('n').value = vobject.vcard.Name(family='Lovelace', given='Ada')\n"
        "c.add('fn').value = 'Ada Lovelace'\n"
        "t = c.add('tel'); t.value = '+447700900123'; t.type_param = 'CELL'\n"
        "t = c.add('tel'); t.value = '+442079460815'; t.type_param = 'WORK'\n"
        "e = c.add('email'); e.value = 'ada@example.org'; e.type_param = 'INTERNET'\n"
        "sys.stdout.write(c.serialize())\n");
}

// A bound of `phone_ms` on the phone's clock, with a guard on the runtime
// for a clock that stands.
obexbridge::Bound PhoneBound(std::uint32_t phone_ms) {
    const std::uint32_t start = os_hw_time_ms_get();
    const auto wall = std::chrono::steady_clock::now();
    return [start, phone_ms, wall] {
        return os_hw_time_ms_get() - start < phone_ms &&
               std::chrono::steady_clock::now() - wall < std::chrono::milliseconds(kWaitMs);
    };
}

// Infrared switched on as the switch-on step does it (the media module
// stopped at the end of the indicator step), its note run out.
bool SwitchOnAgain(std::ostringstream& problems) {
    if (irda_mm.state != IRDA_MM_IDLE) return true;
    OnUi([] {
        EDITOR_KEYSEQ_MATCH_IND(EditorApp_object(), zn_address_make(ZN_DEV_OWN, IRCTRLAPP_OBJECT), 0, 1);
    });
    const void* want = TEXT_ID(IRCTRL_TXT_STARTED);
    if (!jvm_notes::Hold(kWaitMs, [want] {
            irctrlappApplication* a = irctrlappApplication_get();
            return a && a->state == IRCTRL_READY && reinterpret_cast<const void*>(a->note.text) == want;
        })) {
        problems << "infrared did not start again: " << Told(App()) << " module state " << int{irda_mm.state} << "\n";
        return false;
    }
    if (!jvm_notes::RunOut(kWaitMs)) problems << "the start note did not end\n";
    return true;
}

// The peer's OBEX service on the phone: the IAS answer for "IrDA:OBEX",
// TinyTP connected to that LSAP, and the OBEX server's pipe to the media
// module's end point enabled. The LSAP, or 0.
std::uint8_t ObexLink(std::ostringstream& problems, irpeer::Station& station) {
    const auto ias = station.lm_connect(0, 0x11);
    if (!ias || ias->opcode != irpeer::LM_CONNECT_CONFIRM) {
        problems << "no IrLMP connection to the phone's IAS\n";
        return 0;
    }
    const auto a = station.ias_get(0x11, "IrDA:OBEX", "IrDA:TinyTP:LsapSel");
    if (!a || a->rc != 0 || a->type != irpeer::IAS_INTEGER || a->integer == 0 || a->integer > 0x6F) {
        problems << "the phone's IAS has no OBEX LSAP\n";
        return 0;
    }
    const auto lsap = static_cast<std::uint8_t>(a->integer);
    const auto c = station.ttp_connect_to(lsap, 0x12, 7);
    if (!c || c->opcode != irpeer::LM_CONNECT_CONFIRM) {
        problems << "no TinyTP connection to LSAP " << int{lsap} << "\n";
        return 0;
    }
    if (!station.poll_until([] { return irda_mm.slot.state == IRDA_SLOT_CONNECTED; }, 400)) {
        problems << "the OBEX server did not connect its pipe (slot state " << int{irda_mm.slot.state} << ")\n";
        return 0;
    }
    return lsap;
}

// An OpenOBEX PUT of `body` named `name` over the peer's link, without an
// OBEX connection (an object push); the response code, -1 without one.
// The OBEX server takes a Put without connection as an object push for its
// users and gives the peer no response: the client's wait for one ends at
// its bound (a few seconds of the phone's time), after the whole object
// went out. -1 without a response, else its code.
int Push(std::ostringstream& problems, irpeer::Station& station, const std::string& name, const std::string& type,
         const std::string& body) {
    obexbridge::TtpLink link(station);
    obexbridge::Client client(link);
    const obexbridge::Response r =
        client.put(name, type, obexbridge::Bytes(body.begin(), body.end()), PhoneBound(3000));
    if (r.link_error) problems << "the push of " << name << " ended with a link error\n";
    if (link.writes == 0) problems << "the push of " << name << " sent nothing\n";
    return r.done && !r.link_error ? r.code : -1;
}
// The business card reception's state, notification and card mode.
std::string CardApp() {
    auto v = std::make_shared<std::string>("no application");
    OnUi([v] {
        bcardrecApplication* a = bcardrecApplication_instance();
        if (!a) return;
        std::ostringstream s;
        s << "state " << int{a->app_state} << ", notification " << int{a->notif_shown} << ", mode "
          << int{a->card_mode} << ", queued " << bcardrec_queue_count() << "; notifications:";
        for (const std::string& l : SoftNotifAppl_log()) s << " " << l;
        s << "; flags";
        for (std::uint8_t f : SoftNotifAppl_flags()) s << " " << int{f};
        *v = s.str();
    });
    return *v;
}

// The application's card as text: "N:" the name, "T:" each number, "E:"
// each e-mail, joined by "|"; "-" without a card.
std::string Ascii(const ucs2_char* u) {
    std::string s;
    for (; *u; ++u) s += *u < 0x80 ? static_cast<char>(*u) : '?';
    return s;
}
std::string CardText() {
    auto v = std::make_shared<std::string>("-");
    OnUi([v] {
        bcardrecApplication* a = bcardrecApplication_instance();
        if (!a || !a->card) return;
        std::string s;
        for (kmf_sb_node* f = kmf_sb_seq_first(a->card); f; f = f->next) {
            ucs2_char t[64] = {0};
            const std::uint8_t id = kmf_sb_id(f);
            if (id == PB_FT_NAME) {
                CFrame_FieldText(f, 6, PB_FT_NAME, t, 64);
                s += "|N:" + Ascii(t);
            } else if (id == PB_FT_NUMBER) {
                CFrame_FieldText(f, 10, PB_FT_NUMBER, t, 64);
                s += "|T:" + Ascii(t);
            } else if (id == PB_FT_EMAIL) {
                CFrame_FieldText(f, 6, PB_FT_EMAIL, t, 64);
                s += "|E:" + Ascii(t);
            }
        }
        *v = s.empty() ? "" : s.substr(1);
    });
    return *v;
}

// The peer beams a card written by vobject; the versit server's vCard
// store takes the push and announces it (0x5D04) to the business card
// reception, which shows the card.
void CheckCardPush(std::ostringstream& problems) {
    const std::string card = AdaCard();
    if (card.find("FN:Ada Lovelace") == std::string::npos) {
        problems << "vobject wrote no card: " << card << "\n";
        return;
    }
    // The screen context reporter lets the idle screen take the soft
    // notifications (the note of the start's end redraws it).
    rip_app_reset();
    rip_app_idle_notifies_set(true);
    if (!SwitchOnAgain(problems)) return;
    Peer peer;
    if (peer.connect() == 0) {
        problems << "the peer found no phone to connect to: " << Told(peer) << "\n";
        return;
    }
    if (ObexLink(problems, peer.station) == 0) return;
    // Nothing announced before the push.
    if (CardText() != "-" || CardApp().rfind("state 9,", 0) == 0)
        problems << "a card before the push: " << CardApp() << "\n";
    const int code = Push(problems, peer.station, "Ada.vcf", "text/x-vcard", card);
    if (code != -1 && code != 0xA0) problems << "the push was answered 0x" << std::hex << code << std::dec << "\n";
    (void)peer.station.ttp_disconnect();
    if (!peer.station.disconnect()) problems << "the phone did not answer the disconnect: " << Told(peer) << "\n";
    if (!JvmWaitFor([] { return CardText() != "-"; }, kWaitMs)) {
        problems << "the business card reception has no card (state " << [] {
            auto s = std::make_shared<int>(-1);
            OnUi([s] { if (bcardrecApplication* a = bcardrecApplication_instance()) *s = a->app_state; });
            return *s;
        }() << ")\n";
        return;
    }
    const std::string got = CardText();
    // The store's entry: the name, the e-mail, then the numbers in the
    // card's order.
    if (got != "N:Ada Lovelace|E:ada@example.org|T:+447700900123|T:+442079460815")
        problems << "the card reception holds " << got << "\n";
    // Announced with the soft notification over the idle screen, after the
    // push went out.
    if (!JvmWaitFor([] { return CardApp().rfind("state 9, notification 1", 0) == 0; }, kWaitMs))
        problems << "the card was not announced: " << CardApp() << "\n";
    Shows(problems, "bcard_announced.png");
    // "Discard" asks first; the query's "Back" keeps the card and brings the
    // announcement back (without the tone).
    host_probe::Press(host_probe::kKeyRightSoft);
    if (!JvmWaitFor([] { return CardApp().rfind("state 4,", 0) == 0; }, kWaitMs)) {
        problems << "\"Discard\" gave no discard query: " << CardApp() << "\n";
        return;
    }
    Shows(problems, "bcard_discard_query.png");
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!JvmWaitFor([] { return CardApp().rfind("state 9, notification 1", 0) == 0; }, kWaitMs)) {
        problems << "the query's \"Back\" did not bring the announcement back: " << CardApp() << "\n";
        return;
    }
    if (CardText() != got) problems << "the card changed under the query: " << CardText() << "\n";
    // "View": the card in the entry view, whose "Save" saves it into the
    // phone memory under its name.
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!JvmWaitFor([] { return CardApp().rfind("state 1,", 0) == 0 && adm_standin_running(); }, kWaitMs)) {
        problems << "\"View\" did not show the card: " << CardApp() << "\n";
        return;
    }
    {
        // The saved note runs on the phone's clock: held while it is compared.
        kt::ClockHold hold;
        OnUi([] { adm_standin_answer_entry(AdmEntryScripted{BCARDREC_ADM_SAVE, 0, 0}); });
        if (!JvmWaitFor([] { return CardApp().rfind("state 13,", 0) == 0; }, kWaitMs)) {
            problems << "the card was not saved: " << CardApp() << "\n";
            return;
        }
        Shows(problems, "bcard_saved.png");
    }
    if (!JvmWaitFor([] { return CardApp().rfind("state 11,", 0) == 0 && CardText() == "-"; }, kWaitMs))
        problems << "the card reception is not idle after the save: " << CardApp() << "\n";
    // The saved entry in the phonebook's find list, as the user opens it
    // from the idle screen: Menu, Contacts; the memory in use set to the
    // phone; Find. "Back" twice and the end key leave it for the idle
    // screen (with the infrared indicator in its shown phase).
    static const struct {
        std::vector<int> keys;
        const char* golden;
    } kToFindList[] = {
        {{host_probe::kKeyLeftSoft, host_probe::kKeyDown, host_probe::kKeyLeftSoft}, "bcard_contacts.png"},
        {{host_probe::kKeyDown, host_probe::kKeyDown, host_probe::kKeyDown, host_probe::kKeyDown,
          host_probe::kKeyLeftSoft},
         "bcard_memory_in_use.png"},
        {{host_probe::kKeyUp, host_probe::kKeyLeftSoft}, "bcard_memory_phone.png"},
        {{host_probe::kKeyRightSoft}, "bcard_contacts_phone.png"},
        {{host_probe::kKeyUp, host_probe::kKeyUp, host_probe::kKeyUp, host_probe::kKeyUp, host_probe::kKeyLeftSoft},
         "bcard_find_list.png"},
        {{host_probe::kKeyRightSoft}, "bcard_contacts_at_find.png"},
        {{host_probe::kKeyRightSoft}, "bcard_menu_at_contacts.png"},
        {{host_probe::kKeyEnd}, "irda_link_up.png"},
    };
    for (const auto& step : kToFindList) {
        for (const int key : step.keys) host_probe::Press(key);
        if (!Shows(problems, step.golden)) return;
    }
    // The peer reads the phonebook back over IrMC: the saved entry is there
    // with the card's name, e-mail and numbers.
    Peer reader;
    if (reader.connect() == 0) {
        problems << "the peer found no phone to read the phonebook from: " << Told(reader) << "\n";
        return;
    }
    if (ObexLink(problems, reader.station) == 0) return;
    {
        obexbridge::TtpLink link(reader.station);
        obexbridge::Client client(link);
        const obexbridge::Response c = client.connect({}, PhoneBound(20000));
        if (!c.done || c.code != 0xA0) problems << "the phone did not take the IrMC connection\n";
        const obexbridge::Response r = client.get("telecom/pb.vcf", "", PhoneBound(60000));
        const std::string book(r.body.begin(), r.body.end());
        if (!r.done || r.code != 0xA0) problems << "the phonebook's Get was not answered with 0xA0\n";
        // The phone memory held nothing before: the saved entry alone, the
        // name in its parts, the numbers in the card's order.
        std::string lines;
        for (const char c : book)
            if (c != '\r') lines += c;
        if (lines != "BEGIN:VCARD\nVERSION:2.1\nN:Lovelace;Ada\nTEL;PREF;CELL;VOICE:+447700900123\n"
                     "TEL;WORK;VOICE:+442079460815\nEMAIL:ada@example.org\nEND:VCARD\n")
            problems << "the phonebook read back as:\n" << book << "\n";
        (void)client.disconnect(PhoneBound(20000));
    }
    (void)reader.station.ttp_disconnect();
    if (!reader.station.disconnect()) problems << "the phone did not answer the reader's disconnect\n";
}
#if R740_IRDA_BOOTED_VCAL
// The meeting the peer beams: a vCalendar 1.0 event as libical's vCalendar
// writer writes it.
std::string Meeting() {
    VObject* cal = newVObject(VCCalProp);
    addPropValue(cal, VCVersionProp, "1.0");
    VObject* ev = addProp(cal, VCEventProp);
    addPropValue(ev, VCDTstartProp, "20070115T100000");
    addPropValue(ev, VCDTendProp, "20070115T113000");
    addPropValue(ev, VCSummaryProp, "Engine review");
    addPropValue(ev, VCCategoriesProp, "MEETING");
    int length = 0;
    char* written = writeMemVObject(nullptr, &length, cal);
    cleanVObject(cal);
    std::string text = written ? std::string(written, std::strlen(written)) : "";
    std::free(written);
    return text;
}

struct Reception {
    int state = -1;
    unsigned waiting = 0;
    std::string subject;
};
Reception VcalReception() {
    auto r = std::make_shared<Reception>();
    OnUi([r] {
        vcalreceiveApplication* a = vcalreceiveApplication_instance();
        if (!a) return;
        r->state = a->g.state;
        r->waiting = vcalrx_queue_count();
        if (a->note && a->note->subject)
            for (std::uint16_t i = 0; i < a->note->subject_length; ++i)
                r->subject += a->note->subject[i] < 0x80 ? static_cast<char>(a->note->subject[i]) : '?';
    });
    return *r;
}

// The peer beams a meeting; the versit server's vCalendar store takes the
// push, asks the time zone and hands the note (0x5D2C) to the calendar's
// reception, which announces it over the idle screen.
void CheckNotePush(std::ostringstream& problems) {
    const std::string meeting = Meeting();
    if (meeting.find("SUMMARY:Engine review") == std::string::npos) {
        problems << "libical wrote no meeting: " << meeting << "\n";
        return;
    }
    rip_app_reset();
    rip_app_idle_notifies_set(true);
    if (!SwitchOnAgain(problems)) return;
    const Reception before = VcalReception();
    if (before.state != VCALRX_S_IDLE && before.state != VCALRX_S_CREATED)
        problems << "the calendar's reception is busy before the push: state " << before.state << "\n";
    Peer peer;
    if (peer.connect() == 0) {
        problems << "the peer found no phone to connect to: " << Told(peer) << "\n";
        return;
    }
    if (ObexLink(problems, peer.station) == 0) return;
    const int code = Push(problems, peer.station, "Review.vcs", "text/x-vcalendar", meeting);
    if (code != -1 && code != 0xA0) problems << "the push was answered 0x" << std::hex << code << std::dec << "\n";
    (void)peer.station.ttp_disconnect();
    if (!peer.station.disconnect()) problems << "the phone did not answer the disconnect: " << Told(peer) << "\n";
    if (!JvmWaitFor([] { return VcalReception().state == VCALRX_S_ANNOUNCED; }, kWaitMs)) {
        const Reception r = VcalReception();
        problems << "the calendar's reception did not announce the meeting: state " << r.state << ", "
                 << r.waiting << " waiting\n";
        return;
    }
    const Reception r = VcalReception();
    if (r.subject != "Engine review") problems << "the reception's note is \"" << r.subject << "\"\n";
    Shows(problems, "vcal_announced.png");
    // "View": the meeting in the note viewer.
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!JvmWaitFor([] { return VcalReception().state != VCALRX_S_ANNOUNCED; }, kWaitMs)) {
        problems << "\"View\" left the announcement up\n";
        return;
    }
    if (VcalReception().state != VCALRX_S_VIEW_RESULT)
        problems << "\"View\" gave state " << VcalReception().state << ", not the viewer\n";
    Shows(problems, "vcal_view.png");
}
#endif
#endif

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
                                             {"indicator", CheckIndicator}
#if R740_IRDA_BOOTED_OBEX
                                             , {"card_push", CheckCardPush}
#endif
#if R740_IRDA_BOOTED_VCAL
                                             , {"note_push", CheckNotePush}
#endif
    };
    JvmToldChecks(problems, kSteps, "R740_IRDA_ONLY");
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("IrdaBootedRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-irdabooted", "", {CheckAll});
}
