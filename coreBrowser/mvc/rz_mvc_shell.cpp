/*
 * Drives a browser view from its document root: loads go down to the root, and the root's
 * notifications come back through the document-listener secondary. A load stores its listener,
 * which hears the result from LoadComplete, or a failure when another load replaces it. A changed
 * document first clears the root box, then posts a message through the dispatcher; the last
 * pending one fetches the box tree and shows it with the title. NewDocument sets the old page
 * aside in prevDocument, and a failed load or view puts it back. setRootBox and updateTitle must
 * come from a subclass before documents can show.
 */
#include "rz_mvc_shell.h"

#include <cstddef>

#include "rz_css_property.h"
#include "rz_lmgr_box.h"
#include "rz_lmgr_visitor.h"
#include "rz_mvc_shell_services.h"
#include "rz_mvc_view.h"
#include "rz_wbxml_dictionary.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

const RZ_MVC_Shell_Class_t* ShellClass(RZ_MVC_Shell_t* shell) {
    return RZ_ClassOf<RZ_MVC_Shell_Class_t>(shell);
}

// Meant for failures: success too would come out as an unexpected error, so the callers test for
// it first.
RZ_Status_t FoldStatus(RZ_Status_t status) {
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

bool IsBlank(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }

// The characters of a text as a new terminated string; null for none.
RZ_Ucs2* CharactersOf(RZ_Text_Abstract_t* text) {
    if (!text) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = 0;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_TERMINATED, &count,
                                                    &mustFree);
    // Without mustFree the buffer is not the caller's to free, so it is duplicated; either way the
    // result is a string to release with RZ_Mem_Free. A failed copy gives null, the same as no
    // text.
    if (chars && !mustFree) {
        RZ_Ucs2* copy = RZ_Str_Strdup(chars);
        return copy;
    }
    return chars;
}

// Escapes what a URL cannot carry as it is (blanks, controls, the unsafe
// ASCII marks) with the query set; escapes already there stay, and
// characters above 0x7F are left to the loader client, which sends them as
// UTF-8 escapes.
RZ_Ucs2* EscapeForQuery(const RZ_Ucs2* begin, const RZ_Ucs2* end) {
    RZ_Uint32 length = 0;
    // Counts first, so that one allocation fits: a unit to escape takes three places, any other
    // takes one. "a b" counts 1 + 3 + 1 = 5 and becomes "a%20b". The test must stay in step with
    // what RZ_Url_EscapeUnit writes, and the terminator goes one place behind the counted length.
    for (const RZ_Ucs2* p = begin; p < end; ++p) length += (*p < 0x80 && RZ_Url_NeedsEscape(*p, false)) ? 3 : 1;
    RZ_Ucs2* out = RZ_Str_New(length);
    if (!out) return nullptr;
    RZ_Ucs2* at = out;
    for (const RZ_Ucs2* p = begin; p < end; ++p) {
        if (*p < 0x80)
            at = RZ_Url_EscapeUnit(*p, false, at);
        else
            *at++ = *p;
    }
    *at = 0;
    return out;
}

// Whether the URL begins with a scheme: a letter, then letters, digits,
// "+", "-" and "."; then ":". A known scheme or "//" after the colon make
// it one; "host:port" (digits after the colon, up to "/", "?", "#" or the
// end) is a host without scheme.
bool HasScheme(const RZ_Ucs2* url) {
    auto isAlpha = [](RZ_Ucs2 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](RZ_Ucs2 c) { return c >= '0' && c <= '9'; };
    if (!isAlpha(url[0])) return false;
    const RZ_Ucs2* p = url + 1;
    while (isAlpha(*p) || isDigit(*p) || *p == '+' || *p == '-' || *p == '.') ++p;
    if (*p != ':') return false;
    const std::size_t length = static_cast<std::size_t>(p - url);
    // Fifteen characters and the terminator fill the array; a longer name skips the lookup and is
    // judged by what follows the colon. Capitals are lowered first, so "HTTP" is looked up as
    // "http".
    if (length < 16) {
        RZ_Ucs2 scheme[16];
        for (std::size_t i = 0; i < length; ++i)
            scheme[i] = (url[i] >= 'A' && url[i] <= 'Z') ? static_cast<RZ_Ucs2>(url[i] + 32) : url[i];
        scheme[length] = 0;
        const int code = RZ_Url_SchemeCode(scheme);
        if (code != RZ_URL_SCHEME_NONE && code != RZ_URL_SCHEME_OTHER) return true;
    }
    const RZ_Ucs2* after = p + 1;
    if (after[0] == '/' && after[1] == '/') return true;
    // "example.com:8080/x" arrives here with "8080" after the colon and "/" behind the digits: a
    // host with its port. "abc:12x" stops at "x" and "abc:x" has no digits, so both count as
    // having a scheme.
    const RZ_Ucs2* q = after;
    while (isDigit(*q)) ++q;
    if (q > after && (*q == 0 || *q == '/' || *q == '?' || *q == '#')) return false;
    return true;
}

}  // namespace

RZ_Uint8 RZ_MVC_Shell_Instances = 0;

namespace {

// A posted redisplay names its shell through a record of its own: a shell
// deleted while its redisplays still wait in the task's queue (closed and
// opened again at once) leaves them without one, and they are only deleted.
// The record is an object that its message owns: a redisplay that reaches
// nobody (the dispatcher is off once the last shell has gone) is deleted
// with its message, and its record leaves the list as it goes.
struct PostedRedisplay {
    RZ_Object_Core_t core;
    RZ_MVC_Shell_t* shell;
    PostedRedisplay* next;
};
PostedRedisplay* g_postedRedisplays = nullptr;

void Unlink(PostedRedisplay* record) {
    // p points at the link that leads to the record, so the head and an inner record are taken out
    // the same way. A record that is not in the list changes nothing, which PostRedisplay needs
    // when it deletes one before linking it.
    for (PostedRedisplay** p = &g_postedRedisplays; *p; p = &(*p)->next)
        if (*p == record) {
            *p = record->next;
            return;
        }
}

void PostedRedisplayDestruct(RZ_Object_t* object) { Unlink(reinterpret_cast<PostedRedisplay*>(object)); }
const RZ_Object_DynamicClass_t kPostedRedisplayClass = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(PostedRedisplay),
    nullptr,
    PostedRedisplayDestruct};

RZ_Status_t HandlePostedRedisplay(RZ_Object_t*, RZ_Msg_Message_t* message) {
    // The receiver of the message is a static object, and the shell is looked up on arrival, since
    // Destruct may have cleared it after the post. With a live shell HandleMessage counts the
    // change and deletes the message; without one that is left to this function.
    auto* record = reinterpret_cast<PostedRedisplay*>(message->data);
    RZ_MVC_Shell_t* shell = record ? record->shell : nullptr;
    // The record goes with the message, wherever that is deleted.
    if (shell) return RZ_MVC_Shell_HandleMessage(&shell->messageListener, message);
    RZ_Object_Delete(message);
    return RZ_STAT_SUCCESS;
}
const RZ_Msg_IMessageListener_Class_t kPostedRedisplayListenerClass = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, HandlePostedRedisplay};
RZ_Object_Core_t g_postedRedisplayListener = {RZ_Class(&kPostedRedisplayListenerClass)};

// 1, or the status of the post (the record and message are then gone).
RZ_Status_t PostRedisplay(RZ_MVC_Shell_t* shell) {
    auto* record = static_cast<PostedRedisplay*>(RZ_Object_New(&kPostedRedisplayClass));
    if (!record) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Msg_Message_t* message =
        RZ_Msg_Message_New(RZ_MVC_SHELL_MSG_DOCUMENT_CHANGED, reinterpret_cast<RZ_Object_t*>(record), 1);
    // No message owns the record yet, so it is deleted by hand here; from then on deleting the
    // message takes the record with it.
    if (!message) {
        RZ_Object_Delete(reinterpret_cast<RZ_Object_t*>(record));
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The record has to name its shell and be in the list before it is posted, so that a Destruct
    // at any later moment finds it.
    record->shell = shell;
    record->next = g_postedRedisplays;
    g_postedRedisplays = record;
    const RZ_Status_t status = RZ_Msg_MessageDispatcher_PostMessage(
        &RZ_Msg_MessageDispatcher, message, reinterpret_cast<RZ_Object_t*>(&g_postedRedisplayListener));
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(message);
    return status;
}

}  // namespace

// ---- The load listener ----

const RZ_MVC_ILoadListener_Class_t RZ_MVC_ILoadListener_Class = {
    {{&RZ_Object_Secondary_Class.core, RZ_Object_Core_QuerySecondary}, 0}, nullptr};

void RZ_MVC_LoadListener_LoadFinished(RZ_Object_t* listener, RZ_Uint8 success) {
    if (!listener) return;
    RZ_ClassOf<RZ_MVC_ILoadListener_Class_t>(listener)->loadFinished(listener, success);
}

// ---- Class records ----

const RZ_WBXML_Dictionary_t* const RZ_MVC_Shell_Dictionaries[] = {
    &RZ_WBXML_XhtmlDictionary, &RZ_WBXML_Wml10Dictionary, &RZ_WBXML_Wml11Dictionary,
    &RZ_WBXML_Wml12Dictionary, &RZ_WBXML_Wml13Dictionary, nullptr};

const RZ_HED_IDocumentListener_Class_t RZ_MVC_Shell_IDocumentListener_Class = {
    {{&RZ_HED_IDocumentListener_Class.secondary.core, RZ_Object_Core_QuerySecondary},
     offsetof(RZ_MVC_Shell_t, documentListener)},
    RZ_MVC_Shell_NewDocument,
    RZ_MVC_Shell_LoadComplete,
    RZ_MVC_Shell_DocumentChanged,
    RZ_MVC_Shell_LoadingStateChanged,
    RZ_MVC_Shell_ErrorReported,
    RZ_MVC_Shell_ShowFragment,
    nullptr,
    nullptr};

const RZ_Msg_IMessageListener_Class_t RZ_MVC_Shell_IMessageListener_Class = {
    {{&RZ_Object_Secondary_Class.core, RZ_Object_Core_QuerySecondary}, offsetof(RZ_MVC_Shell_t, messageListener)},
    RZ_MVC_Shell_HandleMessage};

namespace {
const RZ_MVC_IViewListener_Class_t kViewListenerClass = {
    {{&RZ_MVC_IViewListener_Class.secondary.core, RZ_Object_Core_QuerySecondary}, offsetof(RZ_MVC_Shell_t, viewListener)},
    RZ_MVC_Shell_ViewStatus};

const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_MVC_Shell_IDocumentListener_Class),
                                                RZ_Class(&RZ_MVC_Shell_IMessageListener_Class),
                                                RZ_Class(&kViewListenerClass), nullptr};
}  // namespace

const RZ_Object_SecondaryClass_t* const RZ_MVC_Shell_IViewListener = &kViewListenerClass.secondary;

// The count and the dictionaries are reached through the class record, so a subclass can share or
// replace them. The wrappers for setRootBox and updateTitle call the slot without a null test, so
// an instantiated class has to fill both.
const RZ_MVC_Shell_Class_t RZ_MVC_Shell_Class = {
    {{{&RZ_Object_Dynamic_Class.base.core, RZ_Object_Core_QuerySecondary}, kInterfaces},
     sizeof(RZ_MVC_Shell_t),
     RZ_MVC_Shell_Construct,
     RZ_MVC_Shell_Destruct},
    &RZ_MVC_Shell_Instances,
    RZ_MVC_Shell_Dictionaries,
    RZ_MVC_Shell_InitializeClass,
    RZ_MVC_Shell_TerminateClass,
    nullptr,  // SetRootBox: the platform shell's
    nullptr,  // UpdateTitle: the platform shell's
    RZ_MVC_Shell_DoLoseFocus,
    RZ_MVC_Shell_DoGainFocus,
    RZ_MVC_Shell_DoShowDocument};

RZ_Status_t RZ_MVC_Shell_InitializeClass(const RZ_MVC_Shell_Class_t* shellClass) {
    RZ_Uint32 count = 0;
    while (shellClass->dictionaries[count]) ++count;
    const RZ_Status_t status = RZ_WBXML_Dictionary_initialize(count, shellClass->dictionaries);
    if (status == RZ_STAT_SUCCESS || status == RZ_STAT_OUT_OF_MEMORY) return status;
    return RZ_STAT_UNEXPECTED_ERROR;
}

void RZ_MVC_Shell_TerminateClass(const RZ_MVC_Shell_Class_t*) {}

RZ_MVC_Shell_t* RZ_MVC_Shell_FromSecondary(RZ_Object_t* secondary) {
    return reinterpret_cast<RZ_MVC_Shell_t*>(RZ_Object_GetPrimary(secondary));
}

// ---- Life cycle ----

RZ_Status_t RZ_MVC_Shell_Construct(RZ_Object_t* object, va_list* args) {
    auto* shell = reinterpret_cast<RZ_MVC_Shell_t*>(object);
    const auto* shellClass = ShellClass(shell);
    shell->owner = va_arg(*args, RZ_Word);
    // The count is tested at its old value: the shell that takes it from 0 to 1 runs the class
    // initialiser, while a second live shell finds 1 and skips it. Destruct ends the class again
    // on the way back to 0.
    if ((*shellClass->instanceCount)++ == 0) {
        const RZ_Status_t status = shellClass->initializeClass(shellClass);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    const auto* mimeTable = reinterpret_cast<const RZ_Object_t*>(va_arg(*args, RZ_Word));
    shell->appServices = reinterpret_cast<const RZ_Browser_AppServices_t*>(va_arg(*args, RZ_Word));
    void* appContext = reinterpret_cast<void*>(va_arg(*args, RZ_Word));
    // LoadingStateChanged reads this entry back to hand the application context to the
    // load-progress functions.
    if (const RZ_Status_t status = RZ_Ctx_Set(RZ_CTX_VIEW_WIDGET, 0, appContext); status != RZ_STAT_SUCCESS)
        return status;
    const RZ_HED_AppServices_t* engine = shell->appServices ? shell->appServices->engine : nullptr;
    shell->documentRoot = RZ_HED_DocumentRoot_New(mimeTable, engine, appContext);
    if (!shell->documentRoot) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_DocumentRoot_SetDocumentListener(shell->documentRoot, &shell->documentListener);
    RZ_Msg_MessageDispatcher.enabled = 1;
    return RZ_STAT_SUCCESS;
}

void RZ_MVC_Shell_Destruct(RZ_Object_t* object) {
    auto* shell = reinterpret_cast<RZ_MVC_Shell_t*>(object);
    const auto* shellClass = ShellClass(shell);
    if (*shellClass->instanceCount > 0 && --*shellClass->instanceCount == 0) shellClass->terminateClass(shellClass);
    // Messages may still be queued for this shell, so their records lose it here;
    // HandlePostedRedisplay then just deletes them and does not reach into freed memory.
    for (PostedRedisplay* r = g_postedRedisplays; r; r = r->next)
        if (r->shell == shell) r->shell = nullptr;
    RZ_Msg_MessageDispatcher.enabled = 0;
}

// ---- Operations ----

RZ_Status_t RZ_MVC_Shell_SetView(RZ_MVC_Shell_t* shell, RZ_MVC_View_t* view) {
    if (shell->view) return RZ_STAT_ALREADY_INITIALIZED;
    shell->view = view;
    if (RZ_MVC_View_SetListener(view, &shell->viewListener) != RZ_STAT_SUCCESS) return RZ_STAT_UNEXPECTED_ERROR;
    return RZ_STAT_SUCCESS;
}

namespace {
// Steps 1 and 2 of a load: the earlier load counts as not finished.
void TakeListener(RZ_MVC_Shell_t* shell, RZ_Object_t* loadListener) {
    if (RZ_Object_t* earlier = shell->loadListener) {
        // Cleared before the call, because the listener may delete itself while it handles the
        // result, as the load manager does; the field would then point to a dead object.
        shell->loadListener = nullptr;
        RZ_MVC_LoadListener_LoadFinished(earlier, 0);
    }
    shell->loadListener = loadListener;
}
RZ_Status_t FoldLoad(RZ_Status_t status) {
    return status == RZ_STAT_SUCCESS || status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}
}  // namespace

RZ_Status_t RZ_MVC_Shell_LoadUrl(RZ_MVC_Shell_t* shell, RZ_Text_Abstract_t* url, RZ_Object_t* loadListener) {
    TakeListener(shell, loadListener);
    RZ_Text_Abstract_t* normalized = RZ_MVC_Shell_NormalizeUrl(url);
    // When normalising fails the URL is loaded as it was given. Only the normalised text is
    // deleted afterwards; the caller's own is left alone.
    RZ_Text_Abstract_t* loaded = normalized ? normalized : url;
    const RZ_Status_t status =
        RZ_HED_DocumentRoot_StartLoad(shell->documentRoot, &shell->documentRoot->super, loaded, 1, 0);
    if (normalized) RZ_Object_Delete(normalized);
    return FoldLoad(status);
}

RZ_Status_t RZ_MVC_Shell_LoadRequest(RZ_MVC_Shell_t* shell, RZ_HED_UrlRequest_t* request,
                                     RZ_Object_t* loadListener) {
    TakeListener(shell, loadListener);
    return FoldLoad(RZ_HED_DocumentRoot_StartRequest(shell->documentRoot, &shell->documentRoot->super, request, 0));
}

RZ_Status_t RZ_MVC_Shell_Cancel(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_Cancel(&shell->documentRoot->super, 0);
}

RZ_Status_t RZ_MVC_Shell_HistoryLoad(RZ_MVC_Shell_t* shell, RZ_Int32 direction) {
    return RZ_HED_DocumentRoot_HistoryLoad(shell->documentRoot, direction);
}

RZ_Text_Abstract_t* RZ_MVC_Shell_GetUrl(RZ_MVC_Shell_t* shell) { return RZ_HED_DocumentRoot_GetUrl(shell->documentRoot); }
RZ_Text_Abstract_t* RZ_MVC_Shell_GetTitle(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_GetTitle(shell->documentRoot);
}
RZ_HED_UrlRequest_t* RZ_MVC_Shell_GetUrlRequest(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_GetUrlRequest(shell->documentRoot);
}
RZ_Status_t RZ_MVC_Shell_CollectNumbers(RZ_MVC_Shell_t* shell, RZ_ADT_DynamicVector_t* numbers) {
    return RZ_HED_DocumentRoot_CollectNumbers(&shell->documentRoot->super, numbers);
}
RZ_Status_t RZ_MVC_Shell_ClearCookies(RZ_MVC_Shell_t* shell, RZ_Word clientData) {
    return RZ_HED_DocumentRoot_ClearCookies(shell->documentRoot, clientData);
}

void RZ_MVC_Shell_ReportError(RZ_MVC_Shell_t* shell, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    const RZ_Browser_AppServices_t* services = shell->appServices;
    if (!services) return;
    RZ_HED_DocumentRoot_t* root = shell->documentRoot;
    // Classes other than browser and HTTP produce no note, and neither does a function the
    // application left out. Code 205, silent here, also counts as a success in LoadComplete.
    if (errorClass == RZ_HED_ERROR_BROWSER) {
        if (errorCode == 39 || errorCode == 205) return;
        if (services->errorApi.showErrorNote) services->errorApi.showErrorNote(root, errorCode, 0, nullptr);
    } else if (errorClass == RZ_HED_ERROR_HTTP) {
        // The URL comes from history entry 1 and stays null without a root, a history stack or
        // such an entry; the note is requested all the same.
        const RZ_Ucs2* url = nullptr;
        if (root && root->historyStack)
            if (RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, 1))
                url = RZ_HED_UrlRequest_GetRawUrl(entry->urlRequest);
        if (services->errorApi.showHttpErrorNote)
            services->errorApi.showHttpErrorNote(root, errorCode, url, 0, nullptr);
    }
}

RZ_Status_t RZ_MVC_Shell_RestorePrevDocument(RZ_MVC_Shell_t* shell) {
    if (!shell->prevDocument) return RZ_STAT_SUCCESS;
    RZ_HED_DocumentNode_t* node = shell->prevDocument;
    // The page passes to the root, so the field is emptied first; otherwise the next NewDocument
    // would delete a page that the root is using. With nothing set aside the call succeeds and
    // changes nothing.
    shell->prevDocument = nullptr;
    return RZ_HED_DocumentRoot_SetChildNode(shell->documentRoot, node);
}

RZ_Text_Abstract_t* RZ_MVC_Shell_NormalizeUrl(RZ_Text_Abstract_t* url) {
    RZ_Ucs2* chars = CharactersOf(url);
    if (!chars) return nullptr;
    const RZ_Ucs2* begin = chars;
    const RZ_Ucs2* end = chars + RZ_Str_StrlenWide(chars);
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    RZ_Ucs2* escaped = EscapeForQuery(begin, end);
    RZ_Mem_Free(chars);
    if (!escaped) return nullptr;
    if (!HasScheme(escaped)) {
        static const RZ_Ucs2 kHttp[] = {'h', 't', 't', 'p', ':', '/', '/', 0};
        RZ_Ucs2* withScheme = RZ_Str_Newcat(kHttp, escaped);
        RZ_Mem_Free(escaped);
        if (!withScheme) return nullptr;
        escaped = withScheme;
    }
    RZ_Text_Abstract_t* text =
        RZ_Text_UCS2_New(escaped, RZ_Str_StrlenWide(escaped), RZ_TEXT_TAKE_OWNERSHIP | RZ_TEXT_TERMINATED);
    return text;
}

// ---- Slots ----

RZ_Status_t RZ_MVC_Shell_SetRootBox(RZ_MVC_Shell_t* shell, RZ_LMgr_Box_t* boxTree) {
    // The wrappers go through the object's own class record, so callers in this file, such as
    // DocumentChanged, reach a subclass's version.
    return ShellClass(shell)->setRootBox(shell, boxTree);
}
RZ_Status_t RZ_MVC_Shell_UpdateTitle(RZ_MVC_Shell_t* shell) { return ShellClass(shell)->updateTitle(shell); }
RZ_Status_t RZ_MVC_Shell_LoseFocus(RZ_MVC_Shell_t* shell) { return ShellClass(shell)->loseFocus(shell); }
RZ_Status_t RZ_MVC_Shell_GainFocus(RZ_MVC_Shell_t* shell) { return ShellClass(shell)->gainFocus(shell); }
RZ_Status_t RZ_MVC_Shell_ShowDocument(RZ_MVC_Shell_t* shell) { return ShellClass(shell)->showDocument(shell); }

RZ_Status_t RZ_MVC_Shell_DoLoseFocus(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_LoseFocus(&shell->documentRoot->super);
}
RZ_Status_t RZ_MVC_Shell_DoGainFocus(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_GainFocus(&shell->documentRoot->super);
}

RZ_Status_t RZ_MVC_Shell_DoShowDocument(RZ_MVC_Shell_t* shell) {
    RZ_LMgr_Box_t* tree = nullptr;
    RZ_Status_t status = RZ_HED_DocumentNode_CallGetBoxTree(&shell->documentRoot->super, &tree);
    // The tree belongs to this function until SetRootBox accepts it. If SetRootBox fails, the tree
    // is deleted below; if just the title fails, the view side already has it and a delete here
    // would free it under the view.
    if (status == RZ_STAT_SUCCESS) {
        status = RZ_MVC_Shell_SetRootBox(shell, tree);
        if (status == RZ_STAT_SUCCESS) {
            tree = nullptr;  // the view side's now
            status = RZ_MVC_Shell_UpdateTitle(shell);
            if (status == RZ_STAT_SUCCESS) return status;
        }
    }
    status = FoldStatus(status);
    if (tree) RZ_Object_Delete(tree);
    RZ_MVC_Shell_ReportError(shell, RZ_HED_ERROR_BROWSER, status);
    return status;
}

// ---- The document listener ----

RZ_Status_t RZ_MVC_Shell_NewDocument(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // One page is kept at most: when a second NewDocument comes before a restore, the older page
    // is deleted. The current one is detached, not deleted, so a failed load can bring it back. It
    // stays set aside after a plain LoadComplete, since ViewStatus may still need it.
    if (shell->prevDocument) RZ_Object_Delete(shell->prevDocument);
    shell->prevDocument = RZ_HED_DocumentRoot_DetachChildNode(root);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_Shell_LoadComplete(RZ_Object_t* listener, RZ_HED_DocumentRoot_t*, RZ_Uint16 errorClass,
                                      RZ_Uint32 errorCode) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // There are three outcomes: browser class with success reports 1 and keeps the new page;
    // browser class with 205 also reports 1 but brings the former page back; anything else reports
    // 0 and brings it back. An HTTP-class code therefore counts as a failure whatever its value.
    const bool plain = errorClass == RZ_HED_ERROR_BROWSER && errorCode == RZ_STAT_SUCCESS;
    const RZ_Uint8 success = plain || (errorClass == RZ_HED_ERROR_BROWSER && errorCode == 205) ? 1 : 0;
    if (RZ_Object_t* loadListener = shell->loadListener) {
        // Emptied before the call, so that a load started from inside the listener keeps its own
        // listener in the field.
        shell->loadListener = nullptr;
        RZ_MVC_LoadListener_LoadFinished(loadListener, success);
    }
    if (!plain) RZ_MVC_Shell_RestorePrevDocument(shell);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_Shell_DocumentChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t*) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // The first change of a burst sets a null box tree; later ones find that done already. Three
    // changes in a row post three messages and bring the count to 3.
    if (shell->pendingChanges == 0) {
        const RZ_Status_t status = RZ_MVC_Shell_SetRootBox(shell, nullptr);
        if (status != RZ_STAT_SUCCESS) return FoldStatus(status);
    }
    const RZ_Status_t status = PostRedisplay(shell);
    if (status != RZ_STAT_SUCCESS) return FoldStatus(status);
    // Counted after the post has succeeded: a count without a message would not get back to 0, and
    // the document would stay hidden.
    ++shell->pendingChanges;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_Shell_HandleMessage(RZ_Object_t* listener, RZ_Msg_Message_t* message) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // Counts down by one for each message and shows the document when the last is in: with 3
    // pending, the first two just lower the count to 2 and 1. The test for more than 0 keeps the
    // unsigned count from wrapping round.
    if (message && message->messageId == RZ_MVC_SHELL_MSG_DOCUMENT_CHANGED && shell->pendingChanges > 0) {
        if (--shell->pendingChanges == 0) RZ_MVC_Shell_ShowDocument(shell);
    }
    if (message) RZ_Object_Delete(message);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_Shell_LoadingStateChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t*, RZ_Uint8 loading) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // A copy made for the two functions and freed right after them, so the application must copy
    // it to keep it. It is null when the root has no URL.
    RZ_Ucs2* url = CharactersOf(RZ_MVC_Shell_GetUrl(shell));
    void* appContext = RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0);
    if (const RZ_Browser_AppServices_t* services = shell->appServices) {
        const auto& api = services->loadProgressApi;
        if (loading) {
            if (api.loadStarted) api.loadStarted(appContext, url);
        } else if (api.loadStopped) {
            api.loadStopped(appContext, url);
        }
    }
    RZ_Mem_Free(url);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_Shell_ErrorReported(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode, RZ_HED_ErrorCallback_f callback) {
    RZ_MVC_Shell_ReportError(RZ_MVC_Shell_FromSecondary(listener), errorClass, errorCode);
    return callback ? callback(root, errorClass, errorCode) : RZ_STAT_SUCCESS;
}

namespace {
bool SameText(RZ_Text_Abstract_t* a, RZ_Text_Abstract_t* b) {
    RZ_Ucs2* x = CharactersOf(a);
    RZ_Ucs2* y = CharactersOf(b);
    // A text that is missing or could not be copied matches nothing, not even another missing one.
    const bool same = x && y && RZ_Str_Strcmp(x, y) == 0;
    RZ_Mem_Free(x);
    RZ_Mem_Free(y);
    return same;
}
using ShellNotify_f = RZ_Status_t (*)(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_LMgr_Box_t* box);
}  // namespace

RZ_Status_t RZ_MVC_Shell_ShowFragment(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment) {
    if (!boxTree || !fragment) return RZ_STAT_NOT_FOUND;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_Object_Initialize(&RZ_LMgr_BoxVisitor_Class, &visitor, boxTree) != RZ_STAT_SUCCESS)
        return RZ_STAT_UNEXPECTED_ERROR;
    RZ_LMgr_Box_t* target = nullptr;
    // Walks the boxes until the first whose fragment property equals the text. The loop step
    // fetches one more box before the target is tested, which is why the match is kept in target
    // and not in box.
    for (RZ_LMgr_Box_t* box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr); box && !target;
         box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr)) {
        RZ_LMgr_PropertyValue_t value{};
        if (RZ_LMgr_Box_GetStoredProperty(box, RZ_MVC_SHELL_FRAGMENT_PROPERTY, &value) != RZ_STAT_SUCCESS) continue;
        if ((value.type & RZ_CSS_VALUE_TYPE_MASK) != RZ_CSS_ValueType_Text || !value.value.object) continue;
        if (SameText(static_cast<RZ_Text_Abstract_t*>(value.value.object), fragment)) target = box;
    }
    RZ_Object_Terminate(&visitor);
    if (!target) return RZ_STAT_NOT_FOUND;
    // Taken from the listener's own class, so a subclass that fills notify is told the box that
    // was found. Without it, finding the box counts as success.
    const auto* listenerClass = RZ_ClassOf<RZ_HED_IDocumentListener_Class_t>(listener);
    if (!listenerClass->notify) return RZ_STAT_SUCCESS;
    return reinterpret_cast<ShellNotify_f>(listenerClass->notify)(listener, boxTree, target);
}

RZ_Status_t RZ_MVC_Shell_ViewStatus(RZ_Object_t* listener, RZ_Status_t status) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // The status is reported as a browser-class code, so 39 and 205 show no note, yet the former
    // page is brought back for them too.
    RZ_MVC_Shell_ReportError(shell, RZ_HED_ERROR_BROWSER, status);
    RZ_MVC_Shell_RestorePrevDocument(shell);
    return RZ_STAT_SUCCESS;
}

// ---- The load manager ----

namespace {
const RZ_Object_Class_t* const kLoadMgrInterfaces[] = {RZ_Class(&RZ_Browser_LoadMgr_ILoadListener_Class), nullptr};
}  // namespace

const RZ_MVC_ILoadListener_Class_t RZ_Browser_LoadMgr_ILoadListener_Class = {
    {{&RZ_MVC_ILoadListener_Class.secondary.core, RZ_Object_Core_QuerySecondary},
     offsetof(RZ_Browser_LoadMgr_t, loadListener)},
    RZ_Browser_LoadMgr_LoadFinished};

const RZ_Object_DynamicClass_t RZ_Browser_LoadMgr_Class = {
    {{&RZ_Object_Dynamic_Class.base.core, RZ_Object_Core_QuerySecondary}, kLoadMgrInterfaces},
    sizeof(RZ_Browser_LoadMgr_t),
    RZ_Browser_LoadMgr_Construct,
    nullptr};

RZ_Browser_LoadMgr_t* RZ_Browser_LoadMgr_New(void* target, RZ_Word word) {
    return static_cast<RZ_Browser_LoadMgr_t*>(RZ_Object_New(&RZ_Browser_LoadMgr_Class, target, word));
}

RZ_Status_t RZ_Browser_LoadMgr_Construct(RZ_Object_t* object, va_list* args) {
    auto* manager = reinterpret_cast<RZ_Browser_LoadMgr_t*>(object);
    // Read in the order in which New passes them, target before word; both are stored without a
    // check, so a null target is accepted here.
    manager->target = reinterpret_cast<void*>(va_arg(*args, RZ_Word));
    manager->word = va_arg(*args, RZ_Word);
    return RZ_STAT_SUCCESS;
}
