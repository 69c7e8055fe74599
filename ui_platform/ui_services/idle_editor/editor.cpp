// The idle editor service: the idle panel with the menu's soft key, the
// editing panel, key tones, key subscribers and the typed text.
#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "editor_ksd.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "srvtone.h"
#include "ui_types.h"
#include "text.h"
#include "wgt_editbox.h"
#include "wgt_label.h"

namespace {

struct KeyRecord {
    std::uint16_t zero;
    std::uint16_t key;
    std::uint32_t reserved;
};

struct EditorApp {
    PanelApp base;
    void* subscribers[EDITOR_APP_MAX_SUBSCR];
    void* long_subscribers[EDITOR_APP_MAX_LSKPSUBSCR];
    char16_t text[EDITOR_APP_TEXT_MAX + 2];
    UI_EVENT_REC* initial_command;
    KeyRecord* initial_record;
    std::uint16_t initial_key;
    std::uint8_t panel_state;  // 0 not started, 1 idle panel, 2 editing panel
    std::uint8_t subscriber_count;
    std::uint8_t long_subscriber_count;
    std::uint8_t ready;
    std::uint8_t key_down;
};

EditorApp g_editor;
bool g_created = false;
std::uint32_t g_label = 0;

constexpr std::uint16_t kReadyIndication = 0x15C0;
const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, kReadyIndication, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

EditorApp* E() { return &g_editor; }

unsigned Length(const char16_t* t, unsigned max) {
    unsigned n = 0;
    while (t && n < max && t[n]) ++n;
    return n;
}

void StoreText(const char16_t* t) {
    std::memset(E()->text, 0, sizeof E()->text);
    const unsigned n = Length(t, EDITOR_APP_TEXT_MAX);
    if (n) std::memcpy(E()->text, t, n * 2);
}

// A tone of `tone_type` at the type's volume, with a note value (the key).
void Tone(std::uint16_t tone, std::uint8_t tone_type, std::uint8_t note_value) {
    const TonePlayReq r{0, tone, tone_type, 0, 0, SRVTONE_VOLUME_DEFAULT, 0, 0, note_value, 0, nullptr};
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, E(), m);
}
void PressTone(std::uint16_t key) { Tone(8, 24, static_cast<std::uint8_t>(key)); }
void ReleaseTone() { Tone(8, 24, 255); }

void TellSubscribers(std::uint16_t event, OocWord a1, OocWord a2) {
    EditorApp* e = E();
    // A copy: a subscriber may change the list while it is told.
    void* list[EDITOR_APP_MAX_SUBSCR];
    const unsigned n = e->subscriber_count;
    std::memcpy(list, e->subscribers, sizeof list);
    for (unsigned i = 0; i < n; ++i)
        if (list[i]) ooc_send(list[i], event, a1, a2, 0);
}

// The label goes to the panel as the text id's pointer.
void SendLabel(void* o) {
    PanelApp_SendPanelCommand2(o, 159, ATTR_TEXT, ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(g_label))));
}

void FreeInitial() {
    EditorApp* e = E();
    if (e->initial_command) os_block_dealloc(e->initial_command);
    if (e->initial_record) os_block_dealloc(e->initial_record);
    e->initial_command = nullptr;
    e->initial_record = nullptr;
}

void SwitchTo(std::uint8_t state, std::uint16_t initial_key) {
    EditorApp* e = E();
    e->panel_state = state;
    e->initial_key = initial_key;
    ooc_send0(e, PANELAPP_CLOSE);
}

void CheckText() {
    std::uint32_t status = 0;
    const unsigned n = Length(E()->text, EDITOR_APP_TEXT_MAX);
    ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_CHECK, ooc_ptr(&status), ooc_ptr(E()->text), n);
    if (status == KMFPREP_CLOSE_EDITOR) ReleaseTone();
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    EditorApp* e = E();
    const OocClass* cls = e->base.base.cls;
    std::memset(e, 0, sizeof *e);
    e->base.base.cls = cls;
    ooc_send_super(&EditorApp_Class, o, id, a1, a2, a3);
    editor_ksd_sender_set(o);
    ooc_send(const_cast<OocClass*>(&EditorKSD_Class), OOC_CONSTRUCT, 0, 0, 0);
    if (CM_ComMgr_Instance()) {
        CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
        CM_ComMgr_SetSubscriptions(o, kSubscriptions);
        CM_ComMgr_SetReady(o);
    }
    g_created = true;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditorApp* e = E();
    std::memset(e->text, 0, sizeof e->text);
    e->subscriber_count = 0;
    std::memset(e->subscribers, 0, sizeof e->subscribers);
    e->ready = 0;
    e->panel_state = 1;
    e->initial_key = 0;
    FreeInitial();
    e->key_down = 0;
    g_label = 0;
    ooc_send(o, PANELAPP_OPEN, ooc_ptr(&editor_idle_panel), 9, 0);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeInitial();
    g_created = false;
    return ooc_send_super(&EditorApp_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    if (key == 0x0E60 || key == 0x0E61) {
        ooc_send(const_cast<OocClass*>(&EditorKSD_Class), key == 0x0E60 ? EDITORKSD_SUBSCRIBE : EDITORKSD_UNSUBSCRIBE,
                 a2, a1, 0);
        CM_KMFMes_Free(payload);
        return 0;
    }
    if (key == kReadyIndication) {
        E()->ready = 1;
        if (E()->panel_state == 2) PanelApp_SendPanelCommand0(E(), 153);
        CM_KMFMes_Free(payload);
        return 0;
    }
    // Messages to the class itself carry no instance: they are the key
    // sequences' only.
    if (o != E()) {
        CM_KMFMes_Free(payload);
        return 0;
    }
    return ooc_send_super(&EditorApp_Class, o, id, a1, a2, a3);
}

// `record` is the key record of a press typed on the editing panel (0 for
// other keys). The first key, which sounded on the idle panel, comes back
// through the editing panel with the editor's own record: the subscribers
// hear of it, but its tone is already sounding.
void KeyEvent(std::uint16_t code, std::uint16_t raw, OocWord record = 0) {
    const auto key = static_cast<std::uint16_t>(raw & ~0x0400);
    if (code == 15) {
        const bool fed_back = record != 0 && record == ooc_ptr(E()->initial_record);
        if (!fed_back) PressTone(key);
        E()->key_down = 1;
    } else {
        ReleaseTone();
        E()->key_down = 0;
    }
    TellSubscribers(PANELAPP_NOTIFIED, code, key);
}

// Characters typed on the PC keyboard come as 0xA000 plus the character;
// the field takes the character itself.
constexpr std::uint16_t kPcFirst = 0xA020, kPcLast = 0xA07E, kPcBase = 0xA000;
// The panels' notifications and command for them.
constexpr std::uint16_t kPcFirstKey = 170;  // on the idle panel (a1 = key record)
constexpr std::uint16_t kPcTyped = 171;     // on the editing panel (a1 = key record)
constexpr std::uint16_t kInsertChar = 172;  // to the editing panel: the character

// The PC character of a key information record, or 0.
std::uint16_t PcCharacter(OocWord record) {
    const auto* r = reinterpret_cast<const KeyRecord*>(record);
    if (!r || r->key < kPcFirst || r->key > kPcLast) return 0;
    return static_cast<std::uint16_t>(r->key - kPcBase);
}

// Whether the editor's open panel is the one in front. A character typed on
// the PC keyboard that the application in front did not take reaches the
// panels behind it; the idle screen types it only when it is itself in
// front.
bool InFront() {
    const std::uint32_t handle = E()->base.handle;
    return handle != 0 && panel_in_front(static_cast<const Panel*>(PanelServer_look_up(handle)));
}

// The first key on the idle panel: its tone, and the editing panel that
// opens with it.
void FirstKey(std::uint16_t key) {
    EditorApp* e = E();
    PressTone(key);
    FreeInitial();
    e->initial_record = static_cast<KeyRecord*>(os_block_alloc(sizeof(KeyRecord)));
    if (e->initial_record) *e->initial_record = KeyRecord{0, key, 0};
    SwitchTo(2, key);
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    EditorApp* e = E();
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
        case 6: {
            if (a2 == 0)
                StoreText(nullptr);
            else
                StoreText(reinterpret_cast<const char16_t*>(a3));
            TellSubscribers(EDITOR_TEXT_CHANGED, 0, a2);
            if (a2 == 0)
                SwitchTo(1, 0);
            else if (e->panel_state == 1)
                SwitchTo(2, e->initial_key);
            CheckText();
            break;
        }
        case 15: KeyEvent(15, static_cast<std::uint16_t>(a2), a3); break;
        case 16:
        case 148: KeyEvent(code == 148 ? 15 : code, static_cast<std::uint16_t>(a2)); break;
        case 17: TellSubscribers(PANELAPP_NOTIFIED, 17, 0); break;
        case 146: {
            const auto key = static_cast<std::uint16_t>(a2);
            if (key & 0x0400) {
                Tone(2, 0, 4);
                break;
            }
            FirstKey(key);
            break;
        }
        case kPcFirstKey: {
            // The key record is the keyboard's: the editing panel gets a copy
            // with the PC code, which its own map turns into the character.
            const auto* record = reinterpret_cast<const KeyRecord*>(a2);
            if (PcCharacter(a2) != 0 && InFront()) FirstKey(record->key);
            break;
        }
        case kPcTyped:
            if (const std::uint16_t c = PcCharacter(a2); c != 0 && InFront())
                PanelApp_SendPanelCommand1(o, kInsertChar, c);
            break;
        case 147:
            StoreText(nullptr);
            TellSubscribers(EDITOR_TEXT_CHANGED, 0, a2);
            SwitchTo(1, 0);
            break;
        case 149: srvms_soft_key_pressed(0xE004); break;
        default: break;
    }
    return ooc_send_super(&EditorApp_Class, o, id, a1, a2, a3);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditorApp* e = E();
    if (e->panel_state == 1) {
        FreeInitial();
        ooc_send(o, PANELAPP_OPEN, ooc_ptr(&editor_idle_panel), 9, 0);
    } else if (e->panel_state == 2) {
        ooc_send(o, PANELAPP_OPEN, ooc_ptr(&editor_editing_panel), 11, 0);
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditorApp* e = E();
    if (e->panel_state == 1) {
        if (g_label) SendLabel(o);
        return 0;
    }
    if (e->panel_state != 2) return 0;
    if (e->initial_key == 0 || !e->initial_record) {
        PanelApp_SendPanelCommand1(o, 145, ooc_ptr(e->text));
    } else {
        if (!e->initial_command) e->initial_command = static_cast<UI_EVENT_REC*>(os_block_alloc(sizeof(UI_EVENT_REC)));
        if (e->initial_command) {
            *e->initial_command = UI_EVENT_REC{static_cast<std::uint16_t>(e->initial_key | 0x1000), UI_KIND_EVENT,
                                               ooc_ptr(e->initial_record), 0, 3};
            PanelApp_SendPanelCommand1(o, 148, ooc_ptr(e->initial_command));
        }
    }
    if (!e->ready) PanelApp_SendPanelCommand0(o, 152);
    return 0;
}

// A full list refuses the new entry after the assertion.
OocWord AddSubscriber(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    EditorApp* e = E();
    const bool key_list = id == EDITOR_ADD_SUBSCRIBER;
    void** list = key_list ? e->subscribers : e->long_subscribers;
    std::uint8_t& count = key_list ? e->subscriber_count : e->long_subscriber_count;
    const unsigned max = key_list ? EDITOR_APP_MAX_SUBSCR : EDITOR_APP_MAX_LSKPSUBSCR;
    if (count >= max) {
        host::assert_report(key_list ? "this->SubscriberCount < EDITOR_APP_MAX_SUBSCR"
                                     : "this->LongSKPressSubscriberCount < EDITOR_APP_MAX_LSKPSUBSCR",
                            __FILE__, __LINE__);
        return 0;
    }
    list[count++] = reinterpret_cast<void*>(a1);
    return 0;
}

OocWord RemoveSubscriber(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    EditorApp* e = E();
    const bool key_list = id == EDITOR_REMOVE_SUBSCRIBER;
    void** list = key_list ? e->subscribers : e->long_subscribers;
    std::uint8_t& count = key_list ? e->subscriber_count : e->long_subscriber_count;
    unsigned kept = 0;
    for (unsigned i = 0; i < count; ++i)
        if (list[i] != reinterpret_cast<void*>(a1)) list[kept++] = list[i];
    for (unsigned i = kept; i < count; ++i) list[i] = nullptr;
    count = static_cast<std::uint8_t>(kept);
    return 0;
}

OocWord SetText(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 != 0) return 0;
    StoreText(reinterpret_cast<const char16_t*>(a2));
    if (E()->panel_state == 1)
        SwitchTo(2, 0);
    else if (E()->panel_state == 2)
        PanelApp_SendPanelCommand1(o, 145, ooc_ptr(E()->text));
    return 0;
}

OocWord GetText(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (a1 != 0 || !a2) return 0;
    const unsigned n = Length(E()->text, static_cast<unsigned>(a3));
    std::memcpy(reinterpret_cast<char16_t*>(a2), E()->text, n * 2);
    return n;
}

OocWord ClearText(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 != 0) return 0;
    StoreText(nullptr);
    if (E()->panel_state == 2) PanelApp_SendPanelCommand0(o, 144);
    return 0;
}

OocWord StartEditing(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (E()->panel_state != 0) return 0;
    E()->panel_state = 2;
    E()->initial_key = static_cast<std::uint16_t>(a1);
    ooc_send(o, PANELAPP_OPEN, ooc_ptr(&editor_editing_panel), 11, 0);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {EDITOR_ADD_SUBSCRIBER, AddSubscriber},
    {EDITOR_REMOVE_SUBSCRIBER, RemoveSubscriber},
    {EDITOR_SET_TEXT, SetText},
    {EDITOR_GET_TEXT, GetText},
    {EDITOR_CLEAR_TEXT, ClearText},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {EDITOR_START_EDITING, StartEditing},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_ACTIVATION_COMPLETE, Nothing},
    {OOC_FINALIZE, Finalize},
    {EDITOR_ADD_LONG_SUBSCRIBER, AddSubscriber},
    {EDITOR_REMOVE_LONG_SUBSCRIBER, RemoveSubscriber},
    {0, nullptr},
};

// ---- The panels ----

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint16_t kSoftKey = 1, kSoftKeyZone = 0x19;
constexpr std::uint16_t kIdleLayout = 0x1F0, kEditingLayout = 0x1F1;

const PanelActionWord kLabel[] = {pa_head(kSoftKey, WGT_SET_ATTRIBUTE, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kSoftKeyPressed[] = {pa_head(PA_NOTIFY, 149, PA_LAST | PA_NONE)};
const PanelActionWord kCleared[] = {pa_head(PA_NOTIFY, 6, PA_LAST | PA_TWO), 0, 0};
#define FIRST(name, k) const PanelActionWord kFirst##name[] = {pa_head(PA_NOTIFY, 146, PA_LAST | PA_TWO), k, 0};
FIRST(0, '0') FIRST(1, '1') FIRST(2, '2') FIRST(3, '3') FIRST(4, '4') FIRST(5, '5') FIRST(6, '6') FIRST(7, '7')
FIRST(8, '8') FIRST(9, '9') FIRST(Star, '*') FIRST(Hash, '#')
#undef FIRST

constexpr std::uint16_t kPressed = UI_KEY_PRESS;
// The characters of the PC keyboard the panels offer, 0x20 to 0x7E but
// 0x60, under the mask 0xA000 | press.
constexpr auto kPcCharArray = [] {
    std::array<std::uint16_t, kPcLast - kPcFirst + 1> codes{};
    unsigned n = 0;
    for (std::uint16_t c = kPcFirst; c <= kPcLast; ++c)
        if (c != kPcBase + 0x60) codes[n++] = static_cast<std::uint16_t>(c - kPcBase);
    return codes;
}();
constexpr std::uint16_t kPcPressed = kPcBase | kPressed;
// The key record goes along: the notification reads the character from it.
const PanelActionWord kFirstPc[] = {pa_head(PA_NOTIFY, kPcFirstKey, PA_LAST | kFromR), 0, 0, 0};
#define KEY(name, k) {static_cast<std::uint16_t>(k | kPressed), UI_KIND_EVENT, kFirst##name}
const PANEL_MAP_ENTRY kIdleMap[] = {
    {159, UI_KIND_COMMAND, kLabel},
    {0xE004 | kPressed, UI_KIND_EVENT, kSoftKeyPressed},
    KEY(0, '0'), KEY(1, '1'), KEY(2, '2'), KEY(3, '3'), KEY(4, '4'), KEY(5, '5'), KEY(6, '6'), KEY(7, '7'),
    KEY(8, '8'), KEY(9, '9'), KEY(Star, '*'),
    {'#' | kPressed, UI_KIND_EVENT, kFirstHash},
    {kPcPressed, UI_KIND_CODE_SET, kPcCharArray.data()},
    {0, UI_KIND_EVENT | PANEL_MAP_LAST, kFirstPc},
    {0, 0, nullptr},
};
#undef KEY
// The editing panel: the typed number in its field. The panel feeds the
// field the text (145), the first key (148) and the clear (144); the field
// reports each change of its text, which goes to the editor as notification
// 6 with the length and the text. The clear key deletes the last character
// and, held, the whole text; the other control keys are not characters and
// stay out of the field; the call key goes to the key subscribers.
constexpr std::uint16_t kField = 2, kFieldZone = 0x6F;
const PanelActionWord kSetField[] = {pa_head(kField, EDITBOX_SET_TEXT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kClearField[] = {pa_head(kField, EDITBOX_CLEAR, PA_LAST | PA_NONE)};
// The initial key command is a key event record: the panel handles it as
// if it had come from the keyboard, and so offers the key to the field.
const PanelActionWord kFirstKey[] = {pa_head(PA_SELF, PANEL_HANDLE_EVENT, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kDeleteChar[] = {pa_head(kField, EDITBOX_DELETE_CHAR, PA_LAST | kFromR), 0, 0, 0};
// A PC character goes to the editor, which hands the field the character
// itself (the field would take the key code as it stands).
const PanelActionWord kPcTypedNote[] = {pa_head(PA_NOTIFY, kPcTyped, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kInsertField[] = {pa_head(kField, EDITBOX_INSERT_CHAR, PA_LAST | kFromR), 0, 0, 0};
// A change of the text redraws the field's view, then tells the editor.
constexpr std::uint16_t kFieldView = 3;
const PanelActionWord kFieldChanged[] = {pa_head(kFieldView, WGT_SET_DIRTY, PA_ONE), 1,
                                         pa_head(PA_NOTIFY, 6, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kIgnored[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
// The call key is no character either, but the key subscribers hear of its
// press and release (notifications 15 and 16 with the key): the dial
// application dials the typed number at the press.
constexpr std::uint16_t kCallKey = 0xE005;
const PanelActionWord kCallKeyPressed[] = {pa_head(PA_NOTIFY, 15, PA_LAST | PA_ONE), kCallKey};
const PanelActionWord kCallKeyReleased[] = {pa_head(PA_NOTIFY, 16, PA_LAST | PA_ONE), kCallKey};
// The press of a typed key is offered to the field, which types it, and
// then tells the editor (notification 15 with the key and the event's key
// record): the key tone. The record tells the first key, fed back from the
// idle panel, from a key typed here.
constexpr std::uint32_t kSwapFirstTwo = 0x100;  // the action's arguments 1 and 2 exchanged
#define TYPED(name, k)                                                                               \
    const PanelActionWord kTyped##name[] = {pa_head(PA_OFFER, PANEL_HANDLE_EVENT, kFromR), 0, 0, 0, \
                                            pa_head(PA_NOTIFY, 15, PA_LAST | PA_TWO | PA_FROM_A | kSwapFirstTwo), 0, k};
TYPED(0, '0') TYPED(1, '1') TYPED(2, '2') TYPED(3, '3') TYPED(4, '4') TYPED(5, '5')
TYPED(6, '6') TYPED(7, '7') TYPED(8, '8') TYPED(9, '9') TYPED(Star, '*') TYPED(Hash, '#')
#undef TYPED
// The release of a typed key is offered to the field as before and then
// tells the editor (notification 16 with the key): its release tone lets
// the key tone end, which otherwise waits.
#define RELEASED(name, k)                                                              \
    const PanelActionWord kReleased##name[] = {pa_head(PA_OFFER, PANEL_HANDLE_EVENT, kFromR), 0, 0, 0, \
                                               pa_head(PA_NOTIFY, 16, PA_LAST | PA_ONE), k};
RELEASED(0, '0') RELEASED(1, '1') RELEASED(2, '2') RELEASED(3, '3') RELEASED(4, '4') RELEASED(5, '5')
RELEASED(6, '6') RELEASED(7, '7') RELEASED(8, '8') RELEASED(9, '9') RELEASED(Star, '*') RELEASED(Hash, '#')
#undef RELEASED
// The right soft key, the dial panel's "Cancel" over the typed number,
// empties the field: the editor returns to its idle panel.
constexpr std::uint16_t kCancelKey = 0xE004;
const std::uint16_t kControlKeys[] = {0xE001, 0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0xE009, 0xE00A,
                                      0xE00B, 0xE00C, 0xE00D, 0xE00E, 0xE00F, 0xE088, 0};
const PANEL_MAP_ENTRY kEditingMap[] = {
    {159, UI_KIND_COMMAND, kLabel},
    {145, UI_KIND_COMMAND, kSetField},
    {148, UI_KIND_COMMAND, kFirstKey},
    {144, UI_KIND_COMMAND, kClearField},
    {kInsertChar, UI_KIND_COMMAND, kInsertField},
    {6, kField, kFieldChanged},
    {kPcPressed, UI_KIND_CODE_SET, kPcCharArray.data()}, {0, UI_KIND_EVENT, kPcTypedNote},
    {0xE006 | kPressed, UI_KIND_EVENT, kDeleteChar},
    {0xE006 | kPressed, UI_KIND_KEY_LONG, kClearField},
    {kCancelKey | kPressed, UI_KIND_EVENT, kClearField},
    {kCallKey | kPressed, UI_KIND_EVENT, kCallKeyPressed},
    {kCallKey | UI_KEY_RELEASE, UI_KIND_EVENT, kCallKeyReleased},
#define KEY(name, k) {static_cast<std::uint16_t>(k | kPressed), UI_KIND_EVENT, kTyped##name}
    KEY(0, '0'), KEY(1, '1'), KEY(2, '2'), KEY(3, '3'), KEY(4, '4'), KEY(5, '5'), KEY(6, '6'), KEY(7, '7'),
    KEY(8, '8'), KEY(9, '9'), KEY(Star, '*'), KEY(Hash, '#'),
#undef KEY
#define KEY(name, k) {static_cast<std::uint16_t>(k | UI_KEY_RELEASE), UI_KIND_EVENT, kReleased##name}
    KEY(0, '0'), KEY(1, '1'), KEY(2, '2'), KEY(3, '3'), KEY(4, '4'), KEY(5, '5'), KEY(6, '6'), KEY(7, '7'),
    KEY(8, '8'), KEY(9, '9'), KEY(Star, '*'), KEY(Hash, '#'),
#undef KEY
    {kPressed, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_EVENT, kIgnored},
    {kPressed, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_KEY_LONG, kIgnored},
    {kPressed | 0x0400, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_EVENT | PANEL_MAP_LAST, kIgnored},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY kIdleChildren[] = {
    {kSoftKey, 0, &LabelWidget_Class.base, kSoftKeyZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

// The typed number, right-aligned like a dialled number.
constexpr std::uint32_t kRightAligned = 2;
const EDITBOX_FONT_NAME kNumberFont = {"velto_16", "norm"};
const EDITBOX_FONT_SPEC kNumberFontSpec = {&kNumberFont, nullptr, 4, 1};
// The edit box is not a drawable widget: the layout places no rectangle for
// it, so a drawable view holds the field's zone and has the box draw itself
// into the view's rectangle.
OocWord FieldViewDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    void* field = panel ? panel_child_by_id(panel, kField) : nullptr;
    if (!field || !a1) return ooc_ptr(&widget_rect_none);
    return ooc_send(field, WGT_DRAW, a1, a2, a3);
}
extern const WidgetClass EditorFieldView_Class;
OocWord FieldViewConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    return DrawableWidget_ConstructFrom(&EditorFieldView_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                        reinterpret_cast<const PANEL_CREATION*>(a3));
}
const OocEvent kFieldViewEvents[] = {{OOC_CONSTRUCT, FieldViewConstruct}, {WGT_DRAW, FieldViewDraw}, {0, nullptr}};
const WidgetClass EditorFieldView_Class = {
    {&EditorFieldView_Class.base, &DrawableWidget_Class.base, kFieldViewEvents, 2, sizeof(DrawableWidget),
     "EditorFieldView"},
    nullptr, FieldViewDraw, 0, 4, DrawableWidget_styles};

const PANEL_CHILD_ENTRY kEditingChildren[] = {
    editbox_entry(kField, 0, EDITOR_APP_TEXT_MAX, kRightAligned, &kNumberFontSpec),
    {kFieldView, 0, &EditorFieldView_Class.base, kFieldZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const OocClass EditorApp_Class = {&EditorApp_Class, &PanelApp_Class, kEvents, 16, sizeof(EditorApp), "EditorApp"};

const PANEL_DEFINITION editor_idle_panel = {kIdleChildren, kIdleMap, kIdleLayout};
const PANEL_DEFINITION editor_editing_panel = {kEditingChildren, kEditingMap, kEditingLayout};

void EditorApp_create(std::uint16_t object) {
    if (g_created) return;
    ooc_new(&EditorApp_Class, &g_editor, object, 0);
}

void* EditorApp_object() { return g_created ? &g_editor : nullptr; }

void editor_set_soft_key_label(std::uint32_t text) {
    g_label = text;
    if (g_created && g_editor.panel_state == 1) SendLabel(&g_editor);
}

std::uint8_t EditorApp_panel_state() { return g_editor.panel_state; }
std::u16string EditorApp_text() { return std::u16string(g_editor.text, Length(g_editor.text, EDITOR_APP_TEXT_MAX)); }
unsigned EditorApp_subscriber_count() { return g_editor.subscriber_count; }
unsigned EditorApp_long_subscriber_count() { return g_editor.long_subscriber_count; }
std::uint16_t EditorApp_initial_key() { return g_editor.initial_key; }
