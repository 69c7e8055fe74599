// The reader on the running phone: its four starts, the requests it sends
// for what it shows, the date format the calendar server stores, the
// sender's phonebook name, the header it chooses, the close while loading,
// the re-read of a message whose second part has arrived, the wait note
// ended during the read, and the read replies that are not the reader's.
#include <gtest/gtest.h>

#include <cstring>

#include "golden.h"
#include "pb_test_responder.h"
#include "sms_msg.h"
#include "sms_ui_params.h"
#include "smsread_test_support.h"
#include "text.h"
#include "wait_deleg.h"

namespace smsread_reader_test {
namespace {

using namespace smsread_test;
using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;
using smsmt_test::DeliverFields;
using smsmt_test::DeliverSubblock;

constexpr std::uint8_t kMemory = 2;
constexpr std::uint16_t kLocation = 0x0103;
constexpr std::uint16_t kClearKey = 0xE006, kEndKey = 0xE002, kRightKey = 0xE004;

const ucs2_char kBoss[] = {'B', 'o', 's', 's', 0};

SmsreadStoredParams Stored() {
    SmsreadStoredParams p{};
    p.location = kLocation;
    p.memory = kMemory;
    p.layout = 2;
    p.hand_over = 1;
    p.label_a = ooc_ptr(TEXT_ID(SMSREAD_TXT_OPTIONS));
    p.label_b = ooc_ptr(TEXT_ID(SMSREAD_TXT_BACK));
    return p;
}

Bytes Hello() { return ReadAnswer(kMemory, kLocation, {DeliverSubblock(DeliverFields{})}); }

bool WaitNoteAlive() {
    bool alive = false;
    InUi([&] { alive = dialog_test::DialogOfClass(&wait_delegApplication_Class) != nullptr; });
    return alive;
}

// A stored message: the formats, the read of the memory and location with
// "any folder", the phonebook's name as header and in the sender line, the
// header read; back gives 3 with the header and the message handed over.
void StoredMessageWithItsPhonebookName() {
    Begin();
    pb_test_responder_read_entries({u"Anna"});
    ReadReply(Hello());
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(Shown());
    // One date-format request, answered by the calendar server with the
    // stored format and status 0.
    EXPECT_EQ(CalendarReplies(SMSREAD_DATE_FORMAT_RESP), (std::vector<Bytes>{{0, SMSREAD_DATE_FORMAT_RESP, 0, 0}}));
    ASSERT_EQ(Requests(0x19, 0x1F).size(), 1u);
    const auto reads = Requests(0x14, 0x22);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].bytes, (Bytes{0, 0x22, kMemory, 255, 0x01, 0x03, 1, 0}));
    const auto headers = Requests(0x14, 0x0E);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].bytes, (Bytes{0, 0x0E, kMemory, 255, 0x01, 0x03, 0, 0}));
    EXPECT_EQ(Header(), u"Anna");
    EXPECT_EQ(g_reader->wait_block.text, ooc_ptr(TEXT_ID(SMSREAD_TXT_OPENING)));
    EXPECT_EQ(g_reader->wait_block.value, SMSREAD_WAIT_ICON);
    EXPECT_EQ(g_reader->wait_block.delay_ms, 0);
    EXPECT_EQ(g_reader->wait_block.may_cancel, 1);
    // Layout 2 starts with the message text; the sender line follows.
    EXPECT_EQ(ItemText(), u"Hello");
    std::u16string sender;
    InUi([&] {
        const UddItemHead* h = udd_item_list_find(g_reader->list, SMS_DETAIL_ADDRESS);
        if (h) sender = U(reinterpret_cast<const UddTextItem*>(h)->text);
    });
    std::u16string expected;
    InUi([&] {
        const ucs2_char anna[] = {'A', 'n', 'n', 'a', 0};
        expected = U(text_format(TEXT_ID(SMSREAD_TXT_FROM), anna)) + u"\n+447700900123";
    });
    EXPECT_EQ(sender, expected);
    EXPECT_NE(sender.find(u"Anna"), std::u16string::npos);
    EXPECT_TRUE(SettleUntil([] { return !WaitNoteAlive(); }));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("smsread_stored_anna", gdi_lcd_disp));
    Key(kClearKey);
    ASSERT_TRUE(Gone());
    const auto out = Outcomes();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].event, SMSREAD_ANSWER_STORED);
    EXPECT_EQ(out[0].answer, SMSREAD_EXIT_BACK);
    EXPECT_EQ(out[0].header, u"Anna");
    EXPECT_TRUE(out[0].with_message);
    EXPECT_EQ(out[0].message_text, u"Hello");
}

// The date format is the one the calendar server stores: year-month-day
// with '-' written through its request, read by the reader at its start.
void DateFormatIsTheCalendarsStoredOne() {
    Begin();
    constexpr std::uint8_t kYearMonthDayDash = 2 | 8;
    ASSERT_EQ(CalendarDateFormatStore(kYearMonthDayDash), 0);
    ReadReply(Hello());
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(CalendarReplies(SMSREAD_DATE_FORMAT_RESP),
              (std::vector<Bytes>{{0, SMSREAD_DATE_FORMAT_RESP, kYearMonthDayDash, 0}}));
    std::uint8_t format = 0xFF;
    InUi([&] { format = g_reader->date_format; });
    EXPECT_EQ(format, kYearMonthDayDash);
    Key(kClearKey);
    ASSERT_TRUE(Gone());
}

// The header by priority: a stored name of kind 2 beats the phonebook's
// name; one of kind 3 does not; the given name with option 0x0008 beats
// everything and no header is read then.
void HeaderPriorities() {
    struct Case {
        const char* what;
        std::uint8_t given_first;
        Bytes header_reply;
        std::u16string header;
        std::size_t header_reads;
    } cases[] = {
        {"stored name", 0, HeaderAnswer(2, u"Bob"), u"Bob", 1},
        {"beginning of the text", 0, HeaderAnswer(3, u"Hel"), u"Anna", 1},
        {"given name first", 1, HeaderAnswer(2, u"Bob"), u"Boss", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        pb_test_responder_read_entries({u"Anna"});
        ReadReply(Hello());
        HeaderReply(c.header_reply);
        static SmsreadStoredParams p;
        p = Stored();
        p.given_first = c.given_first;
        p.given_name = ooc_ptr(kBoss);
        Start(SMSREAD_START_STORED, &p);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(Header(), c.header);
        EXPECT_EQ(Requests(0x14, 0x0E).size(), c.header_reads);
        Key(kRightKey);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(Outcomes().size(), 1u);
        EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_B);
        EXPECT_EQ(Outcomes()[0].header, c.header);
    }
}

// 0x8840 while the read is due: loading ends, then the reader goes with
// answer 255, which it does not report.
void CloseWhileLoading() {
    Begin();
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(InState(SMSREAD_ST_READ));
    InUi([] { ooc_send0(g_reader, SMSREAD_CLOSE); });
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_READ);
    InUi([] { SendRead(Hello()); });
    ASSERT_TRUE(Gone());
    dialog_test::Settle();
    EXPECT_TRUE(Outcomes().empty());
    for (std::uint16_t e : dialog_test::Events()) EXPECT_LT(e, SMSREAD_ANSWER_SUBBLOCK) << std::hex << e;
    EXPECT_FALSE(WaitNoteAlive());
}

// A second part of the shown message: the wait note, 300 ticks (the
// framework timer's expiry sent here), the message read again and shown
// joined from its first item.
void SecondPartReread() {
    Begin();
    const Bytes first = PartSubblock(u"Hello ", 2, 1), second = PartSubblock(u"world", 2, 2);
    ReadReply(ReadAnswer(kMemory, kLocation, {first}));
    static SmsreadStoredParams p;
    p = Stored();
    p.layout = 5;  // the sender line first: the re-read comes back to it
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(Shown());
    Key('#');
    dialog_test::Settle();
    EXPECT_NE(g_reader->item_index, 0);
    ClearRequests();
    ReadReply(ReadAnswer(kMemory, kLocation, {first, second}));
    InUi([&] { IndicateArrived(smsmt_test::Indication(0x04, 9, second)); });
    ASSERT_TRUE(InState(SMSREAD_ST_WAIT_NOTE));
    EXPECT_TRUE(WaitNoteAlive());
    EXPECT_EQ(g_reader->wait_block.text, ooc_ptr(TEXT_ID(SMSREAD_TXT_RECEIVING)));
    EXPECT_EQ(g_reader->wait_block.delay_ms, SMSREAD_REREAD_WAIT_VALUE);
    EXPECT_TRUE(Requests(0x14, 0x22).empty());
    ASSERT_TRUE(Expire(SMSREAD_TIMER_WAIT_NOTE));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Requests(0x14, 0x22).size(), 1u);
    EXPECT_EQ(g_reader->item_index, 0);
    std::u16string text;
    InUi([&] {
        const UddItemHead* h = udd_item_list_find(g_reader->list, SMS_DETAIL_TEXT);
        if (h) text = U(reinterpret_cast<const UddTextItem*>(h)->text);
    });
    EXPECT_EQ(text, u"Hello world");
    EXPECT_TRUE(SettleUntil([] { return !WaitNoteAlive(); }));
    // Another message arriving changes nothing.
    ClearRequests();
    InUi([&] { IndicateArrived(smsmt_test::Indication(0x04, 10, DeliverSubblock(DeliverFields{}))); });
    dialog_test::Settle();
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_SHOWN);
    Key(kClearKey);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
}

// The user ends the wait note before the re-read: answer 3, the re-read
// never asked.
void WaitNoteEndedBeforeTheReread() {
    Begin();
    const Bytes first = PartSubblock(u"Hello ", 2, 1), second = PartSubblock(u"world", 2, 2);
    ReadReply(ReadAnswer(kMemory, kLocation, {first}));
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(Shown());
    ClearRequests();
    InUi([&] { IndicateArrived(smsmt_test::Indication(0x04, 9, second)); });
    ASSERT_TRUE(InState(SMSREAD_ST_WAIT_NOTE));
    ASSERT_TRUE(SettleUntil(WaitNoteAlive));
    Key('1');
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Requests(0x14, 0x22).empty());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].event, SMSREAD_ANSWER_STORED);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_BACK);
    EXPECT_FALSE(Outcomes()[0].with_message);
}

// The user ends the wait note while the read is due: answer 3 at once, and
// the reader frees itself only once the read reply has come.
void WaitNoteEndedDuringTheRead() {
    Begin();
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(InState(SMSREAD_ST_READ));
    ASSERT_TRUE(SettleUntil(WaitNoteAlive));
    Key('1');
    ASSERT_TRUE(SettleUntil([] { return !Outcomes().empty(); }));
    EXPECT_EQ(Outcomes()[0].event, SMSREAD_ANSWER_STORED);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_BACK);
    EXPECT_FALSE(Outcomes()[0].with_message);
    dialog_test::Settle();
    ASSERT_EQ(smsread_live(), 1u);
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_PENDING_READ);
    InUi([] { SendRead(Hello()); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Outcomes().size(), 1u);
}

// Read replies of another location or memory are dropped; a reply too
// short for its fixed part is a failed read: an empty message shown under
// the default header.
void ReadRepliesNotTheReaders() {
    Begin();
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(InState(SMSREAD_ST_READ));
    InUi([] { SendRead(ReadAnswer(kMemory, kLocation + 1, {DeliverSubblock(DeliverFields{})})); });
    InUi([] { SendRead(ReadAnswer(kMemory + 1, kLocation, {DeliverSubblock(DeliverFields{})})); });
    dialog_test::Settle();
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_READ);
    Bytes cut = Hello();
    cut.resize(11);
    InUi([&] { SendRead(cut); });
    ASSERT_TRUE(Shown());
    std::u16string expected;
    InUi([&] { expected = U(text_get(TEXT_ID(SMSREAD_TXT_MESSAGE), text_current_language)); });
    EXPECT_EQ(Header(), expected);
    // No number: no phonebook request.
    Key(kClearKey);
    ASSERT_TRUE(Gone());
}

// The owner ends the reader while its wait note is up: the note goes too.
void EndedWithItsWaitNoteUp() {
    Begin();
    static SmsreadStoredParams p;
    p = Stored();
    Start(SMSREAD_START_STORED, &p);
    ASSERT_TRUE(InState(SMSREAD_ST_READ));
    ASSERT_TRUE(WaitNoteAlive());
    InUi([] { ooc_send0(g_reader, SMSREAD_END); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(SettleUntil([] { return !WaitNoteAlive(); }));
    EXPECT_TRUE(Outcomes().empty());
}

// 0x8841: the message of a sub-block, labels A and B of its own; the End
// key leaves with 4. 0x8844: the starter's message copied; label B leaves
// with 2; a second reader is refused while one lives. Both results freed
// as the callers written for the single result record free them.
void SubblockAndMessageStarts() {
    Begin();
    pb_test_responder_read_entries({u"Anna", u"Anna"});
    static Bytes sb;
    sb = DeliverSubblock(DeliverFields{});
    static SmsreadSubblockParams s;
    s = SmsreadSubblockParams{sb.data(), static_cast<std::uint16_t>(sb.size()), 0, 0};
    Start(SMSREAD_START_SUBBLOCK, &s);
    ASSERT_TRUE(Shown());
    g_free_as_stored = true;  // as the class-0 application frees it
    void* second = reinterpret_cast<void*>(1);
    InUi([&] { second = smsreadApplication_create(0, dialog_test::Caller()); });
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Header(), u"Anna");  // two equal names
    EXPECT_TRUE(Requests(0x14, 0x0E).empty());
    Key(kEndKey);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].event, SMSREAD_ANSWER_SUBBLOCK);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_NOTIFY);
    EXPECT_EQ(Outcomes()[0].header, u"Anna");

    Begin();
    pb_test_responder_read_entries({u"Anna", u"Bert"});
    static SmsMessage* m;
    InUi([] {
        m = sms_msg_new();
        const char16_t text[] = u"Hi there";
        m->text = static_cast<ucs2_char*>(sms_buf_alloc(sizeof text));
        std::memcpy(m->text, text, sizeof text);
        m->kind = SMS_KIND_SUBMIT;
        const char16_t to[] = u"+15550100";
        std::memcpy(m->address, to, sizeof to);
    });
    static SmsreadMessageParams mp;
    mp = SmsreadMessageParams{2, 0, 1, 0, 0, 0, m, 0};
    Start(SMSREAD_START_MESSAGE, &mp);
    g_free_as_stored = true;  // as the SMS editor frees it
    InUi([] { sms_msg_free(m); });  // copied at the start
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Header(), u"+15550100");  // two different names: none
    EXPECT_EQ(ItemText(), u"Hi there");
    Key(kEndKey);  // no end-key exit in this start
    dialog_test::Settle();
    EXPECT_EQ(g_reader->g.state, SMSREAD_ST_SHOWN);
    Key(kRightKey);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0].event, SMSREAD_ANSWER_MESSAGE);
    EXPECT_EQ(Outcomes()[0].answer, SMSREAD_EXIT_B);
}

// A message of the reserved originator: its sender line from the SIM's
// string, asked with service 0x3E; no phonebook lookup. The SIM server
// answers the service as unknown: the sender stays as the message has it.
void FlaggedMessageTakesTheSimString() {
    struct Case {
        const char* what;
        Bytes sim_reply;
        bool header_is_sim;
    } cases[] = {
        {"unknown service", Bytes{0, 0x34, 0, 0}, false},
        {"a string", Bytes{0, 0x34, 0, 1, 0, 'O', 0, 'p', 0, 'e', 0, 'r'}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        pb_test_responder_read_entries({u"Anna"});
        SimReply(c.sim_reply);
        ReadReply(ReadAnswer(kMemory, kLocation, {FlaggedSubblock(u"Call us")}));
        static SmsreadStoredParams p;
        p = Stored();
        Start(SMSREAD_START_STORED, &p);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(g_reader->message->special_originator, 1);
        const auto sims = Requests(0x09, 0x33);
        ASSERT_EQ(sims.size(), 1u);
        EXPECT_EQ(sims[0].bytes, (Bytes{0, 0x33, 0x3E, 0}));
        EXPECT_TRUE(Requests(0x03, 0x07).empty());
        if (c.header_is_sim) {
            EXPECT_EQ(Header(), u"Oper");
            std::u16string sender, expected;
            InUi([&] {
                const UddItemHead* h = udd_item_list_find(g_reader->list, SMS_DETAIL_ADDRESS);
                if (h) sender = U(reinterpret_cast<const UddTextItem*>(h)->text);
                const ucs2_char oper[] = {'O', 'p', 'e', 'r', 0};
                expected = U(text_format(TEXT_ID(SMSREAD_TXT_FROM), oper));
            });
            EXPECT_EQ(sender, expected);
        } else {
            EXPECT_NE(Header(), u"Anna");
        }
        Key(kClearKey);
        ASSERT_TRUE(Gone());
    }
}

void Scenario() {
    smsmt_test::UseGsmTable();
    ServersUp();
    StoredMessageWithItsPhonebookName();
    DateFormatIsTheCalendarsStoredOne();
    HeaderPriorities();
    CloseWhileLoading();
    SecondPartReread();
    WaitNoteEndedDuringTheRead();
    WaitNoteEndedBeforeTheReread();
    ReadRepliesNotTheReaders();
    EndedWithItsWaitNoteUp();
    SubblockAndMessageStarts();
    FlaggedMessageTakesTheSimString();
    ServersDown();
}

TEST(SmsReader, StartsRequestsHeadersAndTheirEdgeCases) {
    UseServers();
    dialog_test::Run(Scenario);
}

}  // namespace
}  // namespace smsread_reader_test
