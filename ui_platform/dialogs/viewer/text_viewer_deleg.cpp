/*
 * Runs a paged text viewer as a state machine on top of DialogFrame. A help or show request is
 * accepted in the waiting state, stored in the Viewer object and turned into a text description
 * and a soft key layout; then a panel is requested, which Configure fills with commands once the
 * frame calls it. Panel notifications come back through Notified, which pages, accepts, or hands
 * over to the options list or the editor panel. The sub-dialogs answer by events that are matched
 * against the current state and the running marks, so those fields are updated before anything is
 * sent or reported. Endings other than a termination by the caller go through End, and Cleanup
 * releases what the object still owns.
 */
#include "text_viewer_deleg.h"

#include <cstring>

#include "edit_app.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "text_viewer_panel.h"
#include "wgt_label.h"
#include "ui_types.h"

namespace {

// Dialog states.
enum : std::uint8_t { S_ENDING = 0, S_VIEWER = 1, S_OPTIONS = 2, S_EDITOR = 3, S_WAITING = 4, S_CLOSING = 5 };
// Dispatch moves the dialog to S_WAITING on this event, and HelpReq and ShowReq do nothing in
// another state, so a request sent earlier is lost.
constexpr std::uint16_t kStartEvent = 170;
constexpr std::uint16_t kTextOptions = 2768, kTextSelect = 2776, kTextBack = 2731;
constexpr std::uint8_t kTimerClose = 5;

// One page counter: total 0 means not counted yet, and current counts from 1, so a fresh
// three-page text is {3, 1}.
struct Pages {
    std::uint16_t total;
    std::uint16_t current;
};

// frame has to stay the first member, because V() casts the object pointer and the DialogFrame
// pointer of the hooks straight to Viewer.
struct Viewer {
    DialogFrame frame;
    std::uint16_t exit_reason;
    void* editor;   // the editor dialog running beside the viewer
    void* options;  // the options list while it runs
    // Owned blocks.
    PANEL_CHILD_ENTRY* label_entry;
    // label_entry points at this list, so both blocks are kept until Cleanup.
    AttrWord* label_list;
    AttrWord* prompt_list;
    OptListDelegStart* options_req;
    ucs2_char* joined;
    EditDelegStart* editor_req;
    // Pages.
    Pages first, second;
    // Paging is refused while this is 0; PageCount sets it and UpdateReq clears it when the text
    // changes.
    std::uint8_t counts_known;
    // Bit 1 comes from TV_FLAG_COUNT_2 and bit 0 from TV_FLAG_LAST_PAGE. The second page pair is
    // used for exactly 2; with both flags the value is 3 and PairOf picks the first pair.
    std::uint8_t counting;
    // Copied request.
    ViewerText prompt;
    std::uint16_t flags;
    std::uint16_t flags2;
    // For this and the other texts of the request the pointer is stored, not the characters, so
    // the caller has to keep them valid while the viewer runs.
    ViewerText options_title;
    ViewerText items[TEXT_VIEWER_OPTIONS];
    std::uint8_t item_count;
    OocWord open_argument;
    ViewerText editor_options_title;
    std::uint32_t editor_value;
    ViewerText editor_options[TEXT_VIEWER_OPTIONS];
    std::uint8_t editor_option_count;
    // The caller's buffer: the viewer empties it by writing a zero into its first unit and does
    // not free it.
    ucs2_char* editor_text;
    std::uint16_t editor_max_length;
    std::uint8_t editor_running;
    // Gates the left soft key in TV_LAYOUT_A: at 0 the key has no label and a press is ignored.
    std::uint8_t a_shown;
    // Set by the panel's end notification or by a page count of one; in the layouts with B it
    // turns the left soft key into the accepting key.
    std::uint8_t end_seen;
    std::uint8_t layout;
    text_viewer_text_desc desc;
    std::uint8_t style;
    ViewerText text_a, text_b, text_c;
    // In S_OPTIONS this tells two phases apart: 1 while the list is open, 0 once a choice was
    // reported and a control is awaited.
    std::uint8_t options_running;
    // The last choice, kept so that control 5 can open the list again with the same row selected.
    std::uint8_t chosen;
    std::uint16_t result;
};

Viewer* V(void* o) { return static_cast<Viewer*>(o); }

// A sub-dialog being withdrawn may still report after this dialog has
// gone: from now on it reports to no one.
void Detach(void* child) {
    // Clearing the caller has to come before the closing event is sent, since the child may answer
    // from inside that call.
    if (child) DialogFrame_Of(child)->caller = nullptr;
}


// Null, a text that cannot be resolved and a text of length zero all count as empty, so a soft key
// given as "" is treated like one left out.
bool Empty(ViewerText t) {
    if (!t) return true;
    const ucs2_char* s = text_get(t, 0);
    return !s || s[0] == 0;
}

void Command(Viewer* v, std::uint16_t code, OocWord first, OocWord second = 0) {
    PanelApp_SendPanelCommand(v, code, first, second, 0);
}

// ---- Sub-dialogs ----

void FillOptions(Viewer* v, std::uint8_t selected) {
    // Builds the whole start request anew on each opening. item_count was cut to
    // TEXT_VIEWER_OPTIONS by ShowReq, which keeps the loop inside v->items.
    OptListDelegStart* r = v->options_req;
    std::memset(r, 0, sizeof *r);
    r->icons[0] = 1;
    for (unsigned i = 0; i < v->item_count; ++i) r->items[i] = v->items[i];
    r->count = v->item_count;
    r->title = v->options_title;
    r->texts[0] = TEXT_ID(kTextSelect);
    r->texts[1] = TEXT_ID(kTextBack);
    r->texts[2] = nullptr;
    r->flags = 0x8400;
    r->selected = selected;
    r->first_row = 0;
}

void FillEditor(Viewer* v) {
    EditDelegStart* r = v->editor_req;
    std::memset(r, 0, sizeof *r);
    r->label = nullptr;
    r->text = v->editor_text;
    r->title_present = v->editor_options_title;
    r->title_empty = v->editor_options_title;
    for (unsigned i = 0; i < v->editor_option_count; ++i) r->options[i] = v->editor_options[i];
    r->option_count = v->editor_option_count;
    r->reserved1[1] = v->editor_value;
    r->maximum = v->editor_max_length;
    r->edit_mode = 1;
    r->counter_kind = 2;
    r->command_155 = 1;
    r->options_at_start = 0xFF;
    r->input_type = 9;
    r->copy_back = 1;
    r->attr_c05b = 1;
    r->attr_c05c = 1;
    r->attr_c05d = 1;
}

// Starts a fresh editor with an empty text. If the block or the dialog cannot be had,
// editor_running is left as it was and callers go on to show their panel without an editor. The
// request block stays allocated while the editor runs and is freed by CloseEditor or EditorEnded.
void StartEditor(Viewer* v) {
    if (v->editor_text) v->editor_text[0] = 0;
    if (!SM_Alloc(&v->editor_req)) return;
    FillEditor(v);
    v->editor = edit_delegApplication_create(0, v);
    if (!v->editor) {
        SM_Free(v->editor_req);
        return;
    }
    v->editor_running = 1;
    ooc_send1(v->editor, EDIT_DELEG_START, ooc_ptr(v->editor_req));
}

// May be called with no editor running: the fields are then just reset. The pointer and the
// running mark are cleared before the close is sent, so code reached from inside that call no
// longer sees an editor.
void CloseEditor(Viewer* v) {
    if (v->editor_running && v->editor) {
        void* e = v->editor;
        v->editor = nullptr;
        v->editor_running = 0;
        Detach(e);
        ooc_send0(e, EDIT_DELEG_CLOSE);
    }
    v->editor = nullptr;
    v->editor_running = 0;
    SM_Free(v->editor_req);
}

// Same order as CloseEditor: forget the list, detach it, then withdraw it. CloseReq and Cleanup
// use it, the latter also when no list was ever opened.
void WithdrawOptions(Viewer* v) {
    if (v->options_running && v->options) {
        void* o = v->options;
        v->options = nullptr;
        v->options_running = 0;
        Detach(o);
        ooc_send0(o, OPT_DELEG_WITHDRAW);
    }
    v->options = nullptr;
    v->options_running = 0;
    SM_Free(v->options_req);
}

// ---- Panels ----

void ShowViewer(Viewer* v) {
    // The state is set before the panel is requested because Notified drops whatever arrives
    // outside S_VIEWER.
    v->frame.state = S_VIEWER;
    DialogFrame_RequestPanel(&v->frame, SM_REQUEST_OPEN_ANEW, S_VIEWER, &text_viewer_panel, v->open_argument);
}
void ShowEditorPanel(Viewer* v) {
    v->frame.state = S_EDITOR;
    DialogFrame_RequestPanel(&v->frame, SM_REQUEST_OPEN_ANEW, S_EDITOR, &text_viewer_editor_panel, v->open_argument);
}

// Sends the label that matches what a press would do at this moment; the conditions have to agree
// with those under TV_NTF_LEFT_SOFT_KEY in Notified. In TV_LAYOUT_A_THEN_B the label is A while a
// press still pages and B once it accepts.
void LeftSoftKey(Viewer* v) {
    switch (v->layout) {
    case TV_LAYOUT_OPTIONS: Command(v, TV_CMD_LEFT, ooc_ptr(TEXT_ID(kTextOptions))); break;
    case TV_LAYOUT_A:
        if (v->a_shown) Command(v, TV_CMD_LEFT, ooc_ptr(v->text_a));
        else Command(v, TV_CMD_NO_LEFT, 0);
        break;
    case TV_LAYOUT_B:
        if (v->end_seen) Command(v, TV_CMD_LEFT, ooc_ptr(v->text_b));
        else Command(v, TV_CMD_NO_LEFT, 0);
        break;
    case TV_LAYOUT_A_THEN_B: Command(v, TV_CMD_LEFT, ooc_ptr(v->end_seen ? v->text_b : v->text_a)); break;
    default: Command(v, TV_CMD_NO_LEFT, 0); break;
    }
}

// A style number other than 1 or 2 falls back to the default style.
const void* StyleOf(std::uint8_t style) {
    switch (style) {
    case 1: return &text_viewer_style_1;
    case 2: return &text_viewer_style_2;
    default: return &text_viewer_style_default;
    }
}

// Called for the panel of the state given in wanted, and again by UpdateReq when the text changes
// under an open panel. It sends the complete setup from the stored fields, so it can be repeated
// without reopening the panel.
void Configure(DialogFrame* d, std::uint8_t wanted) {
    Viewer* v = V(d);
    if (wanted == S_EDITOR) {
        // The panel receives the address of desc inside the object, not a copy made here; TakeText
        // rewrites the same struct on an update.
        Command(v, TV_CMD_TEXT, 0, ooc_ptr(&v->desc));
        Command(v, TV_CMD_PROMPT, ooc_ptr(v->prompt_list));
        Command(v, TV_CMD_START_LAST, 0);
        return;
    }
    if (wanted != S_VIEWER) return;
    Command(v, TV_CMD_TEXT, 0, ooc_ptr(&v->desc));
    Command(v, TV_CMD_STYLE, 0, ooc_ptr(StyleOf(v->style)));
    if (!(v->flags & TV_FLAG_NO_315)) Command(v, TV_CMD_315, 0);
    if (v->flags & TV_FLAG_LABEL) {
        Command(v, TV_CMD_393, 0);
        if (v->label_entry) ooc_send(v, PANELAPP_ADD_WIDGET, 0, ooc_ptr(v->label_entry), 0);
    }
    LeftSoftKey(v);
    // text_c is null when TV_FLAG_NO_SOFT_KEYS was given; otherwise Start has filled it, at least
    // with the back text.
    if (v->text_c) Command(v, TV_CMD_RIGHT, ooc_ptr(v->text_c));
    Command(v, TV_CMD_PROMPT, ooc_ptr(v->prompt_list));
    if (v->flags & TV_FLAG_261) Command(v, TV_CMD_261, 0);
    Command(v, (v->flags & TV_FLAG_LAST_PAGE) ? TV_CMD_START_LAST : TV_CMD_FIRST, 0);
    Command(v, TV_CMD_329, 0, (v->flags & TV_FLAG_329) ? 1 : 0);
    Command(v, TV_CMD_RIGHT_GIVEN, 0, v->text_c ? 1 : 0);
}

// ---- Text ----

void TakeText(Viewer* v, const ucs2_char* text, const TextViewerLine* lines, std::uint16_t line_flags,
              std::uint8_t line_mode) {
    // Lines win over a plain text when both are given. With neither, or when no buffer can be had,
    // desc stays zeroed except for the style.
    std::memset(&v->desc, 0, sizeof v->desc);
    // A buffer already joined is used again, so that the panel never holds
    // a freed text.
    if (!lines && !(text && text_is_id(text))) SM_Free(v->joined);
    if (lines) {
        v->desc.kind = 2;
        v->desc.lines = lines;
        v->desc.line_mode = line_mode;
        v->desc.line_flags = line_flags;
        ucs2_char* buffer = SM_Alloc(&v->joined, TEXT_VIEWER_BUFFER_UNITS * sizeof(ucs2_char));
        if (!buffer) {
            std::memset(&v->desc, 0, sizeof v->desc);  // no buffer: nothing to show
        } else {
            // The join writes up to TEXT_VIEWER_BUFFER_UNITS units including the terminator, which
            // is the size allocated above.
            text_viewer_join_lines(lines, line_mode, line_flags, buffer);
            v->desc.text = buffer;
        }
    } else if (text && text_is_id(text)) {
        // A text by id comes from a shared buffer: the viewer keeps a copy.
        ucs2_char* buffer = SM_Alloc(&v->joined, TEXT_VIEWER_BUFFER_UNITS * sizeof(ucs2_char));
        const ucs2_char* t = text_get(text, 0);
        if (buffer) {
            unsigned n = 0;
            // The n + 1 test keeps one unit free for the terminator, so a longer text is cut to
            // TEXT_VIEWER_BUFFER_UNITS - 1 characters. A text that cannot be resolved gives an
            // empty string.
            for (; t && t[n] && n + 1 < TEXT_VIEWER_BUFFER_UNITS; ++n) buffer[n] = t[n];
            buffer[n] = 0;
            v->desc.kind = 1;
            v->desc.text = buffer;
        }
    } else if (text) {
        // A plain string is shown from the caller's memory, so it must outlive the viewer or the
        // next update.
        v->desc.kind = 1;
        v->desc.text = text;
    }
    v->desc.style = v->style;
}

// ---- Ending ----

void Finish(Viewer* v) {
    // The editor goes first, while the viewer still exists, then the panel, and the frame is ended
    // last.
    CloseEditor(v);
    DialogFrame_ReleasePanel(&v->frame);
    DialogFrame_End(&v->frame);
}

// Ends with a result. TV_RESULT_CLOSED is put off to a timer so that the caller gets no answer
// from inside its own close request; the other results are reported at once. Callers of End return
// right after it without touching v again.
void End(Viewer* v, std::uint16_t result) {
    v->result = result;
    v->exit_reason = result;
    if (result == TV_RESULT_CLOSED) {
        v->frame.state = S_CLOSING;
        DialogFrame_StartTimer(&v->frame, 0, kTimerClose);
        return;
    }
    // Leaving the active states before the report means that a request sent from the caller's
    // handler finds no matching state and does nothing.
    v->frame.state = S_ENDING;
    DialogFrame_Report(&v->frame, TEXT_VIEWER_RESP, result);
    Finish(v);
}

void TimerExpired(DialogFrame* d, std::uint8_t waited) {
    Viewer* v = V(d);
    // Both the timer number and the state must match, so an expiry that comes after the dialog has
    // left S_CLOSING sends no second answer.
    if (waited != kTimerClose || d->state != S_CLOSING) return;
    d->state = S_ENDING;
    DialogFrame_Report(d, TEXT_VIEWER_RESP, TV_RESULT_CLOSED);
    Finish(v);
}

// With TV_FLAG_KEY_ACCEPT the press is reported as key 0xE00C and the viewer stays open in the
// same state, so the caller can receive it repeatedly.
void Accept(Viewer* v) {
    if (v->flags & TV_FLAG_KEY_ACCEPT) {
        DialogFrame_Report(&v->frame, TEXT_VIEWER_KEY_IND, 0xE00C);
        return;
    }
    End(v, TV_RESULT_ACCEPTED);
}

// ---- Pages ----

Pages& PairOf(Viewer* v) { return v->counting == 2 ? v->second : v->first; }

// Switches the left label to B once the end has been seen. The odd values of counting need no
// handling: they mean TV_FLAG_LAST_PAGE, and text_viewer_soft_key_layout gives no layout with B
// under that flag.
void EndSeenUpdate(Viewer* v) {
    if ((v->counting == 0 || v->counting == 2) && v->end_seen &&
        (v->layout == TV_LAYOUT_B || v->layout == TV_LAYOUT_A_THEN_B))
        Command(v, TV_CMD_LEFT, ooc_ptr(v->text_b));
}

// Takes the panel's count and makes paging possible. A count of 3 gives page 1 of 3, or page 3 of
// 3 with TV_FLAG_LAST_PAGE.
void PageCount(Viewer* v, OocWord b) {
    v->counts_known = 1;
    Pages& p = PairOf(v);
    // A count of 0 is taken as one page, since total 0 stands for "not counted" elsewhere.
    p.total = static_cast<std::uint16_t>(b == 0 ? 1 : b);
    p.current = (v->flags & TV_FLAG_LAST_PAGE) ? p.total : 1;
    // A single page has no further page to reach, so its end counts as seen and B can accept at
    // once.
    if (p.total == 1) v->end_seen = 1;
    Command(v, TV_CMD_TOTAL, 0, p.total);
    Command(v, TV_CMD_PAGE, 0, p.current);
    EndSeenUpdate(v);
}

// On page 1 of 3 this goes to page 3 and sends the new number along with the jump; with
// TV_FLAG_NO_WRAP it stays on page 1. From page 3 it steps to 2 with a plain move command.
void Previous(Viewer* v) {
    if (!v->counts_known) return;
    Pages& p = PairOf(v);
    if (p.current <= 1) {
        if (v->flags & TV_FLAG_NO_WRAP) return;
        p.current = p.total;
        Command(v, TV_CMD_LAST, 0);
        Command(v, TV_CMD_PAGE, 0, p.current);
        return;
    }
    --p.current;
    Command(v, v->counting == 2 ? TV_CMD_PREVIOUS_2 : TV_CMD_PREVIOUS, 0);
}

// Mirror of Previous: page 3 of 3 goes to 1 unless TV_FLAG_NO_WRAP is set. The left soft key uses
// it too in TV_LAYOUT_A_THEN_B. It does not set end_seen itself; that waits for the panel's
// notification.
void Next(Viewer* v) {
    if (!v->counts_known) return;
    Pages& p = PairOf(v);
    if (p.current >= p.total) {
        if (v->flags & TV_FLAG_NO_WRAP) return;
        p.current = 1;
        Command(v, TV_CMD_FIRST, 0);
        Command(v, TV_CMD_PAGE, 0, p.current);
        return;
    }
    ++p.current;
    Command(v, v->counting == 2 ? TV_CMD_NEXT_2 : TV_CMD_NEXT, 0);
}

// ---- Options ----

void OpenOptions(Viewer* v, std::uint8_t selected) {
    if (!SM_Alloc(&v->options_req)) return;
    FillOptions(v, selected);
    // The viewer is passed as the caller, which is how the list's answers reach OptAnswer.
    v->options = opt_delegApplication_create(0, v);
    if (!v->options) {
        SM_Free(v->options_req);
        return;
    }
    // The mark and the state must be set before the start is sent: OptAnswer drops an answer
    // unless both are in place.
    v->options_running = 1;
    v->frame.state = S_OPTIONS;
    ooc_send1(v->options, OPT_DELEG_START, ooc_ptr(v->options_req));
}

// In editor mode the viewer runs with an editor beside it, and opening the options list has closed
// that editor, so it is started again before the panel is requested.
void BackToViewer(Viewer* v) {
    if ((v->flags2 & 0x01) && !v->editor_running) StartEditor(v);
    ShowViewer(v);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) {
    Viewer* v = V(d);
    // Notifications that arrive while the options list, the editor panel or the ending is active
    // are dropped here.
    if (d->state != S_VIEWER) return;
    switch (code) {
    case TV_NTF_PAGES: return PageCount(v, b);
    case TV_NTF_PREVIOUS: return Previous(v);
    case TV_NTF_NEXT: return Next(v);
    case TV_NTF_END_SEEN:
        v->end_seen = 1;
        // Both pairs jump to their last page, so a following Next wraps to page 1 or stops, as on
        // any last page.
        v->first.current = v->first.total;
        v->second.current = v->second.total;
        if (v->layout == TV_LAYOUT_B || v->layout == TV_LAYOUT_A_THEN_B) v->a_shown = 1;
        // With no count yet there is no total to rely on, so the panel is sent TV_CMD_394 and the
        // label is left alone; PageCount updates it later, as end_seen is already set.
        if (v->first.total == 0 && v->counting != 2) Command(v, TV_CMD_394, 0);
        else EndSeenUpdate(v);
        return;
    case TV_NTF_START:
        v->first.current = 1;
        v->second.current = 1;
        if (v->counting != 2 && v->first.total == 0) Command(v, TV_CMD_394, 0);
        else if (v->counting == 2 && v->second.total == 0) Command(v, TV_CMD_395, 0);
        return;
    case TV_NTF_LEFT_SOFT_KEY:
        // Accepting is tested before paging. With a three-page text in TV_LAYOUT_A_THEN_B, presses
        // on pages 1 and 2 page down, and a press after the end notification accepts.
        if ((v->layout == TV_LAYOUT_A && v->a_shown) || (v->layout == TV_LAYOUT_B && v->end_seen) ||
            (v->layout == TV_LAYOUT_A_THEN_B && v->end_seen))
            return Accept(v);
        if (v->layout == TV_LAYOUT_A_THEN_B) return Next(v);
        if (v->layout == TV_LAYOUT_OPTIONS) {
            // The viewer panel and the editor are taken down before the list opens; BackToViewer
            // builds both again.
            DialogFrame_ReleasePanel(d);
            CloseEditor(v);
            return OpenOptions(v, 0);
        }
        return;
    case TV_NTF_254: return End(v, TV_RESULT_254);
    case TV_NTF_244: return End(v, TV_RESULT_LEFT);
    case TV_NTF_263: return End(v, TV_RESULT_263);
    case TV_NTF_339:
        if (v->flags & TV_FLAG_NO_SOFT_KEYS) End(v, TV_RESULT_339);
        return;
    case TV_NTF_320:
        // Editor mode is tested first, so here the notification opens the editor panel instead of
        // ending the dialog.
        if (v->flags2 & 0x01) {
            DialogFrame_ReleasePanel(d);
            return ShowEditorPanel(v);
        }
        if (v->flags & TV_FLAG_NO_315) return;
        return End(v, TV_RESULT_320);
    case TV_NTF_KEY:
        // Two key codes are passed on, and just with TV_FLAG_KEY_405; others are ignored.
        if ((v->flags & TV_FLAG_KEY_405) && (a == 0xE00D || a == 0xE00E)) DialogFrame_Report(d, TEXT_VIEWER_KEY_IND, a);
        return;
    default: return;
    }
}

// ---- Requests ----

void Start(Viewer* v, std::uint16_t flags, std::uint8_t style, std::uint8_t open_argument, ViewerText prompt,
           ViewerText a, ViewerText b, ViewerText c, bool full, const ucs2_char* text, const TextViewerLine* lines,
           std::uint16_t line_flags, std::uint8_t line_mode) {
    v->flags = flags;
    v->style = style;
    // A request that leaves the argument at 0 opens the panel with 1.
    v->open_argument = open_argument ? open_argument : 1;
    v->prompt = prompt;
    v->text_a = a, v->text_b = b;
    // The back text stands in for an empty C; the next line then removes it again when no soft
    // keys are wanted, so the order matters.
    v->text_c = Empty(c) ? TEXT_ID(kTextBack) : c;
    if (flags & TV_FLAG_NO_SOFT_KEYS) v->text_c = nullptr;
    v->editor_running = 0;
    // Reads item_count, and StartEditor below depends on the stored editor fields, so HelpReq and
    // ShowReq must set these before they call Start.
    v->layout = text_viewer_soft_key_layout(flags, full, v->item_count, a, b);
    v->a_shown = 1;
    v->end_seen = 0;
    v->counting = static_cast<std::uint8_t>(((flags & TV_FLAG_COUNT_2) ? 2 : 0) | ((flags & TV_FLAG_LAST_PAGE) ? 1 : 0));
    AttrWord* p = SM_Alloc(&v->prompt_list, 3 * sizeof(AttrWord));
    AttrWord* l = SM_Alloc(&v->label_list, sizeof(AttrWord));
    PANEL_CHILD_ENTRY* e = SM_Alloc(&v->label_entry);
    if (p) p[0] = 3, p[1] = attr_long(0x3004), p[2] = ooc_ptr(prompt);
    if (l) l[0] = 0;
    if (e) *e = PANEL_CHILD_ENTRY{40, 0, &LabelWidget_Class.base, 33, 0, l, nullptr, 0};
    TakeText(v, text, lines, line_flags, line_mode);
    if ((v->flags2 & 0x01) && !v->editor_running) StartEditor(v);
    ShowViewer(v);
}

// A request is taken once: Start moves the state to S_VIEWER, so a second one is dropped. The
// option count and flags2 are zeroed first, which rules out the options layout and the editor
// mode.
OocWord HelpReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    const auto* r = ooc_as<const text_viewer_help_req>(a1);
    if (v->frame.state != S_WAITING || !r) return 0;
    v->item_count = 0;
    v->flags2 = 0;
    Start(v, r->flags, r->text_style, r->open_argument, r->prompt, r->soft_key_a, r->soft_key_b, r->soft_key_c, false,
          r->text, nullptr, 0, 0);
    return 0;
}

OocWord ShowReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    const auto* r = ooc_as<const text_viewer_req>(a1);
    if (v->frame.state != S_WAITING || !r) return 0;
    // At most ten options and ten editor options.
    v->item_count = r->option_count > TEXT_VIEWER_OPTIONS ? TEXT_VIEWER_OPTIONS : r->option_count;
    v->editor_option_count =
        r->editor_option_count > TEXT_VIEWER_OPTIONS ? TEXT_VIEWER_OPTIONS : r->editor_option_count;
    // All ten slots are copied whatever the counts say; the counts, cut above from 12 to 10 for
    // example, decide how many are used.
    for (unsigned i = 0; i < TEXT_VIEWER_OPTIONS; ++i) v->items[i] = r->options[i], v->editor_options[i] = r->editor_options[i];
    // Without soft keys there is no key to open the list, so the options are discarded.
    if (r->flags & TV_FLAG_NO_SOFT_KEYS) v->item_count = 0;
    v->options_title = r->options_title;
    v->editor_options_title = r->editor_options_title;
    v->editor_value = r->editor_value;
    v->editor_text = r->editor_text;
    v->editor_max_length = r->editor_max_length;
    v->flags2 = r->flags2;
    std::uint16_t flags = r->flags;
    // Editor mode overrides TV_FLAG_NO_315, so Configure sends TV_CMD_315 in that mode even if the
    // caller set the flag.
    if (r->flags2 & 0x01) flags = static_cast<std::uint16_t>(flags & ~TV_FLAG_NO_315);
    Start(v, flags, r->text_style, r->open_argument, r->prompt, r->soft_key_a, r->soft_key_b, r->soft_key_c, true,
          r->text, r->lines, r->line_flags, r->line_mode);
    return 0;
}

OocWord CloseReq(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Viewer* v = V(o);
    const std::uint8_t s = v->frame.state;
    if (s != S_VIEWER && s != S_OPTIONS && s != S_EDITOR) return 0;
    // The list is withdrawn now rather than at the end, because the viewer itself lives on until
    // the timer expires.
    if (s == S_OPTIONS) WithdrawOptions(v);
    End(v, TV_RESULT_CLOSED);
    return 0;
}

// Replaces the text but keeps the layout, soft keys and prompt of the first request. Pages go back
// to "not counted", so paging is refused until the panel sends a new count.
OocWord UpdateReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    const auto* r = ooc_as<const text_viewer_update>(a1);
    const std::uint8_t s = v->frame.state;
    if ((s != S_VIEWER && s != S_OPTIONS && s != S_EDITOR) || !r) return 0;
    // With TV_FLAG_LAST_PAGE the view starts at the end again, so the end stays seen; otherwise
    // the new text has to be read to its end before B accepts.
    if (!(v->flags & TV_FLAG_LAST_PAGE)) v->end_seen = 0;
    v->a_shown = 0;
    v->first = {}, v->second = {};
    v->counts_known = 0;
    if (v->layout == TV_LAYOUT_A) v->a_shown = 1;
    TakeText(v, r->text, r->lines, r->line_flags, r->line_mode);
    // In S_OPTIONS no viewer panel is open; the new description is picked up by Configure when the
    // viewer is shown again.
    if (s == S_VIEWER || s == S_EDITOR) {
        // The panel shows the new text from the start: configure it again.
        if (v->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE) Configure(&v->frame, s);
    }
    return 0;
}

// The same number means different things by state: 2 opens the editor panel from the viewer or the
// options in editor mode, but resumes the editor in S_EDITOR.
OocWord ControlReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    const bool editor_mode = v->flags2 & 0x01;
    switch (v->frame.state) {
    case S_VIEWER:
        // Showing or hiding A applies to the plain A layout; a_shown changes with the label, so a
        // hidden key cannot accept either.
        if ((a1 == 0 || a1 == 1) && v->layout == TV_LAYOUT_A && !editor_mode && v->item_count == 0) {
            v->a_shown = static_cast<std::uint8_t>(a1);
            if (a1 == 0) Command(v, TV_CMD_NO_LEFT, 0);
            else Command(v, TV_CMD_LEFT, ooc_ptr(v->text_a));
        } else if (a1 == 2 && editor_mode) {
            DialogFrame_ReleasePanel(&v->frame);
            ShowEditorPanel(v);
        }
        break;
    case S_OPTIONS:
        if (v->options_running) break;  // the list still runs: wait for its answer
        // After a choice, 5 opens the list again on the chosen row, 2 goes to the editor panel in
        // editor mode, and other values return to the viewer.
        if (a1 == 5) {
            OpenOptions(v, v->chosen);
        } else if (a1 == 2 && editor_mode) {
            if (!v->editor_running) StartEditor(v);
            ShowEditorPanel(v);
        } else {
            BackToViewer(v);
        }
        break;
    case S_EDITOR:
        if (a1 == 2) {
            if (v->editor) ooc_send0(v->editor, EDIT_DELEG_RESUME);
        } else if (a1 == 3) {
            if (v->editor_text) v->editor_text[0] = 0;
            CloseEditor(v);
            DialogFrame_ReleasePanel(&v->frame);
            StartEditor(v);
            ShowViewer(v);
        } else if (a1 == 4) {
            if (v->editor_text) v->editor_text[0] = 0;
            if (v->editor) ooc_send0(v->editor, EDIT_DELEG_RESUME_145);
        } else if (a1 == 5) {
            if (v->editor) ooc_send0(v->editor, EDIT_DELEG_REOPEN);
        }
        break;
    default: break;
    }
    return 0;
}

OocWord EditorTextReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    if (v->frame.state == S_EDITOR && v->editor) ooc_send1(v->editor, EDIT_DELEG_SET_TEXT, a1);
    return 0;
}

// ---- Answers of the sub-dialogs ----

OocWord OptAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    // An answer from a list already finished or withdrawn is dropped.
    if (v->frame.state != S_OPTIONS || !v->options_running) return 0;
    // The list is forgotten before the report, so a control sent from inside the caller's handler
    // is acted on instead of being ignored as "still running".
    v->options = nullptr;
    v->options_running = 0;
    SM_Free(v->options_req);
    if (id == OPT_DELEG_CHOSEN) {
        v->chosen = static_cast<std::uint8_t>(a1);
        // The state stays S_OPTIONS after a choice, and the viewer comes back when ControlReq says
        // so.
        DialogFrame_Report(&v->frame, TEXT_VIEWER_OPTION_IND, a1 & 0xFF);
    } else if (id == OPT_DELEG_BACK) {
        BackToViewer(v);
    } else if (!v->editor_running) {
        End(v, TV_RESULT_LEFT);
    }
    return 0;
}

OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    const std::uint8_t s = v->frame.state;
    if (s != S_OPTIONS && s != S_EDITOR) return 0;
    v->editor = nullptr;
    v->editor_running = 0;
    SM_Free(v->editor_req);
    // With the options state active, the end of the editor ends the viewer only if no list is
    // open; an open list still has its own answer to give.
    if (s == S_OPTIONS) {
        if (!v->options_running) End(v, TV_RESULT_LEFT);
        return 0;
    }
    // 1 returns to the viewer with an emptied editor, 3 reports the finished text and starts
    // another editor, and other values end the dialog.
    if (a1 == 1) {
        if (v->editor_text) v->editor_text[0] = 0;
        DialogFrame_ReleasePanel(&v->frame);
        StartEditor(v);
        ShowViewer(v);
    } else if (a1 == 3) {
        DialogFrame_Report(&v->frame, TEXT_VIEWER_EDITOR_DONE_IND);
        StartEditor(v);
    } else {
        End(v, TV_RESULT_LEFT);
    }
    return 0;
}

OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Viewer* v = V(o);
    if (v->frame.state == S_EDITOR) DialogFrame_Report(&v->frame, TEXT_VIEWER_EDITOR_OPTION_IND, a1 & 0xFF);
    return 0;
}

// ---- Frame hooks ----

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == kStartEvent) d->state = S_WAITING;
}

void Cleanup(DialogFrame* d) {
    Viewer* v = V(d);
    // Ended by the caller while the options list or the editor ran.
    WithdrawOptions(v);
    CloseEditor(v);
    SM_Free(v->prompt_list);
    SM_Free(v->label_entry);
    SM_Free(v->label_list);
    SM_Free(v->joined);
}

// The mask names the two states that request a panel: (1 << 1) | (1 << 3) = 10.
const DialogTraits kTraits = {4,         true,     (1u << S_VIEWER) | (1u << S_EDITOR), kStartEvent, Dispatch, Configure,
                          Notified,  TimerExpired, Cleanup, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &text_viewer_delegApplication_Class, a1, a2, a3);
}

// The three list answers share one handler, and the zero entry closes the table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {TEXT_VIEWER_HELP_REQ, HelpReq},
    {TEXT_VIEWER_SHOW_REQ, ShowReq},
    {TEXT_VIEWER_CLOSE_REQ, CloseReq},
    {TEXT_VIEWER_UPDATE_REQ, UpdateReq},
    {TEXT_VIEWER_CONTROL_REQ, ControlReq},
    {TEXT_VIEWER_EDITOR_TEXT_REQ, EditorTextReq},
    {OPT_DELEG_CHOSEN, OptAnswer},
    {OPT_DELEG_BACK, OptAnswer},
    {OPT_DELEG_KEY, OptAnswer},
    {EDIT_DELEG_ENDED, EditorEnded},
    {EDIT_DELEG_OPTION, EditorOption},
    {0, nullptr},
};

}  // namespace

// The 17 is the number of entries in kEvents before the closing zero entry; it has to change with
// the table.
const OocClass text_viewer_delegApplication_Class = {&text_viewer_delegApplication_Class, &PanelApp_Class, kEvents, 17,
                                                     sizeof(Viewer), "text_viewer_delegApplication"};

void* text_viewer_delegApplication_create(OocWord, void* caller) {
    return DialogFrame_Create(&text_viewer_delegApplication_Class, 0, caller);
}

// Joins a circular list whose head carries no text of its own: reading starts at head->next and
// stops on return to head. Mode 1 with flag 0x01 turns Anna/0171 555 and Bert/0172 666 into four
// lines, 27 units; without the flag the two texts of an entry follow each other with nothing
// between. Returns the length without the terminator, and buffer must hold
// TEXT_VIEWER_BUFFER_UNITS units.
unsigned text_viewer_join_lines(const TextViewerLine* head, std::uint8_t mode, std::uint16_t line_flags,
                                ucs2_char* buffer) {
    // One unit is held back for the terminator written at the end.
    constexpr unsigned kMax = TEXT_VIEWER_BUFFER_UNITS - 1;
    unsigned n = 0;
    auto put = [&](ucs2_char c) {
        if (n < kMax) buffer[n++] = c;
    };
    auto puts = [&](const ucs2_char* s) {
        if (!s) return;
        const ucs2_char* t = text_get(s, 0);
        for (unsigned i = 0; t && t[i] && n < kMax; ++i) put(t[i]);
    };
    // Gives a valid empty string on the early return for a null head.
    buffer[0] = 0;
    if (!head) return 0;
    bool first_line = true;
    // A list that never comes back to its head stops at the buffer's end.
    unsigned guard = 0;
    for (const TextViewerLine* e = head->next; e && e != head && n < kMax && guard < 0x10000; e = e->next, ++guard) {
        // The line break is written before the entry is looked at, so an entry without a first
        // text leaves an empty line, and its second text is skipped.
        if (!first_line) put(0x000A);
        first_line = false;
        if (!e->first) continue;
        puts(e->first);
        if (mode == 1) {
            if (line_flags & 0x01) put(0x000A);
            puts(e->second);
        }
    }
    buffer[n] = 0;
    return n;
}

// Chooses the layout by priority: no soft keys, then options, then A and B. full is true for
// ShowReq and false for HelpReq, so a help request cannot get the options layout.
std::uint8_t text_viewer_soft_key_layout(std::uint16_t flags, bool full, unsigned option_count, ViewerText a,
                                         ViewerText b) {
    if (flags & TV_FLAG_NO_SOFT_KEYS) return TV_LAYOUT_NONE;
    if (full && option_count > 0) return TV_LAYOUT_OPTIONS;
    const bool has_a = !Empty(a), has_b = !Empty(b);
    // Starting on the last page leaves nothing to page through before accepting, so B is not used
    // here.
    if (flags & TV_FLAG_LAST_PAGE) return has_a ? TV_LAYOUT_A : TV_LAYOUT_NONE;
    // A full request with TV_FLAG_329 keeps A alone even if B is given; a help request with the
    // same flag still gets A then B.
    if (has_a) return has_b && !(full && (flags & TV_FLAG_329)) ? TV_LAYOUT_A_THEN_B : TV_LAYOUT_A;
    if (has_b) return TV_LAYOUT_B;
    return TV_LAYOUT_NONE;
}
