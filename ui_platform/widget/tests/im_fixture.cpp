/*
 * Builds by hand a small widget tree in which an input method can run against an editor. Make
 * creates two recording owners, puts the editor under one and the method under the other, and
 * connects them through messages. The owners' handlers answer from and write to maps and vectors
 * that the fixture owns, so tests read results there after driving the method. TearDown deletes
 * the widgets and resets the indicator and layout state that outlives a fixture.
 */
#include "im_fixture.h"

#include <cstring>

#include "cm_timer.h"
#include "colorscheme.h"
#include "font.h"
#include "gdi.h"
#include "pack_file.h"
#include "panel.h"
#include "text.h"

namespace im_test {

namespace {

TestOwner* T(void* o) { return static_cast<TestOwner*>(o); }

// An id in `words` hides the same id in `attributes`; one found in neither goes to the base class.
// `words` may be null, but `attributes` is dereferenced unchecked.
OocWord Attribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (const auto* words = T(o)->words) {
        const auto w = words->find(static_cast<std::uint16_t>(a1));
        if (w != words->end()) return w->second;
    }
    const auto it = T(o)->attributes->find(static_cast<std::uint16_t>(a1));
    if (it != T(o)->attributes->end()) return it->second;
    return ooc_send_super(&TestOwner_Class.base, o, id, a1, a2, a3);
}
// A stored value is what Attribute returns next, unless `words` holds the same id. It is cut to 32
// bits, so pointers belong in `words`.
OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    (*T(o)->attributes)[static_cast<std::uint16_t>(a1)] = static_cast<std::uint32_t>(a2);
    T(o)->events->push_back({id, a1});
    return 0;
}
OocWord Event(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Copies the record, so the sender's need not outlive the call.
    T(o)->seen->push_back(*ooc_as<const UI_EVENT_REC>(a1));
    return 0;
}
OocWord Other(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    T(o)->events->push_back({id, a1});
    // Recorded like the others, but the base class must still apply the list.
    if (id == WGT_SET_ATTRIBUTES) return ooc_send_super(&TestOwner_Class.base, o, id, a1, a2, a3);
    return id == PANEL_CHANGE_ORDER ? 1 : 0;
}

const OocEvent kEvents[] = {{WGT_GET_ATTRIBUTE, Attribute}, {WGT_SET_ATTRIBUTE, SetAttribute},
                            {PANEL_HANDLE_EVENT, Event},     {PANEL_ADD_CHILD, Other},
                            {PANEL_CHANGE_LAYOUT, Other},    {PANEL_REMOVE_CHILD, Other},
                            {PANEL_CHANGE_ORDER, Other},     {WGT_SET_ATTRIBUTES, Other},
                            {0, nullptr}};

OocWord RecordIndicator(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // The image is the third word of the list in the second argument; a null list records nothing.
    if (a2) indicator_images.push_back(static_cast<std::uint32_t>(ooc_as<const AttrWord>(a2)[2]));
    return 0;
}

}  // namespace

std::vector<std::uint32_t> indicator_images;
const OocEvent recording_events[] = {{IM_INDICATOR_SHOW, RecordIndicator}, {IM_INDICATOR_REPLACE, RecordIndicator},
                                     {0, nullptr}};

bool ReadyToDraw() {
    colorscheme_reset_for_test();
    return font_load_all() > 0;
}

TestOwner* NewOwner(std::uint16_t id, std::map<std::uint16_t, std::uint32_t>* attributes,
                    std::vector<UI_EVENT_REC>* seen, std::vector<std::pair<std::uint16_t, OocWord>>* events) {
    auto* o = static_cast<TestOwner*>(ooc_new(&TestOwner_Class.base, nullptr, id, 0));
    o->attributes = attributes;
    o->seen = seen;
    o->events = events;
    o->words = nullptr;
    return o;
}

void UseTaskTimers() {
    // A function-local static is initialised once, so calling this from every SetUp sets the
    // timers up a single time.
    static const bool ready = [] {
        static const CM_TimerPair pair{0, CM_TIMER_KIND_SHORT};
        CM_Timer_TaskInit(&pair, 1);
        return true;
    }();
    (void)ready;
}

namespace {
const WIDGET_RECT kDrawn{0, 20, 128, 40};

void WhiteDisplay(void* im) {
    for (std::size_t i = 0; i < 128u * 128u; ++i) {
        const std::uint16_t white = 0x0FFF;
        std::memcpy(gdi_lcd_disp.pixels + 2 * i, &white, 2);
    }
    ooc_send2(im, WGT_SET_ATTRIBUTE, ATTR_COLOUR_FOREGROUND, 215);
    ooc_send2(im, WGT_SET_ATTRIBUTE, ATTR_COLOUR_SECOND, 0);
}
}  // namespace

void DrawOnWhite(void* im) {
    WhiteDisplay(im);
    ooc_send1(im, WGT_DRAW, ooc_ptr(&kDrawn));
}

void PaintOnWhite(void* im) {
    WhiteDisplay(im);
    // Looks the draw routine up from the object's own class, so a recording class paints with the
    // routine copied from its base.
    ooc_send(im, WGT_PAINT, ooc_ptr(&kDrawn), 0, reinterpret_cast<OocWord>(widget_class_of(im)->draw));
}

const WidgetClass TestOwner_Class = {
    {&TestOwner_Class.base, &CoreWidget_Class.base, kEvents, 5, sizeof(TestOwner), "TestOwner"},
    nullptr, nullptr, 0, 0, nullptr};

void ImFixture::Make(const WidgetClass& cls, std::int16_t maximum, std::map<std::uint16_t, std::uint32_t> attributes) {
    panel_attributes_ = std::move(attributes);
    // emplace keeps an existing entry: a maximum already in `attributes` wins over the parameter.
    panel_attributes_.emplace(ATTR_EDIT_MAXIMUM, static_cast<std::uint32_t>(maximum));
    panel_ = NewOwner(1, &panel_attributes_, &panel_seen_, &panel_events_);
    panel_->words = &panel_words_;
    input_ = NewOwner(2, &no_attributes_, &seen_, &events_);
    input_->core.parent = panel_;
    const PANEL_CHILD_ENTRY editor_entry{5, 0, &VEWidget_Class.base, 3, 0, nullptr, nullptr, 0};
    editor_ = static_cast<VEWidget*>(ooc_new(&VEWidget_Class.base, nullptr, ooc_ptr(&editor_entry), 0));
    editor_->core.parent = panel_;
    // Comes after the parent link and the filled tables, which hold the attributes the editor is
    // to load.
    ooc_send0(editor_, VE_LOAD_ATTRIBUTES);
    const PANEL_CHILD_ENTRY entry{9, 0, &cls.base, 4, 0, nullptr, nullptr, ooc_ptr(&layout_id_)};
    const PANEL_CREATION creation{nullptr, input_, 0, 0, 0};
    im_ = static_cast<AbstrIM*>(ooc_new(&cls.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
    im_->base.core.parent = input_;
    ooc_send1(editor_, VE_FORWARD, ooc_ptr(im_));
    ooc_send0(im_, IM_ACTIVATE);
    // Clears only the input panel's notifications; `events_` still holds what activation sent.
    seen_.clear();
}

// Children go before their owners. The null checks and resets let a test call this midway and the
// framework call it again at the end. The attribute and word maps keep their contents.
void ImFixture::TearDown() {
    if (im_) ooc_send0(im_, OOC_DELETE);
    if (editor_) ooc_send0(editor_, OOC_DELETE);
    if (input_) ooc_send0(input_, OOC_DELETE);
    if (panel_) ooc_send0(panel_, OOC_DELETE);
    im_ = nullptr;
    editor_ = nullptr;
    input_ = panel_ = nullptr;
    input_indicator_forget();
    layout_selector_publish(nullptr);
}

void PackImFixture::SetUp() {
    pack_test::PackFile::UseRunDirectoryPack();
    text_current_language = 35;
    indicator_images.clear();
}

void PackImFixture::TearDown() {
    // The widgets are deleted while the test language is still set.
    ImFixture::TearDown();
    text_current_language = 1;
}

std::u16string ImFixture::Text() const {
    return std::u16string(reinterpret_cast<const char16_t*>(ooc_send0(editor_, VE_GET_TEXT)));
}

std::uint16_t ImFixture::Cursor() const {
    std::uint16_t p = 0;
    ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_READ, ooc_ptr(&p));
    return p;
}

void ImFixture::SetCursor(std::uint16_t p) { ooc_send2(editor_, VE_MOVE_CURSOR, VE_OP_SET, p); }

// Drains the list: a second call with nothing sent between returns an empty vector.
std::vector<std::uint16_t> ImFixture::Taken() {
    std::vector<std::uint16_t> codes;
    for (const auto& r : seen_) codes.push_back(r.code);
    seen_.clear();
    return codes;
}

}  // namespace im_test
