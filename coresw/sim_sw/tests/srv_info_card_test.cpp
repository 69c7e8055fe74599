// The GPRS, common information and APDU services against the simulated card
// (sim_card_phone.h): the real link layer, the upper layer's loop and the SIM
// server with its services as the phone installs them; a client task
// (sim_card_client.h) asks resource 9. Each scenario is a process of its own;
// every wait is bounded (a minute at most).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_cache.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"

namespace srv_info_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// A request whose answer has the request's own id (0xF0): sent, and its
// answer awaited (bounded).
Bytes AskSameId(const Bytes& request) {
    return AskFor(request, request.at(1));
}

bool CardReady() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    return AwaitInd({0, 0xEF, 5, 0x2B, 8, 1});
}

// The card answers RAND XOR its key 00 11 22 ... BB: SRES the first 4
// bytes, Kc the next 8.
Bytes Rand() {
    Bytes r(16);
    for (unsigned i = 0; i < 16; ++i) r[i] = static_cast<std::uint8_t>(0xF0 + i);
    return r;
}
std::uint8_t Xor(unsigned i) { return static_cast<std::uint8_t>((0xF0 + i) ^ (0x11 * i)); }

void GprsAuthenticationScript() {
    ASSERT_TRUE(CardReady());
    // The GPRS Kc as the card holds it before.
    const Bytes before = Ask({1, 0xC8, 0x56});
    ASSERT_EQ(before.size(), 13u);
    EXPECT_EQ(before[3], 0x01);
    EXPECT_EQ(Bytes(before.begin() + 4, before.begin() + 12), Bytes(8, 0xFF));

    Bytes request = {2, 0x64, 0x61, 0};
    const Bytes rand = Rand();
    request.insert(request.end(), rand.begin(), rand.end());
    EXPECT_EQ(Ask(request), (Bytes{2, 0x65, 0x61, 0x01, Xor(0), Xor(1), Xor(2), Xor(3)}));
    // The new key is in the GPRS Kc cache, the GSM one untouched.
    std::uint8_t kc[8] = {};
    ASSERT_TRUE(sim_cache_gprs_kc_get(kc));
    Bytes want;
    for (unsigned i = 4; i < 12; ++i) want.push_back(Xor(i));
    EXPECT_EQ(Bytes(kc, kc + 8), want);
    std::uint8_t gsm_kc[8] = {};
    sim_cache_kc_get(gsm_kc);
    EXPECT_EQ(Bytes(gsm_kc, gsm_kc + 8), Bytes(8, 0xFF));
    const Bytes after = Ask({3, 0xC8, 0x56});
    EXPECT_EQ(Bytes(after.begin() + 4, after.begin() + 12), want);
}

TEST(InfoServicesWithTheCard, GprsAuthenticationKeepsTheNewKeyInTheGprsKc) {
    simcard::Phone phone(simcard::test_card());
    Prepare(phone, GprsAuthenticationScript);
    EXPECT_EQ(phone.run(), 0);
}

void CardInformationScript() {
    ASSERT_TRUE(CardReady());
    // The version reply in every state.
    const Bytes version = AskSameId({1, 0xF0, 0x02});
    ASSERT_EQ(version.size(), 137u);
    EXPECT_EQ(version[9], 54);
    // All items: 13 of them in 132 bytes; the answer to reset as the link
    // layer keeps it, from T0 on.
    const Bytes items = AskSameId({2, 0xF0, 0x04, 1, 0x00, 0x01});
    ASSERT_EQ(items.size(), 132u);
    EXPECT_EQ(items[3], 13);
    std::uint8_t atr[40] = {};
    const std::uint8_t n = sim_cache_atr_get(atr);
    ASSERT_GT(n, 1);
    const Bytes atr_answer = Ask({3, 0xBE, 0x50, 0});
    ASSERT_EQ(atr_answer.size(), 41u);
    EXPECT_EQ(atr_answer[3], 0x3D);
    EXPECT_EQ(atr_answer[7], n);
    EXPECT_EQ(Bytes(atr_answer.begin() + 8, atr_answer.begin() + 8 + n), Bytes(atr, atr + n));
    // Item 13 (the last, 16 bytes) holds T0's two hexadecimal digits first.
    const char hex[] = "0123456789ABCDEF";
    EXPECT_EQ(items[132 - 16 + 1], 13);
    EXPECT_EQ(items[132 - 16 + 4], hex[atr[1] >> 4]);
    EXPECT_EQ(items[132 - 16 + 5], hex[atr[1] & 0xF]);
    // The access control class of the card.
    const Bytes acc = Ask({4, 0xBA, 0x65});
    ASSERT_EQ(acc.size(), 6u);
    EXPECT_EQ(acc[3], 0x01);
}

void DirectAccessScript() {
    ASSERT_TRUE(CardReady());
    // A STATUS of a length the card refuses reaches it as it is: its
    // answer 67 17 (the length it wants) comes back.
    const Bytes wrong = Ask({4, 0xBE, 0x4F, 0, 1, 0, 0, 5, 0xA0, 0xF2, 0x00, 0x00, 0x16});
    ASSERT_EQ(wrong.size(), 264u);
    EXPECT_EQ(Bytes(wrong.begin() + 3, wrong.begin() + 8), (Bytes{0x3D, 0x00, 0x02, 0x67, 0x17}));
    // A raw STATUS: the card's bytes with 90 00 at their end.
    const Bytes status = Ask({1, 0xBE, 0x4F, 0, 1, 0, 0, 5, 0xA0, 0xF2, 0x00, 0x00, 0x17});
    ASSERT_EQ(status.size(), 264u);
    EXPECT_EQ(status[3], 0x3D);
    const unsigned n = static_cast<unsigned>(status[4] << 8 | status[5]);
    ASSERT_EQ(n, 23u + 2);
    ASSERT_LE(n, 258u);
    EXPECT_EQ(status[6 + n - 2], 0x90);
    EXPECT_EQ(status[6 + n - 1], 0x00);
    // The directory the STATUS names: DF GSM or the MF.
    EXPECT_TRUE(status[6 + 4] == 0x7F || status[6 + 4] == 0x3F) << std::hex << +status[6 + 4];
    // A command of no command case never reaches the card.
    EXPECT_EQ(Ask({2, 0xBE, 0x4F, 0, 1, 0, 0, 3, 0xA0, 0xF2, 0x00}), (Bytes{2, 0xBF, 0x4F, 0x43, 0, 0}));

    // EF IMSI read by its path, the bytes the data cache holds.
    const Bytes read = Ask({3, 0xBA, 0x64, 0, 0x00, 0x09, 0, 0, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07, 0, 0, 0, 0});
    std::uint8_t imsi[9] = {};
    ASSERT_TRUE(sim_cache_imsi_get(imsi));
    ASSERT_EQ(read.size(), 19u);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 8), (Bytes{3, 0xBB, 0x64, 0x01, 0, 0, 0, 9}));
    EXPECT_EQ(Bytes(read.begin() + 8, read.begin() + 17), Bytes(imsi, imsi + 9));
}

TEST(InfoServicesWithTheCard, RawStatusAndReadByPath) {
    simcard::Phone phone(simcard::test_card());
    Prepare(phone, DirectAccessScript);
    EXPECT_EQ(phone.run(), 0);
}

TEST(InfoServicesWithTheCard, VersionItemsAndTheAnswerToReset) {
    simcard::Phone phone(simcard::test_card());
    Prepare(phone, CardInformationScript);
    EXPECT_EQ(phone.run(), 0);
}

}  // namespace

}  // namespace srv_info_card_test
