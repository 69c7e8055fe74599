// Leaf boxes, text boxes and their continuation pieces, line break boxes.
#include "rz_lmgr_text.h"

#include "rz_lmgr.h"
#include "rzx_mem_ujx.h"
#include "rzx_settings_ujx.h"
#include "rzx_string.h"
#include "ucs2_transformation_ujx.h"

namespace {

constexpr RZ_Ucs2 kSoftHyphen = 0x00AD;
constexpr RZ_Ucs2 kHyphenMinus = 0x002D;
constexpr RZ_Ucs2 kLineFeed = 0x000A;
constexpr RZ_GDI_Color_t kFocusBar = 0x0000FF;
constexpr RZ_GDI_Color_t kFocusText = 0xFFFFFF;

// Each construct operation takes its arguments off the shared list one by one, so the order of the
// reads across base and derived constructs must match the order in which the matching New function
// passes them.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

RZ_LMgr_AbstractTextBox_t* AsText(RZ_LMgr_Box_t* box) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_LMgr_AbstractTextBox_Class));
    return reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(box);
}

RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// The length field packs two things: the character count in the bits of RZ_LMGR_TEXT_COUNT and the
// flags that drop a leading or trailing space in bits outside it. Read the count through here,
// since a raw length with a flag set would be far too large.
RZ_Uint16 CountOf(RZ_Uint16 length) { return length & RZ_LMGR_TEXT_COUNT; }

// ---- The classes' own operations ----

RZ_Status_t TextBoxConstruct(RZ_Object_t* object, va_list* args) {
    // The base construct runs first because it takes the capacity off the list; the next word is
    // then the text. Swapping the two would read the capacity as a pointer.
    const RZ_Status_t status = RZ_LMgr_Box_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_LMgr_TextBox_t*>(object)->text = reinterpret_cast<RZ_Text_Abstract_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}

// A piece goes with the pieces that continue it.
void AbstractTextBoxDestruct(RZ_Object_t* object) {
    // Both links between this box and the next piece are cut before the delete. SplitDestruct of
    // that piece then finds no previous box and leaves this one alone while it is going away.
    auto* box = reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(object);
    RZ_LMgr_SplitTextBox_t* next = box->continuation;
    box->continuation = nullptr;
    if (next) {
        next->previous = nullptr;
        RZ_Object_Delete(next);
    }
}

void SplitDestruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_SplitTextBox_t*>(object);
    // The link is cleared when it really leads to this piece. A piece that has a previous box but
    // was not yet linked in behind it must not cut off the continuation that the previous box
    // already has.
    if (box->previous && box->previous->continuation == box) box->previous->continuation = nullptr;
    box->previous = nullptr;
}

void TextBoxDestruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_LMgr_TextBox_t*>(object);
    // The box owns its text object and deletes it here; the pieces merely reach it through the
    // chain, so they must not outlive the head.
    if (box->text) RZ_Object_Delete(box->text);
    box->text = nullptr;
}

// A continuation piece has no list of its own: no box construct.
RZ_Status_t SplitConstruct(RZ_Object_t* object, va_list* args) {
    auto* box = reinterpret_cast<RZ_LMgr_SplitTextBox_t*>(object);
    // The arguments are the previous box and then the count, with no capacity before them. The
    // mask strips stray flag bits, so a new piece starts without drop flags, and a null previous
    // box is refused because the piece could find neither its text nor its start.
    box->previous = reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(NextWord(args));
    box->super.length = static_cast<RZ_Uint16>(NextWord(args)) & RZ_LMGR_TEXT_COUNT;
    return box->previous ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM;
}

RZ_Text_Abstract_t* TextBoxGetText(RZ_LMgr_AbstractTextBox_t* box) { return reinterpret_cast<RZ_LMgr_TextBox_t*>(box)->text; }
RZ_Uint16 TextBoxGetStart(RZ_LMgr_AbstractTextBox_t*) { return 0; }

RZ_Text_Abstract_t* SplitGetText(RZ_LMgr_AbstractTextBox_t* box) {
    // A piece holds no text itself. The walk goes back over the previous links to the first box
    // that is not a piece, and that box answers with the text it owns.
    RZ_LMgr_AbstractTextBox_t* head = box;
    while (RZ_Object_IsInstanceOf(head, &RZ_LMgr_SplitTextBox_Class))
        head = reinterpret_cast<RZ_LMgr_SplitTextBox_t*>(head)->previous;
    return head ? RZ_LMgr_AbstractTextBox_GetText(head) : nullptr;
}

RZ_Uint16 SplitGetStart(RZ_LMgr_AbstractTextBox_t* box) {
    // The start is the sum of the counts of all boxes before this one. With a head of 10
    // characters and a first piece of 5, the second piece starts at 15. The offset counts
    // characters of the display text after space compression and case transformation, not of the
    // source text. The sum runs in 32 bits and is capped, so a long chain cannot wrap round to a
    // small start.
    RZ_Uint32 start = 0;
    for (RZ_LMgr_AbstractTextBox_t* p = reinterpret_cast<RZ_LMgr_SplitTextBox_t*>(box)->previous; p;) {
        start += CountOf(p->length);
        p = RZ_Object_IsInstanceOf(p, &RZ_LMgr_SplitTextBox_Class) ? reinterpret_cast<RZ_LMgr_SplitTextBox_t*>(p)->previous
                                                                   : nullptr;
    }
    return static_cast<RZ_Uint16>(start > 0xFFFF ? 0xFFFF : start);
}

// ---- Break boxes ----

// The font information of the box's font on the root's device context.
bool FontInfoOf(RZ_LMgr_Box_t* fontBox, RZ_LMgr_Box_t* rootOf, RZ_Uint8 info[2]) {
    // The font comes from one box and the device context from the other, so a text box can ask
    // about its parent's font. In the result, the callers here use entry 0 as the height and entry
    // 1 as the baseline. The old font is put back even when setting the new one or reading its
    // information failed.
    RZ_GDI_Font_t* font = fontBox ? RZ_LMgr_Box_GetFont(fontBox) : nullptr;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(rootOf);
    if (!font || !dc) return false;
    RZ_GDI_Font_t* saved = RZ_GDI_DeviceContext_GetFont(dc);
    bool ok = RZ_GDI_DeviceContext_SetFont(dc, font) == RZ_STAT_SUCCESS &&
              RZ_GDI_DeviceContext_GetFontInfo(dc, info) == RZ_STAT_SUCCESS;
    RZ_GDI_DeviceContext_SetFont(dc, saved);
    return ok;
}

RZ_Status_t BreakResize(RZ_LMgr_Box_t* box) {
    RZ_Uint8 info[2] = {0, 0};
    // Without a font or a device context the height keeps its former value and the resize still
    // succeeds, so a break box does not stop the layout.
    if (FontInfoOf(box, box, info)) box->frame.height = info[0];
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BreakConstrain(RZ_LMgr_Box_t* box, RZ_Int16) {
    // A line break takes no width, whatever space is offered; it has just a height, from
    // BreakResize.
    box->frame.width = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t BreakDraw(RZ_LMgr_Box_t*, RZ_GDI_DC*, RZ_Bool) { return RZ_STAT_SUCCESS; }

RZ_Int16 BreakGetBaseline(RZ_LMgr_Box_t* box) {
    RZ_Uint8 info[2] = {0, 0};
    return FontInfoOf(box, box, info) ? info[1] : 1;
}

// ---- Helpers ----

bool IsPre(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_NORMAL) == RZ_CSS_KW_PRE;
}

bool InMarquee(RZ_LMgr_Box_t* box) {
    // What counts is the flow that the ancestor search finds: the text is in a marquee when that
    // flow is itself a marquee box, not when a marquee merely lies further out.
    RZ_Object_t* flow = RZ_LMgr_Box_FindAncestorWithInterface(box, &RZ_LMgr_FlowBox_Class, true);
    return RZ_Object_IsInstanceOf(flow, &RZ_LMgr_MarqueeBox_Class);
}

// The text box's direction: right to left when its `direction` is not ltr.
RZ_Status_t DirectionOf(RZ_LMgr_Box_t* box, bool* rtl) {
    RZ_LMgr_PropertyValue_t v = RZ_CSS_Value_Token(RZ_CSS_KW_LTR);
    // Only running out of memory is passed up. After other results the value decides, and it
    // starts as ltr.
    if (RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_DIRECTION, &v) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    *rtl = !(v.type == RZ_CSS_ValueType_Token && v.value.bits == RZ_CSS_KW_LTR);
    return RZ_STAT_SUCCESS;
}

// Sets a font on a device context and sets the old one back.
class FontScope {
public:
    FontScope(RZ_GDI_DC* dc, RZ_GDI_Font_t* font) : dc_(dc) {
        // The old font is read before the new one is set, and the destructor sets it back even
        // when the set failed. Users can therefore test status() and return at any point without
        // restoring anything themselves.
        saved_ = RZ_GDI_DeviceContext_GetFont(dc);
        status_ = RZ_GDI_DeviceContext_SetFont(dc, font);
    }
    ~FontScope() { RZ_GDI_DeviceContext_SetFont(dc_, saved_); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
    RZ_Status_t status() const { return status_; }

private:
    RZ_GDI_DC* dc_;
    RZ_GDI_Font_t* saved_ = nullptr;
    RZ_Status_t status_ = RZ_STAT_SUCCESS;
};

}  // namespace

// ---- Class records ----

const RZ_LMgr_Box_Class_t RZ_LMgr_LeafBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_LeafBox_t),
     RZ_LMgr_Box_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,
    RZ_LMgr_Box_DefaultResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_LeafBox_HasFixedContentSize,
    RZ_LMgr_Box_DefaultConstrain,
    RZ_LMgr_Box_Draw,
    RZ_LMgr_Box_Render,
    RZ_LMgr_Box_DefaultGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

RZ_Bool RZ_LMgr_LeafBox_HasFixedContentSize(RZ_LMgr_Box_t*) { return true; }

// The entries are positional and must keep the order of the operations in the box class record, as
// in the leaf box record above: split, resize, minimum size, fixed size, constrain, draw, render,
// baseline, shift, clone. The text box and its pieces share them, so both behave alike except for
// where their text and start come from.
#define RZ_LMGR_TEXT_SLOTS                                                                                    \
    RZ_LMgr_AbstractTextBox_Split, RZ_LMgr_AbstractTextBox_Resize, RZ_LMgr_AbstractTextBox_GetMinimumContentSize, \
        RZ_LMgr_LeafBox_HasFixedContentSize, RZ_LMgr_Box_DefaultConstrain, RZ_LMgr_AbstractTextBox_Draw,        \
        RZ_LMgr_Box_Render, RZ_LMgr_AbstractTextBox_GetBaseline, RZ_LMgr_Box_DefaultShift,                      \
        RZ_LMgr_Box_DefaultClone

// The two last entries, text and start, are null here because this class has no source of
// characters. A derived class must supply both, since the shared operations go through them for
// every measurement, split and drawing.
const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_AbstractTextBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_LeafBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_AbstractTextBox_t),
      RZ_LMgr_Box_Construct,
      AbstractTextBoxDestruct},
     RZ_LMGR_TEXT_SLOTS},
    nullptr,
    nullptr};

const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_TextBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_AbstractTextBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_TextBox_t),
      TextBoxConstruct,
      TextBoxDestruct},
     RZ_LMGR_TEXT_SLOTS},
    TextBoxGetText,
    TextBoxGetStart};

const RZ_LMgr_AbstractTextBox_Class_t RZ_LMgr_SplitTextBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_AbstractTextBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_LMgr_SplitTextBox_t),
      SplitConstruct,
      SplitDestruct},
     RZ_LMGR_TEXT_SLOTS},
    SplitGetText,
    SplitGetStart};

#undef RZ_LMGR_TEXT_SLOTS

const RZ_LMgr_Box_Class_t RZ_LMgr_BreakBox_Class = {
    {{{RZ_Class(&RZ_LMgr_Box_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_BreakBox_t),
     RZ_LMgr_Box_Construct,
     nullptr},
    RZ_LMgr_Box_DefaultSplit,
    BreakResize,
    RZ_LMgr_Box_DefaultGetMinimumContentSize,
    RZ_LMgr_Box_DefaultHasFixedContentSize,
    BreakConstrain,
    BreakDraw,
    RZ_LMgr_Box_Render,
    BreakGetBaseline,
    RZ_LMgr_Box_DefaultShift,
    RZ_LMgr_Box_DefaultClone};

RZ_LMgr_TextBox_t* RZ_LMgr_TextBox_New(RZ_Uint16 capacity, RZ_Text_Abstract_t* text) {
    return static_cast<RZ_LMgr_TextBox_t*>(RZ_Object_New(&RZ_LMgr_TextBox_Class, capacity, text));
}

// The length passed here is a count of display characters without flags. Making the piece sets its
// link back but does not change the previous box; MakeSplitBox links it in and shortens that box.
RZ_LMgr_SplitTextBox_t* RZ_LMgr_SplitTextBox_New(RZ_LMgr_AbstractTextBox_t* previous, RZ_Uint16 length) {
    return static_cast<RZ_LMgr_SplitTextBox_t*>(RZ_Object_New(&RZ_LMgr_SplitTextBox_Class, previous, length));
}

RZ_LMgr_BreakBox_t* RZ_LMgr_BreakBox_New(RZ_Uint16 capacity) {
    return static_cast<RZ_LMgr_BreakBox_t*>(RZ_Object_New(&RZ_LMgr_BreakBox_Class, capacity));
}

// ---- Display text ----

RZ_Status_t RZ_LMgr_AbstractTextBox_TransformText(RZ_LMgr_AbstractTextBox_t* box, RZ_Ucs2* string, RZ_Ucs2** result) {
    *result = string;
    // The result is either the caller's own string, when there is nothing to transform, or
    // whatever buffer the transformation leaves in s. The caller must compare the two pointers to
    // know whether it now has a second buffer to free. On out of memory the result still points to
    // the input.
    const RZ_Uint16 transform = RZ_LMgr_Box_GetKeyword(&box->super.super, RZ_CSS_PROP_TEXT_TRANSFORM, RZ_CSS_KW_NONE);
    int kind = -1;
    if (transform == RZ_CSS_KW_CAPITALIZE) kind = RZ_UCS2_CAPITALIZE;
    else if (transform == RZ_CSS_KW_UPPERCASE) kind = RZ_UCS2_TO_UPPER;
    else if (transform == RZ_CSS_KW_LOWERCASE) kind = RZ_UCS2_TO_LOWER;
    if (kind < 0 || !string[0]) return RZ_STAT_SUCCESS;
    RZ_Ucs2* s = string;
    const RZ_Status_t status = RZ_Ucs2_Transform(&s, kind);
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    *result = s;
    return RZ_STAT_SUCCESS;
}

namespace {

// The characters the box shows (see the display text), terminated, in
// `room` (roomLength characters) when they fit there, otherwise in a buffer
// of the browser heap that the caller frees (`*onHeap` says which); their
// count in `count`. Null when out of memory or when the box has no text.
RZ_Ucs2* DisplayCharacters(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool trim, RZ_Uint32* count, RZ_Ucs2* room,
                           RZ_Uint32 roomLength, bool* onHeap) {
    *onHeap = false;
    RZ_Text_Abstract_t* text = RZ_LMgr_AbstractTextBox_GetText(box);
    if (!text) return nullptr;
    RZ_LMgr_Box_t* self = &box->super.super;
    const bool pre = IsPre(self);
    // Preformatted text keeps its spaces, so the drop flags and the soft hyphen replacement below
    // do not apply to it, whatever the caller asked for.
    if (pre) trim = false;
    // A copy of its own: the case transformation works in place.
    RZ_Uint8 flags = RZ_TEXT_BUFFER_TERMINATED | RZ_TEXT_BUFFER_NEW;
    // Runs of white space are compressed before anything is counted, so the counts and starts of
    // the boxes refer to the compressed text.
    if (!pre) flags |= RZ_TEXT_BUFFER_COMPRESS;
    RZ_Text_Length_t total = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* working = RZ_Text_GetUCS2BufferIn(text, flags, room, roomLength, &total, &mustFree);
    if (!working) return nullptr;
    // A buffer that need not be freed and is not the caller's room still belongs to the text
    // object. Transforming it or moving characters in it would change the text for every later
    // use, so it is copied first.
    if (!mustFree && working != room) {
        RZ_Ucs2* copy = RZ_Str_New(total);
        if (!copy) return nullptr;
        RZ_Mem_Memcpy(copy, working, static_cast<std::size_t>(total) * sizeof(RZ_Ucs2));
        copy[total] = 0;
        working = copy;
    }
    bool heap = working != room;
    RZ_Ucs2* transformed = nullptr;
    if (RZ_LMgr_AbstractTextBox_TransformText(box, working, &transformed) != RZ_STAT_SUCCESS) {
        if (heap) RZ_Mem_Free(working);
        return nullptr;
    }
    // The transformation gave back another buffer. The former one is freed if it came from the
    // heap, and the new one is the caller's to free even when the work began in the room on the
    // stack.
    if (transformed != working) {
        if (heap) RZ_Mem_Free(working);
        heap = true;
    }
    working = transformed;
    const RZ_Uint32 length = RZ_Str_StrlenWide(working);
    // A count of 0 means that the box has not been measured yet: its first display makes it cover
    // the whole text, up to the largest count the field can hold. This is why asking for the text
    // of a const-looking query can write to the box; the flag bits stay as they are.
    if (CountOf(box->length) == 0)
        box->length = static_cast<RZ_Uint16>((box->length & ~RZ_LMGR_TEXT_COUNT) |
                                             (length > RZ_LMGR_TEXT_COUNT ? RZ_LMGR_TEXT_COUNT : length));
    // The recorded range is clipped to the text as it is now. With a start of 8, a count of 6 and
    // a text of 10 characters, the box shows characters 8 and 9; with a text of 5, start and end
    // both become 5 and the box shows nothing.
    RZ_Uint32 start = RZ_LMgr_AbstractTextBox_GetStart(box);
    RZ_Uint32 end = start + CountOf(box->length);
    if (end > length) end = length;
    if (start > end) start = end;
    // One space at most is dropped at the front, and the recorded count stays the same. The piece
    // after this one therefore still starts at the right character.
    if (trim && (box->length & RZ_LMGR_TEXT_DROP_LEADING) && start < end && RZ_Str_Isspace(working[start])) ++start;
    RZ_Uint32 n = end - start;
    // The box's characters move to the front of the working copy.
    if (start > 0 && n > 0) RZ_Mem_Memmove(working, working + start, n * sizeof(RZ_Ucs2));
    if (trim) {
        // The trailing space goes first, so the soft hyphen test sees the character that will
        // really be last.
        if (n > 0 && (box->length & RZ_LMGR_TEXT_DROP_TRAILING) && RZ_Str_Isspace(working[n - 1])) --n;
        // A soft hyphen becomes visible only where the text was broken at it. A box that ends
        // after the soft hyphen in "co-operate" shows "co-" when more characters follow; at the
        // very end of the text it is left as it is.
        if (n > 0 && working[n - 1] == kSoftHyphen && end < length) working[n - 1] = kHyphenMinus;
    }
    working[n] = 0;
    *count = n;
    *onHeap = heap;
    return working;
}

// Room for the display characters of most boxes on the stack.
constexpr RZ_Uint32 kRoom = 160;

// The display text as a text object in the caller's frame, its characters
// too when they fit there (otherwise the object owns a block of the browser
// heap with them); null text when out of memory.
class DisplayText {
public:
    DisplayText(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool trim) {
        // Failure cannot be returned from a constructor, so it leaves text_ null and every user
        // tests get() before touching the characters. With characters in room_ the text object
        // merely points to them; with a heap buffer it takes ownership, and the destructor's
        // terminate releases it.
        RZ_Uint32 n = 0;
        bool onHeap = false;
        RZ_Ucs2* characters = DisplayCharacters(box, trim, &n, room_, kRoom, &onHeap);
        if (!characters) return;
        if (RZ_Text_UCS2_Initialize(&object_, characters, static_cast<RZ_Text_Length_t>(n),
                                    onHeap ? RZ_TEXT_TAKE_OWNERSHIP : 0) != RZ_STAT_SUCCESS) {
            // The text object was not set up and so will not be terminated; the buffer has to be
            // freed here.
            if (onHeap) RZ_Mem_Free(characters);
            return;
        }
        text_ = &object_;
    }
    ~DisplayText() {
        if (text_) RZ_Object_Terminate(text_);
    }
    // A copy would hold a text object whose characters still lie in the room of the first one, or
    // would release the same heap block twice.
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    RZ_Text_Abstract_t* get() const { return text_; }
    const RZ_Ucs2* characters() const { return reinterpret_cast<const RZ_Ucs2*>(object_.storage); }
    RZ_Uint32 count() const { return object_.characterCount; }

private:
    RZ_Ucs2 room_[kRoom];
    RZ_Text_Abstract_t object_{};
    RZ_Text_Abstract_t* text_ = nullptr;
};

}  // namespace

RZ_Text_Abstract_t* RZ_LMgr_AbstractTextBox_GetDisplayText(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool trim) {
    RZ_Uint32 n = 0;
    bool onHeap = false;
    // With no room offered, the characters cannot lie in a caller's array, so onHeap comes back
    // true and the new text object can take ownership without testing it. Passing a room here
    // would break that.
    RZ_Ucs2* characters = DisplayCharacters(box, trim, &n, nullptr, 0, &onHeap);
    if (!characters) return nullptr;
    return RZ_Text_UCS2_New(characters, static_cast<RZ_Text_Length_t>(n), RZ_TEXT_TAKE_OWNERSHIP);
}

RZ_Status_t RZ_LMgr_AbstractTextBox_GetSpaceFlags(RZ_LMgr_AbstractTextBox_t* box, RZ_Bool* startsWithSpace,
                                                  RZ_Bool* endsWithSpace, RZ_Bool* endsWithLineFeed) {
    *startsWithSpace = *endsWithSpace = *endsWithLineFeed = false;
    // The text is taken untrimmed, so the flags describe the characters the box covers and not
    // what is left after earlier drops.
    const DisplayText display(box, false);
    if (!display.get()) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Ucs2* characters = display.characters();
    const RZ_Uint32 n = display.count();
    if (n >= 1) {
        const RZ_Ucs2 last = characters[n - 1];
        *endsWithSpace = RZ_Str_Isspace(last);
        *endsWithLineFeed = last == kLineFeed;
        // A single character is reported as an ending only: the text " " gives endsWithSpace true
        // and startsWithSpace false, while " a " sets both. One space is thus not counted twice.
        if (n > 1) *startsWithSpace = RZ_Str_Isspace(characters[0]);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_LMgr_AbstractTextBox_IsWhiteSpace(RZ_LMgr_AbstractTextBox_t* box) {
    const DisplayText display(box, false);
    // Failure to get the text answers false, whereas a text without characters answers true
    // because the loop finds nothing against it.
    if (!display.get()) return false;
    const RZ_Ucs2* characters = display.characters();
    const RZ_Uint32 n = display.count();
    bool white = true;
    for (RZ_Uint32 i = 0; i < n && white; ++i) white = RZ_Str_Isspace(characters[i]);
    return white;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_GetDirection(RZ_LMgr_AbstractTextBox_t* box, RZ_Uint8* direction) {
    *direction = RZ_LMGR_DIRECTION_NONE;
    RZ_LMgr_Box_t* self = &box->super.super;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(self);
    if (!RZ_CHECK(dc != nullptr)) return RZ_STAT_UNEXPECTED_ERROR;
    // The font must be set before the device context is asked about the text. The scope is
    // declared before the display text, so the text is released first and the font goes back last
    // on every return.
    const FontScope font(dc, RZ_LMgr_Box_GetFont(self));
    if (font.status() != RZ_STAT_SUCCESS) return RZ_Status_Fold(font.status());
    const DisplayText display(box, false);
    RZ_Text_Abstract_t* text = display.get();
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Ucs2* characters = display.characters();
    const RZ_Uint32 n = display.count();
    // A text of nothing but white space, or an empty one, succeeds with RZ_LMGR_DIRECTION_NONE, so
    // the caller can tell "no direction of its own" from left to right (0) and right to left (1).
    bool content = false;
    for (RZ_Uint32 i = 0; i < n && !content; ++i) content = !RZ_Str_Isspace(characters[i]);
    // Only a text with content goes to the device context.
    if (!content) return RZ_STAT_SUCCESS;
    RZ_Bool rtl = false;
    const RZ_Status_t status = RZ_Status_Fold(RZ_GDI_DeviceContext_IsRightToLeft(dc, text, &rtl));
    if (status == RZ_STAT_SUCCESS) *direction = rtl ? 1 : 0;
    return status;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_SaveDrawingState(RZ_GDI_DC* dc, RZ_GDI_Font_t** font, RZ_GDI_Color_t* foreground,
                                                     RZ_GDI_Color_t* background, RZ_Uint32* paintMode) {
    *font = RZ_GDI_DeviceContext_GetFont(dc);
    *foreground = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    *background = RZ_GDI_DeviceContext_GetBackgroundColor(dc);
    *paintMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_SetDrawingState(RZ_GDI_DC* dc, RZ_GDI_Font_t* font, RZ_GDI_Color_t foreground,
                                                    RZ_GDI_Color_t background, RZ_Uint32 paintMode) {
    // Setting stops at the first failure, which leaves the earlier settings in place. Callers
    // therefore restore the whole saved state afterwards, whatever the status.
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, font);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetForegroundColor(dc, foreground);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, background);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, paintMode);
    return status;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_MeasureText(RZ_LMgr_AbstractTextBox_t* box, RZ_LMgr_Size_t* size) {
    RZ_LMgr_Box_t* self = &box->super.super;
    // Measuring uses the trimmed text, as Draw does, so a dropped space takes no width and a soft
    // hyphen shown as a hyphen is measured as one.
    const DisplayText display(box, true);
    RZ_Text_Abstract_t* text = display.get();
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(self);
    if (!RZ_CHECK(dc != nullptr)) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_GDI_Font_t* font = nullptr;
    RZ_GDI_Color_t fg = 0, bg = 0;
    RZ_Uint32 mode = 0;
    RZ_LMgr_AbstractTextBox_SaveDrawingState(dc, &font, &fg, &bg, &mode);
    // Only the font changes for the measurement; colours and paint mode are written back with the
    // values just read.
    RZ_Status_t status = RZ_LMgr_AbstractTextBox_SetDrawingState(dc, RZ_LMgr_Box_GetFont(self), fg, bg, mode);
    RZ_GDI_Extent_t extent{};
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetTextExtent(dc, text, 0, 0, &extent);
    // The state is restored before the status is tested, so a failed measurement does not leave
    // the box's font on the shared device context. The size is written on success alone.
    RZ_LMgr_AbstractTextBox_SetDrawingState(dc, font, fg, bg, mode);
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    size->width = extent.width;
    size->height = extent.height;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_GetTextStyle(RZ_LMgr_AbstractTextBox_t* box, RZ_GDI_Font_t** font,
                                                 RZ_GDI_Color_t* colour, RZ_Int32* decoration, RZ_Bool* wrap,
                                                 RZ_Uint16* transform) {
    // The style is read from the parent, and from the box itself when it has none. Each output may
    // be null when the caller does not need it.
    RZ_LMgr_Box_t* parent = ParentOf(&box->super.super);
    if (!parent) parent = &box->super.super;
    if (font) *font = RZ_LMgr_Box_GetFont(parent);
    if (colour) {
        // The colour is an input too: its old value stands when no colour is found, which is how
        // Draw gets its black default. Working on a local copy leaves the caller's value untouched
        // on a real failure.
        RZ_Uint32 c = *colour;
        const RZ_Status_t status = RZ_LMgr_Box_GetPropertyValue(parent, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &c);
        if (status != RZ_STAT_SUCCESS && status != RZ_STAT_NOT_FOUND) return status;
        *colour = c;
    }
    if (decoration) RZ_LMgr_Box_GetTextDecoration(parent, decoration);
    if (wrap) *wrap = !IsPre(parent);
    if (transform) *transform = RZ_LMgr_Box_GetKeyword(parent, RZ_CSS_PROP_TEXT_TRANSFORM, RZ_CSS_KW_NONE);
    return RZ_STAT_SUCCESS;
}

RZ_LMgr_SplitTextBox_t* RZ_LMgr_AbstractTextBox_MakeSplitBox(RZ_LMgr_AbstractTextBox_t* box,
                                                             RZ_Text_Abstract_t* displayText, RZ_Uint16 keepCount) {
    // The display text must be the untrimmed one, or the characters dropped at the edges would be
    // missing from the counts and every later start would be wrong. If a box of 8 characters with
    // a continuation of 12 is split again at 3, the chain becomes 3, 5 and 12, still 20 in all.
    const RZ_Uint16 n = displayText->characterCount;
    RZ_LMgr_SplitTextBox_t* piece = RZ_LMgr_SplitTextBox_New(box, static_cast<RZ_Uint16>(n - keepCount));
    if (!piece) return nullptr;
    // A piece split again (its flow formatted once more in the same
    // formatting) keeps its old continuation behind the new one, which
    // shows the characters between them.
    piece->super.continuation = box->continuation;
    if (box->continuation) box->continuation->previous = &piece->super;
    box->continuation = piece;
    // The count shrinks to the kept characters but the flags stay with this box; the new piece
    // begins with none.
    box->length = static_cast<RZ_Uint16>((box->length & ~RZ_LMGR_TEXT_COUNT) | (keepCount & RZ_LMGR_TEXT_COUNT));
    return piece;
}

// ---- Box operations ----

RZ_Status_t RZ_LMgr_AbstractTextBox_Split(RZ_LMgr_Box_t* box, RZ_Int16 space, RZ_LMgr_Box_t** splitBox,
                                          RZ_Uint8 flags) {
    // There are three outcomes. Success with a null split box means that the whole text stays in
    // this box; success with a piece means that the piece holds the rest; RZ_STAT_LMGR_SPLIT means
    // that no break was found and the box is unchanged.
    RZ_LMgr_AbstractTextBox_t* self = AsText(box);
    *splitBox = nullptr;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(box);
    if (!RZ_CHECK(dc != nullptr)) return RZ_STAT_UNEXPECTED_ERROR;
    const FontScope font(dc, RZ_LMgr_Box_GetFont(box));
    if (font.status() != RZ_STAT_SUCCESS) return RZ_Status_Fold(font.status());
    // Counts for the split must include the spaces that trimming would drop, so that this box and
    // its new piece together cover every character.
    const DisplayText display(self, false);
    RZ_Text_Abstract_t* text = display.get();
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    bool rtl = false;
    RZ_Status_t status = DirectionOf(box, &rtl);
    RZ_Uint16 whiteSpace = RZ_CSS_KW_NORMAL;
    if (status == RZ_STAT_SUCCESS) {
        RZ_LMgr_PropertyValue_t v = RZ_CSS_Value_Token(RZ_CSS_KW_NORMAL);
        if (RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_WHITE_SPACE, &v) == RZ_STAT_OUT_OF_MEMORY)
            status = RZ_STAT_OUT_OF_MEMORY;
        if (v.type == RZ_CSS_ValueType_Token) whiteSpace = static_cast<RZ_Uint16>(v.value.bits);
    }
    if (status != RZ_STAT_SUCCESS) return status;
    const bool textWrap = RZ_Settings_GetTextWrap();
    // With the text wrap setting on, nowrap text breaks like normal text, except in a marquee,
    // where it stays in one piece.
    if (textWrap && whiteSpace == RZ_CSS_KW_NOWRAP && !InMarquee(box)) whiteSpace = RZ_CSS_KW_NORMAL;
    const RZ_Text_Length_t n = text->characterCount;
    const RZ_Word direction = rtl ? 1 : 0;
    // A count is found when the fit succeeds with at least one character.
    const auto fit = [&](RZ_Int16 width, RZ_Uint8 mode, RZ_Text_Length_t* k) {
        // Any failure other than out of memory, and also a success with 0 characters, becomes
        // RZ_STAT_LMGR_SPLIT. The code below can then try a weaker kind of break on that one
        // status, and a piece is never split off behind an empty box.
        const RZ_Status_t s = RZ_GDI_DeviceContext_SplitText(dc, text, width, direction, 0, k, mode);
        if (s == RZ_STAT_OUT_OF_MEMORY) return s;
        return (s == RZ_STAT_SUCCESS && *k > 0) ? RZ_STAT_SUCCESS : RZ_STAT_LMGR_SPLIT;
    };
    RZ_Text_Length_t k = 0;
    bool found = false;
    if (whiteSpace == RZ_CSS_KW_PRE) {
        // With wrapping, preformatted text tries a line feed first, then a break between any two
        // characters, and at last keeps the whole text even if it is too wide. Without wrapping
        // the space is ignored, and line feeds alone can break it.
        if (textWrap) {
            status = fit(space, RZ_GDI_FIT_LINE_FEED, &k);
            if (status == RZ_STAT_LMGR_SPLIT) status = fit(space, RZ_GDI_FIT_CHARACTER, &k);
            if (status == RZ_STAT_LMGR_SPLIT) {
                k = n;
                status = RZ_STAT_SUCCESS;
            }
        } else {
            status = fit(-1, RZ_GDI_FIT_LINE_FEED, &k);
        }
        found = status == RZ_STAT_SUCCESS;
    } else if (whiteSpace == RZ_CSS_KW_NOWRAP) {
        k = n;
        found = true;
        status = RZ_STAT_SUCCESS;
    } else {
        status = fit(space, RZ_GDI_FIT_WORD, &k);
        // At the start of a line there is no better place to move the text to, so a word that is
        // too long is broken between characters, and if not even one fits the whole text is kept
        // and overflows. Elsewhere the failed word fit is returned as it is.
        if (status == RZ_STAT_LMGR_SPLIT && (flags & RZ_LMGR_SPLIT_AT_LINE_START)) {
            status = fit(space, RZ_GDI_FIT_CHARACTER, &k);
            if (status == RZ_STAT_LMGR_SPLIT) {
                k = n;
                status = RZ_STAT_SUCCESS;
            }
        }
        found = status == RZ_STAT_SUCCESS;
    }
    if (status == RZ_STAT_OUT_OF_MEMORY || status == RZ_STAT_UNEXPECTED_ERROR) return status;
    if (!found) return RZ_STAT_LMGR_SPLIT;
    // Everything fits, so no piece is made. With 12 characters and k of 5, the code below instead
    // leaves 5 here and gives 7 to the new piece.
    if (k >= n || n == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_SplitTextBox_t* piece = RZ_LMgr_AbstractTextBox_MakeSplitBox(self, text, k);
    if (!piece) return RZ_STAT_OUT_OF_MEMORY;
    *splitBox = &piece->super.super.super;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_Resize(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Size_t size{};
    const RZ_Status_t status = RZ_LMgr_AbstractTextBox_MeasureText(AsText(box), &size);
    if (status != RZ_STAT_SUCCESS) return status;
    box->frame.width = size.width;
    box->frame.height = size.height;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LMgr_AbstractTextBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    return RZ_LMgr_AbstractTextBox_MeasureText(AsText(box), size);
}

RZ_Status_t RZ_LMgr_AbstractTextBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    RZ_LMgr_AbstractTextBox_t* self = AsText(box);
    RZ_GDI_Font_t* savedFont = nullptr;
    RZ_GDI_Color_t savedFg = 0, savedBg = 0;
    RZ_Uint32 savedMode = 0;
    // The state is saved before anything can change it, so the early return for a missing text has
    // nothing to restore.
    RZ_LMgr_AbstractTextBox_SaveDrawingState(dc, &savedFont, &savedFg, &savedBg, &savedMode);
    const DisplayText display(self, true);
    RZ_Text_Abstract_t* text = display.get();
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    bool rtl = false;
    RZ_Status_t status = DirectionOf(box, &rtl);
    // The box's own drawing comes first, then the focus bar, then the text; in another order the
    // bar or the background would cover the characters.
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_Box_Draw(box, dc, hasFocus);
    RZ_GDI_Font_t* font = nullptr;
    // Without any colour up the tree text is black.
    RZ_GDI_Color_t colour = 0x000000;
    RZ_Int32 decoration = 0;
    if (status == RZ_STAT_SUCCESS)
        status = RZ_LMgr_AbstractTextBox_GetTextStyle(self, &font, &colour, &decoration, nullptr, nullptr);
    RZ_Uint32 mode = RZ_GDI_PAINT_DEFAULT;
    // The focus colours are applied after the text style was read, so they win over the element's
    // own colour.
    if (status == RZ_STAT_SUCCESS && hasFocus) {
        status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, kFocusBar);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
        if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_FillRectangle(dc, &box->frame);
        mode = RZ_GDI_PAINT_INK;
        colour = kFocusText;
    }
    // In the off phase of blinking only the characters are left out. The box drawing and the focus
    // bar have already been done, so they do not blink with the text.
    bool hidden = false;
    if (status == RZ_STAT_SUCCESS && (decoration & RZ_CSS_DECORATION_BLINK)) {
        RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
        hidden = root && root->blinkOff;
    }
    if (status == RZ_STAT_SUCCESS && !hidden) {
        // The saved background is passed on purpose: it replaces the bar colour that the focus
        // branch may have set.
        status = RZ_LMgr_AbstractTextBox_SetDrawingState(dc, font, colour, savedBg, mode);
        const RZ_GDI_Point_t at{box->frame.x, box->frame.y};
        if (status == RZ_STAT_SUCCESS)
            status = RZ_GDI_DeviceContext_DrawText(dc, &at, text, 0,
                                                   (decoration & RZ_CSS_DECORATION_UNDERLINE) ? 1 : 0, rtl ? 1 : 0);
    }
    // This runs after failures too, since any of the steps above may have changed part of the
    // state.
    RZ_LMgr_AbstractTextBox_SetDrawingState(dc, savedFont, savedFg, savedBg, savedMode);
    return RZ_Status_Fold(status);
}

RZ_Int16 RZ_LMgr_AbstractTextBox_GetBaseline(RZ_LMgr_Box_t* box) {
    RZ_Uint8 info[2] = {0, 0};
    RZ_LMgr_Box_t* parent = ParentOf(box);
    // Without a parent, its font or the font information, the baseline falls back to the box
    // height, that is, its bottom edge. Otherwise it is the one of the parent's font, and a box
    // without height reports 0 so that an empty text does not push the line down.
    if (!parent || !RZ_LMgr_Box_GetFont(parent)) return box->frame.height;
    if (!FontInfoOf(parent, box, info)) return box->frame.height;
    return box->frame.height > 0 ? info[1] : 0;
}
