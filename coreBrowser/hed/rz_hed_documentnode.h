// The document tree: the document node every node of it derives from (the
// document root and the content handlers), the composite interface through
// which a node shows its children, the composite aggregate that keeps
// children under pointer-sized keys (the client data of the embedded load,
// such as the element that asked for it), the iterator over them, the tree
// visitor, and the box event handler that passes a box's events back to
// the node that made it.
#pragma once

#include "rz_adt_map.h"
#include "rz_lmgr_container.h"
#include "rz_object.h"

struct RZ_LMgr_Box_t;
struct RZ_HED_UrlRequest_t;
struct RZ_HED_UrlResponse_t;

// Cancel types.
enum : RZ_Int32 {
    RZ_HED_CANCEL_BY_SHELL = 0,
    RZ_HED_CANCEL_REPLACED = 1,
    RZ_HED_CANCEL_ERROR = 2,
};

struct RZ_HED_DocumentNode_t {
    RZ_Object_Core_t core;
    RZ_HED_DocumentNode_t* parent;  // not owned; null for the document root
};

struct RZ_HED_DocumentNode_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*cancel)(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
    RZ_Status_t (*attachChild)(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t loadStatus,
                               RZ_HED_UrlResponse_t* response, RZ_Word clientData);
    RZ_Status_t (*initialize)(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
    RZ_Status_t (*nodeChanged)(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* changed);
    RZ_Status_t (*getBoxTree)(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
    RZ_Bool (*handleEvent)(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event, RZ_Word context);
    RZ_Status_t (*handleError)(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request, RZ_Uint16 errorClass,
                               RZ_Uint32 errorCode);
    RZ_Status_t (*suspend)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*resume)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*allLoadsComplete)(RZ_HED_DocumentNode_t* node);
    RZ_Status_t (*processingComplete)(RZ_HED_DocumentNode_t* node);
};
extern const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentNode_Class;

// Construction argument: the parent node (null for none).
RZ_Status_t RZ_HED_DocumentNode_Construct(RZ_Object_t* object, va_list* args);
// Unlinks the node from its parent and cancels its loads at the root.
void RZ_HED_DocumentNode_Destruct(RZ_Object_t* object);
// The node at the top of the parent links (the node itself without parent).
RZ_HED_DocumentNode_t* RZ_HED_DocumentNode_GetRootNode(RZ_HED_DocumentNode_t* node);
// The base slots, for subclasses that extend a slot.
RZ_Status_t RZ_HED_DocumentNode_Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
RZ_Status_t RZ_HED_DocumentNode_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                            RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                            RZ_Word clientData);
RZ_Status_t RZ_HED_DocumentNode_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
RZ_Status_t RZ_HED_DocumentNode_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* changed);
RZ_Bool RZ_HED_DocumentNode_HandleEvent(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event,
                                        RZ_Word context);
RZ_Status_t RZ_HED_DocumentNode_HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request,
                                            RZ_Uint16 errorClass, RZ_Uint32 errorCode);
RZ_Status_t RZ_HED_DocumentNode_Suspend(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_DocumentNode_Resume(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_DocumentNode_ProcessingComplete(RZ_HED_DocumentNode_t* node);
// Through the node's slot.
inline RZ_Status_t RZ_HED_DocumentNode_CallGetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->getBoxTree(node, boxTree);
}

// The document root's part in a node's life: whether the top of a tree is
// a document root, and the cancelling of the loads a node still owns there
// (so that no response reaches a deleted owner). The root provides them.
bool RZ_HED_DocumentRoot_IsRoot(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_DocumentRoot_CancelLoads(RZ_HED_DocumentNode_t* root, RZ_HED_DocumentNode_t* owner);

// ---- The composite interface ----

struct RZ_ADT_Iterator_t;
struct RZ_HED_ICompositeNode_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*removeChild)(RZ_Object_t* composite, RZ_HED_DocumentNode_t* child);
    // A new iterator over the child nodes (the caller deletes it): 1, 20
    // without a children store, 10.
    RZ_Status_t (*getChildren)(RZ_Object_t* composite, RZ_ADT_Iterator_t** iterator);
};
extern const RZ_HED_ICompositeNode_Class_t RZ_HED_ICompositeNode_Class;
// Through the composite interface of any object that has one.
RZ_Status_t RZ_HED_ICompositeNode_RemoveChild(void* object, RZ_HED_DocumentNode_t* child);
RZ_Status_t RZ_HED_ICompositeNode_GetChildren(void* object, RZ_ADT_Iterator_t** iterator);

// ---- The composite aggregate ----

struct RZ_HED_CompositeNode_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t composite;  // the RZ_HED_ICompositeNode_Class secondary
    RZ_ADT_Map_t* children;      // key (a machine word) -> child node; owned with them
};
struct RZ_HED_CompositeNode_Class_t {
    RZ_Object_AggregateClass_t aggregate;
    RZ_Status_t (*addChild)(RZ_HED_CompositeNode_t* composite, RZ_HED_DocumentNode_t* child, RZ_Word key);
};
extern const RZ_HED_CompositeNode_Class_t RZ_HED_CompositeNode_Class;
extern const RZ_HED_ICompositeNode_Class_t RZ_HED_CompositeNode_ICompositeNode_Class;

// 1; 10 when the map or the entry cannot be made; 11 otherwise. A second
// child under a key replaces the stored pointer.
RZ_Status_t RZ_HED_CompositeNode_AddChild(RZ_HED_CompositeNode_t* composite, RZ_HED_DocumentNode_t* child,
                                          RZ_Word key);
RZ_HED_DocumentNode_t* RZ_HED_CompositeNode_LookupChild(RZ_HED_CompositeNode_t* composite, RZ_Word key);
// Removes and deletes the child under the key: 1, 20 when there is none.
RZ_Status_t RZ_HED_CompositeNode_DeleteChild(RZ_HED_CompositeNode_t* composite, RZ_Word key);
// Deletes every child and the map: 1, 10 or 11.
RZ_Status_t RZ_HED_CompositeNode_DeleteChildren(RZ_HED_CompositeNode_t* composite);
RZ_Status_t RZ_HED_CompositeNode_RemoveChild(RZ_Object_t* composite, RZ_HED_DocumentNode_t* child);
RZ_Status_t RZ_HED_CompositeNode_GetChildren(RZ_Object_t* composite, RZ_ADT_Iterator_t** iterator);

// ---- Iterating and walking ----

// The values (child nodes) of a children map, first to last.
extern const RZ_ADT_Iterator_Class_t RZ_HED_ChildIterator_Class;
RZ_ADT_MapIterator_t* RZ_HED_ChildIterator_New(RZ_ADT_Map_t* map);
RZ_Status_t RZ_HED_ChildIterator_Initialize(RZ_ADT_MapIterator_t* iterator, RZ_ADT_Map_t* map);

// A pre-order walk of the nodes below a start node (the start node first).
// A node without children or without the composite interface is a leaf.
struct RZ_HED_TreeVisitor_t {
    RZ_Object_Core_t core;
    RZ_HED_DocumentNode_t* rootNode;
    RZ_HED_DocumentNode_t* currentNode;  // handed out next; null at the end
    RZ_ADT_Iterator_t* childIterator;    // unused: each step asks afresh
};
extern const RZ_Object_DynamicClass_t RZ_HED_TreeVisitor_Class;
// 1; 15 when the start is not a document node. Ended with RZ_Object_Terminate.
RZ_Status_t RZ_HED_TreeVisitor_Initialize(RZ_HED_TreeVisitor_t* visitor, RZ_HED_DocumentNode_t* start);
RZ_Bool RZ_HED_TreeVisitor_HasMore(RZ_HED_TreeVisitor_t* visitor);
// 1 with the node; 20 when the walk is over; 10 or 11 when advancing failed.
RZ_Status_t RZ_HED_TreeVisitor_Next(RZ_HED_TreeVisitor_t* visitor, RZ_HED_DocumentNode_t** node);

// ---- The box event handler ----

// {document node, context word}: its event operation calls the node's
// handle-event slot with (box, event, context).
struct RZ_HED_EventHandler_t {
    RZ_LMgr_EventHandler_t super;
    RZ_HED_DocumentNode_t* node;  // not owned
    RZ_Word context;
};
extern const RZ_LMgr_EventHandler_Class_t RZ_HED_EventHandler_Class;
RZ_HED_EventHandler_t* RZ_HED_EventHandler_New(RZ_HED_DocumentNode_t* node, RZ_Word context);

// ---- The number collector ----

struct RZ_ADT_DynamicVector_t;
struct RZ_HED_INumberCollector_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*collect)(RZ_Object_t* collector, RZ_ADT_DynamicVector_t* texts);
};
extern const RZ_HED_INumberCollector_Class_t RZ_HED_INumberCollector_Class;
