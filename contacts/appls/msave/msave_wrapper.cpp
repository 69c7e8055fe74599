// MemSaveApplication: save requests of other applications through the save
// dialog.
#include "msave_wrapper.h"

#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "host/fatal.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"

namespace {

constexpr std::uint8_t kNewField = 128;
constexpr std::uint8_t kHeaderAny = 255, kMemoryInUse = 0xFE;
constexpr std::uint16_t kNewLocation = 0xFFFF;
constexpr std::uint8_t kLeftBack = 129, kLeftOther = 128;
// The failed check of an unknown kind is reported with this file and line.
constexpr const char* kCheckFile = "msave_wrapper";
constexpr int kCheckLine = 423;

// The one instance is static; its null fields mean that no save runs.
MemSaveApplication g_object = {&MemSaveApplication_Class, nullptr, nullptr, nullptr};

// The text cut at `max` characters, in a terminated copy on the stack.
struct Cut {
    // Sized for the longest limit, so `max` must not exceed MEMSAVE_APP_OTHER_MAX.
    ucs2_char t[MEMSAVE_APP_OTHER_MAX + 1];
    Cut(const ucs2_char* s, std::size_t max) {
        std::size_t n = 0;
        // With max 3, "ABCDE" stops at n = 3 and leaves "ABC" with its terminator in t[3].
        for (; s[n] && n < max; ++n) t[n] = s[n];
        t[n] = 0;
    }
};

// The answer goes out as a heap block that is not freed here, so it is the requester's from then
// on. If the allocation fails, the event is still sent with its kind but a null record.
void Answer(void* requester, std::uint8_t kind, const MemSaveAnswer& answer) {
    if (!requester) return;
    auto* a = static_cast<MemSaveAnswer*>(os_block_alloc(sizeof(MemSaveAnswer)));
    if (a) *a = answer;
    ooc_send2(requester, MEMSAVE_APP_ANSWER, kind, ooc_ptr(a));
}

// A request that is not served: kind 1 with the busy status at once.
void Refuse(MemSaveParams* p) {
    // Read before the parameters are freed, because the answer still needs it.
    void* requester = p ? p->requester : nullptr;
    msave_wrapper_free_params(p);
    MemSaveAnswer a{};
    a.status = MEMSAVE_STATUS_BUSY;
    Answer(requester, MEMSAVE_NOTHING, a);
}

// The dialog leaves the start record and its field list to its owner, so both are released here
// once the result has come. Clearing the pointer makes a second call harmless.
void FreeRequest(MemSaveApplication* m) {
    if (!m->save_request) return;
    if (m->save_request->fields) kmf_sb_seq_free(m->save_request->fields);
    os_block_dealloc(m->save_request);
    m->save_request = nullptr;
}

// Takes over the parameter block and frees it on each path. A non-null save_dialog marks a running
// save, and a second request is then refused without disturbing the first.
OocWord Save(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<MemSaveApplication*>(o);
    auto* p = ooc_as<MemSaveParams>(a1);
    if (m->save_dialog) {
        SimTraceWrite("MemSaveApplication: a save runs already\n");
        Refuse(p);
        return 0;
    }
    auto* request = static_cast<MsaveStart*>(os_block_alloc(sizeof(MsaveStart)));
    if (!request) {
        Refuse(p);
        return 0;
    }
    // Translation returns false for an unknown kind before it touches the record, so `fields` must
    // already be null for the test that follows.
    std::memset(request, 0, sizeof *request);
    void* requester = nullptr;
    if (!msave_wrapper_translate(p, request, &requester)) {
        if (request->fields) kmf_sb_seq_free(request->fields);
        os_block_dealloc(request);
        Refuse(p);
        return 0;
    }
    // The field list was built from temporary cut copies and the requester was copied out, so
    // nothing below needs the parameters.
    msave_wrapper_free_params(p);
    void* dialog = request->fields ? msave_dlgApplication_create(0, m) : nullptr;
    if (!dialog) {
        // Another owner's save dialog runs: nothing can be saved now.
        SimTraceWrite("MemSaveApplication: the save dialog runs for another owner\n");
        if (request->fields) kmf_sb_seq_free(request->fields);
        os_block_dealloc(request);
        MemSaveAnswer a{};
        a.status = MEMSAVE_STATUS_BUSY;
        Answer(requester, MEMSAVE_NOTHING, a);
        return 0;
    }
    // Stored before the start event is sent: a result that came during the send would find them,
    // and its clearing would not be overwritten.
    m->requester = requester;
    m->save_request = request;
    m->save_dialog = dialog;
    ooc_send(dialog, MSAVE_DLG_START, ooc_ptr(request), 0, 0);
    return 0;
}

// Ends the save: frees the request, turns the dialog's result into an answer, then frees the
// result.
OocWord Result(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<MemSaveApplication*>(o);
    auto* r = ooc_as<MsaveResult>(a1);
    FreeRequest(m);
    // The state is cleared before the answer goes out, so a new save requested in response to it
    // does not meet the old one.
    void* requester = m->requester;
    m->requester = nullptr;
    m->save_dialog = nullptr;
    if (requester) {
        MemSaveAnswer a{};
        const std::uint32_t code = r ? r->code : MSAVE_NOTHING;
        // Stays the kind for MSAVE_NOTHING, a null result and any code not matched below.
        std::uint8_t kind = MEMSAVE_NOTHING;
        if (code == MSAVE_SAVED) kind = MEMSAVE_SAVED;
        else if (code == MSAVE_BACK || code == MSAVE_LEFT) kind = MEMSAVE_LEFT;
        if (code == MSAVE_BACK) a.left_how = kLeftBack;
        else if (code == MSAVE_LEFT) a.left_how = kLeftOther;
        if (r) {
            a.status = r->status;
            a.field_index = r->field_index;
            if (r->entry) {
                const std::uint8_t* h = kmf_sb_bytes(r->entry);
                a.entry_header = h[4];
                a.memory = h[PB_REC_MEMORY];
                // Copied bytewise, as the location in the record's byte sequence need not be
                // aligned. Without an entry, header, memory and location stay 0.
                std::memcpy(&a.location, h + PB_REC_LOCATION, 2);
            }
        }
        Answer(requester, kind, a);
    }
    // The result and its entry belong to this object as the dialog's owner, so they are freed even
    // when there is no requester to answer.
    if (r) {
        if (r->entry) kmf_sb_seq_free(r->entry);
        os_block_dealloc(r);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {MEMSAVE_APP_SAVE, Save},
    {MSAVE_DLG_RESULT, Result},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null row: three rows give 2.
const OocClass MemSaveApplication_Class = {&MemSaveApplication_Class, &Object_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(MemSaveApplication), "MemSaveApplication"};

MemSaveApplication* MemSaveApplication_object() { return &g_object; }

void msave_wrapper_free_params(MemSaveParams* p) {
    if (!p) return;
    if (p->name) os_block_dealloc(p->name);
    if (p->number) os_block_dealloc(p->number);
    if (p->other_text) os_block_dealloc(p->other_text);
    os_block_dealloc(p);
}

// Fills the start record from the parameters, which it leaves to the caller to free. False means
// an unknown kind, with the record and *requester untouched. Null parameters ask for a new entry
// in the memory in use, with notes and the follow-up on.
bool msave_wrapper_translate(const MemSaveParams* p, MsaveStart* request, void** requester) {
    std::int32_t mode = MSAVE_MODE_NEW;
    std::uint8_t notes = 1;
    if (p) {
        switch (p->kind) {
        case MEMSAVE_KIND_NEW: mode = MSAVE_MODE_NEW; break;
        case MEMSAVE_KIND_NUMBER: mode = MSAVE_MODE_NAME; break;
        case MEMSAVE_KIND_AS_GIVEN: case MEMSAVE_KIND_AS_GIVEN_2: mode = MSAVE_MODE_AS_GIVEN; break;
        // Same mode as MEMSAVE_KIND_NUMBER, but notes = 0 makes the dialog silent.
        case MEMSAVE_KIND_SILENT: mode = MSAVE_MODE_NAME, notes = 0; break;
        default:
            host::assert_report("0", kCheckFile, kCheckLine);
            return false;
        }
    }
    kmf_sb_node* fields = kmf_sb_seq_new();
    std::memset(request, 0, sizeof *request);
    request->fields = fields;
    request->mode = mode;
    request->notes = notes;
    if (!fields) return true;  // the caller sees no field list
    std::uint8_t* h = kmf_sb_bytes(fields);
    if (!p) {
        *requester = nullptr;
        h[4] = kHeaderAny;
        h[PB_REC_MEMORY] = kMemoryInUse;
        std::memcpy(h + PB_REC_LOCATION, &kNewLocation, 2);
        request->field_index = kNewField;
        request->follow_up = 1;
        return true;
    }
    *requester = p->requester;
    request->follow_up = p->follow_up;
    request->field_index = p->field_index;
    h[4] = p->entry_header;
    h[PB_REC_MEMORY] = p->memory;
    std::memcpy(h + PB_REC_LOCATION, &p->location, 2);
    // Each text is optional and all share one field index; sub_type goes to the other text and the
    // number alike, while the name takes none. The temporary Cut lives until the call returns.
    if (p->other_text) pb_sb_text_to_seq(Cut(p->other_text, MEMSAVE_APP_OTHER_MAX).t, p->sub_type, fields, p->field_index);
    if (p->name) pb_sb_name_to_seq(Cut(p->name, MEMSAVE_APP_NAME_MAX).t, fields, p->field_index);
    if (p->number)
        pb_sb_number_to_seq(Cut(p->number, MEMSAVE_APP_NUMBER_MAX).t, p->sub_type, fields, p->field_index);
    return true;
}
