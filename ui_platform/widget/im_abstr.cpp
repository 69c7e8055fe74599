// AbstrIM and EventHandler.
#include "im_abstr.h"

#include <cstring>

#include "opt_app.h"
#include "text.h"
#include "wgt_misc.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "layout_selector.h"
#include "os_mem.h"
#include "panel_server.h"
#include "SimTrace.h"
#include "wgt_editor.h"
#include "txl.h"
#include "zn.h"

namespace {

AbstrIM* I(void* o) { return static_cast<AbstrIM*>(o); }

// Stands in as the status wherever an operation has nothing to do: no editor, no room, or an
// operation code that Edit or Navigate does not know.
constexpr OocWord kDone = TXL_DONE;
constexpr std::uint16_t kListTitle = 2129;
constexpr std::uint16_t kListTexts[2] = {2776, 2731};

// The event functions reach the editor through this helper, so they work before IM_ATTACH has
// given them one: nothing is sent then and kDone comes back.
OocWord EditorSend(AbstrIM* im, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return im->editor ? ooc_send(im->editor, id, a1, a2, a3) : kDone;
}

std::uint32_t EditorSize(AbstrIM* im) { return static_cast<std::uint32_t>(EditorSend(im, VE_SIZE)); }

// VE_SIZE packs two numbers: the length in the low 16 bits and the limit in the high 16. For
// 0x00A00005 the test is 5 < 160 and room becomes 1; for 0x000A000A it is 10 < 10 and room becomes
// 0. State 2 never comes from here, only from Insert.
void RoomUpdate(AbstrIM* im) {
    if (!im->editor) return;
    const std::uint32_t size = EditorSize(im);
    im->room = (size & 0xFFFF) < (size >> 16) ? 1 : 0;
}

// The editor writes the byte through the pointer. It starts at 0, so that is the answer when no
// editor is attached.
std::uint8_t EditorOption(AbstrIM* im, int index) {
    std::uint8_t v = 0;
    EditorSend(im, VE_GET_OPTION, static_cast<OocWord>(index), ooc_ptr(&v));
    return v;
}

std::uint16_t EditorCursor(AbstrIM* im) {
    std::uint16_t p = 0;
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_READ_POSITION, ooc_ptr(&p));
    return p;
}

OocWord EditorEdit(AbstrIM* im, std::uint8_t op, const txl_char* ch) {
    return EditorSend(im, VE_EDIT, op, ooc_ptr(ch));
}

// The neutral answer for events that the base class accepts but leaves to subclasses, among them
// IM_REFRESH, WGT_KEY and IM_PHASE.
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- Construction ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    DrawableWidget_ConstructFrom(&AbstrIM_Class.base, o, e, ooc_as<const PANEL_CREATION>(a3));
    AbstrIM* im = I(o);
    // The base constructor has already filled the DrawableWidget part, so clearing starts right
    // behind it. The non-zero defaults have to follow this line or they would be wiped.
    std::memset(reinterpret_cast<std::uint8_t*>(im) + sizeof(DrawableWidget), 0,
                sizeof(AbstrIM) - sizeof(DrawableWidget));
    // The entry's slot points to the layout id; without an entry or a slot the id is 0. Both ids
    // start equal, and im_label_text later compares them to see whether the default layout is
    // still in use.
    const auto* layout = e ? ooc_as<const std::uint16_t>(e->slot) : nullptr;
    im->layout_id = im->default_layout_id = layout ? *layout : 0;
    // Mode 2 matches neither branch of ListFinished, so no choice is applied until a list has been
    // opened with mode 0 or 1.
    im->list_mode = 2;
    im->attr_c052 = 1;
    im->mark_pending = 1;
    im->sub[1] = 1;
    im->room = 1;
    // Sent as an event so that a subclass builds its own handlers. It comes after the defaults,
    // which those handlers may already read through their owner.
    ooc_send0(o, IM_CREATE_HANDLERS);
    im->selector = ooc_new(&LayoutSelector_Class, nullptr, ooc_ptr(o), 0);
    return ooc_ptr(o);
}

// Only a record allocated by OpenOptions is deallocated. One handed in by a caller is merely
// forgotten and stays the caller's.
void FreeOptions(AbstrIM* im) {
    if (im->options && im->options_owned) os_block_dealloc(im->options);
    im->options = nullptr;
    im->options_owned = 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    AbstrIM* im = I(o);
    if (im->editor) {
        // Hands the three bytes back to the editor, from where Activate reads them again. A method
        // activated later on the same editor thus carries on with the same mark, direction and
        // insertion state.
        EditorSend(im, VE_SET_OPTION, 1, im->mark_pending);
        EditorSend(im, VE_SET_OPTION, 2, im->direction);
        EditorSend(im, VE_SET_OPTION, 0, im->insertion_state);
    }
    if (im->options) {
        // The dialog was started with the options record, so it is withdrawn before FreeOptions
        // can release that record.
        if ((a1 == 1 || im->options_owned) && im->delegate) ooc_send0(im->delegate, OPT_DELEG_WITHDRAW);
        im->delegate = nullptr;
        FreeOptions(im);
    }
    ooc_send0(o, IM_DELETE_HANDLERS);
    if (im->selector) ooc_send0(im->selector, OOC_DELETE);
    im->selector = nullptr;
    // The base finalizer comes last, since the steps above still use the object's fields and send
    // events to it.
    return ooc_send_super(&AbstrIM_Class.base, o, id, a1, a2, a3);
}

// ---- The editor ----

OocWord FixLineFeed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    txl_source* s = im->editor->buffer;
    if (im_is_line_feed_stand_in(s->ops->current(s))) {
        const txl_char lf = 0x000A;
        EditorEdit(im, VE_OP_REPLACE, &lf);
    }
    return 0;
}

// The attributes are copied once, here. A later change in the panel is not seen through these
// fields until the next attach.
OocWord Attach(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    AbstrIM* im = I(o);
    im->editor = ooc_as<VEWidget>(a1);
    RoomUpdate(im);
    // Read through the owner's owner, so the method must already sit in its panel; otherwise the
    // fields take ATTR_MISSING, cut to a byte where the field is one.
    im->sub_mode = im_panel_attribute(im, ATTR_IM_SUB_MODE);
    im->attr_302d = im_panel_attribute(im, ATTR_IM_302D);
    im->editor_type = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_EDITOR_TYPE));
    im->sub[1] = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_C053));
    im->font.input[0] = im_panel_attribute(im, ATTR_IM_FONT_INPUT);
    im->attr_c052 = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_C052));
    return 0;
}

OocWord Clear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditorSend(I(o), VE_CLEAR);
    // The room state is brought up to date before the length report goes out, so whoever reacts to
    // the report with an edit meets the new state.
    RoomUpdate(I(o));
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

OocWord SetText(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditorSend(I(o), VE_SET_TEXT, a1, 0);
    RoomUpdate(I(o));
    ooc_send0(o, IM_REFRESH);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

OocWord Submit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(o, IM_FIX_LINE_FEED);
    EditorSend(I(o), VE_SUBMIT);
    return 0;
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    ooc_send(o, IM_NOTIFY, IM_NOTE_SHOWN, ooc_ptr(o), 0);
    im->cursor_reporting = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_CURSOR_REPORTS) == 1);
    // The check matters: without an editor EditorOption answers 0, which would wipe the
    // mark_pending of 1 set at construction.
    if (im->editor) {
        im->mark_pending = EditorOption(im, 1);
        im->insertion_state = EditorOption(im, 0);
        im->direction = EditorOption(im, 2);
    }
    return 0;
}

// Other functions send IM_NOTIFY instead of calling CoreWidget_Report directly, so a subclass can
// intercept each notification by answering the event itself.
OocWord Notify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    CoreWidget_Report(o, static_cast<std::uint16_t>(a1), a2, a3);
    return 0;
}

// ---- Bidirectional text ----
// The layout object (the subclass's view over the editor's text) answers
// the paragraph direction at the cursor (38), the place of the paragraph's
// directional mark (39), the direction of the text at the cursor (29) and,
// through control 21, the mark steps around an insertion (44, 45) and a
// deletion (46, 47) as bit sets. Without a layout object the steps are
// skipped.

constexpr std::uint32_t kMarkBefore = 1u << 0;     // a mark was put before the character
constexpr std::uint32_t kMarkAfter = 1u << 1;      // a mark was put after it
// The high bits, with the two mark bits above, note what Insert did around a character. Replace
// reads them to undo exactly those steps before it inserts the new character.
constexpr std::uint32_t kRtlDeletedMark = 1u << 26;
constexpr std::uint32_t kRtlInsertedMark = 1u << 27;
constexpr std::uint32_t kInserting = 1u << 29;
constexpr std::uint32_t kMarkWasPending = 1u << 30;
// The layout object's answer to query 39 when there is no place for a mark.
constexpr std::uint32_t kNoPlace = 0xFFFF;
constexpr txl_char kLeftToRightMark = 0x200E;
constexpr txl_char kRightToLeftMark = 0x200F;

txl_view* Layout(AbstrIM* im) { return static_cast<txl_view*>(im->layout); }

// Without a layout object the answer is 0, which as a bit set means no steps. For query 39,
// however, 0 would read as a place and not as kNoPlace, so the named-mark functions are called
// only after RtlAdjusting has confirmed a layout object.
std::uint32_t Query(AbstrIM* im, std::uint16_t id, std::uint32_t value) {
    txl_view* v = Layout(im);
    return v ? txl_view_control(v, id, value, nullptr) : 0;
}

// A mark step of the layout object: told before an insertion (44) or a
// deletion (46), asked after it (45, 47).
std::uint32_t MarkStep(AbstrIM* im, std::uint16_t code) { return Query(im, 21, code); }

std::uint8_t BidiClass(txl_char ch) { return static_cast<std::uint8_t>(txl_char_property(ch, TXL_PROP_BIDI)); }
// Class 0 falls outside the range. Insert and DeleteWithMarks use it for "no class known", which
// therefore counts as not strong.
bool StrongOrEmbedding(std::uint8_t cls) { return cls >= 1 && cls <= 7; }

// The right-to-left adjustment applies where the layout object runs
// right-to-left text at the cursor, in the user interface languages 16, 25
// and 40.
bool RtlAdjusting(AbstrIM* im) {
    const std::uint8_t l = text_current_language;
    return im->layout && (l == 16 || l == 25 || l == 40) && Query(im, 29, 0) == 1;
}

void MoveBy(AbstrIM* im, std::uint8_t code) { EditorSend(im, VE_MOVE_CURSOR, code, 1); }
void CursorTo(AbstrIM* im, std::uint32_t p) { EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, p); }
// Deletion takes the character before the cursor. To remove the one after it, callers first step
// forward, and the deletion then leaves the cursor where it began.
OocWord DeleteBefore(AbstrIM* im) { return EditorEdit(im, VE_OP_DELETE, nullptr); }
OocWord InsertChar(AbstrIM* im, txl_char ch) { return EditorEdit(im, VE_OP_INSERT, &ch); }

// Deletes the directional mark the layout object names (query 39 with 0):
// the cursor goes behind it, it is deleted and the cursor comes back one
// place before where it was.
void DeleteNamedMark(AbstrIM* im) {
    const std::uint32_t at = Query(im, 39, 0);
    if (at == kNoPlace) return;
    const std::uint16_t c = EditorCursor(im);
    CursorTo(im, at);
    // A status from TXL_NOTHING upwards means the text did not change, so the old cursor place is
    // still right and no flag is set.
    if (DeleteBefore(im) >= TXL_NOTHING) {
        CursorTo(im, c);
        return;
    }
    im->bidi_flags |= kRtlDeletedMark;
    // Removing a mark ahead of the cursor shifts the text by one: with the mark at 3 and the
    // cursor at 7, it returns to 6. A cursor at 2 stays at 2.
    CursorTo(im, c > at ? c - 1u : c);
}

// Inserts the mark of paragraph direction d where the layout object names
// (query 39 with 1); the cursor keeps its place in the text.
void InsertNamedMark(AbstrIM* im, std::uint32_t d) {
    const std::uint32_t at = Query(im, 39, 1);
    if (at == kNoPlace) return;
    const std::uint16_t c = EditorCursor(im);
    CursorTo(im, at);
    // Direction 4 is right-to-left; any other value, 0 included, gives the left-to-right mark.
    const OocWord st = InsertChar(im, d == 4 ? kRightToLeftMark : kLeftToRightMark);
    im->bidi_flags |= kRtlInsertedMark;
    // A mark put at or before the cursor pushes it on: with the mark at 3, a cursor at 7 returns
    // to 8 and one at 2 stays at 2. If the insertion failed, the cursor goes back unchanged.
    CursorTo(im, st < TXL_NOTHING && at <= c ? c + 1u : c);
}

// Insertion (operations 0 and 3); the status of the insertion itself.
OocWord Insert(AbstrIM* im, std::uint8_t op, txl_char ch) {
    // Cleared on each call, so the flags describe the latest insertion only and Replace cannot
    // undo an older one.
    im->bidi_flags = 0;
    // With a limit of 10, the tenth character answers TXL_DONE_FULL and sets room to 2. The next
    // call ends here, inserts nothing and drops room to 0; further calls stop at the test below
    // until a deletion or clearing sets room to 1.
    if (im->room == 2) {
        im->room = 0;
        return kDone;
    }
    if (im->room != 1) return kDone;
    const bool marks = op == IM_OP_INSERT_BIDI && im->layout;
    std::uint8_t cls = 0;
    std::uint32_t d = 0;
    if (marks) {
        // Our layout objects keep no line state of their own: the line flag,
        // the line's mark and the saved state stay clear.
        im->bidi_flags = kInserting;
        // Asked before the character goes in, because the insertion itself may change the
        // paragraph's direction.
        d = Query(im, 38, 0);
        cls = BidiClass(ch);
        // A mark is requested when the paragraph's direction and the method's direction byte form
        // the pair 4 and 1 or 1 and 2, and the character is neither strong nor of class 9 or 13.
        // Class 10 with d 4 and direction 1 sets the flag; class 3 or 9 leaves it as it was.
        if (((d == 4 && im->direction == 1) || (d == 1 && im->direction == 2)) && cls >= 8 && cls <= 19 && cls != 9 &&
            cls != 13)
            im->mark_pending = 1;
        // Step 44 has to reach the layout object before the text changes; its counterpart 45
        // further down asks for the result afterwards.
        if (im->mark_pending) {
            im->bidi_flags |= kMarkWasPending;
            MarkStep(im, 44);
        }
        im->insertion_state = 1;
    }
    const OocWord status = InsertChar(im, ch);
    if (status == TXL_DONE_FULL) im->room = 2;
    if (marks && im->mark_pending) {
        // Cleared first and set again below only if a mark is really called for, so a request
        // lasts for one insertion.
        im->mark_pending = 0;
        const std::uint32_t r = MarkStep(im, 45);
        // The cursor stands behind the new character. Stepping back puts it in front, the deletion
        // removes what precedes the character, and the step forward restores the cursor.
        if (r & 0x20) {
            MoveBy(im, VE_OP_BACK);
            DeleteBefore(im);
            MoveBy(im, VE_OP_FORWARD);
        }
        // Here the unwanted character follows the new one, so the cursor steps over it and deletes
        // backwards, ending behind the new character again.
        if (r & 0x40) {
            MoveBy(im, VE_OP_FORWARD);
            DeleteBefore(im);
        }
        // Bits 1 and 2 choose the mark, 0x08 and 0x10 its side. For 0x09 a left-to-right mark goes
        // in front and the cursor ends behind the character. For 0x12 a right-to-left mark goes
        // behind and the cursor ends between the two.
        if (r & 3) {
            im->mark_pending = 1;
            const txl_char mark = (r & 1) ? kLeftToRightMark : kRightToLeftMark;
            if (r & 0x08) {
                im->bidi_flags |= kMarkBefore;
                MoveBy(im, VE_OP_BACK);
                InsertChar(im, mark);
                MoveBy(im, VE_OP_FORWARD);
            } else if (r & 0x10) {
                im->bidi_flags |= kMarkAfter;
                InsertChar(im, mark);
                MoveBy(im, VE_OP_BACK);
            }
        }
    }
    // Only for a character that really went in: a failed insertion must not move marks.
    if (status < TXL_NOTHING && RtlAdjusting(im)) {
        // A plain insertion skipped the block that asks for class and direction. The class stays
        // 0, so this operation always takes the InsertNamedMark branch, and the direction is
        // fetched for it here.
        if (op == IM_OP_INSERT) {
            cls = 0;
            d = Query(im, 38, 0);
        }
        if (StrongOrEmbedding(cls)) DeleteNamedMark(im);
        else InsertNamedMark(im, d);
    }
    return status;
}

// Replacement of the character just typed (operation 1).
OocWord Replace(AbstrIM* im, txl_char ch) {
    // Copied because the steps below write to bidi_flags and Insert clears it.
    const std::uint32_t flags = im->bidi_flags;
    // The last insertion was a plain one, so there are no marks to undo and the editor replaces in
    // place. That needs no extra space, so room 2 is good enough.
    if (!(flags & kInserting)) {
        if (im->room == 1 || im->room == 2) return EditorEdit(im, VE_OP_REPLACE, &ch);
        return kDone;
    }
    // The character goes first, which leaves the cursor directly behind a mark put before it, or
    // directly in front of one put after it.
    const OocWord status = DeleteBefore(im);
    if (flags & kMarkBefore) DeleteBefore(im);
    if (flags & kMarkAfter) {
        MoveBy(im, VE_OP_FORWARD);
        DeleteBefore(im);
    }
    // The deletion gave a place back. With room still at 2, Insert would use up the call and lose
    // the new character.
    if (im->room == 2) im->room = 1;
    if (RtlAdjusting(im)) {
        // Each right-to-left adjustment is answered by its opposite: an inserted mark is deleted,
        // a deleted one is put back in the paragraph's present direction.
        if (flags & kRtlInsertedMark) DeleteNamedMark(im);
        if (flags & kRtlDeletedMark) InsertNamedMark(im, Query(im, 38, 0));
    }
    // Restores the state from before the first insertion, so Insert goes through the same mark
    // steps for the new character.
    im->mark_pending = (flags & kMarkWasPending) ? 1 : 0;
    Insert(im, IM_OP_INSERT_BIDI, ch);
    return status;
}

// Deletion with the marks around the character (operation 4).
OocWord DeleteWithMarks(AbstrIM* im) {
    im->insertion_state = 0;
    if (!im->layout) {
        const OocWord status = DeleteBefore(im);
        if (status < TXL_NOTHING) im->room = 1;
        return status;
    }
    // As with insertion, the layout object is told before the text changes and asked after it,
    // with codes 46 and 47.
    MarkStep(im, 46);
    const txl_source* s = im->editor ? im->editor->buffer : nullptr;
    const std::uint16_t p = s ? s->position : 0;
    // Read now because the character is gone after the next step. Text positions count from 1:
    // with the cursor at 3, the character about to be deleted is chars[3]. The range check covers
    // a cursor at the start, where nothing precedes it.
    const std::uint8_t cls = (s && p >= 1 && p <= s->length) ? BidiClass(s->chars[p]) : 0;
    const OocWord status = DeleteBefore(im);
    if (status < TXL_NOTHING) im->room = 1;
    const std::uint32_t r = MarkStep(im, 47);
    // One more neighbour may have to go, the one before the cursor or the one after it, never both
    // in this step.
    if (r & 0x80) {
        DeleteBefore(im);
    } else if (r & 0x100) {
        MoveBy(im, VE_OP_FORWARD);
        DeleteBefore(im);
    }
    // The new mark ends up behind the cursor, so the next typed character goes in front of it.
    if (r & 3) {
        InsertChar(im, (r & 1) ? kLeftToRightMark : kRightToLeftMark);
        MoveBy(im, VE_OP_BACK);
        im->mark_pending = 1;
    }
    if (r & 0x20) DeleteBefore(im);
    if (r & 0x40) {
        MoveBy(im, VE_OP_FORWARD);
        DeleteBefore(im);
    }
    // The upper half of the answer holds 0xFFFF when there is nothing to report; any other value
    // asks for marks at the next insertion. 0x00030000 sets the flag, 0xFFFF0000 does not.
    if ((r >> 16) != 0xFFFF) im->mark_pending = 1;
    if (status < TXL_NOTHING && RtlAdjusting(im)) {
        // The mirror image of Insert: losing a strong character calls for a mark in its place,
        // losing any other makes the named mark superfluous. The direction is asked afresh, since
        // the deletion may have changed it.
        if (StrongOrEmbedding(cls)) InsertNamedMark(im, Query(im, 38, 0));
        else DeleteNamedMark(im);
    }
    return status;
}

OocWord Edit(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    const auto ch = static_cast<txl_char>(a2);
    // The view is laid out before the operation, because the direction and mark queries made
    // during the edit are put to it.
    if (txl_view* v = Layout(im)) txl_view_layout(v, static_cast<std::uint16_t>(im->layout_arg));
    OocWord status = kDone;
    switch (a1) {
    case IM_OP_INSERT:
    case IM_OP_INSERT_BIDI: status = Insert(im, static_cast<std::uint8_t>(a1), ch); break;
    case IM_OP_REPLACE_TYPED: status = Replace(im, ch); break;
    case IM_OP_DELETE:
        status = DeleteBefore(im);
        // A successful deletion leaves at least one free place, so room can be set without asking
        // the editor for its size.
        if (status < TXL_NOTHING) im->room = 1;
        break;
    case IM_OP_DELETE_MARKS: status = DeleteWithMarks(im); break;
    case IM_OP_SCRIPT:
        status = EditorSend(im, VE_SCRIPT_CONTROL, 2);
        break;
    case IM_OP_CLEAR:
        EditorSend(im, VE_CLEAR);
        im->room = 1;
        break;
    default:
        break;
    }
    // Insert and DeleteWithMarks change only the method's copy of this byte; here it reaches the
    // editor, ahead of the report and the refresh.
    EditorSend(im, VE_SET_OPTION, 0, im->insertion_state);
    ooc_send0(o, IM_LENGTH_REPORT);
    ooc_send0(o, IM_REFRESH);
    return status;
}

OocWord Navigate(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    if (txl_view* v = Layout(im)) txl_view_layout(v, 0);
    OocWord status = kDone;
    switch (a1) {
    case IM_NAV_FORWARD: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_FORWARD, a2); break;
    case IM_NAV_BACK: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_BACK, a2); break;
    case IM_NAV_END: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_END, 0); break;
    case IM_NAV_MODE_2:
    case IM_NAV_MODE_1:
        // A line up (the layout object's cursor movement 2) or down (1), at
        // the cursor's column; nothing without a layout object.
        if (txl_view* v = Layout(im)) txl_view_command(v, a1 == IM_NAV_MODE_2 ? 2 : 1);
        break;
    case IM_NAV_42:
    case IM_NAV_43: {
        // 42 steps on through the text, 43 back. Our layout object's visual
        // steps go left (42) and right (43) on screen: on a left-to-right
        // line the other way round. Without a layout object the cursor
        // steps in logical order.
        im->insertion_state = 0;
        // After a cursor move the surroundings are new, so the next bidirectional insertion has to
        // ask about marks again.
        im->mark_pending = 1;
        const bool on = a1 == IM_NAV_42;
        if (!im->layout) {
            // A count of 0 means one step. With a layout object the count is not used and each
            // event moves one visual step.
            status = EditorSend(im, VE_MOVE_CURSOR, on ? VE_OP_FORWARD : VE_OP_BACK, a2 ? a2 : 1);
        } else {
            const bool rtl = Query(im, 38, 0) == 4;
            // The comparison picks the screen direction: 42 on a left-to-right line gives true ==
            // false and so step 43, to the right; on a right-to-left line it gives step 42, to the
            // left. For event 43 both results swap.
            status = Query(im, 21, on == rtl ? 42 : 43);
        }
        break;
    }
    default: break;
    }
    ooc_send0(o, IM_REFRESH);
    return status;
}

OocWord LengthReport(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    std::uint32_t size = EditorSize(im);
    // The limit in the upper half is passed on only when the store attribute is 2. Otherwise
    // 0x00A00005 is reported as plain 5.
    if (im_panel_attribute(im, ATTR_EDIT_STORE) != 2) size &= 0xFFFF;
    ooc_send(o, IM_NOTIFY, IM_NOTE_LENGTH, size, EditorSend(im, VE_GET_TEXT));
    return 0;
}

OocWord Exchange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    EditorSend(I(o), VE_EXCHANGE, a1, a2, a3);
    // The exchange may have altered the text, so room is worked out afresh from the editor's size.
    RoomUpdate(I(o));
    ooc_send0(o, IM_REFRESH);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

// ---- Messages to the UI services ----

PANEL_MSG_SERVICE* ServiceMessage(std::uint8_t id, std::uint8_t sub, OocWord a1, OocWord a2) {
    // Returns null when no message memory is to be had; both callers then drop the request
    // quietly. The rest of the message is zeroed, so fields not set here are 0.
    auto* m = reinterpret_cast<PANEL_MSG_SERVICE*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_SERVICE)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    m->id = id;
    m->code[1] = sub;
    m->a1 = a1;
    m->a2 = a2;
    return m;
}

void IndicatorMessage(void* o, std::uint8_t sub, OocWord spec, OocWord attributes) {
    // Sub-code 3 is the removal, which carries only the spec.
    PANEL_MSG_SERVICE* m = ServiceMessage(0x50, sub, spec, sub == 3 ? 0 : attributes);
    if (!m) return;
    void* app = PanelServer_local_object(INDICATOR_APP_OBJECT);
    if (!app) {
        SimTraceWrite("AbstrIM: no indicator application, indicator request dropped\n");
        // Nobody receives the message on this path, so it is freed here. Once sent, it is no
        // longer touched by this function.
        CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        return;
    }
    ooc_send(app, CL_MESSAGE_IN, ooc_ptr(o), ooc_ptr(m), 0x0E50);
}

OocWord IndicatorShow(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IndicatorMessage(o, 1, a1, a2);
    return 0;
}
OocWord IndicatorReplace(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IndicatorMessage(o, 2, a1, a2);
    return 0;
}
OocWord IndicatorRemove(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    IndicatorMessage(o, 3, a1, 0);
    return 0;
}

OocWord PanelRequest(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // The server is looked up before the message is allocated, so this early return has nothing to
    // free.
    MessageParser* s = PanelServer_get();
    if (!s) return 0;
    PANEL_MSG_SERVICE* m = ServiceMessage(0x52, 1, a1, a2);
    if (!m) return 0;
    CLProxy proxy;
    CLProxy_Init(&proxy, &CLProxyAuto_Class, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0, ZN_DEV_OWN);
    ConnLayer_SendWithResource(&proxy, s, PANEL_SERVER_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
    return 0;
}

// ---- Notifications ----

OocWord Ask185(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send(o, IM_NOTIFY, IM_NOTE_185, 0, 0);
    return 0;
}

OocWord Special(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send(o, IM_NOTIFY, IM_NOTE_189, 0, 0);
    if (void* panel = im_editor_panel(I(o))) ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_IM_SPECIAL, 0);
    ooc_send(o, IM_NOTIFY, IM_NOTE_187, 33, 0);
    return 0;
}

// ---- Options lists ----

OocWord OpenOptions(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    if (im->delegate) return 0;  // one list at a time
    im->list_mode = static_cast<std::uint32_t>(a2);
    im->delegate = opt_delegApplication_create(0, o);
    if (a2 == 1) {
        auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
        std::memset(r, 0, sizeof *r);
        r->title = TEXT_ID(kListTitle);
        r->texts[0] = TEXT_ID(kListTexts[0]);
        r->texts[1] = TEXT_ID(kListTexts[1]);
        r->flags = OPT_LIST_FLAGS;
        im->options = r;
        // The filling works on im->options, so the record must be stored there first.
        WritingLang_FillList(im);
        im->options_owned = 1;
    } else {
        // A record from the caller is borrowed: it has to stay valid until the list has finished
        // or the method is finalized.
        im->options = ooc_as<OptListDelegStart>(a1);
        im->options_owned = 0;
    }
    // Started last, when the record is complete.
    if (im->delegate) ooc_send1(im->delegate, OPT_DELEG_START, ooc_ptr(im->options));
    return 0;
}

OocWord ListFinished(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    // The count is part of the record and has to be read before FreeOptions drops it.
    const std::uint32_t count = im->options ? im->options->count : 0;
    FreeOptions(im);
    // From here on OpenOptions accepts a new list, even one opened while the choice below is being
    // applied.
    im->delegate = nullptr;
    if (im->selection_pending) {
        // Cleared before the choice is applied, so another IM_LIST_FINISHED arriving meanwhile
        // does not apply it twice.
        im->selection_pending = 0;
        if (im->list_mode == 1) {
            // Positions count from 0: with 5 entries, 0 to 4 are applied and 5 is ignored.
            if (im->selected_item < count) WritingLang_Apply(im, im->selected_item);
        } else if (im->list_mode == 0) {
            ooc_send1(o, IM_APPLY_ITEM, im->selected_item);
        }
    }
    return 0;
}

OocWord ListCancelled(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Clearing the flag first makes the shared ending in ListFinished clean up without applying an
    // earlier choice.
    I(o)->selection_pending = 0;
    ooc_send(o, IM_NOTIFY, IM_NOTE_CANCELLED, 0, 0);
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

OocWord ListClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    I(o)->selection_pending = 0;
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

OocWord ItemChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The choice is only noted here; ListFinished applies it once the dialog and its record have
    // been let go.
    I(o)->selected_item = static_cast<std::uint32_t>(a1);
    I(o)->selection_pending = 1;
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

// ---- Cursor ----

OocWord SetCursor(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    AbstrIM* im = I(o);
    // A position equal to the length is the end of the text and is allowed: with 5 characters, 0
    // to 5 are accepted and 6 leaves cursor and marking alone.
    if ((EditorSize(im) & 0xFFFF) >= a1) {
        EditorSend(im, VE_MARK, VE_OP_MARK_CLEAR);
        EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, a1);
    }
    return 0;
}

OocWord CursorReport(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->cursor_reporting || !im->editor) return 0;
    const std::uint16_t cursor = EditorCursor(im);
    // Only a change is reported. last_cursor starts at 0, so a cursor that is still at the start
    // produces no first report.
    if (cursor != im->last_cursor) {
        im->last_cursor = cursor;
        ooc_send(o, IM_NOTIFY, IM_NOTE_CURSOR, cursor, 0);
    }
    return 0;
}

OocWord DeleteRange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    const OocWord count = a1, position = a2;
    // A range reaching past the end is refused as a whole; nothing is deleted in part.
    if ((EditorSize(im) & 0xFFFF) < position + count) return 0;
    const std::uint16_t c = EditorCursor(im);
    // Each deletion takes the character before the cursor, so the work starts at the end of the
    // range and runs back to its start.
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, position + count);
    for (OocWord i = 0; i < count; ++i) EditorEdit(im, VE_OP_DELETE, nullptr);
    // For count 3 at position 2, a cursor at 1 stays at 1, one at 4 lay inside the range and goes
    // to 2, and one at 7 moves back by 3 to 4.
    OocWord back = c;
    if (c <= position) back = c;
    else if (c < position + count) back = position;
    else back = c - count;
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, back);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

// The class record below repeats the number of entries, 42 without the closing pair. Adding or
// removing an event means changing that number too.
const OocEvent kEvents[] = {
    {IM_FIX_LINE_FEED, FixLineFeed},  {OOC_CONSTRUCT, Construct},       {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, Zero},       {IM_DELETE_HANDLERS, Zero},       {IM_ATTACH, Attach},
    {IM_CLEAR, Clear},                {IM_SET_TEXT, SetText},           {IM_SUBMIT, Submit},
    {IM_ACTIVATE, Activate},          {IM_NOTIFY, Notify},              {IM_EDIT, Edit},
    {IM_NAVIGATE, Navigate},          {IM_REFRESH, Zero},               {WGT_KEY, Zero},
    {IM_COMMAND, Zero},               {IM_LENGTH_REPORT, LengthReport}, {IM_EXCHANGE, Exchange},
    {IM_INDICATOR_SHOW, IndicatorShow}, {IM_INDICATOR_REMOVE, IndicatorRemove},
    {IM_INDICATOR_REPLACE, IndicatorReplace}, {IM_PHASE, Zero},         {IM_SOFT_KEY, Zero},
    {IM_3603, Zero},                  {IM_ASK_185, Ask185},             {IM_SPECIAL, Special},
    {0x3606, Zero},                   {0x3607, Zero},                   {0x3608, Zero},
    {IM_PANEL_REQUEST, PanelRequest}, {0x360A, Zero},                   {IM_OPEN_OPTIONS, OpenOptions},
    {IM_LIST_FINISHED, ListFinished}, {OPT_DELEG_KEY, ListCancelled}, {OPT_DELEG_BACK, ListClosed},
    {OPT_DELEG_CHOSEN, ItemChosen},   {IM_APPLY_ITEM, Zero},            {IM_SET_CURSOR, SetCursor},
    {IM_CURSOR_REPORT, CursorReport}, {IM_DELETE_RANGE, DeleteRange},   {IM_3612, Zero},
    {IM_3617, Zero},                  {0, nullptr},
};

// The owner arrives as the second argument, as in the ooc_new calls that pass the method there. It
// is a plain back reference: the handler never releases it.
OocWord HandlerConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    static_cast<EventHandler*>(o)->owner = ooc_as<void>(a2);
    return ooc_ptr(o);
}

const OocEvent kHandlerEvents[] = {
    {OOC_CONSTRUCT, HandlerConstruct}, {OOC_FINALIZE, Zero}, {EH_KEY, Zero},
    {EH_STATE, Zero},                  {EH_COMMAND, Zero},   {EH_3654, Zero},
    {0, nullptr},
};

}  // namespace

const WidgetClass AbstrIM_Class = {
    {&AbstrIM_Class.base, &DrawableWidget_Class.base, kEvents, 42, sizeof(AbstrIM), "AbstrIM"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};

// The 6 counts the entries of kHandlerEvents without the closing pair and must follow changes to
// that table.
const OocClass EventHandler_Class = {&EventHandler_Class, &Object_Class, kHandlerEvents, 6, sizeof(EventHandler),
                                     "EventHandler"};

// Goes up two levels, and a missing link at either one gives null.
void* im_editor_panel(const AbstrIM* im) {
    const auto* owner = static_cast<const CoreWidget*>(im->base.core.parent);
    return owner ? owner->parent : nullptr;
}

std::uint32_t im_panel_attribute(const AbstrIM* im, std::uint16_t id) {
    void* panel = im_editor_panel(im);
    return panel ? static_cast<std::uint32_t>(widget_attribute(panel, id)) : ATTR_MISSING;
}

bool im_is_line_feed_stand_in(std::uint16_t ch) {
    // All four codes lie in Unicode's private use area, so they have no standard meaning as text.
    return ch == 0xE125 || ch == 0xE126 || ch == 0xF706 || ch == 0xF707;
}

// ---- Helpers of the input methods ----

bool im_editor_empty(const AbstrIM* im) { return !im->editor || (ooc_send0(im->editor, VE_SIZE) & 0xFFFF) == 0; }

// Takes the addresses of the pointers so that it can clear them; a second call then finds null and
// does nothing.
void im_delete_handlers(void** key_handler, void** clear_handler) {
    if (*key_handler) ooc_send0(*key_handler, OOC_DELETE);
    if (*clear_handler) ooc_send0(*clear_handler, OOC_DELETE);
    *key_handler = *clear_handler = nullptr;
}

namespace {
const AttrWord kEmptyChildAttributes[] = {1};
constexpr std::uint16_t kEmptyChildId = 31;
constexpr std::uint16_t kEmptyChildZone = 0x10E;
}  // namespace

void im_add_empty_child(AbstrIM* im) {
    // This is the direct parent, not the editor panel one level higher that im_editor_panel
    // returns.
    void* panel = im->base.core.parent;
    if (!panel) return;
    const PANEL_CHILD_ENTRY empty{kEmptyChildId, 0, &WidgetEmpty_Class.base, kEmptyChildZone, 0, kEmptyChildAttributes,
                                  nullptr, 0};
    ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&empty), 0);
}

void im_remove_empty_child(AbstrIM* im) {
    if (void* panel = im->base.core.parent) ooc_send1(panel, PANEL_REMOVE_CHILD, kEmptyChildId);
}

void im_label_text(AbstrIM* im, OocWord text_id) {
    // The id is kept even when the label is not shown, that is, while another layout than the
    // default one is active.
    im->attr_302d = static_cast<std::uint32_t>(text_id);
    if (im->layout_id == im->default_layout_id) InputLabel_Show(im, 2, static_cast<std::uint16_t>(text_id), 161);
}

void im_handler_timer_delete(std::uint32_t* timer) {
    // 0 stands for no timer, so the function can be called repeatedly.
    if (*timer) CM_Timer_Delete(*timer);
    *timer = 0;
}

void im_clear_key_event(AbstrIM* im, OocWord key, OocWord type) {
    if (key != 0xE004 || type != KEY_EV_RELEASE) return;
    im_notify(im, 193);
    im_notify(im, 242);
    im->sub[3] = 0;
}

bool im_key_record(const AbstrIM* im, OocWord record, IM_KEY_RECORD* out, OocWord* taken) {
    *taken = 0;
    // With sub[0] at 0 the method takes no keys: the result is false, *taken stays 0 and *out is
    // not written.
    if (!im->sub[0] || !record) return false;
    std::memcpy(out, ooc_as<const IM_KEY_RECORD>(record), sizeof *out);
    // Code 0x0412 has the bit set, so the key counts as taken but the caller must not act on it;
    // 0x0012 passes and gives true.
    if (out->code & 0x0400) {
        *taken = 1;
        return false;
    }
    return true;
}

void im_predictive_on(AbstrIM* im, bool label) {
    if (im_panel_attribute(im, 0xC05B) != 1) return;
    // Any attribute value other than 2, a missing one included, falls back to slot 1.
    const std::uint8_t slot = im_panel_attribute(im, ATTR_PREDICTIVE_SLOT) == 2 ? 2 : 1;
    // Label and notification follow only when the setting was accepted, so the display does not
    // announce a state that was not reached.
    if (WritingLang_SetPredictive(slot, 1)) {
        if (label) SoftLabel_Show(im, 1, 0);
        im_notify(im, IM_NOTE_187, im->editor_type);
    }
}
