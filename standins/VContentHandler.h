// Stand-in for the vCard and vCalendar content handler (its viewer hand-off
// comes later): an embeddable content handler that records the responses it
// is initialized with and answers 39 (handed on), as the real one does.
#pragma once

#include <string>
#include <vector>

#include "rz_hed_contenthandler.h"

extern const RZ_HED_ContentHandler_Class_t RZ_VContent_UJXVContentHandler_Class;

struct RZ_VContent_Initialized {
    std::string url;  // UTF-8; empty without a response
    RZ_Uint16 contentType;
};
// The handlers' initializations, in order (cleared by the test).
std::vector<RZ_VContent_Initialized>& RZ_VContent_InitializedCalls();
