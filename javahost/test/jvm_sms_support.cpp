/*
 * Lets a host-side test drive the phone and read its state. Calls that touch phone objects go
 * through OnUi into the UI task, while waiting and comparing stay with the caller. Requests leave
 * in the name of one static owner object, whose handler copies what comes back into lists guarded
 * by g_lock; the test polls those lists with WaitFor. Simulated network messages take another
 * path, as files in /tmp whose names are handed to a simulator port. StartOnPhone has to succeed
 * before Ask can get answers, since it registers the owner.
 */
#include "jvm_sms_support.h"

extern "C" {
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host_probe.h"
#include "jvm_notes.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "im_roman.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_app.h"
#include "ooc.h"
#include "SimOS.h"
#include "os_hw.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_network_watch.h"
#include "sms_requests.h"
#include "sms_store_handler.h"
#include "smssn.h"
#include "srvms.h"
#include "sms_sim.h"
#include "text.h"
#include "ui_task_runner.h"
#include "wgt_timer.h"

namespace jvm_sms {

namespace hp = host_probe;

// An unset variable gives an empty string, because a std::string must not be built from the null
// that getenv returns.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Two lower-case digits per byte without separators: the bytes 0a ff give "0aff".
std::string Hex(const Bytes& b) {
    std::string s;
    char two[4];
    for (std::uint8_t c : b) {
        std::snprintf(two, sizeof two, "%02x", c);
        s += two;
    }
    return s;
}

bool OnUi(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

bool Shows(std::ostringstream& problems, const char* dir_env, const char* name) {
    return hp::DisplayShows(problems, Env(dir_env), name);
}

// The lookup and the copy both run in the UI task, and the caller gets its own string. A null
// reference gives an empty text, and copying stops at 500 characters, which bounds the loop if no
// terminator comes.
std::u16string TextOf(const ucs2_char* t) {
    std::u16string s;
    OnUi([&] {
        for (const ucs2_char* c = t ? text_get(t, text_current_language) : nullptr; c && *c && s.size() < 500; ++c)
            s.push_back(static_cast<char16_t>(*c));
    });
    return s;
}

// ---- The owner ----

namespace {

// Guards g_heard, g_keeps and g_replies, which the UI task fills while the test's thread reads
// them.
std::mutex g_lock;
std::vector<Heard> g_heard;
// How to treat the first argument of one event id: how many bytes to copy, and what to call on it
// afterwards (null for nothing).
struct Keep {
    std::size_t bytes;
    void (*release)(void*);
};
std::map<std::uint16_t, Keep> g_keeps;
// The replies of the servers the owner asks (their bytes), in order.
std::vector<Bytes> g_replies;

// Handles both entries of the owner's event table. Replies from servers are copied to g_replies
// and their payload freed here; other events go to g_heard with the phone's clock. The bytes
// behind a1 are copied only if OwnerKeeps named the event beforehand and a1 is not null; otherwise
// the record stays empty and nothing is released.
OocWord OwnerHears(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (id == CL_MESSAGE_IN) {
        auto* p = ooc_as<std::uint8_t>(a2);
        if (!p) return 0;
        // The bytes must be copied before the free, as the payload is gone after it.
        Bytes reply(p, p + kmf_payload_available(p));
        CM_KMFMes_Free(p);
        std::lock_guard<std::mutex> lock(g_lock);
        g_replies.push_back(std::move(reply));
        return 0;
    }
    Heard h{id, {}, os_hw_time_ms_get()};
    void (*release)(void*) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto keep = g_keeps.find(id);
        if (keep != g_keeps.end() && a1) {
            const auto* b = ooc_as<const std::uint8_t>(a1);
            h.record.assign(b, b + keep->second.bytes);
            release = keep->second.release;
        }
        g_heard.push_back(std::move(h));
    }
    // Called after the copy, and with g_lock let go: the mutex is not recursive, so a release that
    // led back into this handler would otherwise block for good.
    if (release) release(ooc_as<void>(a1));
    return 0;
}

// OOC_DEFAULT takes the events that have no entry of their own, so a new event needs no change
// here. The class below counts two entries, without the closing null one.
const OocEvent kOwnerEvents[] = {{CL_MESSAGE_IN, OwnerHears}, {OOC_DEFAULT, OwnerHears}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &ConnLayer_Class, kOwnerEvents, 2, sizeof(ConnLayer), "SmsTestOwner"};
// Lives as long as the program and starts unregistered; StartOnPhone registers it and sets it
// ready.
ConnLayer g_owner{&kOwnerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::size_t Replies() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_replies.size();
}

}  // namespace

void* Owner() { return &g_owner; }

// Set this before the event can arrive, since records already heard are not filled in later. A
// second call for the same event replaces the first.
void OwnerKeeps(std::uint16_t event, std::size_t bytes, void (*release)(void*)) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_keeps[event] = Keep{bytes, release};
}

std::vector<Heard> OwnerHeard() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_heard;
}

// Only the heard events go. The replies stay, because Ask remembers a position in g_replies while
// it waits.
void OwnerForget() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_heard.clear();
}

// The count is taken before the send, so a quick reply is not missed and an older one with the
// same id is not taken for it. Replies with another id in byte 1 are passed over. Two requests
// that expect the same id should not overlap, as both would find the first reply.
Bytes Ask(std::uint8_t resource, std::uint8_t* request, std::uint8_t answer) {
    const std::size_t before = Replies();
    OnUi([&] { CM_ComMgr_SendToResource(resource, &g_owner, request); });
    Bytes found;
    WaitFor([&] {
        std::lock_guard<std::mutex> lock(g_lock);
        for (std::size_t i = before; i < g_replies.size(); ++i)
            if (g_replies[i].size() > 2 && g_replies[i][1] == answer) {
                found = g_replies[i];
                return true;
            }
        return false;
    });
    return found;
}

// ---- The SMS memory server ----

Stored StoredAt(std::uint8_t memory, std::uint16_t location) {
    // On a failed request or a refusing reply the defaults come back, with the text "?". If only
    // the message cannot be parsed, folder and status are set but the text is still "?"; a message
    // without text gives an empty string instead.
    std::uint8_t* r = nullptr;
    OnUi([&] { r = sms_mem_req22_build(0xFF, location, false); });
    if (!r) return {};
    r[2] = memory;
    const Bytes reply = Ask(SMS_MEM_RESOURCE, r, SMS_MEM_CONCAT_READ_RESP);
    if (reply.size() < 6 || reply[2] != SMS_MEM_DONE) return {};
    Stored out;
    out.folder = reply[5];
    out.status = reply[3];
    std::u16string& text = out.text;
    OnUi([&] {
        SmsMessage* m = smshndlr_read_reply(reply.data(), static_cast<std::uint32_t>(reply.size()));
        if (!m) return;
        text.clear();
        for (const ucs2_char* t = m->text; t && *t; ++t) text.push_back(static_cast<char16_t>(*t));
        if (m->picture) out.picture.assign(m->picture, m->picture + m->picture_length);
        out.picture_width = m->picture_width;
        out.picture_height = m->picture_height;
        // The text and the picture were copied above, so the message can be freed here in the UI
        // task.
        sms_msg_free(m);
    });
    return out;
}

std::vector<std::uint16_t> StoredIn(std::uint8_t memory, std::uint8_t folder) {
    std::uint8_t* r = nullptr;
    OnUi([&] { r = sms_request_new(SMS_MEM_FIXED_LENGTH, SMS_MEM_BROWSE_REQ); });
    if (!r) return {};
    r[2] = memory;
    r[3] = folder;
    r[4] = 0xFF;  // any status
    const Bytes reply = Ask(SMS_MEM_RESOURCE, r, SMS_MEM_BROWSE_RESP);
    std::vector<std::uint16_t> at;
    if (reply.size() < 6 || reply[2] != SMS_MEM_DONE) return at;
    // The count comes low byte first but the locations high byte first. Bytes 02 00 00 07 01 02
    // from reply[4] on mean two locations, 7 and 258. The loop also stops at the reply's end, so a
    // count larger than the data reads nothing beyond it.
    const std::size_t n = static_cast<std::size_t>(reply[4] | reply[5] << 8);
    for (std::size_t i = 0; i < n && 7 + 2 * i < reply.size(); ++i)
        at.push_back(static_cast<std::uint16_t>(reply[6 + 2 * i] << 8 | reply[7 + 2 * i]));
    return at;
}

// ---- The new-message notifier ----

bool NotifierShowsNew(std::u16string* text) {
    return WaitFor([&] {
        bool shown = false;
        // The check and the copy share one UI call, so the text belongs to the notification that
        // was found.
        OnUi([&] {
            const smssnApplication* q = smssn_instance();
            if (!q || q->kind != SMSSN_SHOWN_A || !q->count_text) return;
            shown = true;
            if (text) {
                text->clear();
                for (const ucs2_char* c = q->count_text; *c; ++c) text->push_back(static_cast<char16_t>(*c));
            }
        });
        return shown;
    });
}

// Waits for the notifier to rest, presses select only if it is alerting, then waits for idle. If
// it is idle already, or no notifier exists, the result is true with no key pressed.
bool NotifierAlertEnded(std::ostringstream& problems) {
    enum class Now { Busy, Alerting, Closing, Idle };
    auto now = [] {
        Now n = Now::Idle;
        OnUi([&] {
            const smssnApplication* q = smssn_instance();
            if (!q) return;
            // The alert takes keys once its panel is open; until then a
            // key goes to the screen under it.
            const bool open =
                q->g.panel_state == SM_PANEL_OPEN_RELEASABLE || q->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
            if (q->g.state == SMSSN_S_ALERTING) n = open ? Now::Alerting : Now::Busy;
            else if (q->g.state != SMSSN_S_IDLE) n = Now::Busy;
            else if (q->g.panel_state != SM_PANEL_NONE) n = Now::Closing;
        });
        return n;
    };
    // The notifier done with its requests: alerting with its panel open,
    // or idle.
    if (!WaitFor([&] {
            const Now n = now();
            return n == Now::Alerting || n == Now::Idle;
        })) {
        problems << "the notifier did not come to rest\n";
        return false;
    }
    // The state is read afresh, since the alert may have ended by itself after the wait; a select
    // pressed then would go to another screen.
    if (now() == Now::Alerting) hp::Press(hp::kKeySelect);
    if (WaitFor([&] { return now() == Now::Idle; })) return true;
    problems << "the notifier's alert did not end\n";
    return false;
}

std::uint16_t NotifierToldLocation() {
    std::uint16_t l = 0;
    OnUi([&] {
        if (const smssnApplication* q = smssn_instance()) l = q->location;
    });
    return l;
}

// ---- Keys and the text editor ----

void Keys(const char* digits) {
    for (const char* d = digits; *d; ++d) {
        if (*d >= '0' && *d <= '9') hp::Press(hp::KeyDigit(*d - '0'));
        else if (*d == '*') hp::Press(hp::kKeyStar);
        else if (*d == '#') hp::Press(hp::kKeyHash);
    }
}

// Restarts the running key timer with a short time, then watches for a trace that the input method
// handled it. That trace depends on the method's class, so a new input method may need its own
// branch below. False comes at once when the mode panel has no key timer.
bool KeyTimeout(const std::function<void*(std::uint16_t)>& mode_child) {
    void* method = nullptr;
    bool started = false;
    OnUi([&] {
        method = mode_child(1);
        // Clears the last command, so that an MT_TIMER_KEY left from an earlier time-out is not
        // mistaken for this one.
        if (method && widget_class_of(method) == &RomanIM_Class)
            static_cast<RKEventHandler*>(static_cast<RomanIM*>(method)->key_handler)->last_command = 0;
        if (void* t = mode_child(MT_TIMER_KEY)) {
            ooc_send1(t, TIMER_START_MS, 5);
            started = true;
        }
    });
    if (!started) return false;
    return WaitFor([&mode_child, method] {
        bool done = false;
        OnUi([&] {
            void* now = mode_child(1);
            // A different child 1 means that the time-out already switched the input method, and
            // the old pointer must not be followed any more.
            if (now != method) done = true;
            else if (widget_class_of(now) == &RomanIM_Class)
                done = static_cast<RKEventHandler*>(static_cast<RomanIM*>(now)->key_handler)->last_command == MT_TIMER_KEY;
            else if (widget_class_of(now) == &MULTILIM_Class)
                done = static_cast<MultilingualAlphaKEH*>(static_cast<MULTILIM*>(now)->key_handler)->tap == 0;
            else if (auto* t = static_cast<TimerWidget*>(mode_child(MT_TIMER_KEY)))
                done = CM_Timer_Remaining(t->timer) == 0;
        });
        return done;
    });
}

// ---- SUBMITs ----

std::string SubmitProblems(const Bytes& t, const char* number, const char* text, std::uint8_t pid) {
    // An empty result means no problem was found. The checks run in the order of the octets, and a
    // wrong type, address or coding ends them early, because later offsets would mean nothing.
    std::ostringstream p;
    if (t.size() < 8 || (t[0] & 0x03) != 0x01) {
        p << "not a SUBMIT: " << Hex(t) << "\n";
        return p.str();
    }
    std::uint8_t oa[12] = {};
    const bool international = number[0] == '+';
    // The address is encoded without its '+', which becomes the international type instead.
    // "0123456" gives n = 6: the digit count, the type and four octets of digits.
    const int n = gsm340_gen_oa(oa, sizeof oa, international ? 1 : 0, 1, number + (international ? 1 : 0));
    if (n <= 0 || t.size() < 2u + static_cast<std::size_t>(n) + 3u ||
        Bytes(t.begin() + 2, t.begin() + 2 + n) != Bytes(oa, oa + n)) {
        p << "TP-DA is not " << number << ": " << Hex(t) << "\n";
        return p.str();
    }
    if (t[2 + n] != pid) p << "TP-PID is " << int(t[2 + n]) << ", not " << int(pid) << "\n";
    // For n = 6, TP-PID is t[8], TP-DCS t[9] and at is 10. A relative validity period takes one
    // octet, making at 11; the other two formats take seven. Then t[at] is TP-UDL, in septets, and
    // the text starts one octet later.
    std::size_t at = 2 + static_cast<std::size_t>(n) + 2;  // after TP-PID and TP-DCS
    if ((t[0] & 0x18) == 0x10) at += 1;                      // relative validity
    else if (t[0] & 0x08) at += 7;
    if (t[2 + n + 1] != 0x00 || at >= t.size()) {
        p << "not a GSM text: " << Hex(t) << "\n";
        return p.str();
    }
    char decoded[200] = {};
    gsm_7bit_decode_n(decoded, sizeof decoded, t.data() + at + 1, t[at]);
    if (std::string(decoded) != text) p << "the SUBMIT's text is \"" << decoded << "\", not \"" << text << "\"\n";
    return p.str();
}

// ---- Notes and menus ----

TimerWidget* NoteTimer() { return jvm_notes::NoteTimer(); }

std::uint16_t MenuRow() {
    std::uint16_t id = 0;
    OnUi([&] {
        const MENU_ELEMENT* current = MenuServer_current();
        // The focused index counts the hidden rows too.
        if (MenuServer_open() && current && current->children)
            id = menu_child_id_at(current, MenuServer_focused_index());
    });
    return id;
}

// Waits after each press until the highlight has moved; otherwise the next look could still see
// the old row and press once too often.
bool MenuTo(std::uint16_t row) {
    for (int i = 0; i < 20; ++i) {
        if (MenuRow() == row) return true;
        const std::uint16_t was = MenuRow();
        hp::Press(hp::kKeyDown);
        WaitFor([was] { return MenuRow() != was; });
    }
    return MenuRow() == row;
}

// The soft key is pressed only once the highlight is on the row, so a failed search does not open
// another entry.
bool MenuChoose(std::uint16_t row) {
    if (!MenuTo(row)) return false;
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

bool HoldNote(const std::function<bool()>& shown) { return jvm_notes::Hold(kWaitMs, shown); }

void ReleaseNote() { jvm_notes::Release(kWaitMs); }

// ---- The UI task's sends ----

namespace {
CM_TraceCallback g_trace_before = nullptr;
std::uint8_t g_trace_mask_before = 0;
SendSeen g_send_seen = nullptr;
// The combined bits are 0x1D, which other codes share too, so SendTrace compares the code exactly
// before it calls the test's function.
constexpr std::uint8_t kSendCodes = 0x15 | 0x19;

void SendTrace(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    // The earlier trace gets only the codes its own mask asked for, although the mask is wider
    // now.
    if (g_trace_before && (g_trace_mask_before & code)) g_trace_before(code, h, payload);
    if ((code == 0x15 || code == 0x19) && g_send_seen && payload) g_send_seen(h, payload);
}
}  // namespace

void SendTraceOn(SendSeen seen) {
    CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
    g_send_seen = seen;
    // Already installed: only the receiver changes. Saving again would record SendTrace as its own
    // predecessor, and it would then call itself without end.
    if (d->trace == SendTrace) return;
    g_trace_before = d->trace;
    g_trace_mask_before = d->trace_mask;
    d->trace = SendTrace;
    d->trace_mask |= kSendCodes;
}

void SendTraceOff() {
    CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
    g_send_seen = nullptr;
    // If another trace has been put on top since, it is left in place; the cleared receiver alone
    // stops the test's calls.
    if (d->trace != SendTrace) return;
    d->trace = g_trace_before;
    d->trace_mask = g_trace_mask_before;
}

// ---- Start ----

namespace {

std::mutex g_files_lock;
std::vector<std::string> g_test_files;

// The process id keeps runs at the same time apart. Within a run the name has to differ for each
// message, or a file could be overwritten before the port has read it.
std::string TestFilePath(const char* name, const char* suffix) {
    return "/tmp/r740-sms-" + std::to_string(::getpid()) + "-" + name + suffix;
}

// Records the path first, so that RemoveTestFiles also finds files whose port refused them. True
// means that the port took the name, not that the phone has received the message.
bool PutOnPort(std::ostringstream& problems, const char* port_name, const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(g_files_lock);
        g_test_files.push_back(path);
    }
    const SimHandle port = HWFind(port_name);
    if (!port || HWOutput(port, static_cast<std::uint32_t>(path.size()), path.data()) != SIM_OK) {
        problems << "the test port " << port_name << " took no file name\n";
        return false;
    }
    return true;
}

bool WriteRaw(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

bool Deliver(std::ostringstream& problems, const char* name, const char* number, const char* text, std::uint8_t dcs) {
    const std::string path = TestFilePath(name, ".txt");
    {
        std::ofstream f(path);
        f << "SMS test message\nMessage number: 1\nService centre in hex: 0\nService centre: +447700900123\n"
          << "Message kind: 0\nFirst octet: 0 0 1 0 0 0 0 0\nOriginating address in hex: 0\nOriginating address: "
          << number << "\nTP-PID: 0 0 0 0 0 0 0 0\nTP-DCS:";
        // The bits go out lowest first: a dcs of 0x08 is written as 0 0 0 1 0 0 0 0.
        for (int bit = 0; bit < 8; ++bit) f << ' ' << ((dcs >> bit) & 1);
        f << "\nUser data in hex: 0\nUser data: " << text << "\n";
    }
    return PutOnPort(problems, SMS_SIM_PP_PORT_NAME, path);
}

namespace {

bool RawOnPort(std::ostringstream& problems, const char* port_name, const char* name, const Bytes& bytes) {
    const std::string path = TestFilePath(name, ".raw");
    if (!WriteRaw(path, bytes)) {
        problems << "the test file " << path << " was not written\n";
        return false;
    }
    return PutOnPort(problems, port_name, path);
}

}  // namespace

bool DeliverRaw(std::ostringstream& problems, const char* name, const Bytes& tpdu) {
    return RawOnPort(problems, SMS_SIM_PP_PORT_NAME, name, tpdu);
}

// Shares the ".raw" names with DeliverRaw, so a page and a TPDU of one run need different names.
bool BroadcastRaw(std::ostringstream& problems, const char* name, const Bytes& page) {
    return RawOnPort(problems, SMS_SIM_CB_PORT_NAME, name, page);
}

void RemoveTestFiles() {
    std::lock_guard<std::mutex> lock(g_files_lock);
    for (const std::string& path : g_test_files) std::remove(path.c_str());
    g_test_files.clear();
}

// Splits the path at its last slash into folder and picture: "/g/idle.png" becomes "/g" and
// "idle.png". A value without a slash, or a screen that never matches, is reported and ends the
// start before the owner is registered.
void StartOnPhone(std::ostringstream& problems, const char* registered_env) {
    hp::Listen(problems);
    const std::string registered = Env(registered_env);
    const std::size_t slash = registered.rfind('/');
    if (slash == std::string::npos || !hp::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1)) {
        problems << "the phone never showed the registered idle screen\n";
        return;
    }
    bool registeredOwner = false;
    OnUi([&] {
        const std::uint16_t number = CM_ComMgr_Register(&g_owner, 0, 0);
        registeredOwner = number != 0;
        if (registeredOwner) CM_ComMgr_SetReady(&g_owner);
        im_modes_set_timer_period(MT_TIMER_KEY, 60000);
    });
    if (!registeredOwner) problems << "the owner could not register\n";
    sms_watch::Start();
}

}  // namespace jvm_sms
