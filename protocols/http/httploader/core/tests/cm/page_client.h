// The loader client's side of page fetches on running tasks: loads through
// the delegate, their events, and the WAP connection settings of a packet
// bearer: the settings server in the client task, the real one with its
// store in permanent memory, or the scripted one of the tests that need
// answers the real one never gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../../tests/loader_test_client.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"
#include "cm_commgr.h"
#include "http_str.h"
#include "pmm.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"
#include "net_phone.h"
#include "packet_set.h"
#include "zn.h"

namespace netphone {

using loader_test::Event;
using loader_test::Line;
using loader_test::LoaderClient;

constexpr std::uint16_t kWapConnObject = 0x3C;

inline constexpr std::uint32_t kGet = 0, kPost = 1, kHead = 2;

// Makes `c` a fresh client with a delegate of its own for the browser's
// settings; false when the delegate could not be made.
inline bool StartLoaderClient(LoaderClient& c) {
    c = LoaderClient{};
    c.cls = &loader_test::kLoaderClientClass;
    c.delegate = http_delegate_new(&c, loader_test::BrowserSettings());
    return c.delegate != nullptr;
}

// Shuts the client's delegate down and waits until it is gone; false when
// it is still there after a minute.
inline bool StopLoaderClient(LoaderClient& c) {
    if (c.delegate) ooc_send0(c.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    return poll([&c] { return c.delegate == nullptr; });
}

// `pipelined`: the request may go on a connection behind others.
inline void Load(LoaderClient& c, const std::string& url, SimWord handle, std::uint32_t method = kGet,
                 const std::string& body = "", bool pipelined = false) {
    HTTP_Delegate_LoadRecord r{};
    r.url = HTTP_Str_Dup(url.c_str());
    r.method = method;
    r.secondByte = pipelined ? 1 : 0;
    r.headers = HTTP_List_New();
    HTTP_Headers_Add(r.headers, Line("Accept: */*"));
    if (!body.empty()) {
        r.body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(body.size())));
        std::memcpy(r.body, body.data(), body.size());
        r.bodyLength = static_cast<std::uint32_t>(body.size());
        HTTP_Headers_Add(r.headers, Line("Content-Type: text/plain"));
    }
    std::uint32_t id = 0;
    ooc_send(c.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), handle, ooc_ptr(&id));
}

// The events of one load (by client handle), in order.
inline std::vector<Event> EventsOf(const LoaderClient& c, SimWord handle) {
    std::vector<Event> out;
    for (const Event& e : c.events) {
        if ((e.id == PM_HTTPDELEGATE_LOAD_ACK && e.a1 == handle) || (e.id == PM_HTTPDELEGATE_LOAD_RESP && e.a2 == handle)) {
            out.push_back(e);
        }
    }
    return out;
}

inline bool Answered(const LoaderClient& c, SimWord handle) {
    const std::vector<Event> ev = EventsOf(c, handle);
    return std::any_of(ev.begin(), ev.end(), [](const Event& e) { return e.id == PM_HTTPDELEGATE_LOAD_RESP; });
}

// The real settings server in the running task (the client task), made
// at the first call of a phone's run (it starts the stores on that run's
// permanent memory),
// and the active set of type 0 made a GPRS set with the access point
// "internet", through the proxy at host:port when a host is given, else
// without one. False when the store refused a step.
inline bool UsePacketSet(const char* proxyHost = nullptr, std::uint16_t proxyPort = 0) {
    if (!WAP_CONNServer_Instance() || !CM_ComMgr_Record(WAP_CONNServer_Instance())) {
        WAP_CONNServer_Create(kWapConnObject);
        CM_ComMgr_SetReady(WAP_CONNServer_Instance());  // a member of no group here
    }
    return StorePacketSet(proxyHost, proxyPort);
}

// The phone's object table with the WAP connection settings server in the
// client task.
struct SettingsServerInClientTask {
    std::uint8_t objects[0x140];
    SettingsServerInClientTask() {
        for (std::uint16_t o = 0; o < sizeof objects; ++o) objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        objects[kWapConnObject] = netphone::kClientTask;
        zn_object_table_use(objects, sizeof objects);
    }
    ~SettingsServerInClientTask() { zn_object_table_use(nullptr, 0); }  // the phone's own table
};

}  // namespace netphone
