// The MIDlet explorer's class: creation and freeing, its events, the wait
// panel with its timers, and the state machine of the two list modes. The
// e-mail mode's states live in java_email_options.cpp and are entered from
// here.
#include "java_explorer.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "java_email_options.h"
#include "java_options_deleg.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_timer.h"

namespace {

constexpr const char* kTrace = "java_explorer_deleg";

bool g_exists = false;

const std::uint16_t kNoIndications[] = {0};
const std::uint16_t* const kNoSubscriptions[] = {kNoIndications, nullptr};

java_explorer_delegApplication* X(void* o) { return static_cast<java_explorer_delegApplication*>(o); }

void Trace(const char* name) { java_sm_trace(kTrace, name); }

// ---- The wait panel ----
// Widget 2 is its timer: started when the panel is built, restarted by
// command 0x91; its expiry is notification 0x92. The panel tells 0x93 when
// it has been built and 0x94 when the user leaves it (end or clear key).
constexpr std::uint16_t kWaitLayout = 0x180;
constexpr std::uint16_t kWaitTextZone = 111, kWaitKeyZone = 25;
constexpr std::uint16_t kWaitTimer = 2, kWaitText = 6;
constexpr std::uint16_t kWaitTextId = 752;
constexpr AttrWord kWaitMilliseconds = 1000;
constexpr std::uint16_t kTextAttribute = 0x3004;
constexpr std::uint16_t kPanelCreated = 8;

const PanelActionWord kWaitBuilt[] = {pa_head(PA_NOTIFY, JAVA_EXPLORER_PNL_CREATED, PA_NONE),
                                      pa_head(kWaitTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kWaitExpired[] = {pa_head(PA_NOTIFY, JAVA_EXPLORER_PNL_TIMER_EXPIRED, PA_LAST | PA_NONE)};
const PanelActionWord kWaitRestart[] = {pa_head(kWaitTimer, TIMER_STOP, PA_NONE),
                                        pa_head(kWaitTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kWaitLeft[] = {pa_head(PA_NOTIFY, JAVA_EXPLORER_PNL_EXIT, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kWaitMap[] = {
    {kPanelCreated, UI_KIND_INTERNAL, kWaitBuilt},
    {TIMER_NOTIFY_FIRST, kWaitTimer, kWaitExpired},
    {JAVA_EXPLORER_CMD_RESTART_TIMER, UI_KIND_COMMAND, kWaitRestart},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kWaitLeft},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kWaitLeft},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
const AttrWord kEmptyText[] = {3, attr_long(kTextAttribute), ooc_ptr(kNoText)};
const AttrWord kTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kWaitMilliseconds};
const AttrWord* WaitTextAttrs() {
    static const AttrWord a[] = {3, attr_long(kTextAttribute), ooc_ptr(TEXT_ID(kWaitTextId))};
    return a;
}
const AttrWord kNoAnimation[] = {3, attr_long(ATTR_ANIM_ID), 0};
const PANEL_CHILD_ENTRY* WaitChildren() {
    static const PANEL_CHILD_ENTRY c[] = {
        {1, 0, &WidgetEmpty_Class.base, 0, 0, nullptr, nullptr, 0},
        {kWaitTimer, 0, &TimerWidget_Class.base, 0, 0, kTimerAttrs, nullptr, 0},
        {3, 0, &ButtonWidget_Class.base, kWaitKeyZone, 0, kEmptyText, nullptr, 0},
        {4, 0, &ButtonWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {5, 0, &ButtonWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {kWaitText, 0, &LabelWidget_Class.base, kWaitTextZone, 0, WaitTextAttrs(), nullptr, 0},
        {7, 0, &LabelWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {8, 0, &LabelWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {9, 0, &LabelWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {10, 0, &LabelWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {11, 0, &LabelWidget_Class.base, 0, 0, kEmptyText, nullptr, 0},
        {12, 0, &AnimationWidget_Class.base, 0, 0, kNoAnimation, nullptr, 0},
        {13, 0, &AnimationWidget_Class.base, 0, 0, kNoAnimation, nullptr, 0},
        {14, 0, &AbsorbWidget_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
    };
    return c;
}

// ---- Activation contexts of the list modes ----
enum : std::uint16_t {
    kCxtFormatList = 44,
    kCxtListApplications = 46,
    kCxtNoApplications = 47,
    kCxtLaunchJold = 17,
    kCxtListBack = 18,
    kCxtListSend = 19,
    kCxtListExit = 20,
    kCxtListOptions = 21,
    kCxtEmptyExit = 27,
    kCxtEmptyBack = 28,
    kCxtEmptyOk = 29,
    kCxtRelist = 0xF0,  // suite list: another key; shown again once the list is gone
};

const char* StateName(std::uint8_t s) {
    switch (s) {
        case JAVA_EXPLORER_STATE_IDLE: return "STATE_Idle";
        case JAVA_EXPLORER_STATE_CREATE_PANEL: return "STATE_CreatePanel";
        case JAVA_EXPLORER_STATE_SHOW_PANEL: return "STATE_ShowPanel";
        case JAVA_EXPLORER_STATE_LIST_READY: return "STATE_ListReady";
        case JAVA_EXPLORER_STATE_LIST_EMPTY: return "STATE_ListEmpty";
        case JAVA_EXPLORER_STATE_LIST_APPLICATIONS: return "STATE_ListApplications";
        case JAVA_EXPLORER_STATE_EMPTY_LIST: return "STATE_EmptyList";
        case JAVA_EXPLORER_STATE_OPTIONS_EXIT: return "STATE_OptionsListExit";
        case JAVA_EXPLORER_STATE_OPTIONS_RUNNING: return "STATE_JavaOptionsListRunning";
        case JAVA_EXPLORER_STATE_EMAIL_OPTIONS: return "STATE_EmailMidletOptions";
        case JAVA_EXPLORER_STATE_DISPLAY_NOTE: return "STATE_DisplayNote";
        case JAVA_EXPLORER_STATE_LAUNCH: return "STATE_LaunchApplication";
        case JAVA_EXPLORER_STATE_SVC_OPTIONS: return "STATE_SvcSettingOptions";
        case JAVA_EXPLORER_STATE_SVC_DISPLAYED: return "STATE_ServiceSettingsDisplayed";
        case JAVA_EXPLORER_STATE_VIEW_INFO: return "STATE_ViewInfo";
        default: return "STATE_Exit";
    }
}

void FreeInstance(java_explorer_delegApplication* e) {
    java_explorer_deleg_ACT_DeallocateApplicationsListItems(e);
    SM_Free(e->pApplicationsList);
    java_email_free_blocks(e);
    SM_Free(e->JoldStartParam);
    ACT_DeallocateFmanIdList(e);
    g_exists = false;
    if (e->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(e);
    ooc_send0(e, OOC_DELETE);
}

// ---- Steps of the list modes ----

void FreeListItems(java_explorer_delegApplication* e) {
    java_explorer_deleg_ACT_DeallocateApplicationsListItems(e);
    SM_Free(e->pApplicationsList);
}

void RequestWaitPanel(java_explorer_delegApplication* e) {
    java_explorer_enter(e, JAVA_EXPLORER_STATE_CREATE_PANEL);
    if (e->panelOwner == JAVA_EXPLORER_STATE_CREATE_PANEL) return;
    SM_PanelRequest(e, SM_REQUEST_OPEN, JAVA_EXPLORER_STATE_CREATE_PANEL, &e->panelControl,
                    const_cast<PANEL_DEFINITION*>(&java_explorer_wait_panel), 0, &e->pendingPanel, &e->pendingParent,
                    &e->panelOwner);
}

void ReleaseWaitPanel(java_explorer_delegApplication* e) {
    Trace("StopPanel");
    SM_PanelRequest(e, SM_REQUEST_GIVE_UP, 0, &e->panelControl, nullptr, 0, &e->pendingPanel, &e->pendingParent,
                    &e->panelOwner);
}

void ShowPanelStep(java_explorer_delegApplication* e) {
    java_explorer_enter(e, JAVA_EXPLORER_STATE_SHOW_PANEL);
    e->timerState = JAVA_EXPLORER_STATE_SHOW_PANEL;
    if (e->timer) CM_Timer_Start(e->timer, JAVA_EXPLORER_SHOW_TICKS);
}

void StopTimer(java_explorer_delegApplication* e) {
    if (e->timer) CM_Timer_Stop(e->timer);
    e->timerState = 0;
}

void ShowSuiteList(java_explorer_delegApplication* e) {
    java_explorer_show_options(e, e->pApplicationsList);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_LIST_APPLICATIONS);
}

void ShowEmptyList(java_explorer_delegApplication* e) {
    if (!e->pApplicationsList) e->pApplicationsList = SM_AllocZeroed<OptionsListParams>();
    java_explorer_deleg_ACT_FormatEmptyList(e);
    java_explorer_show_options(e, e->pApplicationsList);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_EMPTY_LIST);
}

// The show-panel timeout: the whole list is built in this one event.
void BuildList(java_explorer_delegApplication* e) {
    std::uint8_t next = JAVA_EXPLORER_STATE_LIST_EMPTY;
    if (java_explorer_deleg_ACT_QueryMidletFolders(e) == JAVA_SUITE_FOUND &&
        java_explorer_deleg_ACT_FetchJadAndJar(e) == JAVA_SUITE_OK) {
        e->pApplicationsList = SM_AllocZeroed<OptionsListParams>();
        if (e->pApplicationsList && java_explorer_deleg_ACT_ValidateMidlet(e) == JAVA_SUITE_OK) {
            if (java_explorer_deleg_ACT_FormatApplicationsList(e) == JAVA_SUITE_OK) next = JAVA_EXPLORER_STATE_LIST_READY;
            else FreeListItems(e);
        } else {
            SM_Free(e->pApplicationsList);
        }
    }
    if (next == JAVA_EXPLORER_STATE_LIST_EMPTY) e->header.count = 0;
    java_explorer_enter(e, next);
}

void ListOptionsAnswered(java_explorer_delegApplication* e, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (event == OPT_DELEG_CHOSEN) {
        const std::uint32_t r = java_explorer_deleg_ACT_CheckApplicationSelected(
            e, static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3));
        if (r == JAVA_SUITE_OPTIONS_KEY) java_explorer_push(e, kCxtListOptions);
        else if (r == JAVA_SUITE_SEND_KEY) java_explorer_push(e, kCxtListSend);
        else java_explorer_push(e, kCxtRelist);  // another key: the list again once this one is gone
    } else {
        java_explorer_push(e, event == OPT_DELEG_BACK ? kCxtListBack : kCxtListExit);
    }
    java_explorer_enter(e, JAVA_EXPLORER_STATE_OPTIONS_EXIT);
}

void EmptyOptionsAnswered(java_explorer_delegApplication* e, std::uint16_t event) {
    java_explorer_push(e, event == OPT_DELEG_CHOSEN ? kCxtEmptyOk : event == OPT_DELEG_BACK ? kCxtEmptyBack : kCxtEmptyExit);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_OPTIONS_EXIT);
}

void StartSuiteOptions(java_explorer_delegApplication* e) {
    java_explorer_push(e, kCxtLaunchJold);
    Trace("ACT_FormatJOLDStartParam");
    auto* p = SM_AllocZeroed<JavaOptionsStart>();
    e->JoldStartParam = p;
    if (p) *p = JavaOptionsStart{e->keyFlag, e->gamesFlag, e->chosenFolder};
    e->optionsDeleg = p ? java_options_list_delegApplication_Create(0, e) : nullptr;
    java_explorer_enter(e, JAVA_EXPLORER_STATE_OPTIONS_RUNNING);
    if (e->optionsDeleg) ooc_send1(e->optionsDeleg, JAVA_OPTIONS_START, ooc_ptr(p));
}

// The options list has deleted itself: act on the answer by the context.
void ListOptionsGone(java_explorer_delegApplication* e) {
    const std::uint16_t cxt = java_explorer_pop(e);
    switch (cxt) {
        case kCxtListBack:
        case kCxtListExit:
            FreeListItems(e);
            java_explorer_pop(e);  // 46
            java_explorer_exit(e, cxt == kCxtListBack ? JAVA_EXPLORER_EXIT_BACK : JAVA_EXPLORER_EXIT_END);
            break;
        case kCxtListSend:
        case kCxtListOptions: StartSuiteOptions(e); break;
        case kCxtEmptyExit:
        case kCxtEmptyBack:
            SM_Free(e->pApplicationsList);
            java_explorer_pop(e);  // 47
            java_explorer_exit(e, cxt == kCxtEmptyBack ? JAVA_EXPLORER_EXIT_BACK : JAVA_EXPLORER_EXIT_END);
            break;
        case kCxtEmptyOk:
            java_explorer_show_options(e, e->pApplicationsList);
            java_explorer_enter(e, JAVA_EXPLORER_STATE_EMPTY_LIST);
            break;
        case kCxtRelist:
            ACT_CheckFirstItemInList(e);
            ShowSuiteList(e);
            break;
        default:
            if (!java_email_options_gone(e, cxt)) Trace("ERROR: unexpected context");
            break;
    }
}

void SuiteOptionsExit(java_explorer_delegApplication* e, const std::uint8_t* exit) {
    if (exit) std::memcpy(e->optionsExit, exit, sizeof e->optionsExit);
    SM_Free(e->JoldStartParam);
    e->optionsDeleg = nullptr;
    java_explorer_pop(e);  // 17
    Trace("ACT_CheckJoldExit");
    if (e->optionsExit[0] == 0) {
        FreeListItems(e);
        java_explorer_pop(e);  // 46
        java_explorer_exit(e, JAVA_EXPLORER_EXIT_END);
        return;
    }
    Trace("ACT_CheckActionPerformed");
    switch (e->optionsExit[1]) {
        case 1:  // updated: the whole list anew, through the wait panel
            FreeListItems(e);
            java_explorer_pop(e);  // 46
            ACT_DeallocateFmanIdList(e);
            java_explorer_push(e, kCxtFormatList);
            RequestWaitPanel(e);
            break;
        case 0:  // deleted
            if (java_explorer_deleg_ACT_ReformatList(e) == JAVA_SUITE_FOUND) {
                ACT_CheckFirstItemInList(e);
                ShowSuiteList(e);
            } else {
                SM_Free(e->pApplicationsList);
                java_explorer_pop(e);  // 46
                java_explorer_push(e, kCxtNoApplications);
                ShowEmptyList(e);
            }
            break;
        default:
            ACT_CheckFirstItemInList(e);
            ShowSuiteList(e);
            break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&java_explorer_delegApplication_Class, o, id, a1, a2, a3);
    java_explorer_delegApplication* e = X(o);
    void* owner = e->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(e) + sizeof(PanelApp), 0, sizeof *e - sizeof(PanelApp));
    e->owner = owner;
    e->stack = SM_StateStackN<6>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    CM_ComMgr_SetReady(o);
    e->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_IDLE);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    Trace("JavaExplorerStart");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (e->state != JAVA_EXPLORER_STATE_IDLE || !p) return 0;
    e->startParam = *p;
    Trace("ACT_DecideExplorerStartupAction");
    switch (e->startParam) {
        case JAVA_EXPLORER_APPLICATIONS:
        case JAVA_EXPLORER_GAMES:
            java_explorer_push(e, kCxtFormatList);
            RequestWaitPanel(e);
            break;
        case JAVA_EXPLORER_EMAIL: java_email_start(e); break;
        default:
            Trace("ERROR: Wrong start parameter");
            java_explorer_push(e, kCxtNoApplications);
            ShowEmptyList(e);
            break;
    }
    return 0;
}

OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_explorer_delegApplication* e = X(o);
    Trace(id == OPT_DELEG_CHOSEN ? "OptionsListOk" : id == OPT_DELEG_BACK ? "OptionsListBack" : "OptionsListExit");
    switch (e->state) {
        case JAVA_EXPLORER_STATE_LIST_APPLICATIONS: ListOptionsAnswered(e, id, a1, a2, a3); break;
        case JAVA_EXPLORER_STATE_EMPTY_LIST: EmptyOptionsAnswered(e, id); break;
        case JAVA_EXPLORER_STATE_EMAIL_OPTIONS:
        case JAVA_EXPLORER_STATE_SVC_OPTIONS: java_email_options_answered(e, id, a1); break;
        default: Trace("DEFAULT!"); break;
    }
    return 0;
}

OocWord OptionsGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    Trace("OptionsListKilled");
    e->optionsList = nullptr;
    if (e->endWhenListGone) {
        if (SM_EndRequested(o, &e->panelControl) == SM_Next::end) FreeInstance(e);
        return 0;
    }
    if (e->state == JAVA_EXPLORER_STATE_OPTIONS_EXIT) ListOptionsGone(e);
    else Trace("DEFAULT!");
    return 0;
}

OocWord SuiteOptionsReport(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    Trace("JavaOptionsListExit");
    if (e->state == JAVA_EXPLORER_STATE_OPTIONS_RUNNING) SuiteOptionsExit(e, ooc_as<const std::uint8_t>(a1));
    else Trace("DEFAULT!");
    return 0;
}

OocWord LauncherReport(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Trace("JavaLauncherExit");
    java_email_launcher_exit(X(o), a1);
    return 0;
}

OocWord InfoReport(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Trace("JavaInfoExit");
    java_email_info_exit(X(o), a1);
    return 0;
}

OocWord SettingsAnswer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Trace("ServiceSettingsResponse");
    java_email_settings_answer(X(o), static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    Trace("java_explorer_deleg_Timer_TIMEOUT");
    if (e->timerState != JAVA_EXPLORER_STATE_SHOW_PANEL || static_cast<std::uint32_t>(a1) != e->timer) return 0;
    StopTimer(e);
    if (e->state == JAVA_EXPLORER_STATE_SHOW_PANEL) BuildList(e);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&java_explorer_delegApplication_Class, o, id, a1, a2, a3);
    java_explorer_delegApplication* e = X(o);
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
        case JAVA_EXPLORER_PNL_NOTE_LOST:
            Trace("PNL_NOTE_NOTELOST");
            e->noteLostReason = static_cast<std::uint8_t>(a2);
            if (e->state == JAVA_EXPLORER_STATE_DISPLAY_NOTE) java_email_note_lost(e);
            else Trace("Default receive from panel");
            break;
        case JAVA_EXPLORER_PNL_CREATED:
            Trace("PNL_PANEL_CREATED");
            if (e->state == JAVA_EXPLORER_STATE_CREATE_PANEL && e->panelOwner == JAVA_EXPLORER_STATE_CREATE_PANEL)
                ShowPanelStep(e);
            break;
        case JAVA_EXPLORER_PNL_TIMER_EXPIRED:
            Trace("PNL_TIMER_EXPIRED");
            switch (e->state) {
                case JAVA_EXPLORER_STATE_SHOW_PANEL:
                    StopTimer(e);
                    PanelApp_SendPanelCommand0(e, JAVA_EXPLORER_CMD_RESTART_TIMER);
                    ShowPanelStep(e);
                    break;
                case JAVA_EXPLORER_STATE_LIST_READY:
                    ReleaseWaitPanel(e);
                    java_explorer_pop(e);  // 44
                    java_explorer_push(e, kCxtListApplications);
                    ShowSuiteList(e);
                    break;
                case JAVA_EXPLORER_STATE_LIST_EMPTY:
                    ReleaseWaitPanel(e);
                    java_explorer_pop(e);  // 44
                    java_explorer_push(e, kCxtNoApplications);
                    ShowEmptyList(e);
                    break;
                default: Trace("Default receive from panel"); break;
            }
            break;
        case JAVA_EXPLORER_PNL_EXIT:
            Trace("PNL_EXIT_REQUIRED");
            if (e->state == JAVA_EXPLORER_STATE_LIST_READY) {
                FreeListItems(e);
                ReleaseWaitPanel(e);
                java_explorer_pop(e);  // 44
                java_explorer_exit(e, JAVA_EXPLORER_EXIT_END);
            }
            break;
        default: Trace("Default receive from panel"); break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    if (SM_PanelOpened(o, &e->panelControl) == SM_Next::fill && e->panelOwner == JAVA_EXPLORER_STATE_CREATE_PANEL)
        e->panelControl = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    if (SM_PanelClosed(o, &e->panelControl, &e->pendingPanel, &e->pendingParent) == SM_Next::end) FreeInstance(e);
    return 0;
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_explorer_delegApplication* e = X(o);
    Trace("java_explorer_deleg_Kill");
    if (e->timer) {
        CM_Timer_Delete(e->timer);
        e->timer = 0;
        e->timerState = 0;
    }
    // An options list still shown would answer a freed explorer: it is
    // withdrawn, and the explorer ends once it has gone.
    if (e->optionsList) {
        if (!e->endWhenListGone) ooc_send0(e->optionsList, OPT_DELEG_WITHDRAW);
        e->endWhenListGone = 1;
        return 0;
    }
    if (SM_EndRequested(o, &e->panelControl) == SM_Next::end) FreeInstance(e);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Trace("message in");
    return ooc_send_super(&java_explorer_delegApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {JAVA_EXPLORER_START, Start},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_GONE, OptionsGone},
    {JAVA_OPTIONS_REPORT, SuiteOptionsReport},
    {JAVA_LAUNCHER_REPORT, LauncherReport},
    {JAVA_INFO_REPORT, InfoReport},
    {JAVA_EXPLORER_SETTINGS_ANSWER, SettingsAnswer},
    {CM_TIMER_EXPIRY, TimerExpired},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {JAVA_DELEG_KILL, Kill},
    {CL_MESSAGE_IN, MessageIn},
    {0, nullptr},
};

}  // namespace

const OocClass java_explorer_delegApplication_Class = {&java_explorer_delegApplication_Class, &PanelApp_Class, kEvents,
                                                        16, sizeof(java_explorer_delegApplication),
                                                        "java_explorer_delegApplication"};
const PANEL_DEFINITION java_explorer_wait_panel = {WaitChildren(), kWaitMap, kWaitLayout};

void* java_explorer_delegApplication_Create(OocWord object, void* owner) {
    if (g_exists) return nullptr;
    void* memory = os_block_alloc(sizeof(java_explorer_delegApplication));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(java_explorer_delegApplication));
    g_exists = true;
    static_cast<java_explorer_delegApplication*>(memory)->owner = owner;
    return ooc_new(&java_explorer_delegApplication_Class, memory, object, 0);
}

bool java_explorer_exists() { return g_exists; }

// ---- The machine's shared steps (the e-mail mode uses them too) ----

void java_explorer_enter(java_explorer_delegApplication* e, std::uint8_t state) {
    if (e->state != state) {
        java_sm_trace(kTrace, StateName(e->state));
        java_sm_trace(kTrace, StateName(state));
    }
    e->state = state;
}

void java_explorer_push(java_explorer_delegApplication* e, std::uint16_t context) {
    SM_StatePush(e->stack.stack(), context);
}

std::uint16_t java_explorer_pop(java_explorer_delegApplication* e) {
    SM_StateStack* s = e->stack.stack();
    if (s->depth == 0) return 0;
    const std::uint16_t top = s->ids[s->depth - 1];
    SM_StatePop(s);
    return top;
}

void java_explorer_show_options(java_explorer_delegApplication* e, OptionsListParams* block) {
    e->optionsList = block ? opt_delegApplication_create(0, e) : nullptr;
    if (e->optionsList) ooc_send1(e->optionsList, OPT_DELEG_START, ooc_ptr(block));
}

void java_explorer_exit(java_explorer_delegApplication* e, std::uint8_t value) {
    Trace(value == JAVA_EXPLORER_EXIT_BACK ? "ACT_FormatBackExit" : "ACT_FormatEndExit");
    e->exitValue = value;
    ACT_DeallocateFmanIdList(e);
    java_explorer_enter(e, JAVA_EXPLORER_STATE_EXIT);
    Trace("Entering QET Exit State STATE_Idle");
    if (e->owner) ooc_send1(e->owner, JAVA_EXPLORER_REPORT, ooc_ptr(&e->exitValue));
    ooc_send0(e, JAVA_DELEG_KILL);
}
