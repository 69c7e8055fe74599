/*
 * Answers element, attribute and history queries from a node tree and flags kept in the context.
 * Nodes come back as pointers into that tree, valid while it stays unchanged. Strings come back as
 * new copies that belong to the caller.
 */
#include "WmlDecoder.h"

#include "rzx_string.h"

namespace {

// An allocated UCS-2 copy of 8-bit text; null when out of memory.
RZ_Ucs2* Copy(const std::string& text) { return RZ_Str_CvtFromAscii(text.c_str()); }

}  // namespace

RZ_Status_t RZ_Wml_Decoder_GetHeadElement(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Node_t** head) {
    *head = decoder->hasHead ? &decoder->head : nullptr;
    return decoder->hasHead ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// A null element leaves an iterator without a parent, which must not be passed to
// RZ_Wml_Decoder_ChildIterNext.
RZ_Status_t RZ_Wml_Decoder_ChildIterInit(RZ_Wml_ChildIter_t* iterator, RZ_Wml_Decoder_t*, const RZ_Wml_Node_t* element) {
    *iterator = {element, 0};
    return element ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

bool RZ_Wml_Decoder_ChildIterNext(RZ_Wml_ChildIter_t* iterator, const RZ_Wml_Node_t** node) {
    if (iterator->next >= iterator->parent->children.size()) return false;
    *node = &iterator->parent->children[iterator->next++];
    return true;
}

RZ_Status_t RZ_Wml_Decoder_GetElementType(RZ_Wml_Decoder_t*, const RZ_Wml_Node_t* node, RZ_Uint8* token) {
    *token = node->token;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_Decoder_GetAttributeString(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Node_t* node,
                                              RZ_Uint8 attribute, RZ_Wml_VarContext_t*, RZ_Uint32, RZ_Ucs2** value) {
    *value = nullptr;
    decoder->attributesRead.push_back(attribute);
    // Reads are counted across all nodes: with reads at 0 and failRead at 2, the first goes ahead
    // and the second reports no memory.
    if (++decoder->reads == decoder->failRead) return RZ_STAT_OUT_OF_MEMORY;
    for (const auto& [token, text] : node->attributes) {
        // When a token is listed twice, the first entry wins.
        if (token != attribute) continue;
        *value = Copy(text);
        return *value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_FAILURE;
}

RZ_Status_t RZ_Wml_History_GetPrevUrl(RZ_Wml_Context_t* context, RZ_Ucs2** url) {
    *url = nullptr;
    if (context->previousOutOfMemory) return RZ_STAT_OUT_OF_MEMORY;
    // No previous page is a success with a null URL, unlike a missing attribute, which fails.
    if (!context->hasPrevious) return RZ_STAT_SUCCESS;
    *url = Copy(context->previousUrl);
    return *url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Wml_Decoder_t* RZ_Wml_Context_GetDecoder(RZ_Wml_Context_t* context) { return &context->decoder; }

RZ_Wml_VarContext_t* RZ_Wml_Context_GetVarContext(RZ_Wml_Context_t* context) { return &context->variables; }
