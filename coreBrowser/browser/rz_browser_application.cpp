#include "rz_browser_application.h"

#include <cstring>

#include "WaeContext.h"
#include "WmlScriptCalls.h"
#include "cm_commgr.h"
#include "rz_browser_wtaif.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"

namespace {

RZ_Browser_Application g_app;
bool g_focused = false;

RZ_Browser_Application* A(void* o) { return static_cast<RZ_Browser_Application*>(o); }

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kNoEvents, nullptr};

// An event to a registered object of this task by its number; 0 when it is
// not there.
OocWord ToObject(std::uint16_t number, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    void* o = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number));
    if (!o) return 0;
    const OocWord r = ooc_send(o, event, a1, a2, a3);
    ooc_send0(o, CL_RELEASE);
    return r;
}

void PanelCommand(RZ_Browser_Application* app, std::uint16_t command, OocWord a = 0, OocWord b = 0) {
    ooc_send(&app->panel, PANELAPP_COMMAND, command, a, b);
}

// A dispatcher message without data from this task's own address.
RZ_Status_t SendOwnMessage(RZ_Uint16 type, RZ_Uint16 dst) {
    RZ_Uint16 src = 0;
    RZ_Msg_GetThisAddress(&src);
    RZ_Msg_t* msg = RZ_Msg_New(0, src, dst, type);
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

// ---- RZ_Browser_BaseApp ----

OocWord BaseConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Logger_SetLevel(4);  // the logger "korvath"
    const RZ_Status_t status = RZ_Msg_InitContext();
    RZ_ASSERT(status == RZ_STAT_SUCCESS);
    RZ_MsgDsp_SetWindow(o);
    ooc_send_super(&RZ_Browser_BaseApp_Class, o, id, a1, a2, a3);
    RZ_Wae_Context_t* wae = RZ_Wae_New();
    if (wae && RZ_Wae_Validate(wae) == RZ_STAT_SUCCESS) {
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
    } else {
        RZ_Wae_Delete(wae);
    }
    return 0;
}

OocWord BaseDestruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Wae_Delete(static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0)));
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    return ooc_send_super(&RZ_Browser_BaseApp_Class, o, id, a1, a2, a3);
}

// A phone message 0xFF carries a dispatcher message: delivered to its
// type's handler. The caller frees the phone message.
void BaseMessage(const std::uint8_t* payload) {
    if (payload && RZ_MsgDsp_IsNativeMessage(payload)) RZ_MsgDsp_NativeReceive(payload);
}

OocWord BaseMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    BaseMessage(payload);
    if (payload) CM_KMFMes_Free(payload);
    return 0;
}

OocWord One(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kBaseEvents[] = {
    {OOC_CONSTRUCT, BaseConstruct}, {OOC_FINALIZE, BaseDestruct}, {CL_MESSAGE_IN, BaseMessageIn},
    {RZ_BROWSER_EV_BASE_QUERY, One}, {0, nullptr},
};

// ---- RZ_Browser_Application ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
    RZ_Browser_Application* app = A(o);
    app->shell = nullptr;
    app->wtaProxy = CM_ComMgr_FindServer(RZ_BROWSER_RESOURCE_6C);
    app->wta = static_cast<IfWta*>(ooc_new(&IfWta_Class, nullptr, ooc_ptr(app), 0));
    app->pageShown = 0;
    app->loadDepth = 0;
    app->savedBrowserState = nullptr;
    return 0;
}

OocWord Destruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Browser_Application* app = A(o);
    if (app->wtaProxy) ooc_send0(app->wtaProxy, CL_RELEASE);
    app->wtaProxy = nullptr;
    if (app->wta) ooc_send0(app->wta, OOC_DELETE);
    app->wta = nullptr;
    return ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
}

// 0x8807: a WMLScript library call's answer.
void LibraryAnswer(const std::uint8_t* p) {
    if (kmf_payload_available(p) < 4) return;
    std::int16_t value;
    std::memcpy(&value, p + 2, 2);
    auto* result = static_cast<RZ_Script_LibResult_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_LibResult_t)));
    if (!result) return;
    if (value == 0) {
        *result = {0, RZ_SCRIPT_RESULT_STRING};
    } else if (value == -2 || value == -200) {
        *result = {0, RZ_SCRIPT_RESULT_INVALID};
    } else {
        *result = {value, RZ_SCRIPT_RESULT_INTEGER};
    }
    RZ_Script_libCallResp(result);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Browser_Application* app = A(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!payload) return 0;
    switch (key >> 8) {
        case RZ_BROWSER_RESOURCE_MENU: ooc_send(&app->menu, CL_MESSAGE_IN, a1, a2, a3); break;
        case RZ_BROWSER_RESOURCE_LIGHT:
        case RZ_BROWSER_RESOURCE_6C: break;
        case IFWTA_RESOURCE:
            if (key == IFWTA_KEY_ANSWER && app->wta) {
                ooc_send(app->wta, IFWTA_ANSWER, a1, a2, a3);
            } else if (key == IFWTA_KEY_LIBRARY_ANSWER && app->shell) {
                LibraryAnswer(payload);
            }
            break;
        default: BaseMessage(payload); break;
    }
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send0(&A(o)->menu, CL_START);
    return ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
}

OocWord OpenMenu(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ooc_send2(&A(o)->menu, MENUIF_OPEN, a1, a2);
    return 0;
}

OocWord CookiesCleared(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (void* client = ooc_as<void>(a1)) ooc_send0(client, RZ_BROWSER_EV_COOKIES_CLEARED);
    return 0;
}

OocWord GainFocus(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!g_focused) g_focused = true;
    return 0;
}

OocWord LoseFocus(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_focused) g_focused = false;
    return 0;
}

// The light server's request: transaction 0, message 5, then 3, 1, 0, 0, 0,
// 1 and the sub-block 5, 4, 1, 15.
OocWord DisplayLight(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    static const std::uint8_t kRequest[12] = {0, 5, 3, 1, 0, 0, 0, 1, 5, 4, 1, 15};
    std::uint8_t* m = CM_KMFMes_AllocNoWait(sizeof kRequest);
    if (!m) return 0;
    std::memcpy(m, kRequest, sizeof kRequest);
    CM_ComMgr_SendToResource(RZ_BROWSER_RESOURCE_LIGHT, o, m);
    A(o)->pageShown = 1;
    return 0;
}

OocWord CloseAndTell(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(o, RZ_BROWSER_EV_CLOSE);
    ooc_send0(&A(o)->menu, MENUIF_CLOSE);
    return 0;
}

OocWord OptionsChoice(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    const auto s = static_cast<std::int32_t>(a1);
    if (s == -1) {
        PanelCommand(app, RZ_BROWSER_CMD_ACTIVATE);
    } else if (s == -2) {
        ToObject(0x66, 0x4360, 1, ooc_ptr(app));
    } else if (s == -3) {
        PanelCommand(app, RZ_BROWSER_CMD_SAVE_TO_PHONEBOOK);
    } else if (s >= 0x10000 && s <= 0x1FFFF) {
        PanelCommand(app, RZ_BROWSER_CMD_TAB_ITEM, static_cast<OocWord>(s));
    }
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    PanelCommand(A(o), RZ_BROWSER_CMD_TIMER, static_cast<std::uint8_t>(a2));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Destruct},
    {CL_MESSAGE_IN, MessageIn},
    {CL_START, Start},
    {RZ_BROWSER_EV_OPEN_MENU, OpenMenu},
    {RZ_BROWSER_EV_COOKIES_CLEARED, CookiesCleared},
    {RZ_BROWSER_EV_GAIN_FOCUS, GainFocus},
    {RZ_BROWSER_EV_GAIN_FOCUS_2, GainFocus},
    {RZ_BROWSER_EV_LOSE_FOCUS, LoseFocus},
    {RZ_BROWSER_EV_LOSE_FOCUS_2, LoseFocus},
    {RZ_BROWSER_EV_DISPLAY_LIGHT, DisplayLight},
    {RZ_BROWSER_EV_CLOSE_AND_TELL, CloseAndTell},
    {RZ_BROWSER_EV_CLOSED, Zero},
    {RZ_BROWSER_EV_OPTIONS_CHOICE, OptionsChoice},
    {RZ_BROWSER_EV_IGNORED_1, Zero},
    {RZ_BROWSER_EV_IGNORED_2, Zero},
    {RZ_BROWSER_EV_TIMER, Timer},
    {0, nullptr},
};

// ---- RZ_Browser_AppPanel ----

OocWord PanelNew(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* memory = ooc_as<void>(a1);
    if (!memory) {
        memory = RZ_Mem_Malloc(sizeof(RZ_Browser_AppPanel));
        if (!memory) return 0;
        std::memset(memory, 0, sizeof(RZ_Browser_AppPanel));
    }
    ooc_send(const_cast<OocClass*>(&PanelApp_Class), PANELAPP_NEW, ooc_ptr(memory), a2, a3);
    static_cast<OocObject*>(memory)->cls = &RZ_Browser_AppPanel_Class;
    return ooc_ptr(memory);
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    switch (static_cast<std::uint16_t>(a1)) {
        case RZ_BROWSER_NTF_MENU:
            ooc_send2(&g_app.menu, MENUIF_OPEN, RZ_BROWSER_NTF_MENU, a2);
            return 0;
        case RZ_BROWSER_NTF_END_KEY:
            ooc_send0(&g_app, RZ_BROWSER_EV_CLOSE);
            ooc_send0(&g_app.menu, MENUIF_CLOSE);
            return 1;
        default:
            ooc_send_super(&RZ_Browser_AppPanel_Class, o, id, a1, a2, a3);
            return 0;
    }
}

const OocEvent kPanelEvents[] = {{OOC_NEW, PanelNew}, {PANELAPP_NOTIFIED, PanelNotified}, {0, nullptr}};

}  // namespace

const OocClass RZ_Browser_BaseApp_Class = {&RZ_Browser_BaseApp_Class, &Appl_Class, kBaseEvents, 4,
                                           sizeof(ConnLayer), "RZ_Browser_BaseApp"};
const OocClass RZ_Browser_Application_Class = {&RZ_Browser_Application_Class, &RZ_Browser_BaseApp_Class, kEvents,
                                               17, sizeof(RZ_Browser_Application), "RZ_Browser_Application"};
const OocClass RZ_Browser_AppPanel_Class = {&RZ_Browser_AppPanel_Class, &PanelApp_Class, kPanelEvents, 2,
                                            sizeof(RZ_Browser_AppPanel), "RZ_Browser_AppPanel"};

void RZ_Browser_Application_Create(std::uint16_t object) {
    ooc_new(&RZ_Browser_Application_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    ooc_new(&MenuIF_Class, &g_app.menu, 0, 0);
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
}

void RZ_Browser_AppPanel_Create(std::uint16_t object) {
    ooc_new(&RZ_Browser_AppPanel_Class, &g_app.panel, 0, 0);
    CM_ComMgr_Register(&g_app.panel, object, 0);
    CM_ComMgr_SetReady(&g_app.panel);
}

RZ_Browser_Application* RZ_Browser_Application_Get() { return &g_app; }

bool RZ_Browser_IsFocused() { return g_focused; }

void* RZ_Browser_CurrentWmlInterpreter(RZ_Browser_Application* app) {
    (void)app;
    return nullptr;
}
