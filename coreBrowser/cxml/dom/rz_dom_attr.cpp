// DOM attributes and their lookups, attribute values, text items and
// processing instructions.
#include <cstring>

#include "rz_dom_internal.h"
#include "rzx_mem_ujx.h"

using namespace rz_dom;

namespace {

// The length word carries the ownership flag beside the byte count, as FirstPart writes it, so it
// has to be masked before any comparison or arithmetic. The count takes in the terminator: "href"
// in a one-byte charset counts 5.
RZ_Uint32 Bytes(const RZ_String_t* s) { return s->length & RZ_STRING_LENGTH_MASK; }

// A processing instruction keeps its content in an attribute list just as an element does, so the
// list and name lookups take both kinds.
bool IsElementOrPi(const RZ_DOM_Node_t* node) {
    return KindOf(node) == RZ_TINYTREE_TYPE_TAG || KindOf(node) == RZ_TINYTREE_TYPE_PI;
}

RZ_TinyDom_ParseState_t* StateOfHandle(const RZ_DOM_AttributeHandle* handle) { return handle->handle.parseState; }
// Goes through the parse state to the document, so the handle must already have been through one
// of the init functions; one fresh from RZ_DOM_AttributeHandle_New holds only zeros.
RZ_Uint32 EncodingOfHandle(const RZ_DOM_AttributeHandle* handle) {
    return StateOfHandle(handle)->tree->document->charset;
}

// A new owned string of a stretch of bytes followed by a terminator.
RZ_Status_t OwnedCopy(const RZ_Uint8* bytes, RZ_Uint32 count, RZ_Uint32 encoding, RZ_String_t* out) {
    // count leaves the terminator out. Four characters give a block of 4 + 1 = 5 bytes in a
    // one-byte charset and 8 + 2 = 10 in UCS-2.
    const RZ_Uint32 terminator = encoding == RZ_CHARSET_UCS_2 ? 2 : 1;
    auto* block = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(count + terminator));
    if (!block) return RZ_STAT_OUT_OF_MEMORY;
    // RZ_DOM_TextNode_getValue asks for an empty string with null bytes and a count of 0, and
    // memcpy must not be given a null pointer even for zero bytes.
    if (count) std::memcpy(block, bytes, count);
    std::memset(block + count, 0, terminator);
    // Built in a local so that the caller's string is untouched on every failure path.
    // RZ_String_initialize is given no length, so the terminator has to be in place before the
    // call.
    RZ_String_t made{};
    if (RZ_String_initialize(&made, block, encoding) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(block);
        return RZ_STAT_DOM_ERROR;
    }
    // Without this flag the string would count as borrowing the block, and RZ_String_deleteStorage
    // would not release it.
    RZ_String_setUserOwnsStorage(&made);
    *out = made;
    return RZ_STAT_SUCCESS;
}

// Appends a part to a whole value being put together.
RZ_Status_t Append(RZ_String_t* whole, const RZ_String_t* part, RZ_Uint32 encoding) {
    // Null storage means nothing has been joined yet. The first part is copied deeply because the
    // caller deletes the part straight after, and a shared part belongs to the item it came from.
    if (!whole->storage) return RZ_String_deepCopy(whole, part) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS : RZ_STAT_DOM_ERROR;
    return RZ_String_concatenate(whole, part, encoding) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS : RZ_STAT_DOM_ERROR;
}

// The first part of a text value as its whole: what the join of an empty
// owned string and the part makes (its bytes with their terminator, owned);
// the whole stays empty when it cannot be made.
RZ_Status_t FirstPart(RZ_String_t* whole, const RZ_String_t* part) {
    const RZ_Uint32 added = part->length & RZ_STRING_LENGTH_MASK;
    // A part without bytes is an error here, whereas RZ_DOM_AttributeHandle_getValue skips such a
    // part before it calls Append.
    if (!RZ_CHECK(part->storage != nullptr && added != 0)) return RZ_STAT_DOM_ERROR;
    if (!RZ_CHECK(added <= RZ_STRING_MAX_BYTES)) return RZ_STAT_DOM_ERROR;
    auto* block = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(added));
    if (!block) return RZ_STAT_OUT_OF_MEMORY;  // as the empty start would have
    // The part's count already includes its terminator, so none is written separately; a part of
    // two one-byte characters copies 3 bytes and gets the length 3 | RZ_STRING_OWNS_STORAGE.
    std::memcpy(block, part->storage, added);
    whole->storage = block;
    whole->length = added | RZ_STRING_OWNS_STORAGE;
    return RZ_STAT_SUCCESS;
}

// The string form of a part: shared for strings and extensions, owned for
// entities and tokens.
RZ_Status_t PartToString(const RZ_DOM_AttrVal_t* value, RZ_String_t* out, RZ_Uint32 encoding, bool tokens) {
    RZ_ASSERT(value != nullptr && out != nullptr);
    *out = {};
    if (RZ_String_isEncodingSupported(encoding) != RZ_STAT_SUCCESS) return RZ_STAT_UNSUPPORTED_CHARSET;
    // The converters take the address of a string pointer; aiming it at out makes the result land
    // in the caller's string.
    RZ_String_t* target = out;
    switch (value->kind) {
        case RZ_TINYDOM_VALUE_STRING:
            // Set up anew from the bytes instead of copying the struct, so an ownership flag on
            // the item's string does not come along. The result borrows the bytes and must not
            // outlive them.
            return RZ_String_initialize(out, value->u.string.storage, encoding) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS
                                                                                                  : RZ_STAT_DOM_ERROR;
        case RZ_TINYDOM_VALUE_EXTENSION: {
            const RZ_TinyDom_Extension_t& e = value->u.extension;
            // These forms have no text: tokens that pass IsExt stand alone without a string, and
            // the integer form holds a number, which RZ_DOM_AttrVal_getExtensionInt reads.
            if (wbxml::IsExt(e.token & 0xFF) || e.type == RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER || !e.string.storage)
                return RZ_STAT_DOM_ERROR;
            *out = e.string;
            // The struct copy brings the owner flag with it. Left set, deleting both this string
            // and the item's would free the same storage twice.
            RZ_String_clearUserOwnsStorage(out);
            return RZ_STAT_SUCCESS;
        }
        case RZ_TINYDOM_VALUE_ENTITY:
            return RZ_String_entityToString(value->u.entity, &target, encoding) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS
                                                                                                   : RZ_STAT_DOM_ERROR;
        case RZ_TINYDOM_VALUE_TOKEN:
            // Attribute values pass true here and text items false, so a token among text items is
            // an error and not converted.
            if (!tokens) return RZ_STAT_DOM_ERROR;
            return RZ_String_tokenToString(value->u.token, &target, encoding) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS
                                                                                                 : RZ_STAT_DOM_ERROR;
        default:
            // Opaque data ends here too, so a single opaque part makes the whole value of its
            // attribute or text node fail.
            return RZ_STAT_DOM_ERROR;
    }
}

// Compares raw bytes, terminator included, so both names must be in the same encoding and the
// match is case-sensitive. A name without storage matches nothing, not even another such name.
bool SameName(const RZ_String_t* a, const RZ_String_t* b) {
    return a->storage && b->storage && Bytes(a) == Bytes(b) && std::memcmp(a->storage, b->storage, Bytes(a)) == 0;
}

// A start name with a value prefix ("href=http://") names the attribute of
// the bare name ("href"); a prefixed name carries only its own prefix.
bool CarriesAttribute(const RZ_Ucs2* own, const RZ_Ucs2* bare) {
    if (!own || !bare) return false;
    for (; *bare != 0; ++own, ++bare)
        if (*bare == '=' || *own != *bare) return false;
    // Two identical names end at the terminator and give false; the token lookup has already
    // settled that case by comparing tokens.
    return *own == '=';
}

// The attribute lookups: the first attribute that matches, or (when it came
// from an attribute-list node of its own, an added attribute) the first
// later one that matches.
template <class Matches>
RZ_Status_t Lookup(const RZ_DOM_Node_t* node, RZ_DOM_AttributeHandle* attribute, Matches matches) {
    RZ_DOM_AttributeListHandle list;
    // Each reason for having no list, a wrong node type included, comes back as not found, so
    // callers that want the type error check the node first.
    if (RZ_DOM_ElementNode_getAttributeListHandle(node, &list) != RZ_STAT_SUCCESS) return RZ_STAT_NOT_FOUND;
    for (;;) {
        if (RZ_DOM_AttributeListHandle_getNextAttribute(&list, attribute) != RZ_STAT_WBXML_ITERATE_MORE)
            return RZ_STAT_NOT_FOUND;
        // The matcher answers negative for an attribute it cannot read, 0 for no match and
        // positive for a match.
        const int found = matches(attribute);
        if (found < 0) continue;  // unreadable: skipped
        if (found) break;
    }
    // An attribute read from inside a list has no node and is final. One that opens a later list
    // node does have a node, and the search goes on for a single further match.
    if (!attribute->node) return RZ_STAT_SUCCESS;
    RZ_DOM_AttributeHandle later;
    // With three matching attributes each opening a later list node, the second is the result. The
    // first match stays in place if nothing else matches, and the call still succeeds.
    while (RZ_DOM_AttributeListHandle_getNextAttribute(&list, &later) == RZ_STAT_WBXML_ITERATE_MORE) {
        const int found = matches(&later);
        // Unlike the first search, this one ends at an unreadable attribute and keeps the match it
        // already has.
        if (found < 0) break;
        if (found) {
            *attribute = later;
            break;
        }
    }
    return RZ_STAT_SUCCESS;
}

}  // namespace

// ---- Lookups on elements ----

RZ_Status_t RZ_DOM_ElementNode_getAttributeListHandle(const RZ_DOM_Node_t* node, RZ_DOM_AttributeListHandle* list) {
    RZ_ASSERT(node != nullptr && list != nullptr);
    if (!IsElementOrPi(node)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_TinyTree_t* tree = TreeOf(node);
    RZ_DOM_Node_t* first = FirstAttributeList(tree, node);
    if (!first) return RZ_STAT_NOT_FOUND;
    // Clears the whole struct, so it has to come before the fields are filled in. On the error
    // returns above, the caller's handle is left as it was.
    RZ_DOM_AttributeListHandle_Initialize(list);
    list->node = first;
    RZ_TinyDom_AttributeHandle_init(&list->handle, StateOf(tree), first);
    // Mirrors the inner cursor's state; RZ_DOM_AttributeListHandle_getNextAttribute reads this
    // copy to decide whether the current list still has something to give.
    list->status = list->handle.state;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_ElementNode_getAttributeHandleByName(const RZ_DOM_Node_t* node, const RZ_String_t* name,
                                                        RZ_DOM_AttributeHandle* attribute) {
    RZ_ASSERT(node != nullptr && name != nullptr && attribute != nullptr);
    if (!IsElementOrPi(node)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    if (!RZ_DOM_ElementNode_hasAttributes(node)) return RZ_STAT_NOT_FOUND;
    return Lookup(node, attribute, [name](const RZ_DOM_AttributeHandle* a) {
        RZ_String_t own{};
        if (RZ_DOM_AttributeHandle_getName(a, &own) != RZ_STAT_SUCCESS) return -1;
        const bool same = SameName(&own, name);
        // A name made from a token is owned, so it is released on each round, match or not.
        RZ_String_deleteStorage(&own);
        return same ? 1 : 0;
    });
}

RZ_Status_t RZ_DOM_ElementNode_getAttributeHandleByToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                         RZ_DOM_AttributeHandle* attribute) {
    RZ_ASSERT(element != nullptr && attribute != nullptr);
    // Narrower than the lookup by name: processing instructions are refused here.
    if (KindOf(element) != RZ_TINYTREE_TYPE_TAG) return RZ_STAT_DOM_NODE_TYPE_ERR;
    // Zero is turned away early because the comparison below would otherwise accept any attribute
    // whose low 16 token bits are zero.
    if (!RZ_CHECK(token != 0)) return RZ_STAT_NOT_FOUND;
    if (!RZ_DOM_ElementNode_hasAttributes(element)) return RZ_STAT_NOT_FOUND;
    // Compiled decks write an attribute with a common value as one start
    // token that holds the value's beginning ("href=http://"): it is the
    // attribute of the bare name's token too.
    return Lookup(element, attribute, [token](const RZ_DOM_AttributeHandle* a) {
        const RZ_Uint32 own = RZ_DOM_AttributeHandle_getToken(a);
        // The attribute's token is wider than 16 bits, and its upper part serves to find the
        // dictionary. Only the low 16 bits are compared, so the same token from another dictionary
        // matches as well.
        if ((own & 0xFFFF) == token) return 1;
        // In WBXML the attribute codes from 0x80 up stand for values and not for attribute starts,
        // so such a token has no bare name to compare. For example, 0x0185 has the low byte 0x85
        // and stops here.
        if ((token & 0xFF) >= 0x80) return 0;
        const RZ_WBXML_Dictionary_t* dictionary =
            RZ_WBXML_Dictionary_getByIndex(RZ_WBXML_FqDictionaryIndex(own));
        // Both names come from the dictionary of the attribute's own token. A name that is missing
        // there comes out as no match.
        return CarriesAttribute(RZ_WBXML_Dictionary_getAttributeName(dictionary, static_cast<RZ_Uint16>(own & 0xFFFF)),
                                RZ_WBXML_Dictionary_getAttributeName(dictionary, token))
                   ? 1
                   : 0;
    });
}

RZ_Status_t RZ_DOM_ElementNode_getAttributeValueByName(const RZ_DOM_Node_t* element, const RZ_String_t* name,
                                                       RZ_String_t* value) {
    RZ_DOM_AttributeHandle attribute;
    const RZ_Status_t status = RZ_DOM_ElementNode_getAttributeHandleByName(element, name, &attribute);
    // The lookup's status is passed on before value is touched, so after a failed lookup the
    // caller's string still holds what it held.
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_DOM_AttributeHandle_getValue(&attribute, value);
}

RZ_Status_t RZ_DOM_ElementNode_getAttributeValueByToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                        RZ_String_t* value) {
    RZ_DOM_AttributeHandle attribute;
    const RZ_Status_t status = RZ_DOM_ElementNode_getAttributeHandleByToken(element, token, &attribute);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_DOM_AttributeHandle_getValue(&attribute, value);
}

// ---- Attribute lists ----

RZ_DOM_AttributeListHandle* RZ_DOM_AttributeListHandle_New() {
    auto* handle = static_cast<RZ_DOM_AttributeListHandle*>(RZ_Mem_Malloc(sizeof(RZ_DOM_AttributeListHandle)));
    if (handle) RZ_DOM_AttributeListHandle_Initialize(handle);
    return handle;
}

RZ_Status_t RZ_DOM_AttributeListHandle_Delete(RZ_DOM_AttributeListHandle* handle) {
    // Releases the handle alone; the nodes and the parse state it points to belong to the tree.
    RZ_Mem_Free(handle);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttributeListHandle_Initialize(RZ_DOM_AttributeListHandle* handle) {
    // A list in this state can be iterated and is simply empty, because getNextAttribute treats a
    // null node as the end.
    std::memset(handle, 0, sizeof *handle);
    handle->status = RZ_STAT_SUCCESS;
    handle->node = nullptr;
    return RZ_STAT_SUCCESS;
}

// Works in two stages: it first reads on in the current attribute list, then, once that is used
// up, moves to the next sibling that is an attribute list. The node and status in the list handle
// carry the position between calls.
RZ_Status_t RZ_DOM_AttributeListHandle_getNextAttribute(RZ_DOM_AttributeListHandle* list,
                                                        RZ_DOM_AttributeHandle* attribute) {
    RZ_ASSERT(list != nullptr && attribute != nullptr);
    if (!list->node) return RZ_STAT_WBXML_ITERATE_DONE;
    RZ_TinyDom_ParseState_t* state = list->handle.parseState;
    if (list->status == RZ_STAT_WBXML_ITERATE_MORE) {
        // An offset of zero means the list gave no attribute, and control falls through to the
        // sibling search.
        const RZ_Uint16 offset = RZ_TinyDom_AttributeHandle_iterate(&list->handle);
        list->status = list->handle.state;
        if (offset != 0) {
            // The attribute gets a cursor of its own, so reading its values does not move the
            // list.
            RZ_DOM_AttributeHandle_initWithOffset(attribute, state, offset);
            return RZ_STAT_WBXML_ITERATE_MORE;
        }
    }
    const RZ_TinyTree_t* tree = &state->tree->tinyTree;
    // Siblings of other kinds are stepped over and do not end the search. At the end list->node
    // stays on the last list found.
    for (RZ_DOM_Node_t* n = RZ_TinyTree_Node_nextSibling(tree, list->node); n; n = RZ_TinyTree_Node_nextSibling(tree, n)) {
        if (!IsAttributeList(n)) continue;
        // Its first attribute is handed out on the node; the list reads on
        // after it.
        list->node = n;
        RZ_TinyDom_AttributeHandle_init(&list->handle, state, n);
        // Steps the list's cursor past the attribute handed out below; without it the next call
        // would return the same attribute again.
        RZ_TinyDom_AttributeHandle_iterate(&list->handle);
        list->status = list->handle.state;
        RZ_DOM_AttributeHandle_initWithNode(attribute, state, n);
        return RZ_STAT_WBXML_ITERATE_MORE;
    }
    return RZ_STAT_WBXML_ITERATE_DONE;
}

// ---- Attributes ----

RZ_DOM_AttributeHandle* RZ_DOM_AttributeHandle_New() {
    auto* handle = static_cast<RZ_DOM_AttributeHandle*>(RZ_Mem_Malloc(sizeof(RZ_DOM_AttributeHandle)));
    if (handle) {
        std::memset(handle, 0, sizeof *handle);
        handle->node = nullptr;
    }
    return handle;
}

RZ_Status_t RZ_DOM_AttributeHandle_Delete(RZ_DOM_AttributeHandle* handle) {
    RZ_Mem_Free(handle);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttributeHandle_initWithNode(RZ_DOM_AttributeHandle* handle, RZ_TinyDom_ParseState_t* parseState,
                                                RZ_DOM_Node_t* attributeListNode) {
    RZ_TinyDom_AttributeHandle_initAtAttribute(&handle->handle, parseState, attributeListNode->sourceOffset);
    // The recorded node is what lets RZ_DOM_AttributeHandle_addVal append to this attribute and
    // what makes Lookup go on to a later match.
    handle->node = attributeListNode;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttributeHandle_initWithOffset(RZ_DOM_AttributeHandle* handle, RZ_TinyDom_ParseState_t* parseState,
                                                  RZ_Uint16 offset) {
    RZ_TinyDom_AttributeHandle_initAtAttribute(&handle->handle, parseState, offset);
    // Clears a node left from earlier use of the handle. Attributes reached by offset can be read,
    // but addVal refuses them.
    handle->node = nullptr;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttributeHandle_initWithStartToken(RZ_DOM_AttributeHandle* handle, RZ_DOM_Node_t* element,
                                                      RZ_Uint16 token) {
    RZ_ASSERT(handle != nullptr && element != nullptr);
    if (!IsElementOrPi(element)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    RZ_TinyTree_t* tree = TreeOf(element);
    RZ_TinyTree_Node_t* node = nullptr;
    // Creates the attribute's data and a node that is not yet linked into the tree. If this fails,
    // the element's children are unchanged.
    const RZ_Status_t status = RZ_TinyDom_addAttribute(&handle->handle, &node, StateOf(tree), token);
    if (status != RZ_STAT_SUCCESS) return status;
    // Among the element's attribute lists, after the last of them.
    RZ_TinyTree_Node_t* last = nullptr;
    // Attribute lists come before all other children, so the walk can stop at the first child that
    // is not one. The linking below keeps that order.
    for (RZ_TinyTree_Node_t* c = RZ_TinyTree_Node_firstChild(tree, element); c && IsAttributeList(c);
         c = RZ_TinyTree_Node_nextSibling(tree, c))
        last = c;
    // With children list A, list B, text, the new node goes between B and the text; with only text
    // it goes before the text; with no children it becomes the first child.
    if (last)
        RZ_TinyTree_Node_addSiblingAfter(tree, last, node);
    else if (RZ_TinyTree_Node_t* first = RZ_TinyTree_Node_firstChild(tree, element))
        RZ_TinyTree_Node_insertSiblingBefore(tree, first, node);
    else
        RZ_TinyTree_Node_appendChild(tree, element, node);
    handle->node = node;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttributeHandle_addVal(RZ_DOM_AttributeHandle* handle, const RZ_DOM_AttrVal_t* value) {
    RZ_ASSERT(handle != nullptr);
    // Values can be added only through a handle that knows its node, and token values are not
    // accepted even though reading an attribute can produce them.
    if (!handle->node || !value || value->kind == RZ_TINYDOM_VALUE_TOKEN) return RZ_STAT_FAILURE;
    return RZ_TinyDom_appendAttributeValue(&handle->handle, handle->node, value);
}

RZ_Uint32 RZ_DOM_AttributeHandle_getEncoding(const RZ_DOM_AttributeHandle* handle) { return EncodingOfHandle(handle); }

RZ_Uint32 RZ_DOM_AttributeHandle_getToken(const RZ_DOM_AttributeHandle* handle) {
    return RZ_TinyDom_AttributeHandle_getToken(&handle->handle);
}

RZ_Status_t RZ_DOM_AttributeHandle_getNameWithPrefix(const RZ_DOM_AttributeHandle* handle, RZ_String_t* name) {
    RZ_ASSERT(handle != nullptr && name != nullptr);
    *name = {};
    // More and done are the two healthy cursor states; in any other the handle has no attribute to
    // name.
    if (handle->handle.state != RZ_STAT_WBXML_ITERATE_MORE && handle->handle.state != RZ_STAT_WBXML_ITERATE_DONE)
        return RZ_STAT_DOM_ERROR;
    const RZ_Status_t literal = RZ_TinyDom_AttributeHandle_getName(&handle->handle, name);
    if (literal == RZ_STAT_SUCCESS) return literal;
    // RZ_STAT_WBXML_NO_NAME is the one expected failure: the attribute has no literal name and is
    // known by its token, which is turned into text next. Any other status is a real error.
    if (literal != RZ_STAT_WBXML_NO_NAME) return RZ_STAT_DOM_ERROR;
    RZ_String_t* out = name;
    const RZ_Status_t status =
        RZ_String_tokenToString(RZ_TinyDom_AttributeHandle_getToken(&handle->handle), &out, EncodingOfHandle(handle));
    return status == RZ_STAT_SUCCESS ? status : RZ_STAT_DOM_ERROR;
}

RZ_Status_t RZ_DOM_AttributeHandle_getName(const RZ_DOM_AttributeHandle* handle, RZ_String_t* name) {
    const RZ_Status_t status = RZ_DOM_AttributeHandle_getNameWithPrefix(handle, name);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint32 encoding = EncodingOfHandle(handle);
    const auto* equals = static_cast<const RZ_Uint8*>(RZ_String_findChar(name, '=', encoding));
    // Without a value prefix the string goes back as it was read, shared or owned, so callers pass
    // it to RZ_String_deleteStorage either way.
    if (!equals) return RZ_STAT_SUCCESS;
    RZ_String_t before{};
    const RZ_Status_t copied =
        OwnedCopy(static_cast<const RZ_Uint8*>(name->storage),
                  static_cast<RZ_Uint32>(equals - static_cast<const RZ_Uint8*>(name->storage)), encoding, &before);
    RZ_String_deleteStorage(name);
    if (copied != RZ_STAT_SUCCESS) {
        *name = {};
        return copied;
    }
    *name = before;
    return RZ_STAT_SUCCESS;
}

// Returns the part of the start name after '='. RZ_STAT_DOM_NO_VALUE means there is no '=' at all,
// which getValue treats as normal, while other failures are errors.
RZ_Status_t RZ_DOM_AttributeHandle_getValuePrefix(const RZ_DOM_AttributeHandle* handle, RZ_String_t* prefix) {
    RZ_ASSERT(prefix != nullptr);
    RZ_String_t name{};
    const RZ_Status_t status = RZ_DOM_AttributeHandle_getNameWithPrefix(handle, &name);
    *prefix = {};
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint32 encoding = EncodingOfHandle(handle);
    const auto* equals = static_cast<const RZ_Uint8*>(RZ_String_findChar(&name, '=', encoding));
    if (!equals) {
        RZ_String_deleteStorage(&name);
        return RZ_STAT_DOM_NO_VALUE;
    }
    RZ_Ucs2 unit = 0;
    const int width = RZ_String_readChar(equals, &unit, encoding);
    const auto* start = static_cast<const RZ_Uint8*>(name.storage);
    const RZ_Uint32 after = static_cast<RZ_Uint32>(equals - start) + static_cast<RZ_Uint32>(width);
    const RZ_Uint32 terminator = encoding == RZ_CHARSET_UCS_2 ? 2 : 1;
    RZ_Status_t copied = RZ_STAT_DOM_ERROR;
    // The test keeps the unsigned subtraction from wrapping. A name ending in '=' passes with a
    // count of 0 and gives an owned empty prefix.
    if (Bytes(&name) >= after + terminator) copied = OwnedCopy(start + after, Bytes(&name) - after - terminator, encoding, prefix);
    RZ_String_deleteStorage(&name);
    return copied;
}

RZ_Status_t RZ_DOM_AttributeHandle_getNextVal(RZ_DOM_AttributeHandle* handle, RZ_DOM_AttrVal_t* value) {
    RZ_ASSERT(handle != nullptr && value != nullptr);
    // Advances the handle, so each value part is handed out once and in order.
    return RZ_TinyDom_AttributeHandle_nextValue(&handle->handle, value) != 0 ? RZ_STAT_WBXML_ITERATE_MORE
                                                                             : RZ_STAT_WBXML_ITERATE_DONE;
}

// Joins the prefix from the start name with the value parts still ahead of the handle's cursor.
// Parts already taken by getNextVal are missing from the result, so use a freshly initialised
// handle for the full value.
RZ_Status_t RZ_DOM_AttributeHandle_getValue(RZ_DOM_AttributeHandle* handle, RZ_String_t* value) {
    RZ_ASSERT(handle != nullptr && value != nullptr);
    *value = {};
    const RZ_Uint32 encoding = EncodingOfHandle(handle);
    RZ_String_t prefix{};
    const RZ_Status_t status = RZ_DOM_AttributeHandle_getValuePrefix(handle, &prefix);
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Status_t copied = RZ_String_deepCopy(value, &prefix);
        RZ_String_deleteStorage(&prefix);
        if (copied != RZ_STAT_SUCCESS) return RZ_STAT_DOM_ERROR;
    } else if (status != RZ_STAT_DOM_NO_VALUE) {
        return status;
    }
    // Only the last part decides. A part with zero bytes, not even a terminator, is skipped when
    // another follows, but as the final part it makes the call fail. With no parts at all the call
    // succeeds, and without a prefix the string then has no storage.
    bool lastEmpty = false;
    RZ_DOM_AttrVal_t part{};
    while (RZ_DOM_AttributeHandle_getNextVal(handle, &part) == RZ_STAT_WBXML_ITERATE_MORE) {
        RZ_String_t text{};
        // Parts joined before an error remain in value as an owned string, which the caller still
        // has to delete.
        if (PartToString(&part, &text, encoding, true) != RZ_STAT_SUCCESS) return RZ_STAT_DOM_ERROR;
        lastEmpty = Bytes(&text) == 0;
        const RZ_Status_t appended = lastEmpty ? RZ_STAT_SUCCESS : Append(value, &text, encoding);
        RZ_String_deleteStorage(&text);
        if (appended != RZ_STAT_SUCCESS) return appended;
    }
    return lastEmpty ? RZ_STAT_DOM_ERROR : RZ_STAT_SUCCESS;
}

// ---- Attribute values ----

RZ_DOM_AttrVal_t* RZ_DOM_AttrVal_New() {
    auto* value = static_cast<RZ_DOM_AttrVal_t*>(RZ_Mem_Malloc(sizeof(RZ_DOM_AttrVal_t)));
    if (value) {
        std::memset(value, 0, sizeof *value);
        // An empty value reports type 0 and cannot be turned into a string until an init function
        // gives it a kind.
        value->kind = RZ_TINYDOM_VALUE_NONE;
    }
    return value;
}

RZ_Status_t RZ_DOM_AttrVal_Delete(RZ_DOM_AttrVal_t* value) {
    // Frees the struct only; string or opaque bytes it refers to are left alone.
    RZ_Mem_Free(value);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromString(RZ_DOM_AttrVal_t* value, const RZ_String_t* string) {
    RZ_ASSERT(value != nullptr && string != nullptr);
    value->kind = RZ_TINYDOM_VALUE_STRING;
    // Copies the string struct and not its bytes, so the storage must stay alive as long as the
    // value is used.
    value->u.string = *string;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromEntity(RZ_DOM_AttrVal_t* value, RZ_Uint32 code) {
    value->kind = RZ_TINYDOM_VALUE_ENTITY;
    value->u.entity = code;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromToken(RZ_DOM_AttrVal_t* value, RZ_Uint16 token) {
    value->kind = RZ_TINYDOM_VALUE_TOKEN;
    value->u.token = token;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromOpaque(RZ_DOM_AttrVal_t* value, RZ_Uint32 length, RZ_Uint8* data) {
    if (!RZ_CHECK(data != nullptr)) return RZ_STAT_FAILURE;
    value->kind = RZ_TINYDOM_VALUE_OPAQUE;
    // Keeps the caller's pointer, so the data has to outlive the value. A length of 0 is accepted
    // as long as the pointer is not null.
    value->u.opaque = {length, data};
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromExtension(RZ_DOM_AttrVal_t* value, RZ_Uint32 token, const RZ_String_t* string) {
    // Set first so that a refused token leaves the value empty and not with its former kind over
    // old data.
    value->kind = RZ_TINYDOM_VALUE_NONE;
    const RZ_Uint32 t = token & 0xFF;
    if (!wbxml::IsAnyExtension(t)) return RZ_STAT_FAILURE;
    RZ_TinyDom_Extension_t e{};
    e.type = RZ_TINYDOM_EXTENSION_TYPE_NORMAL;
    e.token = token;
    // Only tokens outside IsExt need a string. For the stand-alone ones a string passed in is
    // ignored and the stored one stays empty.
    if (!wbxml::IsExt(t)) {
        if (!string || !string->storage) return RZ_STAT_FAILURE;
        e.string = *string;
    }
    value->kind = RZ_TINYDOM_VALUE_EXTENSION;
    value->u.extension = e;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_initFromExtensionInt(RZ_DOM_AttrVal_t* value, RZ_Uint32 token, RZ_Uint32 integer) {
    value->kind = RZ_TINYDOM_VALUE_NONE;
    // Only the EXT_T tokens can carry a number. They can also carry a string, so the type field,
    // not the token, tells later readers which of the two is held.
    if (!wbxml::IsExtT(token & 0xFF)) return RZ_STAT_FAILURE;
    RZ_TinyDom_Extension_t e{};
    e.type = RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER;
    e.token = token;
    e.integer = integer;
    value->kind = RZ_TINYDOM_VALUE_EXTENSION;
    value->u.extension = e;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_setType(RZ_DOM_AttrVal_t* value, RZ_Uint32 type) {
    if (type < RZ_DOM_VALUE_STRING || type > RZ_DOM_VALUE_TOKEN) return RZ_STAT_BAD_INPUT_PARAM;
    // The public token type and the stored kind are different constants and need mapping; the
    // others share their numbers. The payload is not touched, so it has to be set to suit the new
    // kind.
    value->kind = type == RZ_DOM_VALUE_TOKEN ? RZ_TINYDOM_VALUE_TOKEN : type;
    return RZ_STAT_SUCCESS;
}

RZ_Uint32 RZ_DOM_AttrVal_getType(const RZ_DOM_AttrVal_t* value) {
    switch (value->kind) {
        case RZ_TINYDOM_VALUE_STRING:
        case RZ_TINYDOM_VALUE_EXTENSION:
        case RZ_TINYDOM_VALUE_ENTITY:
        case RZ_TINYDOM_VALUE_OPAQUE:
            return value->kind;
        case RZ_TINYDOM_VALUE_TOKEN:
            return RZ_DOM_VALUE_TOKEN;
        default:
            return 0;
    }
}

RZ_Status_t RZ_DOM_AttrVal_toString(const RZ_DOM_AttrVal_t* value, RZ_String_t* out, RZ_Uint32 encoding) {
    return PartToString(value, out, encoding, true);
}

RZ_Uint16 RZ_DOM_AttrVal_getToken(const RZ_DOM_AttrVal_t* value) {
    // Other kinds give 0, so ask RZ_DOM_AttrVal_getType when a zero has to be told apart from a
    // missing token. RZ_DOM_AttrVal_getEntity works the same way.
    return value->kind == RZ_TINYDOM_VALUE_TOKEN ? static_cast<RZ_Uint16>(value->u.token & 0xFFFF) : 0;
}

RZ_Uint32 RZ_DOM_AttrVal_getEntity(const RZ_DOM_AttrVal_t* value) {
    return value->kind == RZ_TINYDOM_VALUE_ENTITY ? value->u.entity : 0;
}

RZ_Status_t RZ_DOM_AttrVal_getExtensionToken(const RZ_DOM_AttrVal_t* value, RZ_Uint16* token) {
    if (value->kind != RZ_TINYDOM_VALUE_EXTENSION) return RZ_STAT_FAILURE;
    *token = static_cast<RZ_Uint16>(value->u.extension.token & 0xFFFF);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_getExtension(const RZ_DOM_AttrVal_t* value, RZ_String_t* string) {
    *string = {};
    if (value->kind != RZ_TINYDOM_VALUE_EXTENSION ||
        value->u.extension.type == RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER)
        return RZ_STAT_FAILURE;
    // A stand-alone token succeeds with an empty string, so success alone does not mean there is
    // text.
    if (!wbxml::IsExt(value->u.extension.token & 0xFF)) {
        *string = value->u.extension.string;
        // The value keeps ownership; the returned string only borrows and must not outlive it.
        RZ_String_clearUserOwnsStorage(string);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_AttrVal_getExtensionInt(const RZ_DOM_AttrVal_t* value, RZ_Uint32* integer) {
    if (value->kind != RZ_TINYDOM_VALUE_EXTENSION ||
        value->u.extension.type != RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER ||
        !wbxml::IsExtT(value->u.extension.token & 0xFF))
        return RZ_STAT_FAILURE;
    *integer = value->u.extension.integer;
    return RZ_STAT_SUCCESS;
}

RZ_Uint8* RZ_DOM_AttrVal_getOpaque(const RZ_DOM_AttrVal_t* value, RZ_Uint32* length) {
    // On null the length is left unwritten, so test the pointer before reading it. The pointer
    // otherwise returned is the stored one, not a copy.
    if (value->kind != RZ_TINYDOM_VALUE_OPAQUE) return nullptr;
    *length = value->u.opaque.length;
    return value->u.opaque.data;
}

// ---- Text ----

RZ_Status_t RZ_DOM_TextNode_getTextItemIterator(const RZ_DOM_Node_t* textNode, RZ_DOM_TextItemIterator* iterator) {
    RZ_ASSERT(textNode != nullptr && iterator != nullptr);
    if (KindOf(textNode) != RZ_TINYTREE_TYPE_TEXT) return RZ_STAT_DOM_NODE_TYPE_ERR;
    // Begins at the text node's own place in the source, so each call starts again from the first
    // item.
    RZ_TinyDom_TextHandle_init(&iterator->handle, StateOf(TreeOf(textNode)), textNode->sourceOffset);
    return RZ_STAT_SUCCESS;
}

RZ_DOM_TextItemIterator* RZ_DOM_TextItemIterator_New() {
    // The memory is not cleared; the iterator must go through RZ_DOM_TextNode_getTextItemIterator
    // before the first item is asked for.
    return static_cast<RZ_DOM_TextItemIterator*>(RZ_Mem_Malloc(sizeof(RZ_DOM_TextItemIterator)));
}

RZ_Status_t RZ_DOM_TextItemIterator_Delete(RZ_DOM_TextItemIterator* iterator) {
    RZ_Mem_Free(iterator);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_TextItemIterator_getNextTextItem(RZ_DOM_TextItemIterator* iterator, RZ_DOM_TextItem* item) {
    RZ_ASSERT(iterator != nullptr && item != nullptr);
    return RZ_TinyDom_TextHandle_nextItem(&iterator->handle, item) != 0 ? RZ_STAT_WBXML_ITERATE_MORE
                                                                        : RZ_STAT_WBXML_ITERATE_DONE;
}

RZ_Status_t RZ_DOM_TextNode_getValue(const RZ_DOM_Node_t* textNode, RZ_String_t* value) {
    RZ_ASSERT(textNode != nullptr && value != nullptr);
    *value = {};
    RZ_DOM_TextItemIterator iterator;
    const RZ_Status_t status = RZ_DOM_TextNode_getTextItemIterator(textNode, &iterator);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint32 encoding = EncodingOf(TreeOf(textNode));
    // The items are added to an empty string that owns its storage; the
    // first item and that empty start are one block at once (the bytes and
    // length the join of the two gives).
    RZ_Status_t made = RZ_STAT_SUCCESS;
    RZ_DOM_TextItem item{};
    while (RZ_DOM_TextItemIterator_getNextTextItem(&iterator, &item) == RZ_STAT_WBXML_ITERATE_MORE) {
        RZ_String_t text{};
        made = RZ_DOM_TextItem_toString(&item, &text, encoding);
        // Entities and strings are joined, but a token or opaque item ends the call with an error,
        // and value then holds the items joined so far.
        if (made != RZ_STAT_SUCCESS) return made;
        const RZ_Status_t appended = value->storage ? Append(value, &text, encoding) : FirstPart(value, &text);
        // Owned text from an entity is released here, while text shared with the item is only let
        // go.
        RZ_String_deleteStorage(&text);
        if (appended != RZ_STAT_SUCCESS) return appended;
    }
    // A text node without items gives an owned string holding just a terminator, so on success the
    // storage is not null, unlike with an attribute that has no parts.
    if (!value->storage) return OwnedCopy(nullptr, 0, encoding, value);
    return RZ_STAT_SUCCESS;
}

// Text items and attribute values are the same struct, which is why these functions can forward
// without conversion. The differences are in the permitted types and in string conversion.
RZ_DOM_TextItem* RZ_DOM_TextItem_New() { return RZ_DOM_AttrVal_New(); }
RZ_Status_t RZ_DOM_TextItem_Delete(RZ_DOM_TextItem* item) { return RZ_DOM_AttrVal_Delete(item); }
RZ_Status_t RZ_DOM_TextItem_initFromString(RZ_DOM_TextItem* item, const RZ_String_t* string) {
    return RZ_DOM_AttrVal_initFromString(item, string);
}
RZ_Status_t RZ_DOM_TextItem_initFromEntity(RZ_DOM_TextItem* item, RZ_Uint32 code) {
    return RZ_DOM_AttrVal_initFromEntity(item, code);
}
RZ_Status_t RZ_DOM_TextItem_initFromOpaque(RZ_DOM_TextItem* item, RZ_Uint32 length, RZ_Uint8* data) {
    return RZ_DOM_AttrVal_initFromOpaque(item, length, data);
}
RZ_Status_t RZ_DOM_TextItem_initFromExtension(RZ_DOM_TextItem* item, RZ_Uint32 token, const RZ_String_t* string) {
    return RZ_DOM_AttrVal_initFromExtension(item, token, string);
}
RZ_Status_t RZ_DOM_TextItem_initFromExtensionInt(RZ_DOM_TextItem* item, RZ_Uint32 token, RZ_Uint32 integer) {
    return RZ_DOM_AttrVal_initFromExtensionInt(item, token, integer);
}

RZ_Status_t RZ_DOM_TextItem_setType(RZ_DOM_TextItem* item, RZ_Uint32 type) {
    // The range ends at opaque, so a text item cannot be made a token this way, and no mapping to
    // another constant is needed.
    if (type < RZ_DOM_VALUE_STRING || type > RZ_DOM_VALUE_OPAQUE) return RZ_STAT_BAD_INPUT_PARAM;
    item->kind = type;
    return RZ_STAT_SUCCESS;
}

RZ_Uint32 RZ_DOM_TextItem_getType(const RZ_DOM_TextItem* item) {
    return item->kind >= RZ_DOM_VALUE_STRING && item->kind <= RZ_DOM_VALUE_OPAQUE ? item->kind : 0;
}

RZ_Status_t RZ_DOM_TextItem_toString(const RZ_DOM_TextItem* item, RZ_String_t* out, RZ_Uint32 encoding) {
    return PartToString(item, out, encoding, false);
}

RZ_Status_t RZ_DOM_TextItem_getString(const RZ_DOM_TextItem* item, RZ_String_t* out) {
    // Works only for plain strings; entities and extensions with text go through
    // RZ_DOM_TextItem_toString.
    if (item->kind != RZ_TINYDOM_VALUE_STRING) return RZ_STAT_BAD_INPUT_PARAM;
    return RZ_String_copy(out, &item->u.string);
}

RZ_Uint32 RZ_DOM_TextItem_getEntity(const RZ_DOM_TextItem* item) { return RZ_DOM_AttrVal_getEntity(item); }
RZ_Status_t RZ_DOM_TextItem_getExtensionToken(const RZ_DOM_TextItem* item, RZ_Uint16* token) {
    return RZ_DOM_AttrVal_getExtensionToken(item, token);
}
RZ_Status_t RZ_DOM_TextItem_getExtension(const RZ_DOM_TextItem* item, RZ_String_t* string) {
    return RZ_DOM_AttrVal_getExtension(item, string);
}
RZ_Status_t RZ_DOM_TextItem_getExtensionInt(const RZ_DOM_TextItem* item, RZ_Uint32* integer) {
    return RZ_DOM_AttrVal_getExtensionInt(item, integer);
}
RZ_Uint8* RZ_DOM_TextItem_getOpaque(const RZ_DOM_TextItem* item, RZ_Uint32* length) {
    return RZ_DOM_AttrVal_getOpaque(item, length);
}

// ---- Processing instructions ----

RZ_Status_t RZ_DOM_ProcessingInstructionNode_getHandle(const RZ_DOM_Node_t* node, RZ_DOM_AttributeHandle* handle) {
    RZ_ASSERT(node != nullptr && handle != nullptr);
    if (KindOf(node) != RZ_TINYTREE_TYPE_PI) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_TinyTree_t* tree = TreeOf(node);
    // The instruction is stored as the first attribute of its first list: the attribute's name is
    // the target and its value is the data.
    RZ_DOM_Node_t* list = FirstAttributeList(tree, node);
    // An instruction without a list gives the same status as a node of the wrong kind, so callers
    // cannot tell the two apart.
    if (!list) return RZ_STAT_DOM_NODE_TYPE_ERR;
    return RZ_DOM_AttributeHandle_initWithNode(handle, StateOf(tree), list);
}

RZ_Status_t RZ_DOM_ProcessingInstructionNode_getTarget(const RZ_DOM_Node_t* node, RZ_String_t* target) {
    RZ_DOM_AttributeHandle handle;
    const RZ_Status_t status = RZ_DOM_ProcessingInstructionNode_getHandle(node, &handle);
    if (status != RZ_STAT_SUCCESS) return status;
    // The name comes without a value prefix, so a target token that carries "=..." yields only
    // what stands before it. The caller deletes the string.
    return RZ_DOM_AttributeHandle_getName(&handle, target);
}

RZ_Uint32 RZ_DOM_ProcessingInstructionNode_getTargetToken(const RZ_DOM_Node_t* node) {
    RZ_DOM_AttributeHandle handle;
    // Zero stands for any failure, a node of the wrong kind included.
    if (RZ_DOM_ProcessingInstructionNode_getHandle(node, &handle) != RZ_STAT_SUCCESS) return 0;
    return RZ_DOM_AttributeHandle_getToken(&handle);
}

RZ_Status_t RZ_DOM_ProcessingInstructionNode_getData(const RZ_DOM_Node_t* node, RZ_String_t* data) {
    RZ_DOM_AttributeHandle handle;
    const RZ_Status_t status = RZ_DOM_ProcessingInstructionNode_getHandle(node, &handle);
    if (status != RZ_STAT_SUCCESS) return status;
    // The handle is local and starts at the beginning, so repeated calls each read the full data.
    return RZ_DOM_AttributeHandle_getValue(&handle, data);
}
