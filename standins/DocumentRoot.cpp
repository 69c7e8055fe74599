#include "DocumentRoot.h"

#include <new>

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_adt_vector.h"
#include "rzx_mem_ujx.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (*p < 0x800) {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (*p >> 12));
            out += static_cast<char>(0x80 | ((*p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

void ScriptBegin(void*) { RZ_HED_AppServices_Calls().push_back("16"); }
void ScriptEnd(void*, const RZ_Ucs2* url) { RZ_HED_AppServices_Calls().push_back("17 " + Utf8(url)); }
void MakeCall(RZ_Ucs2* number) {
    RZ_HED_AppServices_Calls().push_back("33 " + Utf8(number));
    RZ_Mem_Free(number);
}
void AddPhoneBookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email) {
    RZ_HED_AppServices_Calls().push_back("34 " + Utf8(number) + " " + Utf8(name) + " " + Utf8(email));
    RZ_Mem_Free(number);
}

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    root->super.parent = nullptr;
    root->loader = RZ_HED_Loader_New();
    root->variableContext = RZ_HED_Context_New();
    root->historyStack = RZ_HED_HistoryStack_New();
    root->requests = new (std::nothrow) std::vector<RZ_HED_PendingRequest_t>();
    root->appServices = &RZ_HED_RecordingAppServices;
    return root->loader && root->variableContext && root->historyStack && root->requests ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(object);
    if (root->child) RZ_Object_Delete(root->child);
    root->child = nullptr;
    if (root->requests) {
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
RZ_Status_t RootGetBoxTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t RootAllLoadsComplete(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

}  // namespace

const RZ_HED_AppServices_t RZ_HED_RecordingAppServices = {ScriptBegin, ScriptEnd, MakeCall, AddPhoneBookEntry};

std::vector<std::string>& RZ_HED_AppServices_Calls() {
    static std::vector<std::string> calls;
    return calls;
}

const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class = {
    {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_DocumentRoot_t),
     Construct,
     Destruct},
    RZ_HED_DocumentNode_Cancel,
    RZ_HED_DocumentNode_AttachChild,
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
    if (root->child && root->child != child) RZ_Object_Delete(root->child);
    root->child = child;
    if (child) {
        child->super.parent = &root->super;
        if (RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, 1))
            RZ_HED_ContentHandler_SetAssociatedHistoryEntry(child, entry);
    }
}

RZ_Status_t RZ_HED_DocumentRoot_SetCurrentEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_UrlRequest_t* request,
                                                RZ_HED_UrlResponse_t* response) {
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryEntry_New(request, response);
    if (!entry) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_HED_HistoryStack_InsertEntry(root->historyStack, entry, RZ_HED_HISTORY_END) != RZ_STAT_SUCCESS) {
        RZ_HED_HistoryEntry_Reserve(entry);
        RZ_HED_HistoryEntry_Release(entry);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    if (root->child) RZ_HED_ContentHandler_SetAssociatedHistoryEntry(root->child, entry);
    return RZ_STAT_SUCCESS;
}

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

bool RZ_HED_DocumentRoot_TakeRequest(RZ_HED_DocumentRoot_t* root, std::size_t index, RZ_HED_PendingRequest_t* out) {
    if (index >= root->requests->size()) return false;
    *out = (*root->requests)[index];
    root->requests->erase(root->requests->begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool RZ_HED_DocumentRoot_IsRoot(RZ_HED_DocumentNode_t* node) {
    return RZ_Object_IsInstanceOf(node, &RZ_HED_DocumentRoot_Class);
}

// The stand-in's requests wait for the test, whoever started them.
RZ_Status_t RZ_HED_DocumentRoot_CancelLoads(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

RZ_HED_HistoryStack_t* RZ_HED_DocumentRoot_GetHistoryStack(RZ_HED_DocumentNode_t* root) {
    return RZ_HED_DocumentRoot_IsRoot(root) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->historyStack : nullptr;
}
