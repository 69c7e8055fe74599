// What the two link fuzz targets share: a phone booted once with one task
// that holds a comm manager, a registered connection object and the task's
// dispatcher, and serves each input in that task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "link_fuzz_boot.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace engine_link_fuzz {

using Entry = int (*)(const std::uint8_t*, std::size_t);

inline link_fuzz::Handover g_input;
inline Entry g_entry = nullptr;

constexpr os_task_id kTask = 26;     // a task number the phone leaves unused
constexpr std::uint8_t kCm = 2;      // the task's comm-manager object
constexpr std::uint16_t kEntity = 0x21;

inline CM_ComMgrDyn g_dyn;
inline CM_ComMgrRecord g_recs[8];
inline const CM_StartEntry kStart[] = {{0, 0, nullptr}};
inline const CM_ComMgrInstance kInst = {&g_dyn, g_recs, kStart, nullptr, "CM_FUZZ", 8, 0, kCm};
inline const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};
inline ConnLayer g_entity;

inline void Task() {
    static std::uint8_t routes[64];
    for (auto& r : routes) r = ZN_TASK_NONE;
    routes[kCm] = kTask;
    for (int o = 0x20; o < 0x30; ++o) routes[o] = kTask;
    zn_object_table_use(routes, sizeof routes);
    zn_init();
    CM_TaskLoop_Init(kLoop);
    ooc_new(&ConnLayer_Class, &g_entity, kEntity, 0);
    CM_ComMgr_Register(&g_entity, kEntity, 0);
    CM_ComMgr_SetReady(&g_entity);
    auto* dispatcher = new TaskDispatcher(&g_entity);
    (void)dispatcher;  // lives as long as the run
    for (;;) {
        if (!g_input.input.wait(60000)) continue;
        g_entry(g_input.data, g_input.size);
        CM_ComMgr_DrainLocalQueue();
        g_input.served.post();
    }
}

inline bool Boot(Entry entry) {
    g_entry = entry;
    static kt::Tables tables;
    tables.task(kTask, "ENGINE_LINK_FUZZ", Task, 10, 16, 4);
    return link_fuzz::boot(tables, {kTask});
}

inline int serve(Entry entry, const std::uint8_t* data, std::size_t size) {
    static const bool booted = Boot(entry);
    (void)booted;
    g_input.run(data, size, "the link task did not serve the input");
    return 0;
}

}  // namespace engine_link_fuzz
