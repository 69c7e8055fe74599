// The phone's shell: it shows box trees and titles by commands to the
// browser panel (object 0x55), closes the browser when a first page fails,
// asks the browser application (object 0x56) for the display light when
// loading stops, brings a fragment's box into view and reports cleared
// cookies. Beside it, the browser application's access to the WAE user
// agent: its error, event-log and load-progress tables, activating a WML
// element, the shutdown message and the page's security information.
#pragma once

#include <cstdint>

#include "rz_mvc_shell.h"

struct RZ_SecInfo;

// The browser's phone objects in the UI task.
constexpr std::uint16_t RZ_BROWSER_OBJECT_OPTIONS_LIST = 0x54;
constexpr std::uint16_t RZ_BROWSER_OBJECT_PANEL = 0x55;
constexpr std::uint16_t RZ_BROWSER_OBJECT_APPLICATION = 0x56;
constexpr std::uint16_t RZ_BROWSER_OBJECT_WAIT_NOTE = 0x57;
constexpr std::uint16_t RZ_BROWSER_OBJECT_START_URL = 0x58;
constexpr std::uint16_t RZ_BROWSER_OBJECT_WIDGET_IF = 0x59;
constexpr std::uint16_t RZ_BROWSER_OBJECT_SELECT_LIST = 0x5A;

// The browser panel's commands (PanelApp event 0x7225 with the number).
constexpr std::uint16_t RZ_BROWSER_PANEL_SET_ROOT_BOX = 0x8464;    // address of the rootBox field
constexpr std::uint16_t RZ_BROWSER_PANEL_SHOW_BOX = 0x8465;        // the box
constexpr std::uint16_t RZ_BROWSER_PANEL_SET_LABEL = 0x8467;       // label descriptor, value record
constexpr std::uint16_t RZ_BROWSER_PANEL_LEFT_SOFT_KEY = 0x8468;   // text id
constexpr std::uint16_t RZ_BROWSER_PANEL_RIGHT_SOFT_KEY = 0x8469;  // text id
// The label descriptor of the panel's title (command 0x8467's first word).
constexpr std::uint32_t RZ_BROWSER_PANEL_TITLE_LABEL = 1;

// Events the shell sends the browser application.
constexpr std::uint16_t RZ_BROWSER_APP_CLOSE = 0x4215;
constexpr std::uint16_t RZ_BROWSER_APP_COOKIES_CLEARED = 0x421A;  // client value
constexpr std::uint16_t RZ_BROWSER_APP_LIGHT = 0x421E;

// A label's value record of command 0x8467: {3, 0x30040002, string}.
struct RZ_MVC_UJXShell_LabelValue_t {
    RZ_Word kind;    // 3: a string
    RZ_Word format;  // 0x30040002
    RZ_Ucs2* text;   // not owned by the record
};
constexpr RZ_Word RZ_MVC_UJXSHELL_LABEL_KIND_STRING = 3;
constexpr RZ_Word RZ_MVC_UJXSHELL_LABEL_FORMAT = 0x30040002;

struct RZ_MVC_UJXShell_t {
    RZ_MVC_Shell_t super;
    RZ_LMgr_Box_t* rootBox;  // the box tree last shown; not owned
    RZ_Ucs2* title;          // the title last shown; owned (browser heap)
    // The title's value record: the panel reads it when the command arrives,
    // after the call that sent it has returned.
    RZ_MVC_UJXShell_LabelValue_t titleValue;
};

struct RZ_MVC_UJXShell_Class_t {
    RZ_MVC_Shell_Class_t shell;
    RZ_Status_t (*installApis)(RZ_MVC_UJXShell_t* shell);
};
extern const RZ_MVC_UJXShell_Class_t RZ_MVC_UJXShell_Class;
extern const RZ_HED_IDocumentListener_Class_t RZ_MVC_UJXShell_IDocumentListener_Class;

// Null on failure.
RZ_MVC_UJXShell_t* RZ_MVC_UJXShell_New(RZ_Word owner, const RZ_Object_t* mimeTable,
                                       const RZ_Browser_AppServices_t* appServices, void* appContext);
RZ_Status_t RZ_MVC_UJXShell_Construct(RZ_Object_t* object, va_list* args);
void RZ_MVC_UJXShell_Destruct(RZ_Object_t* object);

// The slots.
RZ_Status_t RZ_MVC_UJXShell_SetRootBox(RZ_MVC_Shell_t* shell, RZ_LMgr_Box_t* boxTree);
RZ_Status_t RZ_MVC_UJXShell_UpdateTitle(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_UJXShell_LoseFocus(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_UJXShell_GainFocus(RZ_MVC_Shell_t* shell);
// The event-log and load-progress tables into the WAE context: 0 without one.
RZ_Status_t RZ_MVC_UJXShell_InstallApis(RZ_MVC_UJXShell_t* shell);

// The document-listener operations the phone replaces or adds.
RZ_Status_t RZ_MVC_UJXShell_LoadComplete(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                         RZ_Uint32 errorCode);
RZ_Status_t RZ_MVC_UJXShell_LoadingStateChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root,
                                                RZ_Uint8 loading);
// The listener's Notify as the shell's ShowFragment calls it (box tree,
// target box).
RZ_Status_t RZ_MVC_UJXShell_Notify(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_MVC_UJXShell_CookiesCleared(RZ_Object_t* listener, RZ_Word clientValue);

// ---- The WAE user agent ----

// The services' error API into the WAE context: 0 without one, else the
// context's status.
RZ_Status_t RZ_MVC_UJXShell_InstallErrorApi(void* application, const RZ_Browser_AppServices_t* appServices);
// A WML 1.x page's element activated by number; 1 and nothing for any other
// page.
RZ_Status_t RZ_MVC_UJXShell_ActivateElement(RZ_MVC_Shell_t* shell, RZ_Int32 elementNumber);
// Dispatcher message type 412 to the address under key 1.
void RZ_MVC_UJXShell_PostShutdown();
RZ_SecInfo* RZ_MVC_UJXShell_GetSecurityInfo(RZ_MVC_Shell_t* shell);

// ---- The browser's phone objects ----

// The UI task's object of the number (null when none is registered): the
// running task's communication manager, or the finder a test set.
void* RZ_Browser_PhoneObject(std::uint16_t number);
// Sends the framework event to the object of the number; 0 without object.
std::uintptr_t RZ_Browser_SendEvent(std::uint16_t number, std::uint16_t event, std::uintptr_t a1 = 0,
                                    std::uintptr_t a2 = 0, std::uintptr_t a3 = 0);
// A PanelApp command to the browser panel.
void RZ_Browser_SendPanelCommand(std::uint16_t command, std::uintptr_t a1 = 0, std::uintptr_t a2 = 0);
// Test hook: objects found through `find` (null: the communication manager
// again).
void RZ_Browser_SetPhoneObjectFinderForTest(void* (*find)(std::uint16_t number));
