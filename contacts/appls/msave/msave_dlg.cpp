// msave_dlgApplication: the save dialog.
#include "msave_dlg_app.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_types.h"

// ---- Replies ----

namespace {

// Holds a parsed reply for the length of one function and frees its tree on leaving. Blocks that
// Find returns lie inside that tree, so whatever must outlive the function is copied out first.
// Without a usable tree Find gives null, which spares the callers a check of their own.
struct Parsed {
    kmf_msg_node* node = nullptr;
    bool ok = false;
    explicit Parsed(const std::uint8_t* payload) {
        if (payload && kmf_msg_parse(payload, &node) && node) ok = true;
    }
    ~Parsed() {
        if (node) kmf_msg_node_free(node);
    }
    kmf_sb_node* Find(std::uint8_t id) const { return ok ? kmf_sb_find(node, id, nullptr) : nullptr; }
};

}  // namespace

// A status block in the reply means failure, and its absence means success. An unreadable reply
// and a status block with cause 0 both come out as 35, so a caller that sees PB_STATUS_OK knows
// the reply was read and named no cause.
std::uint8_t msave_reply_status(const std::uint8_t* payload) {
    Parsed p(payload);
    if (!p.ok) return 35;
    if (kmf_sb_node* s = p.Find(PB_SB_STATUS)) {
        const std::uint8_t cause = kmf_sb_bytes(s)[PB_SB_VALUE];
        return cause ? cause : 35;
    }
    return PB_STATUS_OK;
}

// The record is copied because the parsed tree is freed on return. The copy belongs to the caller,
// which releases it through FreeSeq or passes it on in the result.
kmf_sb_node* msave_reply_entry(const std::uint8_t* payload) {
    Parsed p(payload);
    kmf_sb_node* record = p.Find(PB_SB_RECORD);
    return record ? kmf_sb_seq_copy(record) : nullptr;
}

// The three outputs are written only when true is returned. The location is copied bytewise, since
// its place in the block need not be aligned for a 16-bit read.
bool msave_reply_ref(const std::uint8_t* payload, std::uint8_t sb_id, std::uint8_t* field_index,
                     std::uint16_t* location, std::uint8_t* memory) {
    Parsed p(payload);
    kmf_sb_node* r = p.Find(sb_id);
    if (!r) return false;
    const std::uint8_t* b = kmf_sb_bytes(r);
    *field_index = b[PB_REF_FIELD_ID];
    std::memcpy(location, b + PB_REF_LOCATION, 2);
    *memory = b[PB_REF_MEMORY];
    return true;
}

// Reduces the answer to one memory that can be written to: phone and SIM together count as phone,
// and so does a reply without the block.
std::uint8_t msave_reply_memory(const std::uint8_t* payload) {
    Parsed p(payload);
    kmf_sb_node* s = p.Find(PB_SB_DEFAULT_MEMORY);
    if (!s) return PB_MEM_PHONE;
    const std::uint8_t m = kmf_sb_bytes(s)[PB_SB_VALUE];
    return m == PB_MEM_PHONE_AND_SIM ? PB_MEM_PHONE : m;
}

// Zeroes the whole buffer first, so the text is terminated wherever the loop stops. With units 4
// at most three characters are stored and out[3] stays 0.
void msave_field_text(const kmf_sb_node* field, ucs2_char* out, unsigned units) {
    std::memset(out, 0, units * sizeof(ucs2_char));
    if (!field || units == 0) return;
    const std::uint8_t* b = kmf_sb_bytes(field);
    const std::uint8_t id = b[0];
    const unsigned at = id == PB_FT_NUMBER ? 10 : 6;
    // A field made here carries no length until it is sent: its room then.
    const std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t room = kmf_sb_table_size(id);
    const unsigned end = length && length < room ? length : room;
    // Characters lie low byte first. For a name field of length 10 the text starts at 6, so the
    // bytes at 6 to 9 give two characters; an odd last byte is not read.
    for (unsigned i = 0, p = at; i + 1 < units && p + 1 < end; ++i, p += 2) {
        const ucs2_char c = static_cast<ucs2_char>(b[p] | b[p + 1] << 8);
        if (!c) break;
        out[i] = c;
    }
}

namespace {

using App = msave_dlgApplication;
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Handed to the frame by address in kKind; the code here just reads it, in msave_dlg_exists.
bool g_single = false;

// Events of the dialog's own: the first is named in kKind and puts the dialog in its created
// state, the second is raised by PanelNotified when a note closes.
enum : std::uint16_t { kEvWait = 1, kEvNoteEnded = 2 };
constexpr std::uint16_t kNoteEnded = 65;
// Field indexes with a special meaning. 128 marks a field that has no place in a stored entry yet;
// 129 stands for no field at all, so passing it to NewRecord as an index to skip leaves out
// nothing that carries a regular index.
constexpr std::uint8_t kNewField = 128, kNoField = 129;
// The location of an entry that is not stored. Location gives it for a missing record too, so both
// cases take the same branches.
constexpr std::uint16_t kNewLocation = 0xFFFF;
// Causes from write replies that steer what follows: the text of the error note, which field is
// edited again, and with 62 a fresh start as a new entry.
constexpr std::uint8_t kStatusNameLong = 54, kStatusNumberLong = 57, kStatusFull = 47, kStatusNewEntry = 62,
                       kStatusBadNumber = 67;

// What follows a note.
enum : std::uint8_t { kAfterNothing = 1, kAfterNameUsed, kAfterError, kAfterSaved };

// For these memories Write sends the whole record even when one field changes, and Written works
// out the field index itself.
bool IsSim(std::uint8_t m) { return m == PB_MEM_SIM || m == PB_MEM_FDN || m == 8; }
// The field types whose text is kept in other_text. PromptFor has a prompt for each, so a type
// added here needs one there as well, or it gets the general prompt.
bool IsOtherText(std::uint8_t t) { return t == 8 || t == 9 || t == 10 || t == 44; }
bool Empty(const ucs2_char* t) { return !t || !t[0]; }
std::uint8_t Index(const kmf_sb_node* f) { return kmf_sb_bytes(f)[4]; }
std::uint8_t Memory(const kmf_sb_node* seq) { return seq ? kmf_sb_bytes(seq)[PB_REC_MEMORY] : 0; }
std::uint16_t Location(const kmf_sb_node* seq) {
    std::uint16_t l = kNewLocation;
    if (seq) std::memcpy(&l, kmf_sb_bytes(seq) + PB_REC_LOCATION, 2);
    return l;
}
bool Has(const kmf_sb_node* seq, std::uint8_t id) {
    for (kmf_sb_node* f = seq ? kmf_sb_seq_first(seq) : nullptr; f; f = f->next)
        if (kmf_sb_id(f) == id) return true;
    return false;
}
bool HasNameOrNumber(const kmf_sb_node* seq) { return Has(seq, PB_FT_NAME) || Has(seq, PB_FT_NUMBER); }

// The units are the room in dst and must be at least 1, as the terminator is written in every
// case. Longer text is cut: "ABCDE" with units 4 becomes "ABC". A null source gives an empty text.
void CopyText(ucs2_char* dst, const ucs2_char* src, unsigned units) {
    unsigned i = 0;
    for (; src && i + 1 < units && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// A new record with the header of `from` and copies of its fields except
// those at the two indexes.
kmf_sb_node* NewRecord(const kmf_sb_node* from, std::uint8_t skip_1, std::uint8_t skip_2) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) return nullptr;
    // The new record keeps its own first four bytes and its own field count, because fewer fields
    // may follow than the source has.
    if (from) std::memcpy(kmf_sb_bytes(seq) + 4, kmf_sb_bytes(from) + 4, PB_REC_COUNT - 4);
    for (kmf_sb_node* f = from ? kmf_sb_seq_first(from) : nullptr; f; f = f->next) {
        if (Index(f) == skip_1 || Index(f) == skip_2) continue;
        kmf_sb_node* c = kmf_sb_copy(f);
        // An appended field belongs to the record. One that was refused is still ours and is
        // released here.
        if (c && !kmf_sb_seq_append(seq, c)) kmf_sb_free(c);
    }
    return seq;
}
// Takes the pointer by reference and clears it, so a second call does nothing and Freeing can run
// whatever the flow has already released.
void FreeSeq(kmf_sb_node*& s) {
    if (s) kmf_sb_seq_free(s);
    s = nullptr;
}

void Edit(App* a);
void Check(App* a);
void NameCheck(App* a);
void Write(App* a);
void Erase(App* a);
void Finish(App* a);
void SavedNote(App* a);
void ErrorNote(App* a);
void AskSim(App* a);
void RetryDecision(App* a);

// ---- The blank screen under requests ----

void Busy(App* a) {
    a->step_var = 6;
    // One blank screen serves a run of requests. If it cannot be made the request still goes out,
    // just without the screen.
    if (a->blank_shown) return;
    a->blank_deleg = blank_delegApplication_create(0, a);
    if (!a->blank_deleg) return;
    ooc_send(a->blank_deleg, BLANK_DELEG_START, 0, 0, 0);
    a->blank_shown = 1;
}
void Answered(App* a) {
    a->step_var = 5;
    if (!a->blank_shown) return;
    // Flag and pointer are cleared before the terminate message is sent, so code that runs during
    // that message finds no blank left to end.
    a->blank_shown = 0;
    void* b = a->blank_deleg;
    a->blank_deleg = nullptr;
    if (b) ooc_send(b, GEN_APP_TERMINATE, 0, 0, 0);
}

// Sends a built message and waits in the given state. The state is set before sending because
// Dispatch drops a reply that does not match it. A null message ends the dialog, so callers return
// straight after this call.
void Send(App* a, std::uint8_t resource, std::uint8_t* m, std::uint8_t state) {
    if (!m) {
        // Nothing could be built: as a failed request.
        a->status = 35;
        a->result_code = MSAVE_LEFT;
        return Finish(a);
    }
    a->g.state = state;
    Busy(a);
    CM_ComMgr_SendToResource(resource, a, m);
}
// Uses up the node whatever happens, so the caller must not touch it afterwards. A null node or a
// failed build gives null, which Send turns into a failed request; this is why callers can pass a
// null node on without a check.
std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    if (n && !kmf_msg_build(n, &m)) m = nullptr;
    if (n) kmf_msg_node_free(n);
    return m;
}
// Makes a four-byte message of 0, id, value, 0. When there is no memory the null goes through Send
// and ends the dialog.
std::uint8_t* Raw4(std::uint8_t id, std::uint8_t value) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) m[0] = 0, m[1] = id, m[2] = value, m[3] = 0;
    return m;
}

// ---- Notes ----

void NoteShow(App* a, const PANEL_DEFINITION* kind, const ucs2_char* text, std::uint8_t next) {
    // The first word counts the words of the record, itself included: 3 here, 5 in SavedNote. The
    // record lives in the application because the panel receives a pointer to it.
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(text);
    // Remembers which branch NoteEnded takes once the panel reports that the note has closed.
    a->note_next = next;
    a->exit_flag = 0;
    a->g.state = MSAVE_S_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attrs), 0);
}
const PANEL_DEFINITION* KindA() { return &NOTE_WAIT; }
const PANEL_DEFINITION* KindB() { return &NOTE_WARNING; }
const PANEL_DEFINITION* KindC() { return &NOTE_WARNING; }

// ---- 13. Finish ----

void Complete(App* a) {
    MsaveResult* r = a->result;
    // The result block leaves with the finishing event, so the pointer is cleared first and
    // Freeing does not release it as well. If the block could not be allocated, the event carries
    // null.
    a->result = nullptr;
    if (r) {
        r->code = static_cast<std::uint32_t>(a->result_code);
        // The entry read back moves into the result. Clearing the pointer keeps Freeing from
        // releasing a record that is now part of the result.
        r->entry = a->read_entry;
        a->read_entry = nullptr;
        r->field_index = a->field_index;
        // A SIM entry that was stored anew in the phone has other field indexes there. The index
        // is therefore looked up in the entry read back: with MSAVE_MODE_NUMBER it becomes that of
        // the first number field. In other modes field_index stands as it is.
        if (r->code == MSAVE_SAVED && r->entry && Memory(a->request.fields) == PB_MEM_SIM &&
            Memory(r->entry) == PB_MEM_PHONE && a->operation == MSAVE_OP_ENTRY) {
            const std::uint8_t want = a->request.mode == MSAVE_MODE_NAME ? PB_FT_NAME
                                      : a->request.mode == MSAVE_MODE_NUMBER ? PB_FT_NUMBER
                                                                             : 0;
            for (kmf_sb_node* f = want ? kmf_sb_seq_first(r->entry) : nullptr; f; f = f->next)
                if (kmf_sb_id(f) == want) {
                    r->field_index = Index(f);
                    break;
                }
        }
        r->status = a->status;
    }
    a->finishing = 0;
    GenApp_Finish(&a->g, MSAVE_DLG_RESULT, ooc_ptr(r));
}

void Finish(App* a) {
    // Ends the flow in one or two steps. With a stored entry to read, the dialog waits in
    // MSAVE_S_READING and Complete runs on the reply; otherwise Complete runs at once.
    Answered(a);
    a->result = static_cast<MsaveResult*>(os_block_alloc(sizeof(MsaveResult)));
    if (a->result) std::memset(a->result, 0, sizeof *a->result);
    // An entry left from the name check is dropped here, or it would go out as the saved one.
    FreeSeq(a->read_entry);
    // The entry is read back when something was stored at a known place.
    if (a->status == PB_STATUS_OK && a->location != kNewLocation && a->result) {
        kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
        if (n) {
            // 1 reads by location, while NameCheck uses 2 to search by name with the location set
            // to 0xFFFF.
            a->read_by = 1;
            a->read_location = a->location;
            n->header[PB_READ_HDR_WALK_MODE] = 1;
            n->header[PB_READ_HDR_ORDER_KIND] = a->read_by;
            n->header[PB_READ_HDR_WANTED] = 1;
            n->header[PB_READ_HDR_MEMORY] = a->memory;
            std::memcpy(n->header + PB_READ_HDR_LOCATION, &a->read_location, 2);
            if (std::uint8_t* m = Build(n)) {
                // Both reads wait in the same state. This flag tells Dispatch that the reply
                // belongs to the result and not to the name check.
                a->finishing = 1;
                a->g.state = MSAVE_S_READING;
                Busy(a);
                CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
                return;
            }
        }
    }
    Complete(a);
}

// Sets the outcome code alone. The status keeps the cause of an earlier failure, and Finish passes
// it on in the result.
void End(App* a, std::int32_t code) {
    a->result_code = code;
    Finish(a);
}

// ---- 3. Prepare ----

std::uint8_t Retries(const App* a) {
    // Gives 2 for phone or SIM, or 1 when a new phone entry is being made or there is other text.
    // RetryDecision counts down before it looks, so 2 leads to the offer of the other memory and 1
    // leads back to the editor.
    if (a->memory == PB_MEM_PHONE || a->memory == PB_MEM_SIM)
        return static_cast<std::uint8_t>(2 - ((a->new_entry || !Empty(a->other_text)) ? 1 : 0));
    return 1;
}


// Turns the request into the working state: texts into the buffers, then the kind of write, the
// memory and the record to send. The memory must be settled before the call, since the SIM rules
// below depend on it.
void Prepare(App* a) {
    const MsaveStart& s = a->request;
    if (!SM_Alloc(&a->name, MSAVE_NAME_UNITS * sizeof(ucs2_char)) ||
        !SM_Alloc(&a->number, MSAVE_NUMBER_UNITS * sizeof(ucs2_char)) ||
        !SM_Alloc(&a->other_text, MSAVE_OTHER_UNITS * sizeof(ucs2_char)))
        return End(a, MSAVE_LEFT);
    std::memset(a->name, 0, MSAVE_NAME_UNITS * sizeof(ucs2_char));
    std::memset(a->number, 0, MSAVE_NUMBER_UNITS * sizeof(ucs2_char));
    std::memset(a->other_text, 0, MSAVE_OTHER_UNITS * sizeof(ucs2_char));
    a->notes = s.notes;
    bool found = false;
    kmf_sb_node* first_number = nullptr;
    bool second_number = false;
    // Walks the whole list even after a match. The SIM rule needs to know of a second number, and
    // several fields may share index 128, in which case a name, a number and another text can each
    // fill their buffer and the last match sets field_type.
    for (kmf_sb_node* f = kmf_sb_seq_first(s.fields); f; f = f->next) {
        const std::uint8_t id = kmf_sb_id(f);
        if (id == PB_FT_NUMBER) {
            if (first_number) second_number = true;
            else first_number = f;
        }
        if (Index(f) != s.field_index) continue;
        if (id == PB_FT_NAME) {
            msave_field_text(f, a->name, MSAVE_NAME_UNITS);
            a->field_type = PB_FT_NAME;
            found = true;
        } else if (id == PB_FT_NUMBER) {
            msave_field_text(f, a->number, MSAVE_NUMBER_UNITS);
            a->field_type = PB_FT_NUMBER;
            // The type is kept twice because a later field of another text type overwrites
            // sub_type; number_type still holds the number's own type for Write.
            a->sub_type = a->number_type = kmf_sb_bytes(f)[5];
            found = true;
        } else if (IsOtherText(id)) {
            msave_field_text(f, a->other_text, MSAVE_OTHER_UNITS);
            a->field_type = a->sub_type = id;
            found = true;
        }
    }
    // An index from 1 to 128 is kept, others become 129. So 3 stays 3 and 0 becomes 129, which
    // then counts as a field to add.
    a->field_index = s.field_index >= 1 && s.field_index <= kNewField ? s.field_index : kNoField;
    a->location = Location(s.fields);
    a->request_field_index = s.field_index;
    // Without a location the whole entry is written. In a stored entry a name at index 2 is
    // replaced in MSAVE_MODE_NAME and changed in place in MSAVE_MODE_AS_GIVEN, while a name at
    // index 128 is added. A number with a stored index is replaced in either mode.
    if (a->location == kNewLocation) {
        a->operation = MSAVE_OP_ENTRY;
    } else if (found) {
        a->operation = MSAVE_OP_ADD;
        if (a->field_index < kNewField)
            a->operation = a->field_type != PB_FT_NUMBER && s.mode == MSAVE_MODE_AS_GIVEN ? MSAVE_OP_CHANGE
                                                                                            : MSAVE_OP_REPLACE;
    } else {
        a->operation = MSAVE_OP_ADD;
    }
    // The SIM holds one name and one number per entry: what does not fit
    // goes to a new phone entry.
    a->new_entry = 0;
    // In MSAVE_MODE_NUMBER a number already stored is enough to force a phone entry. For a number
    // given in the request itself a second one is needed, because the first number found may be
    // that very one.
    if (a->operation == MSAVE_OP_ADD && a->memory == PB_MEM_SIM) {
        const bool other = s.mode == MSAVE_MODE_OTHER || !Empty(a->other_text);
        const bool number = (s.mode == MSAVE_MODE_NUMBER || !Empty(a->number)) && first_number &&
                            ((s.mode == MSAVE_MODE_NUMBER && Index(first_number) != kNewField) || second_number);
        if (other || number) a->new_entry = 1;
    }
    if (s.mode == MSAVE_MODE_NEW_PHONE) a->new_entry = 1;
    if (a->new_entry) {
        a->memory = PB_MEM_PHONE;
        a->location = kNewLocation;
        a->operation = MSAVE_OP_ENTRY;
        for (kmf_sb_node* f = kmf_sb_seq_first(s.fields); f; f = f->next)
            if (kmf_sb_id(f) == PB_FT_NAME) {
                // The name goes through a buffer of its own because msave_field_text blanks its
                // output. An empty name field would otherwise wipe a name taken from the request.
                ucs2_char n[MSAVE_NAME_UNITS];
                msave_field_text(f, n, MSAVE_NAME_UNITS);
                if (!Empty(n)) std::memcpy(a->name, n, sizeof n);
                break;
            }
    }
    FreeSeq(a->write_entry);
    // For a change the record stays whole, as Write puts the new text at the old field's place.
    // Otherwise the edited field is left out here and Write supplies its new text, so the record
    // shows what would remain without that field; Check relies on this.
    a->write_entry = a->operation == MSAVE_OP_CHANGE ? kmf_sb_seq_copy(s.fields)
                                                     : NewRecord(s.fields, s.field_index, a->field_index);
    switch (s.mode) {
    // The mode is stored directly as the field to edit, so these three modes must keep the same
    // values as the matching MSAVE_EDIT constants.
    case MSAVE_MODE_NAME: case MSAVE_MODE_NUMBER: case MSAVE_MODE_OTHER: a->edit_field = s.mode; break;
    case MSAVE_MODE_NEW: case MSAVE_MODE_NEW_THIRD: a->edit_field = MSAVE_EDIT_NAME; break;
    default: a->edit_field = MSAVE_EDIT_NONE; break;
    }
    // Must come after new_entry, memory and other_text are settled, since the count is derived
    // from them.
    a->retries = Retries(a);
    a->result_code = MSAVE_SAVED;
    a->status = PB_STATUS_OK;
    a->confq_purpose = 0;
    a->other_memory_chosen = 0;
}

// ---- 4. Edit ----

struct Prompt {
    std::uint16_t text;
    std::uint8_t editor, input;
};
// The type matters only when the field is neither name nor number.
Prompt PromptFor(std::int32_t field, std::uint8_t type) {
    if (field == MSAVE_EDIT_NAME) return {MSAVE_TXT_NAME_PROMPT, QUERY_EDITOR_TEXT, 3};
    if (field == MSAVE_EDIT_NUMBER) return {MSAVE_TXT_NUMBER_PROMPT, QUERY_EDITOR_NUMBER, 0};
    switch (type) {
    case 8: return {905, QUERY_EDITOR_ADDRESS, 0};
    case 9: return {907, QUERY_EDITOR_TEXT, 3};
    case 10: return {906, QUERY_EDITOR_TEXT, 2};
    case 44: return {908, QUERY_EDITOR_ADDRESS, 0};
    default: return {1458, QUERY_EDITOR_TEXT, 0};
    }
}
ucs2_char* FieldBuffer(App* a, std::int32_t field) {
    return field == MSAVE_EDIT_NAME ? a->name : field == MSAVE_EDIT_NUMBER ? a->number : a->other_text;
}
unsigned FieldUnits(std::int32_t field) {
    return field == MSAVE_EDIT_NAME ? MSAVE_NAME_UNITS : field == MSAVE_EDIT_NUMBER ? MSAVE_NUMBER_UNITS
                                                                                    : MSAVE_OTHER_UNITS;
}

void Edit(App* a) {
    // Requests that need no typing skip the editor here and join the flow at the check.
    if (a->edit_field == MSAVE_EDIT_NONE) return Check(a);
    if (!SM_Alloc(&a->edit_text, MSAVE_EDIT_UNITS * sizeof(ucs2_char))) return End(a, MSAVE_LEFT);
    std::memset(a->edit_text, 0, MSAVE_EDIT_UNITS * sizeof(ucs2_char));
    // The editor works on a copy, so leaving it does not touch the field's buffer. TextAccepted
    // copies the text back before the next Edit blanks this one.
    CopyText(a->edit_text, FieldBuffer(a, a->edit_field), FieldUnits(a->edit_field));
    const Prompt p = PromptFor(a->edit_field, a->sub_type);
    QueryParams& q = a->query_params;
    q = QueryParams{};
    q.prompt = TEXT_ID(p.text);
    q.buffer = a->edit_text;
    // One unit is held back for the terminator.
    q.max_length = static_cast<std::uint16_t>(FieldUnits(a->edit_field) - 1);
    q.number_flag = a->edit_field == MSAVE_EDIT_NUMBER ? 1 : 0;
    q.editor_kind = p.editor;
    q.input_mode = p.input;
    a->query_deleg = query_delegApplication_create(0, a);
    // A query that cannot be made (one runs already): the user cannot go on.
    if (!a->query_deleg) return End(a, MSAVE_LEFT);
    a->g.state = MSAVE_S_EDITING;
    ooc_send(a->query_deleg, QUERY_DELEG_START, ooc_ptr(&a->query_params), 0, 0);
}

void TextAccepted(App* a) {
    a->query_deleg = nullptr;
    CopyText(FieldBuffer(a, a->edit_field), a->edit_text, FieldUnits(a->edit_field));
    const std::int32_t mode = a->request.mode;
    // A new entry asks for the name, then the number, then goes to Check. MSAVE_MODE_NEW_THIRD
    // adds a third step for the other text. The other modes edit one field and go to Check
    // directly.
    if ((mode == MSAVE_MODE_NEW || mode == MSAVE_MODE_NEW_THIRD) && a->edit_field == MSAVE_EDIT_NAME) {
        a->edit_field = MSAVE_EDIT_NUMBER;
        return Edit(a);
    }
    if (mode == MSAVE_MODE_NEW_THIRD && a->edit_field == MSAVE_EDIT_NUMBER) {
        a->edit_field = MSAVE_EDIT_OTHER;
        return Edit(a);
    }
    Check(a);
}

void TextNotGiven(App* a, OocWord end) {
    a->query_deleg = nullptr;
    a->query_end = static_cast<std::uint8_t>(end);
    const std::int32_t mode = a->request.mode;
    // Back goes one step up the same chain: from the other text to the number, from there to the
    // name, and from the name out of the dialog with MSAVE_BACK. With a single field to edit it
    // leaves at once. Any other ending counts as MSAVE_LEFT.
    if (a->query_end == QUERY_BACK) {
        if ((mode == MSAVE_MODE_NEW || mode == MSAVE_MODE_NEW_THIRD) && a->edit_field != MSAVE_EDIT_NAME) {
            a->edit_field = a->edit_field == MSAVE_EDIT_OTHER ? MSAVE_EDIT_NUMBER : MSAVE_EDIT_NAME;
            return Edit(a);
        }
        return End(a, MSAVE_BACK);
    }
    End(a, MSAVE_LEFT);
}

// ---- 5. Anything to save? ----

bool SomethingToSave(const App* a) {
    const bool name = !Empty(a->name), number = !Empty(a->number), other = !Empty(a->other_text);
    switch (a->request.mode) {
    // An entry not stored yet may have its name left empty if it has a number, whereas in a stored
    // entry an empty name gives nothing to save.
    case MSAVE_MODE_NAME: return a->operation == MSAVE_OP_ENTRY ? name || number : name;
    case MSAVE_MODE_NUMBER: return number;
    case MSAVE_MODE_OTHER:
        if (!other) return false;
        // Other text does not make an entry by itself: a new one needs a name with it.
        if (a->operation == MSAVE_OP_ENTRY && !a->new_entry && !name) return false;
        // When a SIM entry moves to the phone, a name or number that comes along from the old
        // entry is enough.
        if (a->new_entry && !name && !number) return HasNameOrNumber(a->write_entry);
        return true;
    case MSAVE_MODE_NEW:
    case MSAVE_MODE_NEW_THIRD: return name || number;
    case MSAVE_MODE_AS_GIVEN:
        if (a->operation == MSAVE_OP_ADD || a->operation == MSAVE_OP_CHANGE) return name || number || other;
        if (a->operation == MSAVE_OP_ENTRY) return a->write_entry != nullptr;
        return true;
    default: return true;
    }
}

void Check(App* a) {
    if (SomethingToSave(a)) return NameCheck(a);
    // Emptying a stored field means erasing it. A name emptied beside a number erases that one
    // field (kind 1); the number emptied in an entry with nothing else erases the whole entry
    // (kind 2). In MSAVE_MODE_OTHER just the field goes.
    if (a->operation == MSAVE_OP_REPLACE) {
        a->erase_kind = !HasNameOrNumber(a->write_entry) && a->request.mode != MSAVE_MODE_OTHER ? 2 : 1;
        return Erase(a);
    }
    NoteShow(a, KindB(), TEXT_ID(MSAVE_TXT_NOTHING), kAfterNothing);
}

// ---- 6. Name check ----

void NameCheck(App* a) {
    // The search runs when the write can bring in a name: a whole entry, an edited name field, or
    // a change while a name is held. Adding a number to a stored entry skips it, and so does an
    // empty name.
    const bool check = a->operation == MSAVE_OP_ENTRY ||
                       ((a->operation == MSAVE_OP_ADD || a->operation == MSAVE_OP_REPLACE) &&
                        a->edit_field == MSAVE_EDIT_NAME) ||
                       (a->operation == MSAVE_OP_CHANGE && !Empty(a->name));
    if (!check || Empty(a->name)) return Write(a);
    a->read_by = 2;
    a->read_location = kNewLocation;
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (n) {
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = a->read_by;
        n->header[PB_READ_HDR_WANTED] = 1;
        n->header[PB_READ_HDR_MEMORY] = a->memory;
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &a->read_location, 2);
        // A name that cannot be packed leaves no node, and Send then ends the dialog as for a
        // failed request.
        if (!pb_sb_name_to_msg(a->name, 0, n)) {
            kmf_msg_node_free(n);
            n = nullptr;
        }
    }
    Send(a, CFRAME_RES_PHONEBOOK, Build(n), MSAVE_S_READING);
}

void NameRead(App* a, const std::uint8_t* payload) {
    FreeSeq(a->read_entry);
    a->read_entry = msave_reply_entry(payload);
    const kmf_sb_node* e = a->read_entry;
    // Finding the entry that is being edited is no clash, so it is written without a question.
    // After cause 62 the flow is building a new entry, and then even that one counts as a clash.
    const bool same = e && Location(e) == Location(a->request.fields) && Memory(e) == Memory(a->request.fields);
    if (!e || (same && a->status != kStatusNewEntry)) {
        FreeSeq(a->read_entry);
        return Write(a);
    }
    NoteShow(a, KindB(), TEXT_ID(MSAVE_TXT_NAME_USED), kAfterNameUsed);
}

void Question(App* a, std::uint16_t kind);

void NameUsedEnded(App* a) {
    if (a->exit_flag) {
        // The entry found is released on the ways out that do not ask. Before a question it is
        // kept, because QuestionAnswered takes its location.
        FreeSeq(a->read_entry);
        return End(a, MSAVE_LEFT);
    }
    // Here the user is asked whether to replace the entry found, instead of whether to add to it.
    if (IsSim(a->memory) || a->new_entry ||
        (a->request.mode == MSAVE_MODE_NAME && Location(a->request.fields) != kNewLocation))
        return Question(a, 4);
    // With a new name and no number there is nothing to add to the entry found, so the user goes
    // back to the name.
    if (a->request.mode == MSAVE_MODE_NEW && Empty(a->number)) {
        FreeSeq(a->read_entry);
        a->edit_field = MSAVE_EDIT_NAME;
        return Edit(a);
    }
    Question(a, 3);
}

// ---- 7. Questions ----

void Question(App* a, std::uint16_t kind) {
    // Three kinds lead to three purposes that QuestionAnswered acts on: 2 gives purpose 3 (use the
    // other memory), 3 gives 1 (add to the entry found) and 4 gives 2 (replace it). The latter two
    // show the name, passed by pointer from the application's buffer.
    a->step_var = kind;
    std::uint16_t event;
    const void* record;
    if (kind == 2) {
        a->confq_purpose = 3;
        a->confq_params = ConfqDelegQuestion{};
        a->confq_params.question = TEXT_ID(MSAVE_TXT_OTHER_MEMORY);
        event = CONFQ_DELEG_QUESTION;
        record = &a->confq_params;
    } else {
        a->confq_purpose = kind == 3 ? 1 : 2;
        a->confq_name_params = ConfqDelegArgQuestion{};
        a->confq_name_params.question = TEXT_ID(kind == 3 ? MSAVE_TXT_ADD_TO : MSAVE_TXT_REPLACE);
        a->confq_name_params.argument = a->name;
        a->confq_name_params.style = 1;
        event = CONFQ_DELEG_ARG_QUESTION;
        record = &a->confq_name_params;
    }
    a->confq_deleg = confq_delegApplication_create(0, a);
    if (!a->confq_deleg) {
        FreeSeq(a->read_entry);
        a->confq_purpose = 0;
        return End(a, MSAVE_LEFT);
    }
    a->g.state = MSAVE_S_CONFIRMING;
    ooc_send(a->confq_deleg, event, ooc_ptr(record), 0, 0);
}

void ChooseType(App* a);

void QuestionAnswered(App* a, OocWord answer) {
    a->confq_deleg = nullptr;
    a->confq_answer = static_cast<std::uint8_t>(answer);
    const std::int32_t purpose = a->confq_purpose;
    // Taken before the record is released, as adding and replacing both write to this place. For
    // the question about the other memory no entry is held and the value is 0xFFFF, which that
    // branch does not use.
    const std::uint16_t read_location = Location(a->read_entry);
    FreeSeq(a->read_entry);
    // The keys: 1 yes, 2 no, 5 the exit action; any other as yes.
    if (answer == 2) {
        a->confq_purpose = 0;
        // Refusing the other memory starts the count afresh and reopens the field that was too
        // long: the name for cause 54, otherwise the number. If a number is already held the
        // dialog ends with MSAVE_BACK instead.
        if (purpose == 3) {
            a->retries = a->memory == PB_MEM_PHONE || a->memory == PB_MEM_SIM ? 2 : 1;
            a->edit_field = a->status == kStatusNameLong ? MSAVE_EDIT_NAME : MSAVE_EDIT_NUMBER;
            if (a->edit_field == MSAVE_EDIT_NUMBER && !Empty(a->number)) return End(a, MSAVE_BACK);
            return Edit(a);
        }
        a->edit_field = MSAVE_EDIT_NAME;
        return Edit(a);
    }
    if (answer == CONFQ_END_KEY) {
        a->confq_purpose = 0;
        return End(a, MSAVE_LEFT);
    }
    if (answer != 1) {
        // Any other answer changes nothing: the flow goes on as after yes.
        if (purpose == 3) return NameCheck(a);
        return Write(a);
    }
    // Whatever is written after a yes goes in as a new field.
    a->field_index = kNewField;
    if (purpose == 1) {
        a->confq_purpose = 0;
        a->location = read_location;
        // A number to be added needs its type chosen first. Without a number, or after cause 62,
        // the write follows directly.
        if (a->status == kStatusNewEntry || Empty(a->number)) {
            a->operation = MSAVE_OP_ADD;
            return Write(a);
        }
        return ChooseType(a);
    }
    if (purpose == 2) {
        a->operation = MSAVE_OP_ENTRY;
        a->location = read_location;
        // Makes Written erase the entry the request came from, if it was a stored one. The purpose
        // stays 2 on this path because SavedNote picks the "replaced" text by it.
        a->replace_chosen = 1;
        return Write(a);
    }
    a->operation = MSAVE_OP_ENTRY;
    a->location = kNewLocation;
    a->confq_purpose = 0;
    a->other_memory_chosen = 1;
    // Phone becomes SIM, and SIM or another memory becomes phone. The name check runs again
    // because the name may be in use there.
    a->memory = a->memory == PB_MEM_PHONE ? PB_MEM_SIM : PB_MEM_PHONE;
    NameCheck(a);
}

// ---- 9. Number type ----

void ChooseType(App* a) {
    NbrtypeStart& t = a->type_params;
    // The parameters are kept in the application, since the type dialog is started with a pointer
    // to them. A location of 0xFFFF becomes -1 in the signed field.
    t = NbrtypeStart{};
    t.field_type = PB_FT_NUMBER;
    t.memory = a->memory;
    t.location = static_cast<std::int16_t>(a->location);
    t.field_index = a->field_index;
    t.aux = 0;
    CopyText(t.name, a->name, NBRTYPE_NAME_UNITS);
    t.number_type = a->sub_type;
    t.operation = 2;
    a->type_deleg = nbrtypeApplication_create(0, a);
    if (!a->type_deleg) return End(a, MSAVE_LEFT);
    a->g.state = MSAVE_S_TYPING;
    ooc_send(a->type_deleg, NBRTYPE_START, ooc_ptr(&a->type_params), 0, 0);
}

void TypeChosen(App* a, const NbrtypeResult* r) {
    a->type_deleg = nullptr;
    if (r) a->type_result = *r;
    const std::uint8_t code = r ? r->code : 0;
    if (code == NBRTYPE_DONE) {
        // Both copies of the type are set because Write takes number_type for the number in the
        // record and sub_type for the field message.
        a->sub_type = a->number_type = a->type_result.type;
        a->field_type = PB_FT_NUMBER;
        a->operation = MSAVE_OP_ADD;
        return Write(a);
    }
    if (code == NBRTYPE_BACK) return Edit(a);
    End(a, MSAVE_LEFT);
}

// ---- 8. Write ----

void Write(App* a) {
    // Expects memory, location and operation to be settled. A missing record is built again from
    // the request with the edited field left out; the second index skips nothing.
    if (!a->write_entry) a->write_entry = NewRecord(a->request.fields, a->request_field_index, kNoField);
    kmf_sb_node* w = a->write_entry;
    if (!w) return End(a, MSAVE_LEFT);
    std::uint8_t* h = kmf_sb_bytes(w);
    // The header is filled in at this point because the answers to the questions may have changed
    // memory and location since Prepare.
    h[PB_REC_MEMORY] = a->memory;
    std::memcpy(h + PB_REC_LOCATION, &a->location, 2);
    std::memset(h + PB_REC_KEY, 0, 4);
    // A name field that came over from the request is not doubled. An edited name was left out of
    // the record, so its new text gets in here.
    if (!Has(w, PB_FT_NAME) && !Empty(a->name)) pb_sb_name_to_seq(a->name, w, kNewField);
    // With new_entry set the typed field is held back. For a SIM entry given a second number, the
    // old fields go to a new phone entry first, the SIM entry is erased, and Erased then calls
    // Write again to add the number.
    if (!a->new_entry) {
        if (a->operation == MSAVE_OP_CHANGE) {
            // The field at the index takes the new text in its place.
            kmf_sb_node* copy = w;
            a->write_entry = w = kmf_sb_seq_new();
            if (!w) {
                FreeSeq(copy);
                return End(a, MSAVE_LEFT);
            }
            std::memcpy(kmf_sb_bytes(w) + 4, kmf_sb_bytes(copy) + 4, PB_REC_COUNT - 4);
            bool replaced = false;
            for (kmf_sb_node* f = kmf_sb_seq_first(copy); f; f = f->next) {
                if (Index(f) == a->field_index) {
                    // A further field with the same index is dropped, so the new text goes in
                    // once.
                    if (replaced) continue;
                    replaced = true;
                    // A name field keeps the name the user gave (the other
                    // buffers hold no name).
                    if (a->field_type == PB_FT_NAME)
                        pb_sb_name_to_seq(a->name, w, kNewField);
                    else if (a->field_type == PB_FT_NUMBER)
                        pb_sb_number_to_seq(Empty(a->number) ? a->other_text : a->number, a->sub_type, w, kNewField);
                    else
                        pb_sb_text_to_seq(Empty(a->number) ? a->other_text : a->number, a->field_type, w, kNewField);
                    continue;
                }
                kmf_sb_node* c = kmf_sb_copy(f);
                if (c && !kmf_sb_seq_append(w, c)) kmf_sb_free(c);
            }
            FreeSeq(copy);
            // The complete changed record is sent, so the field write below must not be taken.
            a->operation = MSAVE_OP_ENTRY;
        } else {
            // The number keeps its own type: with an e-mail address beside
            // it, sub_type is the address's field type.
            if (!Empty(a->number)) pb_sb_number_to_seq(a->number, a->number_type, w, kNewField);
            if (!Empty(a->other_text)) pb_sb_text_to_seq(a->other_text, a->sub_type, w, kNewField);
        }
    }
    if (IsSim(a->memory)) a->operation = MSAVE_OP_ENTRY;
    // A field write carries the one field, and the record serves just for its memory and location
    // before it is released. An index of 128 adds the field; a lower one names the stored field.
    if (a->operation == MSAVE_OP_ADD || a->operation == MSAVE_OP_REPLACE) {
        kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_WRITE_REQ);
        if (n) {
            n->header[PB_HDR_MEMORY] = Memory(w);
            const std::uint16_t l = Location(w);
            std::memcpy(n->header + PB_HDR_LOCATION, &l, 2);
            bool ok;
            if (a->field_type == PB_FT_NAME) ok = pb_sb_name_to_msg(a->name, a->field_index, n);
            else if (a->field_type == PB_FT_NUMBER) ok = pb_sb_number_to_msg(a->number, a->field_index, a->sub_type, n);
            else ok = pb_sb_text_to_msg(a->other_text, a->field_index, a->sub_type, n);
            if (!ok) {
                kmf_msg_node_free(n);
                n = nullptr;
            }
        }
        FreeSeq(a->write_entry);
        a->step_var = 1;
        return Send(a, CFRAME_RES_PHONEBOOK, Build(n), MSAVE_S_WRITING);
    }
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    // If the append is refused the record stays in write_entry, where a later step or Freeing
    // releases it.
    if (n && !kmf_sb_append(n, w)) {
        kmf_msg_node_free(n);
        n = nullptr;
    } else if (n) {
        a->write_entry = nullptr;  // the message's now
    }
    Send(a, CFRAME_RES_PHONEBOOK, Build(n), MSAVE_S_WRITING);
}

void Written(App* a, const std::uint8_t* payload, bool field_write) {
    Answered(a);
    a->step_var = field_write ? 1 : 0;
    FreeSeq(a->write_entry);
    // The record is rebuilt from the request for a further write, which may be a retry after an
    // error or the second step of a move to the phone.
    a->write_entry = NewRecord(a->request.fields, a->request_field_index, kNoField);
    std::uint8_t index = 0, memory = 0;
    std::uint16_t location = 0;
    const std::uint8_t status = msave_reply_status(payload);
    // Success needs both a reply without a cause and a reference to what was stored. A reply that
    // lacks the reference counts as failure 35.
    if (status != PB_STATUS_OK ||
        !msave_reply_ref(payload, field_write ? PB_SB_FIELD_REF : PB_SB_RECORD_REF, &index, &location, &memory)) {
        a->status = status != PB_STATUS_OK ? status : 35;
        return AskSim(a);
    }
    a->status = PB_STATUS_OK;
    // The reply tells where the entry ended up, so one sent with 0xFFFF has its real location from
    // here on.
    a->memory = memory;
    a->location = location;
    a->field_index = index;
    // For these memories the index is set here: 1 without a number, 2 with one.
    if (IsSim(a->memory)) a->field_index = Empty(a->number) ? 1 : 2;
    // The old entry is erased after the new one is confirmed, so a failed write leaves it in
    // place. A request that was not stored before has nothing to erase.
    if ((a->new_entry || a->replace_chosen || a->other_memory_chosen) && Location(a->request.fields) != kNewLocation) {
        a->erase_kind = 0;
        return Erase(a);
    }
    SavedNote(a);
}

// ---- 10. Erase ----

void Erase(App* a) {
    // The entry to erase is the one in the request. By now a->location may already point to the
    // new copy.
    const kmf_sb_node* f = a->request.fields;
    const std::uint16_t location = Location(f);
    if (a->erase_kind == 0) {
        kmf_msg_node* n = kmf_msg_node_new(PB_ERASE_REQ);
        kmf_sb_node* r = n ? kmf_sb_new(PB_SB_RECORD_REF) : nullptr;
        if (r) {
            std::memcpy(kmf_sb_bytes(r) + PB_REF_LOCATION, &location, 2);
            kmf_sb_bytes(r)[PB_REF_MEMORY] = Memory(f);
            if (!kmf_sb_append(n, r)) kmf_sb_free(r);
        }
        return Send(a, CFRAME_RES_PHONEBOOK, Build(n), MSAVE_S_ERASING);
    }
    if (a->erase_kind == 1) {
        kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_ERASE_REQ);
        if (n) {
            n->header[PB_HDR_MEMORY] = Memory(f);
            std::memcpy(n->header + PB_HDR_LOCATION, &location, 2);
            n->header[PB_HDR_FIELD_TYPE] = a->edit_field == MSAVE_EDIT_NAME     ? PB_FT_NAME
                                           : a->edit_field == MSAVE_EDIT_NUMBER ? PB_FT_NUMBER
                                                                                : a->sub_type;
            n->header[PB_HDR_FIELD_ID] = a->field_index;
        }
        return Send(a, CFRAME_RES_PHONEBOOK, Build(n), MSAVE_S_ERASING);
    }
    // The whole entry is erased through a separate dialog, which is given the entry's name to
    // show, or its first number when it has no name. Both texts are kept because ErasedOne may put
    // them back.
    MeoStart& e = a->erase_params;
    e = MeoStart{};
    e.kind = 0;
    e.memory = Memory(f);
    e.location = location;
    std::memset(a->erase_name, 0, sizeof a->erase_name);
    std::memset(a->erase_number, 0, sizeof a->erase_number);
    for (kmf_sb_node* x = kmf_sb_seq_first(f); x; x = x->next)
        if (kmf_sb_id(x) == PB_FT_NAME && Empty(a->erase_name)) msave_field_text(x, a->erase_name, MSAVE_NAME_UNITS);
    if (!Empty(a->erase_name)) {
        e.field_type = PB_FT_NAME;
        e.text = a->erase_name;
    } else {
        for (kmf_sb_node* x = kmf_sb_seq_first(f); x; x = x->next)
            if (kmf_sb_id(x) == PB_FT_NUMBER && Empty(a->erase_number))
                msave_field_text(x, a->erase_number, MSAVE_NUMBER_UNITS);
        e.field_type = PB_FT_NUMBER;
        e.text = a->erase_number;
    }
    e.field_index = 0;
    a->erase_deleg = meoApplication_create(0, a);
    if (!a->erase_deleg) return End(a, MSAVE_LEFT);
    a->g.state = MSAVE_S_ERASING_ONE;
    // No message goes through Send on this path, so the blank screen is put up here; ErasedOne
    // takes it down.
    Busy(a);
    ooc_send(a->erase_deleg, MEO_START, ooc_ptr(&a->erase_params), 0, 0);
}

void Erased(App* a, const std::uint8_t* payload) {
    Answered(a);
    // A reply with a cause is a failure like that of a write.
    const std::uint8_t status = msave_reply_status(payload);
    if (status != PB_STATUS_OK) {
        a->status = status;
        // This code marks the failure as final: ErrorNoteEnded finishes on it and does not offer
        // another try.
        a->result_code = MSAVE_NOTHING;
        return ErrorNote(a);
    }
    // Second step of a move to the phone. The old fields are stored and the old entry is gone, so
    // the typed field is added to the new entry. Clearing new_entry lets Write include the field
    // and keeps this step from being taken twice.
    if (a->erase_kind == 0 && a->new_entry && a->request.mode != MSAVE_MODE_NEW_PHONE) {
        a->field_index = kNewField;
        a->operation = MSAVE_OP_ADD;
        a->new_entry = 0;
        return Write(a);
    }
    SavedNote(a);
}

void ErasedOne(App* a, OocWord result) {
    a->erase_deleg = nullptr;
    Answered(a);
    a->erase_result = static_cast<std::uint8_t>(result);
    switch (result) {
    // Turning the notes off sends SavedNote straight on, so no "saved" text appears after an
    // erase.
    case MEO_RESULT_ERASED: a->notes = 0; return SavedNote(a);
    case MEO_RESULT_NONE: return SavedNote(a);
    case MEO_RESULT_NO:
    case MEO_RESULT_FAILED:
        // The entry still exists, so the text the user had emptied is put back and the editor
        // opens on it again.
        if (a->request.mode == MSAVE_MODE_NUMBER) {
            a->edit_field = MSAVE_EDIT_NUMBER;
            CopyText(a->number, a->erase_number, MSAVE_NUMBER_UNITS);
        } else {
            a->edit_field = MSAVE_EDIT_NAME;
            CopyText(a->name, a->erase_name, MSAVE_NAME_UNITS);
        }
        return Edit(a);
    default: return End(a, MSAVE_LEFT);
    }
}

// ---- 11. SIM lengths ----

void AskSim(App* a) {
    // A failed write asks for the longest name first and then for the longest number, and
    // sim_query tells the two replies apart. The error note follows in either case.
    a->sim_query = 0;
    Send(a, CFRAME_RES_SIM, Raw4(0x23, a->memory == PB_MEM_FDN ? 0x1C : 0x19), MSAVE_S_ASKING_SIM);
}

void SimAnswered(App* a, const std::uint8_t* p, std::uint32_t length) {
    Answered(a);
    // A reply counts when it has at least five bytes and byte 3 is 1; the value is in byte 4.
    // Otherwise both limits become 0 and the note is worded without a figure.
    const bool ok = p && length >= 5 && p[3] == 1;
    if (!ok) {
        a->sim_name_max = a->sim_number_max = 0;
        return ErrorNote(a);
    }
    if (a->sim_query == 0) {
        a->sim_name_max = std::min<std::uint8_t>(p[4], 50);
        a->sim_query = 1;
        return Send(a, CFRAME_RES_SIM, Raw4(0x23, a->memory == PB_MEM_FDN ? 0x6F : 0x6E), MSAVE_S_ASKING_SIM);
    }
    // One less than the value, at most 48: 21 gives 20 and 60 gives 48. Zero is handled apart, as
    // 0 - 1 would wrap to 255 and come out as 48.
    a->sim_number_max = p[4] ? std::min<std::uint8_t>(static_cast<std::uint8_t>(p[4] - 1), 48) : 0;
    ErrorNote(a);
}

// ---- 12. Error note ----

bool NameFitsUnicodeFree(const App* a) {
    std::uint16_t difference = 0;
    std::uint8_t coding = 0;
    // The limit is shown as a count of characters only if the name can be stored in the default
    // alphabet. In another coding a character takes more room and the figure would mislead.
    gsm_alpha_id_space(a->sim_name_max, reinterpret_cast<const gsm_ucs2*>(a->name), &difference, &coding);
    return coding == GSM_ALPHA_DEFAULT;
}

void ShowFormatted(App* a, const PANEL_DEFINITION* kind, const ucs2_char* text) {
    // The text is copied into the application's own buffer, which ErrorNoteEnded frees. If there
    // is no memory for the copy, the note uses the text as given.
    SM_Free(a->note_text);
    unsigned n = 0;
    while (text && text[n]) ++n;
    if (SM_Alloc(&a->note_text, (n + 1) * sizeof(ucs2_char))) {
        if (n) std::memcpy(a->note_text, text, n * sizeof(ucs2_char));
        a->note_text[n] = 0;
    }
    NoteShow(a, kind, a->note_text ? a->note_text : text, kAfterError);
}

void ErrorNote(App* a) {
    // With notes off the dialog ends at once and the cause goes out in the result.
    if (!a->notes) return End(a, MSAVE_NOTHING);
    const std::uint8_t s = a->status;
    if (s == kStatusFull) {
        const std::uint16_t t = a->memory == PB_MEM_PHONE ? MSAVE_TXT_PHONE_FULL
                                : a->memory == PB_MEM_SIM ? MSAVE_TXT_SIM_FULL
                                                          : MSAVE_TXT_FULL;
        return ShowFormatted(a, KindB(), text_format(TEXT_ID(t)));
    }
    if (s == kStatusNameLong) {
        if (a->sim_name_max && NameFitsUnicodeFree(a))
            return ShowFormatted(a, KindC(), text_format(TEXT_ID(MSAVE_TXT_NAME_LONG_N), a->sim_name_max));
        return ShowFormatted(a, KindC(), text_format(TEXT_ID(MSAVE_TXT_NAME_LONG)));
    }
    if (s == kStatusNumberLong) {
        if (a->sim_number_max)
            return ShowFormatted(a, KindC(), text_format(TEXT_ID(MSAVE_TXT_NUMBER_LONG_N), a->sim_number_max));
        return ShowFormatted(a, KindC(), text_format(TEXT_ID(MSAVE_TXT_NUMBER_LONG)));
    }
    // This note does not go through NoteShow, so what that function sets is set here by hand;
    // otherwise the end of the note would be dropped or lead to the wrong step.
    a->note_next = kAfterError;
    a->exit_flag = 0;
    a->g.state = MSAVE_S_NOTE;
    pb_status_note_show(a, s == 34 && a->memory != PB_MEM_SIM ? 40 : s, nullptr);
}

void RetryDecision(App* a) {
    if (!a) return;
    // From 2 the count drops to 1 and the other memory is offered. From 1 it drops to 0, the count
    // is set anew and the user edits the text again.
    if (a->retries) --a->retries;
    if (a->retries >= 1) return Question(a, 2);
    a->retries = Retries(a);
    if (a->status == kStatusNameLong) a->edit_field = MSAVE_EDIT_NAME;
    // Nothing was typed in this request, so there is no text to correct and the dialog ends.
    if (a->edit_field == MSAVE_EDIT_NONE) return End(a, MSAVE_NOTHING);
    Edit(a);
}

void ErrorNoteEnded(App* a) {
    SM_Free(a->note_text);
    if (a->exit_flag) return End(a, MSAVE_LEFT);
    // A failed erase ends the dialog with its cause.
    if (a->result_code == MSAVE_NOTHING) return Finish(a);
    // Starts over as a new entry: an empty record, no location, and the name taken from the
    // request for editing. The status stays at 62 because NameRead and QuestionAnswered look at it
    // later.
    if (a->status == kStatusNewEntry) {
        FreeSeq(a->write_entry);
        a->write_entry = kmf_sb_seq_new();
        a->edit_field = MSAVE_EDIT_NAME;
        a->location = kNewLocation;
        a->operation = MSAVE_OP_ENTRY;
        for (kmf_sb_node* f = kmf_sb_seq_first(a->request.fields); f; f = f->next)
            if (kmf_sb_id(f) == PB_FT_NAME) {
                msave_field_text(f, a->name, MSAVE_NAME_UNITS);
                break;
            }
        return Edit(a);
    }
    if (a->status == kStatusBadNumber) {
        a->edit_field = MSAVE_EDIT_NUMBER;
        return Edit(a);
    }
    // For the SIM the state of a code is asked first, since the answer can use up one more try
    // before RetryDecision runs.
    if (a->memory == PB_MEM_SIM) {
        sec_code_state_req r{};
        r.code_type = 1;
        r.operation = 4;
        return Send(a, CFRAME_RES_SECURITY, sec_msg_code_pack(0x01, &r), MSAVE_S_CHECKING_CODE);
    }
    if (a->request.mode == MSAVE_MODE_NEW_PHONE) return End(a, MSAVE_LEFT);
    RetryDecision(a);
}

void CodeAnswered(App* a, const std::uint8_t* p, std::uint32_t length, bool failed) {
    Answered(a);
    // Takes a try in addition to the one RetryDecision takes: 2 becomes 1 here and 0 there, so the
    // other memory is not offered and the editor opens instead.
    if (failed || (p && length >= 3 && p[2] == 3)) {
        if (a->retries) --a->retries;
    }
    RetryDecision(a);
}

// ---- 14. Saved note and follow-up ----

void AfterSaved(App* a) {
    a->status = PB_STATUS_OK;
    // Leaving from the note changes the code alone. The status is good and the location known, so
    // Finish still reads the entry back.
    if (a->exit_flag) return End(a, MSAVE_LEFT);
    a->result_code = MSAVE_SAVED;
    if (a->request.follow_up) {
        auto* p = static_cast<AdmStart*>(os_block_alloc(sizeof(AdmStart)));
        if (p) {
            std::memset(p, 0, sizeof *p);
            p->fields = nullptr;
            p->text_1 = ooc_ptr(TEXT_ID(MSAVE_TXT_ADM_1));
            p->text_2 = ooc_ptr(TEXT_ID(MSAVE_TXT_ADM_2));
            p->mode = 18;
            p->location = a->location;
            p->memory = a->memory;
            p->field = a->field_index;
            a->adm_deleg = admApplication_create(0, a);
            // The tools application takes the record over; it is not awaited.
            if (a->adm_deleg) ooc_send(a->adm_deleg, ADM_START_REQ, ooc_ptr(p), 0, 0);
            else os_block_dealloc(p);
        }
    }
    Finish(a);
}

void SavedNote(App* a) {
    a->exit_flag = 0;
    if (!a->notes) return AfterSaved(a);
    // The purpose is left at 2 only by a yes to the replace question, which makes this the place
    // where that answer shows.
    if (a->confq_purpose == 2) {
        return NoteShow(a, KindA(), TEXT_ID(MSAVE_TXT_REPLACED), kAfterSaved);
    }
    const bool sim = IsSim(a->memory);
    a->note_attrs[0] = 5;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(sim ? MSAVE_TXT_SAVED_SIM : MSAVE_TXT_SAVED));
    a->note_attrs[3] = 0x30180002;
    a->note_attrs[4] = sim ? 0x800000C1 : 0x800000BF;
    a->note_next = kAfterSaved;
    a->g.state = MSAVE_S_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(KindA()), ooc_ptr(a->note_attrs), 0);
}

void NoteEnded(App* a) {
    switch (a->note_next) {
    case kAfterNothing:
        a->status = PB_STATUS_OK;
        return End(a, a->exit_flag ? MSAVE_LEFT : MSAVE_NOTHING);
    case kAfterNameUsed: return NameUsedEnded(a);
    case kAfterError: return ErrorNoteEnded(a);
    // Covers kAfterSaved.
    default: return AfterSaved(a);
    }
}

// ---- 1. and 2. Start, memory in use ----

void Start(App* a, const MsaveStart* s) {
    if (!s || !s->fields) {
        a->status = 35;
        return End(a, MSAVE_LEFT);
    }
    // Copies the request itself, but its field list stays the caller's: it is read up to the end
    // of the dialog and not released here, so it must live that long.
    a->request = *s;
    Send(a, CFRAME_RES_PHONEBOOK, Raw4(PB_PROPERTY_GET_REQ, PB_SB_DEFAULT_MEMORY), MSAVE_S_GETTING_MEMORY);
}

void MemoryInUse(App* a, const std::uint8_t* payload) {
    Answered(a);
    a->memory_in_use = msave_reply_memory(payload);
    a->memory = Memory(a->request.fields);
    // The phone's memory in use replaces the default marker before Prepare runs, as Prepare,
    // Retries and the notes compare with phone and SIM.
    if (a->memory == PB_MEM_DEFAULT) a->memory = a->memory_in_use;
    Prepare(a);
    if (a->g.state != MSAVE_S_GETTING_MEMORY) return;  // ended
    Edit(a);
}

// ---- Dispatch ----

const std::uint8_t* Payload(OocWord x) { return ooc_as<const std::uint8_t>(x); }

// Each step names the state in which its event counts. A reply that comes late, or after the flow
// has moved on, is dropped without effect.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const std::uint8_t st = g->state;
    switch (event) {
    case kEvWait: g->state = MSAVE_S_CREATED; return;
    case MSAVE_DLG_START:
        if (st == MSAVE_S_CREATED) Start(a, ooc_as<const MsaveStart>(x1));
        return;
    case MSAVE_EV_MEMORY:
        if (st == MSAVE_S_GETTING_MEMORY) MemoryInUse(a, Payload(x1));
        return;
    case QUERY_DELEG_WORD:
        if (st == MSAVE_S_EDITING) TextAccepted(a);
        return;
    case QUERY_DELEG_NO_WORD:
        if (st == MSAVE_S_EDITING) TextNotGiven(a, x1);
        return;
    case NBRTYPE_RESULT:
        if (st == MSAVE_S_TYPING) TypeChosen(a, ooc_as<const NbrtypeResult>(x1));
        return;
    case MSAVE_EV_READ:
        if (st != MSAVE_S_READING) return;
        Answered(a);
        if (a->finishing) {
            FreeSeq(a->read_entry);
            a->read_entry = msave_reply_entry(Payload(x1));
            return Complete(a);
        }
        return NameRead(a, Payload(x1));
    case MSAVE_EV_WRITE:
    case MSAVE_EV_FIELD_WRITE:
        if (st == MSAVE_S_WRITING) Written(a, Payload(x1), event == MSAVE_EV_FIELD_WRITE);
        return;
    case MSAVE_EV_ERASE:
    case MSAVE_EV_FIELD_ERASE:
        if (st == MSAVE_S_ERASING) Erased(a, Payload(x1));
        return;
    case MSAVE_EV_CODE_STATE:
    case MSAVE_EV_CODE_FAILED:
        if (st == MSAVE_S_CHECKING_CODE)
            CodeAnswered(a, Payload(x1), static_cast<std::uint32_t>(x2), event == MSAVE_EV_CODE_FAILED);
        return;
    case MSAVE_EV_SIM:
        if (st == MSAVE_S_ASKING_SIM) SimAnswered(a, Payload(x1), static_cast<std::uint32_t>(x2));
        return;
    case CONFQ_DELEG_ANSWER:
        if (st == MSAVE_S_CONFIRMING) QuestionAnswered(a, x1);
        return;
    case MEO_RESULT:
        // The result is in the second argument here, unlike the other dialogs' answers.
        if (st == MSAVE_S_ERASING_ONE) ErasedOne(a, x2);
        return;
    case BLANK_DELEG_KEY:
        // The pointer is dropped without a terminate message, so Answered will not send one
        // either. The request under way goes on waiting for its reply.
        a->blank_shown = 0;
        a->blank_deleg = nullptr;
        return;
    case kEvNoteEnded:
        if (st != MSAVE_S_NOTE) return;
        a->note_values[0] = static_cast<std::uint8_t>(x1);
        a->note_values[1] = static_cast<std::uint8_t>(x2);
        // A 1 in either value means that the user left from the note.
        a->exit_flag = a->note_values[0] == 1 || a->note_values[1] == 1 ? 1 : 0;
        return NoteEnded(a);
    default: return;
    }
}

// Picks the end of a note out of the panel's notifications and turns it into an event of the
// dialog. The other codes go on to the general handler.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        GenApp_Dispatch(GenApp_Of(o), kEvNoteEnded, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

void Fill(GenApp*, std::uint8_t) {}

void Freeing(GenApp* g) {
    App* a = Self(g);
    // Releases what the dialog still holds at whatever point it ends. Parts that were passed on
    // have had their pointers cleared, and the request's field list is left to its owner.
    if (a->blank_shown && a->blank_deleg) {
        a->blank_shown = 0;
        ooc_send(a->blank_deleg, GEN_APP_TERMINATE, 0, 0, 0);
    }
    a->blank_deleg = nullptr;
    FreeSeq(a->read_entry);
    FreeSeq(a->write_entry);
    SM_Free(a->name);
    SM_Free(a->number);
    SM_Free(a->other_text);
    SM_Free(a->edit_text);
    SM_Free(a->note_text);
    if (a->result) os_block_dealloc(a->result);
    a->result = nullptr;
}

// Maps the replies of the three resources to events. They are let through in any state because
// Dispatch does the state check. The zero row closes the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), CFRAME_ANY_STATE, MSAVE_EV_READ},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP), CFRAME_ANY_STATE, MSAVE_EV_WRITE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_FIELD_WRITE_RESP), CFRAME_ANY_STATE, MSAVE_EV_FIELD_WRITE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_ERASE_RESP), CFRAME_ANY_STATE, MSAVE_EV_ERASE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_FIELD_ERASE_RESP), CFRAME_ANY_STATE, MSAVE_EV_FIELD_ERASE},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_GET_RESP), CFRAME_ANY_STATE, MSAVE_EV_MEMORY},
    {CFrameKey(CFRAME_RES_SECURITY, 0x02), CFRAME_ANY_STATE, MSAVE_EV_CODE_STATE},
    {CFrameKey(CFRAME_RES_SECURITY, 0x03), CFRAME_ANY_STATE, MSAVE_EV_CODE_FAILED},
    {CFrameKey(CFRAME_RES_SIM, 0x24), CFRAME_ANY_STATE, MSAVE_EV_SIM},
    {0, 0, 0},
};

// Ties the dialog to the frame: the single-instance flag, the place of the state stack, the first
// event and the functions above.
const ContactsFrameKind kKind = {
    {&msave_dlgApplication_Class, &g_single, offsetof(App, stack), 7, /*timer=*/false, nullptr, kEvWait,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// An event needs a row here to reach the frame and then Dispatch, so a new one belongs in both
// places. Note endings depend on PANELAPP_NOTIFIED going to PanelNotified.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {MSAVE_DLG_START, CFrame_Event},
    {MSAVE_EV_READ, CFrame_Event},
    {MSAVE_EV_WRITE, CFrame_Event},
    {MSAVE_EV_FIELD_WRITE, CFrame_Event},
    {MSAVE_EV_ERASE, CFrame_Event},
    {MSAVE_EV_FIELD_ERASE, CFrame_Event},
    {MSAVE_EV_MEMORY, CFrame_Event},
    {MSAVE_EV_CODE_STATE, CFrame_Event},
    {MSAVE_EV_CODE_FAILED, CFrame_Event},
    {MSAVE_EV_SIM, CFrame_Event},
    {QUERY_DELEG_WORD, CFrame_Event},
    {QUERY_DELEG_NO_WORD, CFrame_Event},
    {NBRTYPE_RESULT, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {MEO_RESULT, CFrame_Event},
    {BLANK_DELEG_KEY, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

// The row count leaves out the closing zero row.
const OocClass msave_dlgApplication_Class = {&msave_dlgApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(msave_dlgApplication), "msave_dlgApplication"};

void* msave_dlgApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

bool msave_dlg_exists() { return g_single; }

const ContactsFrameKind* msave_dlg_kind() { return &kKind; }
