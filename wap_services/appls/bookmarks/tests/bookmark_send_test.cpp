// Sending a bookmark on a running UI task: as a text message through the
// SMS editor, and as a bookmark object through the number editor, the
// message-centre-number application, the WDP server and the real SMS server
// to the network simulation (what the network got is read from SMS_TASK's
// submits); cancelling, one sender at a time, and a document too long for a
// datagram. One phone per case, each with the short-message road.
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bookmark_doc.h"
#include "query_deleg_driver.h"
#include "scnum_driver.h"
#include "sms_editor.h"
#include "sms_editor_driver.h"
#include "text.h"
#include "sms_sender.h"
#include "bookmark_fixture.h"
#include "bookmark_send.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "sms_road_support.h"
#include "sms_server_msg.h"

namespace bookmark_send_test {

namespace {

using namespace dialog_test;
using namespace bookmark_test;

constexpr OocWord kNoteClosed = 65, kCancelKey = 244;

void Send(const std::u16string& url, const std::u16string& title, OocWord mode) {
    InUi([&] {
        BookmarkSender* s = BookmarkSender_Create(AppObject());
        ASSERT_NE(s, nullptr);
        ooc_send(s, BOOKMARK_SEND_START, ooc_ptr(Entry(url, title)), mode, 0);
    });
}

void NotifyUi(OocWord code, OocWord value = 2) {
    InUi([&] {
        if (BookmarkSendUI* u = BookmarkSendUI_Instance()) ooc_send(u, PANELAPP_NOTIFIED, code, value, 0);
    });
}

std::vector<OocWord> SenderResults() {
    std::vector<OocWord> out;
    for (const BookmarksAppResult& r : RecordedResults())
        if (r.event == BOOKMARK_SEND_DONE) out.push_back(r.a1);
    return out;
}

bool SenderGone() {
    return SettleUntil([] { return BookmarkSender_Instance() == nullptr && BookmarkSendUI_Instance() == nullptr; });
}

// The short messages the network got since the case's last start.
std::vector<sms_road::Submit> SmsSent() { return Submitted(); }

// The network simulation's result of RP cause 41 (temporary failure)
// refuses a submit.
constexpr std::uint8_t kTemporaryFailure = 0x29;

// Runs `step` in the UI task between rounds, a kernel tick of waiting
// before each further one, until it holds; up to a minute of the phone's
// time.
bool UiUntil(const std::function<bool()>& step, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    ScenarioWait wait("UiUntil", file, line);
    for (int tick = 0; tick < 6000; ++tick) {
        bool done = false;
        InUi([&] { done = step(); });
        if (done) return true;
        Tick();
        Settle();
        wait.Ticked();
    }
    return false;
}

// The phone as a text-mode send left it, for a run that runs out of time
// (read beside the phone's tasks): the blocks live by the task that made
// them, the applications that live and their states, the SMS server's
// last messages.
void ReportPhone() {
    std::fprintf(stderr, "phone tick %u, %u blocks live; by the task that made them:", sms_road::Tick(), LiveBlocks());
    unsigned byTask[256] = {};
    for (const os_live_block& b : os_live_blocks_for_test()) ++byTask[b.owner];
    for (unsigned t = 0; t < 256; ++t)
        if (byTask[t]) std::fprintf(stderr, " %u:%u", t, byTask[t]);
    std::fprintf(stderr, "\n");
    const BookmarkSender* b = BookmarkSender_Instance();
    const BookmarkSendUI* u = BookmarkSendUI_Instance();
    std::fprintf(stderr, "bookmark sender %s (state %d), its dialog %s (state %d)\n", b ? "lives" : "gone",
                 b ? b->state : -1, u ? "lives" : "gone", u ? u->state : -1);
    void* e = sms_editor_driver::Open();
    std::fprintf(stderr, "SMS editor %s (wait %d, sender %p)\n", e ? "lives" : "gone", e ? smsmo_wait() : -1,
                 e ? smsmo_delegate(SMSMO_DELEG_SENDER) : nullptr);
    const smssendApplication* s = smssend_live();
    if (s)
        std::fprintf(stderr,
                     "SMS sender lives: state %u, flags 0x%x, answered %u, after note %u, retry %u (timer %u), "
                     "store %p, centre application %p, query %p, panel state %u\n",
                     s->state, s->flags, s->answered, s->after_note, s->retry, s->timer_running, s->store,
                     s->centre_app, s->query, s->panel_state);
    else
        std::fprintf(stderr, "SMS sender gone\n");
    std::fprintf(stderr, "submits %zu, bookmark results:", sms_road::Submits().size());
    for (OocWord r : SenderResults()) std::fprintf(stderr, " %lu", static_cast<unsigned long>(r));
    const std::vector<sms_road::Traffic> traffic = sms_road::AllTraffic();
    std::fprintf(stderr, "\nthe SMS server's last messages (of %zu):\n", traffic.size());
    for (std::size_t i = traffic.size() > 16 ? traffic.size() - 16 : 0; i < traffic.size(); ++i) {
        const sms_road::Traffic& t = traffic[i];
        std::fprintf(stderr, "  tick %u %s 0x%04X:", t.tick, t.to_server ? "to  " : "from", t.key);
        for (std::size_t k = 0; k < t.bytes.size() && k < 12; ++k) std::fprintf(stderr, " %02X", t.bytes[k]);
        std::fprintf(stderr, "\n");
    }
}

// The SMS editor's send as the user meets it: on a card without a centre
// number the centre number application asks for it first (given, written
// to set 1, its note closed); the SMS sender asks for the recipient
// (`number`); the sender's result note closed.
void SmsTo(const std::u16string& number) {
    constexpr OocWord kNoteEnded = 0x41;
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    bool centre = false;
    InUi([&] {
        const scnumApplication* a = scnum_driver::Open();
        centre = a && a->state == SCNUM_QUERY;
    });
    if (centre) {
        InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4917000")); });
        ASSERT_TRUE(UiUntil([] {
            scnumApplication* a = scnum_driver::Open();
            if (!a || a->state != SCNUM_NOTE) return false;
            ooc_send(a, PANELAPP_NOTIFIED, kNoteEnded, 2, 0);
            return true;
        })) << "the centre number written and its note shown";
        ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    }
    InUi([&] { EXPECT_TRUE(query_driver::Accept(number)); });
    ASSERT_TRUE(UiUntil([] {
        smssendApplication* a = smssend_live();
        if (!a || a->state != SMSSEND_W_NOTE) return false;
        ooc_send(a, PANELAPP_NOTIFIED, kNoteEnded, 2, 0);
        return true;
    })) << "sent, and the sender's note shown";
}

// ---- Text mode ----

struct TextCase {
    const char* name;
    std::size_t urlLength, titleLength;
    bool tooLong;
    bool withTitle;  // the text is title, blank and URL
};

// The bookmark as a text message: the editor opens with the text; its send
// goes through the real sender to the network as one plain message.
void SendAsText(const std::u16string& url, const std::u16string& title, bool withTitle) {
    OnTimeoutReport(ReportPhone);
    sms_road::AnswerAfter(20);  // in place of the network's 600 ticks
    Send(url, title, BOOKMARK_SEND_MODE_TEXT);
    void* editor = nullptr;
    std::u16string text;
    InUi([&] {
        editor = sms_editor_driver::Open();
        text = sms_editor_driver::Text();
    });
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(text, withTitle ? title + u" " + url : url);
    const std::size_t before = SmsSent().size();
    InUi([] { EXPECT_TRUE(sms_editor_driver::Sent()); });
    SmsTo(u"+491701234567");
    ASSERT_TRUE(SettleUntil([before] { return SmsSent().size() == before + 1; }));
    EXPECT_EQ(SmsSent().back().first_octet & 0x40, 0) << "a plain text: no header";
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults().back(), BOOKMARK_SEND_RESULT_TEXT_SENT);
    EXPECT_TRUE(UiUntil([] { return smssend_live() == nullptr && scnum_driver::Open() == nullptr; }));
}

void TextMode(const TextCase& c) {
    Start();
    const std::u16string url = u"http://" + Repeat(u'u', c.urlLength - 7), title = Repeat(u't', c.titleLength);
    if (!c.tooLong) {
        SendAsText(url, title, c.withTitle);
        return;
    }
    const unsigned blocks = LiveBlocks();
    Send(url, title, BOOKMARK_SEND_MODE_TEXT);
    void* editor = nullptr;
    InUi([&] { editor = sms_editor_driver::Open(); });
    EXPECT_EQ(editor, nullptr) << "nothing is written";
    ASSERT_EQ(Notes(), std::vector<std::uint16_t>{BOOKMARK_SEND_TXT_TOO_LONG});
    NotifyUi(kNoteClosed);
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_CANCELLED});
    EXPECT_TRUE(SmsSent().empty());
    EXPECT_EQ(LiveBlocks(), blocks) << "entry, sender and dialog freed";
}

// Phone memory blocks in use but for those the SIM card's own tasks made.
// Those come and go on the card's time: the SIM server answers the SMS
// server's SMS status update (the message reference of a send) before its
// write to the card is done, and the card's tasks work once more some 300
// ticks later. A count taken then holds the few blocks of a card
// transaction, which only another one of the same size gives again.
std::vector<os_live_block> SendBlockList() {
    std::vector<os_live_block> out;
    for (const os_live_block& b : os_live_blocks_for_test())
        if (b.owner != SIM_UPL_TASK && b.owner != SIM_L2_TASK && b.owner != SIM_SERVER_TASK) out.push_back(b);
    return out;
}

// The blocks live now that were not among `before`. A block of `before`
// that went since is no leak: the count may catch one in flight (a
// message an interrupt made, owned by the idle task, on its way to a task).
std::vector<os_live_block> NewBlocks(const std::vector<os_live_block>& before) {
    std::vector<os_live_block> out;
    for (const os_live_block& b : SendBlockList()) {
        const bool old = std::any_of(before.begin(), before.end(), [&](const os_live_block& x) {
            return x.p == b.p && x.length == b.length && x.owner == b.owner;
        });
        if (!old) out.push_back(b);
    }
    return out;
}

std::vector<os_live_block> g_sendBlocksBefore;
void ReportNewBlocks() {
    ReportPhone();
    for (const os_live_block& b : NewBlocks(g_sendBlocksBefore))
        std::fprintf(stderr, "  new block: %u bytes, task %u\n", b.length, b.owner);
}

// A second bookmark sent as text leaves no block behind: what the first
// send made to keep (the text formatting buffer, the stores' first-use
// records) is made before the blocks are listed. The SIM card's own work is
// left out (SendBlockList).
void TextModeFreesAll() {
    Start();
    SendAsText(u"http://a.b/", u"Home", true);
    g_sendBlocksBefore = SendBlockList();
    SendAsText(u"http://c.d/", u"Away", true);
    OnTimeoutReport(ReportNewBlocks);
    EXPECT_TRUE(SettleUntil([] { return NewBlocks(g_sendBlocksBefore).empty(); }))
        << NewBlocks(g_sendBlocksBefore).size() << " blocks made since the first send are live: entry, editor, sender and dialog freed";
}
TEST(BookmarkSend, TextModeFreesAll) { bookmark_test::Run(TextModeFreesAll); }

const TextCase kTextCases[] = {
    {"url150_title20_url_alone", 150, 20, false, false},
    {"url100_title20_title_blank_url", 100, 20, false, true},
    {"url139_title20_just_fits", 139, 20, false, true},
    {"url140_title20_one_over", 140, 20, false, false},
    {"url160_title20_longest_url", 160, 20, false, false},
    {"url161_too_long", 161, 20, true, false},
    {"url50_no_title", 50, 0, false, false},
};

const TextCase* g_textCase = nullptr;
class BookmarkTextMode : public ::testing::TestWithParam<TextCase> {};
TEST_P(BookmarkTextMode, WritesTheText) {
    g_textCase = &GetParam();
    bookmark_test::Run([] { TextMode(*g_textCase); });
}
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkTextMode, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor's other endings: the End key (cancelled) reports 2, Back
// (closed) 0.
void EditorEndings() {
    for (auto [end, result] : {std::pair{SMSMO_EXIT, BOOKMARK_SEND_RESULT_CANCELLED},
                               std::pair{SMSMO_BACK, BOOKMARK_SEND_RESULT_DONE}}) {
        Start();
        Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_TEXT);
        InUi([end = end] { EXPECT_TRUE(end == SMSMO_EXIT ? sms_editor_driver::Exit() : sms_editor_driver::Back()); });
        ASSERT_TRUE(SenderGone());
        EXPECT_EQ(SenderResults(), std::vector<OocWord>{result}) << end;
    }
}
TEST(BookmarkSend, EditorEndings) { bookmark_test::Run(EditorEndings); }

// ---- Object mode ----

struct ObjectCase {
    const char* name;
    std::u16string number;
    std::vector<std::uint8_t> destination;  // TP-DA: digit count, type, semi-octets
};

const ObjectCase kObjectCases[] = {
    {"international", u"+491701234567", {12, 0x91, 0x94, 0x71, 0x10, 0x32, 0x54, 0x76}},
    {"national", u"01701234567", {11, 0x81, 0x10, 0x07, 0x21, 0x43, 0x65, 0xF7}},
};

// The number entered, the message centre's number given: the datagram
// leaves through the WDP server.
void ToNumber(const std::u16string& number) {
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownParams()->max_length, BOOKMARK_SEND_NUMBER_MAX);
    InUi([&] {
        EXPECT_TRUE(query_driver::Accept(number));
        // The centre number application asks the SMS server for set 1: its
        // set read is answered here, ahead of the server's answer (which it
        // no longer hears once it has handed the stored number over).
        const scnumApplication* scnum = scnum_driver::Open();
        ASSERT_NE(scnum, nullptr);
        EXPECT_EQ(scnum->request.mode, SCNUM_MODE_STORED);
        EXPECT_EQ(scnum->request.set, 1u);
        EXPECT_TRUE(scnum_driver::SetRead(u"+4917000"));
    });
}

// The number accepted and no centre number stored in set 1 (its read
// answered in the same step, ahead of the SMS server's): the centre number
// application's query opens and is left by `reason`; the application then waits for the SMS
// server's own answer before it ends.
void CentreQueryLeft(const std::u16string& number, OocWord reason) {
    InUi([&] {
        EXPECT_TRUE(query_driver::Accept(number));
        EXPECT_TRUE(scnum_driver::SetRead(u""));
        EXPECT_TRUE(scnum_driver::LeaveQuery(reason));
    });
    ASSERT_TRUE(SettleUntil([] {
        bool live = true;
        InUi([&] { live = scnum_driver::Open() != nullptr; });
        return !live;
    }));
}

void ObjectMode(const ObjectCase& c) {
    Start();
    // The text formatting buffer is made by the first formatted text (the
    // centre number application's note) and kept: made before the count.
    InUi([] {
        static const ucs2_char kNumber[] = {'%', 'N', 0};
        text_format(kNumber, 1u);
    });
    const unsigned blocks = LiveBlocks();
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_OBJECT);
    ToNumber(c.number);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], BOOKMARK_SEND_TXT_SENT);
    const auto sent = SmsSent();
    ASSERT_EQ(sent.size(), 1u) << "84 bytes go in one short message";
    const sms_road::Submit& m = sent[0];
    EXPECT_EQ(m.destination, c.destination);
    EXPECT_EQ(m.centre, sms_road::Centre("+4917000")) << "the message centre's number";
    // The port header: destination port 49999.
    ASSERT_GE(m.user_data.size(), 7u + 84u);
    EXPECT_EQ(m.user_data[1], 0x05);
    EXPECT_EQ(m.user_data[3] << 8 | m.user_data[4], BOOKMARK_SEND_PORT);
    // The datagram is the bookmark document.
    Bookmark* e = Entry(u"http://a.b/", u"Home");
    BookmarkDocBuffer doc{};
    ASSERT_EQ(bookmark_doc_build(&doc, e), 1);
    EXPECT_EQ(doc.size, 84u);
    EXPECT_EQ(std::vector<std::uint8_t>(m.user_data.begin() + 7, m.user_data.begin() + 7 + 84),
              std::vector<std::uint8_t>(doc.data, doc.data + doc.size));
    os_block_dealloc(doc.data);
    Bookmark_Delete(e);
    EXPECT_TRUE(SenderResults().empty()) << "reported once the note is closed";
    NotifyUi(kNoteClosed);
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_DONE});
    // The SIM card gets its copy of the SMS status (the message reference
    // used) after the send has been answered.
    EXPECT_TRUE(SettleUntil([blocks] { return LiveBlocks() == blocks; }))
        << LiveBlocks() << " blocks live, " << blocks << " before: document, sender and dialog freed";
}

const ObjectCase* g_objectCase = nullptr;
class BookmarkObjectMode : public ::testing::TestWithParam<ObjectCase> {};
TEST_P(BookmarkObjectMode, SendsTheDatagram) {
    g_objectCase = &GetParam();
    bookmark_test::Run([] { ObjectMode(*g_objectCase); });
}
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkObjectMode, ::testing::ValuesIn(kObjectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancelling: in the number editor, and with the cancel key while the short
// message is being tried again; both report 2. Back from the message
// centre's number asks for the number again; its cancel stops with 4.
void Cancelling() {
    Start();
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_OBJECT);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    InUi([] { EXPECT_TRUE(query_driver::Cancel(2)); });
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_CANCELLED});

    Start();
    sms_road::AnswerAfter(20);  // in place of the network's 600 ticks
    sms_road::FailNext(3, kTemporaryFailure);
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_OBJECT);
    ToNumber(u"0123");
    ASSERT_TRUE(BookmarkSendUI_Instance() != nullptr);
    EXPECT_EQ(BookmarkSendUI_Instance()->state, BOOKMARK_SEND_UI_SENDING);
    EXPECT_TRUE(SettleUntil([] { return BookmarkSendUI_Instance()->base.handle != 0; })) << "the progress panel";
    NotifyUi(kCancelKey);
    EXPECT_EQ(BookmarkSender_Instance()->cancelled, 1);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }, 40));
    EXPECT_EQ(Notes()[0], BOOKMARK_SEND_TXT_NOT_SENT);
    EXPECT_EQ(SmsSent().size(), 3u) << "tried three times";
    const auto results = SendResults();
    EXPECT_EQ(results.size(), 3u);
    for (const sms_road::Traffic& r : results) {
        EXPECT_EQ(r.bytes[SMS_RESULT_CLASS], SMS_CAUSE_KIND_NETWORK);
        EXPECT_EQ(r.bytes[SMS_RESULT_VALUE], kTemporaryFailure) << "each refused by the network";
    }
    EXPECT_EQ(BookmarkSendUI_Instance()->base.handle, 0u) << "closed for the note";
    NotifyUi(kNoteClosed);
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_CANCELLED});

    Start();
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_OBJECT);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    CentreQueryLeft(u"0123", scnum_driver::kQueryBack);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), u"0123") << "the number so far";
    // Stopped at the message centre's number: nothing went, so the sender
    // ends with its report and takes its dialog along; the next bookmark
    // may go.
    CentreQueryLeft(u"0123", scnum_driver::kQueryLeft);
    ASSERT_TRUE(SenderGone());
    EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_STOPPED});
    EXPECT_EQ(BookmarkSendUI_Instance(), nullptr) << "the dialog goes with the sender";
    EXPECT_TRUE(SmsSent().empty());
    Start();
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_OBJECT);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); })) << "the next bookmark asks for its number";
    InUi([] { EXPECT_TRUE(query_driver::Cancel(2)); });
    ASSERT_TRUE(SenderGone());
}
TEST(BookmarkSend, Cancelling) { bookmark_test::Run(Cancelling); }

// One sender at a time; when it is gone the next one may start.
void OneSender() {
    Start();
    Send(u"http://a.b/", u"Home", BOOKMARK_SEND_MODE_TEXT);
    InUi([] { EXPECT_EQ(BookmarkSender_Create(AppObject()), nullptr); });
    InUi([] { EXPECT_TRUE(sms_editor_driver::Back()); });
    ASSERT_TRUE(SenderGone());
    InUi([] {
        BookmarkSender* s = BookmarkSender_Create(AppObject());
        EXPECT_NE(s, nullptr);
        if (s) ooc_send0(s, OOC_DELETE);
    });
}
TEST(BookmarkSend, OneSenderAtATime) { bookmark_test::Run(OneSender); }

// A document the datagram cannot carry whole reports 1 and sends nothing;
// one of exactly 2810 bytes goes on to the number.
void LongDocument() {
    for (auto [urlLength, fails] : {std::pair{std::size_t{2810 - 69 - 4}, false}, std::pair{std::size_t{2811 - 69 - 4}, true}}) {
        Start();
        const unsigned blocks = LiveBlocks();
        Send(u"http://" + Repeat(u'u', urlLength - 7), u"Home", BOOKMARK_SEND_MODE_OBJECT);
        if (fails) {
            ASSERT_TRUE(SenderGone());
            EXPECT_EQ(SenderResults(), std::vector<OocWord>{BOOKMARK_SEND_RESULT_FAILED});
            EXPECT_FALSE(query_driver::Shown()) << "no number asked for";
            EXPECT_TRUE(SmsSent().empty());
            EXPECT_EQ(LiveBlocks(), blocks);
        } else {
            ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
            EXPECT_EQ(BookmarkSender_Instance()->encodedLength, 2810u);
            InUi([] { EXPECT_TRUE(query_driver::Cancel(2)); });
            ASSERT_TRUE(SenderGone());
        }
    }
}
TEST(BookmarkSend, DocumentLongerThanADatagram) { bookmark_test::Run(LongDocument); }

}  // namespace

}  // namespace bookmark_send_test
