/*
 * Builds a two-task phone around the phonebook server and gives a test script blocking calls to
 * talk to it. Requests leave task Y through the send functions; answers and indications come back
 * through object hooks, which append them to one queue that next_to, next_key, drain and count
 * read. Hooks run while the script sits in a wait, because each wait is a loop that handles task
 * Y's messages until its condition holds or a shared timer runs out. Code for the server's task
 * travels as a function pointer in a message to a control object there.
 */
#include "pb_server_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "isbc.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "zn.h"

namespace pbt {

namespace {

using fwt::kCmX;
using fwt::kCmY;
using fwt::kTaskX;
using fwt::kTaskY;

// One timer serves every wait of the script. Deadline restarts it, so a wait must end before the
// next begins.
constexpr os_timer_id kClientTimer = 5;
constexpr std::uint16_t kControl = 0x21;  // in the server's task
constexpr std::uint8_t kControlResource = 0x67;
constexpr std::uint16_t kControlClient = 0x38;
// Milliseconds per tick in the waits: the default 2000 ticks are 10 seconds on the phone's clock.
constexpr std::uint32_t kTickMs = 5;

Options g_options;
void (*g_script)() = nullptr;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[8], rec_y[16];
const CM_StartEntry kStartX[] = {{PB_SERVER_OBJECT, 0, [](std::uint16_t o) { Phonebook_create(o); }},
                                 {0, 0, nullptr}};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStartX, nullptr, "CM_PB", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 16, 0, kCmY};

// The phonebook task's timer: the reservation timer's expiry becomes
// PB_RESERVE_TIMER_REQ, sent through the server's send-request event
// without a waiting context.
int PndTimer(std::uint16_t os_timer) {
    // 0 leaves the expiry to others; 1 says it was taken, even when no message could be built.
    if (os_timer != PB_RESERVE_TIMER) return 0;
    kmf_msg_node* node = kmf_msg_node_new(PB_RESERVE_TIMER_REQ);
    if (!node) return 1;
    std::uint8_t* m = nullptr;
    const int built = kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    if (built && m && pb_wiring_server())
        ooc_send(pb_wiring_server(), SBC_REQUEST_SEND, PB_RESOURCE, ooc_ptr(m), static_cast<OocWord>(-1));
    return 1;
}

const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, PndTimer, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

// control_mem belongs to task X. The others are made in task Y, where their hooks run, so the
// queues and the security values below are used from that one task and need no lock.
fwt::TestObj control_mem;
fwt::TestObj client_a, client_b, subscriber, security, sim, other, store, control_client;
// Messages kept in order of arrival until the script takes them.
std::deque<Got> g_got;
// A request waiting for its answer. The proxy is a duplicate owned by this entry and given back in
// store_release.
struct Held {
    void* proxy;
    std::uint8_t tid;
    std::uint8_t id;
};
std::deque<Held> g_held;
std::uint8_t g_security_setting = 1;
unsigned g_security_queries = 0;

void Routes() {
    // Static because zn_object_table_use gets a pointer to the data, which must outlive this call.
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        // Object numbers outside the ranges and single entries below have no task. An object with
        // a new number needs a route here, as kSecurity (0x47) does, lying outside 0x30 to 0x3F.
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        t[PB_SERVER_OBJECT] = kTaskX;
        for (int o = 0x30; o < 0x40; ++o) t[o] = kTaskY;
        t[kSecurity] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// A sender may be a proxy or a connection layer object itself; the number sits in a different type
// for each. No sender gives 0.
std::uint16_t SenderNumber(void* sender) {
    if (!sender) return 0;
    if (CL_IsProxy(sender)) return static_cast<CLProxy*>(sender)->object;
    return static_cast<ConnLayer*>(sender)->object;
}

void Keep(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    // The payload is copied before the message is freed, so a Got stays valid however long it is
    // kept.
    g_got.push_back(
        {self->cl.object, key, SenderNumber(sender), Bytes(p, p + kmf_payload_available(p)), os_hw_time_ms_get()});
    CM_KMFMes_Free(p);
}

void SecurityHook(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    // Only a status query with at least two bytes is answered here, and it does not reach the
    // script's queue. Other messages are kept like a client's.
    if ((key & 0xFF) == PB_SECURITY_QUERY && kmf_payload_available(p) >= 2) {
        ++g_security_queries;
        std::uint8_t* a = CM_KMFMes_Alloc(5);
        // Byte 0 repeats the query's transaction, so it has to be read before the query is freed.
        const std::uint8_t answer[5] = {p[0], 0x12, 0, 0, g_security_setting};
        std::memcpy(a, answer, sizeof answer);
        CM_KMFMes_Free(p);
        ConnLayer_SendWithResource(sender, self, PB_SECURITY_RESOURCE, a);
        return;
    }
    Keep(self, sender, p, key);
}

void StoreHook(fwt::TestObj*, void* sender, std::uint8_t* p, std::uint16_t) {
    // The answer is sent long after this hook has returned, so the sender is duplicated to keep a
    // way back to it. Transaction and id are saved because the request is freed at once.
    g_held.push_back({ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)), p[0], p[1]});
    CM_KMFMes_Free(p);
}

// In the server's task: payload {0, 1, std::function pointer}; {0, 3, ...}
// (queued by the server's task itself) runs it without an answer.
void ControlHook(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::function<void()>* fn = nullptr;
    // The pointer starts at offset 2, which need not be aligned for it, hence memcpy. A payload
    // too short for a pointer leaves fn null and runs nothing.
    if (kmf_payload_available(p) >= 2 + sizeof fn) std::memcpy(&fn, p + 2, sizeof fn);
    // Read before the message is freed.
    const bool quiet = p[1] == 3;
    CM_KMFMes_Free(p);
    // Runs before the answer goes out, so an in_server caller that gets the answer knows the
    // function has finished.
    if (fn) (*fn)();
    if (quiet) return;
    std::uint8_t* a = CM_KMFMes_Alloc(2);
    a[0] = 0;
    a[1] = 2;
    ConnLayer_SendWithResource(sender, self, kControlResource, a);
}

void TaskX() {
    // The routes are installed before the name service starts and before any object is made.
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    fwt::TestObj* c = fwt::make_obj(&control_mem, kControl, kControlResource, nullptr);
    c->hook = ControlHook;
    CM_ComMgr_SetReady(c);
    // Comes before creation so that the server finds the test's memory tables registered.
    if (g_options.prepare) g_options.prepare();
    if (g_options.start) {
        create_server();
        start_server();
    }
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

const std::uint16_t kIndications[] = {0xFFFF,
                                      Key(PB_CALL_LOG_CHANGED_IND),
                                      Key(PB_RECORD_CHANGED_IND),
                                      Key(PB_MEMORY_RELEASED_IND),
                                      Key(PB_READY_IND),
                                      Key(PB_ORDER_CHANGED_IND),
                                      Key(PB_SIM_LOADED_IND),
                                      0};
const std::uint16_t* const kSubscriberLists[] = {kIndications, nullptr};

fwt::TestObj* ObjectOf(std::uint16_t number) {
    fwt::TestObj* all[] = {&client_a, &client_b, &subscriber, &security, &sim, &other, &store, &control_client};
    for (fwt::TestObj* o : all)
        if (o->cl.object == number) return o;
    // An unknown number fails the test but still gives callers an object they can dereference.
    ADD_FAILURE() << "no test object 0x" << std::hex << number;
    return &client_a;
}

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    const struct {
        fwt::TestObj* mem;
        std::uint16_t number;
        std::uint8_t resource;
        void (*hook)(fwt::TestObj*, void*, std::uint8_t*, std::uint16_t);
    } made[] = {{&client_a, kClientA, 0, Keep},
                {&client_b, kClientB, 0, Keep},
                {&subscriber, kSubscriber, 0, Keep},
                {&security, kSecurity, PB_SECURITY_RESOURCE, SecurityHook},
                {&sim, kSim, PB_SIM_RESOURCE, Keep},
                {&other, kOther, kOtherResource, Keep},
                {&store, kStore, kStoreResource, StoreHook},
                {&control_client, kControlClient, 0, Keep}};
    for (const auto& m : made) {
        // Leaves resource 9 free for a SIM server that the peers callback makes.
        if (m.mem == &sim && !g_options.sim_object) continue;
        fwt::TestObj* o = fwt::make_obj(m.mem, m.number, m.resource, nullptr);
        o->hook = m.hook;
        CM_ComMgr_SetReady(o);
    }
    CM_ComMgr_SetSubscriptions(&subscriber, kSubscriberLists);
    // Every object is ready by now, so peers may already send to them, and the script starts with
    // its own peers in place.
    if (g_options.peers) g_options.peers();
    g_script();
    kt::finish();
    // The task goes on serving its objects after the script has returned.
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

// One turn of the script's loop; false when the wait's deadline passed.
bool Turn(std::uint32_t deadline) {
    const SimWord w = os_msg_receive();
    // An expiry may come before the deadline, from an earlier wait or from a period that was cut
    // to 16 bits, so the clock decides and not the message.
    if (w == OS_TIMER_MSG_BASE + kClientTimer) {
        const std::uint32_t now = os_hw_time_ms_get();
        // The signed difference stays right when the millisecond clock wraps: deadline 5 and now
        // 0xFFFFFFFB leave 10 ms.
        if (static_cast<std::int32_t>(deadline - now) <= 0) return false;
        // Rounded up so that the timer does not fire just short of the deadline: 12 ms left gives
        // (12 + 4) / 5 = 3 ticks.
        os_timer_start(kClientTimer, static_cast<std::uint16_t>((deadline - now + kTickMs - 1) / kTickMs));
        return true;
    }
    CM_TaskLoop_Handle(kLoopY, w);
    return true;
}

std::uint32_t Deadline(std::uint32_t ticks) {
    // The timer takes 16 bits, the deadline does not. For 70000 ticks the timer runs 65535, and
    // Turn starts it again for the remaining 4465 or so.
    os_timer_start(kClientTimer, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
    return os_hw_time_ms_get() + ticks * kTickMs;
}

}  // namespace

std::uint8_t Got::status() const {
    if (bytes.size() < 2) return 0;
    // The parser works on a message block, so the kept bytes are copied into one for the length of
    // this call.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    kmf_msg_node* tree = nullptr;
    const int ok = kmf_msg_parse(m, &tree);
    const std::uint8_t s = ok ? pb_answer_status_get(tree) : 0;
    kmf_msg_node_free(tree);
    CM_KMFMes_Free(m);
    return s;
}

namespace {
// The globals are set here, before the tasks that read them are started.
void MakeTables(kt::Tables& t, void (*script)(), const Options& options) {
    g_options = options;
    g_script = script;
    g_security_setting = options.security_setting;
    t.task(kTaskX, "PB_TASK_X", TaskX, 5, 32, 4);
    t.task(kTaskY, "PB_TASK_Y", TaskY, 10, 32, 4);
    t.timer(PB_RESERVE_TIMER, "PND_MEM_RELEASE_TIMER", kTaskX);
    t.timer(kClientTimer, "PB_T_CLIENT", kTaskY);
    // Task X goes first because it installs the routes that task Y's objects depend on.
    kt::resume_order({kTaskX, kTaskY});
}
}  // namespace

int run(void (*script)(), const Options& options) {
    kt::Tables t;
    MakeTables(t, script, options);
    return kt::run_phone(t, options.timeout_ms);
}

void boot(void (*script)(), const Options& options) {
    // Static because the phone keeps running on its tables after boot returns.
    static kt::Tables t;
    MakeTables(t, script, options);
    kt::boot(t);
}

void send(std::uint16_t from, const Bytes& payload, std::uint8_t key_resource) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    const zn_address to = zn_name_query(PB_RESOURCE);
    EXPECT_NE(to, 0) << "no server on resource 3";
    // key_resource changes the header only; the address stays the server's. With 8, the server
    // gets the message under a key of 0x08xx.
    CM_ComMgr_SendToAddress(to, ObjectOf(from), key_resource ? key_resource : PB_RESOURCE, m);
}

void self_request(const Bytes& payload) {
    // The sender is the server object, so the send is done in its own task. Capturing by reference
    // works because in_server waits for the lambda to finish.
    in_server([&payload] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        std::memcpy(m, payload.data(), payload.size());
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_wiring_server(), m);
    });
}

void send(std::uint16_t from, kmf_msg_node* node) {
    std::uint8_t* m = nullptr;
    ASSERT_TRUE(kmf_msg_build(node, &m));
    kmf_msg_node_free(node);
    // Copied out so that the other overload can do the sending with a block of its own.
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    send(from, b);
}

void indicate(std::uint16_t from, const Bytes& payload, std::uint8_t resource) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    if (resource) CM_ComMgr_SendIndWithResource(ObjectOf(from), resource, m);
    else CM_ComMgr_SendInd(ObjectOf(from), m);
}

Got next_to(std::uint16_t to, std::uint32_t ticks) {
    const std::uint32_t deadline = Deadline(ticks);
    for (;;) {
        // Kept messages are searched before the loop turns, so one that came during an earlier
        // wait is returned at once, oldest first.
        for (auto it = g_got.begin(); it != g_got.end(); ++it) {
            if (it->to != to) continue;
            Got g = std::move(*it);
            g_got.erase(it);
            return g;
        }
        if (!Turn(deadline)) {
            ADD_FAILURE() << "nothing reached object 0x" << std::hex << to << " in " << std::dec << ticks << " ticks";
            return {};
        }
    }
}

Got next_key(std::uint16_t to, std::uint16_t key, std::uint32_t ticks) {
    const std::uint32_t deadline = Deadline(ticks);
    for (;;) {
        for (auto it = g_got.begin(); it != g_got.end();) {
            if (it->to != to) {
                ++it;
                continue;
            }
            if (it->key == key) {
                Got g = std::move(*it);
                g_got.erase(it);
                return g;
            }
            // Messages passed over on the way are lost for later calls. To check an earlier
            // message with another key, take it or count it first.
            it = g_got.erase(it);
        }
        if (!Turn(deadline)) {
            ADD_FAILURE() << "no 0x" << std::hex << key << " reached object 0x" << to << " in " << std::dec << ticks
                          << " ticks";
            return {};
        }
    }
}

void wait_ticks(std::uint32_t ticks) {
    const std::uint32_t deadline = Deadline(ticks);
    // Arriving messages do not end this loop; only the deadline does.
    while (Turn(deadline)) {
    }
}

std::vector<Got> drain(std::uint16_t to) {
    std::vector<Got> out;
    // Looks at what is already kept and handles no messages, so one still queued for the task is
    // missed. Use wait_ticks first to let it in.
    for (auto it = g_got.begin(); it != g_got.end();) {
        if (it->to == to) {
            out.push_back(std::move(*it));
            it = g_got.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

unsigned count(std::uint16_t to, std::uint16_t key) {
    unsigned n = 0;
    // Like drain, this sees only what the hooks have already stored.
    for (const Got& g : g_got) n += g.to == to && g.key == key ? 1 : 0;
    return n;
}

void in_server(const std::function<void()>& fn) {
    // Only the address of the caller's function travels, so the function must live until the
    // answer comes, which the wait below is for.
    const std::function<void()>* p = &fn;
    std::uint8_t* m = CM_KMFMes_Alloc(2 + sizeof p);
    m[0] = 0;
    m[1] = 1;
    std::memcpy(m + 2, &p, sizeof p);
    CM_ComMgr_SendToAddress(zn_address_make(0, kControl), &control_client, kControlResource, m);
    // Up to 100 seconds. Task Y's hooks keep working meanwhile, so the server can get security
    // answers while the function runs. Messages to other objects stay in the queue.
    const Got g = next_to(kControlClient, 20000);
    // The expected key is 0x6702, the control resource with answer id 2.
    EXPECT_EQ(g.key, kControlResource << 8 | 2) << "the server's task did not run the function";
}

void in_server_queued(const std::function<void()>* fn) {
    std::uint8_t* m = CM_KMFMes_Alloc(2 + sizeof fn);
    m[0] = 0;
    m[1] = 3;
    std::memcpy(m + 2, &fn, sizeof fn);
    // Sent from the control object to itself, so it lines up behind the messages already in the
    // server's task queue.
    CM_ComMgr_SendToAddress(zn_address_make(0, kControl), &control_mem, kControlResource, m);
}

void create_server() {
    void* s = Phonebook_create(PB_SERVER_OBJECT);
    ASSERT_NE(s, nullptr);
    CM_ComMgr_SetReady(s);
}

// Needs create_server to have run, since it sends to the server object that the wiring holds.
void start_server() { ooc_send0(pb_wiring_server(), CL_START); }

unsigned store_held() { return static_cast<unsigned>(g_held.size()); }

bool store_release() {
    if (g_held.empty()) return false;
    // Copied because pop_front destroys the entry.
    const Held h = g_held.front();
    g_held.pop_front();
    std::uint8_t* a = CM_KMFMes_Alloc(2);
    a[0] = h.tid;
    // The answer's id is the request's plus one: a held 0x10 is answered with 0x11.
    a[1] = static_cast<std::uint8_t>(h.id + 1);
    ConnLayer_SendWithResource(h.proxy, &store, kStoreResource, a);
    // Gives back the duplicate made in StoreHook, after its last use.
    ooc_send0(h.proxy, CL_RELEASE);
    return true;
}

bool store_wait(unsigned n, std::uint32_t ticks) {
    const std::uint32_t deadline = Deadline(ticks);
    // Satisfied by n or more, and at once when they are already held.
    while (g_held.size() < n) {
        if (!Turn(deadline)) {
            ADD_FAILURE() << "the store holds " << g_held.size() << " requests, not " << n;
            return false;
        }
    }
    return true;
}

// Takes effect from the next query; answers already sent keep the old value.
void security_setting(std::uint8_t value) { g_security_setting = value; }
unsigned security_queries() { return g_security_queries; }

std::uint32_t now_ms() { return os_hw_time_ms_get(); }
std::uint32_t live_blocks() { return kt::live_blocks(); }

// ---- Builders ----

namespace {
Bytes Build(kmf_msg_node* node) {
    std::uint8_t* m = nullptr;
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. A failed build gives
    // empty bytes. The node is consumed either way.
    EXPECT_TRUE(kmf_msg_build(node, &m));
    kmf_msg_node_free(node);
    if (!m) return {};
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

kmf_msg_node* Node(std::uint8_t tid, std::uint8_t id) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    node->header[PB_HDR_TRANSACTION] = tid;
    return node;
}

Bytes Memory(std::uint8_t tid, std::uint8_t id, std::uint8_t memory, bool keyed, std::uint16_t key,
             std::uint8_t quiet) {
    kmf_msg_node* node = Node(tid, id);
    node->header[PB_HDR_MEMORY] = memory;
    // A reservation key of 0 is still sent when keyed is true; without keyed the sub-block is
    // absent, which is a different request.
    if (keyed) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_RESERVATION_KEY);
        pb_put16(kmf_sb_bytes(sb) + PB_RKEY_KEY, key);
        kmf_sb_bytes(sb)[PB_RKEY_QUIET] = quiet;
        kmf_sb_append(node, sb);
    }
    return Build(node);
}
}  // namespace

Bytes reserve(std::uint8_t tid, std::uint8_t memory) {
    return Memory(tid, PB_MEMORY_RESERVE_REQ, memory, false, 0, 0);
}
Bytes reserve_keyed(std::uint8_t tid, std::uint8_t memory, std::uint16_t key, std::uint8_t quiet) {
    return Memory(tid, PB_MEMORY_RESERVE_REQ, memory, true, key, quiet);
}
Bytes release(std::uint8_t tid, std::uint8_t memory) {
    return Memory(tid, PB_MEMORY_RELEASE_REQ, memory, false, 0, 0);
}
Bytes release_keyed(std::uint8_t tid, std::uint8_t memory, std::uint16_t key) {
    return Memory(tid, PB_MEMORY_RELEASE_REQ, memory, true, key, 0);
}

Bytes recovery_set(std::uint8_t tid, std::uint8_t operation,
                   const std::vector<std::pair<std::uint8_t, std::uint16_t>>& refs) {
    kmf_msg_node* node = Node(tid, PB_RECOVERY_STATE_SET_REQ);
    node->header[PB_HDR_RECOVERY_OP] = operation;
    // One sub-block per reference, in the order given. An empty list sends the operation alone.
    for (const auto& [memory, location] : refs) {
        kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF);
        kmf_sb_bytes(sb)[PB_REF_MEMORY] = memory;
        pb_put16(kmf_sb_bytes(sb) + PB_REF_LOCATION, location);
        kmf_sb_append(node, sb);
    }
    return Build(node);
}

Bytes recover_memory(std::uint8_t memory) {
    // Transaction 0, as this is one of the server's internal requests, meant for self_request.
    kmf_msg_node* node = Node(0, PB_RECOVER_MEMORY_REQ);
    node->header[PB_HDR_MEMORY] = memory;
    return Build(node);
}

}  // namespace pbt
