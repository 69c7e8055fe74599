/*
 * Keeps a document tree as small nodes in a segmented vector, linked by 16-bit indices instead of
 * pointers, with each node holding an offset into a chain of byte segments. Index 0 means "no
 * node". The last child of a parent carries a flag, and its nextSibling then holds the parent's
 * index, which is how the tree climbs without a parent field. A tree is constructed, given its
 * root once, and then grown by creating nodes and linking them. The iterator walks those links in
 * document order, and the extensible buffer turns offsets into addresses.
 */
#include "rz_tinytree.h"

#include <cstdint>
#include <cstring>

#include "rzx_mem_ujx.h"

namespace {

// New byte segments are sized in multiples of this, and it also stands in for a granularity of 0.
constexpr RZ_Uint16 kGranularity = 256;
constexpr RZ_Uint32 kMaxOffset = 0xFFFF;  // no buffer byte lies at or beyond it
// The hidden slots in front of a segment's nodes: the tree pointer, then the
// entry flagged as the segment header.
constexpr std::size_t kHeaderSlots = 2;
constexpr std::size_t kNodeSize = sizeof(RZ_TinyTree_Node_t);
// The tree pointer is copied into a single hidden slot, so it must not be larger than a node.
static_assert(sizeof(RZ_TinyTree_t*) <= kNodeSize);

// Takes the va_list by pointer so that a base construct and the derived one can read on from the
// same place in the argument list.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// The node vector found last: a node inside one of its segments belongs to
// its tree, so that walks through a tree do not step back to a segment
// header for every node. The vector's destruct forgets it.
thread_local const RZ_TinyTree_TreeVector_t* t_lastVector = nullptr;

// The node's index in the vector from its address; 0xFFFF when it is none
// of the vector's nodes.
RZ_Uint16 IndexIn(const RZ_TinyTree_TreeVector_t* vector, const RZ_TinyTree_Node_t* node) {
    const RZ_ADT_SegmentedVector_t* v = &vector->super;
    // Addresses are compared as integers, since the node may lie in a different allocation from
    // the segment it is tested against.
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    const std::uintptr_t span = static_cast<std::uintptr_t>(v->segmentSize) * sizeof(RZ_TinyTree_Node_t);
    for (RZ_ADT_Vector_Metric_t i = 0; i < v->numSegments; ++i) {
        const auto base = reinterpret_cast<std::uintptr_t>(v->segmentList[i]);
        // The remainder test refuses an address that lies inside a segment but not at the start of
        // a node.
        if (address < base || address >= base + span || (address - base) % sizeof(RZ_TinyTree_Node_t) != 0) continue;
        const std::uintptr_t index =
            static_cast<std::uintptr_t>(i) * v->segmentSize + (address - base) / sizeof(RZ_TinyTree_Node_t);
        // A segment can have room beyond the nodes in use, and such a slot has no index. With
        // segments of 4 nodes, the third slot of segment 1 is 1 * 4 + 2 = 6, valid once the vector
        // holds at least 7 nodes.
        return index < v->super.size ? static_cast<RZ_Uint16>(index) : RZ_TINYTREE_NO_INDEX;
    }
    return RZ_TINYTREE_NO_INDEX;
}

// ---- The node vector ----

RZ_Status_t TreeVectorConstruct(RZ_Object_t* object, va_list* args) {
    // The base construct runs first because it consumes its own arguments; the word left after
    // them is the tree, so the tree has to come last in the RZ_Object_New call.
    const RZ_Status_t status = RZ_ADT_SegmentedVector_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_TinyTree_TreeVector_t*>(object)->tree = reinterpret_cast<RZ_TinyTree_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}

// The segments go back to the addresses they were allocated at, for the
// segmented vector's destruct that runs next.
void TreeVectorDestruct(RZ_Object_t* object) {
    auto* v = reinterpret_cast<RZ_ADT_SegmentedVector_t*>(object);
    // Without this, a lookup on this thread would read a destroyed vector through the remembered
    // pointer.
    if (t_lastVector == reinterpret_cast<RZ_TinyTree_TreeVector_t*>(object)) t_lastVector = nullptr;
    if (!v->segmentList) return;
    for (RZ_ADT_Vector_Metric_t i = 0; i < v->numSegments; ++i)
        if (v->segmentList[i]) v->segmentList[i] -= kHeaderSlots * kNodeSize;
}

// Returns the address of the first real node, not of the block. The base class thus counts from
// index 0 as usual, while findTree can step back from any node to the hidden slots.
RZ_Uint8* TreeVectorAllocateSegment(RZ_ADT_SegmentedVector_t* vector) {
    const std::size_t nodes = static_cast<std::size_t>(vector->segmentSize) + kHeaderSlots;
    auto* block = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(nodes * kNodeSize));
    if (!block) return nullptr;
    RZ_TinyTree_t* tree = reinterpret_cast<RZ_TinyTree_TreeVector_t*>(vector)->tree;
    std::memset(block, 0, kHeaderSlots * kNodeSize);
    std::memcpy(block, &tree, sizeof tree);
    // Ordinary nodes must not carry this flag, as the backward search stops at the first entry
    // that has it.
    const RZ_TinyTree_Node_t header{RZ_TINYTREE_SEGMENT_HEADER, 0, 0, 0};
    std::memcpy(block + kNodeSize, &header, kNodeSize);
    return block + kHeaderSlots * kNodeSize;
}

// ---- The extensible buffer ----

RZ_Status_t EBufferConstruct(RZ_Object_t* object, va_list* args) {
    auto* e = reinterpret_cast<RZ_TinyTree_EBuffer_t*>(object);
    auto* data = reinterpret_cast<RZ_Uint8*>(NextWord(args));
    const auto size = static_cast<RZ_Uint32>(NextWord(args));
    e->granularity = static_cast<RZ_Uint16>(NextWord(args));
    const bool ownsFirst = NextWord(args) != 0;
    if (e->granularity == 0) e->granularity = kGranularity;
    e->segmentListSize = RZ_TINYTREE_EBUFFER_LIST_STEP;
    e->segments = static_cast<RZ_TinyTree_EBufferSegment_t*>(
        RZ_Mem_Malloc(sizeof(RZ_TinyTree_EBufferSegment_t) * e->segmentListSize));
    if (!e->segments) return RZ_STAT_OUT_OF_MEMORY;
    std::memset(e->segments, 0, sizeof(RZ_TinyTree_EBufferSegment_t) * e->segmentListSize);
    if (data) {
        // Offsets are 16 bits wide, so a first segment of 65,535 bytes is the largest that fits.
        if (!RZ_CHECK(size != 0 && size <= kMaxOffset)) return RZ_STAT_FAILURE;
        // Size and used are equal, so the segment counts as full and later allocations do not
        // write into the document's bytes.
        e->segments[0] = {data, static_cast<RZ_Uint16>(size), static_cast<RZ_Uint16>(size)};
        e->numSegments = 1;
        e->ownsFirst = ownsFirst ? 1 : 0;
    } else {
        // With no first buffer given, segment 0 will be one that allocate makes, and the destruct
        // must free it.
        e->ownsFirst = 1;
    }
    return RZ_STAT_SUCCESS;
}

// Segments after the first always come from allocate and are freed; the first is freed only when
// the buffer owns it.
void EBufferDestruct(RZ_Object_t* object) {
    auto* e = reinterpret_cast<RZ_TinyTree_EBuffer_t*>(object);
    if (!e->segments) return;
    for (RZ_Uint16 i = 0; i < e->numSegments; ++i)
        if (i > 0 || e->ownsFirst) RZ_Mem_Free(e->segments[i].address);
    RZ_Mem_Free(e->segments);
    e->segments = nullptr;
    e->numSegments = 0;
}

// Turns a link into a node. Null for index 0, the "none" value, and for an index past the nodes in
// use, so the walks below can pass links on unchecked.
RZ_TinyTree_Node_t* NodeAt(const RZ_TinyTree_t* tree, RZ_Uint16 index) {
    const RZ_ADT_Vector_t* vector = &tree->tree->super.super.super;
    if (index == 0 || index >= tree->tree->super.super.size) return nullptr;
    return static_cast<RZ_TinyTree_Node_t*>(RZ_ADT_SegmentedVector_AddressAt(vector, index));
}

// For nodes that must belong to the tree, because the result is stored as a link. The search goes
// through the vector's segments.
RZ_Uint16 IndexOf(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    const RZ_Uint16 index = RZ_TinyTree_nodeIndex(tree, node);
    RZ_ASSERT(index != RZ_TINYTREE_NO_INDEX);
    return index;
}

bool IsLast(const RZ_TinyTree_Node_t* node) { return (node->flags & RZ_TINYTREE_LAST_SIBLING) != 0; }

}  // namespace

// Differs from the segmented vector in its construct, its destruct and the way a segment is
// allocated; the three have to agree on the hidden slots.
const RZ_ADT_SegmentedVector_Class_t RZ_TinyTree_TreeVector_Class = {
    {{{{{RZ_Class(&RZ_ADT_SegmentedVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_TinyTree_TreeVector_t),
       TreeVectorConstruct,
       TreeVectorDestruct},
      RZ_ADT_DynamicVector_GetElementSize,
      RZ_ADT_DynamicVector_GetSize,
      RZ_ADT_SegmentedVector_AddressAt},
     RZ_ADT_SegmentedVector_ResizeCapacity,
     RZ_ADT_SegmentedVector_MoveElements,
     RZ_ADT_DynamicVector_RemoveAll},
    4,
    TreeVectorAllocateSegment};

const RZ_Object_DynamicClass_t RZ_TinyTree_EBuffer_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_TinyTree_EBuffer_t),
    EBufferConstruct,
    EBufferDestruct};

// ---- Tree ----

RZ_Status_t RZ_TinyTree_construct(RZ_TinyTree_t* tree, RZ_Uint16 segmentSize, RZ_Uint8* buffer, RZ_Uint32 length,
                                  void* context, bool ownsBuffer) {
    RZ_ASSERT(tree != nullptr);
    tree->rootIndex = 0;
    tree->context = context;
    // The tree passes its own address, which ends up in front of every segment, so the
    // RZ_TinyTree_t must stay where it is while its nodes are in use.
    tree->tree = static_cast<RZ_TinyTree_TreeVector_t*>(RZ_Object_New(
        &RZ_TinyTree_TreeVector_Class, kNodeSize, 0, segmentSize ? segmentSize : 1, tree));
    tree->ebuffer = RZ_TinyTree_EBuffer_new(buffer, length, kGranularity, ownsBuffer);
    if (!tree->tree || !tree->ebuffer) {
        // The caller keeps the bytes when the tree could not be made.
        if (tree->ebuffer) tree->ebuffer->ownsFirst = 0;
        RZ_Object_Delete(tree->tree);
        RZ_Object_Delete(tree->ebuffer);
        tree->tree = nullptr;
        tree->ebuffer = nullptr;
        return RZ_STAT_FAILURE;
    }
    return RZ_STAT_SUCCESS;
}

void RZ_TinyTree_destruct(RZ_TinyTree_t* tree) {
    if (!tree) return;
    RZ_Object_Delete(tree->tree);
    RZ_Object_Delete(tree->ebuffer);
    tree->tree = nullptr;
    tree->ebuffer = nullptr;
    tree->rootIndex = 0;
    tree->context = nullptr;
}

// To be called once, before any other node is made. On failure rootIndex stays 0 and getRoot goes
// on giving null.
RZ_TinyTree_Node_t* RZ_TinyTree_createRoot(RZ_TinyTree_t* tree, RZ_Uint16 sourceOffset) {
    RZ_ASSERT(tree != nullptr && tree->rootIndex == 0);
    const RZ_TinyTree_Node_t root{RZ_TINYTREE_ROOT, sourceOffset, 0, 0};
    // The first copy only fills slot 0, so that index 0 is free to mean "no node"; the second, at
    // index 1, is the root.
    if (!RZ_TinyTree_insertNode(tree, &root, 0) || !RZ_TinyTree_insertNode(tree, &root, 1)) return nullptr;
    tree->rootIndex = 1;
    return NodeAt(tree, 1);
}

// The new node is linked to nothing: its links are 0 and it has no parent until it is appended or
// placed beside a sibling. Before the root exists it would land in the reserved slots, hence the
// assertion.
RZ_TinyTree_Node_t* RZ_TinyTree_createNode(RZ_TinyTree_t* tree, RZ_Uint16 sourceOffset) {
    RZ_ASSERT(tree != nullptr && tree->rootIndex != 0);
    const RZ_TinyTree_Node_t node{0, sourceOffset, 0, 0};
    return RZ_TinyTree_appendNode(tree, &node);
}

RZ_TinyTree_Node_t* RZ_TinyTree_appendNode(RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    return RZ_TinyTree_insertNode(tree, node, RZ_ADT_VECTOR_LAST);
}

RZ_TinyTree_Node_t* RZ_TinyTree_insertNode(RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node, RZ_Uint16 index) {
    RZ_ASSERT(tree != nullptr && node != nullptr);
    return static_cast<RZ_TinyTree_Node_t*>(RZ_ADT_DynamicVector_InsertAt(tree->tree, node, index));
}

RZ_TinyTree_Node_t* RZ_TinyTree_getRoot(const RZ_TinyTree_t* tree) {
    if (!tree || tree->rootIndex == 0) return nullptr;
    return NodeAt(tree, tree->rootIndex);
}

RZ_TinyTree_Node_t* RZ_TinyTree_nodeAt(const RZ_TinyTree_t* tree, RZ_Uint16 index) {
    RZ_ASSERT(tree != nullptr && index > 0);
    return NodeAt(tree, index);
}

// Also answers whether a node belongs to the tree: a null or foreign node gives
// RZ_TINYTREE_NO_INDEX.
RZ_Uint16 RZ_TinyTree_nodeIndex(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    if (!tree || !tree->tree || !node) return RZ_TINYTREE_NO_INDEX;
    return IndexIn(tree->tree, node);
}

// The parent pointer is used after the vector has grown, so this relies on an append leaving
// existing nodes at their addresses. Null means no node was made and the tree's links are
// unchanged.
RZ_TinyTree_Node_t* RZ_TinyTree_createChild(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* parent, RZ_Uint16 sourceOffset) {
    RZ_TinyTree_Node_t* node = RZ_TinyTree_createNode(tree, sourceOffset);
    if (node) RZ_TinyTree_Node_appendChild(tree, parent, node);
    return node;
}

// When a builder already holds the last child, this is cheaper than createChild, which walks all
// the siblings to find it.
RZ_TinyTree_Node_t* RZ_TinyTree_createSiblingAfter(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                                                   RZ_Uint16 sourceOffset) {
    RZ_TinyTree_Node_t* sibling = RZ_TinyTree_createNode(tree, sourceOffset);
    if (sibling) RZ_TinyTree_Node_addSiblingAfter(tree, node, sibling);
    return sibling;
}

void* RZ_TinyTree_getContext(const RZ_TinyTree_t* tree) { return tree->context; }

void RZ_TinyTree_setContext(RZ_TinyTree_t* tree, void* context) { tree->context = context; }

RZ_Uint8* RZ_TinyTree_allocateSource(RZ_TinyTree_t* tree, RZ_Uint16 size, RZ_Uint16* offset) {
    return RZ_TinyTree_EBuffer_allocate(tree->ebuffer, size, offset);
}

RZ_Status_t RZ_TinyTree_getBufferOffset(const RZ_TinyTree_t* tree, const RZ_Uint8* segmentAddress,
                                        RZ_Uint16 offsetInSegment, RZ_Uint16* offset) {
    return RZ_TinyTree_EBuffer_getOffset(tree->ebuffer, segmentAddress, offsetInSegment, offset);
}

// Calls the function for the start node first, then for everything below it, parents before
// children. The start node's own siblings are left out.
void RZ_TinyTree_visit(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                       void (*function)(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node, void* userData),
                       void* userData) {
    RZ_TinyTree_Iterator_t iterator{};
    RZ_TinyTree_Iterator_init(tree, node, &iterator);
    while (RZ_TinyTree_Node_t* n = RZ_TinyTree_Iterator_next(&iterator)) function(tree, n, userData);
}

// ---- Node ----

RZ_Uint16 RZ_TinyTree_Node_getFlags(const RZ_TinyTree_Node_t* node) { return node->flags; }

RZ_Uint16 RZ_TinyTree_Node_getSourceOffset(const RZ_TinyTree_Node_t* node) { return node->sourceOffset; }

// Replaces the type bits alone; flags outside the mask stay as they are.
void RZ_TinyTree_Node_setType(RZ_TinyTree_Node_t* node, RZ_Uint16 type) {
    node->flags = static_cast<RZ_Uint16>((node->flags & ~RZ_TINYTREE_TYPE_MASK) | (type & RZ_TINYTREE_TYPE_MASK));
}

// Null when the node's offset lies beyond the last segment.
RZ_Uint8* RZ_TinyTree_Node_getSourceAddress(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    return RZ_TinyTree_EBuffer_getAddress(tree->ebuffer, node->sourceOffset);
}

RZ_Status_t RZ_TinyTree_Node_getSourceSegment(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node,
                                              RZ_Uint8** address, RZ_Uint16* size, RZ_Uint16* offsetInSegment) {
    return RZ_TinyTree_EBuffer_getSegment(tree->ebuffer, node->sourceOffset, address, size, offsetInSegment);
}

// Finds the tree from the node's address alone. The node must be one inside a vector's segment; a
// copy held elsewhere has no header entry in front of it to stop the search.
RZ_TinyTree_t* RZ_TinyTree_Node_findTree(const RZ_TinyTree_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    // The quick way, for when the node is in the same vector as the last one looked up on this
    // thread.
    if (t_lastVector && IndexIn(t_lastVector, node) != RZ_TINYTREE_NO_INDEX) return t_lastVector->tree;
    const RZ_TinyTree_Node_t* entry = node;
    do {
        --entry;
    } while (!(entry->flags & RZ_TINYTREE_SEGMENT_HEADER));
    RZ_TinyTree_t* tree = nullptr;
    // The pointer slot lies directly in front of the flagged entry.
    std::memcpy(&tree, entry - 1, sizeof tree);
    if (tree) t_lastVector = tree->tree;
    return tree;
}

RZ_TinyTree_Node_t* RZ_TinyTree_Node_firstChild(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    return NodeAt(tree, node->firstChild);
}

// Walks the whole list of children, so its cost, and that of appendChild, grows with their number.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_lastChild(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    RZ_TinyTree_Node_t* child = NodeAt(tree, node->firstChild);
    while (child && !IsLast(child)) child = NodeAt(tree, child->nextSibling);
    return child;
}

RZ_TinyTree_Node_t* RZ_TinyTree_Node_nextSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    // This test has to come first: the link of a last sibling leads to the parent, which would
    // otherwise be returned as a sibling.
    if (IsLast(node)) return nullptr;
    return NodeAt(tree, node->nextSibling);
}

// If node 2 has children 3 and 4, then 2.firstChild is 3, 3.nextSibling is 4, and 4 is flagged
// last with nextSibling 2. From node 3 the walk goes on to 4 and then up to 2.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_parent(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    // A link of 0 marks a node that has not been placed in the tree, or has been unlinked.
    if ((node->flags & RZ_TINYTREE_ROOT) || node->nextSibling == 0) return nullptr;
    const RZ_TinyTree_Node_t* last = node;
    while (last && !IsLast(last)) last = NodeAt(tree, last->nextSibling);
    return last ? NodeAt(tree, last->nextSibling) : nullptr;
}

// There are no backward links, so this finds the parent and searches its children from the first.
// Null for a first child as well as for a node without a parent.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_previousSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    const RZ_TinyTree_Node_t* parent = RZ_TinyTree_Node_parent(tree, node);
    if (!parent) return nullptr;
    const RZ_Uint16 index = IndexOf(tree, node);
    RZ_TinyTree_Node_t* child = NodeAt(tree, parent->firstChild);
    if (child == node) return nullptr;
    // The last child is not compared, because its link holds the parent's index and not a
    // sibling's.
    while (child && !IsLast(child)) {
        if (child->nextSibling == index) return child;
        child = NodeAt(tree, child->nextSibling);
    }
    RZ_ASSERT(false && "the node is not among its parent's children");
    return nullptr;
}

// Null when the node is itself the last, so the result is never the node passed in.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_lastSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node) {
    if (IsLast(node)) return nullptr;
    RZ_TinyTree_Node_t* last = NodeAt(tree, node->nextSibling);
    while (last && !IsLast(last)) last = NodeAt(tree, last->nextSibling);
    return last;
}

// The child should not be linked elsewhere, since its old neighbours are not updated here.
void RZ_TinyTree_Node_appendChild(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* parent, RZ_TinyTree_Node_t* child) {
    if (RZ_TinyTree_Node_t* last = RZ_TinyTree_Node_lastChild(tree, parent)) {
        RZ_TinyTree_Node_addSiblingAfter(tree, last, child);
        return;
    }
    parent->firstChild = IndexOf(tree, child);
    // An only child is also the last one, so its link goes back to the parent.
    child->nextSibling = IndexOf(tree, parent);
    child->flags |= RZ_TINYTREE_LAST_SIBLING;
}

void RZ_TinyTree_Node_addSiblingAfter(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node, RZ_TinyTree_Node_t* sibling) {
    // The last-sibling flag and the link to the parent move together: the new sibling takes over
    // both.
    if (IsLast(node)) {
        node->flags &= static_cast<RZ_Uint16>(~RZ_TINYTREE_LAST_SIBLING);
        sibling->flags |= RZ_TINYTREE_LAST_SIBLING;
    } else {
        sibling->flags &= static_cast<RZ_Uint16>(~RZ_TINYTREE_LAST_SIBLING);
    }
    // Must come before the node's own link is overwritten. It copies either the next sibling or,
    // at the end of the list, the parent.
    sibling->nextSibling = node->nextSibling;
    node->nextSibling = IndexOf(tree, sibling);
}

RZ_Status_t RZ_TinyTree_Node_insertSiblingBefore(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                                                 RZ_TinyTree_Node_t* sibling) {
    if (RZ_TinyTree_Node_t* previous = RZ_TinyTree_Node_previousSibling(tree, node)) {
        RZ_TinyTree_Node_addSiblingAfter(tree, previous, sibling);
        return RZ_STAT_SUCCESS;
    }
    // No previous sibling can mean a first child or an unplaced node. Only the first has a parent,
    // and then the parent's firstChild has to change.
    RZ_TinyTree_Node_t* parent = RZ_TinyTree_Node_parent(tree, node);
    if (!parent) return RZ_STAT_FAILURE;
    parent->firstChild = IndexOf(tree, sibling);
    sibling->flags &= static_cast<RZ_Uint16>(~RZ_TINYTREE_LAST_SIBLING);
    sibling->nextSibling = IndexOf(tree, node);
    return RZ_STAT_SUCCESS;
}

// Takes the node out of its parent's list. Its own children stay attached to it and its slot in
// the vector is not released, so the indices of other nodes still hold.
void RZ_TinyTree_Node_unlink(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node) {
    if (node->flags & RZ_TINYTREE_ROOT) return;
    RZ_TinyTree_Node_t* parent = RZ_TinyTree_Node_parent(tree, node);
    if (!parent) return;
    if (RZ_TinyTree_Node_t* previous = RZ_TinyTree_Node_previousSibling(tree, node)) {
        // For a last node this copies the parent's index, which is right only together with the
        // flag set next.
        previous->nextSibling = node->nextSibling;
        if (IsLast(node)) previous->flags |= RZ_TINYTREE_LAST_SIBLING;
    } else {
        // A node that is both first and last was the only child; its link is the parent's index
        // and must not be stored as a child, so the parent gets 0.
        parent->firstChild = IsLast(node) ? 0 : node->nextSibling;
    }
    // No longer linked: no parent, no siblings.
    node->nextSibling = 0;
    node->flags &= static_cast<RZ_Uint16>(~RZ_TINYTREE_LAST_SIBLING);
}

// ---- Iterator ----

void RZ_TinyTree_Iterator_init(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* start, RZ_TinyTree_Iterator_t* iterator) {
    iterator->tree = tree;
    iterator->start = start;
    iterator->current = nullptr;
    iterator->started = false;
}

// Returns nodes in document order, beginning with the start node. current holds the node that the
// next call will return, so the following step is already chosen when the caller receives a node,
// and null ends the walk.
RZ_TinyTree_Node_t* RZ_TinyTree_Iterator_next(RZ_TinyTree_Iterator_t* iterator) {
    const RZ_TinyTree_t* tree = iterator->tree;
    if (!iterator->started) {
        iterator->started = true;
        if (!iterator->start) return nullptr;
        // The start node's own siblings are never taken up, as the walk goes from it straight to
        // its children.
        iterator->current = RZ_TinyTree_Node_firstChild(tree, iterator->start);
        return iterator->start;
    }
    RZ_TinyTree_Node_t* node = iterator->current;
    if (!node) return nullptr;
    if (RZ_TinyTree_Node_t* child = RZ_TinyTree_Node_firstChild(tree, node)) {
        iterator->current = child;
    } else if (!IsLast(node)) {
        iterator->current = RZ_TinyTree_Node_nextSibling(tree, node);
    } else {
        // At the last node of a list, climbs until an ancestor has a next sibling. The climb ends
        // at the start node, which keeps the walk inside its subtree. Each node climbed from is a
        // last sibling, so finding its parent takes a single step.
        const RZ_TinyTree_Node_t* reached = node;
        iterator->current = nullptr;
        for (;;) {
            reached = RZ_TinyTree_Node_parent(tree, reached);
            if (!reached || reached == iterator->start) break;
            if (!IsLast(reached)) {
                iterator->current = RZ_TinyTree_Node_nextSibling(tree, reached);
                break;
            }
        }
    }
    return node;
}

// Moves past the pending node and everything below it. The sibling returned stays pending, so the
// next call to next returns it again. When there is no further sibling, current becomes null and
// the walk is over, without a climb to the parent's siblings.
RZ_TinyTree_Node_t* RZ_TinyTree_Iterator_nextSibling(RZ_TinyTree_Iterator_t* iterator) {
    if (!iterator->current) return nullptr;
    iterator->current = RZ_TinyTree_Node_nextSibling(iterator->tree, iterator->current);
    return iterator->current;
}

// ---- Extensible buffer ----

RZ_TinyTree_EBuffer_t* RZ_TinyTree_EBuffer_new(RZ_Uint8* data, RZ_Uint32 size, RZ_Uint16 granularity,
                                               bool ownsFirst) {
    return static_cast<RZ_TinyTree_EBuffer_t*>(
        RZ_Object_New(&RZ_TinyTree_EBuffer_Class, data, size, granularity, ownsFirst ? 1 : 0));
}

// Uses the first segment with enough room left, or adds a new one. On success the offset counts
// from the start of the whole chain; on failure it is RZ_TINYTREE_NO_OFFSET.
RZ_Uint8* RZ_TinyTree_EBuffer_allocate(RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 size, RZ_Uint16* offset) {
    RZ_ASSERT(ebuffer != nullptr && offset != nullptr);
    *offset = RZ_TINYTREE_NO_OFFSET;
    if (!RZ_CHECK(size != 0)) return nullptr;
    RZ_Uint32 start = 0;
    for (RZ_Uint16 i = 0; i < ebuffer->numSegments; ++i) {
        RZ_TinyTree_EBufferSegment_t& segment = ebuffer->segments[i];
        if (segment.size - segment.used >= size) {
            RZ_Uint8* address = segment.address + segment.used;
            *offset = static_cast<RZ_Uint16>(start + segment.used);
            segment.used = static_cast<RZ_Uint16>(segment.used + size);
            return address;
        }
        // Adds the full size, not the used part. Offsets already handed out therefore stay valid
        // when an earlier segment fills up.
        start += segment.size;
    }
    // Rounds up to whole steps: with a granularity of 256, a request for 300 bytes makes a segment
    // of 512.
    const RZ_Uint32 rounded = (static_cast<RZ_Uint32>(size) + ebuffer->granularity - 1) / ebuffer->granularity *
                              ebuffer->granularity;
    // Checks the whole new segment, not only the bytes asked for. With 65,280 bytes in the chain,
    // a further 256 would make 65,536, and the request is refused.
    if (start + rounded > kMaxOffset) return nullptr;
    if (ebuffer->numSegments == ebuffer->segmentListSize) {
        const RZ_Uint16 grown = static_cast<RZ_Uint16>(ebuffer->segmentListSize + RZ_TINYTREE_EBUFFER_LIST_STEP);
        auto* list = static_cast<RZ_TinyTree_EBufferSegment_t*>(RZ_Mem_Malloc(sizeof(RZ_TinyTree_EBufferSegment_t) * grown));
        if (!list) return nullptr;
        std::memset(list, 0, sizeof(RZ_TinyTree_EBufferSegment_t) * grown);
        // Only the list of segments moves. The bytes they point to stay put, so addresses given
        // out earlier remain good.
        std::memcpy(list, ebuffer->segments, sizeof(RZ_TinyTree_EBufferSegment_t) * ebuffer->numSegments);
        RZ_Mem_Free(ebuffer->segments);
        ebuffer->segments = list;
        ebuffer->segmentListSize = grown;
    }
    auto* address = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(rounded));
    if (!address) return nullptr;
    ebuffer->segments[ebuffer->numSegments++] = {address, static_cast<RZ_Uint16>(rounded), size};
    *offset = static_cast<RZ_Uint16>(start);
    return address;
}

// Counts by segment size, so unused room at the end of a segment is addressable too. With segments
// of 300 and 512 bytes, offset 299 is in segment 0, 300 to 811 are in segment 1, and 812 gives -1.
RZ_Int32 RZ_TinyTree_EBuffer_segmentIndex(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset) {
    RZ_Uint32 start = 0;
    for (RZ_Uint16 i = 0; i < ebuffer->numSegments; ++i) {
        if (offset < start + ebuffer->segments[i].size) return i;
        start += ebuffer->segments[i].size;
    }
    return -1;
}

// Each output may be null when the caller does not need it. On failure none of them is written.
RZ_Status_t RZ_TinyTree_EBuffer_getSegment(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset,
                                           RZ_Uint8** address, RZ_Uint16* size, RZ_Uint16* offsetInSegment) {
    const RZ_Int32 index = RZ_TinyTree_EBuffer_segmentIndex(ebuffer, offset);
    if (index < 0) return RZ_STAT_FAILURE;
    const RZ_TinyTree_EBufferSegment_t& segment = ebuffer->segments[index];
    if (address) *address = segment.address;
    if (size) *size = segment.size;
    if (offsetInSegment)
        *offsetInSegment =
            static_cast<RZ_Uint16>(offset - RZ_TinyTree_EBuffer_segmentStart(ebuffer, static_cast<RZ_Uint16>(index)));
    return RZ_STAT_SUCCESS;
}

// The reverse of getSegment. The address must be the start of a segment, as one further inside
// matches nothing; the caller answers for offsetInSegment being within it.
RZ_Status_t RZ_TinyTree_EBuffer_getOffset(const RZ_TinyTree_EBuffer_t* ebuffer, const RZ_Uint8* segmentAddress,
                                          RZ_Uint16 offsetInSegment, RZ_Uint16* offset) {
    RZ_Uint32 start = 0;
    for (RZ_Uint16 i = 0; i < ebuffer->numSegments; ++i) {
        if (ebuffer->segments[i].address == segmentAddress) {
            *offset = static_cast<RZ_Uint16>(start + offsetInSegment);
            return RZ_STAT_SUCCESS;
        }
        start += ebuffer->segments[i].size;
    }
    return RZ_STAT_FAILURE;
}

RZ_Uint8* RZ_TinyTree_EBuffer_getAddress(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset) {
    RZ_Uint8* address = nullptr;
    RZ_Uint16 within = 0;
    if (RZ_TinyTree_EBuffer_getSegment(ebuffer, offset, &address, nullptr, &within) != RZ_STAT_SUCCESS) return nullptr;
    return address + within;
}

// The sum of the sizes of the segments in front, so segment 0 starts at 0.
RZ_Uint32 RZ_TinyTree_EBuffer_segmentStart(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 segmentNumber) {
    RZ_ASSERT(segmentNumber < ebuffer->numSegments);
    RZ_Uint32 start = 0;
    for (RZ_Uint16 i = 0; i < segmentNumber; ++i) start += ebuffer->segments[i].size;
    return start;
}
