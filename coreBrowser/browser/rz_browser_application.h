// The browser application (object 0x56 of the UI task) and its panel
// (object 0x55): the phone object that makes the browser engine an
// application. Other applications and the engine's own glue talk to it with
// synchronous events; it creates the platform shell on the first load, opens
// its panel, starts top-level loads, answers questions about the current
// page, relays the options menu's and the page options list's results, keeps
// a saved page while another application borrows the screen, and closes
// everything again. Its base class sets up the browser engine's services of
// the UI task (logger, message dispatcher, WAE user agent) and delivers the
// dispatcher messages that arrive as phone messages.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "panel.h"
#include "rz_browser_appservices.h"
#include "rz_browser_focus_ujx.h"
#include "rz_browser_menuif.h"
#include "rz_status.h"
#include "rz_types.h"
#include "rzx_msg_dsp_ujx.h"

struct RZ_HED_UrlRequest_t;
struct IfWta;

constexpr std::uint16_t RZ_BROWSER_PANEL_OBJECT = 0x55;
constexpr std::uint16_t RZ_BROWSER_APPLICATION_OBJECT = 0x56;

// Events of the browser application (arguments as the sender passes them;
// the result is what the synchronous send returns).
enum : std::uint16_t {
    RZ_BROWSER_EV_BASE_QUERY = 0x4200,      // answers 1
    RZ_BROWSER_EV_LOAD = 0x4210,            // (URL, listener object, listener word)
    RZ_BROWSER_EV_LOAD_URL = 0x4211,        // the same, from the start URL application
    RZ_BROWSER_EV_RELOAD = 0x4212,
    RZ_BROWSER_EV_STOP = 0x4213,            // (flag byte)
    RZ_BROWSER_EV_GET_URL = 0x4214,         // result: a new UCS-2 copy, or none
    RZ_BROWSER_EV_CLOSE = 0x4215,
    RZ_BROWSER_EV_OPEN_MENU = 0x4216,       // (value, kind)
    RZ_BROWSER_EV_CLEAR_COOKIES = 0x4219,   // (client object)
    RZ_BROWSER_EV_COOKIES_CLEARED = 0x421A, // (client object)
    RZ_BROWSER_EV_GAIN_FOCUS = 0x421B,
    RZ_BROWSER_EV_LOSE_FOCUS = 0x421C,
    RZ_BROWSER_EV_GET_TITLE = 0x421D,       // result: a new UCS-2 copy, or none
    RZ_BROWSER_EV_DISPLAY_LIGHT = 0x421E,
    RZ_BROWSER_EV_LOSE_FOCUS_2 = 0x421F,
    RZ_BROWSER_EV_GAIN_FOCUS_2 = 0x4220,
    RZ_BROWSER_EV_CLOSE_AND_TELL = 0x4221,  // (object or none): 0x4222 to it afterwards
    RZ_BROWSER_EV_CLOSED = 0x4222,
    RZ_BROWSER_EV_OPTIONS_CHOICE = 0x4223,  // (selection id, 32-bit)
    RZ_BROWSER_EV_PHONE_NUMBERS = 0x4224,   // result: the page's numbers, each ended by CR
    RZ_BROWSER_EV_SUSPEND = 0x4225,         // (requester or none): 0x4227 to it afterwards
    RZ_BROWSER_EV_RESUME = 0x4226,          // (requester or none): 0x4228 to it afterwards
    RZ_BROWSER_EV_SUSPENDED = 0x4227,
    RZ_BROWSER_EV_RESUMED = 0x4228,
    RZ_BROWSER_EV_SECURITY_INFO = 0x422B,   // (pointer to a string pointer)
    RZ_BROWSER_EV_IGNORED_1 = 0x4301,
    RZ_BROWSER_EV_IGNORED_2 = 0x4302,
    RZ_BROWSER_EV_WAIT_STOP = 0x4308,       // (flag byte), from the wait note
    RZ_BROWSER_EV_TIMER = 0x1A1A,           // (timer handle, user byte)
};

// Panel commands the application and the platform shell send to the panel
// (PanelApp 0x7225 with the command and its arguments).
enum : std::uint16_t {
    RZ_BROWSER_CMD_SET_BOX_TREE = 0x8464,   // (pointer to the root box field)
    RZ_BROWSER_CMD_SHOW_BOX = 0x8465,       // (box)
    RZ_BROWSER_CMD_ACTIVATE = 0x8466,
    RZ_BROWSER_CMD_TITLE = 0x8467,          // (label descriptor, value record {3, 0x30040002, text})
    RZ_BROWSER_CMD_SOFT_KEY_1 = 0x8468,     // (text id)
    RZ_BROWSER_CMD_SOFT_KEY_2 = 0x8469,     // (text id)
    RZ_BROWSER_CMD_TIMER = 0x846A,          // (timer user byte)
    RZ_BROWSER_CMD_SAVE_TO_PHONEBOOK = 0x846B,
    RZ_BROWSER_CMD_TAB_ITEM = 0x846C,       // (options-list item id)
};

// Panel notifications of the browser panel.
constexpr std::uint16_t RZ_BROWSER_NTF_MENU = 0x8461;     // (value): the options menu
constexpr std::uint16_t RZ_BROWSER_NTF_END_KEY = 0x8462;  // closes the browser

// The title record of command 0x8467: {3, the label's text attribute, text}.
struct RZ_Browser_TitleRecord_t {
    AttrWord count;
    AttrWord attribute;
    AttrWord text;
};
constexpr AttrWord RZ_BROWSER_TITLE_ATTRIBUTE = 0x30040002;

struct RZ_Browser_AppPanel {
    PanelApp base;
};

struct RZ_MVC_UJXShell_t;

struct RZ_Browser_Application {
    ConnLayer base;                          // RZ_Browser_BaseApp
    RZ_Browser_AppPanel panel;               // object 0x55
    RZ_MVC_UJXShell_t* shell;                // created on the first load, or null
    MenuIF menu;
    IfWta* wta;
    void* wtaProxy;                          // the server of resource 0x6C, or null
    // pageShown (set when the first load after opening has finished),
    // loadDepth (load-progress starts not yet stopped), the focus flag and
    // the menu: what the application services read.
    RZ_Browser_AppState_t state;
    RZ_HED_UrlRequest_t* savedBrowserState;  // the page kept while suspended
};

extern const OocClass RZ_Browser_BaseApp_Class;
extern const OocClass RZ_Browser_Application_Class;
extern const OocClass RZ_Browser_AppPanel_Class;

// Start-table entries: the application into its static storage (object
// 0x56), and its embedded panel (object 0x55).
void RZ_Browser_Application_Create(std::uint16_t object);
void RZ_Browser_AppPanel_Create(std::uint16_t object);
// The static application (whether created or not).
RZ_Browser_Application* RZ_Browser_Application_Get();

// Whether the browser has the focus: RZ_Browser_IsFocused (its flag is the
// application's state.focused).

// The browser panel: a title label (0, 0, 128, 9) over the view widget
// (0, 9, 128, 112) in layout 0x1D5.
extern const PANEL_DEFINITION RZ_Browser_PanelDefinition;
constexpr std::uint16_t RZ_BROWSER_PANEL_TITLE = 1;  // the phone shell's title label descriptor
constexpr std::uint16_t RZ_BROWSER_PANEL_VIEW = 2;
constexpr std::uint16_t RZ_BROWSER_PANEL_LEFT_KEY = 3;   // the soft keys' labels, below the view
constexpr std::uint16_t RZ_BROWSER_PANEL_RIGHT_KEY = 4;
constexpr std::uint16_t RZ_BROWSER_PANEL_LAYOUT = 0x1D5;
constexpr std::uint16_t RZ_BROWSER_PANEL_TITLE_ZONE = 0x01;
constexpr std::uint16_t RZ_BROWSER_PANEL_VIEW_ZONE = 0x02;
constexpr std::uint16_t RZ_BROWSER_PANEL_LEFT_KEY_ZONE = 0x03;
constexpr std::uint16_t RZ_BROWSER_PANEL_RIGHT_KEY_ZONE = 0x04;

// Dispatcher message type of the browser's close (to dispatcher key 1) and
// of the deferred close.
constexpr RZ_Uint16 RZ_BROWSER_MSG_CLOSED = 414;
constexpr RZ_Uint16 RZ_BROWSER_MSG_CLOSE_LATER = 501;

// Resources the application talks to.
constexpr std::uint8_t RZ_BROWSER_RESOURCE_6C = 0x6C;
constexpr std::uint8_t RZ_BROWSER_RESOURCE_LIGHT = 0x3A;
constexpr std::uint8_t RZ_BROWSER_RESOURCE_MENU = 0x18;

// UI text ids.
constexpr std::uint16_t RZ_BROWSER_TEXT_OPTIONS_ITEM = 1313;

// The WML interpreter of the page shown when it is a WML 1.x deck, else
// null: where the WTA answers set their variables.
void* RZ_Browser_CurrentWmlInterpreter(RZ_Browser_Application* app);
