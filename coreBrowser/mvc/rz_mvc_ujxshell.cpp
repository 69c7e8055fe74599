/*
 * Links the engine's shell to the phone: box trees, titles and fragment targets become commands to
 * the browser panel, while close, light and cookie reports become events to the browser
 * application. Construction runs the base shell first and then hands two parts of the application
 * services table to the WAE context; the error API goes in by a separate call. The panel receives
 * addresses of fields inside the shell, so the shell must stay alive while such a command is
 * waiting. The focus slots share one file-wide text-wrap value.
 */
#include "rz_mvc_ujxshell.h"

#include <cstddef>

#include "rz_wml1x_contenthandler.h"
#include "rz_wml_timer.h"
#include "cm_commgr.h"
#include "panel_app.h"
#include "rz_mvc_shell_services.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_settings_ujx.h"
#include "rzx_string.h"

// The WAE user agent's tables (its context is browser context component 8).
#include "rz_wae.h"

namespace {

// The text-wrap setting at the last LoseFocus.
RZ_Bool g_textWrap = 0;

// Works because the base shell is the first member, and only for shells made from
// RZ_MVC_UJXShell_Class.
RZ_MVC_UJXShell_t* UJXShellOf(RZ_MVC_Shell_t* shell) { return reinterpret_cast<RZ_MVC_UJXShell_t*>(shell); }

constexpr RZ_Uint16 kShutdownMessage = 412;
constexpr RZ_Uint32 kShutdownKey = 1;

}  // namespace

// ---- The load manager's report ----

void RZ_Browser_LoadMgr_LoadFinished(RZ_Object_t* listener, RZ_Uint8 success) {
    // The listener is a secondary part of the manager, so the whole object has to be found before
    // its fields can be read.
    auto* manager = reinterpret_cast<RZ_Browser_LoadMgr_t*>(RZ_Object_GetPrimary(listener));
    if (manager->target)
        ooc_send(manager->target, RZ_BROWSER_LOAD_FINISHED_EVENT, success, static_cast<OocWord>(manager->word), 0);
    // Deletion comes last because target and word are read from the manager above. The listener
    // passed in goes with it, so the caller must use neither afterwards.
    RZ_Object_Delete(manager);
}

// ---- Class records ----

namespace {
using Notify_f = RZ_Status_t (*)(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32);
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_MVC_UJXShell_IDocumentListener_Class), nullptr};
}  // namespace

// Slots are filled by position. The offset is taken from the base struct, which fits here because
// the base lies at the start of the phone's shell.
const RZ_HED_IDocumentListener_Class_t RZ_MVC_UJXShell_IDocumentListener_Class = {
    {{&RZ_MVC_Shell_IDocumentListener_Class.secondary.core, RZ_Object_Core_QuerySecondary},
     offsetof(RZ_MVC_Shell_t, documentListener)},
    RZ_MVC_Shell_NewDocument,
    RZ_MVC_UJXShell_LoadComplete,
    RZ_MVC_Shell_DocumentChanged,
    RZ_MVC_UJXShell_LoadingStateChanged,
    RZ_MVC_Shell_ErrorReported,
    RZ_MVC_Shell_ShowFragment,
    // The shell's ShowFragment calls it back with (box tree, box).
    reinterpret_cast<Notify_f>(RZ_MVC_UJXShell_Notify),
    RZ_MVC_UJXShell_CookiesCleared};

// The base record comes first, so this class can be used wherever a shell class is expected;
// installApis is added behind it. Instances, dictionaries and class set-up are shared with the
// base class.
const RZ_MVC_UJXShell_Class_t RZ_MVC_UJXShell_Class = {
    {{{{&RZ_MVC_Shell_Class.dynamic.base.core, RZ_Object_Core_QuerySecondary}, kInterfaces},
      sizeof(RZ_MVC_UJXShell_t),
      RZ_MVC_UJXShell_Construct,
      RZ_MVC_UJXShell_Destruct},
     &RZ_MVC_Shell_Instances,
     RZ_MVC_Shell_Dictionaries,
     RZ_MVC_Shell_InitializeClass,
     RZ_MVC_Shell_TerminateClass,
     RZ_MVC_UJXShell_SetRootBox,
     RZ_MVC_UJXShell_UpdateTitle,
     RZ_MVC_UJXShell_LoseFocus,
     RZ_MVC_UJXShell_GainFocus,
     RZ_MVC_Shell_DoShowDocument},
    RZ_MVC_UJXShell_InstallApis};

// ---- Life cycle ----

RZ_MVC_UJXShell_t* RZ_MVC_UJXShell_New(RZ_Word owner, const RZ_Object_t* mimeTable,
                                       const RZ_Browser_AppServices_t* appServices, void* appContext) {
    return static_cast<RZ_MVC_UJXShell_t*>(
        RZ_Object_New(&RZ_MVC_UJXShell_Class, owner, mimeTable, appServices, appContext));
}

RZ_Status_t RZ_MVC_UJXShell_Construct(RZ_Object_t* object, va_list* args) {
    // The base must succeed first: it consumes the arguments, and installApis reads the services
    // pointer from the base part.
    RZ_Status_t status = RZ_MVC_Shell_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* shell = reinterpret_cast<RZ_MVC_UJXShell_t*>(object);
    // Called through the class record so that a derived class can replace it. Its status is the
    // constructor's result, so a missing WAE context or services table makes construction fail.
    return RZ_ClassOf<RZ_MVC_UJXShell_Class_t>(shell)->installApis(shell);
}

void RZ_MVC_UJXShell_Destruct(RZ_Object_t* object) {
    auto* shell = reinterpret_cast<RZ_MVC_UJXShell_t*>(object);
    // Both documents go while the shell is still whole, and each pointer is cleared so that the
    // base destructor finds null instead of a deleted object.
    if (shell->super.prevDocument) RZ_Object_Delete(shell->super.prevDocument);
    shell->super.prevDocument = nullptr;
    if (shell->super.documentRoot) RZ_Object_Delete(shell->super.documentRoot);
    shell->super.documentRoot = nullptr;
    // titleValue.text points to this same string, so the record is not usable from here on.
    RZ_Mem_Free(shell->title);
    shell->title = nullptr;
    RZ_MVC_Shell_Destruct(object);
}

RZ_Status_t RZ_MVC_UJXShell_InstallApis(RZ_MVC_UJXShell_t* shell) {
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    if (!wae) return RZ_STAT_FAILURE;
    const RZ_Browser_AppServices_t* services = shell->super.appServices;
    if (!services) return RZ_STAT_FAILURE;
    // The load-progress table is installed only after the event-log table was accepted; the first
    // failing status is returned.
    RZ_Status_t status = RZ_Wae_SetEvLogApi(wae, &services->eventLogApi);
    if (status == RZ_STAT_SUCCESS) status = RZ_Wae_SetLoadProgApi(wae, &services->loadProgressApi);
    return status;
}

// ---- Slots ----

RZ_Status_t RZ_MVC_UJXShell_SetRootBox(RZ_MVC_Shell_t* shell, RZ_LMgr_Box_t* boxTree) {
    RZ_MVC_UJXShell_t* self = UJXShellOf(shell);
    // The field is set before the command is sent because the panel gets the field's address, not
    // the tree. A command handled late therefore finds the newest tree.
    self->rootBox = boxTree;
    RZ_Browser_SendPanelCommand(RZ_BROWSER_PANEL_SET_ROOT_BOX, reinterpret_cast<std::uintptr_t>(&self->rootBox));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXShell_UpdateTitle(RZ_MVC_Shell_t* shell) {
    RZ_MVC_UJXShell_t* self = UJXShellOf(shell);
    RZ_Ucs2* title = nullptr;
    if (RZ_Text_Abstract_t* text = RZ_HED_DocumentRoot_GetTitle(shell->documentRoot)) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = 0;
        RZ_Ucs2* chars =
            RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
        // A buffer that needs no freeing still belongs to the text and is duplicated; one that
        // needs freeing is taken over. Either way the shell owns the result and may free it later.
        title = chars && !mustFree ? RZ_Str_Strdup(chars) : chars;
    }
    // Reached without a title, without characters or after a failed copy. The empty string
    // replaces the previous page's title on the panel.
    if (!title) {
        static const RZ_Ucs2 kEmpty[] = {0};
        title = RZ_Str_Strdup(kEmpty);
    }
    // The old string is released only once its successor exists. A label command still waiting
    // reads the record, so it shows the new title.
    RZ_Mem_Free(self->title);
    self->title = title;
    self->titleValue = {RZ_MVC_UJXSHELL_LABEL_KIND_STRING, RZ_MVC_UJXSHELL_LABEL_FORMAT, title};
    RZ_Browser_SendPanelCommand(RZ_BROWSER_PANEL_SET_LABEL, RZ_BROWSER_PANEL_TITLE_LABEL,
                                reinterpret_cast<std::uintptr_t>(&self->titleValue));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXShell_LoseFocus(RZ_MVC_Shell_t* shell) {
    g_textWrap = RZ_Settings_GetTextWrap();
    return RZ_MVC_Shell_DoLoseFocus(shell);
}

RZ_Status_t RZ_MVC_UJXShell_GainFocus(RZ_MVC_Shell_t* shell) {
    RZ_MVC_UJXShell_t* self = UJXShellOf(shell);
    // A wrap setting changed while the focus was away needs the tree shown again: 0 saved at
    // LoseFocus and 1 now sends the command, equal values send nothing. The saved value starts at
    // 0 and is shared by all shells.
    if (RZ_Settings_GetTextWrap() != g_textWrap)
        RZ_Browser_SendPanelCommand(RZ_BROWSER_PANEL_SET_ROOT_BOX, reinterpret_cast<std::uintptr_t>(&self->rootBox));
    return RZ_MVC_Shell_DoGainFocus(shell);
}

// ---- The document listener ----

RZ_Status_t RZ_MVC_UJXShell_LoadComplete(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                         RZ_Uint32 errorCode) {
    RZ_MVC_Shell_t* shell = RZ_MVC_Shell_FromSecondary(listener);
    // Decided before the base operation runs, so it reflects the state at the time of the report.
    // With no previous document, only class RZ_HED_ERROR_BROWSER with RZ_STAT_SUCCESS keeps the
    // browser open; another class closes it even with a success code.
    const bool close =
        !shell->prevDocument && !(errorClass == RZ_HED_ERROR_BROWSER && errorCode == RZ_STAT_SUCCESS);
    RZ_MVC_Shell_LoadComplete(listener, root, errorClass, errorCode);
    if (!close) return RZ_STAT_SUCCESS;
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_APPLICATION, RZ_BROWSER_APP_CLOSE);
    // Tells the caller that closing was requested; the base operation's own status is not passed
    // on.
    return RZ_STAT_BROWSER_CLOSED;
}

RZ_Status_t RZ_MVC_UJXShell_LoadingStateChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root,
                                                RZ_Uint8 loading) {
    if (!loading) RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_APPLICATION, RZ_BROWSER_APP_LIGHT);
    RZ_MVC_Shell_LoadingStateChanged(listener, root, loading);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXShell_Notify(RZ_Object_t*, RZ_LMgr_Box_t*, RZ_LMgr_Box_t* box) {
    RZ_Browser_SendPanelCommand(RZ_BROWSER_PANEL_SHOW_BOX, reinterpret_cast<std::uintptr_t>(box));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_MVC_UJXShell_CookiesCleared(RZ_Object_t*, RZ_Word clientValue) {
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_APPLICATION, RZ_BROWSER_APP_COOKIES_CLEARED, clientValue);
    return RZ_STAT_SUCCESS;
}

// ---- The WAE user agent ----

RZ_Status_t RZ_MVC_UJXShell_InstallErrorApi(void*, const RZ_Browser_AppServices_t* appServices) {
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    // Needs no shell, only the table, so it can run before a shell exists.
    if (!wae || !appServices) return RZ_STAT_FAILURE;
    return RZ_Wae_SetErrorApi(wae, &appServices->errorApi);
}

RZ_Status_t RZ_MVC_UJXShell_ActivateElement(RZ_MVC_Shell_t* shell, RZ_Int32 elementNumber) {
    RZ_HED_DocumentNode_t* child = shell->documentRoot ? shell->documentRoot->childNode : nullptr;
    RZ_Wml_Interp_t* interp = RZ_Wml1x_GetInterpreter(child);
    // A page without a WML interpreter is no error: the request is simply dropped.
    if (!interp) return RZ_STAT_SUCCESS;
    // The interpreter takes a 16-bit number, so elementNumber must lie within -32768 to 32767.
    return RZ_Wml_ActivateElement(interp, static_cast<RZ_Int16>(elementNumber), nullptr);
}

void RZ_MVC_UJXShell_PostShutdown() {
    RZ_Uint16 self = 0;
    RZ_Uint16 receiver = 0;
    RZ_Msg_GetThisAddress(&self);
    if (RZ_Msg_GetAddress(kShutdownKey, &receiver) != RZ_STAT_SUCCESS) return;
    RZ_Msg_t* msg = RZ_Msg_New(0, self, receiver, kShutdownMessage);
    if (!msg) return;
    // A message that was sent is no longer ours; only a failed send leaves it here to be deleted.
    if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
}

RZ_SecInfo* RZ_MVC_UJXShell_GetSecurityInfo(RZ_MVC_Shell_t* shell) {
    return RZ_HED_DocumentRoot_GetSecurityInfo(shell->documentRoot);
}
