/*
 * Runs the browser's options menu as an event-driven object between the menu server and the
 * applications its items start. Opening and closing go out as byte messages; a chosen item comes
 * back through the incoming-message handler, which stores its number and dispatches it as an event
 * to the bookmarks, start-URL, settings or browser application, or to a downloads list created
 * here. Two fields carry the state: a non-zero `kind` marks a menu as open, and a non-null
 * `downloadList` marks a list as existing. Construction registers the browser application with the
 * settings object.
 */
#include "rz_browser_menuif.h"

#include <cstring>

#include "cm_commgr.h"
#include "java_link_deleg.h"
#include "rz_browser_application.h"
#include "rz_mvc_ujxshell.h"
#include "rz_widgetif.h"
#include "text.h"

namespace {

// The browser settings application (object 0x67) and its events: the
// browser application registers, a settings page is opened.
constexpr std::uint16_t kSettingsObject = 0x67;
constexpr std::uint16_t kSettingsRegister = 0x42C0;  // (browser application)
constexpr std::uint16_t kSettingsOpen = 0x42C1;      // (code)
void ToSettings(std::uint16_t event, OocWord a1 = 0) { RZ_Browser_SendEvent(kSettingsObject, event, a1); }

MenuIF* M(void* o) { return static_cast<MenuIF*>(o); }

// Object numbers and events of the applications the menu items start.
constexpr std::uint16_t kBookmarksObject = 0x5B;
constexpr std::uint16_t kBookmarksOpen = 0x4320;
constexpr std::uint16_t kStartUrlObject = 0x58;
constexpr std::uint16_t kStartUrlHome = 0x4311;
constexpr std::uint16_t kStartUrlAddress = 0x4312;

// A request to the menu server with the application as sender.
void ToMenuServer(const std::uint8_t* bytes, std::size_t n) {
    // The bytes are copied into a message of their own, so callers may pass stack arrays. If the
    // allocation fails the request is dropped and the caller is not told.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(RZ_BROWSER_RESOURCE_MENU, RZ_Browser_Application_Get(), m);
}

void CloseMenu(MenuIF* menu) {
    const std::uint8_t close[2] = {0, MENUIF_MSG_CLOSE};
    ToMenuServer(close, sizeof close);
    // Zero marks the menu as closed, so the next open sends no close message first.
    menu->kind = 0;
}

const RZ_Ucs2 kMissingText[] = {'M', 'i', 's', 's', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't', 0};

void CarryOut(MenuIF* menu, std::uint16_t item) {
    switch (item) {
        case MENUIF_ITEM_BOOKMARKS: RZ_Browser_SendEvent(kBookmarksObject, kBookmarksOpen, 0); break;
        case MENUIF_ITEM_HOME:
        case MENUIF_ITEM_HOME_2: RZ_Browser_SendEvent(kStartUrlObject, kStartUrlHome, ooc_ptr(menu), 1); break;
        case MENUIF_ITEM_SETTINGS: ToSettings(kSettingsOpen); break;
        case MENUIF_ITEM_ADDRESS: RZ_Browser_SendEvent(kStartUrlObject, kStartUrlAddress, ooc_ptr(menu), 1); break;
        case MENUIF_ITEM_CLEAR_COOKIES:
            ooc_send1(RZ_Browser_Application_Get(), RZ_BROWSER_EV_CLEAR_COOKIES, ooc_ptr(menu));
            break;
        case MENUIF_ITEM_DOWNLOADS: {
            // One list at a time: while the pointer is set, choosing the item again does nothing.
            // It is cleared when the list reports its end or the menu object is closed.
            if (menu->downloadList) break;
            menu->downloadList = LinkDelegApplication_Create(menu);
            if (!menu->downloadList) break;
            // The request lives on the stack and is passed by address, so it is valid only while
            // the start event is being handled.
            const LinkDelegStartParameter request = {kMissingText, LINK_DELEG_MASK_DOWNLOADS, 1, 0, 0};
            ooc_send1(menu->downloadList, LINK_DELEG_START, ooc_ptr(&request));
            break;
        }
        // The same settings event as the plain settings item, with 9 as its argument instead of 0.
        case MENUIF_ITEM_SETTINGS_9: ToSettings(kSettingsOpen, 9); break;
        default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The superclass constructs first; the fields are then set to the state "no menu, no list".
    ooc_send_super(&MenuIF_Class, o, id, a1, a2, a3);
    M(o)->lastItem = 0;
    M(o)->value = M(o)->kind = 0;
    M(o)->downloadList = nullptr;
    ToSettings(kSettingsRegister, ooc_ptr(RZ_Browser_Application_Get()));
    return ooc_ptr(o);
}

OocWord Start(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // The item number stands in bytes 2 and 3, high byte first, the same layout in which a chosen
    // item is read back.
    const std::uint8_t enable[8] = {0, MENUIF_MSG_ENABLE_ITEM, 0, MENUIF_ITEM_DOWNLOADS, 1, 0, 0, 0};
    ToMenuServer(enable, sizeof enable);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The high byte of the key names the sending resource; messages of other resources and null
    // messages are ignored.
    if ((key >> 8) != RZ_BROWSER_RESOURCE_MENU || !p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    if (p[1] == MENUIF_MSG_STATE) {
        // Each payload byte is read only after a length check. This state closes a menu of kind 1
        // only; other kinds stay open.
        if (n > 5 && p[5] == 8 && M(o)->kind == 1) CloseMenu(M(o));
    } else if (p[1] == MENUIF_MSG_ITEM_CHOSEN && n >= 4) {
        // High byte first: bytes 1 and 2 make item 258.
        M(o)->lastItem = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        CarryOut(M(o), M(o)->lastItem);
    }
    return 0;
}

OocWord Open(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // The close must go out before `kind` is overwritten, so the server gets close and then open.
    if (M(o)->kind != 0) CloseMenu(M(o));
    const auto kind = static_cast<std::uint8_t>(a2);
    const std::uint16_t type = kind == 2 ? MENUIF_TYPE_KIND_2 : MENUIF_TYPE_OTHER;
    const std::uint8_t open[12] = {0, MENUIF_MSG_OPEN, 0, 0, static_cast<std::uint8_t>(type >> 8),
                                   static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0};
    ToMenuServer(open, sizeof open);
    M(o)->value = static_cast<std::uint8_t>(a1);
    M(o)->kind = kind;
    return 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CloseMenu(M(o));
    if (void* list = M(o)->downloadList) {
        // The field is cleared before the kill is sent, so an end event raised during it finds no
        // list, and a second close cannot kill the same list again.
        M(o)->downloadList = nullptr;
        ooc_send0(list, LINK_DELEG_KILL);
    }
    return 0;
}

OocWord DownloadsEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The list is only forgotten here, not killed; the downloads item can then create a new one.
    M(o)->downloadList = nullptr;
    return 0;
}

// The note's end comes back as 0x4297 (ignored).
RZ_Word NoteEnded(RZ_Word object, RZ_Word, RZ_Word, RZ_Word) {
    // `object` is the menu registered with the callback; this turns the plain function call back
    // into an event to it.
    if (void* menu = ooc_as<void>(object)) ooc_send0(menu, MENUIF_NOTE_ENDED);
    return 0;
}

OocWord CookiesCleared(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The callback is replaced before the note is requested, so that the note's end reaches this
    // menu and not an earlier registrant.
    RZWidgetIF_ResetCallback();
    RZWidgetIF_SetCallback(ooc_ptr(o), NoteEnded);
    RZ_Browser_SendEvent(RZWIDGETIF_OBJECT, RZWIDGETIF_NOTE, ooc_ptr(TEXT_ID(MENUIF_TEXT_COOKIES_CLEARED)),
                         RZWIDGETIF_KIND_NOTE_2);
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},          {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},          {MENUIF_OPEN, Open},
    {MENUIF_CLOSE, Close},               {MENUIF_DOWNLOADS_ENDED, DownloadsEnded},
    {MENUIF_COOKIES_CLEARED, CookiesCleared}, {MENUIF_NOTE_ENDED, Ignored},
    {MENUIF_LOAD_ENDED, Ignored},        {0, nullptr},
};

}  // namespace

// The 9 is the number of handlers in the event table without its closing null entry; change both
// together.
const OocClass MenuIF_Class = {&MenuIF_Class, &Object_Class, kEvents, 9, sizeof(MenuIF), "MenuIF"};
