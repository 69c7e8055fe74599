// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and follows WTAI telephony from pages
// the way a developer meets it: decks and a WMLScript unit from a Python
// http.server on 127.0.0.1, opened by the host (browserLoad), their links
// followed by the phone's keys (deviceSetKeyState).
//   - The link wtai://wp/mc;0123456!r, confirmed at the first question and
//     answered at the second with its second choice (the browser stays):
//     the phonebook is asked for the number's name (it has none), the
//     dial application gets 0123456 as a call a page asked for and dials
//     it through the phone's call server, which sets the call up in the
//     simulated network; the network's keys 12 and 11 (alerting,
//     connected) connect it; the deck's variable r becomes the empty text
//     (result 0); the red key ends the call, and the card showing $(r)
//     says so.
//   - The same link declined at the first question: r becomes -200 and
//     nothing is dialled.
//   - WTAPublic.makeCall from a WMLScript unit (compiled by Kannel's wmlsc),
//     declined: the script gets the invalid value of the library's -2 and
//     nothing is dialled.
// The confirmation questions are shown; the test answers them with the soft
// keys, as the user does (the left one the first choice, the right one the
// second).

#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "dial_gsm.h"
#include "incall_app.h"
#include "brsett.h"
#include "call_msg.h"
#include "simatk_call_module.h"
#include "kavo_ports.h"
#include "kavo_kxp.h"
#include "kavo_start.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host_probe.h"
#include "jvm_calls.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "pb_entry.h"
#include "kbd_server.h"
#include "page_site.h"
#include "tasks.h"
#include "ui_task_runner.h"
#include "wta_manager_app.h"
#include "wta_server.h"

namespace {

constexpr int kWaitMs = 60000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// ---- The site on 127.0.0.1 ----

// The call deck: entering it sets r to "none"; its first link asks for the
// call and puts the result into r, its second shows r.
const char kCallDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"call\" title=\"Call\">\n"
    "<onevent type=\"onenterforward\"><refresh><setvar name=\"r\" value=\"none\"/></refresh></onevent>\n"
    "<p><a href=\"wtai://wp/mc;0123456!r\">Call us</a></p>\n"
    "<p><a href=\"#shown\">Result</a></p>\n"
    "</card>\n"
    "<card id=\"shown\" title=\"Result\">\n"
    "<p>r=[$(r)]</p>\n"
    "</card>\n"
    "</wml>\n";

// The script deck: its link runs wta.wmlsc#call(), which goes to #done.
const char kScriptDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Script\">\n"
    "<onevent type=\"onenterforward\"><refresh><setvar name=\"r\" value=\"none\"/></refresh></onevent>\n"
    "<p><anchor>Call by script<go href=\"wta.wmlsc#call()\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Result\">\n"
    "<p>r=[$(r)]</p>\n"
    "</card>\n"
    "</wml>\n";

// makeCall's answer in r: the number it gave, or "invalid".
const char kWtaUnit[] =
    "extern function call() {\n"
    "    var r = WTAPublic.makeCall(\"0123456\");\n"
    "    if (isvalid r) {\n"
    "        WMLBrowser.setVar(\"r\", r);\n"
    "    } else {\n"
    "        WMLBrowser.setVar(\"r\", \"invalid\");\n"
    "    }\n"
    "    WMLBrowser.go(\"#done\");\n"
    "}\n";

std::string g_base;  // "http://127.0.0.1:PORT/", empty when the site did not start

// The decks and the unit, the unit compiled by Kannel's wmlsc, served by
// the page server.
std::string SiteStart(std::ostringstream& problems) {
    std::string problem;
    const std::string base =
        PageSiteOfFiles("r740-wta-pages", {{"call.wml", kCallDeck}, {"script.wml", kScriptDeck}, {"wta.wmls", kWtaUnit}},
                        Env("R740_PAGE_SERVER"), Env("R740_KANNEL_WMLSC"), &problem);
    if (base.empty()) problems << problem << "\n";
    return base;
}

// ---- The host side, through JNI ----

using host_probe::HeardSince;
using host_probe::Listen;
using host_probe::Mark;
using host_probe::Press;
using jvm_calls::CallsHeld;

constexpr int kKeySelect = host_probe::kKeySend, kKeyDown = host_probe::kKeyDown;

bool Heard(std::ostringstream& problems, int mark, const std::string& what) {
    return host_probe::Heard(problems, mark, what, kWaitMs);
}

bool DisplayShows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, Env("R740_WTA_GOLDEN_DIR"), name);
}

// A deck opened from the host: its history entry heard.
bool Open(std::ostringstream& problems, const std::string& name) {
    return host_probe::Open(problems, g_base + name, kWaitMs);
}

// ---- Calls on the UI task ----

// The UI task's start table with the runner of the test's calls.
void UiStartUse() { jvm_ui_runner::Use("WtaTestRunner", 0x1E75); }

// Runs `call` on the UI task; false when it did not run within the wait
// (the call is then left to run whenever it comes: what it writes must
// outlive the caller).
bool OnUiTask(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// ---- The questions ----

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Queries started since the phone booted.
int Started() { return static_cast<int>(confq_deleg_starts()); }

// Whether a query is on the display (its panel opened and filled), read on
// the UI task; `prompt` gets what it asks.
bool QueryShown(std::u16string* prompt) {
    auto shown = std::make_shared<std::pair<bool, std::u16string>>();
    OnUiTask([shown] {
        const confq_delegApplication* q = confq_deleg_top();
        if (!q || q->g.panel_state != SM_PANEL_OPEN_RELEASABLE || q->g.panel_owner != q->g.state) return;
        shown->first = true;
        for (const ucs2_char* t = q->shown_prompt; *t; ++t) shown->second += static_cast<char16_t>(*t);
    });
    if (shown->first && prompt) *prompt = shown->second;
    return shown->first;
}

// Waits for the `n`th question since the start to show and answers it as
// the user does: `choice` 1 is its first choice, on the left soft key (key
// A), 2 its second, on the right soft key (key B). Its text, "" when none
// came.
std::string Answer(std::ostringstream& problems, int n, int choice, const char* what) {
    if (!WaitFor([n] { return Started() >= n; })) {
        problems << what << ": no question came (" << Started() << " asked in all)\n";
        return "";
    }
    std::u16string prompt;
    if (!WaitFor([&] { return QueryShown(&prompt); })) {
        problems << what << ": the question is not shown\n";
        return "";
    }
    const std::string text = Narrow(prompt);
    Press(choice == 1 ? host_probe::kKeyLeftSoft : host_probe::kKeyRightSoft);
    return text;
}

// ---- The phone side ----

int g_questions = 0;  // questions asked so far

// The dial requests the phone's dialler took (read in the UI task).
std::vector<DialRequestSeen> Dials() {
    auto dials = std::make_shared<std::vector<DialRequestSeen>>();
    OnUiTask([dials] { *dials = dial_gsm_common_requests(); });
    return *dials;
}
std::size_t Dialled() { return Dials().size(); }
// The phone's call server: the GSM call server with call control by SIM.
GSMCallServer* PhoneCallServer() {
    simatk_call_module* module = simatk_call_module_get();
    return module ? &module->base : nullptr;
}
// The call server's restriction word, with 0x8000 while the network gives
// no service (0xFFFF when there is no server): 0 when it takes calls.
std::uint16_t CallServerRestriction() {
    auto restriction = std::make_shared<std::uint16_t>(0xFFFF);
    OnUiTask([restriction] {
        if (GSMCallServer* server = PhoneCallServer())
            *restriction = static_cast<std::uint16_t>(server->base.restriction | (server->network_service ? 0 : 0x8000));
    });
    return *restriction;
}
// Presses and releases a function key of the simulated network.
void NetworkKey(unsigned key) {
    kavo_input_port_set(FunctionKeyHandles[key], 1);
    kavo_input_port_set(FunctionKeyHandles[key], 0);
}
// The phonebook's read requests the UI task has sent since CheckPhone.
std::size_t Lookups() { return jvm_pb::RequestsSent(PB_READ_REQ); }

// The objects the road goes through: the WTA manager server under its
// object and resource, the WTA manager application registered with it as
// its UI client, the dial application, the call server and the phonebook.
void CheckPhone(std::ostringstream& problems) {
    auto found = std::make_shared<std::vector<std::string>>();
    const bool ran = OnUiTask([found] {
        void* server = CM_ComMgr_FindServer(0x88);
        if (!server || server != WTA_Manager_Server_get() || WTA_Manager_Server_get()->object != 0x3D)
            found->push_back("the WTA manager server (0x3D, 0x88)");
        const WTA_Message_Dispatcher* d = wta_server_dispatcher();
        auto* client = d ? static_cast<CLProxy*>(d->uiClient) : nullptr;
        const bool registered = client && (client == static_cast<void*>(WTA_Manager_Application_get()) ||
                                           (CL_IsProxy(client) && client->object == WTA_MANAGER_APP_OBJECT));
        if (!CM_ComMgr_Record(WTA_Manager_Application_get()) || !registered)
            found->push_back("the WTA manager application (0x6C) as the UI client");
        if (!dial_gsm_common_object() || dial_gsm_common_find() != dial_gsm_common_object())
            found->push_back("the dialler (0xB7)");
        GSMCallServer* calls = PhoneCallServer();
        if (!calls || CM_ComMgr_FindServer(CALL_RESOURCE) != static_cast<void*>(calls))
            found->push_back("the GSM call server (0x01)");
        if (!CM_ComMgr_FindServer(PHONEBOOK_RESOURCE)) found->push_back("the phonebook server (0x03)");
    });
    if (!ran) problems << "the UI task did not look at its objects\n";
    for (const std::string& missing : *found) problems << missing << " is not in the booted phone\n";
    // The call server takes calls once the SIM has told it its fixed
    // dialling state (before, it refuses all but emergency calls) and while
    // the network gives service.
    if (!WaitFor([] { return CallServerRestriction() == 0; }))
        problems << "the call server's restrictions stay " << std::hex << CallServerRestriction() << std::dec << "\n";
    g_base = SiteStart(problems);
    // The questions are shown and wait for the user's keys.
    g_questions = Started();
    // The phonebook (empty on the boot's fresh data folder) has no entry for
    // the number: the question names it.
    jvm_pb::WatchRequests();
    Listen(problems);
}

// Confirmed, then kept in the browser: dialled, connected, r is empty.
void CheckCallConfirmed(std::ostringstream& problems) {
    if (g_base.empty() || !Open(problems, "call.wml")) return;
    DisplayShows(problems, "wta_call.png");
    const std::size_t dialled = Dialled(), looked = Lookups();
    const int mark = Mark();
    Press(kKeySelect);
    const std::string first = Answer(problems, ++g_questions, 1, "the call");
    if (first.find("0123456") == std::string::npos)
        problems << "the first question does not name the number: \"" << first << "\"\n";
    Answer(problems, ++g_questions, 2, "the call's second question");
    if (!WaitFor([&] { return Dialled() > dialled; })) {
        problems << "nothing was dialled (" << HeardSince(mark) << ")\n";
        return;
    }
    const DialRequestSeen seen = Dials().back();
    if (seen.event != DIAL_COMMON_DIAL || seen.number != u"0123456" || seen.named ||
        seen.call_kind != DIAL_CALL_KIND_VOICE || seen.name_type != 0 || seen.name_lookup != 0 || !seen.requester)
        problems << "dialled \"" << Narrow(seen.number) << "\" (named " << seen.named << ", kind "
                 << int(seen.call_kind) << ", " << int(seen.name_type) << ", lookup " << seen.name_lookup
                 << ", requester " << seen.requester << ")\n";
    // The call server holds the call and the network sets it up; it rings
    // (key 12) and is answered (key 11).
    if (!WaitFor([] { return CallsHeld().count == 1; })) {
        problems << "the call server holds " << CallsHeld().count << " calls\n";
        return;
    }
    if (CallsHeld().number != u"0123456") problems << "the call server holds \"" << Narrow(CallsHeld().number) << "\"\n";
    NetworkKey(12);
    NetworkKey(11);
    // The number's name was looked up in the phonebook first (it has none).
    if (Lookups() != looked + 1) problems << Lookups() - looked << " phonebook lookups\n";
    if (!Heard(problems, mark, "r=")) problems << "r did not become empty (" << HeardSince(mark) << ")\n";
    if (Dialled() != dialled + 1) problems << Dialled() - dialled << " calls dialled\n";
    // The in-call screen lies over the browser while the call lasts; the
    // red key (a short press of the power key) ends it, and the screen
    // closes: the keys after it are the browser's again, once the phone has
    // seen the red key released (a key pressed while it is held is taken as
    // pressed with it).
    jvm_calls::EndCallByRedKey(problems);
    Press(kKeyDown);
    Press(kKeySelect);
    DisplayShows(problems, "wta_connected.png");
}

// Declined at the first question: r is -200, nothing dialled.
void CheckCallDeclined(std::ostringstream& problems) {
    if (g_base.empty()) return;
    // The same deck once more (its own URL: a new history entry).
    if (!Open(problems, "call.wml?again")) return;
    const std::size_t dialled = Dialled();
    const unsigned held = CallsHeld().count;
    const int mark = Mark();
    Press(kKeySelect);
    Answer(problems, ++g_questions, 2, "the declined call");
    if (!Heard(problems, mark, "r=-200")) problems << "declined: r did not become -200 (" << HeardSince(mark) << ")\n";
    if (Dialled() != dialled) problems << "declined: a call was dialled\n";
    if (CallsHeld().count != held) problems << "declined: the call server holds " << CallsHeld().count << " calls\n";
    if (Started() != g_questions) problems << "declined: " << Started() << " questions\n";
    Press(kKeyDown);
    Press(kKeySelect);
    DisplayShows(problems, "wta_declined.png");
}

// WTAPublic.makeCall declined: the script's result is invalid.
void CheckScriptDeclined(std::ostringstream& problems) {
    if (g_base.empty() || !Open(problems, "script.wml")) return;
    const std::size_t dialled = Dialled();
    const int mark = Mark();
    Press(kKeySelect);
    Answer(problems, ++g_questions, 2, "the script's call");
    if (!Heard(problems, mark, "r=invalid"))
        problems << "the script: r did not become invalid (" << HeardSince(mark) << ")\n";
    if (!Heard(problems, mark, "pushed " + g_base + "script.wml#done"))
        problems << "the script did not go to #done (" << HeardSince(mark) << ")\n";
    if (Dialled() != dialled) problems << "the script: a call was dialled\n";
    DisplayShows(problems, "wta_script_declined.png");
}


}  // namespace

int main(int argc, char** argv) {
    UiStartUse();
    JvmBootTestRun(argc, argv, "r740-wtatest", "",
                   {JvmTold<CheckPhone>, JvmTold<CheckCallConfirmed>, JvmTold<CheckCallDeclined>, JvmTold<CheckScriptDeclined>});
}
