#include "cldr_server_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "cldr_lowrange.h"
#include "cldr_msg.h"
#include "cldr_server_object.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "ui_scenario.h"
#include "zn.h"

namespace cldr_harness {

namespace {

std::mutex g_lock;
void (*g_scenario)() = nullptr;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

Bytes Copy(const std::uint8_t* m) { return m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}; }

// ---- The fake time server ----

ConnLayer g_time{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
CldrDateTime g_now{2003, 5, 17, 10, 0, 0, 0};
bool g_now_ok = true;
bool g_hold = false;
std::vector<void*> g_held;  // the readers' proxies (references held)
unsigned g_reads = 0;
std::vector<Bytes> g_time_requests;
std::uint8_t g_set_status = TIME_OK, g_clear_status = TIME_OK;

Bytes DateTimeReply() {
    if (!g_now_ok) return {1, TIME_GET_RESP, 0, 0};
    const CldrDateTime& t = g_now;
    return {1, TIME_GET_RESP, TIME_OK, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(t.year >> 8),
            static_cast<std::uint8_t>(t.year), t.month, t.day, t.hour, t.minute, t.second, 0, 4, 4, 1, 0};
}

void TimeAnswer(void* to, const Bytes& b) { ConnLayer_SendResponse(to, &g_time, Message(b)); }

OocWord TimeIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    const Bytes b = Copy(m);
    CM_KMFMes_Free(m);
    if (b.size() < 2 || !sender) return 0;
    std::unique_lock<std::mutex> lock(g_lock);
    switch (b[1]) {
    case TIME_GET_REQ: {
        ++g_reads;
        if (g_hold) {
            g_held.push_back(ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)));
            return 0;
        }
        const Bytes r = DateTimeReply();
        lock.unlock();
        TimeAnswer(sender, r);
        return 0;
    }
    case TIME_TICK_SUBSCRIBE_REQ:
        g_time_requests.push_back(b);
        lock.unlock();
        TimeAnswer(sender, {b[0], TIME_TICK_SUBSCRIBE_RESP, TIME_OK, 0});
        return 0;
    case TIME_ALARM_SET_REQ: {
        g_time_requests.push_back(b);
        const std::uint8_t st = g_set_status;
        lock.unlock();
        TimeAnswer(sender, {b[0], TIME_ALARM_SET_RESP, st, 1});
        return 0;
    }
    case TIME_ALARM_DELETE_REQ: {
        g_time_requests.push_back(b);
        const std::uint8_t st = g_clear_status;
        lock.unlock();
        TimeAnswer(sender, {b[0], TIME_ALARM_DELETE_RESP, st, 0});
        return 0;
    }
    default:
        return 0;
    }
}
const OocEvent kTimeEvents[] = {{CL_MESSAGE_IN, TimeIn}, {0, nullptr}};
const OocClass kTimeClass = {&kTimeClass, &ConnLayer_Class, kTimeEvents, 1, sizeof(ConnLayer), "FakeTimeServer"};

void CreateTime(std::uint16_t object) {
    g_time.cls = &kTimeClass;
    g_time.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // The dialogs' phone names a time server of its own under resource
    // 0x19: the calendar server reaches this one by its address (the time
    // port below).
    CM_ComMgr_Register(&g_time, object, 0);
    g_time.resource = TIME_RESOURCE;  // its replies' key
    CM_ComMgr_SetReady(&g_time);
}

// ---- The client ----

ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Received> g_received;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.push_back({static_cast<std::uint16_t>(a3), Copy(m)});
    }
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "CalendarClient"};
const std::uint16_t kClientKeys[] = {0xFFFF, CLDR_RESOURCE << 8 | CLDR_ALARM_IND, CLDR_RESOURCE << 8 | CLDR_DATE_FORMAT_IND,
                                     CLDR_RESOURCE << 8 | CLDR_LR_ALARM_IND,
                                     0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};

void CreateClient(std::uint16_t object) {
    g_client.cls = &kClientClass;
    g_client.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_client, object, 0);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_SetReady(&g_client);
}

void* g_server_object = nullptr;

// The connection layer's ports but for the time server's requests, which go
// to the fake time server's address as requests of resource 0x19.
void PortReply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    if (!entry || !entry->requester) {
        CM_KMFMes_Free(reply);
        return;
    }
    ConnLayer_SendResponse(entry->requester, server, reply);
}
void PortTime(CalendarServer* server, std::uint8_t* request) {
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kTimeObject), server, TIME_RESOURCE, request);
}
void PortInd(CalendarServer* server, std::uint8_t* ind) { CM_ComMgr_SendIndWithResource(server, CLDR_RESOURCE, ind); }
void PortOwn(CalendarServer* server, std::uint8_t* request) { CM_ComMgr_SendToResource(CLDR_RESOURCE, server, request); }
const CldrServerPorts kPorts = {PortReply, PortTime, PortInd, PortOwn};

bool g_keep_folder = false;
void (*g_phone_time_extras)(dialog_test::PhoneExtras&) = nullptr;
void (*g_phone_time_more)(kt::Tables&) = nullptr;
bool g_phone_time = false;

void Scenario() {
    // The phone's start makes its memory anew: the permanent memory starts
    // on the running phone.
    // On a phone with its own time server the memory stays (the server's
    // timers live in it): the permanent memory started before the groups.
    if (g_phone_time) {
        ASSERT_TRUE(pmm_started());
    } else {
        if (!g_keep_folder) pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    dialog_test::InUi([] {
        if (!g_phone_time) CreateTime(kTimeObject);
        CreateClient(kClientObject);
    });
    if (g_scenario) g_scenario();
    if (g_server_object) StopServer();
    pmm_stop();
}

}  // namespace

void Run(void (*scenario)(), bool keep_folder) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_now = {2003, 5, 17, 10, 0, 0, 0};
        g_now_ok = true;
        g_hold = false;
        g_held.clear();
        g_reads = 0;
        g_time_requests.clear();
        g_set_status = g_clear_status = TIME_OK;
        g_received.clear();
    }
    g_server_object = nullptr;
    g_keep_folder = keep_folder;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    g_phone_time = g_phone_time_extras != nullptr;
    if (g_phone_time) {
        g_phone_time_extras(extras);
        if (!keep_folder) pmm_test_folder_anew();
        extras.before_groups = [] { pmm_init(); };
    }
    dialog_test::UsePhoneExtras(extras);
    g_scenario = scenario;
    dialog_test::Run(Scenario, g_phone_time_more);
    g_scenario = nullptr;
    g_phone_time_extras = nullptr;
    g_phone_time_more = nullptr;
}

void UsePhoneTimeServer(void (*extras)(dialog_test::PhoneExtras&), void (*more)(kt::Tables&)) {
    g_phone_time_extras = extras;
    g_phone_time_more = more;
}

void StartServer(const std::function<void()>& before) {
    dialog_test::InUi([&] {
        srvcldr_ports_set(g_phone_time ? nullptr : &kPorts);
        if (before) before();
        CalendarServer_create(kServerObject);
        g_server_object = srvcldr_server();
        ASSERT_NE(g_server_object, nullptr);
        ooc_send0(g_server_object, CL_START);
        // What the UI task's start does for the objects of its table.
        CM_ComMgr_SetReady(g_server_object);
    });
}

void StopServer() {
    dialog_test::InUi([] {
        if (g_server_object) ooc_send0(g_server_object, OOC_FINALIZE);
        g_server_object = nullptr;
        srvcldr_ports_set(nullptr);
    });
}

void TimeSet(const CldrDateTime& now, bool ok) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_now = now;
    g_now_ok = ok;
}

void TimeHold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
}

unsigned TimeAnswerHeld() {
    unsigned n = 0;
    dialog_test::InUi([&] {
        std::vector<void*> held;
        Bytes r;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            held.swap(g_held);
            r = DateTimeReply();
        }
        for (void* p : held) {
            TimeAnswer(p, r);
            ooc_send0(p, CL_RELEASE);
        }
        n = static_cast<unsigned>(held.size());
    });
    return n;
}

unsigned TimeReads() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reads;
}

unsigned TimeHeld() {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<unsigned>(g_held.size());
}

std::vector<Bytes> TimeRequests(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> v;
    for (const Bytes& b : g_time_requests)
        if (b[1] == id) v.push_back(b);
    return v;
}

void TimeAlarmStatus(std::uint8_t set_status, std::uint8_t clear_status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_set_status = set_status;
    g_clear_status = clear_status;
}

void TimeIndicate(std::uint8_t id) {
    dialog_test::InUi([&] {
        Bytes b = {1, id, 0, 0};
        if (id == TIME_DAY_TICK_IND) {
            Bytes r;
            {
                std::lock_guard<std::mutex> lock(g_lock);
                r = DateTimeReply();
            }
            b = r;
            b[1] = id;
            b[2] = 0;
        }
        CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, Message(b));
    });
}

void TimeAlarmExpire(const CldrDateTime& moment) {
    dialog_test::InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(16);
        std::memset(m, 0, 16);
        m[0] = 1, m[1] = TIME_REMINDER_EXPIRED_IND, m[3] = 1;
        const time_date d{moment.year, moment.month, moment.day};
        const time_of_day t{moment.hour, moment.minute, moment.second};
        cldr_sb_datetime_put(m + 4, &d, &t, TIME_KIND_REMINDER, 3);
        CM_ComMgr_SendIndWithResource(&g_time, TIME_RESOURCE, m);
    });
}

void Send(const Bytes& request) {
    dialog_test::InUi([&] { CM_ComMgr_SendToResource(CLDR_RESOURCE, &g_client, Message(request)); });
}

void SendTo(std::uint8_t resource, const Bytes& request) {
    dialog_test::InUi([&] { CM_ComMgr_SendToResource(resource, &g_client, Message(request)); });
}

void Indicate(std::uint8_t resource, const Bytes& indication) {
    dialog_test::InUi([&] { CM_ComMgr_SendIndWithResource(&g_client, resource, Message(indication)); });
}

std::vector<Received> ReceivedAll() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

std::vector<Bytes> ReceivedId(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> v;
    for (const Received& r : g_received)
        if (r.key == (CLDR_RESOURCE << 8 | id)) v.push_back(r.bytes);
    return v;
}

void ClearReceived() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_received.clear();
}

bool WaitFor(const std::function<bool()>& until) { return dialog_test::SettleUntil(until); }

void InUi(const std::function<void()>& action) { dialog_test::InUi(action); }

}  // namespace cldr_harness
