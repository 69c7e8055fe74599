// The started phone OS around the versit server and its test objects.
#include "versit_harness.h"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_headers.h"
#include "obex_server.h"
#include "os.h"
#include "os_hw.h"
#include "os_mem.h"
#include "srvvxx.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "zn.h"

namespace vsh {

namespace {

constexpr os_timer_id kTick = 2;  // the test task's own timer

// Objects of the test task (own device). The parties' numbers are the
// fixed names of their resources.
constexpr std::uint16_t kTestCm = 0x62;          // the task's communication manager
constexpr std::uint16_t kAppObject = 0x63;       // the application
constexpr std::uint16_t kPhonebookObject = 0x45;  // resource 0x03
constexpr std::uint16_t kCalendarObject = 0x44;   // resource 0x13
constexpr std::uint16_t kTimeObject = 0x1D;       // resource 0x19
constexpr std::uint16_t kStateObject = 0x28;      // resource 0x15

// The task entry takes no argument, so tables() leaves the body here before the phone starts and
// TestTask() picks it up.
void (*g_body)() = nullptr;

// ---- The test task's communication manager ----
constexpr CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrDyn g_dyn{};
// The length matches the 16 given to g_instance; change both together.
CM_ComMgrRecord g_records[16]{};
const CM_ComMgrInstance g_instance{&g_dyn, g_records, kNoStart, nullptr, "CM_VERSIT_TEST", 16, 0, kTestCm};
const CM_TaskLoopConfig g_loop{&g_instance, nullptr, 0, nullptr, nullptr, nullptr};

// ---- The records ----
std::mutex g_lock;
// list() indexes with the enum value unchecked, so this has to cover every Who that kParties uses.
constexpr unsigned kWhoCount = 7;
std::array<std::vector<Received>, kWhoCount> g_lists;

std::vector<Received>& list(Who who) { return g_lists[static_cast<unsigned>(who)]; }

// ---- The test objects ----
struct TestObj {
    ConnLayer cl;
    Who who;
};
TestObj g_obex{}, g_wdp{}, g_pb{}, g_cal{}, g_time{}, g_state{}, g_app{};

struct Party {
    TestObj* obj;
    Who who;
    std::uint16_t number;
    std::uint8_t resource;
};
// One row for each test object. ObjectsMake() builds from it, RoutesUse() routes by it and
// SenderOf() looks up senders in it, so a new party needs a row here and a place in g_lists.
const Party kParties[] = {
    {&g_obex, Who::Obex, OBEX_OBJECT, 0x36},      {&g_wdp, Who::Wdp, WDP_SERVER_OBJECT, 0x26},
    {&g_pb, Who::Phonebook, kPhonebookObject, 0x03}, {&g_cal, Who::Calendar, kCalendarObject, 0x13},
    {&g_time, Who::Time, kTimeObject, 0x19},       {&g_state, Who::State, kStateObject, 0x15},
    {&g_app, Who::App, kAppObject, 0x5D},
};

// A resource that no party owns is sent in the name of the application.
TestObj* SenderOf(std::uint8_t resource) {
    for (const Party& p : kParties)
        if (p.resource == resource) return p.obj;
    return &g_app;
}

// A unitdata request's data block, read and freed on arrival so that no
// block outlives its message whatever the test reads.
void WdpDataTake(std::uint8_t* payload, std::uint32_t n, Received& r) {
    // r.payload must already hold its copy of the message, because the reference is blanked in
    // that copy and not in the message itself. A request that does not unpack leaves the record
    // unchanged with wdp_data empty.
    WDP_SendRecord s{};
    if (!wdp_unitdata_req_unpack(payload, n, &s)) return;
    if (s.data) {
        r.wdp_data.assign(s.data, s.data + s.dataLength);
        os_block_dealloc(s.data);
        // The recorded reference no longer names a block.
        std::memset(r.payload.data() + 6, 0, WDP_REF);
    }
}

// Records one message for the party that received it. a2 points to the payload and a3 is the key,
// resource in the high byte and message id in the low one. Everything a test may want later is
// copied here, since the message is given up at the end.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<TestObj*>(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(payload);
    Received r;
    r.payload.assign(payload, payload + n);
    // The resource is read from the header, which lies KMF_HEADER_SIZE bytes in front of the
    // payload.
    r.resource = zn_resource(payload - KMF_HEADER_SIZE);
    r.key = static_cast<std::uint16_t>(a3);
    r.indication = CM_ComMgr_CurrentIndication() == payload;
    r.at_ms = os_hw_time_ms_get();
    if (self->who == Who::Wdp && r.key == (WDP_RESOURCE << 8 | WDP_UNITDATA_REQ)) WdpDataTake(payload, n, r);
    {
        // The lock covers just the append; the data block was taken out before it.
        std::lock_guard<std::mutex> g(g_lock);
        list(self->who).push_back(std::move(r));
    }
    CM_KMFMes_Free(payload);  // an indication's block stays with the fan-out
    return 0;
}

// Declared ahead because kEvents names it, while its body needs TestObj_Class, which in turn needs
// kEvents.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
// The count of 2 leaves out the closing null entry of kEvents.
const OocClass TestObj_Class = {&TestObj_Class, &ConnLayer_Class, kEvents, 2, sizeof(TestObj), "VersitTestObj"};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The superclass goes first, so that the object is a complete connection layer by the time it
    // is registered.
    ooc_send_super(&TestObj_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

// The application hears every indication of resource 0x5D.
std::array<std::uint16_t, 258> g_app_keys = [] {
    std::array<std::uint16_t, 258> k{};
    k[0] = 0xFFFF;
    for (unsigned i = 0; i < 256; ++i) k[1 + i] = static_cast<std::uint16_t>(0x5D00 + i);
    k[257] = 0;
    return k;
}();
const std::uint16_t* const g_app_subscriptions[] = {g_app_keys.data(), nullptr};

// Who and resource are filled in before the object is set ready, so a message finds the right list
// in MessageIn(). Subscriptions are updated once at the end, when all the objects exist.
void ObjectsMake() {
    for (const Party& p : kParties) {
        ooc_new(&TestObj_Class, p.obj, p.number, 0);
        p.obj->who = p.who;
        p.obj->cl.resource = p.resource;
        CM_ComMgr_SetReady(p.obj);
    }
    CM_ComMgr_SetSubscriptions(&g_app, g_app_subscriptions);
    CM_ComMgr_UpdateSubscriptions();
}

void RoutesUse() {
    // Static because the routing is handed a pointer to it and goes on using it after this
    // function returns.
    static std::array<std::uint8_t, 0x400> table;
    zn_object_table_use(nullptr, 0);
    // Start from the task each object has anyway, then redirect the versit server and the test
    // objects. The redirections must follow this loop, which would overwrite them.
    for (std::uint16_t o = 0; o < table.size(); ++o) table[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    table[kTestCm] = kTestTask;
    table[VERSIT_OBJECT] = kTestTask;
    for (const Party& p : kParties) table[p.number] = kTestTask;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// ---- The test task's message handling ----
void Handle(SimWord w) {
    // Words from 0x10000 up are messages for the task loop; smaller ones carry no message.
    if (w >= 0x10000) {
        CM_TaskLoop_Handle(g_loop, w);
        return;
    }
    // The tick or a timer word: what the body itself posted locally in the
    // meantime is handled as after any message.
    CM_ComMgr_DrainLocalQueue();
    CM_ComMgr_UpdateSubscriptions();
}

// One message handled, waiting at most a tick of the phone's clock.
void PumpOnce() {
    // The timer guarantees that the receive below returns. Without it a quiet phone would block
    // here and take() could not notice that its limit has passed.
    os_timer_start(kTick, 1);
    Handle(os_msg_receive());
}

void TestTask() {
    CM_TaskLoop_Init(g_loop);
    zn_init();
    // The routes come before the objects and the body, so that whatever these send already finds
    // its way to this task.
    RoutesUse();
    ObjectsMake();
    if (g_body) g_body();
    kt::finish();
    // The task must not return, so it goes on serving its queue after the body is done.
    for (;;) Handle(os_msg_receive());
}

// Gives null when there is no memory; SendFrom() and indicate() turn that into a test failure. An
// empty payload gives a message with nothing copied into it.
std::uint8_t* Message(const Bytes& payload) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (p && !payload.empty()) std::memcpy(p, payload.data(), payload.size());
    return p;
}

// Sends to the versit server by address, with `from` as the sender. The message is handed over
// with the call, so callers must not touch p afterwards.
void SendFrom(TestObj* from, std::uint8_t resource, std::uint8_t* p) {
    if (p == nullptr) {
        ADD_FAILURE() << "no memory for a message to the versit server";
        return;
    }
    (void)CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, VERSIT_OBJECT), from, resource, p);
}

// Copies a packed message into plain bytes and frees it. The OBEX builders thus return values a
// test can alter or send repeatedly, as each send makes a new message. p must not be null.
Bytes PayloadOf(std::uint8_t* p) {
    Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return b;
}

// Header items over the values of `items` (the packers copy them).
std::vector<ObexHeaderItem> ItemsOf(const std::vector<Item>& items) {
    std::vector<ObexHeaderItem> out;
    for (const Item& i : items) {
        ObexHeaderItem h{};
        h.id = i.id;
        h.value_length = static_cast<std::uint16_t>(i.value.size());
        h.value = const_cast<std::uint8_t*>(i.value.data());
        if (i.value.empty()) h.value = nullptr;
        obex_item_size(&h);
        out.push_back(h);
    }
    return out;
}

// Copies ids and values so that the caller can free the unpacked items right after. A null list
// gives no items, and a null value an empty one.
std::vector<Item> ItemsFrom(const ObexHeaderItem* items, unsigned count) {
    std::vector<Item> out;
    for (unsigned k = 0; items && k < count; ++k) {
        Item i;
        i.id = items[k].id;
        if (items[k].value) i.value.assign(items[k].value, items[k].value + items[k].value_length);
        out.push_back(std::move(i));
    }
    return out;
}

}  // namespace

// For tests that add rows of their own before running the phone; run() is the short way with just
// these.
void tables(kt::Tables& t, void (*body)()) {
    g_body = body;
    t.phone_rows(kZnTask, 56, 65);
    t.task(kTestTask, "VERSIT_TEST", TestTask, 60, 40, 8);
    t.timer(kTick, "VERSIT_TEST_TICK", kTestTask);
    kt::resume_order({kTestTask, kZnTask});
}

int run(void (*body)(), std::uint32_t timeout_ms) {
    kt::Tables t;
    tables(t, body);
    return kt::run_phone(t, timeout_ms);
}

void start() {
    srvvxx_create(VERSIT_OBJECT);  // registered and ready
    // The server exists only now, so the subscriptions are updated again for indications to reach
    // it; settle() then handles what its creation set off.
    CM_ComMgr_UpdateSubscriptions();
    settle();
}

namespace {
std::vector<std::uint16_t> g_bind_ports;
// The port is in bytes 6 and 7, high byte first: 0x12 0x34 gives 0x1234. A request too short to
// hold it is noted as 0, so the list still has one entry per request.
void BindPortNote(const Received& r) {
    g_bind_ports.push_back(r.payload.size() > 7 ? static_cast<std::uint16_t>(r.payload[6] << 8 | r.payload[7]) : 0);
}
}  // namespace

std::vector<std::uint16_t> bind_ports() { return g_bind_ports; }

// Sends the state indication, then plays the WDP server for the bind requests that follow: the
// first `bound` succeed and the next is refused. With bound = 2 and more ports than that, ports 0
// and 1 get handles and the third request fails. With bound at SRVVXX_PORTS or above nothing is
// refused.
void start_stores(unsigned bound) {
    g_bind_ports.clear();
    indicate(0x15, {0, 0xC0, 1, 4});
    for (unsigned i = 0; i < bound && i < SRVVXX_PORTS; ++i) {
        // Taking the request removes it from the list, so the next round waits for a new one
        // instead of answering this one twice.
        const auto r = take_key(Who::Wdp, WDP_RESOURCE << 8 | WDP_HANDLE_REQ);
        if (!r) {
            ADD_FAILURE() << "no bind request for port " << i;
            return;
        }
        BindPortNote(*r);
        // Bytes 0 and 2 of the request go back in the answer; a request without byte 2 is answered
        // with 0 there.
        WDP_HandleRespRecord a{r->payload[0], handle_of(i), static_cast<std::uint8_t>(r->payload.size() > 2 ? r->payload[2] : 0), 0,
                               0};
        SendFrom(&g_wdp, WDP_RESOURCE, wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &a));
    }
    if (bound < SRVVXX_PORTS) {
        const auto r = take_key(Who::Wdp, WDP_RESOURCE << 8 | WDP_HANDLE_REQ);
        if (!r) {
            ADD_FAILURE() << "no bind request for port " << bound;
            return;
        }
        BindPortNote(*r);
        WDP_HandleRespRecord a{r->payload[0], static_cast<std::uint8_t>(r->payload.size() > 2 ? r->payload[2] : 0), 1, 1,
                               0};
        SendFrom(&g_wdp, WDP_RESOURCE, wdp_handle_fail_resp_pack(WDP_HANDLE_FAIL_RESP, &a));
    }
    settle();
}

// ---- Records ----
std::vector<Received> received(Who who) {
    std::lock_guard<std::mutex> g(g_lock);
    return list(who);
}

void clear(Who who) {
    std::lock_guard<std::mutex> g(g_lock);
    list(who).clear();
}

void clear_all() {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& l : g_lists) l.clear();
}

// Removes and returns the earliest match, leaving the others in their order. The list is searched
// before the clock is read, so a message already recorded is found even with a limit of 0. `match`
// runs under g_lock and must not call received(), clear() or take().
std::optional<Received> take(Who who, const std::function<bool(const Received&)>& match, std::uint32_t limit_ms) {
    const std::int64_t until = kt::now_us() + std::int64_t{limit_ms} * 1000;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            auto& l = list(who);
            for (auto it = l.begin(); it != l.end(); ++it) {
                if (match(*it)) {
                    Received r = std::move(*it);
                    l.erase(it);
                    return r;
                }
            }
        }
        if (kt::now_us() > until) return std::nullopt;
        // Outside the block above, so the lock is free when MessageIn() needs it on this same
        // task.
        PumpOnce();
    }
}

std::optional<Received> take_key(Who who, std::uint16_t key, std::uint32_t limit_ms) {
    return take(who, key_is(key), limit_ms);
}

std::function<bool(const Received&)> key_is(std::uint16_t key) {
    // The key is captured by value because the returned function outlives this call.
    return [key](const Received& r) { return r.key == key; };
}

// Does not wait: a message that a timer or another task posts later is left for take().
void settle() {
    // Every message of the task goes through its queue or the manager's
    // local queue; both are emptied until a round finds nothing in either.
    for (;;) {
        const unsigned local = CM_ComMgr_DrainLocalQueue();
        CM_ComMgr_UpdateSubscriptions();
        unsigned queued = 0;
        // The count is checked first because a receive on an empty queue would block.
        while (os_msg_count_read() > 0) {
            Handle(os_msg_receive());
            ++queued;
        }
        // Handling a queued message may post local ones and the reverse, so one empty queue alone
        // proves nothing.
        if (local == 0 && queued == 0) return;
    }
}

// ---- Messages to the versit server ----
void send(std::uint8_t resource, const Bytes& payload) { SendFrom(SenderOf(resource), resource, Message(payload)); }

// Goes out through the subscriptions rather than to the server's address, so the server gets it
// only if it has subscribed to the key.
void indicate(std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* p = Message(payload);
    ASSERT_NE(p, nullptr);
    CM_ComMgr_SendIndWithResource(SenderOf(resource), resource, p);
}

// ---- OBEX ----
Item name_item(const std::string& name) {
    Item i;
    i.id = 0x01;
    i.value.assign(name.begin(), name.end());
    // The closing zero is part of the value: "a.vcf" takes 6 bytes.
    i.value.push_back(0);
    return i;
}

Item name_ucs2_item(const std::string& name) {
    Item i;
    i.id = OBEX_ITEM_NAME_UCS2;
    for (char c : name) {
        // Through unsigned char, as a signed 0xE9 would widen to 0xFFE9. Each character becomes
        // one 16-bit unit in the machine's byte order, so "AB" with its closing zero unit takes 6
        // bytes.
        const std::uint16_t u = static_cast<unsigned char>(c);
        i.value.resize(i.value.size() + 2);
        std::memcpy(i.value.data() + i.value.size() - 2, &u, 2);
    }
    i.value.resize(i.value.size() + 2, 0);
    return i;
}

std::vector<Item> name_items(const std::string& name) { return {name_item(name), name_ucs2_item(name)}; }

Item type_item(const std::string& type) {
    Item i;
    i.id = 0x42;
    i.value.assign(type.begin(), type.end());
    i.value.push_back(0);
    return i;
}

// No closing zero, unlike names and types: the length alone bounds the data. 0x49 marks the last
// piece and 0x48 any before it.
Item body_item(const std::string& body, bool end_of_body) {
    Item i;
    i.id = end_of_body ? 0x49 : 0x48;
    i.value.assign(body.begin(), body.end());
    return i;
}

Item length_item(std::uint32_t length) {
    Item i;
    i.id = 0xC3;
    i.value.resize(4);
    // The four bytes are in the machine's own order.
    std::memcpy(i.value.data(), &length, 4);
    return i;
}

Bytes obex_std(std::uint8_t id, std::uint8_t session, const std::vector<Item>& items, std::uint8_t b3, std::uint8_t b4,
               std::uint8_t b5, std::uint8_t b6) {
    std::vector<ObexHeaderItem> h = ItemsOf(items);
    ObexStdRec rec{};
    // The item count has one byte, so at most 255 items fit. The id sits at index 1, where obex()
    // and obex_unpack() look for it in the payload.
    const std::uint8_t head[8] = {0, id, session, b3, b4, b5, b6, static_cast<std::uint8_t>(h.size())};
    std::memcpy(rec.head, head, 8);
    rec.items = h.empty() ? nullptr : h.data();
    std::uint8_t* p = obex_std_pack(id, &rec);
    if (!p) {
        ADD_FAILURE() << "no memory for an OBEX message";
        return {};
    }
    return PayloadOf(p);
}

Bytes obex_short(std::uint8_t id, std::uint8_t session) {
    ObexShortRec rec{};
    const std::uint8_t head[4] = {0, id, session, 0};
    std::memcpy(rec.head, head, 4);
    std::uint8_t* p = obex_short_pack(id, &rec);
    if (!p) {
        ADD_FAILURE() << "no memory for an OBEX message";
        return {};
    }
    return PayloadOf(p);
}

Bytes obex_connect(std::uint8_t id, std::uint8_t session, std::uint8_t result) {
    ObexConnectRec rec{};
    rec.message = id;
    rec.session = session;
    rec.result = result;
    std::uint8_t* p = obex_connect_pack(id, &rec);
    if (!p) {
        ADD_FAILURE() << "no memory for an OBEX message";
        return {};
    }
    return PayloadOf(p);
}

// Picks the way by message id: those listed go out as indications, the rest straight to the
// server. A payload under two bytes counts as id 0, which is not listed.
void obex(const Bytes& payload) {
    static constexpr std::uint8_t kIndicated[] = {0x02, 0x03, 0x09, 0x27, 0x11, 0x1B, 0x16, 0x22, 0x24};
    const std::uint8_t id = payload.size() > 1 ? payload[1] : 0;
    for (std::uint8_t k : kIndicated) {
        if (k == id) {
            indicate(OBEX_RESOURCE, payload);
            return;
        }
    }
    send(OBEX_RESOURCE, payload);
}

const Item* ObexSent::find(std::uint8_t id) const {
    for (const Item& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

// A missing item and an empty one both give an empty string; find() tells them apart.
std::string ObexSent::text(std::uint8_t id) const {
    const Item* i = find(id);
    if (!i) return {};
    std::string s;
    if (id == OBEX_ITEM_NAME_UCS2 || id == OBEX_ITEM_DESCRIPTION_UCS2) {
        // Stops at a zero unit or before an odd last byte. Only the low byte of a unit is kept, so
        // 0x20AC comes out as 0xAC.
        for (std::size_t k = 0; k + 1 < i->value.size(); k += 2) {
            std::uint16_t u;
            std::memcpy(&u, i->value.data() + k, 2);
            if (u == 0) break;
            s.push_back(static_cast<char>(u & 0xFF));
        }
        return s;
    }
    if (id == 0x01) {
        for (std::uint8_t b : i->value) {
            if (b == 0) break;
            s.push_back(static_cast<char>(b));
        }
        return s;
    }
    // Other items come back whole, so a type made by type_item() still has its closing zero here.
    return std::string(i->value.begin(), i->value.end());
}

ObexSent obex_unpack(const Received& r) {
    ObexSent out;
    const std::uint8_t id = r.payload.size() > 1 ? r.payload[1] : 0;
    const auto n = static_cast<std::uint32_t>(r.payload.size());
    // These three ids use the short record with a 4-byte head; everything else is read as the
    // standard one with 8.
    if (id == 0x07 || id == 0x0B || id == 0x20) {
        ObexShortRec rec{};
        if (!obex_short_unpack(r.payload.data(), n, &rec)) {
            ADD_FAILURE() << "OBEX message 0x" << std::hex << int(id) << " does not unpack";
            return out;
        }
        std::memcpy(out.head, rec.head, 4);
        // The items are copied before the next line frees them.
        out.items = ItemsFrom(rec.items, obex_rec_count(&rec));
        obex_items_free(rec.items, obex_rec_count(&rec));
        return out;
    }
    ObexStdRec rec{};
    if (!obex_std_unpack(r.payload.data(), n, &rec)) {
        ADD_FAILURE() << "OBEX message 0x" << std::hex << int(id) << " does not unpack";
        return out;
    }
    std::memcpy(out.head, rec.head, 8);
    out.items = ItemsFrom(rec.items, obex_rec_count(&rec));
    obex_items_free(rec.items, obex_rec_count(&rec));
    return out;
}

// Messages with other ids stay recorded, so this does not check the order between different ids.
// On failure the result is empty and the test is marked as failed.
ObexSent obex_next(std::uint8_t id, std::uint32_t limit_ms) {
    const auto r = take_key(Who::Obex, static_cast<std::uint16_t>(OBEX_RESOURCE << 8 | id), limit_ms);
    if (!r) {
        ADD_FAILURE() << "no OBEX message 0x" << std::hex << int(id);
        return {};
    }
    return obex_unpack(*r);
}

// ---- WDP ----
void wdp_unitdata(std::uint8_t handle, const std::string& data, std::uint8_t coding) {
    SendFrom(&g_wdp, WDP_RESOURCE, versit_wdp_party::unitdata_ind(handle, data, coding));
}

void wdp_answer(std::uint8_t id, std::uint8_t handle) {
    // Any other id is reported before anything is sent.
    if (id != WDP_UNITDATA_SENT_IND && id != WDP_UNITDATA_FAIL_RESP && id != WDP_UNITDATA_ERROR_IND) {
        ADD_FAILURE() << "no WDP answer " << int(id);
        return;
    }
    SendFrom(&g_wdp, WDP_RESOURCE, versit_wdp_party::unitdata_answer(id, handle));
}

WdpSent wdp_sent(const Received& r) {
    WdpSent out;
    out.payload = r.payload;
    // The data comes from the copy made on arrival, because the reference in the recorded payload
    // has been blanked; the unpacking below serves just for the port.
    out.data.assign(r.wdp_data.begin(), r.wdp_data.end());
    WDP_SendRecord s{};
    if (!wdp_unitdata_req_unpack(r.payload.data(), r.payload.size(), &s)) {
        ADD_FAILURE() << "a unitdata request that does not unpack";
        return out;
    }
    out.port = versit_wdp_party::sent_port(s);
    return out;
}

}  // namespace vsh
