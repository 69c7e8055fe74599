// CoreWidget: the attribute model, the parent link and the redraw flag.
#include "wgt_core.h"

#include <cstring>

#include "host/fatal.h"
#include "layout.h"
#include "os_mem.h"
#include "panel_server.h"
#include "text.h"

namespace {

// CoreWidget's default list: the attributes every widget may carry.
constexpr AttrWord kCoreDefaults[] = {
    79,
    attr_short(0xC012, 1), attr_short(0xC013, 1), attr_short(0xC068, 0), attr_short(0xC069, 0),
    attr_short(0xC06A, 0), attr_short(0xC06B, 0), attr_short(0xC006, 0), attr_short(0xC017, 0),
    attr_short(0xC003, 0xFF), attr_short(0xC002, 0xFF), attr_short(0xC02D, 0xFF), attr_short(0xC02E, 0xFF),
    attr_short(0xC02F, 0), attr_short(0xC030, 0), attr_short(0xC049, 1), attr_short(0xC04A, 0xB4),
    attr_short(0xC04D, 0), attr_short(0xC04E, 3), attr_short(0xC04F, 0x0C), attr_short(0xC050, 0),
    attr_short(0xC053, 1), attr_short(0xC054, 0), attr_short(0xC055, 0), attr_short(0xC052, 1),
    attr_short(0xC058, 1), attr_short(0xC059, 0), attr_short(0xC05A, 0), attr_short(0xC05B, 0),
    attr_short(0xC05C, 1), attr_short(0xC05D, 1), attr_short(0xC05E, 0), attr_short(0xC05F, 0),
    attr_short(0xC062, 0), attr_short(0xC060, 0), attr_short(0xC061, 1), attr_short(0xC056, 0),
    attr_short(0xC06C, 1), attr_short(0xC06D, 0),
    attr_long(0x3026), 0, attr_long(0x3027), 0, attr_long(0x3028), 0, attr_long(0x3029), 0, attr_long(0x302A), 0,
    attr_long(0x302D), 0, attr_long(0x302E), 0, attr_long(0x302F), 0, attr_long(0x3023), 0, attr_long(0x3024), 0,
    attr_long(0x3025), 0, attr_long(0x302B), 0, attr_long(0x3033), 0, attr_long(0x3034), 0, attr_long(0x3031), 0,
    attr_long(0x3032), 0, attr_long(0x3035), 0, attr_long(0x3036), 0, attr_long(0x3006), 0, attr_long(0x3007), 0,
};
// The count is 1 for the count word itself, 38 short items of one word and 20 long items of two
// words. Adding a default means changing the first word and both figures here.
static_assert(kCoreDefaults[0] == 1 + 38 + 2 * 20 && sizeof kCoreDefaults / sizeof(AttrWord) == 79);

CoreWidget* W(void* o) { return static_cast<CoreWidget*>(o); }
const CoreWidget* W(const void* o) { return static_cast<const CoreWidget*>(o); }

// An item found in a list: the address of its id word and of its value.
struct Found {
    // For a short item both pointers name the same word, which packs id and value; for a long one
    // the value is the word after the id.
    const AttrWord* item = nullptr;
    const AttrWord* value = nullptr;
    bool is_short = false;
};

bool Aligned(const AttrWord* list) {
    return (reinterpret_cast<std::uintptr_t>(list) % alignof(AttrWord)) == 0;
}

// Walks a list whose first word holds its length in words, itself included, and stops at the first
// match. The depth argument belongs to the recursion and is left at 0 by outside callers.
bool SearchList(const AttrWord* list, std::uint16_t id, std::uint16_t language, bool recursive, Found* out,
                int depth = 0) {
    if (!list) return false;
    if (!HOST_CHECK(Aligned(list))) return false;
    const std::uint32_t count = static_cast<std::uint32_t>(list[0] & 0xFFFF);
    // Item sizes vary, so the step depends on the kind of id: a list of 4 words can hold a short
    // item at 1 and a long one at 2 and 3.
    for (std::uint32_t i = 1; i < count;) {
        const std::uint16_t item_id = attr_id_of(list[i]);
        const bool is_short = attr_is_short(item_id);
        const std::uint32_t size = is_short ? 1 : 2;
        if (!is_short && i + 1 >= count) break;  // a long item cut off at the end
        // A nested list is searched at the point where it stands, so its items win over later ones
        // in the outer list. The one for the widget's language counts too, if a language is set.
        // The depth limit ends the search in lists that refer to each other.
        if (recursive && !is_short && depth < 8 &&
            (item_id == ATTR_NESTED || (language != 0 && item_id == language))) {
            const auto* nested = reinterpret_cast<const AttrWord*>(list[i + 1]);
            if (SearchList(nested, id, language, true, out, depth + 1)) return true;
        }
        // Reached for nested list items as well, so the id of such a list can itself be looked up.
        if (item_id == id) {
            out->item = &list[i];
            out->value = is_short ? &list[i] : &list[i + 1];
            out->is_short = is_short;
            return true;
        }
        i += size;
    }
    return false;
}

std::uint32_t ValueOf(const Found& f) {
    // Cuts the value to 32 bits, which is enough for numbers; pointers have to be read through
    // WordOf.
    return f.is_short ? static_cast<std::uint32_t>(*f.value & 0xFFFF) : static_cast<std::uint32_t>(*f.value);
}
OocWord WordOf(const Found& f) { return f.is_short ? (*f.value & 0xFFFF) : *f.value; }

const WidgetClass* ChainStart(const void* widget) { return widget_class_of(widget); }

// Whether a class of the chain from `c` up to CoreWidget declares the id.
bool ChainDeclares(const WidgetClass* c, std::uint16_t id, std::uint16_t language) {
    // The walk ends at CoreWidget because its super class is a plain object class without a
    // defaults list, and the cast would not hold for it.
    for (; c; c = reinterpret_cast<const WidgetClass*>(c->base.super)) {
        Found f;
        if (SearchList(c->defaults, id, language, true, &f)) return true;
        if (c == &CoreWidget_Class) break;
    }
    return false;
}

// The get-attribute algorithm with the value pointer-sized.
bool Lookup(const CoreWidget* w, std::uint16_t id, Found* f) {
    const std::uint16_t lang = w->language_attr;
    // Values set on the widget itself come first, then the creation and layout lists, then the
    // classes.
    if (SearchList(w->own_attrs, id, lang, true, f)) return true;
    // One stored byte decides which of the two lists hides the other; by default the layout wins
    // if the byte is 0.
    const AttrWord* first = w->creation_first ? w->creation_attrs : w->layout_attrs;
    const AttrWord* second = w->creation_first ? w->layout_attrs : w->creation_attrs;
    if (SearchList(first, id, lang, true, f) || SearchList(second, id, lang, true, f)) return true;
    // The most derived class is asked first, with its style ahead of its defaults. Id 0xC006 shows
    // the effect: Calendar4wWidget's default of 2 is met before CoreWidget's 0.
    for (const WidgetClass* c = ChainStart(w); c; c = reinterpret_cast<const WidgetClass*>(c->base.super)) {
        if (c->styles && w->style < c->style_count && SearchList(c->styles[w->style], id, lang, true, f)) return true;
        if (SearchList(c->defaults, id, lang, true, f)) return true;
        if (c == &CoreWidget_Class) break;
    }
    return false;
}

// Builds a widget's own list: word 0 is the count, word 1 an item holding the capacity, and real
// items start at word 2. The caller must make sure that copy does not exceed capacity.
AttrWord* NewList(std::uint32_t capacity, const AttrWord* old, std::uint32_t copy) {
    auto* list = static_cast<AttrWord*>(os_block_alloc(capacity * sizeof(AttrWord)));
    if (!list) return nullptr;
    std::memset(list, 0, capacity * sizeof(AttrWord));
    if (old) {
        std::memcpy(list, old, copy * sizeof(AttrWord));
    } else {
        // An empty list already uses two words, the count and the capacity item.
        list[0] = 2;
    }
    // Written after the copy, which has just brought the old list's capacity along with it.
    list[1] = attr_short(ATTR_CAPACITY, static_cast<std::uint16_t>(capacity));
    return list;
}

// Without a list this answers 2, the words a new list starts with, so Grow can size a first list
// and a larger one with the same sum.
std::uint32_t OwnCount(const CoreWidget* w) { return w->own_attrs ? static_cast<std::uint32_t>(w->own_attrs[0] & 0xFFFF) : 2; }
std::uint32_t OwnCapacity(const CoreWidget* w) {
    return w->own_attrs ? static_cast<std::uint32_t>(w->own_attrs[1] & 0xFFFF) : 0;
}

// Makes room for `more` words; false when no memory.
bool Grow(CoreWidget* w, std::uint32_t more, std::uint32_t spare) {
    const std::uint32_t n = OwnCount(w);
    const std::uint32_t c = OwnCapacity(w);
    if (w->own_attrs && c >= n + more) return true;
    // With 8 words used out of 9, a request for 2 with 5 spare allocates 15. The spare words save
    // an allocation on the next few new attributes.
    AttrWord* list = NewList(n + more + spare, w->own_attrs, n);
    if (!list) return false;
    // The old block is released after the new one exists, so a failed allocation leaves the
    // widget's values intact. Pointers into the old list are stale from here on.
    if (w->own_attrs) os_block_dealloc(w->own_attrs);
    w->own_attrs = list;
    return true;
}

void Append(CoreWidget* w, std::uint16_t id, OocWord value) {
    // Does not check for room; the caller must have secured one word for a short id or two for a
    // long one.
    AttrWord* list = w->own_attrs;
    std::uint32_t n = static_cast<std::uint32_t>(list[0] & 0xFFFF);
    if (attr_is_short(id)) {
        list[n++] = attr_short(id, static_cast<std::uint16_t>(value));
    } else {
        list[n++] = attr_long(id);
        list[n++] = value;
    }
    list[0] = n;
}

void ReportValue(CoreWidget* w, std::uint16_t id) {
    Found f;
    if (!Lookup(w, id, &f)) return;
    // The value is read through the full lookup, so it may come from a list or class default. Zero
    // means there is nothing to hand to the parent.
    const OocWord v = WordOf(f);
    if (v != 0) CoreWidget_Report(w, 0x26, v);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CoreWidget_Class.base, o, OOC_CONSTRUCT, 0, 0, 0);
    CoreWidget* w = W(o);
    w->zone = static_cast<std::uint16_t>(a1);
    w->reserved = 0;
    w->id = static_cast<std::uint16_t>(a2);
    // The list is referenced, not copied, so it has to outlive the widget.
    w->creation_attrs = reinterpret_cast<const AttrWord*>(a3);
    w->layout_attrs = nullptr;
    w->own_attrs = nullptr;
    w->parent = nullptr;
    w->language_attr = 0;
    w->dirty = 0;
    w->style = 0;
    w->creation_first = 0;
    // Lookup itself reads creation_first, the list pointers, the style and the language, so they
    // need values before this call. The language is still 0 here, so language lists play no part
    // in the answer.
    w->creation_first = static_cast<std::uint8_t>(CoreWidget_GetAttribute(w, ATTR_CREATION_FIRST));
    // Sent as an event so that a derived class can handle it too; CoreWidget's handler fills in
    // language_attr.
    ooc_send1(o, WGT_LANGUAGE, text_current_language);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CoreWidget* w = W(o);
    // Reporting has to come before the own list is freed, since the reported values may be stored
    // in it.
    for (std::uint16_t r = ATTR_REPORTED_FIRST; r <= ATTR_REPORTED_LAST; ++r) ReportValue(w, r);
    if (w->own_attrs) os_block_dealloc(w->own_attrs);
    w->own_attrs = nullptr;
    return ooc_send_super(&CoreWidget_Class.base, o, id, a1, a2, a3);
}

OocWord Declares(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Found f;
    // Searches CoreWidget's own table and nothing else, unlike CoreWidget_Declares, which walks
    // the whole class chain.
    return SearchList(kCoreDefaults, static_cast<std::uint16_t>(a1), 0, false, &f) ? 1 : 0;
}

OocWord GetAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Found f;
    return Lookup(W(o), static_cast<std::uint16_t>(a1), &f) ? WordOf(f) : ATTR_MISSING;
}

// One slot of an array that ends with an entry whose zone is 0.
struct BindEntry {
    std::uint16_t zone;
    void* object;
    std::uint8_t taken;
};

// Claims the first free slot with the widget's zone. If several slots share a zone, successive
// widgets fill them in order because taken slots are skipped. A widget in zone 0 takes no slot.
OocWord Bind(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    CoreWidget* w = W(o);
    if (w->zone == 0) return 0;
    for (auto* e = reinterpret_cast<BindEntry*>(a1); e; ++e) {
        if (e->zone == 0) {
            // The closing entry was reached without a match; the flag tells the caller so, if it
            // passed one.
            if (a2) *reinterpret_cast<std::uint8_t*>(a2) = 1;
            break;
        }
        if (e->zone == w->zone && !e->taken) {
            // A caller can have another object entered in the widget's place through the third
            // argument.
            e->object = a3 ? reinterpret_cast<void*>(a3) : o;
            e->taken = 1;
            break;
        }
    }
    return 0;
}

OocWord WidgetEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto h = reinterpret_cast<OocHandler>(ooc_send1(o, OOC_FIND_METHOD, a1 & 0xFFFF));
    if (!h) return 0;
    // The wrapped event's id is the first argument, so the others move up one place and the
    // handler's third argument is 0.
    return h(o, static_cast<std::uint16_t>(a1), a2, a3, 0);
}

// Answers 0 to events that a derived class may handle in its own table.
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void SetMany(CoreWidget* w, const AttrWord* list);

OocWord SetAttributes(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    // The two events differ just in where the list is passed: the first argument for
    // WGT_SET_ATTRIBUTES, the third for the other.
    SetMany(W(o), reinterpret_cast<const AttrWord*>(id == WGT_SET_ATTRIBUTES ? a1 : a3));
    return 0;
}

OocWord SetDirty(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CoreWidget_SetDirty(o, static_cast<std::uint8_t>(a1));
    return 0;
}

OocWord SetAttribute(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    CoreWidget* w = W(o);
    const auto id = static_cast<std::uint16_t>(a1);
    // Must come before the store, because ReportValue fetches the value through Lookup.
    if (id >= ATTR_REPORTED_FIRST && id <= ATTR_REPORTED_LAST) ReportValue(w, id);
    Found f;
    // The search stays out of nested lists: those belong to someone else, and the match is written
    // to through a const_cast.
    if (SearchList(w->own_attrs, id, 0, false, &f)) {
        auto* value = const_cast<AttrWord*>(f.value);
        *value = f.is_short ? attr_short(id, static_cast<std::uint16_t>(a2)) : a2;
        return 0;
    }
    // An id that no class in the chain declares is dropped silently, so a new attribute needs a
    // default somewhere first.
    if (!ChainDeclares(widget_class_of(w), id, w->language_attr)) return 0;
    const std::uint32_t n = OwnCount(w);
    // Two words are required even for a short item, which covers either kind. If memory runs out
    // the value is lost and the event still returns 0.
    if (!w->own_attrs || OwnCapacity(w) < n + 2) {
        if (!Grow(w, 2, 5)) return 0;
    }
    Append(w, id, a2);
    return 0;
}

OocWord ReportAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Found f;
    CoreWidget* w = W(o);
    const OocWord v = Lookup(w, static_cast<std::uint16_t>(a1), &f) ? WordOf(f) : ATTR_MISSING;
    // The answer travels to the parent as an event, not as the return value; a missing attribute
    // is reported as ATTR_MISSING.
    CoreWidget_Report(w, 0x31, a1, v);
    return 0;
}

OocWord Language(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint16_t attr;
    // Picks the id whose nested list Lookup will follow for this language. Several languages share
    // an id, as 16 and 40 do, and unlisted ones fall back to 0x3033.
    switch (a1 & 0xFF) {
        case 16: case 40: attr = 0x3034; break;
        case 22: case 23: attr = 0x3031; break;
        case 25: attr = 0x3036; break;
        case 33: case 43: attr = 0x3032; break;
        case 34: attr = 0x3035; break;
        default: attr = 0x3033; break;
    }
    W(o)->language_attr = attr;
    return 0;
}

OocWord Draw(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The item of the id among the first `words` words of the own list.
AttrWord* OwnItem(CoreWidget* w, std::uint32_t words, std::uint16_t id) {
    AttrWord* list = w->own_attrs;
    // The limit lets SetMany look at just the items present before its merge began.
    for (std::uint32_t i = 1; list && i < words;) {
        const std::uint16_t item_id = attr_id_of(list[i]);
        if (item_id == id) return &list[i];
        i += attr_is_short(item_id) ? 1 : 2;
    }
    return nullptr;
}

void SetMany(CoreWidget* w, const AttrWord* list) {
    if (!list || !HOST_CHECK(Aligned(list))) return;
    const std::uint32_t count = static_cast<std::uint32_t>(list[0] & 0xFFFF);
    // Room in one step: L + 5 words for a new list, L + n + 5 when short.
    if (!w->own_attrs) {
        // Enough for the two leading words, the new items and some spare. A list of 4 words with
        // one short and one long item gets a capacity of 9 and uses 5.
        w->own_attrs = NewList(count + 5, nullptr, 0);
        if (!w->own_attrs) return;
    } else if (OwnCapacity(w) < count + OwnCount(w) && !Grow(w, count, 5)) {
        return;
    }
    // Merge: an id the list held before takes the new value in place, a
    // declared one is appended (an id given twice is appended twice).
    const std::uint32_t before = OwnCount(w);
    for (std::uint32_t i = 1; i < count;) {
        const std::uint16_t id = attr_id_of(list[i]);
        const bool is_short = attr_is_short(id);
        if (!is_short && i + 1 >= count) break;
        if (AttrWord* item = OwnItem(w, before, id)) {
            // The item word is copied whole, since for a short item it carries both id and value.
            item[0] = list[i];
            if (!is_short) item[1] = list[i + 1];
        } else if (ChainDeclares(widget_class_of(w), id, w->language_attr)) {
            if (OwnCapacity(w) < OwnCount(w) + 2 && !Grow(w, 2, 5)) return;
            Append(w, id, is_short ? list[i] & 0xFFFF : list[i + 1]);
        }
        i += is_short ? 1 : 2;
    }
    // Apply: every item through the set event, nested lists in turn.
    for (std::uint32_t i = 1; i < count;) {
        const std::uint16_t id = attr_id_of(list[i]);
        const bool is_short = attr_is_short(id);
        if (!is_short && i + 1 >= count) break;
        if (!is_short && (id == ATTR_NESTED || id == w->language_attr)) {
            // The nested list goes through its own merge and apply, which puts its items into the
            // widget's list directly.
            SetMany(w, reinterpret_cast<const AttrWord*>(list[i + 1]));
        } else {
            ooc_send2(w, WGT_SET_ATTRIBUTE, id, is_short ? list[i] & 0xFFFF : list[i + 1]);
        }
        i += is_short ? 1 : 2;
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},     {OOC_FINALIZE, Finalize},         {WGT_DECLARES, Declares},
    {WGT_GET_ATTRIBUTE, GetAttribute}, {WGT_BIND, Bind},              {WGT_EVENT, WidgetEvent},
    {WGT_KEY, Zero},                {WGT_KEY_OPTION, Zero},           {WGT_KEY_TIMING, Zero},
    {0x7248, Zero},                 {0x7249, Zero},                   {0x724A, Zero},
    {0x724B, Zero},                 {WGT_SET_ATTRIBUTES, SetAttributes}, {WGT_SET_ATTRIBUTES_A3, SetAttributes},
    {WGT_SET_DIRTY, SetDirty},      {WGT_SET_ATTRIBUTE, SetAttribute}, {WGT_REPORT_ATTRIBUTE, ReportAttribute},
    {WGT_RESTART, Zero},            {WGT_LANGUAGE, Language},         {WGT_RELOAD, Zero},
    {WGT_FOCUS, Zero},              {WGT_FORWARD_TO_ID, Zero},        {WGT_DRAW, Draw},
    {0x4110, Zero},                 {0, nullptr},
};

}  // namespace

// The 25 must match the entries in kEvents without the closing pair. Walks up the class chain
// compare against this record's address to know where to stop.
const WidgetClass CoreWidget_Class = {
    {&CoreWidget_Class.base, &Object_Class, kEvents, 25, sizeof(CoreWidget), "CoreWidget"},
    kCoreDefaults, nullptr, 0, 0, nullptr};

WIDGET_RECT widget_rect_union(const WIDGET_RECT& a, const WIDGET_RECT& b) {
    // An empty rectangle must not pull the union towards its position.
    if (widget_rect_empty(a)) return b;
    if (widget_rect_empty(b)) return a;
    const int x0 = a.x < b.x ? a.x : b.x;
    const int y0 = a.y < b.y ? a.y : b.y;
    // The edges are summed as int because they can exceed the 8-bit coordinates. {10, 10, 20, 5}
    // and {25, 8, 10, 4} have right edges 30 and 35 and bottoms 15 and 12, giving {10, 8, 25, 7}.
    const int ax1 = a.x + a.width, bx1 = b.x + b.width;
    const int ay1 = a.y + a.height, by1 = b.y + b.height;
    const int x1 = ax1 > bx1 ? ax1 : bx1;
    const int y1 = ay1 > by1 ? ay1 : by1;
    return WIDGET_RECT{static_cast<std::uint8_t>(x0), static_cast<std::uint8_t>(y0),
                       static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint8_t>(y1 - y0)};
}

bool ui_language_rtl() { return text_current_language == 16 || text_current_language == 25; }

void CoreWidget_SetDirty(void* widget, std::uint8_t flag) {
    W(widget)->dirty = flag;
    // Setting the flag asks the panel server for a redraw; clearing it requests nothing.
    if (flag) PanelServer_update_set(PS_UPDATE_REDRAW);
}

int CoreWidget_SetLayout(void* widget, std::uint16_t zone, std::uint16_t layout_id) {
    // Both tests come before the assignment, so an unknown layout leaves the current one in force
    // and returns 0.
    if (!uilayout_class_for_id(layout_id) || !uilayout_exists(layout_id)) return 0;
    W(widget)->layout_attrs = uilayout_zone_attributes(zone, layout_id);
    // Lets derived classes pick up the new layout's values; CoreWidget's own handler for this
    // event does nothing.
    ooc_send0(widget, WGT_RELOAD);
    return 1;
}

const AttrWord* CoreWidget_FindInList(const AttrWord* list, std::uint16_t id) {
    Found f;
    // Returns the address of the item, not of its value: for a long id the value is in the next
    // word. Nested lists are not followed.
    return SearchList(list, id, 0, false, &f) ? f.item : nullptr;
}

std::uint32_t CoreWidget_GetAttribute(const void* widget, std::uint16_t id) {
    Found f;
    // Suitable for numbers; an attribute that holds a pointer needs CoreWidget_GetWord, which
    // keeps the full word.
    return Lookup(W(widget), id, &f) ? ValueOf(f) : ATTR_MISSING;
}

OocWord CoreWidget_GetWord(const void* widget, std::uint16_t id) {
    Found f;
    return Lookup(W(widget), id, &f) ? WordOf(f) : ATTR_MISSING;
}

bool CoreWidget_Declares(const void* widget, std::uint16_t id) {
    return ChainDeclares(widget_class_of(widget), id, W(widget)->language_attr);
}

// The count includes its own word, so a list with one short item gives 2, and a null list gives 0.
std::uint32_t attr_list_count(const AttrWord* list) { return list ? static_cast<std::uint32_t>(list[0] & 0xFFFF) : 0; }

void CoreWidget_Report(void* widget, std::uint16_t code, OocWord a, OocWord b, OocWord c) {
    CoreWidget* w = W(widget);
    // A widget without a parent has nobody to tell, so the report is dropped.
    if (!w->parent) return;
    // The record lives on the stack, so the parent may use it during the call but must not keep
    // its address.
    UI_EVENT_REC rec{code, w->id, a, b, c};
    ooc_send(w->parent, PANEL_HANDLE_EVENT, ooc_ptr(&rec), 0, 0);
}
