/*
 * Runs the top node of a document tree, keeping one content handler and a history stack in step
 * and collecting the requests that the handler does not take. A response attached to the root
 * pushes its history entry first and installs the handler second, because SetChild links the
 * handler to an entry it looks up on the stack. Requests from nodes and from history steps are
 * both offered to the handler's handle-request slot and reach the pending list only when it
 * declines. The recording services append text lines to one static list shared by every root,
 * while the fragment listener only searches the box tree.
 */
#include "DocumentRoot.h"

#include <new>

#include "rz_adt_vector.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_lmgr.h"
#include "rz_lmgr_container.h"
#include "rzx_mem_ujx.h"

namespace {

// Stops at the first zero unit, and a null pointer gives an empty string, so callers can pass
// optional texts straight in.
std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (*p < 0x800) {
            // Two bytes: 0x00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        } else {
            // Three bytes: 0x20AC gives 0xE2, 0x82, 0xAC, from its top 4, middle 6 and low 6 bits.
            out += static_cast<char>(0xE0 | (*p >> 12));
            out += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

void ScriptBegin(void*) { RZ_HED_AppServices_Calls().push_back("16"); }
void ScriptEnd(void*, const RZ_Ucs2* url) { RZ_HED_AppServices_Calls().push_back("17 " + Utf8(url)); }
// Takes over the number, so it is copied into the record before it is freed; the caller must not
// use it afterwards.
RZ_Status_t MakeCall(RZ_Ucs2* number) {
    RZ_HED_AppServices_Calls().push_back("33 " + Utf8(number));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}
// Only the number is taken over; name and email stay the caller's. A null name or email is
// recorded as nothing between its separators, so number 5 alone gives "34 5" followed by two
// spaces.
RZ_Status_t AddPhoneBookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email) {
    RZ_HED_AppServices_Calls().push_back("34 " + Utf8(number) + " " + Utf8(name) + " " + Utf8(email));
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}

// Copies the text into a string of its own, so that the result outlives the buffer. Null text, or
// a buffer that could not be had, gives an empty string.
std::u16string Characters(RZ_Text_Abstract_t* text) {
    if (!text) return {};
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                                    &mustFree);
    std::u16string out = chars ? std::u16string(reinterpret_cast<const char16_t*>(chars), count) : std::u16string();
    // The buffer is freed only when the call reports that it must be; otherwise it is not ours to
    // free. The copy above has to come first.
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

// Depth-first search that tests a box before its children and the children in order, so with
// duplicate ids the earliest box in pre-order wins.
RZ_LMgr_Box_t* Find(RZ_LMgr_Box_t* box, const std::u16string& id) {
    RZ_LMgr_PropertyValue_t v{};
    // The type is checked under its mask before the cast, since the value's object may be read as
    // a text only when the value is of the text type.
    if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_ANCHOR_ID, &v) == RZ_STAT_SUCCESS &&
        (v.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Text &&
        Characters(static_cast<RZ_Text_Abstract_t*>(v.value.object)) == id)
        return box;
    // Only container boxes have children to search; for any other box the cast below would be
    // wrong, so the branch ends here.
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        if (RZ_LMgr_Box_t* found = Find(RZ_LMgr_ContainerBox_GetChild(container, i), id)) return found;
    return nullptr;
}

RZ_Status_t FindingShowFragment(RZ_HED_DocumentListener_t*, RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment) {
    return RZ_HED_FindAnchor(boxTree, fragment) ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
}

// An entry that no stack took: through its count, as the stack would.
void Discard(RZ_HED_HistoryEntry_t* entry) {
    // The reserve gives the release a count to take back. SetCurrentEntry reserves in the same way
    // when it puts an entry into the vector by hand.
    RZ_HED_HistoryEntry_Reserve(entry);
    RZ_HED_HistoryEntry_Release(entry);
}

// The base is constructed first, and its failure is returned before any member is made. The
// members are then all created and checked together at the end, so a failed root may hold some of
// them and not others; Destruct therefore tests each pointer.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    root->super.parent = nullptr;
    root->loader = RZ_HED_Loader_New();
    root->variableContext = RZ_HED_Context_New();
    root->historyStack = RZ_HED_HistoryStack_New();
    // The nothrow form yields null when memory runs out, which lets the common check below report
    // it as a status like the other members.
    root->requests = new (std::nothrow) std::vector<RZ_HED_PendingRequest_t>();
    root->appServices = &RZ_HED_RecordingAppServices;
    root->documentListener = &RZ_HED_FindingDocumentListener;
    return root->loader && root->variableContext && root->historyStack && root->requests ? RZ_STAT_SUCCESS
                                                                                          : RZ_STAT_OUT_OF_MEMORY;
}

// The child goes first, while the history, context and loader that it can reach through its parent
// pointer still exist. Each pointer is cleared once its object is gone.
void Destruct(RZ_Object_t* object) {
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    if (root->child) RZ_Object_Delete(root->child);
    root->child = nullptr;
    if (root->requests) {
        // Requests still waiting belong to the root and die with it. Those handed out by
        // TakeRequest have left the list, so they are not deleted twice.
        for (const RZ_HED_PendingRequest_t& pending : *root->requests) RZ_Object_Delete(pending.request);
        delete root->requests;
    }
    root->requests = nullptr;
    if (root->historyStack) {
        // The stand-in's entries go without telling the host (there may be
        // no browser to tell): the stack without its vector ends quietly.
        while (RZ_HED_HistoryStack_GetCount(root->historyStack) > 0)
            RZ_HED_HistoryStack_RemoveEntryAt(root->historyStack, 0);
        RZ_Object_Delete(root->historyStack->vector);
        // Cleared before the stack itself is deleted, so that its destructor does not meet a
        // vector that is already gone.
        root->historyStack->vector = nullptr;
        RZ_Object_Delete(root->historyStack);
    }
    root->historyStack = nullptr;
    if (root->variableContext) RZ_Object_Delete(root->variableContext);
    root->variableContext = nullptr;
    if (root->loader) RZ_Object_Delete(root->loader);
    root->loader = nullptr;
}

RZ_Status_t RootNodeChanged(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }
// The root has no box tree of its own to give. The out parameter is nulled as well, so a caller
// that ignores the status does not read a stale pointer.
RZ_Status_t RootGetBoxTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t RootAllLoadsComplete(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

// A response for the root: the new document. Its history entry (over a
// request for the response's URL, reason 5, and a response with its URL,
// content type and charset) is pushed and the child becomes the root's
// content handler, then it is initialized with the response (the caller's).
RZ_Status_t RootAttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t,
                            RZ_HED_UrlResponse_t* response, RZ_Word) {
    // The child is owned here from the start: each failure before SetChild deletes it, while the
    // response stays the caller's throughout.
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(node);
    RZ_Text_Abstract_t* url = RZ_HED_UrlResponse_GetUrl(response);
    // Each object is made only if the one before it succeeded, so testing the entry alone covers
    // all three, and the cleanup deletes just those that exist.
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, RZ_HED_REASON_NAVIGATION, 0);
    RZ_HED_UrlResponse_t* kept = request ? RZ_HED_UrlResponse_New(url) : nullptr;
    RZ_HED_HistoryEntry_t* entry = kept ? RZ_HED_HistoryEntry_New(request, kept) : nullptr;
    if (!entry) {
        if (kept) RZ_Object_Delete(kept);
        if (request) RZ_Object_Delete(request);
        RZ_Object_Delete(child);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_UrlResponse_SetContentType(kept, RZ_HED_UrlResponse_GetContentType(response));
    RZ_HED_UrlResponse_SetCharset(kept, RZ_HED_UrlResponse_GetCharset(response));
    if (RZ_HED_HistoryStack_PushEntry(root->historyStack, entry) != RZ_STAT_SUCCESS) {
        // The entry now holds the request and the kept response, so it is given up as a whole and
        // neither is deleted separately.
        Discard(entry);
        RZ_Object_Delete(child);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Runs after the push, so the new entry is on the stack when SetChild looks one up, and before
    // initialize, so the child already has its parent and entry there. If initialize fails, its
    // status is returned but the child stays installed.
    RZ_HED_DocumentRoot_SetChild(root, reinterpret_cast<RZ_HED_ContentHandler_t*>(child));
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(child)->initialize(child, response);
}

}  // namespace

const RZ_HED_AppServices_t RZ_HED_RecordingAppServices = {ScriptBegin, ScriptEnd, MakeCall, AddPhoneBookEntry};

RZ_HED_DocumentListener_t RZ_HED_FindingDocumentListener = {FindingShowFragment};

// The null check matters for the fragment too: Characters would turn a null one into an empty
// string, and the search would go ahead with that.
RZ_LMgr_Box_t* RZ_HED_FindAnchor(RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment) {
    return boxTree && fragment ? Find(boxTree, Characters(fragment)) : nullptr;
}

// The list is built on the first call, so it can be used whatever the order of static
// initialization. It keeps growing until someone clears it.
std::vector<std::string>& RZ_HED_AppServices_Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The entries are matched by position, so their order must follow the class struct. The root
// supplies its own attach-child, node-changed, get-box-tree and all-loads-complete; the other
// slots use the base node's functions.
const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class = {
    {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_DocumentRoot_t),
     Construct,
     Destruct},
    RZ_HED_DocumentNode_Cancel,
    RootAttachChild,
    RZ_HED_DocumentNode_Initialize,
    RootNodeChanged,
    RootGetBoxTree,
    RZ_HED_DocumentNode_HandleEvent,
    RZ_HED_DocumentNode_HandleError,
    RZ_HED_DocumentNode_Suspend,
    RZ_HED_DocumentNode_Resume,
    RootAllLoadsComplete,
    RZ_HED_DocumentNode_ProcessingComplete};

RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New() {
    return static_cast<RZ_HED_DocumentRoot_t*>(RZ_Object_New(&RZ_HED_DocumentRoot_Class, nullptr));
}

void RZ_HED_DocumentRoot_SetChild(RZ_HED_DocumentRoot_t* root, RZ_HED_ContentHandler_t* child) {
    // Setting the same child again must not delete it, hence the comparison. A null child simply
    // drops the present one.
    if (root->child && root->child != child) RZ_Object_Delete(root->child);
    root->child = child;
    if (child) {
        child->super.parent = &root->super;
        // The link is made only if the stack yields an entry, so a child set on an empty history
        // stays without one until SetCurrentEntry supplies it.
        if (RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, 1))
            RZ_HED_ContentHandler_SetAssociatedHistoryEntry(child, entry);
    }
}

RZ_Status_t RZ_HED_DocumentRoot_SetCurrentEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_UrlRequest_t* request,
                                                RZ_HED_UrlResponse_t* response) {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryEntry_New(request, response);
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_HistoryStack_t* stack = root->historyStack;
    // Saved before the removal below, which can change the stack's own index.
    const RZ_Int8 at = stack->currentIndex;
    if (at == RZ_HED_HISTORY_NONE || !RZ_HED_HistoryStack_GetEntryAt(stack, at)) {
        if (RZ_HED_HistoryStack_InsertEntry(stack, entry, RZ_HED_HISTORY_END) != RZ_STAT_SUCCESS) {
            Discard(entry);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    } else {
        // In place: the entry before leaves the stack (the handler may still
        // hold it), the new one takes its index.
        RZ_HED_HistoryStack_RemoveEntryAt(stack, at);
        if (!RZ_ADT_DynamicVector_InsertAt(stack->vector, &entry, static_cast<RZ_ADT_Vector_Metric_t>(at))) {
            // The old entry is already out, so the index falls back to the last one left: with
            // three entries before, two remain and it becomes 1.
            stack->currentIndex = static_cast<RZ_Int8>(RZ_HED_HistoryStack_GetCount(stack)) - 1;
            Discard(entry);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        // The insertion went straight to the vector, past InsertEntry, so the stack's reservation
        // and its current index have to be set by hand.
        RZ_HED_HistoryEntry_Reserve(entry);
        stack->currentIndex = at;
    }
    // Moves the handler on to the new entry; otherwise it would stay linked to the one just
    // removed.
    if (root->child) RZ_HED_ContentHandler_SetAssociatedHistoryEntry(root->child, entry);
    return RZ_STAT_SUCCESS;
}

// When the handler takes the request nothing is stored. Otherwise the list owns it until
// TakeRequest, and the node pointer is kept without ownership.
RZ_Status_t RZ_HED_DocumentRoot_StartRequest(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* node,
                                             RZ_HED_UrlRequest_t* request, RZ_Word owner) {
    RZ_ASSERT(root && node && request);
    if (root->child &&
        RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(root->child)->handleRequest(root->child, request) == RZ_STAT_SUCCESS)
        return RZ_STAT_SUCCESS;
    root->requests->push_back({node, request, owner});
    return RZ_STAT_SUCCESS;
}

void* RZ_HED_DocumentRoot_GetContext(RZ_HED_DocumentRoot_t* root, RZ_Uint32 id) {
    return id == 1 ? root->variableContext : nullptr;
}

RZ_Status_t RZ_HED_DocumentRoot_BeginProcessing(RZ_HED_DocumentRoot_t* root) {
    ++root->processingDepth;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_EndProcessing(RZ_HED_DocumentRoot_t* root) {
    RZ_ASSERT(root->processingDepth > 0);
    // With nested steps the depth runs 1, 2, 1, 0 and contentShown rises once, at the last. The
    // test for zero keeps the unsigned depth from wrapping on an unmatched call.
    if (root->processingDepth > 0 && --root->processingDepth == 0) ++root->contentShown;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_DocumentRoot_Step(RZ_HED_DocumentRoot_t* root, RZ_Int32 direction) {
    // Only the sign counts: any negative value goes back, and zero goes forward like a positive
    // one.
    const RZ_Int32 towards = direction < 0 ? RZ_HED_HISTORY_BACK : RZ_HED_HISTORY_FORWARD;
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, towards);
    if (!entry || !entry->urlRequest) return RZ_STAT_NOT_FOUND;
    // Moved only after the entry and its request are known to exist, so a step past either end
    // leaves the stack alone. It precedes the offer, so the handler finds the new entry current.
    RZ_HED_HistoryStack_SetCurrent(root->historyStack, towards);
    RZ_HED_UrlRequest_SetReason(entry->urlRequest, direction < 0 ? RZ_HED_REASON_BACK : RZ_HED_REASON_FORWARD);
    if (root->child &&
        RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(root->child)->handleRequest(root->child, entry->urlRequest) ==
            RZ_STAT_SUCCESS)
        return RZ_STAT_SUCCESS;
    // The history entry keeps its own request, and the pending list deletes what it holds, so the
    // list needs a separate object with the same URL, method and reason.
    RZ_HED_UrlRequest_t* load =
        RZ_HED_UrlRequest_New(RZ_HED_UrlRequest_GetUrl(entry->urlRequest), RZ_HED_UrlRequest_GetMethod(entry->urlRequest),
                              nullptr, nullptr, RZ_HED_UrlRequest_GetReason(entry->urlRequest), 0);
    if (!load) return RZ_STAT_OUT_OF_MEMORY;
    root->requests->push_back({&root->super, load, 0});
    return RZ_STAT_SUCCESS;
}

bool RZ_HED_DocumentRoot_TakeRequest(RZ_HED_DocumentRoot_t* root, std::size_t index, RZ_HED_PendingRequest_t* out) {
    if (index >= root->requests->size()) return false;
    *out = (*root->requests)[index];
    // Erasing does not delete the request, which now belongs to the caller. Later ones move down
    // by one, so taking index 0 repeatedly yields them in start order. On a bad index the out
    // parameter is untouched.
    root->requests->erase(root->requests->begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool RZ_HED_DocumentRoot_IsRoot(RZ_HED_DocumentNode_t* node) {
    return RZ_Object_IsInstanceOf(node, &RZ_HED_DocumentRoot_Class);
}

// The stand-in's requests wait for the test, whoever started them.
RZ_Status_t RZ_HED_DocumentRoot_CancelLoads(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

RZ_HED_HistoryStack_t* RZ_HED_DocumentRoot_GetHistoryStack(RZ_HED_DocumentNode_t* root) {
    // The class is checked before the cast, so any other node gives null instead of being read as
    // a root.
    return RZ_HED_DocumentRoot_IsRoot(root) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->historyStack : nullptr;
}
