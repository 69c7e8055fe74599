// The advice-of-charge services against the simulated card (sim_card_phone.h):
// the real link layer, the upper layer's loop and the SIM server with its
// services as the phone installs them; a client task (sim_card_client.h) asks
// resource 9 for the call meters, ACMmax and PUCT. Each scenario is a process
// of its own on a fresh data folder with a card the test writes; the card's
// commands are captured and what the card holds afterwards is read from the
// file the card simulator saves at function key 8. Every wait is bounded (a
// minute at most).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "gsm_lib.h"
#include "language_pack.h"
#include "os.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"

namespace srv_aoc_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// ---- Waiting for the card's files ----

// The card start-up and the card's ready report; then until the upper layer
// has read the card's files up to the HPLMN search period, which it reads
// after the call meters.
bool CardFilesRead() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    if (!AwaitInd({0, 0xEF, 5, 0x2B, 8, 1})) return false;
    for (int i = 0; i < 6000; ++i) {
        std::uint8_t period = 0;
        if (sim_cache_hplmn_period_get(&period)) return true;
        Pause(2);
    }
    ADD_FAILURE() << "the card's files were not read within a minute";
    return false;
}

// ---- Requests ----

Bytes MeterRead(std::uint8_t tid, std::uint8_t kind) { return Ask({tid, 0x15, 0x14, kind}); }
Bytes MeterAnswer(std::uint8_t tid, std::uint8_t status, std::uint32_t value, std::uint8_t kind) {
    return {tid, 0x16, 0x14, status, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), kind, 0, 0, 0};
}
Bytes Value(std::uint8_t tid, std::uint8_t type, std::uint32_t value, int kind = -1) {
    Bytes b = {tid, 0x15, type, 0, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    if (kind >= 0) b.push_back(static_cast<std::uint8_t>(kind));
    return b;
}
Bytes Increase(std::uint8_t tid, std::uint32_t value, std::uint8_t kind) { return Ask(Value(tid, 0x12, value, kind)); }
Bytes Set(std::uint8_t tid, std::uint32_t value, std::uint8_t kind) { return Ask(Value(tid, 0x13, value, kind)); }
Bytes Answer(std::uint8_t tid, std::uint8_t id, std::uint8_t type, std::uint8_t status) {
    return {tid, id, type, status};
}

// PIN2, which the card's ACMmax and PUCT ask for their update.
void Pin2() {
    ASSERT_EQ(Ask(simclient::Pin2(1, "5678")), (Bytes{1, 0x02, 0x02, 0x01}));
}

// ---- The saved card ----

std::atomic<bool> g_done{false};

// The PC side: once the script is done, function key 8 has the card
// simulator write its files into the folder; the run ends with it.
void SaveCard() { SaveCardWhen(g_done); }

// The script's end when the PC side saves the card.
void Done() {
    g_done.store(true);
    Serve();
}

// The contents of an EF in the saved card file: the hex bytes of the lines
// after its "!EF:" line, up to the next "!". Empty when it is not there.
Bytes SavedEf(const std::string& text, std::uint16_t id) {
    char head[16];
    std::snprintf(head, sizeof head, "!EF:\n%04X,", id);
    std::size_t at = text.find(head);
    if (at == std::string::npos) return {};
    at = text.find('\n', at + 5);
    Bytes out;
    int nibble = -1;
    for (++at; at < text.size() && text[at] != '!'; ++at) {
        const char c = text[at];
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

// The three-byte records of a cyclic meter file, in the order of its lines.
Bytes Records(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (std::uint32_t v : values) {
        b.push_back(static_cast<std::uint8_t>(v >> 16));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

// ---- The captured card commands ----

// The data of every INCREASE command (instruction 0x32) in the capture.
std::vector<Bytes> Increases(const std::string& path) {
    const std::string file = FileText(path);
    std::vector<Bytes> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    std::size_t at = 24;  // the pcap file header
    while (at + 16 <= file.size()) {
        std::uint32_t length;
        std::memcpy(&length, p + at + 8, sizeof length);
        const std::size_t packet = at + 16;
        at = packet + length;
        if (at > file.size() || length < 28) break;
        const std::size_t ip = static_cast<std::size_t>(p[packet] & 0x0F) * 4;
        const std::size_t gsmtap = packet + ip + 8;
        if (gsmtap + 2 > at) break;
        const std::size_t apdu = gsmtap + static_cast<std::size_t>(p[gsmtap + 1]) * 4;
        if (apdu + 8 <= at && p[apdu + 1] == 0x32) out.emplace_back(p + apdu + 5, p + apdu + 8);
    }
    return out;
}

// ---- The emulator's test card ----

// Its meter at 0x10 (the newest of the cyclic file's records is the last
// one), ACMmax the largest value the card counts to.
simcard::Card MeterCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F39)->data = Records({0, 0, 0, 0, 0x10});
    c.ef(0x6F37)->data = {0xFF, 0xFF, 0xFF};
    return c;
}

void MeterScript() {
    ASSERT_TRUE(CardFilesRead());
    EXPECT_EQ(MeterRead(1, 0), MeterAnswer(1, 0x01, 0x10, 0));
    // No second meter on this card.
    EXPECT_EQ(MeterRead(2, 1), MeterAnswer(2, 0x24, 0, 1));
    EXPECT_EQ(Ask({3, 0x15, 0x16}), (Bytes{3, 0x16, 0x16, 0x01, 0x00, 0xFF, 0xFF, 0xFF}));
    // By 0: answered without a card command.
    EXPECT_EQ(Increase(4, 0, 0), Answer(4, 0x16, 0x12, 0x01));
    EXPECT_EQ(MeterRead(5, 0), MeterAnswer(5, 0x01, 0x10, 0));
    // Beyond ACMmax: the card refuses, the meter stays.
    EXPECT_EQ(Increase(6, 0xFFFFF0, 0), Answer(6, 0x16, 0x12, 0x19));
    EXPECT_EQ(MeterRead(7, 0), MeterAnswer(7, 0x01, 0x10, 0));
    EXPECT_EQ(Increase(8, 5, 0), Answer(8, 0x16, 0x12, 0x01));
    EXPECT_EQ(MeterRead(9, 0), MeterAnswer(9, 0x01, 0x15, 0));
    // The second meter, which the cache does not hold: no card command.
    EXPECT_EQ(Increase(10, 5, 1), Answer(10, 0x16, 0x12, 0x10));
    // PUCT: the card's empty record is known as no currency and price 0.
    EXPECT_EQ(Ask({11, 0x17, 0x14}), (Bytes{11, 0x18, 0x14, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // ACMmax and PUCT after PIN2.
    Pin2();
    EXPECT_EQ(Ask(Value(12, 0x15, 0x000100)), Answer(12, 0x16, 0x15, 0x01));
    EXPECT_EQ(Ask({13, 0x15, 0x16}), (Bytes{13, 0x16, 0x16, 0x01, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Ask({14, 0x17, 0x13, 0, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0x01, 0x23, 0xFE}),
              Answer(14, 0x18, 0x13, 0x01));
    EXPECT_EQ(Ask({15, 0x17, 0x14}),
              (Bytes{15, 0x18, 0x14, 0x01, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0x01, 0x23, 0xFE, 0}));
    Done();
}

// The next start reads PUCT and ACMmax back from the card.
void MeterReadBackScript() {
    ASSERT_TRUE(CardFilesRead());
    EXPECT_EQ(Ask({1, 0x17, 0x14}),
              (Bytes{1, 0x18, 0x14, 0x01, 0, 'E', 0, 'U', 0, 'R', 0, 0, 0x01, 0x23, 0xFE, 0}));
    EXPECT_EQ(Ask({2, 0x15, 0x16}), (Bytes{2, 0x16, 0x16, 0x01, 0x00, 0x00, 0x01, 0x00}));
}

TEST(AdviceOfChargeWithTheCard, MeterIncreasesAcmMaxAndPuct) {
    simcard::alphabet_load();
    simcard::Phone phone(MeterCard());
    phone.capture(true);
    Prepare(phone, MeterScript);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    // Two increases reached the card: the refused one and the one by 5.
    EXPECT_EQ(Increases(phone.capture_file()), (std::vector<Bytes>{{0xFF, 0xFF, 0xF0}, {0x00, 0x00, 0x05}}));
    // The card's meter, saved with its newest record last: the increase
    // made a new newest record; the refused one changed nothing.
    const std::string saved = phone.card_data();
    EXPECT_EQ(SavedEf(saved, 0x6F39), Records({0x10, 0, 0, 0, 0x15})) << saved;
    EXPECT_EQ(SavedEf(saved, 0x6F37), (Bytes{0x00, 0x01, 0x00}));
    // "EUR" in the GSM alphabet, the price 0x123 in 12 bits, exponent 2
    // (bits 7 to 5) with its sign (bit 4).
    EXPECT_EQ(SavedEf(saved, 0x6F41), (Bytes{'E', 'U', 'R', 0x12, 0x53}));
    SetScript(MeterReadBackScript);
    phone.pc(nullptr);
    phone.capture(false);
    EXPECT_EQ(phone.run(), 0);
    gsm_alphabet_table_set(nullptr);
}

// ---- A card with the second meter ----

// DF 7F40 with its EF 6F98 (by which the upper layer knows the directory)
// and the second meter 6F9C at 7; the first at 0x10.
simcard::Card SecondMeterCard() {
    simcard::Card c = MeterCard();
    c.dfs.push_back(0x7F40);
    simcard::Ef marker;
    marker.id = 0x6F98;
    marker.parent = 0x7F40;
    marker.size = 22;
    marker.access = {0x14, 0xFF, 0x44};
    c.put(marker);
    simcard::Ef meter = *c.ef(0x6F39);
    meter.id = 0x6F9C;
    meter.parent = 0x7F40;
    meter.data = Records({0, 0, 0, 0, 7});
    c.put(meter);
    return c;
}

void SecondMeterScript() {
    ASSERT_TRUE(CardFilesRead());
    EXPECT_EQ(MeterRead(1, 1), MeterAnswer(1, 0x01, 7, 1));
    EXPECT_EQ(MeterRead(2, 0), MeterAnswer(2, 0x01, 0x10, 0));
    // Kind 2 sets both.
    EXPECT_EQ(Set(3, 0x42, 2), Answer(3, 0x16, 0x13, 0x01));
    EXPECT_EQ(MeterRead(4, 0), MeterAnswer(4, 0x01, 0x42, 0));
    EXPECT_EQ(MeterRead(5, 1), MeterAnswer(5, 0x01, 0x42, 1));
    // The second alone.
    EXPECT_EQ(Increase(6, 3, 1), Answer(6, 0x16, 0x12, 0x01));
    EXPECT_EQ(MeterRead(7, 1), MeterAnswer(7, 0x01, 0x45, 1));
    EXPECT_EQ(MeterRead(8, 0), MeterAnswer(8, 0x01, 0x42, 0));
    Done();
}

TEST(AdviceOfChargeWithTheCard, KindTwoSetsBothMetersOfACardWithTheSecond) {
    simcard::Phone phone(SecondMeterCard());
    Prepare(phone, SecondMeterScript);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    // Saved with the newest record last: the set made a new newest record in
    // each file, the increase of the second meter one more after it.
    const std::string saved = phone.card_data();
    EXPECT_EQ(SavedEf(saved, 0x6F39), Records({0x10, 0, 0, 0, 0x42})) << saved;
    EXPECT_EQ(SavedEf(saved, 0x6F9C), Records({0x42, 7, 0, 0, 0x45})) << saved;
}

// ---- A card whose advice of charge is not activated ----

// Service 5 allocated but not activated: the upper layer reads none of the
// charge files.
simcard::Card NoAocCard() {
    simcard::Card c = MeterCard();
    c.ef(0x6F38)->data[1] = 0x31;
    return c;
}

void NoAocScript() {
    ASSERT_TRUE(CardFilesRead());
    EXPECT_EQ(MeterRead(1, 0), MeterAnswer(1, 0x24, 0, 0));
    EXPECT_EQ(MeterRead(2, 1), MeterAnswer(2, 0x24, 0, 1));
    EXPECT_EQ(Ask({3, 0x15, 0x16}), (Bytes{3, 0x16, 0x16, 0x24, 0, 0, 0, 0}));
    EXPECT_EQ(Ask({4, 0x17, 0x14}), (Bytes{4, 0x18, 0x14, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Ask({5, 0x39, 0x45}), (Bytes{5, 0x3A, 0x45, 0x24, 0}));
    // A meter the cache does not hold is not increased.
    EXPECT_EQ(Increase(6, 5, 0), Answer(6, 0x16, 0x12, 0x10));
}

TEST(AdviceOfChargeWithTheCard, ReadsOfFilesNotReadAnswer24AndNoIncreaseReachesTheCard) {
    simcard::Phone phone(NoAocCard());
    phone.capture(true);
    Prepare(phone, NoAocScript);
    ASSERT_EQ(phone.run(), 0);
    EXPECT_TRUE(Increases(phone.capture_file()).empty());
}

}  // namespace

}  // namespace srv_aoc_card_test
