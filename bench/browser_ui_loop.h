// The UI task's command manager and task loop of the browser's benchmarks
// that run the UI task and QN_WAE1_TASK: the native dispatcher's timer
// goes to the browser's message dispatcher. One translation unit of a
// benchmark program includes it.
#pragma once

#include <cstdint>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"

namespace browser_bench {

inline CM_ComMgrDyn ui_dyn;
inline CM_ComMgrRecord ui_list[4];
inline std::uint16_t ui_numbers[] = {246, 247, 0};
inline const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
inline const CM_ComMgrInstance kUiInstance = {&ui_dyn, ui_list, kNoStart, ui_numbers, "CM_UI", 4, 0, 17};

inline int UiTimer(std::uint16_t os_timer) {
    if (os_timer == RZ_OSU_UI_DISPATCHER_TIMER) RZ_MsgDsp_NativeTimerExpired();
    return 1;
}
inline const CM_TaskLoopConfig kUiLoop = {&kUiInstance, nullptr, 0, UiTimer, nullptr, nullptr};

}  // namespace browser_bench
