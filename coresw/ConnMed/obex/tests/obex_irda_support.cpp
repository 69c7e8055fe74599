// The boot, the local OBEX user and the infrared steps of the OBEX scenarios
// over infrared and the OBEX benchmark.
#include "obex_irda_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "irda_link_support.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "irda_tasks.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "obex_server.h"
#include "os_hw.h"
#include "zn.h"

namespace irlink {
// The RPC gateway of the link scenarios (irda_link_support.cpp).
std::uint16_t harness_gateway(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3);
}  // namespace irlink

namespace obexirda {

namespace {

using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;
namespace ob = obexbridge;

// Object and manager numbers index the route table that routes_install fills, and task numbers are
// its entries. A number changed here must still agree with the rows in tables().
constexpr os_task_id kObexTask = 19, kCoreLoTask = 18, kUserTask = 26;
constexpr std::uint16_t kObexCm = 7, kCoreLoCm = 10, kInfoObject = 0x26;
constexpr std::uint16_t kUserObject = 0x3D, kUserCm = 0x3F;

// Guards g_seen, g_put_body, g_group_answers and g_subscribed, which the user task and the group
// answer task write while the test body reads them.
std::mutex g_lock;
std::vector<Seen> g_seen;
Bytes g_put_body;
std::vector<Bytes> g_group_answers;

// ---- The local OBEX user (its own task) ----

struct UserObj {
    // The parent class's state comes first, because UserObj_Class derives from ConnLayer_Class and
    // inherited handlers get the same object pointer.
    ConnLayer cl;
};
UserObj g_user_mem;
// Null until user_task has built the object; user_request sends in its name, so it must not run
// earlier.
UserObj* g_user = nullptr;

CM_ComMgrDyn g_user_dyn;
CM_ComMgrRecord g_user_recs[4];
const CM_StartEntry kUserStart[] = {{0, 0, nullptr}};
// The 4 matches the length of g_user_recs; change both together.
const CM_ComMgrInstance kUserInst = {&g_user_dyn, g_user_recs, kUserStart, nullptr, "CM_OBEXUSER", 4, 0, kUserCm};
const CM_TaskLoopConfig kUserLoop = {&kUserInst, nullptr, 0, nullptr, nullptr, nullptr};
// The high byte of a key is the resource and the low byte the message id, as in 0x1B08 for an
// answer from resource 0x1B. A zero ends the list, and a null pointer ends kUserSubs.
const std::uint16_t kUserKeys[] = {0xFFFF, 0x3604, 0x360A, 0x3611, 0x3616, 0x361B, 0x3624, 0x3627, 0};
const std::uint16_t* const kUserSubs[] = {kUserKeys, nullptr};

// A prefix test: "/telecom" and "/telecom/note.txt" match, while "/" and an empty name do not.
bool under_telecom(const std::string& name) { return name.rfind("/telecom", 0) == 0; }

// A request to the server: {tid, id, session, byte 3, 0 ...} of `head` bytes.
void user_request(std::uint8_t id, std::uint8_t session, std::uint8_t byte3, std::uint32_t head = 8) {
    std::uint8_t* m = CM_KMFMes_Alloc(head);
    // Clearing the whole block leaves byte 7 of an 8-byte head at zero, which is a header count of
    // none in the layout items_of reads.
    std::memset(m, 0, head);
    m[0] = 0x41;
    m[1] = id;
    m[2] = session;
    m[3] = byte3;
    if (CM_ComMgr_SendToResource(OBEX_RESOURCE, g_user, m) != 0) {
        ADD_FAILURE() << "the user's request 0x" << std::hex << int(id) << " was not sent";
    }
}

// The set path response 0x25 with 0xDB (the folder exists and is now
// current), without headers: the server keeps the Name it announced.
void user_setpath_answer(const Bytes& ind) { user_request(0x25, ind[2], 0xDB); }

// Plays the user's side of the dialogue. A response carries the indication's id plus one, so
// 0x3604 is answered with 0x05 and 0x3624 with 0x25, and it repeats the session from byte 2.
// Sending nothing is a deliberate case too: the scenario measures how the server carries on by
// itself after its wait.
void user_answer(std::uint16_t key, const Bytes& p) {
    if (p.size() < 4) return;
    const std::uint8_t session = p[2];
    switch (key) {
        case 0x3604:  // connect indication: accepted
            user_request(0x05, session, 0);
            break;
        case 0x3611:  // put indication: taken when under /telecom
            if (under_telecom(name_of(items_of(p, 8)))) user_request(0x12, session, 0);
            break;
        case 0x3613: {  // put data: kept and taken
            for (const Item& i : items_of(p, 8)) {
                // Body (0x48) and End of Body (0x49) both carry data, so the last piece is
                // appended like the others. The lock ends with this block and is not held while
                // the response is sent.
                if (i.id == 0x48 || i.id == 0x49) {
                    std::lock_guard<std::mutex> g(g_lock);
                    g_put_body.insert(g_put_body.end(), i.value.begin(), i.value.end());
                }
            }
            // Sent once per indication, even if it held no body bytes, since the server waits for
            // the user before the transfer goes on.
            user_request(0x14, session, 0x73);
            break;
        }
        case 0x3624:  // set path: a folder under /telecom exists
            if (under_telecom(name_of(items_of(p, 8)))) user_setpath_answer(p);
            break;
        case 0x360A:  // the peer disconnects
            // This response is 4 bytes long and ends right after byte 3, so it has no header
            // count.
            user_request(0x0B, session, 0, 4);
            break;
        default:  // get indications and the rest: not answered
            break;
    }
}

// Receives the message block in a2 and its key in a3. The handler owns the block: it works on a
// copy and frees the block at the end.
OocWord UserMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = CM_KMFMes_GetLength(payload);
    Bytes p(payload, payload + n);
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Recorded before the answer goes out, so a peer that already has the server's response
        // will find the indication here. The time is that of arrival, from which the scenario
        // measures the server's 250 ms wait.
        g_seen.push_back({key, p, os_hw_time_ms_get()});
    }
    user_answer(key, p);
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord UserConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kUserEvents[] = {{OOC_CONSTRUCT, UserConstruct}, {CL_MESSAGE_IN, UserMessageIn}, {0, nullptr}};
// The 2 counts the event rows without the closing zero row; a new handler needs both a row and a
// higher count.
const OocClass UserObj_Class = {&UserObj_Class, &ConnLayer_Class, kUserEvents, 2, sizeof(UserObj), "ObexTestUser"};

OocWord UserConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The parent is constructed first, so that the object is complete before it is registered and
    // can be sent messages.
    ooc_send_super(&UserObj_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, kUserObject, 0);
    return ooc_ptr(o);
}

// The word that has the user subscribe (once the link layer's event
// service is set up).
constexpr SimWord kUserSubscribe = 0x7A11;
bool g_subscribed = false;

// The loop is set up before the object is made, because the constructor registers with the
// communication manager. Readiness is reported after that, and then messages are taken.
void user_task() {
    CM_TaskLoop_Init(kUserLoop);
    g_user = static_cast<UserObj*>(ooc_new(&UserObj_Class, &g_user_mem, 0, 0));
    CM_ComMgr_SetReady(g_user);
    for (;;) {
        const SimWord w = os_msg_receive();
        // The subscribe word is picked out here and never reaches the framework's handler, which
        // gets all other words.
        if (w == kUserSubscribe) {
            CM_ComMgr_SetSubscriptions(g_user, kUserSubs);
            CM_ComMgr_UpdateSubscriptions();
            std::lock_guard<std::mutex> g(g_lock);
            // Set after the subscriptions are updated, as start() goes on to create and activate
            // the server once it reads true.
            g_subscribed = true;
            continue;
        }
        CM_TaskLoop_Handle(kUserLoop, w);
    }
}

// ---- The state control's place (task 15) ----
// The communication managers' answers to the start-up group requests.
void group_answer_task() {
    for (;;) {
        const SimWord w = os_msg_receive();
        // Small words are signals or timers, not message addresses, and must not be dereferenced.
        if (w < 0x10000) continue;
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        {
            std::lock_guard<std::mutex> g(g_lock);
            // The whole message is kept, header included, so offsets in group_request count from
            // the start of the message and not from its payload.
            g_group_answers.emplace_back(m, m + zn_size(m));
        }
        kmf_block_free(m);
    }
}

// A start-up group's create (0x80) or activate (0x82) request for one object
// of a task's communication manager, as the state control sends it.
bool group_request(std::uint16_t cm, std::uint8_t id, std::uint16_t member) {
    // The member number goes low byte first: 0x0126 would be sent as 0x26, 0x01.
    Bytes p = {0, id, 0, 1, static_cast<std::uint8_t>(member), static_cast<std::uint8_t>(member >> 8)};
    on_phone([&] {
        EXPECT_EQ(pe::send(pe::msg(0, ZN_DEV_OWN, ZN_DEV_OWN, ZN_RES_COMMGR, static_cast<std::uint8_t>(cm), 0, p)),
                  ZN_OK);
    });
    Bytes answer;
    const bool answered = kt::wait_until(
        [&] {
            std::lock_guard<std::mutex> g(g_lock);
            for (const Bytes& a : g_group_answers) {
                // The reply's id is the request's plus one, 0x81 for 0x80. Answers are never
                // removed, so a second call with the same id would be given the first call's
                // reply; start() uses each id once. The size test makes reading byte 10, the
                // result, valid.
                if (a.size() > 10 && pe::id(a) == id + 1) {
                    answer = a;
                    return true;
                }
            }
            return false;
        },
        30000);
    EXPECT_TRUE(answered) << "no answer to group request 0x" << std::hex << int(id);
    if (!answered) return false;
    EXPECT_EQ(answer[10], 0) << "group request 0x" << std::hex << int(id) << " failed";
    return answer[10] == 0;
}

// ---- Routes and tables ----

std::array<std::uint8_t, 1024> g_routes;

void routes_install() {
    // Numbers not listed below have no task. A new object in the tests needs an entry here, or
    // messages to it have nowhere to go. The array is static because its address is handed over,
    // not a copy.
    g_routes.fill(ZN_TASK_NONE);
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

}  // namespace

// ---- The user's record ----

std::vector<Seen> seen() {
    // Returns a copy, so callers can walk it without the lock while the user task keeps adding.
    std::lock_guard<std::mutex> g(g_lock);
    return g_seen;
}

// `after` is the record's size taken before the request was made. It keeps an older message with
// the same key from matching, as with the two SetPaths that both give 0x3624. Empty when the time
// runs out.
std::optional<Seen> wait_seen(std::uint16_t key, std::size_t after, std::uint32_t limit_ms) {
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

Bytes put_body() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_put_body;
}

void put_body_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_put_body.clear();
}

// Reads the header records behind a message head whose last byte is their count. A record has its
// id in byte 0, a big-endian length in bytes 4 and 5 and its value from byte 8. A record that runs
// past the end stops the walk, and those before it are still returned.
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
        // Values are padded to a multiple of 4: a length of 5 moves on by 8 + 8 = 16 bytes. The
        // last record may lack its padding, since the check above counts the bare length.
        at += 8 + ((n + 3) & ~std::size_t{3});
    }
    return out;
}

std::string name_of(const std::vector<Item>& items) {
    // Two passes, so that item 0x08 wins over 0x01 wherever it stands in the list.
    for (const Item& i : items) {
        if (i.id == 0x08) return ob::ascii(i.value);
    }
    for (const Item& i : items) {
        if (i.id == 0x01) return std::string(i.value.begin(), std::find(i.value.begin(), i.value.end(), 0));
    }
    return {};
}

// ---- The boot ----

void tables(kt::Tables& t, void (*body)()) {
    irlink::tables(t, body);
    t.phone_rows(kObexTask, OBEX_PEP_SEND_TIMER, OBEX_PEP_ALIVE_TIMER);
    t.phone_rows(kCoreLoTask, 80, 80);  // its framework timer
    t.task(kUserTask, "OBEX_TEST_USER", user_task, 50);
    t.task(CM_MTC_TASK, "GROUP_ANSWERS", group_answer_task, 50);
    // The tasks added above appear here as well, and the driver comes last, after the tasks its
    // messages go to.
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, irlink::kTerminalTask, irlink::kZnTask, KAVORPC_TASK,
                      pe::kTask, kObexTask, kCoreLoTask, kUserTask, CM_MTC_TASK, irda_scenario::kDriver});
}

bool start() {
    on_phone([] {
        irda_mm_register(irlink::harness_gateway);
        zn_init();
        routes_install();
        EXPECT_TRUE(os_msg_send_no_wait(kUserTask, kUserSubscribe));
    });
    const bool subscribed = kt::wait_until(
        [] {
            std::lock_guard<std::mutex> g(g_lock);
            return g_subscribed;
        },
        30000);
    EXPECT_TRUE(subscribed) << "the user did not subscribe";
    // Create has to succeed before activate is sent; the && stops at the first failure.
    return subscribed && group_request(kObexCm, 0x80, OBEX_OBJECT) && group_request(kObexCm, 0x82, OBEX_OBJECT);
}

namespace {

// A request to the info server's object from the user object (the info
// server is made on its first message); the answer's data: payload byte 2
// the status, 4 the item, 7 the length, the data from byte 8, up to a zero.
std::string info_item(std::uint16_t answer_key, const Bytes& request, std::uint8_t item) {
    // Taken before the send, so that a quick answer is not missed. The user object is named as
    // sender, which brings the reply to UserMessageIn, where it is recorded and left unanswered.
    const std::size_t before = seen().size();
    on_phone([&] {
        EXPECT_EQ(pe::send(pe::msg(0, ZN_DEV_OWN, ZN_DEV_OWN, 0x1B, kInfoObject, kUserObject, request)), ZN_OK);
    });
    const auto answer = wait_seen(answer_key, before);
    if (!answer) {
        ADD_FAILURE() << "the info server did not answer";
        return {};
    }
    const Bytes& p = answer->payload;
    if (p.size() < 8 || p[2] != 0 || p[4] != item) {
        ADD_FAILURE() << "the info server's answer has no item 0x" << std::hex << int(item);
        return {};
    }
    // The length byte is limited to what arrived: 30 in a payload of 20 bytes gives 12.
    const std::size_t n = std::min<std::size_t>(p[7], p.size() - 8);
    std::string s(p.begin() + 8, p.begin() + 8 + static_cast<std::ptrdiff_t>(n));
    return s.substr(0, s.find('\0'));
}

}  // namespace

// Request id 0x07 is answered under key 0x1B08, and id 0x00 of the serial request under 0x1B01.
std::string info_version_text() { return info_item(0x1B08, {0x61, 0x07, 0x00, 0x01}, 0x48); }

std::string info_serial_text() { return info_item(0x1B01, {0x62, 0x00, 0x41}, 0x41); }

bool start_infrared(irpeer::Station& peer) {
    // From the terminal's test object: a reply to the server's own object
    // would start an infrared client there.
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kTerminal, {0x51, IRDA_MC_START, IRDA_MM_MEDIA, 0})),
                  ZN_OK);
    });
    // The peer can discover the phone once the stack is open, so both the idle mode and the start
    // reply are awaited first.
    if (!kt::wait_until(
            [] { return phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE; },
            60000)) {
        ADD_FAILURE() << "the stack did not open";
        return false;
    }
    if (!pe::take(irlink::with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY), nullptr, 30000)) {
        ADD_FAILURE() << "no start reply";
        return false;
    }
    std::vector<irpeer::Found> found;
    // Discovery may miss, so it is tried up to three times and ends at the first round that finds
    // something.
    for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) found = peer.discover(6);
    if (found.size() != 1u) {
        ADD_FAILURE() << "the peer found " << found.size() << " phones";
        return false;
    }
    if (!peer.connect(found[0].address, 0x3E)) {
        ADD_FAILURE() << "no IrLAP connection";
        return false;
    }
    return true;
}

bool obex_link(irpeer::Station& peer) {
    const auto c = peer.ttp_connect_to(2, 0x12, 7);
    // The confirm shows that TinyTP is up, but OBEX bytes need the server's pipe too, hence the
    // wait for the slot below.
    if (!c || c->opcode != irpeer::LM_CONNECT_CONFIRM) {
        ADD_FAILURE() << "no TinyTP connection to LSAP 2";
        return false;
    }
    // The media module's end point is named; the server makes its pipe to
    // it and enables it.
    if (!irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_CONNECTED; })) {
        ADD_FAILURE() << "the server did not connect the pipe (slot state " << int(irlink::slot().state) << ")";
        return false;
    }
    return true;
}

// Gives a condition that holds while time is left, counted from this call, so make a new one for
// each request. The wall clock limit of 120 seconds ends the wait even if phone time stands still.
ob::Bound phone_bound(std::uint32_t phone_ms) {
    const std::uint32_t start = os_hw_time_ms_get();
    const auto wall = std::chrono::steady_clock::now();
    return [start, phone_ms, wall] {
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        return os_hw_time_ms_get() - start < phone_ms &&
               std::chrono::steady_clock::now() - wall < std::chrono::seconds(120);
    };
}

}  // namespace obexirda
