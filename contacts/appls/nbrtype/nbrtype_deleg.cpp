// nbrtypeApplication: the number type dialog.
#include "nbrtype.h"

#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "msave_dlg_hook.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "sm_runtime.h"
#include "pb_field.h"
#include "text.h"
#include "ui_types.h"

// Runs a chain of steps, one state at a time: Start copies the owner's record and goes to the
// browser, the SIM question or the options list, and each step's result handler chooses the next
// step. Dispatch is the gate, passing an event on only in the state that waits for it. The entry,
// the working copy and the parameter records live in the instance, so a step can be repeated after
// Back with what was gathered before. Failures and final results go through End to Finish, which
// fills the result record, frees what is held and reports to the owner.
const NbrtypeChoice nbrtype_number_choices[5] = {
    {2329, 0x8000009E, 1}, {2327, 0x8000009B, 3}, {2326, 0x80000099, 2}, {2328, 0x800000A0, 6}, {2325, 0x80000097, 4},
};
// The order of items here must agree with nbrtype_text_item, and the length with the count of 4
// used in List and ListEnded.
const NbrtypeChoice nbrtype_text_choices[4] = {
    {2878, 0x80000096, 8}, {909, 0x80000085, 44}, {2880, 0x80000093, 9}, {2879, 0x8000009D, 10},
};

// Inverse of nbrtype_number_choices: type 3 stands at item 1, so 3 gives 1. Type 1 and any type
// the list lacks, 10 included, fall to item 0. Reordering the table means changing these numbers
// too.
std::uint8_t nbrtype_number_item(std::uint8_t number_type) {
    switch (number_type) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 4;
    case 6: return 3;
    default: return 0;
    }
}

// Inverse of nbrtype_text_choices in the same way: 44 gives item 1, while 8 and unlisted types
// give item 0.
std::uint8_t nbrtype_text_item(std::uint8_t field_type) {
    switch (field_type) {
    case 44: return 1;
    case 9: return 2;
    case 10: return 3;
    default: return 0;
    }
}

kmf_sb_node* nbrtype_reply_entry(const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    kmf_sb_node* entry = nullptr;
    if (payload && kmf_msg_parse(payload, &n) && n) {
        kmf_sb_node* prev = nullptr;
        // The record belongs to the parsed tree, which is freed below, so the caller must get a
        // copy of its own.
        if (kmf_sb_node* record = kmf_sb_find(n, PB_SB_RECORD, &prev)) entry = kmf_sb_seq_copy(record);
    }
    // Tested apart from the parse result, so a tree left by a failed parse is released as well.
    if (n) kmf_msg_node_free(n);
    return entry;
}

void nbrtype_entry_name(const kmf_sb_node* entry, ucs2_char* name) {
    // Clearing the whole buffer supplies the terminator: the loop below writes at most 50 of the
    // 51 units, so the last one stays zero.
    std::memset(name, 0, NBRTYPE_NAME_UNITS * sizeof(ucs2_char));
    kmf_sb_node* field = entry ? kmf_sb_seq_find(const_cast<kmf_sb_node*>(entry), PB_FT_NAME) : nullptr;
    if (!field) return;
    const std::uint8_t* b = kmf_sb_bytes(field);
    // A field made here carries no length until it is sent: its room then.
    const std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t room = kmf_sb_table_size(PB_FT_NAME);
    // The length the field states is believed only when it is non-zero and below the table size;
    // otherwise the table size bounds the reading. With a length of 12 the loop reads at 6, 8 and
    // 10, which is three units.
    const std::uint16_t end = length && length < room ? length : room;
    for (unsigned i = 0, at = 6; i + 1 < NBRTYPE_NAME_UNITS && at + 1 < end; ++i, at += 2) {
        // Units are stored low byte first and put together bytewise, so the result depends on
        // neither alignment nor the machine's byte order.
        const ucs2_char c = static_cast<ucs2_char>(b[at] | b[at + 1] << 8);
        if (!c) break;
        name[i] = c;
    }
}

namespace {

// A field sub-block with `text` (empty allowed: the save dialog asks for
// it) from byte `at`, cut to what the node holds, appended to the entry.
bool AddTextField(kmf_sb_node* fields, std::uint8_t id, std::size_t at, std::uint8_t index, std::uint8_t type,
                  const ucs2_char* text) {
    // The node is owned here until the append succeeds; after that it belongs to the list.
    kmf_sb_node* node = kmf_sb_new(id);
    if (!node) return false;
    std::uint8_t* b = kmf_sb_bytes(node);
    b[4] = index;
    // Only a number field has its type in byte 5, which is why its text starts later, at byte 10
    // instead of 6.
    if (id == PB_FT_NUMBER) b[5] = type;
    const std::size_t size = kmf_sb_table_size(id);
    // Whole units that fit after `at`, less one for the terminator. A size of 30 with `at` 10
    // gives 20 / 2 - 1 = 9 units; a size of `at` + 2 or less gives none.
    const std::size_t room = size > at + 2 ? (size - at) / sizeof(ucs2_char) - 1 : 0;
    std::size_t n = 0;
    while (text && n < room && text[n]) ++n;
    if (n) std::memcpy(b + at, text, n * sizeof(ucs2_char));
    // The terminator is written only where two bytes remain for it, which matters when the room
    // came out as 0.
    if (at + (n + 1) * sizeof(ucs2_char) <= size) std::memset(b + at + n * sizeof(ucs2_char), 0, sizeof(ucs2_char));
    if (kmf_sb_seq_append(fields, node)) return true;
    kmf_sb_free(node);
    return false;
}

}  // namespace

bool nbrtype_add_field(kmf_sb_node* fields, std::uint8_t type, bool text_type, const ucs2_char* text,
                       std::uint8_t* field_index) {
    if (!fields) return false;
    // Both conditions are needed, since a type number means one thing among number types and
    // another among field types; `text_type` tells which.
    if (type == PB_FT_NAME && !text_type) {
        // An existing name is left as it is and no second one is added. The caller's index is
        // replaced by that of the field found, so 128 on entry becomes, say, 2.
        if (kmf_sb_node* name = kmf_sb_seq_find(fields, PB_FT_NAME)) {
            *field_index = kmf_sb_bytes(name)[4];
            return true;
        }
        return AddTextField(fields, PB_FT_NAME, 6, *field_index, 0, nullptr);
    }
    if (text_type) return AddTextField(fields, type, 6, *field_index, 0, text);
    return AddTextField(fields, PB_FT_NUMBER, 10, *field_index, type == 1 ? 10 : type, text);
}

namespace {

using App = nbrtypeApplication;
// Relies on the GenApp being the first member of nbrtypeApplication, so both have the same
// address.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Handed to the frame through kKind and read by nbrtype_exists; no code here sets it directly.
bool g_single = false;

// Own events, raised inside the instance: the first is named in kKind as the waiting event, the
// second comes from PanelNotified.
enum : std::uint16_t { kEvWait = 1, kEvNoteEnded = 2 };

constexpr std::uint8_t kNumberKind = 1, kTextKind = 2;
constexpr std::uint8_t kNewField = 128;
constexpr std::uint8_t kNameType = 7, kNumberType = 11;
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kNoteNoEntry = 0, kNoteSaved = 1;

// Decides between the two lists. Operations not named here, such as 1, 4, 8 and 9, work on the
// other-text types.
bool NumberKindOperation(std::uint8_t op) {
    switch (op) {
    case 2: case 3: case 5: case 6: case 7: case 10: case 11: case 12: case 13: return true;
    default: return false;
    }
}
// Operations for which Save sets the follow_up mark in the save dialog's start record.
bool FollowUp(std::uint8_t op) {
    switch (op) {
    case 6: case 7: case 9: case 11: case 13: case 14: return true;
    default: return false;
    }
}

bool HasField(kmf_sb_node* entry, std::uint8_t id) { return entry && kmf_sb_seq_find(entry, id) != nullptr; }

// Declared ahead because the steps call each other in circles: the list can lead back to the
// browser, and the browser to the list.
void Browse(App* a);
void List(App* a);
void Question(App* a);
void ReadAndSave(App* a);

// ---- The end ----

void FreeHeld(App* a) {
    // The entry and the save dialog's field list are separate copies, so both are freed. Their
    // pointers are cleared because Finish and Freeing both come through here.
    if (a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    if (a->save_fields) kmf_sb_seq_free(a->save_fields);
    a->save_fields = nullptr;
    SM_Free(a->browse_position);
    SM_Free(a->browse_params);
    SM_Free(a->options_params);
    SM_Free(a->title);
    SM_Free(a->confq_params);
    SM_Free(a->save_request);
}

void Finish(App* a) {
    NbrtypeWork* w = a->work;
    // The chosen type is reported whatever the outcome, and must be taken before the working copy
    // is freed below. Without a working copy, as when Start got no record, it is 0.
    a->result.type = w ? w->chosen_type : 0;
    switch (a->outcome) {
    case NBRTYPE_OUT_CHOSEN: a->result.code = NBRTYPE_DONE; break;
    case NBRTYPE_OUT_SAVED:
        a->result.code = NBRTYPE_DONE;
        a->result.field_index = a->saved_field_index;
        break;
    case NBRTYPE_OUT_BACK: a->result.code = NBRTYPE_BACK; break;
    case NBRTYPE_OUT_EXIT: a->result.code = NBRTYPE_EXIT; break;
    default: a->result.code = NBRTYPE_NO_ENTRY; break;
    }
    FreeHeld(a);
    SM_Free(a->work);
    // The result is a member of the instance, not a local, and nothing of the instance is touched
    // after this call.
    GenApp_Finish(&a->g, NBRTYPE_RESULT, ooc_ptr(&a->result));
}

void End(App* a, std::uint16_t outcome) {
    a->outcome = outcome;
    Finish(a);
}

void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text, std::uint8_t purpose) {
    a->g.state = NBRTYPE_NOTE;
    a->note_purpose = purpose;
    // The attribute list is kept in the instance, so its address stays good after this function
    // returns.
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attrs), 0);
}

// ---- 1. Start ----

void Start(App* a, const NbrtypeStart* s) {
    if (!s) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // The record may already be the instance's own, in which case there is nothing to copy.
    if (s != &a->start) a->start = *s;
    // Both texts are terminated by force, since the owner may have filled them to the last unit
    // and the working copy takes them over as they are.
    a->start.name[NBRTYPE_NAME_UNITS - 1] = 0;
    a->start.text[NBRTYPE_TEXT_UNITS - 1] = 0;
    if (!SM_Alloc(&a->work)) return End(a, NBRTYPE_OUT_NO_ENTRY);
    NbrtypeWork* w = a->work;
    std::memset(w, 0, sizeof *w);
    a->keep_position = 0;
    a->entry = nullptr;
    w->field_type = a->start.field_type;
    w->read_variant = a->start.read_variant;
    w->memory = a->start.memory;
    w->location = a->start.location;
    w->field_index = a->start.field_index;
    w->aux = a->start.aux;
    w->operation = a->start.operation;
    std::memcpy(w->name, a->start.name, sizeof w->name);
    std::memcpy(w->text, a->start.text, sizeof w->text);
    const std::uint8_t op = w->operation;
    w->kind = NumberKindOperation(op) ? kNumberKind : kTextKind;
    // The preselected item comes from the number type for the number list and from the field type
    // for the text list.
    a->preselect = w->kind == kNumberKind ? nbrtype_number_item(a->start.number_type) : nbrtype_text_item(a->start.field_type);
    switch (op) {
    case 12:
    case 13:
        // Operations 12 and 13 arrive with the type decided and skip the list. Field type 11 with
        // number type 3 gives chosen type 3; field type 8 gives chosen type 8, marked as a text
        // type.
        if (a->start.field_type == kNumberType) {
            w->chosen_type = a->start.number_type;
        } else {
            w->chosen_type = a->start.field_type;
            w->chosen_is_text = 1;
        }
        return Browse(a);
    case 6: case 10: case 11: case 14: return Browse(a);
    case 3: case 5: case 7: case 8:
        // These operations name their entry in the start record, so its memory is known and the
        // SIM question can come before the list. Where the browser picks the entry, Browsed makes
        // this test instead.
        if (w->memory == PB_MEM_SIM) return Question(a);
        return List(a);
    default: return List(a);
    }
}

// ---- 2. The options list ----

void List(App* a) {
    NbrtypeWork* w = a->work;
    a->chosen_index = a->preselect;
    a->type_chosen = 0;
    // One unit more than the longest text copied into it, so the cleared buffer always ends in a
    // zero.
    if (!SM_Alloc(&a->options_params) || !SM_Alloc(&a->title, (NBRTYPE_TEXT_UNITS + 1) * sizeof(ucs2_char)))
        return End(a, NBRTYPE_OUT_NO_ENTRY);
    std::memset(a->title, 0, (NBRTYPE_TEXT_UNITS + 1) * sizeof(ucs2_char));
    const std::uint8_t op = w->operation;
    // Operations 3 and 4 show the number or text being saved as the title, others the entry's
    // name. When the one that applies is empty, the standard title is used.
    if (op == 3 || op == 4) {
        for (unsigned i = 0; i < NBRTYPE_TEXT_UNITS && a->start.text[i]; ++i) a->title[i] = a->start.text[i];
    } else if (w->name[0]) {
        for (unsigned i = 0; i < NBRTYPE_NAME_UNITS && w->name[i]; ++i) a->title[i] = w->name[i];
    }
    OptListDelegStart* p = a->options_params;
    std::memset(p, 0, sizeof *p);
    const bool number = w->kind == kNumberKind;
    const NbrtypeChoice* choices = number ? nbrtype_number_choices : nbrtype_text_choices;
    const std::uint8_t count = number ? 5 : 4;
    for (std::uint8_t i = 0; i < count; ++i) {
        p->items[i] = TEXT_ID(choices[i].text);
        p->icons[i] = choices[i].icon;
    }
    p->count = count;
    p->title = a->title[0] ? a->title : TEXT_ID(NBRTYPE_TXT_TITLE);
    p->texts[0] = TEXT_ID(NBRTYPE_TXT_SELECT);
    p->texts[1] = TEXT_ID(NBRTYPE_TXT_BACK);
    p->flags = OPT_FLAG_ICONS;
    // Keeps the selection inside the list: item 4 exists among the five number types but would
    // become 0 in the list of four.
    p->selected = a->preselect < count ? a->preselect : 0;
    a->options_deleg = opt_delegApplication_create(0, a);
    if (!a->options_deleg) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // The state is set before the start message is sent, so that an outcome arriving during the
    // send already passes Dispatch. The other steps keep the same order.
    a->g.state = NBRTYPE_LISTING;
    ooc_send(a->options_deleg, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

void ListEnded(App* a) {
    a->options_deleg = nullptr;
    // The parameters and the title were passed by address, so they are freed only once the list
    // application is gone.
    SM_Free(a->options_params);
    SM_Free(a->title);
    NbrtypeWork* w = a->work;
    const std::uint8_t op = w->operation;
    switch (a->list_outcome) {
    case NBRTYPE_LIST_CHOSEN: {
        a->type_chosen = 1;
        const bool number = w->kind == kNumberKind;
        const std::uint8_t count = number ? 5 : 4;
        // An index beyond the list falls back to item 0 instead of reading past the table.
        const std::uint8_t i = a->chosen_index < count ? a->chosen_index : 0;
        w->chosen_type = number ? nbrtype_number_choices[i].type : nbrtype_text_choices[i].type;
        w->chosen_is_text = number ? 0 : 1;
        // Operations 1 and 2 only ask for a type; nothing is read or saved.
        if (op == 1 || op == 2) return End(a, NBRTYPE_OUT_CHOSEN);
        return ReadAndSave(a);
    }
    case NBRTYPE_LIST_LEFT:
        // For operations that picked their entry in the browser, Back returns there at the old
        // position. The preselection is set again from the start record, so the next entry does
        // not inherit the last choice.
        if (op == 6 || op == 10 || op == 11) {
            a->preselect = nbrtype_number_item(a->start.number_type);
            a->keep_position = 1;
            return Browse(a);
        }
        return End(a, NBRTYPE_OUT_BACK);
    default: return End(a, NBRTYPE_OUT_EXIT);
    }
}

// ---- 3. The browser ----

void Browse(App* a) {
    if (!SM_Alloc(&a->browse_params)) return End(a, NBRTYPE_OUT_NO_ENTRY);
    MbrListStart* s = a->browse_params;
    std::memset(s, 0, sizeof *s);
    s->memory = PB_MEM_DEFAULT;
    s->view = 0;
    s->key4_allowed = 0;
    s->order = 1;
    s->return_entry = 1;
    s->title = ooc_ptr(TEXT_ID(NBRTYPE_TXT_BROWSE_TITLE));
    s->label_1 = ooc_ptr(TEXT_ID(a->work->operation == 14 ? NBRTYPE_TXT_LABEL_NAME : NBRTYPE_TXT_LABEL));
    s->label_2 = ooc_ptr(TEXT_ID(NBRTYPE_TXT_BACK));
    // The kept position is used only on the way back from a later step; otherwise it is dropped
    // and the browser starts afresh.
    if (a->keep_position == 1 && a->browse_position) {
        s->position = a->browse_position;
    } else {
        s->position = nullptr;
        SM_Free(a->browse_position);
    }
    s->start_location = -1;
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) return End(a, NBRTYPE_OUT_NO_ENTRY);
    a->g.state = NBRTYPE_BROWSING;
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(s), 0, 0);
}

void EntryName(App* a) { nbrtype_entry_name(a->entry, a->work->name); }

// Takes over the entry and the position from the browser's result and then frees the result
// itself. What is still needed is copied out first.
void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    SM_Free(a->browse_params);
    if (!r) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // The old entry is freed only if the browser did not hand the same one back, since freeing it
    // then would leave the new pointer dangling.
    if (a->entry && a->entry != r->entry) kmf_sb_seq_free(a->entry);
    a->entry = r->entry;
    if (a->browse_position && a->browse_position != r->position) SM_Free(a->browse_position);
    a->browse_position = r->position;
    const bool failed = r->failed != 0, empty = r->empty != 0;
    const std::int32_t kind = r->kind;
    const std::uint8_t memory = r->entry_memory;
    const std::int16_t location = r->entry_location;
    os_block_dealloc(r);
    NbrtypeWork* w = a->work;
    const std::uint8_t op = w->operation;
    if (failed) {
        // Two failures are told apart: with `empty` set the dialog ends at once, otherwise a
        // warning is shown and NoteEnded ends it.
        if (empty) return End(a, NBRTYPE_OUT_NO_ENTRY);
        return Note(a, &NOTE_WARNING, NBRTYPE_TXT_NO_ENTRY, kNoteNoEntry);
    }
    if (kind == 0 || kind == 2) {
        // From here on the working copy holds the place of the picked entry and no longer the one
        // from the start record; ReadAndSave reads from it if no entry came along.
        w->memory = memory;
        w->location = location;
        // The picked entry's name replaces the start record's, and List then uses it as the title.
        EntryName(a);
        if (op == 14) {
            w->chosen_type = kNameType;
            w->chosen_is_text = 0;
            return ReadAndSave(a);
        }
        const bool sim = w->memory == PB_MEM_SIM;
        if (op == 12 || op == 13) {
            if (!sim) return ReadAndSave(a);
            // A SIM entry without a number loses nothing by getting one, so the question is
            // skipped and type 1 is used. A text field, such as type 8, still leads to the
            // question.
            if (a->start.field_type == kNumberType && !HasField(a->entry, PB_FT_NUMBER)) {
                w->chosen_type = 1;
                w->chosen_is_text = 0;
                return ReadAndSave(a);
            }
            return Question(a);
        }
        if (!sim) return List(a);
        // The same shortcut for operations that would show the list: a SIM entry without a number
        // gets type 1 and neither question nor list appears.
        if (!HasField(a->entry, PB_FT_NUMBER)) {
            w->chosen_type = 1;
            w->chosen_is_text = 0;
            return ReadAndSave(a);
        }
        return Question(a);
    }
    if (kind == 1) {
        SM_Free(a->browse_position);
        return End(a, NBRTYPE_OUT_BACK);
    }
    End(a, NBRTYPE_OUT_EXIT);
}

// ---- 4. The question ----

void Question(App* a) {
    if (!SM_Alloc(&a->confq_params)) return End(a, NBRTYPE_OUT_NO_ENTRY);
    ConfqDelegQuestion* q = a->confq_params;
    std::memset(q, 0, sizeof *q);
    q->question = TEXT_ID(NBRTYPE_TXT_QUESTION);
    q->first = TEXT_ID(NBRTYPE_TXT_NO);
    q->second = TEXT_ID(NBRTYPE_TXT_YES);
    a->confq_deleg = confq_delegApplication_create(0, a);
    if (!a->confq_deleg) return End(a, NBRTYPE_OUT_NO_ENTRY);
    a->g.state = NBRTYPE_CONFIRMING;
    ooc_send(a->confq_deleg, CONFQ_DELEG_QUESTION, ooc_ptr(q), 0, 0);
}

void Answered(App* a, OocWord answer) {
    a->confq_deleg = nullptr;
    SM_Free(a->confq_params);
    a->confq_answer = static_cast<std::uint8_t>(answer);
    const std::uint8_t op = a->work->operation;
    // Yes is the key labelled "Yes" (key A, 2795), no the key labelled
    // "No" (key B, 2763): the query gives 2 and 1 for them.
    if (answer == CONFQ_KEY_A) {
        // The type was fixed in Start for these two, so Yes leads straight to saving; the others
        // still have to choose one.
        if (op == 12 || op == 13) return ReadAndSave(a);
        return List(a);
    }
    if (answer == CONFQ_KEY_B) {
        // A refusal goes back to the browser for operations that came from there, with the
        // position kept so the user can pick another entry. Operations 3, 5, 7 and 8 end with
        // Back.
        if (op == 6 || op == 10 || op == 11 || op == 12 || op == 13) {
            a->keep_position = 1;
            return Browse(a);
        }
        return End(a, NBRTYPE_OUT_BACK);
    }
    End(a, NBRTYPE_OUT_EXIT);
}

// ---- 5. Reading and saving ----

// The entry as read carries the server's list position (sub-block 0x1F)
// beside its fields; the save dialog writes the list back as a record,
// which the server refuses with a sub-block that is no field, so the list
// it gets holds the fields only.
kmf_sb_node* FieldsOnly(kmf_sb_node* seq) {
    // Works in place on the list it is given and returns that same list, so the caller still has
    // one thing to free. A null from a failed copy passes through.
    if (!seq) return nullptr;
    kmf_sb_node* kept = nullptr;
    kmf_sb_node** tail = &kept;
    std::uint8_t count = 0;
    for (kmf_sb_node* f = kmf_sb_seq_first(seq); f;) {
        // Read before the node is cut loose or freed, because the link is lost after that.
        kmf_sb_node* next = f->next;
        f->next = nullptr;
        if (kmf_sb_id(f) == PB_SB_POSITION) {
            kmf_sb_free(f);
        } else {
            *tail = f;
            tail = &f->next;
            ++count;
        }
        f = next;
    }
    kmf_sb_seq_set_first(seq, kept);
    // The count byte of the record must match the fields left: name, position and number become
    // two fields with a count of 2.
    kmf_sb_bytes(seq)[PB_REC_COUNT] = count;
    return seq;
}

void Save(App* a) {
    NbrtypeWork* w = a->work;
    const std::uint8_t op = w->operation;
    if (!a->entry || !SM_Alloc(&a->save_request)) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // The save dialog gets a copy: the entry as read stays as it was for a
    // later save (after Back in the save dialog).
    if (a->save_fields) kmf_sb_seq_free(a->save_fields);
    a->save_fields = FieldsOnly(kmf_sb_seq_copy(a->entry));
    MsaveStart* s = a->save_request;
    std::memset(s, 0, sizeof *s);
    s->mode = 5;
    // The index for a new field, 128, is the default; operations 3 and 4 put the start record's
    // index in its place.
    s->field_index = kNewField;
    s->fields = a->save_fields;
    s->notes = 1;
    s->follow_up = 0;
    ucs2_char text[NBRTYPE_TEXT_UNITS];
    // A local copy, so that emptying it for operations 5 to 9 leaves the text in the working copy
    // untouched.
    std::memcpy(text, w->text, sizeof text);
    if (op == 3 || op == 4) {
        s->field_index = a->start.field_index;
        s->notes = 0;
    } else if (op == 5 || op == 6 || op == 7) {
        text[0] = 0;
        s->mode = 1;
    } else if (op == 8 || op == 9) {
        text[0] = 0;
        s->mode = 2;
    } else if (op == 14) {
        s->mode = 0;
        s->field_index = kNewField;
    }
    if (FollowUp(op)) s->follow_up = 1;
    if (!a->save_fields) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // The field goes into the copy and not into the entry, so choosing another type after Back
    // does not pile up fields. For a name this call may also change the request's field index,
    // hence it comes before the start message.
    nbrtype_add_field(a->save_fields, w->chosen_type, w->chosen_is_text != 0, text, &s->field_index);
    a->save_dialog = msave_dlg_hook_create(0, a);
    if (!a->save_dialog) return End(a, NBRTYPE_OUT_NO_ENTRY);
    a->g.state = NBRTYPE_SAVING;
    ooc_send(a->save_dialog, MSAVE_DLG_START, ooc_ptr(s), 0, 0);
}

void ReadAndSave(App* a) {
    // An entry from the browser or from an earlier pass is used without another read; only
    // operations started with a known place get past this line for the first time.
    if (a->entry) return Save(a);
    NbrtypeWork* w = a->work;
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    std::uint8_t* m = nullptr;
    if (n) {
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[6] = a->start.read_variant;
        n->header[PB_READ_HDR_MEMORY] = w->memory;
        // Copied as bytes because the header is a byte array and gives no alignment for a 16-bit
        // store.
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &w->location, 2);
        if (!kmf_msg_build(n, &m)) m = nullptr;
        // The node is only the source for the built message and is freed whether or not building
        // succeeded.
        kmf_msg_node_free(n);
    }
    if (!m) return End(a, NBRTYPE_OUT_NO_ENTRY);
    // kRoutes lets the reply through in this state only, so it must be set before the request goes
    // out. The cover panel fills the wait.
    a->g.state = NBRTYPE_READING;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, NBRTYPE_CONTENT_COVER, &blank_deleg_panel, 0);
    CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}

void ReadReply(App* a, const std::uint8_t* payload) {
    // The cover opened by ReadAndSave is released first, so it is gone on the failure path as
    // well.
    GenApp_ReleasePanel(&a->g);
    a->entry = nbrtype_reply_entry(payload);
    // A reply without the entry gives the save dialog nothing to work on.
    if (!a->entry) return End(a, NBRTYPE_OUT_NO_ENTRY);
    Save(a);
}

// ---- 6. The save dialog's result ----

void Saved(App* a, MsaveResult* r) {
    a->save_dialog = nullptr;
    SM_Free(a->save_request);
    if (a->save_fields) kmf_sb_seq_free(a->save_fields);
    a->save_fields = nullptr;
    const std::uint8_t op = a->work->operation;
    if (!r) return End(a, NBRTYPE_OUT_SAVED);
    // Kept apart because the result record is freed before the code is examined in the switch
    // below.
    const std::uint32_t code = r->code;
    if (code == 0) {
        a->saved_field_index = r->field_index;
        if (r->entry) {
            const std::uint8_t* h = kmf_sb_bytes(r->entry);
            // The place is taken from the header of the entry that was saved, as it may differ
            // from the place in the start record.
            a->result.memory = h[PB_REC_MEMORY];
            std::memcpy(&a->result.location, h + PB_REC_LOCATION, 2);
        }
    } else if (code == 1 && r->status == 1) {
        // This case carries no new place, so the start record's place and field index are
        // reported; the switch below then ends it as saved.
        a->result.memory = a->start.memory;
        a->result.location = static_cast<std::uint16_t>(a->start.location);
        a->saved_field_index = a->start.field_index;
    }
    if (r->entry) kmf_sb_seq_free(r->entry);
    os_block_dealloc(r);
    switch (code) {
    case 0:
        // Operations 3 and 4 turned off `notes` in Save, and the note is shown by this dialog
        // before it ends.
        if (op == 3 || op == 4) return Note(a, &NOTE_WAIT, NBRTYPE_TXT_SAVED, kNoteSaved);
        return End(a, NBRTYPE_OUT_SAVED);
    case 2:
        // Back from the save dialog reopens the list on the type last chosen. The entry is still
        // held, so the next choice saves without a new read.
        if (op >= 5 && op <= 9) {
            a->preselect = a->chosen_index;
            return List(a);
        }
        if (op == 14) {
            a->keep_position = 1;
            return Browse(a);
        }
        return End(a, NBRTYPE_OUT_SAVED);
    case 3: return End(a, NBRTYPE_OUT_EXIT);
    default: return End(a, NBRTYPE_OUT_SAVED);
    }
}

void NoteEnded(App* a) {
    // A value of 1 in either place means the user left with the exit action, which outranks the
    // note's purpose: even after a successful save the owner then gets NBRTYPE_EXIT.
    const bool exit = a->note_values[0] == 1 || a->note_values[1] == 1;
    if (exit) return End(a, NBRTYPE_OUT_EXIT);
    End(a, a->note_purpose == kNoteSaved ? NBRTYPE_OUT_SAVED : NBRTYPE_OUT_NO_ENTRY);
}

// ---- Dispatch ----

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    // Each event is tied to a state, so a late or repeated one is dropped instead of starting a
    // step twice.
    App* a = Self(g);
    switch (event) {
    case kEvWait: g->state = NBRTYPE_CREATED; return;
    case NBRTYPE_START:
        if (g->state == NBRTYPE_CREATED) Start(a, ooc_as<const NbrtypeStart>(x1));
        return;
    case OPT_DELEG_BACK:
    case OPT_DELEG_KEY:
    case OPT_DELEG_CHOSEN:
        // Only the first outcome counts: it is noted and the state moves on, while the work waits
        // for OPT_DELEG_GONE. Starting the next step here would overlap with a list that still
        // exists.
        if (g->state != NBRTYPE_LISTING) return;
        a->list_outcome = event == OPT_DELEG_BACK ? NBRTYPE_LIST_LEFT
                          : event == OPT_DELEG_KEY ? NBRTYPE_LIST_KEY
                                                   : NBRTYPE_LIST_CHOSEN;
        if (event == OPT_DELEG_CHOSEN) a->chosen_index = static_cast<std::uint8_t>(x1);
        g->state = NBRTYPE_LIST_ENDING;
        return;
    case OPT_DELEG_GONE:
        if (g->state == NBRTYPE_LIST_ENDING) ListEnded(a);
        else if (g->state == NBRTYPE_LISTING) {
            // Gone without a result: as left with the exit action.
            a->list_outcome = NBRTYPE_LIST_KEY;
            ListEnded(a);
        }
        return;
    case MBR_RESULT:
        if (g->state == NBRTYPE_BROWSING) Browsed(a, ooc_as<MbrResult>(x1));
        return;
    case CONFQ_DELEG_ANSWER:
        if (g->state == NBRTYPE_CONFIRMING) Answered(a, x1);
        return;
    case NBRTYPE_EV_READ_REPLY:
        if (g->state == NBRTYPE_READING) ReadReply(a, ooc_as<const std::uint8_t>(x1));
        return;
    case MSAVE_DLG_RESULT:
        if (g->state == NBRTYPE_SAVING) Saved(a, ooc_as<MsaveResult>(x1));
        return;
    case kEvNoteEnded:
        if (g->state != NBRTYPE_NOTE) return;
        a->note_values[0] = static_cast<std::uint8_t>(x1);
        a->note_values[1] = static_cast<std::uint8_t>(x2);
        return NoteEnded(a);
    default: return;
    }
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    // The end of a note becomes an own event, so it passes the same state check as the rest; other
    // notifications go to the general handler.
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        GenApp_Dispatch(GenApp_Of(o), kEvNoteEnded, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// The dialog draws no content of its own; its one panel is the blank cover.
void Fill(GenApp*, std::uint8_t) {}

// Covers an instance that is freed without passing through Finish, and so also releases the
// working copy.
void Freeing(GenApp* g) {
    App* a = Self(g);
    FreeHeld(a);
    SM_Free(a->work);
}

// Ties the phonebook's read response to the reading state and turns it into an own event. The row
// of zeros ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), NBRTYPE_READING, NBRTYPE_EV_READ_REPLY},
    {0, 0, 0},
};

// The depth of 3 must agree with the SM_StateStackN<3> member whose offset is given beside it.
const ContactsFrameKind kKind = {
    {&nbrtypeApplication_Class, &g_single, offsetof(App, stack), 3, /*timer=*/false, nullptr, kEvWait,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// Events from the child applications must be listed here to reach Dispatch. The read reply and the
// note's end are missing on purpose: they come through kRoutes and PanelNotified.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {NBRTYPE_START, CFrame_Event},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {MSAVE_DLG_RESULT, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing row, hence the minus 1.
const OocClass nbrtypeApplication_Class = {&nbrtypeApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(nbrtypeApplication), "nbrtypeApplication"};

void* nbrtypeApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

bool nbrtype_exists() { return g_single; }

const ContactsFrameKind* nbrtype_kind() { return &kKind; }
