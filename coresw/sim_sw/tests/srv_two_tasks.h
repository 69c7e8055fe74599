// The two tasks of a SIM server test on a kernel of the test's own: the
// server's task and a client task, each with a communication manager
// instance of its own (the server's on fwt::kCmX, the client's on
// fwt::kCmY), the task loops' configurations, and the object table that
// routes the two managers, the SIM server and the client's objects to their
// tasks. The server task's loop hands every simple event it takes to the
// objects subscribed to its id.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "os.h"
#include "os_mem.h"
#include "sim_server.h"
#include "zn.h"

namespace srv_tasks {

// The server loop's simple events: to the subscribed objects, the block
// freed.
inline int Broadcast(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a1 = e->args[0], a2 = e->args[1], a3 = e->args[2];
    os_block_dealloc(e);
    CM_ComMgr_BroadcastEvent(id, a1, a2, a3);
    return 1;
}

inline constexpr CM_StartEntry kNoStart[] = {{0, 0, nullptr}};

// One task's manager: the instance with its records and the loop's
// configuration (with the broadcast of simple events when `events`).
template <std::uint16_t Records>
struct Manager {
    CM_ComMgrDyn dyn{};
    CM_ComMgrRecord records[Records]{};
    CM_ComMgrInstance instance;
    CM_TaskLoopConfig loop;
    Manager(const char* name, std::uint8_t object, bool events)
        : instance{&dyn, records, kNoStart, nullptr, name, Records, 0, object},
          loop{&instance, nullptr, 0, nullptr, events ? Broadcast : nullptr, nullptr} {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
};

// The server's manager (records for the server and its services) and the
// client's.
template <std::uint16_t ServerRecords = 4>
struct Pair {
    Manager<ServerRecords> server{"CM_SIM", fwt::kCmX, true};
    Manager<4> client{"CM_CLIENT", fwt::kCmY, false};
};

// The object table: the server's manager and the SIM server on
// `server_task`, the client's manager and `client_objects` on `client_task`;
// the table in use, which a test may route more objects with (every object
// number, the UI task's dynamic ones among them).
inline constexpr std::uint16_t kRoutes = 0x400;
inline std::uint8_t* Routes(os_task_id server_task, os_task_id client_task,
                            std::initializer_list<std::uint16_t> client_objects) {
    static std::uint8_t table[kRoutes];
    std::memset(table, ZN_TASK_NONE, sizeof table);
    table[fwt::kCmX] = server_task;
    table[fwt::kCmY] = client_task;
    table[SIM_SRV_OBJECT] = server_task;
    for (const std::uint16_t object : client_objects)
        if (object < sizeof table) table[object] = client_task;
    zn_object_table_use(table, sizeof table);
    return table;
}

// The client task's objects: the client, subscribed to `subscriptions`,
// and terminal control's object on its resource, each handing what reaches
// it to `keep`; both made ready and the subscriptions updated. Called on
// the client task after its loop's initialisation.
struct ClientObjects {
    fwt::TestObj client_mem{}, mtc_mem{};
    fwt::TestObj* client = nullptr;
    fwt::TestObj* mtc = nullptr;
    void Make(std::uint16_t client_object, std::uint16_t mtc_object, std::uint8_t mtc_resource,
              const std::uint16_t* const* subscriptions,
              void (*keep)(fwt::TestObj*, void*, std::uint8_t*, std::uint16_t)) {
        client = fwt::make_obj(&client_mem, client_object, 0, nullptr);
        client->hook = keep;
        CM_ComMgr_SetReady(client);
        CM_ComMgr_SetSubscriptions(client, subscriptions);
        mtc = fwt::make_obj(&mtc_mem, mtc_object, mtc_resource, nullptr);
        mtc->hook = keep;
        CM_ComMgr_SetReady(mtc);
        CM_ComMgr_UpdateSubscriptions();
    }
};

}  // namespace srv_tasks
