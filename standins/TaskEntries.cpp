#include "TaskEntries.h"

#include "cm_taskloop.h"

namespace {

const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};

// Timer words of a task without framework timers are dropped.
int DropTimer(std::uint16_t) { return 1; }

}  // namespace

// One instance (dynamic data, object records, numbers) and one entry per task.
#define STANDIN_TASK_START(task, cm_name, cm_obj, cm_max, start, ...)                                      \
    namespace {                                                                                            \
    CM_ComMgrDyn task##_dyn;                                                                               \
    CM_ComMgrRecord task##_list[cm_max];                                                                   \
    std::uint16_t task##_numbers[] = {__VA_ARGS__};                                                        \
    const CM_ComMgrInstance task##_instance = {&task##_dyn, task##_list, start, task##_numbers, cm_name,   \
                                               cm_max, 0, cm_obj};                                         \
    }                                                                                                      \
    void task##_entry() {                                                                                  \
        static const CM_TaskLoopConfig config = {&task##_instance, nullptr, 0, DropTimer, nullptr, nullptr}; \
        CM_TaskLoop_Run(config);                                                                           \
    }

#define STANDIN_TASK(task, cm_name, cm_obj, cm_max, ...) \
    STANDIN_TASK_START(task, cm_name, cm_obj, cm_max, kNoStart, __VA_ARGS__)

