// PT9IM, its key handler and its soft-key handler, and the host side of
// the predictive engine.
#include "im_t9.h"

#include <cstring>
#include <iterator>

#include "opt_app.h"
#include "query_deleg.h"
#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "font.h"
#include "gdi.h"
#include "im_multitap.h"
#include "language_pack.h"
#include "os_mem.h"
#include "pmm.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"
#include "wgt_label.h"

// ---- The engine's host side ----

namespace {

// The language is kept apart from the engine field because the database reader needs it during the
// engine's start, and KConstruct looks it up in writing_lang_table to find the engine's own
// language code. Activate therefore sets it before it creates the key handler.
std::uint8_t g_db_language = 0;
const std::uint8_t* g_db_chunk = nullptr;
// True means that the next read must search for the language's chunk. It goes back to true when
// the language is set and when a key handler is constructed, and a search that finds no usable
// chunk leaves it true, so the following read tries again.
bool g_db_lookup = true;

constexpr std::size_t kDbStart = 16;  // the chunk header and 8 bytes of ours

}  // namespace

// Setting the language does no search itself; g_db_chunk may still point to the previous
// language's chunk until the next read. Both assignments belong together, since a new language
// without the lookup flag would go on reading the old data.
void t9_host_set_language(std::uint8_t writing_language) {
    g_db_language = writing_language;
    g_db_lookup = true;
}

// The engine's read callback: offset counts from the first byte after kDbStart, and the result is
// the number of bytes copied. With a chunk of 1016 bytes the data is 1000 long, so a read of 50
// bytes at offset 990 copies 10, and one at offset 1000 copies nothing and returns 0. A null
// destination also returns 0, but the chunk search has run by then.
std::uint32_t t9_host_read_database(T9EngineField*, std::uint32_t offset, void* destination, std::uint32_t length) {
    if (g_db_lookup) {
        PPM_CURSOR cursor{};
        const std::uint8_t* section = nullptr;
        g_db_chunk = ppm_find_chunk(&cursor, &section, LANGUAGE_DB_SECTION, nullptr, g_db_language, PPM_NEXT_SECTION);
        // A chunk shorter than kDbStart would make the unsigned subtraction below wrap to a huge
        // size and let reads run past its end, so it counts as not found. A chunk of exactly 16
        // bytes is accepted, but its data size is 0 and reads from it return 0.
        if (g_db_chunk && ppm_chunk_length(g_db_chunk) < kDbStart) g_db_chunk = nullptr;
        g_db_lookup = g_db_chunk == nullptr;
    }
    if (!g_db_chunk || !destination) return 0;
    // Only inside the chunk: a read past its end copies what remains.
    const std::uint32_t size = ppm_chunk_length(g_db_chunk) - static_cast<std::uint32_t>(kDbStart);
    if (offset >= size) return 0;
    // The length is compared with what remains, not offset + length with the size, so a very large
    // length cannot overflow the sum. The check above keeps size - offset at 1 or more.
    const std::uint32_t n = length < size - offset ? length : size - offset;
    std::memcpy(destination, g_db_chunk + kDbStart + offset, n);
    return n;
}

std::uint16_t t9_host_event_default(const T9EngineEvent*) { return 0; }

namespace {

PT9IM* M(void* o) { return static_cast<PT9IM*>(o); }
T9KEventHandler* K(void* o) { return static_cast<T9KEventHandler*>(o); }
T9SOKEventHandler* S(void* o) { return static_cast<T9SOKEventHandler*>(o); }

constexpr std::uint32_t kPlaces = T9_MAX_LETTERS;
constexpr std::uint16_t KEY_LEFT_SOFT = 0xE003;

// ---- Common steps of the key handler ----

PT9IM* Owner(T9KEventHandler* h) { return M(h->base.owner); }
void Notify(T9KEventHandler* h, std::uint16_t code, OocWord a = 0) { im_notify(h->base.owner, code, a); }
void ToOwner(T9KEventHandler* h, std::uint16_t id, OocWord a = 0) { ooc_send1(h->base.owner, id, a); }
// Sets the state in the handler and in the owner, whose EngineState stores it. The two must agree,
// because HandlerState later sends the owner's value back and OnState then overwrites h->state. A
// state assigned to h->state directly, as NextCandidate does, lasts only until such an update
// unless it is reported.
void Report(T9KEventHandler* h, std::int32_t state) {
    h->state = state;
    ToOwner(h, T9_IM_STATE, static_cast<OocWord>(state));
}

// The request record is zeroed before use, so nothing from the previous request reaches the
// engine. The engine works on h->field: word, length, candidate and shift may differ after the
// call, which is why callers measure the shown word beforehand.
std::uint16_t Request(T9KEventHandler* h, std::uint16_t code, std::uint16_t parameter) {
    h->request = T9EngineRequest{};
    h->request.code = code;
    h->request.parameter = parameter;
    return t9_engine_request(h->field, &h->request);
}

// display is the handler's record of what stands in the editor, and field->word is the engine's
// working copy. Before a request the shown word is copied in; after it CopyOut takes the result
// over. Neither copies the extra place display[kPlaces], where a mark can stand behind a word of
// full length.
void CopyIn(T9KEventHandler* h) {
    for (std::uint32_t i = 0; i < kPlaces; ++i) h->field->word[i] = h->display[i];
}
void CopyOut(T9KEventHandler* h) {
    for (std::uint32_t i = 0; i < kPlaces; ++i) h->display[i] = h->field->word[i];
}
// The loop runs to kPlaces inclusive so that the extra place is blanked too; a mark left there
// would make Length report an overlong word. The filler is a space, not zero, because Length and
// Shown take a space for an empty place.
void Clear(T9KEventHandler* h) {
    for (std::uint32_t i = 0; i <= kPlaces; ++i) h->field->word[i] = h->display[i] = u' ';
    std::memset(h->field->word_data, 0, T9_WORD_PLACES * sizeof(char16_t));
    h->field->position = h->field->length = h->field->keys = 0;
}

// Besides returning the length it writes field->length and field->keys, and some callers use it
// just for that. "cat" followed by spaces gives 3. A mark in the extra place gives kPlaces + 1, so
// a caller that indexes with the result must clamp it. A blank display returns field->length
// unchanged, which need not be 0.
std::uint32_t Length(T9KEventHandler* h) {
    // A handler whose engine did not start has no mark (0): its zeroed copy
    // holds no marked word.
    if (h->display[kPlaces] == h->no_match_mark && h->no_match_mark != u' ' && h->no_match_mark != 0) {
        h->field->length = h->field->keys = kPlaces + 1;
        return kPlaces + 1;
    }
    for (std::uint32_t i = kPlaces; i > 0; --i)
        if (h->display[i - 1] != u' ') {
            h->field->length = h->field->keys = i;
            return i;
        }
    return h->field->length;
}
// Counts like Length but changes nothing in the engine field and leaves out the extra place, so
// the result does not exceed kPlaces and a blank word gives 0.
std::uint32_t Shown(T9KEventHandler* h) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < kPlaces; ++i)
        if (h->display[i] != u' ') n = i + 1;
    return n;
}

// The character is widened into a local whose address goes with the event, and other operations
// get 0 instead. The editor's answer is passed on: ShowWord looks for TXL_REFUSED in it and
// BackspaceStep for TXL_EMPTIED.
OocWord EditorEdit(T9KEventHandler* h, std::uint8_t op, char16_t ch = 0) {
    const txl_char c = ch;
    return ooc_send2(h->editor, VE_EDIT, op, op == VE_OP_INSERT ? ooc_ptr(&c) : 0);
}
void MarkSet(T9KEventHandler* h) { ooc_send2(h->editor, VE_MARK, VE_OP_MARK_AT_CURSOR, 0); }
void MarkClear(T9KEventHandler* h) { ooc_send2(h->editor, VE_MARK, VE_OP_MARK_CLEAR, 0); }
// Right-to-left text goes through the owner, which keeps the directional
// marks around the character.
OocWord DeleteOne(T9KEventHandler* h) {
    if (Owner(h)->rtl && !h->no_delete_through_owner) return ooc_send(h->base.owner, IM_EDIT, IM_OP_DELETE_MARKS, 0, 0);
    return EditorEdit(h, VE_OP_DELETE);
}
OocWord InsertOne(T9KEventHandler* h, char16_t c) {
    if (Owner(h)->rtl) return ooc_send(h->base.owner, IM_EDIT, IM_OP_INSERT_BIDI, c, 0);
    return EditorEdit(h, VE_OP_INSERT, c);
}
// Moves the cursor n steps (editor code 6 back, 7 forward); right-to-left
// text moves by the layout object's steps, and the case follows the place.
void AutomaticCapital(T9KEventHandler* h, bool refresh);
void Move(T9KEventHandler* h, std::uint8_t code, std::uint32_t n) {
    PT9IM* m = Owner(h);
    // Left-to-right text moves in one request and leaves mark and letter case alone, so callers
    // see to those themselves. The right-to-left path clears the mark and sets the case here, and
    // lays the view out again before each step because the step relies on the layout.
    if (!m->rtl) {
        ooc_send2(h->editor, VE_MOVE_CURSOR, code, n);
        return;
    }
    MarkClear(h);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (m->view) txl_view_layout(m->view, static_cast<std::uint16_t>(m->base.layout_arg));
        ooc_send2(m, IM_NAVIGATE, code == VE_OP_FORWARD ? IM_NAV_42 : IM_NAV_43, 1);
    }
    AutomaticCapital(h, true);
}

// The editor packs two counts into one word: the characters in use in the low 16 bits and the
// capacity in the high 16. 0x00A00005 means 5 of 160 characters.
std::uint32_t EditorSize(T9KEventHandler* h) { return static_cast<std::uint32_t>(ooc_send0(h->editor, VE_SIZE)); }
bool EditorFull(T9KEventHandler* h) {
    const std::uint32_t s = EditorSize(h);
    return (s & 0xFFFF) >= (s >> 16);
}

// Shows the word: deletes d characters, inserts n of w. The mark starts
// before the word's first letter, so that the marked range is the word.
// The index of the first letter that did not fit, else 0.
std::uint32_t ShowWord(T9KEventHandler* h, std::uint32_t d, std::uint32_t n, const char16_t* w) {
    // While ready is 0, OnState does not accept a new state and SoftUpdate does not pass one to
    // the soft keys. A refresh in the middle of the deletes and inserts therefore does not act on
    // a half-written word.
    h->ready = 0;
    if (h->composing) MarkClear(h);
    for (std::uint32_t i = 0; i < d; ++i) DeleteOne(h);
    if (n > 0 && h->composing) MarkSet(h);
    // A refusal of the very first letter returns 1, not its index 0, since 0 tells the caller that
    // the whole word went in.
    for (std::uint32_t i = 0; i < n; ++i)
        if (InsertOne(h, w[i]) == TXL_REFUSED) return i == 0 ? 1 : i;
    h->ready = 1;
    return 0;
}
void ShowField(T9KEventHandler* h, std::uint32_t d, std::uint32_t n) {
    // When the editor refuses a letter, its place is blanked in both copies so that they match the
    // text. If the fourth letter of a four-letter word does not fit, cut is 3, place 3 becomes a
    // space and Length then gives 3.
    if (const std::uint32_t cut = ShowWord(h, d, n, h->field->word); cut && cut < kPlaces) {
        h->field->word[cut] = u' ';
        h->display[cut] = u' ';
    }
}

void StripMark(T9KEventHandler* h) {
    // Takes the no-match mark off the end of the word, in the editor as well as in both copies.
    // The delete removes the character before the cursor, so the cursor must still stand right
    // behind the mark: call this before any cursor movement. For a mark after "ab", n is 3 and
    // last is 2; for a word of full length the mark is in the extra place, so last is kPlaces.
    const std::uint32_t n = Length(h);
    if (n == 0 || h->punctuation || h->no_match_mark == 0) return;
    const std::uint32_t last = n > kPlaces ? kPlaces : n - 1;
    if (h->display[last] != h->no_match_mark || h->field->position >= h->field->keys) return;
    DeleteOne(h);
    h->display[last] = h->field->word[last] = u' ';
    // Called for its side effect: the engine's length and key count now leave out the mark that
    // was removed.
    Length(h);
}

void StopTimers(T9KEventHandler* h) {
    Notify(h, T9_NOTE_KEY_TIMER_STOP);
    Notify(h, MT_CLEAR_TIMER_STOP);
    Notify(h, T9_NOTE_HASH_TIMER_STOP);
}

// The normal state while letters are entered: word_phase 1, list_phase 2 and state 3. DigitKey
// enters it first and then overrides it with word_phase 2 and state 5 when the engine finds no
// match.
void ComposingState(T9KEventHandler* h) {
    h->list_phase = 2;
    h->word_phase = 1;
    Report(h, 3);
}

// StarKey also sets both phases to 2 when it reports state 7, and then there is no mark in the
// text. So this test alone does not prove that a mark is shown; DigitKey and StripMark compare the
// last character as well.
bool NoMatchPhase(const T9KEventHandler* h) { return h->word_phase == 2 && h->list_phase == 2; }

// The editor's word pattern of an engine language: a letter with no letter
// before it, alone or followed by up to 159 more letters, where the script's
// classifier and letter property tell letters.
const std::uint8_t* WordPattern(std::uint32_t language) {
    // The defaults serve the languages that have no case below. Just the low byte of the language
    // code decides, so codes that differ in higher bits share a pattern.
    std::uint16_t x = 0x100, p = 0x1020;
    switch (language & 0xFF) {
    case 1: x = 0x500, p = 0x20; break;
    case 2:
    case 25: x = 0x300, p = 0x8020; break;
    case 8: x = 0x600, p = 0x4020; break;
    case 13: x = 0x400, p = 0x20; break;
    default: break;
    }
    const std::uint16_t words[36] = {x,     0, 0x110, 1, 0x800, 1, 0x900, p, 0xA00, 1, 4,     1,
                                     0x800, 1, 0x900, p, 0xA00, p, 4,     1, 0x10,  0x9F, 0x900, p,
                                     0xA00, p, 4,     1, 0x900, p, 0xA00, 1, 4,     1, 0x10,  0};
    // The buffer is static because the caller passes its address on to the editor. Each call
    // rewrites it, so a pattern is valid until the next call and two patterns cannot be held at
    // once.
    static std::uint8_t bytes[sizeof words];
    // Each word is stored low byte first whatever the byte order of the processor: 0x1020 becomes
    // 0x20, 0x10.
    for (std::size_t i = 0; i < std::size(words); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return bytes;
}

// A word search from the cursor: p the cursor before, q the mark (the word's
// start) and r the cursor after it, n the characters between them. A search
// that found nothing leaves the cursor and gives q 0 and n 0.
struct WordRun {
    std::uint16_t p = 0, q = 0, r = 0, n = 0;
};
std::uint16_t CursorOf(T9KEventHandler* h) {
    std::uint16_t p = 0;
    ooc_send2(h->editor, VE_MOVE_CURSOR, VE_OP_READ_POSITION, ooc_ptr(&p));
    return p;
}
void SetCursor(T9KEventHandler* h, std::uint16_t p) { ooc_send2(h->editor, VE_MOVE_CURSOR, VE_OP_SET, p); }
// Searches with the editor's own mark and cursor, so afterwards the mark is set and the cursor may
// have moved. The caller must finish the job: either Reactivate, which takes the marked range as
// the composing word, or SetCursor back to p, with MarkClear where no word is to stay marked. Any
// position the caller needs from before the search must be read before this call.
WordRun WordSearch(T9KEventHandler* h, std::uint8_t direction) {
    WordRun w;
    w.p = CursorOf(h);
    MarkSet(h);
    ooc_send2(h->editor, VE_MARK, direction, ooc_ptr(WordPattern(h->field->language)));
    // A failed query may leave a value in q, so it is forced to 0. The callers use q == 0 as "no
    // word found".
    if (ooc_send2(h->editor, VE_MARK, VE_OP_READ_POSITION, ooc_ptr(&w.q)) >= TXL_NOTHING) w.q = 0;
    w.r = CursorOf(h);
    std::uint16_t n = 0;
    if (ooc_send(h->editor, VE_TEXT, VE_OP_RANGE_LENGTH, 0, ooc_ptr(&n)) < TXL_NOTHING) w.n = n;
    return w;
}

// The marked word, at most 32 letters, becomes the composing word again.
void Reactivate(T9KEventHandler* h) {
    h->composing = 1;
    Clear(h);
    char16_t text[kPlaces] = {};
    // room goes in as the capacity and comes back as the places left, so kPlaces - room letters
    // were copied: with 32 places and 29 left, 3. The marked range must not be longer than
    // kPlaces, which the callers check through w.n. The editor's mark is left set, since it now
    // marks the composing word.
    std::uint16_t room = kPlaces;
    ooc_send(h->editor, VE_TEXT, VE_OP_COPY_RANGE, ooc_ptr(text), ooc_ptr(&room));
    for (std::uint32_t i = 0; i < kPlaces - room; ++i) h->display[i] = text[i];
    CopyIn(h);
}

// The deferred action runs one tick later, from the handler's timer.
void StartTimer(T9KEventHandler* h, std::uint8_t action) {
    // There is one slot, so a second request before the expiry replaces the first. The timer is
    // created on first use, kept for later ones and deleted in KFinalize; OnDeferred reads pending
    // when it expires. If no timer can be created the action does not run.
    h->pending = action;
    if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
    if (h->timer) CM_Timer_Start(h->timer, 1);
}

// Letter case.
void CaseInitial(T9KEventHandler* h) {
    if (h->field->shift & T9_SHIFT_UPPER) Request(h, T9_REQ_CASE, T9_CASE_UPPER_OFF);
    Request(h, T9_REQ_CASE, T9_CASE_INITIAL_ON);
    ToOwner(h, IM_3612, 2);
}
void CaseUpper(T9KEventHandler* h) {
    Request(h, T9_REQ_CASE, T9_CASE_UPPER_ON);
    ToOwner(h, IM_3612, 1);
}
// Each flag is switched off only if it is set, so a call in lower case sends the engine nothing.
// The owner is told in either case.
void CaseLower(T9KEventHandler* h) {
    if (h->field->shift & T9_SHIFT_UPPER) Request(h, T9_REQ_CASE, T9_CASE_UPPER_OFF);
    if (h->field->shift & T9_SHIFT_INITIAL) Request(h, T9_REQ_CASE, T9_CASE_INITIAL_OFF);
    ToOwner(h, IM_3612, 0);
}
void CaseWordEnd(T9KEventHandler* h) {
    Request(h, T9_REQ_CASE, T9_CASE_WORD_END);
    CaseLower(h);
}

// Reads the editor's buffer directly. Text positions count from 1, so the character before cursor
// position p is chars[p]. At position 0, or beyond the length, the result is 0, which matches none
// of the characters the callers look for.
txl_char CharBeforeCursor(T9KEventHandler* h, std::uint16_t* position = nullptr) {
    const txl_source* s = static_cast<VEWidget*>(h->editor)->buffer;
    const std::uint16_t p = s->position;
    if (position) *position = p;
    return (p >= 1 && p <= s->length) ? s->chars[p] : 0;
}

// Chooses the case for the next letter from the text before the cursor. In "Hi. " the cursor is at
// 4 and chars[4] is the space, so chars[3], the full stop, is examined and initial case follows;
// in "Hi " it is the "i" and the case becomes lower. One space or line break is looked past, so a
// full stop and two spaces give lower case. Position 0 gives initial case. In right-to-left text
// nothing is looked past.
void AutomaticCapital(T9KEventHandler* h, bool refresh) {
    std::uint16_t p = 0;
    txl_char c = CharBeforeCursor(h, &p);
    if ((c == u' ' || c == 0x0A || c == 0xE125 || c == 0xF706) && !Owner(h)->rtl) {
        const txl_source* s = static_cast<VEWidget*>(h->editor)->buffer;
        c = p >= 2 ? s->chars[p - 1] : 0;
    }
    // 0xBF and 0xA1 are the inverted question and exclamation marks, after which a sentence begins
    // as well. refresh matters only in this branch; the other one does not redraw.
    if (c == u'.' || c == u'!' || c == u'?' || c == 0xBF || c == 0xA1 || p == 0) {
        CaseInitial(h);
        if (refresh) im_refresh(h->base.owner);
    } else {
        CaseWordEnd(h);
    }
}

// ---- Key handling ----

void EndWord(T9KEventHandler* h, OocWord v) {
    // Must run before punctuation is cleared. StripMark leaves a punctuation choice alone, and the
    // no-match mark can be an ordinary "?"; with the flag already gone, a question mark the user
    // chose could be deleted as if it were the mark.
    StripMark(h);
    h->punctuation = 0;
    h->key1_typed = 0;
    if (v == 2 && h->composing) {
        // The word shown is the word the engine confirms and may learn.
        CopyIn(h);
        // v 2 confirms the word to the engine, other values end it without that. A length of
        // kPlaces + 1 means the mark is still behind a full-length word, and such a word is not
        // offered to the engine.
        const std::uint32_t n = Length(h);
        if (n > 0 && n <= kPlaces) {
            Request(h, T9_REQ_TAKE, T9_TAKE_WORD);
            Request(h, T9_REQ_CASE, T9_CASE_WORD_END);
        }
        Clear(h);
        AutomaticCapital(h, true);
        ComposingState(h);
    }
    // Clearing the mark leaves the letters in the editor as plain text. From here on they no
    // longer count as the composing word, so display and the engine field are emptied too.
    MarkClear(h);
    h->field->position = h->field->length = h->field->keys = 0;
    Clear(h);
    h->composing = 0;
}

// On a press the engine gets the word shown plus the new key, and the editor shows the engine's
// answer or the old word with the no-match mark. display keeps the old word until the release
// copies the new one, so n, taken from display, is the number of characters to delete from the
// editor. The key timer started at the end of the press lets OnCommand turn a held key into its
// digit.
void DigitKey(T9KEventHandler* h, std::uint16_t key, OocWord type) {
    Notify(h, T9_NOTE_KEY_TIMER_STOP);
    std::uint32_t n = Length(h);
    if (type == KEY_EV_PRESS) {
        // With the mark showing, further digits are ignored until the mark or the word is removed.
        if (NoMatchPhase(h) && n > 0 && h->display[n > kPlaces ? kPlaces : n - 1] == h->no_match_mark) return;
        if (key == '1') h->key1_typed = 1;
        ComposingState(h);
        h->pressed = key;
        // A digit after a punctuation choice starts a new word. Clear and MarkClear drop the
        // composing state, while the punctuation character stays in the editor as plain text.
        if ((h->last_released == '1' || h->last_released == KEY_CLEAR) && h->punctuation) {
            Clear(h);
            MarkClear(h);
            h->punctuation = 0;
            h->composing = 0;
        }
        if (h->last_released != '1') h->punctuation = 0;
        CopyIn(h);
        n = Length(h);
        // The select may change the engine's shift state, so it is saved and put back. The key is
        // then entered under the case chosen for this letter.
        const std::uint32_t shift = h->field->shift;
        std::uint16_t s = Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT);
        h->field->shift = shift;
        // An empty word goes on to the key request even if the select found nothing, since the
        // first letter has no word to match yet.
        if ((s != T9_NO_MATCH && s != T9_NOTHING) || n == 0) {
            if (EditorFull(h)) {
                // editor_full keeps the redraw branch below from running, so the word stays as it
                // is. OnCommand reads the flag too, and then does not insert a digit for the held
                // key.
                h->editor_full = 1;
                s = 0;
            } else {
                h->editor_full = 0;
                // A word that already has kPlaces keys cannot grow, so the engine is not asked and
                // the key counts as no match. The mark then goes into the extra place behind the
                // letters.
                s = T9_NO_MATCH;
                if (h->field->keys != kPlaces) s = Request(h, T9_REQ_KEY, static_cast<std::uint16_t>(key - '0'));
            }
        }
        if (s == 1 || s == 2 || s == T9_NO_MATCH || s == T9_NOTHING) {
            // Length reads display, which still holds the word before this key. For "ca" and a key
            // without a match, n is 2, the mark goes to place 2, and ShowWord deletes 2 characters
            // and inserts 3.
            n = Length(h);
            const std::uint32_t at = n > kPlaces ? kPlaces : n;
            h->field->word[at] = h->display[at] = h->no_match_mark;
            // The word with the mark after it.
            h->composing = 1;
            if (s != T9_NO_MATCH) h->field->length = h->field->keys = n + 1;
            // The no-match state is reported only if the mark itself fitted into the editor;
            // without a visible mark there would be nothing for StripMark to remove.
            if (ShowWord(h, n, n + 1, h->field->word) == 0) {
                h->word_phase = 2;
                h->list_phase = 2;
                Report(h, 5);
            }
        } else if (!h->editor_full) {
            h->composing = 1;
            ShowField(h, n, h->field->length);
        }
        ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        Notify(h, T9_NOTE_KEY_TIMER_START);
    } else {
        // The release ends the key: the timers stop before they can make it a long press, and
        // display takes over the word that the press put in the editor. The error tone for a
        // missing match waits until here as well.
        h->last_released = key;
        StopTimers(h);
        h->second_hash = 0;
        if (h->state == 5) ooc_send0(h->base.owner, T9_IM_ERROR_TONE);
        CopyOut(h);
        ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        im_refresh(h->base.owner);
    }
}

void ZeroKey(T9KEventHandler* h, OocWord type) {
    Notify(h, T9_NOTE_KEY_TIMER_STOP);
    h->pressed = '0';
    if (type == KEY_EV_PRESS) {
        // Read before EndWord, which may reset the phases. After a no-match EndWord has removed
        // the mark, so there is room for the space even if the editor was full with it.
        const bool no_match = NoMatchPhase(h);
        EndWord(h, 2);
        if (no_match || !EditorFull(h)) {
            InsertOne(h, u' ');
            h->editor_full = 0;
        } else {
            h->editor_full = 1;
        }
        ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        Notify(h, T9_NOTE_KEY_TIMER_START);
    } else {
        StopTimers(h);
        h->second_hash = 0;
        h->last_released = '0';
        h->field->length = h->field->keys = 0;
        ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        im_refresh(h->base.owner);
    }
}

// The common end of a double '#'. The switch itself is left to the deferred action 5, so that the
// key event finishes first; OnDeferred then ends the word and sends the owner the event that turns
// prediction off.
void SwitchOff(T9KEventHandler* h) {
    Notify(h, T9_NOTE_HASH_TIMER_STOP);
    h->second_hash = 0;
    h->field->length = h->field->keys = 0;
    ComposingState(h);
    StartTimer(h, 5);
}

// A first '#' changes the letter case and starts the hash timer with second_hash set. Another
// press before T9_TIMER_HASH expires finds the flag still set and switches prediction off instead.
// The release of '#' leaves the flag alone, since the second press comes after it.
void HashKey(T9KEventHandler* h, OocWord type) {
    h->pressed = '#';
    PT9IM* m = Owner(h);
    if (type == KEY_EV_PRESS) {
        // With no match there is no case to change, so the first press just arms the double press.
        // The second removes the mark before switching off, because the mark must not stay in the
        // text.
        if (NoMatchPhase(h)) {
            if (h->second_hash) {
                Notify(h, T9_NOTE_HASH_TIMER_STOP);
                StripMark(h);
                SwitchOff(h);
            } else {
                Notify(h, T9_NOTE_KEY_TIMER_STOP);
                Notify(h, T9_NOTE_HASH_TIMER_START);
                h->second_hash = 1;
            }
            return;
        }
        h->hash_seen = 1;
        Notify(h, T9_NOTE_KEY_TIMER_STOP);
        if (h->second_hash) {
            SwitchOff(h);
            return;
        }
        // The low four bits of shift hold the case. Between words '#' alternates between lower and
        // initial. Inside a word it goes from initial to upper, from upper to lower and from lower
        // to upper, since a capital on the first letter can no longer be chosen there.
        const std::uint32_t shift = h->field->shift;
        if (!h->composing || h->punctuation || h->last_released == '1') {
            if ((shift & 0xF) == T9_SHIFT_LOWER) CaseInitial(h);
            else if (shift & T9_SHIFT_INITIAL) CaseLower(h);
            else CaseLower(h);
        } else if (!(shift & (T9_SHIFT_INITIAL | T9_SHIFT_UPPER))) {
            h->field->shift = (shift & ~0xFu) | T9_SHIFT_UPPER;
            ToOwner(h, IM_3612, 1);
        } else if ((shift & T9_SHIFT_UPPER) && !(shift & T9_SHIFT_INITIAL)) {
            CaseLower(h);
        } else {
            CaseUpper(h);
        }
        Notify(h, T9_NOTE_KEY_TIMER_START);
        Notify(h, T9_NOTE_HASH_TIMER_START);
        h->second_hash = 1;
    } else {
        // In right-to-left languages the letter case does not matter, so the release starts the
        // deferred step to the next input mode. OnDeferred sends that notice only if hash_seen
        // records that a press was handled here.
        if (m->rtl) {
            ComposingState(h);
            im_refresh(m);
            StartTimer(h, 8);
        } else {
            Notify(h, T9_NOTE_KEY_TIMER_STOP);
            Notify(h, MT_CLEAR_TIMER_STOP);
            ooc_send0(m, IM_LENGTH_REPORT);
            im_refresh(m);
        }
    }
}

// Candidates are numbered from 1 across both groups, so the last one is current when candidate
// equals this sum.
std::uint32_t Count(const T9KEventHandler* h) { return h->field->candidates_a + h->field->candidates_b; }

// Steps to the next candidate for '*'. After the '1' key or a full stop it goes through the
// punctuation characters instead. It assigns h->state directly; the release in StarKey turns that
// value into phases and reports it. Without a composing word nothing is shown.
void NextCandidate(T9KEventHandler* h) {
    const txl_char c = CharBeforeCursor(h);
    std::uint32_t i = kPlaces;
    bool just_started = false;
    std::uint16_t s = T9_OK;
    if ((h->last_released == '1' || c == u'.') && !h->editor_full) {
        // The position is noted before Clear and the new select start the punctuation list over.
        // The loop below then steps to i + 1, so the user gets the character after the one that is
        // showing.
        i = h->field->candidate ? h->field->candidate : 1;
        Clear(h);
        Length(h);
        s = Request(h, T9_REQ_SELECT, T9_SELECT_PUNCTUATION);
        h->punctuation = 1;
        just_started = true;
        if (h->saved_key == '1') {
            h->last_released = '1';
            h->saved_key = 0;
        }
    }
    if (!h->composing) return;
    if (!just_started) {
        CopyIn(h);
        Length(h);
        // Selecting the current word again may reset the engine's place in its list. The old
        // candidate is put back if the list is still long enough and position is not 0; position
        // is 0 after an edit such as BackspaceStep, where the old number would belong to another
        // word. word_data is saved around the select for the same reason.
        const std::uint32_t kept = h->field->candidate, position = h->field->position;
        char16_t data[T9_WORD_PLACES];
        const bool keep_data = h->field->word_data[0] != 0;
        if (keep_data) std::memcpy(data, h->field->word_data, sizeof data);
        s = Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT);
        if (keep_data) std::memcpy(h->field->word_data, data, sizeof data);
        if (h->field->candidate != kept && kept <= Count(h) && position != 0) h->field->candidate = kept;
        if (h->field->candidate == Count(h)) h->state = 6;
    }
    if (s != T9_OK) {
        if (s == T9_NOTHING) Report(h, h->punctuation ? 9 : 7);
        return;
    }
    // Limits the first group of punctuation candidates to 8. It is applied again after the steps
    // below, because the engine may fill in the count anew.
    auto cap = [h] {
        if (h->punctuation && h->field->candidates_a > 8) h->field->candidates_a = 8;
    };
    cap();
    const std::uint32_t n = Length(h);
    if (h->field->candidate != Count(h) && i != Count(h)) {
        if (just_started) {
            const std::uint32_t target = i + 1;
            // The guard bounds the loop if the target cannot be reached. If a step does not raise
            // the number, because the list wrapped or stood still, the number is set one higher by
            // hand and the loop ends.
            for (int guard = 0; guard < 64 && h->field->candidate != target; ++guard) {
                const std::uint32_t before = h->field->candidate;
                Request(h, T9_REQ_KEY, T9_KEY_NEXT);
                if (h->field->candidate <= before) {
                    h->field->candidate = before + 1;
                    break;
                }
            }
            cap();
        } else {
            Request(h, T9_REQ_KEY, T9_KEY_NEXT);
        }
        if (h->state == 7) h->state = 8;
        h->composing = 1;
        ShowField(h, n, h->field->length);
    } else {
        h->word_phase = 2;
        h->list_phase = 3;
        if (h->state == 6 || h->state == 7 || h->state == 8 || h->state == 9) {
            // The last candidate is showing, so the next one is the first again. With 5 candidates
            // and number 5 showing, the target would be 6, which is not below Count, so it becomes
            // 1 and the state 7. The loop gets there with "next" requests, relying on the engine
            // to wrap from the last to the first.
            std::uint32_t target = h->key1_typed ? h->field->candidate : h->field->candidate + 1;
            if (target >= Count(h) || h->key1_typed) {
                target = 1;
                h->state = 7;
            } else {
                h->state = 8;
            }
            for (int guard = 0; guard < 128 && h->field->candidate != target; ++guard)
                if (Request(h, T9_REQ_KEY, T9_KEY_NEXT) != T9_OK) break;
            h->composing = 1;
            ShowField(h, n, h->field->length);
        }
    }
}

void StarKey(T9KEventHandler* h, OocWord type) {
    // Text longer than the capacity blocks the key. Text of exactly the capacity does not, because
    // a candidate replaces the word that is already there.
    if (static_cast<std::int32_t>(EditorSize(h) & 0xFFFF) > static_cast<std::int32_t>(EditorSize(h) >> 16)) {
        Notify(h, T9_NOTE_KEY_TIMER_STOP);
        return;
    }
    h->pressed = '*';
    if (type == KEY_EV_PRESS) {
        Notify(h, T9_NOTE_KEY_TIMER_STOP);
        if (NoMatchPhase(h)) StripMark(h);
        NextCandidate(h);
        Notify(h, T9_NOTE_KEY_TIMER_START);
        return;
    }
    StopTimers(h);
    h->second_hash = 0;
    if (h->state != 5 && h->composing) {
        // Turns the state left by NextCandidate into phases. list_phase 3 means that the user is
        // stepping through candidates, and RightSoftKey then goes back one candidate instead of
        // deleting. State 6 stands for the last candidate, 9 for the last punctuation character
        // and 4 for one in between.
        h->word_phase = 2;
        if (h->state == 8) {
            h->list_phase = 3;
            Report(h, 8);
        } else if (h->state == 7) {
            h->list_phase = 2;
            Report(h, 7);
        } else {
            h->list_phase = 3;
            if (h->field->candidate == Count(h)) {
                Report(h, h->punctuation ? 9 : 6);
            } else {
                h->word_phase = 1;
                Report(h, 4);
            }
        }
    }
    CopyOut(h);
    ooc_send0(h->base.owner, IM_LENGTH_REPORT);
    im_refresh(h->base.owner);
}

// One deletion, for a press of the clear key and for each repeat while it is held. Inside a word
// of two or more letters the engine drops the last key and may choose other letters for the
// shorter word; otherwise one character is deleted from the editor and the composing word ends.
void BackspaceStep(T9KEventHandler* h) {
    if (!h->composing) Clear(h);
    CopyIn(h);
    // last_released is cleared below, so the '1' is remembered here. The next '*' can then put it
    // back and go on in the punctuation list.
    if (h->last_released == '1') h->saved_key = '1';
    h->last_released = 0;
    h->field->position = 0;
    h->punctuation = 0;
    h->key1_typed = 0;
    const std::uint32_t n = Length(h);
    if (n > 1 && h->composing) {
        Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT);
        Request(h, T9_REQ_KEY, T9_KEY_BACK);
        h->composing = 1;
        // The editor still shows the word with one letter more than the engine now has. For "cats"
        // the new length is 3, so 4 characters are deleted and 3 inserted.
        ShowField(h, h->field->length + 1, h->field->length);
        // display is brought up to date at once, not at the release, because further repeats may
        // come before the release and each measures the word from display.
        CopyOut(h);
        ComposingState(h);
    } else {
        // The editor is empty now: the phases start over, the next letter gets a capital, and
        // sub[3], the number of extra deletions per repeat, goes to 0, which also ends the loop in
        // Command.
        if (DeleteOne(h) == TXL_EMPTIED) {
            h->list_phase = 1;
            h->word_phase = 1;
            h->state = 1;
            CaseInitial(h);
            Owner(h)->base.sub[3] = 0;
        }
        h->composing = 0;
        MarkClear(h);
        Clear(h);
    }
    if (Shown(h) == 0 && h->state != 1) CaseLower(h);
}

// A press does one of three things: it removes the last character after a no-match, goes back one
// candidate while list_phase is 3, or deletes a letter. The first and the third start the hold
// timer, which leads to repeats through OnCommand; stepping back through candidates does not
// repeat.
void RightSoftKey(T9KEventHandler* h, OocWord type) {
    StopTimers(h);
    h->pressed = KEY_CLEAR;
    if (type == KEY_EV_PRESS) {
        if (NoMatchPhase(h)) {
            std::uint32_t n;
            // The mark stands behind a word of full length, so just the extra place is blanked and
            // the kPlaces letters stay. In the other case the mark is the last counted place and n
            // drops by one.
            if (h->display[kPlaces] == h->no_match_mark) {
                h->display[kPlaces] = u' ';
                CopyIn(h);
                h->field->length = h->field->keys = kPlaces;
                n = kPlaces;
            } else {
                CopyIn(h);
                h->field->position = 0;
                n = Length(h);
                if (n > 0) {
                    h->display[n - 1] = h->field->word[n - 1] = u' ';
                    --n;
                    h->field->length = h->field->keys = n;
                }
            }
            if (n > 0) {
                h->composing = 1;
                // Deletes the word together with the character behind it and inserts the word
                // again. This also sets the editor's mark at the start of the word, so it can be
                // composed further.
                ShowWord(h, n + 1, n, h->display);
            } else {
                DeleteOne(h);
                MarkClear(h);
                h->composing = 0;
            }
            ComposingState(h);
            ooc_send0(h->base.owner, IM_LENGTH_REPORT);
            Notify(h, MT_CLEAR_TIMER_START);
        } else if (h->list_phase == 3 && Shown(h) > 0) {
            CopyIn(h);
            h->field->position = 0;
            const std::uint32_t n = Length(h);
            if (Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT) == T9_OK && h->field->candidate != 1) {
                const std::uint32_t before = h->field->candidate;
                Request(h, T9_REQ_KEY, T9_KEY_PREVIOUS);
                ToOwner(h, T9_IM_STATE, 4);
                h->list_phase = 3;
                h->word_phase = 1;
                h->state = 4;
                // From candidate 2 the step back leads to the first one. The handler then returns
                // to the composing state, so that the next press of the clear key deletes a
                // letter.
                if (before <= 2) ComposingState(h);
            }
            h->composing = 1;
            ShowField(h, n, h->field->length);
            ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        } else {
            BackspaceStep(h);
            if (!(h->field->shift & T9_SHIFT_INITIAL)) AutomaticCapital(h, true);
            Notify(h, MT_CLEAR_TIMER_START);
            ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        }
    } else if (type == KEY_EV_RELEASE) {
        // The release ends a repeat that OnCommand may have started. sub[3] must go back to 0, or
        // the next hold would begin at the speed this one reached.
        Notify(h, MT_REPEAT_STOP);
        Notify(h, MT_ACCEL_STOP);
        Owner(h)->base.sub[3] = 0;
        h->second_hash = 0;
        CopyOut(h);
        ooc_send0(h->base.owner, IM_LENGTH_REPORT);
        im_refresh(h->base.owner);
    }
}

// Acts when the left soft key is on offer, after a no-match or at the end of a candidate list. It
// removes the word from the editor and opens the spelling dialog, or the special characters if
// punctuation was being chosen. Both go through the deferred timer, and the EndWord there finds no
// word left to confirm.
void LeftSoftKey(T9KEventHandler* h, OocWord type) {
    if (type != KEY_EV_PRESS || h->word_phase != 2 || (h->list_phase != 2 && h->list_phase != 3)) return;
    Notify(h, T9_NOTE_KEY_TIMER_STOP);
    ComposingState(h);
    CopyIn(h);
    h->field->position = 0;
    const std::uint32_t n = Length(h);
    if (h->composing) MarkClear(h);
    // n was measured from display before Clear blanks it. With the order changed, the letters
    // would stay in the editor.
    for (std::uint32_t i = 0; i < n; ++i) DeleteOne(h);
    Clear(h);
    h->composing = 0;
    h->word_phase = 1;
    h->list_phase = 2;
    ooc_send0(h->base.owner, IM_LENGTH_REPORT);
    Report(h, 2);
    const std::uint8_t action = h->punctuation ? 2 : 1;
    ComposingState(h);
    im_refresh(h->base.owner);
    StartTimer(h, action);
}

// Without a view, as before the first draw, the answer is 0. The cursor rules compare with 1, 2
// and 4, so 0 leads them to their plain branches.
std::uint32_t ViewQuery(T9KEventHandler* h, std::uint16_t id, std::uint32_t value = 0) {
    txl_view* v = Owner(h)->view;
    return v ? txl_view_control(v, id, value, nullptr) : 0;
}

// Right-to-left text, no word composed: a word the cursor comes to is taken
// up again (the drawing then re-places the cursor on the word's logical
// side); otherwise the cursor steps once, through the text the way the key
// goes (our navigation steps through the text, not across the screen).
void RtlCursorRule(T9KEventHandler* h, bool back) {
    // Both answers are fetched before WordSearch, which moves the cursor they refer to. back means
    // backwards through the text; Key has already turned left and right around where the text at
    // the cursor runs right to left.
    const std::uint32_t z = ViewQuery(h, 29), d = ViewQuery(h, 38);
    auto reactivate = [h] {
        Reactivate(h);
        h->rtl_correction = 1;
    };
    if (back && d == 4) {
        const WordRun w = WordSearch(h, VE_OP_MATCH_BACK);
        if (z != 2) {
            if (w.r >= w.p && w.q != 0 && w.p != 0 && w.n <= kPlaces) {
                reactivate();
                return;
            }
            if (w.n > kPlaces) {
                // A run longer than kPlaces cannot be composed, so the cursor jumps to just before
                // it: a word that starts at 5 puts it at 4. With no start found it goes to 0.
                SetCursor(h, static_cast<std::uint16_t>(w.q ? w.q - 1 : 0));
                MarkClear(h);
                return;
            }
        }
        SetCursor(h, w.p);
        Move(h, VE_OP_BACK, 1);
    } else if (back) {
        const WordRun w = WordSearch(h, VE_OP_MATCH_BACK);
        if (z == 2 || w.n > kPlaces || w.p >= w.r || (w.q != w.p && w.q >= w.p)) {
            SetCursor(h, w.p);
            Move(h, VE_OP_BACK, 1);
        } else {
            reactivate();
        }
    } else if (d == 4) {
        // Asked before the search below moves the cursor. The word is taken up only if this
        // position agrees with the start that the search found.
        const std::uint32_t to = ViewQuery(h, 21, 53);
        const WordRun w = WordSearch(h, VE_OP_MATCH_FORWARD);
        if (z != 2) {
            if (w.n <= kPlaces && w.p < w.r &&
                ((w.q < w.r && to == w.q) || (w.r == to && to == w.q && w.q == w.p + 1))) {
                reactivate();
                return;
            }
            if (w.n > kPlaces) {
                SetCursor(h, w.r);
                MarkClear(h);
                return;
            }
        } else if (to == w.q && w.q < w.r && w.q != 0) {
            reactivate();
            return;
        }
        SetCursor(h, w.p);
        Move(h, VE_OP_FORWARD, 1);
    } else {
        const std::uint32_t to = ViewQuery(h, 21, 54);
        if (z == 2) {
            const WordRun w = WordSearch(h, VE_OP_MATCH_FORWARD);
            if (w.n <= kPlaces && w.r == to && (w.q == w.p + 1 || w.q < w.r)) {
                reactivate();
                return;
            }
            SetCursor(h, w.p);
        } else {
            const WordRun w = WordSearch(h, VE_OP_MATCH_BACK);
            if ((w.p == w.r + 1 || (w.r >= w.p && w.q != 0)) && w.n <= kPlaces && w.q != w.p) {
                reactivate();
                return;
            }
            // No word was found and the cursor did not move, but the view's position lies further
            // on in the text, so the cursor goes there directly instead of by one step.
            if (w.r == w.p && w.q == 0 && w.r < to) {
                SetCursor(h, static_cast<std::uint16_t>(to));
                MarkClear(h);
                return;
            }
            SetCursor(h, w.p);
        }
        Move(h, VE_OP_FORWARD, 1);
    }
}

// Left-to-right text, no word composed: back to just after a word takes it
// up again, a longer run is jumped over; forward takes up the word the
// cursor is in or comes to.
void CursorBack(T9KEventHandler* h) {
    // Looks for a word that ends at the cursor or contains it. If one of at most kPlaces letters
    // is found, the key takes it up and the cursor does not step. The remaining branches put the
    // cursor back to p first, because the search has moved it.
    const WordRun w = WordSearch(h, VE_OP_MATCH_BACK);
    if (w.r >= w.p && w.q != 0 && w.p != 0 && w.n <= kPlaces) {
        Reactivate(h);
        return;
    }
    if (w.n <= kPlaces || w.r != w.p) {
        if (w.n > kPlaces && w.p == 0) {
            ooc_send2(h->editor, VE_MOVE_CURSOR, VE_OP_END, 0);
            MarkClear(h);
            return;
        }
        if (w.n > kPlaces && w.p < w.r) {
            SetCursor(h, w.p);
            // The cursor is inside a long run that starts at q. Counting both ends, p 40 and q 5
            // give 36 steps, which puts the cursor before the first letter of the run.
            Move(h, VE_OP_BACK, static_cast<std::uint32_t>(w.p - w.q + 1));
            MarkClear(h);
            return;
        }
        SetCursor(h, w.p);
        MarkClear(h);
        Move(h, VE_OP_BACK, 1);
    } else {
        SetCursor(h, w.p);
        // The long run ends at the cursor, so its whole length n is jumped over at once.
        Move(h, VE_OP_BACK, w.n);
        MarkClear(h);
    }
    AutomaticCapital(h, true);
}

// Two searches are needed. The first, backwards, finds out whether the cursor is already inside a
// word, q < p < r; the second, forwards, looks for a word that begins at the cursor.
void CursorForward(T9KEventHandler* h) {
    WordRun w = WordSearch(h, VE_OP_MATCH_BACK);
    if (w.q < w.p && w.p < w.r) {
        if (w.n > kPlaces) {
            SetCursor(h, w.p);
            // From inside a run that is too long, the cursor moves on to the end of the run: p 5
            // and r 40 give 35 steps.
            Move(h, VE_OP_FORWARD, static_cast<std::uint32_t>(w.r - w.p));
            MarkClear(h);
        } else {
            Reactivate(h);
        }
        return;
    }
    // The first search moved the cursor, and the second must start from the place where the user
    // left it.
    SetCursor(h, w.p);
    w = WordSearch(h, VE_OP_MATCH_FORWARD);
    // q equal to p + 1 is a word whose first letter comes right after the cursor. If the next word
    // lies further away, the cursor steps by one character and the case follows the new place.
    if (((w.q == w.p && w.q < w.r) || w.q == w.p + 1) && w.n <= kPlaces) {
        Reactivate(h);
    } else if (w.n > kPlaces && w.q == w.p + 1) {
        SetCursor(h, w.p);
        Move(h, VE_OP_FORWARD, w.n);
        MarkClear(h);
    } else {
        SetCursor(h, w.p);
        MarkClear(h);
        Move(h, VE_OP_FORWARD, 1);
        AutomaticCapital(h, true);
    }
}

// Left and right have three situations. After a no-match the word is confirmed without its mark; a
// composing word is left without being confirmed; with no word the rules above move the cursor or
// take up a word. Each reports state 10, for which the soft-key handler takes the spelling key
// away.
void CursorKey(T9KEventHandler* h, std::uint16_t key, bool back, OocWord type) {
    StopTimers(h);
    h->second_hash = 0;
    h->pressed = key;
    PT9IM* m = Owner(h);
    if (type == KEY_EV_PRESS) {
        if (NoMatchPhase(h)) {
            // The word ends as it stands, the mark taken away.
            if (back) {
                h->punctuation = 0;
                // Read before EndWord, which sets the field's position to 0. The cursor then moves
                // back from the end of the word by that many characters.
                const std::uint32_t k = h->field->position;
                EndWord(h, 2);
                Move(h, VE_OP_BACK, k);
            } else {
                EndWord(h, 2);
            }
            Report(h, 10);
            im_refresh(m);
            ooc_send0(m, IM_LENGTH_REPORT);
            return;
        }
        h->word_phase = 1;
        h->list_phase = 2;
        Report(h, 10);
        im_refresh(m);
        if ((h->field->shift & 0xF) != T9_SHIFT_LOWER && !im_editor_empty(&m->base)) {
            CaseLower(h);
            im_refresh(m);
        }
        if (h->composing) {
            // The word is left as it is, back at its start.
            const std::uint32_t n = Length(h);
            // While a word is composed the cursor stands at its end. Back therefore moves over all
            // n letters to its start, and forward in left-to-right text needs no movement: it just
            // ends the composing.
            if (back && !m->rtl) {
                Move(h, VE_OP_BACK, n);
            } else if (back) {
                if (ViewQuery(h, 38) == 4 && ViewQuery(h, 29) == 1) Move(h, VE_OP_BACK, n);
            } else if (m->rtl) {
                const std::uint32_t z = ViewQuery(h, 29);
                if (ViewQuery(h, 38) == 1 && (z == 1 || z == 2)) Move(h, VE_OP_FORWARD, n);
            }
            // Runs after the movement, because the case depends on the character now before the
            // cursor. EndWord with 1 does not offer the word to the engine.
            AutomaticCapital(h, true);
            EndWord(h, 1);
        } else if (m->rtl) {
            RtlCursorRule(h, back);
        } else if (back) {
            CursorBack(h);
        } else {
            CursorForward(h);
        }
    } else if (type == KEY_EV_RELEASE) {
        h->last_released = key;
        h->field->length = h->field->keys = 0;
    }
}

// ---- Events of the key handler ----

const IM_KEY_RECORD* KeyRecord(OocWord a) { return ooc_as<const IM_KEY_RECORD>(a); }

// The digit, 0, # and * handlers act on a press and on a release; the
// long press and the repeats of a held key are not a second release.
bool PressOrRelease(OocWord type) { return type == KEY_EV_PRESS || type == KEY_EV_RELEASE; }

OocWord OnDigit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* r = KeyRecord(a1);
    if (r && PressOrRelease(a3)) DigitKey(K(o), r->code, a3);
    return 0;
}
OocWord OnZero(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    if (PressOrRelease(a3)) ZeroKey(K(o), a3);
    return 0;
}
OocWord OnHash(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    if (PressOrRelease(a3)) HashKey(K(o), a3);
    return 0;
}
OocWord OnStar(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    if (PressOrRelease(a3)) StarKey(K(o), a3);
    return 0;
}
OocWord OnBack(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* r = KeyRecord(a1);
    CursorKey(K(o), r ? r->code : KEY_LEFT, true, a3);
    return 0;
}
OocWord OnForward(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* r = KeyRecord(a1);
    CursorKey(K(o), r ? r->code : KEY_RIGHT, false, a3);
    return 0;
}
// Key sends 1 for up and 2 for down in a2. A word in progress ends, and unlike left and right
// these keys do not take up a word at the new place.
OocWord OnUpDown(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    T9KEventHandler* h = K(o);
    PT9IM* m = Owner(h);
    const auto* r = KeyRecord(a1);
    const std::uint16_t key = r ? r->code : (a2 == 1 ? KEY_UP : KEY_DOWN);
    const OocWord line = a2 == 1 ? IM_NAV_MODE_2 : IM_NAV_MODE_1;
    StopTimers(h);
    h->second_hash = 0;
    if (a3 == KEY_EV_PRESS) {
        h->pressed = key;
        if (NoMatchPhase(h)) {
            // Here the word ends before the cursor moves, since StripMark deletes the character
            // before the cursor and that must still be the mark. In the normal path below the
            // movement comes first, so that AutomaticCapital judges the new place.
            EndWord(h, 2);
            ooc_send2(m, IM_NAVIGATE, line, 0);
            Report(h, 10);
            im_refresh(m);
            ooc_send0(m, IM_LENGTH_REPORT);
            return 0;
        }
        h->word_phase = 1;
        h->list_phase = 2;
        Report(h, 10);
        im_refresh(m);
        ooc_send2(m, IM_NAVIGATE, line, 0);
        if ((h->field->shift & 0xF) != T9_SHIFT_LOWER && !im_editor_empty(&m->base)) {
            CaseLower(h);
            im_refresh(m);
        }
        AutomaticCapital(h, true);
        EndWord(h, 1);
    } else if (a3 == KEY_EV_RELEASE) {
        h->last_released = key;
        h->field->length = h->field->keys = 0;
    }
    return 0;
}
OocWord OnLeftSoft(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    LeftSoftKey(K(o), a3);
    return 0;
}
OocWord OnRightSoft(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    RightSoftKey(K(o), a3);
    return 0;
}

// The owner sends its state here on a refresh, or 1 when the editor is empty. For 1 a
// left-to-right word is cleared and ComposingState reports 3 back to the owner. The case is sent
// to the owner again as well, and CaseMode marks the indicator stale only if the value differs.
OocWord OnState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    const auto v = static_cast<std::int32_t>(a1);
    if (h->ready) {
        h->state = v;
        if (v == 3) h->list_phase = 2;
    }
    if (v == 1) {
        if (!Owner(h)->rtl) Clear(h);
        ComposingState(h);
    }
    switch (h->field->shift & 0xF) {
    case T9_SHIFT_LOWER: ToOwner(h, IM_3612, 0); break;
    case T9_SHIFT_INITIAL: ToOwner(h, IM_3612, 2); break;
    case T9_SHIFT_UPPER: ToOwner(h, IM_3612, 1); break;
    default: break;
    }
    return 0;
}

// Handles the timers that the owner passes on. A key timer means that the last key is being held,
// so what its press did is replaced by its long-press meaning: a digit for '0' to '9', a mode
// request for '#', the special characters for '*' and repeated deletion for the clear key.
OocWord OnCommand(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    PT9IM* m = Owner(h);
    if (a1 == MT_TIMER_KEY || a1 == MT_TIMER_CLEAR) {
        const std::uint16_t k = h->pressed;
        if (k >= '1' && k <= '9') {
            // Stops a following '*' from treating the digit 1 just inserted as the start of a
            // punctuation choice.
            if (k == '1') h->last_released = 0;
            // The press left the word in the field; the display copy
            // follows it at the release only.
            CopyOut(h);
            const std::uint32_t n = Length(h);
            if (!(EditorFull(h) && h->editor_full) && n > 0 && n <= kPlaces) {
                // The last letter gives way to the digit. If holding 8 made the word "cat", n is
                // 3: three characters are deleted, "ca" is inserted, and then "8" goes in its
                // place. This is skipped if the press found the editor full, since it added no
                // letter.
                ShowWord(h, n, n - 1, h->display);
                const char16_t digit = h->digits[k - '0'];
                h->display[n - 1] = h->field->word[n - 1] = digit;
                InsertOne(h, digit);
            }
            EndWord(h, 2);
        } else if (k == '0') {
            h->composing = 0;
            MarkClear(h);
            if (!(EditorFull(h) && h->editor_full)) {
                // The press of '0' inserted a space; it is deleted and the language's zero digit
                // takes its place.
                DeleteOne(h);
                EndWord(h, 1);
                InsertOne(h, h->digits[0]);
            }
        } else if (k == '#') {
            ComposingState(h);
            StartTimer(h, m->field.language == 1 ? 6 : m->field.language == 13 ? 7 : 3);
        } else if (k == '*') {
            if (h->state != 6 && h->composing) {
                const std::uint32_t n = Length(h);
                CopyIn(h);
                // The press of '*' had already moved on by one candidate. Holding the key asks for
                // the special characters instead, so the step is undone before the word is left.
                if (Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT) == T9_OK) Request(h, T9_REQ_KEY, T9_KEY_PREVIOUS);
                h->word_phase = 1;
                h->list_phase = 2;
                ShowField(h, n, h->field->length);
            }
            MarkClear(h);
            h->composing = 0;
            ComposingState(h);
            StartTimer(h, 2);
        } else if (k == KEY_CLEAR && h->list_phase == 2) {
            Notify(h, MT_REPEAT_START);
            Notify(h, MT_ACCEL_START);
            // Clearing the key means that a further expiry of the hold timer does not start the
            // repeat a second time.
            h->pressed = 0;
        }
    } else if (a1 == T9_TIMER_HASH) {
        h->second_hash = 0;
    } else if (a1 == MT_TIMER_REPEAT) {
        BackspaceStep(h);
    }
    ooc_send0(m, IM_LENGTH_REPORT);
    im_refresh(m);
    return 0;
}

// Runs when the handler's timer expires. The word in progress is confirmed first, because the
// actions may open another screen or change the input mode.
OocWord OnDeferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    void* m = h->base.owner;
    EndWord(h, 2);
    switch (h->pending) {
    case 1: ooc_send1(m, T9_IM_SPELL, 1); break;
    case 2: ooc_send0(m, IM_SPECIAL); break;
    case 3: Notify(h, MT_OPTION_REQUEST, 2); break;
    case 5:
        MarkClear(h);
        h->composing = 0;
        im_refresh(m);
        // In spite of its name this event reaches the owner's PredictiveOff. The argument 1 keeps
        // it from showing the label there. A handler whose engine did not start takes this way as
        // well.
        ooc_send1(m, MT_PREDICTIVE_ON, 1);
        break;
    case 6:
        Notify(h, IM_NOTE_189);
        Notify(h, MT_OPTION_REQUEST, 21);
        break;
    case 7:
        Notify(h, IM_NOTE_189);
        Notify(h, MT_OPTION_REQUEST, 22);
        break;
    case 8:
        if (h->hash_seen) Notify(h, MT_NEXT_MODE);
        break;
    default: break;
    }
    return 0;
}

OocWord OnReset(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    // A chosen punctuation character stays in the text as it is. Clear must come before the flag
    // is dropped: with the word blanked, StripMark below finds nothing and cannot take a chosen
    // "?" for the mark.
    if (h->punctuation) {
        Clear(h);
        h->composing = 0;
        MarkClear(h);
    }
    h->punctuation = 0;
    h->key1_typed = 0;
    StripMark(h);
    // The owner's methods send these numbers: 1 after the text was cleared, 2 before an exchange,
    // 3 after a new text was set and 4 when the options are computed. The last keeps the composing
    // word, since the options depend on it.
    switch (a1) {
    case 1:
        h->list_phase = 1;
        h->composing = 0;
        CaseInitial(h);
        Report(h, 1);
        break;
    case 2:
        if (h->composing) {
            Clear(h);
            h->composing = 0;
            MarkClear(h);
        }
        break;
    case 3:
        CaseWordEnd(h);
        Clear(h);
        break;
    case 4:
        Report(h, 3);
        im_refresh(h->base.owner);
        break;
    default: break;
    }
    return 0;
}

OocWord OnEndWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EndWord(K(o), a1);
    return 0;
}

OocWord OnComposing(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (auto* out = ooc_as<std::uint8_t>(a1)) *out = K(o)->composing ? 1 : 0;
    return 0;
}

// Prepares the spelling dialog: it gets the composing word as its starting text, and that word is
// removed from the editor. OnSpelt therefore inserts the result without deleting anything.
OocWord OnSpellParams(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    auto* q = ooc_as<QueryParams>(a1);
    if (!q) return 0;
    const std::uint32_t n = Shown(h);
    const std::uint32_t size = EditorSize(h);
    const std::int32_t room = static_cast<std::int32_t>(size >> 16) - static_cast<std::int32_t>(size & 0xFFFF);
    // The n letters of the shown word will be replaced, so they count as free room. With capacity
    // 160, 158 characters in use and a word of 5, room is 2 and the limit 7. Room 30 and a word of
    // 5 would give 35, which the next line cuts to 32; text beyond the capacity gives 0.
    q->max_length = static_cast<std::uint16_t>(room >= 32 ? 32 : room < 0 ? 0 : room + static_cast<std::int32_t>(n));
    if (q->max_length > 32) q->max_length = 32;
    if (h->composing && q->buffer) {
        std::uint32_t i = 0;
        for (; i < n && i < q->max_length && h->display[i] != u' '; ++i) q->buffer[i] = h->display[i];
        // The end mark can land at index max_length, so the buffer needs one place more than the
        // limit. Spell allocates T9_WORD_PLACES for it.
        q->buffer[i] = 0;
        MarkClear(h);
        for (std::uint32_t k = 0; k < n; ++k) DeleteOne(h);
    }
    AutomaticCapital(h, true);
    CaseLower(h);
    im_refresh(h->base.owner);
    return 0;
}

// a1 is the spelled word, or null if the dialog ended without one; then just the composing state
// is tidied up. The text is read during the call and not kept, since SpellEnded frees the buffer
// right afterwards.
OocWord OnSpelt(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    if (const auto* t = ooc_as<const char16_t>(a1)) {
        for (std::uint32_t i = 0; i < kPlaces; ++i) h->field->word[i] = u' ';
        for (std::uint32_t i = 0; i < kPlaces && t[i]; ++i) h->field->word[i] = t[i];
        CopyOut(h);
        // Length also sets the engine's length and key count, which must be right before
        // T9_REQ_TAKE confirms the word.
        const std::uint32_t n = Length(h);
        ShowWord(h, 0, n, h->display);
        Request(h, T9_REQ_TAKE, T9_TAKE_WORD);
        Request(h, T9_REQ_CASE, T9_CASE_WORD_END);
    }
    AutomaticCapital(h, true);
    h->composing = 0;
    MarkClear(h);
    h->field->keys = h->field->length = 0;
    Clear(h);
    ooc_send0(h->base.owner, IM_LENGTH_REPORT);
    im_refresh(h->base.owner);
    return 0;
}

constexpr std::uint32_t kMatchItems = 20;

// The match list's items: the candidates of the word shown, from the
// first, at most 20.
void FillMatchList(T9KEventHandler* h, OptListDelegStart* r) {
    // Filling the list steps the engine through its candidates. The number is saved so that
    // OnMatchList can restore it if the user backs out.
    h->saved_candidate = h->field->candidate;
    CopyIn(h);
    Length(h);
    Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT);
    const std::uint32_t n = Count(h);
    r->count = static_cast<std::uint8_t>(n < 255 ? n : 255);
    r->selected = static_cast<std::uint8_t>(h->field->candidate < n ? h->field->candidate : 0);
    if (n == 0) return;
    const std::uint32_t items = n < kMatchItems ? n : kMatchItems;
    if (h->match_texts) os_block_dealloc(h->match_texts);
    // One zeroed block holds the texts, T9_WORD_PLACES characters per item, so each is terminated.
    // The record's items point into it, so it must live as long as the list is open; OnMatchList
    // frees it when the list ends and KFinalize if the handler goes first.
    h->match_texts = static_cast<char16_t*>(os_block_alloc(items * T9_WORD_PLACES * sizeof(char16_t)));
    std::memset(h->match_texts, 0, items * T9_WORD_PLACES * sizeof(char16_t));
    // Goes forward until the list wraps to the first candidate, so that item 0 is candidate 1.
    // ApplyItem relies on this when it adds 1 to the item index.
    for (int guard = 0; guard < 256 && h->field->candidate != 1; ++guard)
        if (Request(h, T9_REQ_KEY, T9_KEY_NEXT) != T9_OK) break;
    std::uint32_t made = 0;
    auto add = [&](bool word) {
        char16_t* item = h->match_texts + made * T9_WORD_PLACES;
        for (std::uint32_t i = 0; word && i < h->field->length && i < kPlaces; ++i) item[i] = h->field->word[i];
        r->items[made++] = reinterpret_cast<const ucs2_char*>(item);
    };
    add(true);
    while (made < items && h->field->candidate != n) {
        const std::uint16_t s = Request(h, T9_REQ_KEY, T9_KEY_NEXT);
        if (h->field->candidate == 1) break;
        // A step that fails still adds an item, with empty text, so that the later items keep
        // their numbers.
        add(s == T9_OK);
    }
    r->count = static_cast<std::uint8_t>(made);
}

// a1 chooses the step: 1 fills the list, 2 shows candidate a2 in place of the word, 3 ends the
// list and the composing word, 4 ends the list and goes back to the saved candidate with the word
// still composed.
OocWord OnMatchList(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    T9KEventHandler* h = K(o);
    switch (a1) {
    case 1:
        if (auto* r = ooc_as<OptListDelegStart>(a2)) FillMatchList(h, r);
        break;
    case 2: {
        CopyIn(h);
        // Measured before CopyOut changes display, because this is the number of characters
        // standing in the editor.
        const std::uint32_t n = Length(h);
        Request(h, T9_REQ_SELECT, T9_SELECT_CURRENT);
        for (int guard = 0; guard < 128 && h->field->candidate != a2; ++guard)
            if (Request(h, T9_REQ_KEY, T9_KEY_NEXT) != T9_OK) break;
        CopyOut(h);
        ShowField(h, n, h->field->length);
        break;
    }
    case 3:
        if (h->match_texts) os_block_dealloc(h->match_texts);
        h->match_texts = nullptr;
        Clear(h);
        h->composing = 0;
        MarkClear(h);
        break;
    case 4:
        h->field->candidate = h->saved_candidate;
        CopyIn(h);
        if (h->match_texts) os_block_dealloc(h->match_texts);
        h->match_texts = nullptr;
        break;
    default: break;
    }
    return 0;
}

// a2 points to two pointers, the owner and the editor. They are copied here, as Activate keeps
// them in a local array. a3 is the owner's engine field: the handler uses it but does not free it.
// The host's database language must already be set.
OocWord KConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    T9KEventHandler* h = K(o);
    void* const* pair = ooc_as<void* const>(a2);
    h->base.owner = pair ? pair[0] : nullptr;
    h->editor = pair ? pair[1] : nullptr;
    h->field = ooc_as<T9EngineField>(a3);
    h->pressed = h->last_released = h->saved_key = 0;
    h->punctuation = h->editor_full = h->second_hash = h->key1_typed = h->hash_seen = 0;
    h->rtl_correction = h->no_delete_through_owner = 0;
    h->ready = 1;
    h->match_texts = nullptr;
    h->saved_candidate = 0;
    g_db_lookup = true;
    h->timer = 0;
    std::memset(h->display, 0, sizeof h->display);
    h->word_phase = 1;
    h->list_phase = 1;
    h->pending = 0;
    h->composing = 0;
    h->state = 0;
    // The engine language: the second code of the writing language's row.
    h->field->language = 0;
    for (int i = 0; i <= WRITING_LANG_ROWS; ++i)
        if (writing_lang_table[i].code == g_db_language) {
            h->field->language = writing_lang_table[i].second;
            break;
        }
    // If the engine does not start, the deferred action 5 turns prediction off a tick later. The
    // constructor returns the object without setting up digits or mark, and Length allows for a
    // mark of 0.
    const std::uint16_t s = Request(h, T9_REQ_INIT, 0);
    if (s == T9_FAILED || s == T9_NOT_STARTED) {
        StartTimer(h, 5);
        return ooc_ptr(o);
    }
    // No refresh is asked for, since the owner stores its pointer to this handler only after the
    // constructor returns.
    AutomaticCapital(h, false);
    Report(h, 0);
    h->composing = 0;
    Clear(h);
    static const char16_t kDigits[] = u"0123456789#*";
    static const char16_t kArabicDigits[] = u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669#*";
    // OnCommand indexes this string with the key minus '0', so the digits must stand first and in
    // order. Engine language 1 gets Arabic-Indic digits.
    h->digits = h->field->language == 1 ? kArabicDigits : kDigits;
    const ucs2_char* mark = text_get(TEXT_ID(2872), text_current_language);
    // The mark is the first character of a text in the current language. A missing or empty text
    // gives "?".
    h->no_match_mark = mark && mark[0] ? static_cast<char16_t>(mark[0]) : u'?';
    return ooc_ptr(o);
}

// The timer goes first, so that it cannot expire into a handler that no longer exists. The engine
// field and its buffers belong to the owner and are left alone.
OocWord KFinalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T9KEventHandler* h = K(o);
    im_handler_timer_delete(&h->timer);
    if (h->match_texts) os_block_dealloc(h->match_texts);
    h->match_texts = nullptr;
    return 0;
}

const OocEvent kKeyEvents[] = {
    {OOC_CONSTRUCT, KConstruct}, {OOC_FINALIZE, KFinalize},   {T9K_DIGIT, OnDigit},
    {T9K_ZERO, OnZero},          {T9K_HASH, OnHash},          {T9K_STAR, OnStar},
    {T9K_BACK, OnBack},          {T9K_FORWARD, OnForward},    {T9K_UP_DOWN, OnUpDown},
    {T9K_LEFT_SOFT, OnLeftSoft}, {T9K_RIGHT_SOFT, OnRightSoft}, {EH_STATE, OnState},
    {EH_COMMAND, OnCommand},     {CM_TIMER_EXPIRY, OnDeferred}, {T9K_RESET, OnReset},
    {T9K_END_WORD, OnEndWord},   {T9K_MATCH_LIST, OnMatchList}, {T9K_COMPOSING, OnComposing},
    {T9K_SPELL_PARAMS, OnSpellParams}, {T9K_SPELT, OnSpelt},  {0, nullptr},
};

// ---- The soft-key handler ----

constexpr std::uint16_t kClearId = 4, kPreviousId = T9_SOFT_PREVIOUS_ID, kSpellId = T9_SOFT_SPELL_ID;

void* SoftPanel(T9SOKEventHandler* s) { return static_cast<AbstrIM*>(s->base.owner)->base.core.parent; }

// The soft keys are added and removed only here, so the handler knows which
// are in the panel.
bool Present(T9SOKEventHandler* s, std::uint16_t id) {
    // present holds a bit per button: 1 for clear, 2 for previous, 4 for spell. Remove and Add use
    // the same values, so a new button needs its bit in the three places.
    const std::uint8_t bit = id == kClearId ? 1 : id == kPreviousId ? 2 : 4;
    return (s->present & bit) != 0;
}

void Remove(T9SOKEventHandler* s, std::uint16_t id) {
    if (void* panel = SoftPanel(s)) ooc_send1(panel, PANEL_REMOVE_CHILD, id);
    s->present &= static_cast<std::uint8_t>(~(id == kClearId ? 1 : id == kPreviousId ? 2 : 4));
}

void Add(T9SOKEventHandler* s, std::uint16_t id, std::uint16_t label) {
    const bool left = id == kSpellId;
    const PANEL_CHILD_ENTRY entry =
        softbutton_entry(id, left ? 21 : 25, TEXT_ID(label), left ? KEY_LEFT_SOFT : KEY_CLEAR);
    if (void* panel = SoftPanel(s)) ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), 0);
    s->present |= static_cast<std::uint8_t>(id == kClearId ? 1 : id == kPreviousId ? 2 : 4);
}

// Brings the buttons to the set that SState asks for. Clear and previous share the right key, so
// one is removed before the other is added. Notices go in pairs to the owner's side: 151 and 152
// for clear shown and gone, 213 and 214 for previous, 153 and 154 for spell. Actions 0, 2, 4, 5
// and 6 check what is present, so repeating them changes nothing.
void SoftAction(T9SOKEventHandler* s, int action, std::int32_t state) {
    void* im = s->base.owner;
    switch (action) {
    case 0:
        if (!Present(s, kPreviousId)) {
            im_notify(im, 152);
            im_notify(im, 213);
            Remove(s, kClearId);
            Add(s, kPreviousId, 2787);
        }
        if (Present(s, kSpellId)) {
            im_notify(im, 154);
            Remove(s, kSpellId);
        }
        break;
    case 1:
        im_notify(im, 154);
        im_notify(im, 214);
        im_notify(im, 151);
        Remove(s, kSpellId);
        Remove(s, kPreviousId);
        Add(s, kClearId, 2734);
        break;
    case 2:
        if (Present(s, kClearId)) {
            im_notify(im, 152);
            Remove(s, kClearId);
        }
        if (Present(s, kPreviousId)) {
            im_notify(im, 214);
            Remove(s, kPreviousId);
        }
        if (Present(s, kSpellId)) {
            im_notify(im, 154);
            Remove(s, kSpellId);
        }
        break;
    case 4:
        if (!Present(s, kClearId)) {
            im_notify(im, 214);
            im_notify(im, 151);
            Remove(s, kPreviousId);
            Add(s, kClearId, 2734);
        }
        if (!Present(s, kSpellId)) {
            im_notify(im, 153);
            Add(s, kSpellId, 2785);
        }
        break;
    case 5:
        if (Present(s, kSpellId)) {
            im_notify(im, 154);
            Remove(s, kSpellId);
        }
        if (Present(s, kPreviousId)) {
            im_notify(im, 214);
            im_notify(im, 151);
            Remove(s, kPreviousId);
            Add(s, kClearId, 2734);
        }
        break;
    case 6:
        if (!Present(s, kPreviousId)) {
            im_notify(im, 152);
            im_notify(im, 213);
            Remove(s, kClearId);
            Add(s, kPreviousId, 2787);
        }
        if (!Present(s, kSpellId)) {
            im_notify(im, 153);
            // State 9 is the end of the punctuation list, where LeftSoftKey opens the special
            // characters and not the spelling dialog, so the button has another label.
            Add(s, kSpellId, state == 9 ? 2786 : 2785);
        }
        break;
    default: break;
    }
}

OocWord SConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    S(o)->base.owner = ooc_as<void>(a2);
    S(o)->last_state = 0;
    S(o)->present = 0;
    return ooc_ptr(o);
}

// Compares the last state with the new one, and the first line that fits decides, so their order
// matters. From 0 to 1 action 2 removes the buttons; from 1 to 3 action 1 adds clear; from 3 to 5
// action 4 adds spell; from 5 back to 3 action 5 takes it away. 3 after 3 fits no line and leaves
// the panel as it is.
OocWord SState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T9SOKEventHandler* s = S(o);
    const std::int32_t a = s->last_state, n = static_cast<std::int32_t>(a1);
    int b = -1;
    if (a != 1 && n == 0) b = 2;
    else if (a == 0 && n == 3) b = 1;
    else if (a != 4 && n == 4) b = 0;
    else if (a != 1 && n == 1) b = 2;
    else if (a == 1 && n == 3) b = 1;
    else if (a != 3 && (n == 3 || n == 10)) b = 5;
    else if (a != 5 && n == 5) b = 4;
    else if (a == 5 && n != 5) b = 5;
    else if ((a == 3 || a == 6 || a == 8 || a == 9 || a == 10) && n == 7) b = 4;
    else if ((n == 6 && a != 6) || (n == 9 && a != 9) || (n == 8 && a != 8)) b = 6;
    if (b >= 0) SoftAction(s, b, n);
    s->last_state = n;
    return 0;
}

const OocEvent kSoftEvents[] = {{OOC_CONSTRUCT, SConstruct}, {EH_STATE, SState}, {0, nullptr}};

// ---- PT9IM ----

void DeleteView(PT9IM* m) {
    // base.layout is a second pointer to the same view, set in MakeView. It is cleared too, so
    // that nothing reaches the destroyed view through it.
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    m->base.layout = nullptr;
}

// Allocates what the engine works on and loads the learnt words. The engine itself starts later,
// when Activate creates the key handler, so the buffers and the host callbacks must be in place by
// the end of this method.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    PT9IM* m = M(o);
    m->key_handler = nullptr;
    m->spell_dialog = nullptr;
    m->spell_params = nullptr;
    m->match_list = nullptr;
    m->engine_state = 0;
    m->case_mode = 0;
    m->match_list_open = m->case_stale = m->options_computed = 0;
    m->second_shown = m->indicator_shown = m->spell_open = m->rtl = 0;
    m->cursor_phase = 1;
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    m->options = static_cast<std::uint8_t*>(os_block_alloc(22));
    std::memset(m->options, 0, 22);
    m->field = T9EngineField{};
    m->shutdown = T9EngineRequest{};
    m->field.word = static_cast<char16_t*>(os_block_alloc(T9_WORD_PLACES * sizeof(char16_t)));
    m->field.word_data = static_cast<char16_t*>(os_block_alloc(T9_WORD_PLACES * sizeof(char16_t)));
    m->field.learnt = static_cast<T9UserWordStore*>(os_block_alloc(sizeof(T9UserWordStore)));
    m->field.work = static_cast<std::uint8_t*>(os_block_alloc(T9_WORK_AREA_SIZE));
    std::memset(m->field.word, 0, T9_WORD_PLACES * sizeof(char16_t));
    std::memset(m->field.word_data, 0, T9_WORD_PLACES * sizeof(char16_t));
    std::memset(m->field.learnt, 0, sizeof(T9UserWordStore));
    std::memset(m->field.work, 0, T9_WORK_AREA_SIZE);
    m->field.capacity = T9_MAX_LETTERS;
    t9_register_host(&t9_host_read_database, &t9_host_event_default);
    std::uint8_t* store = m->field.learnt->bytes;
    // No record exists yet: the store starts empty, and an empty record is written at once.
    if (pmm_record_read(T9_LEARNT_GROUP, T9_LEARNT_RECORD, 0, T9_USER_STORE_SIZE, store) == PMM_MISSING) {
        std::memset(store, 0, T9_USER_STORE_SIZE);
        void* fresh = os_block_alloc(T9_USER_STORE_SIZE);
        std::memset(fresh, 0, T9_USER_STORE_SIZE);
        pmm_record_write(T9_LEARNT_GROUP, T9_LEARNT_RECORD, fresh, T9_USER_STORE_SIZE);
    }
    // Bytes 4 and 5 of the store form a counter, low byte first: 0x34 and 0x12 give 0x1234. Its
    // value at load time is kept so that Finalize can tell whether the store has changed.
    m->stored_counter = static_cast<std::uint16_t>(store[4] | store[5] << 8);
    // The first two bytes hold the size of the store, low byte first. They are set on each
    // construction, whether the record was read or is new.
    store[0] = T9_USER_STORE_SIZE & 0xFF;
    store[1] = T9_USER_STORE_SIZE >> 8;
    return ooc_ptr(o);
}

// The engine is shut down first, while its buffers still exist and before the learnt words are
// compared, so that what it writes on shutdown is included. The buffers are freed after that.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PT9IM* m = M(o);
    m->shutdown.code = T9_REQ_SHUTDOWN;
    t9_engine_request(&m->field, &m->shutdown);
    const std::uint8_t* store = m->field.learnt->bytes;
    // The record is written only if the counter moved since Construct, which spares a write when
    // nothing was learnt.
    if (static_cast<std::uint16_t>(store[4] | store[5] << 8) != m->stored_counter) {
        void* copy = os_block_alloc(T9_USER_STORE_SIZE);
        std::memcpy(copy, store, T9_USER_STORE_SIZE);
        pmm_record_write(T9_LEARNT_GROUP, T9_LEARNT_RECORD, copy, T9_USER_STORE_SIZE);
    }
    os_block_dealloc(m->field.word);
    os_block_dealloc(m->field.word_data);
    os_block_dealloc(m->field.learnt);
    os_block_dealloc(m->field.work);
    m->field.word = m->field.word_data = nullptr;
    m->field.learnt = nullptr;
    m->field.work = nullptr;
    if (m->options) os_block_dealloc(m->options);
    m->options = nullptr;
    if (m->indicator_shown) InputIndicator_Hide(&m->base);
    if (m->second_shown) SecondIndicator_Hide(&m->base);
    DeleteView(m);
    if (m->spell_dialog) ooc_send0(m->spell_dialog, QUERY_DELEG_CLOSE);
    m->spell_dialog = nullptr;
    // The base class is told whether a match list is open in place of a1. The list's record is
    // freed only after this call, so it is still valid while the base class finishes.
    const OocWord r = ooc_send_super(&PT9IM_Class.base, o, id, m->match_list_open, a2, a3);
    if (m->match_list) os_block_dealloc(m->match_list);
    m->match_list = nullptr;
    return r;
}

// Creates just the soft-key handler. The key handler needs the editor and the writing language, so
// it waits for Activate, and methods called before that must allow for a null key_handler.
OocWord CreateHandlers(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    M(o)->clear_handler = ooc_new(&T9SOKEventHandler_Class, nullptr, ooc_ptr(o), 0);
    return 0;
}

// Engine languages 1 and 13 have no case and keep the image that Activate chose. For the others
// the group picks the row and the case the column: language 8 with case_mode 2 gives row 1, column
// 1, 0x80000043. case_mode 1 and 2 are swapped because the initial-case image stands before the
// upper-case one.
void CaseIndicator(PT9IM* m) {
    const std::uint32_t l = m->field.language;
    if (l == 1 || l == 13) return;
    const int group = (l == 2 || l == 25 || l == 34) ? 2 : l == 8 ? 1 : 0;
    const int column = m->case_mode == 1 ? 2 : m->case_mode == 2 ? 1 : 0;
    static constexpr std::uint32_t kImages[3][3] = {
        {0x80000004, 0x80000028, 0x80000002},
        {0x80000045, 0x80000043, 0x80000041},
        {0x80000040, 0x80000044, 0x80000042},
    };
    InputIndicator_Show(&m->base, kImages[group][column], m->indicator_shown);
    m->indicator_shown = 1;
    m->case_stale = 0;
}

// The order counts: the writing language is set first, the key handler's constructor turns it into
// field.language, and the code below reads that for direction and image. The handler is made once
// and kept for later activations; without an editor it is not made at all.
OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    PT9IM* m = M(o);
    AbstrIM* im = &m->base;
    const std::uint8_t slot = im_panel_attribute(im, ATTR_WRITING_LANG_SLOT) == 2 ? 2 : 1;
    t9_host_set_language(WritingLang_Get(slot));
    if (!m->key_handler && im->editor) {
        void* pair[2] = {o, im->editor};
        m->key_handler = ooc_new(&T9KEventHandler_Class, nullptr, ooc_ptr(pair), ooc_ptr(&m->field));
    }
    InputLabel_Show(im, 1, static_cast<std::uint16_t>(im->attr_302d), 161);
    if (im->editor) m->case_mode = static_cast<std::uint32_t>(ooc_send1(im->editor, VE_FLAGS, 4));
    std::uint32_t image;
    const std::uint32_t l = m->field.language;
    m->rtl = (l == 1 || l == 13) ? 1 : 0;
    if (l == 1) {
        m->engine_state = 3;
        image = 0x80000006;
    } else if (l == 13) {
        m->engine_state = 3;
        image = 0x80000008;
    } else if (!im_editor_empty(im)) {
        m->engine_state = 3;
        image = 0x80000004;
    } else {
        m->engine_state = 1;
        image = 0x80000028;
    }
    InputIndicator_Show(im, image, m->indicator_shown);
    m->indicator_shown = 1;
    SecondIndicator_Show(im, m->second_shown, 1);
    m->second_shown = 1;
    ooc_send0(o, T9_IM_HANDLER_STATE);
    ooc_send0(o, T9_IM_SOFT_UPDATE);
    m->case_stale = 1;
    // SoftKey ignores the soft keys until this is set.
    im->sub[0] = 1;
    return 0;
}

// Keys: '#', '*', '0', the other digits and the arrows go to the key
// handler; the others reach the panel.
OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PT9IM* m = M(o);
    IM_KEY_RECORD r;
    OocWord taken;
    // A key that im_key_record deals with itself ends here with its answer. Otherwise r holds the
    // key's record, which lives on this stack and is valid just for the call to the handler.
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    if (!m->key_handler) return 0;
    std::uint16_t event = 0;
    OocWord sub = a2;
    switch (r.code) {
    case '#': event = T9K_HASH; break;
    case '*': event = T9K_STAR; break;
    case '0': event = T9K_ZERO; break;
    case KEY_UP: event = T9K_UP_DOWN; sub = 1; break;
    case KEY_DOWN: event = T9K_UP_DOWN; sub = 2; break;
    case KEY_LEFT:
    case KEY_RIGHT: {
        // Where the text at the cursor runs right to left, left steps on
        // through the text and right back.
        const bool rtl = m->view && txl_view_control(m->view, 38, 0, nullptr) == 4;
        // The comparison works as an exclusive or. Left in left-to-right text gives T9K_BACK; left
        // where the text runs right to left gives T9K_FORWARD, and right the other way round.
        event = (r.code == KEY_LEFT) != rtl ? T9K_BACK : T9K_FORWARD;
        break;
    }
    default:
        if (r.code >= '1' && r.code <= '9') event = T9K_DIGIT;
        break;
    }
    if (!event) return 0;
    ooc_send(m->key_handler, event, ooc_ptr(&r), sub, a3);
    return 1;
}

// The answer is 1 in each case, also before activation or without a handler, so the caller counts
// a soft key as used here.
OocWord SoftKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    PT9IM* m = M(o);
    if (!m->base.sub[0] || !m->key_handler) return 1;
    const IM_KEY_RECORD r{0, 0, static_cast<std::uint16_t>(a1)};
    if (a1 == KEY_LEFT_SOFT) ooc_send(m->key_handler, T9K_LEFT_SOFT, ooc_ptr(&r), 0, a3);
    else if (a1 == KEY_CLEAR) ooc_send(m->key_handler, T9K_RIGHT_SOFT, ooc_ptr(&r), 0, a3);
    return 1;
}

// The input panel's soft-key report: (key code, key event type).
OocWord PanelSoftKey(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) { return SoftKey(o, id, a1, 0, a2); }

// Besides the state it sets layout_arg, which is 1 only in state 3. Move passes it to the view
// when it lays the text out before a right-to-left step.
OocWord EngineState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    M(o)->engine_state = static_cast<std::uint32_t>(a1);
    M(o)->base.layout_arg = a1 == 3 ? 1 : 0;
    return 0;
}

// An empty editor counts as state 1 whatever the engine state is, which removes the buttons.
// Nothing is sent while the handler is rewriting the word and ready is 0.
OocWord SoftUpdate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PT9IM* m = M(o);
    const auto* h = static_cast<const T9KEventHandler*>(m->key_handler);
    if (h && h->ready && m->clear_handler)
        ooc_send1(m->clear_handler, EH_STATE, im_editor_empty(&m->base) ? 1 : m->engine_state);
    return 0;
}

OocWord HandlerState(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PT9IM* m = M(o);
    if (m->key_handler) ooc_send1(m->key_handler, EH_STATE, im_editor_empty(&m->base) ? 1 : m->engine_state);
    return 0;
}

// The key handler comes first: its answer can change the engine state and the letter case, and the
// soft keys and the case indicator after it show the result.
OocWord Refresh(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PT9IM* m = M(o);
    ooc_send0(o, T9_IM_HANDLER_STATE);
    ooc_send0(o, T9_IM_SOFT_UPDATE);
    if (m->case_stale) CaseIndicator(m);
    ooc_send0(o, IM_CURSOR_REPORT);
    return 0;
}

OocWord Clear(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    PT9IM* m = M(o);
    m->engine_state = 1;
    // Sent after the base class has emptied the text, so that the handler forgets its word and
    // starts again with a capital.
    if (m->key_handler) ooc_send1(m->key_handler, T9K_RESET, 1);
    im_refresh(o);
    return 0;
}

OocWord SetText(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    PT9IM* m = M(o);
    // The new text replaced the composing word, so the handler must drop its copy. Otherwise the
    // next digit would delete characters of the new text.
    if (!im_editor_empty(&m->base) && m->key_handler) ooc_send1(m->key_handler, T9K_RESET, 3);
    im_refresh(o);
    return 0;
}

// A no-match mark still standing before the cursor is deleted, so that it does not go out with the
// text. The comparison with the character protects a text whose last character is something else.
// Both steps must come before the base class submits.
OocWord Submit(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PT9IM* m = M(o);
    auto* h = static_cast<T9KEventHandler*>(m->key_handler);
    if (h && m->engine_state == 5 && m->base.editor) {
        const txl_source* s = static_cast<VEWidget*>(m->base.editor)->buffer;
        if (s->position >= 1 && s->chars[s->position] == h->no_match_mark)
            ooc_send2(m->base.editor, VE_EDIT, VE_OP_DELETE, 0);
    }
    if (m->base.editor) ooc_send2(m->base.editor, VE_MARK, VE_OP_MARK_CLEAR, 0);
    return ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
}

OocWord Exchange(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PT9IM* m = M(o);
    // The composing word is given up before the base class exchanges the text, while the handler's
    // copy and the editor still agree.
    if (m->key_handler) ooc_send1(m->key_handler, T9K_RESET, 2);
    ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    im_refresh(o);
    return 0;
}

OocWord Command(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    switch (a1) {
    case MT_TIMER_KEY:
    case MT_TIMER_CLEAR:
    case T9_TIMER_HASH:
        if (m->key_handler) ooc_send1(m->key_handler, EH_COMMAND, a1);
        break;
    case MT_TIMER_BLINK:
        m->cursor_phase = !m->cursor_phase;
        // The blink timer runs once per start, so it is started again at each change of phase.
        im_notify(o, MT_BLINK_START);
        im_refresh(o);
        break;
    case MT_TIMER_REPEAT:
        im_notify(o, MT_REPEAT_STOP);
        if (!im_editor_empty(&m->base)) {
            // A repeat deletes sub[3] + 1 characters, from 1 up to 4 as the hold goes on. The
            // limit is read again on each pass: when BackspaceStep empties the editor it sets
            // sub[3] to 0, and the loop ends.
            for (int i = 0; i <= m->base.sub[3]; ++i)
                if (m->key_handler) ooc_send1(m->key_handler, EH_COMMAND, MT_TIMER_REPEAT);
            im_notify(o, MT_REPEAT_START);
        } else {
            im_notify(o, MT_ACCEL_STOP);
        }
        break;
    case MT_TIMER_ACCEL:
        im_notify(o, MT_ACCEL_STOP);
        // The speed rises by one per expiry up to 3. At 3 the acceleration timer is not started
        // again, while the repeats go on.
        if (m->base.sub[3] < 3) {
            ++m->base.sub[3];
            im_notify(o, MT_ACCEL_START);
        }
        break;
    default: break;
    }
    return 0;
}

// The index in m->options is the number that Option later receives as a1. With a composing word, 5
// (spell this word) and 8 (matches) are offered, without one 4 (spell a new word). The handler is
// reset first, so that a mark or a punctuation choice does not count as a word.
OocWord Options(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PT9IM* m = M(o);
    // Draw sees this flag and shows both indicators again once the options are gone.
    m->options_computed = 1;
    std::uint8_t composing = 0;
    if (m->key_handler) {
        ooc_send1(m->key_handler, T9K_RESET, 4);
        ooc_send1(m->key_handler, T9K_COMPOSING, ooc_ptr(&composing));
    }
    std::memset(m->options, 0, 22);
    if (composing) {
        const std::uint32_t size = m->base.editor ? static_cast<std::uint32_t>(ooc_send0(m->base.editor, VE_SIZE)) : 0;
        if (static_cast<std::int32_t>(size >> 16) - static_cast<std::int32_t>(size & 0xFFFF) >= 0) {
            m->options[5] = 1;
            m->options[8] = 1;
        }
    } else {
        m->options[4] = 1;
    }
    if (m->field.language == 13 || m->field.language == 1) {
        m->options[13] = m->options[14] = m->options[15] = 1;
        if (m->field.language == 1) m->options[10] = 1;
    }
    m->options[6] = m->options[7] = 1;
    im_notify(o, IM_NOTE_185, ooc_ptr(m->options));
    return 0;
}

OocWord Special(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PT9IM* m = M(o);
    im_notify(o, IM_NOTE_189);
    const std::uint32_t l = m->field.language;
    const OocWord b = l == 1 ? 5 : l == 13 ? 6 : 0;
    const bool rtl = m->view && txl_view_control(m->view, 29, 0, nullptr) == 1;
    OocWord selector = b;
    // The low byte comes from the language and the high byte from case and direction. Language 1
    // in right-to-left text gives 0x305 with a capital case and 0x205 without, as b + 512 puts 2
    // into the high byte. The attribute is set before the notice below, so the panel already has
    // it then.
    if (m->case_mode == 1 || m->case_mode == 2) selector = (OocWord{rtl ? 3u : 1u} << 8) | b;
    else if (rtl) selector = b + 512;
    if (void* panel = im_editor_panel(&m->base)) ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_IM_SPECIAL, selector);
    im_notify(o, IM_NOTE_187, 33);
    return 0;
}

OocWord Option(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    switch (a1) {
    case 4: ooc_send1(o, T9_IM_SPELL, 1); break;
    case 5: ooc_send1(o, T9_IM_SPELL, 4); break;
    case 6:
        // Ends the word without confirming it before the special characters open.
        ooc_send1(o, IM_3617, 1);
        ooc_send0(o, IM_SPECIAL);
        break;
    case 7: ooc_send2(o, IM_OPEN_OPTIONS, 0, 1); break;
    case 8: {
        auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
        std::memset(r, 0, sizeof *r);
        if (m->key_handler) ooc_send2(m->key_handler, T9K_MATCH_LIST, 1, ooc_ptr(r));
        // A list is worth opening only with at least two candidates. The record then belongs to
        // m->match_list until the list ends. Otherwise a label is shown, step 4 restores the
        // candidate and frees the texts, and the record is freed here.
        if (r->count > 1) {
            r->title = TEXT_ID(706);
            r->texts[0] = TEXT_ID(2788);
            r->texts[1] = TEXT_ID(2731);
            r->flags = OPT_LIST_FLAGS;
            m->match_list = r;
            m->match_list_open = 1;
            ooc_send2(o, IM_OPEN_OPTIONS, ooc_ptr(r), 0);
        } else {
            SoftLabel_Show(&m->base, 2, 2);
            if (m->key_handler) ooc_send1(m->key_handler, T9K_MATCH_LIST, 4);
            os_block_dealloc(r);
        }
        break;
    }
    case 10: im_notify(o, MT_OPTION_REQUEST, 21); break;
    case 13: im_notify(o, MT_OPTION_REQUEST, 19); break;
    case 14: im_notify(o, MT_OPTION_REQUEST, 20); break;
    case 15: im_notify(o, MT_OPTION_REQUEST, 22); break;
    default: break;
    }
    return 0;
}

// The match list ends: its record goes.
void CloseMatchList(PT9IM* m) {
    m->match_list_open = 0;
    if (m->match_list) os_block_dealloc(m->match_list);
    m->match_list = nullptr;
}

OocWord ApplyItem(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    if (m->key_handler) {
        // List items count from 0 and candidates from 1, so item 0 asks for candidate 1. The word
        // is put in place before step 3 clears the handler's copy.
        ooc_send2(m->key_handler, T9K_MATCH_LIST, 2, a1 + 1);
        ooc_send1(m->key_handler, T9K_MATCH_LIST, 3);
    }
    CloseMatchList(m);
    return 0;
}

// Serves both ways out of an option list; the event id tells them apart. Going back sends 4, which
// keeps the word composed with its old candidate, and the other event sends 3, which ends it.
OocWord ListEnded(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PT9IM* m = M(o);
    if (m->match_list_open) {
        if (m->key_handler) ooc_send1(m->key_handler, T9K_MATCH_LIST, id == OPT_DELEG_BACK ? 4 : 3);
        m->match_list_open = 0;
    }
    const OocWord r = ooc_send_super(&PT9IM_Class.base, o, id, a1, a2, a3);
    // The flag is read again after the base class has run: if a new match list was opened
    // meanwhile, its record must stay. Otherwise the old record is freed now that the base class
    // is done with it.
    if (!m->match_list_open) CloseMatchList(m);
    return r;
}

// Bound to MT_PREDICTIVE_ON in the event table, it turns prediction off for the panel's language
// slot. The label appears only for argument 0; the handler's deferred switch passes 1. The notice
// to change the input method goes out only if the setting was accepted.
OocWord PredictiveOff(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    if (im_panel_attribute(&m->base, 0xC05B) != 1) return 0;
    const std::uint8_t slot = im_panel_attribute(&m->base, ATTR_PREDICTIVE_SLOT) == 2 ? 2 : 1;
    if (WritingLang_SetPredictive(slot, 0)) {
        if (a1 == 0) SoftLabel_Show(&m->base, 0, 0);
        im_notify(o, IM_NOTE_187, m->base.editor_type);
    }
    return 0;
}

OocWord CaseMode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    // Just marks the indicator stale; Refresh draws it. An unchanged case, which OnState reports
    // on each refresh, therefore costs no redraw.
    if (m->case_mode != a1) m->case_stale = 1;
    m->case_mode = static_cast<std::uint32_t>(a1);
    return 0;
}

OocWord EndWordEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (M(o)->key_handler) ooc_send1(M(o)->key_handler, T9K_END_WORD, a1);
    return 0;
}

OocWord ErrorTone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    TonePlayReq r{};
    r.tid = 0;
    r.tone_id = 12;
    r.tone_type = 6;
    r.repeat = 0;
    r.flags = 0;
    r.volume = 1;
    CM_ComMgr_SendToResource(SRVTONE_RESOURCE, o, srvtone_kmf_tone_play_req_pack(&r));
    return 0;
}

// Opens one spelling dialog at a time, guarded by spell_open. The handler fills in the limit and
// the starting word and takes that word out of the editor before the dialog starts. The parameters
// and their buffer stay with the input method until SpellEnded frees them.
OocWord Spell(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    if (m->spell_open) return 0;
    auto* q = static_cast<QueryParams*>(os_block_alloc(sizeof(QueryParams)));
    std::memset(q, 0, sizeof(QueryParams));
    m->spell_dialog = query_delegApplication_create(0, o);
    q->second_label = TEXT_ID(2774);
    q->buffer = static_cast<ucs2_char*>(os_block_alloc(T9_WORD_PLACES * sizeof(ucs2_char)));
    std::memset(q->buffer, 0, T9_WORD_PLACES * sizeof(ucs2_char));
    q->editor_kind = (m->field.language == 1 || m->field.language == 13) ? 2 : 34;
    q->input_mode = QUERY_INPUT_TEXT;
    if (m->key_handler) ooc_send1(m->key_handler, T9K_SPELL_PARAMS, ooc_ptr(q));
    q->prompt = TEXT_ID(a1 == 4 ? 2868 : 2877);
    m->spell_params = q;
    m->spell_open = 1;
    if (m->spell_dialog) ooc_send1(m->spell_dialog, QUERY_DELEG_START, ooc_ptr(q));
    return 0;
}

// The word goes to the handler before the buffer is freed, since OnSpelt reads it there. Reason 3
// leaves the handler out altogether. Without a word the handler gets 0 and just tidies its state.
void SpellEnded(PT9IM* m, OocWord reason, bool word) {
    if (reason != 3 && m->key_handler)
        ooc_send1(m->key_handler, T9K_SPELT, word && m->spell_params ? ooc_ptr(m->spell_params->buffer) : 0);
    if (m->spell_params) {
        os_block_dealloc(m->spell_params->buffer);
        os_block_dealloc(m->spell_params);
    }
    m->spell_params = nullptr;
    m->spell_dialog = nullptr;
    // The dialog had its own indicators on show, so the case image must be drawn again at the next
    // refresh.
    m->case_stale = 1;
    m->spell_open = 0;
}

OocWord SpellNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SpellEnded(M(o), a1, false);
    return 0;
}
OocWord SpellWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SpellEnded(M(o), a1, true);
    return 0;
}

OocWord LabelEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    m->base.attr_302d = static_cast<std::uint32_t>(a1);
    if (m->base.layout_id == m->base.default_layout_id) InputLabel_Show(&m->base, 2, static_cast<std::uint16_t>(a1), 161);
    return 0;
}

// The editing view runs in the direction of the engine language; the
// cursor keeps to the logical side of right-to-left text.
bool MakeView(PT9IM* m, const WIDGET_RECT& area) {
    AbstrIM* im = &m->base;
    m->view = im_editing_view_new(im, area, nullptr);
    m->view_rect = area;
    im->layout = m->view;
    if (!m->view) return false;
    const std::uint8_t direction = m->rtl ? 2 : 1;
    txl_view_control(m->view, 8, m->rtl ? 1 : 2, nullptr);
    // Compares with the direction of the previous view, so im->direction may be updated only after
    // this test.
    if (direction != im->direction && im->insertion_state == 1 && m->rtl) {
        im->mark_pending = 1;
        txl_view_control(m->view, 21, 48, nullptr);
    }
    im->direction = direction;
    const std::uint8_t l = text_current_language;
    if (l == 16 || l == 25) {
        if (im->editor) ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
        if (m->rtl) txl_view_control(m->view, 34, 1, nullptr);
    } else {
        if (im->editor) ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_ON, 0);
        txl_view_control(m->view, 34, 1, nullptr);
    }
    return true;
}

// A word of right-to-left text taken up again: the layout object settles
// the side the cursor is shown on; selection and cursor stay where they are.
void CursorCorrection(PT9IM* m, T9KEventHandler* h) {
    // Cleared before the early return, so one request leads to one attempt and later draws do not
    // repeat it.
    h->rtl_correction = 0;
    VEWidget* editor = m->base.editor;
    if (!editor || !m->view) return;
    std::uint16_t mark = 0, cursor = 0;
    // The view's own step may move cursor and mark, so both are read before it and written back
    // after it. If there was no mark, it is cleared instead, and none is left behind.
    const bool marked = ooc_send2(editor, VE_MARK, VE_OP_READ_POSITION, ooc_ptr(&mark)) < TXL_NOTHING;
    ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_READ_POSITION, ooc_ptr(&cursor));
    txl_view_control(m->view, 21, 49, nullptr);
    ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_SET, cursor);
    if (marked) ooc_send2(editor, VE_MARK, VE_OP_SET, mark);
    else ooc_send2(editor, VE_MARK, VE_OP_MARK_CLEAR, 0);
}

// Draw returns the address of this rectangle, so it has to outlive the call. It is shared by the
// instances and holds the area until the next draw.
WIDGET_RECT g_drawn;
// Paints the text, creating the view first where needed, and then either the underline of the
// composing word or the blinking cursor. im_paint_view gets DeleteView and MakeView so that it can
// replace the view; if it cannot paint, the method returns without marking or cursor.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PT9IM* m = M(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    g_drawn = *rect;
    if (m->options_computed) {
        SecondIndicator_Show(&m->base, 1, 1);
        CaseIndicator(m);
        m->options_computed = 0;
    }
    if (!im_paint_view(m, *rect, DeleteView, MakeView)) return ooc_ptr(&g_drawn);
    auto* h = static_cast<T9KEventHandler*>(m->key_handler);
    // Needs the view, so it waits until the painting has made sure there is one. It comes before
    // the marking and the cursor, which depend on the position it settles.
    if (h && h->rtl_correction) CursorCorrection(m, h);
    // The composing word is underlined; without one the cursor blinks.
    const txl_marking word{nullptr, 0, TXL_POS_MARK, TXL_POS_CURSOR, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    std::uint32_t drawn = 0;
    if (h && h->composing) drawn = m->view->ops->draw_marking(m->view, &gdi_lcd_disp, &m->base.base.ctx, 0x0FFF, 0x0000, &word);
    // Also reached when a word is composed but its marking drew nothing, so the user still sees a
    // cursor. Each such draw starts the blink timer again.
    if (!drawn) {
        im_notify(o, MT_BLINK_START);
        if (m->cursor_phase && m->base.attr_c052) im_draw_caret(&m->base, m->view);
    }
    return ooc_ptr(&g_drawn);
}

// Some entries share a function or answer to an unlike name: OPT_DELEG_BACK and OPT_DELEG_KEY both
// go to ListEnded, and MT_PREDICTIVE_ON goes to PredictiveOff. The last entry is the end mark,
// which the class record leaves out of its count by subtracting 1.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, CreateHandlers},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<PT9IM>},
    {IM_CLEAR, Clear},
    {IM_SET_TEXT, SetText},
    {IM_SUBMIT, Submit},
    {IM_REFRESH, Refresh},
    {IM_COMMAND, Command},
    {IM_ACTIVATE, Activate},
    {IM_EXCHANGE, Exchange},
    {IM_3603, LabelEvent},
    {IM_ASK_185, Options},
    {IM_SPECIAL, Special},
    {MT_OPTION, Option},
    {MT_PREDICTIVE_ON, PredictiveOff},
    {IM_3612, CaseMode},
    {IM_3617, EndWordEvent},
    {WGT_KEY, Key},
    {WGT_DRAW, Draw},
    {T9_IM_STATE, EngineState},
    {T9_IM_SOFT_KEY, SoftKey},
    {IM_SOFT_KEY, PanelSoftKey},
    {T9_IM_SOFT_UPDATE, SoftUpdate},
    {T9_IM_HANDLER_STATE, HandlerState},
    {T9_IM_ERROR_TONE, ErrorTone},
    {T9_IM_SPELL, Spell},
    {IM_APPLY_ITEM, ApplyItem},
    {OPT_DELEG_BACK, ListEnded},
    {OPT_DELEG_KEY, ListEnded},
    {QUERY_DELEG_NO_WORD, SpellNoWord},
    {QUERY_DELEG_WORD, SpellWord},
    {0, nullptr},
};

}  // namespace

const WidgetClass PT9IM_Class = {
    {&PT9IM_Class.base, &AbstrIM_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(PT9IM), "PT9IM"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass T9KEventHandler_Class = {&T9KEventHandler_Class, &EventHandler_Class, kKeyEvents, static_cast<std::uint16_t>(std::size(kKeyEvents) - 1),
                                        sizeof(T9KEventHandler), "T9KEventHandler"};
// The number of events is written out here, unlike in the other two classes. An event added to
// kSoftEvents needs this 2 raised as well.
const OocClass T9SOKEventHandler_Class = {&T9SOKEventHandler_Class, &EventHandler_Class, kSoftEvents, 2,
                                          sizeof(T9SOKEventHandler), "T9SOKEventHandler"};
