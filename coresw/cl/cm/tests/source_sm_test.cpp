// Content sources (fragments, read, peek, seek, end of data, requests, ids)
// and the table-driven state machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_source.h"
#include "cm_statemachine.h"
#include "mon_trace_capture.h"
#include "os_mem.h"

namespace source_sm_test {

namespace {

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        const CM_SourceId id{7, 5};
        s = CM_Source_New(nullptr, 0, &id);
    }
    void TearDown() override {
        ooc_send0(s, OOC_DELETE);
        CM_Source_ParkedTableFree();  // the next test sets phone memory up anew
    }

    // Appends a fragment holding `text`.
    void Put(const char* text) {
        const auto n = static_cast<std::uint32_t>(std::strlen(text));
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(n));
        std::memcpy(data, text, n);
        CM_Source_Write(s, CM_Fragment_Init(nullptr, data, n, 0, nullptr));
    }
    std::string Read(std::uint32_t n) {
        std::string out(n, '\0');
        out.resize(CM_Source_Read(s, out.data(), n));
        return out;
    }
    std::string Peek(std::uint32_t n) {
        std::string out(n, '\0');
        out.resize(CM_Source_Peek(s, out.data(), n));
        return out;
    }
    CM_Source* s = nullptr;
};

TEST_F(SourceTest, ReadAcrossFragmentsPeekAndEndOfData) {
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_IDLE);
    Put("abc");
    Put("defg");
    Put("hij");
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_ACTIVE);
    EXPECT_EQ(Peek(9), "abcdefghi");
    EXPECT_EQ(Peek(9), "abcdefghi");  // peeking changes nothing
    EXPECT_EQ(s->nb_of_fragments, 3);
    EXPECT_EQ(Read(8), "abcdefgh");   // two fragments used up and released
    EXPECT_EQ(s->nb_of_fragments, 1);
    EXPECT_EQ(s->queued, 3u);
    CM_Source_EndOfData(s);
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_PASSIVE);
    EXPECT_FALSE(CM_Source_IsEOF(s));
    EXPECT_EQ(Read(5), "ij");
    EXPECT_TRUE(CM_Source_IsEOF(s));
}

TEST_F(SourceTest, PeekedFragmentIsRewoundAtTheNextRead) {
    Put("12345");
    CM_Fragment* f = CM_Source_PeekFragment(s);
    ASSERT_NE(f, nullptr);
    std::uint32_t count = 0;
    CM_Fragment_Read(f, 3, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Read(2), "12");  // starts where the fragment was before the peek
    CM_Fragment* taken = CM_Source_GetFragment(s);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->read, 2u);
    CM_Fragment_Dealloc(taken);
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_IDLE);
}

int restarted_at = -1;
int Restart(CM_Source*, std::uint32_t p) {
    restarted_at = static_cast<int>(p);
    return 7;
}

TEST_F(SourceTest, SeekInsideDropsFragmentsBeyondRestarts) {
    s->restart = Restart;
    CM_Source_SetStartPos(s, 0);
    CM_Source_SetLength(s, 100);
    Put("abc");
    Put("def");
    Put("ghi");
    EXPECT_EQ(CM_Source_Seek(s, 4), 1);
    EXPECT_EQ(s->nb_of_fragments, 2);
    EXPECT_EQ(Read(3), "efg");
    EXPECT_EQ(CM_Source_Seek(s, 100), 3);  // at the total length
    CM_Source_SetStartPos(s, 2);
    EXPECT_EQ(CM_Source_Seek(s, 1), 2);    // before the start
    EXPECT_EQ(CM_Source_Seek(s, 50), 7);   // past the data: the restart answers
    EXPECT_EQ(restarted_at, 50);
    EXPECT_EQ(s->nb_of_fragments, 0);
    EXPECT_EQ(s->write_pos, 50u);
}

TEST_F(SourceTest, RequestsReplaceAndReleaseAndParkedIds) {
    auto* first = static_cast<std::uint8_t*>(os_block_alloc(4));
    CM_Source_PostRequest(s, 0x11, reinterpret_cast<SimWord>(first));
    EXPECT_EQ(ooc_send1(s, CM_SOURCE_GET_REQUEST, 0x11), reinterpret_cast<SimWord>(first));
    CM_Source_PostRequest(s, 0x11, 42);
    EXPECT_FALSE(os_block_known(first));  // the old data went with its record
    EXPECT_EQ(CM_Source_GetRequest(s, 0x11), 42u);
    EXPECT_EQ(CM_Source_GetRequest(s, 0x12), 0u);

    const CM_SourceId* id = CM_Source_Park(s);
    const CM_SourceId copy = *id;
    EXPECT_EQ(copy.category, CM_SOURCE_PARKED);
    EXPECT_EQ(CM_Source_Create(&copy), s);
    EXPECT_EQ(CM_Source_Create(&copy), nullptr);  // the slot is free again
    const CM_SourceId none{0, CM_SOURCE_NONE};
    EXPECT_EQ(CM_Source_Create(&none), nullptr);
    const CM_SourceId unregistered{1, 9};
    EXPECT_EQ(CM_Source_Create(&unregistered), nullptr);
}

// ---- State machine ----

std::vector<std::string> calls;
OocWord Act(const char* name, OocWord result) {
    calls.emplace_back(name);
    return result;
}
OocWord EnterB(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return Act(a1 == 5 ? "enterB(5)" : "enterB", 0); }
OocWord ExitA(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return Act(a1 == 0 ? "exitA" : "exitA?", 0); }
OocWord GoB(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Act("goB", 11); }
OocWord Global(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Act("global", 22); }

constexpr std::uint16_t kGo = 0xC018, kBack = 0xC019, kAny = 0xC01A, kNone = 0xC01B;
const OocTransition kState0[] = {{kAny, 0, Global}, {0, 0, nullptr}};
const OocTransition kStateA[] = {{0, 2, ExitA}, {kGo, 2, GoB}, {0, 0, nullptr}};
const OocTransition kStateB[] = {{0, 1, EnterB}, {kBack, 1, nullptr}, {0, 0, nullptr}};
const OocTransition* const kStates[] = {kState0, kStateA, kStateB, nullptr};
const char* const kNames[] = {"TestMachine", "A", "B"};
const OocStateTable kTable = {kStates, kNames};
const OocClass Owner_Class = {&Owner_Class, &Object_Class, nullptr, 0, sizeof(OocObject), "Owner"};

// The transition texts of the machines' data trace, in order.
std::vector<std::string> TraceTexts() {
    std::vector<std::string> texts;
    for (const MonCaptured& c : mon_capture_take()) {
        EXPECT_EQ(c.id, OOC_SM_TRACE_ID);
        texts.emplace_back(c.data.begin(), c.data.end());
    }
    return texts;
}

TEST(StateMachine, ExitTransitionEntryOrderGlobalsAndUnknown) {
    os_block_init(os_block_set_table);
    mon_capture_begin();
    mon_capture_component(OOC_SM_TRACE_ID >> 16, false, true);
    OocObject owner{&Owner_Class};
    OocStateMachine mem;
    OocStateMachine* sm = OocStateMachine_New(&mem, &owner, &kTable);
    EXPECT_EQ(sm->current, 1);
    calls.clear();
    EXPECT_EQ(ooc_send1(sm, kGo, 5), 11u);
    EXPECT_EQ(calls, (std::vector<std::string>{"exitA", "goB", "enterB(5)"}));
    EXPECT_EQ(sm->current, 2);
    EXPECT_EQ(TraceTexts(), (std::vector<std::string>{"OOC_EXI: Owner:TestMachine A-->B\n",
                                                       "OOC_STA: Owner:TestMachine A-->B\n",
                                                       "OOC_ENT: Owner:TestMachine B-->B\n"}));
    // A state-0 transition runs in any state and keeps the state.
    calls.clear();
    EXPECT_EQ(ooc_send0(sm, kAny), 22u);
    EXPECT_EQ(calls, (std::vector<std::string>{"global"}));
    EXPECT_EQ(sm->current, 2);
    EXPECT_EQ(TraceTexts(), (std::vector<std::string>{"OOC_SSA: Owner:TestMachine B-->TestMachine\n"}));
    // A transition without an action changes the state and answers -1.
    EXPECT_EQ(ooc_send0(sm, kBack), static_cast<OocWord>(-1));
    EXPECT_EQ(sm->current, 1);
    EXPECT_EQ(TraceTexts(), (std::vector<std::string>{"OOC_STA: Owner:TestMachine B-->A\n"}));
    // Unknown everywhere: -1, no trace.
    EXPECT_EQ(ooc_send0(sm, kNone), static_cast<OocWord>(-1));
    EXPECT_TRUE(TraceTexts().empty());
    // With the data trace off, transitions send nothing.
    mon_capture_component(OOC_SM_TRACE_ID >> 16, false, false);
    EXPECT_EQ(ooc_send1(sm, kGo, 5), 11u);
    EXPECT_TRUE(TraceTexts().empty());
    mon_capture_end();
}

}  // namespace

}  // namespace source_sm_test
