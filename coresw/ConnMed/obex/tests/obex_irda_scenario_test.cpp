// OpenOBEX against the phone's OBEX server over the real infrared stack, in
// one boot of the phone OS: the link layer, the stack's tasks, the IrDA
// media module, OBEX_TASK with the server, the info server in CORE_LO_TASK
// and a test task with a local OBEX user that answers what is named under
// /telecom. The test peer discovers the phone, connects IrLAP and TinyTP to
// LSAP 2, and OpenOBEX's client bytes travel as its TinyTP data: Connect
// with the folder-browsing Target, the root folder listing that nobody
// answers, the capability and device information objects, SetPath down and
// up, a Put of 5 KiB to the user, a Put named "../x", Disconnect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "irda_link_support.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "irda_tasks.h"
#include "kavo_rpc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_bridge.h"
#include "obex_server.h"
#include "os_hw.h"
#include "tasks.h"
#include "zn.h"

namespace irlink {
// The RPC gateway of the link scenarios (irda_link_support.cpp).
std::uint16_t harness_gateway(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3);
}  // namespace irlink

namespace {

using irpeer::Bytes;
using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;
namespace ob = obexbridge;

constexpr std::uint32_t kPeerAddress = 0x0BE1C0DE;
constexpr os_task_id kObexTask = 19, kCoreLoTask = 18, kUserTask = 26;
constexpr std::uint16_t kObexCm = 7, kCoreLoCm = 10, kInfoObject = 0x26;
constexpr std::uint16_t kUserObject = 0x3D, kUserCm = 0x3F;
constexpr SimWord kUserWork = 0x7A11;  // the user task's work word

// ---- The local OBEX user (task 26) ----

struct Seen {
    std::uint16_t key = 0;
    Bytes payload;
    std::uint32_t at_ms = 0;
};

std::mutex g_lock;
std::vector<Seen> g_seen;
Bytes g_put_body;
std::function<void()> g_user_work;
bool g_user_work_done = false;

struct UserObj {
    ConnLayer cl;
};
UserObj g_user_mem;
UserObj* g_user = nullptr;

CM_ComMgrDyn g_user_dyn;
CM_ComMgrRecord g_user_recs[4];
const CM_StartEntry kUserStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kUserInst = {&g_user_dyn, g_user_recs, kUserStart, nullptr, "CM_OBEXUSER", 4, 0, kUserCm};
const CM_TaskLoopConfig kUserLoop = {&kUserInst, nullptr, 0, nullptr, nullptr, nullptr};
const std::uint16_t kUserKeys[] = {0xFFFF, 0x3604, 0x360A, 0x3611, 0x3616, 0x361B, 0x3624, 0x3627, 0};
const std::uint16_t* const kUserSubs[] = {kUserKeys, nullptr};

// One header item of a resource-0x36 payload, read by its byte form.
struct Item {
    std::uint8_t id = 0;
    Bytes value;
};

std::vector<Item> items_of(const Bytes& p, std::size_t head) {
    std::vector<Item> out;
    if (p.size() < head) return out;
    const unsigned count = p[head - 1];
    std::size_t at = head;
    for (unsigned i = 0; i < count && at + 8 <= p.size(); ++i) {
        Item it;
        it.id = p[at];
        const std::size_t n = static_cast<std::size_t>(p[at + 4] << 8 | p[at + 5]);
        if (at + 8 + n > p.size()) break;
        it.value.assign(p.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        p.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
        out.push_back(std::move(it));
        at += 8 + ((n + 3) & ~std::size_t{3});
    }
    return out;
}

// The Name of an item list: the UCS-2 item 0x08 when there is one, else the
// byte text 0x01.
std::string name_of(const std::vector<Item>& items) {
    for (const Item& i : items) {
        if (i.id == OBEX_ITEM_NAME_UCS2) return ob::ascii(i.value);
    }
    for (const Item& i : items) {
        if (i.id == 0x01) return std::string(i.value.begin(), std::find(i.value.begin(), i.value.end(), 0));
    }
    return {};
}

bool under_telecom(const std::string& name) { return name.rfind("/telecom", 0) == 0; }

// A request of the standard layout to the server: {tid, id, session, byte3, 0...}.
void user_request(std::uint8_t id, std::uint8_t session, std::uint8_t byte3, std::uint32_t head = 8) {
    std::uint8_t* m = CM_KMFMes_Alloc(head);
    std::memset(m, 0, head);
    m[0] = 0x41;
    m[1] = id;
    m[2] = session;
    if (head > 3) m[3] = byte3;
    if (CM_ComMgr_SendToResource(OBEX_RESOURCE, g_user, m) != 0) {
        ADD_FAILURE() << "the user's request 0x" << std::hex << int(id) << " was not sent";
    }
}

void user_answer(std::uint16_t key, const Bytes& p) {
    if (p.size() < 4) return;
    const std::uint8_t session = p[2];
    switch (key) {
        case 0x3604:  // connect indication: accepted
            user_request(0x05, session, 0);
            break;
        case 0x3611:  // put indication: taken for what is under /telecom
            if (under_telecom(name_of(items_of(p, 8)))) user_request(0x12, session, 0);
            break;
        case 0x3613: {  // put data: kept, taken
            for (const Item& i : items_of(p, 8)) {
                if (i.id == 0x48 || i.id == 0x49) {
                    std::lock_guard<std::mutex> g(g_lock);
                    g_put_body.insert(g_put_body.end(), i.value.begin(), i.value.end());
                }
            }
            user_request(0x14, session, 0x73);
            break;
        }
        case 0x3624:  // set path: a folder under /telecom exists
            if (under_telecom(name_of(items_of(p, 8)))) user_request(0x25, session, 0xDB);
            break;
        case 0x360A:  // the peer disconnects
            user_request(0x0B, session, 0, 4);
            break;
        default:  // get indications and the rest: not answered
            break;
    }
}

OocWord UserMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = CM_KMFMes_GetLength(payload);
    Bytes p(payload, payload + n);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_seen.push_back({key, p, os_hw_time_ms_get()});
    }
    user_answer(key, p);
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord UserConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kUserEvents[] = {{OOC_CONSTRUCT, UserConstruct}, {CL_MESSAGE_IN, UserMessageIn}, {0, nullptr}};
const OocClass UserObj_Class = {&UserObj_Class, &ConnLayer_Class, kUserEvents, 2, sizeof(UserObj), "ObexTestUser"};

OocWord UserConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&UserObj_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, kUserObject, 0);
    return ooc_ptr(o);
}

void user_task() {
    CM_TaskLoop_Init(kUserLoop);
    g_user = static_cast<UserObj*>(ooc_new(&UserObj_Class, &g_user_mem, 0, 0));
    CM_ComMgr_SetReady(g_user);
    CM_ComMgr_SetSubscriptions(g_user, kUserSubs);
    CM_ComMgr_UpdateSubscriptions();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kUserWork) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> g(g_lock);
                work.swap(g_user_work);
            }
            if (work) work();
            std::lock_guard<std::mutex> g(g_lock);
            g_user_work_done = true;
            continue;
        }
        CM_TaskLoop_Handle(kUserLoop, w);
    }
}

std::vector<Seen> seen() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_seen;
}

std::optional<Seen> wait_seen(std::uint16_t key, std::size_t after, std::uint32_t limit_ms = 30000) {
    std::optional<Seen> found;
    irlink::wait_polling(
        [&] {
            const auto all = seen();
            for (std::size_t i = after; i < all.size(); ++i) {
                if (all[i].key == key) {
                    found = all[i];
                    return true;
                }
            }
            return false;
        },
        limit_ms);
    return found;
}

// ---- The boot ----

std::array<std::uint8_t, 1024> g_routes;

void routes_install() {
    g_routes.fill(ZN_TASK_NONE);
    g_routes[0] = pe::kTask;  // the start-up groups' answers
    g_routes[pe::kTerminal] = pe::kTask;
    g_routes[pe::kLinkUser] = pe::kTask;
    g_routes[OBEX_OBJECT] = kObexTask;
    g_routes[kObexCm] = kObexTask;
    g_routes[kCoreLoCm] = kCoreLoTask;
    g_routes[kInfoObject] = kCoreLoTask;
    g_routes[kUserObject] = kUserTask;
    g_routes[kUserCm] = kUserTask;
    zn_object_table_use(g_routes.data(), static_cast<std::uint16_t>(g_routes.size()));
}

void phone_rows(kt::Tables& t, os_task_id task, os_timer_id first, os_timer_id last) {
    const os_kernel_tables& phone = os_builtin_tables;
    const unsigned i = task - OS_FIRST_STATIC_TASK;
    t.tasks[i] = phone.tasks[i];
    t.task_names[i] = phone.task_names[i];
    for (os_timer_id id = first; first != 0 && id <= last; ++id) {
        const unsigned k = id - OS_FIRST_STATIC_TIMER;
        t.timers[k] = phone.timers[k];
        t.timer_names[k] = phone.timer_names[k];
    }
}

// A start-up group's create or activate request for one object of a task.
void group_request(std::uint16_t cm, std::uint8_t id, std::uint16_t member) {
    Bytes p = {0, id, 0, 1, static_cast<std::uint8_t>(member), static_cast<std::uint8_t>(member >> 8)};
    on_phone([&] {
        EXPECT_EQ(pe::send(pe::msg(0, ZN_DEV_OWN, ZN_DEV_OWN, ZN_RES_COMMGR, static_cast<std::uint8_t>(cm), 0, p)),
                  ZN_OK);
    });
    const auto answer = pe::take(
        [id](const Bytes& m) { return pe::resource(m) == ZN_RES_COMMGR && pe::id(m) == id + 1; }, nullptr, 30000);
    ASSERT_TRUE(answer) << "no answer to group request 0x" << std::hex << int(id);
    EXPECT_EQ(answer->bytes[10], 0) << "group request 0x" << std::hex << int(id) << " failed";
}

// A bound of `phone_ms` on the phone's clock (and a wall-clock guard for a
// clock that stands).
ob::Bound phone_bound(std::uint32_t phone_ms) {
    const std::uint32_t start = os_hw_time_ms_get();
    const auto wall = std::chrono::steady_clock::now();
    return [start, phone_ms, wall] {
        return os_hw_time_ms_get() - start < phone_ms &&
               std::chrono::steady_clock::now() - wall < std::chrono::seconds(120);
    };
}

// Python's XML parser on `text`: the root's tag, then one line per asked
// path (ElementTree's findall) with the elements' `attr` (or their text).
std::string python_xml(const Bytes& text, const std::string& query) {
    char path[] = "/tmp/obex_xml_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no temp file";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) return "not written";
    const std::string cmd = "python3 -c \"import sys, xml.etree.ElementTree as E\n"
                            "r = E.parse(sys.argv[1]).getroot()\n"
                            "print(r.tag)\n" +
                            query + "\" " + path + " 2>&1";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    std::remove(path);
    return out;
}

// ---- The steps ----

void start_infrared() {
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kTerminal,
                                   {0x51, IRDA_MC_START, IRDA_MM_MEDIA, 0})),
                  ZN_OK);
    });
    ASSERT_TRUE(kt::wait_until(
        [] { return phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE; }, 60000))
        << "the stack did not open";
    ASSERT_TRUE(pe::take(irlink::with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY), nullptr, 30000)) << "no start reply";
}

// The info server's version text (item H), asked by the user object.
std::string info_version_text() {
    const std::size_t before = seen().size();
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, ZN_DEV_OWN, ZN_DEV_OWN, 0x1B, kInfoObject, kUserObject, {0x61, 0x07, 0x00, 0x01})),
                  ZN_OK);
    });
    const auto answer = wait_seen(0x1B08, before);
    if (!answer) {
        ADD_FAILURE() << "the info server did not answer";
        return {};
    }
    const Bytes& p = answer->payload;
    if (p.size() < 8 || p[2] != 0 || p[4] != 0x48) {
        ADD_FAILURE() << "the info server's answer has no version text";
        return {};
    }
    const std::size_t n = std::min<std::size_t>(p[7], p.size() - 8);
    std::string s(p.begin() + 8, p.begin() + 8 + static_cast<std::ptrdiff_t>(n));
    return s.substr(0, s.find('\0'));
}

std::string line_of(const std::string& text, unsigned index) {
    std::size_t at = 0;
    for (unsigned i = 0; i < index; ++i) {
        at = text.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? std::string{} : text.substr(at, end - at);
}

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

void obex_session(irpeer::Station& peer, const std::string& version_text) {
    const auto c = peer.ttp_connect_to(2, 0x12, 7);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->opcode, irpeer::LM_CONNECT_CONFIRM);
    // The media module's end point in the name service; the server makes
    // the pipe to it and enables it.
    ASSERT_TRUE(irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_CONNECTED; }))
        << "the server did not connect the pipe (slot state " << int(irlink::slot().state) << ")";

    ob::TtpLink link(peer);
    ob::Client client(link, 1024);

    {
        SCOPED_TRACE("Connect with the folder-browsing Target");
        const std::size_t before = seen().size();
        const ob::Response r = client.connect(ob::kFolderBrowsing, phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Connect";
        EXPECT_EQ(r.code, 0xA0);
        const ob::Header* who = r.find(0x4A);
        ASSERT_NE(who, nullptr) << "no Who";
        EXPECT_EQ(who->bytes, ob::kFolderBrowsing);
        const ob::Header* id = r.find(0xCB);
        ASSERT_NE(id, nullptr) << "no Connection Id";
        EXPECT_NE(id->u32, 0u);
        // The user was told, with the service code of kind 0 (20).
        const auto ind = wait_seen(0x3604, before, 1000);
        ASSERT_TRUE(ind);
        EXPECT_EQ(ind->payload[3], 20);
    }
    {
        SCOPED_TRACE("root folder listing, nobody answering");
        const std::size_t before = seen().size();
        const ob::Response r = client.get("", "x-obex/folder-listing", phone_bound(20000));
        const std::uint32_t answered = os_hw_time_ms_get();
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        // The user saw the Get and did not answer; the listing came 50
        // ticks (250 ms) after.
        const auto ind = wait_seen(0x361B, before, 1000);
        ASSERT_TRUE(ind) << "the user was not asked";
        EXPECT_GE(answered - ind->at_ms, 250u);
        EXPECT_EQ(r.body.size(), 188u);
        const std::string xml = python_xml(r.body, "for f in r.findall('folder'): print(f.get('name'), f.get('user-perm'))");
        EXPECT_EQ(xml, "folder-listing\ntelecom R\n");
    }
    const std::string version = line_of(version_text, 0).substr(0, 19);
    const std::string model = line_of(version_text, 2).substr(0, 7);
    {
        SCOPED_TRACE("capability object");
        const ob::Response r = client.get("", "x-obex/capability", phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string xml =
            python_xml(r.body, "g = r.find('General')\nprint(g.findtext('Model'))\nprint(g.find('SW').get('Version'))");
        EXPECT_EQ(xml, "Capability\n" + model + "\n" + version + "\n") << as_text(r.body);
    }
    {
        SCOPED_TRACE("device information");
        const ob::Response r = client.get("/telecom/devinfo.txt", "", phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string text = as_text(r.body);
        EXPECT_NE(text.find("MANU:Velto\r\nMOD:" + model + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nSW-VERSION:" + version + "\r\n"), std::string::npos) << text;
    }
    {
        SCOPED_TRACE("SetPath down and back up");
        std::size_t before = seen().size();
        ob::Response r = client.setpath("telecom", true, 0x02, phone_bound(20000));
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.code, 0xA0);
        const auto ind = wait_seen(0x3624, before, 1000);
        ASSERT_TRUE(ind) << "the user was not asked";
        EXPECT_EQ(name_of(items_of(ind->payload, 8)), "/telecom");
        before = seen().size();
        r = client.setpath("", false, 0x03, phone_bound(20000));
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.code, 0xA0);
        // Back at the root: answered by the server itself.
        EXPECT_FALSE(wait_seen(0x3624, before, 1)) << "the way back up went to the user";
    }
    {
        SCOPED_TRACE("Put of 5 KiB to the user");
        Bytes body(5 * 1024);
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>('a' + i % 23);
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_put_body.clear();
        }
        const std::size_t before = seen().size();
        const ob::Response r = client.put("/telecom/note.txt", "text/plain", body, phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Put";
        EXPECT_EQ(r.code, 0xA0);
        unsigned puts = 0, data = 0, last = 0;
        const auto all = seen();
        for (std::size_t i = before; i < all.size(); ++i) {
            const Seen& s = all[i];
            if (s.key == 0x3611) ++puts;
            if (s.key == 0x3613) {
                ++data;
                last = s.payload[3];
            }
        }
        EXPECT_EQ(puts, 1u);
        EXPECT_GE(data, 5u) << "5 KiB in packets of at most 1024 bytes";
        EXPECT_EQ(last, 1u) << "the last part not marked";
        std::lock_guard<std::mutex> g(g_lock);
        EXPECT_EQ(g_put_body, body);
    }
    {
        SCOPED_TRACE("Put named ../x");
        const std::size_t before = seen().size();
        const ob::Response r = client.put("../x", "text/plain", Bytes(10, 'x'), phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Put";
        EXPECT_EQ(r.code, 0xC3);
        EXPECT_FALSE(wait_seen(0x3611, before, 1)) << "the user saw the climbing name";
    }
    {
        SCOPED_TRACE("Disconnect");
        const std::size_t before = seen().size();
        const ob::Response r = client.disconnect(phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Disconnect";
        EXPECT_EQ(r.code, 0xA0);
        EXPECT_TRUE(wait_seen(0x360A, before, 1000)) << "the user was not told";
    }
    EXPECT_TRUE(peer.ttp_disconnect());
    EXPECT_TRUE(irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_FREE; }));
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "ObexPeer", {0x84, 0x20});
    irlink::peer = &peer;
    peer.phone_clock = os_hw_time_ms_get;
    peer.attach();
    irda_scenario::before_work_set([&] { peer.release(); });
    struct Reset {
        ~Reset() {
            irda_scenario::before_work_set(nullptr);
            irlink::peer = nullptr;
        }
    } reset;
    on_phone([] {
        irda_mm_register(irlink::harness_gateway);
        zn_init();
        routes_install();
    });
    group_request(kObexCm, 0x80, OBEX_OBJECT);
    group_request(kObexCm, 0x82, OBEX_OBJECT);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string version_text = info_version_text();
    start_infrared();
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<irpeer::Found> found;
    for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = peer.discover(6);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(peer.connect(found[0].address, 0x3E));
    obex_session(peer, version_text);
}

TEST(ObexIrdaScenario, OpenObexClientAgainstThePhoneOverTheInfraredStack) {
    kt::Tables t;
    irlink::tables(t, scenario);
    phone_rows(t, kObexTask, OBEX_PEP_SEND_TIMER, OBEX_PEP_ALIVE_TIMER);
    phone_rows(t, kCoreLoTask, 80, 80);
    t.task(kUserTask, "OBEX_TEST_USER", user_task, 50);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, irlink::kTerminalTask, irlink::kZnTask, KAVORPC_TASK,
                      pe::kTask, kObexTask, kCoreLoTask, kUserTask, irda_scenario::kDriver});
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

}  // namespace
