/*
 * Implements the document tree: nodes with a parent pointer, composites that keep their children
 * in a map under a key, and the means to walk them. Change and error reports climb from parent to
 * parent through the class slots, so any node on the way can override them. Loads belong to the
 * document root, which a node finds by climbing, so a node must still be linked when its loads are
 * to be cancelled. The parent pointer and the map entry are two separate links, set apart from
 * each other, and removal has to undo both. The tree visitor goes through a subtree parent first,
 * and the event handler passes box events on to a node.
 */
#include "rz_hed_documentnode.h"

#include <cstdarg>
#include <cstddef>

namespace {

// Calls go through the class of the object itself, so a subclass's override runs even when a
// default of this file makes the call.
const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

RZ_Status_t NoBoxTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t NoAllLoadsComplete(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

const RZ_HED_ICompositeNode_Class_t* CompositeClass(RZ_Object_t* composite) {
    return RZ_ClassOf<RZ_HED_ICompositeNode_Class_t>(composite);
}

// Leads from the interface part embedded in the aggregate back to the aggregate, which holds the
// map. It needs the interface pointer, not one to the node.
RZ_HED_CompositeNode_t* AggregateOf(RZ_Object_t* composite) {
    return reinterpret_cast<RZ_HED_CompositeNode_t*>(RZ_Object_GetPrimary(composite));
}

// Narrows the map's results to 1, 10 and 11. A 20 from the map also becomes 11, so callers that
// give 20 a meaning test for it before mapping.
RZ_Status_t MapStatus(RZ_Status_t status) {
    return status == RZ_STAT_SUCCESS || status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}

}  // namespace

// ---- Document nodes ----

RZ_Status_t RZ_HED_DocumentNode_Construct(RZ_Object_t* object, va_list* args) {
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(object);
    // Sets only the upward link. The parent does not learn of the node until it is added with
    // AddChild, which in turn leaves this pointer alone.
    node->parent = reinterpret_cast<RZ_HED_DocumentNode_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void RZ_HED_DocumentNode_Destruct(RZ_Object_t* object) {
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(object);
    // A composite that deletes its children clears this pointer first, so their destructors stop
    // here and leave its map alone.
    if (!node->parent) return;
    // The root must be found first: RemoveChild clears the parent pointer, and after that the
    // climb would end at the node itself.
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(node);
    if (RZ_Object_QuerySecondary(node->parent, &RZ_HED_ICompositeNode_Class))
        RZ_HED_ICompositeNode_RemoveChild(node->parent, node);
    // Needed although RemoveChild clears it too, since the parent may be no composite or may not
    // list this node.
    node->parent = nullptr;
    if (RZ_HED_DocumentRoot_IsRoot(root)) RZ_HED_DocumentRoot_CancelLoads(root, node);
}

// Returns the topmost node, which need not be a document root; in a detached subtree it is just
// the top of that. Callers check with IsRoot before using root services.
RZ_HED_DocumentNode_t* RZ_HED_DocumentNode_GetRootNode(RZ_HED_DocumentNode_t* node) {
    RZ_ASSERT(node != nullptr);
    while (node->parent) node = node->parent;
    return node;
}

RZ_Status_t RZ_HED_DocumentNode_Cancel(RZ_HED_DocumentNode_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }

// Links nothing, despite the name: the default only starts the child with its response and returns
// the child's status. Status and key matter to overrides alone.
RZ_Status_t RZ_HED_DocumentNode_AttachChild(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t* child, RZ_Status_t,
                                            RZ_HED_UrlResponse_t* response, RZ_Word) {
    return NodeClass(child)->initialize(child, response);
}

// The response is ignored here. The node merely reports itself as changed, which by default climbs
// to its ancestors.
RZ_Status_t RZ_HED_DocumentNode_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t*) {
    return NodeClass(node)->nodeChanged(node, node);
}

RZ_Status_t RZ_HED_DocumentNode_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t*) {
    if (!node->parent) return RZ_STAT_SUCCESS;
    // Each level names itself as the changed node, not the origin. With C below B below A, a
    // change in C reaches B as C and A as B, so a parent hears only of its direct children.
    return NodeClass(node->parent)->nodeChanged(node->parent, node);
}

RZ_Bool RZ_HED_DocumentNode_HandleEvent(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t*, void*, RZ_Word) { return false; }

// Request, class and code climb unchanged until some node overrides the slot. If none does, the
// top node ends the climb with 1.
RZ_Status_t RZ_HED_DocumentNode_HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request,
                                            RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    if (!node->parent) return RZ_STAT_SUCCESS;
    return NodeClass(node->parent)->handleError(node->parent, request, errorClass, errorCode);
}

// Gives 0 when the node is not below a document root, as there are no loads to cancel then.
RZ_Status_t RZ_HED_DocumentNode_Suspend(RZ_HED_DocumentNode_t* node) {
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(node);
    if (!RZ_HED_DocumentRoot_IsRoot(root)) return RZ_STAT_FAILURE;
    return RZ_HED_DocumentRoot_CancelLoads(root, node);
}

RZ_Status_t RZ_HED_DocumentNode_Resume(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t RZ_HED_DocumentNode_ProcessingComplete(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

// The superclass by the address of its core part: a constant, so that the
// record is complete before any start-up code of another library copies it.
const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentNode_Class = {
    {{{&RZ_Object_Dynamic_Class.base.core, RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_DocumentNode_t),
     RZ_HED_DocumentNode_Construct,
     RZ_HED_DocumentNode_Destruct},
    RZ_HED_DocumentNode_Cancel,
    RZ_HED_DocumentNode_AttachChild,
    RZ_HED_DocumentNode_Initialize,
    RZ_HED_DocumentNode_NodeChanged,
    NoBoxTree,
    RZ_HED_DocumentNode_HandleEvent,
    RZ_HED_DocumentNode_HandleError,
    RZ_HED_DocumentNode_Suspend,
    RZ_HED_DocumentNode_Resume,
    NoAllLoadsComplete,
    RZ_HED_DocumentNode_ProcessingComplete};

// ---- The composite interface ----

const RZ_HED_ICompositeNode_Class_t RZ_HED_ICompositeNode_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};

// The object must have the composite interface; the destructor queries for it before calling.
// GetChildren instead answers 20 for an object without it.
RZ_Status_t RZ_HED_ICompositeNode_RemoveChild(void* object, RZ_HED_DocumentNode_t* child) {
    RZ_Object_t* composite = RZ_Object_QuerySecondary(object, &RZ_HED_ICompositeNode_Class);
    RZ_ASSERT(composite != nullptr);
    return CompositeClass(composite)->removeChild(composite, child);
}

// The iterator is null on every failure. On success the caller owns it and deletes it.
RZ_Status_t RZ_HED_ICompositeNode_GetChildren(void* object, RZ_ADT_Iterator_t** iterator) {
    *iterator = nullptr;
    RZ_Object_t* composite = RZ_Object_QuerySecondary(object, &RZ_HED_ICompositeNode_Class);
    if (!composite) return RZ_STAT_NOT_FOUND;
    return CompositeClass(composite)->getChildren(composite, iterator);
}

// ---- The composite aggregate ----

const RZ_HED_ICompositeNode_Class_t RZ_HED_CompositeNode_ICompositeNode_Class = {
    {{RZ_Class(&RZ_HED_ICompositeNode_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_HED_CompositeNode_t, composite)},
    RZ_HED_CompositeNode_RemoveChild,
    RZ_HED_CompositeNode_GetChildren};

namespace {

// The null entry ends the list.
const RZ_Object_Class_t* const kCompositeInterfaces[] = {RZ_Class(&RZ_HED_CompositeNode_ICompositeNode_Class),
                                                         nullptr};

// Children live no longer than their composite, whatever other pointers to them exist.
void CompositeDestruct(RZ_Object_t* object) {
    RZ_HED_CompositeNode_DeleteChildren(reinterpret_cast<RZ_HED_CompositeNode_t*>(object));
}

}  // namespace

const RZ_HED_CompositeNode_Class_t RZ_HED_CompositeNode_Class = {
    {{{RZ_Class(&RZ_Object_Aggregate_Class), RZ_Object_Core_QuerySecondary}, 0},
     kCompositeInterfaces,
     nullptr,
     CompositeDestruct},
    RZ_HED_CompositeNode_AddChild};

// The map is made with the first child, so a null map means no children, and the other methods
// test for that. The child's parent pointer is not set here; the child got it at construction.
RZ_Status_t RZ_HED_CompositeNode_AddChild(RZ_HED_CompositeNode_t* composite, RZ_HED_DocumentNode_t* child,
                                          RZ_Word key) {
    RZ_ASSERT(composite != nullptr && child != nullptr);
    if (!composite->children) {
        composite->children = RZ_ADT_ResizableMap_New(sizeof(RZ_Word), sizeof(RZ_HED_DocumentNode_t*), 1, 1);
        if (!composite->children) return RZ_STAT_OUT_OF_MEMORY;
    }
    return MapStatus(RZ_ADT_Map_Set(composite->children, &key, &child));
}

RZ_HED_DocumentNode_t* RZ_HED_CompositeNode_LookupChild(RZ_HED_CompositeNode_t* composite, RZ_Word key) {
    if (!composite->children) return nullptr;
    RZ_HED_DocumentNode_t* child = nullptr;
    return RZ_ADT_Map_Get(composite->children, &key, &child) == RZ_STAT_SUCCESS ? child : nullptr;
}

// Removing first clears the child's parent pointer, so its destructor does not search the map a
// second time.
RZ_Status_t RZ_HED_CompositeNode_DeleteChild(RZ_HED_CompositeNode_t* composite, RZ_Word key) {
    RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(composite, key);
    if (!child) return RZ_STAT_NOT_FOUND;
    RZ_HED_CompositeNode_RemoveChild(&composite->composite, child);
    RZ_Object_Delete(child);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeNode_DeleteChildren(RZ_HED_CompositeNode_t* composite) {
    RZ_ADT_Iterator_t* iterator = nullptr;
    const RZ_Status_t got = RZ_HED_CompositeNode_GetChildren(&composite->composite, &iterator);
    if (got == RZ_STAT_SUCCESS) {
        RZ_HED_DocumentNode_t* child = nullptr;
        while (RZ_ADT_Iterator_GetNextElement(iterator, &child) == RZ_STAT_SUCCESS) {
            child->parent = nullptr;  // its destructor must not touch the map being walked
            RZ_Object_Delete(child);
        }
        RZ_Object_Delete(iterator);
    } else if (got != RZ_STAT_NOT_FOUND) {
        return MapStatus(got);
    }
    // The iterator reads the map's vector, so it had to be deleted first. Until now the map held
    // pointers to deleted children.
    RZ_Object_Delete(composite->children);
    composite->children = nullptr;
    return RZ_STAT_SUCCESS;
}

// The child does not know its key, so the map is searched by value. The result is also 1 when the
// map exists but does not hold the child, and the child's parent pointer is then untouched.
RZ_Status_t RZ_HED_CompositeNode_RemoveChild(RZ_Object_t* object, RZ_HED_DocumentNode_t* child) {
    RZ_HED_CompositeNode_t* composite = AggregateOf(object);
    if (!composite->children) return RZ_STAT_NOT_FOUND;
    RZ_ADT_MapIterator_t keys;
    if (RZ_ADT_MapIterator_Initialize(&keys, composite->children) != RZ_STAT_SUCCESS) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_Word key = 0;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    while (RZ_ADT_Iterator_GetNextElement(&keys, &key) == RZ_STAT_SUCCESS) {
        RZ_HED_DocumentNode_t* value = nullptr;
        RZ_ADT_Map_Get(composite->children, &key, &value);
        if (value != child) continue;
        child->parent = nullptr;
        status = MapStatus(RZ_ADT_Map_Remove(composite->children, &key));
        // The removal changes the vector that the iterator walks, so the loop must not continue
        // after it.
        break;
    }
    // The iterator lives on the stack: it is terminated, not deleted.
    RZ_Object_Terminate(&keys);
    return status;
}

RZ_Status_t RZ_HED_CompositeNode_GetChildren(RZ_Object_t* object, RZ_ADT_Iterator_t** iterator) {
    *iterator = nullptr;
    RZ_HED_CompositeNode_t* composite = AggregateOf(object);
    if (!composite->children) return RZ_STAT_NOT_FOUND;
    RZ_ADT_MapIterator_t* children = RZ_HED_ChildIterator_New(composite->children);
    if (!children) return RZ_STAT_OUT_OF_MEMORY;
    *iterator = &children->super.super;
    return RZ_STAT_SUCCESS;
}

// ---- The child iterator ----

namespace {

// A map record is the key followed by the element. The inherited step gives the record's address,
// and skipping the key gives the child pointer: with a 4-byte key, a record at 0x100 yields 0x104.
// The base method is called by its class, because a call through the object would come back here.
void* ChildNext(RZ_ADT_Iterator_t* iterator) {
    auto* it = reinterpret_cast<RZ_ADT_MapIterator_t*>(iterator);
    auto* record = static_cast<unsigned char*>(RZ_ClassAs<RZ_ADT_Iterator_Class_t>(
                                                   RZ_Class(&RZ_ADT_MapIterator_Class))
                                                   ->nextElement(iterator));
    return record ? record + it->map->keySize : nullptr;
}

RZ_Status_t ChildConstruct(RZ_Object_t* object, va_list* args) {
    return RZ_ClassAs<RZ_Object_DynamicClass_t>(RZ_Class(&RZ_ADT_MapIterator_Class))->construct(object, args);
}

RZ_Bool ChildHasMore(const RZ_ADT_Iterator_t* iterator) {
    return RZ_ClassAs<RZ_ADT_Iterator_Class_t>(RZ_Class(&RZ_ADT_MapIterator_Class))->hasMoreElements(iterator);
}

// The size has to fit what ChildNext points at, the child pointer without its key, as callers
// receive that many bytes.
RZ_ADT_Vector_Metric_t ChildSize(const RZ_ADT_Iterator_t* iterator) {
    return static_cast<RZ_ADT_Vector_Metric_t>(reinterpret_cast<const RZ_ADT_MapIterator_t*>(iterator)->map->elementSize);
}

}  // namespace

const RZ_ADT_Iterator_Class_t RZ_HED_ChildIterator_Class = {
    {{{RZ_Class(&RZ_ADT_MapIterator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_MapIterator_t),
     ChildConstruct,
     nullptr},
    ChildHasMore,
    ChildNext,
    ChildSize};

// The arguments must keep the order in which the map iterator's constructor reads them. The map is
// dereferenced here, so it must not be null, and it has to outlive the iterator.
RZ_ADT_MapIterator_t* RZ_HED_ChildIterator_New(RZ_ADT_Map_t* map) {
    return static_cast<RZ_ADT_MapIterator_t*>(RZ_Object_New(&RZ_HED_ChildIterator_Class, map->vector, 0,
                                                            RZ_ADT_VECTOR_LAST, RZ_ADT_IteratorDirection_Increment,
                                                            map));
}

// The same iterator in the caller's memory, to be ended with RZ_Object_Terminate.
RZ_Status_t RZ_HED_ChildIterator_Initialize(RZ_ADT_MapIterator_t* iterator, RZ_ADT_Map_t* map) {
    return RZ_Object_Initialize(&RZ_HED_ChildIterator_Class, iterator, map->vector, 0, RZ_ADT_VECTOR_LAST,
                                RZ_ADT_IteratorDirection_Increment, map);
}

// ---- The tree visitor ----

namespace {

RZ_Status_t VisitorConstruct(RZ_Object_t* object, va_list* args) {
    auto* visitor = reinterpret_cast<RZ_HED_TreeVisitor_t*>(object);
    auto* start = reinterpret_cast<RZ_HED_DocumentNode_t*>(va_arg(*args, RZ_Word));
    // A start that is no document node is refused, so a visitor that was set up has a valid first
    // node.
    if (!RZ_Object_IsInstanceOf(start, &RZ_HED_DocumentNode_Class)) return RZ_STAT_BAD_INPUT_PARAM;
    visitor->rootNode = start;
    visitor->currentNode = start;
    return RZ_STAT_SUCCESS;
}

void VisitorDestruct(RZ_Object_t* object) {
    auto* visitor = reinterpret_cast<RZ_HED_TreeVisitor_t*>(object);
    RZ_Object_Delete(visitor->childIterator);
    visitor->childIterator = nullptr;
}

// The child of the node after `after` (the first child without one): 1 with
// it, 20 when there is none (a leaf, or the last child), 10 or 11.
RZ_Status_t Advance(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* after, RZ_HED_DocumentNode_t** next) {
    *next = nullptr;
    if (!RZ_Object_QuerySecondary(node, &RZ_HED_ICompositeNode_Class)) return RZ_STAT_NOT_FOUND;
    RZ_ADT_Iterator_t* iterator = nullptr;
    const RZ_Status_t got = RZ_HED_ICompositeNode_GetChildren(node, &iterator);
    if (got == RZ_STAT_NOT_FOUND) return RZ_STAT_NOT_FOUND;
    if (got != RZ_STAT_SUCCESS) return MapStatus(got);
    // With no predecessor the first child is taken at once. With children A, B, C and predecessor
    // B, A is passed over, B sets the flag and C is returned. With predecessor C the loop runs out
    // and the status stays 20.
    bool passed = after == nullptr;
    RZ_Status_t status = RZ_STAT_NOT_FOUND;
    RZ_HED_DocumentNode_t* child = nullptr;
    while (RZ_ADT_Iterator_GetNextElement(iterator, &child) == RZ_STAT_SUCCESS) {
        if (passed) {
            *next = child;
            status = RZ_STAT_SUCCESS;
            break;
        }
        passed = child == after;
    }
    RZ_Object_Delete(iterator);
    return status;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_HED_TreeVisitor_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_TreeVisitor_t),
    VisitorConstruct,
    VisitorDestruct};

RZ_Status_t RZ_HED_TreeVisitor_Initialize(RZ_HED_TreeVisitor_t* visitor, RZ_HED_DocumentNode_t* start) {
    return RZ_Object_Initialize(&RZ_HED_TreeVisitor_Class, visitor, start);
}

// True as long as a node is waiting to be returned, because Next looks one node ahead.
RZ_Bool RZ_HED_TreeVisitor_HasMore(RZ_HED_TreeVisitor_t* visitor) { return visitor->currentNode != nullptr; }

// Returns the waiting node and works out its successor: first child, else next sibling, else the
// next sibling of the nearest ancestor that has one. For R with children A and B, and A1 below A,
// the order is R, A, A1, B. The successor is fixed before the caller sees the node, so deleting
// nodes during the walk can leave the visitor with a dead pointer.
RZ_Status_t RZ_HED_TreeVisitor_Next(RZ_HED_TreeVisitor_t* visitor, RZ_HED_DocumentNode_t** node) {
    *node = visitor->currentNode;
    if (!*node) return RZ_STAT_NOT_FOUND;
    RZ_HED_DocumentNode_t* next = nullptr;
    RZ_Status_t status = Advance(*node, nullptr, &next);
    RZ_HED_DocumentNode_t* at = *node;
    // After A1 the search asks A for a child behind A1, gets 20, then asks R for one behind A and
    // gets B.
    while (status == RZ_STAT_NOT_FOUND) {
        // Stops at the start node even if that has a parent, so the walk does not spill over into
        // the start node's siblings.
        if (at == visitor->rootNode || !at->parent) {
            visitor->currentNode = nullptr;
            return RZ_STAT_SUCCESS;
        }
        status = Advance(at->parent, at, &next);
        at = at->parent;
    }
    // On 10 or 11 the node was already handed out but the position has not moved, so another call
    // would return the same node.
    if (status != RZ_STAT_SUCCESS) return status;
    visitor->currentNode = next;
    return RZ_STAT_SUCCESS;
}

// ---- The box event handler ----

namespace {

// Reads the node and the context word in the order in which RZ_HED_EventHandler_New passes them.
// The node is only pointed to and must live as long as events can arrive.
RZ_Status_t EventHandlerConstruct(RZ_Object_t* object, va_list* args) {
    auto* handler = reinterpret_cast<RZ_HED_EventHandler_t*>(object);
    handler->node = reinterpret_cast<RZ_HED_DocumentNode_t*>(va_arg(*args, RZ_Word));
    handler->context = va_arg(*args, RZ_Word);
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 EventHandlerProcess(RZ_LMgr_EventHandler_t* object, RZ_LMgr_Box_t* box, RZ_Evt_Event_t* event) {
    auto* handler = reinterpret_cast<RZ_HED_EventHandler_t*>(object);
    // A handler made without a node leaves every event unhandled.
    if (!handler->node) return 0;
    // The context word goes back to the node as it was given, so one node can tell several
    // handlers apart.
    return NodeClass(handler->node)->handleEvent(handler->node, box, event, handler->context) ? 1 : 0;
}

}  // namespace

const RZ_LMgr_EventHandler_Class_t RZ_HED_EventHandler_Class = {
    {{{RZ_Class(&RZ_LMgr_EventHandler_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_EventHandler_t),
     EventHandlerConstruct,
     nullptr},
    EventHandlerProcess};

RZ_HED_EventHandler_t* RZ_HED_EventHandler_New(RZ_HED_DocumentNode_t* node, RZ_Word context) {
    return static_cast<RZ_HED_EventHandler_t*>(RZ_Object_New(&RZ_HED_EventHandler_Class, node, context));
}

// Abstract: its slot is null, so a class that offers this interface must fill it before it is
// called.
const RZ_HED_INumberCollector_Class_t RZ_HED_INumberCollector_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};
