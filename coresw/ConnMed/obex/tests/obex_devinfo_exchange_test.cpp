// The device information record's exchange with the info server, in the
// started phone OS (the OBEX harness): the three requests of the first
// session that wants the values, a second session waiting for the same
// answers, the real info server's answers, the fallback for the serial
// number and answers cut short.
//
// The harness's local user object stands for the info server (resource
// 0x1B) and records the requests; the answers are given to the server's
// answer function in OBEX_TASK. Each session's active machine is replaced
// by a recorder of the events it gets, so that 0xC05C shows on its own.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "info_server.h"
#include "kmf_msg.h"
#include "obex_devinfo.h"
#include "obex_harness.h"
#include "obex_server.h"
#include "obex_sm.h"
#include "obex_stk.h"
#include "zn.h"

namespace obex_devinfo_exchange_test {

namespace {

using obh::Bytes;

// ---- The info server's stand-in (test task) ----
// The name service's fixed entry names object 0x26 as the server of
// resource 0x1B: a recorder of the test task takes that number, and the
// link layer routes it to the test task.
struct InfoRecorder {
    ConnLayer cl;
};
InfoRecorder g_info{};
std::vector<Bytes> g_requests;  // test task only

OocWord InfoMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    g_requests.emplace_back(payload, payload + n);
    CM_KMFMes_Free(payload);
    return 0;
}
OocWord InfoConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kInfoEvents[] = {{OOC_CONSTRUCT, InfoConstruct}, {CL_MESSAGE_IN, InfoMessageIn}, {0, nullptr}};
const OocClass InfoRecorder_Class = {&InfoRecorder_Class, &ConnLayer_Class, kInfoEvents, 2, sizeof(InfoRecorder),
                                     "ObexTestInfo"};
OocWord InfoConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InfoRecorder_Class, o, id, a1, a2, a3);
    EXPECT_NE(CM_ComMgr_Register(o, INFO_SERVER_OBJECT, 0), 0);
    return ooc_ptr(o);
}

std::array<std::uint8_t, 0x400> g_routes;

void InfoStart() {
    for (std::uint16_t o = 0; o < g_routes.size(); ++o)
        g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    g_routes[INFO_SERVER_OBJECT] = obh::kTestTask;
    zn_object_table_use(g_routes.data(), static_cast<std::uint16_t>(g_routes.size()));
    ASSERT_EQ(zn_name_query(OBEX_INFO_RESOURCE), zn_address_make(ZN_DEV_OWN, INFO_SERVER_OBJECT));
    g_requests.clear();
    ooc_new(&InfoRecorder_Class, &g_info, 0, 0);
    CM_ComMgr_SetReady(&g_info);
    obh::settle();
}

// The requests that have reached the stand-in, waited for until there are
// `n` (bounded by rounds through OBEX_TASK), taken out of the record.
std::vector<Bytes> Requests(std::size_t n) {
    for (int i = 0; i < 2000 && g_requests.size() < n; ++i) obh::settle();
    obh::settle();
    std::vector<Bytes> out;
    out.swap(g_requests);
    return out;
}

// ---- Recorders in place of the sessions' active machines (OBEX_TASK) ----
struct EventRecorder {
    const OocClass* cls;
    std::vector<std::uint16_t> events;
};
OocWord RecordEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    static_cast<EventRecorder*>(o)->events.push_back(id);
    return 0;
}
const OocEvent kRecorderEvents[] = {{OOC_DEFAULT, RecordEvent}, {0, nullptr}};
const OocClass EventRecorder_Class = {&EventRecorder_Class, &Object_Class, kRecorderEvents, 1, sizeof(EventRecorder),
                                      "ObexTestMachine"};

struct Session {
    std::uint8_t id = 0;
    EventRecorder machine{&EventRecorder_Class, {}};
    OocStateMachine* real = nullptr;
};

// A new session whose active machine is `s.machine` (in OBEX_TASK).
void SessionMake(Session& s) {
    obh::in_obex([&s] {
        ObexSession* node = obex_session_new(OBEX_KIND_PEER);
        ASSERT_NE(node, nullptr);
        s.id = node->id;
        s.real = node->instance->kmf.active;
        node->instance->kmf.active = reinterpret_cast<OocStateMachine*>(&s.machine);
    });
}
void SessionRemove(Session& s) {
    obh::in_obex([&s] {
        if (ObexInstance* in = obex_instance_by_id(s.id)) in->kmf.active = s.real;
        obex_session_remove(s.id);
    });
}
std::vector<std::uint16_t> Events(Session& s) {
    return obh::obex_read<std::vector<std::uint16_t>>([&s] { return s.machine.events; });
}

struct Values {
    bool record = false;
    std::string serial, version;
    Bytes hardware;
    bool has_serial = false, has_version = false, has_hardware = false;
    std::uint8_t fallback_asked = 0, request_running = 0;
    std::string model, sw, date, hw;
};
Values Read() {
    return obh::obex_read<Values>([] {
        Values v;
        const ObexDevInfo* info = obex_server()->devinfo;
        if (!info) return v;
        v.record = true;
        v.has_serial = info->serial != nullptr;
        v.has_version = info->version != nullptr;
        v.has_hardware = info->hardware != nullptr;
        if (info->serial) v.serial = info->serial;
        if (info->version) v.version = info->version;
        if (info->hardware) v.hardware.assign(info->hardware, info->hardware + 5);
        v.fallback_asked = info->fallback_asked;
        v.request_running = info->request_running;
        v.model = obex_devinfo_model(*info);
        v.sw = obex_devinfo_sw_version(*info);
        v.date = obex_devinfo_sw_date(*info);
        v.hw = obex_devinfo_hw_version(*info);
        return v;
    });
}

// An answer given to the server as a message of resource 0x1B reaching it:
// in a block of exactly its bytes.
void Answer(const Bytes& answer) {
    obh::in_obex([&answer] {
        std::vector<std::uint8_t> exact(answer);
        obex_devinfo_answer(exact.data(), static_cast<std::uint32_t>(exact.size()));
    });
}

// ---- The real info server, called directly with recording ports ----
std::vector<Bytes> g_replies;
const InfoServerPorts kInfoPorts = {
    [](void*, const std::uint8_t* b, std::uint32_t n) { g_replies.emplace_back(b, b + n); },
    [](const std::uint8_t*, std::uint32_t) {},
    [](std::uint8_t, const std::uint8_t*, std::uint32_t) { return -6; },
    [](void* p) { return p; },
    [](void*) {},
    [](std::uint8_t, std::uint16_t) {},
    [](std::uint8_t) {},
    [] { return std::uint8_t{0}; },
};
Bytes InfoServerAnswer(const Bytes& request) {
    g_replies.clear();
    info_server_ports_set(&kInfoPorts);
    int requester = 0;
    info_server_message(&requester, static_cast<std::uint16_t>(OBEX_INFO_RESOURCE << 8 | request[1]), request.data(),
                        static_cast<std::uint32_t>(request.size()));
    info_server_ports_set(nullptr);
    EXPECT_EQ(g_replies.size(), 1u);
    return g_replies.empty() ? Bytes{} : g_replies[0];
}

// ---- Scenarios ----

// A second session that wants the capability object while the first
// session's requests run asks nothing itself and gets 0xC05C with the
// first, when the last answer is in; the values are the info server's.
void SecondSessionBody() {
    obh::start();
    InfoStart();
    Session one, two;
    SessionMake(one);
    SessionMake(two);
    ASSERT_TRUE(Read().record);  // made with the first session

    obh::in_obex([&] { obex_devinfo_wanted(one.id); });
    const std::vector<Bytes> asked = Requests(3);
    EXPECT_EQ(asked, (std::vector<Bytes>{{one.id, 0x00, 0x41}, {one.id, 0x07, 0x00, 0x01}, {one.id, 0x07, 0x00, 0x02}}));
    EXPECT_EQ(Read().request_running, 1);

    obh::in_obex([&] { obex_devinfo_wanted(two.id); });
    EXPECT_TRUE(Requests(0).empty());
    EXPECT_TRUE(Events(two).empty());

    // The info server's answers, in the order asked; a fallback request it
    // causes is answered too.
    std::vector<Bytes> pending = asked;
    Bytes version_answer;
    for (std::size_t i = 0; i < pending.size() && i < 8; ++i) {
        EXPECT_TRUE(Events(one).empty()) << "before answer " << i;
        const Bytes answer = InfoServerAnswer(pending[i]);
        if (answer.size() > 4 && answer[1] == 0x08 && answer[4] == 0x48) version_answer = answer;
        Answer(answer);
        for (const Bytes& r : Requests(0)) pending.push_back(r);
    }
    EXPECT_EQ(Events(one), (std::vector<std::uint16_t>{OBEX_EV_DEVINFO_COMPLETE}));
    EXPECT_EQ(Events(two), (std::vector<std::uint16_t>{OBEX_EV_DEVINFO_COMPLETE}));

    const Values v = Read();
    EXPECT_EQ(v.request_running, 0);
    EXPECT_TRUE(v.has_serial && v.has_version && v.has_hardware);
    ASSERT_GE(version_answer.size(), 8u);
    const std::string info_text(version_answer.begin() + 8, version_answer.begin() + 8 + version_answer[7]);
    EXPECT_EQ(v.version, std::string(info_text.c_str()));
    // The info server's version text: software version, date, model.
    const std::string expected_sw = v.version.substr(0, v.version.find('\n'));
    EXPECT_EQ(v.sw, expected_sw.substr(0, 19));
    EXPECT_FALSE(v.model.empty());
    EXPECT_EQ(v.date.size(), 15u);

    // Later wishes find the values known: 0xC05C at once, to the asking
    // session only, and nothing asked.
    obh::in_obex([&] { obex_devinfo_wanted(two.id); });
    EXPECT_EQ(Events(two), (std::vector<std::uint16_t>{OBEX_EV_DEVINFO_COMPLETE, OBEX_EV_DEVINFO_COMPLETE}));
    EXPECT_EQ(Events(one).size(), 1u);
    EXPECT_TRUE(Requests(0).empty());

    SessionRemove(one);
    SessionRemove(two);
    obh::settle();
    EXPECT_FALSE(Read().record);  // the sweep freed it with the last session
}

Bytes Item(std::uint8_t tid, std::uint8_t message, std::uint8_t status, std::uint8_t item, const std::string& data) {
    Bytes b = {tid, message, status, 1, item, static_cast<std::uint8_t>(4 + data.size()), 0,
               static_cast<std::uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Failures and malformed answers, one after the other on one session.
void AnswerTableBody() {
    obh::start();
    InfoStart();
    Session s;
    SessionMake(s);
    obh::in_obex([&] { obex_devinfo_wanted(s.id); });
    ASSERT_EQ(Requests(3).size(), 3u);

    // Too short to be an answer: dropped.
    Answer({s.id, 0x01});
    EXPECT_FALSE(Read().has_serial);
    // A success whose data length runs past the message is taken as a
    // failure: the serial number is asked the second way.
    Bytes cut = Item(s.id, 0x01, 0, 0x41, "3520990017614823");
    cut.resize(12);
    Answer(cut);
    Values v = Read();
    EXPECT_FALSE(v.has_serial);
    EXPECT_EQ(v.fallback_asked, 1);
    EXPECT_EQ(Requests(1), (std::vector<Bytes>{{0x25, 0x00, 0x44}}));
    // The second way fails too ("not identified"): sixteen zero digits.
    Answer({0x25, 0xF0, 1, 0x00, 0, 0, 0, 0});
    v = Read();
    EXPECT_EQ(v.serial, "0000000000000000");
    EXPECT_TRUE(Requests(0).empty());
    // A later serial number replaces them.
    Answer(Item(s.id, 0x01, 0, 0x44, std::string("12345678", 9)));
    EXPECT_EQ(Read().serial, "12345678");

    // The version text arrives; a failed hardware answer leaves 5 zero
    // bytes, and the values are complete.
    Answer(Item(s.id, 0x08, 0, 0x48, std::string("V 5.01\n21-03-03\nNHX-6\n", 23)));
    EXPECT_TRUE(Events(s).empty());
    Answer({s.id, 0x08, 1, 0});
    v = Read();
    EXPECT_EQ(v.hardware, Bytes(5, 0));
    EXPECT_EQ(v.model, "NHX-6");
    EXPECT_EQ(v.sw, "V 5.01");
    EXPECT_EQ(v.date, "20030321T120000");
    EXPECT_EQ(v.hw, "");
    EXPECT_EQ(v.request_running, 0);
    EXPECT_EQ(Events(s), (std::vector<std::uint16_t>{OBEX_EV_DEVINFO_COMPLETE}));
    // A hardware answer of fewer than 5 bytes is padded with zeros.
    Answer(Item(s.id, 0x08, 0, 0x49, "07"));
    EXPECT_EQ(Read().hardware, (Bytes{'0', '7', 0, 0, 0}));

    SessionRemove(s);
    obh::settle();
}

// A failed version answer leaves both missing values empty.
void VersionFailureBody() {
    obh::start();
    InfoStart();
    Session s;
    SessionMake(s);
    obh::in_obex([&] { obex_devinfo_wanted(s.id); });
    ASSERT_EQ(Requests(3).size(), 3u);
    Answer({s.id, 0xF0, 1, 0x07, 0, 0, 0, 0});
    Values v = Read();
    EXPECT_TRUE(v.has_version && v.has_hardware);
    EXPECT_EQ(v.version, "");
    EXPECT_EQ(v.sw, "");
    EXPECT_EQ(v.request_running, 1);  // the serial number is still missing
    Answer(Item(s.id, 0x01, 0, 0x41, std::string("3520990017614823", 17)));
    v = Read();
    EXPECT_EQ(v.serial, "3520990017614823");
    EXPECT_EQ(v.request_running, 0);
    EXPECT_EQ(Events(s), (std::vector<std::uint16_t>{OBEX_EV_DEVINFO_COMPLETE}));
    SessionRemove(s);
    obh::settle();
}

// The session machines' own way: two sessions ask the capability object
// (ObxDevInfo started with 0xC05B, its 0xFA to the server), only the first
// one's requests go out, and with the answers both sessions get the
// capability object as their body and send its first response.
struct GetState {
    std::uint16_t machine_state = 0;
    bool dev_info_active = false;
    std::string body;
    std::uint32_t length = 0;
    std::uint8_t final = 0, procedure = 0;
};
GetState GetStateOf(std::uint8_t id) {
    return obh::obex_read<GetState>([id] {
        GetState g;
        ObexInstance* in = obex_instance_by_id(id);
        if (!in) return g;
        ObxSvrKMF& k = in->kmf;
        g.dev_info_active = k.active == &k.machines[OBEX_SM_DEV_INFO];
        g.machine_state = k.machines[OBEX_SM_DEV_INFO].current;
        if (k.headers->body)
            g.body.assign(reinterpret_cast<const char*>(obex_bytes_data(k.headers->body)),
                          obex_bytes_length(k.headers->body));
        g.length = k.headers->length;
        g.final = k.final;
        g.procedure = k.procedure;
        return g;
    });
}

void CapabilityBody() {
    obh::start();
    InfoStart();
    std::uint8_t ids[2] = {};
    for (std::uint8_t& id : ids) {
        obh::in_obex([&id] {
            ObexSession* node = obex_session_new(OBEX_KIND_PEER);
            ASSERT_NE(node, nullptr);
            id = node->id;
        });
    }
    for (const std::uint8_t id : ids) {
        obh::in_obex([id] {
            ObexInstance* in = obex_instance_by_id(id);
            ASSERT_NE(in, nullptr);
            obex_sm_start(&in->kmf, OBEX_SM_DEV_INFO, OBEX_EV_START_CAPABILITY, 1, 0, 0);
        });
    }
    const std::vector<Bytes> asked = Requests(3);
    EXPECT_EQ(asked, (std::vector<Bytes>{{ids[0], 0x00, 0x41}, {ids[0], 0x07, 0x00, 0x01}, {ids[0], 0x07, 0x00, 0x02}}));
    for (const std::uint8_t id : ids) {
        const GetState g = GetStateOf(id);
        EXPECT_TRUE(g.dev_info_active);
        EXPECT_EQ(g.machine_state, 3);  // WaitDevInfoCapabilityFull
        EXPECT_TRUE(g.body.empty());
    }
    Answer(Item(ids[0], 0x01, 0, 0x41, std::string("3520990017614823", 17)));
    Answer(Item(ids[0], 0x08, 0, 0x48, std::string("V 5.01\n21-03-03\nNHX-6\n", 23)));
    EXPECT_TRUE(GetStateOf(ids[1]).body.empty());
    Answer(Item(ids[0], 0x08, 0, 0x49, "0720A"));

    const std::string expected = obh::obex_read<std::string>([] { return obex_capability_text(*obex_server()->devinfo); });
    EXPECT_NE(expected.find("<Model>NHX-6</Model>"), std::string::npos);
    EXPECT_NE(expected.find("<SW Version=\"V 5.01\" Date=\"20030321T120000\"/>"), std::string::npos);
    for (const std::uint8_t id : ids) {
        const GetState g = GetStateOf(id);
        EXPECT_EQ(g.machine_state, 1) << int(id);  // DevInfoIdle
        EXPECT_EQ(g.body, expected) << int(id);
        EXPECT_EQ(g.length, expected.size()) << int(id);
        EXPECT_EQ(g.final, 1) << int(id);
        EXPECT_EQ(g.procedure, OBEX_PROC_SERVER_GET) << int(id);
    }
    for (const std::uint8_t id : ids) obh::in_obex([id] { obex_session_remove(id); });
    obh::settle();
}

}  // namespace

TEST(ObexDevinfoExchange, SecondSessionIsAnsweredWithTheFirst) { EXPECT_EQ(obh::run(SecondSessionBody), 0); }
TEST(ObexDevinfoExchange, FailedAndMalformedAnswers) { EXPECT_EQ(obh::run(AnswerTableBody), 0); }
TEST(ObexDevinfoExchange, CapabilityForTwoSessions) { EXPECT_EQ(obh::run(CapabilityBody), 0); }
TEST(ObexDevinfoExchange, FailedVersionAnswer) { EXPECT_EQ(obh::run(VersionFailureBody), 0); }

}  // namespace obex_devinfo_exchange_test
