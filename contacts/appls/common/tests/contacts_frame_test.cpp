// The contacts frame on two test applications in the running UI task: a
// delegate (one instance at a time, its report and its end) and a static
// application (made once, started by 0xC012 into its idle state), both
// receiving messages that the frame routes by their key and the state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <mutex>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "contacts_frame.h"
#include "contacts_frame_fuzz_entry.h"
#include "dialog_harness.h"
#include "kmf_msg.h"

namespace contacts_frame_cases {

using namespace dialog_test;

// ---- The test applications ----

constexpr std::uint16_t kEvWait = 1, kEvRead = 10, kEvMenu = 11, kEvSetting = 12, kEvStart = 13;
constexpr std::uint16_t kOwnPhonebookInd = 0x8464, kOwnUnlisted = 0x8465;
constexpr std::uint16_t kResult = 0x9A00;
constexpr std::uint8_t kWaiting = 1, kReading = 2, kIdle = 3;

struct TestApp {
    GenApp g;
    SM_StateStackN<2> stack;
    std::uint32_t mine;
};

// What the applications saw: a dispatcher event, an own event through the
// class's table, or a message for the hook.
struct Seen {
    char how;  // 'd' dispatcher, 'h' hook
    std::uint16_t event;  // or the hook's key
    OocWord x1, x2, x3;
    std::uint8_t state;
    bool operator==(const Seen&) const = default;
};
std::mutex g_lock;
std::vector<Seen> g_seen;
void Record(const Seen& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(s);
}
std::vector<Seen> Take() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Seen> s;
    s.swap(g_seen);
    return s;
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    if (event == kEvWait) {
        a->state = kWaiting;
        return;
    }
    if (event == kEvStart) {
        a->state = kIdle;
        return;
    }
    Record({'d', event, x1, x2, x3, a->state});
}
void Hook(GenApp* a, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    Record({'h', key, ooc_ptr(p), n, 0, a->state});
}

const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x08), kReading, kEvRead},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B), CFRAME_ANY_STATE, kOwnPhonebookInd},
    {CFrameKey(CFRAME_RES_CALL, 0x05), CFRAME_ANY_STATE, kOwnUnlisted},
    {CFRAME_KEY_MENU_ACTIVATION, kIdle, kEvMenu},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), kReading, kEvSetting},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), kIdle, kEvSetting},
    {0, 0, 0},
};

bool g_single = false;
extern const OocClass kDelegClass;
extern const OocClass kStaticClass;
const ContactsFrameKind kDelegKind = {
    {&kDelegClass, &g_single, offsetof(TestApp, stack), 2, false, nullptr, kEvWait, SM_PANEL_OPEN_REPLACEABLE,
     Dispatch, nullptr, nullptr, nullptr, nullptr},
    kRoutes, 0, Hook};
const ContactsFrameKind kStaticKind = {
    {&kStaticClass, nullptr, offsetof(TestApp, stack), 2, false, nullptr, 0, SM_PANEL_OPEN_REPLACEABLE, Dispatch,
     nullptr, nullptr, nullptr, nullptr},
    kRoutes, kEvStart, Hook};

OocWord ConstructDeleg(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kDelegKind.gen, a1, a2, a3);
}
OocWord ConstructStatic(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kStaticKind.gen, a1, a2, a3);
}
const OocEvent kDelegEvents[] = {
    {OOC_CONSTRUCT, ConstructDeleg},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CFRAME_MENU_VALUE, CFrame_Event},
    {CFRAME_MENU_OBSERVED, CFrame_Event},
    {kOwnPhonebookInd, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};
const OocClass kDelegClass = {&kDelegClass, &PanelApp_Class, kDelegEvents, 9, sizeof(TestApp), "cframe_test_deleg"};
const OocEvent kStaticEvents[] = {
    {OOC_CONSTRUCT, ConstructStatic},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CFRAME_MENU_VALUE, CFrame_Event},
    {CFRAME_MENU_OBSERVED, CFrame_Event},
    {kOwnPhonebookInd, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {0, nullptr},
};
const OocClass kStaticClass = {&kStaticClass, &PanelApp_Class, kStaticEvents, 8, sizeof(TestApp),
                               "cframe_test_static"};
TestApp g_static_block;


// ---- Helpers ----

TestApp* CreateDeleg() {
    TestApp* a = nullptr;
    InUi([&] { a = static_cast<TestApp*>(CFrame_Create(&kDelegKind, 0, Caller())); });
    return a;
}

// The message (bytes, key) delivered to the application as the comm
// manager delivers it; the payload's address for the comparisons.
OocWord Deliver(void* app, std::uint16_t key, const std::vector<std::uint8_t>& bytes) {
    OocWord sent = 0;
    InUi([&] {
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(p, bytes.data(), bytes.size());
        sent = ooc_ptr(p);
        ooc_send(app, CL_MESSAGE_IN, 0, sent, key);
    });
    return sent;
}

void SetState(TestApp* a, std::uint8_t s) {
    InUi([&] { a->g.state = s; });
}

// ---- Cases ----

// One delegate at a time: the second create gives null (and changes
// nothing) until the first has ended with 0x8460, which frees it and its
// flag at once without a panel.
void SingleInstance() {
    Settle();
    const unsigned blocks = LiveBlocks();
    TestApp* first = CreateDeleg();
    ASSERT_NE(first, nullptr);
    InUi([&] {
        EXPECT_EQ(first->g.state, kWaiting) << "the initial event ran";
        EXPECT_EQ(first->g.owner, Caller());
        EXPECT_NE(first->g.app.base.app_index, COMMMGR_NOT_REGISTERED_INDEX);
        EXPECT_EQ(first->stack.capacity, 2);
        EXPECT_EQ(first->stack.depth, 0);
    });
    EXPECT_TRUE(g_single);
    EXPECT_EQ(CreateDeleg(), nullptr) << "second create while the first lives";
    InUi([&] { EXPECT_EQ(first->g.state, kWaiting) << "the first untouched"; });
    InUi([&] { ooc_send0(first, CFRAME_TERMINATE); });
    EXPECT_FALSE(g_single);
    EXPECT_EQ(GenApp_LiveCount(), 0u);
    TestApp* again = CreateDeleg();
    ASSERT_NE(again, nullptr) << "free again once ended";
    // A report: the owner has the result before the delegate ends.
    ClearResults();
    InUi([&] { GenApp_Finish(&again->g, kResult, 7); });
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].event, kResult);
    EXPECT_EQ(Results()[0].a1, 7u);
    EXPECT_FALSE(g_single);
    EXPECT_EQ(GenApp_LiveCount(), 0u);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "the instances and every message freed";
}

// The routing of 0xC009 by key and state, each message freed.
void RoutingByState() {
    TestApp* a = CreateDeleg();
    ASSERT_NE(a, nullptr);
    Settle();
    const unsigned blocks = LiveBlocks();
    struct Case {
        const char* what;
        std::uint8_t state;
        std::uint16_t key;
        std::vector<std::uint8_t> bytes;
        // Expected: how ('d', 'h' or 0 nothing), event, x1 (1: the payload), x2, x3 (1: the key).
        char how;
        std::uint16_t event;
        OocWord x1, x2, x3;
    };
    const std::uint16_t kRead = CFrameKey(CFRAME_RES_PHONEBOOK, 0x08);
    const std::uint16_t kInd = CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B);
    const std::uint16_t kSetting = CFrameKey(CFRAME_RES_SETTINGS, 0x03);
    const std::uint16_t kMenu1 = CFrameKey(CFRAME_RES_MENU, 0x01), kMenu2 = CFrameKey(CFRAME_RES_MENU, 0x02);
    const Case cases[] = {
        {"reply in its state", kReading, kRead, {0, 8, 0, 1}, 'd', kEvRead, 1, 4, 1},
        {"reply in another state: ignored", kWaiting, kRead, {0, 8, 0, 1}, 0, 0, 0, 0, 0},
        {"reply of a state row, second row's state", kIdle, kSetting, {0, 3, 14, 0, 2}, 'd', kEvSetting, 1, 5, 1},
        {"reply of a state row, no row's state", kWaiting, kSetting, {0, 3, 14, 0, 2}, 0, 0, 0, 0, 0},
        {"indication as an own event in any state", kWaiting, kInd, {0, 0x1B, 0, 0, 5}, 'd', kOwnPhonebookInd, 1, 5, 1},
        {"indication as an own event, another state", kReading, kInd, {0, 0x1B, 0, 0, 5}, 'd', kOwnPhonebookInd, 1, 5,
         1},
        {"own event the class does not list: ignored", kReading, CFrameKey(CFRAME_RES_CALL, 0x05), {0, 5, 1}, 0, 0, 0,
         0, 0},
        {"no route: the hook", kReading, CFrameKey(CFRAME_RES_SIM, 0x14), {0, 0x14, 0x11, 0}, 'h',
         CFrameKey(CFRAME_RES_SIM, 0x14), 1, 4, 0},
        {"too short for any message", kReading, kRead, {0}, 0, 0, 0, 0, 0},
        // The menu server's messages 1 and 2.
        {"menu 1 with byte 5 = 1", kWaiting, kMenu1, {0, 1, 0x08, 0x91, 0, 1}, 'd', CFRAME_MENU_VALUE, 0x0891, 1, 0},
        {"menu 1 with byte 5 = 0", kWaiting, kMenu1, {0, 1, 0x08, 0x91, 0, 0}, 0, 0, 0, 0, 0},
        {"menu 1 with byte 5 = 2", kWaiting, kMenu1, {0, 1, 0x08, 0x91, 0, 2}, 0, 0, 0, 0, 0},
        {"menu 1 without byte 5", kWaiting, kMenu1, {0, 1, 0x08, 0x91, 1}, 0, 0, 0, 0, 0},
        {"menu 2", kReading, kMenu2, {0, 2, 0x01, 0x2C}, 'd', CFRAME_MENU_OBSERVED, 0x012C, 1, 0},
        {"menu 2 without its word", kReading, kMenu2, {0, 2, 0x01}, 0, 0, 0, 0, 0},
        // The activation only in the idle state (a delegate has none here).
        {"menu 0 outside the idle state", kWaiting, CFRAME_KEY_MENU_ACTIVATION, {0, 0, 0x08, 0x91, 1}, 0, 0, 0, 0, 0},
        {"menu 0 in the idle state", kIdle, CFRAME_KEY_MENU_ACTIVATION, {0, 0, 0x08, 0x91, 1}, 'd', kEvMenu, 0x0891, 1,
         1},
        {"menu 0 without byte 4", kIdle, CFRAME_KEY_MENU_ACTIVATION, {0, 0, 0x08, 0x91}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetState(a, c.state);
        Take();
        const OocWord p = Deliver(a, c.key, c.bytes);
        const auto seen = Take();
        if (c.how == 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].how, c.how);
        EXPECT_EQ(seen[0].event, c.event);
        EXPECT_EQ(seen[0].x1, c.x1 == 1 ? p : c.x1);
        // Menu activation: x2 is byte 4 and x3 the message.
        if (c.key == CFRAME_KEY_MENU_ACTIVATION) {
            EXPECT_EQ(seen[0].x2, c.bytes[4]);
            EXPECT_EQ(seen[0].x3, p);
        } else if (c.how == 'd' && (c.event == CFRAME_MENU_VALUE || c.event == CFRAME_MENU_OBSERVED)) {
            EXPECT_EQ(seen[0].x2, p) << "the message as argument 2";
        } else {
            EXPECT_EQ(seen[0].x2, c.x2) << "the length";
            if (c.how == 'd') EXPECT_EQ(seen[0].x3, c.key);
        }
        EXPECT_EQ(seen[0].state, c.state);
    }
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "every message freed";
    InUi([&] { ooc_send0(a, CFRAME_TERMINATE); });
    EXPECT_EQ(GenApp_LiveCount(), 0u);
}

// A delegate that ends inside the routing (its reply was the last step):
// the message is still freed and nothing of the instance is touched.
void EndsInsideTheRouting() {
    Settle();
    const unsigned blocks = LiveBlocks();
    TestApp* b = CreateDeleg();
    ASSERT_NE(b, nullptr);
    SetState(b, kReading);
    // Its hook reports and ends it; without a panel it is freed at once.
    struct Ender {
        static void Finish(GenApp* g, std::uint16_t, const std::uint8_t*, std::uint32_t) {
            GenApp_Finish(g, kResult, 9);
        }
    };
    static ContactsFrameKind ending = kDelegKind;
    ending.message = Ender::Finish;
    InUi([&] { b->g.kind = &ending.gen; });
    ClearResults();
    Deliver(b, CFrameKey(CFRAME_RES_SIM, 0x14), {0, 0x14, 0x11, 0});
    EXPECT_EQ(GenApp_LiveCount(), 0u);
    EXPECT_FALSE(g_single);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].event, kResult);
    EXPECT_EQ(Results()[0].a1, 9u);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "the message freed after the instance";
}

// A static application: made once in its block with its object number,
// idle after 0xC012, its menu activation taken only there.
void StaticApplication() {
    CFrame_ForgetStatic(&kStaticKind, &g_static_block);
    void* made = nullptr;
    void* again = nullptr;
    InUi([&] {
        made = CFrame_CreateStatic(&kStaticKind, &g_static_block, 0);
        again = CFrame_CreateStatic(&kStaticKind, &g_static_block, 0);
    });
    ASSERT_EQ(made, &g_static_block);
    EXPECT_EQ(again, made) << "the same instance again";
    InUi([&] {
        EXPECT_NE(g_static_block.g.app.base.app_index, COMMMGR_NOT_REGISTERED_INDEX);
        EXPECT_EQ(g_static_block.g.owner, nullptr);
        EXPECT_EQ(g_static_block.g.state, 0) << "nothing before its start";
    });
    Take();
    Deliver(&g_static_block, CFRAME_KEY_MENU_ACTIVATION, {0, 0, 0x08, 0x91, 1});
    EXPECT_TRUE(Take().empty()) << "not yet idle";
    InUi([&] { ooc_send0(&g_static_block, CL_START); });
    InUi([&] { EXPECT_EQ(g_static_block.g.state, kIdle); });
    const OocWord p = Deliver(&g_static_block, CFRAME_KEY_MENU_ACTIVATION, {0, 0, 0x08, 0x91, 2});
    EXPECT_EQ(Take(), (std::vector<Seen>{{'d', kEvMenu, 0x0891, 2, p, kIdle}}));
    InUi([&] { CM_ComMgr_Unregister(&g_static_block); });
    CFrame_ForgetStatic(&kStaticKind, &g_static_block);
}

}  // namespace contacts_frame_cases

TEST(ContactsFrame, SingleInstanceMarkerAndEnd) { dialog_test::Run(contacts_frame_cases::SingleInstance); }
TEST(ContactsFrame, MessagesRoutedByKeyAndState) { dialog_test::Run(contacts_frame_cases::RoutingByState); }
TEST(ContactsFrame, EndingInsideTheRoutingStillFreesTheMessage) {
    dialog_test::Run(contacts_frame_cases::EndsInsideTheRouting);
}
TEST(ContactsFrame, StaticApplicationMadeOnceStartedIntoIdle) {
    dialog_test::Run(contacts_frame_cases::StaticApplication);
}

// ---- The fuzz entry's replay ----

namespace contacts_frame_replay {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

Bytes Input(std::uint16_t key, std::uint8_t state, const Bytes& payload) {
    Bytes in{static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key), state};
    in.insert(in.end(), payload.begin(), payload.end());
    return in;
}

// The routed messages whole reach the application once; cut short of what
// their route reads they reach it not at all (or only as a message of
// their length); every cut is read within its bytes.
void Replay() {
    struct Case {
        const char* what;
        std::uint16_t key;
        std::uint8_t state;
        Bytes payload;
        std::size_t needed;  // the shortest payload that gives the event
    };
    const Case cases[] = {
        {"menu value", CFrameKey(CFRAME_RES_MENU, 1), 0, {0, 1, 0x08, 0x91, 0, 1}, 6},
        {"menu observed", CFrameKey(CFRAME_RES_MENU, 2), 0, {0, 2, 0x08, 0x91}, 4},
        {"menu activation when idle", CFRAME_KEY_MENU_ACTIVATION, 3, {0, 0, 0x08, 0x91, 1}, 5},
        {"phonebook reply in its state", CFrameKey(CFRAME_RES_PHONEBOOK, 0x08), 2, {0, 8, 0, 1, 1, 0, 16, 0}, 2},
        {"phonebook indication", CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B), 9, {0, 0x1B, 0, 0, 5}, 2},
        {"hook", CFrameKey(CFRAME_RES_SIM, 0x14), 2, {0, 0x14, 0x11, 1, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n = 0; n <= c.payload.size(); ++n) {
            const Bytes cut(c.payload.begin(), c.payload.begin() + static_cast<std::ptrdiff_t>(n));
            const Bytes in = Input(c.key, c.state, cut);
            unsigned events = 0;
            InUi([&] {
                contacts_frame_fuzz_one(in.data(), in.size());
                events = contacts_frame_fuzz_events();
            });
            EXPECT_EQ(events, n >= c.needed ? 1u : 0u) << "payload of " << n;
        }
    }
    // Every key of the menu and phonebook resources with a few payloads.
    const Bytes payloads[] = {{}, {0}, {0, 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    for (std::uint8_t resource : {CFRAME_RES_MENU, CFRAME_RES_PHONEBOOK})
        for (unsigned id = 0; id < 256; ++id)
            for (const Bytes& b : payloads) {
                const Bytes in = Input(CFrameKey(resource, static_cast<std::uint8_t>(id)), 2, b);
                InUi([&] { contacts_frame_fuzz_one(in.data(), in.size()); });
            }
}

}  // namespace contacts_frame_replay

TEST(ContactsFrame, FuzzEntryReplay) { dialog_test::Run(contacts_frame_replay::Replay); }
