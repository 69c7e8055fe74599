// The card reader delegate against the real card reader server of this
// system, and the random seed keeper over the phone's permanent memory,
// both in a running task. The reader's card indications, which this system
// never sends, and answers it does not give are handed to the delegate as
// messages of the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wim_card_double.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "wim_access.h"
#include "wim_card_phone.h"
#include "wim_pemba.h"
#include "wim_seed.h"
#include "wim_simdeleg.h"

namespace wim_card_task_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A report the client heard: event, argument 2, argument 3 (a code), and the
// response bytes of a 0x6222 with data.
struct Heard {
    std::uint16_t id;
    OocWord a2;
    OocWord code;
    Bytes data;
    bool operator==(const Heard& o) const { return id == o.id && a2 == o.a2 && code == o.code && data == o.data; }
};

std::vector<Heard> g_heard;
void* g_deleg = nullptr;
int g_sendOnAnswer = 0;  // APDUs the client sends from within an answer

std::uint8_t* Apdu(const Bytes& bytes) {
    auto* b = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

void SendApdu(std::uint8_t slot, const Bytes& bytes = {0x00, 0xA4, 0x04, 0x00}) {
    ooc_send(g_deleg, WIM_SIM_DELEG_SEND, 0, static_cast<OocWord>(slot) << 16 | bytes.size(), ooc_ptr(Apdu(bytes)));
}

OocWord Record(void*, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    Heard h{id, a2, 0, {}};
    if (id == WIM_SIM_DELEG_DATA && (a2 & 0xFFFF) != 0) {
        auto* p = reinterpret_cast<std::uint8_t*>(a3);
        h.data.assign(p, p + (a2 & 0xFFFF));
        wim_pemba_free(p);
    } else {
        h.code = a3;
    }
    g_heard.push_back(h);
    if (id == WIM_SIM_DELEG_DATA && g_sendOnAnswer > 0) {
        --g_sendOnAnswer;
        SendApdu(7);
    }
    if (id == WIM_SIM_DELEG_CLOSED) g_deleg = nullptr;
    return 0;
}

const OocEvent kClientEvents[] = {{WIM_SIM_DELEG_CLOSED, Record}, {WIM_SIM_DELEG_CHANNEL, Record},
                                  {WIM_SIM_DELEG_DATA, Record},   {WIM_SIM_DELEG_LOST, Record},
                                  {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &Object_Class, kClientEvents, 4, sizeof(OocObject), "CardClient"};
OocObject g_client{&kClientClass};

// A message of the card reader handed to the delegate.
void FromReader(std::uint16_t key, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    ooc_send(g_deleg, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
}
void CardUsable() { FromReader(WIM_CARDREAD_USABLE_KEY, {0, 0xED, 5, 11}); }

std::uint8_t State() { return wim_sim_deleg_state(g_deleg); }

Heard Lost() { return {WIM_SIM_DELEG_LOST, 0, 0, {}}; }
Heard Channel(OocWord r) { return {WIM_SIM_DELEG_CHANNEL, r, 0, {}}; }
Heard Code(std::uint8_t slot, OocWord code) { return {WIM_SIM_DELEG_DATA, OocWord{slot} << 16, code, {}}; }
Heard Closed() { return {WIM_SIM_DELEG_CLOSED, 0, 0, {}}; }

std::uint32_t g_blocks = 0;

void Start() {
    wimi_card_double_reset();
    g_heard.clear();
    g_sendOnAnswer = 0;
    g_blocks = wcp::live_blocks();
    g_deleg = wim_sim_deleg_create(&g_client, 0);
    ASSERT_NE(g_deleg, nullptr);
    EXPECT_STREQ(ooc_class_of(g_deleg)->name, "WIMSimDeleg");
    EXPECT_EQ(State(), WIM_SIM_NEW);
}

// Closes (in a state that closes at once) and checks that nothing is left.
void End() {
    g_heard.clear();
    ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Closed()}));
    EXPECT_EQ(g_deleg, nullptr);
    EXPECT_EQ(wcp::live_blocks(), g_blocks) << "phone memory blocks left";
}

// The reader of this system answers the open with 0x42: the channel is lost,
// the delegate rests in state 1 and answers every APDU with code 3.
void RefusedOpen() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    EXPECT_EQ(State(), WIM_SIM_OPENING);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost()}));
    EXPECT_EQ(State(), WIM_SIM_NO_CARD);
    g_heard.clear();
    SendApdu(2);
    SendApdu(3);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Code(2, 3), Code(3, 3)}));
    EXPECT_EQ(State(), WIM_SIM_NO_CARD);
    End();
}
TEST(WimSimDeleg, TheRefusedOpenLeavesStateOneAndEveryApduGetsCodeThree) { EXPECT_EQ(wcp::run(RefusedOpen), 0); }

// Opened by the card's indication: an APDU goes to the reader, whose answer
// (0x41) comes back as code 1. A second APDU while one is out is answered at
// once with code 1; the first is answered afterwards.
void ApdusInTurn() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    wcp::settle();
    CardUsable();
    EXPECT_EQ(State(), WIM_SIM_OPEN);
    SendApdu(1);
    EXPECT_EQ(State(), WIM_SIM_APDU_SENT);
    SendApdu(2);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost(), Channel(4), Code(2, 1), Code(1, 1)}));
    EXPECT_EQ(State(), WIM_SIM_OPEN);

    // An APDU sent from within the handling of an answer waits its turn and
    // goes out once that answer is delivered.
    g_heard.clear();
    g_sendOnAnswer = 1;
    SendApdu(5);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Code(5, 1), Code(7, 1)}));

    // A response with data reaches the client as a buffer of its own; the
    // reader's own answer then comes in state 5 and is dropped.
    g_heard.clear();
    SendApdu(4);
    FromReader(WIM_CARDREAD_ANSWER_KEY, {4, 0xBF, 0x4F, 0x3D, 0, 2, 0x90, 0x00});
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{WIM_SIM_DELEG_DATA, 4 << 16 | 2, 0, {0x90, 0x00}}}));
    EXPECT_EQ(State(), WIM_SIM_OPEN);

    // A success answer announcing more response bytes than it carries is
    // delivered as a failure (code 2), never read beyond the message.
    g_heard.clear();
    SendApdu(6);
    FromReader(WIM_CARDREAD_ANSWER_KEY, {6, 0xBF, 0x4F, 0x3D, 0, 9, 0x90});
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Code(6, 2)}));
    End();
}
TEST(WimSimDeleg, ApdusAreSequentialAndASecondOneIsRefusedWithCodeOne) { EXPECT_EQ(wcp::run(ApdusInTurn), 0); }

// Indications: 0x4CEF with byte 3 = 11 is no card-gone indication; one with
// 4 is. Messages of other keys and too short ones are dropped and freed.
void Indications() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    wcp::settle();
    CardUsable();
    g_heard.clear();
    FromReader(WIM_CARDREAD_GONE_KEY, {0, 0xEF, 5, 11});
    FromReader(WIM_CARDREAD_GONE_KEY, {0, 0xEF, 5});
    FromReader(0x4C01, {0, 0x01, 5, 4});
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(State(), WIM_SIM_OPEN);
    FromReader(WIM_CARDREAD_GONE_KEY, {0, 0xEF, 5, 4});
    EXPECT_EQ(g_heard, (std::vector<Heard>{Channel(3)}));
    EXPECT_EQ(State(), WIM_SIM_NO_CARD);
    End();
}
TEST(WimSimDeleg, OnlyTheNamedIndicationsChangeTheChannel) { EXPECT_EQ(wcp::run(Indications), 0); }

// While opening, an APDU is dropped without an answer; a close then reports
// the loss at once and waits for the reader's answer before the delegate
// goes.
void WhileOpening() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    SendApdu(2);
    EXPECT_TRUE(g_heard.empty());
    ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost()}));
    EXPECT_EQ(State(), WIM_SIM_CLOSING_OPENING);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost(), Lost(), Closed()}));
    EXPECT_EQ(g_deleg, nullptr);
    EXPECT_EQ(wcp::live_blocks(), g_blocks);

    // A close while an APDU is out delivers its answer, then goes.
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    wcp::settle();
    CardUsable();
    g_heard.clear();
    SendApdu(3);
    ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    EXPECT_EQ(State(), WIM_SIM_CLOSING_APDU);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Code(3, 1), Closed()}));
    EXPECT_EQ(wcp::live_blocks(), g_blocks);
}
TEST(WimSimDeleg, ClosingWaitsForTheReadersOutstandingAnswer) { EXPECT_EQ(wcp::run(WhileOpening), 0); }

// Without event records: an open reports the loss, an APDU code 1 (freed:
// ASan), a close closes at once.
void NoEventRecords() {
    Start();
    WimiCardAnswers none;
    none.eventsLeft = 0;
    wimi_card_double_set(none);
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    SendApdu(4);
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost(), Code(4, 1)}));
    End();
    wimi_card_double_set(WimiCardAnswers{});
}
TEST(WimSimDeleg, WithoutEventRecordsEveryEventIsAnsweredOrClosed) { EXPECT_EQ(wcp::run(NoEventRecords), 0); }

// The delegate hears the reader's card indications through its
// subscription: a usable card, announced to every subscriber of 0x4CED,
// opens the channel that the refusal left in state 1.
void RealIndication() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    wcp::settle();
    ConnLayer sender{&ConnLayer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&sender, 0, 0), 0);
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    const std::uint8_t usable[] = {0, 0xED, 5, 11};
    std::memcpy(m, usable, 4);
    CM_ComMgr_SendIndWithResource(&sender, WIM_CARDREAD_RESOURCE, m);
    wcp::settle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost(), Channel(4)}));
    EXPECT_EQ(State(), WIM_SIM_OPEN);
    CM_ComMgr_Unregister(&sender);
    End();
}
TEST(WimSimDeleg, TheReadersIndicationsReachItThroughItsSubscription) { EXPECT_EQ(wcp::run(RealIndication), 0); }

// An open answered "wait for a card" waits for the card's indications:
// usable opens the channel; gone reports the loss (state 1), and a later
// usable opens it again.
void WaitingForTheCard() {
    Start();
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    FromReader(WIM_CARDREAD_ANSWER_KEY, {0, 0xBF, 0x51, 0xFB});
    EXPECT_EQ(State(), WIM_SIM_WAITING_CARD);
    SendApdu(1);  // dropped while waiting
    FromReader(WIM_CARDREAD_GONE_KEY, {0, 0xEF, 5, 9});
    EXPECT_EQ(State(), WIM_SIM_NO_CARD);
    CardUsable();
    EXPECT_EQ(State(), WIM_SIM_OPEN);
    wcp::settle();  // the reader's own answer to the open comes in state 5: dropped
    EXPECT_EQ(g_heard, (std::vector<Heard>{Lost(), Channel(4)}));
    EXPECT_EQ(State(), WIM_SIM_OPEN);
    End();
}
TEST(WimSimDeleg, AnOpenWaitingForTheCardFollowsItsIndications) { EXPECT_EQ(wcp::run(WaitingForTheCard), 0); }

// The server's card delegate over the real card side and the real reader:
// the refused open reaches the server as one 0x6204 (no channel result);
// a close deletes both and tells the server 0x6200.
std::vector<std::uint16_t> g_owner;
OocWord OwnerRecord(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    g_owner.push_back(id);
    return 0;
}
const OocEvent kOwnerEvents[] = {{0x6200, OwnerRecord}, {0x6201, OwnerRecord}, {0x6202, OwnerRecord},
                                 {0x6204, OwnerRecord}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &Object_Class, kOwnerEvents, 4, sizeof(OocObject), "CardOwner"};

void ThroughTheServersDelegate() {
    wimi_card_double_reset();
    const std::uint32_t blocks = wcp::live_blocks();
    OocObject owner{&kOwnerClass};
    void* dir = wim_simdir_deleg_create(&owner);
    ASSERT_NE(dir, nullptr);
    ooc_send0(dir, 0x6210);
    wcp::settle();
    EXPECT_EQ(g_owner, (std::vector<std::uint16_t>{0x6204}));
    // Card data while the card side has no card: code 3, as data of length 0.
    g_owner.clear();
    ooc_send(dir, 0x6212, 0, 2 << 16 | 1, ooc_ptr(Apdu({0x00})));
    EXPECT_EQ(g_owner, (std::vector<std::uint16_t>{0x6202}));
    g_owner.clear();
    ooc_send0(dir, 0x8460);
    wcp::settle();
    EXPECT_EQ(g_owner, (std::vector<std::uint16_t>{0x6200}));
    EXPECT_EQ(wcp::live_blocks(), blocks);
}
TEST(WimSimDeleg, TheServersCardDelegateHearsTheRefusalOnce) { EXPECT_EQ(wcp::run(ThroughTheServersDelegate), 0); }

// ---- The seed keeper ----

Bytes Seed() {
    Bytes b(40, 0xEE);
    std::uint32_t size = 0;
    if (pmm_record_size_get(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, &size) != PMM_OK) return {};
    b.resize(size);
    EXPECT_EQ(pmm_record_read(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, 0, -1, b.data()), PMM_OK);
    return b;
}

void PowerCycles() {
    // First power-on: group 217 is empty; construct succeeds, nothing mixed.
    EXPECT_TRUE(Seed().empty());
    CryptolibAppl_create(CRYPTOLIB_APPL_OBJECT);
    EXPECT_FALSE(CryptolibAppl_seed_mixed());
    EXPECT_STREQ(ooc_class_of(CryptolibAppl_instance())->name, "CryptolibAppl");
    ooc_send0(CryptolibAppl_instance(), OOC_FINALIZE);
    const Bytes first = Seed();
    ASSERT_EQ(first.size(), 32u);

    // After a power cycle of the manager the saved seed is mixed in, and the
    // next finalise leaves 32 bytes that differ.
    pmm_stop();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    EXPECT_EQ(Seed(), first);
    CryptolibAppl_create(CRYPTOLIB_APPL_OBJECT);
    EXPECT_TRUE(CryptolibAppl_seed_mixed());
    ooc_send0(CryptolibAppl_instance(), OOC_FINALIZE);
    const Bytes second = Seed();
    ASSERT_EQ(second.size(), 32u);
    EXPECT_NE(second, first);

    // A record shorter than a seed is not mixed in.
    std::uint8_t shortSeed[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(pmm_record_write(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, shortSeed, 5), PMM_OK);
    CryptolibAppl_create(CRYPTOLIB_APPL_OBJECT);
    EXPECT_FALSE(CryptolibAppl_seed_mixed());
    ooc_send0(CryptolibAppl_instance(), OOC_FINALIZE);
    EXPECT_EQ(Seed().size(), 32u);
}
TEST(CryptolibAppl, TheSeedIsSavedAtFinaliseAndMixedInAtTheNextStart) { EXPECT_EQ(wcp::run(PowerCycles), 0); }

}  // namespace

}  // namespace wim_card_task_test
