// The information numbers service against the simulated card
// (sim_card_phone.h): the real link layer, the upper layer's loop and in
// SIM_SERVER_TASK the SIM server with its services as the phone installs
// them; a client task (sim_card_client.h) walks the card's tree of
// information numbers with resource 9 requests. User setting 4 is on, so
// the upper layer reads the file's status bytes at the card's start-up; each
// entry answered is a READ RECORD of EF 6F19 in the APDU capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gsm_lib.h"
#include "os.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "user_setting.h"

namespace info_num_service_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// The phone's character table: the same codes both ways.
void AlphabetLoad() {
    static std::uint8_t table[512];
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

// ---- The card ----

constexpr std::uint8_t kRecordLength = 23;  // no other record file of the card has it

// A record: alpha length, status byte, the alpha, the number part (length,
// TON/NPI, BCD digits; 0xFF alone when there is no number).
Bytes InfoRecord(const std::string& name, std::uint8_t status, const Bytes& part) {
    Bytes r(kRecordLength, 0xFF);
    r[0] = static_cast<std::uint8_t>(name.size());
    r[1] = status;
    std::copy(name.begin(), name.end(), r.begin() + 2);
    std::copy(part.begin(), part.end(), r.begin() + 2 + static_cast<std::ptrdiff_t>(name.size()));
    return r;
}

// Two levels of five records:
//   0 News (top, no number)  1 Sport 1234   2 Weather 5678 (premium)
//   3 Taxi 0800              4 Help 112
simcard::Card InfoCard() {
    simcard::Card c = simcard::test_card();
    // CPHS information: both customer service profile bits, the
    // information numbers in DF GSM.
    c.ef(0x6F16)->data = {0x02, 0x03, 0x03};
    simcard::Ef csp;
    csp.id = 0x6F15;
    csp.parent = 0x7F20;
    csp.size = 22;
    csp.access = {0x11, 0xFF, 0x44};
    csp.data.assign(22, 0xFF);
    csp.data[0] = 0xD5;  // the information numbers offered
    c.put(csp);
    simcard::Ef info;
    info.id = 0x6F19;
    info.parent = 0x7F20;
    info.structure = 1;
    info.size = kRecordLength;
    info.records = 5;
    info.access = {0x11, 0xFF, 0x44};
    const Bytes records[] = {
        InfoRecord("News", 0x01, {0xFF}),
        InfoRecord("Sport", 0x02, {0x03, 0x81, 0x21, 0x43}),
        InfoRecord("Weather", 0x12, {0x03, 0x81, 0x65, 0x87}),
        InfoRecord("Taxi", 0x01, {0x03, 0x81, 0x80, 0x00}),
        InfoRecord("Help", 0x01, {0x03, 0x81, 0x11, 0xF2}),
    };
    for (const Bytes& r : records) info.data.insert(info.data.end(), r.begin(), r.end());
    c.put(info);
    return c;
}

Bytes Found(std::uint8_t tid, std::uint8_t index, std::uint8_t premium, const std::string& name,
            const std::string& number) {
    Bytes b = {tid, 0x38, 0x0C, 0x28, index, premium, 0, static_cast<std::uint8_t>(name.size()),
               static_cast<std::uint8_t>(number.size())};
    for (const std::string* t : {&name, &number}) {
        for (const char c : *t) {
            b.push_back(0);
            b.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return b;
}
Bytes None(std::uint8_t tid) { return {tid, 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0}; }

struct Step {
    const char* what;
    std::uint8_t index, flags, steps;
    Bytes (*reply)(std::uint8_t tid);
};
const Step kWalk[] = {
    {"the first entry", 0, 0x04, 1, [](std::uint8_t t) { return Found(t, 0, 0, "News", ""); }},
    {"forward on the top level", 0, 0x01, 1, [](std::uint8_t t) { return Found(t, 3, 0, "Taxi", "0800"); }},
    {"forward again", 3, 0x01, 1, [](std::uint8_t t) { return Found(t, 4, 0, "Help", "112"); }},
    {"forward from the last wraps", 4, 0x01, 1, [](std::uint8_t t) { return Found(t, 0, 0, "News", ""); }},
    {"first child", 0, 0x08, 0, [](std::uint8_t t) { return Found(t, 1, 0, "Sport", "1234"); }},
    {"forward in the sub-level", 1, 0x01, 1, [](std::uint8_t t) { return Found(t, 2, 1, "Weather", "5678"); }},
    {"forward wraps in the sub-level", 2, 0x01, 1, [](std::uint8_t t) { return Found(t, 1, 0, "Sport", "1234"); }},
    {"parent", 2, 0x10, 0, [](std::uint8_t t) { return Found(t, 0, 0, "News", ""); }},
    {"parent of a top-level entry", 0, 0x10, 0, None},
    {"first child of the last record", 4, 0x08, 0, None},
};
// The records read for the walk, in order (none for the last step).
const std::vector<std::uint8_t> kWalkReads = {1, 4, 5, 1, 2, 3, 2, 1, 1};

void WalkScript() {
    // User setting 4 on before the card's start-up.
    ASSERT_EQ(user_setting_set(1), 0);
    ASSERT_EQ(user_setting_field_set(4, 0, 0, 1), 0);
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    // The status bytes read: the file is ready.
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 0x0C, 0x0B, 8, 1}));
    ASSERT_EQ(sim_srv_info_num_count(), 5);
    std::uint8_t tid = 0;
    for (const Step& s : kWalk) {
        SCOPED_TRACE(s.what);
        ++tid;
        EXPECT_EQ(Ask({tid, 0x37, 0x0C, 0, s.index, s.flags, s.steps, 0}), s.reply(tid));
    }
}

TEST(InfoNumServiceWithTheCard, WalksTheTreeReadingEachEntrysRecord) {
    simcard::Phone phone(InfoCard());
    phone.permanent_memory(true);
    phone.capture(true);
    Prepare(phone, WalkScript, AlphabetLoad);
    ASSERT_EQ(phone.run(), 0);
    // The READ RECORDs of the file: the start-up's five, then the walk's.
    std::vector<std::uint8_t> reads;
    for (const Bytes& apdu : sim_apdu::capture_read(phone.capture_file())) {
        if (apdu.size() >= 5 && apdu[0] == 0xA0 && apdu[1] == 0xB2 && apdu[3] == 0x04 && apdu[4] == kRecordLength)
            reads.push_back(apdu[2]);
    }
    std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5};
    expected.insert(expected.end(), kWalkReads.begin(), kWalkReads.end());
    EXPECT_EQ(reads, expected);
}

}  // namespace

}  // namespace info_num_service_card_test
