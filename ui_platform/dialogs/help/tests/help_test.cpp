// The help application on a running UI task: the state-control stand-in
// starts the panel server, the UI services and the help application from
// the UI task's start table; requesters in another task send help requests
// and get the answers, the call server's stand-in allows or refuses a text,
// a menu server of the test takes the menu item's messages and reports the
// user's choices, a permanent data server of the test announces a reset,
// and keys come from the keyboard server. The shown panels are compared
// with golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "call_test_server.h"
#include "SettingsChanged.h"
#include "SimConfig.h"
#include "service_recorder.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "golden.h"
#include "help_app.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "pack_file.h"
#include "panel_server.h"
#include "pmm.h"
#include "tasks.h"
#include "text.h"
#include "ui_scenario.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28;
constexpr os_task_id kApp = 18;
constexpr std::uint16_t kRequesterA = 0x24, kRequesterB = 0x25, kMenuObject = 0x3F, kDataObject = 0x1C,
                        kCallObject = 0x46, kKeyboard = 0x1B, kSettings = 0x41;
constexpr SimWord kGroupDone = 1001, kMarker = 1003, kLogged = 1004;

// ---- What reaches the test's objects ----

struct Got {
    std::uint16_t object;
    std::uint16_t key;
    Bytes payload;
};
std::mutex g_lock;
std::vector<Got> g_got;
bool g_group_done = false;
unsigned g_markers = 0;
std::atomic<bool> g_wake_pending{false};

void Keep(fwt::TestObj* self, void*, std::uint8_t* p, std::uint16_t key) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({self->cl.object, key, Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
}
std::vector<Bytes> To(std::uint16_t object, std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.object == object && g.key == key) out.push_back(g.payload);
    return out;
}
std::vector<Bytes> ToMenu(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.object == kMenuObject && g.payload.size() >= 2 && g.payload[1] == id) out.push_back(g.payload);
    return out;
}

// Every line the application logs wakes this task, one wake-up at a time.
void OnLogged() {
    if (!g_wake_pending.exchange(true)) os_msg_send_no_wait(kApp, kLogged);
}

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 12, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

// Handles this task's messages until `done` holds; the scenario's time-out
// bounds the wait.
void Until(const std::function<bool()>& done, const char* what) {
    SCOPED_TRACE(what);
    while (!done()) {
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w == kMarker) ++g_markers;
        else if (w == kLogged) g_wake_pending = false;
        else CM_TaskLoop_Handle(kLoop, w);
    }
}
// Rounds of a marker through this task's mailbox and an idle UI task.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
        const unsigned target = g_markers + 1;
        os_msg_send_no_wait(kApp, kMarker);
        Until([&] { return g_markers >= target; }, "a settled UI task");
    }
}

std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const HelpLogLine& l : help_log()) out.push_back(l.line);
    return out;
}
bool Logged(const std::string& line) {
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
void UntilLogged(const std::string& line) {
    Until([&] { return Logged(line); }, line.c_str());
}
// The log from its first line equal to `from` on.
std::vector<std::string> LinesFrom(const std::string& from) {
    const auto lines = Lines();
    auto it = std::find(lines.begin(), lines.end(), from);
    return std::vector<std::string>(it, lines.end());
}
std::uint32_t MsOf(const std::string& line) {
    for (const HelpLogLine& l : help_log())
        if (l.line == line) return l.ms;
    return 0;
}
// Whether `expected` occurs in the log in this order (other lines between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    std::size_t k = 0;
    for (const std::string& l : lines)
        if (k < expected.size() && l == expected[k]) ++k;
    return k == expected.size();
}

fwt::TestObj g_objs[4];  // requesters A and B, the menu server, the data server
std::vector<fwt::Seen> g_seen;

// A help request from a requester; waits for its answer unless `answered`
// is false, then for an idle UI task.
Bytes Ask(std::uint16_t requester, Bytes request, bool answered = true) {
    fwt::TestObj* from = requester == kRequesterA ? &g_objs[0] : &g_objs[1];
    const std::uint16_t key = static_cast<std::uint16_t>(HELP_RESOURCE << 8 | (request[1] + 2));
    const std::size_t before = To(requester, key).size();
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(HELP_RESOURCE, from, m), 0);
    if (answered) Until([&] { return To(requester, key).size() > before; }, "the answer");
    Settle();
    const auto got = To(requester, key);
    return got.size() > before ? got.back() : Bytes{};
}
Bytes Index(std::uint16_t index, std::uint8_t type) {
    return {0x11, HELP_INDEX_REQ, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), type};
}
Bytes Text(std::uint8_t type, const std::u16string& text, bool terminated = true) {
    Bytes b = {0x22, HELP_TEXT_REQ, type, 0};
    for (char16_t c : text) b.insert(b.end(), {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}
Bytes Answer(std::uint8_t id, std::uint8_t code) { return {0, id, code, 0}; }

// A message of the menu server (resource 0x18) to the help application.
void FromMenu(Bytes payload) {
    void* help = CM_ComMgr_FindServer(HELP_RESOURCE);
    ASSERT_NE(help, nullptr);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    ConnLayer_SendWithResource(help, &g_objs[2], MENU_SERVER_RESOURCE, m);
    ooc_send0(help, CL_RELEASE);
    Settle();
}
void Choose(std::uint16_t choice) {
    FromMenu({0, 0, static_cast<std::uint8_t>(choice >> 8), static_cast<std::uint8_t>(choice), 1});
}

void Key(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
    Settle();
}

std::uint8_t StoredSetting() {
    std::uint8_t value = 0xEE;
    EXPECT_EQ(pmm_defrec_read(&help_setting_set, 0, -1, 1, &value), PMM_OK);
    return value;
}

// The wait notes that reached the notes service: the text id of each.
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        EXPECT_EQ(reinterpret_cast<const void*>(m.a1), &help_note_wait);
        const auto* list = reinterpret_cast<const AttrWord*>(m.a2);
        if (!list) continue;
        EXPECT_EQ(list[0], 3u);
        EXPECT_EQ(list[1], 0x30040002u);
        out.push_back(*reinterpret_cast<const std::uint16_t*>(list[2]));
    }
    return out;
}

// The last menu message 3: its item, slot, text id and value type.
struct ItemText {
    std::uint16_t item;
    std::uint8_t slot;
    std::uint16_t text;
    std::uint8_t type;
};
ItemText LastItemText() {
    const auto all = ToMenu(MENU_REQ_ITEM_VALUE);
    if (all.empty() || all.back().size() < sizeof(MENU_ITEM_VALUE_REQ)) return {};
    MENU_ITEM_VALUE_REQ r;
    std::memcpy(&r, all.back().data(), sizeof r);
    return {static_cast<std::uint16_t>(r.item[0] << 8 | r.item[1]), r.slot,
            *reinterpret_cast<const std::uint16_t*>(r.value), r.value_type};
}

// ---- Start ----

const CM_StartEntry kUiStart[] = {
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
    {HELP_APP_OBJECT, 0, helpApplication_create},
    {0, 0, nullptr},
};
std::uint8_t g_objects[0x140];
std::string g_pmm_folder;

void Start() {
    g_pmm_folder = (std::filesystem::temp_directory_path() / "r740-help-XXXXXX").string();
    ASSERT_NE(::mkdtemp(g_pmm_folder.data()), nullptr);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, g_pmm_folder.c_str(), 0);
    pmm_init();
    ASSERT_TRUE(pmm_started());
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x6E, 0x6F, 0x70, 0x71, static_cast<int>(HELP_APP_OBJECT)}) g_objects[o] = kUi;
    for (std::uint16_t o : {10, static_cast<int>(kRequesterA), static_cast<int>(kRequesterB),
                            static_cast<int>(kMenuObject), static_cast<int>(kDataObject),
                            static_cast<int>(kCallObject), static_cast<int>(kKeyboard), static_cast<int>(kSettings)})
        g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    help_log_hook_set(OnLogged);
    ui_scenario::use_group("TEST_UI", {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                       UI_SERVICE_NOTES, UI_SERVICE_INDICATORS, HELP_APP_OBJECT},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    const std::uint16_t numbers[4] = {kRequesterA, kRequesterB, kMenuObject, kDataObject};
    const std::uint8_t resources[4] = {0, 0, MENU_SERVER_RESOURCE, 0x43};
    for (unsigned k = 0; k < 4; ++k) {
        fwt::TestObj* o = fwt::make_obj(&g_objs[k], numbers[k], resources[k], &g_seen);
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    ASSERT_NE(call_test_server_create(kCallObject), nullptr);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    Until([] { return g_group_done; }, "the group");
    ASSERT_EQ(PanelServer_state(), 3);
    kbd_server_power_state_indicate(0);
    UntilLogged("state 11");
    Settle();
}

void Finish() {
    pmm_stop();
    std::error_code ec;
    std::filesystem::remove_all(g_pmm_folder, ec);
    kt::finish();
}

void RunScenario(void (*scenario)()) {
    pack_test::PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    tasks::ui_task_start_table_use(kUiStart);
    EXPECT_EQ(ui_scenario::run(scenario, 2, ui_scenario::group_start()), 0);
}

// ---- Requests ----

void RequestsScenario() {
    Start();
    // The start registered the menu item: the current choice and the item's text.
    const auto current = ToMenu(MENU_REQ_CURRENT);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0], (Bytes{0, MENU_REQ_CURRENT, 0x07, 0xF4, 0x07, 0xF3, 0, 0}));
    const ItemText item = LastItemText();
    EXPECT_EQ(item.item, HELP_MENU_ITEM);
    EXPECT_EQ(item.slot, 2);
    EXPECT_EQ(item.text, HELP_TXT_ITEM_ON);
    EXPECT_EQ(item.type, 1);

    // Answers without a text shown.
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {"index 0 is empty", Index(0, 1), Answer(HELP_INDEX_RESP, HELP_CODE_NO_TEXT)},
        {"index 200 is empty", Index(200, 1), Answer(HELP_INDEX_RESP, HELP_CODE_NO_TEXT)},
        {"index 201 is beyond the table", Index(201, 1), Answer(HELP_INDEX_RESP, HELP_CODE_BAD_REQUEST)},
        {"type 0 while on", Index(5, 0), Answer(HELP_INDEX_RESP, HELP_CODE_TYPE_NOT_SHOWN)},
        {"type 3 while on", Text(3, u"abc"), Answer(HELP_TEXT_RESP, HELP_CODE_TYPE_NOT_SHOWN)},
        {"an empty text", Text(1, u""), Answer(HELP_TEXT_RESP, HELP_CODE_BAD_REQUEST)},
        {"a text without its zero", Text(1, u"abc", false), Answer(HELP_TEXT_RESP, HELP_CODE_BAD_REQUEST)},
        {"an index request cut short", Bytes{0x11, HELP_INDEX_REQ, 0, 5}, Answer(HELP_INDEX_RESP, HELP_CODE_BAD_REQUEST)},
    };
    // The first text looked up makes the text library's buffer.
    EXPECT_EQ(Ask(kRequesterA, Index(5, 0)), Answer(HELP_INDEX_RESP, HELP_CODE_TYPE_NOT_SHOWN));
    const std::uint32_t blocks = kt::live_blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(kRequesterA, c.request), c.answer);
        EXPECT_EQ(helpApplication_get()->state, HELP_STATE_IDLE);
    }
    EXPECT_EQ(call_test_server_requests().size(), 0u) << "no text came as far as the call server";
    // The call server refuses.
    call_test_server_active_set(1);
    EXPECT_EQ(Ask(kRequesterA, Index(5, 1)), Answer(HELP_INDEX_RESP, HELP_CODE_CALL_REFUSED));
    EXPECT_EQ(call_test_server_requests().back(), (Bytes{0, 0x20}));
    call_test_server_active_set(0);
    EXPECT_EQ(kt::live_blocks(), blocks) << "the requests' blocks are freed";

    // A shown index text; a request of another requester while it is being
    // asked for and shown gets no answer.
    help_log_clear();
    const std::size_t a_before = To(kRequesterA, 0x2C03).size();
    const std::size_t b_before = To(kRequesterB, 0x2C03).size();
    std::uint8_t* first = CM_KMFMes_Alloc(5);
    std::memcpy(first, Index(5, 1).data(), 5);
    std::uint8_t* second = CM_KMFMes_Alloc(5);
    std::memcpy(second, Index(6, 1).data(), 5);
    CM_ComMgr_SendToResource(HELP_RESOURCE, &g_objs[0], first);
    CM_ComMgr_SendToResource(HELP_RESOURCE, &g_objs[1], second);
    Until([&] { return To(kRequesterA, 0x2C03).size() > a_before; }, "A's answer");
    UntilLogged("timer start");
    Settle();
    EXPECT_EQ(To(kRequesterA, 0x2C03).back(), Answer(HELP_INDEX_RESP, HELP_CODE_SHOWN));
    EXPECT_EQ(To(kRequesterB, 0x2C03).size(), b_before);
    EXPECT_TRUE(Logged("drop"));
    EXPECT_TRUE(InOrder(Lines(), {"call", "answer 3 0", "state 8", "command 153", "command 151", "notified 156",
                                  "command 152", "state 6", "notified 159", "state 1", "notified 157", "state 9",
                                  "timer start"}));
    EXPECT_EQ(helpApplication_get()->panel_state, SM_PANEL_OPEN_REPLACEABLE);
    EXPECT_TRUE(golden::MatchesGolden("help_index_5", gdi_lcd_disp));
    EXPECT_EQ(Ask(kRequesterB, Text(2, u"Not now"), false), Bytes{}) << "no answer while a text is shown";

    // The time-out ends it 1000 ticks after notification 157, with command 149.
    UntilLogged("command 149");
    UntilLogged("state 11");
    Settle();
    const std::uint32_t shown_ms = MsOf("notified 157");
    EXPECT_GE(MsOf("command 149") - shown_ms, 1000u * 5 - 5);
    EXPECT_TRUE(InOrder(LinesFrom("notified 157"), {"timer start", "command 149", "state 11"}));
    EXPECT_EQ(helpApplication_get()->panel_state, SM_PANEL_NONE);
    Key(0xE008);

    // A text request shown; keys move it and dismiss it.
    help_log_clear();
    EXPECT_EQ(Ask(kRequesterB, Text(2, u"Press the up key to see the text again, back to leave.")),
              Answer(HELP_TEXT_RESP, HELP_CODE_SHOWN));
    UntilLogged("timer start");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("help_text_request", gdi_lcd_disp));
    help_log_clear();
    Key(0xE007);
    UntilLogged("timer start");
    Settle();
    EXPECT_TRUE(InOrder(Lines(), {"notified 158", "timer stop", "command 153", "command 151", "command 151",
                                  "state 5", "notified 156", "state 4", "notified 156", "state 6", "notified 159",
                                  "state 1", "notified 157", "state 9", "timer start"}));
    help_log_clear();
    Key(0xE006);
    UntilLogged("state 11");
    Settle();
    EXPECT_TRUE(InOrder(Lines(), {"notified 161", "timer stop", "command 150", "state 11"}));
    EXPECT_FALSE(Logged("command 149"));
    EXPECT_EQ(helpApplication_get()->panel_state, SM_PANEL_NONE);
    // The same text shown and dismissed again and again leaves nothing
    // behind (the screen's own buffers vary with what was drawn last).
    std::uint32_t cycle_blocks[2] = {};
    for (std::uint32_t& after : cycle_blocks) {
        EXPECT_EQ(Ask(kRequesterB, Text(2, u"Again")), Answer(HELP_TEXT_RESP, HELP_CODE_SHOWN));
        UntilLogged("timer start");
        Settle();
        Key(0xE006);
        after = kt::live_blocks();
    }
    EXPECT_EQ(cycle_blocks[1], cycle_blocks[0]) << "the shown text's blocks are freed";
    Finish();
}

TEST(HelpApplication, RequestsAnswersShownTextTimeOutAndKeys) { RunScenario(RequestsScenario); }

// ---- The setting ----

HelpPorts g_failing;
std::uint8_t FailingWrite(std::uint8_t) { return 1; }
// No call server: the send is refused, as without a server of resource 1.
int NoCallServer(std::uint8_t resource, void* sender, std::uint8_t* m) {
    if (resource != 0x01) return help_ports_phone.send_to_resource(resource, sender, m);
    CM_KMFMes_Free(m);
    return -6;
}
std::uint8_t FailingRead(std::uint8_t* value) {
    *value = 0;
    return 1;
}

void SettingScenario() {
    Start();
    EXPECT_EQ(StoredSetting(), 1) << "on by default";
    service_recorder::reset();
    // Off: the note with text 707, the item with text 710, the byte stored.
    Choose(HELP_MENU_CHOICE_OFF);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{HELP_TXT_NOTE_OFF}));
    EXPECT_EQ(LastItemText().text, HELP_TXT_ITEM_OFF);
    EXPECT_EQ(StoredSetting(), 0);
    // Type 2 shows while off, type 1 answers 6.
    EXPECT_EQ(Ask(kRequesterA, Index(7, 1)), Answer(HELP_INDEX_RESP, HELP_CODE_TEXTS_OFF));
    EXPECT_EQ(Ask(kRequesterA, Index(7, 2)), Answer(HELP_INDEX_RESP, HELP_CODE_SHOWN));
    UntilLogged("timer start");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("help_index_7", gdi_lcd_disp));
    Key(0xE003);
    UntilLogged("command 150");
    Settle();
    EXPECT_EQ(helpApplication_get()->state, HELP_STATE_IDLE);

    // On, and on again while on: the note and the item's text each time.
    service_recorder::reset();
    const std::size_t texts = ToMenu(MENU_REQ_ITEM_VALUE).size();
    Choose(HELP_MENU_CHOICE_ON);
    Choose(HELP_MENU_CHOICE_ON);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{HELP_TXT_NOTE_ON, HELP_TXT_NOTE_ON}));
    EXPECT_EQ(ToMenu(MENU_REQ_ITEM_VALUE).size(), texts + 2);
    EXPECT_EQ(LastItemText().text, HELP_TXT_ITEM_ON);
    EXPECT_EQ(StoredSetting(), 1);
    // Once more on; a choice without its flag changes nothing; the menu
    // server asks for the text again.
    Choose(HELP_MENU_CHOICE_ON);
    FromMenu({0, 0, 0x07, 0xF5, 0});
    FromMenu({0, 1, 0x07, 0xF3, 0, 1});
    EXPECT_EQ(ToMenu(MENU_REQ_ITEM_VALUE).size(), texts + 4);
    EXPECT_EQ(StoredSetting(), 1);

    // A failed write shows nothing and leaves the stored byte: requests still
    // read it as on.
    g_failing = help_ports_phone;
    g_failing.setting_write = FailingWrite;
    help_ports_use(&g_failing);
    service_recorder::reset();
    Choose(HELP_MENU_CHOICE_OFF);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(helpApplication_get()->setting, 0);
    EXPECT_EQ(StoredSetting(), 1);
    EXPECT_EQ(Ask(kRequesterA, Index(8, 3)), Answer(HELP_INDEX_RESP, HELP_CODE_TYPE_NOT_SHOWN));
    // Without a call server to ask the text is not allowed (the application
    // does not wait for an answer that cannot come).
    g_failing.send_to_resource = NoCallServer;
    EXPECT_EQ(Ask(kRequesterA, Index(8, 1)), Answer(HELP_INDEX_RESP, HELP_CODE_CALL_REFUSED));
    EXPECT_EQ(Ask(kRequesterA, Index(8, 1)), Answer(HELP_INDEX_RESP, HELP_CODE_CALL_REFUSED)) << "and takes the next";
    // A failed read answers 7.
    g_failing.setting_read = FailingRead;
    EXPECT_EQ(Ask(kRequesterA, Index(8, 1)), Answer(HELP_INDEX_RESP, HELP_CODE_SETTING_UNREADABLE));
    help_ports_use(nullptr);

    // A choice while a text is shown changes the setting and leaves the
    // shown text its states: the time-out still ends it.
    help_log_clear();
    EXPECT_EQ(Ask(kRequesterA, Index(10, 2)), Answer(HELP_INDEX_RESP, HELP_CODE_SHOWN));
    UntilLogged("timer start");
    Settle();
    service_recorder::reset();
    Choose(HELP_MENU_CHOICE_OFF);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{HELP_TXT_NOTE_OFF}));
    EXPECT_EQ(helpApplication_get()->state, HELP_STATE_TIMED);
    UntilLogged("command 149");
    UntilLogged("state 11");
    Settle();
    EXPECT_EQ(helpApplication_get()->panel_state, SM_PANEL_NONE);

    // Off, then a reset of permanent data: the default again, the item
    // registered anew with text 711.
    Choose(HELP_MENU_CHOICE_ON);
    Choose(HELP_MENU_CHOICE_OFF);
    EXPECT_EQ(StoredSetting(), 0);
    EXPECT_EQ(help_setting_callback(PMM_DEFREC_KIND_RESET, nullptr), PMM_DEFREC_RESET_DONE);
    const std::size_t registrations = ToMenu(MENU_REQ_CURRENT).size();
    std::uint8_t* ind = CM_KMFMes_Alloc(8);
    const std::uint8_t reset[8] = {0, 0x09, HELP_SETTING_GROUP, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(ind, reset, 8);
    CM_ComMgr_SendIndWithResource(&g_objs[3], 0x43, ind);
    Until([&] { return ToMenu(MENU_REQ_CURRENT).size() > registrations; }, "the registration");
    Settle();
    EXPECT_EQ(ToMenu(MENU_REQ_CURRENT).back(), (Bytes{0, MENU_REQ_CURRENT, 0x07, 0xF4, 0x07, 0xF3, 0, 0}));
    EXPECT_EQ(LastItemText().text, HELP_TXT_ITEM_ON);
    EXPECT_EQ(helpApplication_get()->setting, 1);
    EXPECT_EQ(Ask(kRequesterA, Index(9, 0)), Answer(HELP_INDEX_RESP, HELP_CODE_TYPE_NOT_SHOWN)) << "on again";
    Finish();
}

TEST(HelpApplication, SettingMenuNotesFailuresAndReset) { RunScenario(SettingScenario); }

}  // namespace
