// PictureViewer: its events, its machine and its panel.
#include "vw_picview.h"

#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

// Called before the command goes to the panel, so it sees commands in sending order. Null means
// nobody watches; the tests set it and clear it on the UI task.
void (*picview_command_observer)(std::uint16_t code, OocWord a1, OocWord a2) = nullptr;

namespace {

PictureViewer g_app;

PictureViewer* A(void* o) { return static_cast<PictureViewer*>(o); }

// Reports and returns, so the code after a call must still leave the viewer in a usable state.
void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

void Command(PictureViewer* a, std::uint16_t code, OocWord a1, OocWord a2) {
    if (picview_command_observer) picview_command_observer(code, a1, a2);
    ooc_send(a, PANELAPP_COMMAND, code, a1, a2);
}

// The label's parameters: {3, text attribute, the label text}.
const AttrWord kLabel[] = {3, 0x30040002, 0};
// Static because its address is sent to the panel and has to stay valid after Leave returns. It is
// refilled from kLabel before each sending.
AttrWord g_label[3];

// Clearing the pointer makes a second call harmless, which matters as the record is freed both
// before a new one is made and when the panel has closed.
void FreeRecord(PictureViewer* a) {
    if (a->record) os_block_dealloc(a->record);
    a->record = nullptr;
}

void FreeOptions(PictureViewer* a) {
    if (a->options) os_block_dealloc(a->options);
    a->options = nullptr;
}

// ---- Actions ----

void Leave(PictureViewer* a) {
    // Here the state is still the old one: each case is the work due on leaving it.
    // PICVIEW_OPENING is left only once the panel has reported itself open, so its commands find a
    // panel to receive them.
    switch (a->state) {
        case PICVIEW_IDLE:
            a->index = 0;
            // Start has just built the table, so the count covers the images that can be shown,
            // not all those the page sent.
            a->count = a->table ? a->table->count : 0;
            break;
        case PICVIEW_OPENING: {
            FreeRecord(a);
            a->record = static_cast<PicviewImageRecord*>(os_block_alloc(sizeof(PicviewImageRecord)));
            // The record points at the image in the table and does not own it. The table must
            // therefore outlive the panel.
            if (a->record && a->table && a->index < a->table->count)
                *a->record = PicviewImageRecord{5, 0x30190002, a->table->slots[a->index].image, 0xC0310001,
                                                0xC0120001};
            Command(a, PICVIEW_CMD_IMAGE, ooc_ptr(a->record), a->panelValue);
            std::memcpy(g_label, kLabel, sizeof g_label);
            g_label[2] = ooc_ptr(TEXT_ID(PICVIEW_TXT_LABEL));
            Command(a, PICVIEW_CMD_LABEL, ooc_ptr(g_label), 0);
            // A page with one image gets three commands (image, label, single); a page with three
            // gets only the first two for each image.
            if (a->count == 1) Command(a, PICVIEW_CMD_SINGLE, 0, 0);
            break;
        }
        case PICVIEW_OPTIONS: FreeOptions(a); break;
        // This state is left when the panel has reported itself closed, so nothing on screen uses
        // the table or the record any more. The page's own list is kept, and a later start shows
        // the same images from the first.
        case PICVIEW_CLOSING_TO_END:
            if (a->table) os_block_dealloc(a->table);
            a->table = nullptr;
            FreeRecord(a);
            a->count = 0;
            a->index = 0;
            break;
        // The table and the index stay: Turn has already moved the index to the image that the
        // next opening will show.
        case PICVIEW_CLOSING_TO_TURN: FreeRecord(a); break;
        default: break;
    }
}

void ShowOptions(PictureViewer* a) {
    FreeOptions(a);
    a->options = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!a->options) return;
    OptListDelegStart* r = a->options;
    std::memset(r, 0, sizeof *r);
    std::uint8_t n = 0;
    // The items are packed from row 0, and OptionChosen looks the chosen row up in the same array.
    // With three images, index 0 gives next alone in row 0, index 1 gives previous then next, and
    // index 2 gives previous alone.
    if (a->index > 0) a->optionItems[n++] = PICVIEW_TXT_PREVIOUS;
    if (a->index + 1 < a->count) a->optionItems[n++] = PICVIEW_TXT_NEXT;
    for (std::uint8_t i = 0; i < n; ++i) {
        r->items[i] = TEXT_ID(a->optionItems[i]);
        r->icons[i] = 1;
    }
    r->count = n;
    r->title = TEXT_ID(PICVIEW_TXT_TITLE);
    r->texts[0] = TEXT_ID(PICVIEW_TXT_SELECT);
    r->texts[1] = TEXT_ID(PICVIEW_TXT_BACK);
    r->flags = PICVIEW_OPTIONS_FLAGS;
    r->selected = 0;
    a->listDialog = opt_delegApplication_create(0, a);
    if (a->listDialog) ooc_send1(a->listDialog, OPT_DELEG_START, ooc_ptr(r));
}

// The work due on entering a state. Opening and closing only ask the panel; the machine moves on
// when PANELAPP_OPENED or PANELAPP_CLOSED comes back.
void Enter(PictureViewer* a) {
    switch (a->state) {
        case PICVIEW_OPENING: ooc_send(a, PANELAPP_OPEN, ooc_ptr(&picview_panel), 1, 0); break;
        case PICVIEW_OPTIONS: ShowOptions(a); break;
        case PICVIEW_CLOSING_TO_END:
        case PICVIEW_CLOSING_TO_TURN: ooc_send0(a, PANELAPP_CLOSE); break;
        default: break;
    }
}

// The state changes between the two halves: Leave must see the old state, and an answer that
// arrives while Enter is still sending must be judged by the new one.
void Go(PictureViewer* a, std::uint16_t next) {
    Leave(a);
    a->state = next;
    Enter(a);
}

// A turn by `step` (-1 or +1): ignored at the ends.
void Turn(PictureViewer* a, int step) {
    if (step < 0 && a->index == 0) return;
    // With three images and index 2, 2 + 1 >= 3 and nothing happens. A count of 0 is caught as
    // well, since the sum is at least 1.
    if (step > 0 && a->index + 1 >= a->count) return;
    a->index = static_cast<std::uint16_t>(a->index + step);
    // A turn is a full close and reopen of the panel: closed leads to opening, and opened sends
    // the image at the new index. From the options state this also frees the list's request block.
    Go(a, PICVIEW_CLOSING_TO_TURN);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class is constructed first, so that the fields set below are laid over a finished
    // base.
    ooc_send_super(&PictureViewer_Class, o, id, a1, a2, a3);
    PictureViewer* a = A(o);
    a->requester = nullptr;
    a->list = PicviewImageList{nullptr, 0, 0, 0};
    a->table = nullptr;
    a->index = 0;
    a->count = 0;
    a->record = nullptr;
    a->options = nullptr;
    a->listDialog = nullptr;
    a->optionItems[0] = a->optionItems[1] = 0;
    a->panelValue = 0;
    a->state = PICVIEW_IDLE;
    return 0;
}

// The viewer's own blocks go first and the base class last, the reverse of Construct.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PictureViewer* a = A(o);
    picview_images_free(&a->list);
    if (a->table) os_block_dealloc(a->table);
    a->table = nullptr;
    FreeRecord(a);
    FreeOptions(a);
    return ooc_send_super(&PictureViewer_Class, o, id, a1, a2, a3);
}

// Begins a page by freeing the images of the last one; those of the new page then arrive one by
// one as PICTURE_VIEWER_VALUE. Nothing is shown until PICTURE_VIEWER_OWNER.
OocWord NewPage(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PictureViewer* a = A(o);
    picview_images_free(&a->list);
    a->requester = ooc_as<void>(a1);
    return 0;
}

// An image that cannot be converted still takes an entry in the list: the tests send seven images
// and find seven entries, six of them converted.
OocWord Image(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    picview_add_image(&A(o)->list, ooc_as<const PicviewImage>(a1));
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PictureViewer* a = A(o);
    // While a panel is up its record points into the table, so a second start must not replace it.
    if (a->state != PICVIEW_IDLE) {
        Unexpected(__LINE__);
        return 0;
    }
    if (a->table) os_block_dealloc(a->table);
    a->table = picview_image_list_new(&a->list);
    if (!a->table) return 0;  // nothing to show: the viewer stays idle
    PictureViewer_Event(a, PICVIEW_EV_START);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PictureViewer_Event(A(o), PICVIEW_EV_OPENED);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PictureViewer_Event(A(o), PICVIEW_EV_CLOSED);
    return 0;
}

// The panel's key notices, turned into machine events by the low 16 bits of the first argument.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PictureViewer* a = A(o);
    switch (a1 & 0xFFFF) {
        case PICVIEW_NTF_PREVIOUS: PictureViewer_Event(a, PICVIEW_EV_PREVIOUS); break;
        case PICVIEW_NTF_NEXT: PictureViewer_Event(a, PICVIEW_EV_NEXT); break;
        case PICVIEW_NTF_OPTIONS:
            // With a single image there is nothing to offer, so the key is dropped without a
            // report.
            if (a->count > 1) PictureViewer_Event(a, PICVIEW_EV_OPTIONS);
            break;
        case PICVIEW_NTF_BACK: PictureViewer_Event(a, PICVIEW_EV_BACK); break;
        case PICVIEW_NTF_END: PictureViewer_Event(a, PICVIEW_EV_END); break;
        // Not a key: the base class handles data coming back from the panel.
        case PANELAPP_DATA_RETURNED: return ooc_send_super(&PictureViewer_Class, o, id, a1, a2, a3);
        default:
            Unexpected(__LINE__);
            PictureViewer_Event(a, PICVIEW_EV_PREVIOUS);
            break;
    }
    return 0;
}

// The argument is the chosen row, not a text id. On the first image row 0 means next, but in the
// middle it means previous, so the row is looked up in what ShowOptions stored. Rows past the
// array give 0, which matches neither text.
OocWord OptionChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PictureViewer* a = A(o);
    a->listDialog = nullptr;
    const auto index = static_cast<std::uint32_t>(a1);
    const std::uint16_t item = index < 2 ? a->optionItems[index] : 0;
    if (item == PICVIEW_TXT_NEXT) {
        PictureViewer_Event(a, PICVIEW_EV_NEXT);
    } else {
        if (item != PICVIEW_TXT_PREVIOUS) Unexpected(__LINE__);
        PictureViewer_Event(a, PICVIEW_EV_PREVIOUS);
    }
    return 0;
}

// Back from the list returns to the image. The panel stayed open beneath it, so no image or label
// command is sent again.
OocWord OptionsLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->listDialog = nullptr;
    PictureViewer_Event(A(o), PICVIEW_EV_OPTIONS_LEFT);
    return 0;
}

// Unlike back, this answer closes the whole viewer, not just the list.
OocWord OptionsKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->listDialog = nullptr;
    PictureViewer_Event(A(o), PICVIEW_EV_OPTIONS_KEY);
    return 0;
}

OocWord OptionsGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Unexpected(__LINE__);
    PictureViewer_Event(A(o), PICVIEW_EV_PREVIOUS);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {PICTURE_VIEWER_OPEN, NewPage},
    {PICTURE_VIEWER_VALUE, Image},
    {PICTURE_VIEWER_OWNER, Start},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_NOTIFIED, Notified},
    {OPT_DELEG_CHOSEN, OptionChosen},
    {OPT_DELEG_BACK, OptionsLeft},
    {OPT_DELEG_KEY, OptionsKey},
    {OPT_DELEG_GONE, OptionsGone},
    {0, nullptr},
};

}  // namespace

// The 12 is the number of rows in kEvents without the closing null row, and has to be raised when
// a handler is added.
const OocClass PictureViewer_Class = {&PictureViewer_Class, &PanelApp_Class, kEvents, 12, sizeof(PictureViewer),
                                      "PictureViewer"};

// The whole machine: idle, opening, showing, then options or one of the two closing states. An
// accepted event returns from its case; one that breaks out reaches the report at the end and
// leaves the state as it was. PANELAPP_OPENED while idle, for example, gives one report and the
// viewer stays idle.
void PictureViewer_Event(PictureViewer* a, std::uint8_t event) {
    switch (a->state) {
        case PICVIEW_IDLE:
            if (event == PICVIEW_EV_START) return Go(a, PICVIEW_OPENING);
            break;
        case PICVIEW_OPENING:
            if (event == PICVIEW_EV_OPENED) return Go(a, PICVIEW_SHOWING);
            break;
        case PICVIEW_SHOWING:
            switch (event) {
                case PICVIEW_EV_PREVIOUS: return Turn(a, -1);
                case PICVIEW_EV_NEXT: return Turn(a, +1);
                case PICVIEW_EV_BACK:
                case PICVIEW_EV_END: return Go(a, PICVIEW_CLOSING_TO_END);
                case PICVIEW_EV_OPTIONS: return Go(a, PICVIEW_OPTIONS);
                default: break;
            }
            break;
        case PICVIEW_OPTIONS:
            switch (event) {
                case PICVIEW_EV_PREVIOUS: return Turn(a, -1);
                case PICVIEW_EV_NEXT: return Turn(a, +1);
                case PICVIEW_EV_OPTIONS_KEY: return Go(a, PICVIEW_CLOSING_TO_END);
                // Expected here, so it returns without a report and the list stays. Closing from
                // the options goes through PICVIEW_EV_OPTIONS_KEY.
                case PICVIEW_EV_END: return;
                case PICVIEW_EV_OPTIONS_LEFT: return Go(a, PICVIEW_SHOWING);
                default: break;
            }
            break;
        case PICVIEW_CLOSING_TO_END:
            if (event == PICVIEW_EV_CLOSED) return Go(a, PICVIEW_IDLE);
            break;
        case PICVIEW_CLOSING_TO_TURN:
            // Opening again with the index already moved; the count is not taken anew, as that
            // happens only on leaving idle.
            if (event == PICVIEW_EV_CLOSED) return Go(a, PICVIEW_OPENING);
            break;
        default: break;
    }
    Unexpected(__LINE__);
}

// The viewer's panel: a label in the middle; the left and right keys turn,
// the left soft key asks for the options, the back key and the end key
// close.
namespace {
constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kMiddleZone = 30;
constexpr std::uint16_t kChildLabel = 1;
const PanelActionWord kPrevious[] = {pa_head(PA_NOTIFY, PICVIEW_NTF_PREVIOUS, PA_LAST | PA_NONE)};
const PanelActionWord kNext[] = {pa_head(PA_NOTIFY, PICVIEW_NTF_NEXT, PA_LAST | PA_NONE)};
const PanelActionWord kOptions[] = {pa_head(PA_NOTIFY, PICVIEW_NTF_OPTIONS, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, PICVIEW_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, PICVIEW_NTF_END, PA_LAST | PA_NONE)};
// The end key acts on release, the others on press. PANEL_MAP_LAST marks the final real row, so a
// row added after it must take the flag over.
const PANEL_MAP_ENTRY kMap[] = {
    {0xE00D | UI_KEY_PRESS, UI_KIND_EVENT, kPrevious},
    {0xE00E | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOptions},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
// What the label holds until PICVIEW_CMD_LABEL arrives after the opening.
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildLabel, 0, &LabelWidget_Class.base, kMiddleZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
}  // namespace

const PANEL_DEFINITION picview_panel = {kChildren, kMap, kLayout};

// The memset wipes the registration index along with everything else, so a viewer made earlier has
// to be unregistered first, as the test fixture does. Marking the viewer ready is left to the
// caller.
void PictureViewer_Create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    ooc_send(const_cast<OocClass*>(&PictureViewer_Class), OOC_NEW, ooc_ptr(&g_app), object, 0);
    CM_ComMgr_Register(&g_app, object, 0);
}

// Never null, even before PictureViewer_Create; until then the object is all zeros and its class
// pointer is null.
PictureViewer* PictureViewer_Instance() { return &g_app; }
