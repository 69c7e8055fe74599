// The WML 1.x content handler: construction and destruction, the deck load,
// suspension and resumption with the variables kept in the document root's
// contexts, requests handled inside the deck, embedded responses (images
// and the WMLScript child) and the placement of a card's images.
#include "rz_wml1x_contenthandler.h"

#include <cstddef>

#include "rz_css_property.h"
#include "rz_hed_context.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_domtree.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_htmlp_parser.h"
#include "rz_htmlp_towbxml.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr_bidi.h"
#include "rz_lmgr_root.h"
#include "rz_lmgr_text.h"
#include "rz_lmgr_visitor.h"
#include "rz_system_timer_ujx.h"
#include "rz_wae.h"
#include "rz_wml1x_defaultstyle.h"
#include "rz_wml1x_display.h"
#include "rz_wml1x_formliaison.h"
#include "rz_wml_decoder.h"
#include "rz_wml_history.h"
#include "rz_wml_interp.h"
#include "rz_wml_nav.h"
#include "rz_wml_task.h"
#include "rz_wml_timer.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_buffer.h"
#include "rzx_datastruct.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_osu_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

// The cast goes from an untyped pointer and checks nothing, so the pointer must be the start of a
// handler object. Where the class is not certain, callers test it with RZ_Object_IsInstanceOf
// first.
RZ_Wml1x_ContentHandler_t* Of(void* node) { return static_cast<RZ_Wml1x_ContentHandler_t*>(node); }
RZ_HED_DocumentNode_t* NodeOf(RZ_Wml1x_ContentHandler_t* ch) { return &ch->super.super.super; }
const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

// Null comes back as long as the topmost node above the handler is not a document root, so each
// caller needs its own answer for a handler outside such a tree.
RZ_HED_DocumentRoot_t* RootOf(RZ_Wml1x_ContentHandler_t* ch) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(NodeOf(ch));
    return RZ_HED_DocumentRoot_IsRoot(top) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(top) : nullptr;
}

// A UCS-2 text that owns the characters; they are freed when it cannot be
// made.
RZ_Text_Abstract_t* OwningText(RZ_Ucs2* characters) {
    // Null passes through, which lets GetUrl hand over the result of RZ_Str_Strdup without
    // checking it first.
    if (!characters) return nullptr;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(characters, RZ_Str_Strlen(characters), RZ_TEXT_TAKE_OWNERSHIP);
    return text;
}

constexpr RZ_Ucs2 kEcom[] = {'E', 'c', 'o', 'm', '_', 0};
constexpr RZ_Uint32 kEcomLength = 5;

// A prefix test that respects case. It stops at the first difference, so a terminated name shorter
// than the prefix is not read past its end: "Eco" fails at index 3, where its 0 meets 'm'.
bool IsEcomName(const RZ_String_t& name) {
    const auto* chars = static_cast<const RZ_Ucs2*>(name.storage);
    if (!chars) return false;
    for (RZ_Uint32 i = 0; i < kEcomLength; ++i)
        if (chars[i] != kEcom[i]) return false;
    return true;
}

// Replaces document-root context `id` by a context of the list without its
// "Ecom_" variables; without a context only empties the old one.
void SaveList(RZ_HED_DocumentRoot_t* root, RZ_Uint8 id, RZ_Wml_VarList_t* list) {
    RZ_HED_Context_t* context = list ? RZ_Wml_VarContext_FromList(nullptr, list) : nullptr;
    if (!context) {
        if (auto* old = static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, id)))
            RZ_HED_Context_Clear(old);
        return;
    }
    // Counted down from the end: removing entry i shifts the entries behind it, and those have
    // been looked at already. Counting up would skip the entry after each removed one.
    for (RZ_Uint32 i = RZ_HED_Context_GetCount(context); i-- > 0;) {
        RZ_HED_Variable_t* variable = RZ_HED_Context_GetVariableAt(context, i);
        if (variable && IsEcomName(variable->name)) RZ_HED_Context_RemoveVariableAt(context, i);
    }
    // The old context is taken out of the root before it is deleted, so the root does not keep a
    // pointer to a dead object, and the id is free for the new context.
    if (auto* old = static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, id))) {
        RZ_HED_DocumentRoot_RemoveContext(root, id);
        RZ_Object_Delete(old);
    }
    RZ_Uint8 at = id;
    // A context that the root does not accept still belongs to this function and would leak
    // without the delete. The old context is gone by then.
    if (RZ_HED_DocumentRoot_SetContext(root, context, &at) != RZ_STAT_SUCCESS) RZ_Object_Delete(context);
}

// The variables of context 1 (reported to the host as a new set) and the
// pending assignments of context 2, each context emptied afterwards.
void RestoreVariables(RZ_Wml1x_ContentHandler_t* ch) {
    // The counterpart of the two SaveList calls in Suspend: what one handler left in the root is
    // picked up by the next one while it is constructed. Without a root the lists stay as they
    // are.
    RZ_HED_DocumentRoot_t* root = RootOf(ch);
    if (!root) return;
    RZ_Wml_Interp_t* interp = &ch->interp;
    if (auto* vars = static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, RZ_HED_CONTEXT_VARIABLES))) {
        RZ_Wml_VarList_FromContext(vars, interp->var_list, interp->mem_segment_general);
        // The report reads the context, so it has to come before the context is cleared.
        RZ_Wml_ReportContextVars(vars);
        RZ_HED_Context_Clear(vars);
    }
    if (auto* pending = static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, RZ_HED_CONTEXT_SECOND))) {
        RZ_Wml_VarList_FromContext(pending, interp->param_list, interp->mem_segment_general);
        RZ_HED_Context_Clear(pending);
    }
}

// The array holds pointers to strings that the handler owns, so the strings go first and the array
// after them. Setting the field to null makes a second call do nothing.
void FreeItemList(RZ_Wml1x_ContentHandler_t* ch) {
    if (!ch->itemList) return;
    const RZ_Uint16 count = RZ_DS_Array_GetCount(ch->itemList);
    for (RZ_Uint16 i = 0; i < count; ++i) RZ_Str_Delete(static_cast<RZ_Ucs2*>(RZ_DS_Array_ElementAt(ch->itemList, i)));
    RZ_DS_Array_Delete(ch->itemList);
    ch->itemList = nullptr;
}

// The flag decides what the two after-error reasons mean. Initialize passes false, so a deck
// loaded after an error is entered as a go; HandleRequest passes true, so the same reason inside
// the loaded deck becomes a restore. Reasons not named here count as a go.
RZ_Uint32 TaskTypeOfReason(RZ_Uint8 reason, bool restoreOnError) {
    if (reason == RZ_HED_REASON_BACK || reason == RZ_HED_REASON_WML_PREV) return RZ_WML_TASK_PREV;
    if (restoreOnError && (reason == RZ_HED_REASON_BACK_AFTER_ERROR || reason == RZ_HED_REASON_FORWARD_AFTER_ERROR))
        return RZ_WML_TASK_RESTORE;
    return RZ_WML_TASK_GO;
}

// The user agent's view of its owner: the handler as a document node, and
// the variable context that a jump inside the deck saves in the handler for
// a later restore (resume, history restore).
RZ_HED_DocumentNode_t* OwnerNode(RZ_Wml_Interp_t* interp) {
    return static_cast<RZ_HED_DocumentNode_t*>(interp->browser_app);
}
// Gives out the address of the field, not its value, so that the user agent can also replace the
// saved context. The class test keeps Of from being used on an owner of another class. What is
// left in the field at the end is deleted by Destruct.
RZ_HED_Context_t** OwnerSavedContext(RZ_Wml_Interp_t* interp) {
    auto* object = static_cast<RZ_Object_t*>(interp->browser_app);
    return object && RZ_Object_IsInstanceOf(object, &RZ_Wml1x_ContentHandler_Class) ? &Of(object)->varContext
                                                                                    : nullptr;
}
// Registered by pointer in Construct, so the table needs static lifetime. It is the same for all
// handlers, and registering it again with each new one changes nothing.
const RZ_Wml_OwnerServices_t kOwnerServices{OwnerNode, OwnerSavedContext};

// ---- Slots ----

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Wml1x_ContentHandler_t* ch = Of(object);
    // The argument list is shared with the base constructor through the pointer, so the request is
    // whatever comes next after the arguments the base has taken. The base call must therefore
    // stay in front.
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    RZ_ASSERT(wae);
    RZ_Wml_SetOwnerServices(&kOwnerServices);
    ch->interp.mem_segment_general = RZ_WML_NO_SEGMENT;
    ch->interp.mem_segment_card = RZ_WML_NO_SEGMENT;
    const RZ_Ucs2* raw = request ? RZ_HED_UrlRequest_GetRawUrl(request) : nullptr;
    RZ_Ucs2* url = raw ? RZ_Str_Strdup(raw) : nullptr;
    // A null request, a request without a raw URL and a failed copy all end here. The interpreter
    // is then neither set up nor registered and no variables are restored, but the remaining
    // fields and the box tree are still filled in below.
    if (!url) {
        status = RZ_STAT_OUT_OF_MEMORY;
    } else {
        status = RZ_Wml_InitForContentHandler(&ch->interp, RZ_Wml1x_GetWmlApi(), ch);
        RZ_Str_Delete(url);
    }
    // From here on this interpreter is the current one, possibly while the handler of the previous
    // deck still exists. That is why Suspend compares before it clears the registration.
    if (status == RZ_STAT_SUCCESS) RZ_Wae_SetWml(wae, &ch->interp);
    ch->formLiaison = RZ_Wml1x_FormLiaison_New(ch);
    ch->titleText = nullptr;
    ch->cardTimer = nullptr;
    ch->optionStates = nullptr;
    ch->itemList = nullptr;
    ch->varContext = nullptr;
    // A load with the user reason starts without the variables of the previous deck; the other
    // reasons take them over from the document root. Restoring comes before the commit, so that
    // the pending assignments saved in the root are among those committed.
    if (status == RZ_STAT_SUCCESS && request && RZ_HED_UrlRequest_GetReason(request) != RZ_HED_REASON_USER) {
        RestoreVariables(ch);
        RZ_Wml_CommitPendingVars(&ch->interp);
    }
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(0);
    if (!flow) return RZ_STAT_FAILURE;
    // Both fields point to the same box. The tree field owns it and Destruct deletes it through
    // that field; currentBox is a plain pointer into the tree.
    ch->super.super.boxTree = reinterpret_cast<RZ_LMgr_Box_t*>(flow);
    ch->currentBox = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(flow);
    return status;
}

RZ_Status_t Suspend(RZ_HED_DocumentNode_t* node);

void Destruct(RZ_Object_t* object) {
    RZ_Wml1x_ContentHandler_t* ch = Of(object);
    // Loads still running never answer a handler that goes: cancelled here,
    // their image load keys go with them.
    RZ_Wml_CancelPendingLoads(&ch->interp);
    if (ch->titleText) RZ_Object_Delete(ch->titleText);
    ch->titleText = nullptr;
    if (ch->urlText) RZ_Object_Delete(ch->urlText);
    ch->urlText = nullptr;
    if (ch->optionStates) RZ_Object_Delete(ch->optionStates);
    ch->optionStates = nullptr;
    if (ch->formLiaison) RZ_Object_Delete(ch->formLiaison);
    ch->formLiaison = nullptr;
    // Saves the variables to the document root one last time. A handler that was suspended before
    // returns at once, so it does not overwrite contexts that another handler may have taken over
    // since.
    Suspend(NodeOf(ch));
    // The children's boxes stay theirs; the tree goes before the deck that
    // its boxes point into.
    RZ_HED_CompositeContentHandler_DetachChildBoxTrees(&ch->super);
    if (RZ_LMgr_Box_t* tree = ch->super.super.boxTree) {
        // A tree that still hangs in a root box is released from it before the delete, because the
        // root box would otherwise be left with a pointer to a deleted child.
        if (tree->parent && RZ_Object_IsInstanceOf(tree->parent, &RZ_LMgr_RootBox_Class))
            RZ_LMgr_RootBox_Reset(reinterpret_cast<RZ_LMgr_RootBox_t*>(tree->parent));
        RZ_Object_Delete(tree);
        ch->super.super.boxTree = nullptr;
    }
    ch->currentBox = nullptr;
    RZ_Wml_Reset(&ch->interp);
    // Deleted after the interpreter's reset, since the interpreter can reach this field through
    // the owner services until then.
    if (ch->varContext) RZ_Object_Delete(ch->varContext);
    ch->varContext = nullptr;
}

// A cancel by the shell leaves the card timer running, any other kind pauses it. The children are
// cancelled in both cases, and the result is success whatever they do.
RZ_Status_t Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType) {
    if (cancelType != RZ_HED_CANCEL_BY_SHELL) RZ_Wml1x_TimerPause(Of(node));
    RZ_HED_CompositeContentHandler_CancelChildren(node, cancelType);
    return RZ_STAT_SUCCESS;
}

// Brings the response into one form, a buffer of binary deck data, and passes it to the
// interpreter. A textual deck is converted first, a binary body is taken over without copying its
// bytes, and a response without a body gives an empty buffer.
RZ_Status_t Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    RZ_Wml_Interp_t* interp = &ch->interp;
    RZ_HED_UrlRequest_t* request = RZ_HED_ContentHandler_GetUrlRequest(&ch->super.super);
    // Set before anything can fail and before the deck is processed. A back request, for example,
    // gives RZ_WML_TASK_PREV; a handler without a request is treated like a user load and gives
    // RZ_WML_TASK_GO. AllLoadsCompleted reads the value again later.
    interp->taskType = TaskTypeOfReason(request ? RZ_HED_UrlRequest_GetReason(request) : RZ_HED_REASON_USER, false);
    if (!response) return RZ_STAT_FAILURE;
    RZ_Buffer* buffer = nullptr;
    const bool text = RZ_HED_UrlResponse_GetContentType(response) == 0x08;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (text) {
        RZ_Uint32 line = 0;
        RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
        // A response without a known character set is read as the loader's
        // default.
        RZ_Uint32 charset = RZ_HED_UrlResponse_GetCharset(response);
        if (charset == 0 || charset == RZ_HED_CHARSET_UNKNOWN) charset = 4;
        const RZ_Status_t converted =
            body ? RZ_HTMLP_ToWbxml(body, charset, &buffer, &line, RZ_WML_PUBLIC_ID_13,
                                    RZ_HTMLP_WML_ELEMENT_COUNT, RZ_HTMLP_WmlElements)
                 : RZ_STAT_FAILURE;
        if (converted != RZ_STAT_SUCCESS) {
            RZ_Buffer_Free(buffer);
            RZ_Logger_Log(3, "WML: the textual deck could not be converted");
            return RZ_STAT_WML_CONVERSION_FAILED;
        }
    } else if (RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response)) {
        buffer = RZ_Buffer_New(0);
        if (buffer) {
            // The deck takes the bytes over; the response keeps an empty record.
            RZ_Mem_Free(buffer->data);
            *buffer = *body;
            // After the copy both records point to the same bytes. Clearing the response's record
            // leaves the new buffer as their one owner; otherwise both would free them.
            body->data = nullptr;
            body->length = 0;
            body->capacity = 0;
        }
    } else {
        buffer = RZ_Buffer_New(0);
    }
    // Catches a failed allocation in either of the branches without conversion. The body is
    // untouched in that case and stays with the response.
    if (!buffer) return RZ_STAT_OUT_OF_MEMORY;
    status = RZ_Wml_ProcessDeckResponse(interp, buffer, text ? 1 : 0, response);
    // The tree is printed whenever a deck exists, even if processing returned an error, and
    // printing has no influence on the returned status.
    if (interp->decoder && interp->decoder->deck) {
        RZ_Wml_Deck_t* deck = interp->decoder->deck;
        if (deck->helper && deck->tree)
            RZ_HED_DomHelper_PrintDomTree(deck->helper, RZ_HED_DomTree_GetRootNode(deck->tree));
    }
    return status;
}

// The output is written in both cases, so after a failure the caller finds null there and no
// leftover value.
RZ_Status_t GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    *boxTree = Of(node)->super.super.boxTree;
    return *boxTree ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// Runs at most once between two resumes, guarded by the flag, which also makes the call from
// Destruct harmless after a normal suspension. The lists go to the document root, where
// RestoreVariables of the next handler looks for them.
RZ_Status_t Suspend(RZ_HED_DocumentNode_t* node) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    if (ch->suspended) return RZ_STAT_SUCCESS;
    ch->suspended = 1;
    RZ_HED_CompositeContentHandler_SuspendChildren(node);
    RZ_Wml_Interp_t* interp = &ch->interp;
    if (RZ_HED_DocumentRoot_t* root = RootOf(ch)) {
        SaveList(root, RZ_HED_CONTEXT_VARIABLES, interp->var_list);
        SaveList(root, RZ_HED_CONTEXT_SECOND, interp->param_list);
    }
    RZ_Wml1x_TimerDestroy(ch);
    RZ_UJXOptionList_Open();
    FreeItemList(ch);
    // A handler of the next deck may already be the current one.
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    // Without the comparison, a late suspension of this handler would unregister the interpreter
    // that a newer handler has just set in its Construct.
    if (wae && wae->wml == interp) RZ_Wae_ClearWml(wae);
    return RZ_STAT_SUCCESS;
}

// The reverse of Suspend, ignored for a handler that is not suspended. The interpreter has to be
// registered as the current one again before the card is entered.
RZ_Status_t Resume(RZ_HED_DocumentNode_t* node) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    if (!ch->suspended) return RZ_STAT_SUCCESS;
    ch->suspended = 0;
    RZ_HED_CompositeContentHandler_ResumeChildren(node);
    if (RZ_Wae_Context_t* wae = RZ_Wae_Get()) RZ_Wae_SetWml(wae, &ch->interp);
    // The card shown when the handler was suspended comes back: its URL (the
    // deck's with the card's id) names it; without a URL the deck's first
    // card would be shown instead.
    RZ_Ucs2* current = nullptr;
    // Out of memory is the one error that ends the resumption. After another failure the
    // navigation still runs with whatever URL there is, null included.
    if (RZ_Wml_History_GetResponseUrl(&ch->interp, &current) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status = RZ_Wml_NavigateInDeck(&ch->interp, RZ_WML_TASK_RESTORE, true, current);
    RZ_Str_Delete(current);
    return status;
}

RZ_Status_t AllLoadsCompleted(RZ_HED_DocumentNode_t* node) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    RZ_HED_CompositeContentHandler_NotifyChildrenLoaded(node);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The card timer waits for the images, whose answers ChildResponse counts down. A count other
    // than zero skips the start, and so does a restored card. The count is then set to zero, so
    // that no remainder carries over to the next card.
    if (ch->interp.pendingImageLoads == 0 && ch->interp.taskType != RZ_WML_TASK_RESTORE)
        status = RZ_Wml_StartCardTimer(&ch->interp);
    ch->interp.pendingImageLoads = 0;
    return status;
}

RZ_Status_t Show(RZ_HED_DocumentNode_t* node) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    RZ_HED_DocumentRoot_t* root = RootOf(ch);
    // While the root is still loading, the start is left to AllLoadsCompleted; starting here as
    // well would let the timer run before the images have arrived.
    if (root && root->loading) return RZ_STAT_SUCCESS;
    return RZ_Wml_StartCardTimer(&ch->interp);
}

// Keeps Background and Foreground from touching the timer of an interpreter that has no API table
// or no timer entry in it.
bool HasTimerTable(RZ_Wml1x_ContentHandler_t* ch) { return ch->interp.wml_api && ch->interp.wml_api->timer; }

// The returned status is that of the children; pausing the timer has no effect on it. Foreground
// does the same in reverse.
RZ_Status_t Background(RZ_HED_ContentHandler_t* handler) {
    const RZ_Status_t status = RZ_HED_CompositeContentHandler_ChildrenLoseFocus(handler);
    RZ_Wml1x_ContentHandler_t* ch = Of(handler);
    if (HasTimerTable(ch)) RZ_Wml1x_TimerPause(ch);
    return status;
}

RZ_Status_t Foreground(RZ_HED_ContentHandler_t* handler) {
    const RZ_Status_t status = RZ_HED_CompositeContentHandler_ChildrenGainFocus(handler);
    RZ_Wml1x_ContentHandler_t* ch = Of(handler);
    if (HasTimerTable(ch)) RZ_Wml1x_TimerResume(ch);
    return status;
}

// The title is built anew on each call, because it depends on the current card and on the
// variables. The text belongs to the handler, and the next call deletes it, so callers must not
// keep the pointer.
RZ_Text_Abstract_t* GetTitle(RZ_HED_ContentHandler_t* handler) {
    RZ_Wml1x_ContentHandler_t* ch = Of(handler);
    if (ch->titleText) RZ_Object_Delete(ch->titleText);
    ch->titleText = nullptr;
    RZ_Ucs2* title = nullptr;
    if (!ch->interp.decoder ||
        RZ_Wml_Decoder_GetCardTitle(ch->interp.decoder, ch->interp.var_list, &title) != RZ_STAT_SUCCESS || !title) {
        // The call may have failed after it had set the pointer, so it is freed here too.
        RZ_Mem_Free(title);
        return nullptr;
    }
    ch->titleText = OwningText(title);
    return ch->titleText;
}

// Unlike GetTitle, this gives up the old text once the new one exists: when memory runs out, the
// caller still gets the last URL. The handler owns the text, and a later call can replace it.
RZ_Text_Abstract_t* GetUrl(RZ_HED_ContentHandler_t* handler) {
    RZ_Wml1x_ContentHandler_t* ch = Of(handler);
    if (!ch->interp.responseUrl) return ch->urlText;
    RZ_Text_Abstract_t* text = OwningText(RZ_Str_Strdup(ch->interp.responseUrl));
    if (text) {
        if (ch->urlText) RZ_Object_Delete(ch->urlText);
        ch->urlText = text;
    }
    return ch->urlText;
}

RZ_Status_t NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}

// Takes a request that leads to a card of the deck already loaded. Failure means that it was not
// taken here and still belongs to the caller; success of a load that is not from the history means
// that the request no longer exists.
RZ_Status_t HandleRequest(RZ_HED_ContentHandler_t* handler, RZ_HED_UrlRequest_t* request) {
    RZ_Wml1x_ContentHandler_t* ch = Of(handler);
    const RZ_Uint8 reason = RZ_HED_UrlRequest_GetReason(request);
    if (reason == RZ_HED_REASON_RELOAD || RZ_HED_UrlRequest_GetMethod(request) == 1) return RZ_STAT_FAILURE;
    // An embedded load (an image of the card) is never a navigation, also
    // when its URL names a card of this deck: taken here, it would enter
    // that card while the current one is still being completed.
    if (reason == RZ_HED_REASON_EMBEDDED) return RZ_STAT_FAILURE;
    // The user agent's own loads (reason 5) reach the document root for the
    // same deck only when a go asks for the deck again (method="post"): a
    // jump to a card of the deck never leaves it. Those are reloads.
    if (reason == RZ_HED_REASON_NAVIGATION) return RZ_STAT_FAILURE;
    // The variables of the activated task are collected before the URLs are compared, so this also
    // happens when the way back leads to another deck.
    if (reason == RZ_HED_REASON_BACK) {
        const RZ_Status_t collected = RZ_Wml_CollectActivatedTaskVars(&ch->interp);
        if (collected != RZ_STAT_SUCCESS) return collected;
    }
    if (RZ_HED_UrlRequest_GetCacheMode(request) == RZ_HED_CACHE_RELOAD) return RZ_STAT_FAILURE;
    RZ_HED_UrlRequest_t* own = RZ_HED_ContentHandler_GetUrlRequest(handler);
    const RZ_Ucs2* url = RZ_HED_UrlRequest_GetRawUrl(request);
    const RZ_Ucs2* ownUrl = own ? RZ_HED_UrlRequest_GetRawUrl(own) : nullptr;
    if (!url || !ownUrl) return RZ_STAT_FAILURE;
    RZ_Ucs2* stripped = nullptr;
    RZ_Ucs2* ownStripped = nullptr;
    bool same = false;
    // Both URLs are compared in stripped form, so two that differ just in the part stripping
    // removes count as the same deck. The full URL is what goes to the navigation, since it names
    // the card.
    if (RZ_Url_GetStrippedUrl(url, &stripped) == RZ_STAT_SUCCESS &&
        RZ_Url_GetStrippedUrl(ownUrl, &ownStripped) == RZ_STAT_SUCCESS && stripped && ownStripped)
        same = RZ_Str_Strcmp(stripped, ownStripped) == 0;
    RZ_Mem_Free(stripped);
    RZ_Mem_Free(ownStripped);
    if (!same) return RZ_STAT_FAILURE;
    const bool historyLoad = RZ_HED_UrlRequest_IsHistoryLoad(request);
    const RZ_Status_t status =
        RZ_Wml_NavigateInDeck(&ch->interp, TaskTypeOfReason(reason, true), historyLoad, url);
    // A request taken here is the handler's to end (history entries keep
    // theirs).
    if (status == RZ_STAT_SUCCESS && !historyLoad) RZ_Object_Delete(request);
    return status;
}

RZ_Bool SupportsFeature(RZ_HED_ContentHandler_t*, RZ_Uint32 status) { return status == RZ_STAT_SUCCESS; }

}  // namespace

// ---- Embedded responses and image placement ----

namespace {

// Sets the attributes of the img element on the image box that takes its
// place.
void SetImageAttributes(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* image) {
    // Stored without sign, so that PlaceImage can compare 16-bit values: an id of -2 is kept as
    // 65534 on both sides.
    RZ_LMgr_Box_SetProperty(image, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_Value_Integer(static_cast<RZ_Uint16>(id)));
    RZ_Ucs2* align = nullptr;
    if (RZ_Wml_GetElementAttribute(&ch->interp, id, RZ_WML_ATTR_ALIGN, &align) == RZ_STAT_SUCCESS && align) {
        static const struct {
            const char* name;
            RZ_Uint16 keyword;
        } kAligns[] = {{"top", RZ_CSS_KW_TOP}, {"middle", RZ_CSS_KW_MIDDLE}, {"bottom", RZ_CSS_KW_BOTTOM}};
        // The attribute value is UCS-2, so each name is converted before the comparison. A value
        // outside the table, such as "left", sets no property and leaves the alignment to the
        // style.
        for (const auto& entry : kAligns) {
            RZ_Ucs2* name = RZ_Str_CvtFromAscii(entry.name);
            const bool match = name && RZ_Str_Strcmp(name, align) == 0;
            RZ_Str_Delete(name);
            if (match) {
                RZ_LMgr_Box_SetProperty(image, RZ_CSS_PROP_VERTICAL_ALIGN, RZ_CSS_Value_Token(entry.keyword));
                break;
            }
        }
    }
    RZ_Mem_Free(align);
    // One attribute fills two opposite sides: vspace sets the top and bottom padding, hspace the
    // left and right.
    const struct {
        RZ_Uint16 attribute;
        RZ_Uint16 first;
        RZ_Uint16 second;
    } kSpaces[] = {{RZ_WML_ATTR_VSPACE, RZ_CSS_PROP_PADDING_TOP, RZ_CSS_PROP_PADDING_BOTTOM},
                   {RZ_WML_ATTR_HSPACE, RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_PROP_PADDING_RIGHT}};
    for (const auto& space : kSpaces) {
        RZ_Ucs2* value = nullptr;
        if (RZ_Wml_GetElementAttribute(&ch->interp, id, space.attribute, &value) == RZ_STAT_SUCCESS && value) {
            bool percent = false;
            // A percent sign ends the number and selects the unit: "10%" is cut to "10" and
            // becomes 10 percent, while plain "10" becomes 10 pixels. Cutting in place is possible
            // because the string is this function's own to free.
            for (RZ_Ucs2* at = value; *at; ++at)
                if (*at == '%') {
                    *at = 0;
                    percent = true;
                    break;
                }
            const RZ_Int32 number = RZ_Str_Atoi(value);
            const RZ_LMgr_PropertyValue_t property =
                percent ? RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, static_cast<float>(number))
                        : RZ_CSS_Value_Px(number);
            RZ_LMgr_Box_SetProperty(image, space.first, property);
            RZ_LMgr_Box_SetProperty(image, space.second, property);
        }
        RZ_Mem_Free(value);
    }
}

// Both callers insert the image first, so its chain of parents is complete when the link style is
// applied. The change is reported last, through the class table, when the box has all its
// properties.
void FinishImage(RZ_Wml1x_ContentHandler_t* ch, RZ_HED_DocumentNode_t* child, RZ_Int16 id, RZ_LMgr_Box_t* image) {
    SetImageAttributes(ch, id, image);
    RZ_Wml1x_DefaultStyle_ImageInLink(image);
    NodeClass(NodeOf(ch))->nodeChanged(NodeOf(ch), child);
}

// Tests for the exact class, not for derived ones. A box of a more special container class that
// carries the same element id is therefore not taken for a placeholder and survives PlaceImage.
bool IsPlaceholderClass(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ContainerBox_Class) ||
           RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ActiveContainerBox_Class);
}

}  // namespace

// Removes the boxes that stand for the img element and puts the image, or its alternative text,
// where the first of them was. The child must be an image handler, which ChildResponse has checked
// before the call.
RZ_Status_t RZ_Wml1x_PlaceImage(RZ_Wml1x_ContentHandler_t* ch, RZ_HED_DocumentNode_t* child, RZ_Int16 id) {
    RZ_LMgr_Box_t* tree = ch->super.super.boxTree;
    if (!tree || !RZ_Object_IsInstanceOf(tree, &RZ_LMgr_Box_Class)) return RZ_STAT_FAILURE;
    // The tree must not change under the visitor, nor be used by others while boxes are deleted.
    // Each return from here on has to leave the section first.
    RZ_Osu_EnterCriticalSection();
    RZ_LMgr_BoxVisitor_t* visitor = RZ_LMgr_BoxVisitor_New(tree);
    if (!visitor) {
        RZ_Osu_LeaveCriticalSection();
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_LMgr_ContainerBox_t* parent = nullptr;
    RZ_Uint16 index = 0;
    bool found = false;
    // A matching box goes once the visitor has stepped past it (and past
    // its children, which go with it).
    RZ_LMgr_Box_t* doomed = nullptr;
    RZ_Bool skip = false;
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(visitor, &skip));) {
        if (doomed) {
            RZ_LMgr_Box_Detach(doomed);
            RZ_Object_Delete(doomed);
            doomed = nullptr;
        }
        // The root of the tree is never a placeholder, even if it has a matching class; deleting
        // it would leave the handler with a dead box tree.
        if (box == tree || !IsPlaceholderClass(box)) continue;
        RZ_Int32 value = -1;
        if (RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &value) !=
                RZ_STAT_SUCCESS ||
            (value & 0xFFFF) != static_cast<RZ_Uint16>(id))
            continue;
        // The first match fixes the place, and it is read while the box is still in its parent.
        // Later matches come behind it in the walk and are just removed, so the index stays valid
        // for the insertion.
        if (!found) {
            found = true;
            parent = box->parent;
            index = parent ? RZ_LMgr_ContainerBox_GetChildIndex(parent, box) : 0;
        }
        doomed = box;
        skip = true;
    }
    // The loop deletes a match on the step after it, so a match in the last step is still waiting
    // here.
    if (doomed) {
        RZ_LMgr_Box_Detach(doomed);
        RZ_Object_Delete(doomed);
    }
    RZ_Object_Delete(visitor);
    if (!found || !parent) {
        RZ_Osu_LeaveCriticalSection();
        return RZ_STAT_FAILURE;
    }
    auto* imageHandler = reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (imageHandler->image) {
        RZ_LMgr_Box_t* image = nullptr;
        if (RZ_HED_DocumentNode_CallGetBoxTree(child, &image) == RZ_STAT_SUCCESS && image) {
            status = RZ_LMgr_ContainerBox_InsertChildAt(parent, image, index);
            if (status == RZ_STAT_SUCCESS) FinishImage(ch, child, id, image);
        }
    } else if (RZ_ImageCH_ContentHandler_GetRequestFlags(imageHandler) == 1) {
        // The section is left before the new load starts, so the document root is not called from
        // inside it.
        RZ_Osu_LeaveCriticalSection();
        return RZ_Wml1x_StartImageLoad(ch, id);
    } else {
        RZ_LMgr_Box_t* image = nullptr;
        RZ_HED_DocumentNode_CallGetBoxTree(child, &image);
        RZ_Ucs2* alt = nullptr;
        if (RZ_Wml_GetElementAttribute(&ch->interp, id, RZ_WML_ATTR_ALT, &alt) == RZ_STAT_SUCCESS && alt) {
            RZ_Text_Abstract_t* text = OwningText(alt);
            // The box takes the text over.
            RZ_LMgr_TextBox_t* altBox = text ? RZ_LMgr_TextBox_New(0, text) : nullptr;
            // The text goes to the box just when the box is made. If that fails, the text still
            // belongs to this function.
            if (text && !altBox) RZ_Object_Delete(text);
            if (!altBox ||
                RZ_LMgr_ContainerBox_InsertChildAt(parent, reinterpret_cast<RZ_LMgr_Box_t*>(altBox), index) !=
                    RZ_STAT_SUCCESS) {
                if (altBox) RZ_Object_Delete(altBox);
                RZ_Osu_LeaveCriticalSection();
                return RZ_STAT_OUT_OF_MEMORY;
            }
        } else {
            RZ_Mem_Free(alt);
        }
        if (image) {
            // Uses the same index as the alternative text, which moves back by one: with index 2
            // the text is first put at 2, then the image takes 2 and the text ends up at 3. The
            // image thus stands before its text.
            status = RZ_LMgr_ContainerBox_InsertChildAt(parent, image, index);
            if (status == RZ_STAT_SUCCESS) FinishImage(ch, child, id, image);
        }
    }
    RZ_Osu_LeaveCriticalSection();
    return status;
}

// Requests the image of the element from the document root. The element id travels along as the
// load's key, by which ChildResponse later finds the placeholder.
RZ_Status_t RZ_Wml1x_StartImageLoad(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id) {
    RZ_HED_DocumentRoot_t* root = RootOf(ch);
    if (!root) return RZ_STAT_UNEXPECTED_ERROR;
    // While the root cancels every load it drops an embedded request and
    // never answers it: the image's key would go with nobody.
    if (root->cancelling) return RZ_STAT_SUCCESS;
    RZ_Ucs2* src = nullptr;
    const RZ_Status_t got = RZ_Wml_GetImgSrc(&ch->interp, id, &src);
    if (got != RZ_STAT_SUCCESS || !src) {
        RZ_Mem_Free(src);
        // An element without a usable source is reported as an unexpected error; out of memory
        // keeps its own code so that callers can tell the two apart.
        return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_UNEXPECTED_ERROR;
    }
    RZ_Text_Abstract_t* url = OwningText(src);
    // The id is kept on the heap because the answer can come long after this call has returned.
    // Once the load has started, the key belongs to it and ChildResponse frees it; it is freed
    // here if the start fails.
    auto* key = static_cast<RZ_Int16*>(RZ_Mem_Malloc(sizeof(RZ_Int16)));
    if (!url || !key) {
        if (url) RZ_Object_Delete(url);
        RZ_Mem_Free(key);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    *key = id;
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(root, NodeOf(ch), url, RZ_HED_REASON_EMBEDDED,
                                                             reinterpret_cast<RZ_Word>(key));
    RZ_Object_Delete(url);
    if (status != RZ_STAT_SUCCESS) RZ_Mem_Free(key);
    return status;
}

namespace {

RZ_Status_t ChildResponse(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t loadStatus,
                          RZ_HED_UrlResponse_t* response, RZ_Word key) {
    RZ_Wml1x_ContentHandler_t* ch = Of(node);
    // Counted down for each answer, whether or not the child is taken below, because
    // AllLoadsCompleted starts the card timer at exactly zero.
    --ch->interp.pendingImageLoads;
    const bool image = RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class);
    const bool script = RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class);
    // A child that is not taken goes at once: the document root leaves a
    // child it was told was taken to its owner. So does the placeholder of a
    // failed script load, whose key is no image's.
    if ((!image && !script) || (image && key == RZ_Wml_ScriptChildKey())) {
        RZ_Object_Delete(child);
        return RZ_STAT_SUCCESS;
    }
    RZ_Status_t status = RZ_HED_CompositeContentHandler_AttachChild(node, child, loadStatus, response, key);
    // A script's key is not an allocated image id, so it must be neither read as one nor freed
    // below.
    if (script) return status;
    auto* loadKey = reinterpret_cast<RZ_Int16*>(key);
    if (status == RZ_STAT_SUCCESS && loadKey) status = RZ_Wml1x_PlaceImage(ch, child, *loadKey);
    // Ends the life of the key that RZ_Wml1x_StartImageLoad allocated, whatever the placement
    // returned. PlaceImage got the id by value, and a load it starts again has a key of its own.
    RZ_Mem_Free(loadKey);
    return status;
}

const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_Wml1x_ContentHandler_IWmlBrowserLib_Class),
                                                RZ_Class(&RZ_Wml1x_ContentHandler_IWmlScriptListener_Class),
                                                RZ_Class(&RZ_Wml1x_ContentHandler_NumberCollector_Class), nullptr};

// The collector is a member inside the handler, so going back by its offset gives the handler.
// This holds just for a collector embedded in this way, never for one that stands alone.
RZ_LMgr_Box_t* CollectorBoxTree(RZ_Markup_NumberCollector_t* collector) {
    auto* ch = reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(reinterpret_cast<RZ_Uint8*>(collector) -
                                                            offsetof(RZ_Wml1x_ContentHandler_t, numberCollector));
    RZ_LMgr_Box_t* tree = nullptr;
    return GetBoxTree(NodeOf(ch), &tree) == RZ_STAT_SUCCESS ? tree : nullptr;
}

}  // namespace

// The offset in this table has to name the same member that CollectorBoxTree subtracts, otherwise
// the two would disagree about where the handler begins.
const RZ_Markup_NumberCollector_Class_t RZ_Wml1x_ContentHandler_NumberCollector_Class = {
    {{{RZ_Class(&RZ_Markup_NumberCollector_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_Wml1x_ContentHandler_t, numberCollector)},
     RZ_Markup_NumberCollector_Interfaces,
     nullptr,
     nullptr},
    CollectorBoxTree,
    RZ_Markup_NumberCollector_BoxIsValid};

// The slots are filled by position, so their order has to follow the class structure. Several
// neighbours have the same signature, such as Suspend and Resume or GetTitle and GetUrl, and
// swapping them would still compile.
const RZ_Wml1x_ContentHandler_Class_t RZ_Wml1x_ContentHandler_Class = {
    {{{{{{RZ_Class(&RZ_HED_CompositeContentHandler_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
        sizeof(RZ_Wml1x_ContentHandler_t),
        Construct,
        Destruct},
       Cancel,
       ChildResponse,
       Initialize,
       RZ_HED_DocumentNode_NodeChanged,
       GetBoxTree,
       RZ_HED_DocumentNode_HandleEvent,
       RZ_HED_DocumentNode_HandleError,
       Suspend,
       Resume,
       AllLoadsCompleted,
       Show},
      Background,
      Foreground,
      GetTitle,
      GetUrl,
      RZ_HED_ContentHandler_ResolveUrl,
      RZ_HED_ContentHandler_CreateHistoryEntry,
      RZ_HED_ContentHandler_CloneHistoryEntry,
      RZ_HED_ContentHandler_CreateHistoryResponse,
      NoBoxTree,
      HandleRequest,
      SupportsFeature}}};

// The result points into the handler and is valid no longer than the handler itself. An object of
// another class gives null.
RZ_Wml_Interp_t* RZ_Wml1x_GetInterpreter(void* handler) {
    return RZ_Object_IsInstanceOf(handler, &RZ_Wml1x_ContentHandler_Class) ? &Of(handler)->interp : nullptr;
}

// The way back from an interpreter to its handler, by the owner pointer. A null interpreter or an
// owner of another class gives null, so callers have to check the result.
RZ_Wml1x_ContentHandler_t* RZ_Wml1x_ContentHandlerOf(RZ_Wml_Interp_t* interp) {
    return interp && RZ_Object_IsInstanceOf(interp->browser_app, &RZ_Wml1x_ContentHandler_Class)
               ? Of(interp->browser_app)
               : nullptr;
}
