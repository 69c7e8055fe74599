// Container boxes, which hold and own an ordered list of children; active
// boxes, through which key and activate events reach the document (the
// active container, such as a link around text, and the active leaf box,
// the base of the form boxes); the event handler that receives those
// events; and the empty box, a placeholder of a specified size.
#pragma once

#include "rz_adt_vector.h"
#include "rz_evt.h"
#include "rz_lmgr_box.h"

struct RZ_LMgr_ContainerBox_t {
    RZ_LMgr_Box_t super;
    RZ_ADT_ResizableVector_t* children;  // box pointers in document order; owned with the boxes
    RZ_ADT_ResizableVector_t ownChildren;  // what `children` points to: the vector lives in the box's block
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_ContainerBox_Class;

// ---- Events ----

struct RZ_LMgr_EventHandler_t {
    RZ_Object_Core_t core;
};
struct RZ_LMgr_EventHandler_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // Non-zero when the event was absorbed.
    RZ_Uint8 (*processEvent)(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t* box, RZ_Evt_Event_t* event);
};
extern const RZ_LMgr_EventHandler_Class_t RZ_LMgr_EventHandler_Class;
inline RZ_Uint8 RZ_LMgr_EventHandler_ProcessEvent(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t* box,
                                                  RZ_Evt_Event_t* event) {
    return RZ_ClassOf<RZ_LMgr_EventHandler_Class_t>(handler)->processEvent(handler, box, event);
}

// The interface the view asks a box for to send it events.
struct RZ_LMgr_IEventListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Uint8 (*processEvent)(RZ_Object_t* listener, RZ_Evt_Event_t* event);
};
extern const RZ_LMgr_IEventListener_Class_t RZ_LMgr_IEventListener_Class;
inline RZ_Uint8 RZ_LMgr_IEventListener_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    return RZ_ClassOf<RZ_LMgr_IEventListener_Class_t>(listener)->processEvent(listener, event);
}

struct RZ_LMgr_ActiveContainerBox_t {
    RZ_LMgr_ContainerBox_t super;
    RZ_Object_Core_t eventListener;          // secondary
    RZ_LMgr_EventHandler_t* eventHandler;    // owned, unless the box is a clone
    RZ_Uint32 linkKind;                      // 0 ordinary, 1 telephone link
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_ActiveContainerBox_Class;

struct RZ_LMgr_ActiveBox_t {
    RZ_LMgr_Box_t super;
    RZ_Object_Core_t eventListener;        // secondary
    RZ_LMgr_EventHandler_t* eventHandler;  // owned
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_ActiveBox_Class;
// Construction arguments: property capacity, event handler.
RZ_Status_t RZ_LMgr_ActiveBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_LMgr_ActiveBox_Destruct(RZ_Object_t* object);
// The active box's listener record, for subclasses that keep it.
extern const RZ_LMgr_IEventListener_Class_t RZ_LMgr_ActiveBox_EventListener;

struct RZ_LMgr_EmptyBox_t {
    RZ_LMgr_Box_t super;
};
extern const RZ_LMgr_Box_Class_t RZ_LMgr_EmptyBox_Class;

// ---- Creation ----

RZ_LMgr_ContainerBox_t* RZ_LMgr_ContainerBox_New(RZ_Uint16 capacity);
RZ_LMgr_ActiveContainerBox_t* RZ_LMgr_ActiveContainerBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler);
RZ_LMgr_EmptyBox_t* RZ_LMgr_EmptyBox_New(RZ_Uint16 capacity);
// The construct and destruct of the container level, for subclasses.
RZ_Status_t RZ_LMgr_ContainerBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_LMgr_ContainerBox_Destruct(RZ_Object_t* object);

// ---- Children ----

// Removes the child from its old parent first; 0xFFFF appends.
RZ_Status_t RZ_LMgr_ContainerBox_InsertChildAt(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                               RZ_Uint16 index);
RZ_Status_t RZ_LMgr_ContainerBox_AddChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child);
// 0 when the reference child is not a child.
RZ_Status_t RZ_LMgr_ContainerBox_InsertChildBefore(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                                   RZ_LMgr_Box_t* reference);
RZ_Status_t RZ_LMgr_ContainerBox_InsertChildAfter(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                                  RZ_LMgr_Box_t* reference);
// Appends the source's children in order; always 1.
RZ_Status_t RZ_LMgr_ContainerBox_MoveChildren(RZ_LMgr_ContainerBox_t* destination, RZ_LMgr_ContainerBox_t* source);
// 0 when the old child is not a child; the old child is not deleted.
RZ_Status_t RZ_LMgr_ContainerBox_ReplaceChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* oldChild,
                                              RZ_LMgr_Box_t* newChild);
RZ_Uint16 RZ_LMgr_ContainerBox_GetChildIndex(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child);
// 20 when absent; the child is not deleted.
RZ_Status_t RZ_LMgr_ContainerBox_RemoveChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child);
RZ_Status_t RZ_LMgr_ContainerBox_RemoveAllChildren(RZ_LMgr_ContainerBox_t* container);
RZ_Uint16 RZ_LMgr_ContainerBox_GetChildCount(const RZ_LMgr_ContainerBox_t* container);
RZ_LMgr_Box_t* RZ_LMgr_ContainerBox_GetChild(const RZ_LMgr_ContainerBox_t* container, RZ_Uint16 index);
// A clone of the container holding its children before `index`; null when
// the container has fewer than two children, the index is not below the
// count, or a step fails.
// The clone is marked as a piece (box-flags RZ_LMGR_BOX_FLAG_SPLIT_PIECE):
// the rest of the container is the box after it.
RZ_LMgr_ContainerBox_t* RZ_LMgr_ContainerBox_SplitAtIndex(RZ_LMgr_ContainerBox_t* container, RZ_Uint16 index);
constexpr RZ_Int32 RZ_LMGR_BOX_FLAG_SPLIT_PIECE = 16;
bool RZ_LMgr_ContainerBox_IsSplitPiece(RZ_LMgr_Box_t* box);
// Puts a piece back into the rest of its container: its children go to the
// rest's front, and the rest's side at the cut gets back the border style,
// padding and margin it had. The piece is left empty for the caller to
// delete; 10 when out of memory.
RZ_Status_t RZ_LMgr_ContainerBox_JoinPiece(RZ_LMgr_ContainerBox_t* piece, RZ_LMgr_ContainerBox_t* rest);
// Replaces block-level flow, table and row children by plain containers.
RZ_Status_t RZ_LMgr_ContainerBox_FlattenBlockChildren(RZ_LMgr_ContainerBox_t* container);

// The container level's overrides, for subclasses.
RZ_Status_t RZ_LMgr_ContainerBox_Resize(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_ContainerBox_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                                        RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags);
RZ_Int16 RZ_LMgr_ContainerBox_GetBaseline(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_LMgr_ContainerBox_Shift(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy);
RZ_LMgr_Box_t* RZ_LMgr_ContainerBox_Clone(RZ_LMgr_Box_t* box);

// The listeners' operation: 0 without an event handler.
RZ_Uint8 RZ_LMgr_ActiveContainerBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);
RZ_Uint8 RZ_LMgr_ActiveBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);
// The event handler of an active container or active box, else null.
RZ_LMgr_EventHandler_t* RZ_LMgr_Box_GetEventHandler(RZ_LMgr_Box_t* box);
