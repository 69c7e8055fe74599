// The home zone application: its zone check, coordinates and parameter
// reader as tables; and on a running UI task (the dialog harness) with the
// SMS server routing the cell broadcast (CS_MAIN_TASK with the server of
// its start table, the network simulation's SMS_TASK), test objects in the
// places of the SIM server (its zone parameters and cell records as the
// SIM server lays them out), the network server and the call server. The
// broadcast pages are cell broadcast test files made at test time with the
// GSM library's 7-bit packer, read and delivered as the simulation reads
// and delivers them; what the server takes and sends is read from the link
// layer's trace. The page time-out is the framework timer's expiry sent as
// the framework sends it; its ticks are read, never waited out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "cs_main_task.h"
#include "dialog_harness.h"
#include "kernel_harness.h"
#include "sms_network_watch.h"
#include "sms_sim.h"
#include "sms_sim_files.h"
#include "zn.h"
#include "gsm_lib.h"
#include "homezone_app.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "object_recorder.h"
#include "os.h"
#include "os_hw.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "srv_apdu.h"
#include "upl_service.h"
#include "ui_services.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// The phone's character set against the GSM alphabet, as the phone loads
// it from the language pack.
void AlphabetLoad() {
    if (gsm_alphabet_table()) return;
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
}

// ---- The pure parts ----

HzZoneParams Zones(std::initializer_list<HzZone> zones) {
    HzZoneParams p{};
    p.status = 1;
    unsigned k = 0;
    for (const HzZone& z : zones) p.zone[k++] = z;
    return p;
}
constexpr std::uint32_t kR = 100000000;  // 10^8

TEST(HomeZoneCheck, DistancesAgainstTheRadiusAndTheLimit) {
    struct Case {
        const char* name;
        HzZone zone;
        std::uint32_t x, y;
        std::uint8_t was_in;  // the phone was in the home zone
        std::uint8_t result, in_zone, entered, left, city;
    };
    const std::uint32_t X = 500000, Y = 400000;
    const Case cases[] = {
        {"on the centre, radius squared 0", {X, Y, 0, 1, {}}, X, Y, 0, HZ_RESULT_HOME, 1, 1, 0, 0},
        {"on the centre of a city zone", {X, Y, 0, 3, {}}, X, Y, 0, HZ_RESULT_CITY, 0, 0, 0, 1},
        {"dx 10000 with 10^8", {X, Y, kR, 1, {}}, X + 10000, Y, 0, HZ_RESULT_HOME, 1, 1, 0, 0},
        {"dx 10000 below the centre", {X, Y, kR, 1, {}}, X - 10000, Y, 0, HZ_RESULT_HOME, 1, 1, 0, 0},
        {"dx 10000 with 10^8 - 1", {X, Y, kR - 1, 1, {}}, X + 10000, Y, 0, HZ_RESULT_NONE, 0, 0, 0, 0},
        {"dx 10001 whatever the radius", {X, Y, 0xFFFFFFFF, 1, {}}, X + 10001, Y, 0, HZ_RESULT_NONE, 0, 0, 0, 0},
        {"dy 10001 whatever the radius", {X, Y, 0xFFFFFFFF, 3, {}}, X, Y - 10001, 0, HZ_RESULT_NONE, 0, 0, 0, 0},
        {"dx 10001 leaves the zone", {X, Y, 0xFFFFFFFF, 1, {}}, X + 10001, Y, 1, HZ_RESULT_NONE, 0, 0, 1, 0},
        {"outside the radius leaves it", {X, Y, 100, 1, {}}, X + 11, Y, 1, HZ_RESULT_NONE, 0, 0, 1, 0},
        {"inside again is no entry", {X, Y, 100, 1, {}}, X + 6, Y + 8, 1, HZ_RESULT_HOME, 1, 0, 0, 0},
        {"a zone of no kind", {X, Y, kR, 2, {}}, X, Y, 0, HZ_RESULT_NONE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HzZoneParams p = Zones({c.zone});
        std::uint8_t kinds[HZ_ZONES];
        hz_zone_kinds(p, kinds);
        HzZoneFlags f{};
        f.in_zone[0] = c.was_in;
        unsigned zone = 77;
        EXPECT_EQ(hz_zone_check(p, kinds, &f, c.x, c.y, &zone), c.result);
        EXPECT_EQ(zone, c.result == HZ_RESULT_NONE ? 77u : 0u);
        EXPECT_EQ(f.in_zone[0], c.in_zone);
        EXPECT_EQ(f.entered[0], c.entered);
        EXPECT_EQ(f.left[0], c.left);
        EXPECT_EQ(f.city[0], c.city);
    }
}

TEST(HomeZoneCheck, TheFirstHomeZoneBeforeAnyCityZone) {
    const HzZoneParams p = Zones({{100, 100, kR, 3, {}}, {200, 200, kR, 1, {}}, {300, 300, kR, 1, {}}});
    std::uint8_t kinds[HZ_ZONES];
    hz_zone_kinds(p, kinds);
    EXPECT_EQ((std::array<std::uint8_t, 4>{kinds[0], kinds[1], kinds[2], kinds[3]}),
              (std::array<std::uint8_t, 4>{HZ_KIND_CITY, HZ_KIND_HOME, HZ_KIND_HOME, HZ_KIND_NONE}));
    HzZoneFlags f{};
    unsigned zone = 9;
    EXPECT_EQ(hz_zone_check(p, kinds, &f, 250, 250, &zone), HZ_RESULT_HOME);
    EXPECT_EQ(zone, 1u);
    EXPECT_EQ(f.city[0], 1);
    EXPECT_EQ(f.entered[1] + f.entered[2], 2);
}

// A page record: identifier, coding scheme 0x00 (the language the home
// zone's routing names: its language byte 0), page parameter, the text
// packed in 7 bits.
Bytes PageRecord(const std::string& text, std::uint16_t id = HZ_CB_IDENTIFIER, std::uint8_t page = 0x11) {
    Bytes b(HZ_PAGE_SIZE, 0);
    b[0] = 0x0E, b[1] = HZ_PAGE_SIZE, b[2] = 0x12, b[3] = 0x34;
    b[4] = static_cast<std::uint8_t>(id >> 8), b[5] = static_cast<std::uint8_t>(id);
    b[6] = 0x00, b[7] = page;
    Bytes codes(text.begin(), text.end());
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, codes.data(), static_cast<std::uint16_t>(codes.size()));
    gsm_pack_7bit(b.data() + HZ_PAGE_TEXT, codes.data(), static_cast<std::uint16_t>(codes.size()));
    return b;
}

TEST(HomeZoneCoordinates, DigitsOfTheFirstTwelveCharacters) {
    AlphabetLoad();
    struct Case {
        std::string text;
        std::size_t length;
        bool usable;
        std::uint32_t x, y;
    };
    const Case cases[] = {
        {"123456654321 cell", HZ_PAGE_SIZE, true, 123456, 654321},
        {"000000999999", HZ_PAGE_SIZE, true, 0, 999999},
        {"12:456654321", HZ_PAGE_SIZE, false, 0, 0},   // ':' in X
        {"12345665432:", HZ_PAGE_SIZE, false, 0, 0},   // ':' in Y, its last character
        {"123456654321:", HZ_PAGE_SIZE, true, 123456, 654321},  // the 13th is not read
        {"12345 654321", HZ_PAGE_SIZE, true, 123450, 654321},   // ' ': low bits 0
        {"123456654321", 19, true, 123456, 654321},  // the 11 octets of 12 characters
        {"123456654321", 18, false, 0, 0},           // one short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.length));
        const Bytes page = PageRecord(c.text);
        std::uint32_t x = 1, y = 1;
        ASSERT_EQ(hz_coordinates_parse(page.data(), c.length, &x, &y), c.usable);
        if (c.usable) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

// ---- The SIM's answers ----

void Be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}
struct ZoneOnCard {
    std::uint32_t x, y, radius2;
    std::uint8_t flags;
    std::u16string tag;
};
// The 0x4C answer as the SIM server lays it out.
Bytes ParamsAnswer(const std::vector<ZoneOnCard>& zones, std::uint8_t status = 1) {
    Bytes b(HZ_PARAMS_SIZE, 0);
    b[1] = 0x63, b[2] = 0x4C, b[3] = status;
    b[64] = static_cast<std::uint8_t>(zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const std::size_t at = HZ_PARAMS_ZONES + HZ_PARAMS_ZONE_SIZE * z;
        Be32(b, at, zones[z].x);
        Be32(b, at + 4, zones[z].y);
        Be32(b, at + 8, zones[z].radius2);
        b[at + 13] = zones[z].flags;
        for (std::size_t k = 0; k < zones[z].tag.size() && k < 13; ++k) {
            b[at + 14 + 2 * k] = static_cast<std::uint8_t>(zones[z].tag[k] >> 8);
            b[at + 15 + 2 * k] = static_cast<std::uint8_t>(zones[z].tag[k]);
        }
    }
    return b;
}

TEST(HomeZoneParams, ReadBigEndianWithinTheAnswer) {
    const Bytes answer = ParamsAnswer({{0x01020304, 0x0A0B0C0D, kR, 0xF1, u"Thirteen char"}, {7, 8, 9, 3, u"Town"}});
    HzZoneParams p;
    ASSERT_TRUE(hz_zone_params_parse(answer.data(), answer.size(), &p));
    EXPECT_EQ(p.zone[0].x, 0x01020304u);
    EXPECT_EQ(p.zone[0].y, 0x0A0B0C0Du);
    EXPECT_EQ(p.zone[0].radius2, kR);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p.zone[0].tag)), u"Thirteen cha");  // 12 used
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p.zone[1].tag)), u"Town");
    std::uint8_t kinds[HZ_ZONES];
    hz_zone_kinds(p, kinds);
    EXPECT_EQ(kinds[0], HZ_KIND_HOME);  // 0xF1 & 3
    EXPECT_EQ(kinds[1], HZ_KIND_CITY);
    EXPECT_EQ(kinds[2], HZ_KIND_NONE);
    // Cut inside the second zone: what is missing reads as 0.
    ASSERT_TRUE(hz_zone_params_parse(answer.data(), HZ_PARAMS_ZONES + HZ_PARAMS_ZONE_SIZE + 6, &p));
    EXPECT_EQ(p.zone[1].x, 7u);
    EXPECT_EQ(p.zone[1].y, 0u);
    EXPECT_EQ(p.zone[1].flags, 0);
    // Not read, another answer, too short.
    const Bytes none = ParamsAnswer({}, 0x24);
    EXPECT_FALSE(hz_zone_params_parse(none.data(), none.size(), &p));
    EXPECT_EQ(p.status, 0x24);
    Bytes other = answer;
    other[2] = 0x4D;
    EXPECT_FALSE(hz_zone_params_parse(other.data(), other.size(), &p));
    EXPECT_FALSE(hz_zone_params_parse(answer.data(), 3, &p));
}

// The SIM server's own answer (its home zone service's layout of the
// card's parameters) read back: the values, the kinds from the zone byte,
// the names as UCS-2 tags; without parameters on the card, status 0x24.
TEST(HomeZoneParams, TheSimServersAnswerReadBack) {
    AlphabetLoad();
    UplHomeZone hz{};
    hz.zones = 3;
    struct Zone {
        std::uint32_t x, y, radius2;
        std::uint8_t kind;
        const char* name;
        std::uint8_t expected_kind;
    };
    const Zone zones[] = {{500000, 400000, kR, 1, "Home", HZ_KIND_HOME},
                          {123456, 654321, 2500, 3, "Twelve chars", HZ_KIND_CITY},
                          {7, 8, 9, 0, "Off", HZ_KIND_NONE}};
    for (unsigned z = 0; z < 3; ++z) {
        UplHomeZoneEntry& e = hz.zone[z];
        e.x = zones[z].x, e.y = zones[z].y, e.radius = zones[z].radius2;
        e.byte_a = 0x10;
        e.byte_b = zones[z].kind;
        std::uint8_t name[12] = {};
        std::memcpy(name, zones[z].name, std::strlen(zones[z].name));
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, name, sizeof name);  // the card's 0xFF after the name
        std::memcpy(e.name, name, sizeof e.name);
    }
    Bytes answer(SRV_HOME_ZONE_SIZE, 0);
    srv_home_zone_answer(&hz, answer.data());
    answer[1] = 0x63, answer[2] = 0x4C;
    HzZoneParams p;
    ASSERT_TRUE(hz_zone_params_parse(answer.data(), answer.size(), &p));
    std::uint8_t kinds[HZ_ZONES];
    hz_zone_kinds(p, kinds);
    for (unsigned z = 0; z < 3; ++z) {
        SCOPED_TRACE(zones[z].name);
        EXPECT_EQ(p.zone[z].x, zones[z].x);
        EXPECT_EQ(p.zone[z].y, zones[z].y);
        EXPECT_EQ(p.zone[z].radius2, zones[z].radius2);
        EXPECT_EQ(kinds[z], zones[z].expected_kind);
        std::string tag;
        for (const ucs2_char* t = p.zone[z].tag; *t; ++t) tag += static_cast<char>(*t);
        EXPECT_EQ(tag, zones[z].name);
    }
    srv_home_zone_answer(nullptr, answer.data());
    answer[1] = 0x63, answer[2] = 0x4C;
    EXPECT_FALSE(hz_zone_params_parse(answer.data(), answer.size(), &p));
    EXPECT_EQ(p.status, 0x24);
}

// ---- The application on the UI task ----

enum Slot { kSim, kNet, kCall, kSource };
constexpr std::uint16_t kSimObject = 0x32, kNetObject = 0x4F, kCallObject = 0x46, kSourceObject = 0x53;

// ---- The SMS server on CS_MAIN_TASK and the network simulation ----

constexpr os_task_id kCs = SMS_SIM_CS_MAIN_TASK;
constexpr std::uint16_t kCsManager = 24;  // CS_MAIN_TASK's communication manager
constexpr os_timer_id kCsTimer = 132;     // CM_SMS_SRV_TIMER1, the server's supervision
std::atomic<bool> g_server_made{false};

// CS_MAIN_TASK's loop with the SMS server of its start table, made as the
// state-control task's activation makes it.
void CsMainTask() {
    cs_main_task_init();
    for (const CM_StartEntry* e = cs_main_task_start_table(); e->create; ++e)
        if (e->object == SMS_SERVER_OBJECT) e->create(e->object);
    g_server_made.store(true);
    for (;;) cs_main_task_handle(os_msg_receive());
}

// The two tasks with their rows and timers as the phone has them.
void NetworkTasks(kt::Tables& t) {
    for (os_task_id id : {kCs, SMS_SIM_TASK_ID}) {
        const os_task_table_entry& row = os_builtin_tables.tasks[id - OS_FIRST_STATIC_TASK];
        t.task(id, id == kCs ? "CS_MAIN_TASK" : "SMS_TASK", id == kCs ? CsMainTask : sms_sim_task_entry, row.priority,
               row.normal_length, row.fast_length);
    }
    t.timer(kCsTimer, "CM_SMS_SRV_TIMER1", kCs);
    t.timer(SMS_SIM_TIMER, "SMS_SIMULATION_TIMER", SMS_SIM_TASK_ID);
}

// What the link layer carried to and from the server's object: the other
// object, resource << 8 | message id, the payload.
struct Traced {
    bool to_server;
    std::uint16_t other;
    std::uint16_t key;
    Bytes bytes;
};
std::mutex g_trace_lock;
std::vector<Traced> g_traced;

void TraceHook(std::uint8_t* h) {
    const bool to = zn_robj(h) == SMS_SERVER_OBJECT;
    if (!to && zn_sobj(h) != SMS_SERVER_OBJECT) return;
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const std::size_t n = kmf_payload_available(p);
    Traced t{to, to ? zn_sobj(h) : zn_robj(h), static_cast<std::uint16_t>(zn_resource(h) << 8 | (n > 1 ? p[1] : 0)),
             Bytes(p, p + n)};
    std::lock_guard<std::mutex> lock(g_trace_lock);
    g_traced.push_back(std::move(t));
}

std::vector<Traced> TracedOf(std::uint16_t key, bool to_server, int other = -1) {
    std::vector<Traced> out;
    std::lock_guard<std::mutex> lock(g_trace_lock);
    for (const Traced& t : g_traced)
        if (t.key == key && t.to_server == to_server && (other < 0 || t.other == other)) out.push_back(t);
    return out;
}

// The servers' state.
struct Sim {
    Bytes check = {0, 0x1A, 0x2F, 1, 0x62, 0xF2, 0x70, 0};  // 262 07
    Bytes params;
    // Records (zone 1 to 4, record 1 to 21) -> LAC << 16 | CI; absent: empty.
    std::map<std::pair<int, int>, std::uint32_t> records;
    int fail_at = 0;  // a record answered with a failure (0x3F)
};
Sim g_sim;
std::uint8_t g_calls = 0;
std::uint16_t g_lac = 0x1234, g_ci = 0x5678;
std::uint8_t g_reg_state = 0;

Bytes CellMessage(std::uint8_t id, std::uint8_t status = 0) {
    Bytes b = {0, id, status, 2, 0, 4, g_reg_state, 2, 9, 11, static_cast<std::uint8_t>(g_lac >> 8),
               static_cast<std::uint8_t>(g_lac), 0, 0x0A, static_cast<std::uint8_t>(g_ci >> 8),
               static_cast<std::uint8_t>(g_ci), 0, 0, 0};
    return b;
}


void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    switch (slot) {
    case kSim:
        if (p[1] == 0x19) rec::Reply(self, sender, p, g_sim.check);
        if (p[1] == 0x62 && n >= 3 && p[2] == 0x4C) rec::Reply(self, sender, p, g_sim.params);
        if (p[1] == 0x62 && n >= 5 && p[2] == 0x4D) {
            // As the SIM server: 21 cells per zone, 0x24 for any other.
            if (p[4] > 21 || p[4] == g_sim.fail_at) {
                rec::Reply(self, sender, p, {0, 0x63, 0x4D, static_cast<std::uint8_t>(p[4] > 21 ? 0x24 : 0x3F), 0, 0, 0, 0});
                break;
            }
            const auto it = g_sim.records.find({p[3], p[4]});
            const std::uint32_t v = it == g_sim.records.end() ? 0xFFFFFFFFu : it->second;
            Bytes a = {0, 0x63, 0x4D, 1, 0, 0, 0, 0};
            Be32(a, 4, v);
            rec::Reply(self, sender, p, a);
        }
        if (p[1] == 0x62 && n >= 9 && p[2] == 0x4E) {
            g_sim.records[{p[3], p[8]}] = static_cast<std::uint32_t>(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7];
            rec::Reply(self, sender, p, {0, 0x63, 0x4E, 1});
        }
        break;
    case kNet:
        if (p[1] == 0x00) rec::Reply(self, sender, p, CellMessage(0x01));
        break;
    case kCall:
        if (p[1] == 0x20) rec::Reply(self, sender, p, {0, 0x21, g_calls, 0xFF});
        break;
    default: break;
    }
}

homezoneApplication* App() { return homezone_get(); }
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = App() ? App()->state : 0; });
    return s;
}

// What the application showed: the indicator's requests ("indicator on",
// "indicator off") in order, then the soft indications' ("tag TEXT", "tag
// off", "call TEXT", "call off") in order: the two services' requests are
// recorded apart.
std::vector<std::string> Shown() {
    std::vector<std::string> out;
    auto Text = [](OocWord w) {
        const auto* t = ooc_as<const text_param>(w);
        if (!t) return std::string("none");
        const auto* s = reinterpret_cast<const ucs2_char*>(t->text);
        std::string r;
        for (; s && *s; ++s) r += static_cast<char>(*s);
        return r;
    };
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
            if (ooc_as<const void>(m.a1) != hz_indicator()) continue;
            const std::uint16_t code = static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]);
            out.push_back(code == 1 ? "indicator on" : code == 3 ? "indicator off" : "indicator ?");
        }
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
            const void* d = ooc_as<const void>(m.a1);
            const char* name = d == hz_tag_indication() ? "tag" : d == hz_call_indication() ? "call" : nullptr;
            if (!name) continue;
            const std::uint16_t code = static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]);
            out.push_back(std::string(name) + " " + (code == SOFTIND_REMOVE ? "off" : Text(m.a2)));
        }
    });
    return out;
}

std::vector<Bytes> Got(Slot slot, int id, int sub = -1) {
    std::vector<Bytes> out;
    InUi([&] {
        for (const rec::Message& m : rec::Messages(slot))
            if (m.payload.size() >= 2 && m.payload[1] == id && (sub < 0 || (m.payload.size() >= 3 && m.payload[2] == sub)))
                out.push_back(m.payload);
    });
    return out;
}
// The cell broadcast routing requests the SMS server took from the
// application.
std::vector<Bytes> Routings() {
    std::vector<Bytes> out;
    for (const Traced& t : TracedOf(0x020E, true, HOMEZONE_OBJECT)) out.push_back(t.bytes);
    return out;
}
void ClearSeen() {
    InUi([] { rec::Clear(); });
    {
        std::lock_guard<std::mutex> lock(g_trace_lock);
        g_traced.clear();
    }
    service_recorder::reset();
}

// The SIM writes 0x4E: {zone, record, LAC << 16 | CI}.
struct Write {
    int zone, record;
    std::uint32_t cell;
    bool operator==(const Write&) const = default;
};
std::vector<Write> Writes() {
    std::vector<Write> out;
    for (const Bytes& b : Got(kSim, 0x62, 0x4E))
        if (b.size() >= 9)
            out.push_back({b[3], b[8], static_cast<std::uint32_t>(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7]});
    return out;
}

// The phone with the servers' test objects, the SMS server and the network
// simulation; the application made and started.
void Phone() {
    if (!g_server_made.load()) {
        zn_set_trace_hook(TraceHook);
        sms_watch::Start();
        os_task_resume(SMS_SIM_TASK_ID);
        os_task_resume(kCs);
        ASSERT_TRUE(SettleUntil([] { return g_server_made.load(); }));
    }
    InUi([] {
        if (!gsm_alphabet_table()) gsm_alphabet_table_load();
        ASSERT_NE(gsm_alphabet_table(), nullptr);
        if (!CM_ComMgr_Record(rec::Object(kSim))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            for (std::uint16_t o : {kSimObject, kNetObject, kCallObject, kSourceObject, HOMEZONE_OBJECT})
                routes[o] = here;
            for (std::uint16_t o : {kCsManager, SMS_SERVER_OBJECT}) routes[o] = static_cast<std::uint8_t>(kCs);
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kSim, kSimObject, HZ_RES_SIM), 0);
            ASSERT_NE(rec::Register(kNet, kNetObject, HZ_RES_NET), 0);
            ASSERT_NE(rec::Register(kCall, kCallObject, HZ_RES_CALL), 0);
            ASSERT_NE(rec::Register(kSource, kSourceObject, 0), 0);
        }
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    {
        std::lock_guard<std::mutex> lock(g_trace_lock);
        g_traced.clear();
    }
    service_recorder::reset();
}
void Start() {
    InUi([] {
        homezoneApplication_create(HOMEZONE_OBJECT);
        ooc_send0(App(), CL_START);
    });
    Settle();
}
// The server answers the request `request` from `sender` (resource 0x02)
// with 0x0F: its status.
int Route(void* sender, std::uint16_t from, const Bytes& request) {
    const std::size_t before = TracedOf(0x020F, false, from).size();
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToResource(HZ_RES_SMS, sender, m);
    });
    int status = -1;
    EXPECT_TRUE(SettleUntil([&] {
        const auto answers = TracedOf(0x020F, false, from);
        if (answers.size() <= before) return false;
        status = answers.back().bytes.size() > 2 ? answers.back().bytes[2] : -1;
        return true;
    })) << "no routing answer";
    return status;
}
// Every typed routing of the application removed (type 11 without
// identifiers): a fresh phone holds none for the next application.
const Bytes kRoutingsRemoved = {0, 0x0E, 0, 11, 0, 0, 0, 0};

// The application goes; the server forgets its routing first.
void Finish() {
    EXPECT_EQ(Route(App(), HOMEZONE_OBJECT, kRoutingsRemoved), 0);
    InUi([] { homezone_destroy(); });
}

void ToApp(Slot from, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(from), resource, HOMEZONE_OBJECT, b); });
    Settle();
}
// The page of `record` (from its serial number on) as a cell broadcast test
// file, read as the simulation reads such a file and delivered as it
// delivers one (0xC83 and 0xC84 to CS_MAIN_TASK), from the driving task in
// place of the remote-call task; once the server has answered a state
// request sent after it (its pages handled), the pages 0x10 the server
// sent `to` for it.
unsigned Broadcast(const Bytes& record, std::uint16_t to = HOMEZONE_OBJECT) {
    const std::size_t before = TracedOf(0x0210, false, to).size();
    char path[] = "/tmp/homezone_page_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return 0;
    close(fd);
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(record.data() + 2, 1, std::min<std::size_t>(record.size() - 2, SMS_SIM_CB_PAGE_SIZE), f);
        std::fclose(f);
    }
    auto* page = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_CB_PAGE_SIZE));
    std::FILE* f = sms_sim_file_open(path, "rb");
    EXPECT_NE(f, nullptr);
    if (f) {
        sms_sim_cb_file_read(f, page);
        std::fclose(f);
    }
    std::remove(path);
    KavoNOS_RPCMsg m{};
    m.argument2 = SMS_SIM_FILE_CELL_BROADCAST;
    m.argument3 = reinterpret_cast<SimWord>(page);
    EXPECT_EQ(sms_sim_file_deliver(&m), 1);
    const std::size_t answered = TracedOf(0x0201, false, kSourceObject).size();
    InUi([] { rec::SendFrom(rec::Object(kSource), HZ_RES_SMS, SMS_SERVER_OBJECT, {0x7E, 0x00, 0, 0}); });
    EXPECT_TRUE(SettleUntil([&] { return TracedOf(0x0201, false, kSourceObject).size() > answered; }));
    Settle();
    return static_cast<unsigned>(TracedOf(0x0210, false, to).size() - before);
}
void Expire() {
    InUi([] {
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, HZ_TIMER_USER, 0);
    });
    Settle();
}

constexpr std::uint32_t kHomeX = 500000, kHomeY = 400000;
const ZoneOnCard kHome = {kHomeX, kHomeY, kR, 1, u"Home"};
const ZoneOnCard kCity = {123456, 654321, 2500, 3, u"Town"};
const Bytes kMended = {0, 0x0E, 1, 8, 0, 1, 1, 0x55, 0, 221, 0};

// A SIM with the service, one home zone; no cell recorded: the broadcast
// is routed (identifier 221 at bytes 8 and 9), its page evaluated and the
// zone shown; the cell goes to the zone's first empty record and into the
// memory cache.
void BroadcastShowsTheZone() {
    Phone();
    g_sim = Sim{};
    g_sim.params = ParamsAnswer({kHome});
    g_sim.records = {{{1, 1}, 0x11112222}, {{1, 2}, 0x33334444}};  // record 3 is the first empty one
    g_calls = 0;
    g_reg_state = 0;
    const std::uint32_t t0 = os_hw_time_ms_get();
    Start();
    ASSERT_EQ(State(), HZ_WAIT_PAGE);
    // The page time-out: 12000 ticks from the subscription's answer. The
    // clock is read again after the remaining time, so that every tick that
    // has run since the start is counted in t1 - t0.
    std::uint32_t left = 0;
    InUi([&] { left = CM_Timer_Remaining(App()->timer); });
    const std::uint32_t t1 = os_hw_time_ms_get();
    EXPECT_LE(left, HZ_PAGE_TICKS);
    EXPECT_GE(left + (t1 - t0) / 5 + 1, HZ_PAGE_TICKS);
    // What was asked: the SIM check, the cell, the calls, the parameters,
    // records 1 to 22 of zone 1; the routing of 221.
    EXPECT_EQ(Got(kSim, 0x19), (std::vector<Bytes>{{0, 0x19, 0x2F}}));
    EXPECT_EQ(Got(kNet, 0x00).size(), 1u);
    EXPECT_EQ(Got(kCall, 0x20).size(), 1u);
    EXPECT_EQ(Got(kSim, 0x62, 0x4C).size(), 1u);
    const std::vector<Bytes> reads = Got(kSim, 0x62, 0x4D);
    ASSERT_EQ(reads.size(), HZ_SIM_RECORDS);
    for (unsigned k = 0; k < reads.size(); ++k) EXPECT_EQ(reads[k], (Bytes{0, 0x62, 0x4D, 1, static_cast<std::uint8_t>(k + 1)}));
    EXPECT_EQ(Routings(), (std::vector<Bytes>{kMended}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "tag off"}));
    ClearSeen();

    // A page of another message: nothing, the wait and its timer go on.
    EXPECT_EQ(Broadcast(PageRecord("500000400000", 222)), 0u);
    EXPECT_EQ(State(), HZ_WAIT_PAGE);
    // Message 221 with the zone's centre.
    EXPECT_EQ(Broadcast(PageRecord("500000400000")), 1u);
    EXPECT_EQ(Routings(), (std::vector<Bytes>{{0, 0x0E, 0, 8, 0, 1, 1, 0x55, 0, 221, 0}}));
    EXPECT_EQ(State(), HZ_SHOWN);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator on", "tag Home"}));
    EXPECT_EQ(Writes(), (std::vector<Write>{{1, 3, 0x12345678}}));
    InUi([] {
        const HzCacheEntry& e = App()->cache[0];
        EXPECT_EQ(e.status, HZ_CACHE_HOME);
        EXPECT_EQ(e.lac, 0x1234);
        EXPECT_EQ(e.ci, 0x5678);
        EXPECT_EQ(App()->x, kHomeX);
        EXPECT_EQ(App()->y, kHomeY);
        EXPECT_EQ(App()->timer_running, 0);
    });
    // A call while the zone is shown: the call indication with the tag;
    // its end takes the three away and evaluates the cell again (now in
    // the SIM's record 3).
    ClearSeen();
    ToApp(kCall, HZ_RES_CALL, {0, 0x03, 1, 5, 0, 0});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"call Home"}));
    EXPECT_EQ(State(), HZ_SHOWN_IN_CALL);
    ClearSeen();
    ToApp(kCall, HZ_RES_CALL, {0, 0x09, 1, 0});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "indicator off", "indicator on", "call off", "tag off",
                                                 "tag off", "tag Home"}));
    EXPECT_EQ(State(), HZ_WAIT_PAGE);
    Finish();
}
TEST(HomeZoneApp, TheBroadcastOf221ShowsTheZoneAndRecordsTheCell) {
    dialog_test::Run(BroadcastShowsTheZone, NetworkTasks);
}

// The typed routing request: the identifier 221 as the SMS server lays
// identifiers out (high byte 0 at byte 8, low byte 221 at 9) reaches the
// pages of message 221; the bytes laid out with 221 at byte 8 would route
// 0xDD00, whose pages never come. Each request once the application has
// taken its own routing back (after its page), from another client; what
// the server read is what it tells the network (0xC91: one identifier,
// high byte at 3, low byte at 51 of the topic block), and the client takes
// its routing back after the page (0xC92).
void RoutingBytes() {
    Phone();
    g_sim = Sim{};
    g_sim.params = ParamsAnswer({kHome});
    Start();
    ASSERT_EQ(State(), HZ_WAIT_PAGE);
    ASSERT_EQ(Routings().size(), 1u);
    const Bytes sent = Routings().at(0);
    EXPECT_EQ(Broadcast(PageRecord("999999999999")), 1u);
    EXPECT_TRUE(SettleUntil(
        [] { return Routings().size() == 2 && TracedOf(0x020F, false, HOMEZONE_OBJECT).size() == 2; }))
        << "the application's routing taken back";
    struct Case {
        const char* name;
        Bytes request;
        std::uint16_t routed;
    };
    const Case cases[] = {
        {"as sent", sent, 221},
        {"mended", kMended, 221},
        {"221 at byte 8", {0, 0x0E, 1, 8, 0, 1, 1, 0x55, 221, 0, 0}, 0xDD00},
    };
    void* source = nullptr;
    InUi([&] { source = rec::Object(kSource); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t added = sms_watch::Of(SMS_LL_CB_LIST_2).size();
        EXPECT_EQ(Route(source, kSourceObject, c.request), 0);
        ASSERT_TRUE(sms_watch::Await(added + 1, SMS_LL_CB_LIST_2, 60000));
        const Bytes topics = sms_watch::Of(SMS_LL_CB_LIST_2).at(added).first;
        ASSERT_GE(topics.size(), 100u);
        EXPECT_EQ(topics[0], 1);
        EXPECT_EQ(static_cast<std::uint16_t>(topics[3] << 8 | topics[51]), c.routed);
        EXPECT_EQ(Broadcast(PageRecord("999999999999"), kSourceObject), c.routed == 221 ? 1u : 0u);
        Bytes removed = c.request;
        removed[2] = 0;
        EXPECT_EQ(Route(source, kSourceObject, removed), 0);
    }
    Finish();
}
TEST(HomeZoneApp, TheRoutingRequestCarries221WhereTheSmsServerReadsIt) {
    dialog_test::Run(RoutingBytes, NetworkTasks);
}

// A cell already known shows its zone at once, before any broadcast: one
// in the SIM's records of a home zone, one in the memory cache (a city
// zone evaluated before).
void CachedCell() {
    struct Case {
        const char* name;
        bool sim_record;
        int fail_at;
    };
    for (const Case c : {Case{"in the SIM's record 5", true, 0}, Case{"a SIM record failing after it", true, 7},
                         Case{"in the memory cache", false, 0}}) {
        SCOPED_TRACE(c.name);
        Phone();
        g_sim = Sim{};
        g_calls = 0;
        g_reg_state = 0;
        if (c.sim_record && c.fail_at) {
            // A failed read ends the look-up: the broadcast is asked for.
            g_sim.params = ParamsAnswer({kHome});
            g_sim.records[{1, 5}] = 0x12345678;
            g_sim.fail_at = c.fail_at;
            Start();
            EXPECT_EQ(Got(kSim, 0x62, 0x4D).size(), 7u);
            EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "tag off"}));
            EXPECT_EQ(Routings(), (std::vector<Bytes>{kMended}));
            EXPECT_EQ(State(), HZ_WAIT_PAGE);
        } else if (c.sim_record) {
            g_sim.params = ParamsAnswer({kHome});
            g_sim.records[{1, 5}] = 0x12345678;
            Start();
            EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "indicator on", "tag off", "tag Home"}));
            EXPECT_EQ(Routings(), (std::vector<Bytes>{kMended})) << "the broadcast still asked for";
            InUi([] {
                EXPECT_EQ(App()->found_record[0], 5);
                EXPECT_EQ(App()->flags.in_zone[0], 1);
            });
            EXPECT_EQ(State(), HZ_WAIT_PAGE);
        } else {
            g_sim.params = ParamsAnswer({kCity});
            Start();
            EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "tag off"}));
            EXPECT_EQ(Broadcast(PageRecord("123456654321")), 1u);
            EXPECT_EQ(State(), HZ_SHOWN);
            // Away to a cell outside the town and back: the second time
            // the cache (the town's cell now its second entry) shows the
            // town at once.
            const std::uint16_t here = g_ci;
            g_ci = 0x9999;
            ToApp(kNet, HZ_RES_NET, CellMessage(0x02));
            EXPECT_EQ(State(), HZ_WAIT_PAGE);
            EXPECT_EQ(Broadcast(PageRecord("000000000000")), 1u);
            EXPECT_EQ(State(), HZ_IDLE);
            InUi([] {
                EXPECT_EQ(App()->cache[0].ci, 0x9999);
                EXPECT_EQ(App()->cache[0].status, HZ_CACHE_OUTSIDE);
                EXPECT_EQ(App()->cache[1].status, HZ_CACHE_CITY);
            });
            ClearSeen();
            g_ci = here;
            ToApp(kNet, HZ_RES_NET, CellMessage(0x02));
            EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "indicator off", "tag off", "tag Town"}));
            EXPECT_TRUE(Got(kSim, 0x62, 0x4D).empty()) << "no home zone to read";
            EXPECT_EQ(State(), HZ_WAIT_PAGE);
            InUi([] { EXPECT_EQ(App()->cache_index, 1); });
        }
        Finish();
    }
}
TEST(HomeZoneApp, AKnownCellShowsItsZoneWithoutABroadcast) { dialog_test::Run(CachedCell, NetworkTasks); }

// A page whose coordinates hold a character with low bits 10 or more (the
// colon) is unusable: nothing is shown or written and the application is
// idle again. The time-out without a page (calls present or not) ends the
// wait the same way.
void UnusableAndTimedOut() {
    struct Case {
        const char* name;
        const char* text;  // null: no page, the time-out
        std::uint8_t calls;
        std::vector<std::string> shown;
        std::size_t cut = 0;  // the page record cut to this many bytes
    };
    const std::vector<std::string> off = {"indicator off", "tag off"};
    const Case cases[] = {
        {"':' in X", "5000:0400000", 0, {}},
        {"':' in Y", "50000040000:", 0, {}},
        {"a page too short for 12 characters", "500000400000", 0, {}, 18},
        {"no page", nullptr, 0, off},
        {"no page, a call up", nullptr, 1, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone();
        g_sim = Sim{};
        g_sim.params = ParamsAnswer({kHome});
        g_calls = 0;
        Start();
        ASSERT_EQ(State(), HZ_WAIT_PAGE);
        ClearSeen();
        if (c.text && c.cut) {
            // As a message of its own: the page record's first bytes alone.
            const Bytes page = PageRecord(c.text);
            Bytes m = {0, 0x10, 0, 1};
            m.insert(m.end(), page.begin(), page.begin() + static_cast<std::ptrdiff_t>(c.cut));
            ToApp(kSource, HZ_RES_SMS, m);
            InUi([] { ASSERT_EQ(App()->page_length, 18); });
        } else if (c.text) {
            EXPECT_EQ(Broadcast(PageRecord(c.text)), 1u);
        } else {
            g_calls = c.calls;
            Expire();
            EXPECT_EQ(Got(kCall, 0x20).size(), 1u);
            if (c.calls) {
                EXPECT_EQ(State(), HZ_CALLS_AFTER_TIMEOUT);
                EXPECT_TRUE(Routings().empty());
                ToApp(kCall, HZ_RES_CALL, {0, 0x04, 1, 101, 16, 0});
            }
        }
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Routings(), (std::vector<Bytes>{{0, 0x0E, 0, 8, 0, 1, 1, 0x55, 0, 221, 0}}));
        EXPECT_EQ(State(), HZ_IDLE);
        EXPECT_TRUE(Writes().empty());
        Finish();
    }
}
TEST(HomeZoneApp, UnusableCoordinatesAndTheTimeOutEndTheWait) { dialog_test::Run(UnusableAndTimedOut, NetworkTasks); }

// Zone 2 stops being a home zone: the memory cache is emptied and its SIM
// records 21, 20, ..., 1 are overwritten with LAC 0 and CI 0 before the
// home zones' records are read; zone 1, still a home zone, keeps its own.
void KindChangeErases() {
    Phone();
    g_sim = Sim{};
    const ZoneOnCard second = {900000, 900000, kR, 1, u"Work"};
    g_sim.params = ParamsAnswer({kHome, second});
    g_sim.records[{1, 4}] = 0x12345678;
    Start();
    ASSERT_EQ(State(), HZ_WAIT_PAGE);
    EXPECT_EQ(Got(kSim, 0x62, 0x4D).size(), 2u * HZ_SIM_RECORDS) << "both home zones read";
    EXPECT_TRUE(Writes().empty());
    Expire();
    ASSERT_EQ(State(), HZ_IDLE);
    InUi([] {
        App()->cache[2] = HzCacheEntry{1, 2, {'X', 0}, HZ_CACHE_CITY};
    });
    ClearSeen();
    // The operator made zone 2 a city zone; a cell change evaluates again.
    ZoneOnCard town = second;
    town.flags = 3;
    g_sim.params = ParamsAnswer({kHome, town});
    ToApp(kNet, HZ_RES_NET, CellMessage(0x02));
    std::vector<Write> expected;
    for (int r = 21; r >= 1; --r) expected.push_back({2, r, 0});
    EXPECT_EQ(Writes(), expected);
    for (int r = 1; r <= 21; ++r) EXPECT_EQ((g_sim.records[{2, r}]), 0u);
    EXPECT_EQ(Got(kSim, 0x62, 0x4D).size(), HZ_SIM_RECORDS) << "zone 1 alone read";
    InUi([] {
        for (const HzCacheEntry& e : App()->cache) EXPECT_EQ(e.status, HZ_CACHE_EMPTY);
        EXPECT_EQ(App()->saved_kinds[1], HZ_KIND_CITY);
    });
    // Zone 1's recorded cell shows it.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"indicator off", "indicator on", "tag off", "tag Home"}));
    EXPECT_EQ(State(), HZ_WAIT_PAGE);
    // The same kinds again: nothing more is erased.
    Expire();
    ClearSeen();
    ToApp(kNet, HZ_RES_NET, CellMessage(0x02));
    EXPECT_TRUE(Writes().empty());
    Finish();
}
TEST(HomeZoneApp, AZoneKindChangeErasesRecords21To1) { dialog_test::Run(KindChangeErases, NetworkTasks); }

// The SIM check: not ready waits for the SIM-ready indication; a SIM of
// another network leaves the application idle without the service.
void SimCheck() {
    struct Case {
        const char* name;
        Bytes check;
        std::uint8_t home_sim;
    };
    const Case cases[] = {
        {"262 07", {0, 0x1A, 0x2F, 1, 0x62, 0xF2, 0x70, 0}, HZ_SIM_SERVICE},
        {"262 07, the high bits of byte 5 not looked at", {0, 0x1A, 0x2F, 1, 0x62, 0x32, 0x70, 0}, HZ_SIM_SERVICE},
        {"262 01", {0, 0x1A, 0x2F, 1, 0x62, 0xF2, 0x10, 0}, HZ_SIM_NO_SERVICE},
        {"001 01", {0, 0x1A, 0x2F, 1, 0x00, 0xF1, 0x10, 0}, HZ_SIM_NO_SERVICE},
        {"not read", {0, 0x1A, 0x2F, 0x24, 0x62, 0xF2, 0x70, 0}, HZ_SIM_NO_SERVICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone();
        g_sim = Sim{};
        g_sim.params = ParamsAnswer({kHome});
        g_sim.check = {0, 0x1A, 0x2F, 0xFB, 0, 0, 0, 0};
        Start();
        EXPECT_EQ(State(), HZ_WAIT_SIM);
        g_sim.check = c.check;
        ToApp(kSim, HZ_RES_SIM, {0, 0xEF, 13, 1, 0, 0});  // another SIM event
        EXPECT_EQ(State(), HZ_WAIT_SIM);
        ToApp(kSim, HZ_RES_SIM, {0, 0xEF, 13, 11, 0, 0});
        EXPECT_EQ(Got(kSim, 0x19).size(), 2u);
        InUi([&] { EXPECT_EQ(App()->home_sim, c.home_sim); });
        EXPECT_EQ(State(), c.home_sim == HZ_SIM_SERVICE ? HZ_WAIT_PAGE : HZ_IDLE);
        if (c.home_sim != HZ_SIM_SERVICE) EXPECT_TRUE(Got(kSim, 0x62).empty());
        Finish();
    }
}
TEST(HomeZoneApp, TheSimCheckWaitsForTheSimAndLooksForItsNetwork) { dialog_test::Run(SimCheck, NetworkTasks); }

}  // namespace
