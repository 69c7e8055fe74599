// Container boxes and their children, active boxes, event handlers and the
// empty box.
#include "rz_lmgr_container.h"

#include "rz_lmgr_table.h"
#include "rz_lmgr.h"

namespace {

// The child vector starts with room for nothing and takes this as its growth step, so adding a
// child may need memory and can fail.
constexpr RZ_Uint16 kChildIncrement = 1;

// The list is passed by pointer, so each constructor in the chain goes on reading where its base
// constructor stopped.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// The cast keeps the address because the box record is the container's first member. The class is
// checked by the assertion alone, so callers must already know that the box is a container.
RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class));
    return reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
}

// The vector stores pointers, so an element's address is a pointer to a box pointer. An index
// without an element gives null.
RZ_LMgr_Box_t* ChildAt(const RZ_LMgr_ContainerBox_t* c, RZ_Uint16 index) {
    auto* slot = static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(c->children, index));
    return slot ? *slot : nullptr;
}

// A box without the property counts as not floating, because the lookup leaves the preset `none`
// in place.
bool Floats(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE;
}

// An absent `display` counts as `inline`, so a box is taken as displayed unless the property says
// `none`.
bool Displayed(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) != RZ_CSS_KW_NONE;
}

// ---- Active boxes ----

RZ_Status_t ActiveContainerConstruct(RZ_Object_t* object, va_list* args) {
    // The base constructor must run first: it takes the property list's capacity from the
    // arguments, which leaves the handler as the next word.
    const RZ_Status_t status = RZ_LMgr_ContainerBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(object);
    box->eventHandler = reinterpret_cast<RZ_LMgr_EventHandler_t*>(NextWord(args));
    box->linkKind = 0;
    return RZ_STAT_SUCCESS;
}

// Bit 0 of the box flags says that the handler belongs to another box, and then it is not deleted.
// Without the property the flags stay 0 and the handler goes with the box. The flags are looked up
// through the property list, so the list must still exist when this runs.
void ActiveContainerDestruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(object);
    RZ_Int32 flags = 0;
    RZ_LMgr_Box_GetPropertyValue(&box->super.super, RZ_CSS_PROP_BOX_FLAGS, RZ_CSS_ValueType_Integer, &flags);
    if (!(flags & 1) && box->eventHandler) RZ_Object_Delete(box->eventHandler);
    box->eventHandler = nullptr;
}

// Makes a box without children that points to the same handler as the source. Events on either box
// therefore reach one handler.
RZ_LMgr_Box_t* ActiveContainerClone(RZ_LMgr_Box_t* box) {
    auto* source = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(box);
    // Capacity 0 creates no property list, so the list made below can be put in place without
    // losing one.
    RZ_LMgr_ActiveContainerBox_t* clone = RZ_LMgr_ActiveContainerBox_New(0, source->eventHandler);
    if (!clone) return nullptr;
    clone->linkKind = source->linkKind;
    RZ_LMgr_PropertyList_t* list = nullptr;
    if (box->propList) {
        list = RZ_LMgr_PropertyList_Clone(box->propList);
    } else {
        // A list of its own that says the handler is shared.
        RZ_LMgr_SimplePropertyList_t* own = RZ_LMgr_SimplePropertyList_New(1, 1);
        // The value 1 is the bit that the destructor tests before it deletes the handler.
        const RZ_LMgr_PropertyValue_t flags = RZ_CSS_Value_Integer(1);
        if (own && RZ_LMgr_PropertyList_Set(&own->super, RZ_CSS_PROP_BOX_FLAGS, &flags) == RZ_STAT_SUCCESS) {
            list = &own->super;
        } else if (own) {
            // A list that could not take the flag is dropped, and `list` stays null, which leads
            // to the failure branch below.
            RZ_Object_Delete(own);
        }
    }
    if (!list) {
        // At this point the clone has no list and so no sharing flag. Its destructor would delete
        // the source's handler if the pointer were not cleared first.
        clone->eventHandler = nullptr;
        RZ_Object_Delete(clone);
        return nullptr;
    }
    clone->super.super.propList = list;
    return &clone->super.super;
}

// The size comes from the `width` and `height` properties alone. A value that is absent or does
// not resolve to pixels counts as 0: a box with a width of 40px and no height answers 40 by 0.
RZ_Status_t EmptyMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    RZ_Int32 width = 0, height = 0;
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_WIDTH, RZ_CSS_ValueType_Px, &width);
    RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_HEIGHT, RZ_CSS_ValueType_Px, &height);
    size->width = static_cast<RZ_Int16>(width);
    size->height = static_cast<RZ_Int16>(height);
    return RZ_STAT_SUCCESS;
}

RZ_Bool EmptyHasFixedContentSize(RZ_LMgr_Box_t*) { return true; }

}  // namespace

// ---- Class records ----

const RZ_LMgr_Box_Class_t RZ_LMgr_ContainerBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_ContainerBox_t),
     RZ_LMgr_ContainerBox_Construct,
     RZ_LMgr_ContainerBox_Destruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_ContainerBox_Resize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_ContainerBox_Render,
    RZ_LMgr_ContainerBox_GetBaseline,
    RZ_LMgr_ContainerBox_Shift,
    RZ_LMgr_ContainerBox_Clone};

// The general listener interface, with offset 0 and no event function. The records of the two
// active box kinds below name it as their class and fill in both.
const RZ_LMgr_IEventListener_Class_t RZ_LMgr_IEventListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

// The handler's base class has no constructor, no destructor and a null event function.
const RZ_LMgr_EventHandler_Class_t RZ_LMgr_EventHandler_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_EventHandler_t),
     nullptr,
     nullptr},
    nullptr};

namespace {
// The offset tells where the listener sits inside the box, which is how the event function gets
// from the listener back to the box. It must name the structure that really embeds this listener,
// so the two active box kinds need a record each.
const RZ_LMgr_IEventListener_Class_t kActiveContainerListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_LMgr_ActiveContainerBox_t, eventListener)},
    RZ_LMgr_ActiveContainerBox_ProcessEvent};
// The interface list ends with a null entry.
const RZ_Object_Class_t* const kActiveContainerInterfaces[] = {RZ_Class(&kActiveContainerListener), nullptr};
}  // namespace

const RZ_LMgr_IEventListener_Class_t RZ_LMgr_ActiveBox_EventListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_LMgr_ActiveBox_t, eventListener)},
    RZ_LMgr_ActiveBox_ProcessEvent};

namespace {
const RZ_Object_Class_t* const kActiveBoxInterfaces[] = {RZ_Class(&RZ_LMgr_ActiveBox_EventListener), nullptr};
}  // namespace

// The box operations are those of the plain container except for the last one: a clone has to keep
// its class and share the handler.
const RZ_LMgr_Box_Class_t RZ_LMgr_ActiveContainerBox_Class = {
    {{{RZ_Class(&RZ_LMgr_ContainerBox_Class), RZ_Object_Core_QuerySecondary}, kActiveContainerInterfaces},
     sizeof(RZ_LMgr_ActiveContainerBox_t),
     ActiveContainerConstruct,
     ActiveContainerDestruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_ContainerBox_Resize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_ContainerBox_Render,
    RZ_LMgr_ContainerBox_GetBaseline,
    RZ_LMgr_ContainerBox_Shift,
    ActiveContainerClone};

// An active box without children. It uses the box level's ten operations unchanged and adds only
// the handler and the listener interface.
const RZ_LMgr_Box_Class_t RZ_LMgr_ActiveBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, kActiveBoxInterfaces},
     sizeof(RZ_LMgr_ActiveBox_t),
     RZ_LMgr_ActiveBox_Construct,
     RZ_LMgr_ActiveBox_Destruct},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

// An empty box adds nothing that has to be built or freed, so it uses the box constructor and has
// no destructor of its own. Only the two content size operations differ from the box level's.
const RZ_LMgr_Box_Class_t RZ_LMgr_EmptyBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_EmptyBox_t),
     RZ_LMgr_Box_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    EmptyMinimumContentSize,
    EmptyHasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

// ---- Construction ----

RZ_Status_t RZ_LMgr_ContainerBox_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_Box_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* c = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(object);
    // The vector lives inside the container's own block and is initialised in place, with
    // pointer-sized elements.
    const RZ_Status_t made =
        RZ_Object_Initialize(&RZ_ADT_ResizableVector_Class, &c->ownChildren, sizeof(RZ_LMgr_Box_t*), 0, kChildIncrement);
    if (made != RZ_STAT_SUCCESS) return made;
    // Set last, once the vector is ready: a null pointer is what the destructor takes as having
    // nothing to free.
    c->children = &c->ownChildren;
    return RZ_STAT_SUCCESS;
}

// Deletes the children from the last to the first, then the vector. A container owns the children
// that name it as their parent.
void RZ_LMgr_ContainerBox_Destruct(RZ_Object_t* object) {
    auto* c = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(object);
    if (!c->children) return;
    // The size is read again each round, and a deleted child is not taken out here. The loop
    // counts on the deletion to detach the box from its parent, and would not end without that.
    while (RZ_Uint16 n = RZ_ADT_Vector_GetSize(c->children)) {
        RZ_LMgr_Box_t* child = ChildAt(c, static_cast<RZ_Uint16>(n - 1));
        if (child && child->parent == c) {
            RZ_Object_Delete(child);
        } else {
            // An entry that is null or names another parent is only dropped from the vector,
            // because its box is not this container's to delete.
            RZ_ADT_DynamicVector_RemoveAt(c->children, static_cast<RZ_Uint16>(n - 1));
        }
    }
    // Terminated and not deleted, since the vector is part of the container's own block. Clearing
    // the pointer afterwards turns a second call into a no-op.
    RZ_Object_Terminate(c->children);
    c->children = nullptr;
}

RZ_Status_t RZ_LMgr_ActiveBox_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_LMgr_Box_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    // The handler is the word after the capacity, which the box constructor has already read.
    reinterpret_cast<RZ_LMgr_ActiveBox_t*>(object)->eventHandler =
        reinterpret_cast<RZ_LMgr_EventHandler_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}

// There is no sharing flag here as there is for active containers: the handler given to an active
// box belongs to that box alone.
void RZ_LMgr_ActiveBox_Destruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_ActiveBox_t*>(object);
    if (box->eventHandler) RZ_Object_Delete(box->eventHandler);
    box->eventHandler = nullptr;
}

RZ_LMgr_ContainerBox_t* RZ_LMgr_ContainerBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_ContainerBox_t*>(RZ_Object_New(&RZ_LMgr_ContainerBox_Class, capacity));
}

// The order of the two arguments is the order in which the constructors read them, the box level
// first and the active container after it.
RZ_LMgr_ActiveContainerBox_t* RZ_LMgr_ActiveContainerBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler) {
    return static_cast<RZ_LMgr_ActiveContainerBox_t*>(
        RZ_Object_New(&RZ_LMgr_ActiveContainerBox_Class, capacity, eventHandler));
}

RZ_LMgr_EmptyBox_t* RZ_LMgr_EmptyBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_EmptyBox_t*>(RZ_Object_New(&RZ_LMgr_EmptyBox_Class, capacity));
}

// ---- Children ----

RZ_Status_t RZ_LMgr_ContainerBox_InsertChildAt(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                               RZ_Uint16 index) {
    // Adds a child or moves it from its present parent, so that a box is never in two child lists.
    // Within one container the index counts places after the child has been taken out: in A, B, C,
    // moving A to index 2 gives B, C, A.
    RZ_ASSERT(container && child);
    RZ_LMgr_ContainerBox_t* oldParent = child->parent;
    RZ_Uint16 oldIndex = 0;
    if (oldParent) {
        // The place is noted before the removal, since it is needed to put the child back if the
        // insertion fails.
        oldIndex = RZ_LMgr_ContainerBox_GetChildIndex(oldParent, child);
        const RZ_Status_t status = RZ_LMgr_ContainerBox_RemoveChild(oldParent, child);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // Counted after the removal, because the old parent may be this same container. An index past
    // the end is cut to the end, so 5 with three children becomes 3, while the append marker
    // passes through unchanged.
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(container->children);
    if (index != RZ_ADT_VECTOR_LAST && index > n) index = n;
    if (!RZ_ADT_DynamicVector_InsertAt(container->children, &child, index)) {
        // A child that cannot move stays where it was: its old place is still
        // within the old parent's room, so putting it back needs no memory.
        if (oldParent && RZ_ADT_DynamicVector_InsertAt(oldParent->children, &child, oldIndex))
            child->parent = oldParent;
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The parent is set only after the insertion has worked, so the child's parent and the child
    // lists agree. A new child that could not be inserted stays without a parent and remains the
    // caller's.
    child->parent = container;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_ContainerBox_AddChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child) {
    return RZ_LMgr_ContainerBox_InsertChildAt(container, child, RZ_ADT_VECTOR_LAST);
}

RZ_Status_t RZ_LMgr_ContainerBox_InsertChildBefore(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                                   RZ_LMgr_Box_t* reference) {
    // A box cannot be placed relative to itself: taking it out would remove the reference too.
    if (child == reference) return RZ_STAT_FAILURE;
    const RZ_Uint16 index = RZ_LMgr_ContainerBox_GetChildIndex(container, reference);
    if (index == RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_FAILURE;
    if (child->parent == container && RZ_LMgr_ContainerBox_GetChildIndex(container, child) < index) {
        // Taking the child out moves the reference one place to the front.
        const RZ_Status_t status = RZ_LMgr_ContainerBox_RemoveChild(container, child);
        if (status != RZ_STAT_SUCCESS) return status;
        // To put A before C in A, B, C, the index of C is 2. Without A it is 1, and inserting
        // there gives B, A, C. With index 2 the child would land behind the reference.
        return RZ_LMgr_ContainerBox_InsertChildAt(container, child, static_cast<RZ_Uint16>(index - 1));
    }
    return RZ_LMgr_ContainerBox_InsertChildAt(container, child, index);
}

RZ_Status_t RZ_LMgr_ContainerBox_InsertChildAfter(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child,
                                                  RZ_LMgr_Box_t* reference) {
    if (child == reference) return RZ_STAT_FAILURE;
    RZ_Uint16 index = RZ_LMgr_ContainerBox_GetChildIndex(container, reference);
    if (index == RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_FAILURE;
    if (child->parent == container && RZ_LMgr_ContainerBox_GetChildIndex(container, child) < index) {
        const RZ_Status_t status = RZ_LMgr_ContainerBox_RemoveChild(container, child);
        if (status != RZ_STAT_SUCCESS) return status;
        // The removal moved the reference one place to the front. To put A after B in A, B, C, the
        // index of B goes from 1 to 0, and inserting at 0 + 1 gives B, A, C.
        --index;
    }
    // Counted after a possible removal. When the reference is the last child, the new one is
    // appended.
    const RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(container);
    return RZ_LMgr_ContainerBox_InsertChildAt(container, child,
                                              index + 1 < n ? static_cast<RZ_Uint16>(index + 1) : RZ_ADT_VECTOR_LAST);
}

// Takes the first child each time, because adding it to the destination removes it from the
// source; this keeps the order. The two containers must differ: with one container the count would
// never fall. A failed move ends the loop with the remaining children still in the source, and the
// answer is success all the same.
RZ_Status_t RZ_LMgr_ContainerBox_MoveChildren(RZ_LMgr_ContainerBox_t* destination, RZ_LMgr_ContainerBox_t* source) {
    while (RZ_LMgr_ContainerBox_GetChildCount(source) > 0) {
        if (RZ_LMgr_ContainerBox_AddChild(destination, ChildAt(source, 0)) != RZ_STAT_SUCCESS) break;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_ContainerBox_ReplaceChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* oldChild,
                                              RZ_LMgr_Box_t* newChild) {
    // The new child goes in before the old one comes out, because only the insertion needs memory:
    // if it fails, the old child is still in its place. Replacing B by X in A, B, C goes through
    // A, X, B, C to A, X, C. The old child is detached but not deleted, so it passes to the
    // caller.
    if (oldChild == newChild) return RZ_STAT_FAILURE;
    if (RZ_LMgr_ContainerBox_GetChildIndex(container, oldChild) == RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_FAILURE;
    RZ_Status_t status = RZ_LMgr_ContainerBox_InsertChildBefore(container, newChild, oldChild);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_LMgr_ContainerBox_RemoveChild(container, oldChild);
}

// A linear search from the front. The insert, replace and remove functions also use it as the test
// for whether a box is a child at all.
RZ_Uint16 RZ_LMgr_ContainerBox_GetChildIndex(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child) {
    // The children are pointers in one array: compared as pointers, not byte
    // by byte (pages have thousands of children).
    const RZ_ADT_ResizableVector_t* v = container->children;
    const auto* boxes = reinterpret_cast<RZ_LMgr_Box_t* const*>(v->array);
    for (RZ_Uint16 i = 0; i < v->super.size; ++i)
        if (boxes[i] == child) return i;
    return RZ_ADT_VECTOR_NOT_FOUND;
}

// Only detaches the child. It is not deleted, and from here on the caller is responsible for it.
RZ_Status_t RZ_LMgr_ContainerBox_RemoveChild(RZ_LMgr_ContainerBox_t* container, RZ_LMgr_Box_t* child) {
    const RZ_Uint16 index = RZ_LMgr_ContainerBox_GetChildIndex(container, child);
    if (index == RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_NOT_FOUND;
    const RZ_Status_t status = RZ_ADT_DynamicVector_RemoveAt(container->children, index);
    if (status != RZ_STAT_SUCCESS) return status;
    child->parent = nullptr;
    return RZ_STAT_SUCCESS;
}

// Empties the container from the end, so no entries have to move up. Unlike the destructor it
// deletes nothing: a caller without other pointers to the children loses them.
RZ_Status_t RZ_LMgr_ContainerBox_RemoveAllChildren(RZ_LMgr_ContainerBox_t* container) {
    while (RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(container)) {
        const RZ_Status_t status =
            RZ_LMgr_ContainerBox_RemoveChild(container, ChildAt(container, static_cast<RZ_Uint16>(n - 1)));
        if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Uint16 RZ_LMgr_ContainerBox_GetChildCount(const RZ_LMgr_ContainerBox_t* container) {
    return RZ_ADT_Vector_GetSize(container->children);
}

RZ_LMgr_Box_t* RZ_LMgr_ContainerBox_GetChild(const RZ_LMgr_ContainerBox_t* container, RZ_Uint16 index) {
    return ChildAt(container, index);
}

// Cuts the container in two. The first `index` children move to a clone, which is returned, and
// the container keeps the others: A, B, C, D cut at 1 gives a piece with A and leaves B, C, D. The
// piece has no parent yet, so the caller has to insert it before the container.
RZ_LMgr_ContainerBox_t* RZ_LMgr_ContainerBox_SplitAtIndex(RZ_LMgr_ContainerBox_t* container, RZ_Uint16 index) {
    const RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(container);
    // Both sides are meant to come from existing children, so fewer than two children or an index
    // past the last one gives null. Index 0 is not refused and yields a piece without children.
    if (n < 2 || index >= n) return nullptr;
    RZ_LMgr_Box_t* self = &container->super;
    RZ_LMgr_PropertyValue_t direction = RZ_CSS_Value_Token(RZ_CSS_KW_LTR);
    // Only a lack of memory stops the split. With any other failure the preset direction, left to
    // right, stays.
    if (RZ_LMgr_Box_GetProperty(self, RZ_CSS_PROP_DIRECTION, &direction) == RZ_STAT_OUT_OF_MEMORY) return nullptr;
    // Cloned before any edge is changed, so the piece keeps the container's original values on its
    // outer side. Joining the two again depends on this.
    RZ_LMgr_Box_t* clone = RZ_LMgr_Box_Clone(self);
    if (!clone) return nullptr;
    RZ_ASSERT(RZ_Object_IsInstanceOf(clone, &RZ_LMgr_ContainerBox_Class));
    auto* piece = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(clone);
    bool ok = true;
    for (RZ_Uint16 i = 0; i < index && ok; ++i)
        ok = RZ_LMgr_ContainerBox_AddChild(piece, ChildAt(container, 0)) == RZ_STAT_SUCCESS;
    const bool rtl = direction.type == RZ_CSS_ValueType_Token && direction.value.bits == RZ_CSS_KW_RTL;
    // The new piece precedes: its inner side is the right one (left in rtl).
    const RZ_Uint16 pieceStyle = rtl ? RZ_CSS_PROP_BORDER_LEFT_STYLE : RZ_CSS_PROP_BORDER_RIGHT_STYLE;
    const RZ_Uint16 selfStyle = rtl ? RZ_CSS_PROP_BORDER_RIGHT_STYLE : RZ_CSS_PROP_BORDER_LEFT_STYLE;
    const RZ_Uint16 piecePadding = rtl ? RZ_CSS_PROP_PADDING_LEFT : RZ_CSS_PROP_PADDING_RIGHT;
    const RZ_Uint16 pieceMargin = rtl ? RZ_CSS_PROP_MARGIN_LEFT : RZ_CSS_PROP_MARGIN_RIGHT;
    const RZ_Uint16 selfPadding = rtl ? RZ_CSS_PROP_PADDING_RIGHT : RZ_CSS_PROP_PADDING_LEFT;
    const RZ_Uint16 selfMargin = rtl ? RZ_CSS_PROP_MARGIN_RIGHT : RZ_CSS_PROP_MARGIN_LEFT;
    // Removes border, padding and margin on both sides of the cut, so the two parts meet without a
    // gap. From left to right the piece loses its right edge and the container its left one. Each
    // step runs only if those before it worked.
    ok = ok && RZ_LMgr_Box_SetProperty(clone, pieceStyle, RZ_CSS_Value_Token(RZ_CSS_KW_NONE)) == RZ_STAT_SUCCESS &&
         RZ_LMgr_Box_SetProperty(self, selfStyle, RZ_CSS_Value_Token(RZ_CSS_KW_NONE)) == RZ_STAT_SUCCESS &&
         RZ_LMgr_Box_SetProperty(clone, piecePadding, RZ_CSS_Value_Integer(0)) == RZ_STAT_SUCCESS &&
         RZ_LMgr_Box_SetProperty(clone, pieceMargin, RZ_CSS_Value_Integer(0)) == RZ_STAT_SUCCESS &&
         RZ_LMgr_Box_SetProperty(self, selfPadding, RZ_CSS_Value_Integer(0)) == RZ_STAT_SUCCESS &&
         RZ_LMgr_Box_SetProperty(self, selfMargin, RZ_CSS_Value_Integer(0)) == RZ_STAT_SUCCESS;
    if (ok) {
        // The piece is marked, so that the next formatting puts the
        // container together again.
        RZ_Int32 flags = 0;
        // The flags already there are kept. For the clone of an active container they can include
        // the bit for a shared handler, and without it the piece's destructor would delete the
        // handler that the container still uses.
        RZ_LMgr_Box_GetPropertyValue(clone, RZ_CSS_PROP_BOX_FLAGS, RZ_CSS_ValueType_Integer, &flags);
        ok = RZ_LMgr_Box_SetProperty(clone, RZ_CSS_PROP_BOX_FLAGS,
                                     RZ_CSS_Value_Integer(flags | RZ_LMGR_BOX_FLAG_SPLIT_PIECE)) == RZ_STAT_SUCCESS;
    }
    if (!ok) {
        // The moved children go back to the front of the container.
        while (RZ_LMgr_ContainerBox_GetChildCount(piece) > 0)
            if (RZ_LMgr_ContainerBox_InsertChildAt(container, ChildAt(piece, RZ_LMgr_ContainerBox_GetChildCount(piece) - 1),
                                                   0) != RZ_STAT_SUCCESS)
                break;
        // Deleted only after the children have gone back, because a container's destructor deletes
        // the children it still holds.
        RZ_Object_Delete(clone);
        return nullptr;
    }
    return piece;
}

// Looks at the box's own stored flags and not at the resolved value, so a mark on an ancestor
// cannot count for this box. The type is checked before the value is read as an integer.
bool RZ_LMgr_ContainerBox_IsSplitPiece(RZ_LMgr_Box_t* box) {
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return false;
    RZ_LMgr_PropertyValue_t flags{};
    return RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_BOX_FLAGS, &flags) == RZ_STAT_SUCCESS &&
           flags.type == RZ_CSS_ValueType_Integer && (flags.value.integer & RZ_LMGR_BOX_FLAG_SPLIT_PIECE) != 0;
}

// The reverse of the split: the piece's children go back to the front of `rest`, and the edge
// removed at the cut is restored. The piece ends up empty but is neither detached nor deleted
// here.
RZ_Status_t RZ_LMgr_ContainerBox_JoinPiece(RZ_LMgr_ContainerBox_t* piece, RZ_LMgr_ContainerBox_t* rest) {
    RZ_LMgr_Box_t* self = &rest->super;
    RZ_LMgr_PropertyValue_t direction = RZ_CSS_Value_Token(RZ_CSS_KW_LTR);
    if (RZ_LMgr_Box_GetProperty(self, RZ_CSS_PROP_DIRECTION, &direction) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    const bool rtl = direction.type == RZ_CSS_ValueType_Token && direction.value.bits == RZ_CSS_KW_RTL;
    // The last child goes first, each to index 0, which keeps the order: a piece with A, B and a
    // rest with C give B, C and then A, B, C.
    while (RZ_LMgr_ContainerBox_GetChildCount(piece) > 0) {
        const RZ_Status_t moved = RZ_LMgr_ContainerBox_InsertChildAt(
            rest, ChildAt(piece, RZ_LMgr_ContainerBox_GetChildCount(piece) - 1), 0);
        if (moved != RZ_STAT_SUCCESS) return moved;
    }
    // The rest's side at the cut is the piece's, which has it from the
    // container as it was before the first cut.
    const RZ_Uint16 sides[] = {rtl ? RZ_CSS_PROP_BORDER_RIGHT_STYLE : RZ_CSS_PROP_BORDER_LEFT_STYLE,
                               rtl ? RZ_CSS_PROP_PADDING_RIGHT : RZ_CSS_PROP_PADDING_LEFT,
                               rtl ? RZ_CSS_PROP_MARGIN_RIGHT : RZ_CSS_PROP_MARGIN_LEFT};
    for (const RZ_Uint16 token : sides) {
        RZ_LMgr_PropertyValue_t value{};
        // If the piece stores a value for the edge, the rest gets it, with its units as stored. If
        // not, the container had none before the cut, and the one set by the split is removed. A
        // left padding of 5 that the cut turned into 0 is 5 again.
        const RZ_Status_t status = RZ_LMgr_Box_GetStoredProperty(&piece->super, token, &value) == RZ_STAT_SUCCESS
                                       ? RZ_LMgr_Box_SetProperty(self, token, &value)
                                       : RZ_LMgr_Box_RemoveProperty(self, token);
        // Other answers are passed over, since removing a property that is not there is no error
        // here.
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return RZ_STAT_SUCCESS;
}

// Turns each direct child that is a flow box, a table or a table row and does not float into a
// plain container with the same children and properties, and deletes the split text boxes. Deeper
// levels are not visited.
RZ_Status_t RZ_LMgr_ContainerBox_FlattenBlockChildren(RZ_LMgr_ContainerBox_t* container) {
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container);) {
        RZ_LMgr_Box_t* child = ChildAt(container, i);
        if (RZ_Object_IsInstanceOf(child, &RZ_LMgr_SplitTextBox_Class)) {
            // The deletion takes the child out of the container, so the next one now has this
            // index and `i` must not advance.
            RZ_Object_Delete(child);
            continue;
        }
        const bool block = RZ_Object_IsInstanceOf(child, &RZ_LMgr_FlowBox_Class) ||
                           RZ_Object_IsInstanceOf(child, &RZ_LMgr_StaticTableBox_Class) ||
                           RZ_Object_IsInstanceOf(child, &RZ_LMgr_StaticTableRowBox_Class);
        if (block) {
            RZ_LMgr_PropertyValue_t floatValue = RZ_CSS_Value_Token(RZ_CSS_KW_NONE);
            if (RZ_LMgr_Box_GetProperty(child, RZ_CSS_PROP_FLOAT, &floatValue) == RZ_STAT_OUT_OF_MEMORY)
                return RZ_STAT_OUT_OF_MEMORY;
            // Floating children keep their class and their place.
            if (floatValue.type == RZ_CSS_ValueType_Token && floatValue.value.bits == RZ_CSS_KW_NONE) {
                RZ_LMgr_ContainerBox_t* plain = RZ_LMgr_ContainerBox_New(0);
                // Lack of memory here is not reported: this child and those after it simply stay
                // as they are, and the tree is still whole.
                if (!plain) return RZ_STAT_SUCCESS;
                RZ_LMgr_ContainerBox_MoveChildren(plain, AsContainer(child));
                if (RZ_LMgr_ContainerBox_ReplaceChild(container, child, &plain->super) != RZ_STAT_SUCCESS) {
                    // The new container could not take the child's place, so the grandchildren
                    // return to the child before the unused container is deleted.
                    RZ_LMgr_ContainerBox_MoveChildren(AsContainer(child), plain);
                    RZ_Object_Delete(plain);
                    return RZ_STAT_SUCCESS;
                }
                // The list changes owner only now that the replacement has worked. The new
                // container was made without a list, so nothing is overwritten, and the child's
                // pointer is cleared so that its deletion does not free the list.
                plain->super.propList = child->propList;
                child->propList = nullptr;
                // Without these two the container falls back to the defaults and no longer asks
                // for block or table display. The removal also succeeds when there is no list.
                RZ_LMgr_Box_RemoveProperty(&plain->super, RZ_CSS_PROP_DISPLAY);
                RZ_LMgr_Box_RemoveProperty(&plain->super, RZ_CSS_PROP_FLOAT);
                // By now the child has no parent, and its children and list have moved on, so only
                // the bare box goes.
                RZ_Object_Delete(child);
            }
        }
        ++i;
    }
    return RZ_STAT_SUCCESS;
}

// ---- The box operations of a container ----

RZ_Status_t RZ_LMgr_ContainerBox_Resize(RZ_LMgr_Box_t* box) {
    // Computes the frame from the children's frames, which must already be final. The children
    // keep their positions and the frame is laid around them.
    RZ_LMgr_ContainerBox_t* c = AsContainer(box);
    box->frame = RZ_GDI_Rectangle_t{};
    const RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(c);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        RZ_LMgr_Box_t* child = ChildAt(c, i);
        // Floating and undisplayed children do not add to the frame.
        if (!Displayed(child) || Floats(child)) continue;
        if (i == 0)
            box->frame = child->frame;
        else
            RZ_GDI_Rectangle_Union(&box->frame, &child->frame, &box->frame);
    }
    // A container whose children take up no area gets no padding or borders either.
    if (box->frame.width != 0 && box->frame.height != 0) {
        RZ_LMgr_Edges_t border{}, padding{};
        RZ_LMgr_Box_GetBorderWidth(box, &border);
        RZ_LMgr_Box_GetPadding(box, &padding);
        RZ_GDI_Rectangle_t& f = box->frame;
        // The frame grows outwards from the content. Children from x 10 with width 50, a border of
        // 1 and a padding of 4 on each side give x 5 and width 60.
        f.x = static_cast<RZ_Int16>(f.x - border.left - padding.left);
        f.y = static_cast<RZ_Int16>(f.y - border.top - padding.top);
        f.width = static_cast<RZ_Int16>(f.width + border.left + border.right + padding.left + padding.right);
        f.height = static_cast<RZ_Int16>(f.height + border.top + border.bottom + padding.top + padding.bottom);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_ContainerBox_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                                        RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags) {
    RZ_LMgr_ContainerBox_t* c = AsContainer(box);
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    // Kept so that the clip of the device context can be put back at the end, since this box and
    // its children change it.
    const RZ_GDI_Rectangle_t savedClip = RZ_GDI_DeviceContext_GetClipRect(dc);
    // A floating container is left out, children included, unless this pass draws floats. Nothing
    // has been changed yet, so returning here needs no cleanup.
    if (!(flags & RZ_LMGR_RENDER_FLOATS) && Floats(box)) return RZ_STAT_SUCCESS;
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(dc);
    const RZ_GDI_Rectangle_t* bounds = RZ_GDI_DeviceContext_GetDisplayBounds(dc);
    // The part of the layout now on display, in the same coordinates as the frames.
    const RZ_GDI_Rectangle_t viewport{origin->x, origin->y, bounds->width, bounds->height};
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_GDI_Rectangle_t visible{};
    if (RZ_GDI_Rectangle_Intersect(clip, &box->frame, &visible)) {
        // Done before the test against the viewport, so the extent also covers parts that are
        // scrolled out of view.
        if (root) RZ_LMgr_RootBox_GrowExtent(root, &visible);
        RZ_GDI_Rectangle_t drawClip{};
        if (RZ_GDI_Rectangle_Intersect(clip, &viewport, &drawClip)) {
            status = RZ_GDI_DeviceContext_SetClipRect(dc, &drawClip);
            // The box itself is drawn only if its visible part meets the viewport and `visibility`
            // is `visible`. The children are rendered even when it is hidden, since each one has
            // its own visibility.
            if (status == RZ_STAT_SUCCESS && RZ_GDI_Rectangle_Intersect(&visible, &viewport, nullptr) &&
                RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE) == RZ_CSS_KW_VISIBLE) {
                status = RZ_LMgr_Box_DrawBox(box, dc, false);
                if (status == RZ_STAT_SUCCESS && (flags & RZ_LMGR_RENDER_RECORD) && root)
                    status = RZ_LMgr_RootBox_RecordRendered(root, box, &drawClip);
            }
        }
    }
    // The children are limited by the caller's clip and not by this box's frame, so they may stick
    // out of it. Only `overflow: hidden` narrows the clip to the inner rectangle, and if nothing
    // is left of it the children are skipped.
    RZ_GDI_Rectangle_t childClip = *clip;
    bool renderChildren = status == RZ_STAT_SUCCESS;
    if (renderChildren && RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_VISIBLE) == RZ_CSS_KW_HIDDEN) {
        RZ_GDI_Rectangle_t inner{};
        RZ_LMgr_Box_GetInnerRectangle(box, &inner);
        renderChildren = RZ_GDI_Rectangle_Intersect(&inner, clip, &childClip);
    }
    if (renderChildren) {
        // A split link consists of several active containers with one handler. When a child has
        // the handler of the current box, the child becomes the current box, so each piece of the
        // link is treated as current and not just the first.
        RZ_LMgr_EventHandler_t* shared = nullptr;
        if (RZ_Object_IsInstanceOf(currentBox, &RZ_LMgr_ActiveContainerBox_Class))
            shared = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(currentBox)->eventHandler;
        // The children of a marquee are rendered without flags: they leave out floats and are not
        // recorded.
        const RZ_Uint8 childFlags = RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_MarqueeBox_Class) ? 0 : flags;
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(c); ++i) {
            RZ_LMgr_Box_t* child = ChildAt(c, i);
            if (shared && RZ_Object_IsInstanceOf(child, &RZ_LMgr_ActiveContainerBox_Class) &&
                reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(child)->eventHandler == shared)
                currentBox = child;
            status = RZ_LMgr_Box_RenderBox(child, dc, &childClip, currentBox, childFlags);
            if (status != RZ_STAT_SUCCESS) break;
        }
    }
    // Reached after success and failure alike, so the caller finds its clip unchanged.
    RZ_GDI_DeviceContext_SetClipRect(dc, &savedClip);
    return status;
}

// The first child decides, and if it is a container it asks its own first child in turn. A
// container without children answers 0.
RZ_Int16 RZ_LMgr_ContainerBox_GetBaseline(RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_t* c = AsContainer(box);
    if (RZ_LMgr_ContainerBox_GetChildCount(c) == 0) return 0;
    return RZ_LMgr_Box_GetBaseline(ChildAt(c, 0));
}

// Moves the boxes that the visitor finds from this box on. Each gets the box level's shift and not
// its class's own: a nested container would walk its descendants again and they would move more
// than once. If the visitor cannot be set up, nothing has moved.
RZ_Status_t RZ_LMgr_ContainerBox_Shift(RZ_LMgr_Box_t* box, RZ_Int16 dx, RZ_Int16 dy) {
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, box) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    for (RZ_LMgr_Box_t* b; (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr)) != nullptr;)
        RZ_LMgr_Box_DefaultShift(b, dx, dy);
    RZ_Object_Terminate(&visitor);
    return RZ_STAT_SUCCESS;
}

// Copies the property list only. The clone is a plain container with no children and no parent,
// which is what the split needs to fill it.
RZ_LMgr_Box_t* RZ_LMgr_ContainerBox_Clone(RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_t* clone = RZ_LMgr_ContainerBox_New(0);
    if (!clone) return nullptr;
    if (box->propList) {
        clone->super.propList = RZ_LMgr_PropertyList_Clone(box->propList);
        if (!clone->super.propList) {
            RZ_Object_Delete(clone);
            return nullptr;
        }
    }
    return &clone->super;
}

// ---- Events ----

RZ_Uint8 RZ_LMgr_ActiveContainerBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    // The listener is a part inside the box, so the start of the box has to be found first. The
    // handler also gets the box, which lets one handler serve several boxes and tell them apart.
    // Without a handler the answer is 0.
    auto* box = reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(RZ_Object_GetPrimary(listener));
    if (!box || !box->eventHandler) return 0;
    return RZ_LMgr_EventHandler_ProcessEvent(box->eventHandler, &box->super.super, event);
}

RZ_Uint8 RZ_LMgr_ActiveBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    auto* box = reinterpret_cast<RZ_LMgr_ActiveBox_t*>(RZ_Object_GetPrimary(listener));
    if (!box || !box->eventHandler) return 0;
    return RZ_LMgr_EventHandler_ProcessEvent(box->eventHandler, &box->super, event);
}

// The two active kinds have no common active base class and keep the handler in different
// structures, so each needs its own test and cast. The handler still belongs to its box, and other
// boxes give null.
RZ_LMgr_EventHandler_t* RZ_LMgr_Box_GetEventHandler(RZ_LMgr_Box_t* box) {
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveContainerBox_Class))
        return reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(box)->eventHandler;
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveBox_Class))
        return reinterpret_cast<RZ_LMgr_ActiveBox_t*>(box)->eventHandler;
    return nullptr;
}
