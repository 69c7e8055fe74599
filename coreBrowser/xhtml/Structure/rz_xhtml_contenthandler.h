// The XHTML content handler: the document node that shows an XHTML or HTML
// page. It converts the response body to WBXML and parses it into a DOM
// tree, runs every node's element handler once (style sheets and images
// are requested then), builds the box tree from the DOM through the
// element handlers whenever the view asks after a change (a sheet or image
// arrived, a suspend), and passes the events of boxes to the element
// handler of their element. Element handlers use its services: attributes
// as texts, URL resolution against the document's base, loads, the
// document's CSS processor and the forms' liaisons.
#pragma once

#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_domtree.h"
#include "rz_adt_map.h"
#include "rz_css_processor.h"
#include "rz_markup_collector.h"
#include "rz_xhtml_entityset.h"
#include "rz_markup_module.h"
#include "rz_wbxml_dictionary.h"

struct RZ_HED_Header_t;
struct RZ_XHTML_ContentHandler_t {
    RZ_HED_CompositeContentHandler_t super;
    RZ_Object_Core_t browserLib;       // the WMLScript browser library secondary
    RZ_Object_Core_t scriptListener;   // the script listener secondary
    RZ_Object_Core_t messageListener;  // the message listener secondary
    RZ_Markup_NumberCollector_t numberCollector;  // the number-collector aggregate
    RZ_Text_Abstract_t* title;        // owned; null until a title element sets it
    RZ_ADT_Map_t* formLiaisons;       // form element node -> liaison (pointer-sized); owns the values
    RZ_HED_DomTree_t* domTree;        // owned
    RZ_HED_DomHelper_t domHelper;     // the XHTML entity set, no variables, references resolved
    RZ_DOM_Node_t* baseElement;       // null when the document has none
    RZ_CSS_Processor_t* processor;    // owned; made on first use
    RZ_Object_Shared_t* historyContentData;  // the history entry's; not owned
    RZ_Object_t* controlValueSet;     // owned; the control values taken back from history
    RZ_Object_t* controlSet;          // owned; the forms' controls (made by the first form)
    RZ_Ucs2* pendingGoUrl;            // owned; a script's go, started when it ends
    RZ_Ucs2* pendingGoParameter;      // owned; kept, not used
    RZ_HED_Header_t* pendingGoHeader;      // owned
};
struct RZ_XHTML_ContentHandler_Class_t {
    RZ_HED_CompositeContentHandler_Class_t composite;
    RZ_Uint32 moduleCount;
    const RZ_Markup_WBXMLModule_t* const* modules;  // in lookup order
};
extern const RZ_XHTML_ContentHandler_Class_t RZ_XHTML_ContentHandler_Class;
// The number collector of the page: its box tree through get-box-tree.
extern const RZ_Markup_NumberCollector_Class_t RZ_XHTML_ContentHandler_NumberCollector_Class;
RZ_LMgr_Box_t* RZ_XHTML_ContentHandler_NumberCollector_GetBoxTree(RZ_Markup_NumberCollector_t* collector);


// Status of a page that cannot be converted or built.
constexpr RZ_Status_t RZ_STAT_XHTML_CANNOT_SHOW = 150;

// A handler under the parent node for the URL request of the load (a
// request with reason 1 clears the variable context); null on failure.
RZ_XHTML_ContentHandler_t* RZ_XHTML_ContentHandler_New(RZ_HED_DocumentNode_t* parent, RZ_HED_UrlRequest_t* request);

// The slots.
RZ_Status_t RZ_XHTML_ContentHandler_Construct(RZ_Object_t* object, va_list* args);
void RZ_XHTML_ContentHandler_Destruct(RZ_Object_t* object);
RZ_Status_t RZ_XHTML_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
RZ_Status_t RZ_XHTML_ContentHandler_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child);
RZ_Bool RZ_XHTML_ContentHandler_ProcessEvent(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event,
                                             RZ_Word context);
RZ_Status_t RZ_XHTML_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node);
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetTitle(RZ_HED_ContentHandler_t* handler);
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url);
RZ_Status_t RZ_XHTML_ContentHandler_CreateBoxTree(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** boxTree);

// The steps of initialize.
RZ_Uint32 RZ_XHTML_ContentHandler_SniffEncoding(RZ_Uint32 charset, const RZ_Buffer* body);
RZ_Status_t RZ_XHTML_ContentHandler_BuildDomTree(RZ_XHTML_ContentHandler_t* handler, RZ_HED_UrlResponse_t* response);
RZ_Status_t RZ_XHTML_ContentHandler_RestoreControlValues(RZ_XHTML_ContentHandler_t* handler);

// ---- Services of the element handlers ----

struct RZ_XHTML_ElementHandler_t;
// Never null: the base handler for elements no module knows.
const RZ_XHTML_ElementHandler_t* RZ_XHTML_ContentHandler_GetElementHandler(RZ_XHTML_ContentHandler_t* handler,
                                                                          RZ_DOM_Node_t* node);
// A new UCS-2 text over the attribute's value (entities replaced), or null;
// the status (may be null): 1 found, 20 absent, 10, 190.
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetAttributeText(RZ_XHTML_ContentHandler_t* handler,
                                                             RZ_DOM_Node_t* element, RZ_Uint16 attribute,
                                                             RZ_Status_t* status);
// The value as a new NUL-terminated UCS-2 string the caller frees
// (RZ_Mem_Free): 1, 10, or 20 for every other failure.
RZ_Status_t RZ_XHTML_ElementHandler_GetAttributeString(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* element,
                                                       RZ_Uint16 attribute, RZ_Ucs2** string);
// A new text over a text node's text, or null.
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetTextNodeText(RZ_XHTML_ContentHandler_t* handler,
                                                            RZ_DOM_Node_t* textNode);
// The request's URL escaped and resolved, then started through the
// document root for the owner.
RZ_Status_t RZ_XHTML_ContentHandler_StartRequest(RZ_XHTML_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request,
                                                 RZ_Word owner);
// A GET of the URL (kept by the caller) with the reason.
RZ_Status_t RZ_XHTML_ContentHandler_StartLoad(RZ_XHTML_ContentHandler_t* handler, RZ_Text_Abstract_t* url,
                                              RZ_Uint8 reason, RZ_Word owner);
// Made on first use; null when it cannot be made.
RZ_CSS_Processor_t* RZ_XHTML_ContentHandler_GetProcessor(RZ_XHTML_ContentHandler_t* handler);
const RZ_WBXML_Dictionary_t* RZ_XHTML_ContentHandler_GetDictionary(RZ_XHTML_ContentHandler_t* handler);
// The liaison of the form element that holds the node, null when none.
RZ_Object_t* RZ_XHTML_ContentHandler_GetFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* node);
RZ_Object_t* RZ_XHTML_ContentHandler_LookupFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* form);
RZ_HED_Context_t* RZ_XHTML_ContentHandler_GetVariableContext(RZ_XHTML_ContentHandler_t* handler);
RZ_HED_DocumentRoot_t* RZ_XHTML_ContentHandler_GetDocumentRoot(RZ_XHTML_ContentHandler_t* handler);
