// The options list dialog and its list panel.
#include "opt_app.h"

#include <algorithm>
#include <cstring>

#include "text_viewer_deleg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

// Shows a list of options and reports what the user picks, which key was pressed, or that the list
// was left. The dialog side copies the request, builds one small panel per option and sends the
// panel its settings in Configure. On the panel side, an invisible key widget turns those commands
// into list calls and turns keys and focus moves into notifications. Notified checks the dialog
// state and feeds Dispatch, which holds the control flow. Closing takes several steps: a code on
// the frame's stack remembers the reason while the items are released one by one, and the final
// report follows the last of them.
extern const WidgetClass OptKeys_Class;

namespace {

// Valid only while DialogFrame sits at the very start of opt_delegApplication, since the pointer
// is reinterpreted without adjustment.
opt_delegApplication* O(DialogFrame* d) { return reinterpret_cast<opt_delegApplication*>(d); }

// ---- The list panel's key widget ----
//
// An invisible child of the list panel that turns the dialog's commands
// into list operations and keys into the notifications the flags ask for.

struct OptKeys {
    // Must stay the first member: the same object pointer is given to the CoreWidget constructor
    // and cast back to OptKeys by K.
    CoreWidget core;
    std::uint8_t keys_reported;   // command 297: keys come as 298
    std::uint8_t hash_reported;   // command 303: '#' comes as 298
    std::uint8_t configuring;     // focus moves of the start are not reported
    // Set by OPT_CMD_POSITION and read by OPT_CMD_MODEL, as is first_row, so the position has to
    // arrive before the model.
    std::int32_t selected;
    std::int32_t first_row;
};
// A private event between the panel map and this widget. Its argument is the plain key code.
constexpr std::uint16_t kKeyEvent = 0x7F01;

OptKeys* K(void* o) { return static_cast<OptKeys*>(o); }
void* Parent(void* o) { return K(o)->core.parent; }
// Looks the list up on each use, because the list isn't in the panel's child table; Configure adds
// it after the panel exists. Gives null until then.
void* List(void* o) { return Parent(o) ? panel_child_by_id(static_cast<Panel*>(Parent(o)), OPT_CHILD_LIST) : nullptr; }
void NotifyOwner(void* o, std::uint16_t code, OocWord a, OocWord b) {
    panel_notify_owner(static_cast<Panel*>(Parent(o)), code, a, b, 0);
}

const ucs2_char kEmpty[] = {0};

// Stands in for the base constructor to accept a child table entry, which it unpacks into zone, id
// and attributes.
OocWord KeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // PANEL_ZONE_LAST only marks the end of the child table, so it is stripped before the base
    // class sees the zone. For this widget's own entry that leaves zone 0.
    ooc_send_super(&OptKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, ooc_ptr(e->attributes));
    K(o)->keys_reported = K(o)->hash_reported = K(o)->configuring = 0;
    K(o)->selected = K(o)->first_row = 0;
    return ooc_ptr(o);
}

// One handler serves every event in kKeysEvents except construction, switching on the event id. It
// returns 1 for an event it knows and 0 otherwise.
OocWord KeysCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    OptKeys* k = K(o);
    switch (id) {
        // The two reporting flags are only ever switched on here; construction is what clears
        // them.
        case OPT_CMD_KEYS: k->keys_reported = 1; break;
        case OPT_CMD_HELP_KEY: k->hash_reported = 1; break;
        // Only stores the values. The first argument, the index of the last item, isn't needed.
        case OPT_CMD_POSITION:
            k->selected = static_cast<std::int32_t>(a2);
            k->first_row = static_cast<std::int32_t>(a3);
            (void)a1;
            break;
        case OPT_CMD_MODEL:
            if (void* list = List(o)) {
                // Filling the list and moving to the start row can raise focus events, which the
                // panel map sends back to this widget. Without the flag they would reach the
                // dialog as user moves, overwriting its selected index and possibly being reported
                // to the caller.
                k->configuring = 1;
                ooc_send1(list, PM_PS_LIST_SETITEMS, a1);
                // Comes after SETITEMS because the row to show must already be in the list.
                ooc_send2(list, PM_PS_LIST_SHOWITEM, static_cast<OocWord>(k->selected),
                          static_cast<OocWord>(k->first_row));
                k->configuring = 0;
            }
            break;
        case OPT_CMD_CONFIRM: {
            void* list = List(o);
            // The dialog doesn't follow scrolling itself, so the first visible row is fetched at
            // the moment of confirming. It travels as the second value, where Notified reads it;
            // without a list it is 0.
            const OocWord first = list ? ooc_send1(list, WGT_GET_ATTRIBUTE, LIST_ATTR_FIRST) : 0;
            NotifyOwner(o, OPT_NTF_CONFIRMED, 0, first);
            break;
        }
        case OPT_CMD_SOFTKEY_1:
        case OPT_CMD_SOFTKEY_2: {
            void* parent = Parent(o);
            void* button = parent ? panel_child_by_id(static_cast<Panel*>(parent),
                                                      id == OPT_CMD_SOFTKEY_1 ? OPT_CHILD_LEFT : OPT_CHILD_RIGHT)
                                  : nullptr;
            // A null text, which the dialog sends for a switched-off soft key, becomes an empty
            // string and blanks the button.
            if (button) ooc_send2(button, WGT_SET_ATTRIBUTE, ATTR_TEXT, a2 ? a2 : ooc_ptr(kEmpty));
            break;
        }
        case LIST_CODE_FOCUS:
            if (!k->configuring) NotifyOwner(o, OPT_NTF_FOCUS, a1, a2);
            break;
        case kKeyEvent: {
            // With only the '#' flag set, '#' goes out as OPT_NTF_KEY while '5' goes out as
            // OPT_NTF_KEY_ENDS and closes the dialog with result 5. With keys_reported set, every
            // key goes out as OPT_NTF_KEY and the dialog decides.
            const bool reported = k->keys_reported || (k->hash_reported && a1 == '#');
            NotifyOwner(o, reported ? OPT_NTF_KEY : OPT_NTF_KEY_ENDS, a1, 0);
            break;
        }
        default: return 0;
    }
    return 1;
}

// An event handled in KeysCommand also needs a row here, and the count of 10 in OptKeys_Class must
// follow.
const OocEvent kKeysEvents[] = {
    {OOC_CONSTRUCT, KeysConstruct},   {OPT_CMD_KEYS, KeysCommand},      {OPT_CMD_HELP_KEY, KeysCommand},
    {OPT_CMD_POSITION, KeysCommand},  {OPT_CMD_MODEL, KeysCommand},     {OPT_CMD_CONFIRM, KeysCommand},
    {OPT_CMD_SOFTKEY_1, KeysCommand}, {OPT_CMD_SOFTKEY_2, KeysCommand}, {LIST_CODE_FOCUS, KeysCommand},
    {kKeyEvent, KeysCommand},         {0, nullptr},
};

}  // namespace

const WidgetClass OptKeys_Class = {
    {&OptKeys_Class.base, &CoreWidget_Class.base, kKeysEvents, 10, sizeof(OptKeys), "OptKeys"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

// ---- The list panel ----

constexpr std::uint16_t kPressed = UI_KEY_PRESS;
// Passes all three arguments of the triggering command or event through to the target.
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// The three zeros are slots that kFromR fills, so KeysCommand sees a1, a2 and a3 just as the
// dialog sent them.
#define TO_KEYS(name, event) const PanelActionWord name[] = {pa_head(OPT_CHILD_KEYS, event, PA_LAST | kFromR), 0, 0, 0};
TO_KEYS(kModel, OPT_CMD_MODEL)
TO_KEYS(kConfirm, OPT_CMD_CONFIRM)
TO_KEYS(kPosition, OPT_CMD_POSITION)
TO_KEYS(kKeysCmd, OPT_CMD_KEYS)
TO_KEYS(kHelpKeyCmd, OPT_CMD_HELP_KEY)
TO_KEYS(kSoftkey1, OPT_CMD_SOFTKEY_1)
TO_KEYS(kSoftkey2, OPT_CMD_SOFTKEY_2)
TO_KEYS(kFocus, LIST_CODE_FOCUS)
#undef TO_KEYS
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | kFromR), 0, 0, 0};
NOTIFY(kSoftkeyA, OPT_NTF_SOFTKEY_A)
NOTIFY(kBack, OPT_NTF_BACK)
NOTIFY(kSend, OPT_NTF_SEND)
NOTIFY(kReleased, OPT_NTF_RELEASED)
#undef NOTIFY
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// Arrow keys act on the list directly, without asking the dialog, which learns of the move through
// the list's focus event.
const PanelActionWord kUp[] = {pa_head(OPT_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kDown[] = {pa_head(OPT_CHILD_LIST, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};
// Passes the code without the press flag, so KeysCommand can compare it with '#' and ResultOf with
// the digit characters.
#define KEY(c) const PanelActionWord kKey_##c[] = {pa_head(OPT_CHILD_KEYS, kKeyEvent, PA_LAST | PA_ONE), c};
// 48 to 57 are the characters '0' to '9', 42 is '*' and 35 is '#'. A key added here needs a row in
// kMap, and a case in ResultOf unless OPT_DELEG_OTHER_KEY will do.
KEY(48) KEY(49) KEY(50) KEY(51) KEY(52) KEY(53) KEY(54) KEY(55) KEY(56) KEY(57) KEY(42) KEY(35) KEY(0xE006)
KEY(0xE802)
#undef KEY
#define PRESS(c) {static_cast<std::uint16_t>((c) | kPressed), UI_KIND_EVENT, kKey_##c}

const PANEL_MAP_ENTRY kMap[] = {
    {OPT_CMD_MODEL, UI_KIND_COMMAND, kModel},
    {OPT_CMD_CONFIRM, UI_KIND_COMMAND, kConfirm},
    {OPT_CMD_POSITION, UI_KIND_COMMAND, kPosition},
    {OPT_CMD_KEYS, UI_KIND_COMMAND, kKeysCmd},
    {OPT_CMD_HELP_KEY, UI_KIND_COMMAND, kHelpKeyCmd},
    {OPT_CMD_SOFTKEY_1, UI_KIND_COMMAND, kSoftkey1},
    {OPT_CMD_SOFTKEY_2, UI_KIND_COMMAND, kSoftkey2},
    {OPT_CMD_SOFTKEY_3, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_COUNT, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_SELECTED, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_ATTRIBUTES_1, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_ATTRIBUTES_2, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_FEATURE_300, UI_KIND_COMMAND, kNothing},
    {OPT_CMD_LIST_ID, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, OPT_CHILD_LIST, kFocus},
    {LIST_CODE_RELEASED, OPT_CHILD_LIST, kReleased},
    {0xE007 | kPressed, UI_KIND_EVENT, kUp},
    {0xE008 | kPressed, UI_KIND_EVENT, kDown},
    {0xE003 | kPressed, UI_KIND_EVENT, kSoftkeyA},
    {0xE004 | kPressed, UI_KIND_EVENT, kBack},
    {0xE005 | kPressed, UI_KIND_EVENT, kSend},
    PRESS(48), PRESS(49), PRESS(50), PRESS(51), PRESS(52), PRESS(53), PRESS(54), PRESS(55), PRESS(56), PRESS(57),
    PRESS(42), PRESS(35), PRESS(0xE006),
    {0xE802, UI_KIND_EVENT | PANEL_MAP_LAST, kKey_0xE802},
    {0, 0, nullptr},
};
#undef PRESS

constexpr std::uint16_t kLayout = 0x143;
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The list itself is left out since its attributes depend on the request. The key widget is
// invisible, and as the last entry it carries the end mark.
const PANEL_CHILD_ENTRY kChildren[] = {
    {OPT_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kLeftAttrs, nullptr, 0},
    {OPT_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25, 0, kRightAttrs, nullptr, 0},
    {OPT_CHILD_KEYS, 0, &OptKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
// The list widget's defaults and the fixed item layouts (one label, or a
// label and an icon).
const PANEL_DEFINITION kListDefaults = {nullptr, nullptr, 222};
constexpr std::uint16_t kItemLayoutOne = 19, kItemLayoutTwo = 21;
constexpr std::uint16_t kListZone = 30;

// The two attribute lists of commands 285 and 299.
const AttrWord kShownActive[] = {3, attr_short(0xC012, 1), attr_short(0xC013, 1)};
const AttrWord kHiddenInactive[] = {3, attr_short(0xC012, 0), attr_short(0xC013, 0)};

// ---- Blocks ----

}  // namespace

// Everything one list item needs, in a single allocation. The parts point at each other (set to
// widgets, widgets to label and icon), so a block must not be moved or copied, and must live until
// the list has let go of the item.
struct OptItemBlock {
    AttrWord label[8];
    AttrWord icon[5];
    PANEL_CHILD_ENTRY widgets[2];
    PANEL_DEFINITION set;
};

namespace {

// Also handles a model that BuildModel left half filled, or one whose items ReleaseOne has partly
// freed.
void FreeModel(opt_delegApplication* o) {
    OptListModel* m = o->model;
    if (!m) return;
    // The blocks are visited by reference so that SM_Free works on the stored pointer itself.
    // ReleaseOne may already have freed some of them, so this counts on a freed slot being
    // cleared.
    for (OptItemBlock*& b : m->blocks) SM_Free(b);
    SM_Free(m->entries);
    SM_Free(m->pointers);
    SM_Free(o->model);
}

// Frees the item model too, not just the number. It runs at the start, after the last item is
// released and in Cleanup, so it has to cope with being repeated.
void FreeNumber(opt_delegApplication* o) {
    FreeModel(o);
    SM_Free(o->number_attrs);
    SM_Free(o->number_text);
}

// The number text: the selected index plus one in the current language's
// digits, or empty with flag 0x1.
void BuildNumber(opt_delegApplication* o) {
    // Allocated on the first call and reused on each focus move. Three units hold two digits and
    // the terminator.
    if (!o->number_text) o->number_text = SM_AllocZeroed<ucs2_char>(3);
    if (!o->number_attrs) o->number_attrs = SM_AllocZeroed<AttrWord>(3);
    if (!o->number_text || !o->number_attrs) return;
    o->number_text[0] = 0;
    if (!(o->work->flags & OPT_FLAG_NO_NUMBERING)) {
        ucs2_char digits[12] = {};
        // The index counts from 0 and the display from 1, so index 0 shows 1 and index 11 shows
        // 12.
        text_number_format(static_cast<std::uint32_t>(o->selected) + 1, digits);
        ucs2_char local[12] = {};
        text_digits_localize(local, digits);
        o->number_text[0] = local[0];
        // The second digit is taken only when there is a first one; for a one-digit number it is
        // the terminator.
        o->number_text[1] = local[0] ? local[1] : 0;
        o->number_text[2] = 0;
    }
    o->number_attrs[0] = 3;
    o->number_attrs[1] = attr_long(ATTR_TEXT);
    o->number_attrs[2] = ooc_ptr(o->number_text);
}

void BuildTitle(opt_delegApplication* o) {
    // Room for 25 characters and the terminator; the copy loop below cuts longer titles at 25.
    if (!o->title_text) o->title_text = SM_AllocZeroed<ucs2_char>(26);
    if (!o->title_attrs) o->title_attrs = SM_AllocZeroed<AttrWord>(5);
    if (!o->title_text || !o->title_attrs) return;
    o->title_text[0] = 0;
    if (o->work->title) {
        const ucs2_char* t = text_get(o->work->title, text_current_language);
        unsigned n = 0;
        // Also covers a title id for which no text is found: n stays 0 and the title is empty.
        while (t && t[n] && n < 25) {
            o->title_text[n] = t[n];
            ++n;
        }
        o->title_text[n] = 0;
    }
    const std::uint32_t flags = o->work->flags;
    o->title_attrs[0] = 5;
    o->title_attrs[1] = attr_long(ATTR_TEXT);
    o->title_attrs[2] = ooc_ptr(o->title_text);
    o->title_attrs[3] = attr_short(0xC01C, flags & OPT_FLAG_TITLE_MARKED ? 1 : 0);
    // The flag works the other way round from the items: a set title flag gives 1, while a set
    // OPT_ITEM_STYLE gives 4.
    o->title_attrs[4] = attr_short(0xC006, flags & OPT_FLAG_TITLE_STYLE ? 1 : 4);
}

// An item counts as marked through its own flag or through the request-wide one. The label and the
// help viewer both ask here, so they agree.
bool Marked(const opt_delegApplication* o, unsigned i) {
    return (o->work->item_flags[i] & OPT_ITEM_MARKED) || (o->work->flags & OPT_FLAG_ALL_MARKED);
}

// Builds the list's items from the working copy. On false, whatever was allocated stays reachable
// through o->model and is freed later by FreeModel.
bool BuildModel(opt_delegApplication* o) {
    const OptListDelegStart& w = *o->work;
    const unsigned n = o->item_count;
    auto* m = SM_AllocZeroed<OptListModel>();
    if (!m) return false;
    // Stored before anything else is allocated, so that an early return loses nothing.
    o->model = m;
    m->entries = SM_AllocZeroed<PANEL_CHILD_ENTRY>(n);
    m->pointers = SM_AllocZeroed<const PANEL_CHILD_ENTRY*>(n);
    if (!m->entries || !m->pointers) return false;
    for (unsigned i = 0; i < n; ++i) {
        OptItemBlock* b = SM_AllocZeroed<OptItemBlock>();
        if (!b) return false;
        m->blocks[i] = b;
        const std::uint8_t f = w.item_flags[i];
        // An icon needs both the request-wide flag and an icon value other than 1; the value 1
        // means this item has none.
        const bool icon = (w.flags & OPT_FLAG_ICONS) && w.icons[i] != 1;
        // The count of 8 is the count word itself, two words for the text and five packed
        // attributes. An item with a null text gets an empty label.
        const AttrWord label[8] = {8,
                                   attr_long(ATTR_TEXT),
                                   ooc_ptr(w.items[i] ? w.items[i] : kEmpty),
                                   attr_short(0xC008, 0),
                                   attr_short(0xC010, 1),
                                   attr_short(0xC01C, Marked(o, i) ? 1 : 0),
                                   attr_short(0xC006, f & OPT_ITEM_STYLE ? 4 : 1),
                                   attr_short(ATTR_ENABLED, f & OPT_ITEM_DISABLED ? 0 : 1)};
        std::memcpy(b->label, label, sizeof label);
        // Filled in even for an item without an icon; whether it is used depends on the label's
        // zone below.
        const AttrWord icon_attrs[5] = {5, attr_long(f & OPT_ITEM_ICON_KIND ? 0x301B : 0x3018), w.icons[i],
                                        attr_short(ATTR_ENABLED, f & OPT_ITEM_DISABLED ? 0 : 1),
                                        static_cast<AttrWord>(f & OPT_ITEM_DISABLED ? 0x302E : 0x302A) << 16};
        std::memcpy(b->icon, icon_attrs, sizeof icon_attrs);
        // 0x8000 in the zone ends the widget table. A label without an icon carries it (0x804D),
        // so the second widget is passed over; with an icon the label has 0x51 and the icon's
        // 0x804F ends the table.
        b->widgets[0] = PANEL_CHILD_ENTRY{1, 0, &LabelWidget_Class.base,
                                          static_cast<std::uint16_t>(icon ? 0x51 : 0x804D), 0, b->label, nullptr, 0};
        b->widgets[1] = PANEL_CHILD_ENTRY{2, 0, &AnimationWidget_Class.base, 0x804F, 0, b->icon, nullptr, 0};
        b->set = PANEL_DEFINITION{b->widgets, nullptr, icon ? kItemLayoutTwo : kItemLayoutOne};
        // The item's id is its index in the request. The entry keeps a pointer into the block, so
        // the block has to outlive it.
        m->entries[i] = PANEL_CHILD_ENTRY{static_cast<std::uint16_t>(i), 0, &Panel_Class.base, 0, 0, nullptr, &b->set, 0};
        m->pointers[i] = &m->entries[i];
    }
    m->rec = LIST_ITEMS_REC{0, n, m->pointers};
    // Counts the items not yet released; ReleaseOne brings it down to 0 during closing.
    m->remaining = static_cast<std::uint16_t>(n);
    return true;
}

// Frees the last item still held; the number still held.
unsigned ReleaseOne(opt_delegApplication* o) {
    OptListModel* m = o->model;
    // No model or nothing left gives 0, which the caller takes as finished. A list of three items
    // returns 2, 1 and then 0.
    if (!m || m->remaining == 0) return 0;
    --m->remaining;
    SM_Free(m->blocks[m->remaining]);
    return m->remaining;
}

// ---- Dispatcher ----

enum : std::uint16_t {
    kItemReleased = 4, kStart = 13, kShow = 25, kChoose = 49, kHashKey = 51, kKeyEnds = 52, kBackEvent = 59,
    kConfirmed = 60, kWithdraw = 62, kFocusMoved = 68,
};

// Sends an indicator event to the dialog object itself. In this dialog, event 1 comes with
// attributes to put an indicator up, 2 refreshes it and 3 takes it down without attributes.
void Indicator(DialogFrame* d, std::uint16_t event, const PANEL_CHILD_ENTRY* which, const AttrWord* attrs) {
    ooc_send(d, event, ooc_ptr(which), ooc_ptr(attrs), 0);
}

// Turns a key code into the result the caller gets: '7' gives 7, and the other known keys have
// their own OPT_DELEG codes.
std::uint8_t ResultOf(OocWord key) {
    if (key >= '0' && key <= '9') return static_cast<std::uint8_t>(key - '0');
    switch (key) {
        case '*': return OPT_DELEG_STAR_KEY;
        case '#': return OPT_DELEG_HASH_KEY;
        case 0xE006: return OPT_DELEG_CLEAR_KEY;
        case 0xE802: return OPT_DELEG_END_KEY;
        default: return OPT_DELEG_OTHER_KEY;
    }
}

// Trades the reason code from Close for the code that kItemReleased will read once the items are
// gone. A confirmed choice goes from 7 to 2, back from 9 to 3, a withdrawal from 8 to 5, a key
// from 6 to 4.
void CommonClose(DialogFrame* d) {
    opt_delegApplication* o = O(d);
    Indicator(d, PANELAPP_INDICATOR_3, &opt_deleg_title_indicator, nullptr);
    switch (DialogFrame_Pop(d)) {
        case 6:
            // A key is reported at once, before the panel goes, so code 4 later adds no second
            // report. Choice and back are reported only after the last item is released.
            DialogFrame_Report(d, OPT_DELEG_KEY, o->result);
            DialogFrame_Push(d, 4);
            break;
        case 7: DialogFrame_Push(d, 2); break;
        case 8: DialogFrame_Push(d, 5); break;
        case 9: DialogFrame_Push(d, 3); break;
        default: return;
    }
    // Set before the release is asked for, because Notified lets OPT_NTF_RELEASED through only in
    // this state.
    d->state = OPT_STATE_CLOSING;
    DialogFrame_ReleasePanel(d);
}

// Leaves the reason on the stack for CommonClose, which pops it straight away.
void Close(DialogFrame* d, std::uint16_t continuation) {
    Indicator(d, PANELAPP_INDICATOR_3, &opt_deleg_number_indicator, nullptr);
    DialogFrame_Push(d, continuation);
    CommonClose(d);
}

void ShowHelp(DialogFrame* d) {
    opt_delegApplication* o = O(d);
    // One request block is kept and cleared for each use. The dialog owns it and frees it in
    // ViewerEnded or in Cleanup.
    if (!o->help) o->help = SM_AllocZeroed<text_viewer_help_req>();
    if (!o->help) return;
    std::memset(o->help, 0, sizeof *o->help);
    o->help->soft_key_c = TEXT_ID(102);
    // The help shows the selected item's own text, by pointer and not as a copy.
    o->help->text = o->work->items[o->selected];
    o->help->flags = Marked(o, o->selected) ? 0x51 : 0x50;
    // The dialog passes itself as the caller, so the viewer's answer, TEXT_VIEWER_RESP, comes back
    // to ViewerEnded.
    o->help_viewer = text_viewer_delegApplication_create(0, d);
    if (o->help_viewer) ooc_send1(o->help_viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(o->help));
}

// Runs one internal event. Notified and the outer event handlers check the dialog state first, so
// the cases here assume it fits.
void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    opt_delegApplication* o = O(d);
    switch (event) {
        case kStart:
            // Start accepts a request only in this state.
            d->state = OPT_STATE_WAITING;
            FreeNumber(o);
            break;
        case kShow: {
            const auto* request = ooc_as<const OptListDelegStart>(a1);
            if (!o->work) o->work = SM_AllocZeroed<OptListDelegStart>();
            if (!o->work) return;
            // Copies the structure but not the strings it points to, so the caller's item and soft
            // key texts must stay valid while the dialog uses them. The test skips copying the
            // block onto itself.
            if (request != o->work) std::memcpy(o->work, request, sizeof *o->work);
            const OptListDelegStart& w = *o->work;
            o->item_count = std::min<std::uint16_t>(w.count, OPT_DELEG_ITEMS_MAX_COUNT);
            // An index above 29 falls back to the first item, so 30 becomes 0.
            o->selected = w.selected > 29 ? 0 : w.selected;
            // A first row given in the request wins. Otherwise a selection from 5 on is placed at
            // the top: 7 gives row 7, while 3 gives row 0 and is visible anyway.
            o->first_row = w.first_row != 0 ? w.first_row : (o->selected >= 5 ? o->selected : 0);
            // A zero here reaches the key widget as a null text and leaves the button blank.
            o->softkey_1 = w.flags & OPT_FLAG_NO_SOFTKEY_A ? 0 : ooc_ptr(w.texts[0]);
            o->softkey_2 = ooc_ptr(w.texts[1]);
            o->softkey_3 = w.flags & OPT_FLAG_SOFTKEY_3 ? ooc_ptr(w.texts[2]) : 0;
            const bool swap = (w.flags & OPT_FLAG_SWAP_ATTRIBUTES) != 0;
            o->attributes_1 = swap ? kHiddenInactive : kShownActive;
            o->attributes_2 = swap ? kShownActive : kHiddenInactive;
            o->list_attrs = SM_AllocZeroed<AttrWord>(5);
            o->list_entry = SM_AllocZeroed<PANEL_CHILD_ENTRY>();
            if (!o->list_attrs || !o->list_entry) return;
            const AttrWord list[5] = {5, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 0),
                                      attr_short(LIST_ATTR_VARIABLE, 1),
                                      attr_short(LIST_ATTR_HIGHLIGHT, w.flags & OPT_FLAG_NO_HIGHLIGHT ? 0 : 1)};
            std::memcpy(o->list_attrs, list, sizeof list);
            *o->list_entry = PANEL_CHILD_ENTRY{OPT_CHILD_LIST, 0, &ListPanel_Class.base, kListZone, 0, o->list_attrs,
                                               &kListDefaults, 0};
            o->list_id = 323;
            if (!BuildModel(o)) return;
            BuildNumber(o);
            Indicator(d, PANELAPP_INDICATOR_1, &opt_deleg_number_indicator, o->number_attrs);
            DialogFrame_Push(d, 1);
            BuildTitle(o);
            Indicator(d, PANELAPP_INDICATOR_1, &opt_deleg_title_indicator, o->title_attrs);
            // Takes back the 1 pushed before the title was built. Any other code means the
            // sequence was disturbed, and the panel isn't requested.
            if (DialogFrame_Pop(d) != 1) return;
            d->state = OPT_STATE_SHOWN;
            // Skips the request when this state is already the wanted one, so the panel isn't
            // asked for twice.
            if (d->wanted != OPT_STATE_SHOWN)
                DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, OPT_STATE_SHOWN, &opt_deleg_panel, 0);
            break;
        }
        case kChoose:
            // Only notes how the choice was made. The confirm command then makes a round trip
            // through the panel to fetch the first visible row, and the dialog closes when
            // OPT_NTF_CONFIRMED returns.
            if (o->choice_kind == 1 && !(o->work->flags & OPT_FLAG_NO_SOFTKEY_A)) {
                o->result = OPT_DELEG_SOFTKEY_A;
                PanelApp_SendPanelCommand0(d, OPT_CMD_CONFIRM);
            } else if (o->choice_kind == 0 && (o->work->flags & OPT_FLAG_SEND_CHOOSES)) {
                o->result = OPT_DELEG_SEND_KEY;
                PanelApp_SendPanelCommand0(d, OPT_CMD_CONFIRM);
            }
            break;
        case kConfirmed: Close(d, 7); break;
        case kBackEvent: Close(d, 9); break;
        case kWithdraw: Close(d, 8); break;
        case kKeyEnds:
            o->result = ResultOf(o->key_code);
            Close(d, 6);
            break;
        case kHashKey: {
            const std::uint32_t flags = o->work->flags;
            if (o->key_code == '#' && (flags & OPT_FLAG_HELP)) {
                ShowHelp(d);
            } else if (!(flags & OPT_FLAG_KEYS_STAY) || (flags & OPT_FLAG_KEYS_END)) {
                Dispatch(d, kKeyEnds, 0, 0, 0);
            }
            break;
        }
        case kFocusMoved:
            // Renumbers before reporting, so that the indicator matches the new selection.
            if (!(o->work->flags & OPT_FLAG_NO_NUMBERING)) {
                BuildNumber(o);
                Indicator(d, PANELAPP_INDICATOR_2, &opt_deleg_number_indicator, o->number_attrs);
            }
            if (o->work->flags & OPT_FLAG_REPORT_FOCUS) DialogFrame_Report(d, OPT_DELEG_FOCUS, o->selected);
            break;
        case kItemReleased: {
            // While items remain, the panel is asked again to release, and the next
            // OPT_NTF_RELEASED leads back here. The rest runs once, after the last item.
            if (ReleaseOne(o) > 0) {
                DialogFrame_ReleasePanel(d);
                break;
            }
            switch (DialogFrame_Pop(d)) {
                // The selected index, how it was chosen and the first visible row go out together,
                // so the caller can reopen the list at the same place.
                case 2: DialogFrame_Report(d, OPT_DELEG_CHOSEN, o->selected, o->result, o->first_row); break;
                case 3: DialogFrame_Report(d, OPT_DELEG_BACK); break;
                case 4:
                // 4 was reported in CommonClose, and 5 is a withdrawal by the caller, which gets
                // neither a choice nor a back report.
                case 5: break;
                default: return;
            }
            FreeNumber(o);
            // The last step; nothing in this branch touches the dialog after it.
            DialogFrame_End(d);
            break;
        }
        default: break;
    }
}

// Sends the panel its settings. The order matters: list first, then position, then model.
void Configure(DialogFrame* d, std::uint8_t) {
    opt_delegApplication* o = O(d);
    const std::uint32_t flags = o->work->flags;
    PanelApp_SendPanelCommand(d, OPT_CMD_LIST_ID, 0, o->list_id, 0);
    // The list must be a child of the panel before OPT_CMD_MODEL arrives, since the key widget
    // finds it by id and ignores the model when there is none.
    if (void* panel = PanelServer_look_up(d->app.handle)) ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(o->list_entry), 0);
    if (flags & OPT_FLAG_KEYS_STAY) PanelApp_SendPanelCommand0(d, OPT_CMD_KEYS);
    if (flags & OPT_FLAG_COMMAND_300) PanelApp_SendPanelCommand0(d, OPT_CMD_FEATURE_300);
    if (flags & OPT_FLAG_HELP) PanelApp_SendPanelCommand0(d, OPT_CMD_HELP_KEY);
    // Must precede the model, which scrolls to the row stored here. For 12 items the first value
    // is 11, the last index.
    PanelApp_SendPanelCommand(d, OPT_CMD_POSITION, o->item_count - 1u, o->selected, o->first_row);
    PanelApp_SendPanelCommand(d, OPT_CMD_COUNT, 0, o->item_count, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_SELECTED, 0, o->selected + 1u, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_MODEL, ooc_ptr(o->model), 0, 0);
    // Texts travel as the second value, the one KeysCommand reads for the soft keys.
    PanelApp_SendPanelCommand(d, OPT_CMD_SOFTKEY_1, 0, o->softkey_1, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_SOFTKEY_2, 0, o->softkey_2, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_SOFTKEY_3, 0, o->softkey_3, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_ATTRIBUTES_1, ooc_ptr(o->attributes_1), 0, 0);
    PanelApp_SendPanelCommand(d, OPT_CMD_ATTRIBUTES_2, ooc_ptr(o->attributes_2), 0, 0);
}

// Filters the panel's notifications by state and stores their values before dispatching. User
// input counts only while the dialog is shown, so keys arriving during closing are dropped.
void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) {
    opt_delegApplication* o = O(d);
    const bool shown = d->state == OPT_STATE_SHOWN;
    switch (code) {
        case OPT_NTF_SOFTKEY_A:
            if (!shown) return;
            o->choice_kind = 1;
            Dispatch(d, kChoose, 0, 0, 0);
            break;
        case OPT_NTF_BACK:
            if (shown) Dispatch(d, kBackEvent, 0, 0, 0);
            break;
        case OPT_NTF_RELEASED:
            // The one notification that is wanted while closing; it drives the item-by-item
            // release.
            if (d->state == OPT_STATE_CLOSING) Dispatch(d, kItemReleased, 0, 0, 0);
            break;
        case OPT_NTF_FOCUS:
            if (!shown) return;
            // The index comes as the second value, and it is stored first because the number and
            // the focus report both read it.
            o->selected = static_cast<std::uint8_t>(b);
            Dispatch(d, kFocusMoved, 0, 0, 0);
            break;
        case OPT_NTF_KEY_ENDS:
            if (!shown) return;
            o->key_code = a;
            Dispatch(d, kKeyEnds, 0, 0, 0);
            break;
        case OPT_NTF_SEND:
            if (!shown) return;
            o->choice_kind = 0;
            Dispatch(d, kChoose, 0, 0, 0);
            break;
        case OPT_NTF_KEY:
            if (!shown) return;
            o->key_code = a;
            // Kinds 0 and 1 are the only ones kChoose acts on, so a plain key can't be taken for a
            // choice.
            o->choice_kind = 2;
            Dispatch(d, kHashKey, 0, 0, 0);
            break;
        case OPT_NTF_CONFIRMED:
            if (!shown) return;
            o->first_row = static_cast<std::uint8_t>(b);
            Dispatch(d, kConfirmed, 0, 0, 0);
            break;
        case OPT_NTF_318:
            if (!shown) return;
            o->choice_kind = 3;
            Dispatch(d, kChoose, 0, 0, 0);
            break;
        default: break;
    }
}

// Reports the end and frees what the dialog owns. The report comes first because its condition
// reads the flags in the working copy, which is freed below.
void Cleanup(DialogFrame* d) {
    opt_delegApplication* o = O(d);
    // Without a request there is no working copy and no flags to read:
    // the caller still hears that the dialog is gone.
    if (!o->work || !(o->work->flags & OPT_FLAG_NO_GONE)) DialogFrame_Report(d, OPT_DELEG_GONE);
    SM_Free(o->title_text);
    SM_Free(o->title_attrs);
    SM_Free(o->work);
    SM_Free(o->list_entry);
    SM_Free(o->list_attrs);
    // Takes the item model along, in case the dialog ends before all items were released.
    FreeNumber(o);
    SM_Free(o->help);
}

// Dispatch, Configure, Notified and Cleanup are called by the dialog frame through this table.
// panel_states is a bit mask, and only the shown state has a panel.
const DialogTraits kTraits = {
    /*stack_capacity=*/2,
    /*timer=*/false,
    /*panel_states=*/1u << OPT_STATE_SHOWN,
    /*start_event=*/kStart,
    Dispatch,
    Configure,
    Notified,
    /*timer_expired=*/nullptr,
    Cleanup,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
};

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &opt_delegApplication_Class, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    // Refuses a null request, and any request once the dialog has left the waiting state, by
    // returning 0.
    if (d->state != OPT_STATE_WAITING || !a1) return 0;
    Dispatch(d, kShow, a1, 0, 0);
    return 1;
}

// Lets the caller take the list away while it is shown. It closes with code 8, so no choice is
// reported.
OocWord Withdraw(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != OPT_STATE_SHOWN) return 0;
    Dispatch(d, kWithdraw, 0, 0, 0);
    return 1;
}

OocWord ViewerEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != OPT_STATE_SHOWN) return 0;
    // The viewer is done with the request, so it is freed here; the next '#' allocates a new one.
    // The viewer pointer is only forgotten, not freed.
    SM_Free(O(d)->help);
    O(d)->help_viewer = nullptr;
    return 0;
}

// The class below states 8 handlers, not counting the zero row; keep the two in step.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {OPT_DELEG_START, Start},
    {OPT_DELEG_WITHDRAW, Withdraw},
    {TEXT_VIEWER_RESP, ViewerEnded},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION opt_deleg_panel = {kChildren, kMap, kLayout};
// The address of this entry identifies the indicator: the same one is passed to put the title up
// and to take it down.
const PANEL_CHILD_ENTRY opt_deleg_title_indicator = {5, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};
const PANEL_CHILD_ENTRY opt_deleg_number_indicator = {33, 0, &LabelWidget_Class.base, 15, 0, nullptr, nullptr, 0};

const OocClass opt_delegApplication_Class = {&opt_delegApplication_Class, &PanelApp_Class, kEvents, 8,
                                             sizeof(opt_delegApplication), "opt_delegApplication"};

// The first argument is ignored. The caller is the object that the dialog's reports are meant for.
void* opt_delegApplication_create(OocWord, void* caller) {
    return DialogFrame_Create(&opt_delegApplication_Class, 0, caller);
}
