/*
 * Turns a fetched XHTML response into a DOM tree, runs the element handlers over it and builds the
 * layout boxes from it. Initialize converts the body to WBXML, makes the tree, takes back saved
 * control values and then lets the handler of each visited node do its setup; CreateBoxTree and
 * ProcessEvent later pick handlers through the same lookup. The handler object owns the tree,
 * title, CSS processor, form liaisons and control values, and Destruct releases them in a fixed
 * order. Requests started from the page have their URLs escaped and resolved against the document
 * or its base element first.
 */
#include "rz_xhtml_contenthandler.h"

#include "rz_htmlp_parser.h"
#include "rz_htmlp_towbxml.h"
#include "rz_lmgr.h"
#include "rz_xhtml_attributes.h"
#include "rz_xhtml_elementhandler.h"
#include "rz_xhtml_formliaison.h"
#include "rz_xhtml_hypertext.h"
#include "rzx_buffer.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

// A plain cast, valid because the base object sits at the very start of the content handler
// struct.
RZ_XHTML_ContentHandler_t* Of(void* node) { return static_cast<RZ_XHTML_ContentHandler_t*>(node); }

// A NUL-terminated UCS-2 buffer of a text; `mustFree` says whether it was
// made for the call.
RZ_Ucs2* Buffer(RZ_Text_Abstract_t* text, RZ_Bool* mustFree) {
    RZ_Text_Length_t count = 0;
    *mustFree = false;
    // With the aligned and terminated flags the text may have to build a copy. The caller frees
    // the result when mustFree comes back true and otherwise leaves it to the text.
    return RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, mustFree);
}

// A UCS-2 text that owns a malloc'd NUL-terminated buffer; the buffer is
// freed when the text cannot be made.
RZ_Text_Abstract_t* OwningText(RZ_Ucs2* characters) {
    // A null buffer gives a null text, so callers can pass on storage that was never filled and
    // test the result alone.
    if (!characters) return nullptr;
    return RZ_Text_UCS2_New(characters, RZ_Str_Strlen(characters), RZ_TEXT_TAKE_OWNERSHIP);
}

}  // namespace

// Searched from first to last by GetElementHandler, and the first module that knows an element
// wins. Order matters if two modules ever list the same element.
const RZ_Markup_WBXMLModule_t* const kModules[] = {
    &RZ_XHTML_StructureModule, &RZ_XHTML_TextModule, &RZ_XHTML_HypertextModule, &RZ_XHTML_FormsModule,
    &RZ_XHTML_BasicTablesModule, &RZ_XHTML_ImageModule, &RZ_XHTML_MetaModule, &RZ_XHTML_LinkModule,
    &RZ_XHTML_BaseModule, &RZ_XHTML_StyleModule,
};

RZ_LMgr_Box_t* RZ_XHTML_ContentHandler_NumberCollector_GetBoxTree(RZ_Markup_NumberCollector_t* collector) {
    // The collector is a member inside the content handler, not a separate object. Subtracting the
    // member's offset from its address gives the handler that contains it, so this must not be
    // called with a collector that stands alone.
    auto* handler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(reinterpret_cast<RZ_Uint8*>(collector) -
                                                                 offsetof(RZ_XHTML_ContentHandler_t, numberCollector));
    RZ_LMgr_Box_t* tree = nullptr;
    return RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super.super, &tree) == RZ_STAT_SUCCESS ? tree : nullptr;
}

const RZ_Markup_NumberCollector_Class_t RZ_XHTML_ContentHandler_NumberCollector_Class = {
    {{{RZ_Class(&RZ_Markup_NumberCollector_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_XHTML_ContentHandler_t, numberCollector)},
     RZ_Markup_NumberCollector_Interfaces,
     nullptr,
     nullptr},
    RZ_XHTML_ContentHandler_NumberCollector_GetBoxTree,
    RZ_Markup_NumberCollector_BoxIsValid};

namespace {

// The list ends with a null entry, which has to stay last when an interface is added.
const RZ_Object_Class_t* const kInterfaces[] = {
    RZ_Class(&RZ_XHTML_ContentHandler_IWmlBrowserLib_Class), RZ_Class(&RZ_XHTML_ContentHandler_IScriptListener_Class),
    RZ_Class(&RZ_XHTML_ContentHandler_NumberCollector_Class), RZ_Class(&RZ_XHTML_ContentHandler_IMessageListener_Class),
    nullptr};

}  // namespace

// The slots are positional, so an entry must keep its place. Loading, events, suspension, title,
// URL resolving and box creation are overridden here, while the RZ_HED entries keep the inherited
// behaviour. The module count is computed from kModules and follows it when a module is added.
const RZ_XHTML_ContentHandler_Class_t RZ_XHTML_ContentHandler_Class = {
    {{{{{{RZ_Class(&RZ_HED_CompositeContentHandler_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
        sizeof(RZ_XHTML_ContentHandler_t),
        RZ_XHTML_ContentHandler_Construct,
        RZ_XHTML_ContentHandler_Destruct},
       RZ_HED_CompositeContentHandler_CancelChildren,
       RZ_XHTML_ContentHandler_AttachChild,
       RZ_XHTML_ContentHandler_Initialize,
       RZ_XHTML_ContentHandler_NodeChanged,
       RZ_HED_CompositeContentHandler_GetBoxTree,
       RZ_XHTML_ContentHandler_ProcessEvent,
       RZ_HED_DocumentNode_HandleError,
       RZ_XHTML_ContentHandler_Suspend,
       RZ_HED_CompositeContentHandler_ResumeChildren,
       RZ_XHTML_ContentHandler_AllLoadsCompleted,
       RZ_HED_DocumentNode_ProcessingComplete},
      RZ_HED_CompositeContentHandler_ChildrenLoseFocus,
      RZ_HED_CompositeContentHandler_ChildrenGainFocus,
      RZ_XHTML_ContentHandler_GetTitle,
      RZ_HED_ContentHandler_GetUrl,
      RZ_XHTML_ContentHandler_ResolveUrl,
      RZ_HED_ContentHandler_CreateHistoryEntry,
      RZ_HED_ContentHandler_CloneHistoryEntry,
      RZ_HED_ContentHandler_CreateHistoryResponse,
      RZ_XHTML_ContentHandler_CreateBoxTree,
      RZ_XHTML_ContentHandler_HandleRequest,
      RZ_HED_ContentHandler_SupportsFeature}},
    sizeof kModules / sizeof kModules[0],
    kModules};

// The two arguments after the class reach Construct through its va_list in this order: parent,
// then request.
RZ_XHTML_ContentHandler_t* RZ_XHTML_ContentHandler_New(RZ_HED_DocumentNode_t* parent, RZ_HED_UrlRequest_t* request) {
    return static_cast<RZ_XHTML_ContentHandler_t*>(RZ_Object_New(&RZ_XHTML_ContentHandler_Class, parent, request));
}

RZ_Status_t RZ_XHTML_ContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_XHTML_ContentHandler_t* handler = Of(object);
    // Keys and values are both one machine word: the form's node pointer and the liaison's object
    // pointer.
    handler->formLiaisons = RZ_ADT_ResizableMap_New(sizeof(RZ_Word), sizeof(RZ_Word), 8, 4);
    if (!handler->formLiaisons) return RZ_STAT_FAILURE;
    handler->domHelper = RZ_HED_DomHelper_t{&RZ_XHTML_EntitySet, nullptr, 1};
    // The base constructor reads from the same va_list and has already taken the parent, so the
    // next word is the request. Reading it before the base constructor ran would yield the parent
    // instead.
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    // A request with reason 1 starts with an empty variable context; with another reason, or with
    // no request, the variables stay as they are.
    if (request && RZ_HED_UrlRequest_GetReason(request) == 1)
        RZ_HED_Context_Clear(RZ_XHTML_ContentHandler_GetVariableContext(handler));
    return RZ_STAT_SUCCESS;
}

void RZ_XHTML_ContentHandler_Destruct(RZ_Object_t* object) {
    RZ_XHTML_ContentHandler_t* handler = Of(object);
    // The boxes first: they point into the tree and the processor.
    RZ_HED_CompositeContentHandler_DetachChildBoxTrees(&handler->super);
    // If the tree hangs in a root box, that root is reset before the tree is deleted, so that it
    // does not keep hold of boxes that are about to go.
    if (RZ_LMgr_Box_t* tree = handler->super.super.boxTree) {
        if (tree->parent && RZ_Object_IsInstanceOf(tree->parent, &RZ_LMgr_RootBox_Class))
            RZ_LMgr_RootBox_Reset(reinterpret_cast<RZ_LMgr_RootBox_t*>(tree->parent));
        RZ_Object_Delete(tree);
        handler->super.super.boxTree = nullptr;
    }
    RZ_XHTML_ContentHandler_DeleteFormLiaisons(handler);
    // The values go to the history entry while the tree still tells the controls.
    RZ_XHTML_ContentHandler_FileControlValues(handler);
    // The base element is a node of this tree, so its pointer is cleared together with the tree.
    // The control values had to be filed before this point because that step reads the tree.
    RZ_HED_DomTree_Delete(handler->domTree);
    handler->domTree = nullptr;
    handler->baseElement = nullptr;
    if (handler->title) RZ_Object_Delete(handler->title);
    handler->title = nullptr;
    if (handler->formLiaisons) RZ_Object_Delete(handler->formLiaisons);
    handler->formLiaisons = nullptr;
    if (handler->processor) RZ_Object_Delete(handler->processor);
    handler->processor = nullptr;
    if (handler->controlValueSet) RZ_Object_Delete(handler->controlValueSet);
    handler->controlValueSet = nullptr;
    RZ_XHTML_ContentHandler_DiscardPendingGo(handler);
}

// Climbs to the top of the document hierarchy and checks its class before the cast. The result is
// null when the top node is not a document root, and callers test for that.
RZ_HED_DocumentRoot_t* RZ_XHTML_ContentHandler_GetDocumentRoot(RZ_XHTML_ContentHandler_t* handler) {
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(&handler->super.super.super);
    return RZ_Object_IsInstanceOf(root, &RZ_HED_DocumentRoot_Class) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)
                                                                    : nullptr;
}

RZ_HED_Context_t* RZ_XHTML_ContentHandler_GetVariableContext(RZ_XHTML_ContentHandler_t* handler) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    return root ? static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, 1)) : nullptr;
}

// Looks at the leading bytes only when the given charset is 4; another value is returned
// untouched. The bytes EF BB BF give 106. FE FF gives 1000 if at least one of the next two bytes
// is not zero: FE FF 00 41 gives 1000, while FE FF 00 00 stays 4. A body of just FE FF also stays
// 4, as four bytes are needed for that test.
RZ_Uint32 RZ_XHTML_ContentHandler_SniffEncoding(RZ_Uint32 charset, const RZ_Buffer* body) {
    if (charset != 4 || !body || !body->data || body->length == 0) return charset;
    const RZ_Uint8* b = body->data;
    if (body->length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 106;
    if (body->length >= 4 && b[0] == 0xFE && b[1] == 0xFF && (b[2] != 0 || b[3] != 0)) return 1000;
    return charset;
}

// Without a response the charset defaults to 4 and the body is null, which ends in the cannot-show
// status before the converter is called. The sniffed charset is used both for the conversion and
// for the tree, so the two agree on how the text is encoded.
RZ_Status_t RZ_XHTML_ContentHandler_BuildDomTree(RZ_XHTML_ContentHandler_t* handler, RZ_HED_UrlResponse_t* response) {
    RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
    const RZ_Uint32 charset =
        RZ_XHTML_ContentHandler_SniffEncoding(response ? RZ_HED_UrlResponse_GetCharset(response) : 4, body);
    RZ_Buffer* wbxml = nullptr;
    RZ_Uint32 line = 0;
    if (!body || RZ_HTMLP_ToWbxml(body, charset, &wbxml, &line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                  RZ_HTMLP_XhtmlElements) != RZ_STAT_SUCCESS) {
        RZ_Buffer_Free(wbxml);
        return RZ_STAT_XHTML_CANNOT_SHOW;
    }
    handler->domTree = RZ_HED_DomTree_New(wbxml, charset, 0x37);
    handler->domHelper = RZ_HED_DomHelper_t{&RZ_XHTML_EntitySet, nullptr, 1};
    if (!handler->domTree) return RZ_STAT_FAILURE;
    // Found once here and kept, so that ResolveUrl need not search the tree for each URL. It is
    // borrowed from the tree and null when the page has no base element.
    handler->baseElement = RZ_HED_DomHelper_FindElement(&handler->domHelper, RZ_HED_DomTree_GetRootNode(handler->domTree),
                                                        3, rz_xhtml::kBase, 0, nullptr);
    RZ_HED_DomHelper_PrintDomTree(&handler->domHelper, RZ_HED_DomTree_GetRootNode(handler->domTree));
    return RZ_STAT_SUCCESS;
}

// Needs a document root and a history entry with a request and content data. If one is missing the
// result is a failure, and Initialize then stops before a single element handler has run.
RZ_Status_t RZ_XHTML_ContentHandler_RestoreControlValues(RZ_XHTML_ContentHandler_t* handler) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    RZ_HED_HistoryEntry_t* entry = root ? RZ_HED_HistoryStack_GetEntry(root->historyStack, 1) : nullptr;
    if (!entry || !entry->urlRequest) return RZ_STAT_FAILURE;
    handler->historyContentData = RZ_HED_HistoryEntry_GetContentData(entry);
    if (!handler->historyContentData) return RZ_STAT_FAILURE;
    RZ_Object_t* values = nullptr;
    // Orphaning moves the saved values out of the shared holder, so from here they must be either
    // deleted or stored in the handler.
    if (RZ_ClassOf<RZ_Object_Shared_Class_t>(handler->historyContentData)
            ->orphanObject(handler->historyContentData, &values) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    // Reason 4 throws the saved values away and the controls do not get them back. For other
    // reasons they replace the current set, which is deleted first; the set may become null when
    // nothing was saved.
    if (RZ_HED_UrlRequest_GetReason(entry->urlRequest) == 4) {
        if (values) RZ_Object_Delete(values);
    } else {
        if (handler->controlValueSet) RZ_Object_Delete(handler->controlValueSet);
        handler->controlValueSet = values;
    }
    return RZ_STAT_SUCCESS;
}

// The order is fixed: the tree must exist before the walk, and the control values are taken back
// before the element handlers run, so a handler can already find them. The base class initializes
// last, when the elements have been set up.
RZ_Status_t RZ_XHTML_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_XHTML_ContentHandler_t* handler = Of(node);
    // The title belongs to the previous content and is dropped before the new tree is built, so a
    // failed load does not show the old one.
    if (handler->title) RZ_Object_Delete(handler->title);
    handler->title = nullptr;
    RZ_Status_t status = RZ_XHTML_ContentHandler_BuildDomTree(handler, response);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_XHTML_ContentHandler_RestoreControlValues(handler);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_cXML_DOM_DOMVisitor* visitor = RZ_cXML_DOM_DOMVisitor_New(RZ_HED_DomTree_GetRootNode(handler->domTree));
    if (!visitor) return RZ_STAT_FAILURE;
    constexpr RZ_Uint8 kMask = RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE | RZ_DOM_PROCESSING_INSTRUCTION_NODE;
    for (RZ_DOM_Node_t* at; (at = RZ_cXML_DOM_DOMVisitor_Next(visitor, kMask));) {
        const RZ_XHTML_ElementHandler_t* elementHandler = RZ_XHTML_ContentHandler_GetElementHandler(handler, at);
        // Out of memory ends the walk, and the visitor is deleted on that path too. Other statuses
        // are ignored, so one bad element does not keep the rest of the page from loading.
        if (RZ_XHTML_ElementHandler_Initialize(elementHandler, handler, at) == RZ_STAT_OUT_OF_MEMORY) {
            RZ_Object_Delete(visitor);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    RZ_Object_Delete(visitor);
    return RZ_HED_DocumentNode_Initialize(node, response);
}

RZ_Status_t RZ_XHTML_ContentHandler_NodeChanged(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child) {
    // The flag is set before the base class passes the change on, so code that reacts to the
    // notice already sees that the boxes are out of date.
    Of(node)->super.rebuildBoxTree = 1;
    return RZ_HED_DocumentNode_NodeChanged(node, child);
}

RZ_Status_t RZ_XHTML_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node) {
    const RZ_Status_t status = RZ_HED_CompositeContentHandler_SuspendChildren(node);
    // Set whatever the children returned, so the boxes are marked for rebuilding even after a
    // suspend that failed in part.
    Of(node)->super.rebuildBoxTree = 1;
    return status;
}

RZ_Bool RZ_XHTML_ContentHandler_ProcessEvent(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event,
                                             RZ_Word context) {
    RZ_XHTML_ContentHandler_t* handler = Of(node);
    // The context word carries the DOM node that the event is meant for. Zero means no element,
    // and the event is reported as not handled.
    auto* element = reinterpret_cast<RZ_DOM_Node_t*>(context);
    if (!element) return false;
    const RZ_XHTML_ElementHandler_t* elementHandler = RZ_XHTML_ContentHandler_GetElementHandler(handler, element);
    return RZ_XHTML_ElementHandler_ProcessEvent(elementHandler, handler, element, box, event) != 0;
}

RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetTitle(RZ_HED_ContentHandler_t* handler) {
    // The text stays owned by the handler. It is deleted on the next Initialize or on destruction,
    // so a caller must not delete it.
    return reinterpret_cast<RZ_XHTML_ContentHandler_t*>(handler)->title;
}

// Ownership depends on the result. A non-null result replaces url: it is either url itself or a
// new text, with url already deleted. On null the caller still owns url. A caller therefore goes
// on with the result alone and releases url only after null.
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* contentHandler,
                                                       RZ_Text_Abstract_t* url) {
    auto* handler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(contentHandler);
    if (!url) return nullptr;
    RZ_Bool freeUrl = false;
    RZ_Ucs2* characters = Buffer(url, &freeUrl);
    if (!characters) return nullptr;
    // A zero from the parser means there is nothing to resolve, and the same text goes back. The
    // temporary buffer is still freed on this path.
    if (!RZ_Url_ParseOnly(characters)) {
        if (freeUrl) RZ_Mem_Free(characters);
        return url;
    }
    RZ_HED_UrlResponse_t* response = RZ_HED_ContentHandler_GetUrlResponse(contentHandler);
    const RZ_Ucs2* documentUrl = response ? RZ_HED_UrlResponse_GetRawUrl(response) : nullptr;
    RZ_Text_Abstract_t* result = nullptr;
    if (documentUrl) {
        RZ_Ucs2* href = nullptr;
        RZ_Ucs2* resolvedBase = nullptr;
        const RZ_Ucs2* base = documentUrl;
        if (handler->baseElement &&
            RZ_XHTML_ElementHandler_GetAttributeString(handler, handler->baseElement, rz_xhtml::aHref, &href) ==
                RZ_STAT_SUCCESS) {
            if (RZ_Url_ParseOnly(href) &&
                RZ_Url_ResolveRelative(documentUrl, href, &resolvedBase) == RZ_STAT_SUCCESS && resolvedBase)
                base = resolvedBase;
            else
                base = href;
        }
        RZ_Ucs2* resolved = nullptr;
        if (RZ_Url_ResolveRelative(base, characters, &resolved) == RZ_STAT_SUCCESS && resolved)
            result = OwningText(resolved);
        // Both strings are freed only after the final resolve, because base may point into either
        // of them. They are still null when there was no base element.
        RZ_Mem_Free(href);
        RZ_Mem_Free(resolvedBase);
    }
    if (freeUrl) RZ_Mem_Free(characters);
    // A URL that cannot be resolved stays the caller's.
    if (result) RZ_Object_Delete(url);
    return result;
}

// Lays out the children of the root node in a new block flow box. On success the caller receives
// the tree; on failure boxTree stays null and the error has been passed to handleError.
RZ_Status_t RZ_XHTML_ContentHandler_CreateBoxTree(RZ_HED_ContentHandler_t* contentHandler, RZ_LMgr_Box_t** boxTree) {
    auto* handler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(contentHandler);
    *boxTree = nullptr;
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(1);
    if (!flow) return RZ_STAT_OUT_OF_MEMORY;
    auto* flowBox = reinterpret_cast<RZ_LMgr_Box_t*>(flow);
    auto* flowContainer = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(flow);
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(flowBox, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
    if (status == RZ_STAT_SUCCESS) {
        RZ_DOM_Node_t* root = RZ_HED_DomTree_GetRootNode(handler->domTree);
        status = root ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR;
        // The loop ends at the first child that fails. A missing root skips it with an
        // unexpected-error status, which becomes cannot-show below.
        for (RZ_DOM_Node_t* child = root ? RZ_DOM_Node_getFirstChild(root) : nullptr;
             child && status == RZ_STAT_SUCCESS; child = RZ_DOM_Node_getNextSibling(child))
            status = RZ_XHTML_ElementHandler_CreateBoxTree(RZ_XHTML_ContentHandler_GetElementHandler(handler, child),
                                                           handler, child, flowContainer);
    }
    if (status == RZ_STAT_SUCCESS) {
        RZ_LMgr_Box_t* only = RZ_LMgr_ContainerBox_GetChildCount(flowContainer) == 1
                                  ? RZ_LMgr_ContainerBox_GetChild(flowContainer, 0)
                                  : nullptr;
        // When the page yields exactly one box and its class is the plain bidi flow box, the outer
        // flow adds nothing and is dropped. The child must be detached first, or deleting the flow
        // would take it along.
        if (only && RZ_LMgr_Box_IsExactly(only, &RZ_LMgr_BidiFlowBox_Class)) {
            RZ_LMgr_Box_Detach(only);
            RZ_Object_Delete(flow);
            *boxTree = only;
        } else {
            *boxTree = flowBox;
        }
        return RZ_STAT_SUCCESS;
    }
    // The boxes of child documents may already hang in the half-built flow. They are detached
    // first so that deleting the flow does not delete boxes the children still refer to.
    RZ_HED_CompositeContentHandler_DetachChildBoxTrees(&handler->super);
    RZ_Object_Delete(flow);
    if (status != RZ_STAT_OUT_OF_MEMORY) status = RZ_STAT_XHTML_CANNOT_SHOW;
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->handleError(node, RZ_HED_ContentHandler_GetUrlRequest(contentHandler),
                                                               1, static_cast<RZ_Uint32>(status));
    return status;
}

// Never returns null: text and processing-instruction nodes have fixed handlers, other nodes are
// looked up in the modules, and an unknown element gets the default handler. Callers use the
// result without a test.
const RZ_XHTML_ElementHandler_t* RZ_XHTML_ContentHandler_GetElementHandler(RZ_XHTML_ContentHandler_t* handler,
                                                                          RZ_DOM_Node_t* node) {
    const RZ_Uint8 type = RZ_DOM_Node_getNodeType(node);
    if (type == RZ_DOM_TEXT_NODE) return &RZ_XHTML_TextElementHandler;
    if (type == RZ_DOM_PROCESSING_INSTRUCTION_NODE) return &RZ_XHTML_PiElementHandler;
    const auto* cls = RZ_ClassOf<RZ_XHTML_ContentHandler_Class_t>(handler);
    for (RZ_Uint32 i = 0; i < cls->moduleCount; ++i)
        if (const void* found = RZ_Markup_WBXMLModule_Lookup(cls->modules[i], node))
            return static_cast<const RZ_XHTML_ElementHandler_t*>(found);
    return &RZ_XHTML_ElementHandler;
}

// Gives a new text that the caller deletes, or null. Status may be null when the reason does not
// matter, as with the charset of a link. An attribute that is read but cannot be made into a text
// reports out of memory, so it is not taken for a missing one.
RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetAttributeText(RZ_XHTML_ContentHandler_t* handler,
                                                             RZ_DOM_Node_t* element, RZ_Uint16 attribute,
                                                             RZ_Status_t* status) {
    RZ_String_t value{};
    RZ_Status_t got = RZ_HED_DomHelper_GetAttributeValue(&handler->domHelper, element, attribute, &value);
    RZ_Text_Abstract_t* text = nullptr;
    if (got == RZ_STAT_SUCCESS) {
        auto* characters = reinterpret_cast<RZ_Ucs2*>(value.storage);
        text = OwningText(characters);
        if (!text) got = RZ_STAT_OUT_OF_MEMORY;
    } else {
        RZ_String_deleteStorage(&value);
    }
    if (status) *status = got;
    return text;
}

// On success the caller owns the string and releases it with RZ_Mem_Free. Failures other than out
// of memory are folded into not-found, so callers have just three results to tell apart.
RZ_Status_t RZ_XHTML_ElementHandler_GetAttributeString(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* element,
                                                       RZ_Uint16 attribute, RZ_Ucs2** string) {
    *string = nullptr;
    RZ_String_t value{};
    const RZ_Status_t got = RZ_HED_DomHelper_GetAttributeValue(&handler->domHelper, element, attribute, &value);
    if (got != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&value);
        return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_NOT_FOUND;
    }
    *string = reinterpret_cast<RZ_Ucs2*>(value.storage);
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_GetTextNodeText(RZ_XHTML_ContentHandler_t* handler,
                                                            RZ_DOM_Node_t* textNode) {
    RZ_String_t value{};
    RZ_Uint32 encoding = 0;
    if (RZ_HED_DomHelper_GetText(&handler->domHelper, textNode, 0, &value, &encoding) != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&value);
        return nullptr;
    }
    // The text takes over the storage, so unlike the failure path above it must not be deleted
    // here.
    return OwningText(reinterpret_cast<RZ_Ucs2*>(value.storage));
}

RZ_Status_t RZ_XHTML_ContentHandler_StartRequest(RZ_XHTML_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request,
                                                 RZ_Word owner) {
    const RZ_Ucs2* raw = RZ_HED_UrlRequest_GetRawUrl(request);
    if (!raw) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint32 length = RZ_Url_GetEscapedLengthQuery(raw);
    // The length leaves out the terminator, hence the extra character, and the size is in bytes: a
    // length of 10 allocates 11 characters.
    auto* escaped = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((length + 1) * sizeof(RZ_Ucs2)));
    if (!escaped) return RZ_STAT_OUT_OF_MEMORY;
    if (!RZ_Url_EscapeQuery(raw, escaped)) {
        RZ_Mem_Free(escaped);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Text_Abstract_t* text = OwningText(escaped);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_ContentHandler_t* contentHandler = &handler->super.super;
    // The result is text itself or its replacement, so one delete of resolved after SetUrl covers
    // both cases. Only when it is null is text still there to delete.
    RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(contentHandler, text);
    if (!resolved) {
        RZ_Object_Delete(text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Status_t set = RZ_HED_UrlRequest_SetUrl(request, resolved);
    RZ_Object_Delete(resolved);
    if (set != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    if (!root) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_HED_DocumentRoot_StartRequest(root, &contentHandler->super, request, owner);
}

RZ_Status_t RZ_XHTML_ContentHandler_StartLoad(RZ_XHTML_ContentHandler_t* handler, RZ_Text_Abstract_t* url,
                                              RZ_Uint8 reason, RZ_Word owner) {
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, reason, 0);
    if (!request) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_XHTML_ContentHandler_StartRequest(handler, request, owner);
    // StartRequest does not delete the request on its own early exits, so a failed start is
    // cleaned up here. After a successful start the request is no longer touched.
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
    return status;
}

RZ_CSS_Processor_t* RZ_XHTML_ContentHandler_GetProcessor(RZ_XHTML_ContentHandler_t* handler) {
    // Made on first use, so a page without style sheets need not have one. Owner and dictionary
    // are set before the pointer is handed out, and later calls return the same processor.
    if (!handler->processor) {
        handler->processor = RZ_CSS_Processor_New();
        if (!handler->processor) return nullptr;
        handler->processor->owner = &handler->super.super;
        handler->processor->super.dictionary = &RZ_WBXML_XhtmlDictionary;
    }
    return handler->processor;
}

const RZ_WBXML_Dictionary_t* RZ_XHTML_ContentHandler_GetDictionary(RZ_XHTML_ContentHandler_t*) {
    return &RZ_WBXML_XhtmlDictionary;
}

RZ_Object_t* RZ_XHTML_ContentHandler_LookupFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* form) {
    RZ_Object_t* liaison = nullptr;
    // The map is keyed by the node's address and not by its content, so the address of the pointer
    // variable is passed. An unknown form gives null.
    if (!handler->formLiaisons || RZ_ADT_Map_Get(handler->formLiaisons, &form, &liaison) != RZ_STAT_SUCCESS)
        return nullptr;
    return liaison;
}

RZ_Object_t* RZ_XHTML_ContentHandler_GetFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* node) {
    // The walk starts at the node itself, so a form finds its own liaison. It ends at the nearest
    // enclosing form even if that one has no liaison; for an input inside a paragraph inside a
    // form, the third step makes the lookup.
    for (RZ_DOM_Node_t* at = node; at; at = RZ_DOM_Node_getParentNode(at))
        if (RZ_DOM_Node_getNodeType(at) == RZ_DOM_ELEMENT_NODE && RZ_HED_DomHelper_GetElementToken(at) == rz_xhtml::kForm)
            return RZ_XHTML_ContentHandler_LookupFormLiaison(handler, at);
    return nullptr;
}
