/*
 * Provides a WML deck handler that draws an empty box and logs what its two embedded interfaces
 * are asked to do. Scripts call in through browserLib and scriptListener; the listener's functions
 * step back from that member's address to the deck around it. A script's life starts in
 * RZ_Wml1x_ContentHandler_LoadScript, which asks the document root to load it under
 * RZ_WML1X_SCRIPT_KEY, and ends in Finished, which deletes the deck's child with that key. The log
 * is one list shared by all decks.
 */
#include "Wml1xContentHandler.h"

#include <cstddef>

#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_lmgr_container.h"
#include "rz_text.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_string.h"

namespace {

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    if (text) RZ_Logger_AppendUtf8(out, text);
    return out;
}

void Note(const std::string& call) { wml1x_standin_calls().push_back(call); }

// The offset must belong to the very member passed in, as nothing here checks it: the offset of
// scriptListener taken off a browserLib address gives a wrong deck.
RZ_Wml1x_ContentHandler_t* DeckOf(RZ_Object_t* secondary, std::size_t offset) {
    return reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(reinterpret_cast<char*>(secondary) - offset);
}
RZ_Wml1x_ContentHandler_t* FromLib(RZ_Object_t* lib) {
    return DeckOf(lib, offsetof(RZ_Wml1x_ContentHandler_t, browserLib));
}
RZ_Wml1x_ContentHandler_t* FromListener(RZ_Object_t* listener) {
    return DeckOf(listener, offsetof(RZ_Wml1x_ContentHandler_t, scriptListener));
}

// Null when there is no top node or it is not a document root; Started and Finished then skip
// their progress reports.
RZ_HED_DocumentRoot_t* RootOf(RZ_Wml1x_ContentHandler_t* deck) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(&deck->super.super.super);
    return top && RZ_HED_DocumentRoot_IsRoot(top) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(top) : nullptr;
}

RZ_Status_t EmptyBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    RZ_LMgr_ContainerBox_t* box = RZ_LMgr_ContainerBox_New(0);
    *boxTree = reinterpret_cast<RZ_LMgr_Box_t*>(box);
    return box ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t LibInit(RZ_Object_t*) {
    Note("init");
    return RZ_STAT_SUCCESS;
}
// A variable reads as missing, with a null value and a failure status, even after setVar, which
// keeps nothing.
RZ_Status_t LibGetVar(RZ_Object_t*, const RZ_Ucs2* name, RZ_Ucs2** value) {
    Note("getVar " + Utf8(name));
    *value = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t LibSetVar(RZ_Object_t*, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    Note("setVar " + Utf8(name) + " " + Utf8(value));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LibGo(RZ_Object_t*, const RZ_Ucs2* url, const RZ_Ucs2*, RZ_Object_t*) {
    Note("go " + Utf8(url));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LibPrev(RZ_Object_t*) {
    Note("prev");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LibNewContext(RZ_Object_t*) {
    Note("newContext");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LibRefresh(RZ_Object_t*) {
    Note("refresh");
    return RZ_STAT_SUCCESS;
}

RZ_Status_t Started(RZ_Object_t* listener, RZ_Word) {
    Note("started");
    RZ_HED_DocumentRoot_t* root = RootOf(FromListener(listener));
    if (root && root->appServices && root->appServices->scriptBegin)
        root->appServices->scriptBegin(RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0));
    return RZ_STAT_SUCCESS;
}

// The script's handler goes, then the load progress it started ends.
RZ_Status_t Finished(RZ_Object_t* listener, RZ_Word status, RZ_Word) {
    Note("finished " + std::to_string(status));
    RZ_Wml1x_ContentHandler_t* deck = FromListener(listener);
    RZ_Ucs2* scriptUrl = nullptr;
    if (RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(&deck->super.composite, RZ_WML1X_SCRIPT_KEY)) {
        // The URL is copied because the handler that supplies it is deleted next, while scriptEnd
        // needs it afterwards. A child of another class gives no URL but is deleted all the same.
        if (RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class))
            scriptUrl = RZ_Str_Strdup(
                RZ_WmlScript_ContentHandler_GetUrl(reinterpret_cast<RZ_WmlScript_ContentHandler_t*>(child)));
        RZ_HED_CompositeNode_DeleteChild(&deck->super.composite, RZ_WML1X_SCRIPT_KEY);
    }
    RZ_HED_DocumentRoot_t* root = RootOf(deck);
    if (root && root->appServices && root->appServices->scriptEnd)
        root->appServices->scriptEnd(RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0), scriptUrl);
    RZ_Str_Delete(scriptUrl);
    return RZ_STAT_SUCCESS;
}

const IWmlBrowserLib_Class_t kBrowserLib = {
    {{RZ_Class(&IWmlBrowserLib_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_Wml1x_ContentHandler_t, browserLib)},
    LibInit, LibGetVar, LibSetVar, LibGo, LibPrev, LibNewContext, LibRefresh};
const IWmlScriptListener_Class_t kScriptListener = {
    {{RZ_Class(&IWmlScriptListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_Wml1x_ContentHandler_t, scriptListener)},
    Started, Finished};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kBrowserLib), RZ_Class(&kScriptListener), nullptr};

}  // namespace

// Starts as a copy of the composite handler's class, so whatever is not replaced here behaves as
// it does there. The instance size has to be this struct's, or new decks would lack room for the
// two interface members.
const RZ_HED_CompositeContentHandler_Class_t RZ_Wml1x_ContentHandler_Class = [] {
    RZ_HED_CompositeContentHandler_Class_t cls = RZ_HED_CompositeContentHandler_Class;
    cls.handler.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_CompositeContentHandler_Class);
    cls.handler.node.dynamic.base.interfaceList = kInterfaces;
    cls.handler.node.dynamic.instanceSize = sizeof(RZ_Wml1x_ContentHandler_t);
    cls.handler.createBoxTree = EmptyBoxTree;
    return cls;
}();

RZ_Status_t RZ_Wml1x_ContentHandler_LoadScript(RZ_HED_DocumentNode_t* deck, const std::string& url) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(deck);
    // Checked before anything is allocated, so a deck outside a document fails with nothing to
    // free.
    if (!top || !RZ_HED_DocumentRoot_IsRoot(top)) return RZ_STAT_FAILURE;
    RZ_Ucs2* chars = RZ_Str_CvtFromAscii(url.c_str());
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    // The text takes the characters over (flag 1).
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(chars, RZ_Str_StrlenWide(chars), 1);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    // Finished looks the script up under the same key, so the two must match.
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(reinterpret_cast<RZ_HED_DocumentRoot_t*>(top), deck,
                                                             text, 7, RZ_WML1X_SCRIPT_KEY);
    // This function's hold on the text ends here, whether or not the load started.
    RZ_Object_Delete(text);
    return status;
}

std::vector<std::string>& wml1x_standin_calls() {
    static std::vector<std::string> calls;
    return calls;
}
