// The supplementary services application on a running UI task (the common
// dialogs' harness): recorders in the places of the menu server, the SIM
// server and the settings store, which answer as the tests say; the
// application made by its start-table function and started. Its requests
// are read from the recorders, its indicators and soft indications from
// the UI services' probes, its permanent record from the permanent memory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "SettingsChanged.h"
#include "ss_appl.h"
#include "ss_appl_fixture.h"
#include "ss_msg.h"
#include "ss_server.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"
#include "zn.h"

namespace ss_appl_test {

namespace {

using namespace ss_appl_fixture;

// The recorders and the application, started: its first read asked.
void Make() {
    InUi([] {
        const bool again = RecordersMade();
        Recorders();
        if (again) pmm_record_delete(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD);
        Start();
    });
}

// The store's read answer {t, 0x03, item, status, value...}.
void StoreAnswer(std::uint8_t item, std::uint8_t status, const Bytes& value) {
    Bytes b{0, 0x03, item, status};
    b.insert(b.end(), value.begin(), value.end());
    FromStore(b);
}

struct Settings {
    std::uint8_t line = 0, line2 = 0, own = 0;
    std::uint16_t cug = 0;
    std::uint8_t cug_status = 0;
};
// The four start-up reads answered in order.
void StartUp(const Settings& s = {}) {
    StoreAnswer(SS_STORE_ITEM_LINE, 0, {s.line});
    StoreAnswer(SS_STORE_ITEM_LINE2, 0, {s.line2});
    StoreAnswer(SS_STORE_ITEM_OWN_NUMBER, 0, {s.own});
    StoreAnswer(SS_STORE_ITEM_CUG, s.cug_status,
                {static_cast<std::uint8_t>(s.cug >> 8), static_cast<std::uint8_t>(s.cug)});
}

// The show/hide requests so far: item -> the last flag (1 hides).
std::map<std::uint16_t, std::uint8_t> Visibility() {
    std::map<std::uint16_t, std::uint8_t> out;
    for (const Bytes& b : Got(kMenu, 0x05))
        if (b.size() >= 5) out[static_cast<std::uint16_t>(b[2] << 8 | b[3])] = b[4];
    return out;
}

// The panel server's requests to a UI service probe with their codes.
struct Service {
    std::uint16_t code;
    OocWord a1, a2;
};
std::vector<Service> Services(std::uint16_t object) {
    std::vector<Service> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(object)) out.push_back({ps_get16(m.code), m.a1, m.a2});
    return out;
}

std::vector<std::uint8_t> Record() {
    std::vector<std::uint8_t> r;
    InUi([&] {
        std::uint32_t size = 0;
        if (pmm_record_size_get(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, &size) != PMM_OK) return;
        r.resize(size);
        pmm_record_read(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, 0, static_cast<std::int32_t>(size), r.data());
    });
    return r;
}
void RecordWrite(const std::vector<std::uint8_t>& bytes) {
    InUi([&] {
        std::vector<std::uint8_t> copy = bytes;
        ASSERT_EQ(pmm_record_write(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, copy.data(),
                                   static_cast<std::int32_t>(copy.size())),
                  PMM_OK);
    });
}
std::uint16_t Get16(const std::vector<std::uint8_t>& r, unsigned at) {
    std::uint16_t v = 0;
    if (r.size() >= at + 2) std::memcpy(&v, r.data() + at, 2);
    return v;
}
std::uint32_t Get32(const std::vector<std::uint8_t>& r, unsigned at) {
    std::uint32_t v = 0;
    if (r.size() >= at + 4) std::memcpy(&v, r.data() + at, 4);
    return v;
}

// ---- Start-up (the frame) ----

// The four store items are read one after the other; a selection that
// comes before the last answer is ignored, one after it is taken.
void SelectionBeforeReadyIgnored() {
    Make();
    ASSERT_EQ(App()->state, SS_READ_SETTINGS);
    EXPECT_EQ(Last(kStore, 0x02), (Bytes{0, 0x02, SS_STORE_ITEM_LINE}));
    StoreAnswer(SS_STORE_ITEM_LINE, 0, {1});
    StoreAnswer(SS_STORE_ITEM_LINE2, 0, {1});
    StoreAnswer(SS_STORE_ITEM_OWN_NUMBER, 0, {2});
    // Item 226 (CUG off) chosen while the CUG item is still being read.
    FromMenu({0, MENU_OWNER_ACTIVATED, 0, 226, 1, 0});
    EXPECT_EQ(App()->ready, 0);
    EXPECT_EQ(App()->selected_item, 0) << "the selection before ready was taken";
    EXPECT_EQ(App()->state, SS_READ_SETTINGS);
    const std::vector<Bytes> reads = Got(kStore, 0x02);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[1][2], SS_STORE_ITEM_LINE2);
    EXPECT_EQ(reads[2][2], SS_STORE_ITEM_OWN_NUMBER);
    EXPECT_EQ(reads[3][2], SS_STORE_ITEM_CUG);
    StoreAnswer(SS_STORE_ITEM_CUG, 0, {0, 0});
    EXPECT_EQ(App()->ready, 2);
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->stack.depth, 0) << "the start-up's return points popped";
    EXPECT_EQ(App()->selected_line, 1);
    EXPECT_EQ(App()->line2_supported, 1);
    EXPECT_EQ(App()->own_number, 2);
    EXPECT_EQ(Got(kStore, 0x02).size(), 4u) << "nothing read after the last item";
    EXPECT_TRUE(Got(kStore, 0x04).empty()) << "the flow of the selection before ready ran";
    FromMenu({0, MENU_OWNER_ACTIVATED, 0, 226, 1, 0});
    EXPECT_EQ(App()->selected_item, 226);
    EXPECT_EQ(App()->state, SS_STORE_CUG) << "the CUG flow started";
    EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, 0, 0}));
    Finish();
}

// A read answer for another item than the one asked makes the application
// ask for that item again; the right answer then moves on.
void StoreAnswerForAnotherItemAskedAgain() {
    Make();
    StoreAnswer(SS_STORE_ITEM_LINE, 0, {0});
    ASSERT_EQ(Last(kStore, 0x02), (Bytes{0, 0x02, SS_STORE_ITEM_LINE2}));
    const std::size_t before = Got(kStore, 0x02).size();
    struct Case {
        Bytes answer;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0x03, SS_STORE_ITEM_OWN_NUMBER, 0, 1}, "an answer for item 9"},
        {{0, 0x03, SS_STORE_ITEM_LINE, 0, 1}, "an answer for item 0 again"},
        {{0, 0x03, SS_STORE_ITEM_LINE2}, "an answer too short for its status"},
    };
    std::size_t asked = before;
    for (const Case& c : cases) {
        FromStore(c.answer);
        ++asked;
        const std::vector<Bytes> reads = Got(kStore, 0x02);
        ASSERT_EQ(reads.size(), asked) << c.what;
        EXPECT_EQ(reads.back(), (Bytes{0, 0x02, SS_STORE_ITEM_LINE2})) << c.what;
        EXPECT_EQ(App()->state, SS_READ_SETTINGS) << c.what;
    }
    EXPECT_EQ(App()->own_number, 0) << "the other item's value left alone";
    EXPECT_EQ(App()->selected_line, 0);
    StoreAnswer(SS_STORE_ITEM_LINE2, 0, {1});
    EXPECT_EQ(App()->line2_supported, 1);
    EXPECT_EQ(Last(kStore, 0x02), (Bytes{0, 0x02, SS_STORE_ITEM_OWN_NUMBER}));
    Finish();
}

// The CUG setting read at start-up: 0 and 0x8000 (and a failed read, which
// counts as 0) remove the soft indication; an index shows it with the index
// as its text and goes to offset 253 of the permanent record.
void CugSettingAndTheSoftIndication() {
    struct Case {
        std::uint16_t cug;
        std::uint8_t status;
        bool shown;
        const char16_t* text;
    };
    const Case cases[] = {
        {0x0000, 0, false, u""},     {0x8000, 0, false, u""},     {0x0005, 0, true, u"5"},
        {0x7FFF, 0, true, u"32767"}, {0x0005, 11, false, u""},    {0x8001, 0, true, u"32769"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "CUG " << std::hex << c.cug << " status " << std::dec << int(c.status));
        Make();
        RecordWrite(std::vector<std::uint8_t>(SS_SETTINGS_SIZE, 0));
        service_recorder::reset();
        Settings s;
        s.cug = c.cug;
        s.cug_status = c.status;
        StartUp(s);
        ASSERT_EQ(App()->ready, 2);
        EXPECT_EQ(App()->cug_setting, c.status ? 0 : c.cug);
        const std::vector<Service> asked = Services(UI_SERVICE_SOFT_INDICATIONS);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].a1, ooc_ptr(softind_cug()));
        ASSERT_NE(softind_cug(), nullptr);
        if (c.shown) {
            EXPECT_EQ(asked[0].code, SOFTIND_ADD);
            const auto* param = ooc_as<const AttrWord>(asked[0].a2);
            ASSERT_NE(param, nullptr);
            EXPECT_EQ(param[0], 3u);
            EXPECT_EQ(param[1], attr_long(0x3004));
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(param[2])), c.text);
            EXPECT_EQ(Get16(Record(), SS_SET_CUG_INDEX), c.cug);
        } else {
            EXPECT_EQ(asked[0].code, SOFTIND_REMOVE);
            EXPECT_EQ(Get16(Record(), SS_SET_CUG_INDEX), 0) << "nothing written to the record";
        }
        Finish();
    }
}

// The store's change indication of item 8 shows or removes the soft
// indication as the start-up does; of item 9 it relabels item 207 and
// marks the chosen item.
void StoreChangeIndications() {
    Make();
    StartUp();
    service_recorder::reset();
    rec::Clear();
    FromStore({0, 0x01, SS_STORE_ITEM_CUG, 0x00, 0x05});
    FromStore({0, 0x01, SS_STORE_ITEM_CUG, 0x80, 0x00});
    const std::vector<Service> asked = Services(UI_SERVICE_SOFT_INDICATIONS);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].code, SOFTIND_ADD);
    EXPECT_EQ(asked[1].code, SOFTIND_REMOVE);
    EXPECT_EQ(Get16(Record(), SS_SET_CUG_INDEX), 5) << "the last index kept";
    FromStore({0, 0x01, SS_STORE_ITEM_OWN_NUMBER, 1});
    EXPECT_EQ(App()->own_number, 1);
    const Bytes label = Last(kMenu, MENU_REQ_ITEM_VALUE);
    ASSERT_GE(label.size(), 16u);
    EXPECT_EQ(label[2] << 8 | label[3], SS_ITEM_OWN_NUMBER);
    EXPECT_EQ(label[4], 1);
    OocWord text;
    std::memcpy(&text, label.data() + 8, sizeof text);
    EXPECT_EQ(text, ooc_ptr(TEXT_ID(SS_TXT_OWN_ON)));
    EXPECT_EQ(Last(kMenu, MENU_REQ_CURRENT), (Bytes{0, MENU_REQ_CURRENT, 0, SS_ITEM_OWN_ON, 0, 0, 0, 0}));
    // A short indication is left alone.
    FromStore({0, 0x01, SS_STORE_ITEM_CUG, 0x00});
    EXPECT_EQ(App()->cug_setting, SS_CUG_PREFERENTIAL);
    Finish();
}

// Against the harness's settings store (its stand-in, in the driving
// task) the start-up reads the four items and reaches idle; the store saw
// the four reads in order.
void StartsAgainstTheSettingsStore() {
    settings_store_standin_reset();
    settings_store_standin_item_set(GARBAGE_RECORD_LINE, {1});
    settings_store_standin_item_set(GARBAGE_RECORD_ALS, {1});
    settings_store_standin_item_set(GARBAGE_RECORD_CUG, {0x00, 0x2A});
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        routes[MENU_SERVER_OBJECT] = routes[kSimObject] = routes[SS_APPL_OBJECT] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, SS_APPL_RES_MENU), 0);
        ASSERT_NE(rec::Register(kSim, kSimObject, SS_APPL_RES_SIM), 0);
        ss_appl_ujx2Application_create(SS_APPL_OBJECT);
        ooc_send0(ss_appl_get(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return App()->ready == 2; }));
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->selected_line, 1);
    EXPECT_EQ(App()->line2_supported, 1);
    EXPECT_EQ(App()->cug_setting, 0x2A);
    EXPECT_EQ(Get16(Record(), SS_SET_CUG_INDEX), 0x2A);
    const std::vector<std::vector<std::uint8_t>> asked = settings_store_standin_requests();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], (Bytes{0, 0x02, 0}));
    EXPECT_EQ(asked[1], (Bytes{0, 0x02, 17}));
    EXPECT_EQ(asked[2], (Bytes{0, 0x02, 9}));
    EXPECT_EQ(asked[3], (Bytes{0, 0x02, 8}));
    Finish();
}

// ---- The SIM ready chain ----

struct Csp {
    std::uint32_t valid = 0, offering = 0, restriction = 0, other = 0, completion = 0, identification = 0, added = 0;
};
Bytes CspAnswer(std::uint8_t read, const Csp& c) {
    Bytes b(44, 0);
    b[1] = SS_SIM_CSP_ANSWER;
    b[3] = read;
    auto Put = [&](unsigned at, std::uint32_t w) { std::memcpy(b.data() + at, &w, 4); };
    Put(4, c.valid);
    Put(8, c.offering);
    Put(12, c.restriction);
    Put(16, c.other);
    Put(20, c.completion);
    Put(36, c.identification);
    Put(40, c.added);
    return b;
}

// Started and idle, then the SIM ready indication: the IMSI check asked.
void ReadyAndSimReady(const Settings& s = {}) {
    Make();
    StartUp(s);
    ASSERT_EQ(App()->state, SS_IDLE);
    rec::Clear();
    FromSim({0, SS_SIM_READY_IND, 0, 0});
    ASSERT_EQ(App()->state, SS_CHECK_IMSI);
    ASSERT_EQ(Last(kSim, SS_SIM_IMSI_REQ), (Bytes{0, SS_SIM_IMSI_REQ, 0xFA}));
}

// Through the chain to the CSP read with a known SIM and flags `flags`.
void ToTheCsp(std::uint8_t flags = 0) {
    FromSim({0, SS_SIM_IMSI_ANSWER, 0, 0});
    ASSERT_EQ(App()->state, SS_READ_FLAGS);
    ASSERT_EQ(Last(kSim, SS_SIM_FLAGS_REQ), (Bytes{0, SS_SIM_FLAGS_REQ, 0x3A}));
    FromSim({0, SS_SIM_FLAGS_ANSWER, 0, 1, flags});
    ASSERT_EQ(App()->state, SS_READ_CSP);
}

// The customer service profile's call offering word over items 175 to 179
// and 2187 (the rows of the conditional forwardings), and an unread profile.
void CspOverTheDivertItems() {
    constexpr std::uint8_t kShown = 0, kHidden = 1, kUntouched = 2;
    struct Case {
        std::uint8_t read;
        std::uint32_t offering;
        std::uint8_t item2187, item175, item176, item177, item178, item179;
        const char* what;
    };
    const Case cases[] = {
        {1, 0x0E, kShown, kHidden, kHidden, kHidden, kHidden, kShown, "all three conditional: 179 in their place"},
        {1, 0x1E, kShown, kShown, kHidden, kHidden, kHidden, kShown, "all four"},
        {1, 0x0C, kShown, kHidden, kShown, kShown, kHidden, kHidden, "busy and no reply"},
        {1, 0x06, kShown, kHidden, kHidden, kShown, kShown, kHidden, "no reply and not reachable"},
        {1, 0x0A, kShown, kHidden, kShown, kHidden, kShown, kHidden, "busy and not reachable"},
        {1, 0x12, kShown, kShown, kHidden, kHidden, kShown, kHidden, "unconditional and not reachable"},
        {1, 0x01, kHidden, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, "bit 0 only: none of 4..1"},
        {1, 0x00, kHidden, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, "none"},
        {0, 0x0E, kShown, kShown, kShown, kShown, kShown, kUntouched, "not read: shown, 179 untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadyAndSimReady();
        ToTheCsp();
        EXPECT_EQ(Last(kSim, SS_SIM_CSP_REQ), (Bytes{0, SS_SIM_CSP_REQ, 0x3B, 0, 0}));
        rec::Clear();
        Csp csp;
        csp.offering = c.offering;
        FromSim(CspAnswer(c.read, csp));
        const std::map<std::uint16_t, std::uint8_t> v = Visibility();
        auto Of = [&](std::uint16_t item) -> std::uint8_t {
            auto it = v.find(item);
            return it == v.end() ? kUntouched : it->second;
        };
        EXPECT_EQ(Of(2187), c.item2187);
        EXPECT_EQ(Of(175), c.item175);
        EXPECT_EQ(Of(176), c.item176);
        EXPECT_EQ(Of(177), c.item177);
        EXPECT_EQ(Of(178), c.item178);
        EXPECT_EQ(Of(179), c.item179);
        EXPECT_EQ(App()->state, SS_CSP_CPHS);
        EXPECT_EQ(Last(kSim, SS_SIM_CPHS_REQ), (Bytes{0, SS_SIM_CPHS_REQ, 0x3F}));
        FromSim({0, SS_SIM_CPHS_ANSWER, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x30, 0, 0, 0});
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->fax_data_mailbox, 1);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// The other words of the profile: own number (36), barring (12), CUG (16),
// waiting (20) and the value added services (40, only with word 4 bit 0);
// a profile shorter than its words counts as not read.
void CspOverTheOtherItems() {
    struct Case {
        Csp csp;
        std::uint32_t length;
        std::map<std::uint16_t, std::uint8_t> expected;
        const char* what;
    };
    Csp own_on, own_off, own_both, barring, services, added, added_invalid;
    own_on.identification = 1;
    own_off.identification = 2;
    own_both.identification = 3;
    barring.restriction = 0x11;
    services.other = 2;
    services.completion = 2;
    added.valid = 1;
    added.added = 0x4C;
    added_invalid.added = 0x4C;
    const Case cases[] = {
        {Csp{}, 44, {{207, 1}, {153, 1}, {41, 1}, {225, 1}, {203, 1}, {259, 1}, {180, 1}, {181, 1}}, "nothing allowed"},
        {own_on, 44, {{207, 0}, {208, 0}, {209, 0}, {210, 1}}, "own number bit 0"},
        {own_off, 44, {{207, 0}, {208, 0}, {209, 1}, {210, 0}}, "own number bit 1"},
        {own_both, 44, {{207, 0}, {208, 0}, {209, 0}, {210, 0}}, "own number both"},
        {barring, 44, {{153, 0}, {41, 0}, {154, 0}, {158, 1}, {162, 1}, {166, 1}, {170, 0}}, "barring bits 4 and 0"},
        {services, 44, {{225, 0}, {203, 0}}, "CUG and waiting"},
        {added, 44, {{259, 0}, {264, 0}, {269, 0}, {274, 0}, {279, 0}, {180, 0}, {181, 0}}, "value added, valid"},
        {added_invalid, 44, {{259, 1}, {279, 1}, {180, 1}, {181, 1}}, "value added without word 4 bit 0"},
        {own_on, 43, {{153, 0}, {41, 0}, {225, 0}, {203, 0}, {2187, 0}, {289, 0}}, "a profile one byte short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadyAndSimReady();
        ToTheCsp();
        rec::Clear();
        Bytes answer = CspAnswer(1, c.csp);
        answer.resize(c.length);
        FromSim(answer);
        const std::map<std::uint16_t, std::uint8_t> v = Visibility();
        for (const auto& [item, flag] : c.expected) {
            auto it = v.find(item);
            ASSERT_NE(it, v.end()) << "item " << item << " not touched";
            EXPECT_EQ(it->second, flag) << "item " << item;
        }
        if (c.length < 44) {
            EXPECT_EQ(v.count(179), 0u) << "an unread profile leaves 179 alone";
            EXPECT_EQ(v.count(207), 0u) << "and the own number items";
        }
        EXPECT_EQ(App()->state, SS_CSP_CPHS);
        Finish();
    }
}

// The line byte of the CSP read: line 2 when it is selected and supported.
void CspReadForTheLineInUse() {
    struct Case {
        std::uint8_t line, line2, byte;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{0, 1, 0}}) {
        Settings s;
        s.line = c.line;
        s.line2 = c.line2;
        ReadyAndSimReady(s);
        ToTheCsp();
        EXPECT_EQ(Last(kSim, SS_SIM_CSP_REQ), (Bytes{0, SS_SIM_CSP_REQ, 0x3B, 0, c.byte}))
            << "line " << int(c.line) << " line 2 supported " << int(c.line2);
        Finish();
    }
}

// A new SIM (IMSI answer 0x2B) clears the recent divert numbers and the
// divert flags, sets the no-reply delay to 30, the CUG setting and index to
// 0, and stores the CUG setting before the flags are read; an unchanged
// SIM keeps the record as it was.
void NewSimRestoresTheSettings() {
    std::vector<std::uint8_t> before(SS_SETTINGS_SIZE);
    for (unsigned k = 0; k < SS_SET_RECENT_SIZE; ++k) before[k] = static_cast<std::uint8_t>(k % 10 + 1);
    before[SS_SET_DELAY] = 10;
    before[SS_SET_CUG_INDEX] = 7;
    const std::uint32_t flags = 0xF3;
    std::memcpy(before.data() + SS_SET_FLAGS, &flags, 4);

    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "a new SIM" : "the same SIM");
        Settings s;
        s.cug = 7;
        s.own = 1;
        ReadyAndSimReady(s);
        RecordWrite(before);
        FromSim({0, SS_SIM_IMSI_ANSWER, 0, static_cast<std::uint8_t>(fresh ? SS_SIM_NEW : 0x2C)});
        const std::vector<std::uint8_t> after = Record();
        ASSERT_EQ(after.size(), SS_SETTINGS_SIZE);
        if (!fresh) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(App()->state, SS_READ_FLAGS);
            EXPECT_TRUE(Got(kStore, 0x04).empty());
            EXPECT_EQ(App()->cug_setting, 7);
            Finish();
            continue;
        }
        for (unsigned k = 0; k < SS_SET_RECENT_SIZE; ++k) ASSERT_EQ(after[k], 0) << "byte " << k;
        EXPECT_EQ(after[SS_SET_DELAY], 30);
        EXPECT_EQ(Get16(after, SS_SET_CUG_INDEX), 0);
        EXPECT_EQ(Get32(after, SS_SET_FLAGS), 0xF0u) << "bits 0 and 1 cleared, the others kept";
        EXPECT_EQ(App()->cug_setting, 0);
        EXPECT_EQ(App()->own_number, 0);
        EXPECT_EQ(App()->state, SS_STORE_CUG);
        EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, 0, 0}));
        EXPECT_TRUE(Got(kSim, SS_SIM_FLAGS_REQ).empty()) << "the flags wait for the store";
        FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
        EXPECT_EQ(App()->state, SS_READ_FLAGS);
        EXPECT_EQ(Got(kSim, SS_SIM_FLAGS_REQ).size(), 1u);
        Finish();
    }
}

// The SIM's call-forward flags: the low nibble 0xA is line 1, the high
// nibble line 2; the divert indicator's graphic by the flags and by line 2
// being supported; a flags answer that was not read leaves the record.
void FlagsAndTheDivertIndicator() {
    struct Case {
        std::uint8_t line2;
        std::uint8_t read;
        std::uint8_t flags;
        std::uint32_t record_flags;  // afterwards, from 0
        std::uint32_t graphic;       // 0: removed
    };
    const Case cases[] = {
        {0, 1, 0x5A, 1, SS_DIVERT_ONE_LINE},      {1, 1, 0x5A, 1, SS_DIVERT_LINE1_OF_TWO},
        {1, 1, 0xAA, 3, SS_DIVERT_BOTH_LINES},    {0, 1, 0xAA, 3, SS_DIVERT_ONE_LINE},
        {1, 1, 0xA5, 2, SS_DIVERT_LINE2_OF_TWO},  {0, 1, 0xA5, 2, 0},
        {1, 1, 0x00, 0, 0},                       {1, 1, 0x9B, 0, 0},
        {1, 0, 0xAA, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << int(c.flags) << " line 2 " << int(c.line2)
                                        << " read " << int(c.read));
        Settings s;
        s.line2 = c.line2;
        ReadyAndSimReady(s);
        RecordWrite(std::vector<std::uint8_t>(SS_SETTINGS_SIZE, 0));
        FromSim({0, SS_SIM_IMSI_ANSWER, 0, 0});
        service_recorder::reset();
        FromSim({0, SS_SIM_FLAGS_ANSWER, 0, c.read, c.flags});
        EXPECT_EQ(Get32(Record(), SS_SET_FLAGS), c.record_flags);
        std::vector<Service> divert;
        for (const Service& sv : Services(UI_SERVICE_INDICATORS))
            if (sv.a1 == ooc_ptr(indicator_divert())) divert.push_back(sv);
        ASSERT_EQ(divert.size(), 1u);
        if (c.graphic) {
            EXPECT_EQ(divert[0].code, 1);
            const auto* param = ooc_as<const AttrWord>(divert[0].a2);
            ASSERT_NE(param, nullptr);
            EXPECT_EQ(param[0], 3u);
            EXPECT_EQ(param[1], attr_long(SS_ATTR_GRAPHIC));
            EXPECT_EQ(param[2], c.graphic);
        } else {
            EXPECT_EQ(divert[0].code, 3);
        }
        EXPECT_EQ(App()->state, SS_READ_CSP) << "the chain goes on";
        Finish();
    }
}

// The start-up's own divert indicator reads the record: a missing record
// removes it.
void StartUpIndicatorFromTheRecord() {
    for (const bool present : {true, false}) {
        Make();
        if (present) {
            std::vector<std::uint8_t> r(SS_SETTINGS_SIZE, 0);
            r[SS_SET_FLAGS] = 1;
            RecordWrite(r);
        }
        service_recorder::reset();
        StartUp();
        const std::vector<Service> asked = Services(UI_SERVICE_INDICATORS);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].a1, ooc_ptr(indicator_divert()));
        EXPECT_EQ(asked[0].code, present ? 1 : 3);
        Finish();
    }
}

// A factory reset writes the own number setting (quietly), restores the
// record, stores the CUG setting and runs the rest of the SIM ready chain
// from the flags on; the chain ends in idle.
void FactoryResetRunsTheRestore() {
    Make();
    Settings s;
    s.cug = 0x8000;
    s.own = 2;
    StartUp(s);
    std::vector<std::uint8_t> r(SS_SETTINGS_SIZE, 0x11);
    RecordWrite(r);
    rec::Clear();
    service_recorder::reset();
    ToApp(kStore, SS_APPL_RES_RESET, {0, 0x01, 0xFF, 0});
    EXPECT_EQ(App()->state, SS_STORE_OWN_NUMBER);
    EXPECT_EQ(App()->reset_pending, 1);
    EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_OWN_NUMBER, 0}));
    FromStore({0, 0x05, SS_STORE_ITEM_OWN_NUMBER, 0});
    EXPECT_EQ(App()->reset_pending, 0);
    EXPECT_EQ(App()->state, SS_STORE_CUG);
    const std::vector<std::uint8_t> after = Record();
    ASSERT_EQ(after.size(), SS_SETTINGS_SIZE);
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[251], 0);
    EXPECT_EQ(after[SS_SET_DELAY], 30);
    EXPECT_EQ(Get16(after, SS_SET_CUG_INDEX), 0);
    EXPECT_EQ(Get32(after, SS_SET_FLAGS), 0x11111111u) << "a reset keeps the divert flags";
    FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
    EXPECT_EQ(App()->state, SS_READ_FLAGS);
    FromSim({0, SS_SIM_FLAGS_ANSWER, 0, 1, 0});
    FromSim(CspAnswer(1, Csp{}));
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->fax_data_mailbox, 0);
    EXPECT_EQ(App()->stack.depth, 0);
    EXPECT_TRUE(service_recorder::requests(UI_SERVICE_NOTES).empty()) << "the reset shows no note";
    Finish();
}

// A SIM ready indication that comes while the reset waits for the store
// takes over; its chain finds the reset still pending at its end and runs
// the reset again from its own number write.
void FactoryResetOvertakenBySimReady() {
    Make();
    StartUp();
    rec::Clear();
    ToApp(kStore, SS_APPL_RES_RESET, {0, 0x01, 0xFF, 0});
    ASSERT_EQ(App()->state, SS_STORE_OWN_NUMBER);
    FromSim({0, SS_SIM_READY_IND, 0, 0});
    ASSERT_EQ(App()->state, SS_CHECK_IMSI);
    FromStore({0, 0x05, SS_STORE_ITEM_OWN_NUMBER, 0});
    EXPECT_EQ(App()->state, SS_CHECK_IMSI) << "the write answer out of its state left alone";
    ToTheCsp();
    FromSim(CspAnswer(1, Csp{}));
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    EXPECT_EQ(App()->state, SS_STORE_OWN_NUMBER);
    EXPECT_EQ(Got(kStore, 0x04).size(), 2u) << "the own number written again";
    FromStore({0, 0x05, SS_STORE_ITEM_OWN_NUMBER, 0});
    EXPECT_EQ(App()->reset_pending, 0);
    FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
    FromSim({0, SS_SIM_FLAGS_ANSWER, 0, 1, 0});
    FromSim(CspAnswer(1, Csp{}));
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}

// ---- The permanent record ----

// Each write keeps the record's other bytes and its 259 bytes; the fields
// end at the record's end.
void ThePermanentRecordKeepsItsBytes() {
    Make();
    StartUp();
    std::vector<std::uint8_t> pattern(SS_SETTINGS_SIZE);
    for (unsigned k = 0; k < SS_SETTINGS_SIZE; ++k) pattern[k] = static_cast<std::uint8_t>(k * 7 + 3);
    RecordWrite(pattern);
    struct Case {
        std::uint32_t offset, length;
        bool ok;
    };
    const Case cases[] = {{253, 2, true}, {255, 4, true}, {0, SS_SETTINGS_SIZE, true}, {257, 2, true},
                          {258, 2, false}, {259, 0, true}, {260, 0, false}, {0, SS_SETTINGS_SIZE + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        RecordWrite(pattern);
        std::vector<std::uint8_t> bytes(c.length + 1, 0xEE);
        bool ok = false;
        InUi([&] { ok = ss_settings_write_field(c.offset, bytes.data(), c.length); });
        EXPECT_EQ(ok, c.ok);
        std::vector<std::uint8_t> expected = pattern;
        if (c.ok) std::memset(expected.data() + c.offset, 0xEE, c.length);
        EXPECT_EQ(Record(), expected);
        std::vector<std::uint8_t> read(c.length + 1, 0);
        InUi([&] { ok = ss_settings_read_field(c.offset, read.data(), c.length); });
        EXPECT_EQ(ok, c.ok);
    }
    // No record yet: the write makes a whole zeroed record around its field;
    // a read of it before fails.
    InUi([] { pmm_record_delete(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD); });
    std::uint16_t v = 0;
    bool ok = true;
    InUi([&] { ok = ss_settings_read_field(SS_SET_CUG_INDEX, &v, 2); });
    EXPECT_FALSE(ok);
    const std::uint16_t index = 0x1234;
    InUi([&] { ok = ss_settings_write_field(SS_SET_CUG_INDEX, &index, 2); });
    EXPECT_TRUE(ok);
    std::vector<std::uint8_t> expected(SS_SETTINGS_SIZE, 0);
    std::memcpy(expected.data() + SS_SET_CUG_INDEX, &index, 2);
    EXPECT_EQ(Record(), expected);
    Finish();
}

// ---- The SS server's answers ----

// A call waiting status check sent by another client of resource 6 (as the
// dialling application sends an SS string typed on the idle screen): the
// real SS server hands it to the network simulation, whose answer comes
// back as a UI-task event, and the server's indications reach the
// application too, which keeps the answer's transaction and stays idle
// (the results' flow is not here yet).
void AnswersOfTheSsServerReachTheApplication() {
    Make();
    StartUp();
    static SS_Server server;
    constexpr std::uint16_t kClientObject = 0x3A;
    InUi([] {
        std::uint8_t* routes = rec::Routes();
        routes[SS_SERVER_OBJECT] = routes[kClientObject] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
        ASSERT_TRUE(SS_Server_create(&server, nullptr, SS_SERVER_OBJECT, nullptr));
        ASSERT_NE(rec::Register(kClient, kClientObject, 0), 0);
        // The client hears what every subscriber of resource 6 hears.
        static const std::uint16_t kIndications[] = {0xFFFF, 0x0602, 0x0604, 0x0609, 0};
        static const std::uint16_t* const kLists[] = {kIndications, nullptr};
        CM_ComMgr_SetSubscriptions(rec::Object(kClient), kLists);
        SsRequest r{};
        r.operation = SS_REQ_OP_INTERROGATE;
        r.ss_code = 43;
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(ss_msg_service_req_build(0x42, &m, &r));
        CM_ComMgr_SendToResource(SS_RESOURCE, rec::Object(kClient), m);
    });
    ASSERT_TRUE(SettleUntil([] {
        for (const rec::Message& m : rec::Messages(kClient))
            if (m.payload.size() >= 2 && (m.payload[1] == SS_SERVICE_RESP || m.payload[1] == SS_ERROR_RESP)) return true;
        return false;
    })) << "the network's answer";
    const std::vector<Bytes> accepted = Got(kClient, SS_ACCEPTED_RESP), results = Got(kClient, SS_SERVICE_RESP);
    ASSERT_EQ(accepted.size(), 1u);
    ASSERT_EQ(results.size(), 1u) << "call waiting's status from the network";
    EXPECT_EQ(results[0][0], 0x42);
    EXPECT_EQ(App()->transaction, 0x42);
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->stack.depth, 0);
    InUi([] { CM_ComMgr_Unregister(&server); });
    Finish();
}

// ---- The menu ----

// Menu re-entered: the CUG and own number labels and marks, items 211 and
// 218 hidden.
void MenuReenteredSetsLabelsAndMarks() {
    Make();
    Settings s;
    s.cug = 0x8000;
    s.own = 0;
    StartUp(s);
    rec::Clear();
    FromMenu({0, 0x0E, 0, 0});
    const std::vector<Bytes> labels = Got(kMenu, MENU_REQ_ITEM_VALUE);
    ASSERT_EQ(labels.size(), 2u);
    auto TextOf = [](const Bytes& b) {
        OocWord t;
        std::memcpy(&t, b.data() + 8, sizeof t);
        return t;
    };
    EXPECT_EQ(labels[0][3], SS_ITEM_CUG);
    EXPECT_EQ(TextOf(labels[0]), ooc_ptr(TEXT_ID(SS_TXT_CUG_PREFERENTIAL)));
    EXPECT_EQ(labels[1][3], SS_ITEM_OWN_NUMBER);
    EXPECT_EQ(TextOf(labels[1]), ooc_ptr(TEXT_ID(SS_TXT_OWN_DEFAULT)));
    const std::vector<Bytes> marks = Got(kMenu, MENU_REQ_CURRENT);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0][3], SS_ITEM_CUG_PREFERENTIAL);
    EXPECT_EQ(marks[1][3], SS_ITEM_OWN_DEFAULT);
    const std::map<std::uint16_t, std::uint8_t> v = Visibility();
    EXPECT_EQ(v.at(SS_ITEM_HIDDEN_211), 1);
    EXPECT_EQ(v.at(SS_ITEM_HIDDEN_218), 1);
    Finish();
}

// The selection's classification: each group of items leaves the stack as
// it found it (the flows have tests of their own: these open submenus or
// are no item of the application's).
void SelectionsReturnToIdle() {
    Make();
    StartUp();
    for (std::uint16_t item : {225, 207, 2187, 999}) {
        FromMenu({0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1, 0});
        EXPECT_EQ(App()->selected_item, item);
        EXPECT_EQ(App()->state, SS_IDLE) << "item " << item;
        EXPECT_EQ(App()->stack.depth, 0) << "item " << item;
    }
    Finish();
}

// Messages the application does not expect in its state go on to the base
// class and change nothing.
void AnswersOutOfTheirStateIgnored() {
    Make();
    StartUp();
    rec::Clear();
    FromSim({0, SS_SIM_IMSI_ANSWER, 0, SS_SIM_NEW});
    FromSim({0, SS_SIM_FLAGS_ANSWER, 0, 1, 0xAA});
    FromSim(CspAnswer(1, Csp{}));
    FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_LINE, 0, 1});
    FromSim({0});
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->selected_line, 0);
    EXPECT_TRUE(rec::Messages(kSim).empty());
    EXPECT_TRUE(rec::Messages(kStore).empty());
    EXPECT_TRUE(rec::Messages(kMenu).empty());
    Finish();
}

}  // namespace

TEST(SsAppl, SelectionBeforeReadyIgnored) { dialog_test::Run(SelectionBeforeReadyIgnored); }
TEST(SsAppl, StoreAnswerForAnotherItemAskedAgain) { dialog_test::Run(StoreAnswerForAnotherItemAskedAgain); }
TEST(SsAppl, CugSettingAndTheSoftIndication) { dialog_test::Run(CugSettingAndTheSoftIndication); }
TEST(SsAppl, StartsAgainstTheSettingsStore) { dialog_test::Run(StartsAgainstTheSettingsStore); }
TEST(SsAppl, StoreChangeIndications) { dialog_test::Run(StoreChangeIndications); }
TEST(SsAppl, CspOverTheDivertItems) { dialog_test::Run(CspOverTheDivertItems); }
TEST(SsAppl, CspOverTheOtherItems) { dialog_test::Run(CspOverTheOtherItems); }
TEST(SsAppl, CspReadForTheLineInUse) { dialog_test::Run(CspReadForTheLineInUse); }
TEST(SsAppl, NewSimRestoresTheSettings) { dialog_test::Run(NewSimRestoresTheSettings); }
TEST(SsAppl, FlagsAndTheDivertIndicator) { dialog_test::Run(FlagsAndTheDivertIndicator); }
TEST(SsAppl, StartUpIndicatorFromTheRecord) { dialog_test::Run(StartUpIndicatorFromTheRecord); }
TEST(SsAppl, FactoryResetRunsTheRestore) { dialog_test::Run(FactoryResetRunsTheRestore); }
TEST(SsAppl, FactoryResetOvertakenBySimReady) { dialog_test::Run(FactoryResetOvertakenBySimReady); }
TEST(SsAppl, ThePermanentRecordKeepsItsBytes) { dialog_test::Run(ThePermanentRecordKeepsItsBytes); }
TEST(SsAppl, AnswersOfTheSsServerReachTheApplication) { dialog_test::Run(AnswersOfTheSsServerReachTheApplication); }
TEST(SsAppl, MenuReenteredSetsLabelsAndMarks) { dialog_test::Run(MenuReenteredSetsLabelsAndMarks); }
TEST(SsAppl, SelectionsReturnToIdle) { dialog_test::Run(SelectionsReturnToIdle); }
TEST(SsAppl, AnswersOutOfTheirStateIgnored) { dialog_test::Run(AnswersOutOfTheirStateIgnored); }

}  // namespace ss_appl_test
