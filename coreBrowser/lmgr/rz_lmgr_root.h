// The root box: the top of a box tree and the flow that holds the whole
// page. Through its box-tree listener (the view) it finds the device
// context and asks for boxes to be redrawn. It prepares a tree for
// formatting, keeps the floats of the whole tree, renders the tree once
// recording what it drew and redraws from that record afterwards, drives
// blinking text with a timer, and reports the extent of the laid-out page.
#pragma once

#include "rz_lmgr_bidi.h"
#include "rz_system_timer_ujx.h"

// Something the view keeps on the page's behalf.
struct RZ_LMgr_Action_t {
    RZ_Object_Core_t core;
};

// The view's side of a box tree. An operation may be null: the root box then
// does without it.
struct RZ_LMgr_IBoxTreeListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_GDI_DC* (*getDeviceContext)(RZ_Object_t* listener);                              // 1
    RZ_Object_t* (*getView)(RZ_Object_t* listener);                                     // 2, the view's own
    void (*boxNotification)(RZ_Object_t* listener, RZ_LMgr_Box_t* box);                 // 3
    RZ_Status_t (*addAction)(RZ_Object_t* listener, RZ_LMgr_Action_t* action);          // 4
    RZ_Status_t (*removeAction)(RZ_Object_t* listener, RZ_LMgr_Action_t* action);       // 5
    void (*treeReset)(RZ_Object_t* listener);                                           // 6
    RZ_Status_t (*refreshBox)(RZ_Object_t* listener, RZ_LMgr_Box_t* box);               // 7
};
extern const RZ_LMgr_IBoxTreeListener_Class_t RZ_LMgr_IBoxTreeListener_Class;

// The root box's action table, a secondary that forwards to the listener.
struct RZ_LMgr_IActionTable_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*addAction)(RZ_Object_t* actionTable, RZ_LMgr_Action_t* action);
    RZ_Status_t (*removeAction)(RZ_Object_t* actionTable, RZ_LMgr_Action_t* action);
};
extern const RZ_LMgr_IActionTable_Class_t RZ_LMgr_IActionTable_Class;

struct RZ_LMgr_RootBox_t {
    RZ_LMgr_BidiFlowBox_t super;
    RZ_Object_Core_t actionTable;           // secondary
    RZ_Object_t* boxTreeListener;           // the view's listener interface; not owned
    RZ_GDI_Rectangle_t extent;              // what the first render after formatting drew
    RZ_Uint8 extentDirty;
    RZ_ADT_ResizableVector_t* renderedBoxes;  // box pointers of the last full render; owned
    RZ_ADT_ResizableVector_t* renderedClips;  // a rectangle for each
    RZ_Uint8 renderValid;
    RZ_LMgr_BidiFlowBox_t* bodyBox;         // the flow with `-xyz-is-body` true; not owned
    RZ_ADT_ResizableVector_t* placedFloats;   // owned; the floats are not
    RZ_ADT_ResizableVector_t* pendingFloats;
    RZ_Uint32 layoutSteps;                  // for the watchdog
    RZ_Word owner;                          // kept for the view
    RZ_System_UJXTimer_t* blinkTimer;       // owned
    RZ_Uint8 blinkCountdown;
    RZ_Uint8 blinkOff;
    RZ_Uint8 hasBlink;
    RZ_Uint8 blinkEnabled;                  // set by the view while the document is shown
};
extern const RZ_LMgr_FlowBox_Class_t RZ_LMgr_RootBox_Class;

// Layout steps between two calls of the phone's watchdog.
constexpr RZ_Uint32 RZ_LMGR_WATCHDOG_STEPS = 200;
// Blinking: the period and the cycles.
constexpr RZ_Uint32 RZ_LMGR_BLINK_PERIOD_MS = 500;
constexpr RZ_Uint8 RZ_LMGR_BLINK_CYCLES = 16;
// The longest text box; longer ones are cut into pieces of this many.
constexpr RZ_Uint32 RZ_LMGR_TEXT_LIMIT = 10000;
constexpr RZ_Uint32 RZ_LMGR_TEXT_PIECE = 100;

RZ_LMgr_RootBox_t* RZ_LMgr_RootBox_New(RZ_Word owner);
RZ_Status_t RZ_LMgr_RootBox_Initialize(RZ_LMgr_RootBox_t* rootBox);
RZ_GDI_DC* RZ_LMgr_RootBox_GetDeviceContext(RZ_LMgr_RootBox_t* rootBox);
RZ_Status_t RZ_LMgr_RootBox_RefreshBox(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_RootBox_NotifyBox(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box);
// Stops blinking, tells the listener, drops the render record.
void RZ_LMgr_RootBox_Reset(RZ_LMgr_RootBox_t* rootBox);
void RZ_LMgr_RootBox_ClearRenderedBoxes(RZ_LMgr_RootBox_t* rootBox);
RZ_Status_t RZ_LMgr_RootBox_GetExtents(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_LMgr_RootBox_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                                   RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags);
void RZ_LMgr_RootBox_BlinkTimerCallback(void* rootBox);
RZ_Status_t RZ_LMgr_RootBox_ToggleBlink(RZ_LMgr_RootBox_t* rootBox);
// One more layout step; calls the phone's watchdog every 200.
void RZ_LMgr_RootBox_CountLayoutStep(RZ_LMgr_RootBox_t* rootBox);
// Grows the extent by a drawn rectangle while the extent is being found.
void RZ_LMgr_RootBox_GrowExtent(RZ_LMgr_RootBox_t* rootBox, const RZ_GDI_Rectangle_t* visible);
// Records a drawn box and its clip; 10 when out of memory.
RZ_Status_t RZ_LMgr_RootBox_RecordRendered(RZ_LMgr_RootBox_t* rootBox, RZ_LMgr_Box_t* box,
                                           const RZ_GDI_Rectangle_t* clip);
