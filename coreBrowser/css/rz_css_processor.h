// The style engine of one XHTML document: a rule list that also loads
// style sheets (linked sheets, the sheets of @import) and the images of
// "url(" values through the document's loader, parses each arriving sheet
// into rules at the place in the cascade its link or import reserved, and
// asks its owner (the document's content handler) to restyle when a sheet
// or image arrives. It applies the author rules that match an element to
// the element's box, from the highest precedence to the lowest.
#pragma once

#include "rz_css_imagelist.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_domhelper.h"
#include "rz_css_rulelist.h"
#include "rz_lmgr_box.h"

struct RZ_HED_UrlResponse_t;
struct RZ_HED_UrlRequest_t;

struct RZ_CSS_Processor_t {
    RZ_CSS_RuleList_t super;
    RZ_Object_Core_t loadRecipient;        // the load-recipient secondary
    RZ_HED_ContentHandler_t* owner;        // borrowed, set by the creator
    RZ_CSS_ImageList_t* imageList;         // made on the first image
    RZ_ADT_ResizableVector_t* loadList;    // 16-bit transaction ids in flight
    RZ_ADT_ResizableVector_t* sheetUrls;   // UCS-2 URLs of the sheets asked for (owned)
};
extern const RZ_CSS_RuleList_Class_t RZ_CSS_Processor_Class;

enum : RZ_Uint8 {
    RZ_CSS_LOAD_IMAGE = 1,
    RZ_CSS_LOAD_STYLE_SHEET = 2,
};
struct RZ_CSS_LoadContext_t {
    RZ_Uint8 loadType;
    RZ_Uint16 bufferIndex;  // the entry reserved for a style sheet
};

// The creator then sets `owner` and the rule list's `dictionary`.
RZ_CSS_Processor_t* RZ_CSS_Processor_New();
// A linked sheet: its place reserved, its load started. The URL text stays
// the caller's; the charset text (may be null) is deleted. 1 at once
// without a processor.
RZ_Status_t RZ_CSS_Processor_LoadStyleSheet(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url,
                                            RZ_Text_Abstract_t* charset);
RZ_Status_t RZ_CSS_Processor_Import(RZ_CSS_EventListener_t* listener, const RZ_CSS_Token_t* urlToken);
RZ_Status_t RZ_CSS_Processor_StartLoad(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url, RZ_Uint8 loadType);
RZ_Status_t RZ_CSS_Processor_ProcessResponse(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 transactionId,
                                             RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* urlRequest,
                                             void* context);
// The sheet's bytes pass to the buffer list (freed when they cannot).
RZ_Status_t RZ_CSS_Processor_SheetLoaded(RZ_CSS_Processor_t* processor, RZ_Uint8* data, RZ_Uint32 length,
                                         RZ_Uint32 charset, RZ_Uint32 bufferIndex);
RZ_Status_t RZ_CSS_Processor_ImageLoaded(RZ_CSS_Processor_t* processor, RZ_Uint8* data, RZ_Uint32 length,
                                         RZ_Uint16 contentType, RZ_Text_Abstract_t* url);
// The image of a "url(" value (a new object the caller owns), or null while
// it loads; takes the URL text.
RZ_Image_AbstractImage_t* RZ_CSS_Processor_LoadImage(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url);
RZ_Status_t RZ_CSS_Processor_ApplyStyles(RZ_CSS_Processor_t* processor, RZ_DOM_Node_t* element, RZ_LMgr_Box_t* box,
                                         void* event, RZ_HED_DomHelper_t* domHelper);
RZ_Status_t RZ_CSS_Processor_ApplyRule(RZ_CSS_Processor_t* processor, RZ_DOM_Node_t* element,
                                       const RZ_CSS_Rule_t* rule, void* event, RZ_LMgr_Box_t* box,
                                       RZ_HED_DomHelper_t* domHelper);
