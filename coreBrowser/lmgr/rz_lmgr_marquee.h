// The marquee box: moves its content horizontally inside its parent box, one
// step per timer expiry, by the parent's marquee properties: scroll (the
// content crosses the parent until it has left it), slide (it comes in and
// stops at the far edge, pauses about a second and starts again) or
// alternate (back and forth between the parent's edges). The parent hides
// what has moved out.
#pragma once

#include "rz_lmgr_flow.h"
#include "rz_system_timer_ujx.h"

struct RZ_LMgr_MarqueeBox_t {
    RZ_LMgr_FlowBox_t super;
    RZ_Uint8 initialized;
    RZ_System_UJXTimer_t* marqueeTimer;  // owned
    RZ_Uint8 atEnd;
    RZ_Int16 loopsLeft;
    RZ_Int16 pauseTicks;
    RZ_Uint32 scrollStyle;      // scroll, slide or alternate
    RZ_Uint32 scrollDirection;  // ltr or rtl
    RZ_Int16 amount;            // pixels a step
    RZ_Uint16 period;           // milliseconds
};
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_MarqueeBox_Class;

// Periods of the speed keywords, and of a speed number of 0 or less.
constexpr RZ_Uint16 RZ_LMGR_MARQUEE_NORMAL_MS = 150;
constexpr RZ_Uint16 RZ_LMGR_MARQUEE_SLOW_MS = 400;
constexpr RZ_Uint16 RZ_LMGR_MARQUEE_FAST_MS = 85;
constexpr RZ_Uint16 RZ_LMGR_MARQUEE_ZERO_SPEED_MS = 200;
constexpr RZ_Int16 RZ_LMGR_MARQUEE_MAX_LOOPS = 16;

RZ_LMgr_MarqueeBox_t* RZ_LMgr_MarqueeBox_New(RZ_Uint16 capacity);
RZ_Status_t RZ_LMgr_MarqueeBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Status_t RZ_LMgr_MarqueeBox_InitPosition(RZ_LMgr_MarqueeBox_t* marquee);
RZ_Status_t RZ_LMgr_MarqueeBox_StartTimer(RZ_LMgr_MarqueeBox_t* marquee);
void RZ_LMgr_MarqueeBox_StopTimer(RZ_LMgr_MarqueeBox_t* marquee);
void RZ_LMgr_MarqueeBox_TimerCallback(void* marquee);
RZ_Status_t RZ_LMgr_MarqueeBox_Step(RZ_LMgr_MarqueeBox_t* marquee);
