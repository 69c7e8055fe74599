/*
 * Hands the same WBXML bytes to one parser twice with two callback tables, kCounting and then
 * kBuilding, and later reads single nodes by parsing short stretches again with kCapture. The
 * callbacks of both runs share the flags, counters and node pointers of the parse state, while a
 * lazy read keeps its place in a handle and borrows the parser through Step. Both runs must follow
 * the same rules for what makes a node, or the count and the tree drift apart. Callers initialize
 * a context, parse into it, read through handles and delete it last.
 */
#include "rz_tinydom.h"

#include <bit>
#include <cstring>

#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// These accessors go through s->tree without a check, so the parse state must already be linked to
// its tree record, as RZ_TinyDOM_ParserInitialize does.
RZ_WBXML_Parser_t* Parser(const RZ_TinyDom_ParseState_t* s) { return s->tree->parser; }
RZ_WBXML_Document_t* Document(const RZ_TinyDom_ParseState_t* s) { return s->tree->document; }
RZ_TinyTree_t* Tiny(const RZ_TinyDom_ParseState_t* s) { return &s->tree->tinyTree; }
// The parser hands back an untyped context. The tables of the two runs are installed with a parse
// state and kCapture with a handle, so a callback may only sit in a table whose context matches
// the cast it uses.
RZ_TinyDom_ParseState_t* State(void* context) { return static_cast<RZ_TinyDom_ParseState_t*>(context); }
RZ_TinyDom_Handle_t* Handle(void* context) { return static_cast<RZ_TinyDom_Handle_t*>(context); }

// Replaces the position field and keeps the other bits, so position must lie inside the mask. With
// flags 0x10100003 and position 0x200000, clearing the field leaves 0x10000003 and the result is
// 0x10200003: same run, text and attribute-list bits, new position.
void SetPosition(RZ_TinyDom_ParseState_t* s, RZ_Uint32 position) {
    s->flags = (s->flags & ~RZ_TINYDOM_POSITION_MASK) | position;
}
RZ_Uint32 PositionOf(const RZ_TinyDom_ParseState_t* s) { return s->flags & RZ_TINYDOM_POSITION_MASK; }
void CloseText(RZ_TinyDom_ParseState_t* s) { s->flags &= ~RZ_TINYDOM_TEXT_OPEN; }

// Big-endian UCS-2 units in place into native order.
void ToNative(RZ_Uint8* bytes, RZ_Uint32 count) {
    // The swap is its own inverse, so bytes that pass through here twice are back in big-endian
    // order. That is why the counting run does it and the building run does not.
    if (!kLittleEndian) return;
    // Testing i + 1 keeps the pair inside the buffer: with count 5 the pairs at 0 and 2 are
    // swapped and byte 4 stays as it is; with count 0 nothing is touched.
    for (RZ_Uint32 i = 0; i + 1 < count; i += 2) {
        const RZ_Uint8 b = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = b;
    }
}

// ---- Counting run ----

RZ_Status_t CountStartDocument(RZ_WBXML_Parser_t*, RZ_WBXML_Document_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    SetPosition(s, RZ_TINYDOM_POSITION_CONTENT);
    CloseText(s);
    // Starts at 1 for the document node that BuildStartDocument makes without a matching start
    // event.
    s->countedNodes = 1;
    return RZ_STAT_SUCCESS;
}

// Serves elements and processing instructions alike, since either costs one node. Clearing the two
// flags lets the new node have its own attribute list and its own first text.
RZ_Status_t CountStart(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    ++s->countedNodes;
    SetPosition(s, RZ_TINYDOM_POSITION_TAG);
    s->flags &= ~(RZ_TINYDOM_TEXT_OPEN | RZ_TINYDOM_ATTRIBUTE_LIST_MADE);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CountTagEnd(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    SetPosition(s, RZ_TINYDOM_POSITION_CONTENT);
    // Text after a child element must become a new node: in "a", child, "c" the child separates
    // two text nodes, and without this the second would be taken as part of an open run.
    CloseText(s);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CountAttributeStart(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    // Attributes come before content, so one that arrives in content position ends the parse
    // during the counting run, before a tree has been built.
    if (PositionOf(s) == RZ_TINYDOM_POSITION_CONTENT) return RZ_STAT_FAILURE;
    // However many attributes an element has, they share one list node. An element with three
    // attributes adds 1 here, not 3; one without attributes adds nothing.
    if (!(s->flags & RZ_TINYDOM_ATTRIBUTE_LIST_MADE)) {
        ++s->countedNodes;
        s->flags |= RZ_TINYDOM_ATTRIBUTE_LIST_MADE;
    }
    SetPosition(s, RZ_TINYDOM_POSITION_ATTRIBUTE);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t AttributeValueStart(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    const RZ_Uint32 position = PositionOf(s);
    // VALUE is accepted as well as ATTRIBUTE because a value may consist of several parts. Moving
    // to VALUE also keeps strings inside attributes from being taken for text by CountItem and
    // BuildItem.
    if (position != RZ_TINYDOM_POSITION_ATTRIBUTE && position != RZ_TINYDOM_POSITION_VALUE) return RZ_STAT_FAILURE;
    SetPosition(s, RZ_TINYDOM_POSITION_VALUE);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t ContentStart(RZ_WBXML_Parser_t* p, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    SetPosition(s, RZ_TINYDOM_POSITION_CONTENT);
    // The cast loses nothing because parseBuffer refuses more than 65,535 bytes. TEXT_OPEN is left
    // alone here on purpose: clearing it would split neighbouring content items into separate text
    // nodes.
    s->contentStart = static_cast<RZ_Uint16>(RZ_WBXML_Parser_getOffset(p));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CountSwitch(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    // The counter is 16 bits wide and stops at 65,535. A wrap to 0 would make parseBuffer skip the
    // registry allocation.
    if (s->switchCount < 0xFFFF) ++s->switchCount;
    return RZ_STAT_SUCCESS;
}

// The first item of a text run adds a node and opens the run; further items find it open and add
// nothing. A string, an entity and another string in a row therefore count as 1. BuildItem tests
// the same condition and must be changed together with this one.
RZ_Status_t CountItem(RZ_TinyDom_ParseState_t* s) {
    if (PositionOf(s) == RZ_TINYDOM_POSITION_CONTENT && !(s->flags & RZ_TINYDOM_TEXT_OPEN)) {
        ++s->countedNodes;
        s->flags |= RZ_TINYDOM_TEXT_OPEN;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CountSimpleItem(RZ_WBXML_Parser_t*, void* c) { return CountItem(State(c)); }
RZ_Status_t CountValuedItem(RZ_WBXML_Parser_t*, void* c, RZ_Uint32) { return CountItem(State(c)); }

RZ_Status_t CountInlineString(RZ_WBXML_Parser_t* p, void* c, RZ_Uint32 byteCount) {
    RZ_TinyDom_ParseState_t* s = State(c);
    // The bytes are changed in the caller's buffer, so the building run and later reads find
    // native order without converting again. This happens for strings in attribute values too,
    // before CountItem decides whether the item is text.
    if (Document(s)->charset == RZ_CHARSET_UCS_2) ToNative(p->position, byteCount);
    return CountItem(s);
}

RZ_Status_t CountEndDocument(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    RZ_WBXML_Document_t* d = Document(s);
    // The table is converted once as a whole and not at each reference: two references to the same
    // offset would otherwise swap the same bytes twice and restore the old order.
    if (d->charset == RZ_CHARSET_UCS_2 && d->stringTable) ToNative(d->stringTable, d->stringTableLength);
    s->flags = (s->flags & ~RZ_TINYDOM_RUN_MASK) | RZ_TINYDOM_RUN_BUILDING;
    return RZ_STAT_SUCCESS;
}

// The entries bind by position to the fields of the handler record, so their order must follow its
// declaration. CountStart appears twice, for processing instructions and for tags.
const RZ_WBXML_Handler_t kCounting = {
    CountStartDocument, CountEndDocument, CountStart,       nullptr,         CountStart,
    CountTagEnd,        CountAttributeStart, AttributeValueStart, ContentStart, CountSwitch,
    CountSimpleItem,    nullptr,          nullptr,          CountInlineString, CountValuedItem,
    CountValuedItem,    CountValuedItem,  CountValuedItem,
};

// ---- Building run ----

// A new last child of the current node.
RZ_TinyTree_Node_t* AddChild(RZ_TinyDom_ParseState_t* s, RZ_Uint32 offset, RZ_Uint16 type) {
    RZ_TinyTree_t* tree = Tiny(s);
    // Without a current node there is nothing to attach to. Callers turn a null result, from here
    // or from a failed node creation, into a failed parse.
    if (!s->current) return nullptr;
    RZ_TinyTree_Node_t* node = RZ_TinyTree_createNode(tree, static_cast<RZ_Uint16>(offset));
    if (!node) return nullptr;
    RZ_TinyTree_Node_setType(node, type);
    // Remembering the last child allows the new node to be linked straight behind it. The pointer
    // is null just after a node is opened, and then the new node becomes the first child.
    if (s->lastChild)
        RZ_TinyTree_Node_addSiblingAfter(tree, s->lastChild, node);
    else
        RZ_TinyTree_Node_appendChild(tree, s->current, node);
    s->lastChild = node;
    return node;
}

RZ_Status_t BuildStartDocument(RZ_WBXML_Parser_t*, RZ_WBXML_Document_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    // The root must exist before any other event, because AddChild refuses to work without a
    // current node.
    RZ_TinyTree_Node_t* root = RZ_TinyTree_createRoot(Tiny(s), 0);
    if (!root) return RZ_STAT_FAILURE;
    RZ_TinyTree_Node_setType(root, RZ_TINYTREE_TYPE_DOCUMENT);
    s->tree->root = root;
    s->current = root;
    s->lastChild = nullptr;
    SetPosition(s, RZ_TINYDOM_POSITION_CONTENT);
    CloseText(s);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BuildStart(RZ_WBXML_Parser_t* p, RZ_TinyDom_ParseState_t* s, RZ_Uint16 type) {
    RZ_TinyTree_Node_t* node = AddChild(s, RZ_WBXML_Parser_getOffset(p), type);
    if (!node) return RZ_STAT_FAILURE;
    // Descends into the new node: what follows becomes its child until BuildEnd climbs back.
    // lastChild is reset because it must belong to current; a stale one would link the next child
    // at the wrong level.
    s->current = node;
    s->lastChild = nullptr;
    SetPosition(s, RZ_TINYDOM_POSITION_TAG);
    s->flags &= ~(RZ_TINYDOM_TEXT_OPEN | RZ_TINYDOM_ATTRIBUTE_LIST_MADE);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BuildTagStart(RZ_WBXML_Parser_t* p, void* c) { return BuildStart(p, State(c), RZ_TINYTREE_TYPE_TAG); }
RZ_Status_t BuildPiStart(RZ_WBXML_Parser_t* p, void* c) { return BuildStart(p, State(c), RZ_TINYTREE_TYPE_PI); }

RZ_Status_t BuildEnd(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    RZ_TinyTree_Node_t* parent = s->current ? RZ_TinyTree_Node_parent(Tiny(s), s->current) : nullptr;
    if (!parent) return RZ_STAT_FAILURE;
    // The node being closed becomes the parent's last child, so the next sibling lands behind it.
    // This has to be saved before current is overwritten.
    s->lastChild = s->current;
    s->current = parent;
    SetPosition(s, RZ_TINYDOM_POSITION_CONTENT);
    CloseText(s);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BuildAttributeStart(RZ_WBXML_Parser_t* p, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    if (!(s->flags & RZ_TINYDOM_ATTRIBUTE_LIST_MADE)) {
        // The list node takes the offset of the first attribute, which is where
        // RZ_TinyDom_AttributeHandle_init later starts reading. It does not become current, so
        // text and child elements end up as its siblings, behind it.
        if (!AddChild(s, RZ_WBXML_Parser_getOffset(p), RZ_TINYTREE_TYPE_ATTRIBUTE_LIST)) return RZ_STAT_FAILURE;
        s->flags |= RZ_TINYDOM_ATTRIBUTE_LIST_MADE;
    }
    SetPosition(s, RZ_TINYDOM_POSITION_ATTRIBUTE);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BuildItem(RZ_TinyDom_ParseState_t* s) {
    if (PositionOf(s) == RZ_TINYDOM_POSITION_CONTENT && !(s->flags & RZ_TINYDOM_TEXT_OPEN)) {
        // Uses contentStart, not the parser's present offset, because by now the parser may have
        // moved into the item, and RZ_TinyDom_TextHandle_nextItem needs its beginning. Later items
        // of the run leave this node's offset unchanged.
        if (!AddChild(s, s->contentStart, RZ_TINYTREE_TYPE_TEXT)) return RZ_STAT_FAILURE;
        s->flags |= RZ_TINYDOM_TEXT_OPEN;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BuildSimpleItem(RZ_WBXML_Parser_t*, void* c) { return BuildItem(State(c)); }
RZ_Status_t BuildValuedItem(RZ_WBXML_Parser_t*, void* c, RZ_Uint32) { return BuildItem(State(c)); }

RZ_Status_t BuildEndDocument(RZ_WBXML_Parser_t*, void* c) {
    RZ_TinyDom_ParseState_t* s = State(c);
    s->flags = (s->flags & ~RZ_TINYDOM_RUN_MASK) | RZ_TINYDOM_RUN_FINISHED;
    return RZ_STAT_SUCCESS;
}

// Inline strings go to BuildValuedItem here, which leaves the bytes as the counting run converted
// them. Tags and processing instructions get separate start callbacks because their node types
// differ.
const RZ_WBXML_Handler_t kBuilding = {
    BuildStartDocument, BuildEndDocument, BuildPiStart,     BuildEnd,        BuildTagStart,
    BuildEnd,           BuildAttributeStart, AttributeValueStart, ContentStart, nullptr,
    BuildSimpleItem,    nullptr,          nullptr,          BuildValuedItem, BuildValuedItem,
    BuildValuedItem,    BuildValuedItem,  BuildValuedItem,
};

// ---- Capturing what a lazy step reads (context: the handle) ----

// The start of a tag, an attribute, a value or content: where the parser is.
template <RZ_Uint32 position>
RZ_Status_t CapturePosition(RZ_WBXML_Parser_t*, void* c) {
    Handle(c)->position = position;
    return RZ_STAT_SUCCESS;
}
// The callback signature has no room for a position, so it is a template argument and each
// constant becomes a plain function that fits the table.
constexpr auto CaptureTag = CapturePosition<RZ_TINYDOM_POSITION_TAG>;
constexpr auto CaptureAttribute = CapturePosition<RZ_TINYDOM_POSITION_ATTRIBUTE>;
constexpr auto CaptureValue = CapturePosition<RZ_TINYDOM_POSITION_VALUE>;
constexpr auto CaptureContent = CapturePosition<RZ_TINYDOM_POSITION_CONTENT>;

RZ_Status_t CaptureExtensionStart(RZ_WBXML_Parser_t*, void* c) {
    // Marks that the next token belongs to an extension and not to an ordinary value. The mark
    // lives until the extension's string or integer arrives, or until the next read clears it.
    Handle(c)->extensionPending = true;
    return RZ_STAT_SUCCESS;
}

// Attribute values and text share one record type, so the capture callbacks treat both positions
// alike. In the other two positions, tokens and table strings describe a name.
bool InValue(const RZ_TinyDom_Handle_t* h) {
    return h->position == RZ_TINYDOM_POSITION_VALUE || h->position == RZ_TINYDOM_POSITION_CONTENT;
}

RZ_Status_t CaptureToken(RZ_WBXML_Parser_t* p, void* c, RZ_Uint32 token) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    if (h->position == RZ_TINYDOM_POSITION_TAG || h->position == RZ_TINYDOM_POSITION_ATTRIBUTE) {
        h->token = token;
        return RZ_STAT_SUCCESS;
    }
    // ReadTag and RZ_TinyDom_AttributeHandle_initAtAttribute run with no value record, so value
    // parts met there are passed over without error.
    if (!InValue(h) || !h->value) return RZ_STAT_SUCCESS;
    RZ_TinyDom_AttrVal_t* v = h->value;
    if (h->extensionPending) {
        v->kind = RZ_TINYDOM_VALUE_EXTENSION;
        // Clearing the whole member gives string and integer defined contents even when no payload
        // follows. extensionPending stays set so that a following string or integer is stored in
        // this record.
        v->u.extension = {};
        v->u.extension.type =
            p->extTInteger ? RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER : RZ_TINYDOM_EXTENSION_TYPE_NORMAL;
        v->u.extension.token = token;
    } else {
        v->kind = RZ_TINYDOM_VALUE_TOKEN;
        v->u.token = token;
    }
    return RZ_STAT_SUCCESS;
}

// A string value part, or an extension's string.
RZ_Status_t CaptureString(RZ_TinyDom_Handle_t* h, const RZ_String_t& string) {
    RZ_TinyDom_AttrVal_t* v = h->value;
    if (h->extensionPending && v->kind == RZ_TINYDOM_VALUE_EXTENSION) {
        v->u.extension.string = string;
        h->extensionPending = false;
    } else {
        v->kind = RZ_TINYDOM_VALUE_STRING;
        v->u.string = string;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CaptureInlineString(RZ_WBXML_Parser_t* p, void* c, RZ_Uint32) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    if (!InValue(h) || !h->value) return RZ_STAT_SUCCESS;
    RZ_String_t string{};
    const RZ_Status_t status = RZ_WBXML_Parser_getInlineString(p, p->doc, &string);
    if (status != RZ_STAT_SUCCESS) return status;
    return CaptureString(h, string);
}

RZ_Status_t CaptureTableString(RZ_WBXML_Parser_t* p, void* c, RZ_Uint32 offset) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    if (h->position == RZ_TINYDOM_POSITION_TAG || h->position == RZ_TINYDOM_POSITION_ATTRIBUTE) {
        // Only the table offset of a literal name is kept; the string is looked up when
        // RZ_TinyDom_getTagName or RZ_TinyDom_AttributeHandle_getName asks for it.
        h->nameOffset = offset;
        return RZ_STAT_SUCCESS;
    }
    if (!InValue(h) || !h->value) return RZ_STAT_SUCCESS;
    RZ_String_t string{};
    const RZ_Status_t status = RZ_WBXML_Document_getTableString(p->doc, offset, &string);
    if (status != RZ_STAT_SUCCESS) return status;
    return CaptureString(h, string);
}

RZ_Status_t CaptureExtensionValue(RZ_WBXML_Parser_t*, void* c, RZ_Uint32 value) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    // The kind test makes this depend on CaptureToken having run first. An integer that arrives
    // without a prepared extension record is dropped, since writing it would overlay another union
    // member.
    if (h->value && h->extensionPending && h->value->kind == RZ_TINYDOM_VALUE_EXTENSION) {
        h->value->u.extension.integer = value;
        h->extensionPending = false;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CaptureOpaque(RZ_WBXML_Parser_t* p, void* c, RZ_Uint32 length) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    if (!InValue(h) || !h->value) return RZ_STAT_SUCCESS;
    RZ_WBXML_Opaque_t opaque{};
    const RZ_Status_t status = RZ_WBXML_Parser_getOpaque(p, length, &opaque);
    if (status != RZ_STAT_SUCCESS) return status;
    h->value->kind = RZ_TINYDOM_VALUE_OPAQUE;
    h->value->u.opaque = opaque;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CaptureEntity(RZ_WBXML_Parser_t*, void* c, RZ_Uint32 code) {
    RZ_TinyDom_Handle_t* h = Handle(c);
    if (!InValue(h) || !h->value) return RZ_STAT_SUCCESS;
    h->value->kind = RZ_TINYDOM_VALUE_ENTITY;
    h->value->u.entity = code;
    return RZ_STAT_SUCCESS;
}

const RZ_WBXML_Handler_t kCapture = {
    nullptr,          nullptr,          nullptr,       nullptr,        CaptureTag,
    nullptr,          CaptureAttribute, CaptureValue,  CaptureContent, nullptr,
    CaptureExtensionStart, nullptr,     CaptureToken,  CaptureInlineString, CaptureTableString,
    CaptureExtensionValue, CaptureOpaque, CaptureEntity,
};

// One lazy step of a handle: the parser over the handle's segment at its
// offset with the code pages in force there. The buffer offset where the
// step started when it read something and no handler failed, else 0.
RZ_Uint16 Step(RZ_TinyDom_Handle_t* h, RZ_Status_t (*step)(RZ_WBXML_Parser_t*), const RZ_WBXML_Handler_t* handlers) {
    // A handle that has finished, failed or was never positioned returns 0 without touching the
    // parser, so callers can loop until 0.
    if (h->state != RZ_STAT_WBXML_ITERATE_MORE) return 0;
    RZ_WBXML_Parser_t* p = Parser(h->parseState);
    // The parser is shared by all handles of the document, so its buffer, callbacks and code pages
    // are set anew on every step. This lets reads through several handles alternate, but not
    // overlap in time.
    RZ_WBXML_Parser_setBuffer(p, h->segment, h->segmentSize);
    RZ_WBXML_Parser_setHandler(p, handlers, h);
    p->tagCodePage = h->tagPage;
    p->attributeCodePage = h->attributePage;
    if (RZ_WBXML_Parser_advance(p, h->offset) < 0) {
        h->state = RZ_STAT_WBXML_ERROR_BYTECODE;
        return 0;
    }
    const RZ_Uint16 started = h->offset;
    h->state = step(p);
    // The place and code pages are saved back even when the step failed. The same token byte means
    // different things on different pages, so the next step must resume with the pages this one
    // ended on.
    h->offset = static_cast<RZ_Uint16>(RZ_WBXML_Parser_getOffset(p));
    h->tagPage = p->tagCodePage;
    h->attributePage = p->attributeCodePage;
    // Drops the pointer to the handle, which is often a local variable of the caller and may be
    // gone before the parser is used again.
    RZ_WBXML_Parser_setHandler(p, nullptr, nullptr);
    // A step that did not move has read no item. Returning 0 for "nothing" is unambiguous, since
    // offset 0 of a WBXML document holds its version byte and no attribute or content item.
    if (p->status != RZ_STAT_SUCCESS || h->offset == started) return 0;
    RZ_Uint16 offset = 0;
    if (RZ_TinyTree_getBufferOffset(Tiny(h->parseState), h->segment, started, &offset) != RZ_STAT_SUCCESS) return 0;
    return offset;
}

// The tag of a node read with the capture handlers.
bool ReadTag(RZ_TinyDom_ParseState_t* s, const RZ_TinyTree_Node_t* node, RZ_TinyDom_Handle_t* h) {
    if (!RZ_TinyDom_Handle_position(h, s, node->sourceOffset)) return false;
    // The returned offset is ignored; the state decides. Success and the three tag statuses, which
    // tell whether attributes or content follow, all mean that the tag itself was read.
    Step(h, RZ_WBXML_Parser_parseTag, &kCapture);
    return h->state == RZ_STAT_SUCCESS || h->state == RZ_STAT_WBXML_TAG_ATTRIBUTES ||
           h->state == RZ_STAT_WBXML_TAG_CONTENT || h->state == RZ_STAT_WBXML_TAG_ATTRIBUTES_CONTENT;
}

void Free(RZ_Uint8* buffer, bool owned) {
    if (owned) RZ_Mem_Free(buffer);
}

}  // namespace

// ---- Documents ----

RZ_Status_t RZ_TinyDOM_ParserInitialize(RZ_TinyDom_Context_t* context, const RZ_WBXML_Dictionary_t* const* dictionaries,
                                        RZ_Uint32 count, RZ_Uint32 defaultPublicId) {
    RZ_ASSERT(context != nullptr);
    // Overwrites whatever the context held without releasing it, so a context already in use has
    // to go through RZ_TinyDOM_ParserDelete first.
    std::memset(context, 0, sizeof *context);
    if (dictionaries && count > 0) {
        const RZ_Status_t status = RZ_WBXML_Dictionary_initialize(count, dictionaries);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    RZ_WBXML_Parser_initialize(&context->parser);
    if (!RZ_WBXML_Document_construct(&context->document, defaultPublicId)) return RZ_STAT_FAILURE;
    // The records point at each other inside one block, so an initialized context must not be
    // copied or moved: the copy's pointers would still lead to the old block.
    context->tree.document = &context->document;
    context->tree.parser = &context->parser;
    context->tree.writer = &context->writer;
    context->state.tree = &context->tree;
    context->parser.doc = &context->document;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_TinyDOM_Parse(RZ_TinyDom_Context_t* context, RZ_Uint8* buffer, RZ_Uint32 length,
                             RZ_TinyTree_Node_t** root) {
    // Passes false for ownership, so the caller keeps the buffer and must leave it alive and
    // unchanged as long as the tree is read. It must also be writable, because UCS-2 text is
    // converted in place. *root is left untouched on failure.
    const RZ_Status_t status = RZ_TinyDom_parseBuffer(&context->state, buffer, length, false);
    if (status == RZ_STAT_SUCCESS && root) *root = context->tree.root;
    return status;
}

RZ_Status_t RZ_TinyDom_parseBuffer(RZ_TinyDom_ParseState_t* parseState, RZ_Uint8* buffer, RZ_Uint32 length,
                                   bool ownsBuffer) {
    RZ_ASSERT(parseState != nullptr && parseState->tree != nullptr);
    RZ_TinyDom_ParseState_t* s = parseState;
    RZ_WBXML_Parser_t* p = Parser(s);
    RZ_WBXML_Document_t* d = Document(s);
    if (!buffer || length == 0) {
        Free(buffer, ownsBuffer);
        return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    // Node and handle offsets are 16 bits wide; offset 65,536 would be stored as 0 and point at
    // the document header.
    if (length > RZ_TINYDOM_MAX_BYTES) {
        RZ_Logger_Log(1, "TinyDOM: %d bytes of WBXML, a tree addresses at most %d\n", static_cast<RZ_Int32>(length),
                      static_cast<RZ_Int32>(RZ_TINYDOM_MAX_BYTES));
        Free(buffer, ownsBuffer);
        return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    // Counting run.
    s->flags = RZ_TINYDOM_RUN_COUNTING;
    s->nodeCount = 0;
    s->switchCount = 0;
    s->countedNodes = 0;
    RZ_WBXML_Parser_setHandler(p, &kCounting, s);
    RZ_Status_t status = RZ_WBXML_Parser_parse(p, d, buffer, length);
    if (status != RZ_STAT_SUCCESS) {
        Free(buffer, ownsBuffer);
        return status;
    }
    // Tests the 32-bit count before it is cut to 16 bits: 65,537 nodes would otherwise be stored
    // as 1 and pass.
    if (s->countedNodes > RZ_TINYDOM_MAX_NODES) {
        RZ_Logger_Log(1, "TinyDOM: %d nodes in %d bytes of WBXML, a tree holds at most %d\n",
                      static_cast<RZ_Int32>(s->countedNodes), static_cast<RZ_Int32>(length),
                      static_cast<RZ_Int32>(RZ_TINYDOM_MAX_NODES));
        Free(buffer, ownsBuffer);
        return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    s->nodeCount = static_cast<RZ_Uint16>(s->countedNodes);
    const RZ_WBXML_Dictionary_t* dictionary = RZ_WBXML_Dictionary_getByIndex(p->dictionaryIndex);
    // The tree does not exist yet, so an owned buffer still has to be released by hand on this
    // path.
    if (!dictionary) {
        Free(buffer, ownsBuffer);
        return RZ_STAT_FAILURE;
    }
    // The writer of tree editing, with the document's added strings.
    RZ_WBXML_Writer_initialize(s->tree->writer, 0, nullptr, nullptr, dictionary, dictionary,
                               RZ_WBXML_Document_writerFind, RZ_WBXML_Document_writerAdd, d, nullptr, nullptr, true);
    // For a root, an element, its attribute list, one text and one child element the count is 5
    // and the first size is 5 / 4 + 2 = 3. The largest allowed count gives 16,385, so the cast
    // cannot cut it.
    if (RZ_TinyTree_construct(Tiny(s), static_cast<RZ_Uint16>(s->nodeCount / 4 + 2), buffer, length, s, ownsBuffer) !=
        RZ_STAT_SUCCESS) {
        Free(buffer, ownsBuffer);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The counting run had to finish first to give the number of switches; 3 of them allocate 4
    // entries. The new block is obtained before the old registry is freed, so a failed allocation
    // leaves the parser's present one in place. From tree construction on, an owned buffer belongs
    // to the tree and is no longer freed here.
    if (s->switchCount > 0) {
        auto* registry = static_cast<RZ_WBXML_CodePageEntry_t*>(
            RZ_Mem_Malloc(sizeof(RZ_WBXML_CodePageEntry_t) * (static_cast<std::size_t>(s->switchCount) + 1)));
        if (!registry) return RZ_STAT_OUT_OF_MEMORY;
        RZ_WBXML_Parser_freeRegistry(p);
        RZ_WBXML_Parser_setRegistry(p, registry, s->switchCount);
    }
    // Building run.
    RZ_WBXML_Parser_reset(p);
    RZ_WBXML_Parser_setHandler(p, &kBuilding, s);
    status = RZ_WBXML_Parser_parse(p, d, buffer, length);
    RZ_WBXML_Parser_setHandler(p, nullptr, nullptr);
    return status;
}

// Releases what the context refers to, but not the context itself, which stays the caller's
// storage. Nodes and handles of the tree must not be used afterwards.
void RZ_TinyDOM_ParserDelete(RZ_TinyDom_Context_t* context) {
    if (!context) return;
    RZ_WBXML_Parser_freeRegistry(&context->parser);
    RZ_TinyTree_destruct(&context->tree.tinyTree);
    RZ_WBXML_Document_destruct(&context->document);
    std::memset(context, 0, sizeof *context);
}

RZ_TinyDom_ParseState_t* RZ_TinyDom_getParseState(const RZ_TinyTree_t* tree) {
    // The tree's context is the parse state that parseBuffer passed to RZ_TinyTree_construct, so
    // this holds for trees built there.
    return static_cast<RZ_TinyDom_ParseState_t*>(RZ_TinyTree_getContext(tree));
}

RZ_TinyDom_Tree_t* RZ_TinyDom_getTree(const RZ_TinyTree_t* tree) { return RZ_TinyDom_getParseState(tree)->tree; }

RZ_WBXML_Document_t* RZ_TinyDom_getDocument(const RZ_TinyTree_t* tree) { return RZ_TinyDom_getTree(tree)->document; }

// The flags word is masked so that the result can be compared directly with the RZ_TINYTREE_TYPE_
// constants.
RZ_Uint16 RZ_TinyDom_Node_getType(const RZ_TinyTree_Node_t* node) { return node->flags & RZ_TINYTREE_TYPE_MASK; }

// ---- Handles ----

bool RZ_TinyDom_Handle_position(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                RZ_Uint16 bufferOffset) {
    RZ_ASSERT(handle != nullptr && parseState != nullptr);
    std::memset(handle, 0, sizeof *handle);
    handle->parseState = parseState;
    handle->context = handle;
    handle->nameOffset = RZ_TINYDOM_NO_NAME;
    // Set before the checks, so that a handle refused below is inert: Step returns 0 for it. The
    // init functions rely on this when they ignore the result.
    handle->state = RZ_STAT_FAILURE;
    const RZ_TinyTree_EBuffer_t* ebuffer = Tiny(parseState)->ebuffer;
    if (!ebuffer) return false;
    const RZ_Int32 index = RZ_TinyTree_EBuffer_segmentIndex(ebuffer, bufferOffset);
    if (index < 0) return false;
    const RZ_TinyTree_EBufferSegment_t& segment = ebuffer->segments[index];
    const auto within =
        static_cast<RZ_Uint16>(bufferOffset - RZ_TinyTree_EBuffer_segmentStart(ebuffer, static_cast<RZ_Uint16>(index)));
    // Compares against the bytes in use, not the segment's capacity. In a segment that starts at
    // buffer offset 400 with 20 bytes used, offset 410 becomes 10 and is accepted, while 425 would
    // become 25 and be refused.
    if (within >= segment.used) return false;
    handle->segment = segment.address;
    handle->segmentSize = segment.used;
    handle->offset = within;
    // The document's own bytes keep their code pages in the registry; every
    // fragment added later starts on pages 0.
    if (index == 0) RZ_WBXML_Parser_pagesAt(Parser(parseState), within, &handle->tagPage, &handle->attributePage);
    // Comes last, so a handle can be stepped only once its segment, offset and code pages are all
    // in place.
    handle->state = RZ_STAT_WBXML_ITERATE_MORE;
    return true;
}

RZ_Uint16 RZ_TinyDom_Handle_bufferOffset(const RZ_TinyDom_Handle_t* handle) {
    // This preset is what the caller gets when the lookup stores nothing. The handle must have
    // been positioned once, since parseState is used unchecked.
    RZ_Uint16 offset = RZ_TINYTREE_NO_OFFSET;
    RZ_TinyTree_getBufferOffset(Tiny(handle->parseState), handle->segment, handle->offset, &offset);
    return offset;
}

// ---- Tags ----

RZ_Uint32 RZ_TinyDom_getTagToken(RZ_TinyDom_ParseState_t* parseState, const RZ_TinyTree_Node_t* tagNode) {
    RZ_TinyDom_Handle_t h;
    // The tag's bytes are parsed again on every call and nothing is cached, so a caller that needs
    // the token repeatedly should keep it.
    if (!ReadTag(parseState, tagNode, &h)) return 0;
    return h.token;
}

RZ_Status_t RZ_TinyDom_getTagName(RZ_TinyDom_ParseState_t* parseState, const RZ_TinyTree_Node_t* tagNode,
                                  RZ_String_t* name) {
    RZ_TinyDom_Handle_t h;
    if (!ReadTag(parseState, tagNode, &h)) return RZ_STAT_WBXML_ERROR_BYTECODE;
    if (h.nameOffset == RZ_TINYDOM_NO_NAME) return RZ_STAT_WBXML_NO_NAME;
    return RZ_WBXML_Document_getTableString(Document(parseState), h.nameOffset, name);
}

// ---- Attributes ----

void RZ_TinyDom_AttributeHandle_init(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                     const RZ_TinyTree_Node_t* attributeListNode) {
    RZ_TinyDom_Handle_position(handle, parseState, attributeListNode->sourceOffset);
}

RZ_Uint16 RZ_TinyDom_AttributeHandle_iterate(RZ_TinyDom_Handle_t* handle) {
    // Runs without callbacks because only the start offset is wanted. The handle's token and name
    // therefore do not change; to read them, pass the returned offset to
    // RZ_TinyDom_AttributeHandle_initAtAttribute on a second handle, so that this one keeps its
    // place in the list.
    return Step(handle, RZ_WBXML_Parser_parseAttribute, nullptr);
}

void RZ_TinyDom_AttributeHandle_initAtAttribute(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                                RZ_Uint16 attributeOffset) {
    if (!RZ_TinyDom_Handle_position(handle, parseState, attributeOffset)) return;
    Step(handle, RZ_WBXML_Parser_parseAttributeStart, &kCapture);
    // Reading the attribute start ends with plain success, which Step would take as the end.
    // Switching back to the iterating state lets RZ_TinyDom_AttributeHandle_nextValue go on with
    // the first value part; a failure is kept as it is.
    if (handle->state == RZ_STAT_SUCCESS) handle->state = RZ_STAT_WBXML_ITERATE_MORE;
}

// Gives 0 when no token was captured, because positioning clears the field.
RZ_Uint32 RZ_TinyDom_AttributeHandle_getToken(const RZ_TinyDom_Handle_t* handle) { return handle->token; }

RZ_Status_t RZ_TinyDom_AttributeHandle_getName(const RZ_TinyDom_Handle_t* handle, RZ_String_t* name) {
    if (handle->nameOffset == RZ_TINYDOM_NO_NAME) return RZ_STAT_WBXML_NO_NAME;
    return RZ_WBXML_Document_getTableString(Document(handle->parseState), handle->nameOffset, name);
}

RZ_Uint16 RZ_TinyDom_AttributeHandle_nextValue(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_AttrVal_t* value) {
    RZ_ASSERT(value != nullptr);
    // Set before the step, so the caller finds NONE and no leftover of the previous part when
    // nothing is read.
    value->kind = RZ_TINYDOM_VALUE_NONE;
    handle->value = value;
    // An extension without payload leaves the mark set; without this reset the next ordinary token
    // or string could be taken for part of it.
    handle->extensionPending = false;
    const RZ_Uint16 offset = Step(handle, RZ_WBXML_Parser_parseAttributeValue, &kCapture);
    // The record belongs to the caller and may go out of scope, so the handle does not keep the
    // pointer between calls.
    handle->value = nullptr;
    return offset;
}

// ---- Text ----

void RZ_TinyDom_TextHandle_init(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_ParseState_t* parseState,
                                RZ_Uint16 textOffset) {
    // textOffset is the sourceOffset of a text node, the start of its first item. A refused offset
    // shows up as 0 from the first RZ_TinyDom_TextHandle_nextItem.
    RZ_TinyDom_Handle_position(handle, parseState, textOffset);
}

RZ_Uint16 RZ_TinyDom_TextHandle_nextItem(RZ_TinyDom_Handle_t* handle, RZ_TinyDom_AttrVal_t* value) {
    RZ_ASSERT(value != nullptr);
    value->kind = RZ_TINYDOM_VALUE_NONE;
    handle->value = value;
    handle->extensionPending = false;
    // Works like RZ_TinyDom_AttributeHandle_nextValue but with the parser's content step. A text
    // made of a string, an entity and a string comes out as three records over three calls, and
    // handle->state tells afterwards whether the reading ended normally or failed.
    const RZ_Uint16 offset = Step(handle, RZ_WBXML_Parser_parseContentItem, &kCapture);
    handle->value = nullptr;
    return offset;
}
