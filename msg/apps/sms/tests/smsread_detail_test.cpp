// The reader's reading of its servers' replies and its choice of the
// header, without a phone: each limit one step inside and one outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem_ready.h"
#include "pb_entry.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_store_records.h"
#include "sms_ui_params.h"
#include "smsread_detail.h"

namespace smsread_detail_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stops at the first zero unit and takes null as an empty string. Several tests pass it an output
// array they never initialise, so the function under test has to write the terminator even when it
// reports failure.
std::u16string U(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

class SmsReaderDetail : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the call has to bear repetition; the messages and
    // text buffers are allocated only after it.
    void SetUp() override { os_mem_ready_once(); }
};

// A phonebook read reply with one record per name (empty: a record
// without a name field).
Bytes PhonebookReply(const std::vector<std::u16string>& names) {
    // Builds the reply as a node tree, serialises it, then copies the bytes into a vector. Tree
    // and payload are both freed here, so the caller owns nothing but the returned bytes.
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    for (const std::u16string& name : names) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        if (!name.empty()) {
            kmf_sb_node* field = kmf_sb_new(PB_FT_NAME);
            // Six bytes of the field precede the name, and the rest is counted in two-byte units.
            // A longer name is cut to this room here, before the reader sees it.
            const std::size_t room = (kmf_sb_table_size(PB_FT_NAME) - 6) / 2;
            std::memcpy(kmf_sb_bytes(field) + 6, name.data(), 2 * std::min(name.size(), room));
            kmf_sb_seq_append(seq, field);
        }
        // Appended even when it holds no field, so an empty name still counts as a record: {"",
        // ""} gives two records without names.
        kmf_sb_append(msg, seq);
    }
    std::uint8_t* payload = nullptr;
    kmf_msg_build(msg, &payload);
    kmf_msg_node_free(msg);
    Bytes out(payload, payload + kmf_payload_available(payload));
    CM_KMFMes_Free(payload);
    return out;
}

// One record, or two with the same name, give that name. Two different names give none, and
// neither do three records, even when all three are equal. Of 41 units, 40 come back.
TEST_F(SmsReaderDetail, PhonebookNameRule) {
    const std::u16string forty(40, u'n');
    struct Case {
        std::vector<std::u16string> names;
        std::u16string name;
    } cases[] = {
        {{}, u""},
        {{u"Anna"}, u"Anna"},
        {{u""}, u""},
        {{u"Anna", u"Anna"}, u"Anna"},
        {{u"Anna", u"Bert"}, u""},
        {{u"", u""}, u""},
        {{u"Anna", u"Anna", u"Anna"}, u""},
        {{forty}, forty},
        {{forty + u"x"}, forty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const Bytes reply = PhonebookReply(c.names);
        // The call under test takes no length, so the bytes go into a real message allocated at
        // exactly their size. The test frees it afterwards, as the call does not take it over.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
        std::memcpy(m, reply.data(), reply.size());
        ucs2_char out[SMSREAD_NAME_UNITS + 1];
        // True is expected exactly when a name comes out; on false the output must still be an
        // empty string.
        EXPECT_EQ(smsread_pb_name_of(m, out), !c.name.empty());
        EXPECT_EQ(U(out), c.name);
        CM_KMFMes_Free(m);
    }
}

TEST_F(SmsReaderDetail, SimStringAtMost24Units) {
    auto reply = [](std::uint8_t flag, std::size_t units, bool odd) {
        Bytes b = {0, 0x34, 0, flag};
        // Units are written high byte first. The letters are never zero, so the length U() finds
        // equals the number of units stored.
        for (std::size_t i = 0; i < units; ++i) b.push_back(0), b.push_back(static_cast<std::uint8_t>('a' + i % 26));
        if (odd) b.push_back('z');
        return b;
    };
    // The 11-byte reply of 4 + 2 * 3 + 1 bytes gives 3 units, its odd last byte ignored. A flag of
    // 0 gives none although 5 units follow, and a 3-byte reply ends before the flag.
    struct Case {
        Bytes reply;
        std::uint16_t units;
    } cases[] = {
        {reply(1, 24, false), 24}, {reply(1, 25, false), 24}, {reply(1, 3, true), 3},
        {reply(0, 5, false), 0},   {reply(1, 0, false), 0},   {Bytes{0, 0x34, 0}, 0},
    };
    for (const Case& c : cases) {
        ucs2_char out[SMSREAD_SIM_UNITS + 1];
        EXPECT_EQ(smsread_sim_string_of(c.reply.data(), static_cast<std::uint32_t>(c.reply.size()), out), c.units);
        EXPECT_EQ(U(out).size(), c.units);
    }
}

TEST_F(SmsReaderDetail, DateFormatFromByte2WithTheStatusInByte3) {
    // {tid, 0x26, date format, status}.
    const Bytes ok = {0, 0x26, 0x06, 0}, failed = {0, 0x26, 0x06, 1}, cut = {0, 0x26, 0x06};
    // The last argument is the fallback. Being 9, it can't be mistaken for the 6 in the reply: it
    // comes back for a non-zero status and for a reply too short to hold one.
    EXPECT_EQ(smsread_date_format_of(ok.data(), 4, 9), 0x06);
    EXPECT_EQ(smsread_date_format_of(failed.data(), 4, 9), 9);
    EXPECT_EQ(smsread_date_format_of(cut.data(), 3, 9), 9);
}

TEST_F(SmsReaderDetail, ReadReplyOfTheReadersMessageOnly) {
    // Byte 4 is the memory and bytes 6 and 7 the location, high byte first, here 0x0103 as asked
    // below. The first 12 bytes are the fixed part.
    const Bytes ok = {0, 0x23, 0, 1, 2, 255, 0x01, 0x03, 0, 0, 0, 1, 0x80, 4, 0, 0};
    struct Case {
        const char* what;
        Bytes reply;
        // Kept apart from the vector's size, so that the same 16 bytes can be offered as 12 or 11.
        std::size_t length;
        SmsreadReadReply kind;
        std::uint8_t asked = 2;  // the memory the reader asked
    } cases[] = {
        {"the reader's", ok, ok.size(), SmsreadReadReply::Read},
        {"asked of any memory", ok, 12, SmsreadReadReply::Read, SMS_MEMORY_ANY},
        {"any memory, other location", Bytes{0, 0x23, 0, 1, 2, 255, 0x01, 0x04, 0, 0, 0, 1}, 12,
         SmsreadReadReply::Other, SMS_MEMORY_ANY},
        {"fixed part only", ok, 12, SmsreadReadReply::Read},
        {"one byte short", ok, 11, SmsreadReadReply::Failed},
        {"other location", Bytes{0, 0x23, 0, 1, 2, 255, 0x01, 0x04, 0, 0, 0, 1}, 12, SmsreadReadReply::Other},
        {"other memory", Bytes{0, 0x23, 0, 1, 3, 255, 0x01, 0x03, 0, 0, 0, 1}, 12, SmsreadReadReply::Other},
        {"failed", Bytes{0, 0x23, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, SmsreadReadReply::Failed},
    };
    // Asking for any memory lifts only the memory check; the location must still match. The row
    // with status 2 also has a foreign memory and location, yet counts as Failed, not Other: the
    // status decides first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(smsread_read_reply_check(c.reply.data(), static_cast<std::uint32_t>(c.length), c.asked, 0x0103), c.kind);
    }
    // Even below the fixed part's 12 bytes a message comes back, without text, and the caller has
    // to free it.
    SmsMessage* m = smsread_read_reply_message(ok.data(), 11);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text, nullptr);
    sms_msg_free(m);
}

TEST_F(SmsReaderDetail, StatusReportKindsAtTheirBounds) {
    // Each range is probed at both ends: 32 to 37 is pending, 38 to 47 has no text, and 48 to 63
    // is pending again. A result of 0 means no text for that status.
    struct Case {
        std::uint8_t status;
        std::uint16_t text;
    } cases[] = {
        {0, SMSREAD_TXT_DELIVERED},  {2, SMSREAD_TXT_DELIVERED}, {3, 0},   {15, 0},
        {16, SMSREAD_TXT_DELIVERED}, {31, SMSREAD_TXT_DELIVERED}, {32, SMSREAD_TXT_PENDING},
        {37, SMSREAD_TXT_PENDING},   {38, 0},  {47, 0}, {48, SMSREAD_TXT_PENDING}, {63, SMSREAD_TXT_PENDING},
        {64, SMSREAD_TXT_FAILED},    {73, SMSREAD_TXT_FAILED}, {74, 0}, {95, 0}, {96, SMSREAD_TXT_FAILED},
        {101, SMSREAD_TXT_FAILED},   {102, 0}, {111, 0}, {112, SMSREAD_TXT_FAILED}, {127, SMSREAD_TXT_FAILED},
        {128, 0},
    };
    SmsMessage m{};
    m.kind = SMS_KIND_STATUS_REPORT;
    for (const Case& c : cases) {
        m.report_status = c.status;
        EXPECT_EQ(smsread_kind_text(&m), c.text) << unsigned{c.status};
    }
    // The status is still 128 from the last row, which has no text for a report; the other kinds
    // must ignore it.
    m.kind = SMS_KIND_DELIVER;
    EXPECT_EQ(smsread_kind_text(&m), SMSREAD_TXT_FROM);
    m.kind = SMS_KIND_SUBMIT;
    EXPECT_EQ(smsread_kind_text(&m), SMSREAD_TXT_TO);
}

// The caller frees the message, and its text is not freed separately. The address is copied into
// the message's own array without a length check, so it must fit with its terminator. A null text
// allocates nothing.
SmsMessage* Message(const char16_t* address, const char16_t* text) {
    SmsMessage* m = sms_msg_new();
    m->kind = SMS_KIND_DELIVER;
    std::u16string a(address);
    std::memcpy(m->address, a.c_str(), 2 * (a.size() + 1));
    if (text) {
        std::u16string t(text);
        m->text = static_cast<ucs2_char*>(sms_buf_alloc(2 * (t.size() + 1)));
        std::memcpy(m->text, t.c_str(), 2 * (t.size() + 1));
    }
    return m;
}

TEST_F(SmsReaderDetail, HeaderByPriority) {
    const ucs2_char given[] = {'G', 'i', 'v', 'e', 'n', 0};
    const std::u16string sixty(60, u'x');
    // Without given_first the given name is only the last resort: "+4412" wins over it, then "Hi",
    // and "Given" appears only when both are missing.
    struct Case {
        const char* what;
        std::u16string address;
        const char16_t* text;
        bool given, first;
        std::u16string header;
        std::uint8_t priority;
    } cases[] = {
        {"the number", u"+4412", u"Hi", false, false, u"+4412", SMSREAD_PRIO_NUMBER},
        {"the given name first", u"+4412", u"Hi", true, true, u"Given", SMSREAD_PRIO_GIVEN},
        {"the given name not first", u"+4412", u"Hi", true, false, u"+4412", SMSREAD_PRIO_NUMBER},
        {"the text without number", u"", u"Hi", true, false, u"Hi", SMSREAD_PRIO_TEXT},
        {"the given name at last", u"", nullptr, true, false, u"Given", SMSREAD_PRIO_DEFAULT},
        {"at most 50 units", u"", nullptr, false, false, u"", SMSREAD_PRIO_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsMessage* m = Message(c.address.c_str(), c.text);
        SmsreadDetailInput in{};
        in.layout = 2;
        in.given_name = c.given ? given : nullptr;
        in.given_first = c.first;
        SmsreadDetail d;
        smsread_detail_build(m, in, &d);
        EXPECT_EQ(d.priority, c.priority);
        // With neither number, text nor given name, only the priority is checked at this point.
        if (c.priority != SMSREAD_PRIO_DEFAULT || c.given) EXPECT_EQ(U(d.header), c.header);
        // A name found beats the number and the text, never the given name.
        const ucs2_char anna[] = {'A', 'n', 'n', 'a', 0};
        smsread_detail_name(&d, m, anna, 0);
        EXPECT_EQ(U(d.header), c.first ? c.header : u"Anna");
        // A stored name beats all but the given name's priority.
        smsread_detail_stored_name(&d, anna);
        // Checked for every row, the one with the given name first included; the header is not
        // read again.
        EXPECT_EQ(d.priority, SMSREAD_PRIO_STORED);
        smsread_detail_free(&d);
        sms_msg_free(m);
    }
    // A text longer than the header is cut at 50 units.
    const std::u16string long_text(51, u't');
    // No address and no given name, so the text is the header's only source.
    SmsMessage* m = Message(u"", long_text.c_str());
    SmsreadDetail d;
    smsread_detail_build(m, SmsreadDetailInput{}, &d);
    EXPECT_EQ(U(d.header), long_text.substr(0, 50));
    smsread_detail_free(&d);
    sms_msg_free(m);
}

// An e-mail: its subject first, else its address (never the text); the
// number is the address.
TEST_F(SmsReaderDetail, EmailHeader) {
    struct Case {
        const char16_t* text;
        std::u16string header;
        std::uint8_t priority;
    } cases[] = {
        {u"anna@example.com (Lunch) See you", u"Lunch", SMSREAD_PRIO_SUBJECT},
        {u"anna@example.com See you", u"anna@example.com", SMSREAD_PRIO_NUMBER},
    };
    for (const Case& c : cases) {
        SmsMessage* m = Message(u"+4412", c.text);
        // This value has the text parsed as an e-mail. The sender "+4412" then gives way to the
        // address found in the text, as the number and, without a subject, as the header.
        m->pid = 0x32;
        SmsreadDetail d;
        smsread_detail_build(m, SmsreadDetailInput{}, &d);
        ASSERT_NE(d.email, nullptr);
        EXPECT_EQ(d.number_source, 2);
        EXPECT_EQ(U(d.number), u"anna@example.com");
        EXPECT_EQ(U(d.header), c.header);
        EXPECT_EQ(d.priority, c.priority);
        smsread_detail_free(&d);
        sms_msg_free(m);
    }
}

TEST_F(SmsReaderDetail, StoredNameOfKindTwoOnly) {
    // A 4-byte head and a 132-byte record. The name starts at offset 46 of the record, high byte
    // first, so the low bytes of "Bob" fall at 47, 49 and 51. Nothing checks the length here: more
    // than 43 units would write past the record.
    auto reply = [](std::uint8_t kind, const std::u16string& name) {
        Bytes b = {0, 0x0F, 0, 1};
        Bytes h(132, 0);
        h[1] = 132;
        h[44] = kind;
        h[45] = static_cast<std::uint8_t>(name.size());
        for (std::size_t i = 0; i < name.size(); ++i) h[47 + 2 * i] = static_cast<std::uint8_t>(name[i]);
        b.insert(b.end(), h.begin(), h.end());
        return b;
    };
    const std::u16string forty(40, u'n');
    struct Case {
        Bytes reply;
        std::u16string name;
    } cases[] = {
        {reply(2, u"Bob"), u"Bob"}, {reply(3, u"Bob"), u""}, {reply(2, u""), u""}, {reply(2, forty), forty},
    };
    for (Case& c : cases) {
        ucs2_char out[SMSREAD_NAME_UNITS + 1];
        EXPECT_EQ(smsread_stored_name_of(c.reply.data(), static_cast<std::uint32_t>(c.reply.size()), out),
                  !c.name.empty());
        EXPECT_EQ(U(out), c.name);
    }
    // 135 of 136 bytes: the name itself is complete, but a record short of its last byte is
    // refused.
    Bytes cut = reply(2, u"Bob");
    ucs2_char out[SMSREAD_NAME_UNITS + 1];
    EXPECT_FALSE(smsread_stored_name_of(cut.data(), static_cast<std::uint32_t>(cut.size() - 1), out));
}

}  // namespace
}  // namespace smsread_detail_test
