// The dialling-number services against the simulated card (sim_card_phone.h):
// the real link layer, the upper layer's loop and in SIM_SERVER_TASK the SIM
// server with its services as the phone installs them; a client task
// (sim_card_client.h) sends resource 9 requests through the communication
// manager. Each scenario is a process of its own on a fresh data folder with a
// card the test writes; every wait is bounded (a minute at most). The card the
// phone leaves is saved by function key 8 and read back here; its number
// records decode with libosmocore where it is installed.
#include <gtest/gtest.h>

#if SIM_SW_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "gsm_lib.h"
#include "os.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_dial.h"
#include "srv_dial_records.h"

namespace srv_dial_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// The phone's character table (phone to GSM codes, then back), which the
// phone takes from its language pack at its start: the mailbox names go
// through it. Letters and digits have the same codes in both.
void AlphabetLoad() {
    static std::uint8_t table[512];
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

// ---- Records ----

using srv_dial_records::Bare;
using srv_dial_records::ReadRequest;
using srv_dial_records::Record;

Bytes Write(std::uint8_t tid, std::uint8_t type, std::uint16_t location, const std::u16string& name,
            const std::u16string& number) {
    return Record(tid, SIM_DN_WRITE_REQ, type, 0, location, name, number);
}

// Lets the phone run until the predicate holds (bounded: a minute).
template <class F>
bool Until(F done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        os_timer_start(kClientTimer, 4);
        for (;;) {
            const SimWord w = os_msg_receive();
            if (w == os_timeoutmsg_ptr(kClientTimer)) break;
            CM_TaskLoop_Handle(kClientLoop, w);
        }
    }
    return done();
}

// ---- The card ----

constexpr std::uint8_t kAlphaLength = 16;  // ADN, FDN and mailbox records of 30 bytes
constexpr std::uint8_t kExt1Records = 4;
const std::u16string kThirtyDigits = u"123456789012345678901234567890";
// Three characters too far apart for a shared base: the 0x80 form, 7 bytes.
const std::u16string kUcs2Name = u"\u4E2D\u6587\u5B57";
// Eight: 17 bytes, one more than the alpha length.
const std::u16string kUcs2NameTooLong = u"\u4E2D\u6587\u5B57\u4E2D\u6587\u5B57\u4E2D\u6587";
const std::u16string kMailbox = u"+12345678901234567890";  // 21 characters with '+'

// A linear fixed EF of DF TELECOM or DF GSM, empty, read and updated
// under CHV1.
simcard::Ef Records(std::uint16_t id, std::uint16_t parent, std::uint16_t length, std::uint8_t count) {
    simcard::Ef e;
    e.id = id;
    e.parent = parent;
    e.structure = 1;
    e.size = length;
    e.records = count;
    e.access = {0x11, 0xFF, 0x44};
    return e;
}

// The emulator's test card with EXT1 (service 10) and CPHS mailbox numbers;
// EF ADN readable and updatable while invalidated, so that fixed dialling
// can be switched on with ADN still in use.
simcard::Card DialCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[2] = 0xCF;  // services 9 to 12: 9, 10 and 12
    c.ef(0x6F3A)->status = 0x05;
    c.put(Records(0x6F4A, 0x7F10, 13, kExt1Records));  // EXT1
    c.ef(0x6F16)->data = {0x02, 0x30, 0x00};  // CPHS information: mailbox numbers
    c.put(Records(0x6F17, 0x7F20, 30, 2));  // mailbox numbers
    return c;
}

// ---- Saved card data ----

std::atomic<bool> g_save{false};

// Function key 8 once the script has asked for it: the card simulator
// writes its files into the folder; then the run ends.
void SaveCard() { SaveCardWhen(g_save); }

// ---- Records on the card ----

SimDialSize AdnSize() {
    SimDialSize d{};
    sim_cache_adn_size_get(&d);
    return d;
}

void RecordsScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    // ADN and its extension file scanned, FDN known.
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_ADN, 0x0B, 8}));
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_FDN, 0x0B, 8}));
    // Location 256 is refused, the card not asked; location 0 is empty (the
    // upper layer reads a blank record as empty texts and takes the count
    // of free extension records from then on).
    EXPECT_EQ(Ask(ReadRequest(1, SIM_DN_ADN, 256)), Bare(1, SIM_DN_ADN, 0x2C, 256));
    EXPECT_EQ(Ask(ReadRequest(1, SIM_DN_ADN, 0)), Record(1, 0x10, SIM_DN_ADN, 0x01, 0, u"", u""));
    const SimDialSize before = AdnSize();
    EXPECT_EQ(before.alpha_len, kAlphaLength);
    EXPECT_EQ(before.max_number_len, 21 + 20 * kExt1Records);
    // Thirty digits with a UCS-2 name: the main record and one EXT1 record.
    EXPECT_EQ(Ask(Write(2, SIM_DN_ADN, 0, kUcs2Name, kThirtyDigits)), (Bytes{2, 0x12, SIM_DN_ADN, 0x01}));
    EXPECT_EQ(AdnSize().max_number_len, before.max_number_len - 20);
    EXPECT_EQ(Ask(ReadRequest(3, SIM_DN_ADN, 0)), Record(3, 0x10, SIM_DN_ADN, 0x01, 0, kUcs2Name, kThirtyDigits));
    // A name one byte too long: refused, record 2 left as it was.
    EXPECT_EQ(Ask(Write(4, SIM_DN_ADN, 1, kUcs2NameTooLong, u"0123")), (Bytes{4, 0x12, SIM_DN_ADN, 0x32}));
    EXPECT_EQ(Ask(ReadRequest(5, SIM_DN_ADN, 1)), Record(5, 0x10, SIM_DN_ADN, 0x01, 1, u"", u""));

    // FDN: the card's update condition is the second code.
    const Bytes refused = Ask(Write(6, SIM_DN_FDN, 0, u"Home", u"0123"));
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_NE(refused[3], 0x01);
    EXPECT_EQ(Ask(Pin2(7, "5678")), (Bytes{7, 0x02, 0x02, 0x01}));
    EXPECT_EQ(Ask(Write(8, SIM_DN_FDN, 0, u"Home", u"0123")), (Bytes{8, 0x12, SIM_DN_FDN, 0x01}));
    EXPECT_EQ(Ask(ReadRequest(9, SIM_DN_FDN, 0)), Record(9, 0x10, SIM_DN_FDN, 0x01, 0, u"Home", u"0123"));

    // The mailbox: 21 characters with '+'.
    EXPECT_EQ(Ask(Write(10, SIM_DN_MAILBOX, 0, u"Voice", kMailbox)), (Bytes{10, 0x12, SIM_DN_MAILBOX, 0x01}));
    EXPECT_EQ(Ask(ReadRequest(11, SIM_DN_MAILBOX, 0)),
              Record(11, 0x10, SIM_DN_MAILBOX, 0x01, 0, u"Voice", kMailbox));

    // Fixed dialling on, after PIN2 (the card's condition for invalidating
    // EF ADN): the answer, then the indication.
    EXPECT_EQ(Ask({12, 0x58, SIM_DN_FDN}), (Bytes{12, 0x59, SIM_DN_FDN, 0x2F}));
    g_inds.clear();
    EXPECT_EQ(Ask({13, 0x0B, SIM_DN_FDN, 0, 1}), (Bytes{13, 0x0C, SIM_DN_FDN, 0x1E}));
    EXPECT_TRUE(AwaitIndHead({0, 0xEF, 9, 0x1E, 8, 1}));
    EXPECT_EQ(Ask({14, 0x58, SIM_DN_FDN}), (Bytes{14, 0x59, SIM_DN_FDN, 0x2E}));
    EXPECT_EQ(sim_srv_status_byte_get(), SIM_SRV_STATE_READY);

    // The PC side saves the card and ends the run.
    g_save.store(true);
    Serve();
}

TEST(DiallingNumbersWithTheCard, RecordsWrittenThroughTheServerAreTheCardsAfterASave) {
    simcard::Phone phone(DialCard());
    Prepare(phone, RecordsScript, AlphabetLoad);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    const std::string data = phone.card_data();
    SCOPED_TRACE(data);

    const std::vector<Bytes> adn = simcard::saved_records(data, "6F3A", 10);
    const std::vector<Bytes> ext1 = simcard::saved_records(data, "6F4A", kExt1Records);
    ASSERT_EQ(adn.size(), 10u);
    ASSERT_EQ(ext1.size(), kExt1Records);
    const Bytes& first = adn[0];
    ASSERT_EQ(first.size(), 30u);
    // The alpha identifier in the 0x80 form, filled up with 0xFF.
    Bytes alpha = {0x80, 0x4E, 0x2D, 0x65, 0x87, 0x5B, 0x57};
    alpha.resize(kAlphaLength, 0xFF);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + kAlphaLength), alpha);
    // The main number part: length byte 11, TON/NPI, twenty digits; the
    // extension record's identifier last.
    EXPECT_EQ(first[kAlphaLength], 11);
    EXPECT_EQ(first[kAlphaLength + 1], 0x81);
    const std::uint8_t ext_id = first[kAlphaLength + 13];
    ASSERT_GE(ext_id, 1);
    ASSERT_LE(ext_id, kExt1Records);
    const Bytes& ext = ext1[ext_id - 1u];
    ASSERT_EQ(ext.size(), 13u);
    EXPECT_EQ(ext[0], 0x02);  // additional data
    EXPECT_EQ(ext[1], 5);     // ten more digits in five bytes
    EXPECT_EQ(ext[12], 0xFF);  // the chain ends
    // No other extension record in use; the second ADN record untouched.
    for (unsigned i = 0; i < kExt1Records; ++i)
        if (i + 1u != ext_id) EXPECT_EQ(ext1[i], Bytes(13, 0xFF)) << i;
    EXPECT_EQ(adn[1], Bytes(30, 0xFF));

    // The whole number as an LV of the network's coding: length, TON/NPI,
    // the main record's ten bytes and the extension's five.
    Bytes lv = {16, first[kAlphaLength + 1]};
    lv.insert(lv.end(), first.begin() + kAlphaLength + 2, first.begin() + kAlphaLength + 12);
    lv.insert(lv.end(), ext.begin() + 2, ext.begin() + 2 + ext[1]);
#if SIM_SW_HAVE_OSMOGSM
    char digits[64];
    ASSERT_EQ(gsm48_decode_bcd_number2(digits, sizeof digits, lv.data(), lv.size(), 1), 0);
    EXPECT_STREQ(digits, "123456789012345678901234567890");
    // The mailbox number: 11 bytes, international, twenty digits.
    const std::vector<Bytes> mailbox = simcard::saved_records(data, "6F17", 2);
    ASSERT_EQ(mailbox.size(), 2u);
    ASSERT_EQ(mailbox[0].size(), 30u);
    EXPECT_EQ(Bytes(mailbox[0].begin(), mailbox[0].begin() + 5), (Bytes{'V', 'o', 'i', 'c', 'e'}));
    EXPECT_EQ(mailbox[0][kAlphaLength], 11);
    EXPECT_EQ(mailbox[0][kAlphaLength + 1], 0x91);
    EXPECT_EQ(gsm48_decode_bcd_number2(digits, sizeof digits, mailbox[0].data() + kAlphaLength, 12, 1), 0);
    EXPECT_STREQ(digits, "12345678901234567890");
#else
    std::printf("libosmogsm not installed: the saved numbers are not decoded by it\n");
#endif
    // FDN holds its record; EF ADN is invalidated (fixed dialling on).
    const std::vector<Bytes> fdn = simcard::saved_records(data, "6F3B", 5);
    ASSERT_EQ(fdn.size(), 5u);
    EXPECT_EQ(Bytes(fdn[0].begin(), fdn[0].begin() + 4), (Bytes{'H', 'o', 'm', 'e'}));
    EXPECT_EQ(Bytes(fdn[0].begin() + kAlphaLength, fdn[0].begin() + kAlphaLength + 4),
              (Bytes{0x03, 0x81, 0x10, 0x32}));
}

// ---- Files not known ----

// The test card without fixed dialling (service 3 off) and, as the test
// card is, without service dialling numbers (service 18): their size
// records never become known. One ADN record holds a number.
simcard::Card NoFdnCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[0] = 0xCF;
    Bytes adn(30, 0xFF);
    std::memcpy(adn.data(), "Bob", 3);
    const std::uint8_t number[] = {0x03, 0x81, 0x21, 0xF3};
    std::memcpy(adn.data() + kAlphaLength, number, sizeof number);
    c.ef(0x6F3A)->data = adn;
    return c;
}

void UnknownFilesScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_TRUE(Until([] { return AdnSize().count != 0; }));
    EXPECT_EQ(Ask(ReadRequest(1, SIM_DN_FDN, 0)), Bare(1, SIM_DN_FDN, 0x24, 0));
    EXPECT_EQ(Ask(ReadRequest(2, SIM_DN_SDN, 0)), Bare(2, SIM_DN_SDN, 0x24, 0));
    EXPECT_EQ(Ask({3, 0x58, SIM_DN_FDN}).at(3), 0x2F);
    EXPECT_EQ(Ask(ReadRequest(4, SIM_DN_ADN, 0)), Record(4, 0x10, SIM_DN_ADN, 0x01, 0, u"Bob", u"123"));
    EXPECT_EQ(Ask(Write(5, SIM_DN_FDN, 0, u"A", u"1")), (Bytes{5, 0x12, SIM_DN_FDN, 0x10}));
}

TEST(DiallingNumbersWithTheCard, FdnAndSdnReadsBeforeTheirFilesAreKnownAnswer0x24AndAnAdnReadGoesAhead) {
    simcard::Phone phone(NoFdnCard());
    Prepare(phone, UnknownFilesScript, AlphabetLoad);
    EXPECT_EQ(phone.run(), 0);
}

}  // namespace

}  // namespace srv_dial_card_test
