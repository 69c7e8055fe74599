// Stand-in for the WML runtime's deck decoder and history (the browser's WML
// runtime comes later): an interpreter context holds a test deck, built by
// the test, and the URL of the previous history entry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// A node of a test deck: an element (its WBXML token) or a text node (1).
struct RZ_Wml_Node_t {
    RZ_Uint8 token;
    std::vector<std::pair<RZ_Uint8, std::string>> attributes;
    std::vector<RZ_Wml_Node_t> children;
};

struct RZ_Wml_Decoder_t {
    bool hasHead = false;
    RZ_Wml_Node_t head;
    // The attribute read of this number (from 1) fails as out of memory;
    // 0: none does.
    unsigned failRead = 0;
    unsigned reads = 0;
    std::vector<RZ_Uint8> attributesRead;  // tokens, in order
};
struct RZ_Wml_VarContext_t {};

// The WML interpreter context.
struct RZ_Wml_Context_t {
    RZ_Wml_Decoder_t decoder;
    RZ_Wml_VarContext_t variables;
    bool hasPrevious = false;
    std::string previousUrl;
    bool previousOutOfMemory = false;
};

struct RZ_Wml_ChildIter_t {
    const RZ_Wml_Node_t* parent;
    std::size_t next;
};

// 1 with the deck's head element, 0 without.
RZ_Status_t RZ_Wml_Decoder_GetHeadElement(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Node_t** head);
RZ_Status_t RZ_Wml_Decoder_ChildIterInit(RZ_Wml_ChildIter_t* iterator, RZ_Wml_Decoder_t* decoder,
                                         const RZ_Wml_Node_t* element);
bool RZ_Wml_Decoder_ChildIterNext(RZ_Wml_ChildIter_t* iterator, const RZ_Wml_Node_t** node);
RZ_Status_t RZ_Wml_Decoder_GetElementType(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Node_t* node, RZ_Uint8* token);
// 1 with an allocated UCS-2 value, 0 with null when absent, 10 when out of
// memory.
RZ_Status_t RZ_Wml_Decoder_GetAttributeString(RZ_Wml_Decoder_t* decoder, const RZ_Wml_Node_t* node,
                                              RZ_Uint8 attribute, RZ_Wml_VarContext_t* variables, RZ_Uint32 unused,
                                              RZ_Ucs2** value);
// An allocated copy of the previous entry's URL, null when there is none; 10
// when out of memory.
RZ_Status_t RZ_Wml_History_GetPrevUrl(RZ_Wml_Context_t* context, RZ_Ucs2** url);
RZ_Wml_Decoder_t* RZ_Wml_Context_GetDecoder(RZ_Wml_Context_t* context);
RZ_Wml_VarContext_t* RZ_Wml_Context_GetVarContext(RZ_Wml_Context_t* context);
