// The card operations over the WIM interface core's stand-in answering as
// each case sets, and the tables of operations without work in this system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wim_card_double.h"
#include "wim_core_state.h"
#include "wimi_wm.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "wim_card_ops.h"
#include "wim_pemba.h"
#include "wim_unsupported.h"

namespace wim_card_ops_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(wim_pemba_calloc(static_cast<std::uint32_t>(b.size() + 1)));
    std::memcpy(p, b.data(), b.size());
    return p;
}

std::uint8_t* CardRef() {
    Bytes r(22, 0);
    r[0] = 4;
    r[1] = 2;
    r[2] = 0x3F;
    r[3] = 0x00;
    r[4] = 0x50;
    r[5] = 0x15;
    return Block(r);
}

struct Answered {
    int handle;
    int value;
    int status;
    bool operator==(const Answered& o) const {
        return handle == o.handle && value == o.value && status == o.status;
    }
};
std::vector<Answered> g_answers;
void Callback(std::uint8_t handle, std::uint8_t value, std::uint8_t status) {
    g_answers.push_back({handle, value, status});
}

WimCertSaveRecord* SaveRequest(bool label = true) {
    auto* r = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    r->type = 4;
    r->flags = 0;
    r->length = 3;
    r->data = Block({1, 2, 3});
    r->reference = CardRef();
    if (label) {
        r->label = Block({'k', 'e', 'y'});
        r->labelLength = 3;
    }
    r->keyHash = Block(Bytes(20, 7));
    r->keyIdHash = Block(Bytes(20, 8));
    return r;
}

class WimCardOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcs::reset();
        wimi_card_double_reset();
        g_answers.clear();
        blocks = Live();
    }
    void TearDown() override {
        wcs::reset();  // the interface's root and lists go back first
        wimi_op_list_clear(wimi_card_operations());
        EXPECT_EQ(wimi_card_sessions_alive(), 0);
        EXPECT_EQ(wimi_card_ops_alive(), 0);
        EXPECT_EQ(Live(), blocks) << "phone memory blocks left";
        wcs::reset();
        wimi_card_double_reset();
    }
    static std::uint32_t Live() {
        std::uint32_t n = 0;
        for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
        return n + os_heap_statistics_get().allocations;
    }
    static void Set(const WimiCardAnswers& a) { wimi_card_double_set(a); }
    static WimiOpEntry* Running() { return *wimi_card_operations(); }
    std::uint32_t blocks = 0;
};

// Channel results: 2 passes back without card work, 1 closes the slot, 0
// starts opening the WIM application as a running type-11 operation.
TEST_F(WimCardOpsTest, ChannelResultsOpenCloseOrPassTheFailure) {
    EXPECT_EQ(wim_card_ops.channel_result(3, 1, 2), 2);
    EXPECT_TRUE(wimi_card_double_calls().empty());

    EXPECT_EQ(wim_card_ops.channel_result(3, 1, 1), 0);
    EXPECT_EQ(wimi_card_double_calls(), (Strings{"card_slot_close 1"}));

    EXPECT_EQ(wim_card_ops.channel_result(4, 1, 0), 0);
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Running()->handle, 4);
    const auto* op = static_cast<WimiCardOp*>(Running()->record);
    EXPECT_EQ(op->type, WIM_CARD_OP_OPEN);
    EXPECT_EQ(wim_card_core_ops.op_type_get(op->session), WIM_CARD_OP_OPEN);
    EXPECT_EQ(wim_card_core_ops.op_type_get(nullptr), 0);

    // The core answers 16 (exchange ended normally): ready, the operation ends.
    WimiCardAnswers a;
    a.cont = 16;
    Set(a);
    std::uint8_t answer[2] = {0x90, 0x00};
    wim_card_core_ops.open_result(4, 5, 2, answer);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(wimi_card_double_calls().back(), "card_continue 0 2");  // byte 5 passed as 0
}

// A failed open start frees what it made; a busy WIM context gives 12.
TEST_F(WimCardOpsTest, AFailedOpenStartLeavesNothing) {
    WimiCardAnswers a;
    a.appOpen = 163;
    Set(a);
    EXPECT_EQ(wim_card_ops.channel_result(4, 1, 0), 163);
    EXPECT_EQ(Running(), nullptr);
    a = {};
    a.sessionFree = false;
    Set(a);
    EXPECT_EQ(wim_card_ops.channel_result(4, 1, 0), 12);
}

// An open the core cannot continue answers 6 to the waiting requester and
// drops the WIM context; the interface's failed state (6) then answers
// every key lookup.
TEST_F(WimCardOpsTest, AFailedOpenLeavesSixForEveryLaterCardOperation) {
    EXPECT_EQ(wim_card_ops.channel_result(9, 0, 0), 0);
    Running()->callback = reinterpret_cast<void*>(&Callback);
    WimiCardAnswers a;
    a.cont = 7;
    Set(a);
    wim_card_core_ops.open_result(9, 0, 0, nullptr);
    EXPECT_EQ(g_answers, (std::vector<Answered>{{9, 0, 6}}));
    EXPECT_EQ(wimi_card_double_calls().back(), "card_context_drop");
    wcs::state_set(WIMI_STATE_FAILED);
    ASSERT_EQ(wimi_interface_state(), 6);

    std::uint16_t flags = 0;
    std::uint8_t* ref = nullptr;
    const Bytes hash(20, 1);
    EXPECT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 6);
    EXPECT_EQ(ref, nullptr);
    // An open result for a handle without an operation changes nothing.
    wim_card_core_ops.open_result(77, 0, 0, nullptr);
}

// Key lookup: a kind-13 reference {identifier length + 1, 13, index, id}
// and the key's flags; no key 7; a core status converted.
TEST_F(WimCardOpsTest, KeyLookupBuildsTheCardKeyReference) {
    wcs::state_set(WIMI_STATE_READY);
    const Bytes hash(20, 1);
    std::uint16_t flags = 0;
    std::uint8_t* ref = nullptr;
    EXPECT_EQ(wim_card_ops.key_find(nullptr, &flags, &ref), 11);
    ASSERT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 0);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(Bytes(ref, ref + 7), (Bytes{5, 13, 2, 0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(flags, 0x0012);
    wim_pemba_free(ref);
    ref = nullptr;

    WimiCardAnswers a;
    a.keyCount = 0;
    Set(a);
    EXPECT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 7);
    a = {};
    a.keyFind = 165;
    Set(a);
    EXPECT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 7);
    // An identifier of 19 bytes fills the reference; of one of 20 (a card
    // key's SHA-1 identifier) the first 19 go in; one above 20 is refused.
    a = {};
    a.keyId = Bytes(19, 0x55);
    Set(a);
    ASSERT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 0);
    EXPECT_EQ(ref[0], 20);
    EXPECT_EQ(ref[21], 0x55);
    wim_pemba_free(ref);
    ref = nullptr;
    a.keyId = Bytes(19, 0x55);
    a.keyId.push_back(0x66);
    Set(a);
    ASSERT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 0);
    EXPECT_EQ(ref[0], 21);
    EXPECT_EQ(ref[2], 2);
    EXPECT_EQ(ref[21], 0x55) << "the 20th byte has no room";
    wim_pemba_free(ref);
    ref = nullptr;
    a.keyId = Bytes(21, 0x55);
    Set(a);
    EXPECT_EQ(wim_card_ops.key_find(hash.data(), &flags, &ref), 15);
    EXPECT_EQ(ref, nullptr);
}

// A card save: without certificate, label or target 11 and the card is not
// touched; otherwise the buffers move into the running store operation and
// the answer is pending; the core's finished event answers 0.
TEST_F(WimCardOpsTest, ACardSaveWithoutLabelGives11WithoutTouchingTheCard) {
    WimCertSaveRecord* request = SaveRequest(false);
    EXPECT_EQ(wim_card_ops.cert_save(5, request, Callback), 11);
    EXPECT_TRUE(wimi_card_double_calls().empty());
    EXPECT_EQ(wim_card_ops.cert_save(5, nullptr, Callback), 11);
    wim_pemba_free_save_record(&request);

    request = SaveRequest();
    ASSERT_EQ(wim_card_ops.cert_save(5, request, Callback), 1);
    EXPECT_EQ(request->data, nullptr);
    EXPECT_EQ(request->label, nullptr);
    EXPECT_NE(request->reference, nullptr);  // the request's own
    wim_pemba_free_save_record(&request);
    EXPECT_EQ(wimi_card_double_calls(), (Strings{"ref_to_path", "card_session_new", "card_object_select 4",
                                                  "card_write 3 1 1", "card_timer 4 600000"}));
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(wim_card_ops.event(41, Running()), 1);
    EXPECT_EQ(g_answers, (std::vector<Answered>{{5, 0, 0}}));
    EXPECT_EQ(Running(), nullptr);
}

// The save's failures: the object not found 5, no change allowed 4, a start
// status converted; each frees what it made (TearDown).
TEST_F(WimCardOpsTest, CardSaveFailuresFreeWhatTheyMade) {
    struct Case {
        const char* name;
        WimiCardAnswers answers;
        int status;
    };
    std::vector<Case> cases(5);
    cases[0] = {"path", {}, 11};
    cases[0].answers.refToPath = 11;
    cases[1] = {"select", {}, 5};
    cases[1].answers.select = 0xA4;
    cases[2] = {"change", {}, 4};
    cases[2].answers.changeAllowed = 0;
    cases[3] = {"start busy", {}, 6};
    cases[3].answers.writeStart = 163;
    cases[4] = {"context busy", {}, 12};
    cases[4].answers.sessionFree = false;
    for (const Case& c : cases) {
        Set(c.answers);
        WimCertSaveRecord* request = SaveRequest();
        EXPECT_EQ(wim_card_ops.cert_save(5, request, Callback), c.status) << c.name;
        wim_pemba_free_save_record(&request);
        EXPECT_EQ(Running(), nullptr) << c.name;
    }
}

// A card delete: pending with the index of the object; a failed event
// answers the session's error converted; the reference is freed in every
// case (ASan).
TEST_F(WimCardOpsTest, CardDeleteRunsUntilTheCoreEndsIt) {
    EXPECT_EQ(wim_card_ops.cert_delete(6, nullptr, Callback), 11);
    WimiCardAnswers a;
    a.objectIndex = 255;
    Set(a);
    EXPECT_EQ(wim_card_ops.cert_delete(6, CardRef(), Callback), 7);
    a = {};
    a.sessionError = 35;
    Set(a);
    ASSERT_EQ(wim_card_ops.cert_delete(6, CardRef(), Callback), 1);
    EXPECT_EQ(wimi_card_double_calls().back(), "card_timer 4 600000");
    EXPECT_EQ(wim_card_ops.event(50, Running()), 0);  // not the operation's
    EXPECT_NE(Running(), nullptr);
    EXPECT_EQ(wim_card_ops.event(89, Running()), 1);
    EXPECT_EQ(g_answers, (std::vector<Answered>{{6, 0, 4}}));
}

// A resume with the hold flag ends the store without a further card
// command; without it the write starts again.
TEST_F(WimCardOpsTest, AResumeWithTheHoldFlagEndsTheStore) {
    WimCertSaveRecord* request = SaveRequest();
    ASSERT_EQ(wim_card_ops.cert_save(5, request, Callback), 1);
    wim_pemba_free_save_record(&request);
    auto* op = static_cast<WimiCardOp*>(Running()->record);
    EXPECT_EQ(wim_card_ops.op_resume(Running(), 0), 0);  // active: left alone
    op->active = 0;
    EXPECT_EQ(wim_card_ops.op_resume(Running(), 0), 0);
    EXPECT_EQ(wimi_card_double_calls().back(), "card_write 3 1 1");
    op->active = 0;
    const auto before = wimi_card_double_calls().size();
    EXPECT_EQ(wim_card_ops.op_resume(Running(), 1), 0);
    EXPECT_EQ(wimi_card_double_calls().size(), before);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_TRUE(g_answers.empty());
}

TEST_F(WimCardOpsTest, ObjectReferenceHoldsTheCardPath) {
    std::uint8_t* out = nullptr;
    EXPECT_EQ(wim_card_ops.object_ref(nullptr, &out), 11);
    std::uint8_t* ref = CardRef();
    ASSERT_EQ(wim_card_ops.object_ref(ref, &out), 0);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{4, 2, 0x3F, 0x00, 0x50, 0x15}));
    wim_pemba_free(out);
    ref[0] = 21;  // a path the core refuses
    EXPECT_EQ(wim_card_ops.object_ref(ref, &out), 11);
    wim_pemba_free(ref);
}

// The conversions, with the values that report a failed assertion.
TEST_F(WimCardOpsTest, CoreStatusConversions) {
    const std::pair<int, int> start[] = {{0, 0},    {164, 11}, {166, 11}, {165, 7}, {167, 27}, {169, 10},
                                         {170, 10}, {172, 9},  {162, 6},  {163, 6}, {168, 6},  {171, 6}};
    for (auto [in, out] : start) EXPECT_EQ(wim_card_start_status(static_cast<std::uint8_t>(in)), out) << in;
    const std::pair<int, int> error[] = {{0, 0},  {2, 5},  {20, 10}, {39, 10}, {40, 10},
                                         {32, 2}, {33, 3}, {35, 4},  {36, 7},  {1, 6},
                                         {41, 6}, {23, 6}, {29, 6}};
    for (auto [in, out] : error) EXPECT_EQ(wim_card_error_status(static_cast<std::uint8_t>(in)), out) << in;
    const unsigned asserts = host::assert_report_count();
    EXPECT_EQ(wim_card_start_status(1), 16);
    for (int e : {12, 24, 28, 34, 42, 255}) EXPECT_EQ(wim_card_error_status(static_cast<std::uint8_t>(e)), 16) << e;
    EXPECT_EQ(host::assert_report_count(), asserts + 7);
}

// ---- Operations without work ----

std::uintptr_t Call(const WimUnsupportedTable& t, int slot, std::uintptr_t a1 = 0, std::uintptr_t a2 = 0,
                    std::uintptr_t a3 = 0, std::uintptr_t a4 = 0) {
    return t.slots[slot](a1, a2, a3, a4);
}

TEST(WimUnsupported, FixedAnswersInSlotOrder) {
    const struct {
        const WimUnsupportedTable* table;
        std::vector<int> answers;  // -1: no answer to check
    } tables[] = {
        {&wim_unsupported_a, {16, 0, 5, 5, 5, 5, 5, 0}},
        {&wim_unsupported_b, {5, 0, 5, 5, 0, -1, -1, 0}},
        {&wim_unsupported_c, {0, -1, -1, 18, 16, 16, 1, 5}},
        {&wim_unsupported_d, {16, 0, 0, 16, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16, 0,
                              16, 16, 16, 16, 16, 16, 0, 16, 16, 0, 0, 0, 16, 0, 0, 16}},
        {&wim_unsupported_e, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0}},
    };
    for (const auto& t : tables) {
        ASSERT_EQ(t.table->count, t.answers.size());
        for (std::size_t s = 0; s < t.answers.size(); ++s) {
            if (t.answers[s] < 0) continue;
            std::uint32_t out32 = 0xFFFFFFFF;
            std::uint16_t out16 = 0xFFFF;
            std::uint8_t out8 = 0xFF;
            // Slots that clear outputs get them; the others ignore them.
            const bool byteFirst = t.table == &wim_unsupported_e ? (s == 1 || s == 2)
                                                                 : (t.table == &wim_unsupported_d && (s == 8 || s == 9));
            const std::uintptr_t first = byteFirst ? reinterpret_cast<std::uintptr_t>(&out8)
                                                   : reinterpret_cast<std::uintptr_t>(&out16);
            EXPECT_EQ(Call(*t.table, static_cast<int>(s), first, reinterpret_cast<std::uintptr_t>(&out32)),
                      static_cast<std::uintptr_t>(t.answers[s]))
                << t.table->count << " slot " << s;
        }
    }
    // The core's query in table A slot 1 is always false.
    EXPECT_EQ(Call(wim_unsupported_a, 1, 1, 2, 3, 4), 0u);
}

TEST(WimUnsupported, ClearingSlotsClearTheirOutputs) {
    std::uint16_t v16 = 0xFFFF;
    std::uint32_t v32 = 0xFFFFFFFF;
    std::uint8_t v8 = 0xFF;
    Call(wim_unsupported_b, 3, reinterpret_cast<std::uintptr_t>(&v16), reinterpret_cast<std::uintptr_t>(&v32));
    EXPECT_EQ(v16, 0);
    EXPECT_EQ(v32, 0u);
    v32 = 0xFFFFFFFF;
    Call(wim_unsupported_e, 2, reinterpret_cast<std::uintptr_t>(&v8), reinterpret_cast<std::uintptr_t>(&v32));
    EXPECT_EQ(v8, 0);
    EXPECT_EQ(v32, 0u);
    v8 = 0xFF;
    Call(wim_unsupported_d, 9, reinterpret_cast<std::uintptr_t>(&v8));
    EXPECT_EQ(v8, 0);
    // Table B slots 5 and 6 free their second and fourth buffers (ASan).
    EXPECT_EQ(Call(wim_unsupported_b, 5, 0, reinterpret_cast<std::uintptr_t>(wim_pemba_malloc(8)), 0,
                   reinterpret_cast<std::uintptr_t>(wim_pemba_malloc(8))),
              5u);
    EXPECT_EQ(Call(wim_unsupported_b, 6, 0, 0, 0, 0), 5u);
}

// The store's end-of-operation notice (table E slot 10): one call, one
// notice, no other effect.
TEST(WimUnsupported, TheStoresEndNoticeIsCountedOnce) {
    const unsigned before = wim_unsupported_store_done_count();
    EXPECT_EQ(Call(wim_unsupported_e, 10), 0u);
    EXPECT_EQ(wim_unsupported_store_done_count(), before + 1);
}

}  // namespace

}  // namespace wim_card_ops_test
