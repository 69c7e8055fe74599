// The link layer with the simulated card on a kernel of the test's own
// (sim_card_phone.h), each scenario in a process of its own on a fresh data
// folder with a card the test writes: the card commands of the upper layer
// through SIM_L2_TASK's real entry, the character driver and the card
// simulator's link; the start flag the entry waits for; a second run on the
// same folder with the card saved by function key 8 and the permanent
// memory of the first; the exchanges captured at the card hooks and decoded
// by tshark's GSM SIM dissector; no code or key in any trace of the SIM
// layer. Also the capture's assembling of T=0 traffic, in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mon_trace_capture.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "SimOS.h"
#include "sim_simulator_if.h"

namespace sim_card_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};

// The data of a READ BINARY or READ RECORD answer block (freed).
Bytes DataOf(void* block) {
    Bytes b;
    if (!block) return b;
    const auto* a = static_cast<const sim_l2_answer_data*>(block);
    b.assign(a->bytes, a->bytes + a->length);
    os_block_dealloc(block);
    return b;
}

Bytes Read(std::uint8_t length) {
    void* answer = nullptr;
    EXPECT_EQ(sim_cmd_read_binary(0, length, &answer), SIM_ANS_READ_BINARY);
    return DataOf(answer);
}

sim_card_status CardStatus() {
    void* answer = nullptr;
    EXPECT_EQ(sim_cmd_status(&answer), SIM_ANS_STATUS);
    if (answer) os_block_dealloc(answer);
    sim_card_status s{};
    sim_l2_card_status_get(&s);
    return s;
}

// ---- Card commands through the link layer ----

// A card with CHV1 enabled: the files it keeps behind the code, a wrong
// code and the right one, data in and out of the card (one or two T=0
// phases, GET RESPONSE after 9F XX), record files and a missing file.
void Commands() {
    ASSERT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    {
        std::uint8_t atr[33];
        const std::uint8_t n = sim_l2_atr_get(atr);
        EXPECT_EQ(Bytes(atr, atr + n), (Bytes{0x3B, 0x15, 0x11, 0x52, 0x37, 0x34, 0x30, 0x53}));
    }
    EXPECT_EQ(sim_cmd_select_df(0x3F00), SIM_ANS_OK);
    EXPECT_EQ(sim_flags.status_length, 0x17);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(CardStatus().attempts[0], 3);
    EXPECT_EQ(sim_cmd_select_ef(0x6F07), SIM_ANS_OK);
    {
        void* answer = nullptr;
        ASSERT_EQ(sim_cmd_get_response(&answer), SIM_ANS_SELECT_EF);
        const auto* ef = static_cast<const sim_l2_answer_ef*>(answer);
        EXPECT_EQ(ef->file_size, 9);
        EXPECT_EQ(ef->bytes[0], 0x6F);
        EXPECT_EQ(ef->bytes[1], 0x07);
        os_block_dealloc(answer);
    }
    // Behind CHV1: refused before the code, a wrong code costs an attempt.
    EXPECT_EQ(sim_cmd_read_binary(0, 9, nullptr), SIM_ANS_ACCESS);
    EXPECT_EQ(sim_cmd_verify_chv("4321", 1), SIM_ANS_ACCESS);
    EXPECT_EQ(CardStatus().attempts[0], 2);
    EXPECT_EQ(sim_cmd_verify_chv("1234", 1), SIM_ANS_OK);
    EXPECT_EQ(CardStatus().attempts[0], 3);
    EXPECT_EQ(sim_cmd_select_ef(0x6F07), SIM_ANS_OK);
    EXPECT_EQ(Read(9), kImsi);
    // Written and read back.
    const Bytes loci = {0x11, 0x22, 0x33, 0x44, 0x00, 0xF1, 0x10, 0x12, 0x34, 0x00, 0x00};
    EXPECT_EQ(sim_cmd_select_ef(0x6F7E), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_update_binary(0, static_cast<std::uint8_t>(loci.size()), loci.data()), SIM_ANS_OK);
    EXPECT_EQ(Read(11), loci);
    // A file not on the card; a record of DF TELECOM's ADN.
    EXPECT_EQ(sim_cmd_select_ef(0x6F99), SIM_ANS_NOT_FOUND);
    EXPECT_EQ(sim_cmd_select_df(0x7F10), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_ef(0x6F3A), SIM_ANS_OK);
    {
        void* answer = nullptr;
        EXPECT_EQ(sim_cmd_read_record(1, 4, 30, &answer), SIM_ANS_READ_RECORD);
        EXPECT_EQ(DataOf(answer), Bytes(30, 0xFF));
    }
    EXPECT_TRUE(simcard::server_events().empty());
}

TEST(SimCardOnTheKernel, TheLinkLayerRunsCardCommandsAgainstTheSimulatedCard) {
    simcard::Card card = simcard::test_card();
    card.chv1_enabled = true;
    simcard::Phone phone(card);
    phone.upper(Commands);
    EXPECT_EQ(phone.run(), 0);
}

// The link layer's task starts before the card has registered its link: the
// activation waits in its queue until the start flag is set, and the card's
// answer to reset reaches the driver.
void LateCard() {
    EXPECT_EQ(sim_simulator_start_flag(), 0);
    auto* r = static_cast<sim_l2_record*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    std::memset(r, 0, SIM_L2_RECORD_SIZE);
    r->kind = SIM_L2_ACTIVATE;
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(r));
    // The link layer's task has its turns while this one waits: it has not
    // started (it would hold the sleep block at once).
    os_timer_start(SIM_CONTACT_LOST_TIMER, 20);
    os_msg_receive();
    EXPECT_FALSE(sim_l2_view_get().sleep_hold);
    EXPECT_EQ(sim_flags.card_active, 0);
    sim_simulator_create();
    EXPECT_EQ(sim_l2_answer_code(), SIM_ANS_OK);
    EXPECT_EQ(sim_simulator_start_flag(), 1);
    EXPECT_EQ(sim_l2_view_get().no_answer, 0);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
}

TEST(SimCardOnTheKernel, TheLinkLayerWaitsForTheCardsLink) {
    simcard::Phone phone(simcard::test_card());
    phone.card_at_start(false);
    phone.upper(LateCard);
    EXPECT_EQ(phone.run(), 0);
}

// A card that lacks one of its files is not inserted: its ATR (in
// sim_data.txt) is not given, and the link layer's activation ends with
// no card after its silent tries.
void NoCardFiles() {
    std::remove((simcard::folder() + "/sim_file.txt").c_str());
    sim_simulator_create();
    EXPECT_EQ(sim_cmd_activate(), SIM_ANS_NO_CARD);
    EXPECT_EQ(sim_l2_view_get().no_answer, 4);
}

TEST(SimCardOnTheKernel, ACardWithoutItsFilesIsNotInserted) {
    simcard::Phone phone(simcard::test_card());
    phone.card_at_start(false);
    phone.upper(NoCardFiles);
    EXPECT_EQ(phone.run(), 0);
}

// The card's answers before the link layer has named its receiver (here
// the link layer's place never does) are dropped: the delivering task frees
// them and goes on.
std::atomic<int> g_card_outputs{0};

void SilentLink() {
    for (;;) os_msg_receive();
}

void CountCardOutputs() {
    HWOutputHandlerSet("SIMFromSIM",
                       [](SimHandle, std::uint32_t, const void*) { g_card_outputs.fetch_add(1); });
}

void Pause(std::uint16_t ticks) {
    os_timer_start(SIM_CONTACT_LOST_TIMER, ticks);
    os_msg_receive();
}

void NoReceiver() {
    const std::uint32_t blocks = kt::live_blocks();
    for (int answers = 1; answers <= 2; ++answers) {
        EXPECT_EQ(sim_simulator_if_reset(), SIM_OK);
        while (g_card_outputs.load() < answers) Pause(2);
        // The lowest task delivers while this one waits.
        Pause(10);
        EXPECT_EQ(kt::live_blocks(), blocks);
    }
}

TEST(SimCardOnTheKernel, CardAnswersBeforeTheReceiverIsNamedAreDropped) {
    simcard::Phone phone(simcard::test_card());
    phone.link(SilentLink);
    phone.before_start(CountCardOutputs);
    phone.upper(NoReceiver);
    EXPECT_EQ(phone.run(), 0);
}

// ---- Runs on the same folder ----

// A run writes EF LOCI through the link layer and a record of permanent
// memory; function key 8 saves the card into the folder. The next run, a
// process of its own on the same folder, finds both.
const Bytes kLoci = {0x13, 0x57, 0x9B, 0xDF, 0x00, 0xF1, 0x10, 0x43, 0x21, 0xFF, 0x00};
const char* const kLociText = "13579BDF00F1104321FF00";
const Bytes kRecord = {1, 2, 3, 4, 5, 6, 7, 8};
std::atomic<bool> g_written{false};

void WriteBody() {
    ASSERT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_ef(0x6F7E), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_update_binary(0, static_cast<std::uint8_t>(kLoci.size()), kLoci.data()), SIM_ANS_OK);
    Bytes record = kRecord;
    EXPECT_EQ(pmm_record_write(117, 6, record.data(), static_cast<std::int32_t>(record.size())), PMM_OK);
    g_written.store(true);
    for (;;) os_msg_receive();  // the PC side ends the run
}

void SaveCard() { simclient::SaveCardWhen(g_written); }

void ReadBody() {
    ASSERT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_ef(0x6F7E), SIM_ANS_OK);
    EXPECT_EQ(Read(11), kLoci);
    Bytes record(8);
    EXPECT_EQ(pmm_record_read(117, 6, 0, 8, record.data()), PMM_OK);
    EXPECT_EQ(record, kRecord);
}

TEST(SimCardOnTheKernel, ASecondRunFindsTheSavedCardAndThePermanentMemory) {
    simcard::Phone phone(simcard::test_card());
    phone.permanent_memory(true);
    phone.upper(WriteBody);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    EXPECT_NE(phone.card_data().find(kLociText), std::string::npos);
    phone.upper(ReadBody);
    phone.pc(nullptr);
    EXPECT_EQ(phone.run(), 0);
}

// ---- The capture, decoded by tshark ----

void CardStart() {
    ASSERT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x3F00), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_ef(0x6F07), SIM_ANS_OK);
    EXPECT_EQ(Read(9), kImsi);
}

TEST(SimCardOnTheKernel, TheCardsStartDecodesAsItsInstructionsAndFiles) {
    if (!sim_apdu::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    simcard::Phone phone(simcard::test_card());
    phone.capture(true);
    phone.upper(CardStart);
    ASSERT_EQ(phone.run(), 0);
    const auto rows = sim_apdu::tshark_fields(phone.capture_file(), {"frame.protocols", "gsm_sim.apdu.ins",
                                                                     "gsm_sim.file_id", "gsm_sim.apdu.sw",
                                                                     "gsm_sim.apdu.data"});
    ASSERT_TRUE(rows.has_value());
    const std::string sim = "raw:ip:udp:gsmtap:gsm_sim";
    const std::vector<std::vector<std::string>> expected = {
        {sim, "0xa4", "0x3f00", "0x9f17", ""},
        {sim, "0xa4", "0x7f20", "0x9f17", ""},
        {sim, "0xa4", "0x6f07", "0x9f0f", ""},
        {sim, "0xb0", "", "0x9000", "080910101032547698"},
    };
    EXPECT_EQ(*rows, expected);
}

// The T=0 traffic of the hooks put together: one APDU per command with the
// data of either side and the status words; the answer to reset, PPS, NULL
// bytes and procedure bytes left out; a command whose procedure byte is no
// T=0 byte given up.
TEST(SimApduCapture, PutsTheT0TrafficTogetherAsApdus) {
    struct Move {
        bool to_card;
        std::uint8_t kind;
        Bytes bytes;
    };
    const Bytes reset = {1};
    struct Case {
        const char* name;
        std::vector<Move> moves;
        std::vector<Bytes> apdus;
    };
    const Case cases[] = {
        {"reset, PPS, SELECT with its data",
         {{true, 3, reset}, {false, 1, {0x3B, 0x10, 0x95}}, {true, 1, {0xFF, 0x10, 0x95, 0x7A}},
          {false, 1, {0xFF, 0x10, 0x95, 0x7A}}, {true, 1, {0xA0, 0xA4, 0x00, 0x00, 0x02}}, {false, 1, {0xA4}},
          {true, 1, {0x3F, 0x00}}, {false, 1, {0x9F, 0x17}}},
         {{0xA0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x9F, 0x17}}},
        {"NULL bytes, the response in two blocks, SW1 and SW2 apart",
         {{true, 1, {0xA0, 0xB0, 0x00, 0x00, 0x03}}, {false, 1, {0x60, 0x60, 0xB0, 0x01}},
          {false, 1, {0x02, 0x03, 0x90}}, {false, 1, {0x00}}},
         {{0xA0, 0xB0, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x90, 0x00}}},
        {"a byte at a time on the complement, the rest on INS + 1",
         {{true, 1, {0xA0, 0xD6, 0x00, 0x00, 0x04}}, {false, 1, {0x29}}, {true, 1, {0x01}}, {false, 1, {0x29}},
          {true, 1, {0x02}}, {false, 1, {0xD7}}, {true, 1, {0x03, 0x04}}, {false, 1, {0x90, 0x00}}},
         {{0xA0, 0xD6, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x90, 0x00}}},
        {"P3 0: 256 bytes",
         {{true, 1, {0xA0, 0xB0, 0x00, 0x00, 0x00}}, {false, 1, [] {
              Bytes b = {0xB0};
              b.insert(b.end(), 256, 0x5A);
              b.insert(b.end(), {0x90, 0x00});
              return b;
          }()}},
         {[] {
             Bytes b = {0xA0, 0xB0, 0x00, 0x00, 0x00};
             b.insert(b.end(), 256, 0x5A);
             b.insert(b.end(), {0x90, 0x00});
             return b;
         }()}},
        {"status words in place of the procedure byte",
         {{true, 1, {0xA0, 0xA4, 0x00, 0x00, 0x02}}, {false, 1, {0x94, 0x04}}},
         {{0xA0, 0xA4, 0x00, 0x00, 0x02, 0x94, 0x04}}},
        {"no procedure byte: given up, the next command whole",
         {{true, 1, {0xA0, 0xA4, 0x00, 0x00, 0x02}}, {false, 1, {0x55, 0x90, 0x00}},
          {true, 1, {0xA0, 0xF2, 0x00, 0x00, 0x01}}, {false, 1, {0xF2, 0x07, 0x90, 0x00}}},
         {{0xA0, 0xF2, 0x00, 0x00, 0x01, 0x07, 0x90, 0x00}}},
        {"a reset in the middle of a command",
         {{true, 1, {0xA0, 0xB0, 0x00, 0x00, 0x02}}, {false, 1, {0xB0, 0x01}}, {true, 3, reset},
          {false, 1, {0x3B, 0x00, 0x90, 0x00}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_apdu::Assembler a;
        for (const Move& m : c.moves) {
            if (m.to_card) {
                a.to_card(m.kind, m.bytes.data(), m.bytes.size());
            } else {
                a.to_phone(m.bytes.data(), m.bytes.size());
            }
        }
        EXPECT_EQ(a.take(), c.apdus);
        EXPECT_TRUE(a.take().empty());
    }
}

// ---- Secrets ----

// Every SIM trace and data trace on: a VERIFY CHV (a wrong code and the
// right one), UNBLOCK CHV with its new code, RUN GSM ALGORITHM with its
// answer, EF Kc written and read leave no code and no Kc in any record; the
// headers and the SRES are traced.
const Bytes kRand = Bytes(16, 0x5A);
const Bytes kKc = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
const Bytes kSres = {0x11, 0x22, 0x33, 0x44};

Bytes Ascii(const char* digits) { return Bytes(digits, digits + std::strlen(digits)); }

bool Holds(const Bytes& data, const Bytes& secret) {
    return std::search(data.begin(), data.end(), secret.begin(), secret.end()) != data.end();
}

void Secrets() {
    mon_capture_begin();
    for (std::uint16_t component = 0x1F; component <= 0x28; ++component)
        mon_capture_component(component, true, true);
    ASSERT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_verify_chv("9753", 1), SIM_ANS_ACCESS);
    EXPECT_EQ(sim_cmd_verify_chv("2468", 1), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_unblock_chv("86427531", "1357", 1), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_run_gsm_algorithm(kRand.data()), SIM_ANS_OK);
    void* answer = nullptr;
    ASSERT_EQ(sim_cmd_get_response(&answer), SIM_ANS_GSM_ALGORITHM);
    const auto* gsm = static_cast<const sim_l2_answer_gsm*>(answer);
    EXPECT_EQ(Bytes(gsm->sres, gsm->sres + 4), kSres);
    EXPECT_EQ(Bytes(gsm->kc, gsm->kc + 8), kKc);
    os_block_dealloc(answer);
    Bytes ef = kKc;
    ef.push_back(0x01);
    EXPECT_EQ(sim_cmd_select_ef(SIM_EF_KC), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_update_binary(0, 9, ef.data()), SIM_ANS_OK);
    EXPECT_EQ(Read(9), ef);
    const std::vector<MonCaptured> traces = mon_capture_take();
    mon_capture_end();
    EXPECT_FALSE(traces.empty());
    bool verify_header = false, sres = false;
    for (const MonCaptured& t : traces) {
        SCOPED_TRACE(testing::Message() << std::hex << t.id);
        for (const char* code : {"9753", "2468", "86427531", "1357"}) EXPECT_FALSE(Holds(t.data, Ascii(code))) << code;
        for (std::size_t i = 0; i + 3 <= kKc.size(); ++i)
            EXPECT_FALSE(Holds(t.data, Bytes(kKc.begin() + i, kKc.begin() + i + 3)));
        if (t.data == Bytes{0xA0, SIM_INS_VERIFY_CHV, 0x00, 0x01, 0x08}) verify_header = true;
        if (Holds(t.data, kSres)) sres = true;
    }
    EXPECT_TRUE(verify_header);
    EXPECT_TRUE(sres);
}

TEST(SimCardOnTheKernel, NoCodeOrKeyInAnyTraceOfTheSimLayer) {
    simcard::Card card = simcard::test_card();
    card.chv1_enabled = true;
    card.chv1 = "2468";
    card.unblock_chv1 = "86427531";
    // RAND XOR key: SRES 11 22 33 44, Kc C1 to C8.
    card.key.clear();
    for (std::size_t i = 0; i < 12; ++i)
        card.key.push_back(static_cast<std::uint8_t>(kRand[i] ^ (i < 4 ? kSres[i] : kKc[i - 4])));
    simcard::Phone phone(card);
    phone.upper(Secrets);
    EXPECT_EQ(phone.run(), 0);
}

}  // namespace

}  // namespace sim_card_phone_test
