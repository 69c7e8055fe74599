/*
 * Plays the calendar server's peers in a test program and starts and stops the real server between
 * them. The server's time requests leave through kPorts, reach TimeIn and are answered from
 * settings that the test changes with Set, Hold and AlarmStatus. The client sends through the
 * ordinary connection layer, and ClientIn collects what comes back. Each peer is one global object
 * with its state behind its own mutex, so a program has one of each. Create must run before a peer
 * sends or receives, and the ports must be set before the server starts.
 */
#include "cldr_test_peers.h"

#include <cstring>
#include <mutex>

#include "cldr_lowrange.h"
#include "cldr_msg.h"
#include "cldr_server_object.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "time_msg.h"
#include "zn.h"

namespace cldr_fake_time {

namespace {

// Guards the settings and records below, which TimeIn uses in the fake's task while a test may
// read or change them from another one. g_time and g_object are used without it, so Create has to
// fill them in before traffic starts.
std::mutex g_lock;
ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::uint16_t g_object = 0;
CldrDateTime g_now{2003, 5, 17, 10, 0, 0, 0};
bool g_now_ok = true;
bool g_hold = false;
std::vector<void*> g_held;  // the readers' proxies (references held)
unsigned g_reads = 0;
std::vector<Bytes> g_requests;
std::uint8_t g_set_status = TIME_OK, g_clear_status = TIME_OK;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

Bytes Copy(const std::uint8_t* m) { return m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}; }

// Reads g_now and g_now_ok without locking, so the caller must hold g_lock. A good reply is a
// 4-byte header, a 12-byte date-time sub-block and a 4-byte one, with the year's high byte first:
// 2003 goes out as 0x07, 0xD3.
Bytes DateTimeReply() {
    if (!g_now_ok) return {1, TIME_GET_RESP, 0, 0};
    const CldrDateTime& t = g_now;
    return {1, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(t.year >> 8),
            static_cast<std::uint8_t>(t.year), t.month, t.day, t.hour, t.minute, t.second, 0, 4, 4, 1, 0};
}

void Answer(void* to, const Bytes& b) { ConnLayer_SendResponse(to, &g_time, Message(b)); }

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    const Bytes b = Copy(m);
    // The handler owns the message and frees it here, before the early return, so that no path
    // below has to; from here on only the copy is used.
    CM_KMFMes_Free(m);
    if (b.size() < 2 || !sender) return 0;
    std::unique_lock<std::mutex> lock(g_lock);
    switch (b[1]) {
    case TIME_GET_REQ: {
        ++g_reads;
        if (g_hold) {
            // The sender is needed after this handler has returned, so a reference to it is taken;
            // AnswerHeld gives it back with CL_RELEASE. The read has already been counted in
            // g_reads.
            g_held.push_back(ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)));
            return 0;
        }
        const Bytes r = DateTimeReply();
        // The reply was built under the lock but is sent without it: std::mutex is not recursive,
        // so a send that led back into this fake would otherwise block on itself.
        lock.unlock();
        Answer(sender, r);
        return 0;
    }
    case TIME_TICK_SUBSCRIBE_REQ:
        g_requests.push_back(b);
        lock.unlock();
        Answer(sender, {b[0], TIME_TICK_SUBSCRIBE_RESP, TIME_OK, 0});
        return 0;
    case TIME_ALARM_SET_REQ: {
        g_requests.push_back(b);
        const std::uint8_t st = g_set_status;
        lock.unlock();
        Answer(sender, {b[0], TIME_ALARM_SET_RESP, st, 1});
        return 0;
    }
    case TIME_ALARM_DELETE_REQ: {
        g_requests.push_back(b);
        const std::uint8_t st = g_clear_status;
        lock.unlock();
        Answer(sender, {b[0], TIME_ALARM_DELETE_RESP, st, 0});
        return 0;
    }
    default:
        return 0;
    }
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "FakeTimeServer"};

// The connection layer's ports but for the time server's requests, which go
// to the fake's address as requests of resource 0x19.
void PortReply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    // The reply is handed over to this port, so without a requester it has to be freed here or its
    // block would be lost.
    if (!entry || !entry->requester) {
        CM_KMFMes_Free(reply);
        return;
    }
    ConnLayer_SendResponse(entry->requester, server, reply);
}
void PortTime(CalendarServer* server, std::uint8_t* request) {
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, g_object), server, TIME_RESOURCE, request);
}
void PortInd(CalendarServer* server, std::uint8_t* ind) { CM_ComMgr_SendIndWithResource(server, CLDR_RESOURCE, ind); }
void PortOwn(CalendarServer* server, std::uint8_t* request) { CM_ComMgr_SendToResource(CLDR_RESOURCE, server, request); }
const CldrServerPorts kPorts = {PortReply, PortTime, PortInd, PortOwn};

}  // namespace

void Reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_now = {2003, 5, 17, 10, 0, 0, 0};
    g_now_ok = true;
    g_hold = false;
    g_held.clear();
    g_reads = 0;
    g_requests.clear();
    g_set_status = g_clear_status = TIME_OK;
}

void Create(std::uint16_t object) {
    g_object = object;
    std::memset(static_cast<void*>(&g_time), 0, sizeof g_time);
    g_time.cls = &kTimeClass;
    // The memset left 0 here, which is not the unregistered mark, so the mark is put back before
    // CM_ComMgr_Register is called.
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // A phone may name a time server of its own under resource 0x19: the
    // calendar server reaches this one by its address (the time port).
    CM_ComMgr_Register(&g_time, object, 0);
    g_time.resource = TIME_RESOURCE;  // its replies' key
    CM_ComMgr_SetReady(&g_time);
}

const CldrServerPorts* Ports() { return &kPorts; }

void Set(const CldrDateTime& now, bool ok) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_now = now;
    g_now_ok = ok;
}

void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
}

unsigned AnswerHeld() {
    std::vector<void*> held;
    Bytes r;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Takes the whole list in one step, so a read held while the answers go out waits for the
        // next call and each proxy is answered and released once. All of them get the same
        // date-time, built under this lock.
        held.swap(g_held);
        r = DateTimeReply();
    }
    for (void* p : held) {
        Answer(p, r);
        ooc_send0(p, CL_RELEASE);
    }
    return static_cast<unsigned>(held.size());
}

unsigned Reads() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reads;
}

unsigned Held() {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<unsigned>(g_held.size());
}

std::vector<Bytes> Requests(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> v;
    // Indexing byte 1 needs no length check, since TimeIn drops messages shorter than two bytes
    // before recording them.
    for (const Bytes& b : g_requests)
        if (b[1] == id) v.push_back(b);
    return v;
}

void AlarmStatus(std::uint8_t set_status, std::uint8_t clear_status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_set_status = set_status;
    g_clear_status = clear_status;
}

void Indicate(std::uint8_t id) {
    Bytes b = {1, id, 0, 0};
    if (id == TIME_DAY_TICK_IND) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // The day tick borrows the read reply's bytes and then changes the id and clears the
            // status byte. If Set was given a failure, this is the bare 4-byte header, with no
            // sub-block.
            b = DateTimeReply();
        }
        b[1] = id;
        b[2] = 0;
    }
    CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, Message(b));
}

void AlarmExpire(const CldrDateTime& moment) {
    // 16 bytes are the 4-byte header and one 12-byte date-time sub-block, which starts at offset
    // 4; m[3] = 1 is the sub-block count.
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    std::memset(m, 0, 16);
    m[0] = 1, m[1] = TIME_REMINDER_EXPIRED_IND, m[3] = 1;
    const time_date d{moment.year, moment.month, moment.day};
    const time_of_day t{moment.hour, moment.minute, moment.second};
    cldr_sb_datetime_put(m + 4, &d, &t, TIME_KIND_REMINDER, 3);
    CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, m);
}

}  // namespace cldr_fake_time

namespace cldr_client {

namespace {

std::mutex g_lock;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Received> g_received;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The key comes in the third argument as resource << 8 | id, so id 0x97 of resource 0x13
        // is kept as 0x1397. A missing message is still recorded, with empty bytes.
        g_received.push_back({static_cast<std::uint16_t>(a3), m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}});
    }
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "CalendarClient"};
const std::uint16_t kClientKeys[] = {0xFFFF, CLDR_RESOURCE << 8 | CLDR_ALARM_IND, CLDR_RESOURCE << 8 | CLDR_DATE_FORMAT_IND,
                                     CLDR_RESOURCE << 8 | CLDR_LR_ALARM_IND, 0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};

}  // namespace

void Reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_received.clear();
}

void Create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_client), 0, sizeof g_client);
    g_client.cls = &kClientClass;
    g_client.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_client, object, 0);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_SetReady(&g_client);
}

void Send(const Bytes& request) { CM_ComMgr_SendToResource(CLDR_RESOURCE, &g_client, Message(request)); }
void SendTo(std::uint8_t resource, const Bytes& request) {
    CM_ComMgr_SendToResource(resource, &g_client, Message(request));
}
void Indicate(std::uint8_t resource, const Bytes& indication) {
    CM_ComMgr_SendIndWithResource(&g_client, resource, Message(indication));
}

std::vector<Received> All() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

std::vector<Bytes> Id(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> v;
    for (const Received& r : g_received)
        if (r.key == (CLDR_RESOURCE << 8 | id)) v.push_back(r.bytes);
    return v;
}

void Clear() { Reset(); }

}  // namespace cldr_client

namespace cldr_test {

CalendarServer* ServerStart(std::uint16_t object) {
    CalendarServer_create(object);
    CalendarServer* server = srvcldr_server();
    if (!server) return nullptr;
    ooc_send0(server, CL_START);
    CM_ComMgr_SetReady(server);
    return server;
}

CalendarServer* ServerStartOnFakeTime(std::uint16_t object, std::uint16_t time_object) {
    cldr_fake_time::Reset();
    // The fake must exist and the ports be set before ServerStart, because PortTime sends to the
    // object number that Create stores and the server may ask for the time as soon as it starts.
    cldr_fake_time::Create(time_object);
    srvcldr_ports_set(cldr_fake_time::Ports());
    return ServerStart(object);
}

void ServerStop() {
    // Finalising comes before the ports are restored, so whatever the server sends while it ends
    // still goes through the ports it ran on.
    if (CalendarServer* server = srvcldr_server()) ooc_send0(server, OOC_FINALIZE);
    srvcldr_ports_set(nullptr);
}

}  // namespace cldr_test
