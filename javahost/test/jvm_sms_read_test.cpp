// Reading messages on the booted phone: one boot through the Java host in a
// Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), the display against golden pictures, the messages
// and pages from the network simulation's test files.
//
// The steps run in order, one list: the SMS-reading steps first, then the
// cell broadcast steps:
//   - topic 7 in the topic store; English chosen in the cell broadcast
//     languages by keys (the multiple-selection list, its confirmation);
//   - the service switched on by keys (Messages, Cell broadcast, Service,
//     Service on): the SMS server's routing table holds topic 7 with
//     English (language code 1) for the routing dialog, of type 0;
//   - a page of topic 7 from the network's cell broadcast port: the soft
//     notification "New cell broadcast message" on the idle screen;
//   - an immediate-display page of topic 7: its text on the idle screen;
//   - a class-0 page of topic 7 (coding 0x50): its note, then its soft
//     notification in place of the new-message one;
//   - "Read messages" by keys: the list of topics with stored pages, the
//     reader on topic 7's pages, back to the list and to the menu;
//   - the service switched off by keys: the routing without topics, the
//     routing dialog ended (0x6015 heard by the application).

#include <jni.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "RipApp.h"
#include "cb_app.h"
#include "cb_app_internal.h"
#include "cb_mm.h"
#include "gpds_stub.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "menu_server.h"
#include "ooc.h"
#include "panel_app.h"
#include "sms_server.h"
#include "sms_srv_cb.h"
#include "sms_srv_internal.h"
#include "srvms_msgmenu.h"
#include "ui_task_runner.h"

namespace jvm_sms_read_test {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_SMS_READ_GOLDEN_DIR", name);
}

// The RipApp stand-in tells the idle screen's state only on the next
// screen change: set before the way back to the idle screen.
void IdleTakesNotifications(bool takes) {
    if (takes) rip_app_flags_set({19, 20, 24, 27});
    else rip_app_reset();
}

// ---- The menus ----

constexpr std::uint16_t kMessagesEntry = 0x0890;

bool Enter(std::ostringstream& problems, std::uint16_t row) {
    if (!MenuChoose(row) || !WaitFor([row] { return MenuRow() != row && MenuRow() != 0; })) {
        problems << "row " << row << " did not open (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// From the idle screen by keys: the main menu, Messages, Cell broadcast.
bool OpenCellBroadcast(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    return Enter(problems, kMessagesEntry) && Enter(problems, MSGMENU_CB);
}

// The end key back to the idle screen.
bool ToIdle(std::ostringstream& problems) {
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0; })) return true;
    problems << "the end key did not close the menu\n";
    return false;
}

bool NoteGone() {
    return WaitFor([] {
        bool gone = false;
        OnUi([&] { gone = NoteTimer() == nullptr; });
        return gone;
    });
}

// The note that follows held, compared with `golden` and let go.
bool NoteShows(std::ostringstream& problems, const char* what, const char* golden) {
    if (!HoldNote()) {
        problems << "no note after " << what << "\n";
        return false;
    }
    Shows(problems, golden);
    ReleaseNote();
    if (!NoteGone()) {
        problems << "the note after " << what << " did not end\n";
        return false;
    }
    return true;
}

// ---- The cell broadcast application ----

struct CbNow {
    std::uint8_t state = 0;
    std::uint32_t mode = 0;
    std::uint32_t languages = 0;
    bool dialog = false;
    bool new_shown = false, class0_shown = false;
    std::u16string idle_text;
};
CbNow Cb() {
    CbNow n;
    OnUi([&] {
        const cbApplication* a = cb_app_instance();
        if (!a) return;
        n.state = cb_app_state(a);
        n.mode = cb_app_mode(a);
        n.languages = cb_app_language_mask(a);
        n.dialog = a->dialog_exists != 0;
        n.new_shown = cb_app_new_shown(a);
        n.class0_shown = cb_app_class0_shown(a);
        if (const ucs2_char* t = cb_app_indicator_text(a)) n.idle_text = reinterpret_cast<const char16_t*>(t);
    });
    return n;
}
std::string Told(const CbNow& n) {
    std::ostringstream s;
    s << "state " << int(n.state) << ", mode " << n.mode << ", languages 0x" << std::hex << n.languages << std::dec
      << (n.dialog ? ", dialog" : "");
    return s.str();
}

// The SMS server's cell broadcast routings: {client object, type, ids,
// languages}. Read once the replies to them have come back, when the
// server no longer changes them.
struct Routing {
    std::uint16_t object;
    std::uint8_t type;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> languages;
};
std::vector<Routing> Routings() {
    std::vector<Routing> out;
    SMS_Server* s = SMS_Server_object();
    if (!s || !s->cb) return out;
    for (const SmsSrvCbTopicEntry* e = s->cb->topics; e; e = e->next) {
        Routing r{static_cast<std::uint16_t>(e->client_address & 0x3FF), e->routing_type, {}, {}};
        for (std::size_t i = 0; i < e->id_count; ++i)
            r.ids.push_back(static_cast<std::uint16_t>(e->id_high[i] << 8 | e->id_low[i]));
        r.languages.assign(e->languages, e->languages + e->language_count);
        out.push_back(r);
    }
    return out;
}

// What the UI task sent: the routing requests (0x0B) to the SMS server
// and the events the application heard from its routing dialog.
std::mutex g_sent_lock;
std::vector<Bytes> g_routings_sent;
void Sent(const std::uint8_t* h, const std::uint8_t* payload) {
    (void)h;
    if (payload[1] != 0x0B) return;
    std::lock_guard<std::mutex> hold(g_sent_lock);
    g_routings_sent.emplace_back(payload, payload + 16);
}

// A cell broadcast page of topic 7: serial `serial`, coding `dcs`, page 1
// of 1, the text in the GSM alphabet packed by libosmocore, filled with
// carriage returns.
Bytes Page(std::uint16_t serial, std::uint8_t dcs, const std::string& text) {
    std::string septets = text;
    septets.resize(93, '\r');
    Bytes content(82 + 1);
    int octets = 0;
    gsm_7bit_encode_n(content.data(), content.size(), septets.c_str(), &octets);
    content.resize(82);
    Bytes page = {static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial), 0x00, 0x07, dcs, 0x11};
    page.insert(page.end(), content.begin(), content.end());
    return page;
}

// ---- The steps ----

void CheckStart(std::ostringstream& problems) { StartOnPhone(problems, "R740_SMS_READ_REGISTERED"); }

// Topic 7 in the store (as a topic added earlier left it); English chosen
// in the languages by keys: "All languages" unmarked, down to English,
// marked with the right soft key, accepted with the left soft key, the
// change confirmed.
void CheckCbLanguage(std::ostringstream& problems) {
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE; })) {
        problems << "the cell broadcast application is not idle (" << Told(Cb()) << ")\n";
        return;
    }
    bool made = false;
    OnUi([&] {
        CbTopicRecord r{};
        r.topic = 7;
        r.name[0] = 'N';
        r.name[1] = 'e';
        r.name[2] = 'w';
        r.name[3] = 's';
        r.selected = 1;
        made = cb_topic_create(&r);
    });
    if (!made) {
        problems << "topic 7 could not be stored\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !MenuChoose(694)) return;
    if (!WaitFor([] { return Cb().state == CB_ST_MSLIST; })) {
        problems << "the languages did not open (" << Told(Cb()) << ", row " << MenuRow() << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_languages.png");
    // "All languages" (the first row, marked) unmarked, then down to
    // English and marked.
    hp::Press(hp::kKeyRightSoft);
    for (int k = 0; k < 7; ++k) hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyRightSoft);
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_read_cb_languages_confirm.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!NoteShows(problems, "the languages", "sms_read_cb_languages_saved.png")) return;
    if (!WaitFor([] { return Cb().languages == 1u << 7; }))
        problems << "English is not the one language chosen (" << Told(Cb()) << ")\n";
    if (!WaitFor([] { return MenuRow() != 0; })) problems << "no menu after the languages\n";
    ToIdle(problems);
}

// Service on by keys: the note, the SMS server's routings (the dialog's of
// type 0 with topic 7 and English), the routing request with byte 3 0.
void CheckCbServiceOn(std::ostringstream& problems) {
    {
        std::lock_guard<std::mutex> hold(g_sent_lock);
        g_routings_sent.clear();
    }
    // No packet data in use: the plain "on" note.
    gpds_sim_data_service_set(0);
    OnUi([] { SendTraceOn(Sent); });
    if (!OpenCellBroadcast(problems) || !Enter(problems, MSGMENU_CB_SERVICE) || !MenuChoose(689)) return;
    NoteShows(problems, "service on", "sms_read_cb_on.png");
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && Cb().mode == CB_MODE_ON && Cb().dialog; }))
        problems << "the service is not on with its routing dialog (" << Told(Cb()) << ")\n";
    OnUi([] { SendTraceOff(); });
    bool dialog_routing = false;
    for (const Routing& r : Routings())
        if (r.object != CB_APP_OBJECT && r.type == 0 && r.ids == std::vector<std::uint16_t>{7} &&
            r.languages == std::vector<std::uint8_t>{1})
            dialog_routing = true;
    if (!dialog_routing) {
        problems << "the SMS server holds no routing of type 0 for topic 7 and English:";
        for (const Routing& r : Routings())
            problems << " {object " << r.object << " type " << int(r.type) << " ids " << r.ids.size() << " languages "
                     << r.languages.size() << "}";
        problems << "\n";
    }
    bool zero = false;
    {
        std::lock_guard<std::mutex> hold(g_sent_lock);
        for (const Bytes& b : g_routings_sent)
            if (b[3] == 0) zero = true;
    }
    if (!zero) problems << "no routing request with byte 3 set to 0 went out\n";
    IdleTakesNotifications(true);
    ToIdle(problems);
}

// A page of topic 7 (PLMN-wide, normal display): the new-message soft
// notification.
void CheckCbPage(std::ostringstream& problems) {
    if (!BroadcastRaw(problems, "cb-news", Page(0x4010, 0x01, "Weather fine"))) return;
    if (!WaitFor([] { return Cb().new_shown; })) {
        problems << "no new-message notification (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_new.png");
}

// An immediate-display page of topic 7: its text on the idle screen.
void CheckCbImmediate(std::ostringstream& problems) {
    if (!BroadcastRaw(problems, "cb-now", Page(0x0020, 0x01, "Road closed"))) return;
    if (!WaitFor([] { return Cb().idle_text == u"Road closed"; })) {
        const std::u16string t = Cb().idle_text;
        problems << "the idle screen shows \"" << std::string(t.begin(), t.end()) << "\", not the page's text\n";
        return;
    }
    // The new-message notification of the page before still covers the
    // idle screen (the display does not change): no golden here.
}

// A class-0 page of topic 7 (coding 0x50: general coding with a message
// class, class 0, the GSM alphabet; in the cell broadcast coding 0xF0 is a
// page without a class): its note, then its soft notification on the idle
// screen.
void CheckCbClass0(std::ostringstream& problems) {
    // The note comes up in the applications' area, behind the soft
    // notifications, and the screen context stand-in does not tell it in
    // front: the idle screen is told not to take notifications while the
    // note is up, and to take them again before the note ends.
    IdleTakesNotifications(false);
    if (!BroadcastRaw(problems, "cb-class0", Page(0x4020, 0x50, "Storm warning"))) return;
    if (!HoldNote()) {
        problems << "no note after the class-0 page (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_class0.png");
    if (!WaitFor([] { return Cb().class0_shown && !Cb().new_shown; }))
        problems << "no class-0 notification in place of the new-message one (" << Told(Cb()) << ")\n";
    IdleTakesNotifications(true);
    ReleaseNote();
    if (!NoteGone()) {
        problems << "the class-0 note did not end\n";
        return;
    }
    Shows(problems, "sms_read_cb_class0_notification.png");
}

// "Read messages" from the menu: the list of the topics with stored pages
// ("News"), its select key the reader on the topic's pages; back from the
// reader to the list and from the list to the menu. The class-0
// notification is taken first (its left soft key), so that the left soft
// key then opens the main menu.
void CheckCbRead(std::ostringstream& problems) {
    IdleTakesNotifications(false);
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return !Cb().class0_shown && !Cb().new_shown && Cb().state == CB_ST_IDLE; })) {
        problems << "the left soft key left the class-0 notification up (" << Told(Cb()) << ")\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !MenuChoose(MSGMENU_CB_READ)) return;
    if (!WaitFor([] { return Cb().state == CB_ST_OPTIONS; })) {
        problems << "the read row opened no list of topics (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_read_topics.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_READER; })) {
        problems << "the topic's select key opened no reader (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_read.png");
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_OPTIONS; })) {
        problems << "back from the reader did not show the topics again (" << Told(Cb()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && MenuRow() != 0; })) {
        problems << "back from the topics did not end the reading in the menu (" << Told(Cb()) << ", row "
                 << MenuRow() << ")\n";
        return;
    }
    ToIdle(problems);
}

// Service off by keys: the routing without topics, the dialog ended.
void CheckCbServiceOff(std::ostringstream& problems) {
    // From the idle screen the reading left, no notification up.
    if (Cb().new_shown || Cb().class0_shown || Cb().state != CB_ST_IDLE) {
        problems << "a notification or a flow is up before the service off (" << Told(Cb()) << ")\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !Enter(problems, MSGMENU_CB_SERVICE) || !MenuChoose(690)) return;
    NoteShows(problems, "service off", "sms_read_cb_off.png");
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && Cb().mode == CB_MODE_OFF && !Cb().dialog; }))
        problems << "the service is not off with its dialog ended (" << Told(Cb()) << ")\n";
    gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
    for (const Routing& r : Routings())
        if (!r.ids.empty()) problems << "object " << r.object << " still routes " << r.ids.size() << " topics\n";
    ToIdle(problems);
}

struct NamedStep {
    void (*check)(std::ostringstream&);
    const char* name;
};
// The SMS-reading steps first, then the cell broadcast ones.
const NamedStep kSteps[] = {
    {CheckCbLanguage, "cell broadcast language"}, {CheckCbServiceOn, "cell broadcast on"},
    {CheckCbPage, "cell broadcast page"},         {CheckCbImmediate, "cell broadcast immediate page"},
    {CheckCbClass0, "cell broadcast class 0"},    {CheckCbRead, "cell broadcast reading"},
    {CheckCbServiceOff, "cell broadcast off"},
};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    // Each step stands on the ones before it: the first that fails ends
    // the run.
    for (const NamedStep& s : kSteps) {
        JvmToldCheck(problems, s.check, s.name);
        if (!problems.str().empty()) break;
    }
    RemoveTestFiles();
}

}  // namespace

}  // namespace jvm_sms_read_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("SmsReadTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-smsreadtest", "", {jvm_sms_read_test::CheckAll});
}
