// The tiny tree: the browser's compact document tree. A node is 8 bytes and
// holds no text, only a 16-bit offset into the document's WBXML bytes, which
// are read again whenever a name, attribute or text is needed. The nodes
// live in a segmented vector whose segments carry a hidden header that
// points back to the tree, so that any node leads to its tree; the bytes
// live in an extensible buffer that starts with the received document and
// grows by further segments when the tree is edited.
//
// A node's index is its position in the node vector. Index 0 holds a copy
// of the root as it was created, so that 0 can mean "no node"; the root is
// index 1. A last sibling's `nextSibling` is its parent's index.
#pragma once

#include "rz_adt_vector.h"
#include "rz_object.h"

struct RZ_TinyTree_Node_t {
    RZ_Uint16 flags;         // bits 0-11 the node type, 12-15 the marks below
    RZ_Uint16 sourceOffset;  // in the extensible buffer's address space
    RZ_Uint16 firstChild;    // 0 when none
    RZ_Uint16 nextSibling;   // the parent for the last sibling
};
static_assert(sizeof(RZ_TinyTree_Node_t) == 8);

constexpr RZ_Uint16 RZ_TINYTREE_LAST_SIBLING = 0x8000;
constexpr RZ_Uint16 RZ_TINYTREE_ROOT = 0x4000;
constexpr RZ_Uint16 RZ_TINYTREE_SEGMENT_HEADER = 0x2000;  // only in a segment's hidden entry
constexpr RZ_Uint16 RZ_TINYTREE_TYPE_MASK = 0x0FFF;
constexpr RZ_Uint16 RZ_TINYTREE_NO_INDEX = 0xFFFF;
constexpr RZ_Uint16 RZ_TINYTREE_NO_OFFSET = 0xFFFF;

// Node types, set by the tiny DOM and read by the DOM layer.
enum : RZ_Uint16 {
    RZ_TINYTREE_TYPE_DOCUMENT = 0,
    RZ_TINYTREE_TYPE_TAG = 1,
    RZ_TINYTREE_TYPE_ATTRIBUTE_LIST = 2,  // one per element with attributes; its offset is the first attribute
    RZ_TINYTREE_TYPE_TEXT = 3,            // a run of content items
    RZ_TINYTREE_TYPE_PI = 4,
    RZ_TINYTREE_TYPE_COMMENT = 5,
    RZ_TINYTREE_TYPE_CDATA = 6,
};

struct RZ_TinyTree_t;

// The node vector: a segmented vector of 8-byte nodes whose every segment
// starts with two hidden slots, the tree pointer and then the entry flagged
// 0x2000, in front of the nodes.
struct RZ_TinyTree_TreeVector_t {
    RZ_ADT_SegmentedVector_t super;
    RZ_TinyTree_t* tree;
};
extern const RZ_ADT_SegmentedVector_Class_t RZ_TinyTree_TreeVector_Class;

struct RZ_TinyTree_EBufferSegment_t {
    RZ_Uint8* address;
    RZ_Uint16 size;
    RZ_Uint16 used;
};

// The extensible buffer: its address space is its segments in order, at
// most 65,535 bytes in all.
struct RZ_TinyTree_EBuffer_t {
    RZ_Object_Core_t core;
    RZ_Uint8 ownsFirst;  // the first segment is freed with the buffer
    RZ_Uint16 granularity;
    RZ_TinyTree_EBufferSegment_t* segments;
    RZ_Uint16 segmentListSize;
    RZ_Uint16 numSegments;
};
extern const RZ_Object_DynamicClass_t RZ_TinyTree_EBuffer_Class;
constexpr RZ_Uint16 RZ_TINYTREE_EBUFFER_LIST_STEP = 4;

struct RZ_TinyTree_t {
    RZ_TinyTree_TreeVector_t* tree;
    RZ_Uint16 rootIndex;  // 0 before the root exists, then 1
    RZ_TinyTree_EBuffer_t* ebuffer;
    void* context;
};

struct RZ_TinyTree_Iterator_t {
    RZ_TinyTree_Node_t* start;
    RZ_TinyTree_Node_t* current;  // the node the next step returns
    RZ_TinyTree_t* tree;
    bool started;
};

// ---- Tree ----

// The node vector and the buffer over the bytes (granularity 256); 0 with
// nothing left allocated when either cannot be made.
RZ_Status_t RZ_TinyTree_construct(RZ_TinyTree_t* tree, RZ_Uint16 segmentSize, RZ_Uint8* buffer, RZ_Uint32 length,
                                  void* context, bool ownsBuffer);
void RZ_TinyTree_destruct(RZ_TinyTree_t* tree);
// The root {0x4000, offset} at index 1 (and its copy at 0); null on failure.
RZ_TinyTree_Node_t* RZ_TinyTree_createRoot(RZ_TinyTree_t* tree, RZ_Uint16 sourceOffset);
// A new unlinked node; null on failure.
RZ_TinyTree_Node_t* RZ_TinyTree_createNode(RZ_TinyTree_t* tree, RZ_Uint16 sourceOffset);
RZ_TinyTree_Node_t* RZ_TinyTree_appendNode(RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
// 0xFFFF appends.
RZ_TinyTree_Node_t* RZ_TinyTree_insertNode(RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node, RZ_Uint16 index);
RZ_TinyTree_Node_t* RZ_TinyTree_getRoot(const RZ_TinyTree_t* tree);
RZ_TinyTree_Node_t* RZ_TinyTree_nodeAt(const RZ_TinyTree_t* tree, RZ_Uint16 index);
// From the node's address (segment and place in it); 0xFFFF when it is no
// node of the tree.
RZ_Uint16 RZ_TinyTree_nodeIndex(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
RZ_TinyTree_Node_t* RZ_TinyTree_createChild(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* parent, RZ_Uint16 sourceOffset);
RZ_TinyTree_Node_t* RZ_TinyTree_createSiblingAfter(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                                                   RZ_Uint16 sourceOffset);
void* RZ_TinyTree_getContext(const RZ_TinyTree_t* tree);
void RZ_TinyTree_setContext(RZ_TinyTree_t* tree, void* context);
// Room for size bytes in the buffer: its address and offset, or null (offset
// 0xFFFF).
RZ_Uint8* RZ_TinyTree_allocateSource(RZ_TinyTree_t* tree, RZ_Uint16 size, RZ_Uint16* offset);
RZ_Status_t RZ_TinyTree_getBufferOffset(const RZ_TinyTree_t* tree, const RZ_Uint8* segmentAddress,
                                        RZ_Uint16 offsetInSegment, RZ_Uint16* offset);
// The function on the node and then, depth first, on every node below it.
void RZ_TinyTree_visit(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                       void (*function)(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node, void* userData),
                       void* userData);

// ---- Node ----

RZ_Uint16 RZ_TinyTree_Node_getFlags(const RZ_TinyTree_Node_t* node);
RZ_Uint16 RZ_TinyTree_Node_getSourceOffset(const RZ_TinyTree_Node_t* node);
void RZ_TinyTree_Node_setType(RZ_TinyTree_Node_t* node, RZ_Uint16 type);
RZ_Uint8* RZ_TinyTree_Node_getSourceAddress(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
RZ_Status_t RZ_TinyTree_Node_getSourceSegment(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node,
                                              RZ_Uint8** address, RZ_Uint16* size, RZ_Uint16* offsetInSegment);
// The tree of any node, from its segment's header.
RZ_TinyTree_t* RZ_TinyTree_Node_findTree(const RZ_TinyTree_Node_t* node);
RZ_TinyTree_Node_t* RZ_TinyTree_Node_firstChild(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
RZ_TinyTree_Node_t* RZ_TinyTree_Node_lastChild(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
RZ_TinyTree_Node_t* RZ_TinyTree_Node_nextSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
RZ_TinyTree_Node_t* RZ_TinyTree_Node_previousSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
// Null for the root and for a node that is not linked.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_parent(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
// The last node of the node's sibling chain, null when the node itself is last.
RZ_TinyTree_Node_t* RZ_TinyTree_Node_lastSibling(const RZ_TinyTree_t* tree, const RZ_TinyTree_Node_t* node);
void RZ_TinyTree_Node_appendChild(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* parent, RZ_TinyTree_Node_t* child);
void RZ_TinyTree_Node_addSiblingAfter(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node, RZ_TinyTree_Node_t* sibling);
// 0 when the node has no parent.
RZ_Status_t RZ_TinyTree_Node_insertSiblingBefore(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node,
                                                 RZ_TinyTree_Node_t* sibling);
// Takes the node out of its parent's children; it stays in the vector.
void RZ_TinyTree_Node_unlink(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* node);

// ---- Iterator ----

void RZ_TinyTree_Iterator_init(RZ_TinyTree_t* tree, RZ_TinyTree_Node_t* start, RZ_TinyTree_Iterator_t* iterator);
// Pre-order through the start node's subtree, the start node first; null at
// the end.
RZ_TinyTree_Node_t* RZ_TinyTree_Iterator_next(RZ_TinyTree_Iterator_t* iterator);
RZ_TinyTree_Node_t* RZ_TinyTree_Iterator_nextSibling(RZ_TinyTree_Iterator_t* iterator);

// ---- Extensible buffer ----

// With data, segment 0 is the data (size not 0); without, the buffer starts
// empty and owns all its segments. Null when out of memory.
RZ_TinyTree_EBuffer_t* RZ_TinyTree_EBuffer_new(RZ_Uint8* data, RZ_Uint32 size, RZ_Uint16 granularity,
                                               bool ownsFirst);
// The first segment with room, else a new one (its size rounded up to the
// granularity); null (offset 0xFFFF) when memory runs out or the segment
// would pass offset 65,535.
RZ_Uint8* RZ_TinyTree_EBuffer_allocate(RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 size, RZ_Uint16* offset);
RZ_Status_t RZ_TinyTree_EBuffer_getSegment(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset,
                                           RZ_Uint8** address, RZ_Uint16* size, RZ_Uint16* offsetInSegment);
// The segment's index of an offset, -1 when outside.
RZ_Int32 RZ_TinyTree_EBuffer_segmentIndex(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset);
RZ_Status_t RZ_TinyTree_EBuffer_getOffset(const RZ_TinyTree_EBuffer_t* ebuffer, const RZ_Uint8* segmentAddress,
                                          RZ_Uint16 offsetInSegment, RZ_Uint16* offset);
RZ_Uint8* RZ_TinyTree_EBuffer_getAddress(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 offset);
RZ_Uint32 RZ_TinyTree_EBuffer_segmentStart(const RZ_TinyTree_EBuffer_t* ebuffer, RZ_Uint16 segmentNumber);
