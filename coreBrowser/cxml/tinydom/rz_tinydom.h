// The tiny DOM: a WBXML buffer becomes a tiny tree in two runs of the WBXML
// parser. The first counts nodes and code page switches and turns UCS-2
// text into native byte order; the second makes one node per element,
// attribute list, text run and processing instruction, each pointing at its
// bytes. Nothing is copied: the readers parse a node's bytes again on demand
// and hand the pieces out as value records.
//
// An element's children are its attribute-list node (first, when it has
// attributes) and its content in document order; consecutive content items
// between two tags are one text node. A processing instruction's one child
// is the attribute-list node of its target and value.
//
// A tree addresses at most 65,535 bytes: a larger buffer fails the parse
// with 192 before any node exists.
#pragma once

#include "rz_tinytree.h"
#include "rz_wbxml_parser.h"
#include "rz_wbxml_writer.h"

// Value record kinds.
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_TOKEN = 0;
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_STRING = 1;
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_EXTENSION = 2;
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_ENTITY = 3;
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_OPAQUE = 4;
constexpr RZ_Uint32 RZ_TINYDOM_VALUE_NONE = 0xFFFFFFFF;

// Extension types.
constexpr RZ_Uint8 RZ_TINYDOM_EXTENSION_TYPE_NORMAL = 0;
constexpr RZ_Uint8 RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER = 1;

struct RZ_TinyDom_Extension_t {
    RZ_Uint8 type;
    RZ_Uint32 token;     // fully qualified token of the EXT_I, EXT_T or EXT byte
    RZ_String_t string;  // EXT_I, and EXT_T read as a table string
    RZ_Uint32 integer;   // EXT_T read as an integer; 0 for EXT_0-2
};

// One part of an attribute value or of a text.
struct RZ_TinyDom_AttrVal_t {
    RZ_Uint32 kind;
    union {
        RZ_Uint32 token;  // fully qualified token of an attribute-value token
        RZ_String_t string;
        RZ_TinyDom_Extension_t extension;
        RZ_Uint32 entity;
        RZ_WBXML_Opaque_t opaque;
    } u;
};

struct RZ_TinyDom_ParseState_t;

struct RZ_TinyDom_Tree_t {
    RZ_WBXML_Document_t* document;
    RZ_TinyTree_t tinyTree;
    RZ_WBXML_Parser_t* parser;
    RZ_WBXML_Writer_t* writer;
    RZ_TinyTree_Node_t* root;
};

// Parse-state flags.
constexpr RZ_Uint32 RZ_TINYDOM_TEXT_OPEN = 0x1;
constexpr RZ_Uint32 RZ_TINYDOM_ATTRIBUTE_LIST_MADE = 0x2;
constexpr RZ_Uint32 RZ_TINYDOM_EXTENSION_PENDING = 0x08000000;
constexpr RZ_Uint32 RZ_TINYDOM_POSITION_MASK = 0x07F00000;
constexpr RZ_Uint32 RZ_TINYDOM_POSITION_TAG = 0x000000;
constexpr RZ_Uint32 RZ_TINYDOM_POSITION_ATTRIBUTE = 0x100000;
constexpr RZ_Uint32 RZ_TINYDOM_POSITION_VALUE = 0x200000;
constexpr RZ_Uint32 RZ_TINYDOM_POSITION_CONTENT = 0x300000;
constexpr RZ_Uint32 RZ_TINYDOM_RUN_MASK = 0xF0000000;
constexpr RZ_Uint32 RZ_TINYDOM_RUN_COUNTING = 0x00000000;
constexpr RZ_Uint32 RZ_TINYDOM_RUN_BUILDING = 0x10000000;
constexpr RZ_Uint32 RZ_TINYDOM_RUN_FINISHED = 0x20000000;

// Nodes beyond this fail the parse (the counting run's count, root included).
constexpr RZ_Uint32 RZ_TINYDOM_MAX_NODES = 65534;
// Bytes beyond this fail the parse.
constexpr RZ_Uint32 RZ_TINYDOM_MAX_BYTES = 65535;

struct RZ_TinyDom_ParseState_t {
    RZ_Uint32 flags;
    RZ_Uint16 nodeCount;    // counting run, the root included
    RZ_Uint16 switchCount;  // counting run
    RZ_TinyDom_Tree_t* tree;
    RZ_TinyTree_Node_t* current;    // the node whose children are being made
    RZ_Uint16 contentStart;         // the parser offset at the last content start
    RZ_TinyTree_Node_t* lastChild;  // current's last child so far
    RZ_Uint32 countedNodes;         // the count without the 16-bit cut
};

// One block for a document: the parser, the parse state, the tree record,
// the writer of tree editing and the document record.
struct RZ_TinyDom_Context_t {
    RZ_WBXML_Parser_t parser;
    RZ_TinyDom_ParseState_t state;
    RZ_TinyDom_Tree_t tree;
    RZ_WBXML_Writer_t writer;
    RZ_WBXML_Document_t document;
};

// A reader of one attribute's value parts or one text node's items.
struct RZ_TinyDom_Handle_t {
    RZ_Status_t state;  // 194 while another item may follow, 195 after the last, or a failure
    RZ_Uint8* segment;
    RZ_Uint16 segmentSize;  // the bytes of the segment that hold fragments
    RZ_Uint16 offset;       // of the next item in the segment
    RZ_TinyDom_ParseState_t* parseState;
    void* context;
    RZ_TinyDom_AttrVal_t* value;  // where the next part is written
    RZ_Uint32 token;              // the attribute's fully qualified token
    RZ_Uint32 nameOffset;         // of a literal attribute name; RZ_TINYDOM_NO_NAME when none
    RZ_Uint8 tagPage;             // the code pages in force at `offset`
    RZ_Uint8 attributePage;
    RZ_Uint32 position;           // what the parser is reading (RZ_TINYDOM_POSITION_*)
    bool extensionPending;
};
using RZ_TinyDom_AttributeHandle_t = RZ_TinyDom_Handle_t;
using RZ_TinyDom_TextHandle_t = RZ_TinyDom_Handle_t;
constexpr RZ_Uint32 RZ_TINYDOM_NO_NAME = 0xFFFFFFFF;

// ---- Documents ----

// Zeroes the context, registers the dictionaries when given, initializes
// the parser and the document (0 when its added-string table cannot be
// made) and links the records. 1.
RZ_Status_t RZ_TinyDOM_ParserInitialize(RZ_TinyDom_Context_t* context, const RZ_WBXML_Dictionary_t* const* dictionaries,
                                        RZ_Uint32 count, RZ_Uint32 defaultPublicId);
// The two runs over a buffer the tree does not own; the root on success.
RZ_Status_t RZ_TinyDOM_Parse(RZ_TinyDom_Context_t* context, RZ_Uint8* buffer, RZ_Uint32 length,
                             RZ_TinyTree_Node_t** root);
// The same, the tree owning the buffer when told so (then the buffer is
// freed on every failure too).
RZ_Status_t RZ_TinyDom_parseBuffer(RZ_TinyDom_ParseState_t* parseState, RZ_Uint8* buffer, RZ_Uint32 length,
                                   bool ownsBuffer);
void RZ_TinyDOM_ParserDelete(RZ_TinyDom_Context_t* context);

RZ_TinyDom_ParseState_t* RZ_TinyDom_getParseState(const RZ_TinyTree_t* tree);
RZ_TinyDom_Tree_t* RZ_TinyDom_getTree(const RZ_TinyTree_t* tree);
RZ_WBXML_Document_t* RZ_TinyDom_getDocument(const RZ_TinyTree_t* tree);
RZ_Uint16 RZ_TinyDom_Node_getType(const RZ_TinyTree_Node_t* node);

// ---- Tags ----

// The element's fully qualified token (with its content and attribute
// bits); 0 when it cannot be read.
RZ_Uint32 RZ_TinyDom_getTagToken(RZ_TinyDom_ParseState_t* parseState, const RZ_TinyTree_Node_t* tagNode);
// The literal name (not owned); 197 when the tag is no literal, 192 when its
// offset is bad.
RZ_Status_t RZ_TinyDom_getTagName(RZ_TinyDom_ParseState_t* parseState, const RZ_TinyTree_Node_t* tagNode,
                                  RZ_String_t* name);

// ---- Attributes ----

// At the first attribute of an attribute-list node.
void RZ_TinyDom_AttributeHandle_init(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                     const RZ_TinyTree_Node_t* attributeListNode);
// Steps over one attribute: the buffer offset where it starts, 0 when none.
RZ_Uint16 RZ_TinyDom_AttributeHandle_iterate(RZ_TinyDom_Handle_t* handle);
// Reads the attribute start at a buffer offset and stands at its first value
// part.
void RZ_TinyDom_AttributeHandle_initAtAttribute(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                                RZ_Uint16 attributeOffset);
RZ_Uint32 RZ_TinyDom_AttributeHandle_getToken(const RZ_TinyDom_Handle_t* handle);
RZ_Status_t RZ_TinyDom_AttributeHandle_getName(const RZ_TinyDom_Handle_t* handle, RZ_String_t* name);
// One value part into the record: the buffer offset where it starts, 0 when
// there is none.
RZ_Uint16 RZ_TinyDom_AttributeHandle_nextValue(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_AttrVal_t* value);

// ---- Text ----

void RZ_TinyDom_TextHandle_init(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                RZ_Uint16 textOffset);
RZ_Uint16 RZ_TinyDom_TextHandle_nextItem(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_AttrVal_t* value);

// ---- Shared with tree editing ----

// Positions a handle on the bytes at a buffer offset (state 194, the code
// pages in force there); false when the offset is outside the buffer.
bool RZ_TinyDom_Handle_position(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                RZ_Uint16 bufferOffset);
// The handle's place as a buffer offset.
RZ_Uint16 RZ_TinyDom_Handle_bufferOffset(const RZ_TinyDom_Handle_t* handle);
