// java_manager_applApplication: the Java applications' entry in the phone's
// menu. It has no panel of its own: the menu server hands it the activation
// of the Java menu's items and for each it starts the matching delegate
// (the installed applications and the e-mail MIDlet's options in the
// explorer, the two download-link categories in the link delegate, the
// free memory for Java in the info delegate), waits for the delegate's
// report, frees what it gave the delegate and waits for the next
// activation. One static object of the UI task, made at start-up and never
// deleted.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

struct JavaInfoStartParam;
// The link delegate's start record (java_link_deleg.h).
struct LinkDelegStartParameter;

constexpr std::uint16_t JAVA_MANAGER_APPL_OBJECT = 0xE2;

// The Java menu's items this object owns (activation type 2 each).
constexpr std::uint16_t JAVA_MENU_ITEM_LINKS_SERVICES = 3;   // link delegate, category mask 4
constexpr std::uint16_t JAVA_MENU_ITEM_APPLICATIONS = 31;    // explorer, start parameter 0
constexpr std::uint16_t JAVA_MENU_ITEM_LINKS_OTHER = 32;     // link delegate, category mask 8
constexpr std::uint16_t JAVA_MENU_ITEM_MEMORY = 33;          // info delegate, the free memory
constexpr std::uint16_t JAVA_MENU_ITEM_EMAIL = 34;           // explorer, start parameter 2
// The Java options list application's item (object 0xE4).
constexpr std::uint16_t JAVA_MENU_ITEM_OPTIONS = 0x0023;
constexpr std::uint8_t JAVA_MENU_ACTIVATION = 2;

// The user setting (one bit) that keeps the two download-link items shown.
constexpr std::uint8_t JAVA_MANAGER_LINKS_SETTING = 22;

// Events to itself: the menu server's messages 1 (with byte 5 = 1) and 2,
// only traced.
constexpr std::uint16_t JAVA_MANAGER_MENU_REQUEST = 0x8462;  // (item, payload)
constexpr std::uint16_t JAVA_MANAGER_MENU_CLOSED = 0x8463;   // (item, payload)

// Menu server messages it sends: 5 hides an item, 6 closes the open menus.
constexpr std::uint8_t JAVA_MANAGER_MENU_HIDE = 5;
constexpr std::uint8_t JAVA_MANAGER_MENU_LEAVE = 6;

// Texts: the link delegate's titles, the info delegate's title and the
// free-memory line (one number, the free kB).
constexpr std::uint16_t JAVA_MANAGER_TEXT_LINKS_OTHER = 746;
constexpr std::uint16_t JAVA_MANAGER_TEXT_MEMORY_TITLE = 750;
constexpr std::uint16_t JAVA_MANAGER_TEXT_MEMORY_FREE = 785;
constexpr std::uint16_t JAVA_MANAGER_TEXT_LINKS_SERVICES = 1340;

// The link delegate's category masks.
constexpr std::uint8_t JAVA_MANAGER_LINKS_MASK_SERVICES = 4;
constexpr std::uint8_t JAVA_MANAGER_LINKS_MASK_OTHER = 8;

// The folders of the free-memory line: "java" (with a size limit) and the
// two suite folders; the flash drive.
constexpr std::uint32_t JAVA_MANAGER_FOLDER_JAVA = 0x10007;
constexpr std::uint32_t JAVA_MANAGER_FOLDER_APPLICATIONS = 0x10008;
constexpr std::uint32_t JAVA_MANAGER_FOLDER_GAMES = 0x10009;
constexpr std::uint8_t JAVA_MANAGER_FLASH_DRIVE = 1;

// States.
enum : std::uint8_t {
    JAVA_MANAGER_BEFORE_START = 0,
    JAVA_MANAGER_WAITING_EXPLORER = 1,
    JAVA_MANAGER_WAITING_LINK_DELEG = 2,
    JAVA_MANAGER_WAITING_SUICIDE = 3,
    JAVA_MANAGER_WAITING_FOR_MENU = 4,
    JAVA_MANAGER_INFO_DELEG_ACTIVE = 5,
};

// Activation contexts on the state stack.
enum : std::uint16_t {
    JAVA_MANAGER_CXT_APPLICATIONS = 1,
    JAVA_MANAGER_CXT_JAVA_SIM = 2,
    JAVA_MANAGER_CXT_SERVICES = 3,
    JAVA_MANAGER_CXT_SYSTEM_PROPS = 4,
};

struct java_manager_applApplication {
    PanelApp base;
    SM_StateStackN<3> stack;                // activation contexts
    void* explorer;                         // the delegates last started
    void* infoDeleg;
    void* linkDeleg;
    std::uint8_t* explorerExit;             // the explorer's exit value (1 byte)
    std::uint8_t* explorerStart;            // its start parameter (1 byte)
    LinkDelegStartParameter* linkStart;
    JavaInfoStartParam* infoStart;
    std::uint32_t menuItem;                 // of the last accepted activation
    std::uint32_t activationType;
    ucs2_char* text1;                       // texts owned here; the free-memory
    ucs2_char* text2;                       // line is text 2
    std::uint8_t linkFlag;                  // 1 when item 3 chose the link delegate
    std::uint8_t state;
    std::uint8_t enteredState;              // activations are taken only while 4
};

extern const OocClass java_manager_applApplication_Class;

// Start-table creation (object 0xE2).
void java_manager_applApplication_Create(std::uint16_t object);
java_manager_applApplication* java_manager_applApplication_get();

// The free-memory line's number: kB(a + b + c + d) - (kB(c) + kB(d)) with
// the Java kilobyte rounding (jam_bytes_to_kb), the byte sum in 32 bits, 0
// when the difference is negative. a: free bytes of the flash drive, b: bytes left
// under the limit of "java", c and d: the sizes of "applications" and
// "games".
std::uint32_t java_manager_appl_free_kb(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
