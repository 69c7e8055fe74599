// The messages applications on the booted phone: one boot through the Java
// host in a Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), the display against golden pictures. A test owner in
// the UI task starts the applications as the messages menu does; what the
// SMS server submits is taken as SMS_TASK, the network simulation, takes it
// (its request watch), and read by libosmocore.
//
// In order:
//   - the e-mail writer started for "a@b.com": the subject "Hi" and the
//     body "see you" typed by keys, the first option sends; the sender asks
//     for the centre number (set 1 of the network's SIM has none) and the
//     e-mail gateway; one SUBMIT goes to the gateway with TP-PID 0x32 whose
//     text, read by libosmocore, is the writer's e-mail text of the three
//     fields;
//   - a chat with +441234567890: its registration with the SMS server, the
//     nickname typed, a message from the partner routed to the chat (not
//     stored, acknowledged, shown at once in the history's reader), the
//     exit option chosen from the shown options unregistering;
//   - a flash message announced at once and not stored, selected, read and
//     saved into the inbox, where it reads back;
//   - a status report with TP-ST 0x00: the delivered note with the name the
//     phonebook gives the recipient;
//   - a new message: the notifier hears of it, its read now has the reader
//     show it from the phone memory (golden), the reader's options key
//     brings the message's options menu; Reply opens the reply list and
//     "Hello again" goes out to the sender;
//   - from the messages menu, on the folder list and the reader by keys:
//     the folder "Work" made through the folder options and the name
//     query, the SIM's message chosen in the inbox's list, read from the
//     SIM and moved there, renamed and deleted after the question, the SMS
//     memory server agreeing each time;
//   - use details of a message's text: the kinds, the numbers, the web
//     address opened from a site on 127.0.0.1; the call key on a number
//     list calls the number.

#include <jni.h>
#include <unistd.h>

extern "C" {
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>
#include <sstream>
#include <string>

#include "SimDevice.h"
#include "SimOS.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "smsread.h"
#include "smsread_app.h"
#include "smssn.h"
#include "RipApp.h"
#include "soft_notif_appl.h"
#include "cm_commgr.h"
#include "menu_server.h"
#include "sms_mt.h"
#include "page_site.h"
#include "opt_app.h"
#include "text.h"
#include "udd.h"
#include "cm_timer.h"
#include "note_app.h"
#include "sms_class0.h"
#include "sms_editor.h"
#include "sms_store_records.h"
#include "wgt_timer.h"
#include "kmf_msg.h"
#include "sms_chat.h"
#include "gen_app.h"
#include "smshist.h"
#include "sms_mem_msg.h"
#include "sms_requests.h"
#include "sms_store_handler.h"
#include "sms_server_msg.h"
#include "zn.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "jvm_sms_support.h"
#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "query_deleg.h"
#include "query_deleg_driver.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_network_watch.h"
#include "sms_sender.h"
#include "sms_sim.h"
#include "ui_task_runner.h"
#include "wgt_editor.h"

// The real reader's count of its live instances (its header and the
// reader stand-in's, which other steps still use, define the same names).
unsigned smsread_live();

namespace jvm_messages_test {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_MESSAGES_GOLDEN_DIR", name);
}

// ---- The applications' editors ----

// Which application's query and text editor the keys go to.
void* (*g_query_of)() = nullptr;
void* (*g_editor_of)() = nullptr;

void TypeInto(void* (*query)(), void* (*editor)()) {
    g_query_of = query;
    g_editor_of = editor;
}

// The text editor panel of the running query or text editor (UI task).
Panel* TypingEditor() {
    if (const auto* q = static_cast<const PanelApp*>(g_query_of ? g_query_of() : nullptr)) {
        if (auto* panel = q->handle ? static_cast<Panel*>(PanelServer_look_up(q->handle)) : nullptr)
            return edp_find(panel, QUERY_CHILD_EDITOR);
    }
    if (const auto* e = static_cast<const PanelApp*>(g_editor_of ? g_editor_of() : nullptr)) {
        auto* dialog = e->handle ? static_cast<Panel*>(PanelServer_look_up(e->handle)) : nullptr;
        constexpr std::uint16_t kTextEditorChild = 5;
        void* child = dialog ? panel_child_by_id(dialog, kTextEditorChild) : nullptr;
        return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
    }
    return nullptr;
}

void* TypingModeChild(std::uint16_t id) {
    Panel* p = TypingEditor();
    auto* mode = p ? static_cast<Panel*>(panel_child_by_id(p, EDP_MODE_PANEL_ID)) : nullptr;
    return mode ? panel_child_by_id(mode, id) : nullptr;
}

std::u16string TypedText() {
    std::u16string s;
    OnUi([&] {
        Panel* p = TypingEditor();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
        if (t) s = t;
    });
    return s;
}

std::uint8_t WriterWait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsemail_wait(); });
    return w;
}

std::uint8_t SenderWait() {
    std::uint8_t st = 0;
    OnUi([&] {
        if (smssendApplication* a = smssend_live()) st = a->state;
    });
    return st;
}

// Types by keys: each step is one key's presses and the text the editor
// shows after them; the key time-out is run out after each step.
struct Step {
    const char* keys;
    const char16_t* shown;
};
bool Type(std::ostringstream& problems, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        Keys(step.keys);
        if (!WaitFor([&] { return TypedText() == step.shown; })) {
            const std::u16string got = TypedText(), want = step.shown;
            problems << "\"" << step.keys << "\" wrote \"" << std::string(got.begin(), got.end()) << "\", not \""
                     << std::string(want.begin(), want.end()) << "\"\n";
            return false;
        }
        if (!KeyTimeout(TypingModeChild)) {
            problems << "the key time-out did not run out after \"" << step.keys << "\"\n";
            return false;
        }
    }
    return true;
}

const ucs2_char kAddress[] = {'a', '@', 'b', '.', 'c', 'o', 'm', 0};

// The e-mail "a@b.com", "Hi", "see you" written by keys and sent: one
// SUBMIT with TP-PID 0x32 to the gateway number typed into the sender's
// query, its text the writer's e-mail text of the three fields.
void CheckEmail(std::ostringstream& problems) {
    const std::size_t submits_before = sms_watch::Of(SMS_LL_SUBMIT_REQ).size();
    void* writer = nullptr;
    static SmsEmailStart start{};
    start.address = kAddress;
    start.leave_after_sending = 1;
    OwnerForget();
    OnUi([&] {
        writer = smsemailApplication_create(0, Owner());
        if (writer) ooc_send1(writer, SMSEMAIL_WRITE, ooc_ptr(&start));
    });
    if (!writer) {
        problems << "no e-mail writer\n";
        return;
    }
    TypeInto([] { return smsemail_delegate(SMSEMAIL_DELEG_QUERY); }, [] { return smsemail_delegate(SMSEMAIL_DELEG_EDITOR); });
    if (!WaitFor([] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return WriterWait() == SMSEMAIL_W_SUBJECT && typing;
        })) {
        problems << "the writer never asked for the subject (wait " << int(WriterWait()) << ")\n";
        return;
    }
    if (!Type(problems, {{"44", u"H"}, {"444", u"Hi"}})) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return WriterWait() == SMSEMAIL_W_EDITING && typing;
        })) {
        problems << "the writer never edited the body (wait " << int(WriterWait()) << ")\n";
        return;
    }
    // The body begins in sentence case: the case key makes it lower case.
    hp::Press(hp::kKeyHash);
    if (!Type(problems, {{"7777", u"s"}, {"33", u"se"}, {"33", u"see"}, {"0", u"see "}, {"999", u"see y"},
                        {"666", u"see yo"}, {"88", u"see you"}}))
        return;
    Shows(problems, "email_body.png");
    hp::Press(hp::kKeyLeftSoft);
    hp::Press(hp::kKeyLeftSoft);
    // No gateway is stored yet and set 1 of the network's SIM has no centre
    // number: the sender asks for both, the centre number first.
    if (!WaitFor([] { return SenderWait() == SMSSEND_W_CENTRE_NUMBER; })) {
        problems << "no centre number query (writer " << int(WriterWait()) << ", sender " << int(SenderWait()) << ")\n";
        return;
    }
    Keys("447700900123");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return SenderWait() == SMSSEND_W_GATEWAY_QUERY; })) {
        problems << "no gateway query (writer " << int(WriterWait()) << ", sender " << int(SenderWait()) << ")\n";
        return;
    }
    Keys("447700900500");
    hp::Press(hp::kKeyLeftSoft);
    if (!sms_watch::Await(submits_before + 1, SMS_LL_SUBMIT_REQ, kWaitMs)) {
        problems << "no SUBMIT reached SMS_TASK (sender " << int(SenderWait()) << ")\n";
        return;
    }
    std::string text;
    OnUi([&] {
        static const ucs2_char kSubject[] = {'H', 'i', 0};
        static const ucs2_char kBody[] = {'s', 'e', 'e', ' ', 'y', 'o', 'u', 0};
        if (ucs2_char* built = sms_email_text_build(kAddress, kSubject, kBody)) {
            for (const ucs2_char* c = built; *c; ++c) text.push_back(static_cast<char>(*c));
            sms_buf_free(built);
        }
    });
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    problems << SubmitProblems(sms_watch::Counted(submits[submits_before].second), "447700900500", text.c_str(), 0x32);
    // Started to leave once sent: the owner hears 0x8832 with code 5.
    if (!WaitFor([] { return !OwnerHeard().empty(); })) {
        problems << "the owner heard nothing (writer " << int(WriterWait()) << ")\n";
    } else {
        const Heard h = OwnerHeard()[0];
        if (h.event != SMSEMAIL_WRITE_ENDED || h.record.size() != sizeof(SmsEmailExit) || h.record[0] != SMSEMAIL_CODE_SENT)
            problems << "the owner did not hear 0x8832 with code 5 (0x" << std::hex << h.event << std::dec << " "
                     << Hex(h.record) << ")\n";
    }
    if (sms_watch::Of(SMS_LL_SUBMIT_REQ).size() != submits_before + 1) problems << "more than one SUBMIT\n";
}

// ---- Short messages from the network ----

// The messages the UI task sends to the SMS server (resource 0x02), their
// bytes, in order.
std::mutex g_sends_lock;
std::vector<Bytes> g_to_sms_server;

void ToSmsServer(const std::uint8_t* h, const std::uint8_t* payload) {
    if (zn_resource(h) != SMS_RESOURCE) return;
    std::lock_guard<std::mutex> lock(g_sends_lock);
    g_to_sms_server.emplace_back(payload, payload + kmf_payload_available(payload));
}

std::vector<Bytes> SentToSmsServer(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_sends_lock);
    std::vector<Bytes> out;
    for (const Bytes& b : g_to_sms_server)
        if (b.size() > 2 && b[1] == id) out.push_back(b);
    return out;
}

// The messages the inboxes of the SIM and of the phone memory list.
std::size_t InInbox() {
    return StoredIn(SMS_MEMORY_SIM, SMS_FOLDER_INBOX).size() + StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX).size();
}

// ---- The chat ----

const ucs2_char kPartner[] = {'+', '4', '4', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};

std::vector<std::u16string> OptionsShown();
void ChooseShown(int index);
std::u16string Text16(std::uint16_t id);

// A chat with +441234567890: the registration 0x06 reaches the SMS server
// with the partner's address (as libosmocore codes the number); "Hi Al"
// written after the nickname "Bo" goes out as "Bo: Hi Al"; a DELIVER from
// the partner is routed to the chat, not stored, acknowledged with 0x09,
// and shown at once in the history's reader over the editor; the reader
// left by its left soft key, the exit option chosen from the editor's
// shown options unregisters.
void CheckChat(std::ostringstream& problems) {
    static SmsChatParams params{};
    params.kind = SMSCHAT_KIND_NUMBER;
    params.number = kPartner;
    void* chat = nullptr;
    OwnerForget();
    OnUi([&] {
        SendTraceOn(ToSmsServer);
        chat = smschatApplication_create(0, Owner());
        if (chat) ooc_send1(chat, SMSCHAT_START, ooc_ptr(&params));
    });
    if (!chat) {
        problems << "no chat\n";
        return;
    }
    TypeInto([] { return smschat_delegate(SMSCHAT_DELEG_QUERY); }, [] { return smschat_delegate(SMSCHAT_DELEG_EDITOR); });
    auto chatWait = [] {
        std::uint8_t w = 0;
        OnUi([&] { w = smschat_wait(); });
        return w;
    };
    if (!WaitFor([] { return !SentToSmsServer(0x06).empty(); })) {
        problems << "no registration reached the SMS server (chat " << int(chatWait()) << ")\n";
        return;
    }
    const Bytes reg = SentToSmsServer(0x06)[0];
    std::uint8_t oa[12] = {};
    const int n = gsm340_gen_oa(oa, sizeof oa, 1, 1, "441234567890");
    // {0x06, register 1, one sub-block 0x0D of 8 bytes}, then the address
    // sub-block 0x80: its length, the address's length, a spare byte, then
    // the address (its digit count, type and digits).
    constexpr std::size_t kType = 17;
    if (reg.size() != 70 || reg[2] != 1 || reg[3] != 1 || reg[4] != 0x0D || reg[12] != 0x80 || n < 2)
        problems << "the registration is not one of a number: " << Hex(reg) << "\n";
    else if (Bytes(reg.begin() + kType, reg.begin() + kType + n - 1) != Bytes(oa + 1, oa + n))
        problems << "the registration's address is not +441234567890: " << Hex(reg) << "\n";
    if (!WaitFor([&] { return chatWait() == SMSCHAT_W_NICKNAME_QUERY || chatWait() == SMSCHAT_W_EDITING; })) {
        problems << "the SMS server's answer did not let the chat go on (chat " << int(chatWait()) << ")\n";
        return;
    }
    if (chatWait() == SMSCHAT_W_NICKNAME_QUERY) {
        if (!Type(problems, {{"22", u"B"}, {"666", u"Bo"}})) return;
        hp::Press(hp::kKeyLeftSoft);
    }
    if (!WaitFor([&] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return chatWait() == SMSCHAT_W_EDITING && typing;
        })) {
        problems << "the chat never edited (chat " << int(chatWait()) << ")\n";
        return;
    }
    Shows(problems, "chat_editor.png");

    // A message from the partner: routed to the chat.
    const std::size_t inbox = InInbox();
    const std::size_t acks = SentToSmsServer(0x09).size();
    if (!Deliver(problems, "chat", "+441234567890", "Hi Bo")) return;
    if (!WaitFor([&] { return SentToSmsServer(0x09).size() == acks + 1; }))
        problems << "the routed message was not acknowledged with 0x09\n";
    // The history view shows the message at once in the reader: who sent
    // it, then its text.
    auto historyShown = [] {
        bool shown = false;
        OnUi([&] {
            const GenApp* v = smshist_current();
            shown = v && v->state == SMH_ST_READER && smsread_live() > 0;
        });
        return shown;
    };
    auto history = [] {
        std::u16string t;
        OnUi([&] {
            for (const ucs2_char* c = smshist_text(); c && *c && t.size() < 500; ++c) t.push_back(static_cast<char16_t>(*c));
        });
        return t;
    };
    auto narrow = [](const std::u16string& t) {
        std::string out;
        for (char16_t c : t) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    };
    const std::u16string expected = Text16(413) + u"Hi Bo";
    if (!WaitFor(historyShown)) {
        problems << "the routed message was not shown in the history's reader (history \"" << narrow(history()) << "\")\n";
        return;
    }
    if (history() != expected) problems << "the history is not the received \"Hi Bo\": \"" << narrow(history()) << "\"\n";
    Shows(problems, "chat_history.png");
    if (InInbox() != inbox) problems << "the routed message was stored in the inbox\n";

    // Left by its left soft key: the editor again.
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([&] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr && smsread_live() == 0; });
            return chatWait() == SMSCHAT_W_EDITING && typing;
        })) {
        problems << "leaving the history's reader did not bring the editor back (chat " << int(chatWait()) << ")\n";
        return;
    }

    // The exit option, found among the editor's shown options, ends the
    // chat: 0x8801 with code 0, and the number unregistered.
    const std::size_t regs = SentToSmsServer(0x06).size();
    hp::Press(hp::kKeyLeftSoft);
    const std::u16string exitText = Text16(0x019A);
    int exitAt = -1;
    WaitFor([&] {
        const std::vector<std::u16string> items = OptionsShown();
        const auto at = std::find(items.begin(), items.end(), exitText);
        exitAt = at == items.end() ? -1 : static_cast<int>(at - items.begin());
        return exitAt >= 0;
    });
    if (exitAt < 0) {
        problems << "the editor's options show no exit (" << OptionsShown().size() << " items)\n";
        return;
    }
    ChooseShown(exitAt);
    if (!WaitFor([] { return !OwnerHeard().empty(); })) {
        problems << "the owner heard no end (chat " << int(chatWait()) << ")\n";
    } else {
        const Heard h = OwnerHeard()[0];
        if (h.event != SMSCHAT_ENDED || h.record.size() != 1 || h.record[0] != SMSCHAT_CODE_EXIT)
            problems << "the owner did not hear 0x8801 with code 0 (0x" << std::hex << h.event << std::dec << " "
                     << Hex(h.record) << ")\n";
    }
    if (!WaitFor([&] { return SentToSmsServer(0x06).size() == regs + 1; }))
        problems << "leaving sent no unregistration\n";
    else if (SentToSmsServer(0x06)[regs][2] != 0)
        problems << "the last registration message does not unregister\n";
    OnUi([] { SendTraceOff(); });
}

// ---- Class 0 ----

std::uint8_t Class0Wait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsclass0_wait(); });
    return w;
}

// The class-0 application's reader or folder list with its panel open.
bool Class0Shows(std::uint8_t which) {
    bool open = false;
    OnUi([&] {
        const auto* d = static_cast<const PanelApp*>(smsclass0_delegate(which));
        open = d && d->handle;
    });
    return open;
}

// A flash message (TP-DCS 0x10) from +441234567890: announced at once with
// the note and the soft notification, nothing stored; select shows it in
// the reader, the reader's options key the options; their first entry
// (save) the folder list, whose first folder (the phone memory's fixed
// folder; the inbox and outbox are not offered) gets it with the note
// naming the folder, and it reads back from there. Back on the options
// reads it again, back on the reader ends the flow.
void CheckClass0(std::ostringstream& problems) {
    const std::size_t inbox = InInbox();
    const std::size_t fixed = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_FIXED).size();
    // The screen context reporter says the idle screen is up and takes
    // notifications (byte 27): the soft notifications show (until the
    // message is selected, so that the idle screen's lines draw over no
    // other screen).
    rip_app_flags_set({19, 20, 24, 27});
    struct Flags {
        ~Flags() { rip_app_flags_set({}); }
    } flags;
    if (!Deliver(problems, "flash", "+441234567890", "Flash hello", 0x10)) return;
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_ANNOUNCED; })) {
        problems << "the flash message was not announced (wait " << int(Class0Wait()) << ")\n";
        return;
    }
    // The note comes with the soft notification, which shows over it.
    if (HoldNote()) ReleaseNote();
    else problems << "no note announced the flash message\n";
    // The note ends by its time; the soft notification stays.
    if (!WaitFor([] {
            bool gone = false;
            OnUi([&] { gone = NoteTimer() == nullptr; });
            return gone;
        }))
        problems << "the note did not end\n";
    Shows(problems, "class0_announced.png");
    if (InInbox() != inbox) problems << "the flash message was stored\n";
    rip_app_flags_set({});
    hp::Press(hp::kKeySelect);
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_READING && Class0Shows(SMSCLASS0_DELEG_READER); })) {
        problems << "select did not show the message in the reader (wait " << int(Class0Wait()) << ")\n";
        OnUi([&] {
            for (const std::string& l : SoftNotifAppl_log())
                if (l.rfind("class", 0) != 0) problems << "softnotif: " << l << "\n";
        });
        return;
    }
    Shows(problems, "class0_reader.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_OPTIONS; })) {
        problems << "the reader's options key did not bring the options (wait " << int(Class0Wait()) << ")\n";
        return;
    }
    Shows(problems, "class0_options.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_FOLDER_LIST && Class0Shows(SMSCLASS0_DELEG_LIST); })) {
        problems << "save did not show the folder list (wait " << int(Class0Wait()) << ")\n";
        return;
    }
    Shows(problems, "class0_save_list.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([&] {
            return Class0Wait() == SMSCLASS0_W_OPTIONS && StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_FIXED).size() > fixed;
        }) ||
        StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_FIXED).size() != fixed + 1) {
        problems << "the save put " << StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_FIXED).size() - fixed
                 << " messages into the fixed folder (wait " << int(Class0Wait()) << ")\n";
        return;
    }
    if (InInbox() != inbox) problems << "the save reached the inbox\n";
    bool found = false;
    for (std::uint16_t l : StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_FIXED))
        if (StoredAt(SMS_MEMORY_PHONE, l).text == u"Flash hello") found = true;
    if (!found) problems << "the saved flash message does not read back from the SMS memory server\n";
    // Once the note naming the folder is gone, back reads the message
    // again; back on the reader ends the flow.
    if (!WaitFor([] {
            bool shown = true;
            OnUi([&] {
                const auto* note = static_cast<const PanelApp*>(NoteApp_object());
                shown = note && note->handle;
            });
            return !shown;
        }))
        problems << "the note after the save did not end\n";
    Shows(problems, "class0_options.png");
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_READING && Class0Shows(SMSCLASS0_DELEG_READER); })) {
        problems << "back on the options did not read the message again (wait " << int(Class0Wait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Class0Wait() == SMSCLASS0_W_IDLE; }))
        problems << "back on the reader did not end the flash message's flow (wait " << int(Class0Wait()) << ")\n";
}

// ---- Delivery reports ----

std::uint8_t MtWait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsmt_wait(); });
    return w;
}

// An SMS-STATUS-REPORT with TP-ST 0x00 (delivered) for a message to
// +441234567890, whom the phonebook knows as "Alice" (a contact written
// for the check and erased after it): the messages application shows the
// delivered note with her name.
void CheckDeliveryReport(std::ostringstream& problems) {
    const std::uint16_t alice = jvm_pb::Write(problems, u"Alice", u"+441234567890");
    if (alice == 0) return;
    std::uint8_t ra[12] = {};
    const int n = gsm340_gen_oa(ra, sizeof ra, 1, 1, "441234567890");
    // TP-MTI 2 (a status report), TP-MMS; TP-MR; TP-RA; TP-SCTS and TP-DT
    // (2027-01-01 12:34:56 and :58, UTC); TP-ST.
    Bytes tpdu = {0x06, 0x01};
    tpdu.insert(tpdu.end(), ra, ra + n);
    const Bytes scts = {0x72, 0x10, 0x10, 0x21, 0x43, 0x65, 0x00}, dt = {0x72, 0x10, 0x10, 0x21, 0x43, 0x85, 0x00};
    tpdu.insert(tpdu.end(), scts.begin(), scts.end());
    tpdu.insert(tpdu.end(), dt.begin(), dt.end());
    tpdu.push_back(0x00);
    if (!DeliverRaw(problems, "report", tpdu)) return;
    std::u16string first, second;
    if (!WaitFor([&] {
            OnUi([&] {
                const ucs2_char* a = smsmt_report_line(0);
                const ucs2_char* b = smsmt_report_line(1);
                first = a ? reinterpret_cast<const char16_t*>(a) : u"";
                second = b ? reinterpret_cast<const char16_t*>(b) : u"";
            });
            return !first.empty();
        })) {
        problems << "no delivery report note (messages application waits " << int(MtWait()) << ")\n";
        return;
    }
    if (first.find(u"Alice") == std::u16string::npos && second.find(u"Alice") == std::u16string::npos)
        problems << "the delivery report note does not name Alice: \"" << std::string(first.begin(), first.end())
                 << "\" / \"" << std::string(second.begin(), second.end()) << "\"\n";
    if (HoldNote()) {
        Shows(problems, "report_delivered.png");
        ReleaseNote();
    } else {
        problems << "the delivery report note could not be held\n";
    }
    jvm_pb::Erase(problems, jvm_pb::kContacts, alice);
}

// ---- A new message ----

bool MenuOpen() {
    bool open = false;
    OnUi([&] { open = MenuServer_open(); });
    return open;
}

// Where the message "Hello" is stored on the SIM.
std::uint16_t g_hello = 0;

// The folder list the messages application runs, its lines shown; its
// kind, and the memory server's places of its lines.
bool ListShown(std::uint16_t* kind = nullptr, std::vector<std::uint16_t>* lines = nullptr) {
    return WaitFor([&] {
        bool up = false;
        OnUi([&] {
            const auto* d = static_cast<const sms_fcdApplication*>(smsmt_list_instance());
            up = smsmt_wait() == SMSMT_W_LIST_OPEN && d && d->g.state == FCD_ST_LIST &&
                 d->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
            if (!up) return;
            if (kind) *kind = d->request.kind;
            if (lines) lines->assign(d->locations, d->locations + (d->folder_list ? 0 : d->line_count));
        });
        return up;
    });
}
// Line `line` of the shown list selected with the left soft key.
void ListPick(std::size_t line) {
    for (std::size_t i = 0; i < line; ++i) hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyLeftSoft);
}
// The reader the messages application runs, its message shown; where it
// reads (memory, location).
bool ReaderShown(std::uint8_t* memory = nullptr, std::uint16_t* location = nullptr) {
    return WaitFor([&] {
        bool up = false;
        OnUi([&] {
            const auto* r = static_cast<const smsreadApplication*>(smsmt_reader_instance());
            up = r && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                 r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
            if (up && memory) *memory = r->memory;
            if (up && location) *location = r->location;
        });
        return up;
    });
}
bool WaitNoteUp() {
    bool up = false;
    OnUi([&] { up = smsmt_wait_note_for_test() != nullptr; });
    return up;
}

// Then a DELIVER of "Hello" (class 1, which the SMS server keeps in the
// phone memory) from +441234567890: stored in the phone's inbox, told to the
// new-message notifier with its location, which shows "New message" on the
// idle screen with its alert; select on the notification has the reader
// read that message.
void CheckNewMessage(std::ostringstream& problems) {
    // An ordinary DELIVER is stored on the SIM (the SMS server stores
    // received messages there while it has room): the notifier counts the
    // phone memory's, so it shows nothing for it. The folders' checks move
    // this one.
    const std::vector<std::uint16_t> on_sim = StoredIn(SMS_MEMORY_SIM, SMS_FOLDER_INBOX);
    if (!Deliver(problems, "hello-sim", "+441234567890", "Hello")) return;
    if (!WaitFor([&] {
            for (std::uint16_t l : StoredIn(SMS_MEMORY_SIM, SMS_FOLDER_INBOX))
                if (std::find(on_sim.begin(), on_sim.end(), l) == on_sim.end()) g_hello = l;
            return g_hello != 0 && MtWait() == SMSMT_W_IDLE;
        })) {
        problems << "the message was not stored on the SIM\n";
        return;
    }
    if (StoredAt(SMS_MEMORY_SIM, g_hello).text != u"Hello") problems << "the SIM's message is not \"Hello\"\n";
    const std::vector<std::uint16_t> before = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX);
    // The idle screen takes the soft notifications (said before the way
    // back to it).
    rip_app_flags_set({19, 20, 24, 27});
    struct Flags {
        ~Flags() { rip_app_flags_set({}); }
    } flags;
    if (!Deliver(problems, "hello", "+441234567890", "Hello", 0xF1)) return;
    std::u16string text;
    if (!NotifierShowsNew(&text)) {
        problems << "the notifier shows no new message (messages application waits " << int(MtWait()) << ")\n";
        return;
    }
    if (text != u"New message") problems << "the notification reads \"" << std::string(text.begin(), text.end()) << "\"\n";
    const std::vector<std::uint16_t> after = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX);
    std::uint16_t location = 0;
    for (std::uint16_t l : after)
        if (std::find(before.begin(), before.end(), l) == before.end()) location = l;
    if (after.size() != before.size() + 1 || location == 0) {
        problems << "no new message in the phone's inbox\n";
        return;
    }
    if (NotifierToldLocation() != location)
        problems << "the notifier was told location " << NotifierToldLocation() << ", the message is at " << location << "\n";
    if (StoredAt(SMS_MEMORY_PHONE, location).text != u"Hello") problems << "the stored message is not \"Hello\"\n";
    Shows(problems, "message_new.png");
    // Select: the alert's panel, when it is up, takes the first, the
    // notification the next.
    bool read = false;
    // Off the idle screen, the soft notification's area kept (byte 27):
    // without it the next change log takes the notification down, and the
    // select goes to the alert panel, which swallows it.
    rip_app_flags_set({27});
    if (NotifierAlertEnded(problems)) {
        // A press that ended the alert may have reached the notification
        // itself: the messages application then reads already.
        OnUi([&] { read = smsmt_reader_instance() != nullptr; });
        if (!read && MtWait() == SMSMT_W_IDLE) hp::Press(hp::kKeySelect);
        WaitFor([&] {
            OnUi([&] { read = smsmt_reader_instance() != nullptr; });
            return read;
        });
    }
    std::uint8_t read_memory = 0;
    std::uint16_t read_location = 0;
    if (!read || !ReaderShown(&read_memory, &read_location)) {
        problems << "select on the notification did not have the reader show the message at " << location
                 << " (messages application waits " << int(MtWait()) << ")\n";
        OnUi([&] {
            for (const std::string& l : SoftNotifAppl_log()) problems << "softnotif: " << l << "\n";
        });
        return;
    }
    if (read_memory != SMS_MEMORY_PHONE || read_location != location)
        problems << "the reader read memory " << int(read_memory) << " at " << read_location << ", the message is at "
                 << location << " of the phone memory\n";
    if (WaitNoteUp()) problems << "the messages application's wait note stayed over the reader\n";
    Shows(problems, "message_reader.png");
    // The reader's options key: the options menu of a received message.
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "no options menu of the message (messages application waits " << int(MtWait()) << ")\n";
        return;
    }
    Shows(problems, "message_options.png");
    // Further down: copy to the calendar.
    if (!MenuTo(1039)) problems << "no Copy to calendar in the options menu (row " << MenuRow() << ")\n";
    else Shows(problems, "message_options_calendar.png");
    // Back up to Reply.
    for (int i = 0; i < 10 && MenuRow() != 1033; ++i) {
        const std::uint16_t was = MenuRow();
        hp::Press(hp::kKeyUp);
        WaitFor([was] { return MenuRow() != was; });
    }
    // Reply: the editor's reply list, then "Hello again" written and sent
    // to the sender.
    if (!MenuTo(1033)) {
        problems << "no Reply in the options menu (row " << MenuRow() << ")\n";
        return;
    }
    const std::size_t submits_before = sms_watch::Of(SMS_LL_SUBMIT_REQ).size();
    hp::Press(hp::kKeyLeftSoft);
    auto editorWait = [] {
        std::uint8_t w = 0;
        OnUi([&] { w = smsmo_wait(); });
        return w;
    };
    if (!WaitFor([&] {
            bool shown = false;
            OnUi([&] {
                const auto* list = static_cast<const PanelApp*>(smsmo_delegate(SMSMO_DELEG_LIST));
                shown = smsmo_wait() == SMSMO_WAIT_LIST && list && list->handle;
            });
            return shown;
        })) {
        problems << "Reply showed no reply list (editor waits " << int(editorWait()) << ", messages application "
                 << int(MtWait()) << ")\n";
        return;
    }
    Shows(problems, "message_reply_list.png");
    hp::Press(hp::kKeyLeftSoft);
    TypeInto([] { return smsmo_delegate(SMSMO_DELEG_QUERY); }, [] { return smsmo_delegate(SMSMO_DELEG_EDITOR); });
    if (!WaitFor([&] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return editorWait() == SMSMO_WAIT_EDITING && typing;
        })) {
        problems << "the reply's editor did not open (editor waits " << int(editorWait()) << ")\n";
        return;
    }
    if (!Type(problems, {{"44", u"H"}, {"33", u"He"}, {"555", u"Hel"}, {"555", u"Hell"}, {"666", u"Hello"},
                         {"0", u"Hello "}, {"2", u"Hello a"}, {"4", u"Hello ag"}, {"2", u"Hello aga"},
                         {"444", u"Hello agai"}, {"66", u"Hello again"}}))
        return;
    hp::Press(hp::kKeyLeftSoft);
    hp::Press(hp::kKeyLeftSoft);
    // The recipient query opens with the sender's number; OK sends.
    auto senderWait = [] {
        std::uint8_t st = 0;
        OnUi([&] {
            if (smssendApplication* a = smssend_live()) st = a->state;
        });
        return st;
    };
    if (!WaitFor([&] {
            const std::uint8_t w = senderWait();
            return w == SMSSEND_W_RECIPIENT_QUERY || w == SMSSEND_W_RECIPIENT_RETRY_QUERY;
        })) {
        problems << "no recipient query for the reply (sender " << int(senderWait()) << ")\n";
        return;
    }
    std::u16string recipient;
    OnUi([&] {
        if (smssendApplication* a = smssend_live())
            for (const ucs2_char* c = a->recipient; c && *c; ++c) recipient.push_back(static_cast<char16_t>(*c));
    });
    if (recipient != u"+441234567890") problems << "the reply's recipient query does not hold the sender's number\n";
    hp::Press(hp::kKeyLeftSoft);
    if (!sms_watch::Await(submits_before + 1, SMS_LL_SUBMIT_REQ, kWaitMs)) {
        problems << "no SUBMIT of the reply reached SMS_TASK (editor waits " << int(editorWait()) << ", sender "
                 << int(senderWait()) << ")\n";
        return;
    }
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    problems << SubmitProblems(sms_watch::Counted(submits[submits_before].second), "+441234567890", "Hello again");
    // Sent, the editor goes on with the text; its right soft key leaves it.
    if (!WaitFor([&] { return editorWait() == SMSMO_WAIT_EDITING && senderWait() == 0; }))
        problems << "the editor did not go on after the send (editor " << int(editorWait()) << ", sender "
                 << int(senderWait()) << ")\n";
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([&] { return editorWait() == SMSMO_WAIT_ENDED; }))
        problems << "the right soft key did not leave the editor (editor " << int(editorWait()) << ")\n";
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE; }))
        problems << "the messages application did not go back to idle after the reply (waits " << int(MtWait()) << ")\n";
    // The message's options menu, which the reply came from, shows again
    // (use details next comes over it).
    if (!MenuOpen()) problems << "the options menu did not show again after the reply\n";
}

// ---- Folders ----

// The SMS memory server's folders as its folder read lists them.
SmsMtFolderTable FoldersRead() {
    SmsMtFolderTable table{};
    std::uint8_t* r = nullptr;
    OnUi([&] { r = sms_request_new(SMS_MEM_SHORT_LENGTH, SMS_MEM_FOLDERS_READ_REQ); });
    if (!r) return table;
    const Bytes reply = Ask(SMS_MEM_RESOURCE, r, SMS_MEM_FOLDERS_READ_RESP);
    smsmt_folder_table_read(reply.data(), static_cast<std::uint32_t>(reply.size()), &table);
    return table;
}

// The id of the user folder named `name` (0 none).
std::uint8_t FolderId(const SmsMtFolderTable& table, const std::u16string& name) {
    for (unsigned i = 0; i < table.count && i < SMSMT_FOLDERS_MAX; ++i)
        if (table.ids[i] >= 6 && reinterpret_cast<const char16_t*>(table.names[i]) == name) return table.ids[i];
    return 0;
}

// The name the SMS memory server's header of the message at `index` of
// `folder` gives it.
std::u16string StoredName(std::uint8_t folder, std::uint16_t index) {
    std::uint8_t* r = nullptr;
    OnUi([&] { r = sms_request_new(SMS_MEM_FIXED_LENGTH, SMS_MEM_HEADER_REQ); });
    if (!r) return u"?";
    r[3] = folder;
    r[4] = static_cast<std::uint8_t>(index >> 8);
    r[5] = static_cast<std::uint8_t>(index);
    const Bytes reply = Ask(SMS_MEM_RESOURCE, r, SMS_MEM_HEADER_RESP);
    // The header sub-block from [4]: its name's length at [49], the
    // big-endian name from [50].
    if (reply.size() < 50 || reply[2] != SMS_MEM_DONE) return u"?";
    std::u16string name;
    for (std::size_t c = 0; c < reply[49] && 51 + 2 * c < reply.size(); ++c)
        name.push_back(static_cast<char16_t>(reply[50 + 2 * c] << 8 | reply[51 + 2 * c]));
    return name;
}

// The messages the folder `folder` holds in either memory.
std::vector<std::uint16_t> InFolder(std::uint8_t folder) {
    std::vector<std::uint16_t> at = StoredIn(SMS_MEMORY_SIM, folder);
    const std::vector<std::uint16_t> phone = StoredIn(SMS_MEMORY_PHONE, folder);
    at.insert(at.end(), phone.begin(), phone.end());
    return at;
}

// The options list the UI task shows, or null (UI task).
const opt_delegApplication* OptionsList() {
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        const bool found = !CL_IsProxy(d) && ooc_class_of(d) == &opt_delegApplication_Class;
        ooc_send0(d, CL_RELEASE);
        if (found) {
            const auto* list = static_cast<const opt_delegApplication*>(d);
            return list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->work && list->model ? list : nullptr;
        }
    }
    return nullptr;
}

// The item texts of the shown options list (empty while none shows).
std::vector<std::u16string> OptionsShown() {
    std::vector<std::u16string> items;
    OnUi([&] {
        const opt_delegApplication* list = OptionsList();
        for (unsigned i = 0; list && i < list->work->count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
            const ucs2_char* t = text_get(list->work->items[i], text_current_language);
            items.emplace_back(t ? reinterpret_cast<const char16_t*>(t) : u"");
        }
    });
    return items;
}

// Item `index` of the shown options list chosen by keys from the item it
// focuses.
void ChooseShown(int index) {
    int at = 0;
    OnUi([&] {
        const opt_delegApplication* list = OptionsList();
        at = list && list->work->selected < list->work->count ? list->work->selected : 0;
    });
    for (; at < index; ++at) hp::Press(hp::kKeyDown);
    for (; at > index; --at) hp::Press(hp::kKeyUp);
    hp::Press(hp::kKeyLeftSoft);
}

// The ids of the shown menu's rows that are not hidden, as text.
std::string MenuRows() {
    std::ostringstream out;
    OnUi([&] {
        const MENU_ELEMENT* current = MenuServer_current();
        if (!MenuServer_open() || !current || !current->children) return;
        for (MENU_ELEMENT* const* c = current->children; *c; ++c)
            if (!(*c)->state || !((*c)->state->flags & MENU_STATE_HIDDEN)) out << menu_id(*c) << ' ';
    });
    return out.str();
}

// The messages menu's row `row` chosen (the menu shows the messages menu).

std::u16string Text16(std::uint16_t id) {
    std::u16string s;
    OnUi([&] {
        if (const ucs2_char* t = text_get(TEXT_ID(id), text_current_language)) s = reinterpret_cast<const char16_t*>(t);
    });
    return s;
}

// The note the messages application shows: held while the display is
// compared with `golden` (none: not compared), its text that of the text
// id `text`, or the string `shown` when one is given.
bool NoteHeld(std::ostringstream& problems, std::uint16_t text, const char* golden, const char16_t* shown = nullptr) {
    auto said = [] {
        std::uint16_t id = 0;
        std::u16string string;
        OnUi([&] {
            id = smsmt_last_note();
            if (const ucs2_char* t = smsmt_note_text()) string = reinterpret_cast<const char16_t*>(t);
        });
        return std::make_pair(id, string);
    };
    const bool held = WaitFor([&] { return MtWait() == SMSMT_W_NOTE; }) && HoldNote();
    const auto [id, string] = said();
    if (!held || (shown ? string != shown : id != text)) {
        problems << "no note " << (shown ? std::string(shown, shown + std::char_traits<char16_t>::length(shown)) : "")
                 << " 0x" << std::hex << text << " (last 0x" << id << std::dec << " \"" << std::string(string.begin(), string.end())
                 << "\", messages application waits " << int(MtWait()) << ")\n";
        if (held) ReleaseNote();
        return false;
    }
    if (golden) Shows(problems, golden);
    ReleaseNote();
    return true;
}

// From the menu: the folder "Work" made through the folder options and
// the name query; the new message moved there (the note names the
// folder), renamed and deleted with the confirmation. At each step the SMS
// memory server's folder read and browse say what the step did.
void CheckFolders(std::ostringstream& problems) {
    // Back from the message's options menu: the reader reads the message
    // again; its back leaves the messages menu shown.
    hp::Press(hp::kKeyRightSoft);
    if (!ReaderShown()) {
        problems << "back from the options menu did not read the message again (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() != 0; })) {
        problems << "the reader's close did not leave the messages menu shown (waits " << int(MtWait()) << ", row "
                 << MenuRow() << ")\n";
        return;
    }

    // The folder list of the user's folders: none yet, so the options
    // offer only to make one; its name query.
    std::uint16_t kind = 0;
    std::vector<std::uint16_t> lines;
    if (!MenuChoose(1152) || !ListShown(&kind) || kind != SMS_FCD_VIEW_USER_FOLDERS) {
        problems << "the folders row did not list the user's folders (row " << MenuRow() << ", waits " << int(MtWait())
                 << ")\n";
        return;
    }
    ListPick(0);
    if (!WaitFor([] { return OptionsShown() == std::vector<std::u16string>{Text16(SMSMT_TXT_FOLDER_CREATE)}; })) {
        problems << "the folder options did not offer only the new folder (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    TypeInto([]() -> void* { return query_driver::Open(); }, nullptr);
    if (!WaitFor([] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return typing;
        })) {
        problems << "no folder name query (waits " << int(MtWait()) << ")\n";
        return;
    }
    if (!Type(problems, {{"9", u"W"}, {"666", u"Wo"}, {"777", u"Wor"}, {"55", u"Work"}})) return;
    Shows(problems, "folder_query.png");
    hp::Press(hp::kKeyLeftSoft);
    NoteHeld(problems, SMSMT_TXT_FOLDER_CREATED, nullptr);
    if (!ListShown(&kind) || kind != SMS_FCD_VIEW_USER_FOLDERS) {
        problems << "the user's folders were not listed again after the new folder (waits " << int(MtWait()) << ")\n";
        return;
    }
    const std::uint8_t work = FolderId(FoldersRead(), u"Work");
    if (!work) {
        problems << "the SMS memory server's folder read has no folder \"Work\"\n";
        return;
    }
    if (!InFolder(work).empty()) problems << "the new folder is not empty\n";
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 1152; }))
        problems << "back from the folder list did not show the menu at the folders row (row " << MenuRow() << ")\n";

    // The SIM's message moved from the inbox into "Work": chosen in the
    // inbox's list, read, its options.
    const std::size_t inbox = InInbox();
    if (!MenuChoose(37) || !ListShown(&kind, &lines) || kind != SMS_FOLDER_INBOX) {
        problems << "the inbox row did not list the inbox (row " << MenuRow() << ", waits " << int(MtWait()) << ")\n";
        return;
    }
    const auto at = std::find(lines.begin(), lines.end(), g_hello);
    if (at == lines.end()) {
        problems << "the inbox's list has no line of the SIM's message at " << g_hello << "\n";
        return;
    }
    ListPick(static_cast<std::size_t>(at - lines.begin()));
    std::uint8_t read_memory = 0;
    std::uint16_t read_location = 0;
    if (!ReaderShown(&read_memory, &read_location)) {
        problems << "the inbox's message was not read (waits " << int(MtWait()) << ")\n";
        return;
    }
    if (read_memory != SMS_MEMORY_SIM || read_location != g_hello)
        problems << "the reader read memory " << int(read_memory) << " at " << read_location << " for the SIM's message at "
                 << g_hello << "\n";
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 995; }) || !MenuChoose(1036)) {
        problems << "no options menu of the inbox's message (waits " << int(MtWait()) << ", row " << MenuRow()
                 << ", rows " << MenuRows() << ")\n";
        return;
    }
    const std::vector<std::u16string> targets = {Text16(SMSMT_TXT_ARCHIVE_ITEM), Text16(SMSMT_TXT_TEMPLATES), u"Work"};
    if (!WaitFor([&] { return OptionsShown() == targets; })) {
        problems << "the move did not offer the archive, the templates and \"Work\" (waits " << int(MtWait()) << ")\n";
        return;
    }
    ChooseShown(2);
    if (!NoteHeld(problems, SMSMT_TXT_MOVED, "message_moved.png", u"Message moved to Work")) return;
    std::vector<std::uint16_t> in_work;
    WaitFor([&] { return (in_work = InFolder(work)).size() == 1; });
    if (in_work.size() != 1) {
        problems << "\"Work\" holds " << in_work.size() << " messages after the move\n";
        return;
    }
    if (InInbox() != inbox - 1) problems << "the moved message is still in the inbox\n";
    std::uint16_t moved = in_work[0];
    if (StoredAt(SMS_MEMORY_PHONE, moved).text != u"Hello" && StoredAt(SMS_MEMORY_SIM, moved).text != u"Hello")
        problems << "the message in \"Work\" does not read \"Hello\"\n";
    if (!ListShown(&kind) || kind != SMS_FOLDER_INBOX) {
        problems << "the inbox was not listed again after the move (waits " << int(MtWait()) << ")\n";
        return;
    }
    // Back from the inbox's list: the menu at the inbox's row.
    hp::Press(hp::kKeyRightSoft);

    // Renamed, in the list of "Work" opened from its folder options.
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 37; }) || !MenuChoose(1152) || !ListShown()) {
        problems << "the folders row did not list the folders again (row " << MenuRow() << ")\n";
        return;
    }
    ListPick(0);
    if (!WaitFor([] { return OptionsShown().size() == 4; })) {
        problems << "no folder options of \"Work\" (waits " << int(MtWait()) << ")\n";
        return;
    }
    ChooseShown(0);
    if (!ListShown(&kind) || kind != work) {
        problems << "open did not list the messages of \"Work\" (waits " << int(MtWait()) << ")\n";
        return;
    }
    ListPick(0);
    if (!ReaderShown()) {
        problems << "the message in \"Work\" was not read (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 995; }) || !MenuChoose(1038)) {
        problems << "no options menu of the message in \"Work\" (waits " << int(MtWait()) << ")\n";
        return;
    }
    if (!WaitFor([] {
            bool typing = false;
            OnUi([&] { typing = TypingEditor() != nullptr; });
            return typing;
        })) {
        problems << "no name query for the rename (waits " << int(MtWait()) << ")\n";
        return;
    }
    if (!Type(problems, {{"44", u"H"}, {"444", u"Hi"}})) return;
    hp::Press(hp::kKeyLeftSoft);
    NoteHeld(problems, SMSMT_TXT_RENAMED, nullptr);
    in_work.clear();
    WaitFor([&] { return (in_work = InFolder(work)).size() == 1 && StoredName(work, in_work[0]) == u"Hi"; });
    if (in_work.size() != 1 || StoredName(work, in_work[0]) != u"Hi") {
        problems << "the SMS memory server does not hold the message in \"Work\" under \"Hi\"\n";
        return;
    }
    moved = in_work[0];
    // The options came from the reader: the renamed message read again;
    // its back lists the messages of "Work" again.
    if (!ReaderShown()) {
        problems << "the renamed message was not read again (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!ListShown(&kind) || kind != work) {
        problems << "the messages of \"Work\" were not listed again after the rename (waits " << int(MtWait()) << ")\n";
        return;
    }

    // Deleted from its options after the question.
    ListPick(0);
    if (!ReaderShown()) {
        problems << "the renamed message was not read (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 995; }) || !MenuChoose(995)) {
        problems << "no options menu of the renamed message (waits " << int(MtWait()) << ")\n";
        return;
    }
    if (!WaitFor([] { return MtWait() == SMSMT_W_CONFIRMING; })) {
        problems << "delete asked no question (waits " << int(MtWait()) << ")\n";
        return;
    }
    Shows(problems, "message_delete_question.png");
    // The confirmation query's yes (1) is on its right soft key.
    hp::Press(hp::kKeyRightSoft);
    NoteHeld(problems, SMSMT_TXT_DELETED, nullptr);
    if (!WaitFor([&] { return InFolder(work).empty(); })) problems << "\"Work\" still holds the message after the delete\n";
    if (!FolderId(FoldersRead(), u"Work")) problems << "the folder \"Work\" went with its message\n";
    if (!ListShown(&kind) || kind != work) {
        problems << "the messages of \"Work\" were not listed again after the delete (waits " << int(MtWait()) << ")\n";
        return;
    }
    // Back from the list of "Work": its folder options; back from them: the
    // folder list; back from that: the menu at the folders row.
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return OptionsShown().size() == 4; })) {
        problems << "back from the list of \"Work\" did not show its folder options (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!ListShown(&kind) || kind != SMS_FCD_VIEW_USER_FOLDERS) {
        problems << "back from the folder options did not list the folders (waits " << int(MtWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 1152; }))
        problems << "back from the folder list did not show the menu at the folders row (row " << MenuRow() << ")\n";
    // The end key leaves the menu for the idle screen.
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return !MenuOpen(); })) problems << "the end key did not leave the menu (row " << MenuRow() << ")\n";
}

// ---- Use details ----

// The page the web address names, in a fresh folder served by the page
// server (a Python http.server that logs each request line).
struct Site {
    std::string base;  // "http://127.0.0.1:PORT/", empty when it did not start
    std::string log;
};
Site g_site;

Site SiteStart(std::ostringstream& problems) {
    const std::string script = Env("R740_PAGE_SERVER");
    std::string folder = "/tmp/r740-messages-pages-XXXXXX";
    if (script.empty() || !::mkdtemp(folder.data())) {
        problems << "no page server\n";
        return {};
    }
    std::ofstream(folder + "/p.html")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
           "\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Details</title></head>"
           "<body><p>Opened from a message.</p></body></html>\n";
    pid_t pid = -1;
    const std::string port = PythonServerStart({script, folder, folder + ".log"}, &pid);
    if (port.empty()) {
        problems << "the page server did not start\n";
        return {};
    }
    return {"http://127.0.0.1:" + port + "/", folder + ".log"};
}

bool SiteSaw(const std::string& line) {
    return WaitFor([&] {
        std::ifstream in(g_site.log);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    });
}

std::uint8_t UddWait() {
    std::uint8_t w = 0xFF;
    OnUi([&] { w = udd_instance() ? udd_wait() : 0xFF; });
    return w;
}

// Use details waits at `wait`; for a list, the list's panel is open (so
// that it takes the keys).
bool UddWaits(std::uint8_t wait) {
    return WaitFor([wait] {
        bool ready = false;
        OnUi([&] {
            if (!udd_instance() || udd_wait() != wait || udd_list_closing()) return;
            const auto* list = static_cast<const PanelApp*>(udd_delegate(UDD_DELEG_LIST));
            ready = !list || list->handle != 0;
        });
        return ready;
    });
}

// Use details asked for the texts: the owner sends the message's text as
// one part, then the end.
std::u16string g_details_text;
bool SendDetailsText(std::ostringstream& problems, std::size_t heard_before) {
    if (!WaitFor([&] {
            const auto heard = OwnerHeard();
            for (std::size_t i = heard_before; i < heard.size(); ++i)
                if (heard[i].event == UDD_WANT_TEXT) return true;
            return false;
        })) {
        problems << "use details never asked for the texts (wait " << int(UddWait()) << ")\n";
        return false;
    }
    OnUi([] {
        void* udd = udd_instance();
        if (!udd) return;
        ooc_send1(udd, UDD_TEXT_PART, ooc_ptr(g_details_text.c_str()));
        ooc_send0(udd, UDD_PART_END);
        ooc_send0(udd, UDD_PART_END);
        ooc_send0(udd, UDD_TEXT_END);
    });
    return true;
}

// The item texts of the list use details shows.
std::vector<std::u16string> UddItems() {
    std::vector<std::u16string> items;
    OnUi([&] {
        const OptListDelegStart* o = udd_options();
        for (unsigned i = 0; o && i < o->count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
            const ucs2_char* t = o->items[i] ? text_get(o->items[i], text_current_language) : nullptr;
            items.emplace_back(t ? reinterpret_cast<const char16_t*>(t) : u"");
        }
    });
    return items;
}

bool OwnerHears(std::uint16_t event, std::size_t after) {
    return WaitFor([=] {
        const auto heard = OwnerHeard();
        for (std::size_t i = after; i < heard.size(); ++i)
            if (heard[i].event == event) return true;
        return false;
    });
}

// Use details of "Call +441234567890, mail A@B.com, see <page>": the kinds
// listed; the numbers' list begins with the number (the site's address
// and port follow, which change from run to run: no golden); back to the
// kinds; the web addresses' list holds the page's address; open from its
// operations loads the page from the site (its GET logged) and the browser
// shows it; the owner hears the end.
void CheckUseDetailsWeb(std::ostringstream& problems) {
    g_site = SiteStart(problems);
    if (g_site.base.empty()) return;
    const std::string url = g_site.base + "p.html";
    g_details_text = u"Call +441234567890, mail A@B.com, see " + std::u16string(url.begin(), url.end());
    const std::size_t heard = OwnerHeard().size();
    void* udd = nullptr;
    OnUi([&] {
        udd = uddApplication_create(0, Owner());
        if (udd) ooc_send1(udd, UDD_START, 0);
    });
    if (!udd) {
        problems << "no use details\n";
        return;
    }
    if (!UddWaits(UDD_W_CHOOSING_KIND)) {
        problems << "no kind list (wait " << int(UddWait()) << ")\n";
        return;
    }
    Shows(problems, "udd_kinds.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!SendDetailsText(problems, heard)) return;
    if (!UddWaits(UDD_W_NUMBER_LIST)) {
        problems << "no number list (wait " << int(UddWait()) << ")\n";
        return;
    }
    const std::vector<std::u16string> numbers = UddItems();
    if (numbers.empty() || numbers[0] != u"+441234567890") problems << "the number list does not begin with the number\n";
    const std::size_t before_back = OwnerHeard().size();
    hp::Press(hp::kKeyRightSoft);
    if (!UddWaits(UDD_W_CHOOSING_KIND)) {
        problems << "back from the numbers did not show the kinds (wait " << int(UddWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyLeftSoft);
    if (!SendDetailsText(problems, before_back)) return;
    if (!UddWaits(UDD_W_ADDRESS_LIST)) {
        problems << "no web address list (wait " << int(UddWait()) << ")\n";
        return;
    }
    const std::vector<std::u16string> web = UddItems();
    if (web.size() != 1 || web[0] != std::u16string(url.begin(), url.end()))
        problems << "the web address list does not hold the page's address alone\n";
    hp::Press(hp::kKeyLeftSoft);
    if (!UddWaits(UDD_W_ADDRESS_OPERATIONS)) {
        problems << "no web operations (wait " << int(UddWait()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!SiteSaw("GET /p.html")) problems << "the page was not asked for: the site saw no GET /p.html\n";
    Shows(problems, "udd_page.png");
    if (!OwnerHears(UDD_ENDED, before_back)) problems << "the owner did not hear the end 0x6127 after the open\n";
}

// Use details of the numbers alone: the number list of the one number; the
// call key on it dials the number through Dial GSM Common, whose outgoing
// call screen shows it (the call is left to the end of the run).
void CheckUseDetailsCall(std::ostringstream& problems) {
    g_details_text = u"Call +441234567890 now";
    const std::size_t heard = OwnerHeard().size();
    static const UddStart kNumbers{UDD_START_NUMBERS};
    void* udd = nullptr;
    OnUi([&] {
        udd = uddApplication_create(0, Owner());
        if (udd) ooc_send1(udd, UDD_START, ooc_ptr(&kNumbers));
    });
    if (!udd) {
        problems << "no use details\n";
        return;
    }
    if (!SendDetailsText(problems, heard)) return;
    if (!UddWaits(UDD_W_NUMBER_LIST)) {
        problems << "no number list (wait " << int(UddWait()) << ")\n";
        return;
    }
    Shows(problems, "udd_numbers.png");
    hp::Press(hp::kKeySend);
    if (!WaitFor([] { return UddWait() == UDD_W_CALLING_FROM_LIST; }))
        problems << "the call key did not call (wait " << int(UddWait()) << ")\n";
    Shows(problems, "udd_call.png");
}

void CheckStart(std::ostringstream& problems) {
    OwnerKeeps(SMSEMAIL_WRITE_ENDED, sizeof(SmsEmailExit),
               [](void* exit) { smsemail_write_exit_free(static_cast<SmsEmailExit*>(exit)); });
    OwnerKeeps(SMSCHAT_ENDED, sizeof(SmsChatExit), [](void* exit) { smschat_exit_free(static_cast<SmsChatExit*>(exit)); });
    StartOnPhone(problems, "R740_MESSAGES_REGISTERED");
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckEmail, "email");
    JvmToldCheck(problems, CheckChat, "chat");
    JvmToldCheck(problems, CheckClass0, "class0");
    JvmToldCheck(problems, CheckDeliveryReport, "delivery report");
    JvmToldCheck(problems, CheckNewMessage, "new message");
    JvmToldCheck(problems, CheckFolders, "folders");
    JvmToldCheck(problems, CheckUseDetailsWeb, "use details web");
    JvmToldCheck(problems, CheckUseDetailsCall, "use details call");
    RemoveTestFiles();
}

}  // namespace

}  // namespace jvm_messages_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("MessagesTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-messagestest", "", {jvm_messages_test::CheckAll});
}
