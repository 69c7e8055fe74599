// The SMS editor on a running UI task (the common dialogs' harness, notes
// recorded by the service probe): the real text editor, options list,
// query and phonebook fetch (over the phonebook browser stand-in) open as
// the editor starts them; a test sender in the sender's place records each
// request and answers as queued; a recording SMS server on resource 0x02
// answers the set count and the set reads from the test's table; the
// preview's reader asks the real calendar server for the date format. The
// delegates' answers the editor waits for are given to it as the delegates
// send them (the text editor's close and option events, the list's choice
// and close report, a note's end), and the delegate the answer stands for
// is then ended, so that nothing of it answers later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsItems.h"
#include "StandinServer.h"
#include "cldr_msg.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "kmf_msg.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "sms_pb_browser.h"
#include "edit_app.h"
#include "indicators.h"
#include "mfetch_deleg.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "sms_editor.h"
#include "sms_editor_peers.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_test_util.h"
#include "smsread_app.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"

namespace sms_editor_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace peers = sms_editor_peers;

using smst::Letters;
using smst::S;
const ucs2_char* U(const std::u16string& s) { return smst::T(s); }

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// ---- The editor and its owner ----

void* g_editor = nullptr;

void Create() {
    InUi([] {
        g_editor = smsmoApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_editor, nullptr);
    });
}

void Start(std::uint16_t event, const void* record) {
    Create();
    InUi([&] { ooc_send1(g_editor, event, ooc_ptr(record)); });
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smsmo_wait(); });
    return w;
}

bool WaitsIn(std::uint8_t state) {
    return SettleUntil([&] { return Wait() == state; }, 40);
}

bool Gone() {
    return SettleUntil([] {
        void* e = nullptr;
        InUi([&] { e = smsmo_instance(); });
        return e == nullptr;
    }, 40);
}

// The result events the owner got, in order.
std::vector<dialog_test::Result> OwnerResults() {
    std::vector<dialog_test::Result> out;
    for (const auto& r : dialog_test::Results())
        if (r.event >= SMSMO_BACK && r.event <= SMSMO_SEND_STORED_OUTCOME) out.push_back(r);
    return out;
}

std::u16string Buffer() {
    std::u16string s;
    InUi([&] { s = S(smsmo_text_buffer()); });
    return s;
}

std::u16string EditorText() {
    std::u16string s;
    InUi([&] {
        if (const EditDelegStart* p = smsmo_editor_params()) s = S(p->text);
    });
    return s;
}

// The text editor closes with `value` (1 back, 3 send, other exit).
void EditorCloses(OocWord value) {
    InUi([&] {
        void* d = smsmo_delegate(SMSMO_DELEG_EDITOR);
        ASSERT_NE(d, nullptr);
        ooc_send(g_editor, EDIT_DELEG_ENDED, value, 0, 0);
        ooc_send0(d, 0x8460);
    });
}

// The option `id` chosen in the text editor's options.
void ChooseOption(std::uint8_t id) {
    InUi([&] {
        std::uint8_t ids[EDIT_DELEG_OPTIONS] = {};
        const std::uint8_t n = smsmo_options(ids, EDIT_DELEG_OPTIONS);
        for (std::uint8_t i = 0; i < n; ++i)
            if (ids[i] == id) {
                ooc_send(g_editor, EDIT_DELEG_OPTION, i, 0, 0);
                return;
            }
        ADD_FAILURE() << "option " << int(id) << " not offered";
    });
}

// The open list's item texts.
std::vector<std::u16string> ListItems() {
    std::vector<std::u16string> items;
    InUi([&] {
        auto* l = static_cast<opt_delegApplication*>(smsmo_delegate(SMSMO_DELEG_LIST));
        if (!l || !l->work) return;
        for (std::uint8_t i = 0; i < l->work->count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i)
            items.push_back(S(text_get(l->work->items[i], text_current_language)));
    });
    return items;
}

// The open list ends: with `event` (choice, back, end key) and its index,
// then its close report.
void ListEnds(std::uint16_t event, OocWord index = 0) {
    InUi([&] {
        void* l = smsmo_delegate(SMSMO_DELEG_LIST);
        ASSERT_NE(l, nullptr);
        ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
    });
    dialog_test::Settle();
    InUi([&] {
        ooc_send(g_editor, event, index, 0, 0);
        ooc_send0(g_editor, OPT_DELEG_GONE);
    });
}

std::u16string Note() {
    std::u16string s;
    InUi([&] {
        if (const ucs2_char* n = smsmo_note()) s = S(text_get(n, text_current_language));
    });
    return s;
}

// The note shown ends: by its time (2) or the End key (1).
void NoteEnds(OocWord reason = 2) {
    InUi([&] { ooc_send(g_editor, PANELAPP_NOTIFIED, 65, reason, 0); });
}

SmsMessage* NewMessage(const std::u16string& text) {
    SmsMessage* m = nullptr;
    InUi([&] {
        m = sms_msg_new();
        m->dcs = SMS_DCS_GSM7;
        if (!text.empty()) {
            m->text = static_cast<ucs2_char*>(sms_buf_alloc((text.size() + 1) * sizeof(ucs2_char)));
            std::memcpy(m->text, text.data(), text.size() * sizeof(ucs2_char));
        }
    });
    return m;
}

void AddPicture(SmsMessage* m, std::uint8_t w, std::uint8_t h) {
    InUi([&] {
        const std::uint16_t n = static_cast<std::uint16_t>((w * h + 7) / 8);
        m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(n));
        std::memset(m->picture, 0x5A, n);
        m->picture_length = n;
        m->picture_width = w;
        m->picture_height = h;
    });
}

void FreeMessage(SmsMessage* m) {
    InUi([&] { sms_msg_free(m); });
}

void Prepare() {
    dialog_test::ClearResults();
    peers::sender_reset();
    peers::server_reset(0, 1, {{0, u""}});
    confq_test::Mark();
    InUi([] {
        peers::server_install();
        // The text buffer outlives the editor: each case starts empty.
        const_cast<ucs2_char*>(smsmo_text_buffer())[0] = 0;
    });
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{peers::kServerObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    peers::server_forget();
    dialog_test::Run(scenario);
}

// The same phone with the phonebook server's task holding the recipients'
// contacts, which the real phonebook browser lists.
const std::vector<sms_pb::Entry> kContacts = {{u"Ann", u"0111"}, {u"Bob", u"0222"}, {u"Cid", u"0333"}};
void (*g_contacts_scenario)() = nullptr;
void WithContacts() {
    sms_pb::Up(kContacts);
    if (!::testing::Test::HasFatalFailure()) g_contacts_scenario();
}
void OnContactsPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{peers::kServerObject, ui_scenario::kUi}};
    sms_pb::AddTo(extras);
    dialog_test::UsePhoneExtras(extras);
    peers::server_forget();
    g_contacts_scenario = scenario;
    sms_pb::Run(WithContacts);
}

// ---- Limits ----

TEST(SmsEditorLimits, PictureRoomAndTextLimits) {
    struct Case {
        std::uint16_t w, h;
        bool ucs2;
        std::uint16_t room;
    } const cases[] = {
        {72, 28, false, 121},  // 252 octets
        {72, 28, true, 60},
        {8, 8, false, 183},    // 365 limited to 183
        {8, 8, true, 91},
        {16, 16, false, 183},  // 373 - 32 = 341
    };
    for (const Case& c : cases)
        EXPECT_EQ(smsmo_picture_room(c.w, c.h, c.ucs2), c.room) << c.w << "x" << c.h << " ucs2 " << c.ucs2;
}

// The length check at the three-part limit: 459 GSM characters open the
// editor at once, 460 show 0x0452 with the excess 1 first; a UCS-2 text
// has 201.
void LengthAtTheLimit() {
    Prepare();
    const std::u16string fits = Letters(459);
    Start(SMSMO_WRITE_TEXT, U(fits));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EditorCloses(1);
    ASSERT_TRUE(Gone());

    const std::u16string over = Letters(460);
    Start(SMSMO_WRITE_TEXT, U(over));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NOTE));
    std::u16string expected;
    InUi([&] { expected = S(text_format(TEXT_ID(SMSMO_TXT_TOO_LONG), 1u)); });
    EXPECT_EQ(Note(), expected);
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING)) << "the editor opens with the whole text";
    EXPECT_EQ(EditorText().size(), 460u);
    EditorCloses(1);
    ASSERT_TRUE(Gone());

    std::u16string ucs2 = Letters(201);
    ucs2[0] = u'\u0416';
    InUi([&] { EXPECT_EQ(smsmo_text_limit(nullptr, U(ucs2)), 201); });
    SmsMessage* m = NewMessage(u"");
    AddPicture(m, 72, 28);
    InUi([&] {
        EXPECT_EQ(smsmo_text_limit(m, U(u"abc")), 121);
        m->dcs = SMS_DCS_UCS2;
        EXPECT_EQ(smsmo_text_limit(m, U(u"abc")), 60);
    });
    FreeMessage(m);
}
TEST(SmsEditorLimits, LengthCheckAtTheLimit) { OnPhone(LengthAtTheLimit); }

// ---- The text buffer ----

// A text of 540 characters given with 0x8883 is kept as its first 539;
// End leaves the text for the next start (0x8880, empty number), Back
// empties it; a send from the editor's close empties it too.
void TextKeptAndEmptied() {
    Prepare();
    const std::u16string long_text = Letters(540);
    Start(SMSMO_WRITE_TEXT, U(long_text));
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSMO_WAIT_EDITING || Wait() == SMSMO_WAIT_NOTE; }));
    EXPECT_EQ(Buffer(), long_text.substr(0, 539));
    if (Wait() == SMSMO_WAIT_NOTE) NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EXPECT_EQ(EditorText(), long_text.substr(0, 539));
    EditorCloses(2);  // the End key
    ASSERT_TRUE(Gone());
    ASSERT_EQ(OwnerResults().size(), 1u);
    EXPECT_EQ(OwnerResults()[0].event, SMSMO_EXIT);
    EXPECT_EQ(Buffer(), long_text.substr(0, 539)) << "kept after End";

    dialog_test::ClearResults();
    static sms_compose_req compose{};
    Start(SMSMO_WRITE_TO_NUMBER, &compose);
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSMO_WAIT_EDITING || Wait() == SMSMO_WAIT_NOTE; }));
    if (Wait() == SMSMO_WAIT_NOTE) NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EXPECT_EQ(EditorText(), long_text.substr(0, 539)) << "offered again";
    EditorCloses(1);  // Back
    ASSERT_TRUE(Gone());
    ASSERT_EQ(OwnerResults().size(), 1u);
    EXPECT_EQ(OwnerResults()[0].event, SMSMO_BACK);
    EXPECT_EQ(Buffer(), u"") << "emptied after Back";

    // Written, sent from the editor's close: 0x8889 code 2, the buffer empty.
    dialog_test::ClearResults();
    std::vector<std::uint8_t> result;
    dialog_test::OnResult([&](const dialog_test::Result& r) {
        if (r.event != SMSMO_RESULT) return;
        const auto* b = ooc_as<const std::uint8_t>(r.a1);
        result.assign(b, b + sizeof(SmsEditorResult));
    });
    Start(SMSMO_WRITE_TEXT, U(u"Hello"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    peers::sender_queue(SMSSEND_SENT);
    EditorCloses(3);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(peers::sender_starts().size(), 1u);
    EXPECT_EQ(peers::sender_starts()[0].text, u"Hello");
    EXPECT_EQ(peers::sender_starts()[0].set, 1);
    ASSERT_EQ(OwnerResults().size(), 1u);
    EXPECT_EQ(OwnerResults()[0].event, SMSMO_RESULT);
    dialog_test::OnResult(nullptr);
    ASSERT_EQ(result.size(), 38u);
    EXPECT_EQ(result, [] {
        std::vector<std::uint8_t> r(38, 0);
        r[0] = SMSMO_CODE_SENT;
        return r;
    }());
    EXPECT_EQ(Buffer(), u"") << "emptied after the send";
}
TEST(SmsEditorText, KeptAfterEndEmptiedAfterBackAndSend) { OnPhone(TextKeptAndEmptied); }

// A stored message saved again through the store handler (asked first):
// the outcome 0x888A with mode 3, the memory and location of the answer;
// the text emptied.
void SavedEmpties() {
    Prepare();
    SmsMessage* m = NewMessage(u"To keep");
    static SmsEditRequest request{};
    request = SmsEditRequest{0, 2, 7, 1, 3, m, 0, nullptr};
    Start(SMSMO_WRITE_STORED, &request);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EXPECT_EQ(Buffer(), u"To keep");
    ChooseOption(2);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_SAVING));
    EXPECT_TRUE(SettleUntil([] { return confq_test::Showing(); })) << "the store handler asks before it saves";
    InUi([] {
        void* handler = smsmo_delegate(SMSMO_DELEG_HANDLER);
        ASSERT_NE(handler, nullptr);
        ooc_send0(handler, 0x8460);
        auto* a = static_cast<SmshndlrSaveAnswer*>(os_block_alloc(sizeof(SmshndlrSaveAnswer)));
        *a = SmshndlrSaveAnswer{SMSHNDLR_DONE, 2, 0x0105};
        ooc_send1(g_editor, SMSHNDLR_SAVE_ANSWER, ooc_ptr(a));
    });
    ASSERT_TRUE(Gone());
    const auto results = OwnerResults();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].event, SMSMO_STORED_OUTCOME);
    InUi([&] {
        auto* o = ooc_as<SmsEditorOutcome>(results[0].a1);
        EXPECT_EQ(o->mode, SMSMO_MODE_SAVED);
        EXPECT_EQ(o->memory, 2);
        EXPECT_EQ(o->location, 0x0105);
        smsmo_outcome_free(o);
    });
    EXPECT_EQ(Buffer(), u"") << "emptied after the save";
    FreeMessage(m);
}
TEST(SmsEditorText, EmptiedAfterSave) { OnPhone(SavedEmpties); }

// ---- One editor ----

void NoSecondEditor() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"First"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    InUi([] { EXPECT_EQ(smsmoApplication_create(0, dialog_test::Caller()), nullptr); });
    EXPECT_EQ(Wait(), SMSMO_WAIT_EDITING) << "the running editor is not disturbed";
    EXPECT_EQ(EditorText(), u"First");
    EditorCloses(1);
    ASSERT_TRUE(Gone());
    InUi([] {
        void* e = smsmoApplication_create(0, dialog_test::Caller());
        EXPECT_NE(e, nullptr) << "a new editor once the first has gone";
        if (e) ooc_send0(e, SMSMO_DELETE);
    });
}
TEST(SmsEditorStart, NoSecondEditorWhileOneRuns) { OnPhone(NoSecondEditor); }

// The text editor's parameter block of a plain message: the message text
// type (without it the editor offers no letters, only digits), the fixed
// values, the counter and the three-part maximum.
void EditorParameters() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"Hi"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    InUi([] {
        const EditDelegStart* p = smsmo_editor_params();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->input_type, 30);
        EXPECT_EQ(p->edit_mode, 1);
        EXPECT_EQ(p->command_155, 1);
        EXPECT_EQ(p->attr_c05b, 1);
        EXPECT_EQ(p->attr_c05c, 1);
        EXPECT_EQ(p->attr_c05d, 1);
        EXPECT_EQ(p->copy_back, 1);
        EXPECT_EQ(p->options_at_start, 0xFF);
        EXPECT_EQ(p->counter_kind, EDIT_COUNTER_SEGMENTS);
        EXPECT_EQ(p->maximum, 459);
    });
    // A message starts in sentence case, its first letter upper case: the
    // text editor gives its editor widget case mode 2 (0 types lower case).
    InUi([] {
        const auto* e = static_cast<const edit_delegApplication*>(smsmo_delegate(SMSMO_DELEG_EDITOR));
        ASSERT_TRUE(e && e->editor_attrs);
        int mode = -1;
        for (AttrWord i = 1; i < e->editor_attrs[0]; ++i) {
            const std::uint16_t id = attr_id_of(e->editor_attrs[i]);
            if (id == 0xC04D) mode = static_cast<int>(e->editor_attrs[i] & 0xFFFF);
            if (!attr_is_short(id)) ++i;  // a long attribute's value
        }
        EXPECT_EQ(mode, 2);
    });
    // Registered under a free object number, where the servers' replies
    // find it.
    InUi([] { EXPECT_EQ(dialog_test::DialogOfClass(&smsmoApplication_Class), g_editor); });
    EditorCloses(1);
    ASSERT_TRUE(Gone());
}
TEST(SmsEditorStart, TextEditorParametersOfAPlainMessage) { OnPhone(EditorParameters); }

// ---- Replies ----

// A reply to an e-mail message: the prefix 0x0470 and the subject (30
// characters) cut to 20 together, then the body.
TEST(SmsEditorStart, EmailReplySubjectCutWithThePrefix) {
    OnPhone([] {
        Prepare();
        const std::u16string subject = u"abcdefghijklmnopqrstuvwxyz0123";  // 30
        SmsMessage* m = NewMessage(u"someone@example.com (" + subject + u") the body");
        InUi([&] { m->pid = SMS_PID_EMAIL; });
        static SmsEditRequest request{};
        request = SmsEditRequest{1, 2, 7, 1, 3, m, 0, nullptr};
        ucs2_char buffer[SMSMO_TEXT_UNITS];
        std::memset(buffer, 0, sizeof buffer);
        InUi([&] { smsmo_stored_text(&request, buffer); });
        const std::u16string prefix = TextOf(SMSMO_TXT_REPLY_PREFIX);
        ASSERT_LT(prefix.size(), 20u);
        const std::u16string head = (prefix + subject).substr(0, 20);
        EXPECT_EQ(S(buffer), head + u"the body");
        // Through the start, into the text buffer.
        Start(SMSMO_WRITE_STORED, &request);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
        EXPECT_EQ(Buffer(), head + u"the body");
        EditorCloses(1);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(OwnerResults().size(), 1u);
        EXPECT_EQ(OwnerResults()[0].event, SMSMO_STORED_OUTCOME);
        InUi([] { smsmo_outcome_free(ooc_as<SmsEditorOutcome>(OwnerResults()[0].a1)); });
        FreeMessage(m);
    });
}

// ---- Pictures and sets ----

// A picture message sent with a set of protocol identifier 0x32: the note
// 0x02AF; a reply asks 0x02BD after it, another start goes back to the
// editor.
void PictureWithEmailSet() {
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}}) {
        Prepare();
        peers::server_reset(0, 1, {{0x32, u"Mail"}});
        SmsMessage* m = NewMessage(u"Picture");
        AddPicture(m, 72, 28);
        static SmsEditRequest request{};
        static const std::u16string number = u"0123456";
        request = SmsEditRequest{kind, 2, 7, 1, 3, m, 0, U(number)};
        Start(SMSMO_WRITE_STORED, &request);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
        std::uint8_t ids[EDIT_DELEG_OPTIONS] = {};
        std::uint8_t n = 0;
        InUi([&] { n = smsmo_options(ids, EDIT_DELEG_OPTIONS); });
        ASSERT_GE(n, 1);
        EXPECT_EQ(ids[0], 16) << "preview first for a picture message";
        EXPECT_EQ(ids[n - 1], 6) << "save as template last";
        ChooseOption(1);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NOTE)) << "kind " << int(kind);
        EXPECT_EQ(Note(), TextOf(SMSMO_TXT_NO_EMAIL_PICTURE));
        EXPECT_TRUE(peers::sender_starts().empty());
        NoteEnds();
        if (kind == 1) {
            ASSERT_TRUE(WaitsIn(SMSMO_WAIT_CONFIRM));
            ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
            // The stand-in keeps a text id as "#" and the id.
            EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(SMSMO_TXT_SEND_WITHOUT_PICTURE));
            // Yes: sent as a plain message.
            peers::sender_queue(SMSSEND_SENT);
            EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_YES));
            ASSERT_TRUE(Gone());
            ASSERT_EQ(peers::sender_starts().size(), 1u);
            EXPECT_EQ(peers::sender_starts()[0].event, SMSSEND_START_PLAIN);
        } else {
            ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING)) << "back to the editor as a cancelled send";
            EditorCloses(1);
            ASSERT_TRUE(Gone());
        }
        for (const auto& r : OwnerResults())
            if (r.event == SMSMO_STORED_OUTCOME) InUi([&] { smsmo_outcome_free(ooc_as<SmsEditorOutcome>(r.a1)); });
        FreeMessage(m);
    }
}
TEST(SmsEditorSend, PictureWithAnEmailSetNotedAndAskedForAReply) { OnPhone(PictureWithEmailSet); }

// The sending options: one set offers only the phonebook item; five sets
// without names list 0x0A7D with 2 to 5.
void SendingOptionSets() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"Sets"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    ChooseOption(12);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    EXPECT_EQ(ListItems(), std::vector<std::u16string>{TextOf(0x0A72)});
    ListEnds(OPT_DELEG_BACK);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING)) << "Back returns to the editor";

    peers::server_reset(0, 5, {{0, u""}, {0, u""}, {0, u""}, {0, u""}, {0, u""}});
    ChooseOption(12);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    EXPECT_EQ(ListItems(), (std::vector<std::u16string>{TextOf(0x0A72), TextOf(0x0A75)}));
    ListEnds(OPT_DELEG_CHOSEN, 1);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    std::vector<std::u16string> names;
    for (unsigned set = 2; set <= 5; ++set) {
        std::u16string t;
        InUi([&] { t = S(text_format(TEXT_ID(SMSMO_TXT_SET_NAME), set)); });
        names.push_back(t);
    }
    EXPECT_EQ(ListItems(), names);
    std::vector<std::uint8_t> read;
    for (const auto& r : peers::server_requests())
        if (r.id == 0x14) read.push_back(r.set);
    EXPECT_EQ(read, (std::vector<std::uint8_t>{2, 3, 4, 5}));
    // The third name: set 4, chosen by the user, the recipient asked.
    peers::sender_queue(SMSSEND_SENT);
    ListEnds(OPT_DELEG_CHOSEN, 2);
    ASSERT_TRUE(Gone()) << "finish after sending";
    ASSERT_EQ(peers::sender_starts().size(), 1u);
    EXPECT_EQ(peers::sender_starts()[0].set, 4);
    EXPECT_EQ(peers::sender_starts()[0].set_chosen, 1);
    EXPECT_EQ(peers::sender_starts()[0].ask_recipient, 1);
}
TEST(SmsEditorSendingOptions, OneSetAndFiveUnnamedSets) { OnPhone(SendingOptionSets); }

// Three recipients picked one by one in the phonebook browser: three sends,
// only the first stores its sent copy; the fourth pick left with back
// returns to the sending options.
void ThreeRecipients() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"To many"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    ChooseOption(12);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    for (int i = 0; i < 3; ++i) peers::sender_queue(SMSSEND_SENT);
    ListEnds(OPT_DELEG_CHOSEN, 0);
    for (const char16_t* name : {u"Ann", u"Bob", u"Cid"}) {
        ASSERT_TRUE(sms_pb::Pick(name)) << peers::sender_starts().size() << " sends";
        ASSERT_TRUE(dialog_test::SettleUntil([] { return !sms_pb::There(); }, 40));
    }
    ASSERT_TRUE(sms_pb::Pick(u"Ann", MBR_NTF_BACK)) << "the fourth pick";
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST)) << "back to the sending options; waits in " << int(Wait()) << ", "
                                          << peers::sender_starts().size() << " sends";
    const auto sends = peers::sender_starts();
    ASSERT_EQ(sends.size(), 3u);
    const std::u16string numbers[] = {u"0111", u"0222", u"0333"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sends[i].number, numbers[i]);
        EXPECT_EQ(sends[i].no_store, i == 0 ? 0 : 1) << "only the first stores the sent copy";
        EXPECT_EQ(sends[i].no_reply_path, 1);
        EXPECT_EQ(sends[i].use_set_pid, 0);
        EXPECT_EQ(sends[i].ask_recipient, 0);
        EXPECT_EQ(sends[i].text, u"To many");
    }
    ListEnds(OPT_DELEG_KEY);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(OwnerResults().size(), 1u);
    EXPECT_EQ(OwnerResults()[0].event, SMSMO_EXIT);
}
TEST(SmsEditorSendingOptions, ThreeRecipientsThreeSendsOneStoredCopy) { OnContactsPhone(ThreeRecipients); }

// 0x8886: the sending options at once; through a chosen set the result
// is 0x888C with 6, through Back with 1.
void SendStored() {
    for (const bool through_set : {true, false}) {
        Prepare();
        peers::server_reset(0, 2, {{0, u"First"}, {0, u"Second"}});
        SmsMessage* m = NewMessage(u"Stored text");
        static SmsSendStoredRequest request{};
        request = SmsSendStoredRequest{3, 5, 9, m};
        Start(SMSMO_SEND_STORED, &request);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
        EXPECT_EQ(ListItems().size(), 2u);
        if (through_set) {
            ListEnds(OPT_DELEG_CHOSEN, 1);
            ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
            EXPECT_EQ(ListItems(), std::vector<std::u16string>{u"Second"});
            peers::sender_queue(SMSSEND_SENT);
            ListEnds(OPT_DELEG_CHOSEN, 0);
        } else {
            ListEnds(OPT_DELEG_BACK);
        }
        ASSERT_TRUE(Gone());
        const auto results = OwnerResults();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].event, SMSMO_SEND_STORED_OUTCOME);
        InUi([&] {
            auto* mode = ooc_as<std::uint8_t>(results[0].a1);
            EXPECT_EQ(*mode, through_set ? SMSMO_MODE_DISCARDED : SMSMO_MODE_BACK);
            smsmo_mode_free(mode);
        });
        if (through_set) {
            ASSERT_EQ(peers::sender_starts().size(), 1u);
            EXPECT_EQ(peers::sender_starts()[0].text, u"Stored text");
            EXPECT_EQ(peers::sender_starts()[0].set, 2);
        }
        FreeMessage(m);
    }
}
TEST(SmsEditorSendingOptions, StoredMessageThroughAChosenSetAndBack) { OnPhone(SendStored); }

// A busy sender: the warning 0x0A74, then back to the editor as after a
// cancelled send.
void SenderBusy() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"Busy"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    peers::sender_busy(true);
    ChooseOption(1);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSMO_TXT_SENDER_BUSY));
    peers::sender_busy(false);
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EXPECT_TRUE(peers::sender_starts().empty());
    EditorCloses(1);
    ASSERT_TRUE(Gone());
}
TEST(SmsEditorSend, BusySenderWarnsAndGoesBack) { OnPhone(SenderBusy); }

// Option 8: the number query (the real query delegate) inserts the number;
// option 3 clears on the 4-tick timer, fired by 0x1A1A.
void NumberAndClear() {
    Prepare();
    Start(SMSMO_WRITE_TEXT, U(u"Call "));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    ChooseOption(8);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NUMBER_QUERY));
    InUi([] {
        ASSERT_NE(query_driver::Params(), nullptr);
        EXPECT_EQ(query_driver::Params()->max_length, 48);
        EXPECT_TRUE(query_driver::Accept(u"0123456"));
    });
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    ChooseOption(3);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_RETRY));
    InUi([] { ooc_send(g_editor, 0x1A1A, 0, 1, 0); });
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EditorCloses(1);
    ASSERT_TRUE(Gone());
}
TEST(SmsEditorOptions, NumberInsertedAndClearOnTheTimer) { OnPhone(NumberAndClear); }


// The delegates that exist once are tried again on the 4-tick timer (fired
// here by 0x1A1A with the editor's handle and user byte 1): the sender of a
// direct send (0x8882, its GSM user data the text) and the store handler of
// a pick.
void BusyDelegatesRetried() {
    Prepare();
    static SmsDirectSendRecord direct{};
    static const std::uint8_t kSeptets[] = {'H', 'e', 'l', 'l', 'o'};
    direct = SmsDirectSendRecord{{0, 0, 0}, 0, 5, {}, kSeptets};
    const std::u16string number = u"0123456";
    for (std::size_t i = 0; i < number.size(); ++i) direct.number[i] = number[i];
    peers::sender_busy(true);
    Start(SMSMO_SEND_DIRECT, &direct);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_RETRY));
    EXPECT_TRUE(peers::sender_starts().empty());
    InUi([] { ooc_send(g_editor, 0x1A1A, 0, 1, 0); });
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_RETRY)) << "still busy: tried again";
    peers::sender_busy(false);
    peers::sender_queue(SMSSEND_SENT);
    InUi([] { ooc_send(g_editor, 0x1A1A, 0, 1, 0); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(peers::sender_starts().size(), 1u);
    EXPECT_EQ(peers::sender_starts()[0].text, u"Hello");
    EXPECT_EQ(peers::sender_starts()[0].number, number);
    EXPECT_EQ(peers::sender_starts()[0].no_store, 1) << "a direct send keeps no copy";
    ASSERT_EQ(OwnerResults().size(), 1u);
    EXPECT_EQ(OwnerResults()[0].event, SMSMO_RESULT);

    // Option 9 while another store handler runs.
    dialog_test::ClearResults();
    Start(SMSMO_WRITE_TEXT, U(u"Pick"));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    void* blocker = nullptr;
    InUi([&] { blocker = smshndlrApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(blocker, nullptr);
    ChooseOption(9);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_RETRY));
    InUi([&] { ooc_send0(blocker, SMSHNDLR_DELETE); });
    InUi([] { ooc_send(g_editor, 0x1A1A, 0, 1, 0); });
    // The handler now runs the pick (or has answered it).
    ASSERT_TRUE(SettleUntil([] {
        void* handler = nullptr;
        std::uint8_t w = 0;
        InUi([&] {
            handler = smsmo_delegate(SMSMO_DELEG_HANDLER);
            w = smsmo_wait();
        });
        return (w == SMSMO_WAIT_PICK_TEXT && handler) || w == SMSMO_WAIT_ENDED || w == SMSMO_WAIT_EDITING;
    }));
    InUi([] {
        if (void* e = smsmo_instance()) ooc_send0(e, SMSMO_DELETE);
    });
    ASSERT_TRUE(Gone());
}
TEST(SmsEditorStart, BusyDelegatesRetriedOnTheTimer) { OnPhone(BusyDelegatesRetried); }


// 0x8885: the reply-text list of thirteen items; the received text chosen
// opens the editor with it, the sender's number and, with the reply path,
// its centre; Back from the editor returns to the list, Back from the list
// reports 0x888B with mode 1.
void ReplyWithAChosenText() {
    Prepare();
    SmsMessage* received = NewMessage(u"How are you?");
    InUi([&] {
        received->kind = SMS_KIND_DELIVER;
        received->first_octet = SMS_FO_REPLY_PATH;
        const std::u16string from = u"+447700900555", centre = u"+447700900123";
        for (std::size_t i = 0; i < from.size(); ++i) received->address[i] = from[i];
        for (std::size_t i = 0; i < centre.size(); ++i) received->smsc_address[i] = centre[i];
    });
    static SmsReplyRequest request{};
    request = SmsReplyRequest{received};
    Start(SMSMO_REPLY, &request);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    const auto items = ListItems();
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0], TextOf(0x0A6B));
    EXPECT_EQ(items[12], TextOf(0x0A7F));
    ListEnds(OPT_DELEG_CHOSEN, 1);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    EXPECT_EQ(EditorText(), u"How are you?");
    // The options of a reply: sending options through the reply list texts.
    ChooseOption(12);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
    EXPECT_EQ(ListItems(), std::vector<std::u16string>{TextOf(0x0A30)}) << "a reply's sending options";
    ListEnds(OPT_DELEG_BACK);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    peers::sender_queue(SMSSEND_CANCELLED);
    ChooseOption(1);
    ASSERT_TRUE(SettleUntil([] { return peers::sender_starts().size() == 1; }));
    const auto send = peers::sender_starts()[0];
    EXPECT_EQ(send.number, u"+447700900555");
    EXPECT_EQ(send.centre, u"+447700900123") << "the reply path's centre";
    EXPECT_EQ(send.ask_recipient, 1);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING)) << "a cancelled send continues editing";
    EditorCloses(1);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST)) << "Back from the editor: the reply texts again";
    EXPECT_EQ(Buffer(), u"");
    ListEnds(OPT_DELEG_BACK);
    ASSERT_TRUE(Gone());
    const auto results = OwnerResults();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].event, SMSMO_REPLY_OUTCOME);
    InUi([&] {
        auto* o = ooc_as<SmsEditorOutcome>(results[0].a1);
        EXPECT_EQ(o->mode, SMSMO_MODE_BACK);
        smsmo_outcome_free(o);
    });
    FreeMessage(received);
}
TEST(SmsEditorStart, ReplyWithAChosenText) { OnPhone(ReplyWithAChosenText); }

// The owner deletes the editor while one of its delegates runs: the reply
// list on its panel, the number query (which answers its cancel at once)
// the text editor or the confirmation query (asking whether to remove the
// picture). The delegate is ended without reaching the editor
// once it is freed (the list reports that it is gone only after its panel
// has closed, the editor waits for that), the owner hears nothing, and no
// dialog is left.
enum class Running { ReplyList, NumberQuery, TextEditor, Confirmation };
Running g_running = Running::ReplyList;

void DeletedWithADelegateRunning() {
    Prepare();
    unsigned dialogs_before = 0;
    InUi([&] { dialogs_before = DialogFrame_LiveCount(); });
    SmsMessage* received = NewMessage(u"Lunch?");
    InUi([&] { received->kind = SMS_KIND_DELIVER; });
    static SmsReplyRequest request{};
    request = SmsReplyRequest{received};
    switch (g_running) {
    case Running::ReplyList:
        Start(SMSMO_REPLY, &request);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_LIST));
        break;
    case Running::NumberQuery:
        Start(SMSMO_WRITE_TEXT, U(u"Call "));
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
        ChooseOption(8);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NUMBER_QUERY));
        break;
    case Running::TextEditor:
        Start(SMSMO_WRITE_TEXT, U(u"Hello"));
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
        break;
    case Running::Confirmation: {
        static SmsEditRequest stored{};
        SmsMessage* m = NewMessage(u"With picture");
        AddPicture(m, 72, 28);
        stored = SmsEditRequest{2, 2, 7, 0, 4, m, 0, nullptr};
        Start(SMSMO_WRITE_STORED, &stored);
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
        ChooseOption(15);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_CONFIRM));
        ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
        break;
    }
    }
    // The delegate's panel is up before the owner gives up.
    dialog_test::Settle();
    InUi([] { ooc_send0(g_editor, SMSMO_DELETE); });
    ASSERT_TRUE(Gone());
    // The delegate's panel closes and it is freed.
    ASSERT_TRUE(SettleUntil([&] {
        unsigned live = 0;
        InUi([&] { live = DialogFrame_LiveCount(); });
        return live == dialogs_before;
    }, 40)) << "a delegate of the deleted editor is left";
    ASSERT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; }, 40));
    dialog_test::Settle();
    EXPECT_TRUE(OwnerResults().empty()) << "a deleted editor answers nothing";
    InUi([] {
        void* e = smsmoApplication_create(0, dialog_test::Caller());
        EXPECT_NE(e, nullptr) << "a new editor after the deleted one";
        if (e) ooc_send0(e, SMSMO_DELETE);
    });
    ASSERT_TRUE(Gone());
    FreeMessage(received);
}
TEST(SmsEditorDelete, WhileTheReplyListIsOpen) {
    g_running = Running::ReplyList;
    OnPhone(DeletedWithADelegateRunning);
}
TEST(SmsEditorDelete, WhileTheNumberQueryIsOpen) {
    g_running = Running::NumberQuery;
    OnPhone(DeletedWithADelegateRunning);
}
TEST(SmsEditorDelete, WhileTheTextEditorIsOpen) {
    g_running = Running::TextEditor;
    OnPhone(DeletedWithADelegateRunning);
}
TEST(SmsEditorDelete, WhileTheConfirmationQueryIsOpen) {
    g_running = Running::Confirmation;
    OnPhone(DeletedWithADelegateRunning);
}

// Option 15 on a picture message: asked first; yes removes the picture
// (note 0x02A9) and the editor opens again with the plain options.
// The picture indicator's requests (1 set, 3 remove) that reached the
// indicator service under its own descriptor, the one it shows.
std::vector<int> PictureIndicatorRequests() {
    std::vector<int> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS))
        if (reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1) == indicator_descriptor(INDICATOR_PICTURE))
            out.push_back(ps_get16(m.code));
    return out;
}

void RemovePicture() {
    Prepare();
    service_recorder::reset();
    SmsMessage* m = NewMessage(u"With picture");
    AddPicture(m, 72, 28);
    static SmsEditRequest request{};
    request = SmsEditRequest{2, 2, 7, 0, 4, m, 0, nullptr};
    Start(SMSMO_WRITE_STORED, &request);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    InUi([] { EXPECT_EQ(smsmo_editor_params()->maximum, 121); });
    EXPECT_EQ(PictureIndicatorRequests(), (std::vector<int>{1})) << "the picture indicator shown";
    ChooseOption(15);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_CONFIRM));
    ASSERT_TRUE(SettleUntil([] { return confq_test::Showing(); }));
    EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(SMSMO_TXT_REMOVE_PICTURE));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_YES));
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSMO_TXT_PICTURE_REMOVED));
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    std::uint8_t ids[EDIT_DELEG_OPTIONS] = {};
    std::uint8_t n = 0;
    InUi([&] {
        n = smsmo_options(ids, EDIT_DELEG_OPTIONS);
        EXPECT_EQ(smsmo_message()->picture, nullptr);
    });
    ASSERT_GE(n, 1);
    EXPECT_EQ(ids[0], 1) << "the plain options: send first";
    EXPECT_NE(std::find(ids, ids + n, 13), ids + n) << "insert picture offered again";
    EXPECT_EQ(PictureIndicatorRequests(), (std::vector<int>{1, 3})) << "and removed with the picture";
    EditorCloses(1);
    ASSERT_TRUE(Gone());
    for (const auto& r : OwnerResults())
        InUi([&] { smsmo_outcome_free(ooc_as<SmsEditorOutcome>(r.a1)); });
    FreeMessage(m);
}
TEST(SmsEditorOptions, RemovePictureAskedThenPlainOptions) { OnPhone(RemovePicture); }

// ---- Preview ----

// The message reader's servers for what the preview shows: the real
// calendar server (its date format, the low-range 0x25) on the fake time
// server of its tests and the permanent memory of a test folder, the date
// format stored with the server's own request 0x87 in the clock format
// setting; and a time server on resource 0x19 that answers the format
// request as failed (the default format).
constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E, kCalendarClientObject = 0x7D;
constexpr std::uint8_t kStoredDateFormat = 0x02 | 0x08;  // year, month, day with '-'
StandinServer g_time;
bool g_own_pmm = false;
std::uint16_t TimeServer(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (key != (0x19 << 8 | 0x1F)) return 0;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return 0;
    const std::uint8_t answer[4] = {p[0], 0x20, 0, 0};
    std::memcpy(m, answer, sizeof answer);
    standin_server_answer(self, sender, m);
    return 0;
}
void ReaderServers() {
    g_own_pmm = !pmm_started();
    if (g_own_pmm) {
        pmm_test_folder_anew();
        pmm_init();
    }
    ASSERT_TRUE(pmm_started());
    InUi([] {
        settings_items_clear_for_test();
        // The clock format setting record as the phone's clock settings make it.
        const std::uint8_t setting[3] = {TIME_CLOCK_24, DATE_ORDER_DEFAULT, DATE_ORDER_DEFAULT};
        ASSERT_EQ(time_format_setting_write(setting), 0);
        cldr_client::Reset();
        cldr_client::Create(kCalendarClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
        cldr_client::Send({1, CLDR_DATE_FORMAT_SET_REQ, kStoredDateFormat});
        std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
        standin_server_create(&g_time, 0x1D, 0x19, &TimeServer);
        CM_ComMgr_SetReady(&g_time);
    });
    ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP).empty(); }));
    EXPECT_EQ(cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP)[0],
              (std::vector<std::uint8_t>{1, CLDR_DATE_FORMAT_SET_RESP, CLDR_STATUS_DONE}));
}
void ReaderServersStop() {
    InUi([] {
        cldr_test::ServerStop();
        settings_items_clear_for_test();
    });
    if (g_own_pmm) pmm_stop();
    g_own_pmm = false;
}

smsreadApplication* g_reader = nullptr;
// The reader's message panel open and filled.
bool ReaderShown() {
    g_reader = nullptr;
    return SettleUntil([] {
        InUi([] {
            auto* r = static_cast<smsreadApplication*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
            if (r && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE)
                g_reader = r;
        });
        return g_reader != nullptr;
    }, 40);
}
bool ReaderGone() {
    return SettleUntil([] {
        unsigned n = 1;
        InUi([&] { n = smsread_live(); });
        return n == 0;
    }, 40);
}
// The texts the reader shows (an item's text, or the text beside a
// picture), next ('#') through all of its items.
std::u16string ReaderItems() {
    std::u16string all;
    for (int i = 0; i < 8; ++i) {
        std::u16string item;
        InUi([&] {
            for (const OocWord w : {g_reader->item_text, g_reader->second_text}) {
                const auto* t = ooc_as<const ucs2_char>(w);
                item += S(t && text_is_id(t) ? text_get(t, text_current_language) : t);
            }
        });
        if (!item.empty() && all.find(item) != std::u16string::npos) break;
        all += item + u"|";
        dialog_test::Key('#');
    }
    return all;
}

// Preview (a picture message's first option) shows the message with the
// text being written, without an address, under the title "Preview", in
// the reader; its right soft key goes back to writing, the End key leaves
// the editor.
void PreviewInTheReaderRun() {
    constexpr std::uint16_t kRightKey = 0xE004, kEndKey = 0xE002;
    Prepare();
    ASSERT_NO_FATAL_FAILURE(ReaderServers());
    SmsMessage* m = NewMessage(u"Old text");
    AddPicture(m, 72, 28);
    InUi([&] {
        const std::u16string to = u"+4412345";
        std::memcpy(m->address, to.c_str(), (to.size() + 1) * sizeof(ucs2_char));
    });
    static SmsEditRequest request{};
    request = SmsEditRequest{2, 2, 7, 0, 4, m, 0, nullptr};
    Start(SMSMO_WRITE_STORED, &request);
    ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING));
    // The text written so far, in the text editor's buffer.
    InUi([] {
        const std::u16string now = u"New text";
        std::memcpy(smsmo_editor_params()->text, now.c_str(), (now.size() + 1) * sizeof(ucs2_char));
    });
    for (const std::uint16_t key : {kRightKey, kEndKey}) {
        SCOPED_TRACE(key == kRightKey ? "right soft key" : "end key");
        ChooseOption(16);
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_PREVIEW));
        ASSERT_TRUE(ReaderShown());
        std::u16string header;
        std::uint8_t date_format = 0;
        InUi([&] {
            header = S(g_reader->detail.header);
            date_format = g_reader->date_format;
        });
        EXPECT_EQ(header, TextOf(SMSMO_TXT_PREVIEW));
        EXPECT_EQ(date_format, kStoredDateFormat) << "the calendar server's answer";
        const std::u16string items = ReaderItems();
        EXPECT_NE(items.find(u"New text"), std::u16string::npos);
        EXPECT_EQ(items.find(u"+4412345"), std::u16string::npos) << "no address in the preview";
        dialog_test::Key(key);
        ASSERT_TRUE(ReaderGone());
        if (key == kRightKey) ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EDITING)) << "writing goes on";
    }
    ASSERT_TRUE(Gone());
    for (const auto& r : OwnerResults())
        InUi([&] { smsmo_outcome_free(ooc_as<SmsEditorOutcome>(r.a1)); });
    FreeMessage(m);
}
void PreviewInTheReaderWithServers() {
    PreviewInTheReaderRun();
    ReaderServersStop();
}
TEST(SmsEditorOptions, PreviewInTheReader) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{peers::kServerObject, ui_scenario::kUi},
                     {kCalendarObject, ui_scenario::kUi},
                     {kCalendarTimeObject, ui_scenario::kUi},
                     {kCalendarClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    peers::server_forget();
    dialog_test::Run(PreviewInTheReaderWithServers);
}

// 0x8881 starts the e-mail writer with the address: an e-mail address goes
// to the subject, another text is asked again as the address; the writer's
// exit code gives the editor's result (1 back, 2 exit, 3 saved with its
// place).
void WriteEmail() {
    struct Case {
        std::u16string address;
        std::uint8_t writer_wait;
        OocWord query_end;  // QUERY_BACK, QUERY_LEFT, or 0: saved from the editor
        std::uint16_t result;
    } const cases[] = {
        {u"pat@x.test", SMSEMAIL_W_SUBJECT, QUERY_BACK, SMSMO_BACK},
        {u"0123456", SMSEMAIL_W_ADDRESS, QUERY_LEFT, SMSMO_EXIT},
        {u"pat@x.test", SMSEMAIL_W_SUBJECT, 0, SMSMO_RESULT},
    };
    for (const Case& c : cases) {
        Prepare();
        Start(SMSMO_WRITE_EMAIL, U(c.address));
        ASSERT_TRUE(WaitsIn(SMSMO_WAIT_EMAIL));
        ASSERT_TRUE(SettleUntil([&] {
            std::uint8_t w = 0;
            InUi([&] { w = smsemail_wait(); });
            return w == c.writer_wait;
        }, 40)) << std::string(c.address.begin(), c.address.end());
        if (c.query_end) {
            InUi([&] { EXPECT_TRUE(query_driver::Cancel(c.query_end)); });
        } else {
            InUi([] { EXPECT_TRUE(query_driver::Accept(u"Hi")); });
            ASSERT_TRUE(SettleUntil([] {
                std::uint8_t w = 0;
                InUi([&] { w = smsemail_wait(); });
                return w == SMSEMAIL_W_EDITING;
            }, 40));
            InUi([] { ooc_send(smsemail_instance(), EDIT_DELEG_OPTION, 2, 0, 0); });  // save
            ASSERT_TRUE(SettleUntil([] {
                std::uint8_t w = 0;
                InUi([&] { w = smsemail_wait(); });
                return w == SMSEMAIL_W_SAVING;
            }, 40));
            InUi([] {
                void* handler = smsemail_delegate(SMSEMAIL_DELEG_HANDLER);
                ASSERT_NE(handler, nullptr);
                ooc_send0(handler, SMSHNDLR_DELETE);
                auto* a = static_cast<SmshndlrSaveAnswer*>(os_block_alloc(sizeof(SmshndlrSaveAnswer)));
                *a = SmshndlrSaveAnswer{SMSHNDLR_DONE, 2, 0x0105};
                ooc_send1(smsemail_instance(), SMSHNDLR_SAVE_ANSWER, ooc_ptr(a));
            });
        }
        ASSERT_TRUE(Gone());
        const auto results = OwnerResults();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].event, c.result);
        InUi([] { EXPECT_EQ(smsemail_instance(), nullptr); });
    }
}
TEST(SmsEditorStart, WriteEmailStartsTheWriter) { OnPhone(WriteEmail); }

}  // namespace
}  // namespace sms_editor_test
