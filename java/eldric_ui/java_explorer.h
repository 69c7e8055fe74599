// java_explorer_delegApplication: the MIDlet explorer. It shows the
// installed MIDlet suites of "applications" (start parameter 0) or "games"
// (1) and hands the chosen one to the per-suite options delegate, or with
// 2 shows the e-mail MIDlet's options directly. While a list is being
// built it shows a wait panel of its own; lists and choices go through the
// options list dialog. When the user leaves it reports its exit value to
// its owner (JAVA_EXPLORER_REPORT) and deletes itself. One instance at most.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "java_deleg.h"
#include "java_suite_list.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_app.h"
#include "sm_runtime.h"

// The item list block of the options list dialog.
using OptionsListParams = OptListDelegStart;

// The one-byte start parameter of JAVA_EXPLORER_START (a pointer to it).
enum : std::uint8_t {
    JAVA_EXPLORER_APPLICATIONS = 0,
    JAVA_EXPLORER_GAMES = 1,
    JAVA_EXPLORER_EMAIL = 2,
};
// The one-byte exit value of JAVA_EXPLORER_REPORT (a pointer to it).
enum : std::uint8_t {
    JAVA_EXPLORER_EXIT_BACK = 1,
    JAVA_EXPLORER_EXIT_END = 2,
};

// Events of the class beside the delegate events.
constexpr std::uint16_t JAVA_EXPLORER_TIMEOUT = 0x1A1A;
constexpr std::uint16_t JAVA_EXPLORER_SETTINGS_ANSWER = 0x42C6;

// The explorer's show-panel timer, in ticks.
constexpr std::uint16_t JAVA_EXPLORER_SHOW_TICKS = 20;

// Wait panel notifications and its timer restart command.
constexpr std::uint16_t JAVA_EXPLORER_PNL_NOTE_LOST = 0x41;
constexpr std::uint16_t JAVA_EXPLORER_PNL_TIMER_EXPIRED = 0x92;
constexpr std::uint16_t JAVA_EXPLORER_PNL_CREATED = 0x93;
constexpr std::uint16_t JAVA_EXPLORER_PNL_EXIT = 0x94;
constexpr std::uint16_t JAVA_EXPLORER_CMD_RESTART_TIMER = 0x91;

// States.
enum : std::uint8_t {
    JAVA_EXPLORER_STATE_EXIT = 0,
    JAVA_EXPLORER_STATE_CREATE_PANEL = 3,
    JAVA_EXPLORER_STATE_LIST_EMPTY = 4,
    JAVA_EXPLORER_STATE_LIST_READY = 5,
    JAVA_EXPLORER_STATE_SHOW_PANEL = 6,
    JAVA_EXPLORER_STATE_EMAIL_OPTIONS = 7,
    JAVA_EXPLORER_STATE_OPTIONS_RUNNING = 8,
    JAVA_EXPLORER_STATE_LIST_APPLICATIONS = 9,
    JAVA_EXPLORER_STATE_EMPTY_LIST = 11,
    JAVA_EXPLORER_STATE_DISPLAY_NOTE = 12,
    JAVA_EXPLORER_STATE_LAUNCH = 13,
    JAVA_EXPLORER_STATE_OPTIONS_EXIT = 14,
    JAVA_EXPLORER_STATE_SVC_OPTIONS = 15,
    JAVA_EXPLORER_STATE_SVC_DISPLAYED = 16,
    JAVA_EXPLORER_STATE_VIEW_INFO = 18,
    JAVA_EXPLORER_STATE_IDLE = 19,
};

struct java_explorer_delegApplication {
    PanelApp base;
    SM_StateStackN<6> stack;                // activation contexts
    void* pendingPanel;
    OocWord pendingParent;
    void* owner;
    void* infoDeleg;
    void* launcherDeleg;
    void* optionsDeleg;                     // the suite options delegate
    void* optionsList;                      // the options list shown
    OptionsListParams* pApplicationsList;
    OptionsListParams* pJavaEmailOptList;
    void* JoldStartParam;                   // the suite options delegate's start record
    void* pJavaLauncherExit;
    void* pJavaLauncherStart;
    OptionsListParams* pSvcSettingsList;
    void* pJavaInfoExit;
    void* pJavaInfoStart;
    JavaSuiteListHeader header;
    std::uint8_t startParam;
    std::uint8_t optionsExit[2];            // result, change
    std::uint32_t gamesFlag, keyFlag, chosenFolder;
    std::uint8_t settingsAnswer[2];         // result, set
    std::uint8_t exitValue;
    JavaSuiteEntry* entries;
    std::uint32_t entryCount;               // entries allocated
    std::uint8_t emailOption;
    std::uint8_t rememberedCount, reportedFirst, chosenIndex, chosenKey;
    std::uint8_t noteLostReason;
    std::uint8_t svcOption;
    std::uint32_t timer;
    std::uint8_t timerState;                // 6 while the show-panel timer runs
    std::uint8_t state;
    std::uint8_t panelControl;
    std::uint8_t panelOwner;
    std::uint8_t endWhenListGone;           // killed while an options list was shown
    AttrWord noteRecord[4];                 // {3, 0x30040002, text id} of the last note
    // The loaded icons of the list's items and the pixmaps the list shows
    // them by (item flag OPT_ITEM_ICON_KIND).
    struct JavaMidletIcon* iconRecords[JAVA_SUITE_LIST_MAX];
    GDI_PIXMAP iconPixmaps[JAVA_SUITE_LIST_MAX];
};

extern const OocClass java_explorer_delegApplication_Class;
// The wait panel (14 widgets).
extern const PANEL_DEFINITION java_explorer_wait_panel;

// None while an explorer exists; owners give object number 0.
void* java_explorer_delegApplication_Create(OocWord object, void* owner);
inline void* java_explorer_delegApplication_create(OocWord object, void* owner) {
    return java_explorer_delegApplication_Create(object, owner);
}
// Whether an explorer exists (the single-instance flag).
bool java_explorer_exists();

// ---- The machine's shared steps (the list and e-mail modes) ----
// Enters a state (traced).
void java_explorer_enter(java_explorer_delegApplication* e, std::uint8_t state);
// Pushes an activation context; pops one (0 from an empty stack).
void java_explorer_push(java_explorer_delegApplication* e, std::uint16_t context);
std::uint16_t java_explorer_pop(java_explorer_delegApplication* e);
// Shows an item block in a new options list.
void java_explorer_show_options(java_explorer_delegApplication* e, OptionsListParams* block);
// Reports the exit value to the owner and ends the explorer.
void java_explorer_exit(java_explorer_delegApplication* e, std::uint8_t value);
