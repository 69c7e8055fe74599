// The SIM card server whole on a kernel of the test's own with the simulated
// card (sim_card_phone.h): the real link layer entry in SIM_L2_TASK, the upper
// layer's loop in SIM_UPL_TASK, and in SIM_SERVER_TASK the SIM server with its
// services, installed as the phone installs them. A client task
// (sim_card_client.h) sends resource 9 requests through the communication
// manager, subscribes to the server's indications and plays terminal control.
// Each scenario is a process of its own on a fresh data folder with a card the
// test writes; every wait is bounded (a minute at most).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "mon_trace_capture.h"
#include "os.h"
#include "os_mem.h"
#include "sim_apdu_capture.h"
#include "sim_cache.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "upl_task.h"

namespace sim_server_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};

// A code request: the first code at 4, the second at 13, each in a field of
// 9 bytes.
Bytes Code(std::uint8_t tid, std::uint8_t id, const char* first, const char* second = nullptr) {
    Bytes b = {tid, id, 0x01, 0};
    for (const char* code : {first, second}) {
        if (!code) continue;
        Bytes field(9, 0);
        std::memcpy(field.data(), code, std::strlen(code));
        b.insert(b.end(), field.begin(), field.end());
    }
    return b;
}

// The fixture's card (the emulator's test card), its CHV1 enabled or not.
simcard::Card TestCard(bool chv1) {
    simcard::Card c = simcard::test_card();
    c.chv1_enabled = chv1;
    return c;
}

// ---- A card whose CHV1 is enabled ----

void PinScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    // The card asks for its PIN: the server leaves the start-up state.
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x27, 3, 1}));
    {
        // The first event (the start-up's report that the PIN is required)
        // went out as its status indication in the start-up state, then the
        // first event's two: the preferred languages (EF LP read whole: 4,
        // 01 FF FF FF) and the emergency call codes (EF ECC: 112 and 911);
        // then the state change, the first.
        SCOPED_TRACE(::testing::PrintToString(g_inds));
        ASSERT_EQ(g_inds.size(), 4u);
        EXPECT_EQ(g_inds[0], (Bytes{0, 0xEF, 0x01, 0x02, 1, 1}));
        const Bytes& lp = g_inds[1];
        ASSERT_EQ(lp.size(), 13u);
        EXPECT_EQ(Bytes(lp.begin(), lp.begin() + 6), (Bytes{0, 0xEF, 0x46, 0x01, 1, 1}));
        EXPECT_EQ(Bytes(lp.begin() + 8, lp.end()), (Bytes{4, 0x01, 0xFF, 0xFF, 0xFF}));
        const Bytes& ecc = g_inds[2];
        ASSERT_EQ(ecc.size(), 48u);
        EXPECT_EQ(Bytes(ecc.begin(), ecc.begin() + 6), (Bytes{0, 0xEF, 0x47, 0x01, 1, 1}));
        Bytes codes(40, 0);
        std::memcpy(&codes[0], "112", 3);
        std::memcpy(&codes[8], "911", 3);
        EXPECT_EQ(Bytes(ecc.begin() + 8, ecc.end()), codes);
    }
    // The card's data wait for the PIN; so does the code state query, which
    // is not among the requests served in every state.
    EXPECT_EQ(Ask({1, 0x1D, 0x2D}), (Bytes{1, 0x1E, 0x2D, 0xFB, 3, 1}));
    EXPECT_EQ(Ask({1, 0x09, 0x01}), (Bytes{1, 0x0A, 0x01, 0xFB, 3, 1}));
    // Wrong PINs: each costs an attempt, the third blocks the PIN.
    sim_card_status status{};
    EXPECT_EQ(Ask(Code(2, 0x01, "4321")), (Bytes{2, 0x02, 0x01, 0x0D}));
    sim_l2_card_status_get(&status);
    EXPECT_EQ(status.attempts[0], 2);
    sim_cache_card_status_get(&status);  // the server's copy
    EXPECT_EQ(status.attempts[0], 2);
    EXPECT_STREQ(upl_session().chv1, "");  // nothing remembered of a refused code
    EXPECT_EQ(Ask(Code(3, 0x01, "0000")), (Bytes{3, 0x02, 0x01, 0x0D}));
    sim_l2_card_status_get(&status);
    EXPECT_EQ(status.attempts[0], 1);
    EXPECT_EQ(Ask(Code(4, 0x01, "9999")), (Bytes{4, 0x02, 0x01, 0x04}));
    EXPECT_TRUE(AwaitInd({0, 0xEF, 5, 0x27, 7, 1}));
    EXPECT_EQ(sim_srv_status_byte_get(), 7);
    EXPECT_EQ(Ask({4, 0x09, 0x01}), (Bytes{4, 0x0A, 0x01, 0xFC, 7, 1}));
    // The unblocking key with a new PIN.
    EXPECT_EQ(Ask(Code(5, 0x07, "12345678", "2580")), (Bytes{5, 0x08, 0x01, 0x01}));
    EXPECT_TRUE(AwaitInd({0, 0xEF, 5, 0x27, 8, 1}));
    EXPECT_EQ(sim_srv_status_byte_get(), 8);
    // The new PIN is the one a restart presents again.
    EXPECT_STREQ(upl_session().chv1, "2580");
    // The card is ready: its identity reported, the IMSI served.
    EXPECT_TRUE(AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
    Bytes imsi = {6, 0x1E, 0x2D, 0x01};
    imsi.insert(imsi.end(), kImsi.begin(), kImsi.end());
    EXPECT_EQ(Ask({6, 0x1D, 0x2D}), imsi);
    EXPECT_EQ(Ask({6, 0x09, 0x01}), (Bytes{6, 0x0A, 0x01, 0x21}));
    // The new PIN is the card's.
    EXPECT_EQ(Ask(Code(7, 0x01, "2580")), (Bytes{7, 0x02, 0x01, 0x01}));
}

TEST(SimServerWithTheCard, PinVerificationBlockingAndUnblocking) {
    simcard::Phone phone(TestCard(true));
    Prepare(phone, PinScript);
    EXPECT_EQ(phone.run(), 0);
}

// ---- A card without PIN, and the same card again ----

std::uint8_t g_expected_identity = 0;

void PinlessScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x27, 8, 1}));
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, g_expected_identity, 8, 1}));
    EXPECT_EQ(sim_srv_card_identity_get(), g_expected_identity);
    EXPECT_EQ(Ask({1, 0x3B, 0xFA}), (Bytes{1, 0x3C, 0xFA, g_expected_identity}));
    // The state change to 8 was the only one.
    for (const Bytes& ind : g_inds)
        if (ind.size() == 6 && ind[2] == 5 && ind[3] == 0x27) EXPECT_EQ(ind[4], 8);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_DISABLED);
    EXPECT_EQ(Ask({2, 0x09, 0x01}), (Bytes{2, 0x0A, 0x01, 0x0E}));
}

TEST(SimServerWithTheCard, APinlessCardIsReadyAndKnownAgainAtTheNextStart) {
    simcard::Phone phone(TestCard(false));
    phone.permanent_memory(true);
    Prepare(phone, PinlessScript);
    g_expected_identity = 0x2B;  // another card than the last (none)
    ASSERT_EQ(phone.run(), 0);
    g_expected_identity = 0x2A;  // the same card
    EXPECT_EQ(phone.run(), 0);
}

// ---- The start-up's card commands, decoded by tshark ----

void ReadyScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
}

// One command APDU as tshark decodes it: instruction, file, status word and
// data ("*": the data are not compared).
struct Apdu {
    const char* ins;
    const char* file;
    const char* sw;
    const char* data;
    const char* step;
};

const char* const kSelect = "0xa4";
const char* const kStatus = "0xf2";
const char* const kRead = "0xb0";
const char* const kReadRecord = "0xb2";
const char* const kGetResponse = "0xc0";
const char* const kDf = "0x9f17";   // a DF selected: 23 bytes of response
const char* const kEf = "0x9f0f";   // an EF selected: 15 bytes of response
const char* const kOk = "0x9000";
const char* const kNotFound = "0x9404";

// The card start-up of a PIN-less phase 2+ card with the fixture's files,
// up to the card's report that it is initialised; what comes later (the
// jobs of an idle upper layer) is not compared.
const Apdu kStartUp[] = {
    // The start-up: DF GSM with the card's voltage class.
    {kSelect, "0x7f20", kDf, "", "DF GSM for the voltage"},
    {kStatus, "", kOk, "", "the voltage class"},
    // The MF and the ICCID (its length from the table, no GET RESPONSE).
    {kSelect, "0x3f00", kDf, "", "MF"},
    {kSelect, "0x2fe2", kEf, "", "ICCID"},
    {kRead, "", kOk, "981010103254769810f0", "ICCID"},
    // DF GSM and the emergency call codes (length by GET RESPONSE).
    {kSelect, "0x7f20", kDf, "", "DF GSM"},
    {kSelect, "0x6fb7", kEf, "", "ECC"},
    {kGetResponse, "", kOk, "*", "ECC size"},
    {kRead, "", kOk, "11f2ff19f1ffffffffffffffffffff", "ECC"},
    // The CHV states (DF GSM is current).
    {kStatus, "", kOk, "", "CHV status"},
    // The language preference, read whole (4 bytes).
    {kSelect, "0x6f05", kEf, "", "LP"},
    {kGetResponse, "", kOk, "*", "LP size"},
    {kRead, "", kOk, "01ffffff", "LP"},
    // The proprietary DF: not on this card.
    {kSelect, "0x7f40", kNotFound, "", "DF 7F40"},
    // CHV1 disabled: the service data, from DF GSM (through the MF, the
    // failed selection having left no current DF).
    {kSelect, "0x3f00", kDf, "", "MF"},
    {kSelect, "0x7f20", kDf, "", "DF GSM"},
    {kSelect, "0x6fae", kEf, "", "phase"},
    {kRead, "", kOk, "03", "phase"},
    // Phase 2+: TERMINAL PROFILE. The card takes no profile (it answers
    // 90 00 to the header), so the dissector reads the status word as the
    // profile's first bytes.
    {"0x10", "", "", "", "TERMINAL PROFILE"},
    {kSelect, "0x6f38", kEf, "", "SST"},
    {kGetResponse, "", kOk, "*", "SST size"},
    {kRead, "", kOk, "ff33c30f0000000000000000", "SST"},
    // The IMSI and LOCI check: LOCI's file status.
    {kSelect, "0x6f7e", kEf, "", "LOCI status"},
    {kGetResponse, "", kOk, "*", "LOCI status"},
    {kSelect, "0x6fad", kEf, "", "AD"},
    {kGetResponse, "", kOk, "*", "AD size"},
    {kRead, "", kOk, "000000", "AD"},
    {kSelect, "0x6f07", kEf, "", "IMSI"},
    {kRead, "", kOk, "080910101032547698", "IMSI"},
    {kSelect, "0x6f78", kEf, "", "ACC"},
    {kRead, "", kOk, "0001", "ACC"},
    // No service 17: no service provider name.
    {kSelect, "0x6f14", kNotFound, "", "operator name string"},
    {kSelect, "0x6fc6", kNotFound, "", "OPL"},
    // Service 9: the own number's records.
    {kSelect, "0x7f10", kDf, "", "DF TELECOM"},
    {kSelect, "0x6f40", kEf, "", "MSISDN"},
    {kGetResponse, "", kOk, "*", "MSISDN size"},
    // Job 1, the mandatory files (service 7: the PLMN selector; no GPRS
    // service: the GPRS files come from permanent memory).
    {kSelect, "0x7f20", kDf, "", "DF GSM"},
    {kSelect, "0x6f74", kEf, "", "BCCH"},
    {kRead, "", kOk, "00000000000000000000000000000000", "BCCH"},
    {kSelect, "0x6f7e", kEf, "", "LOCI"},
    {kRead, "", kOk, "ffffffff00f110fffeff01", "LOCI"},
    {kSelect, "0x6f30", kEf, "", "PLMNsel"},
    {kGetResponse, "", kOk, "*", "PLMNsel size"},
    {kRead, "", kOk, "ffffffffffffffffffffffffffffffffffffffffffffffff", "PLMNsel"},
    {kSelect, "0x6f20", kEf, "", "Kc"},
    {kRead, "", kOk, "ffffffffffffffff07", "Kc"},
    {kSelect, "0x6f7b", kEf, "", "FPLMN"},
    {kRead, "", kOk, "ffffffffffffffffffffffff", "FPLMN"},
    // Job 2, service 4: the short message store's record count.
    {kSelect, "0x7f10", kDf, "", "DF TELECOM"},
    {kSelect, "0x6f3c", kEf, "", "SMS"},
    {kGetResponse, "", kOk, "*", "SMS size"},
    // Job 3, the card's files, from DF GSM. Service 5: the update
    // conditions of the call meters.
    {kSelect, "0x7f20", kDf, "", "DF GSM"},
    {kSelect, "0x6f39", kEf, "", "ACM access"},
    {kGetResponse, "", kOk, "*", "ACM access"},
    {kSelect, "0x6f37", kEf, "", "ACMmax access"},
    {kGetResponse, "", kOk, "*", "ACMmax access"},
    {kSelect, "0x6f41", kEf, "", "PUCT access"},
    {kGetResponse, "", kOk, "*", "PUCT access"},
    // The PCN handset information (no CSP, no mailbox numbers), then the
    // call forwarding and voice message waiting flags.
    {kSelect, "0x6f16", kEf, "", "CPHS information"},
    {kGetResponse, "", kOk, "*", "CPHS information size"},
    {kRead, "", kOk, "020000", "CPHS information"},
    {kSelect, "0x6f13", kEf, "", "call forwarding flags"},
    {kRead, "", kOk, "05", "call forwarding flags"},
    {kSelect, "0x6f11", kEf, "", "voice message waiting flags"},
    {kGetResponse, "", kOk, "*", "voice message waiting size"},
    {kRead, "", kOk, "0505", "voice message waiting flags"},
    // Service 5: ACM (the current record), ACMmax, PUCT.
    {kSelect, "0x6f39", kEf, "", "ACM"},
    {kReadRecord, "", kOk, "000000", "ACM"},
    {kSelect, "0x6f37", kEf, "", "ACMmax"},
    {kRead, "", kOk, "000000", "ACMmax"},
    {kSelect, "0x6f41", kEf, "", "PUCT"},
    {kRead, "", kOk, "ffffffffff", "PUCT"},
    // The HPLMN search period; service 14: CBMI; CBMID.
    {kSelect, "0x6f31", kEf, "", "HPLMN search period"},
    {kRead, "", kOk, "0a", "HPLMN search period"},
    {kSelect, "0x6f45", kEf, "", "CBMI"},
    {kGetResponse, "", kOk, "*", "CBMI size"},
    {kRead, "", kOk, "ffffffffffffffffffff", "CBMI"},
    {kSelect, "0x6f48", kEf, "", "CBMID"},
    {kGetResponse, "", kOk, "*", "CBMID size"},
    {kRead, "", kOk, "ffffffffffffffffffff", "CBMID"},
    // Service 4: the short message status; service 12: the short message
    // parameters' records.
    {kSelect, "0x7f10", kDf, "", "DF TELECOM"},
    {kSelect, "0x6f43", kEf, "", "SMSS"},
    {kRead, "", kOk, "ffff", "SMSS"},
    {kSelect, "0x6f42", kEf, "", "SMSP"},
    {kGetResponse, "", kOk, "*", "SMSP size"},
};

TEST(SimServerWithTheCard, TheStartUpsCommandsDecodeAsTheirInstructionsAndFiles) {
    if (!sim_apdu::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    simcard::Phone phone(TestCard(false));
    phone.capture(true);
    Prepare(phone, ReadyScript);
    ASSERT_EQ(phone.run(), 0);
    const auto rows = sim_apdu::tshark_fields(phone.capture_file(), {"frame.protocols", "gsm_sim.apdu.ins",
                                                                     "gsm_sim.file_id", "gsm_sim.apdu.sw",
                                                                     "gsm_sim.apdu.data"});
    ASSERT_TRUE(rows.has_value());
    ASSERT_GE(rows->size(), std::size(kStartUp));
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const std::vector<std::string>& r = (*rows)[i];
        EXPECT_EQ(r[0], "raw:ip:udp:gsmtap:gsm_sim") << i;
        if (i >= std::size(kStartUp)) continue;
        const Apdu& e = kStartUp[i];
        SCOPED_TRACE(testing::Message() << "APDU " << i << ": " << e.step);
        EXPECT_EQ(r[1], e.ins);
        EXPECT_EQ(r[2], e.file);
        EXPECT_EQ(r[3], e.sw);
        if (std::strcmp(e.data, "*") != 0) EXPECT_EQ(r[4], e.data);
    }
}

// ---- A location area into EF LOCI ----

// The network side's location update: the update status "updated" and a
// new location area (MCC 001, MNC 01, LAC 1234) through the cache's setters.
const Bytes kLai = {0x00, 0xF1, 0x10, 0x12, 0x34};
// EF LOCI as the card keeps it afterwards: TMSI and TMSI time untouched,
// the new location area and update status.
const char* const kLociText = "FFFFFFFF00F1101234FF00";
std::atomic<bool> g_location_written{false};

// The write-back's two UPDATE BINARY commands to EF LOCI, as the card
// answered them: the location area at offset 4, then the update status at
// offset 10.
const Bytes kLaiUpdate = {0xA0, 0xD6, 0x00, 0x04, 0x05, 0x00, 0xF1, 0x10, 0x12, 0x34, 0x90, 0x00};
const Bytes kLusUpdate = {0xA0, 0xD6, 0x00, 0x0A, 0x01, 0x00, 0x90, 0x00};

// Waits (bounded, a minute) until the card has answered the write-back's
// updates of EF LOCI. The cache's change marks go before the updates are
// sent (a change meanwhile asks for a write-back of its own), so only the
// card's answers tell that the card holds the location area.
bool LocationWritten() {
    for (int i = 0; i < 6000; ++i) {
        if (sim_apdu::capture_holds(kLaiUpdate) && sim_apdu::capture_holds(kLusUpdate)) return true;
        Pause(2);
    }
    return false;
}

void LocationScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
    sim_cache_lus_set(0);
    sim_cache_lai_set(kLai.data());
    ASSERT_TRUE(LocationWritten());
    g_location_written.store(true);
    // The PC side saves the card and ends the run.
    Serve();
}

// Function key 8: the card simulator writes its files into the folder.
void SaveCard() { SaveCardWhen(g_location_written); }

// The next start reads the location area back from the card.
void LocationReadScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x2A, 8, 1}));
    Bytes lai(5);
    EXPECT_EQ(sim_cache_lai_get(lai.data()), 1);
    EXPECT_EQ(lai, kLai);
    std::uint8_t lus = 0xFF;
    EXPECT_EQ(sim_cache_lus_get(&lus), 1);
    EXPECT_EQ(lus, 0);
}

TEST(SimServerWithTheCard, ALocationAreaSetInTheCacheReachesEfLoci) {
    simcard::Phone phone(TestCard(false));
    phone.permanent_memory(true);
    // The capture shows when the card has answered the updates.
    phone.capture(true);
    Prepare(phone, LocationScript);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    EXPECT_NE(phone.card_data().find(kLociText), std::string::npos) << phone.card_data();
    SetScript(LocationReadScript);
    phone.pc(nullptr);
    EXPECT_EQ(phone.run(), 0);
}

// ---- No code and no key in the traces ----

const Bytes kRand = Bytes(16, 0x5A);
const Bytes kKc = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
const Bytes kSres = {0x11, 0x22, 0x33, 0x44};
const char* const kSecretCodes[] = {"2468", "9753", "3917", "5371", "86427531", "1357", "7531"};

Bytes Ascii(const char* digits) { return Bytes(digits, digits + std::strlen(digits)); }

bool Holds(const Bytes& data, const Bytes& secret) {
    return std::search(data.begin(), data.end(), secret.begin(), secret.end()) != data.end();
}

std::vector<MonCaptured> g_traces;

// The phone's memory blocks from host memory that remembers each block's
// size and, at its release, whether it still held one of the codes. Blocks
// start cleared, so that only what was written into a block while it lived
// counts. What the card simulator frees (its host task the messages it
// was sent, its phone-side task the answers it delivered) is the card's side
// of the contacts, which keeps the codes anyway.
std::mutex g_heap_lock;
std::map<void*, std::size_t> g_sizes;
std::vector<std::string> g_leaks;
void* HeapAlloc(std::size_t bytes) {
    const std::size_t size = (bytes + 15) & ~static_cast<std::size_t>(15);
    void* p = std::aligned_alloc(16, size ? size : 16);
    if (!p) return nullptr;
    std::memset(p, 0, size);
    std::lock_guard<std::mutex> l(g_heap_lock);
    g_sizes[p] = bytes;
    return p;
}
void HeapFree(void* p) {
    if (!p) return;
    {
        std::lock_guard<std::mutex> l(g_heap_lock);
        const auto it = g_sizes.find(p);
        const bool phone = os_caller_is_running_task() && os_current_task_get() != SIMULATION_SIM_SIMULATOR_TASK;
        if (it != g_sizes.end() && phone) {
            const std::string bytes(static_cast<const char*>(p), it->second);
            for (const char* code : kSecretCodes)
                if (bytes.find(code) != std::string::npos) {
                    g_leaks.push_back(code + std::string(" in a freed block of ") + std::to_string(it->second) +
                                      " bytes: " + ::testing::PrintToString(Bytes(bytes.begin(), bytes.end())));
                }
        }
        if (it != g_sizes.end()) g_sizes.erase(it);
    }
    std::free(p);
}
const os_mem_host_heap kHeap = {HeapAlloc, HeapFree};
void CountingHeap() { os_mem_host_heap_set(&kHeap); }

void SecretsScript() {
    mon_capture_begin();
    for (std::uint16_t component = 0x1F; component <= 0x28; ++component)
        mon_capture_component(component, true, true);
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitInd({0, 0xEF, 5, 0x27, 3, 1}));
    // Three wrong PINs, the unblocking key with a new PIN, a change.
    EXPECT_EQ(Ask(Code(1, 0x01, "9753")), (Bytes{1, 0x02, 0x01, 0x0D}));
    EXPECT_EQ(Ask(Code(2, 0x01, "3917")), (Bytes{2, 0x02, 0x01, 0x0D}));
    EXPECT_EQ(Ask(Code(3, 0x01, "5371")), (Bytes{3, 0x02, 0x01, 0x04}));
    EXPECT_EQ(Ask(Code(4, 0x07, "86427531", "1357")), (Bytes{4, 0x08, 0x01, 0x01}));
    EXPECT_TRUE(AwaitInd({0, 0xEF, 5, 0x2B, 8, 1}));
    EXPECT_EQ(Ask(Code(5, 0x03, "1357", "7531")), (Bytes{5, 0x04, 0x01, 0x01}));
    // The network's challenge through the server: RUN GSM ALGORITHM, the
    // signed response back, the key kept by the upper layer.
    Bytes auth = {6, 0x64, 0x62, 0};
    auth.insert(auth.end(), kRand.begin(), kRand.end());
    Bytes answer = {6, 0x65, 0x62, 0x01};
    answer.insert(answer.end(), kSres.begin(), kSres.end());
    EXPECT_EQ(Ask(auth), answer);
    Bytes kc(8);
    EXPECT_EQ(sim_cache_kc_get(kc.data()), 1);
    EXPECT_EQ(kc, kKc);
    // The network gives the key its sequence number: the changed data
    // written back to the card, EF Kc among them.
    sim_cache_cksn_set(2);
    EXPECT_EQ(Ask({7, 0xC2, 0xFA, 3}), (Bytes{7, 0xC3, 0xFA, 0x01}));
    g_traces = mon_capture_take();
    mon_capture_end();
    ASSERT_FALSE(g_traces.empty());
    bool verify_header = false, sres = false, code_request = false, kc_written = false, auth_traced = false, kc_read = false;
    for (const MonCaptured& t : g_traces) {
        SCOPED_TRACE(testing::Message() << std::hex << "trace " << t.id << " " << testing::PrintToString(t.data));
        for (const char* code : kSecretCodes) EXPECT_FALSE(Holds(t.data, Ascii(code))) << code;
        for (std::size_t i = 0; i + 3 <= kKc.size(); ++i)
            EXPECT_FALSE(Holds(t.data, Bytes(kKc.begin() + i, kKc.begin() + i + 3)));
        if (t.data == Bytes{0xA0, 0x20, 0x00, 0x01, 0x08}) verify_header = true;
        if (Holds(t.data, kSres)) sres = true;
        if (t.id == 0x240000 && t.data == Bytes{1, 0x01, 0x01, 0}) code_request = true;
        if (t.data == Bytes{0xA0, 0xD6, 0x00, 0x00, 0x09}) kc_written = true;
        if (t.id == 0x230004) auth_traced = true;
        if (t.id == 0x270007) kc_read = true;
    }
    // What is traced of them: the VERIFY header, the signed response, the
    // code request's first four bytes, the header of the UPDATE BINARY of
    // EF Kc; the authentication answer's trace and the key getter's went
    // out too.
    EXPECT_TRUE(verify_header);
    EXPECT_TRUE(sres);
    EXPECT_TRUE(code_request);
    EXPECT_TRUE(kc_written);
    EXPECT_TRUE(auth_traced);
    EXPECT_TRUE(kc_read);
    std::lock_guard<std::mutex> l(g_heap_lock);
    EXPECT_TRUE(g_leaks.empty()) << ::testing::PrintToString(g_leaks);
}

TEST(SimServerWithTheCard, NoCodeOrKeyInAnyTraceOfTheSimCardServer) {
    simcard::Card card = TestCard(true);
    card.chv1 = "2468";
    card.unblock_chv1 = "86427531";
    // RAND XOR key: SRES 11 22 33 44, Kc C1 to C8.
    card.key.clear();
    for (std::size_t i = 0; i < 12; ++i)
        card.key.push_back(static_cast<std::uint8_t>(kRand[i] ^ (i < 4 ? kSres[i] : kKc[i - 4])));
    simcard::Phone phone(card);
    Prepare(phone, SecretsScript);
    phone.before_start(CountingHeap);
    EXPECT_EQ(phone.run(), 0);
}

}  // namespace

}  // namespace sim_server_card_test
