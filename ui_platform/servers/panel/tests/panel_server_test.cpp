// The panel server's parts one by one, in a task of the test's own that
// plays the UI task: the registry, panel ids, watched panels and key routes,
// its messages; key events; panels and their order; event maps and actions;
// the update cycle, the change log, the watch lists and the partial
// display.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "RipApp.h"
#include "border_api.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "test_widgets.h"
#include "cm_timer.h"
#include "os_mem.h"
#include "zn.h"

namespace panel_server_test {

namespace {

using pack_test::PackFile;

constexpr os_task_id kUi = 28;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[32];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 32, 0, 17};
const CM_TimerPair kTimers[] = {{112, 1}, {113, 1}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 2, nullptr, nullptr, nullptr};

MessageParser* S() { return PanelServer_get(); }

// A client object of the task: it keeps the messages that reach it.
struct Received {
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};
std::vector<Received> g_received;
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    g_received.push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "Client"};
ConnLayer g_client{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// Sends bytes to the panel server and delivers what follows in the task.
void Request(std::vector<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_client, m);
    while (CM_ComMgr_DrainLocalQueue() != 0) {
    }
}
void Drain() {
    while (CM_ComMgr_DrainLocalQueue() != 0) {
    }
}

void (*g_body)() = nullptr;

void UiTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_Register(&g_client, 0x55, 0);
    CM_ComMgr_SetReady(&g_client);
    PanelServer_create(PANEL_SERVER_OBJECT);
    CM_ComMgr_SetReady(S());
    ooc_send0(S(), CL_START);
    Drain();
    ASSERT_EQ(PanelServer_state(), 3);
    g_body();
    kt::finish();
}

void RunParts(void (*body)()) {
    PackFile::UseRunDirectoryPack();
    g_body = body;
    kt::Tables t;
    t.task(kUi, "UI_TASK", UiTask, 50, 16, 4);
    t.timer(112, "UI_TIMER_1", kUi);
    t.timer(113, "UI_TIMER_2", kUi);
    kt::resume_order({kUi});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// Objects that only need an address.
struct Dummy {
    const OocClass* cls;
};
const OocEvent kNoEvents[] = {{0, nullptr}};
const OocClass kDummyClass = {&kDummyClass, &Object_Class, kNoEvents, 0, sizeof(Dummy), "Dummy"};

// ---- Registry, panel ids, lists, messages ----

void RegistryBody() {
    MessageParser* s = S();
    // The root and its children hold the fixed slots; the root is slot 2.
    EXPECT_EQ(PanelServer_look_up(2), s->root);
    EXPECT_EQ(PanelServer_look_up(0), s->slots[0]) << "handle 0: fixed slot 1";
    void* slot7 = s->slots[6];
    ASSERT_NE(slot7, nullptr);
    // Slot 7 is taken: the object goes to the registry table; 7 still
    // names the slot's first owner.
    Dummy d[20];
    for (Dummy& x : d) x.cls = &kDummyClass;
    EXPECT_EQ(ooc_send2(s, PS_REGISTER, ooc_ptr(&d[0]), 7), ooc_ptr(&d[0]));
    EXPECT_EQ(PanelServer_look_up(7), slot7);
    const std::uint32_t h0 = PanelServer_handle_of(&d[0]);
    EXPECT_GE(h0, 16u);
    EXPECT_EQ(PanelServer_look_up(h0), &d[0]);
    // Fifteen table entries, then the overflow list; twice is once.
    for (int i = 1; i < 17; ++i) ooc_send2(s, PS_REGISTER, ooc_ptr(&d[i]), 0);
    EXPECT_NE(s->overflow, nullptr);
    EXPECT_EQ(s->overflow->object, &d[16]) << "the newest first";
    const PS_OVERFLOW_NODE* last = s->overflow;
    while (last->next) last = last->next;
    EXPECT_EQ(last->object, &d[15]);
    ooc_send2(s, PS_REGISTER, ooc_ptr(&d[15]), 0);
    int nodes = 0;
    for (const PS_OVERFLOW_NODE* n = s->overflow; n; n = n->next) ++nodes;
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(PanelServer_look_up(PanelServer_handle_of(&d[16])), &d[16]);
    // Unregistered: gone; a handle of 1 to 15 whose slot is empty names
    // nothing; handles are not reused at once.
    ooc_send1(s, PS_UNREGISTER, ooc_ptr(&d[16]));
    ooc_send1(s, PS_UNREGISTER, ooc_ptr(&d[0]));
    EXPECT_EQ(PanelServer_look_up(h0), nullptr);
    void* const kept = s->slots[12];
    s->slots[12] = nullptr;
    EXPECT_EQ(PanelServer_look_up(13), nullptr);
    s->slots[12] = kept;
    ooc_send2(s, PS_REGISTER, ooc_ptr(&d[0]), 0);
    EXPECT_NE(PanelServer_handle_of(&d[0]), h0);
    for (Dummy& x : d) ooc_send1(s, PS_UNREGISTER, ooc_ptr(&x));
    EXPECT_EQ(s->overflow, nullptr);

    // Panel ids: from the owner's low byte; 254 ids, then none.
    const OocWord owner = 0x1205;
    std::vector<OocWord> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(ooc_send1(s, PS_ALLOC_PANEL_ID, owner));
    EXPECT_EQ(ids, (std::vector<OocWord>{5, 6, 7, 8}));
    for (int i = 4; i < 254; ++i) ASSERT_NE(ooc_send1(s, PS_ALLOC_PANEL_ID, owner), 0u) << i;
    EXPECT_EQ(ooc_send1(s, PS_ALLOC_PANEL_ID, owner), 0u);
    EXPECT_EQ(ooc_send1(s, PS_PANEL_ID_OWNER, 6), owner);
    EXPECT_EQ(ooc_send1(s, PS_PANEL_ID_OWNER, 0), owner);
    ooc_send2(s, PS_FREE_PANEL_IDS, 0, 6);
    EXPECT_EQ(ooc_send1(s, PS_PANEL_ID_OWNER, 6), 0u);
    EXPECT_EQ(ooc_send1(s, PS_ALLOC_PANEL_ID, 0x77), 4u) << "from 0x77 on, the first free id";
    EXPECT_EQ(ooc_send1(s, PS_ALLOC_PANEL_ID, 0x306), 6u);
    ooc_send2(s, PS_FREE_PANEL_IDS, owner, 0);
    EXPECT_EQ(ooc_send1(s, PS_PANEL_ID_OWNER, 0), 0x77u);
    EXPECT_EQ(ooc_send1(s, PS_PANEL_ID_OWNER, 6), 0x306u);
    EXPECT_EQ(ooc_send1(s, PS_ALLOC_PANEL_ID, 0x100), 1u) << "a low byte 0 starts at 1";
    ooc_send2(s, PS_FREE_PANEL_IDS, 0x77, 0);
    ooc_send2(s, PS_FREE_PANEL_IDS, 0x306, 0);
    ooc_send2(s, PS_FREE_PANEL_IDS, 0x100, 0);
    EXPECT_EQ(s->panel_ids, nullptr);

    // At most 63 watched panels and 28 key routes; the next is refused.
    const unsigned long asserts = host::assert_report_count();
    Dummy many[64];
    for (Dummy& x : many) ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(&x));
    ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(&many[0]));
    EXPECT_EQ(s->watched_count, 63);
    for (int i = 0; i < 29; ++i) ooc_send2(s, PS_ROUTE_KEY, ooc_ptr(&many[i]), 0x1030 + i);
    ooc_send2(s, PS_ROUTE_KEY, ooc_ptr(&many[0]), 0x1030);
    EXPECT_EQ(s->route_count, 28);
    EXPECT_EQ(s->route_capacity, 28);
    EXPECT_EQ(host::assert_report_count(), asserts + 2);
    for (Dummy& x : many) PanelServer_forget(&x);
    EXPECT_EQ(s->watched_count, 0);
    EXPECT_EQ(s->route_count, 0);
}

TEST(PanelServerParts, RegistryPanelIdsAndLists) { RunParts(RegistryBody); }

void MessagesBody() {
    // On/off: 0 and 1 answered with 0x25 and the value, others 0x26.
    for (std::uint8_t v : {std::uint8_t{1}, std::uint8_t{5}}) {
        g_received.clear();
        Request({0, 0x04, v, 0});
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].payload.size(), PANEL_MSG_ONOFF_REPLY_SIZE);
        EXPECT_EQ(g_received[0].payload[1], v == 1 ? 0x25 : 0x26);
        EXPECT_EQ(g_received[0].payload[2], v == 1 ? 1 : 0);
    }
    // An unknown message gets "not identified"; a common reply gets nothing;
    // the version request its reply.
    g_received.clear();
    Request({0x33, 0x77, 9, 0});
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, (std::vector<std::uint8_t>{0x33, 0xF0, 1, 0x77, 0, 0, 0, 0}));
    g_received.clear();
    Request({0x34, 0xF0, 1, 0});
    Request({0x35, 0xF0, 9, 0});
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload, (std::vector<std::uint8_t>{0x35, 0xF0, 1, 0xF0, 0, 9, 0, 0}));
    g_received.clear();
    Request({0x36, 0xF0, 2, 0});
    CM_TaskLoop_Handle(kLoop, os_msg_receive());  // the reply comes by the link
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].payload[0], 0x36);
    EXPECT_EQ(g_received[0].payload[1], 0xF0);

    // An open request whose event is not 0x7000 and one that is too short
    // change nothing; a good one opens a panel under the default parent.
    static const PANEL_DEFINITION kEmpty = {nullptr, nullptr, 0};
    auto* parent = static_cast<Panel*>(PanelServer_look_up(0));
    const std::uint8_t children = parent->count;
    const std::uint32_t live = fwt::live_blocks();
    PANEL_MSG_OPEN open{};
    open.id = PANEL_MSG_ID_OPEN;
    ps_put16(open.event, 0x7001);
    open.definition = &kEmpty;
    std::vector<std::uint8_t> bytes(sizeof open);
    std::memcpy(bytes.data(), &open, sizeof open);
    g_received.clear();
    Request(bytes);
    bytes.resize(16);
    Request(bytes);
    EXPECT_EQ(parent->count, children);
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(fwt::live_blocks(), live);
    ps_put16(open.event, PANEL_OPEN_CHILD);
    ps_put32(open.position, 1);
    bytes.resize(sizeof open);
    std::memcpy(bytes.data(), &open, sizeof open);
    Request(bytes);
    EXPECT_EQ(parent->count, children + 1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].key, 0x0E22);
    const std::uint32_t handle = ps_get32(g_received[0].payload.data() + 4);
    EXPECT_EQ(PanelServer_look_up(handle), parent->children[0]);
    // Message 0x00 closes it; 0x2B names it.
    PANEL_MSG_EVENT close{};
    ps_put16(close.event, PANEL_CLOSE);
    ps_put32(close.handle, handle);
    bytes.assign(sizeof close, 0);
    std::memcpy(bytes.data(), &close, sizeof close);
    g_received.clear();
    Request(bytes);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].key, 0x0E2B);
    EXPECT_EQ(ps_get32(g_received[0].payload.data() + 4), handle);
    EXPECT_EQ(parent->count, children);
    EXPECT_EQ(PanelServer_look_up(handle), nullptr);
    EXPECT_EQ(fwt::live_blocks(), live);
}

TEST(PanelServerParts, MessagesAndAnswers) { RunParts(MessagesBody); }

// ---- Key events ----

std::vector<UI_EVENT_REC> g_root_seen;

// Puts a sink in the root's place while keys are posted.
struct RootSink {
    ReportSink sink{&ReportSink_Class, &g_root_seen};
    void* root;
    RootSink() : root(S()->root) { S()->root = &sink; }
    ~RootSink() { S()->root = root; }
};

std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> c;
    for (const UI_EVENT_REC& r : g_root_seen) c.push_back(r.code);
    return c;
}

std::uint8_t* CopyMessage(const std::uint8_t* bytes, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    std::memcpy(m, bytes, n);
    return m;
}

void Key(std::uint16_t key, std::uint8_t event) {
    const std::uint8_t p[] = {0, 0, 0, 1, 1, 8, static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key),
                              event, 0, 0, 0};
    ooc_send(S(), CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(CopyMessage(p, sizeof p)), 0x0C00);
}

void KeysBody() {
    MessageParser* s = S();
    RootSink sink;
    s->keys_enabled = 0;
    // Before ready: '1' posts nothing, 0xE001 does; 0xE020 never does.
    Key('1', 1);
    Key('1', 0);
    Key(0xE001, 1);
    Key(0xE001, 0);
    Key(0xE020, 1);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{0xF001, 0xE801}));
    const std::uint8_t ready[] = {0, 0x10, 0, 0};
    ooc_send(s, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(CopyMessage(ready, sizeof ready)), 0x0C10);
    EXPECT_EQ(s->keys_enabled, 1);
    g_root_seen.clear();
    Key(0xE020, 1);
    EXPECT_TRUE(g_root_seen.empty());

    // A second key while one is held; repeats and long presses.
    const struct {
        std::uint16_t key;
        std::uint8_t event;
        std::uint16_t code, kind;
        OocWord value;
    } table[] = {
        {'5', 1, 0x1035, UI_KIND_KEY, 3},      {'6', 1, 0x1436, UI_KIND_KEY, 3},
        {'5', 2, 0x1035, UI_KIND_KEY_LONG, 4}, {'6', 2, 0x1436, UI_KIND_KEY_LONG, 4},
        {'6', 0, 0x0C36, UI_KIND_KEY, 6},      {'5', 3, 0x0835, UI_KIND_KEY_LONG, 5},
        {'5', 0, 0x0835, UI_KIND_KEY, 6},      {'7', 1, 0x1037, UI_KIND_KEY, 3},
        {'7', 0, 0x0837, UI_KIND_KEY, 6},      {0xE002, 1, 0xF002, UI_KIND_KEY, 3},
        {0xE002, 2, 0, 0, 0},                  {0xE002, 0, 0xE802, UI_KIND_KEY, 6},
        {'8', 9, 0, 0, 0},
    };
    for (const auto& t : table) {
        g_root_seen.clear();
        Key(t.key, t.event);
        if (t.code == 0) {
            EXPECT_TRUE(g_root_seen.empty()) << t.key << " " << int(t.event);
            continue;
        }
        ASSERT_EQ(g_root_seen.size(), 1u) << t.key << " " << int(t.event);
        EXPECT_EQ(g_root_seen[0].code, t.code) << t.key << " " << int(t.event);
        EXPECT_EQ(g_root_seen[0].kind, t.kind) << t.key << " " << int(t.event);
        EXPECT_EQ(g_root_seen[0].c, t.value) << t.key << " " << int(t.event);
        EXPECT_EQ(reinterpret_cast<const PS_KEY_INFO*>(g_root_seen[0].a)->key, t.code & 0xE7FF & ~0x1000);
        if (t.key == 0xE002) {
            EXPECT_EQ(s->modifier_held, t.event == 1 ? 1 : 0);
        }
    }
    EXPECT_EQ(s->key_down, 0);

    // A character typed on the PC keyboard is typed, not held: its press
    // alone leaves no key down, so the next key is no other key's event;
    // while a phone key is held it is not flagged either, and its release
    // leaves the held key down.
    const struct {
        std::uint16_t key;
        std::uint8_t event;
        std::uint16_t code;
        std::uint8_t down;
    } typed[] = {
        {0xA041, 1, 0xB041, 0}, {'7', 1, 0x1037, 1},    {0xA06E, 1, 0xB06E, 1}, {0xA06E, 0, 0xA86E, 1},
        {'7', 0, 0x0837, 0},    {0xA01F, 1, 0xB01F, 1}, {0xA07F, 1, 0xB47F, 1}, {0xA01F, 0, 0xA81F, 0},
    };
    for (const auto& t : typed) {
        g_root_seen.clear();
        Key(t.key, t.event);
        ASSERT_EQ(g_root_seen.size(), 1u) << std::hex << t.key << " " << int(t.event);
        EXPECT_EQ(g_root_seen[0].code, t.code) << std::hex << t.key << " " << int(t.event);
        EXPECT_EQ(s->key_down, t.down) << std::hex << t.key << " " << int(t.event);
    }
    // 0xA07F (after the last character) was pressed while 0xA01F (before the
    // first) was down: both are keys as any other.
    Key(0xA07F, 0);

    // A roller sub-block of 3 steps up: three presses of 0xF007.
    g_root_seen.clear();
    const std::uint8_t roller[] = {0, 0, 0, 1, 0, 4, 1, 3};
    ooc_send(s, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(CopyMessage(roller, sizeof roller)), 0x0C00);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{0xF007, 0xF007, 0xF007}));

    // The accessory key: pressed, long press, released.
    g_root_seen.clear();
    for (std::uint8_t f : {1, 2, 0}) {
        const std::uint8_t acc[] = {0, 0x15, f, 0};
        ooc_send(s, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(CopyMessage(acc, sizeof acc)), 0x1C15);
    }
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{0xF086, 0xF086, 0xE886, 0xE886}));
    EXPECT_EQ(g_root_seen[1].kind, UI_KIND_KEY_LONG);

    // An injected key goes to the panel that routes it, else to the root.
    std::vector<UI_EVENT_REC> routed;
    ReportSink panel{&ReportSink_Class, &routed};
    g_root_seen.clear();
    MessageParser_SendKey(0xF007, 2, 0);
    EXPECT_EQ(g_root_seen.size(), 1u);
    ooc_send2(s, PS_ROUTE_KEY, ooc_ptr(&panel), 0xF007);
    MessageParser_SendKey(0xF007, 2, 0);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].kind, UI_KIND_EVENT);
    EXPECT_EQ(routed[0].c, 2u);
    EXPECT_EQ(g_root_seen.size(), 1u);
    PanelServer_forget(&panel);
    // Injected keys wait for "ready" too, but 0xE001.
    s->keys_enabled = 0;
    MessageParser_SendKey('1', 3, UI_KEY_PRESS);
    MessageParser_SendKey(0xE001, 3, UI_KEY_PRESS);
    EXPECT_EQ(g_root_seen.size(), 2u);
    EXPECT_EQ(g_root_seen.back().code, 0xF001);
    s->keys_enabled = 1;
}

TEST(PanelServerParts, KeyEvents) { RunParts(KeysBody); }

// ---- Panels ----

const PANEL_CHILD_ENTRY kWidgetIds124[] = {
    {1, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {2, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {4, 0, &TestWidget_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
    {5, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},  // after the last entry: not created
};
const PANEL_CHILD_ENTRY kWidgetIds12[] = {
    {1, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {2, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {0, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0},
};

Panel* NewPanel(const PANEL_DEFINITION* def) {
    const PANEL_CHILD_ENTRY entry{1, 0, &Panel_Class.base, 0, 0, nullptr, def, 0};
    const PANEL_CREATION creation{&g_client, nullptr, 0, 0, 0};
    return static_cast<Panel*>(ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
}

std::vector<std::uint16_t> Ids(const Panel* p) {
    std::vector<std::uint16_t> ids;
    for (unsigned i = 0; i < p->count; ++i) ids.push_back(static_cast<CoreWidget*>(p->children[i])->id);
    return ids;
}

void PanelsBody() {
    const std::uint32_t live = fwt::live_blocks();
    // The child entries end at bit 15 (that entry still made) or at id 0.
    const PANEL_DEFINITION def124{kWidgetIds124, nullptr, 0};
    Panel* p = NewPanel(&def124);
    EXPECT_EQ(Ids(p), (std::vector<std::uint16_t>{1, 2, 4}));
    EXPECT_EQ(ooc_send0(p, PANEL_NEXT_CHILD_ID), 3u);
    EXPECT_EQ(static_cast<CoreWidget*>(p->children[0])->parent, p);
    const PANEL_DEFINITION def12{kWidgetIds12, nullptr, 0};
    Panel* q = NewPanel(&def12);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{1, 2}));
    for (std::uint16_t id : {3, 4, 5}) {
        const PANEL_CHILD_ENTRY e{id, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        ooc_send(q, PANEL_ADD_CHILD, 0, ooc_ptr(&e), 0);
    }
    EXPECT_EQ(ooc_send0(q, PANEL_NEXT_CHILD_ID), 6u);
    EXPECT_EQ(q->capacity, 8) << "the array grows by 4";

    // Order: by id or by address; 0 the end, 255 out, n the n-th place.
    ooc_send0(q, PANEL_REMOVE_ALL);
    for (std::uint16_t id : {1, 2, 3}) {
        const PANEL_CHILD_ENTRY e{id, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        ooc_send(q, PANEL_ADD_CHILD, 0, ooc_ptr(&e), 0);
    }
    void* b = q->children[1];
    ooc_send(q, PANEL_CHANGE_ORDER, 3, 2, 0);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{1, 3, 2}));
    ooc_send(q, PANEL_CHANGE_ORDER, ooc_ptr(q->children[0]), 0, 1);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{3, 2, 1}));
    ooc_send(q, PANEL_CHANGE_ORDER, 2, 255, 0);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{3, 1}));
    EXPECT_EQ(static_cast<CoreWidget*>(b)->id, 2) << "taken out, not deleted";
    ooc_send(q, PANEL_CHANGE_ORDER, 3, 2, 0);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{3, 1})) << "a place at or beyond the count changes nothing";
    ooc_send0(b, OOC_DELETE);
    EXPECT_EQ(ooc_send1(q, PANEL_REMOVE_CHILD, 9), 1u);
    ooc_send1(q, PANEL_REMOVE_CHILD, 3);
    EXPECT_EQ(Ids(q), (std::vector<std::uint16_t>{1}));

    // At most 250 children; the 251st is refused after the assertion.
    const unsigned long asserts = host::assert_report_count();
    for (int i = 0; i < 250; ++i) {
        const PANEL_CHILD_ENTRY e{static_cast<std::uint16_t>(10 + i), 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        ooc_send(q, PANEL_ADD_CHILD, 0, ooc_ptr(&e), 0);
    }
    EXPECT_EQ(q->count, 250);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);

    // Opening: a definition of layout id 1 makes a FirstPassPanel, the
    // requester gets 0x22 with its handle; closing sends 0x2B first.
    static const PANEL_DEFINITION kFirstPass = {nullptr, nullptr, 1};
    static const PANEL_DEFINITION kPlain = {nullptr, nullptr, 400};
    g_received.clear();
    ooc_send(p, PANEL_OPEN_CHILD, ooc_ptr(&g_client), ooc_ptr(&kFirstPass), 1);
    ooc_send(p, PANEL_OPEN_CHILD, ooc_ptr(&g_client), ooc_ptr(&kPlain), 0);
    Drain();
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(ooc_class_of(p->children[0]), &FirstPassPanel_Class.base);
    EXPECT_EQ(ooc_class_of(p->children[p->count - 1]), &Panel_Class.base);
    EXPECT_EQ(static_cast<CoreWidget*>(p->children[0])->id, 3) << "the next free id";
    const std::uint32_t handle = ps_get32(g_received[0].payload.data() + 4);
    EXPECT_EQ(PanelServer_look_up(handle), p->children[0]);
    g_received.clear();
    ooc_send0(p->children[0], PANEL_CLOSE);
    EXPECT_EQ(PanelServer_look_up(handle), nullptr);
    Drain();
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].key, 0x0E2B);
    EXPECT_EQ(ps_get32(g_received[0].payload.data() + 4), handle);
    EXPECT_EQ(Ids(p), (std::vector<std::uint16_t>{1, 2, 4, 5}));

    ooc_send0(p, OOC_DELETE);
    ooc_send0(q, OOC_DELETE);
    Drain();
    EXPECT_EQ(fwt::live_blocks(), live);
}

TEST(PanelServerParts, PanelsTheirChildrenAndOrder) { RunParts(PanelsBody); }

// ---- The panel in front ----

const PANEL_CHILD_ENTRY kOneWidget[] = {{1, 0, &TestWidget_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0}};
const PANEL_DEFINITION kShows{kOneWidget, nullptr, 0};
const PANEL_DEFINITION kEmpty{nullptr, nullptr, 0};
// Panels of one zone layout, which divide its zones between them.
const PANEL_DEFINITION kShowsInLayout{kOneWidget, nullptr, 0x1F1};
const PANEL_DEFINITION kShowsInOtherLayout{kOneWidget, nullptr, 0x1F0};

// A panel of `owner` at the end of `parent` (or on its own without one).
Panel* PanelOf(void* owner, Panel* parent, const PANEL_DEFINITION* def) {
    const std::uint16_t id = parent ? static_cast<std::uint16_t>(ooc_send0(parent, PANEL_NEXT_CHILD_ID)) : 1;
    const PANEL_CHILD_ENTRY entry{id, 0, &Panel_Class.base, 0, 0, nullptr, def, 0};
    const PANEL_CREATION creation{owner, parent, 0, 0, 0};
    return static_cast<Panel*>(ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
}

void FrontBody() {
    const std::uint32_t live = fwt::live_blocks();
    Dummy x{&kDummyClass}, y{&kDummyClass};
    void* server = S();
    // What lies before application Y's panel: a panel (of an owner, showing
    // a widget or not), or one of the server's containers holding either.
    struct Before {
        void* owner;
        const PANEL_DEFINITION* def;
        void* inner;  // the container's panel's owner, or null
        const PANEL_DEFINITION* inner_def;
    };
    const struct {
        const char* what;
        std::vector<Before> before;
        bool nested;  // Y's panel in a container of the server's
        bool front;
        const PANEL_DEFINITION* mine = &kShows;
    } cases[] = {
        {"nothing before it", {}, false, true},
        {"another application's panel showing a widget", {{&x, &kShows, nullptr, nullptr}}, false, false},
        {"another application's panel without widgets", {{&x, &kEmpty, nullptr, nullptr}}, false, true},
        {"a panel of its own application", {{&y, &kShows, nullptr, nullptr}}, false, true},
        {"the server's panel of widgets", {{server, &kShows, nullptr, nullptr}}, false, true},
        {"a container with another application's panel", {{server, &kEmpty, &x, &kShows}}, false, false},
        {"a container with an empty panel", {{server, &kEmpty, &x, &kEmpty}}, false, true},
        {"before its container", {{&x, &kShows, nullptr, nullptr}}, true, false},
        {"a key catcher, then another application", {{&x, &kEmpty, nullptr, nullptr}, {&x, &kShows, nullptr, nullptr}},
         false, false},
        {"another application's panel of its layout", {{&x, &kShowsInLayout, nullptr, nullptr}}, false, true,
         &kShowsInLayout},
        {"of its layout in a container", {{server, &kEmpty, &x, &kShowsInLayout}}, false, true, &kShowsInLayout},
        {"another application's panel of another layout", {{&x, &kShowsInOtherLayout, nullptr, nullptr}}, false,
         false, &kShowsInLayout},
        {"of a layout, before a panel without one", {{&x, &kShowsInLayout, nullptr, nullptr}}, false, false, &kShows},
    };
    for (const auto& c : cases) {
        Panel* root = PanelOf(server, nullptr, &kEmpty);
        for (const Before& b : c.before) {
            Panel* p = PanelOf(b.owner, root, b.def);
            if (b.inner) PanelOf(b.inner, p, b.inner_def);
        }
        Panel* mine = PanelOf(&y, c.nested ? PanelOf(server, root, &kEmpty) : root, c.mine);
        // Whatever comes after it is behind it.
        PanelOf(&x, root, &kShows);
        EXPECT_EQ(panel_in_front(mine), c.front) << c.what;
        ooc_send0(root, OOC_DELETE);
    }
    EXPECT_FALSE(panel_in_front(nullptr));
    Drain();
    EXPECT_EQ(fwt::live_blocks(), live);
}

TEST(PanelServerParts, ThePanelInFront) { RunParts(FrontBody); }

// ---- Event maps and actions ----

#define TO_ROOT(n) const PanelActionWord kToRoot##n[] = {pa_head(PA_TO_ROOT, n, PA_NONE), pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE)};
TO_ROOT(1) TO_ROOT(2) TO_ROOT(3)
#undef TO_ROOT
const PanelActionWord kLong7[] = {pa_head(PA_TO_ROOT, 7, PA_LAST | PA_NONE)};
const PanelActionWord kPress8[] = {pa_head(PA_TO_ROOT, 8, PA_LAST | PA_NONE)};
const PanelActionWord kCode21[] = {pa_head(PA_TO_ROOT, 21, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kMap[] = {
    {0x1111, UI_KIND_EVENT, kToRoot1},  {0x2222, UI_KIND_EVENT, kToRoot3}, {0x1111, UI_KIND_EVENT, kToRoot2},
    {0xF035, UI_KIND_KEY_LONG, kLong7}, {0xF035, UI_KIND_EVENT, kPress8},  {21, UI_KIND_EVENT | PANEL_MAP_LAST, kCode21},
};

PANEL_MAP_NODE* NewMapNode(std::uint16_t id, std::uint16_t code, std::uint16_t event) {
    auto* actions = static_cast<PanelActionWord*>(os_block_alloc(2 * sizeof(PanelActionWord)));
    actions[0] = pa_head(PA_TO_ROOT, event, PA_NONE);
    actions[1] = pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE);
    auto* map = static_cast<PANEL_MAP_ENTRY*>(os_block_alloc(2 * sizeof(PANEL_MAP_ENTRY)));
    map[0] = PANEL_MAP_ENTRY{code, UI_KIND_EVENT | PANEL_MAP_LAST, actions};
    map[1] = PANEL_MAP_ENTRY{};
    auto* node = static_cast<PANEL_MAP_NODE*>(os_block_alloc(sizeof(PANEL_MAP_NODE)));
    *node = PANEL_MAP_NODE{id, map, nullptr};
    return node;
}

void MapsBody() {
    const std::uint32_t live = fwt::live_blocks();
    const PANEL_DEFINITION def{nullptr, kMap, 0};
    Panel* p = NewPanel(&def);
    RootSink sink;
    // Actions that search on: the next matching entry of the map, then the
    // maps added at run time, then the default map (which has no entry).
    EXPECT_EQ(ooc_send(p, PANEL_ADD_MAP, ooc_ptr(NewMapNode(5, 0x1111, 3)), 0, 0), 1u);
    EXPECT_EQ(ooc_send(p, PANEL_ADD_MAP, ooc_ptr(NewMapNode(5, 0x1111, 9)), 0, 0), 0u) << "an id present";
    EXPECT_EQ(panel_post(p, 0x1111, UI_KIND_EVENT), 3u);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(ooc_send1(p, PANEL_REMOVE_MAP, 5), 1u);
    EXPECT_EQ(ooc_send1(p, PANEL_REMOVE_MAP, 5), 0u);

    // Long presses reach only the panel that holds the key.
    g_root_seen.clear();
    panel_post(p, 0xF035, UI_KIND_KEY_LONG);
    EXPECT_TRUE(g_root_seen.empty());
    panel_post(p, 0xF035, UI_KIND_KEY, 0, 0, 3);
    panel_post(p, 0xF035, UI_KIND_KEY_LONG);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{8, 7}));
    panel_post(p, 0xE835, UI_KIND_KEY, 0, 0, 6);
    g_root_seen.clear();
    panel_post(p, 0xF035, UI_KIND_KEY_LONG);
    EXPECT_TRUE(g_root_seen.empty()) << "released: no longer held";
    // A character typed on the PC keyboard is not held: its release reaches
    // no panel below the root. The code after the last character is a key.
    ASSERT_EQ(p->held, nullptr);
    panel_post(p, 0xB07E, UI_KIND_KEY, 0, 0, 3);
    EXPECT_EQ(p->held, nullptr);
    panel_post(p, 0xB07F, UI_KIND_KEY, 0, 0, 3);
    ASSERT_NE(p->held, nullptr);
    EXPECT_EQ(p->held->key, 0xA07F);
    panel_post(p, 0xA87F, UI_KIND_KEY, 0, 0, 6);
    EXPECT_EQ(p->held, nullptr);

    // A disabled panel takes nothing but codes 22 and 23.
    panel_post(p, 23, UI_KIND_EVENT);
    EXPECT_EQ(p->enabled, 0);
    EXPECT_EQ(panel_post(p, 0x1111, UI_KIND_EVENT), 0u);
    EXPECT_TRUE(g_root_seen.empty());
    panel_post(p, 22, UI_KIND_EVENT);
    EXPECT_EQ(p->enabled, 1);

    // Arguments from the record and their order.
    const PanelActionWord action[] = {pa_head(PA_NOTHING_1, 0, 0x2000 | 0x100), 5, 6, 7};
    const UI_EVENT_REC record{1, UI_KIND_EVENT, 9, 10, 11};
    PANEL_ACTION decoded;
    panel_decode_action(action, &record, &decoded);
    EXPECT_EQ((std::vector<OocWord>{decoded.a1, decoded.a2, decoded.a3}), (std::vector<OocWord>{6, 9, 7}));
    const PanelActionWord reversed[] = {pa_head(PA_NOTHING_1, 0, PA_TWO | 0xE000 | 0x280), 5, 6};
    panel_decode_action(reversed, &record, &decoded);
    EXPECT_EQ((std::vector<OocWord>{decoded.a1, decoded.a2, decoded.a3}), (std::vector<OocWord>{11, 10, 9}));
    EXPECT_EQ(pa_param_count(PA_NONE), 0u);
    EXPECT_EQ(pa_param_count(PA_ONE), 1u);
    EXPECT_EQ(pa_param_count(0), 3u);

    ooc_send0(p, OOC_DELETE);
    Drain();
    EXPECT_EQ(fwt::live_blocks(), live);
}

TEST(PanelServerParts, EventMapsAndActions) { RunParts(MapsBody); }

// ---- The update cycle ----

void CycleBody() {
    MessageParser* s = S();
    Drain();
    // Nothing to do: no flush.
    s->update_flags = 0;
    s->relayout = 0;
    rip_app_refresh_set(0);
    const unsigned long flushes = PanelServer_flush_count();
    PanelServer_idle_update();
    EXPECT_EQ(PanelServer_flush_count(), flushes);
    // A refresh wish runs the cycle; borders drawn earlier are flushed.
    rip_app_refresh_set(1);
    s->borders_drawn = 1;
    PanelServer_idle_update();
    EXPECT_EQ(PanelServer_flush_count(), flushes + 1);
    // Suspended: nothing; resumed: a full relayout.
    ooc_send0(s, PS_SUSPEND);
    s->borders_drawn = 1;
    PanelServer_idle_update();
    EXPECT_EQ(PanelServer_flush_count(), flushes + 1);
    EXPECT_EQ(s->keys_enabled, 0);
    ooc_send0(s, PS_RESUME);
    EXPECT_EQ(s->update_flags, PS_UPDATE_RELAYOUT);
    EXPECT_EQ(s->keys_enabled, 1);
    PanelServer_idle_update();
    Drain();

    // The change log keeps nine entries and the latest in the tenth place;
    // an unchanged log is not sent again unless forced.
    DrawLog* log = PanelServer_draw_log();
    ASSERT_NE(log, nullptr);
    ooc_send0(log, DRAWLOG_CLEAR);
    Dummy w[12];
    for (int i = 0; i < 12; ++i) {
        w[i].cls = &kDummyClass;
        ooc_send(log, DRAWLOG_ADD, 0x100 + i, ooc_ptr(&kDummyClass), 0);
        log->log[log->count == 9 && i >= 9 ? 9 : i].widget = &w[i];
    }
    EXPECT_EQ(log->count, 9);
    EXPECT_EQ(log->log[9].owner, 0x10Bu);
    EXPECT_EQ(log->log[8].owner, 0x108u);
    const unsigned long received = rip_app_log_count();
    EXPECT_EQ(ooc_send1(log, DRAWLOG_SEND, 0), 1u);
    EXPECT_EQ(ooc_send1(log, DRAWLOG_SEND, 0), 0u);
    EXPECT_EQ(ooc_send1(log, DRAWLOG_SEND, 1), 1u);
    EXPECT_EQ(ooc_send1(log, DRAWLOG_SEND, 1), 1u);
    EXPECT_EQ(rip_app_log_count(), received + 3);
    Drain();

    // A watched panel none of whose widgets was placed learns it with code
    // 21 once and is dropped; a panel is watched once.
    const PANEL_DEFINITION def{nullptr, kMap, 0};
    Panel* watched = NewPanel(&def);
    Panel* shown = NewPanel(&def);
    const PANEL_CHILD_ENTRY e{1, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0};
    ooc_send(shown, PANEL_ADD_CHILD, 0, ooc_ptr(&e), 0);
    ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(watched));
    ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(watched));
    ooc_send1(s, PS_WATCH_PANEL, ooc_ptr(shown));
    EXPECT_EQ(s->watched_count, 2);
    ooc_send0(log, DRAWLOG_CLEAR);
    ooc_send(log, DRAWLOG_ADD, 0, ooc_ptr(&TestWidget_Class), ooc_ptr(shown->children[0]));
    {
        RootSink sink;
        s->update_flags = PS_UPDATE_REDRAW;
        PanelServer_idle_update();
        EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{21}));
    }
    ASSERT_EQ(s->watched_count, 1);
    EXPECT_EQ(s->watched[0], shown);
    ooc_send0(watched, OOC_DELETE);
    ooc_send0(shown, OOC_DELETE);
    EXPECT_EQ(s->watched_count, 0) << "a deleted panel is forgotten";
    Drain();

    // A partial display widget created active starts its timer; the next
    // flush makes the partial display active; its end asks for a relayout.
    const PANEL_CHILD_ENTRY pd{1, 0, &PartialDispWidget_Class.base, 0, 0, nullptr, nullptr, 0};
    void* partial = ooc_new(&PartialDispWidget_Class.base, nullptr, ooc_ptr(&pd), 0);
    EXPECT_FALSE(partial_display_active());
    s->borders_drawn = 1;
    s->update_flags = PS_UPDATE_REDRAW;
    PanelServer_idle_update();
    EXPECT_TRUE(partial_display_active());
    s->update_flags = 0;
    ooc_send0(partial, OOC_DELETE);
    EXPECT_EQ(s->update_flags & PS_UPDATE_RELAYOUT, PS_UPDATE_RELAYOUT);
    PanelServer_idle_update();
    Drain();

    // A blink expiry outside the running state is reported and ignored.
    const unsigned long asserts = host::assert_report_count();
    ooc_send2(s, CM_TIMER_EXPIRY, 0, 1);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_EQ(PanelServer_blink_state(), 0);
}

TEST(PanelServerParts, UpdateCycleChangeLogAndWatchLists) { RunParts(CycleBody); }

}  // namespace

// ---- PanelApp ----

namespace {

// In place of the panel server: keeps the messages of resource 0x0E.
std::vector<Received> g_to_server;
OocWord ServerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    g_to_server.push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "FakeServer"};
ConnLayer g_fake_server{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

struct App {
    PanelApp base;
    OocWord close_answer;  // what 0x7227 answers
    std::vector<std::uint16_t> events;
};
OocWord AppEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<App*>(o)->events.push_back(id);
    const OocWord super = ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
    return id == PANELAPP_NOTIFIED ? static_cast<App*>(o)->close_answer : super;
}
const OocEvent kAppEvents[] = {{PANELAPP_OPENED, AppEvent}, {PANELAPP_NOTIFIED, AppEvent}, {PANELAPP_CLOSED, AppEvent},
                               {0, nullptr}};
const OocClass kAppClass = {&kAppClass, &PanelApp_Class, kAppEvents, 3, sizeof(App), "App"};

// An answer of the server to the application, from `device`.
void Answer(App* app, std::uint16_t key, std::vector<std::uint8_t> bytes, std::uint8_t device = ZN_DEV_OWN) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    CLProxy sender;
    CLProxy_Init(&sender, &CLProxyAuto_Class, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0, device);
    ooc_send(app, CL_MESSAGE_IN, ooc_ptr(&sender), ooc_ptr(m), key);
}

void PanelAppTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_Register(&g_fake_server, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE);
    CM_ComMgr_SetReady(&g_fake_server);
    auto* app = static_cast<App*>(os_block_alloc(sizeof(App)));
    std::memset(static_cast<void*>(app), 0, sizeof(App));
    new (&app->events) std::vector<std::uint16_t>();
    app->base.base.cls = &kAppClass;
    ooc_send(app, OOC_CONSTRUCT, ooc_ptr(app), 0, 0);
    CM_ComMgr_Register(app, 0x56, 0);
    CM_ComMgr_SetReady(app);
    const std::uint32_t live = fwt::live_blocks();

    // Without a panel: close, show and hide send nothing; a command goes to
    // the default panel (handle 0); open sends 0x02.
    EXPECT_EQ(ooc_send0(app, PANELAPP_CLOSE), 0u);
    ooc_send0(app, PANELAPP_SHOW);
    ooc_send0(app, PANELAPP_HIDE);
    PanelApp_SendPanelCommand(app, 0x33, 1, 2, 3);
    Drain();
    EXPECT_TRUE(g_to_server.empty());
    ooc_send(app, PANELAPP_COMMAND, 0x44, 5, 6);
    static const PANEL_DEFINITION kDef = {nullptr, nullptr, 0};
    ooc_send(app, PANELAPP_OPEN, ooc_ptr(&kDef), 1, 9);
    Drain();
    ASSERT_EQ(g_to_server.size(), 2u);
    PANEL_MSG_RECORD record;
    std::memcpy(&record, g_to_server[0].payload.data(), sizeof record);
    EXPECT_EQ(record.id, PANEL_MSG_ID_RECORD);
    EXPECT_EQ(ps_get32(record.handle), 0u);
    EXPECT_EQ(ps_get16(record.code), 0x44);
    EXPECT_EQ(ps_get16(record.kind), UI_KIND_COMMAND);
    EXPECT_EQ((std::vector<OocWord>{record.a, record.b, record.c}), (std::vector<OocWord>{5, 6, 0}));
    PANEL_MSG_OPEN open;
    std::memcpy(&open, g_to_server[1].payload.data(), sizeof open);
    EXPECT_EQ(ps_get16(open.event), PANEL_OPEN_CHILD);
    EXPECT_EQ(ps_get32(open.parent), 9u);
    EXPECT_EQ(open.definition, &kDef);
    EXPECT_EQ(ps_get32(open.position), 1u);

    // The answer: the handle is kept; an answer from another device is not
    // taken.
    std::vector<std::uint8_t> opened(sizeof(PANEL_MSG_HANDLE), 0);
    opened[1] = PANEL_MSG_ID_OPENED;
    ps_put32(opened.data() + 4, 0x1234);
    Answer(app, 0x0E22, opened, 0x10);
    EXPECT_EQ(app->base.handle, 0u);
    Answer(app, 0x0E22, opened);
    EXPECT_EQ(app->base.handle, 0x1234u);
    Answer(app, 0x0E22, {0, PANEL_MSG_ID_OPENED, 0, 0});  // too short: dropped
    EXPECT_EQ(app->base.handle, 0x1234u);
    g_to_server.clear();
    ooc_send(app, PANELAPP_OPEN, ooc_ptr(&kDef), 1, 0);  // open already: nothing
    // Show and hide: event 0x7004 to the default panel with the own handle.
    ooc_send0(app, PANELAPP_SHOW);
    ooc_send0(app, PANELAPP_HIDE);
    ooc_send(app, PANELAPP_ADD_WIDGET, 77, 0x88, 0x99);
    ooc_send(app, PANELAPP_INDICATOR_2, 4, 5, 6);
    Drain();
    ASSERT_EQ(g_to_server.size(), 4u);
    std::vector<std::vector<OocWord>> events;
    for (int i = 0; i < 4; ++i) {
        PANEL_MSG_EVENT e;
        std::memcpy(&e, g_to_server[static_cast<std::size_t>(i)].payload.data(), sizeof e);
        events.push_back({e.id, ps_get16(e.event), ps_get32(e.handle), e.a1, e.a2, e.a3});
    }
    EXPECT_EQ(events[0], (std::vector<OocWord>{0, PANEL_CHANGE_ORDER, 0, 0x1234, 1, 1}));
    EXPECT_EQ(events[1], (std::vector<OocWord>{0, PANEL_CHANGE_ORDER, 0, 0x1234, 0, 1}));
    EXPECT_EQ(events[2], (std::vector<OocWord>{0, PANEL_ADD_CHILD, 0x1234, 0, 0x88, 0x99}));
    EXPECT_EQ(events[3], (std::vector<OocWord>{0x50, 2, 0, 4, 5, 0}));

    // Notifications: 0x723B frees a live block only; a non-zero answer
    // closes the panel at once.
    std::vector<std::uint8_t> note(sizeof(PANEL_MSG_NOTIFY), 0);
    note[1] = PANEL_MSG_ID_NOTIFY;
    ps_put16(note.data() + 2, PANELAPP_DATA_RETURNED);
    void* block = os_block_alloc(20);
    PANEL_MSG_NOTIFY n;
    std::memcpy(&n, note.data(), sizeof n);
    n.a2 = ooc_ptr(block);
    std::memcpy(note.data(), &n, sizeof n);
    Answer(app, 0x0E2A, note);
    EXPECT_FALSE(os_block_known(block));
    static std::uint8_t not_a_block[20];
    n.a2 = ooc_ptr(not_a_block);
    std::memcpy(note.data(), &n, sizeof n);
    Answer(app, 0x0E2A, note);
    EXPECT_EQ(app->base.handle, 0x1234u);
    g_to_server.clear();
    app->close_answer = 1;
    Answer(app, 0x0E2A, note);
    EXPECT_EQ(app->base.handle, 0u);
    Drain();
    ASSERT_EQ(g_to_server.size(), 1u);
    PANEL_MSG_EVENT closing;
    std::memcpy(&closing, g_to_server[0].payload.data(), sizeof closing);
    EXPECT_EQ(ps_get16(closing.event), PANEL_CLOSE);
    EXPECT_EQ(ps_get32(closing.handle), 0x1234u);
    Answer(app, 0x0E2B, opened);
    Answer(app, 0x0E99, {0, 0x99});
    EXPECT_EQ(app->events, (std::vector<std::uint16_t>{PANELAPP_OPENED, PANELAPP_NOTIFIED, PANELAPP_NOTIFIED,
                                                       PANELAPP_NOTIFIED, PANELAPP_CLOSED}));
    // The data command's block travels with command 0x723A.
    g_to_server.clear();
    PanelApp_SendDataCommand(app, 1, 2, 3, 4, 5);
    Drain();
    ASSERT_EQ(g_to_server.size(), 1u);
    PANEL_MSG_RECORD data;
    std::memcpy(&data, g_to_server[0].payload.data(), sizeof data);
    EXPECT_EQ(ps_get16(data.code), PANELAPP_DATA_COMMAND);
    const auto* sent = reinterpret_cast<const PANELAPP_DATA*>(data.b);
    EXPECT_EQ(sent->second, 2);
    EXPECT_EQ(sent->values[2], 5u);
    os_block_dealloc(const_cast<PANELAPP_DATA*>(sent));
    EXPECT_EQ(fwt::live_blocks(), live) << "every message freed once";
    kt::finish();
}

TEST(PanelAppBase, MessagesToTheServerAndItsAnswers) {
    kt::Tables t;
    t.task(kUi, "UI_TASK", PanelAppTask, 50, 16, 4);
    kt::resume_order({kUi});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace panel_server_test

#undef TO_ROOT
