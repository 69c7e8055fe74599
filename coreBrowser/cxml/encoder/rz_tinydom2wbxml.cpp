/*
 * Builds small WBXML byte fragments for tags, attributes, texts and the document header, and ties
 * each to a tree node through the node's source offset. The node-creating calls pass a write
 * callback that runs twice, once to measure and once into room taken from the tree's source
 * buffer. Appending a value copies the kept bytes to new room and moves both node and handle
 * there, while removing bytes shifts them within the segment. These steps share the one writer
 * held by the tree record, so RZ_TinyDom_createDocument, which sets up writer, tree and root, has
 * to succeed before nodes are made.
 */
#include "rz_tinydom2wbxml.h"

#include <cstring>
#include <functional>

#include "rzx_mem_ujx.h"

namespace {

using Fragment = std::function<RZ_Status_t(RZ_WBXML_Writer_t*)>;

// The length field carries more than the byte count, so the mask has to be applied before the
// value is used as a size.
RZ_Uint32 Bytes(const RZ_String_t* s) { return s->length & RZ_STRING_LENGTH_MASK; }

// A name string whose byte count is that of its text.
bool Consistent(const RZ_String_t* name, RZ_Uint32 encoding) {
    // A negative count means the text could not be counted in this encoding. The writer is later
    // given a character count and a byte count side by side, and this check keeps them in
    // agreement: in UTF-8, a name of two characters where one takes two bytes must have a length
    // of 3.
    if (!name || !name->storage) return false;
    RZ_Uint32 bytes = 0;
    return RZ_String_countChars(name->storage, encoding, &bytes) >= 0 && bytes == Bytes(name);
}

// Needs treeRecord->document to be set, which RZ_TinyDom_createDocument does.
RZ_Uint32 Charset(const RZ_TinyDom_Tree_t* treeRecord) { return treeRecord->document->charset; }

// Writes a fragment twice: sized, then into new room of the buffer. The
// room's offset, or 0xFFFF when a pass or the room failed.
RZ_Uint16 WriteFragment(RZ_TinyDom_Tree_t* treeRecord, const Fragment& write, RZ_Status_t* status) {
    // The callback must produce the same bytes on both runs, because the second run gets exactly
    // the room measured by the first.
    RZ_WBXML_Writer_t* writer = treeRecord->writer;
    RZ_WBXML_Writer_initializeSizing(writer);
    *status = write(writer);
    // A caller tells failure by the status; the returned offset is only meaningful on success.
    if (*status != RZ_STAT_SUCCESS) return RZ_TINYTREE_NO_OFFSET;
    const RZ_Uint32 size = writer->index;
    // Offsets and sizes are 16 bits wide and 0xFFFF is kept as the "no offset" mark, so 0xFFFE is
    // the largest size accepted. This also makes the cast below lossless. An empty fragment is
    // refused, since a node would have no bytes to point at.
    if (size == 0 || size > 0xFFFE) {
        *status = RZ_STAT_FAILURE;
        return RZ_TINYTREE_NO_OFFSET;
    }
    RZ_Uint16 offset = RZ_TINYTREE_NO_OFFSET;
    RZ_Uint8* room = RZ_TinyTree_allocateSource(&treeRecord->tinyTree, static_cast<RZ_Uint16>(size), &offset);
    if (!room) {
        *status = RZ_STAT_OUT_OF_MEMORY;
        return RZ_TINYTREE_NO_OFFSET;
    }
    // Switches the same writer from measuring to writing, now bounded by the measured size.
    RZ_WBXML_Writer_initializeOutput(writer, size, room);
    *status = write(writer);
    if (*status != RZ_STAT_SUCCESS) return RZ_TINYTREE_NO_OFFSET;
    return offset;
}

// Shared path of the create functions: takes a node from the tree, writes its fragment, then gives
// the node its offset and type. The node is handed out only when both passes succeeded; a caller
// sees nullptr for any failure and does not learn the status.
RZ_TinyTree_Node_t* NodeOver(RZ_TinyDom_Tree_t* treeRecord, RZ_Uint16 type, const Fragment& write) {
    RZ_TinyTree_Node_t* node = RZ_TinyTree_createNode(&treeRecord->tinyTree, 0);
    if (!node) return nullptr;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    const RZ_Uint16 offset = WriteFragment(treeRecord, write, &status);
    if (status != RZ_STAT_SUCCESS) return nullptr;
    node->sourceOffset = offset;
    RZ_TinyTree_Node_setType(node, type);
    return node;
}

// Appends a value and END after the bytes of a node up to the handle's
// position; the node then points at the copy and the handle at the new
// value.
RZ_Status_t Append(RZ_TinyDom_Handle_t* handle, RZ_TinyTree_Node_t* node, const RZ_TinyDom_AttrVal_t* value,
                   RZ_Uint32 encoding) {
    // The handle must already stand behind the last value of the node, on the END to be replaced.
    // The callers get it there by reading on until the iteration reports it is done.
    RZ_TinyDom_ParseState_t* state = handle->parseState;
    RZ_TinyDom_Tree_t* treeRecord = state->tree;
    RZ_TinyTree_t* tree = &treeRecord->tinyTree;
    const RZ_Uint16 end = RZ_TinyDom_Handle_bufferOffset(handle);
    // The subtraction below is unsigned in effect, so a handle standing before the node's start
    // has to be turned away first.
    if (end == RZ_TINYTREE_NO_OFFSET || end < node->sourceOffset) return RZ_STAT_FAILURE;
    RZ_Uint8* nodeSegment = nullptr;
    RZ_Uint16 nodeSegmentSize = 0, nodeWithin = 0;
    // The kept bytes are copied in one piece from the node's segment, so the handle has to stand
    // in that same segment; otherwise the distance between the two offsets would not describe one
    // contiguous run.
    if (RZ_TinyTree_Node_getSourceSegment(tree, node, &nodeSegment, &nodeSegmentSize, &nodeWithin) != RZ_STAT_SUCCESS ||
        nodeSegment != handle->segment)
        return RZ_STAT_FAILURE;
    // The old END is not counted. With the node at 100 and the handle at 107, 7 bytes are kept; if
    // value and new END measure 6, the room is 13 bytes. If it starts at 200, the node moves to
    // 200 and the handle to 207.
    const RZ_Uint32 kept = static_cast<RZ_Uint32>(end - node->sourceOffset);
    RZ_WBXML_Writer_t* writer = treeRecord->writer;
    const auto write = [&](RZ_WBXML_Writer_t* w) {
        const RZ_Status_t status = RZ_TinyDom2Wbxml_writeValue(w, value, encoding);
        return status != RZ_STAT_SUCCESS ? status : RZ_WBXML_Writer_writeEnd(w);
    };
    RZ_WBXML_Writer_initializeSizing(writer);
    RZ_Status_t status = write(writer);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint32 added = writer->index;
    // The same 16-bit limit as for a new fragment, here on old and new bytes together, so repeated
    // appends to one node end in failure once its copy would grow past it.
    if (kept + added > 0xFFFE) return RZ_STAT_FAILURE;
    RZ_Uint16 offset = RZ_TINYTREE_NO_OFFSET;
    RZ_Uint8* room = RZ_TinyTree_allocateSource(tree, static_cast<RZ_Uint16>(kept + added), &offset);
    if (!room) return RZ_STAT_OUT_OF_MEMORY;
    // The kept bytes are already encoded and are copied as they are; only the new value goes
    // through the writer.
    if (kept) std::memcpy(room, nodeSegment + nodeWithin, kept);
    RZ_WBXML_Writer_initializeOutput(writer, added, room + kept);
    status = write(writer);
    if (status != RZ_STAT_SUCCESS) return status;
    // The node is redirected only after the copy is fully written, so a failure up to here leaves
    // it on its old bytes.
    node->sourceOffset = offset;
    // The handle reads on at the new part, in the code pages it stood in.
    const RZ_TinyDom_Handle_t before = *handle;
    // Positioning is told just the new offset, so what the handle knew from reading the attribute
    // or text, its token, name and code pages, is put back afterwards. Without the pages, later
    // tokens would be looked up in the wrong code page.
    if (!RZ_TinyDom_Handle_position(handle, state, static_cast<RZ_Uint16>(offset + kept))) return RZ_STAT_FAILURE;
    handle->token = before.token;
    handle->nameOffset = before.nameOffset;
    handle->tagPage = before.tagPage;
    handle->attributePage = before.attributePage;
    return RZ_STAT_SUCCESS;
}

}  // namespace

// ---- Fragments ----

RZ_Status_t RZ_TinyDom2Wbxml_writeValue(RZ_WBXML_Writer_t* writer, const RZ_TinyDom_AttrVal_t* value,
                                        RZ_Uint32 encoding) {
    // Writes one value without a closing END, so that callers can put it behind an attribute start
    // or behind earlier values and close the fragment themselves.
    if (!writer || !value) return RZ_STAT_BAD_INPUT_PARAM;
    switch (value->kind) {
        case RZ_TINYDOM_VALUE_STRING:
            // Missing storage is an error, but a string of length 0 with storage is passed on to
            // the writer.
            if (!value->u.string.storage) return RZ_STAT_FAILURE;
            return RZ_WBXML_Writer_writeText(writer, encoding, Bytes(&value->u.string), value->u.string.storage);
        case RZ_TINYDOM_VALUE_EXTENSION: {
            const RZ_TinyDom_Extension_t& e = value->u.extension;
            // Only the low byte names the extension token; the three groups tested below differ in
            // what follows that byte.
            const auto token = static_cast<RZ_Uint8>(e.token & 0xFF);
            // The plain extension tokens stand alone as a single byte, so neither integer nor
            // string is looked at.
            if (wbxml::IsExt(token)) return RZ_WBXML_Writer_writeExtension(writer, token, 0, 0, nullptr);
            if (wbxml::IsExtT(token)) {
                // This group carries a number after the token. Either the caller supplies the
                // integer directly, or a normal extension supplies a string that is written
                // through the string table.
                if (e.type == RZ_TINYDOM_EXTENSION_TYPE_EXT_T_INTEGER)
                    return RZ_WBXML_Writer_writeExtension(writer, token, e.integer, 0, nullptr);
                if (e.type != RZ_TINYDOM_EXTENSION_TYPE_NORMAL || !e.string.storage) return RZ_STAT_FAILURE;
                return RZ_WBXML_Writer_writeExtensionTableString(writer, token, Bytes(&e.string), e.string.storage);
            }
            if (wbxml::IsExtI(token)) {
                // This group carries its string inline, and here an empty string is refused as
                // well as a missing one.
                if (!e.string.storage || Bytes(&e.string) == 0) return RZ_STAT_FAILURE;
                return RZ_WBXML_Writer_writeExtension(writer, token, 0, Bytes(&e.string), e.string.storage);
            }
            return RZ_STAT_FAILURE;
        }
        case RZ_TINYDOM_VALUE_ENTITY:
            return RZ_WBXML_Writer_writeEntity(writer, value->u.entity);
        case RZ_TINYDOM_VALUE_OPAQUE:
            return RZ_WBXML_Writer_writeOpaque(writer, value->u.opaque.length, value->u.opaque.data);
        case RZ_TINYDOM_VALUE_TOKEN:
            // Code page and token share 16 bits, with the token in the low byte: 0x0185 is token
            // 0x85 on page 1. Higher bits are dropped.
            return RZ_WBXML_Writer_writeAttributeToken(writer, static_cast<RZ_Uint16>(value->u.token & 0xFFFF));
        default:
            return RZ_STAT_FAILURE;
    }
}

RZ_Status_t RZ_TinyDom2Wbxml_writeAttributeByToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken,
                                                   const RZ_TinyDom_AttrVal_t* value, RZ_Uint32 encoding) {
    // LITERAL means that the name follows as a string table reference, which a token alone cannot
    // supply; such names go through RZ_TinyDom2Wbxml_writeAttributeByName. Unlike there, a value
    // is required here.
    if (!writer || !value || (pageToken & 0xFF) == wbxml::LITERAL) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Status_t status = RZ_WBXML_Writer_writeAttributeToken(writer, pageToken);
    if (status != RZ_STAT_SUCCESS) return status;
    // A token value equal to the attribute's own token adds nothing and is not written twice. For
    // pageToken 0x0006, a token value of 0x10006 also matches, as it is compared after masking to
    // 16 bits, and the result is just the start token and END.
    if (!(value->kind == RZ_TINYDOM_VALUE_TOKEN && (value->u.token & 0xFFFF) == pageToken)) {
        status = RZ_TinyDom2Wbxml_writeValue(writer, value, encoding);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_WBXML_Writer_writeEnd(writer);
}

RZ_Status_t RZ_TinyDom2Wbxml_writeAttributeByName(RZ_WBXML_Writer_t* writer, const RZ_String_t* name,
                                                  const RZ_TinyDom_AttrVal_t* value, RZ_Uint32 encoding) {
    // Checked before the character count is taken, because that count and the byte count go to the
    // writer together.
    if (!writer || !RZ_CHECK(Consistent(name, encoding))) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Status_t status = RZ_WBXML_Writer_writeAttributeName(writer, encoding, RZ_String_getCharCount(name, encoding),
                                                            Bytes(name), name->storage);
    // A null value is allowed and gives an attribute with a name and END only.
    if (status == RZ_STAT_SUCCESS && value) status = RZ_TinyDom2Wbxml_writeValue(writer, value, encoding);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_WBXML_Writer_writeEnd(writer);
}

RZ_Status_t RZ_TinyDom2Wbxml_writeTagByToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken) {
    // The tag is closed at once with END, so each fragment is complete on its own; no content is
    // written into it.
    const RZ_Status_t status = RZ_WBXML_Writer_writeTagToken(writer, pageToken, nullptr);
    return status != RZ_STAT_SUCCESS ? status : RZ_WBXML_Writer_writeEnd(writer);
}

RZ_Status_t RZ_TinyDom2Wbxml_writeTagByName(RZ_WBXML_Writer_t* writer, const RZ_String_t* name, RZ_Uint32 encoding) {
    if (!writer || !RZ_CHECK(Consistent(name, encoding))) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = RZ_WBXML_Writer_writeTag(writer, encoding, RZ_String_getCharCount(name, encoding),
                                                        Bytes(name), name->storage, nullptr);
    return status != RZ_STAT_SUCCESS ? status : RZ_WBXML_Writer_writeEnd(writer);
}

RZ_Status_t RZ_TinyDom2Wbxml_writeText(RZ_WBXML_Writer_t* writer, const RZ_TinyDom_AttrVal_t* value,
                                       RZ_Uint32 encoding) {
    // The END is what lets a text handle find where the items stop, and RZ_TinyDom_appendTextItem
    // relies on it.
    const RZ_Status_t status = RZ_TinyDom2Wbxml_writeValue(writer, value, encoding);
    return status != RZ_STAT_SUCCESS ? status : RZ_WBXML_Writer_writeEnd(writer);
}

// ---- Editing ----

bool RZ_TinyDom_createDocument(RZ_TinyDom_Tree_t* treeRecord, RZ_TinyDom_ParseState_t* parseState,
                               RZ_WBXML_Document_t* document, RZ_WBXML_Parser_t* parser, RZ_WBXML_Writer_t* writer,
                               RZ_Uint16 nodeCount, bool useStringTable) {
    RZ_ASSERT(treeRecord && parseState && document && parser && writer);
    // A public id of 0 means none is known, and the dictionary is then looked up by the document
    // type string. An index without a dictionary ends the call before writer or tree are touched.
    const RZ_Uint32 index = document->publicId != 0
                                ? RZ_WBXML_Dictionary_getIndexByPublicId(document->publicId)
                                : RZ_WBXML_Dictionary_getIndexByDocType(document->docTypeString, document->charset);
    const RZ_WBXML_Dictionary_t* dictionary = RZ_WBXML_Dictionary_getByIndex(index);
    if (!dictionary) return false;
    parser->dictionaryIndex = index;
    // The writer starts without a buffer, since WriteFragment gives it one per fragment. The
    // dictionary chosen above serves for both dictionary arguments, and the string table callbacks
    // work on the document passed along with them.
    RZ_WBXML_Writer_initialize(writer, 0, nullptr, nullptr, dictionary, dictionary,
                               useStringTable ? RZ_WBXML_Document_writerFind : nullptr,
                               useStringTable ? RZ_WBXML_Document_writerAdd : nullptr, document, nullptr, nullptr,
                               true);
    treeRecord->document = document;
    treeRecord->parser = parser;
    treeRecord->writer = writer;
    // Clearing must come before the tree is set, or it would wipe that link. The state is then
    // handed to the tree, and Append gets back to the tree record through it.
    std::memset(parseState, 0, sizeof *parseState);
    parseState->tree = treeRecord;
    // One node more than asked for, to leave room for the root: a nodeCount of 10 constructs a
    // tree for 11.
    if (RZ_TinyTree_construct(&treeRecord->tinyTree, static_cast<RZ_Uint16>(nodeCount + 1), nullptr, 0, parseState,
                              true) != RZ_STAT_SUCCESS)
        return false;
    RZ_TinyTree_Node_t* root = RZ_TinyTree_createRoot(&treeRecord->tinyTree, 0);
    if (!root) return false;
    parser->doc = document;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The root's source bytes are the document header. This needs the writer and the constructed
    // tree stored in the record above, as WriteFragment takes both from there.
    const RZ_Uint16 offset = WriteFragment(
        treeRecord,
        [&](RZ_WBXML_Writer_t* w) {
            return RZ_WBXML_Writer_writeHeader(w, document->version, document->publicId, document->charset, 0);
        },
        &status);
    if (status != RZ_STAT_SUCCESS) return false;
    root->sourceOffset = offset;
    RZ_TinyTree_Node_setType(root, RZ_TINYTREE_TYPE_DOCUMENT);
    treeRecord->root = root;
    // The document is built by calls and not read from input, so the parse run is marked as
    // finished from the start.
    parseState->flags = RZ_TINYDOM_RUN_FINISHED;
    return true;
}

RZ_TinyTree_Node_t* RZ_TinyDom_createTagNode(RZ_TinyDom_Tree_t* treeRecord, RZ_Uint16 pageToken) {
    return NodeOver(treeRecord, RZ_TINYTREE_TYPE_TAG,
                    [&](RZ_WBXML_Writer_t* w) { return RZ_TinyDom2Wbxml_writeTagByToken(w, pageToken); });
}

RZ_TinyTree_Node_t* RZ_TinyDom_createTagNodeByName(RZ_TinyDom_Tree_t* treeRecord, const RZ_String_t* name) {
    return NodeOver(treeRecord, RZ_TINYTREE_TYPE_TAG, [&](RZ_WBXML_Writer_t* w) {
        return RZ_TinyDom2Wbxml_writeTagByName(w, name, Charset(treeRecord));
    });
}

RZ_TinyTree_Node_t* RZ_TinyDom_createAttributeNode(RZ_TinyDom_Tree_t* treeRecord, RZ_Uint16 pageToken,
                                                   const RZ_TinyDom_AttrVal_t* value) {
    // The value is captured by reference, which is enough because both passes run before NodeOver
    // returns.
    return NodeOver(treeRecord, RZ_TINYTREE_TYPE_ATTRIBUTE_LIST, [&](RZ_WBXML_Writer_t* w) {
        return RZ_TinyDom2Wbxml_writeAttributeByToken(w, pageToken, value, Charset(treeRecord));
    });
}

RZ_TinyTree_Node_t* RZ_TinyDom_createAttributeNodeByName(RZ_TinyDom_Tree_t* treeRecord, const RZ_String_t* name,
                                                         const RZ_TinyDom_AttrVal_t* value) {
    return NodeOver(treeRecord, RZ_TINYTREE_TYPE_ATTRIBUTE_LIST, [&](RZ_WBXML_Writer_t* w) {
        return RZ_TinyDom2Wbxml_writeAttributeByName(w, name, value, Charset(treeRecord));
    });
}

RZ_TinyTree_Node_t* RZ_TinyDom_createTextNode(RZ_TinyDom_Tree_t* treeRecord, const RZ_TinyDom_AttrVal_t* value) {
    return NodeOver(treeRecord, RZ_TINYTREE_TYPE_TEXT, [&](RZ_WBXML_Writer_t* w) {
        return RZ_TinyDom2Wbxml_writeText(w, value, Charset(treeRecord));
    });
}

RZ_Status_t RZ_TinyDom_addAttribute(RZ_TinyDom_Handle_t* handle, RZ_TinyTree_Node_t** node,
                                    RZ_TinyDom_ParseState_t* parseState, RZ_Uint16 pageToken) {
    RZ_ASSERT(handle && node && parseState);
    *node = nullptr;
    // In WBXML, attribute tokens from 0x80 up stand for values and those below for attribute
    // starts, so a value token cannot open an attribute. The page in the high byte plays no part
    // in this test.
    if ((pageToken & 0xFF) == wbxml::LITERAL || (pageToken & 0xFF) >= 0x80) return RZ_STAT_BAD_INPUT_PARAM;
    // Only start token and END are written here, because the value comes later through
    // RZ_TinyDom_appendAttributeValue on the handle set up below.
    RZ_TinyTree_Node_t* made = NodeOver(parseState->tree, RZ_TINYTREE_TYPE_ATTRIBUTE_LIST, [&](RZ_WBXML_Writer_t* w) {
        const RZ_Status_t status = RZ_WBXML_Writer_writeAttributeToken(w, pageToken);
        return status != RZ_STAT_SUCCESS ? status : RZ_WBXML_Writer_writeEnd(w);
    });
    if (!made) return RZ_STAT_FAILURE;
    *node = made;
    // The handle is placed on the fresh attribute, ready to read its still empty list of values;
    // the state tells whether the bytes could be read back as an attribute.
    RZ_TinyDom_AttributeHandle_initAtAttribute(handle, parseState, made->sourceOffset);
    return handle->state == RZ_STAT_WBXML_ITERATE_MORE ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

RZ_Status_t RZ_TinyDom_appendAttributeValue(RZ_TinyDom_Handle_t* handle, RZ_TinyTree_Node_t* attributeNode,
                                            const RZ_TinyDom_AttrVal_t* value) {
    // Token values are refused here, although the writer functions accept them.
    if (!handle || !attributeNode || !value || value->kind == RZ_TINYDOM_VALUE_TOKEN) return RZ_STAT_FAILURE;
    RZ_TinyDom_AttrVal_t scratch{};
    // Reads past the values already present; their content is not needed, only the position behind
    // the last one.
    while (RZ_TinyDom_AttributeHandle_nextValue(handle, &scratch) != 0) {
    }
    // The loop also ends on an error, so the state has to tell a proper end from a failed read.
    if (handle->state != RZ_STAT_WBXML_ITERATE_DONE) return RZ_STAT_FAILURE;
    // Only the last attribute of its node: the following ones would be lost.
    if (handle->offset >= handle->segmentSize || handle->segment[handle->offset] != wbxml::END) return RZ_STAT_FAILURE;
    // An attribute value is encoded in the document's charset, whereas RZ_TinyDom_appendTextItem
    // leaves the encoding to its caller.
    return Append(handle, attributeNode, value, handle->parseState->tree->document->charset);
}

RZ_Status_t RZ_TinyDom_appendTextItem(RZ_TinyTree_t* tree, RZ_TinyDom_Tree_t* treeRecord,
                                      RZ_TinyTree_Node_t* textNode, const RZ_TinyDom_AttrVal_t* value,
                                      RZ_Uint32 encoding) {
    if (!tree || !treeRecord || !textNode || !value || value->kind == RZ_TINYDOM_VALUE_TOKEN) return RZ_STAT_FAILURE;
    RZ_TinyDom_Handle_t handle;
    RZ_TinyDom_ParseState_t* state = RZ_TinyDom_getParseState(tree);
    // A local handle is walked from the node's start, so each append reads over all earlier items,
    // and handles held by the caller are not moved along.
    RZ_TinyDom_TextHandle_init(&handle, state, textNode->sourceOffset);
    RZ_TinyDom_AttrVal_t scratch{};
    while (RZ_TinyDom_TextHandle_nextItem(&handle, &scratch) != 0) {
    }
    if (handle.state != RZ_STAT_WBXML_ITERATE_DONE) return RZ_STAT_FAILURE;
    return Append(&handle, textNode, value, encoding);
}

RZ_Status_t RZ_TinyDom_removeBytesBefore(RZ_TinyDom_Handle_t* handle, RZ_Uint16 count) {
    // The bytes to remove must lie within the handle's segment, which also keeps the move below
    // from starting before it.
    if (!handle || !handle->segment || count > handle->offset) return RZ_STAT_FAILURE;
    RZ_Uint32 end = handle->offset;
    while (end < handle->segmentSize && handle->segment[end] != wbxml::END) ++end;
    if (end >= handle->segmentSize) return RZ_STAT_FAILURE;
    // The move takes in the END itself. With offset 10, count 3 and END at 14, the 5 bytes 10 to
    // 14 go to 7 to 11 and the handle moves to 7; bytes 12 to 14 keep their old content behind the
    // new END.
    const RZ_Uint32 length = end + 1 - handle->offset;
    // Source and target overlap whenever count is smaller than length, hence memmove.
    std::memmove(handle->segment + handle->offset - count, handle->segment + handle->offset, length);
    // Moves the handle along with its bytes, so it still stands on the same content as before.
    handle->offset = static_cast<RZ_Uint16>(handle->offset - count);
    return RZ_STAT_SUCCESS;
}
