// The started phone OS around the OBEX server and its test task.
#include "obex_harness.h"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_pipe.h"
#include "cm_statemachine.h"
#include "cm_taskloop.h"
#include "kmf_msg.h"
#include "obex_server.h"
#include "os_hw.h"
#include "os_mem.h"
#include "SimTrace.h"
#include "zn.h"

namespace obh {

namespace {

// Runs a scenario body on a test task of the booted phone and lets two objects on that task play
// the pipe peer and the local user. What reaches either object goes through MessageIn, which
// copies it into that object's list and answers pipe requests; take searches the lists and pumps
// the task between searches. Work for OBEX_TASK travels through in_obex, which queues a block and
// pumps until ObexEvent has marked it done. The message lists and the recorded events share
// g_lock. The body must call start before it uses the server or its sessions.
void (*g_body)() = nullptr;

// ---- The test task's communication manager ----
constexpr CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrDyn g_dyn{};
CM_ComMgrRecord g_records[4]{};
const CM_ComMgrInstance g_instance{&g_dyn, g_records, kNoStart, nullptr, "CM_OBEX_TEST", 4, 0, kTestCm};
const CM_TaskLoopConfig g_loop{&g_instance, nullptr, 0, nullptr, nullptr, nullptr};

// ---- The records ----
std::mutex g_lock;
std::vector<Received> g_peer, g_user;
std::uint8_t g_pipe_handle = 0xFF;
std::uint16_t g_frame_size = 0;

void PeerStatus(std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7, std::uint8_t byte8);

// Returns a reference into shared data, so the caller must hold g_lock for as long as it uses the
// list.
std::vector<Received>& list(Who who) { return who == Who::Peer ? g_peer : g_user; }

// ---- The test objects ----
struct TestObj {
    // The parent part stays first: ooc_send_super hands the same object pointer to the ConnLayer
    // class, which knows nothing of the member behind it.
    ConnLayer cl;
    Who who;
};
TestObj g_peer_obj{}, g_user_obj{};

// The pipe controller's requests to an end point, answered as an end point
// that accepts (the answer reuses the block).
bool AnswerPipeRequest(std::uint8_t* payload) {
    std::uint8_t cc = 0xFF;
    // Byte 1 is the message id, and each request handled here is answered with its id plus one, so
    // 0x40 gets cm_pipe_resp_41.
    switch (payload[1]) {
        case 0x40:
            g_pipe_handle = payload[2];
            cc = cm_pipe_resp_41(payload, 0);
            break;
        case 0x42: cc = cm_pipe_resp_43(payload, 0); break;
        case 0x44: cc = cm_pipe_resp_45(payload, 0); break;
        case 0x46: cc = cm_pipe_resp_47(payload, 0); break;
        case 0x4C: cc = cm_pipe_resp_4d(payload, 0); break;
        // False leaves the block with the caller, who must free it. True means it is gone, either
        // used for the answer or freed.
        default: return false;
    }
    (void)cc;  // on failure the block has been freed
    return true;
}

// a2 carries the payload, with the link header KMF_HEADER_SIZE bytes before it, and a3 the key.
// The handler owns the block, so each path must either give it to AnswerPipeRequest or free it
// once.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<TestObj*>(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The copy has to come before any answer, because the answer is built in this same block.
        list(self->who).push_back({Bytes(h, h + KMF_HEADER_SIZE + n), os_hw_time_ms_get(),
                                   static_cast<std::uint16_t>(a3)});
    }
    if (self->who == Who::Peer && zn_resource(h) == CM_PIPE_RESOURCE && n >= 4 && AnswerPipeRequest(payload)) {
        return 0;
    }
    // A frame size query is answered as the media module answers it.
    if (self->who == Who::Peer && zn_resource(h) == CM_PIPE_RESOURCE && n >= 5 && payload[1] == 0x60 &&
        payload[3] == 5 && payload[4] == 1 && g_frame_size != 0) {
        // A size of 1000 is 0x03E8 and goes out as 0x03 and 0xE8. PeerStatus allocates a message
        // of its own, so the query still has to be freed below.
        PeerStatus(payload[2], 1, static_cast<std::uint8_t>(g_frame_size >> 8), static_cast<std::uint8_t>(g_frame_size));
    }
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass TestObj_Class = {&TestObj_Class, &ConnLayer_Class, kEvents, 2, sizeof(TestObj), "ObexTestObj"};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestObj_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

// The user hears every indication of resource 0x36.
std::array<std::uint16_t, 258> g_user_keys = [] {
    std::array<std::uint16_t, 258> k{};
    k[0] = 0xFFFF;
    // Ids start at index 1, behind the leading 0xFFFF: id 0x0B gives 0x360B at index 12.
    for (unsigned i = 0; i < 256; ++i) k[1 + i] = static_cast<std::uint16_t>(0x3600 + i);
    // The last entry stays 0 (no key 0x3600 is sent: entry 1 is harmless).
    k[257] = 0;
    return k;
}();
const std::uint16_t* const g_user_subscriptions[] = {g_user_keys.data(), nullptr};

void ObjectsMake() {
    g_peer_obj.who = Who::Peer;
    g_user_obj.who = Who::User;
    ooc_new(&TestObj_Class, &g_peer_obj, kPeerObject, 0);
    // Set again after ooc_new, so the tag holds even if construction clears the object. Peer is
    // the zero value, so a cleared user object would file its messages in the peer's list.
    g_peer_obj.who = Who::Peer;
    ooc_new(&TestObj_Class, &g_user_obj, kUserObject, 0);
    g_user_obj.who = Who::User;
    CM_ComMgr_SetReady(&g_peer_obj);
    CM_ComMgr_SetReady(&g_user_obj);
    CM_ComMgr_SetSubscriptions(&g_user_obj, g_user_subscriptions);
    CM_ComMgr_UpdateSubscriptions();
}

void RoutesUse() {
    static std::array<std::uint8_t, 0x400> table;
    zn_object_table_use(nullptr, 0);
    for (std::uint16_t o = 0; o < table.size(); ++o) table[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    // These entries must follow the loop, which writes the whole table. The object number is the
    // index, so object 0x60 finds its task in table[0x60].
    table[kTestCm] = kTestTask;
    table[kPeerObject] = kTestTask;
    table[kUserObject] = kTestTask;
    table[OBEX_OBJECT] = kObexTask;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// ---- The test task's message handling ----
constexpr SimWord kWake = 1;

void Handle(SimWord w) {
    // Values this small are not block addresses. The tick arrives as 192 + 2 = 194 and the wake-up
    // as 1, and both have served their purpose once os_msg_receive returns.
    if (w < 0x10000) return;  // the tick, a timer word or the wake-up
    CM_TaskLoop_Handle(g_loop, w);
}

// One message handled, waiting at most a tick of the phone's clock (for as
// long as it is held, until a message comes).
void PumpOnce() {
    // Without the timer a quiet queue would block os_msg_receive for good, and the time limits in
    // take and in_obex would not be looked at again.
    os_timer_start(kTick, 1);
    Handle(os_msg_receive());
}

// ---- Work in OBEX_TASK ----
struct Call {
    // Must stay the first member, since ObexEvent casts the event pointer back to the whole Call.
    CM_SimpleEvent event;
    const std::function<void()>* work;
    volatile bool done;
};
std::mutex g_call_lock;

int ObexEvent(CM_SimpleEvent* e) {
    if (CM_SimpleEvent_Id(e) != 0x1F00) return 0;
    auto* call = reinterpret_cast<Call*>(e);
    (*call->work)();
    {
        // Set after the work and before the wake-up, so the waiting task finds it when it wakes.
        // Once the lock is released in_obex may free the block, so call must not be used after
        // this.
        std::lock_guard<std::mutex> g(g_call_lock);
        call->done = true;
    }
    (void)os_msg_send_no_wait(kTestTask, kWake);
    return 1;  // the block stays with the caller
}

// The task loop comes up before the objects that register with it, and the hook is set before the
// body can call in_obex. A null body goes straight to finish.
void TestTask() {
    CM_TaskLoop_Init(g_loop);
    zn_init();
    RoutesUse();
    obex_task_event_hook = ObexEvent;
    ObjectsMake();
    if (g_body) g_body();
    kt::finish();
    for (;;) Handle(os_msg_receive());
}

}  // namespace

void tables(kt::Tables& t, void (*body)()) {
    g_body = body;
    t.phone_rows(kZnTask, 56, 65);
    t.phone_rows(kObexTask, 81, 85);
    t.task(kTestTask, "OBEX_TEST", TestTask, 60, 40, 8);
    t.timer(kTick, "OBEX_TEST_TICK", kTestTask);
    kt::resume_order({kTestTask, kZnTask, kObexTask});
}

int run(void (*body)(), std::uint32_t timeout_ms) {
    kt::Tables t;
    tables(t, body);
    return kt::run_phone(t, timeout_ms);
}

void start() {
    in_obex([] {
        obex_server_create(OBEX_OBJECT);
        if (ObxSvrMHr* h = obex_mhr()) CM_ComMgr_SetReady(h);
    });
    // The subscriptions are updated after the message above.
    in_obex([] {});
}

std::vector<Received> received(Who who) {
    std::lock_guard<std::mutex> g(g_lock);
    return list(who);
}

// Drops what has been recorded so far. Messages still in the queue are recorded afterwards, so
// call settle first if those should go as well.
void clear(Who who) {
    std::lock_guard<std::mutex> g(g_lock);
    list(who).clear();
}

// The list is searched before the time is checked, so a record that is already there is returned
// even with a limit of 0. Records that do not match stay in their order.
std::optional<Received> take(Who who, const std::function<bool(const Received&)>& match, std::uint32_t limit_ms) {
    const std::int64_t until = kt::now_us() + std::int64_t{limit_ms} * 1000;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            auto& l = list(who);
            for (auto it = l.begin(); it != l.end(); ++it) {
                // The predicate runs under g_lock, a mutex that cannot be taken twice, so it must
                // not call received, clear, take or events.
                if (match(*it)) {
                    Received r = std::move(*it);
                    l.erase(it);
                    return r;
                }
            }
        }
        if (kt::now_us() > until) return std::nullopt;
        // The lock has been released by now, as it must be: MessageIn takes it while the pump
        // runs.
        PumpOnce();
    }
}

std::function<bool(const Received&)> key_is(std::uint16_t key) {
    return [key](const Received& r) { return r.key == key; };
}

void idle_ticks(std::uint16_t ticks) {
    // PumpOnce returns early when a message comes, so the clock is read instead of counting calls.
    // With 5 ms to a tick, 3 ticks end at 15 ms, and the unsigned difference stays right when the
    // counter wraps.
    const std::uint32_t from = os_hw_time_ms_get();
    while (os_hw_time_ms_get() - from < std::uint32_t{ticks} * 5u) PumpOnce();
}

void settle() {
    // The empty work queues behind what OBEX_TASK already holds. The second trip covers messages
    // that were queued while the first was under way.
    in_obex([] {});
    in_obex([] {});
}

// To be called on the test task and not from inside f: a nested call would wait for OBEX_TASK,
// which is still busy with the outer one.
void in_obex(const std::function<void()>& f) {
    auto* call = static_cast<Call*>(os_block_alloc(sizeof(Call)));
    ASSERT_NE(call, nullptr);
    std::memset(static_cast<void*>(call), 0, sizeof(Call));
    call->event.kind = CM_SIMPLE_EVENT_KIND;
    call->event.word = 0x1F00;
    call->work = &f;
    call->done = false;
    ASSERT_TRUE(os_msg_send_no_wait(kObexTask, reinterpret_cast<SimWord>(call)));
    const std::int64_t until = kt::now_us() + 60'000'000;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(g_call_lock);
            if (call->done) break;
        }
        if (kt::now_us() > until) {
            ADD_FAILURE() << "OBEX_TASK did not run the work in time";
            return;  // the block is left to the task
        }
        PumpOnce();
    }
    os_block_dealloc(call);
}

void timer_post(os_timer_id id) {
    EXPECT_TRUE(os_msg_send_no_wait(kObexTask, OS_TIMER_MSG_BASE + id));
    in_obex([] {});
}

std::uint32_t timer_left(os_timer_id id) {
    return obex_read<std::uint32_t>([id] { return static_cast<std::uint32_t>(os_timer_read(id)); });
}

// ---- The recorders ----
namespace {

std::vector<Event> g_events;
// Indexed directly by the session id, a byte. The storage is static because a session keeps the
// pointer after record_active has returned.
OocStateMachine g_active_rec[256];

// The owner word of a recorder: the session id, bit 8 for a pipe end point.
template <std::uint16_t E>
OocWord Record(void* owner, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The owner is a number in pointer form and is not dereferenced: 0x103 means session 3, pipe
    // end point.
    const auto tag = reinterpret_cast<std::uintptr_t>(owner);
    std::lock_guard<std::mutex> g(g_lock);
    g_events.push_back({static_cast<std::uint8_t>(tag), (tag & 0x100) != 0, E, static_cast<std::uint64_t>(a1)});
    return 0;
}

constexpr std::uint16_t kFirstEvent = 0xC018, kLastEvent = 0xC05C;
template <std::size_t... I>
constexpr std::array<OocTransition, sizeof...(I) + 1> RecordList(std::index_sequence<I...>) {
    // Each event gets its own instance of Record, because the handler takes the event number from
    // its template argument. The range gives 0x45 = 69 entries, and a zero entry ends the list.
    return {{{static_cast<std::uint16_t>(kFirstEvent + I), 0, Record<static_cast<std::uint16_t>(kFirstEvent + I)>}...,
             {0, 0, nullptr}}};
}
constexpr auto kRecordEvents = RecordList(std::make_index_sequence<kLastEvent - kFirstEvent + 1>());
constexpr OocTransition kRecordState[] = {{0, 0, nullptr}};
const OocTransition* const kRecordStates[] = {kRecordEvents.data(), kRecordState, nullptr};
const char* const kRecordNames[] = {"ObexTestRecorder", "Any"};
const OocStateTable kRecordTable = {kRecordStates, kRecordNames};

ObexSession* SessionWithId(std::uint8_t id) {
    ObxSvrMHr* h = obex_mhr();
    for (ObexSession* s = h ? h->sessions : nullptr; s != nullptr; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

}  // namespace

void record_active(std::uint8_t session_id) {
    ObexSession* s = SessionWithId(session_id);
    ASSERT_NE(s, nullptr) << "no session " << int(session_id);
    OocStateMachine_New(&g_active_rec[session_id], reinterpret_cast<void*>(std::uintptr_t{session_id}), &kRecordTable);
    // The session is pointed at a recorder kept outside it, whereas record_pep initialises over
    // the end point's machine, which is part of the instance.
    s->instance->kmf.active = &g_active_rec[session_id];
}

void record_pep(std::uint8_t session_id) {
    ObexSession* s = SessionWithId(session_id);
    ASSERT_NE(s, nullptr) << "no session " << int(session_id);
    OocStateMachine_New(&s->instance->pep.machine, reinterpret_cast<void*>(std::uintptr_t{session_id} | 0x100),
                        &kRecordTable);
}

std::vector<Event> events() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_events;
}

void events_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.clear();
}

// ---- The peer ----
namespace {

// A name-service request from the peer object: {tid, id, two bytes 0, the
// name (4), then `rest`}; its result byte.
bool NameRequest(std::uint8_t id, std::uint32_t name, const Bytes& rest) {
    static std::uint8_t tid = 0x40;
    // A new transaction id for each request lets the predicate below pass over a late answer to an
    // earlier one.
    ++tid;
    const std::uint32_t body = 6 + static_cast<std::uint32_t>(rest.size());
    std::uint8_t* m = kmf_message_new(static_cast<std::uint32_t>(KMF_HEADER_SIZE + 2 + body), true, ZN_RES_NAME);
    if (m == nullptr) return false;
    zn_tid_set(m, tid);
    zn_msg_id_set(m, id);
    zn_receiver_set(m, zn_address_make(ZN_DEV_OWN, 0));
    zn_sender_set(m, zn_address_make(ZN_DEV_OWN, kPeerObject));
    std::uint8_t* b = zn_body(m);
    b[2] = static_cast<std::uint8_t>(name >> 24);
    b[3] = static_cast<std::uint8_t>(name >> 16);
    b[4] = static_cast<std::uint8_t>(name >> 8);
    b[5] = static_cast<std::uint8_t>(name);
    if (!rest.empty()) std::memcpy(b + 6, rest.data(), rest.size());
    // A message that was not taken still belongs to this function and is freed here. After ZN_OK
    // it must not be touched.
    if (zn_send(m) != ZN_OK) {
        kmf_block_free(m);
        ADD_FAILURE() << "the name service request was not taken";
        return false;
    }
    const std::uint8_t want = static_cast<std::uint8_t>(id + 1);
    const auto r = take(Who::Peer, [want](const Received& x) {
        return resource(x.bytes) == ZN_RES_NAME && obh::id(x.bytes) == want && pb(x.bytes, 0) == tid;
    });
    if (!r) {
        ADD_FAILURE() << "no answer of the name service";
        return false;
    }
    return pb(r->bytes, 2) == 0;
}

}  // namespace

bool peer_name_add(std::uint32_t name) {
    // The object number is split over two bytes, bits 8 and 9 beside the device and the low eight
    // after it; for 0x60 the upper bits are 0.
    return NameRequest(0x05, name, {static_cast<std::uint8_t>(ZN_DEV_OWN | (kPeerObject >> 8 & 3)),
                                    static_cast<std::uint8_t>(kPeerObject), 0});
}

bool peer_name_remove(std::uint32_t name) { return NameRequest(0x07, name, {}); }

std::uint8_t peer_pipe_handle() { return g_pipe_handle; }

void peer_frame_size_answer(std::uint16_t size) { g_frame_size = size; }

void peer_data(std::uint8_t handle, const Bytes& data) {
    std::uint8_t* h = cm_pipe_msg_alloc(KMF_HEADER_SIZE + 3 + static_cast<std::uint32_t>(data.size()), kPeerObject);
    ASSERT_NE(h, nullptr);
    if (!data.empty()) std::memcpy(h + KMF_HEADER_SIZE + 3, data.data(), data.size());
    EXPECT_EQ(cm_pipe_pep_msg_20(kPeerObject, 0, handle, h + KMF_HEADER_SIZE), ZN_OK);
}

namespace {
void PeerStatus(std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7, std::uint8_t byte8) {
    std::uint8_t* h = cm_pipe_msg_alloc(KMF_HEADER_SIZE + 9, kPeerObject);
    ASSERT_NE(h, nullptr);
    std::uint8_t* p = h + KMF_HEADER_SIZE;
    p[3] = 5;
    p[4] = byte4;
    p[7] = byte7;
    p[8] = byte8;
    EXPECT_EQ(cm_pipe_msg_header_build(kPeerObject, 0, handle, p), ZN_OK);
}
}  // namespace

void peer_frame_size(std::uint8_t handle, std::uint16_t size) {
    PeerStatus(handle, 1, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size));
}

void peer_flow(std::uint8_t handle, std::uint8_t stop_go) { PeerStatus(handle, 0, stop_go, 0); }

void peer_raw(std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* m = kmf_message_new(static_cast<std::uint32_t>(KMF_HEADER_SIZE + payload.size()), true, resource);
    ASSERT_NE(m, nullptr);
    if (!payload.empty()) std::memcpy(m + KMF_HEADER_SIZE, payload.data(), payload.size());
    zn_receiver_set(m, zn_address_make(ZN_DEV_OWN, OBEX_OBJECT));
    zn_sender_set(m, zn_address_make(ZN_DEV_OWN, kPeerObject));
    // Straight to the object's task: pipe-service resources would otherwise
    // go to the link layer's own handling.
    if (zn_router_route(m) != ZN_OK) {
        kmf_block_free(m);
        ADD_FAILURE() << "the message to the OBEX server was not routed";
    }
}

Bytes peer_data_taken(std::size_t bytes, std::uint32_t limit_ms) {
    Bytes all;
    const std::int64_t until = kt::now_us() + std::int64_t{limit_ms} * 1000;
    while (all.size() < bytes && kt::now_us() < until) {
        // Messages are taken whole, so more than was asked for can come back: 3 wanted and 10 in
        // the first message gives 10. The short limit brings the loop back to its own bound.
        const auto m = take(Who::Peer, key_is(0xD920), 100);
        if (!m) continue;
        if (m->bytes.size() > KMF_HEADER_SIZE + 3) all.insert(all.end(), m->bytes.begin() + KMF_HEADER_SIZE + 3,
                                                              m->bytes.end());
    }
    return all;
}

Bytes peer_packet() {
    Bytes r = peer_data_taken(3);
    if (r.size() < 3) return r;
    // The length counts the whole packet, these 3 bytes included: 0x01 0x2C is 300, so with 10
    // bytes here 290 more are fetched.
    const std::size_t n = static_cast<std::size_t>(r[1] << 8 | r[2]);
    if (r.size() < n) {
        const Bytes more = peer_data_taken(n - r.size());
        r.insert(r.end(), more.begin(), more.end());
    }
    return r;
}

// ---- The session list ----
std::vector<std::uint8_t> session_ids() {
    std::vector<std::uint8_t> ids;
    for (ObexSession* s = obex_mhr()->sessions; s != nullptr; s = s->next) ids.push_back(s->id);
    return ids;
}

// Takes the head anew on each pass, because the next pointer of a removed session must not be
// read.
void sessions_remove_all() {
    while (ObexSession* s = obex_mhr()->sessions) obex_session_remove(s->id);
}

// ---- The user ----
void user_send(const Bytes& payload) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(p, nullptr);
    if (!payload.empty()) std::memcpy(p, payload.data(), payload.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(0x36, &g_user_obj, p), 0);
}

void user_send_raw(std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(p, nullptr);
    if (!payload.empty()) std::memcpy(p, payload.data(), payload.size());
    (void)CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, OBEX_OBJECT), &g_user_obj, resource, p);
}

}  // namespace obh
