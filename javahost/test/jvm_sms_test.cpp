// Writing and sending short messages on the booted phone: one boot through
// the Java host in a Java VM of its own, the phone's keys pressed from the
// host (deviceSetKeyState), the display against golden pictures. A test
// owner in the UI task starts the message editor as another application
// does; what the SMS server submits is taken as SMS_TASK, the network
// simulation, takes it (its request watch), and read by libosmocore.
//
// In order:
//   - the editor started with 0x8880 and an empty number: "44 33 555", the
//     key time-out run out from inside the phone, "555 666" write "Hello"
//     (a message starts in sentence case); the options' first entry
//     sends with set 1, which on the network's SIM has no centre number:
//     the centre number is asked and typed; the recipient query opens,
//     "0123456" is typed and accepted; the SUBMIT's TP-DA is libosmocore's
//     address of the number and its text decodes to "Hello"; the
//     simulation's acknowledgement, three seconds of the phone's time
//     later, brings the sent note (held on the display while its golden is
//     taken) and the owner's 0x8889 with code 2; the
//     sent copy reads back from the SMS memory server (the store handler's
//     memory code 3 as its folder, the folder byte 5 as its status);
//   - a 200-character text given with 0x8883: with the sender busy (one
//     made by the test) the send warns 0x0A74 and the editor goes on; once
//     it is free the send gives two SUBMITs whose concatenation header
//     tshark's gsm_sms dissector reads (an exported-PDU capture made by
//     text2pcap) as parts 1 and 2 of 2 under one reference;
//   - a stored picture message (72 x 28) sent through the editor: the
//     request 0x07 to the WDP server with the port bytes 0x15 0x8A and the
//     data block "0", a text item and a bitmap item of 252 + 4 bytes; the
//     SUBMITs the WDP server makes of it go to the recipient (TP-DA by
//     libosmocore) with the application-port header to port 5514; the
//     WDP server's indication 0x0A brings the note 0x07C7;
//   - object 0xE0, the parameter settings, created and started with 0x4100:
//     the list of the SIM's two parameter sets; set 1's menu with its
//     centre number; the validity changed to 24 hours by keys writes set 1
//     with TP-VP 167 (note 0x0AA2); a centre number edited through the
//     centre number application reads back from the SMS server.

#include <jni.h>
#include <unistd.h>

extern "C" {
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "edit_app.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "im_multitap.h"
#include "im_roman.h"
#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "note_app.h"
#include "note_panels.h"
#include "os_hw.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "sms_editor.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_network_watch.h"
#include "sms_settings.h"
#include "sms_sim.h"
#include "srvms.h"
#include "menu_server.h"
#include "text.h"
#include "ui_task_runner.h"
#include "wgt_editor.h"
#include "wdp_messages.h"
#include "wgt_timer.h"

namespace jvm_sms_test {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

// The wdp trace's record (the UI task's trace and the test's thread).
std::mutex g_lock;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_SMS_GOLDEN_DIR", name);
}

// ---- The text editor's input ----

// The running editor's text editor panel, the child 5 of its text editor
// dialog's panel (UI task).
constexpr std::uint16_t kTextEditorChild = 5;
Panel* EditorPanel() {
    const auto* d = static_cast<const PanelApp*>(smsmo_delegate(SMSMO_DELEG_EDITOR));
    auto* dialog = d && d->handle ? static_cast<Panel*>(PanelServer_look_up(d->handle)) : nullptr;
    void* child = dialog ? panel_child_by_id(dialog, kTextEditorChild) : nullptr;
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}

void* ModeChild(std::uint16_t id) {
    Panel* p = EditorPanel();
    auto* mode = p ? static_cast<Panel*>(panel_child_by_id(p, EDP_MODE_PANEL_ID)) : nullptr;
    return mode ? panel_child_by_id(mode, id) : nullptr;
}

std::u16string EditorText() {
    std::u16string s;
    OnUi([&] {
        Panel* p = EditorPanel();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
        if (t) s = t;
    });
    return s;
}

bool KeyTimeout() { return jvm_sms::KeyTimeout(ModeChild); }

std::uint8_t EditorWait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsmo_wait(); });
    return w;
}

bool EditorWaits(std::uint8_t state) {
    return WaitFor([state] { return EditorWait() == state; });
}

std::uint8_t SenderWait() {
    std::uint8_t st = 0;
    OnUi([&] {
        if (smssendApplication* a = smssend_live()) st = a->state;
    });
    return st;
}

bool SenderWaits(std::uint8_t state) {
    return WaitFor([state] { return SenderWait() == state; });
}


// What is wrong with the SUBMIT `t` of a picture datagram to `number`:
// libosmocore's address of the number as TP-DA, a user data header with
// the 16-bit application-port element to port 5514 (0x158A).
std::string PictureSubmitProblems(const Bytes& t, const char* number) {
    std::ostringstream p;
    std::uint8_t oa[12] = {};
    const int n = gsm340_gen_oa(oa, sizeof oa, 0, 1, number);
    if (t.size() < 8 || (t[0] & 0x03) != 0x01 || n <= 0 || t.size() < 2u + static_cast<std::size_t>(n) + 3u) {
        p << "the picture's SUBMIT is not one: " << Hex(t) << "\n";
        return p.str();
    }
    if (Bytes(t.begin() + 2, t.begin() + 2 + n) != Bytes(oa, oa + n))
        p << "the picture's TP-DA is not " << number << ": " << Hex(t) << "\n";
    std::size_t at = 2 + static_cast<std::size_t>(n) + 2;  // after TP-PID and TP-DCS
    if ((t[0] & 0x18) == 0x10) at += 1;                      // relative validity
    else if (t[0] & 0x08) at += 7;
    // TP-UDL, then the header: its length, then {element id, length, data}.
    std::uint16_t port = 0;
    bool ports = false;
    if ((t[0] & 0x40) && at + 2 < t.size()) {
        const std::size_t end = std::min(t.size(), at + 2 + t[at + 1]);
        for (std::size_t e = at + 2; e + 1 < end && e + 2 + t[e + 1] <= end; e += 2 + t[e + 1]) {
            if (t[e] == 0x05 && t[e + 1] == 4) {
                ports = true;
                port = static_cast<std::uint16_t>(t[e + 2] << 8 | t[e + 3]);
            }
        }
    }
    if (!ports || port != 0x158A)
        p << "the picture's SUBMIT has no application-port header to 5514: " << Hex(t) << "\n";
    return p.str();
}

// ---- The checks ----

// The phone registered on the network, the listeners, the owner and the
// watch of SMS_TASK; the key time-out made long, so that only the test
// ends it.
void CheckStart(std::ostringstream& problems) {
    OwnerKeeps(SMSMO_RESULT, sizeof(SmsEditorResult));
    StartOnPhone(problems, "R740_SMS_REGISTERED");
}

// The sender's note held: the note panel's time-out stopped, so that the
// note stays until the test starts it again; false when no note panel
// with a running timer came.
bool HoldSenderNote() {
    return WaitFor([] {
        bool held = false;
        OnUi([&] {
            smssendApplication* a = smssend_live();
            if (!a || a->state != SMSSEND_W_NOTE) return;
            TimerWidget* timer = NoteTimer();
            if (!timer || CM_Timer_Remaining(timer->timer) == 0) return;
            ooc_send0(timer, TIMER_STOP);
            held = true;
        });
        return held;
    });
}

sms_compose_req g_compose{};

// "Hello" by keys to 0123456, typed into the recipient query.
void CheckHello(std::ostringstream& problems) {
    void* editor = nullptr;
    OnUi([&] {
        editor = smsmoApplication_create(0, Owner());
        if (editor) ooc_send1(editor, SMSMO_WRITE_TO_NUMBER, ooc_ptr(&g_compose));
    });
    if (!editor) {
        problems << "no editor\n";
        return;
    }
    if (!EditorWaits(SMSMO_WAIT_EDITING)) {
        problems << "the editor never edited (wait " << int(EditorWait()) << ")\n";
        return;
    }
    Shows(problems, "sms_editor_empty.png");
    Keys("4433555");
    if (!WaitFor([] { return EditorText() == u"Hel"; })) problems << "44 33 555 did not write \"Hel\"\n";
    if (!KeyTimeout()) problems << "the key time-out did not run out\n";
    Keys("555666");
    if (!WaitFor([] { return EditorText() == u"Hello"; })) {
        problems << "555 666 did not finish \"Hello\"\n";
        return;
    }
    if (!KeyTimeout()) problems << "the key time-out did not run out\n";
    Shows(problems, "sms_editor_hello.png");
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_editor_options.png");
    hp::Press(hp::kKeyLeftSoft);
    // Set 1 of the network's SIM has no centre number: the sender asks for
    // it first.
    if (!SenderWaits(SMSSEND_W_CENTRE_NUMBER)) {
        problems << "no centre number query: editor waits " << int(EditorWait()) << ", sender " << int(SenderWait())
                 << "\n";
        return;
    }
    Shows(problems, "sms_centre_query.png");
    Keys("447700900123");
    Shows(problems, "sms_centre_typed.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            const std::uint8_t w = SenderWait();
            return w == SMSSEND_W_RECIPIENT_QUERY || w == SMSSEND_W_RECIPIENT_RETRY_QUERY;
        })) {
        problems << "no recipient query: editor waits " << int(EditorWait()) << ", sender " << int(SenderWait())
                 << "\n";
        return;
    }
    Shows(problems, "sms_recipient_query.png");
    Keys("0123456");
    Shows(problems, "sms_recipient_typed.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!sms_watch::Await(1, SMS_LL_SUBMIT_REQ, kWaitMs)) {
        problems << "no SUBMIT reached SMS_TASK\n";
        return;
    }
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    const Bytes t = sms_watch::Counted(submits[0].second);
    problems << SubmitProblems(t, "0123456", "Hello");
    // The network's acknowledgement brings the sent note.
    if (!SenderWaits(SMSSEND_W_NOTE)) problems << "no note after the SUBMIT (sender " << int(SenderWait()) << ")\n";
    // The sent note 0x09D6, held on the display: its time-out stopped from
    // inside the phone, then started again, so that it ends by its time.
    if (HoldSenderNote()) {
        Shows(problems, "sms_sent_note.png");
        OnUi([] {
            if (TimerWidget* t = NoteTimer()) ooc_send0(t, TIMER_START);
        });
    } else {
        problems << "the sent note could not be held\n";
    }
    if (!WaitFor([] { return !OwnerHeard().empty(); })) {
        problems << "the owner heard nothing\n";
        return;
    }
    const auto heard = OwnerHeard();
    if (heard.size() != 1 || heard[0].event != SMSMO_RESULT || heard[0].record.size() != sizeof(SmsEditorResult) ||
        heard[0].record[0] != SMSMO_CODE_SENT)
        problems << "the owner did not get one 0x8889 with code 2 (" << heard.size() << " events, first 0x" << std::hex
                 << heard[0].event << std::dec << " " << Hex(heard[0].record) << ")\n";
    // The acknowledgement comes three seconds of the phone's time after
    // the submission, and the result after it.
    if (heard[0].ms < submits[0].ms + 3000)
        problems << "the result at " << heard[0].ms << " ms, the SUBMIT at " << submits[0].ms << " ms\n";
    if (sms_watch::Of(SMS_LL_SUBMIT_REQ).size() != 1) problems << "more than one SUBMIT\n";
    // The sent copy: memory 3, folder 5, as the sender stores it.
    // The sent copy: the sender has the store handler save it with the
    // memory code 3 (the folder of the write) and the folder byte 5 (its
    // status byte).
    const std::vector<std::uint16_t> stored = StoredIn(3, 0);
    if (stored.size() != 1) {
        problems << "memory 3 lists " << stored.size() << " messages\n";
        return;
    }
    const Stored copy = StoredAt(3, stored[0]);
    if (copy.folder != 3 || copy.status != 5 || copy.text != u"Hello")
        problems << "the sent copy: folder " << int(copy.folder) << ", status " << int(copy.status) << ", text "
                 << (copy.text == u"Hello" ? "Hello" : "other") << "\n";
}

// ---- tshark's reading of a SUBMIT ----

struct Concatenation {
    int reference = -1, parts = -1, part = -1;
};

// The concatenation header of the SUBMIT `t` as tshark's gsm_sms dissector
// reads it, from an exported-PDU capture (the dissector's name and the
// direction from the phone as its tags); -1 where tshark found none.
Concatenation TsharkReads(std::ostringstream& problems, const Bytes& t, int n) {
    Concatenation c;
    auto tag = [](Bytes& out, std::uint16_t id, const Bytes& value) {
        const std::size_t pad = (4 - value.size() % 4) % 4;
        const std::size_t length = value.size() + pad;
        out.insert(out.end(), {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        out.insert(out.end(), value.begin(), value.end());
        out.insert(out.end(), pad, 0);
    };
    Bytes record;
    tag(record, 12, Bytes{'g', 's', 'm', '_', 's', 'm', 's'});  // the dissector
    tag(record, 35, Bytes{0, 0, 0, 1});                          // the direction: from the phone
    record.insert(record.end(), 4, 0);                           // the end of the tags
    record.insert(record.end(), t.begin(), t.end());
    const std::string base = "/tmp/r740-sms-submit-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    {
        std::ofstream dump(base + ".txt");
        dump << "0000";
        char two[4];
        for (std::uint8_t b : record) {
            std::snprintf(two, sizeof two, "%02x", b);
            dump << ' ' << two;
        }
        dump << "\n";
    }
    const std::string command = "text2pcap -q -l 252 '" + base + ".txt' '" + base + ".pcap' >/dev/null 2>&1 && tshark -r '" +
                                base + ".pcap' -T fields -e gsm_sms.udh.mm.msg_id -e gsm_sms.udh.mm.msg_parts" +
                                " -e gsm_sms.udh.mm.msg_part 2>/dev/null";
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) out += line;
        ::pclose(f);
    }
    std::remove((base + ".txt").c_str());
    std::remove((base + ".pcap").c_str());
    if (std::sscanf(out.c_str(), "%d\t%d\t%d", &c.reference, &c.parts, &c.part) != 3)
        problems << "tshark read no concatenation header in " << Hex(t) << ": " << out << "\n";
    return c;
}

// The number and the centre number queries of a send (the centre number
// only while set 1 has none), answered by keys.
bool AnswerSendQueries(std::ostringstream& problems) {
    auto asking = [] {
        const std::uint8_t w = SenderWait();
        return w == SMSSEND_W_CENTRE_NUMBER || w == SMSSEND_W_RECIPIENT_QUERY || w == SMSSEND_W_RECIPIENT_RETRY_QUERY;
    };
    if (!WaitFor(asking)) {
        problems << "no query of the send: editor waits " << int(EditorWait()) << ", sender " << int(SenderWait()) << "\n";
        return false;
    }
    if (SenderWait() == SMSSEND_W_CENTRE_NUMBER) {
        Keys("447700900123");
        hp::Press(hp::kKeyLeftSoft);
        if (!WaitFor([] { return SenderWait() != SMSSEND_W_CENTRE_NUMBER; }) || !WaitFor(asking)) {
            problems << "no recipient query after the centre number (sender " << int(SenderWait()) << ")\n";
            return false;
        }
    }
    Keys("0123456");
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

// A 200-character text written with 0x8883: with the sender busy the send
// warns 0x0A74 and the editor goes on; once it is free, two SUBMITs whose
// concatenation header tshark reads as parts 1 and 2 of 2 under one
// reference.
ucs2_char g_long[201];

void CheckLong(std::ostringstream& problems) {
    for (int i = 0; i < 200; ++i) g_long[i] = static_cast<ucs2_char>('a' + i % 26);
    g_long[200] = 0;
    const std::size_t before = OwnerHeard().size();
    // The first send's editor and sender have ended.
    if (!WaitFor([] {
            bool gone = false;
            OnUi([&] { gone = !smsmo_instance() && !smssend_live(); });
            return gone;
        })) {
        bool editorLives = false, senderLives = false;
        int panel = -1, handle = -1;
        OnUi([&] {
            editorLives = smsmo_instance() != nullptr;
            senderLives = smssend_live() != nullptr;
            if (smssendApplication* a = smssend_live()) {
                panel = a->panel_state;
                handle = static_cast<int>(reinterpret_cast<PanelApp*>(a)->handle);
            }
        });
        problems << "sender panel state " << panel << ", handle " << handle << "\n";
        problems << "the first send's editor (" << editorLives << ", waits " << int(EditorWait()) << ") or sender ("
                 << senderLives << ", waits " << int(SenderWait()) << ") never ended\n";
        return;
    }
    void* busy = nullptr;
    void* editor = nullptr;
    OnUi([&] {
        busy = smssendApplication_create(0, Owner());
        editor = smsmoApplication_create(0, Owner());
        if (editor) ooc_send1(editor, SMSMO_WRITE_TEXT, ooc_ptr(g_long));
    });
    if (!busy || !editor || !EditorWaits(SMSMO_WAIT_EDITING)) {
        problems << "no busy sender (" << busy << ") or no editor of the long text (" << editor << ", waits "
                 << int(EditorWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_long_options.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!EditorWaits(SMSMO_WAIT_NOTE)) {
        problems << "no note with the sender busy (editor waits " << int(EditorWait()) << ")\n";
        return;
    }
    const ucs2_char* note = nullptr;
    OnUi([&] { note = smsmo_note(); });
    if (TextOf(note) != TextOf(TEXT_ID(SMSMO_TXT_SENDER_BUSY))) problems << "the busy note is not 0x0A74\n";
    // The sender that kept it busy was never started: its owner's delete
    // ends it.
    OnUi([&] { ooc_send0(busy, SMSSEND_DELETE); });
    if (!EditorWaits(SMSMO_WAIT_EDITING)) {
        problems << "the editor did not go on after the busy note (waits " << int(EditorWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_long_options.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!AnswerSendQueries(problems)) return;
    if (!sms_watch::Await(3, SMS_LL_SUBMIT_REQ, kWaitMs)) {
        problems << "not two more SUBMITs (" << sms_watch::Of(SMS_LL_SUBMIT_REQ).size() << " in all)\n";
        return;
    }
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    const Concatenation first = TsharkReads(problems, sms_watch::Counted(submits[1].second), 1);
    const Concatenation second = TsharkReads(problems, sms_watch::Counted(submits[2].second), 2);
    if (first.parts != 2 || second.parts != 2 || first.part != 1 || second.part != 2 || first.reference != second.reference)
        problems << "tshark reads reference " << first.reference << " part " << first.part << "/" << first.parts
                 << ", reference " << second.reference << " part " << second.part << "/" << second.parts << "\n";
    if (!WaitFor([before] { return OwnerHeard().size() > before; })) {
        problems << "the owner heard nothing of the long text\n";
        return;
    }
    const Heard h = OwnerHeard()[before];
    if (h.event != SMSMO_RESULT || h.record.empty() || h.record[0] != SMSMO_CODE_SENT)
        problems << "the long text's result is not 0x8889 with code 2\n";
    if (sms_watch::Of(SMS_LL_SUBMIT_REQ).size() != 3) problems << "more SUBMITs than two parts\n";
}

// The requests 0x07 that the UI task sends to the WDP server, read with
// the WDP codec as they leave (the comm manager's send trace).
struct Wdp07 {
    bool ok = false;
    std::uint8_t form = 0xFF;
    std::uint8_t six[6] = {};
    Bytes data;
};
std::vector<Wdp07> g_wdp;
void WdpTrace(const std::uint8_t* h, const std::uint8_t* payload) {
    if (zn_resource(h) != WDP_RESOURCE || payload[1] != WDP_UNITDATA_REQ) return;
    WDP_SendRecord r{};
    Wdp07 q;
    if (wdp_unitdata_req_unpack(payload, kmf_payload_available(payload), &r) && r.data) {
        q.ok = true;
        q.form = r.form;
        std::memcpy(q.six, r.six, 6);
        q.data.assign(r.data, r.data + r.dataLength);
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_wdp.push_back(std::move(q));
}

// A stored picture message (72 x 28 with the text "Hi") sent through the
// editor: the sender hands it to the WDP server as a datagram request
// 0x07 to port 5514 (the port bytes 0x15 0x8A) with the data block "0",
// the text item and the bitmap item of 252 + 4 bytes; the WDP server sends
// it as SUBMITs, and its indication 0x0A brings the note 0x07C7.
SmsMessage* g_picture = nullptr;
SmsEditRequest g_picture_request{};
const ucs2_char g_picture_number[] = {'0', '1', '2', '3', '4', '5', '6', 0};

void CheckPicture(std::ostringstream& problems) {
    if (!WaitFor([] {
            bool gone = false;
            OnUi([&] { gone = !smsmo_instance() && !smssend_live(); });
            return gone;
        })) {
        problems << "the long text's editor or sender never ended\n";
        return;
    }
    const std::size_t submits_before = sms_watch::Of(SMS_LL_SUBMIT_REQ).size();
    void* editor = nullptr;
    OnUi([&] {
        SendTraceOn(WdpTrace);
        g_picture = sms_msg_new();
        if (!g_picture) return;
        g_picture->dcs = SMS_DCS_GSM7;
        g_picture->text = static_cast<ucs2_char*>(sms_buf_alloc(3 * sizeof(ucs2_char)));
        g_picture->picture = static_cast<std::uint8_t*>(sms_buf_alloc(252));
        if (!g_picture->text || !g_picture->picture) return;
        g_picture->text[0] = 'H', g_picture->text[1] = 'i', g_picture->text[2] = 0;
        for (int i = 0; i < 252; ++i) g_picture->picture[i] = static_cast<std::uint8_t>(i);
        g_picture->picture_length = 252;
        g_picture->picture_width = 72;
        g_picture->picture_height = 28;
        g_picture_request = SmsEditRequest{2, 2, 7, 1, 3, g_picture, 0, g_picture_number};
        editor = smsmoApplication_create(0, Owner());
        if (editor) ooc_send1(editor, SMSMO_WRITE_STORED, ooc_ptr(&g_picture_request));
    });
    if (!editor || !EditorWaits(SMSMO_WAIT_EDITING)) {
        problems << "no editor of the picture message (waits " << int(EditorWait()) << ")\n";
        return;
    }
    Shows(problems, "sms_picture_editor.png");
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_picture_options.png");
    // The picture's options: the preview first, then send.
    hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyLeftSoft);
    auto datagram = [] {
        const std::uint8_t w = SenderWait();
        return w == SMSSEND_W_SENDING_DATAGRAM || w == SMSSEND_W_SENDING_DATAGRAM_PANEL || w == SMSSEND_W_NOTE;
    };
    if (!WaitFor([&] {
            const std::uint8_t w = SenderWait();
            return datagram() || w == SMSSEND_W_RECIPIENT_QUERY || w == SMSSEND_W_RECIPIENT_RETRY_QUERY;
        })) {
        problems << "the picture was not sent (editor waits " << int(EditorWait()) << ", sender " << int(SenderWait())
                 << ")\n";
        return;
    }
    if (!datagram()) hp::Press(hp::kKeyLeftSoft);  // the recipient query holds the number
    if (!SenderWaits(SMSSEND_W_NOTE)) {
        problems << "no note after the datagram (sender " << int(SenderWait()) << ", SUBMITs "
                 << sms_watch::Of(SMS_LL_SUBMIT_REQ).size() - submits_before << ")\n";
        return;
    }
    bool picture_sent = false;
    OnUi([&] {
        smssendApplication* a = smssend_live();
        const AttrWord* n = a ? a->note_attrs : nullptr;
        for (AttrWord i = 1; n && i < n[0]; ++i)
            if (n[i] == static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(SMSSEND_TXT_PICTURE_SENT))))
                picture_sent = true;
    });
    if (!picture_sent) problems << "the note after the datagram is not 0x07C7\n";
    // The request 0x07 as it left for the WDP server (resource 0x26).
    OnUi([] { SendTraceOff(); });
    Wdp07 q;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_wdp.size() == 1) q = g_wdp[0];
        else problems << g_wdp.size() << " requests 0x07 to the WDP server\n";
    }
    // The SUBMITs the datagram became: to the recipient, to port 5514.
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    if (submits.size() == submits_before) problems << "no SUBMIT of the datagram\n";
    std::string submit_problems;
    for (std::size_t i = submits_before; i < submits.size(); ++i)
        submit_problems += PictureSubmitProblems(sms_watch::Counted(submits[i].second), "0123456");
    problems << submit_problems;
    if (submits.size() > submits_before && submit_problems.empty())
        std::printf("ok: %zu SUBMITs of the picture to 0123456, port 5514\n", submits.size() - submits_before);
    if (!q.ok) return;
    // Full form, the ports 0x01 0x00 0x00 0x15 0x8A 0x00.
    if (q.form != 0 || Bytes(q.six, q.six + 6) != Bytes{0x01, 0x00, 0x00, 0x15, 0x8A, 0x00})
        problems << "the request 0x07's form " << int(q.form) << ", port bytes " << Hex(Bytes(q.six, q.six + 6)) << "\n";
    // "0", the text item (type 0x00, length 2, "Hi"), the bitmap item
    // (type 0x02, length 256: its header, then the 252 bytes).
    const Bytes& block = q.data;
    const Bytes expected{'0', 0x00, 0x00, 0x02, 'H', 'i', 0x02, 0x01, 0x00};
    if (block.size() != 9 + 256 || !std::equal(expected.begin(), expected.end(), block.begin()) ||
        block[9 + 1] != 72 || block[9 + 2] != 28 || block[9 + 4] != 0 || block[9 + 4 + 251] != 251)
        problems << "the datagram's data block (" << block.size() << " bytes): " << Hex(block) << "\n";
    else
        std::printf("ok: the request 0x07: ports 01 00 00 15 8a 00, \"0\", the text item, the bitmap item of 252 + 4 bytes\n");
}

// Set 1 as the SMS server holds it (its read answer 0x15), or null.
struct SetRead {
    bool ok = false;
    std::uint8_t validity = 0, indicators = 0;
    std::u16string centre;
};
SetRead ReadSet1() {
    std::uint8_t* r = nullptr;
    OnUi([&] { r = sms_srv_req14_build(1); });
    SetRead out;
    if (!r) return out;
    const Bytes reply = Ask(SMS_SRV_RESOURCE, r, SMS_PARAMS_READ_RESP);
    if (reply.size() < 5 || reply[2] != 0) return out;
    OnUi([&] {
        SmsParams* p = sms_params_parse(reply.data() + 4, static_cast<std::uint32_t>(reply.size() - 4));
        if (!p) return;
        out.ok = true;
        out.validity = p->validity;
        out.indicators = p->indicators;
        for (const ucs2_char* c = p->sc_address; *c && out.centre.size() < 22; ++c) out.centre.push_back(static_cast<char16_t>(*c));
        sms_buf_free(p);
    });
    return out;
}

std::uint8_t SettingsState() {
    std::uint8_t st = 0xFF;
    OnUi([&] {
        if (smssettApplication* a = smssettApplication_instance()) st = a->state;
    });
    return st;
}

bool SettingsIn(std::uint8_t state) {
    return WaitFor([state] { return SettingsState() == state; });
}

// Object 0xE0 created and started with 0x4100 as the messages menu will:
// the list of the parameter sets; set 1 chosen and its menu opened (as the
// message settings' entry does) shows set 1's centre number; the validity
// changed to 24 hours by keys writes set 1 with TP-VP 167 (note 0x0AA2),
// as set 1 read back from the SMS server shows; a centre number edited
// through the centre number application reads back the same.
void CheckSettings(std::ostringstream& problems) {
    void* settings = nullptr;
    OnUi([&] {
        settings = smssettApplication_create(SMSSETT_OBJECT, Owner());
        if (settings) ooc_send0(settings, SMSSETT_START);
    });
    if (!settings) {
        problems << "no parameter settings application\n";
        return;
    }
    // Two sets on the network's SIM: the set list comes first.
    Shows(problems, "sms_settings_sets.png");
    const SetRead before = ReadSet1();
    if (!before.ok) {
        problems << "set 1 did not read from the SMS server\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!SettingsIn(SMSSETT_MENU)) {
        problems << "set 1 chosen: the application never held the menu (state " << int(SettingsState()) << ")\n";
        return;
    }
    OnUi([] { srvms_open_menu_request(SMSSETT_ITEM_CENTRE, 0); });
    if (!WaitFor([] { return MenuRow() == SMSSETT_ITEM_CENTRE; })) {
        problems << "the parameter-set menu did not open\n";
        return;
    }
    Shows(problems, "sms_settings_menu.png");

    // The validity: 24 hours from the list.
    if (!MenuTo(SMSSETT_ITEM_VALIDITY)) {
        problems << "no validity row in the menu (row " << MenuRow() << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!SettingsIn(SMSSETT_OPTIONS_LIST)) {
        problems << "no validity list (state " << int(SettingsState()) << ")\n";
        return;
    }
    Shows(problems, "sms_settings_validity.png");
    // The list's entries: 1 hour, 6 hours, 24 hours, 3 days, 1 week,
    // maximum; it opens at the set's value.
    static const std::uint8_t kCodes[] = {11, 71, 167, 169, 173, 255};
    int at = 5;
    for (int i = 0; i < 6; ++i)
        if (!(before.indicators & 0x10) && kCodes[i] == before.validity) at = i;
    for (int i = at; i != 2;) {
        hp::Press(i < 2 ? hp::kKeyDown : hp::kKeyUp);
        i += i < 2 ? 1 : -1;
    }
    Shows(problems, "sms_settings_validity_24h.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!SettingsIn(SMSSETT_NOTE)) {
        problems << "no note after the validity (state " << int(SettingsState()) << ")\n";
        return;
    }
    const ucs2_char* note = nullptr;
    OnUi([&] {
        if (smssettApplication* a = smssettApplication_instance()) note = a->note ? reinterpret_cast<const ucs2_char*>(a->note->text) : nullptr;
    });
    if (TextOf(note) != TextOf(TEXT_ID(0x0AA2))) problems << "the note after the validity is not 0x0AA2\n";
    const SetRead validity = ReadSet1();
    if (!validity.ok || validity.validity != 167 || (validity.indicators & 0x10))
        problems << "set 1 reads validity " << int(validity.validity) << ", indicators " << int(validity.indicators)
                 << ", not 167\n";
    if (!SettingsIn(SMSSETT_MENU)) {
        problems << "the menu did not come back after the note (state " << int(SettingsState()) << ")\n";
        return;
    }

    // The centre number through the centre number application.
    if (!MenuTo(SMSSETT_ITEM_CENTRE)) {
        problems << "no centre number row in the menu (row " << MenuRow() << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!SettingsIn(SMSSETT_CENTRE_NUMBER)) {
        problems << "no centre number application (state " << int(SettingsState()) << ")\n";
        return;
    }
    Shows(problems, "sms_settings_centre.png");
    for (std::size_t i = 0; i < validity.centre.size(); ++i) hp::Press(hp::kKeyRightSoft);
    Keys("447700900999");
    Shows(problems, "sms_settings_centre_typed.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!SettingsIn(SMSSETT_MENU)) {
        problems << "the menu did not come back after the centre number (state " << int(SettingsState()) << ")\n";
        return;
    }
    const SetRead centre = ReadSet1();
    if (!centre.ok || centre.centre != u"447700900999")
        problems << "set 1 reads another centre number (" << centre.centre.size() << " characters)\n";
    Shows(problems, "sms_settings_menu_centre.png");
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckHello, "hello");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckLong, "long");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckPicture, "picture");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckSettings, "settings");
}

}  // namespace

}  // namespace jvm_sms_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("SmsTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-smstest", "", {jvm_sms_test::CheckAll});
}
