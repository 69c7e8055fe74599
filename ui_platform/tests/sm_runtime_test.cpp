// The state-machine runtime: stacks, the panel life cycle by state and
// action, and table-driven transitions with their actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

namespace {

std::vector<std::string> g_events;

OocWord Record(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (id == PANELAPP_OPEN)
        g_events.push_back("open " + std::to_string(a1) + " " + std::to_string(a2) + " " + std::to_string(a3));
    else if (id == PANELAPP_CLOSE)
        g_events.emplace_back("close");
    return 0;
}
const OocEvent kRecorderEvents[] = {{OOC_DEFAULT, Record}, {0, nullptr}};

struct App {
    OocObject obj;
    SM_ContextFields sm;
    std::uint8_t b8;
    std::uint16_t b16;
    OocWord word;
    std::uint8_t copy[6];
    void* buffer;
    void* string;
};
const OocClass kRecorder = {&kRecorder, &Object_Class, kRecorderEvents, 1, sizeof(App), "SmRecorder"};

struct Fixture : ::testing::Test {
    App app{};
    void SetUp() override {
        g_events.clear();
        app.obj.cls = &kRecorder;
    }
};

// ---- Stacks ----

TEST(SmStacks, StateStackBoundsAndOrder) {
    SM_StateStackN<3> s;
    struct Step {
        bool push;
        std::uint16_t id;
        std::uint32_t result;
        std::uint8_t depth;
    };
    const Step steps[] = {
        {false, 0, 0, 0},  // empty pops 0
        {true, 11, 1, 1},  {true, 12, 2, 2}, {true, 13, 3, 3},
        {true, 14, 3, 3},  // full: the capacity, unchanged
        {false, 0, 13, 2}, {false, 0, 12, 1}, {false, 0, 11, 0}, {false, 0, 0, 0},
    };
    for (const Step& st : steps) {
        const std::uint32_t r = st.push ? SM_StatePush(s.stack(), st.id) : SM_StatePop(s.stack());
        EXPECT_EQ(r, st.result) << st.push << " " << st.id;
        EXPECT_EQ(s.depth, st.depth);
    }
}

TEST(SmStacks, FixedStackIgnoresEighthPush) {
    std::uint16_t ids[SM_FIXED_STACK_SIZE] = {};
    std::uint8_t depth = 0;
    for (std::uint16_t i = 1; i <= 8; ++i) SM_StackPush2(ids, &depth, i);
    EXPECT_EQ(depth, 7);
    for (std::uint16_t i = 7; i >= 1; --i) EXPECT_EQ(SM_StackPop2(ids, &depth), i);
    EXPECT_EQ(depth, 0);
}

TEST(SmStacks, PackedWord) {
    std::uint32_t w = 0;
    SM_PackedPush(&w, 0);  // a zero byte on an empty word stays 0
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(SM_PackedPop(&w), 0);
    for (std::uint8_t b : {1, 2, 3, 4, 5}) SM_PackedPush(&w, b);  // the fifth is dropped
    EXPECT_EQ(w, 0x01020304u);
    for (std::uint8_t b : {4, 3, 2, 1, 0}) EXPECT_EQ(SM_PackedPop(&w), b);
    EXPECT_EQ(w, 0u);
}

// ---- Panel life cycle ----

struct RequestCase {
    std::uint8_t state, action, after;
    const char* event;  // "open" with the request's descriptor, "close" or ""
    bool keeps_saved;    // the saved slots hold the request's descriptor and parent
};
// Every state by every action.
const RequestCase kRequests[] = {
    {0, 1, 1, "open", false}, {0, 2, 1, "open", false}, {0, 3, 0, "", false},
    {1, 1, 1, "", true},      {1, 2, 6, "", true},      {1, 3, 7, "", false},
    {2, 1, 2, "", true},      {2, 2, 2, "", true},      {2, 3, 2, "", false},
    {3, 1, 5, "close", true}, {3, 2, 5, "close", true}, {3, 3, 4, "close", false},
    {4, 1, 5, "", true},      {4, 2, 5, "", true},      {4, 3, 4, "", false},
    {5, 1, 5, "", true},      {5, 2, 5, "", true},      {5, 3, 4, "", false},
    {6, 1, 6, "", true},      {6, 2, 6, "", true},      {6, 3, 7, "", false},
    {7, 1, 6, "", true},      {7, 2, 6, "", true},      {7, 3, 7, "", false},
    {8, 1, 8, "", true},      {8, 2, 8, "", true},      {8, 3, 8, "", false},
    {9, 1, 9, "", true},      {9, 2, 9, "", true},      {9, 3, 9, "", false},
};

TEST_F(Fixture, PanelRequestByStateAndAction) {
    int descriptor = 0;
    const OocWord parent = 0x1234;
    for (const RequestCase& c : kRequests) {
        g_events.clear();
        std::uint8_t state = c.state, wanted = 99;
        void* saved = &app;
        OocWord saved_parent = 77;
        SM_PanelRequest(&app, c.action, 5, &state, &descriptor, parent, &saved, &saved_parent, &wanted);
        const std::string where = "state " + std::to_string(c.state) + " action " + std::to_string(c.action);
        EXPECT_EQ(state, c.after) << where;
        EXPECT_EQ(wanted, c.action == 3 ? 0 : 5) << where;
        std::vector<std::string> want;
        if (std::string(c.event) == "open")
            want.push_back("open " + std::to_string(ooc_ptr(&descriptor)) + " 1 " + std::to_string(parent));
        else if (*c.event)
            want.emplace_back(c.event);
        EXPECT_EQ(g_events, want) << where;
        EXPECT_EQ(saved, c.keeps_saved ? static_cast<void*>(&descriptor) : nullptr) << where;
        EXPECT_EQ(saved_parent, c.keeps_saved ? parent : 0) << where;
    }
}

TEST_F(Fixture, PanelReleaseByState) {
    // State before, state after, whether the panel is closed.
    const struct {
        std::uint8_t state, after;
        bool close;
    } rows[] = {{0, 0, false}, {1, 7, false}, {2, 4, true},  {3, 3, false}, {4, 4, false},
                {5, 4, false}, {6, 7, false}, {7, 7, false}, {8, 8, false}, {9, 9, false}};
    for (const auto& r : rows) {
        g_events.clear();
        std::uint8_t state = r.state, wanted = 3;
        void* saved = &app;
        SM_PanelRelease(&app, &state, &saved, &wanted);
        EXPECT_EQ(state, r.after) << int(r.state);
        EXPECT_EQ(wanted, 0);
        EXPECT_EQ(saved, nullptr);
        EXPECT_EQ(g_events, r.close ? std::vector<std::string>{"close"} : std::vector<std::string>{}) << int(r.state);
    }
}

TEST_F(Fixture, HandlerConventionsByState) {
    // Panel opened, panel closed and end requested, from every state.
    const struct {
        std::uint8_t state;
        std::uint8_t opened;
        SM_Next opened_next;
        bool opened_close;
        std::uint8_t closed;
        SM_Next closed_next;
        bool closed_open;
        std::uint8_t ended;
        SM_Next end_next;
        bool end_close;
    } rows[] = {
        {0, 0, SM_Next::nothing, false, 0, SM_Next::nothing, false, 0, SM_Next::end, false},
        {1, 1, SM_Next::fill, false, 1, SM_Next::nothing, false, 8, SM_Next::nothing, false},
        {2, 2, SM_Next::nothing, false, 2, SM_Next::nothing, false, 9, SM_Next::nothing, true},
        {3, 3, SM_Next::fill, false, 3, SM_Next::nothing, false, 9, SM_Next::nothing, true},
        {4, 4, SM_Next::nothing, false, 0, SM_Next::nothing, false, 9, SM_Next::nothing, false},
        {5, 5, SM_Next::nothing, false, 1, SM_Next::nothing, true, 9, SM_Next::nothing, false},
        {6, 5, SM_Next::nothing, true, 6, SM_Next::nothing, false, 8, SM_Next::nothing, false},
        {7, 4, SM_Next::nothing, true, 7, SM_Next::nothing, false, 8, SM_Next::nothing, false},
        {8, 9, SM_Next::nothing, true, 8, SM_Next::nothing, false, 8, SM_Next::nothing, false},
        {9, 9, SM_Next::nothing, false, 9, SM_Next::end, false, 9, SM_Next::nothing, false},
    };
    int descriptor = 0;
    for (const auto& r : rows) {
        const std::string where = "state " + std::to_string(r.state);
        std::uint8_t s = r.state;
        g_events.clear();
        EXPECT_EQ(SM_PanelOpened(&app, &s), r.opened_next) << where;
        EXPECT_EQ(s, r.opened) << where;
        EXPECT_EQ(g_events.size(), r.opened_close ? 1u : 0u) << where;

        s = r.state;
        g_events.clear();
        void* saved = &descriptor;
        OocWord saved_parent = 9;
        EXPECT_EQ(SM_PanelClosed(&app, &s, &saved, &saved_parent), r.closed_next) << where;
        EXPECT_EQ(s, r.closed) << where;
        if (r.closed_open) {
            EXPECT_EQ(g_events, std::vector<std::string>{"open " + std::to_string(ooc_ptr(&descriptor)) + " 1 9"});
            EXPECT_EQ(saved, nullptr);
            EXPECT_EQ(saved_parent, 0u);
        } else {
            EXPECT_TRUE(g_events.empty()) << where;
        }

        s = r.state;
        g_events.clear();
        EXPECT_EQ(SM_EndRequested(&app, &s), r.end_next) << where;
        EXPECT_EQ(s, r.ended) << where;
        EXPECT_EQ(g_events.size(), r.end_close ? 1u : 0u) << where;
    }
}

TEST_F(Fixture, LifeCycleSequences) {
    int first = 0, second = 0;
    std::uint8_t state = 0, wanted = 0;
    void* saved = nullptr;
    OocWord parent = 0;
    // Give up while the open is pending: the opened panel is closed and the
    // closed answer ends at no panel.
    SM_PanelRequest(&app, 1, 1, &state, &first, 7, &saved, &parent, &wanted);
    SM_PanelRequest(&app, 3, 0, &state, nullptr, 0, &saved, &parent, &wanted);
    EXPECT_EQ(state, 7);
    SM_PanelOpened(&app, &state);
    EXPECT_EQ(state, 4);
    SM_PanelClosed(&app, &state, &saved, &parent);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"open " + std::to_string(ooc_ptr(&first)) + " 1 7", "close"}));

    // Open while closing keeps the new descriptor and parent for the reopen.
    g_events.clear();
    state = 4;
    SM_PanelRequest(&app, 1, 2, &state, &second, 8, &saved, &parent, &wanted);
    EXPECT_EQ(state, 5);
    SM_PanelClosed(&app, &state, &saved, &parent);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(wanted, 2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"open " + std::to_string(ooc_ptr(&second)) + " 1 8"}));
}

// ---- Transitions ----

std::vector<std::string> g_dispatched;
std::uint32_t Dispatch(void*, std::uint16_t code, OocWord x1, OocWord x2, OocWord x3) {
    g_dispatched.push_back(std::to_string(code) + ":" + std::to_string(x1) + "," + std::to_string(x2) + "," +
                           std::to_string(x3));
    return 1000u + code;
}
int g_calls = 0;
void CountCall(void*) { ++g_calls; }

constexpr auto Off(std::size_t o) { return static_cast<std::uint16_t>(o); }

const SM_Action kStores[] = {
    {SM_ACT_STORE8 | SM_SRC_X2, SM_Operand(Off(offsetof(App, b8)))},
    {SM_ACT_STORE16 | SM_SRC_X3, SM_Operand(Off(offsetof(App, b16)))},
    {SM_ACT_STORE_WORD, SM_Operand(Off(offsetof(App, word)))},
    {SM_ACT_PENDING, 0x4321},
    {SM_ACT_CALL, 0},  // operand filled in below
    {2, 0},            // kinds without effect
    {15, 0},
    {SM_ACT_CALL2 | SM_ACT_LAST, 0},
    {SM_ACT_STORE8, SM_Operand(Off(offsetof(App, b8)))},  // after the last: never runs
};
SM_Action g_stores[std::size(kStores)];
const SM_Action kCopies[] = {
    {SM_ACT_COPY, SM_Operand(Off(offsetof(App, copy)), 6)},
    {SM_ACT_COPY_TO_BUFFER | SM_SRC_X2, SM_Operand(Off(offsetof(App, buffer)), 4)},
    {SM_ACT_COPY_STRING | SM_SRC_X3, SM_Operand(Off(offsetof(App, string)))},
    {SM_ACT_END, 0},
    {SM_ACT_STORE8, SM_Operand(Off(offsetof(App, b8)))},  // after the end: never runs
};
const SM_Action kRelease[] = {{SM_ACT_STOP_TIMER, 0}, {SM_ACT_RELEASE_PANEL | SM_ACT_LAST, 0}};
const SM_Action kKeepBuffer[] = {{SM_ACT_COPY_TO_BUFFER | SM_ACT_LAST, SM_Operand(Off(offsetof(App, buffer)), 4)}};

const SM_EventEntry kAnyEvents[] = {{0x10, 1, nullptr}, {0x11, 0, g_stores}, {0, 0, nullptr}};
const SM_EventEntry kState3Events[] = {{0x10, 3, nullptr}, {0x12, 4, kCopies}, {0x13, 0, kRelease},
                                       {0x14, 0, kKeepBuffer}, {0, 0, nullptr}};
const SM_StateEntry kStates[] = {{3, kState3Events}, {SM_ANY_STATE, kAnyEvents}, {5, kState3Events}, {0, nullptr}};
const SM_Machine kMachine = {kStates, Dispatch, offsetof(App, sm)};

TEST_F(Fixture, TransitionMatchesStatesAndEvents) {
    g_dispatched.clear();
    // State, event, result, dispatched record.
    const struct {
        std::uint8_t state;
        std::uint16_t event;
        std::uint32_t result;
        const char* dispatched;
    } rows[] = {
        {3, 0x10, 1003, "3:1,2,3"},  // the specific entry before the wildcard
        {5, 0x10, 1001, "1:1,2,3"},  // the wildcard before state 5 hides it
        {7, 0x10, 1001, "1:1,2,3"},
        {5, 0x12, 0, ""},            // the wildcard's table lacks the event
        {0, 0x10, 1001, "1:1,2,3"},  // the wildcard takes any state
        {3, 0x00, 0, ""},            // nor event 0
        {3, 0x99, 0, ""},
    };
    for (const auto& r : rows) {
        g_dispatched.clear();
        EXPECT_EQ(SM_Transition(&kMachine, &app, r.state, r.event, 1, 2, 3), r.result) << int(r.state);
        EXPECT_EQ(g_dispatched, *r.dispatched ? std::vector<std::string>{r.dispatched} : std::vector<std::string>{});
    }
}

TEST_F(Fixture, TransitionActions) {
    std::copy(std::begin(kStores), std::end(kStores), g_stores);
    g_stores[4].operand = ooc_ptr(reinterpret_cast<void*>(&CountCall));
    g_stores[7].operand = ooc_ptr(reinterpret_cast<void*>(&CountCall));
    g_calls = 0;
    const OocWord big = static_cast<OocWord>(0x1122334455667788ull);
    EXPECT_EQ(SM_Transition(&kMachine, &app, 9, 0x11, big, 0x1AB, 0x2BCDE), 0u);
    EXPECT_EQ(app.b8, 0xAB);
    EXPECT_EQ(app.b16, 0xBCDE);
    EXPECT_EQ(app.word, big);
    EXPECT_EQ(app.sm.pending_code, 0x4321);
    EXPECT_EQ(g_calls, 2);

    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t four[4] = {9, 8, 7, 6};
    const ucs2_char text[] = {'h', 'i', 0};
    ucs2_char target[4] = {'x', 'x', 'x', 0};
    app.string = target;
    app.b8 = 0;
    g_dispatched.clear();
    EXPECT_EQ(SM_Transition(&kMachine, &app, 3, 0x12, ooc_ptr(bytes), ooc_ptr(four), ooc_ptr(text)), 1004u);
    EXPECT_EQ(std::memcmp(app.copy, bytes, 6), 0);
    ASSERT_NE(app.buffer, nullptr);  // allocated for the copy
    EXPECT_EQ(std::memcmp(app.buffer, four, 4), 0);
    EXPECT_EQ(target[0], 'h');
    EXPECT_EQ(target[2], 0);
    EXPECT_EQ(app.b8, 0);

    // Kind 12 whose slot already holds the source copies nothing.
    void* held = app.buffer;
    std::memset(held, 0x55, 4);
    SM_Transition(&kMachine, &app, 3, 0x14, ooc_ptr(held), 0, 0);
    EXPECT_EQ(app.buffer, held);
    EXPECT_EQ(static_cast<std::uint8_t*>(held)[0], 0x55);
    SM_FreeAndClear(&app.buffer);
    EXPECT_EQ(app.buffer, nullptr);

    // Kinds 1 and 3: the timer flag cleared, the releasable panel closed.
    app.sm.timer_running = 1;
    app.sm.panel_state = 2;
    app.sm.wanted = 4;
    app.sm.saved_descriptor = &app;
    g_events.clear();
    SM_Transition(&kMachine, &app, 3, 0x13, 0, 0, 0);
    EXPECT_EQ(app.sm.timer_running, 0);
    EXPECT_EQ(app.sm.panel_state, 4);
    EXPECT_EQ(app.sm.wanted, 0);
    EXPECT_EQ(app.sm.saved_descriptor, nullptr);
    EXPECT_EQ(g_events, std::vector<std::string>{"close"});
}

TEST(SmSlots, LazyAllocKeepsAndFreeClears) {
    void* slot = nullptr;
    EXPECT_EQ(SM_LazyAlloc(&slot, 16), &slot);
    void* first = slot;
    ASSERT_NE(first, nullptr);
    SM_LazyAlloc(&slot, 32);
    EXPECT_EQ(slot, first);
    SM_FreeAndClear(&slot);
    EXPECT_EQ(slot, nullptr);
    SM_FreeAndClear(&slot);
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
