// Voice mail, picture messages, cell info and the message engine settings
// on the booted phone: booted through the Java host in a Java VM of its
// own, the phone's keys pressed from the host (deviceSetKeyState), messages
// and cell broadcast pages from the network's test files, the display
// against golden pictures. Two boots on one data folder: the checks below
// on the default phone, the last of which turns the information-number
// product setting on, and a second start with it, on which the voice
// indication shows (see CheckVoiceShown).
//
// The voice mail checks, in order, on the default test card (its CPHS voice
// message waiting flags "05 05": nothing waiting):
//   - from start-up the voice indicator 0x18 is off and the card's flags read
//     back unchanged; the voice mail application's own panel over the idle
//     screen leaves the idle screen its keys;
//   - a message with TP-DCS 0xC8 (message waiting, voice, active) from the
//     network is read as voice with count 1 and no store bit. The phone's
//     SIM server gives the CPHS information only with the information-number
//     product setting, which no built-in variant sets, so the application
//     takes no voice indication on this phone: nothing shows and the card's
//     flags stay;
//   - the reader, started as the application starts it on the plain voice
//     notification, asks for line 1's mailbox number: none is stored and the
//     message's text holds none, so the note 0x090A and then the query 0x0B96
//     show; "+4412345" typed by keys (the star key pressed twice for the
//     '+') is checked at the call server, written to the phonebook, noted
//     0x09BD and dialled through Dial GSM Common; the red key ends the call;
//   - the reader for a message whose text holds "+4499887", none stored: the
//     number is saved through the number delegate's save request and dialled
//     without a question.

#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "RipApp.h"
#include "call_server.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "incall_app.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kbd_server.h"
#include "indicator_app.h"
#include "jvm_calls.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "pb_protocol.h"
#include "jvm_sms_support.h"
#include "jvm_voicemail_checks.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "note_panels.h"
#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "query_deleg.h"
#include "simatk_call_module.h"
#include "sms_msg.h"
#include "sms_vmbx.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_number_internal.h"
#include "sms_vmbx_read.h"
#include "sms_vmbx_read_internal.h"
#include "text.h"
#include "user_setting.h"
#include "messaging_task_runner.h"
#include "ui_task_runner.h"
#include "wgt_editor.h"
#include "wgt_timer.h"
#include "cm_timer.h"
#include "zn.h"

namespace jvm_voicemail_test {

using namespace jvm_sms;
using namespace jvm_calls;

namespace {

namespace hp = host_probe;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_VOICEMAIL_GOLDEN_DIR", name);
}

// The registered idle screen, as the phone showed it after its start.
bool ShowsIdle(std::ostringstream& problems) {
    const std::string registered = Env("R740_VOICEMAIL_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    return slash != std::string::npos &&
           hp::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string Text(std::uint16_t id) { return TextOf(TEXT_ID(id)); }

// ---- The voice mail application as the UI task holds it ----

struct Vmbx {
    std::uint8_t wait = 0;
    std::uint32_t waiting = 0;
    std::uint32_t picture = 0;       // indicator 0x18's picture, 0 removed
    unsigned indicator_entries = 0;  // indicator 0x18's entries at the indicator service
    OocWord indicator_value = 0;     // its top entry's value
    std::uint16_t soft_shown = 0;
    std::uint8_t busy = 0;
    unsigned queued = 0;
    std::uint8_t panel_state = 0;
    std::uint32_t sim_state = 0;
    SmsvmbxIndication last{};
    bool voice_stored = false;
    std::u16string voice_text;
};

Vmbx VmbxNow() {
    Vmbx v;
    OnUi([&] {
        v.wait = smsvmbx_wait();
        v.waiting = smsvmbx_waiting();
        v.picture = smsvmbx_indicator_picture(SMSVMBX_IND_VOICE);
        v.indicator_entries = IndicatorApp_entries(SMSVMBX_IND_VOICE);
        v.indicator_value = IndicatorApp_top_value(SMSVMBX_IND_VOICE);
        v.soft_shown = smsvmbx_soft_shown();
        v.busy = smsvmbx_busy();
        v.queued = smsvmbx_queued();
        v.panel_state = smsvmbx_panel_state();
        v.sim_state = smsvmbx_sim_state();
        v.last = smsvmbx_last_indication();
        v.voice_stored = smsvmbx_stored(0, nullptr) != nullptr;
        if (const ucs2_char* t = smsvmbx_soft_text(0)) v.voice_text = reinterpret_cast<const char16_t*>(t);
    });
    return v;
}

std::string Told(const Vmbx& v) {
    std::ostringstream s;
    s << "wait " << int(v.wait) << ", waiting 0x" << std::hex << v.waiting << ", picture 0x" << v.picture
      << ", soft 0x" << v.soft_shown << std::dec << ", busy " << int(v.busy) << ", queued " << v.queued
      << ", indicator entries " << v.indicator_entries << ", SIM state 0x" << std::hex << v.sim_state
      << ", last indication 0x" << int(v.last.flags) << std::dec << " count " << int(v.last.voice_count);
    return s.str();
}


// ---- The SIM's voice message waiting flags ----

// The flags file as the SIM card server's CPHS service reads it (answer
// 0x2C: the status at 3, the content from 8); empty when no answer came.
Bytes FlagsFile() {
    std::uint8_t* r = nullptr;
    OnUi([&] {
        r = CM_KMFMes_Alloc(4);
        if (r) {
            r[0] = 0;
            r[1] = 0x2B;
            r[2] = SMSVMBX_FILE_READ;
            r[3] = 0;
        }
    });
    if (!r) return {};
    return Ask(SMSVMBX_SIM_RESOURCE, r, 0x2C);
}

// What is wrong with the card's flags (`b8` and `b9` at bytes 8 and 9).
std::string FlagsProblems(std::uint8_t b8, std::uint8_t b9) {
    const Bytes f = FlagsFile();
    std::ostringstream p;
    if (f.size() < 10 || f[2] != SMSVMBX_FILE_READ || f[3] != 1)
        p << "the card's flags file did not read: " << Hex(f) << "\n";
    else if (f[8] != b8 || f[9] != b9)
        p << "the card's flags file holds " << Hex(Bytes(f.begin() + 8, f.begin() + 10)) << ", not "
          << Hex(Bytes{b8, b9}) << "\n";
    return p.str();
}

// ---- The UI task's requests ----

// What the UI task sends to the SIM server (0x2B), to the call server
// (0x61) and, while the number delegate lives, to the phonebook (0x0B,
// with the reader's wait state and the number delegate's start kind at
// that moment).
struct PhonebookWrite {
    Bytes payload;
    std::uint8_t reader_wait;     // 0xFF: no reader
    std::uint8_t started_to_get;  // 0xFF: no number delegate
};
std::mutex g_sends_lock;
std::vector<Bytes> g_sim_writes, g_checks;
std::vector<PhonebookWrite> g_pb_writes;

void Sent(const std::uint8_t* h, const std::uint8_t* payload) {
    const std::uint8_t resource = zn_resource(h);
    const std::uint32_t n = kmf_payload_available(payload);
    if (n < 3) return;
    Bytes b(payload, payload + n);
    std::lock_guard<std::mutex> lock(g_sends_lock);
    if (resource == SMSVMBX_SIM_RESOURCE && b[1] == 0x2B && b[2] == SMSVMBX_FILE_WRITE) g_sim_writes.push_back(b);
    if (resource == 0x01 && b[1] == 0x61) g_checks.push_back(b);
    // The number delegate's writes (not the call register's).
    const smsvmbx_numberApplication* d = smsvmbx_number_live();
    if (resource == 0x03 && b[1] == PB_WRITE_REQ && d) {
        const smsvmbx_readApplication* r = smsvmbx_read_live();
        g_pb_writes.push_back({b, r ? r->wait : std::uint8_t{0xFF}, d->started_to_get});
    }
}

template <class T>
std::vector<T> Copy(const std::vector<T>& v) {
    std::lock_guard<std::mutex> lock(g_sends_lock);
    return v;
}

void SendsForget() {
    std::lock_guard<std::mutex> lock(g_sends_lock);
    g_sim_writes.clear();
    g_checks.clear();
    g_pb_writes.clear();
}

// The number of a number check 0x61: its length at 2, then the number as
// big-endian UCS-2.
std::u16string CheckedNumber(const Bytes& b) {
    std::u16string s;
    const std::size_t n = b.size() > 2 ? b[2] : 0;
    for (std::size_t i = 0; i < n && 4 + 2 * i < b.size(); ++i)
        s.push_back(static_cast<char16_t>(b[3 + 2 * i] << 8 | b[4 + 2 * i]));
    return s;
}

// ---- The idle editor ----

std::u16string IdleText() {
    std::u16string s;
    OnUi([&] {
        void* editor = EditorApp_object();
        ucs2_char text[EDITOR_APP_TEXT_MAX + 1] = {};
        const OocWord n = editor ? ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(text), EDITOR_APP_TEXT_MAX) : 0;
        for (OocWord i = 0; i < n && i < EDITOR_APP_TEXT_MAX; ++i) s.push_back(static_cast<char16_t>(text[i]));
    });
    return s;
}

// ---- Notes ----

// The note shown held (its time-out stopped) once the number delegate
// shows the note of `text`; false when none came. ReleaseNote lets it run
// out.
bool HoldNumberNote(std::uint16_t text) {
    return HoldNote([text] {
        const smsvmbx_numberApplication* d = smsvmbx_number_live();
        return d && d->wait == SMSVMBX_NUMBER_W_NOTE && d->note &&
               d->note->text == static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(text)));
    });
}

std::uint16_t NumberNote() {
    std::uint16_t id = 0;
    OnUi([&] {
        const smsvmbx_numberApplication* d = smsvmbx_number_live();
        if (d && d->note)
            id = static_cast<std::uint16_t>(reinterpret_cast<const std::uint16_t*>(d->note->text) - TEXT_ID(0));
    });
    return id;
}

// ---- The number query ----

Panel* QueryEditor() {
    const smsvmbx_numberApplication* d = smsvmbx_number_live();
    const auto* q = static_cast<const PanelApp*>(d ? d->query : nullptr);
    auto* panel = q && q->handle ? static_cast<Panel*>(PanelServer_look_up(q->handle)) : nullptr;
    return panel ? edp_find(panel, QUERY_CHILD_EDITOR) : nullptr;
}

// The query of the mailbox number is up: the number delegate waits for it
// and its editor is shown.
bool QueryShown(const ucs2_char** prompt = nullptr) {
    bool shown = false;
    OnUi([&] {
        const smsvmbx_numberApplication* d = smsvmbx_number_live();
        shown = d && d->wait == SMSVMBX_NUMBER_W_QUERY && QueryEditor() != nullptr;
        if (shown && prompt) *prompt = d->query_params ? d->query_params->prompt : nullptr;
    });
    return shown;
}

// ---- Calls ----

std::vector<DialRequestSeen> Dials() {
    std::vector<DialRequestSeen> d;
    OnUi([&] { d = dial_gsm_common_requests(); });
    return d;
}

bool ReaderGone() {
    bool gone = false;
    OnUi([&] { gone = !smsvmbx_read_live() && !smsvmbx_number_live(); });
    return gone;
}

// The dial request that the reader's call gave: one, `number`, the voice
// call kind, the name text 0x0B95; then the call held, ended by the end
// key, and the reader and number delegate gone.
void DialledAndEnded(std::ostringstream& problems, const char16_t* number) {
    if (!WaitFor([] { return !Dials().empty(); })) {
        problems << "nothing was dialled\n";
        return;
    }
    const std::vector<DialRequestSeen> dials = Dials();
    const DialRequestSeen& d = dials[0];
    if (dials.size() != 1 || d.event != DIAL_COMMON_DIAL || d.number != number ||
        d.call_kind != SMSVMBX_CALL_KIND_VOICE || !d.named || d.name != Text(SMSVMBX_TXT_CALL_NAME))
        problems << dials.size() << " dial requests, the first 0x" << std::hex << d.event << std::dec << " of \""
                 << Narrow(d.number) << "\" (kind " << int(d.call_kind) << ", named " << d.named << " \""
                 << Narrow(d.name) << "\"), not one of \"" << Narrow(number) << "\"\n";
    if (!WaitFor([] { return CallsHeld().count == 1; }))
        problems << "the call server holds " << CallsHeld().count << " calls\n";
    else if (CallsHeld().number != number)
        problems << "the call server's call is to \"" << Narrow(CallsHeld().number) << "\"\n";
    if (!WaitFor(ReaderGone)) problems << "the reader or the number delegate stayed after the dial\n";
    // The in-call screen shows the call; the red key (a short press of the
    // power key) ends it, and the screen closes once the phone has seen the
    // key released.
    EndCallByRedKey(problems);
}

// A voice indication (TP-DCS `dcs`) of `text` from the network, examined
// by the voice mail application: an indication read (the first of the
// run) and nothing left to handle.
bool Indicate(std::ostringstream& problems, const char* name, const char* text, std::uint8_t dcs) {
    if (!Deliver(problems, name, "+447700900777", text, dcs)) return false;
    if (!WaitFor([] {
            const Vmbx v = VmbxNow();
            return v.last.flags && !v.busy && !v.queued;
        })) {
        problems << "the indication " << name << " was not examined (" << Told(VmbxNow()) << ")\n";
        return false;
    }
    return true;
}

// The reader started as the voice mail application starts it for select on
// the plain voice notification: the call (no options list), line 1's
// mailbox, a copy of the announcing message `text` (TP-DCS 0xC8), which
// is not in the store.
bool StartReader(std::ostringstream& problems, const char16_t* text) {
    bool started = false;
    OnUi([&] {
        SmsMessage* m = sms_msg_new();
        m->kind = SMS_KIND_DELIVER;
        m->dcs = 0xC8;
        const std::u16string from = u"+447700900777";
        std::copy(from.begin(), from.end(), m->address);
        const std::size_t n = std::char_traits<char16_t>::length(text);
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
        if (m->text) std::copy(text, text + n + 1, m->text);
        void* reader = smsvmbx_readApplication_create(0, Owner());
        if (reader && m->text) {
            SmsvmbxReadStart start{};
            start.options_flag = 0;
            start.kind = SMSVMBX_READ_VOICE;
            start.mailbox_index = SMSVMBX_INDEX_LINE1;
            start.message = m;
            ooc_send1(reader, SMSVMBX_READ_START, ooc_ptr(&start));
            started = true;
        }
        sms_msg_free(m);
    });
    if (!started) problems << "the reader could not be started\n";
    return started;
}

// The soft notifications show on the idle screen: the screen context
// reporter tells that the idle screen takes them (byte 27); afterwards it
// reports the screens as it sees them again.
void IdleTakesNotifications(bool takes) {
    if (takes) rip_app_flags_set({19, 20, 24, 27});
    else rip_app_reset();
}

// ---- The checks ----

// From start-up: the card's "05 05" left the voice indicator off; the
// application runs with its panel over the idle screen, which keeps its
// keys (a digit goes to the idle editor, the end key clears it).
void CheckStartFlags(std::ostringstream& problems) {
    if (!WaitFor([] { return VmbxNow().wait == SMSVMBX_W_RUNNING; })) {
        problems << "the voice mail application is not running (" << Told(VmbxNow()) << ")\n";
        return;
    }
    const Vmbx v = VmbxNow();
    if (v.waiting || v.picture || v.indicator_entries)
        problems << "something waits from start-up (" << Told(v) << ")\n";
    if (!(v.sim_state & SMSVMBX_SIM_FILE)) problems << "the card's flags file was not found\n";
    problems << FlagsProblems(0x05, 0x05);
    if (!WaitFor([] { return VmbxNow().panel_state != SM_PANEL_NONE; }))
        problems << "the voice mail application has no panel over the idle screen\n";
    hp::Press(hp::KeyDigit(5));
    if (!WaitFor([] { return IdleText() == u"5"; }))
        problems << "the idle screen did not take the key 5 (\"" << Narrow(IdleText()) << "\")\n";
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return IdleText().empty(); }))
        problems << "the end key left \"" << Narrow(IdleText()) << "\" in the idle editor\n";
    ShowsIdle(problems);
}

// TP-DCS 0xC8 (message waiting, voice, active): read as voice with count 1
// and no store bit. The phone's SIM server gives the CPHS information only
// with the information-number product setting (user setting 4), which no
// built-in variant sets: the application has not read the SIM's CPHS
// information, so it takes no voice indication: nothing is stored or
// shown, and the card's flags stay as they were.
void CheckIndication(std::ostringstream& problems) {
    OnUi([] { SendTraceOn(Sent); });
    SendsForget();
    IdleTakesNotifications(true);
    const bool examined = Indicate(problems, "voice1", "You have new voice mail", 0xC8);
    IdleTakesNotifications(false);
    if (!examined) return;
    const Vmbx v = VmbxNow();
    if (v.last.flags != SMSVMBX_MI_VOICE || v.last.voice_count != 1)
        problems << "the indication read 0x" << std::hex << int(v.last.flags) << std::dec << " with count "
                 << int(v.last.voice_count) << ", not voice with count 1 and no store bit\n";
    std::uint8_t feature = 0xFF;
    OnUi([&] { user_setting_get(4, 0, &feature); });
    if (v.sim_state & SMSVMBX_SIM_INFO_READ) {
        problems << "the SIM's CPHS information is read (information-number setting " << int(feature)
                 << "): the indication should now show\n";
        return;
    }
    if (v.waiting || v.picture || v.indicator_entries || v.soft_shown || v.voice_stored)
        problems << "a voice indication was taken without the SIM's CPHS information (" << Told(v) << ")\n";
    if (!Copy(g_sim_writes).empty()) problems << "the flags file was written\n";
    problems << FlagsProblems(0x05, 0x05);
}

// The phone's voice mailbox numbers are memory 0x09 of the phonebook, one
// per mailbox index at the location of the index.
constexpr std::uint8_t kMailboxMemory = 0x09;

// No mailbox number stored: every index erased (an empty one refuses the
// erase, which changes nothing).
void MailboxesCleared() {
    std::ostringstream ignored;
    for (std::uint16_t index = 1; index <= 4; ++index) jvm_pb::Erase(ignored, kMailboxMemory, index);
}

// The numbers the phonebook holds for a mailbox index (read back through
// the server).
std::vector<std::u16string> MailboxNumbers(std::uint16_t index) {
    const std::vector<jvm_pb::Record> records = jvm_pb::ReadAt(kMailboxMemory, index);
    return records.size() == 1 && records[0].location == index ? records[0].numbers : std::vector<std::u16string>{};
}

// The reader for a message without a number, none stored: the number
// delegate shows the note 0x090A, then the query 0x0B96; "+4412345" typed
// by keys is checked at the call server, written to the phonebook, noted
// 0x09BD and dialled; the end key ends the call.
void CheckReaderAsks(std::ostringstream& problems) {
    MailboxesCleared();
    OnUi([] {
        dial_gsm_common_requests_clear();
        SendTraceOn(Sent);
    });
    SendsForget();
    if (!StartReader(problems, u"You have new voice mail")) return;
    if (!HoldNumberNote(SMSVMBX_TXT_NO_NUMBER_VOICE)) {
        problems << "no note 0x090A (note 0x" << std::hex << NumberNote() << std::dec << ")\n";
        return;
    }
    ReleaseNote();
    const ucs2_char* prompt = nullptr;
    if (!WaitFor([&] { return QueryShown(&prompt); })) {
        problems << "no query for the number after the note\n";
        return;
    }
    if (prompt != TEXT_ID(SMSVMBX_TXT_PROMPT)) problems << "the query's prompt is not 0x0B96\n";
    Shows(problems, "voicemail_query.png");
    // The number typed in its international form: in the number editor the
    // star key's second press within the key time-out (a minute here) makes
    // the '*' of the first a '+'.
    Keys("**4412345");
    hp::Press(hp::kKeyLeftSoft);
    if (!HoldNumberNote(SMSVMBX_TXT_SAVED_VOICE)) {
        problems << "no note 0x09BD (note 0x" << std::hex << NumberNote() << std::dec << ")\n";
        return;
    }
    const std::vector<Bytes> checks = Copy(g_checks);
    if (checks.size() != 1 || CheckedNumber(checks[0]) != u"+4412345")
        problems << checks.size() << " number checks at the call server, not one of +4412345"
                 << (checks.empty() ? std::string() : " (" + Narrow(CheckedNumber(checks[0])) + ")") << "\n";
    const std::vector<PhonebookWrite> writes = Copy(g_pb_writes);
    if (writes.size() != 1 || writes[0].reader_wait != SMSVMBX_R_NUMBER || writes[0].started_to_get != 1)
        problems << writes.size() << " phonebook writes, not one asked for by the number delegate's 0x9920\n";
    const std::vector<std::u16string> stored = MailboxNumbers(SMSVMBX_INDEX_LINE1);
    if (stored.size() != 1 || stored[0] != u"+4412345")
        problems << "the phonebook does not hold +4412345 for line 1 (" << stored.size() << " numbers"
                 << (stored.empty() ? std::string() : ", " + Narrow(stored[0])) << ")\n";
    ReleaseNote();
    DialledAndEnded(problems, u"+4412345");
}

// The reader for a message whose text holds "+4499887", none stored: the
// number is saved (0x9921) and dialled, with no question and no note.
void CheckReaderSaves(std::ostringstream& problems) {
    MailboxesCleared();
    OnUi([] { dial_gsm_common_requests_clear(); });
    SendsForget();
    if (!StartReader(problems, u"Call +4499887 for your voice mail")) return;
    if (!WaitFor([] { return !Copy(g_pb_writes).empty(); })) {
        problems << "the number of the message was not saved\n";
        return;
    }
    const std::vector<PhonebookWrite> writes = Copy(g_pb_writes);
    if (writes[0].reader_wait != SMSVMBX_R_SAVING || writes[0].started_to_get != 0)
        problems << "the phonebook write was not the reader's save request 0x9921 (reader " << int(writes[0].reader_wait)
                 << ", started to get " << int(writes[0].started_to_get) << ")\n";
    DialledAndEnded(problems, u"+4499887");
    const std::vector<Bytes> checks = Copy(g_checks);
    if (checks.size() != 1 || CheckedNumber(checks[0]) != u"+4499887")
        problems << checks.size() << " number checks at the call server, not one of +4499887\n";
    const std::vector<std::u16string> stored = MailboxNumbers(SMSVMBX_INDEX_LINE1);
    if (stored.size() != 1 || stored[0] != u"+4499887")
        problems << "the phonebook does not hold +4499887 for line 1 (" << stored.size() << " numbers"
                 << (stored.empty() ? std::string() : ", " + Narrow(stored[0])) << ")\n";
    if (Copy(g_pb_writes).size() != 1) problems << Copy(g_pb_writes).size() << " phonebook writes\n";
    OnUi([] { SendTraceOff(); });
    ShowsIdle(problems);
    // Back on the idle screen, which takes its keys again.
    hp::Press(hp::KeyDigit(5));
    if (!WaitFor([] { return IdleText() == u"5"; }))
        problems << "after the call the idle screen did not take the key 5 (\"" << Narrow(IdleText()) << "\")\n";
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return IdleText().empty(); }))
        problems << "the end key left \"" << Narrow(IdleText()) << "\" in the idle editor\n";
}

}  // namespace

void CheckVoiceIndication(std::ostringstream& problems) { CheckIndication(problems); }

namespace {

void CheckStart(std::ostringstream& problems) { StartOnPhone(problems, "R740_VOICEMAIL_REGISTERED"); }

// ---- The second boot: the information-number setting on ----

// The first boot's last step: the phone's fresh permanent memory has no
// product variant (every product setting reads as unset); the first variant
// is chosen, as the phone's settings service selects one, and the
// information-number setting turned on and kept, for the next start.
void CheckInfoNumbersOn(std::ostringstream& problems) {
    std::uint8_t stored = 0xFF, value = 0, variant = 0xFF, got = 0xFF;
    OnUi([&] {
        variant = user_setting_set(1);
        stored = user_setting_field_set(4, 0, 1, 1);
        got = user_setting_get(4, 0, &value);
    });
    if (stored != 0 || got != 0 || value != 1)
        problems << "the information-number setting was not kept (variant chosen " << int(variant) << ", set " << int(stored)
                 << ", read " << int(got) << " " << int(value) << ")\n";
}

// With the setting from the first boot the SIM server gives the CPHS
// information at start-up, so the application takes a voice indication:
// a message with TP-DCS 0xC8 turns the voice indicator 0x18 on, shows the
// plain voice soft notification on the idle screen and writes the card's
// flags file, which reads back with line 1's messages waiting (and line 2
// marked as having none). Select on
// the notification starts the reader for the call to the mailbox: no
// number is stored, so the note 0x090A and then the number query show; the
// end key leaves the query. A message with TP-DCS 0xC0 (voice, inactive)
// then clears indicator, notification and flags.
void CheckVoiceShown(std::ostringstream& problems) {
    if (!WaitFor([] { return VmbxNow().wait == SMSVMBX_W_RUNNING; })) {
        problems << "the voice mail application is not running (" << Told(VmbxNow()) << ")\n";
        return;
    }
    if (!(VmbxNow().sim_state & SMSVMBX_SIM_INFO_READ)) {
        problems << "the SIM's CPHS information was not read with the setting on (" << Told(VmbxNow()) << ")\n";
        return;
    }
    problems << FlagsProblems(0x05, 0x05);
    OnUi([] { SendTraceOn(Sent); });
    SendsForget();
    IdleTakesNotifications(true);
    const bool examined = Indicate(problems, "voice2", "You have new voice mail", 0xC8);
    if (!examined) {
        IdleTakesNotifications(false);
        return;
    }
    if (!WaitFor([] {
            const Vmbx v = VmbxNow();
            return v.picture && v.indicator_entries == 1 && (v.soft_shown & (1u << SMSVMBX_SN_VOICE_PLAIN));
        }))
        problems << "the voice indication did not show (" << Told(VmbxNow()) << ")\n";
    if (!WaitFor([] { return !Copy(g_sim_writes).empty(); })) problems << "the card's flags file was not written\n";
    // Line 1's nibble "A": messages waiting; line 2's "5": none.
    problems << FlagsProblems(0x5A, 0x05);
    // A note may come with the notification: once none shows, the idle
    // screen shows the indicator and the notification.
    if (!WaitFor([] {
            bool gone = false;
            OnUi([&] { gone = NoteTimer() == nullptr; });
            return gone;
        }))
        problems << "a note over the notification did not end\n";
    Shows(problems, "voicemail_waiting.png");
    IdleTakesNotifications(false);
    MailboxesCleared();
    hp::Press(hp::kKeySelect);
    if (!HoldNumberNote(SMSVMBX_TXT_NO_NUMBER_VOICE)) {
        problems << "select on the notification gave no note 0x090A (note 0x" << std::hex << NumberNote() << std::dec
                 << ")\n";
        return;
    }
    ReleaseNote();
    if (!WaitFor([] { return QueryShown(); })) {
        problems << "no query for the number after the note\n";
        return;
    }
    hp::Press(hp::kKeyEnd);
    if (!WaitFor(ReaderGone)) problems << "the end key did not end the reader\n";
    SendsForget();
    if (!Indicate(problems, "voice0", "Voice mail cleared", 0xC0)) return;
    if (!WaitFor([] {
            const Vmbx v = VmbxNow();
            return !v.picture && !(v.soft_shown & (1u << SMSVMBX_SN_VOICE_PLAIN));
        }))
        problems << "the cleared indication left the voice indication shown (" << Told(VmbxNow()) << ")\n";
    problems << FlagsProblems(0x55, 0x05);
    OnUi([] { SendTraceOff(); });
}

void CheckSecondStart(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckVoiceShown, "voice shown");
    RemoveTestFiles();
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckStartFlags, "voice start flags");
    JvmToldCheck(problems, CheckVoiceIndication, "voice indication");
    JvmToldCheck(problems, CheckReaderAsks, "voice reader asks");
    JvmToldCheck(problems, CheckReaderSaves, "voice reader saves");
    JvmToldCheck(problems, CheckPictureMessage, "picture message");
    JvmToldCheck(problems, CheckCellInfo, "cell info");
    JvmToldCheck(problems, CheckMessageSettings, "message settings");
    JvmToldCheck(problems, CheckInfoNumbersOn, "information numbers on");
    RemoveTestFiles();
}

}  // namespace

}  // namespace jvm_voicemail_test

namespace {

constexpr char kPhase[] = "R740_VOICEMAIL_PHASE";
constexpr char kData[] = "R740_VOICEMAIL_DATA";
// A boot: start, checks and shutdown.
constexpr int kBootLimitSeconds = 290;

// Both boots use one data folder: the second starts on what the first kept.
bool PrepareBoot(const std::string&) {
    const char* data = std::getenv(kData);
    if (!data) return false;
    ::setenv("XDG_DATA_HOME", data, 1);
    return true;
}

}  // namespace

// Two boots: the checks on the default phone, which end by turning the
// information-number setting on, and a second start with it.
int main(int argc, char** argv) {
    const char* phase = std::getenv(kPhase);
    if (phase) {
        jvm_ui_runner::Use("VoicemailTestRunner", 0x1E78);
        jvm_messaging_runner::Use(0x1E76);
        JvmBootTestPrepare(PrepareBoot);
        JvmBootTestRun(argc, argv, "r740-voicemailtest", "",
                       {std::string(phase) == "first" ? jvm_voicemail_test::CheckAll
                                                      : jvm_voicemail_test::CheckSecondStart});
    }
    std::string data = "/tmp/r740-voicemaildata-XXXXXX";
    if (!::mkdtemp(data.data())) return 2;
    ::setenv(kData, data.c_str(), 1);
    const int first = JvmBootPhase(argv, kPhase, "first", kBootLimitSeconds);
    const int second = first == 2 ? 2 : JvmBootPhase(argv, kPhase, "second", kBootLimitSeconds);
    std::printf("first boot: %d, second boot: %d\n", first, second);
    const bool passed = first == 0 && second == 0;
    if (passed) {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    } else {
        std::printf("data folder kept: %s\n", data.c_str());
    }
    return passed ? 0 : first == 2 || second == 2 ? 2 : 1;
}
