// The chat on a running UI task (the common dialogs' harness): the real
// text editor and queries open as the chat starts them; the real history
// view shows what it is handed in the real reader, left by the reader's
// keys (its finishing delay and the view's restart run by the timer's
// expiry, sent once it runs); a test sender records each request
// and answers as queued; recording servers stand on the SMS server's, the
// light server's and the tone server's resources, the SMS server's one
// answering each registration. The answers the chat waits for are given to
// it as the delegates send them (the editor's option and close events, a
// note's end).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "edit_app.h"
#include "ooc.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "sms_chat.h"
#include "sms_chat_peers.h"
#include "sms_chat_routed.h"
#include "sms_history.h"
#include "sms_sender.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_store_handler.h"
#include "os_mem.h"
#include "kmf_msg.h"
#include "sms_test_util.h"
#include "sms_ui_params.h"
#include "smshist.h"
#include "smsread.h"
#include "smsread_app.h"
#include "text.h"
#include "ui_scenario.h"

namespace sms_chat_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace peers = sms_chat_peers;
using sms_chat_routed::Bytes;
using sms_chat_routed::Routed;

using smst::Letters;
using smst::S;
const ucs2_char* U(const std::u16string& s) { return smst::T(s); }

const std::u16string kNumber = u"+358401234";

// ---- The chat and its owner ----

void* g_chat = nullptr;
SmsChatParams g_start{};
std::u16string g_start_number, g_start_text;

void Start(std::uint8_t kind, const std::u16string& number, const std::u16string& text = u"") {
    g_start_number = number;
    g_start_text = text;
    g_start = SmsChatParams{kind, number.empty() ? nullptr : U(g_start_number), text.empty() ? nullptr : U(g_start_text)};
    InUi([] {
        g_chat = smschatApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_chat, nullptr);
        EXPECT_EQ(smschatApplication_create(0, dialog_test::Caller()), nullptr) << "one chat at a time";
        ooc_send1(g_chat, SMSCHAT_START, ooc_ptr(&g_start));
    });
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smschat_wait(); });
    return w;
}

bool WaitsIn(std::uint8_t state) {
    return SettleUntil([&] { return Wait() == state; }, 40);
}

bool Gone() {
    return SettleUntil([] {
        void* e = nullptr;
        InUi([&] { e = smschat_instance(); });
        return e == nullptr;
    }, 40);
}

std::uint16_t ChatObject() {
    std::uint16_t n = 0;
    InUi([&] { n = static_cast<ConnLayer*>(smschat_instance())->object; });
    return n;
}

// The exit codes the owner got (the records freed).
std::vector<std::uint8_t> OwnerEnds() {
    std::vector<std::uint8_t> out;
    for (const auto& r : dialog_test::Results()) {
        if (r.event != SMSCHAT_ENDED) continue;
        InUi([&] {
            auto* x = ooc_as<SmsChatExit>(r.a1);
            out.push_back(x->code);
            smschat_exit_free(x);
        });
    }
    dialog_test::ClearResults();
    return out;
}

bool Accept(const std::u16string& text) {
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    return ok;
}

bool QueryEnds(OocWord reason) {
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(reason); });
    return ok;
}

// The option at `index` of the editor's options (the table's order).
constexpr OocWord kSend = 0, kHistory = 1, kPbText = 2, kInsertNumber = 3, kClear = 5, kNickname = 6, kExit = 7;
void ChooseOption(OocWord index) {
    InUi([&] { ooc_send(g_chat, EDIT_DELEG_OPTION, index, 0, 0); });
}
// The editor closes with `reason` (1 back, 3 send, other end).
void EditorCloses(OocWord reason) {
    InUi([&] {
        void* editor = smschat_delegate(SMSCHAT_DELEG_EDITOR);
        ASSERT_NE(editor, nullptr);
        ooc_send0(editor, 0x8460);
        ooc_send(g_chat, EDIT_DELEG_ENDED, reason, 0, 0);
    });
}

std::u16string Note() {
    std::u16string s;
    InUi([&] {
        if (const ucs2_char* n = smschat_note()) s = S(text_get(n, text_current_language));
    });
    return s;
}

// The note shown ends: by its time (2) or the End key (1).
void NoteEnds(OocWord reason = 2) {
    InUi([&] { ooc_send(g_chat, PANELAPP_NOTIFIED, 65, reason, 0); });
}

std::u16string TooLong(unsigned excess) {
    std::u16string s;
    InUi([&] { s = S(text_format(TEXT_ID(SMSCHAT_TXT_TOO_LONG), excess)); });
    return s;
}

// The messages the servers got, by resource.
std::vector<Bytes> SeenOn(std::uint8_t resource) {
    std::vector<Bytes> out;
    for (const auto& s : peers::servers_seen())
        if (s.resource == resource) out.push_back(s.bytes);
    return out;
}

std::vector<Bytes> Registrations() {
    std::vector<Bytes> out;
    for (const Bytes& b : SeenOn(SMS_RESOURCE))
        if (b.size() > 1 && b[1] == SMS_PORT_REG_REQ) out.push_back(b);
    return out;
}

Bytes RegistrationOf(std::uint8_t reg, const std::u16string& number) {
    Bytes b(SMSCHAT_REG_LENGTH);
    smschat_registration_fill(b.data(), reg, U(number));
    return b;
}

// ---- The history view and its reader ----

constexpr std::uint16_t kLeftKey = 0xE003, kRightKey = 0xE004, kClearKey = 0xE006;

std::u16string Text(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
// A history line: who sent it, then the text.
std::u16string Got(const std::u16string& text) { return Text(413) + text; }
std::u16string Sent(const std::u16string& text) { return Text(414) + text; }

// The view's rendered history (empty while there is no view).
std::u16string History() {
    std::u16string s;
    InUi([&] { s = S(smshist_text()); });
    return s;
}

unsigned ViewsAlive() {
    unsigned n = 0;
    InUi([&] { n = smshist_live(); });
    return n;
}

std::uint8_t ViewState() {
    std::uint8_t st = 0;
    InUi([&] { st = smshist_current() ? smshist_current()->state : 0; });
    return st;
}

smsreadApplication* Reader() {
    return static_cast<smsreadApplication*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
}

// What the reader on the history shows besides the history: its labels A
// and B and its header.
struct ReaderShows {
    OocWord label_a, label_b;
    std::u16string header;
    bool operator==(const ReaderShows&) const = default;
};
ReaderShows Labels(const ucs2_char* a, const ucs2_char* b, std::uint16_t header) {
    return {ooc_ptr(a), ooc_ptr(b), Text(header)};
}
std::ostream& operator<<(std::ostream& o, const ReaderShows& r) {
    return o << std::hex << "{A " << r.label_a << ", B " << r.label_b << ", header of " << r.header.size()
             << " units}" << std::dec;
}

// The view's restart after a new message waits for one expiry of its
// timer, a reader that has been left for the expiry of its finishing
// delay: each sent once the timer runs. True once the reader shows the
// history (and `also` holds).
bool ReaderShown(const std::function<bool()>& also = nullptr) {
    return SettleUntil([&] {
        bool shown = false;
        InUi([&] {
            GenApp* v = smshist_current();
            if (v && v->state == SMH_ST_RESTART && v->timer_purpose == SMH_TIMER_RESTART)
                ooc_send1(v, CM_TIMER_EXPIRY, v->timer);
            smsreadApplication* r = Reader();
            if (r && r->g.timer_purpose == SMSREAD_TIMER_FINISH) ooc_send1(r, CM_TIMER_EXPIRY, r->g.timer);
            r = Reader();
            shown = v && v->state == SMH_ST_READER && r && r->g.state == SMSREAD_ST_SHOWN &&
                    r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return shown && (!also || also());
    }, 40);
}

ReaderShows Shown() {
    ReaderShows r{};
    InUi([&] {
        if (smsreadApplication* d = Reader()) r = {d->label_a, d->label_b, S(d->detail.header)};
    });
    return r;
}

// A reader that has been left runs its finishing delay: its expiry is sent
// once it runs. True once no reader is left.
bool ReaderGone() {
    return SettleUntil([] {
        bool gone = false;
        InUi([&] {
            smsreadApplication* r = Reader();
            if (r && r->g.timer_purpose == SMSREAD_TIMER_FINISH) ooc_send1(r, CM_TIMER_EXPIRY, r->g.timer);
            gone = smsread_live() == 0;
        });
        return gone;
    }, 40);
}

// The reader on the history is left by `key`, as the user leaves it.
::testing::AssertionResult LeaveReader(std::uint16_t key) {
    if (!ReaderShown()) return ::testing::AssertionFailure() << "no reader on the history";
    dialog_test::Key(key);
    if (!ReaderGone()) return ::testing::AssertionFailure() << "the reader stays after key " << std::hex << key;
    return ::testing::AssertionSuccess();
}

// A message sent: the view shows it at once in the reader, with the sent
// entry's label A and header; the reader is left by label A and editing
// goes on.
void SentShown(const std::u16string& text) {
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_ADDING_SENT));
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(History().substr(0, Sent(text).size()), Sent(text)) << "the newest first";
    EXPECT_EQ(Shown(), Labels(TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE), nullptr, SMSCHAT_TXT_TITLE));
    ASSERT_TRUE(LeaveReader(kLeftKey));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
}

bool ViewEnded() {
    return SettleUntil([] { return ViewsAlive() == 0 && smsread_live() == 0; }, 40);
}

void Prepare() {
    dialog_test::ClearResults();
    dialog_test::OnResult(nullptr);
    peers::sender_reset();
    peers::servers_reset();
    InUi([] { peers::servers_install(); });
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{peers::kSmsServerObject, ui_scenario::kUi}, {peers::kLightObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    peers::servers_forget();
    dialog_test::Run(scenario);
}

// A chat with kNumber, the nickname given: editing.
void EditWith(const std::u16string& nickname, const std::u16string& text = u"") {
    Start(SMSCHAT_KIND_NUMBER, kNumber, text);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
    ASSERT_TRUE(Accept(nickname));
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSCHAT_W_EDITING || Wait() == SMSCHAT_W_NOTE; }, 40));
}

// Leaves by the exit option; the owner hears code 0.
void Leave() {
    ChooseOption(kExit);
    ASSERT_TRUE(Gone());
    const auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_EXIT);
}

// ---- Texts ----

void TextsShown() {
    const std::uint16_t ids[] = {
        0x0A5A, 0x0199, 0x0A34, 0x086A, 0x0A35, 0x0A4C, 0x0197, 0x019A,  // the options
        SMSCHAT_TXT_TITLE, SMSCHAT_TXT_NUMBER_PROMPT, SMSCHAT_TXT_NICKNAME_PROMPT, SMSCHAT_TXT_NICKNAME_HEADER,
        SMSCHAT_TXT_TOO_LONG, SMSCHAT_TXT_SENDER_BUSY, SMSCHAT_TXT_NO_HISTORY, SMSCHAT_TXT_INSERT_NUMBER_PROMPT,
        SMSCHAT_TXT_HISTORY_TITLE, SMSCHAT_TXT_HISTORY_KEY,
    };
    for (std::uint16_t id : ids) {
        std::u16string t;
        InUi([&] { t = S(text_get(TEXT_ID(id), text_current_language)); });
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
    }
}
TEST(SmsChat, TextsShown) { dialog_test::Run(TextsShown); }

// ---- A chat for a number ----

// The number is registered at once; the history view is set up with
// {480, 1, 0}; a sent message goes to the number with the nickname before
// it, into the history, and the text is cleared. Leaving sends the exit
// record first, then gives the number back, and ends the view.
void ChatForANumber() {
    Prepare();
    std::size_t registrations_at_exit = 99;
    dialog_test::OnResult([&](const dialog_test::Result& r) {
        if (r.event == SMSCHAT_ENDED) registrations_at_exit = Registrations().size();
    });
    peers::sender_queue(SMSSEND_SENT);
    EditWith(u"Bo", u"hello");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    auto regs = Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0], RegistrationOf(1, kNumber));
    EXPECT_EQ(ViewsAlive(), 1u);
    EXPECT_EQ(ViewState(), SMH_ST_READY) << "the view is set up";
    EXPECT_EQ(History(), u"");
    InUi([] {
        EXPECT_EQ(S(smschat_registered_number()), kNumber);
        EXPECT_TRUE(smschat_flags() & SMSCHAT_FLAG_REGISTERED);
        EXPECT_EQ(S(smschat_nickname()), u"Bo");
    });

    ChooseOption(kSend);
    SentShown(u"Bo: hello");
    const auto sent = peers::sender_starts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, kNumber);
    EXPECT_EQ(sent[0].text, u"Bo: hello");
    EXPECT_EQ(sent[0].show_notes, 1);
    EXPECT_EQ(sent[0].no_status_report, 1);
    EXPECT_EQ(sent[0].no_store, 1);
    EXPECT_EQ(sent[0].set + sent[0].use_set_pid + sent[0].ask_recipient + sent[0].no_reply_path, 0);
    EXPECT_EQ(History(), Sent(u"Bo: hello")) << "one sent message";
    InUi([] {
        EXPECT_EQ(S(smschat_text()), u"");
        EXPECT_TRUE(smschat_flags() & SMSCHAT_FLAG_HISTORY);
    });

    Leave();
    EXPECT_EQ(registrations_at_exit, 1u) << "the exit record goes before the number is given back";
    regs = Registrations();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[1], RegistrationOf(0, kNumber));
    EXPECT_TRUE(ViewEnded());
    dialog_test::OnResult(nullptr);
}
TEST(SmsChat, ChatForANumber) { OnPhone(ChatForANumber); }

// The nickname's prefix: "Bo" gives "Bo: " before the text and takes 4
// characters of the editor's 459; none without a nickname; 5 characters
// take 7.
void NicknamePrefix() {
    struct Case {
        std::u16string nickname, sent;
        std::uint16_t maximum;
        std::uint8_t counter;
    } const cases[] = {
        {u"Bo", u"Bo: hi", 455, EDIT_COUNTER_SEGMENTS},
        {u"", u"hi", 459, EDIT_COUNTER_SEGMENTS},
        {u"Abcde", u"Abcde: hi", 452, EDIT_COUNTER_SEGMENTS},
        // A nickname that needs UCS-2: the limit of 201.
        {u"\u0416", u"\u0416: hi", 198, EDIT_COUNTER_UCS2_SEGMENTS},
    };
    for (const Case& c : cases) {
        Prepare();
        peers::sender_queue(SMSSEND_SENT);
        EditWith(c.nickname, u"hi");
        ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
        InUi([&] {
            const EditDelegStart* p = smschat_editor_params();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->maximum, c.maximum);
            EXPECT_EQ(p->counter_kind, c.counter);
            EXPECT_EQ(p->option_count, 8);
            EXPECT_EQ(p->title_present, TEXT_ID(SMSCHAT_TXT_TITLE));
        });
        ChooseOption(kSend);
        SentShown(c.sent);
        ASSERT_EQ(peers::sender_starts().size(), 1u);
        EXPECT_EQ(peers::sender_starts()[0].text, c.sent);
        Leave();
    }
}
TEST(SmsChat, NicknamePrefix) { OnPhone(NicknamePrefix); }

// The combined text at the three-part limit is sent whole; one character
// more shows the excess and sends nothing; the longest combined text, a
// 5-character nickname before a 459-character start text (466), is over
// by 7 as the editor opens.
void TextAtTheLimit() {
    struct Case {
        std::u16string nickname;
        std::size_t length;
        unsigned excess;  // 0: sent
    } const cases[] = {
        {u"Bo", 455, 0},
        {u"Bo", 456, 1},
        {u"", 459, 0},
        {u"", 460, 1},
    };
    for (const Case& c : cases) {
        Prepare();
        peers::sender_queue(SMSSEND_SENT);
        // The start text is cut at 459; a longer one is put in through the
        // editor's text.
        EditWith(c.nickname, Letters(c.length > 459 ? 459 : c.length));
        if (c.length > 459) {
            ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
            InUi([&] {
                ucs2_char* t = smschat_editor_params()->text;
                for (std::size_t i = 0; i < c.length; ++i) t[i] = 'a';
                t[c.length] = 0;
            });
        }
        if (c.nickname == u"Bo" && c.length == 456) {
            // Over as the editor opens: the note first.
            ASSERT_EQ(Wait(), SMSCHAT_W_NOTE);
            EXPECT_EQ(Note(), TooLong(1));
            NoteEnds();
            ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
        }
        ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
        ChooseOption(kSend);
        if (c.excess == 0) {
            ASSERT_NO_FATAL_FAILURE(SentShown((c.nickname.empty() ? u"" : c.nickname + u": ") + Letters(c.length)))
                << c.length;
            ASSERT_EQ(peers::sender_starts().size(), 1u) << c.length;
            EXPECT_EQ(peers::sender_starts()[0].text.size(), c.length + (c.nickname.empty() ? 0 : 4));
        } else {
            ASSERT_TRUE(WaitsIn(SMSCHAT_W_NOTE)) << c.length;
            EXPECT_EQ(Note(), TooLong(c.excess));
            NoteEnds();
            ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING)) << "a new editor";
            EXPECT_TRUE(peers::sender_starts().empty());
        }
        Leave();
    }

    Prepare();
    EditWith(u"Abcde", Letters(459));
    ASSERT_EQ(Wait(), SMSCHAT_W_NOTE);
    EXPECT_EQ(Note(), TooLong(7));
    NoteEnds(1);  // the End key ends the chat
    ASSERT_TRUE(Gone());
    const auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_ENDED);
    EXPECT_EQ(Registrations().size(), 2u) << "registered, then given back";
}
TEST(SmsChat, TextAtTheLimit) { OnPhone(TextAtTheLimit); }

// ---- Received messages ----

// Each routed message goes into the history, shown at once in the reader
// over the editor (a second one while it shows restarts the reader with
// both), and gets the server's acknowledgement 0x09 (8 bytes, its
// transaction id), the light request 0x05 {3, 1} and the message tone; a
// message without its deliver sub-block gets none of them. Leaving that
// reader leaves the chat editing.
void ReceivedMessages() {
    Prepare();
    EditWith(u"Me");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    const std::uint16_t chat = ChatObject();
    peers::servers_reset();
    InUi([&] { peers::server_send(chat, Routed("Bo: hi")); });
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(History(), Got(u"Bo: hi"));
    EXPECT_EQ(Shown(), Labels(TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE), nullptr, SMSCHAT_TXT_TITLE));
    for (const Bytes& m : {Routed("x", 1, SMS_SB_STATUS_REPORT), Routed("Bo: again"), Routed("x", 0)})
        InUi([&] { peers::server_send(chat, m); });
    ASSERT_TRUE(SettleUntil([] { return SeenOn(SMS_RESOURCE).size() >= 2; }, 40));
    const std::u16string both = Got(u"Bo: again") + u"\n" + Got(u"Bo: hi");
    ASSERT_TRUE(ReaderShown([&] { return History() == both; })) << "the reader started again with both";
    dialog_test::Settle();
    EXPECT_EQ(History(), both);
    const Bytes ack = {5, SMS_DELIVERY_REPORT, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SeenOn(SMS_RESOURCE), (std::vector<Bytes>{ack, ack}));
    const Bytes light = {0, 0x05, 3, 1, 0, 0, 0, 0};
    EXPECT_EQ(SeenOn(0x3A), (std::vector<Bytes>{light, light}));
    const auto tones = SeenOn(0x1F);
    ASSERT_EQ(tones.size(), 2u);
    Bytes tone;
    InUi([&] {
        std::uint8_t* m = sms_tone_play_build(SMSCHAT_TONE, SMSCHAT_TONE_VALUE);
        tone = tones[0];
        EXPECT_EQ(tone, Bytes(m, m + tone.size()));
        CM_KMFMes_Free(m);
    });
    EXPECT_EQ(tones[1], tones[0]);
    EXPECT_EQ(Wait(), SMSCHAT_W_EDITING);
    InUi([] { EXPECT_TRUE(smschat_flags() & SMSCHAT_FLAG_HISTORY); });
    ASSERT_TRUE(LeaveReader(kLeftKey));
    dialog_test::Settle();
    EXPECT_EQ(Wait(), SMSCHAT_W_EDITING) << "the view's answer is not the chat's to take while editing";
    Leave();
}
TEST(SmsChat, ReceivedMessages) { OnPhone(ReceivedMessages); }

// The history: a note while it holds nothing; shown with {0, 0x0AAB,
// 0x0193}; a message that arrives meanwhile is added as not shown now (the
// reader stays as it is) and the view opens again with {0x0ACD, 0, 0x0194}
// and both messages once it closes; closed with nothing new, editing goes
// on; back from the reader ends the chat with code 2.
void HistoryView() {
    Prepare();
    EditWith(u"Me");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    ChooseOption(kHistory);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NOTE));
    InUi([] { EXPECT_EQ(smschat_note(), TEXT_ID(SMSCHAT_TXT_NO_HISTORY)); });
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    EXPECT_EQ(smsread_live(), 0u) << "nothing shown";

    const std::uint16_t chat = ChatObject();
    InUi([&] { peers::server_send(chat, Routed("Bo: one")); });
    ASSERT_TRUE(LeaveReader(kLeftKey)) << "shown at once";
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    ChooseOption(kHistory);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_HISTORY_SHOWN));
    ASSERT_TRUE(ReaderShown());
    EXPECT_EQ(Shown(), Labels(nullptr, TEXT_ID(SMSCHAT_TXT_HISTORY_TITLE), SMSCHAT_TXT_HISTORY_KEY));
    EXPECT_EQ(History(), Got(u"Bo: one"));

    const std::size_t acks = SeenOn(SMS_RESOURCE).size();
    InUi([&] { peers::server_send(chat, Routed("Bo: two")); });
    ASSERT_TRUE(SettleUntil([&] { return SeenOn(SMS_RESOURCE).size() == acks + 1; }, 40));
    dialog_test::Settle();
    EXPECT_EQ(ViewState(), SMH_ST_READER) << "the reader stays as it is";
    EXPECT_EQ(History(), Got(u"Bo: one"));
    EXPECT_EQ(Wait(), SMSCHAT_W_HISTORY_SHOWN);
    InUi([] { EXPECT_TRUE(smschat_flags() & SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN); });

    // Left by label B: shown again with the new message.
    dialog_test::Key(kRightKey);
    const ReaderShows reopened = Labels(TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE), nullptr, SMSCHAT_TXT_TITLE);
    ASSERT_TRUE(ReaderShown([&] { return Shown() == reopened; })) << "reopened after the timer";
    EXPECT_EQ(Wait(), SMSCHAT_W_HISTORY_SHOWN);
    EXPECT_EQ(History(), Got(u"Bo: two") + u"\n" + Got(u"Bo: one"));
    InUi([] { EXPECT_FALSE(smschat_flags() & SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN); });

    // Closed with nothing new: editing goes on.
    ASSERT_TRUE(LeaveReader(kLeftKey));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    ChooseOption(kHistory);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_HISTORY_SHOWN));
    ASSERT_TRUE(LeaveReader(kClearKey));
    ASSERT_TRUE(Gone());
    const auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_ENDED);
    EXPECT_TRUE(ViewEnded());
}
TEST(SmsChat, HistoryView) { OnPhone(HistoryView); }

// ---- The registration ----

// A refused registration ends the chat with code 1, and nothing is given
// back afterwards.
void RefusedRegistration() {
    for (std::uint8_t status : {SMS_PORT_INVALID, SMS_PORT_TAKEN}) {
        Prepare();
        peers::registration_queue(status);
        Start(SMSCHAT_KIND_NUMBER, kNumber);
        ASSERT_TRUE(Gone());
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0], SMSCHAT_CODE_BACK);
        EXPECT_EQ(Registrations().size(), 1u);
        EXPECT_TRUE(ViewEnded());
    }
}
TEST(SmsChat, RefusedRegistration) { OnPhone(RefusedRegistration); }

// A short registration answer is dropped: the chat waits on.
void ShortRegistrationAnswer() {
    Prepare();
    peers::registration_hold(true);
    Start(SMSCHAT_KIND_NUMBER, kNumber);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_REGISTERING));
    const std::uint16_t chat = ChatObject();
    InUi([&] { peers::server_send(chat, {0, SMS_PORT_REG_RESP}); });
    dialog_test::Settle();
    EXPECT_EQ(Wait(), SMSCHAT_W_REGISTERING);
    InUi([&] { peers::server_send(chat, {0, SMS_PORT_REG_RESP, 0, 0}); });
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
    peers::registration_hold(false);
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(Gone());
    const auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_BACK) << "back with the number given";
}
TEST(SmsChat, ShortRegistrationAnswer) { OnPhone(ShortRegistrationAnswer); }

// A new chat asks the number (at most 48 characters) and registers it once
// accepted; back from the nickname then asks again, and a new number
// replaces the registered one (given back first). Back from the number
// ends with code 1 and without any registration.
void NewChat() {
    Prepare();
    Start(SMSCHAT_KIND_NEW, u"");
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER_QUERY));
    InUi([] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->max_length, SMSCHAT_NUMBER_MAX);
        EXPECT_EQ(q->prompt, TEXT_ID(SMSCHAT_TXT_NUMBER_PROMPT));
    });
    EXPECT_TRUE(Registrations().empty());
    ASSERT_TRUE(Accept(u"0401"));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER_QUERY));
    ASSERT_TRUE(Accept(u"0402"));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
    EXPECT_EQ(Registrations(),
              (std::vector<Bytes>{RegistrationOf(1, u"0401"), RegistrationOf(0, u"0401"), RegistrationOf(1, u"0402")}));
    InUi([] { EXPECT_EQ(S(smschat_registered_number()), u"0402"); });
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER_QUERY));
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(Gone());
    auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_BACK);
    EXPECT_EQ(Registrations().back(), RegistrationOf(0, u"0402")) << "given back on leaving";

    // Kind 0 without a number asks for it too; back ends at once.
    Prepare();
    Start(SMSCHAT_KIND_NUMBER, u"");
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER_QUERY));
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(Gone());
    ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_BACK);
    EXPECT_TRUE(Registrations().empty());
}
TEST(SmsChat, NewChat) { OnPhone(NewChat); }

// ---- Exit codes ----

// 0 by the exit option; 1 back from the first query; 2 by leaving a query,
// the editor's end, the sender's end, the End key on a note.
void ExitCodes() {
    enum How { kExitOption, kNicknameLeft, kEditorEnd, kSenderEnded, kNicknameChangeLeft, kEditorBackThenLeft };
    struct Case {
        How how;
        std::uint8_t code;
    } const cases[] = {
        {kExitOption, SMSCHAT_CODE_EXIT},       {kNicknameLeft, SMSCHAT_CODE_ENDED},
        {kEditorEnd, SMSCHAT_CODE_ENDED},       {kSenderEnded, SMSCHAT_CODE_ENDED},
        {kNicknameChangeLeft, SMSCHAT_CODE_ENDED}, {kEditorBackThenLeft, SMSCHAT_CODE_ENDED},
    };
    for (const Case& c : cases) {
        Prepare();
        if (c.how == kNicknameLeft) {
            Start(SMSCHAT_KIND_NUMBER, kNumber);
            ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
            ASSERT_TRUE(QueryEnds(QUERY_LEFT));
        } else {
            EditWith(u"Bo", u"hi");
            ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
            switch (c.how) {
            case kExitOption: ChooseOption(kExit); break;
            case kEditorEnd: EditorCloses(EDIT_END_ACCEPT); break;
            case kSenderEnded:
                peers::sender_queue(SMSSEND_ENDED);
                ChooseOption(kSend);
                break;
            case kNicknameChangeLeft:
                ChooseOption(kNickname);
                ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_CHANGE));
                ASSERT_TRUE(QueryEnds(QUERY_LEFT));
                break;
            default:
                EditorCloses(EDIT_END_CANCEL);
                ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_QUERY));
                ASSERT_TRUE(QueryEnds(QUERY_LEFT));
                break;
            }
        }
        ASSERT_TRUE(Gone()) << int(c.how);
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u) << int(c.how);
        EXPECT_EQ(ends[0], c.code) << int(c.how);
        const auto regs = Registrations();
        ASSERT_EQ(regs.size(), 2u) << int(c.how);
        EXPECT_EQ(regs[1], RegistrationOf(0, kNumber)) << "leaving unregisters";
    }
}
TEST(SmsChat, ExitCodes) { OnPhone(ExitCodes); }

// ---- Sending outcomes and other options ----

// Failed: editing goes on with the text; cancelled: the text is cleared;
// the sender busy: its note, then editing. Clearing empties the text after
// the timer. A new nickname opens a new editor with its limit.
void SendOutcomesAndOptions() {
    Prepare();
    EditWith(u"Bo", u"hi");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    peers::sender_queue(SMSSEND_FAILED);
    ChooseOption(kSend);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    InUi([] { EXPECT_EQ(S(smschat_text()), u"hi"); });
    peers::sender_queue(SMSSEND_CANCELLED);
    ChooseOption(kSend);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    InUi([] { EXPECT_EQ(S(smschat_text()), u""); });
    EXPECT_EQ(History(), u"") << "nothing sent, nothing in the history";

    peers::sender_busy(true);
    ChooseOption(kSend);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NOTE));
    InUi([] { EXPECT_EQ(smschat_note(), TEXT_ID(SMSCHAT_TXT_SENDER_BUSY)); });
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    peers::sender_busy(false);

    InUi([] {
        ucs2_char* t = smschat_editor_params()->text;
        t[0] = 'x';
        t[1] = 0;
    });
    ChooseOption(kClear);
    EXPECT_EQ(Wait(), SMSCHAT_W_CLEARING);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    InUi([] { EXPECT_EQ(S(smschat_text()), u""); });

    // The editor closed to send: sent, added, and a new editor.
    InUi([] {
        ucs2_char* t = smschat_editor_params()->text;
        t[0] = 'y';
        t[1] = 0;
    });
    peers::sender_queue(SMSSEND_SENT);
    EditorCloses(EDIT_END_ACCEPT_2);
    SentShown(u"Bo: y");
    ASSERT_EQ(peers::sender_starts().size(), 3u);
    EXPECT_EQ(peers::sender_starts()[2].text, u"Bo: y");
    EXPECT_EQ(History(), Sent(u"Bo: y"));
    InUi([] { EXPECT_NE(smschat_delegate(SMSCHAT_DELEG_EDITOR), nullptr); });

    ChooseOption(kNickname);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NICKNAME_CHANGE));
    ASSERT_TRUE(Accept(u"Abcde"));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    InUi([] { EXPECT_EQ(smschat_editor_params()->maximum, 452); });
    Leave();
}
TEST(SmsChat, SendOutcomesAndOptions) { OnPhone(SendOutcomesAndOptions); }

// An owner that deletes the chat as it hears the end: the number is still
// given back, and the chat goes at once.
void OwnerDeletesOnTheEnd() {
    Prepare();
    EditWith(u"Bo");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    peers::registration_hold(true);
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == SMSCHAT_ENDED) ooc_send0(g_chat, SMSCHAT_DELETE);
    });
    ChooseOption(kExit);
    ASSERT_TRUE(Gone());
    dialog_test::OnResult(nullptr);
    const auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_EXIT);
    const auto regs = Registrations();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[1], RegistrationOf(0, kNumber));
    EXPECT_TRUE(ViewEnded());
}
TEST(SmsChat, OwnerDeletesOnTheEnd) { OnPhone(OwnerDeletesOnTheEnd); }

// Inserts: a number asked (back keeps editing, leaving ends with code 2);
// a phonebook text from the store handler (its text to the editor, its
// cancel ends with code 2, other outcomes keep editing).
void Inserts() {
    Prepare();
    EditWith(u"Bo");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    ChooseOption(kInsertNumber);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER));
    InUi([] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(SMSCHAT_TXT_INSERT_NUMBER_PROMPT));
        EXPECT_EQ(q->max_length, SMSCHAT_NUMBER_MAX);
    });
    ASSERT_TRUE(Accept(u"0401"));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));
    ChooseOption(kInsertNumber);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER));
    ASSERT_TRUE(QueryEnds(QUERY_BACK));
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING));

    struct Case {
        std::uint8_t outcome;
        bool ends;
    } const cases[] = {{SMSHNDLR_DONE, false}, {SMSHNDLR_FAILED, false}, {SMSHNDLR_DECLINED, false},
                       {SMSHNDLR_CANCELLED, true}};
    for (const Case& c : cases) {
        ChooseOption(kPbText);
        ASSERT_TRUE(WaitsIn(SMSCHAT_W_PB_TEXT));
        InUi([&] {
            void* handler = smschat_delegate(SMSCHAT_DELEG_HANDLER);
            ASSERT_NE(handler, nullptr);
            ooc_send0(handler, SMSHNDLR_DELETE);
            auto* a = static_cast<SmshndlrTextAnswer*>(os_block_alloc(sizeof(SmshndlrTextAnswer)));
            *a = SmshndlrTextAnswer{c.outcome, 0, 0, 0, nullptr};
            a->text = static_cast<ucs2_char*>(os_block_alloc(4 * sizeof(ucs2_char)));
            a->text[0] = 'P';
            a->text[1] = 'a';
            a->text[2] = 't';
            a->text[3] = 0;
            ooc_send1(g_chat, SMSHNDLR_TEXT_ANSWER, ooc_ptr(a));
        });
        if (c.ends) break;
        ASSERT_TRUE(WaitsIn(SMSCHAT_W_EDITING)) << int(c.outcome);
    }
    ASSERT_TRUE(Gone());
    auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_ENDED);

    Prepare();
    EditWith(u"Bo");
    ASSERT_EQ(Wait(), SMSCHAT_W_EDITING);
    ChooseOption(kInsertNumber);
    ASSERT_TRUE(WaitsIn(SMSCHAT_W_NUMBER));
    ASSERT_TRUE(QueryEnds(QUERY_LEFT));
    ASSERT_TRUE(Gone());
    ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], SMSCHAT_CODE_ENDED);
}
TEST(SmsChat, Inserts) { OnPhone(Inserts); }

}  // namespace
}  // namespace sms_chat_test
