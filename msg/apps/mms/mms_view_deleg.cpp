// mms_view_delegApplication: the start and the load of the message, the
// header step through the details dialog, the pages (text, other and
// header pages in the presentation panel, media through the media player),
// the options of the viewer's list and of the player's, the dialogs they
// start, the owner's questions and the final result.
#include "mms_view_deleg.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "FileDialogs.h"
#include "SimTrace.h"
#include "cm_connlayer.h"
#include "engine_heap.h"
#include "kmf_msg.h"
#include "mm_player_deleg.h"
#include "mms_compose_deleg.h"
#include "mms_message_interface.h"
#include "mms_send_deleg.h"
#include "msg_engine_interface.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "text.h"
#include "text_viewer_panel.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

using V = mms_view_delegApplication;

V* Self(void* o) { return static_cast<V*>(o); }
// The cast applies no offset, so it holds only while the g member sits at the very start of the
// viewer. GenApp's callbacks come back into this code through it.
V* Self(GenApp* a) { return reinterpret_cast<V*>(a); }

// Viewers created and not yet freed: mms_view_delegApplication_create adds one after a successful
// creation and Freeing takes it off again.
std::atomic<unsigned> g_live{0};
// The player's exit that keeps it for the previous item (12, and any other, the next).
constexpr std::uint8_t kPlayerPrevious = 13;
// The option code table of the list built last (one for all viewers).
std::uint8_t g_codes[MMS_VIEW_OPTION_CODES];

// The text goes through "%s", so a percent sign in it is not read as a format.
void Trace(const char* what) { SimTrace("MMS VIEW: %s", what); }

// Internal events.
enum : std::uint16_t {
    // The words in brackets below are what Dispatch receives in x1, x2 and x3, in that order. For
    // kEvPanel, x1 is the notification code and x2 its argument.
    kEvReady = 1,
    kEvStart,           // (start block)
    kEvLoaded,          // (message)
    kEvLoadFailed,      // (code)
    kEvDetailsHeader,   // (header record)
    kEvDetailsCode,     // (code)
    kEvDetailsClosed,
    kEvPanel,           // (code, a, b)
    kEvNoteEnded,       // (end code)
    kEvPlayerSelect,    // (record)
    kEvPlayerEnd,       // (record)
    kEvPlayerClosed,
    kEvOptionsFocus,    // (index)
    kEvOptionsChosen,   // (index)
    kEvOptionsBack,
    kEvOptionsExit,
    kEvOptionsGone,
    kEvDeleteResult,    // (code)
    kEvFileSave,        // (code)
    kEvSendResult,      // (code)
    kEvComposeResult,   // (code, slot)
    kEvContinue,
    kEvClose,
    kEvUiService,       // (payload)
    kEvStopTimer,
    kEvNextPartTimer,
};

// What follows once a running player has stopped.
enum : std::uint8_t { kAfterReport = 1, kAfterSend, kAfterCompose };

// The answer word and its result.
enum : std::uint16_t {
    kAnswerDrop = 0,      // question 2
    kAnswerDeleted = 1,   // final 2
    kAnswerRetrieve = 2,  // question 1
    kAnswerSaved = 3,     // final 1
    kAnswerBack = 4,      // final 3 (folder kind 1) or 5
    kAnswerExit = 5,      // final 4
};

bool In(std::uint8_t kind, std::initializer_list<std::uint8_t> kinds) {
    for (std::uint8_t k : kinds)
        if (k == kind) return true;
    return false;
}

// Present decides with this between the media player and the panel. Text, SMIL, DRM and other
// parts are not media here.
bool Media(std::uint32_t kind) { return kind == MMS_PART_IMAGE || kind == MMS_PART_SOUND || kind == MMS_PART_VIDEO; }

// Copies the text behind a reference into a fixed buffer, cut to N - 1 characters and always
// terminated. With N = 4, "hello" becomes "hel". A null reference gives the empty string, so a
// missing title or soft key clears what was shown before.
template <std::size_t N>
const ucs2_char* Resolve(ucs2_char (&to)[N], const ucs2_char* ref) {
    std::size_t n = 0;
    const ucs2_char* t = ref ? text_get(ref, text_current_language) : nullptr;
    for (; t && *t && n + 1 < N; ++t) to[n++] = *t;
    to[n] = 0;
    return to;
}

// Allocates the block on first use and keeps it for later uses. Only the first call clears it: a
// block used again still holds its last contents, so each user overwrites or clears what it needs.
// On no memory the field stays null and the next call tries again.
template <typename T>
T* Alloc(T*& field) {
    if (!field) {
        field = static_cast<T*>(os_block_alloc(sizeof(T)));
        if (field) std::memset(static_cast<void*>(field), 0, sizeof(T));
    }
    return field;
}

// Takes a null field, and leaves the field null, so freeing twice does nothing the second time.
// The casts let it free pointers to constant data as well.
template <typename T>
void FreeBlock(T*& field) {
    if (field) os_block_dealloc(const_cast<void*>(static_cast<const void*>(field)));
    field = nullptr;
}

// Frees the header strings taken over from the details dialog. The presentation's header texts
// borrow four of these strings, so they are cleared together; otherwise the panel title or the
// options title would be read from freed memory. The presentation may not exist yet.
void FreeHeader(V* v) {
    ucs2_char** texts[] = {&v->header.sender, &v->header.recipients, &v->header.reserved[0],
                           &v->header.reserved[1], &v->header.date, &v->header.subject};
    for (ucs2_char** t : texts) msgeng_wstr_free(t);
    if (v->pres)
        for (auto& h : v->pres->header_texts) h = nullptr;
}

// ---- The option lists ----

struct Option {
    std::uint8_t code;
    std::uint16_t text;
};

// The viewer's own entries for the folder kind, in their order.
unsigned ViewerOptions(const V* v, Option* out) {
    const std::uint8_t k = v->folder_kind;
    unsigned n = 0;
    // Resending is offered once for folder kind 9. After option17_used is set, it comes back only
    // if the last send was a resend that failed. A failed forward or a resend that went through
    // does not bring it back.
    const bool resend_again = v->send_kind == MMS_SEND_KIND_RESEND && v->send_result == MMS_SEND_FAILED;
    if (k == 9 && (!v->option17_used || resend_again)) out[n++] = {MMS_VIEW_OPT_RESEND, MMS_VIEW_TXT_RESEND};
    if (k == 4) out[n++] = {MMS_VIEW_OPT_SEND, MMS_VIEW_TXT_SEND};
    if (In(k, {1, 2, 3, 7, 10})) out[n++] = {MMS_VIEW_OPT_DELETE, MMS_VIEW_TXT_DELETE};
    // The order of these tests is the order on the screen. Folder kind 3, for instance, gives
    // delete, to number, to e-mail, edit and details, five entries in all.
    if (In(k, {3, 5, 8, 9, 10})) {
        out[n++] = {MMS_VIEW_OPT_TO_NUMBER, MMS_VIEW_TXT_TO_NUMBER};
        out[n++] = {MMS_VIEW_OPT_TO_EMAIL, MMS_VIEW_TXT_TO_EMAIL};
    }
    // Kinds 8 and 9 have delete behind the two send entries, while the kinds tested earlier have
    // it in front; hence two separate tests for the same option.
    if (In(k, {8, 9})) out[n++] = {MMS_VIEW_OPT_DELETE, MMS_VIEW_TXT_DELETE};
    if (In(k, {1, 2})) {
        out[n++] = {MMS_VIEW_OPT_REPLY, MMS_VIEW_TXT_REPLY};
        out[n++] = {MMS_VIEW_OPT_FORWARD_NUMBER, MMS_VIEW_TXT_FORWARD_NUMBER};
        out[n++] = {MMS_VIEW_OPT_FORWARD_EMAIL, MMS_VIEW_TXT_FORWARD_EMAIL};
    }
    if (k == 3) out[n++] = {MMS_VIEW_OPT_EDIT, MMS_VIEW_TXT_EDIT};
    if (k == 6) {
        out[n++] = {MMS_VIEW_OPT_RETRIEVE, MMS_VIEW_TXT_RETRIEVE};
        out[n++] = {MMS_VIEW_OPT_DROP, MMS_VIEW_TXT_DROP};
    }
    if (!In(k, {4, 5})) out[n++] = {MMS_VIEW_OPT_DETAILS, MMS_VIEW_TXT_DETAILS};
    return n;
}

// ViewerOptions writes without checking a bound. The longest lists, those of kinds 1, 2, 3 and 9,
// have five entries; whoever adds options must keep every kind within this number.
constexpr unsigned kMaxViewerOptions = 8;

// The player's list: an empty first entry, the save entry for a sound or
// an image, then the viewer's entries. The code table follows it.
std::uint8_t BuildPlayerOptions(V* v) {
    // The table is allocated once and refilled for each part, because the player block and the
    // request point into it. A return of 0 means no memory, and ToPlayer then does without the
    // player.
    if (!v->player_texts)
        v->player_texts =
            static_cast<const ucs2_char**>(os_block_alloc(MMS_PLAYER_OPTION_SLOTS * sizeof(const ucs2_char*)));
    if (!v->player_texts) return 0;
    // The code table is shared with the options list, so codes left from a list built earlier are
    // wiped before the new ones go in.
    std::memset(g_codes, 0, sizeof g_codes);
    for (unsigned i = 0; i < MMS_PLAYER_OPTION_SLOTS; ++i) v->player_texts[i] = nullptr;
    // Counting starts behind the empty entry 0. For a sound in folder kind 1, save is at 1, delete
    // at 2, the reply and forward entries at 3 to 5 and details at 6, which makes a count of 7.
    // The player reports save as index 0, and PlayerSelect adds the 1 back.
    unsigned n = 1;
    // Folder kinds 4 and 5 get no save entry, and a video gets none in any folder kind.
    if (In(v->folder_kind, {1, 2, 3, 6, 8, 9, 10})) {
        if (v->page.kind == MMS_PART_SOUND) {
            g_codes[n] = MMS_VIEW_OPT_SAVE_SOUND;
            v->player_texts[n++] = TEXT_ID(MMS_VIEW_TXT_SAVE_SOUND);
        } else if (v->page.kind == MMS_PART_IMAGE) {
            g_codes[n] = MMS_VIEW_OPT_SAVE_IMAGE;
            v->player_texts[n++] = TEXT_ID(MMS_VIEW_TXT_SAVE_IMAGE);
        }
    }
    Option own[kMaxViewerOptions];
    const unsigned count = ViewerOptions(v, own);
    for (unsigned i = 0; i < count && n < MMS_PLAYER_OPTION_SLOTS; ++i) {
        g_codes[n] = own[i].code;
        v->player_texts[n++] = TEXT_ID(own[i].text);
    }
    v->player_count = static_cast<std::uint8_t>(n);
    return v->player_count;
}

// ---- The panel ----

void Command(V* v, std::uint16_t code, OocWord a = 0, OocWord b = 0) { PanelApp_SendPanelCommand(v, code, a, b, 0); }

// The first word of an attribute record is its length in words, itself included: the title record
// below has 3 for one attribute of two words. A length of 1 is therefore a record without
// attributes.
const AttrWord kConstantRecord[] = {1};
const TEXTWIDGET_FONT kStyleNormal = {nullptr, 0};
const TEXTWIDGET_FONT kStyleLarge = {nullptr, 0};

// Commands are sent only while this panel is open. If it is still to be opened, its contents come
// later through Fill.
bool PanelShown(const V* v) {
    return v->g.panel_owner == MMS_VIEW_PANEL &&
           (v->g.panel_state == SM_PANEL_OPEN_RELEASABLE || v->g.panel_state == SM_PANEL_OPEN_REPLACEABLE);
}

const ucs2_char kEmpty[] = {0};

// The text of the page: the body text, else the information text; a text
// by id is copied (it comes from a shared buffer).
const ucs2_char* PageText(V* v) {
    // A string goes to the widget as it is, without a copy, which is why the panel must be blanked
    // before that string is freed. Only a text id goes through the page_text buffer, which the
    // next page overwrites.
    const ucs2_char* t = v->pres->body_text ? v->pres->body_text : v->pres->info_text;
    if (!t) return kEmpty;
    if (text_is_id(t)) return Resolve(v->page_text, t);
    return t;
}

// Sends the complete state of the page, so it serves both a panel that is already open and one
// that has just opened. Nothing is kept from the page shown before.
void FillPanel(V* v) {
    MmsPresentation* p = v->pres;
    if (!p) return;
    v->title_record[0] = 3;
    v->title_record[1] = attr_long(ATTR_TEXT);
    // Header text 3 counted from 0 is the subject. It is resolved into a buffer of the viewer, as
    // the title record holds only a pointer to it.
    v->title_record[2] = ooc_ptr(Resolve(v->title_text, p->header_texts[3]));
    Command(v, MMS_VIEW_CMD_TITLE, ooc_ptr(kConstantRecord), ooc_ptr(v->title_record));
    Command(v, MMS_VIEW_CMD_TOTAL, 0xC070, p->total_lines);
    Command(v, MMS_VIEW_CMD_LINE, 0xC005, p->current_line);
    Command(v, MMS_VIEW_CMD_STYLE, 0x3006, ooc_ptr(p->text_size == 2 ? &kStyleLarge : &kStyleNormal));
    Command(v, MMS_VIEW_CMD_TEXT, ATTR_TEXT, ooc_ptr(PageText(v)));
    Command(v, MMS_VIEW_CMD_LEFT, ATTR_TEXT, ooc_ptr(Resolve(v->left_text, p->left_softkey)));
    Command(v, MMS_VIEW_CMD_RIGHT, ATTR_TEXT, ooc_ptr(Resolve(v->right_text, p->right_softkey)));
    if (p->line_in_part == 0) Command(v, MMS_VIEW_CMD_FROM_END);
}

// The widget lets go of the page's text before the text is freed.
void BlankPanelText(V* v) {
    // kEmpty is a static array, so what the widget refers to afterwards outlives every page and
    // the viewer itself.
    if (PanelShown(v)) Command(v, MMS_VIEW_CMD_TEXT, ATTR_TEXT, ooc_ptr(kEmpty));
}

// The text is blanked while the panel still takes commands; after the release it could no longer
// be told. The release itself depends on ownership alone, so a panel that is owned but not open is
// given back too.
void LeavePanel(V* v) {
    if (PanelShown(v)) {
        Command(v, MMS_VIEW_CMD_LEAVE, ooc_ptr(kConstantRecord));
        BlankPanelText(v);
    }
    if (v->g.panel_owner == MMS_VIEW_PANEL) GenApp_ReleasePanel(&v->g);
}

// The state is set first because Dispatch takes panel events only in this state. An open panel is
// refilled on the spot; otherwise the request carries MMS_VIEW_PANEL as the owner state, which
// Fill then checks before it sends anything.
void ShowPanel(V* v) {
    v->g.state = MMS_VIEW_PANEL;
    if (PanelShown(v))
        FillPanel(v);
    else
        GenApp_RequestPanel(&v->g, SM_REQUEST_OPEN, MMS_VIEW_PANEL, &mms_view_panel, MMS_VIEW_PARENT);
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    if (owner_state == MMS_VIEW_PANEL) FillPanel(Self(a));
}

// ---- Reports ----

void Cleanup(V* v);

// Ends the viewer with a result, or asks the owner a question. The two questions leave the viewer
// alive in MMS_VIEW_ASKING until MMS_VIEW_CONTINUE shows the message again or MMS_VIEW_CLOSE
// finishes it without a further result.
void Report(V* v) {
    switch (v->g.answer) {
        case kAnswerDrop:
        case kAnswerRetrieve:
            v->result = v->g.answer == kAnswerDrop ? MMS_VIEW_QUESTION_DROP : MMS_VIEW_QUESTION_RETRIEVE;
            v->g.state = MMS_VIEW_ASKING;
            // With this set, the next choice from the player's list loads the message again
            // instead of carrying out the option (PlayerSelect).
            if (v->pres) v->pres->reload_pending = 1;
            if (v->g.owner) ooc_send1(v->g.owner, MMS_VIEW_REQUEST, v->result);
            return;
        case kAnswerDeleted: v->result = MMS_VIEW_DELETED; break;
        case kAnswerSaved: v->result = MMS_VIEW_SAVED; break;
        // Folder kind 1 has a result of its own for back; all other kinds share the second one.
        case kAnswerBack: v->result = v->start.folder_kind == 1 ? MMS_VIEW_BACK_NEW : MMS_VIEW_BACK; break;
        default: v->result = MMS_VIEW_EXIT; break;
    }
    LeavePanel(v);
    if (v->g.owner) {
        v->g.reporting = 1;
        // The owner gets the address of a field of the viewer, so the result has to go out before
        // GenApp_Finish. The field holds the stored message's reference after the compose dialog
        // reported 4.
        ooc_send2(v->g.owner, MMS_VIEW_RESULT, v->result, ooc_ptr(&v->saved));
        v->g.reporting = 0;
    }
    GenApp_Finish(&v->g, MMS_VIEW_ENDED);
}

// Runs `after` once a running player has stopped (at once without one).
void Continue(V* v, std::uint8_t after);

// Everything that must not overlap with a running player goes through here. The step is noted in
// after_stop, the timer event sends the cancel, and PlayerClosed runs the step. Through the timer,
// the cancel is not sent from inside the player's own selection event.
void StopPlayerThen(V* v, std::uint8_t after) {
    if (!v->player) {
        Continue(v, after);
        return;
    }
    v->after_stop = after;
    v->g.state = MMS_VIEW_STOPPING;
    GenApp_StartTimer(&v->g, 1, MMS_VIEW_TIMER_STOP_PLAYER);
}

// The answer is kept in the viewer because Report may run much later, after the player has closed.
void End(V* v, std::uint16_t answer) {
    v->g.answer = answer;
    StopPlayerThen(v, kAfterReport);
}

// ---- Notes ----


void LoadFailed(V* v, std::uint32_t code) {
    // The code chooses the text: only code 4 in folder kind 8 reads as expired. Callers without a
    // code of their own, such as no memory or no message, pass 0 and get the general text. When
    // the note ends, the viewer ends with exit or back.
    v->load_failure = code;
    LeavePanel(v);
    const std::uint16_t text = code == 4 && v->folder_kind == 8 ? MMS_VIEW_TXT_LOAD_EXPIRED : MMS_VIEW_TXT_LOAD_FAILED;
    v->g.state = MMS_VIEW_NOTE;
    // note_record is plain storage in the viewer, as the note is given a pointer to it. It must
    // have exactly the size of the parameter copied into it, or the copy would run over or leave a
    // rest.
    static_assert(sizeof(text_param) == sizeof v->note_record);
    const text_param note = text_param_make(TEXT_ID(text));
    std::memcpy(v->note_record, &note, sizeof note);
    ooc_send(v, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(v->note_record), 0);
}

// ---- Loading and the header step ----

void Present(V* v, int reason);

// Null selects the real creators. A table given through mms_view_dialogs_use replaces all four at
// once, so each of its entries must be filled: they are called unchecked. Send, options list and
// player are not taken from it.
const MmsViewDialogs* g_dialogs = nullptr;

void* DetailsCreate(V* v) {
    return (g_dialogs ? g_dialogs->details : mms_details_delegApplication_create)(0, v);
}
void* DeleteCreate(V* v) { return (g_dialogs ? g_dialogs->remove : mms_delete_delegApplication_create)(0, v); }
void* ComposeCreate(V* v) { return (g_dialogs ? g_dialogs->compose : mms_compose_delegApplication_create)(0, v); }
void* FileSaveCreate(V* v) { return (g_dialogs ? g_dialogs->file_save : FileSaveDelegApplication_create)(0, v); }

// Asks the details dialog for the header texts before the pages are shown. The answer comes as
// kEvDetailsHeader, and the dialog's closing then leads to Present. Every return from an option's
// dialog passes here again, so the texts are fetched anew each time.
void HeaderStep(V* v) {
    FreeHeader(v);
    // Cleared so that the closing of the dialog can tell whether a header arrived this time.
    v->header_record = 0;
    const std::uint8_t k = v->folder_kind;
    // These modes fetch the header; the ones in Details are other numbers for the same folder
    // kinds. Kind 3 has 6 here and 5 there, kinds 8 and 9 have 11 here and 4 there, and kind 1 has
    // 8 here and 3 there.
    const std::uint16_t mode = k == 3 ? 6 : k == 4 ? 10 : k == 5 ? 9 : (k == 8 || k == 9) ? 11 : k == 10 ? 7 : 8;
    v->details = Alloc(v->details_block) ? DetailsCreate(v) : nullptr;
    if (!v->details) {
        // Without the details dialog the pages are shown without header texts.
        Trace("no details dialog for the header; shown without header texts");
        v->details = nullptr;
        // After a reload the lines and parts are counted again, since the message may be another
        // object than before. The first showing uses the counts mms_pres_build has just made.
        Present(v, v->reloading ? MMS_PREPARE_RECOUNT : MMS_PREPARE_PLAIN);
        return;
    }
    *v->details_block = MmsDetailsStart{v->reference, v->message, mode};
    // The state is set before the start goes out, so an answer that arrives during the send
    // already passes the state check in Dispatch.
    v->g.state = MMS_VIEW_HEADER;
    ooc_send1(v->details, MMS_DETAILS_START, ooc_ptr(v->details_block));
}

// The presentation is built for the first message only. After a reload the old record stays, with
// its current page and the flags ReturnToHeader has set, and HeaderStep leads on to a recount.
void Shown(V* v) {
    if (!v->pres) {
        // The block comes uncleared; mms_pres_build clears it before it fills it.
        v->pres = static_cast<MmsPresentation*>(os_block_alloc(sizeof(MmsPresentation)));
        if (!v->pres) {
            Trace("no memory for the presentation");
            LoadFailed(v, 0);
            return;
        }
        v->page = MmsPage{};
        v->page.kind = MMS_PART_NONE;
        mms_pres_build(v->pres, v->root, v->folder_kind, v->message != nullptr || v->reference != nullptr);
    }
    HeaderStep(v);
}

// Asks the message engine for the message; the answer is kEvLoaded or kEvLoadFailed. Only a
// message the viewer loaded itself is deleted before. One given in the start block belongs to the
// caller and is merely replaced when the loaded one arrives.
void Load(V* v) {
    if (v->loaded && v->message) {
        // The page's part lies inside the message about to be deleted.
        v->page.part = nullptr;
        mms_msg_delete(v->message);
    }
    if (v->loaded) {
        v->message = nullptr;
        v->root = nullptr;
        v->loaded = 0;
    }
    v->g.state = MMS_VIEW_LOADING;
    // A status other than 0 means that no event will follow, so the failure is handled at once.
    // Otherwise the viewer would stay in the loading state.
    const int status = msgeng_ref_read(v->reference, v, MMS_VIEW_EV_LOADED, MMS_VIEW_EV_LOAD_FAILED);
    if (status != 0) {
        SimTrace("MMS VIEW: the load could not be asked (%d)", status);
        LoadFailed(v, static_cast<std::uint32_t>(status));
    }
}

// Kinds 4 and 5 show the message object given at the start even when a reference came with it. All
// other kinds prefer the stored message and use the given object only without a reference.
bool LoadsById(const V* v) { return v->reference && v->folder_kind != 4 && v->folder_kind != 5; }

// The message again (from the store when it is stored), then its header
// screen; the page is recounted.
void Reload(V* v) {
    // Stays set across the load and the header step, until Present clears it; it turns the next
    // Present into a recount.
    v->reloading = 1;
    if (LoadsById(v)) {
        BlankPanelText(v);
        Load(v);
        return;
    }
    HeaderStep(v);
}

// A dialog of an option has returned: the message is shown again from its
// header screen, and the options list or the player's list opens again.
void ReturnToHeader(V* v, bool from_compose) {
    if (v->pres) {
        // The kind is read before the reload, as Present then replaces the page. A text page opens
        // its options again after any dialog, a part of kind 4 only after compose. A media page
        // after compose starts the player's list from the beginning; after other dialogs the list
        // keeps the last option as its initial one.
        const std::uint32_t k = v->page.kind;
        v->pres->reopen_options = k == MMS_PART_TEXT || (from_compose && k == MMS_PART_OTHER);
        v->pres->restart_player_list = from_compose && Media(k);
    }
    Reload(v);
}

// ---- The options ----

void OpenOptions(V* v) {
    MmsPresentation* p = v->pres;
    Option own[kMaxViewerOptions];
    const unsigned count = ViewerOptions(v, own);
    if (count == 0) {
        p->left_softkey = nullptr;
        ShowPanel(v);
        return;
    }
    OptListDelegStart* b = Alloc(v->options_block);
    v->options = b ? opt_delegApplication_create(0, v) : nullptr;
    if (!v->options) {
        Trace("no options list");
        ShowPanel(v);
        return;
    }
    // The block may come from an earlier opening, so it is cleared by hand.
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    std::memset(g_codes, 0, sizeof g_codes);
    for (unsigned i = 0; i < count; ++i) {
        // Codes of this list start at MMS_VIEW_OPTIONS_AT, while the player's list starts at 1.
        // OptionsGone adds the same offset to the chosen index, so both places must change
        // together.
        g_codes[i + MMS_VIEW_OPTIONS_AT] = own[i].code;
        b->items[i] = TEXT_ID(own[i].text);
    }
    b->title = p->header_texts[3];
    b->texts[0] = TEXT_ID(MMS_VIEW_TXT_SELECT);
    b->texts[1] = TEXT_ID(MMS_TXT_BACK);
    b->flags = OPT_FLAG_REPORT_FOCUS;
    // option_index is a position in the code table and is turned back into a list index here. With
    // five entries, position MMS_VIEW_OPTIONS_AT + 2 selects entry 2; a position below the offset,
    // or one past the list because it has become shorter, selects entry 0.
    const int initial = p->option_index >= MMS_VIEW_OPTIONS_AT ? p->option_index - MMS_VIEW_OPTIONS_AT : 0;
    b->selected = static_cast<std::uint8_t>(initial < static_cast<int>(count) ? initial : 0);
    b->count = static_cast<std::uint8_t>(count);
    v->option_chosen = 0;
    v->option_index = b->selected;
    v->g.state = MMS_VIEW_OPTIONS;
    ooc_send1(v->options, OPT_DELEG_START, ooc_ptr(b));
}

// Shows the details as an option, unlike HeaderStep, which uses the same dialog and block only to
// fetch the texts. The state tells the two apart when the dialog closes.
void Details(V* v) {
    const std::uint8_t k = v->folder_kind;
    const std::uint16_t mode = k == 3 ? 5 : (k == 8 || k == 9) ? 4 : 3;
    v->details = Alloc(v->details_block) ? DetailsCreate(v) : nullptr;
    // Stays 0 unless the dialog reports a code. Only code 1 brings the message back when it
    // closes; closing without a code ends the viewer with exit.
    v->details_result = 0;
    v->g.state = MMS_VIEW_DETAILS;
    if (!v->details) {
        Trace("no details dialog; as if it went back");
        ReturnToHeader(v, false);
        return;
    }
    *v->details_block = MmsDetailsStart{v->reference, v->message, mode};
    ooc_send1(v->details, MMS_DETAILS_START, ooc_ptr(v->details_block));
}

// Asks for this one message to be deleted. The dialog's single result decides in Dispatch: done
// ends the viewer with "deleted", back and failed show the message again, and anything else is an
// exit.
void Delete(V* v) {
    v->del = Alloc(v->delete_block) ? DeleteCreate(v) : nullptr;
    v->g.state = MMS_VIEW_DELETING;
    if (!v->del) {
        Trace("no delete dialog; as if it went back");
        v->delete_result = static_cast<std::uint16_t>(MMS_DELETE_BACK);
        ReturnToHeader(v, false);
        return;
    }
    *v->delete_block = MmsDeleteStart{MMS_DELETE_MODE_ONE, v->reference};
    ooc_send1(v->del, MMS_DELETE_START, ooc_ptr(v->delete_block));
}

void FileSave(V* v) {
    // The dialog may report several times before its closing code 5. The last of those codes is
    // kept here, and it must not be left over from an earlier save.
    v->file_save_outcome = 0;
    v->file_save = Alloc(v->file_save_block) ? FileSaveCreate(v) : nullptr;
    v->g.state = MMS_VIEW_FILE_SAVE;
    if (!v->file_save) {
        Trace("no file save dialog; as if it went back");
        ReturnToHeader(v, false);
        return;
    }
    // Puts a new name string into the block. It is freed at the dialog's closing code, or in
    // Cleanup if the viewer goes first.
    mms_file_save_block_fill(v->file_save_block, &v->page);
    ooc_send1(v->file_save, FILE_SAVE_DELEG_START, ooc_ptr(v->file_save_block));
}

void Send(V* v) {
    v->send = Alloc(v->send_block) ? mms_send_delegApplication_create(0, v) : nullptr;
    v->g.state = MMS_VIEW_SENDING;
    if (!v->send) {
        Trace("no send dialog; as if it was not sent");
        // ViewerOptions reads this result later, so it is set even though no dialog ran.
        v->send_result = MMS_SEND_NOT_SENT;
        ReturnToHeader(v, false);
        return;
    }
    *v->send_block = MmsSendRequest{v->send_kind, v->reference, v->message};
    ooc_send1(v->send, MMS_SEND_DELEG_REQUEST, ooc_ptr(v->send_block));
}

// Edits the stored message. The player has stopped by now, because the option comes through
// StopPlayerThen. The substitute result 1 is the code that Dispatch also treats as a return to the
// message.
void Compose(V* v) {
    v->compose = Alloc(v->compose_block) ? ComposeCreate(v) : nullptr;
    v->g.state = MMS_VIEW_COMPOSING;
    if (!v->compose) {
        Trace("no compose dialog; as if it went back");
        v->compose_result = 1;
        ReturnToHeader(v, true);
        return;
    }
    *v->compose_block = ComposeStart{};
    v->compose_block->reference = v->reference;
    v->compose_block->message = v->message;
    v->compose_block->mode = MMS_COMPOSE_MODE_STORED;
    ooc_send1(v->compose, MMS_COMPOSE_START, ooc_ptr(v->compose_block));
}

void SendKind(V* v, std::uint8_t kind) {
    // Kept in the viewer because the send may start only after the player has closed. It is read
    // again later to decide whether a resend may be repeated.
    v->send_kind = kind;
    StopPlayerThen(v, kAfterSend);
}

// Carries out the option at `position` of the code table.
void CarryOut(V* v, unsigned position) {
    // A position outside the table is treated as no option, which shares its case with the details
    // option below; the index comes from another dialog and is not trusted to fit.
    const std::uint8_t code = position < MMS_VIEW_OPTION_CODES ? g_codes[position] : MMS_VIEW_OPT_NONE;
    // Remembered so that the list, when shown again, starts on the entry used last.
    v->pres->option_index = static_cast<std::uint8_t>(position);
    switch (code) {
        case MMS_VIEW_OPT_RESEND:
            v->option17_used = 1;
            SendKind(v, MMS_SEND_KIND_RESEND);
            break;
        case MMS_VIEW_OPT_SEND: SendKind(v, MMS_SEND_KIND_AS_GIVEN); break;
        case MMS_VIEW_OPT_TO_NUMBER: SendKind(v, MMS_SEND_KIND_TO_NUMBER); break;
        case MMS_VIEW_OPT_TO_EMAIL: SendKind(v, MMS_SEND_KIND_TO_EMAIL); break;
        case MMS_VIEW_OPT_REPLY: SendKind(v, MMS_SEND_KIND_REPLY); break;
        case MMS_VIEW_OPT_FORWARD_NUMBER: SendKind(v, MMS_SEND_KIND_FORWARD_NUMBER); break;
        case MMS_VIEW_OPT_FORWARD_EMAIL: SendKind(v, MMS_SEND_KIND_FORWARD_EMAIL); break;
        case MMS_VIEW_OPT_DELETE: Delete(v); break;
        case MMS_VIEW_OPT_EDIT: StopPlayerThen(v, kAfterCompose); break;
        // Retrieve and drop also go through End, so a running player is stopped first, but Report
        // turns them into questions and the viewer goes on living.
        case MMS_VIEW_OPT_RETRIEVE: End(v, kAnswerRetrieve); break;
        case MMS_VIEW_OPT_DROP: End(v, kAnswerDrop); break;
        case MMS_VIEW_OPT_NONE:
        case MMS_VIEW_OPT_DETAILS: Details(v); break;
        case MMS_VIEW_OPT_SAVE_SOUND:
        case MMS_VIEW_OPT_SAVE_IMAGE: FileSave(v); break;
        default:
            SimTrace("MMS VIEW: option code %u at %u unknown; the page again", code, position);
            Present(v, MMS_PREPARE_PLAIN);
            break;
    }
}

// After an exit from the options list or the player: the next screen
// state of the panel server decides (only a notification's viewer may go
// on; every other viewer ends).
void WaitUiService(V* v) { v->g.state = MMS_VIEW_UI_SERVICE; }

// ---- Pages ----

// The player keeps the title it was given while the header texts are
// taken again at each header screen: it gets a copy of its own.
void OwnTitle(V* v) {
    // Must run between mms_player_block_fill, which sets the title to the borrowed header text,
    // and PlayerRequest, which hands the title on. A missing title stays missing.
    if (v->player_block->title) v->player_block->title = Resolve(v->player_title, v->player_block->title);
}

// The part's content stays open in the viewer while the player may read
// it: the media object the player's panel makes opens it again by its id.
// A new part's content is held before the last one is let go.
void HoldContent(V* v, const CM_SourceId& id) {
    CM_Source* previous = v->player_hold;
    v->player_source = id;
    // A content without category cannot be opened, so nothing is held, and PlayerRequest then
    // gives the player no media source.
    v->player_hold = id.category == CM_SOURCE_NONE ? nullptr : CM_Source_Create(&id);
    if (previous) ooc_send0(previous, OOC_DELETE);
}
void ReleaseContent(V* v) {
    // The pointer is cleared before the object is deleted, so nothing reached from the deletion
    // can find it still held.
    if (CM_Source* s = v->player_hold) v->player_hold = nullptr, ooc_send0(s, OOC_DELETE);
    v->player_source = CM_SourceId{};
}

// The player's request from the block: the content, the title and the
// options after the block's empty first entry. The block's first line and
// total lines become the player's position values (177, 176); its right
// soft key, sound and timed media bytes and its list kind have no place in
// the request (the player's own soft keys and media widget decide).
// Failures come back as ends of type 9 and 10, not as the player's notes.
void PlayerRequest(V* v, std::uint16_t event) {
    const MmsPlayerBlock* b = v->player_block;
    HoldContent(v, b->content);
    // The request, the source id it points to and the option table all belong to the viewer, so
    // they remain in place after this method returns.
    MmPlayerRequest& r = v->player_request;
    r = MmPlayerRequest{};
    r.media_source = v->player_hold ? &v->player_source : nullptr;
    r.title = b->title;
    // The empty first entry is left out: a block count of 7 gives 6 items, starting at the second
    // slot. A count of 1 or 0 gives no list.
    const std::uint8_t entries = b->option_texts && b->option_count > 1 ? b->option_count - 1 : 0;
    r.items = entries ? b->option_texts + 1 : nullptr;
    r.item_count = entries;
    // The block counts positions with the empty entry, the player without it. With 6 items, an
    // initial option of 3 becomes preselection 2, while 0 or 7 gives none.
    r.preselection = b->initial_option >= 1 && b->initial_option <= entries
                         ? static_cast<std::int8_t>(b->initial_option - 1)
                         : MMP_PRESELECT_NONE;
    r.mode = b->mode;
    r.flags = MMP_FLAG_RESULT_ON_ERROR;
    r.value_177 = b->current_line;
    r.value_176 = b->total_lines;
    ooc_send1(v->player, event, ooc_ptr(&r));
}

void ToPlayer(V* v) {
    // The panel lets go of its text and is released before the player takes over the screen.
    LeavePanel(v);
    v->g.state = MMS_VIEW_PLAYER;
    if (v->player) {
        // A running player is kept and given the next part from the timer event. Present is often
        // reached from the player's own selection event, and the update is thus not sent from
        // within it.
        GenApp_StartTimer(&v->g, 1, MMS_VIEW_TIMER_NEXT_PART);
        return;
    }
    const std::uint8_t count = BuildPlayerOptions(v);
    v->player = Alloc(v->player_block) && count ? mm_player_delegApplication_Create(v) : nullptr;
    if (!v->player) {
        Trace("no media player; the part is shown as not playable");
        v->player_failure = 0;
        // With the header texts off, mms_pres_prepare goes by the failure code, and the page is
        // prepared again for the panel.
        v->pres->show_header_texts = 0;
        Present(v, MMS_PREPARE_PLAIN);
        return;
    }
    // Index 0 means no preselected entry. This must come before the fill, which uses both values
    // and then resets them.
    if (v->pres->restart_player_list) v->pres->option_index = 0;
    mms_player_block_fill(v->player_block, v->pres, &v->page, v->player_texts, count, false);
    OwnTitle(v);
    PlayerRequest(v, MMP_START_REQ);
}

void NextPart(V* v) {
    // Between the timer's start and its expiry the player may have closed, an option may have
    // changed the state or the page may have become another kind. The update is then dropped.
    if (!v->player || v->g.state != MMS_VIEW_PLAYER || !Media(v->page.kind)) return;
    // Not 0 here: a player exists only after ToPlayer has built this table once, and the table
    // stays allocated.
    const std::uint8_t count = BuildPlayerOptions(v);
    if (v->pres->restart_player_list) v->pres->option_index = 0;
    mms_player_block_fill(v->player_block, v->pres, &v->page, v->player_texts, count, true);
    OwnTitle(v);
    PlayerRequest(v, MMP_UPDATE_REQ);
}

// Every change of page ends here: the record and the page are prepared, and then either the player
// or the panel shows them. Without a presentation there is nothing to show.
void Present(V* v, int reason) {
    MmsPresentation* p = v->pres;
    if (!p) return;
    // Preparing the page frees the body and information strings that the widget still refers to,
    // so the widget is emptied first.
    BlankPanelText(v);
    v->reloading = 0;
    // Reduced to 1 or 255; mms_pres_prepare takes 1 as forward and anything else as backward. The
    // same value steers the skipping of SMIL pages, whose loop is bounded, so a message of nothing
    // but SMIL parts cannot hold up the UI task.
    const int direction = v->direction == 255 ? 255 : 1;
    mms_pres_prepare(p, v->root, v->folder_kind, reason, direction, v->player_failure, &v->page);
    // SMIL pages are skipped in the direction of the move.
    for (unsigned guard = 0; v->page.kind == MMS_PART_SMIL && guard <= 0xFFFFu; ++guard)
        mms_pres_prepare(p, v->root, v->folder_kind, MMS_PREPARE_STEP, direction, v->player_failure, &v->page);
    if (Media(v->page.kind)) {
        ToPlayer(v);
        return;
    }
    ShowPanel(v);
    if (p->reopen_options) {
        // Cleared before the list opens, so the request counts for one showing only.
        p->reopen_options = 0;
        OpenOptions(v);
    }
}

// Moves one line within the page and keeps two counters in step: current_line, the position shown
// out of total_lines, and line_in_part, the position inside the part.
void Scroll(V* v, bool down) {
    MmsPresentation* p = v->pres;
    if (down) {
        if (p->current_line >= p->total_lines || p->at_header) return;
        ++p->line_in_part;
        ++p->current_line;
        Command(v, MMS_VIEW_CMD_DOWN);
    } else {
        if (p->current_line <= 1) return;
        // The counter is unsigned; without the test, a step up from 0 would wrap to 65535. The
        // overall line still goes down by one.
        if (p->line_in_part > 0) --p->line_in_part;
        --p->current_line;
        Command(v, MMS_VIEW_CMD_UP);
    }
    Command(v, MMS_VIEW_CMD_LINE, 0xC005, p->current_line);
}

void Page(V* v, bool forward) {
    // Remembered beyond this step, so a later Present skips SMIL pages the same way.
    v->direction = forward ? 1 : 255;
    Present(v, MMS_PREPARE_STEP);
}

// ---- The dispatcher ----

void Continue(V* v, std::uint8_t after) {
    // Callers pass after_stop by value, so clearing the field here does not touch the step being
    // run. A step may set it anew.
    v->after_stop = 0;
    switch (after) {
        case kAfterReport: Report(v); break;
        case kAfterSend: Send(v); break;
        case kAfterCompose: Compose(v); break;
        default: break;
    }
}

void Start(V* v, const MmsViewStart* b) {
    // The block is copied because loading goes on after the caller's send has returned. A null
    // block counts as an empty one.
    v->start = b ? *b : MmsViewStart{};
    v->reference = v->start.reference;
    v->message = v->start.message;
    v->folder_kind = static_cast<std::uint8_t>(v->start.folder_kind);
    v->direction = 1;
    if (LoadsById(v)) {
        Load(v);
        return;
    }
    if (!v->message) {
        Trace("started without a message");
        LoadFailed(v, 0);
        return;
    }
    // The given message is shown without setting loaded, so neither Load nor Cleanup deletes it.
    v->root = mms_msg_root_part(v->message);
    Shown(v);
}

void PanelEvent(V* v, std::uint16_t code, OocWord a) {
    switch (code) {
        case MMS_VIEW_NTF_OPTIONS:
            // Without a left soft key on the screen, its key does nothing.
            if (v->pres->left_softkey) OpenOptions(v);
            break;
        case MMS_VIEW_NTF_BACK: End(v, kAnswerBack); break;
        case MMS_VIEW_NTF_EXIT: End(v, kAnswerExit); break;
        // The panel's key tables send 1 for down and next and 255 for up and previous, so anything
        // but 1 means backward.
        case MMS_VIEW_NTF_SCROLL: Scroll(v, a == 1); break;
        case MMS_VIEW_NTF_PAGE: Page(v, a == 1); break;
        default: break;
    }
}

// What the player asks for and keeps running: an option of its list (the
// index counts from the entry after the block's empty first one), the
// next item (12) or the previous one (13).
void PlayerSelect(V* v, const MmPlayerResult& r) {
    if (r.type == MMP_RESULT_ITEM) {
        const unsigned position = r.index + 1u;
        // The first choice after a question to the owner brings the message anew instead of acting
        // on an outdated one. The chosen position is kept, so the list comes back with it
        // preselected.
        if (v->pres->reload_pending) {
            v->pres->reload_pending = 0;
            v->pres->option_index = static_cast<std::uint8_t>(position);
            Reload(v);
            return;
        }
        CarryOut(v, position);
        return;
    }
    Page(v, r.type != kPlayerPrevious);
}

// The player's end types as the viewer takes them: back, exit, or the
// part shown with why it was not played.
enum class PlayerEnd { kBack, kExit, kFailed };
PlayerEnd EndOf(std::uint32_t type) {
    switch (type) {
        case 1:  // the right soft key
        case MMP_RESULT_EXTRA_ITEM:
            return PlayerEnd::kBack;
        case 2:  // the end key, or the options list ended otherwise
        case 4:
            return PlayerEnd::kExit;
        default: return PlayerEnd::kFailed;  // 0 invalid, 9 and 10 errors
    }
}

// The player has closed: back, exit, or the page shown with the failure.
void PlayerClosed(V* v) {
    // Cleared before anything else: End, called below, would otherwise try to stop a player that
    // has already closed.
    v->player = nullptr;
    ReleaseContent(v);
    // The viewer asked for this stop itself, so the player's own end type does not matter and the
    // noted step runs.
    if (v->g.state == MMS_VIEW_STOPPING) {
        Continue(v, v->after_stop);
        return;
    }
    const std::uint8_t decision = v->player_decision;
    v->player_decision = 0;
    if (v->g.state != MMS_VIEW_PLAYER) return;
    // A player that closed without its result leaves nothing on the
    // screen: taken as back.
    const PlayerEnd end = decision == 0 ? PlayerEnd::kBack : EndOf(v->player_code);
    if (end == PlayerEnd::kBack) {
        End(v, kAnswerBack);
    } else if (end == PlayerEnd::kExit) {
        // The viewer does not end yet; UiService decides once the next screen message arrives.
        WaitUiService(v);
    } else {
        // 10 is the player's "cannot show"; every other failure reads as
        // not played.
        v->player_failure = static_cast<std::uint8_t>(v->player_code);
        // As in ToPlayer, this makes the failure code count and leads the page to the panel
        // instead of back to the player.
        v->pres->show_header_texts = 0;
        Present(v, MMS_PREPARE_PLAIN);
    }
}

void OptionsGone(V* v) {
    v->options = nullptr;
    // The list first reports what happened (1 chosen, 2 back, 3 exit) and only later that it has
    // gone. Acting at this second report keeps the next dialog from starting while the list is
    // still there.
    const std::uint8_t chosen = v->option_chosen;
    v->option_chosen = 0;
    switch (chosen) {
        case 1: CarryOut(v, v->option_index + MMS_VIEW_OPTIONS_AT); break;
        case 3: WaitUiService(v); break;
        default: Reload(v); break;  // back: the header screen, the list stays closed
    }
}

void UiService(V* v, const std::uint8_t* payload) {
    const std::uint32_t length = payload ? kmf_payload_available(payload) : 0;
    // Byte 19 is the last one read below, so shorter messages are dropped and the viewer keeps
    // waiting.
    if (length < 20) {
        SimTrace("MMS VIEW: UI-service message of %u bytes dropped", length);
        return;
    }
    // Only folder kind 6 with byte 3 equal to 1 may go on; all other cases end the viewer.
    if (payload[3] != 1 || v->folder_kind != 6) {
        End(v, kAnswerExit);
        return;
    }
    // Any other value leaves the viewer waiting for a further message.
    if (payload[19] != 1) return;
    // The player has closed by this time for a media page, so the page is presented afresh and
    // starts a new one. Other pages get their panel and, on top of it, the options the user came
    // from.
    if (Media(v->page.kind))
        Present(v, MMS_PREPARE_PLAIN);
    else {
        ShowPanel(v);
        OpenOptions(v);
    }
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    V* v = Self(a);
    // The state at the event's arrival. Handlers change a->state on the way, and the checks below
    // must not see that. Nearly every case tests it, so an answer nobody awaits any more is
    // dropped.
    const std::uint8_t state = a->state;
    switch (event) {
        case kEvReady: a->state = MMS_VIEW_WAITING; break;
        case kEvStart:
            if (state == MMS_VIEW_WAITING) Start(v, ooc_as<const MmsViewStart>(x1));
            break;
        case kEvLoaded:
            if (state != MMS_VIEW_LOADING) {
                // Not awaited (any more): the message is not kept.
                if (auto* m = ooc_as<MmsMessage>(x1)) mms_msg_delete(m);
                break;
            }
            v->message = ooc_as<MmsMessage>(x1);
            // From here on the message is the viewer's to delete.
            v->loaded = v->message != nullptr;
            v->root = v->message ? mms_msg_root_part(v->message) : nullptr;
            if (!v->message) {
                LoadFailed(v, 0);
                break;
            }
            Shown(v);
            break;
        case kEvLoadFailed:
            if (state == MMS_VIEW_LOADING) LoadFailed(v, static_cast<std::uint32_t>(x1));
            break;
        case kEvDetailsHeader:
            if (state == MMS_VIEW_HEADER) {
                const auto* h = ooc_as<const MmsDetailsHeader>(x1);
                FreeHeader(v);
                if (h) {
                    // The copy takes over the string pointers, and FreeHeader frees them later.
                    // Anything held before has just been freed.
                    v->header = *h;
                    v->header_record = 1;
                    v->pres->header_texts[0] = v->header.sender;
                    v->pres->header_texts[1] = v->header.recipients;
                    v->pres->header_texts[2] = v->header.date;
                    v->pres->header_texts[3] = v->header.subject;
                }
            }
            break;
        case kEvDetailsCode:
            if (state == MMS_VIEW_DETAILS) v->details_result = static_cast<std::uint16_t>(x1);
            break;
        case kEvDetailsClosed:
            v->details = nullptr;
            if (state == MMS_VIEW_HEADER) {
                if (!v->header_record) Trace("the details dialog gave no header; shown without header texts");
                Present(v, v->reloading ? MMS_PREPARE_RECOUNT : MMS_PREPARE_PLAIN);
            } else if (state == MMS_VIEW_DETAILS) {
                if (v->details_result == 1)
                    ReturnToHeader(v, false);
                else
                    End(v, kAnswerExit);
            }
            break;
        case kEvPanel:
            // Keys that arrive after a dialog or the player has been started no longer act on the
            // page.
            if (state == MMS_VIEW_PANEL && a->panel_owner == MMS_VIEW_PANEL)
                PanelEvent(v, static_cast<std::uint16_t>(x1), x2);
            break;
        case kEvNoteEnded:
            if (state == MMS_VIEW_NOTE) {
                v->note_answer = x1;
                // End code 1 of the note means exit; every other code goes back.
                End(v, x1 == 1 ? kAnswerExit : kAnswerBack);
            }
            break;
        case kEvPlayerSelect: {
            // The selection record is the viewer's to free; the player
            // waits for the next request or the cancel.
            auto* r = ooc_as<MmPlayerResult>(x1);
            if (!r) break;
            // Copied out because the record is freed before the choice is carried out.
            const MmPlayerResult copy = *r;
            os_block_dealloc(r);
            if (state == MMS_VIEW_PLAYER && v->player) PlayerSelect(v, copy);
            break;
        }
        case kEvPlayerEnd: {
            // The end record stays the player's.
            const auto* r = ooc_as<const MmPlayerResult>(x1);
            if (r && v->player && (state == MMS_VIEW_PLAYER || state == MMS_VIEW_STOPPING)) {
                // Only noted here; PlayerClosed acts on it. If no record arrives, the decision
                // stays unset and the closing counts as back.
                v->player_code = r->type;
                v->player_decision = 1;
            }
            break;
        }
        case kEvPlayerClosed:
            if (v->player) PlayerClosed(v);
            break;
        case kEvOptionsFocus:
            if (state == MMS_VIEW_OPTIONS) v->option_index = static_cast<std::uint8_t>(x1);
            break;
        case kEvOptionsChosen:
            if (state == MMS_VIEW_OPTIONS) {
                v->option_index = static_cast<std::uint8_t>(x1);
                v->option_chosen = 1;
            }
            break;
        case kEvOptionsBack:
            if (state == MMS_VIEW_OPTIONS) v->option_chosen = 2;
            break;
        case kEvOptionsExit:
            if (state == MMS_VIEW_OPTIONS) v->option_chosen = 3;
            break;
        case kEvOptionsGone:
            if (state == MMS_VIEW_OPTIONS && v->options) OptionsGone(v);
            break;
        case kEvDeleteResult:
            if (state != MMS_VIEW_DELETING || !v->del) break;
            // Cleared before the result is handled, since the dialog has finished and Cleanup must
            // not send it a terminate. The save, send and compose cases do the same.
            v->del = nullptr;
            v->delete_result = static_cast<std::uint16_t>(x1);
            if (x1 == MMS_DELETE_DONE)
                End(v, kAnswerDeleted);
            else if (x1 == MMS_DELETE_BACK || x1 == MMS_DELETE_FAILED)
                ReturnToHeader(v, false);
            else
                End(v, kAnswerExit);
            break;
        case kEvFileSave:
            if (state != MMS_VIEW_FILE_SAVE || !v->file_save) break;
            v->file_save_result = static_cast<std::uint32_t>(x1);
            // Code 5 is the closing report; earlier codes are just kept. A 3 followed by 5 ends
            // the viewer with exit, any other code followed by 5 shows the message again.
            if (x1 != 5) {
                v->file_save_outcome = static_cast<std::uint16_t>(x1);
                break;
            }
            v->file_save = nullptr;
            mms_file_save_block_clear(v->file_save_block);
            if (v->file_save_outcome == 3)
                End(v, kAnswerExit);
            else
                ReturnToHeader(v, false);
            break;
        case kEvSendResult:
            if (state != MMS_VIEW_SENDING || !v->send) break;
            v->send = nullptr;
            v->send_result = static_cast<std::uint16_t>(x1);
            if (x1 == MMS_SEND_SENT || x1 == MMS_SEND_NOT_SENT || x1 == MMS_SEND_FAILED)
                ReturnToHeader(v, false);
            else
                End(v, kAnswerExit);
            break;
        case kEvComposeResult:
            if (state != MMS_VIEW_COMPOSING || !v->compose) break;
            v->compose = nullptr;
            v->compose_result = static_cast<std::uint16_t>(x1);
            // 1 and 5 return to the message, and 4 means it was stored, with a slot from which the
            // new reference is read at once. Everything else is an exit.
            if (x1 == 1 || x1 == 5) {
                ReturnToHeader(v, true);
            } else if (x1 == 4) {
                const auto* slot = ooc_as<MessageReference* const>(x2);
                v->saved = slot ? *slot : nullptr;
                End(v, kAnswerSaved);
            } else {
                End(v, kAnswerExit);
            }
            break;
        case kEvContinue:
            if (state == MMS_VIEW_ASKING) ReturnToHeader(v, false);
            break;
        case kEvClose:
            if (state == MMS_VIEW_ASKING) {
                LeavePanel(v);
                GenApp_Finish(a, MMS_VIEW_ENDED);
            }
            break;
        case kEvUiService:
            if (state == MMS_VIEW_UI_SERVICE) UiService(v, ooc_as<const std::uint8_t>(x1));
            break;
        case kEvStopTimer:
            // The cancel leads to the player's closing, which runs the noted step. A timer that
            // expires in another state does nothing.
            if (state == MMS_VIEW_STOPPING && v->player) ooc_send0(v->player, MMP_CANCEL_REQ);
            else if (state == MMS_VIEW_STOPPING) Continue(v, v->after_stop);
            break;
        case kEvNextPartTimer: NextPart(v); break;
        default: break;
    }
    (void)x3;
}

// Notifications take the same way as all other events, so the state check in Dispatch covers them
// too.
void Notified(GenApp* a, std::uint16_t code, OocWord x, OocWord y) { GenApp_Dispatch(a, kEvPanel, code, x, y); }

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    if (purpose == MMS_VIEW_TIMER_STOP_PLAYER) GenApp_Dispatch(a, kEvStopTimer);
    if (purpose == MMS_VIEW_TIMER_NEXT_PART) GenApp_Dispatch(a, kEvNextPartTimer);
}

// The viewer's last words: its dialogs are dismissed and what it holds is
// freed.
void Cleanup(V* v) {
    // Each pointer is cleared before its dialog is dismissed, so a result sent back during the
    // dismissal finds no dialog and is dropped by the handlers that check for one.
    if (void* d = v->details) v->details = nullptr, ooc_send0(d, GEN_APP_TERMINATE);
    if (void* d = v->del) v->del = nullptr, ooc_send0(d, GEN_APP_TERMINATE);
    if (void* d = v->compose) v->compose = nullptr, ooc_send0(d, GEN_APP_TERMINATE);
    if (void* d = v->send) v->send = nullptr, ooc_send0(d, GEN_APP_TERMINATE);
    if (void* d = v->file_save) v->file_save = nullptr, ooc_send0(d, GEN_APP_TERMINATE);
    // The list reports that it has gone only to a caller it still has.
    if (void* d = v->options) {
        v->options = nullptr;
        static_cast<opt_delegApplication*>(d)->frame.caller = nullptr;
        ooc_send0(d, OPT_DELEG_WITHDRAW);
    }
    // The player may close after the viewer has gone: it is told first.
    if (void* d = v->player) {
        v->player = nullptr;
        mm_player_delegApplication_Disown(d);
        ooc_send0(d, MMP_CANCEL_REQ);
    }
    ReleaseContent(v);
    FreeHeader(v);
    // Needs both the record and the page, so it comes before the record's block is freed. The
    // header texts were cleared just above, as they are not the record's to free.
    if (v->pres) mms_pres_free(v->pres, &v->page);
    // The name string hangs on the block and must go before the block does.
    mms_file_save_block_clear(v->file_save_block);
    FreeBlock(v->pres);
    FreeBlock(v->player_texts);
    FreeBlock(v->player_block);
    FreeBlock(v->file_save_block);
    FreeBlock(v->send_block);
    FreeBlock(v->options_block);
    FreeBlock(v->compose_block);
    FreeBlock(v->delete_block);
    FreeBlock(v->details_block);
    // Deleted last, after the page that points into it. A message from the start block is left to
    // its owner.
    if (v->loaded && v->message) mms_msg_delete(v->message);
    v->message = nullptr;
    v->root = nullptr;
    v->loaded = 0;
}

void Freeing(GenApp* a) {
    Cleanup(Self(a));
    g_live.fetch_sub(1);
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, MMS_VIEW_UI_SERVICE_KEY, 0};
// A zero ends each list and a null ends the table. The UI-service key listed here is the one
// MessageIn looks for.
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// Binds the viewer to GenApp; creation and construction both use it. The callbacks are given by
// position, so their order matters. kEvReady is the event that brings the viewer to its waiting
// state.
const GenAppKind kKind = {
    &mms_view_delegApplication_Class,
    /*single=*/nullptr,
    offsetof(mms_view_delegApplication, stack),
    6,
    /*timer=*/true,
    kSubscriptions,
    kEvReady,
    SM_PANEL_OPEN_RELEASABLE,
    Dispatch,
    Fill,
    Notified,
    TimerExpired,
    Freeing,
};

// ---- Event handlers ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The UI-service message is turned into an event of the viewer's own, and the superclass
    // receives every message in any case.
    if (static_cast<std::uint16_t>(a3) == MMS_VIEW_UI_SERVICE_KEY) ooc_send1(o, MMS_VIEW_EV_UI_SERVICE, a2);
    return ooc_send_super(&mms_view_delegApplication_Class, o, id, a1, a2, a3);
}

// The note's end arrives while the viewer has no panel of its own.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    V* v = Self(o);
    // Taken here directly, because the way through Dispatch's panel event needs the viewer's panel
    // to be shown. Outside the note state the notification goes the usual way.
    if (static_cast<std::uint16_t>(a1) == MMS_VIEW_NTF_NOTE_ENDED && v->g.state == MMS_VIEW_NOTE) {
        GenApp_Dispatch(&v->g, kEvNoteEnded, a2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

// These handlers only translate an object event into an internal one. Two arguments are passed on,
// which is enough for the longest of them, the compose result with its code and slot.
#define FORWARD(name, event)                                                  \
    OocWord name(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { \
        GenApp_Dispatch(&Self(o)->g, event, a1, a2);                         \
        return 0;                                                             \
    }
FORWARD(OnStart, kEvStart)
FORWARD(OnLoaded, kEvLoaded)
FORWARD(OnLoadFailed, kEvLoadFailed)
FORWARD(OnDetailsHeader, kEvDetailsHeader)
FORWARD(OnDetailsCode, kEvDetailsCode)
FORWARD(OnDetailsClosed, kEvDetailsClosed)
FORWARD(OnPlayerSelect, kEvPlayerSelect)
FORWARD(OnPlayerEnd, kEvPlayerEnd)
FORWARD(OnPlayerClosed, kEvPlayerClosed)
FORWARD(OnOptionsFocus, kEvOptionsFocus)
FORWARD(OnOptionsChosen, kEvOptionsChosen)
FORWARD(OnOptionsBack, kEvOptionsBack)
FORWARD(OnOptionsExit, kEvOptionsExit)
FORWARD(OnOptionsGone, kEvOptionsGone)
FORWARD(OnDeleteResult, kEvDeleteResult)
FORWARD(OnFileSave, kEvFileSave)
FORWARD(OnSendResult, kEvSendResult)
FORWARD(OnComposeResult, kEvComposeResult)
FORWARD(OnContinue, kEvContinue)
FORWARD(OnClose, kEvClose)
FORWARD(OnUiService, kEvUiService)
#undef FORWARD

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {MMS_COMPOSE_RESULT, OnComposeResult},
    {MMS_DELETE_RESULT, OnDeleteResult},
    {MMS_DETAILS_CODE, OnDetailsCode},
    {MMS_DETAILS_CLOSED, OnDetailsClosed},
    {MMS_DETAILS_HEADER, OnDetailsHeader},
    {MMS_VIEW_EV_UI_SERVICE, OnUiService},
    {MMP_END_IND, OnPlayerEnd},
    {MMP_CLOSED_IND, OnPlayerClosed},
    {MMS_VIEW_EV_LOADED, OnLoaded},
    {MMS_VIEW_EV_LOAD_FAILED, OnLoadFailed},
    {MMP_SELECT_IND, OnPlayerSelect},
    {MMS_VIEW_CONTINUE, OnContinue},
    {MMS_VIEW_CLOSE, OnClose},
    {FILE_SAVE_DELEG_REPORT, OnFileSave},
    {MMS_SEND_DELEG_RESULT, OnSendResult},
    {OPT_DELEG_BACK, OnOptionsBack},
    {OPT_DELEG_FOCUS, OnOptionsFocus},
    {OPT_DELEG_KEY, OnOptionsExit},
    {OPT_DELEG_GONE, OnOptionsGone},
    {OPT_DELEG_CHOSEN, OnOptionsChosen},
    {MMS_VIEW_START, OnStart},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {0, nullptr},
};

// ---- The presentation panel ----

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kOptionsKey, MMS_VIEW_NTF_OPTIONS)
NOTIFY(kBackKey, MMS_VIEW_NTF_BACK)
NOTIFY(kExitKey, MMS_VIEW_NTF_EXIT)
#undef NOTIFY
const PanelActionWord kDownKey[] = {pa_head(PA_NOTIFY, MMS_VIEW_NTF_SCROLL, PA_LAST | PA_ONE), 1};
// 255 stands for the opposite direction; PanelEvent compares with 1 only.
const PanelActionWord kUpKey[] = {pa_head(PA_NOTIFY, MMS_VIEW_NTF_SCROLL, PA_LAST | PA_ONE), 255};
const PanelActionWord kNextKey[] = {pa_head(PA_NOTIFY, MMS_VIEW_NTF_PAGE, PA_LAST | PA_ONE), 1};
const PanelActionWord kPreviousKey[] = {pa_head(PA_NOTIFY, MMS_VIEW_NTF_PAGE, PA_LAST | PA_ONE), 255};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kTitle[] = {pa_head(MMS_VIEW_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
const PanelActionWord kText[] = {pa_head(MMS_VIEW_CHILD_TEXT, TEXTWIDGET_SET_TEXT, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
// The two zeros are places for operands, filled from the command: the attribute from its first
// argument, the text from its second.
const PanelActionWord kLeft[] = {
    pa_head(MMS_VIEW_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kRight[] = {
    pa_head(MMS_VIEW_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kTotal[] = {pa_head(MMS_VIEW_CHILD_POSITION, TV_PAGE_TOTAL, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
const PanelActionWord kLine[] = {pa_head(MMS_VIEW_CHILD_POSITION, TV_PAGE_CURRENT, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};

constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;
#define COMMAND(code, action) {code, UI_KIND_COMMAND, action}
#define SWALLOW(c) {static_cast<std::uint16_t>((c) | kPressed), UI_KIND_EVENT, kSwallow}
// Keys act on the press, except the End key, which acts on the release. The entry for '#' carries
// the end mark, so new entries belong in front of it.
const PANEL_MAP_ENTRY kMap[] = {
    COMMAND(MMS_VIEW_CMD_TITLE, kTitle),
    COMMAND(MMS_VIEW_CMD_TOTAL, kTotal),
    COMMAND(MMS_VIEW_CMD_LINE, kLine),
    COMMAND(MMS_VIEW_CMD_STYLE, kNothing),
    COMMAND(MMS_VIEW_CMD_TEXT, kText),
    COMMAND(MMS_VIEW_CMD_LEFT, kLeft),
    COMMAND(MMS_VIEW_CMD_RIGHT, kRight),
    COMMAND(MMS_VIEW_CMD_FROM_END, kNothing),
    COMMAND(MMS_VIEW_CMD_DOWN, kNothing),
    COMMAND(MMS_VIEW_CMD_UP, kNothing),
    COMMAND(MMS_VIEW_CMD_LEAVE, kNothing),
    {0xE003 | kPressed, UI_KIND_EVENT, kOptionsKey},
    {0xE004 | kPressed, UI_KIND_EVENT, kBackKey},
    {0xE006 | kPressed, UI_KIND_EVENT, kBackKey},
    {0xE002 | kReleased, UI_KIND_EVENT, kExitKey},
    {0xE007 | kPressed, UI_KIND_EVENT, kUpKey},
    {0xE008 | kPressed, UI_KIND_EVENT, kDownKey},
    {0xE00D | kPressed, UI_KIND_EVENT, kPreviousKey},
    {0xE00E | kPressed, UI_KIND_EVENT, kNextKey},
    SWALLOW(0xE005), SWALLOW('0'), SWALLOW('1'), SWALLOW('2'), SWALLOW('3'), SWALLOW('4'), SWALLOW('5'),
    SWALLOW('6'), SWALLOW('7'), SWALLOW('8'), SWALLOW('9'), SWALLOW('*'),
    {'#' | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef SWALLOW
#undef COMMAND

const TEXTWIDGET_FONT kTextFont = {nullptr, 0};
const AttrWord kTitleAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 1)};
const AttrWord kPositionAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 3)};
const AttrWord kButtonAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};

// The last entry carries PANEL_ZONE_LAST; a child added behind it must take the mark over.
const PANEL_CHILD_ENTRY kChildren[] = {
    {MMS_VIEW_CHILD_TITLE, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    {MMS_VIEW_CHILD_POSITION, 0, &text_viewer_page_class.base, 0x02, 0, kPositionAttrs, nullptr, 0},
    textwidget_entry(MMS_VIEW_CHILD_TEXT, 0x03, nullptr, 1, &kTextFont),
    {MMS_VIEW_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kButtonAttrs, nullptr, 0},
    {MMS_VIEW_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kButtonAttrs, nullptr, 0},
};

}  // namespace

// The title on line 1, the position "line/total" on line 2, the page's
// text in the text zone and the two soft keys; the left soft key asks for
// the options, the right one and the clear key go back, End exits, up and
// down scroll, left and right change the page.
const PANEL_DEFINITION mms_view_panel = {kChildren, kMap, 0x1C1};

// The event count leaves out the closing zero entry of the table.
const OocClass mms_view_delegApplication_Class = {&mms_view_delegApplication_Class, &PanelApp_Class, kEvents,
                                                  static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                  sizeof(mms_view_delegApplication), "mms_view_delegApplication"};

void* mms_view_delegApplication_create(OocWord, void* owner) {
    void* v = GenApp_Create(&kKind, 0, owner);
    if (v) g_live.fetch_add(1);
    return v;
}

// This is the live table, not a copy: the next list built by any viewer overwrites it.
const std::uint8_t* mms_view_option_codes() { return g_codes; }

unsigned mms_view_live() { return g_live.load(); }

// The table is not copied, so it must stay in place as long as viewers may start dialogs. Null
// goes back to the real ones.
void mms_view_dialogs_use(const MmsViewDialogs* dialogs) { g_dialogs = dialogs; }
