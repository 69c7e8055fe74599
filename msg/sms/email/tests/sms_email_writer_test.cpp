// The e-mail writer on a running UI task (the common dialogs' harness): the
// real text editor, options list and queries open as the writer starts
// them; a test sender in the sender's place records each e-mail request
// and answers as queued. The answers the writer waits for are given to it
// as the delegates send them (the text editor's option and close events,
// the list's choice and close report, a note's end, the store handler's
// save answer), and the delegate the answer stands for is then ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_frame.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "sms_email_peers.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_ui_params.h"
#include "sms_test_util.h"
#include "text.h"

namespace sms_email_writer_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace peers = sms_email_peers;

using smst::Letters;
using smst::S;
const ucs2_char* U(const std::u16string& s) { return smst::T(s); }

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// ---- The writer and its owner ----

void* g_writer = nullptr;

void Create() {
    InUi([] {
        g_writer = smsemailApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_writer, nullptr);
    });
}

SmsEmailStart g_start{};

void StartWrite(const SmsEmailStart& start) {
    g_start = start;
    Create();
    InUi([] { ooc_send1(g_writer, SMSEMAIL_WRITE, ooc_ptr(&g_start)); });
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smsemail_wait(); });
    return w;
}

bool WaitsIn(std::uint8_t state) {
    return SettleUntil([&] { return Wait() == state; }, 40);
}

bool Gone() {
    return SettleUntil([] {
        void* e = nullptr;
        InUi([&] { e = smsemail_instance(); });
        return e == nullptr;
    }, 40);
}

// The end events the owner got, their exit records copied (and freed).
struct Ended {
    std::uint16_t event;
    SmsEmailExit exit;
};
std::vector<Ended> OwnerEnds() {
    std::vector<Ended> out;
    for (const auto& r : dialog_test::Results()) {
        if (r.event != SMSEMAIL_WRITE_ENDED && r.event != SMSEMAIL_REPLY_ENDED) continue;
        Ended e{r.event, {}};
        InUi([&] {
            auto* x = ooc_as<SmsEmailExit>(r.a1);
            e.exit = *x;
            if (r.event == SMSEMAIL_WRITE_ENDED) smsemail_write_exit_free(x);
            else smsemail_reply_exit_free(x);
        });
        out.push_back(e);
    }
    dialog_test::ClearResults();
    return out;
}

std::u16string Body() {
    std::u16string s;
    InUi([&] { s = S(sms_shared_text()); });
    return s;
}

std::u16string Subject() {
    std::u16string s;
    InUi([&] { s = S(smsemail_subject()); });
    return s;
}

std::u16string Address() {
    std::u16string s;
    InUi([&] { s = S(smsemail_address()); });
    return s;
}

bool Accept(const std::u16string& text) {
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    return ok;
}

bool QueryBack() {
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(QUERY_BACK); });
    return ok;
}

// The option at `index` of the editor's options (the option table's order).
void ChooseOption(OocWord index) {
    InUi([&] { ooc_send(g_writer, EDIT_DELEG_OPTION, index, 0, 0); });
}
constexpr OocWord kSend = 0, kClear = 1, kSave = 2, kChangeAddress = 3, kChangeSubject = 4, kNumber = 6, kExit = 8;

std::u16string Note() {
    std::u16string s;
    InUi([&] {
        if (const ucs2_char* n = smsemail_note()) s = S(text_get(n, text_current_language));
    });
    return s;
}

std::u16string LastNote() {
    std::u16string s;
    InUi([&] {
        if (const ucs2_char* n = smsemail_last_note()) s = S(text_get(n, text_current_language));
    });
    return s;
}

// The note shown ends: by its time (2) or the End key (1).
void NoteEnds(OocWord reason = 2) {
    InUi([&] { ooc_send(g_writer, PANELAPP_NOTIFIED, 65, reason, 0); });
}

SmsMessage* NewMessage(const std::u16string& text, std::uint8_t pid = 0) {
    SmsMessage* m = nullptr;
    InUi([&] {
        m = sms_msg_new();
        m->dcs = SMS_DCS_GSM7;
        m->pid = pid;
        if (!text.empty()) {
            m->text = static_cast<ucs2_char*>(sms_buf_alloc((text.size() + 1) * sizeof(ucs2_char)));
            std::memcpy(m->text, text.data(), text.size() * sizeof(ucs2_char));
            m->text[text.size()] = 0;
        }
    });
    return m;
}

void FreeMessage(SmsMessage* m) {
    InUi([&] { sms_msg_free(m); });
}

// The save block and the saved text, then the store handler's answer.
struct SaveSeen {
    SmshndlrSaveStart block;
    std::u16string text;
    std::uint8_t pid;
};
SaveSeen SaveAnswered(std::uint8_t outcome, std::uint16_t memory, std::uint16_t location) {
    SaveSeen seen{};
    InUi([&] {
        const SmshndlrSaveStart* b = smsemail_save_block();
        ASSERT_NE(b, nullptr);
        seen.block = *b;
        seen.text = S(b->message ? b->message->text : nullptr);
        seen.pid = b->message ? b->message->pid : 0;
        void* handler = smsemail_delegate(SMSEMAIL_DELEG_HANDLER);
        ASSERT_NE(handler, nullptr);
        ooc_send0(handler, SMSHNDLR_DELETE);
        auto* a = static_cast<SmshndlrSaveAnswer*>(os_block_alloc(sizeof(SmshndlrSaveAnswer)));
        *a = SmshndlrSaveAnswer{outcome, memory, location};
        ooc_send1(g_writer, SMSHNDLR_SAVE_ANSWER, ooc_ptr(a));
    });
    return seen;
}

void Prepare() {
    dialog_test::ClearResults();
    peers::sender_reset();
    InUi([] { sms_shared_text()[0] = 0; });
}

// Writes to pat@x.test: the start message's text is the body, `subject`
// is accepted; the writer then edits.
void EditTo(const std::u16string& subject, SmsMessage* body_message, std::uint8_t leave = 0,
            std::uint8_t memory = 0, std::uint8_t folder = 0, std::uint16_t location = 0) {
    static const std::u16string kAddress = u"pat@x.test";
    StartWrite(SmsEmailStart{0, 0, memory, folder, location, leave, body_message, U(kAddress)});
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT));
    ASSERT_TRUE(Accept(subject));
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSEMAIL_W_EDITING || Wait() == SMSEMAIL_W_NOTE; }, 40));
}

// ---- Texts ----

// Every text the writer shows has English wording.
void TextsShown() {
    const std::uint16_t ids[] = {
        0x08B4, 0x0A4C, 0x0A59, 0x045D, 0x045E, 0x0A34, 0x086A, 0x0A35, 0x0A52,  // the options
        0x0834, 0x0A6B, 0x0A6C, 0x0A6D, 0x0A7E, 0x0A80, 0x0A81, 0x0A82, 0x0A83, 0x0A84, 0x0A85, 0x0A86,
        0x0A87, 0x0A7F,  // the reply options
        SMSEMAIL_TXT_TITLE, SMSEMAIL_TXT_FORWARD_PREFIX, SMSEMAIL_TXT_REPLY_PREFIX, SMSEMAIL_TXT_PICTURE_DROPPED,
        SMSEMAIL_TXT_BAD_ADDRESS, SMSEMAIL_TXT_TOO_LONG, SMSEMAIL_TXT_ADDRESS_PROMPT, SMSEMAIL_TXT_SUBJECT_PROMPT,
        SMSEMAIL_TXT_SUBJECT_CHANGED, SMSEMAIL_TXT_ADDRESS_CHANGED, SMSEMAIL_TXT_SENDER_BUSY,
        SMSEMAIL_TXT_NUMBER_PROMPT,
    };
    for (std::uint16_t id : ids) {
        const std::u16string t = TextOf(id);
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id << ": " << std::string(t.begin(), t.end());
    }
}
TEST(SmsEmailWriter, TextsShown) { dialog_test::Run(TextsShown); }

// ---- The body's room ----

// 160 less the address, 3 and the subject, or less 1 without a subject; a
// UCS-2 subject gives 70 as the limit.
void RoomOfTheBody() {
    struct Case {
        std::u16string address, subject;
        std::int32_t room;
    } const cases[] = {
        {u"pat@x.test", u"", 149},
        {u"pat@x.test", u"Hi", 145},
        {u"pat@x.test", u"\u0416i", 70 - 10 - 3 - 2},
        {Letters(60), Letters(20), 160 - 60 - 3 - 20},
    };
    for (const Case& c : cases)
        InUi([&] { EXPECT_EQ(smsemail_body_room(U(c.address), U(c.subject), nullptr), c.room) << int(c.room); });
}
TEST(SmsEmailWriter, RoomOfTheBody) { dialog_test::Run(RoomOfTheBody); }

// With no subject and a 10-character address a body of 149 characters is
// sent; one of 150 shows 0x0452 with the excess 1 before the editor opens
// and again at the send, and editing goes on.
void BodyAtTheLimit() {
    struct Case {
        std::size_t length;
        bool sent;
    } const cases[] = {{149, true}, {150, false}};
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(Letters(c.length));
        peers::sender_queue(SMSSEND_SENT);
        EditTo(u"", m, 1);
        FreeMessage(m);
        std::u16string expected;
        InUi([&] { expected = S(text_format(TEXT_ID(SMSEMAIL_TXT_TOO_LONG), 1u)); });
        if (!c.sent) {
            ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE));
            EXPECT_EQ(Note(), expected);
            NoteEnds();
        }
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING)) << c.length;
        InUi([] {
            const EditDelegStart* p = smsemail_editor_params();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->maximum, 149);
            EXPECT_EQ(p->used, 11);
        });
        ChooseOption(kSend);
        if (c.sent) {
            ASSERT_TRUE(Gone()) << c.length;
            ASSERT_EQ(peers::sender_starts().size(), 1u);
            EXPECT_EQ(peers::sender_starts()[0].body.size(), c.length);
            const auto ends = OwnerEnds();
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_SENT);
            continue;
        }
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE)) << c.length;
        EXPECT_EQ(Note(), expected);
        NoteEnds();
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING)) << "editing goes on";
        EXPECT_TRUE(peers::sender_starts().empty());
        NoteEnds(1);  // no note runs: dropped
        EXPECT_EQ(Wait(), SMSEMAIL_W_EDITING);
        ChooseOption(kChangeSubject);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_SUBJECT));
        InUi([] { query_driver::Cancel(QUERY_LEFT); });
        ASSERT_TRUE(Gone());
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_ENDED);
        EXPECT_EQ(Body().size(), c.length) << "the body is kept after code 2";
    }
}
TEST(SmsEmailWriter, BodyAtTheLimit) { dialog_test::Run(BodyAtTheLimit); }

// ---- Save and exit ----

// The saved text: the address, " (", the subject, ")" and the body, or the
// address, one space and the body; protocol identifier 0x32.
void SavedText() {
    struct Case {
        std::u16string subject, body, text;
    } const cases[] = {
        {u"Hi there", u"See you", u"pat@x.test (Hi there)See you"},
        {u"", u"See you", u"pat@x.test See you"},
        {u"Hi", u"", u"pat@x.test (Hi)"},
    };
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(c.body);
        EditTo(c.subject, m);
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        ChooseOption(kSave);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
        const SaveSeen seen = SaveAnswered(SMSHNDLR_DONE, 2, 0x0105);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.pid, 0x32);
        ASSERT_TRUE(Gone());
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].event, SMSEMAIL_WRITE_ENDED);
        EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_SAVED);
        EXPECT_EQ(ends[0].exit.memory, 2);
        EXPECT_EQ(ends[0].exit.location, 0x0105);
        EXPECT_EQ(Body(), u"") << "emptied after a save";
    }
}
TEST(SmsEmailWriter, SavedText) { dialog_test::Run(SavedText); }

// Where the save goes: back to a stored message's place on exit (folders 7
// and 5), at its place after a confirmation on save (folder 7 only),
// memory 4 on other exits, the user's choice (memory 0) on other saves.
void SaveBlocks() {
    struct Case {
        OocWord option;
        std::uint8_t memory, folder;
        std::uint16_t location;
        SmshndlrSaveStart block;
        std::uint8_t code;
    } const cases[] = {
        {kExit, 2, 7, 9, {2, 9, 7, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED_ON_EXIT},
        {kExit, 2, 5, 9, {2, 9, 5, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED_ON_EXIT},
        {kSave, 2, 7, 9, {2, 9, 7, 1, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED},
        {kSave, 2, 5, 9, {0, 0, 7, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED},
        {kExit, 2, 3, 9, {4, 0, 7, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED_ON_EXIT},
        {kExit, 0, 7, 0, {4, 0, 7, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED_ON_EXIT},
        {kSave, 0, 7, 0, {0, 0, 7, 0, 1, 0, 0, nullptr}, SMSEMAIL_CODE_SAVED},
    };
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(u"text");
        EditTo(u"Hi", m, 0, c.memory, c.folder, c.location);
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        ChooseOption(c.option);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
        const SaveSeen seen = SaveAnswered(SMSHNDLR_DONE, 3, 0x0042);
        const std::string what = std::to_string(c.option) + " folder " + std::to_string(c.folder);
        EXPECT_EQ(seen.block.memory, c.block.memory) << what;
        EXPECT_EQ(seen.block.location, c.block.location) << what;
        EXPECT_EQ(seen.block.folder, c.block.folder) << what;
        EXPECT_EQ(seen.block.confirm_first, c.block.confirm_first) << what;
        ASSERT_TRUE(Gone());
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].exit.code, c.code) << what;
        EXPECT_EQ(ends[0].exit.memory, 3);
        EXPECT_EQ(ends[0].exit.location, 0x0042);
    }
}
TEST(SmsEmailWriter, SaveBlocks) { dialog_test::Run(SaveBlocks); }

// Exit with an empty subject and an empty body saves nothing and ends with
// code 4; the store handler's failure after an exit ends with code 4 too,
// after a save editing goes on.
void ExitAndSaveOutcomes() {
    Prepare();
    EditTo(u"", nullptr);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    ChooseOption(kExit);
    ASSERT_TRUE(Gone());
    InUi([] { EXPECT_EQ(smsemail_save_block(), nullptr); });
    auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_SAVED_ON_EXIT);

    struct Case {
        OocWord option;
        std::uint8_t outcome;
        std::uint8_t code;  // 0: editing goes on
    } const cases[] = {
        {kExit, SMSHNDLR_FAILED, SMSEMAIL_CODE_SAVED_ON_EXIT},
        {kSave, SMSHNDLR_FAILED, 0},
        {kSave, SMSHNDLR_DECLINED, 0},
        {kSave, SMSHNDLR_CANCELLED, SMSEMAIL_CODE_ENDED},
    };
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(u"text");
        EditTo(u"Hi", m);
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        ChooseOption(c.option);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
        SaveAnswered(c.outcome, 0, 0);
        if (c.code == 0) {
            ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING)) << int(c.outcome);
            EXPECT_TRUE(OwnerEnds().empty());
            ChooseOption(kChangeAddress);
            ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_ADDRESS));
            InUi([] { query_driver::Cancel(QUERY_LEFT); });
        }
        ASSERT_TRUE(Gone());
        ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].exit.code, c.code ? c.code : SMSEMAIL_CODE_ENDED) << int(c.outcome);
    }
}
TEST(SmsEmailWriter, ExitAndSaveOutcomes) { dialog_test::Run(ExitAndSaveOutcomes); }

// A save while another store handler runs waits on the retry timer (the
// editor's options are not taken meanwhile) and saves once it has gone.
void SaveWhileTheHandlerIsBusy() {
    Prepare();
    SmsMessage* m = NewMessage(u"text");
    EditTo(u"Hi", m);
    FreeMessage(m);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    void* blocker = nullptr;
    InUi([&] { blocker = smshndlrApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(blocker, nullptr);
    ChooseOption(kSave);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
    InUi([] { EXPECT_EQ(smsemail_delegate(SMSEMAIL_DELEG_HANDLER), nullptr); });
    ChooseOption(kSend);
    EXPECT_EQ(Wait(), SMSEMAIL_W_SAVING) << "an option while the save waits is dropped";
    EXPECT_TRUE(peers::sender_starts().empty());
    InUi([&] { ooc_send0(blocker, SMSHNDLR_DELETE); });
    ASSERT_TRUE(SettleUntil([] {
        void* handler = nullptr;
        InUi([&] { handler = smsemail_delegate(SMSEMAIL_DELEG_HANDLER); });
        return handler != nullptr;
    }, 40)) << "the save is tried again on the timer";
    EXPECT_EQ(SaveAnswered(SMSHNDLR_DONE, 1, 7).text, u"pat@x.test (Hi)text");
    ASSERT_TRUE(Gone());
    EXPECT_EQ(OwnerEnds().at(0).exit.code, SMSEMAIL_CODE_SAVED);
}
TEST(SmsEmailWriter, SaveWhileTheHandlerIsBusy) { dialog_test::Run(SaveWhileTheHandlerIsBusy); }

// ---- The address ----

// A start address marked as no e-mail address is asked first; an entered
// address that is none shows 0x044E and the query opens again; a given
// invalid address shows the note before the query; Back from the first
// query ends with code 1.
void AddressAsked() {
    Prepare();
    static const std::u16string number = u"0123456789";
    StartWrite(SmsEmailStart{0, 1, 0, 0, 0, 0, nullptr, U(number)});
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_ADDRESS));
    InUi([] { EXPECT_TRUE(smsemail_flags() & SMSEMAIL_FLAG_ASK_ADDRESS); });
    const std::u16string bad[] = {u"pat.x.test", u"@x.test", u"pat@", u"p@t@x.test", u"pat @x.test"};
    for (const std::u16string& b : bad) {
        ASSERT_TRUE(Accept(b));
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE)) << std::string(b.begin(), b.end());
        EXPECT_EQ(Note(), TextOf(SMSEMAIL_TXT_BAD_ADDRESS));
        NoteEnds();
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_ADDRESS));
    }
    ASSERT_TRUE(Accept(u"pat@x.test"));
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT));
    EXPECT_EQ(Address(), u"pat@x.test");
    ASSERT_TRUE(QueryBack());
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_ADDRESS)) << "the address was asked: back to it";
    ASSERT_TRUE(QueryBack());
    ASSERT_TRUE(Gone());
    auto ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_BACK);

    Prepare();
    static const std::u16string invalid = u"pat@";
    StartWrite(SmsEmailStart{0, 0, 0, 0, 0, 0, nullptr, U(invalid)});
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSEMAIL_TXT_BAD_ADDRESS));
    NoteEnds(1);  // the End key
    ASSERT_TRUE(Gone());
    ends = OwnerEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_ENDED);
}
TEST(SmsEmailWriter, AddressAsked) { dialog_test::Run(AddressAsked); }

// A changed address that is none shows 0x044E and is asked again; Back
// from the change keeps the address as it was; a valid change is confirmed
// with 0x044B and a new editor opens.
void AddressChanged() {
    Prepare();
    EditTo(u"Hi", nullptr);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    ChooseOption(kChangeAddress);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_ADDRESS));
    ASSERT_TRUE(Accept(u"nobody"));
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSEMAIL_TXT_BAD_ADDRESS));
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_ADDRESS));
    ASSERT_TRUE(QueryBack());
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    EXPECT_EQ(Address(), u"pat@x.test");
    ChooseOption(kChangeAddress);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_ADDRESS));
    ASSERT_TRUE(Accept(u"sam@y.test"));
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSEMAIL_TXT_ADDRESS_CHANGED));
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    EXPECT_EQ(Address(), u"sam@y.test");
    InUi([] {
        const EditDelegStart* p = smsemail_editor_params();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->maximum, 160 - 10 - 3 - 2) << "the room with the new address";
    });
    // The new editor comes back to its options with the option last used.
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] {
            auto* e = static_cast<edit_delegApplication*>(smsemail_delegate(SMSEMAIL_DELEG_EDITOR));
            auto* l = e ? static_cast<opt_delegApplication*>(e->options) : nullptr;
            open = l && l->selected == kChangeAddress;
        });
        return open;
    }, 40)) << "the options list open at the change of address";
    ChooseOption(kExit);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
    EXPECT_EQ(SaveAnswered(SMSHNDLR_DONE, 1, 1).text, u"sam@y.test (Hi)");
    ASSERT_TRUE(Gone());
    OwnerEnds();
}
TEST(SmsEmailWriter, AddressChanged) { dialog_test::Run(AddressChanged); }

// ---- Start messages ----

// A forwarded e-mail message: the forward prefix and its subject, 20
// characters together; the address is asked (a forward keeps none) and
// the body is the old body. A non-e-mail message gives the body its text;
// one with a picture loses it and the note 0x0408 is requested.
void StartMessages() {
    Prepare();
    const std::u16string prefix = TextOf(SMSEMAIL_TXT_FORWARD_PREFIX);
    ASSERT_FALSE(prefix.empty());
    ASSERT_LT(prefix.size(), 20u);
    SmsMessage* m = NewMessage(u"ann@z.test (A subject long enough to be cut)The old body", 0x32);
    StartWrite(SmsEmailStart{1, 0, 2, 7, 4, 0, m, nullptr});
    FreeMessage(m);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_ADDRESS));
    const std::u16string subject = Subject();
    EXPECT_EQ(subject.size(), 20u);
    EXPECT_EQ(subject, (prefix + u"A subject long enough to be cut").substr(0, 20));
    EXPECT_EQ(Address(), u"");
    EXPECT_EQ(Body(), u"The old body");
    InUi([] { query_driver::Cancel(QUERY_LEFT); });
    ASSERT_TRUE(Gone());
    OwnerEnds();

    // Not forwarded: the old address and subject.
    Prepare();
    m = NewMessage(u"ann@z.test (Old)The old body", 0x32);
    StartWrite(SmsEmailStart{0, 0, 2, 7, 4, 0, m, nullptr});
    FreeMessage(m);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT));
    EXPECT_EQ(Subject(), u"Old");
    EXPECT_EQ(Address(), u"ann@z.test");
    InUi([] { query_driver::Cancel(QUERY_LEFT); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(OwnerEnds().at(0).exit.code, SMSEMAIL_CODE_ENDED);

    Prepare();
    m = NewMessage(u"Picture text");
    InUi([&] {
        m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(32));
        std::memset(m->picture, 0x5A, 32);
        m->picture_length = 32;
        m->picture_width = 16;
        m->picture_height = 16;
    });
    static const std::u16string kAddress = u"pat@x.test";
    StartWrite(SmsEmailStart{0, 0, 0, 0, 0, 0, m, U(kAddress)});
    FreeMessage(m);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT)) << "the note is not awaited";
    EXPECT_EQ(LastNote(), TextOf(SMSEMAIL_TXT_PICTURE_DROPPED));
    InUi([] {
        const SmsMessage* own = smsemail_message();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->picture, nullptr);
        EXPECT_EQ(own->picture_length, 0);
    });
    EXPECT_EQ(Body(), u"Picture text");
    EXPECT_EQ(Subject(), u"");
    ASSERT_TRUE(QueryBack());
    ASSERT_TRUE(Gone()) << "back from the first step";
    EXPECT_EQ(OwnerEnds().at(0).exit.code, SMSEMAIL_CODE_BACK);
}
TEST(SmsEmailWriter, StartMessages) { dialog_test::Run(StartMessages); }

// A reply to a received e-mail: the reply prefix and its subject, 20
// together; the sender's address; the reply options (title 0x0834, 13
// entries); the received body kept, an empty body or a ready answer; then
// the address is asked; Back from the address goes back to the options;
// Back from the options ends with code 1 by 0x8833.
void Reply() {
    const std::u16string prefix = TextOf(SMSEMAIL_TXT_REPLY_PREFIX);
    ASSERT_FALSE(prefix.empty());
    struct Case {
        OocWord choice;
        std::u16string body;
    } const cases[] = {{0, u""}, {1, u"The received body"}, {3, TextOf(0x0A7E)}, {12, TextOf(0x0A7F)}};
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(u"ann@z.test (Meeting on the first of May)The received body", 0x32);
        Create();
        InUi([&] { ooc_send1(g_writer, SMSEMAIL_REPLY, ooc_ptr(m)); });
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_REPLY_OPTIONS));
        EXPECT_EQ(Subject(), (prefix + u"Meeting on the first of May").substr(0, 20));
        EXPECT_EQ(Address(), u"ann@z.test");
        InUi([&] {
            auto* l = static_cast<opt_delegApplication*>(smsemail_delegate(SMSEMAIL_DELEG_LIST));
            ASSERT_NE(l, nullptr);
            ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
        });
        dialog_test::Settle();
        InUi([&] { ooc_send(g_writer, OPT_DELEG_CHOSEN, c.choice, 0, 0); });
        EXPECT_EQ(Wait(), SMSEMAIL_W_REPLY_OPTIONS_CLOSING) << "carried out once the list has closed";
        InUi([] { ooc_send0(g_writer, OPT_DELEG_GONE); });
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_ADDRESS));
        EXPECT_EQ(Body(), c.body) << int(c.choice);
        ASSERT_TRUE(QueryBack());
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_REPLY_OPTIONS));
        InUi([] {
            ooc_send1(smsemail_delegate(SMSEMAIL_DELEG_LIST), OPT_DELEG_WITHDRAW, 0);
        });
        dialog_test::Settle();
        InUi([] {
            ooc_send(g_writer, OPT_DELEG_BACK, 0, 0, 0);
            ooc_send0(g_writer, OPT_DELEG_GONE);
        });
        ASSERT_TRUE(Gone());
        const auto ends = OwnerEnds();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].event, SMSEMAIL_REPLY_ENDED);
        EXPECT_EQ(ends[0].exit.code, SMSEMAIL_CODE_BACK);
    }
}
TEST(SmsEmailWriter, Reply) { dialog_test::Run(Reply); }

// ---- Send ----

// The send: an SmsEmailSendRequest to the sender with the three fields (no
// subject when it is empty), the notes shown, the place of the message;
// outcome 1 with the leave flag ends with code 5 (the body emptied), without
// it editing goes on; outcome 4 ends with code 2; a busy sender shows
// 0x0A74 and editing goes on.
void Send() {
    struct Case {
        std::u16string subject;
        std::uint8_t leave;
        std::uint16_t outcome;
        std::uint8_t code;  // 0: editing goes on
    } const cases[] = {
        {u"Hi", 1, SMSSEND_SENT, SMSEMAIL_CODE_SENT},
        {u"", 1, SMSSEND_SENT, SMSEMAIL_CODE_SENT},
        {u"Hi", 0, SMSSEND_SENT, 0},
        {u"Hi", 1, SMSSEND_FAILED, 0},
        {u"Hi", 1, SMSSEND_ENDED, SMSEMAIL_CODE_ENDED},
    };
    for (const Case& c : cases) {
        Prepare();
        SmsMessage* m = NewMessage(u"The body");
        peers::sender_queue(c.outcome);
        EditTo(c.subject, m, c.leave, 2, 7, 6);
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        ChooseOption(kSend);
        ASSERT_TRUE(SettleUntil([] { return !peers::sender_starts().empty(); }, 40));
        const auto s = peers::sender_starts()[0];
        EXPECT_EQ(s.event, SMSSEND_START_EMAIL);
        EXPECT_EQ(s.show_notes, 1);
        EXPECT_EQ(s.ask_recipient, 0);
        EXPECT_EQ(s.unused1, 1);
        EXPECT_EQ(s.no_store, 0);
        EXPECT_EQ(s.folder, 7);
        EXPECT_EQ(s.memory, 2);
        EXPECT_EQ(s.location, 6);
        EXPECT_EQ(s.address, u"pat@x.test");
        EXPECT_EQ(s.has_subject, !c.subject.empty());
        EXPECT_EQ(s.subject, c.subject);
        EXPECT_EQ(s.body, u"The body");
        if (c.code) {
            ASSERT_TRUE(Gone());
            const auto ends = OwnerEnds();
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_EQ(ends[0].exit.code, c.code) << int(c.outcome);
            EXPECT_EQ(Body(), c.code == SMSEMAIL_CODE_ENDED ? u"The body" : u"");
            continue;
        }
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING)) << int(c.outcome);
        EXPECT_TRUE(OwnerEnds().empty());
        ChooseOption(kChangeSubject);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_CHANGE_SUBJECT));
        InUi([] { query_driver::Cancel(QUERY_LEFT); });
        ASSERT_TRUE(Gone());
        OwnerEnds();
    }

    Prepare();
    peers::sender_busy(true);
    EditTo(u"Hi", nullptr);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    ChooseOption(kSend);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NOTE));
    EXPECT_EQ(Note(), TextOf(SMSEMAIL_TXT_SENDER_BUSY));
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    peers::sender_busy(false);
    // The text editor's close with the send result (3): the send goes, and
    // a new editor opens after it.
    peers::sender_queue(SMSSEND_CANCELLED);
    InUi([] {
        void* d = smsemail_delegate(SMSEMAIL_DELEG_EDITOR);
        ASSERT_NE(d, nullptr);
        ooc_send(g_writer, EDIT_DELEG_ENDED, EDIT_END_ACCEPT_2, 0, 0);
        ooc_send0(d, 0x8460);
    });
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    EXPECT_EQ(peers::sender_starts().size(), 1u);
    InUi([] { EXPECT_NE(smsemail_delegate(SMSEMAIL_DELEG_EDITOR), nullptr) << "a new editor"; });
    ChooseOption(kExit);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SAVING));
    SaveAnswered(SMSHNDLR_DONE, 1, 1);
    ASSERT_TRUE(Gone());
    OwnerEnds();
}
TEST(SmsEmailWriter, Send) { dialog_test::Run(Send); }

// ---- One instance ----

// No second writer while one lives; one again once it has gone. The text
// editor's Back empties the body and asks the subject again.
void OneAtATime() {
    Prepare();
    SmsMessage* m = NewMessage(u"Body");
    EditTo(u"Hi", m);
    FreeMessage(m);
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
    InUi([] { EXPECT_EQ(smsemailApplication_create(0, dialog_test::Caller()), nullptr); });
    InUi([] {
        void* d = smsemail_delegate(SMSEMAIL_DELEG_EDITOR);
        ASSERT_NE(d, nullptr);
        ooc_send(g_writer, EDIT_DELEG_ENDED, EDIT_END_CANCEL, 0, 0);
        ooc_send0(d, 0x8460);
    });
    ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT));
    EXPECT_EQ(Body(), u"");
    InUi([] { query_driver::Cancel(QUERY_LEFT); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(OwnerEnds().at(0).exit.code, SMSEMAIL_CODE_ENDED);
    InUi([] {
        void* w = smsemailApplication_create(0, dialog_test::Caller());
        ASSERT_NE(w, nullptr);
        ooc_send0(w, SMSEMAIL_DELETE);
        EXPECT_EQ(smsemail_instance(), nullptr);
    });
}
TEST(SmsEmailWriter, OneAtATime) { dialog_test::Run(OneAtATime); }

// ---- Deleted by its owner ----

// The owner deletes the writer while one of its delegates runs: the reply
// list on its panel or closing after its answer, the subject query or the number query (a query
// answers its close at once with "no word"), or the text editor. The
// delegate is ended without reaching the writer once it is freed (the list
// reports that it is gone only after its panel has closed, the writer
// waits for that), the owner hears nothing, and no dialog is left.
enum class Running { ReplyList, ReplyListClosing, SubjectQuery, NumberQuery, TextEditor };
Running g_running = Running::ReplyList;

void DeletedWithADelegateRunning() {
    Prepare();
    unsigned dialogs_before = 0;
    InUi([&] { dialogs_before = DialogFrame_LiveCount(); });
    switch (g_running) {
    case Running::ReplyList:
    case Running::ReplyListClosing: {
        SmsMessage* m = NewMessage(u"ann@z.test (Lunch)Where?", 0x32);
        Create();
        InUi([&] { ooc_send1(g_writer, SMSEMAIL_REPLY, ooc_ptr(m)); });
        FreeMessage(m);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_REPLY_OPTIONS));
        break;
    }
    case Running::SubjectQuery:
        StartWrite(SmsEmailStart{0, 0, 0, 0, 0, 0, nullptr, U(u"pat@x.test")});
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_SUBJECT));
        break;
    case Running::NumberQuery:
        EditTo(u"Hi", nullptr);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        ChooseOption(kNumber);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_NUMBER));
        break;
    case Running::TextEditor:
        EditTo(u"Hi", nullptr);
        ASSERT_TRUE(WaitsIn(SMSEMAIL_W_EDITING));
        break;
    }
    // The delegate's panel is up before the owner gives up.
    dialog_test::Settle();
    InUi([] {
        if (g_running == Running::ReplyListClosing) {
            // The list has answered and closes its panel; its report that
            // it is gone comes after the delete.
            ooc_send1(smsemail_delegate(SMSEMAIL_DELEG_LIST), OPT_DELEG_WITHDRAW, 0);
            ooc_send(g_writer, OPT_DELEG_CHOSEN, 0, 0, 0);
            EXPECT_EQ(smsemail_wait(), SMSEMAIL_W_REPLY_OPTIONS_CLOSING);
        }
        ooc_send0(g_writer, SMSEMAIL_DELETE);
    });
    ASSERT_TRUE(Gone());
    // The delegate's panel closes and it is freed.
    ASSERT_TRUE(SettleUntil([&] {
        unsigned live = 0;
        InUi([&] { live = DialogFrame_LiveCount(); });
        return live == dialogs_before;
    }, 40)) << "a delegate of the deleted writer is left";
    dialog_test::Settle();
    EXPECT_TRUE(OwnerEnds().empty()) << "a deleted writer answers nothing";
    InUi([] {
        void* w = smsemailApplication_create(0, dialog_test::Caller());
        EXPECT_NE(w, nullptr) << "a new writer after the deleted one";
        if (w) ooc_send0(w, SMSEMAIL_DELETE);
    });
    ASSERT_TRUE(Gone());
}
TEST(SmsEmailDelete, WhileTheReplyListIsOpen) {
    g_running = Running::ReplyList;
    dialog_test::Run(DeletedWithADelegateRunning);
}
TEST(SmsEmailDelete, WhileTheReplyListCloses) {
    g_running = Running::ReplyListClosing;
    dialog_test::Run(DeletedWithADelegateRunning);
}
TEST(SmsEmailDelete, WhileTheSubjectQueryIsOpen) {
    g_running = Running::SubjectQuery;
    dialog_test::Run(DeletedWithADelegateRunning);
}
TEST(SmsEmailDelete, WhileTheNumberQueryIsOpen) {
    g_running = Running::NumberQuery;
    dialog_test::Run(DeletedWithADelegateRunning);
}
TEST(SmsEmailDelete, WhileTheTextEditorIsOpen) {
    g_running = Running::TextEditor;
    dialog_test::Run(DeletedWithADelegateRunning);
}

}  // namespace
}  // namespace sms_email_writer_test
