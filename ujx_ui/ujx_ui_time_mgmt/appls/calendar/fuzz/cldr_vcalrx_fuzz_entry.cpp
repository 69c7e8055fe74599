// The calendar-object reception under arbitrary objects: the bytes become a
// real KMF message's payload with the received object's id; the versit
// messages unpack it (with and without a transport block), the reception
// maps the note and the received-note save rule completes its write
// request. After the mapping a calendar note has a type the calendar knows
// and a reminder no lead, the texts are copies of their lengths; the write
// request packs.
#include "cldr_vcalrx_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_fields.h"
#include "cldr_vcalrx.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "vcs_cal_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameText(const ucs2_char* a, const ucs2_char* b, std::uint32_t n) {
    if (!n) return a == nullptr;
    return a && b && std::memcmp(a, b, n * sizeof(ucs2_char)) == 0;
}

void Map(const SrvvcsNoteReply* object) {
    CldrNoteRead note{};
    if (!vcalrx_note_from_object(object, &note)) {
        cldr_note_read_resp_clean(&note);
        return;
    }
    Check(SameText(note.text1, object->text1, object->text1 ? object->length1 : 0));
    Check(SameText(note.subject, object->text2, object->text2 ? object->length2 : 0));
    Check(SameText(note.number, object->text3, object->text3 ? object->length3 : 0));
    Check(note.category == object->todo);
    if (note.category == 0) {
        switch (note.type) {
            case 1: case 2: case 4: case 8: case 0x200: break;
            default: Check(false);
        }
        if (note.type == 0x200) Check(note.alarm_lead == 0 || note.alarm_lead == 0xFFFFFFFFu);
        Check(note.icon != VCALRX_ICON_AS_RECEIVED);
    } else {
        Check(note.type == object->note_type);
        Check(note.icon == object->category);
    }
    if (CldrNote* write = cldr_note_read_to_write_req(&note)) {
        cldr_fields_save_received(write);
        std::uint8_t* again = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, write);
        if (again) CM_KMFMes_Free(again);
        cldr_note_write_req_free(&write);
    }
    cldr_note_read_resp_clean(&note);
}

}  // namespace

int cldr_vcalrx_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 20000) return 0;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(size));
    if (!m) return 0;
    if (size) std::memcpy(m, data, size);
    if (size > 1) m[1] = SRVVCS_NOTE_RECEIVED;
    // As the application reads it.
    if (SrvvcsNoteReply* r = srvvcs_obj_reply_new()) {
        if (srvvcs_note_reply_unpack(m, r)) Map(r);
        srvvcs_obj_reply_free(&r);
    }
    // With the transport block a note of the same bytes may claim.
    if (SrvvcsNote* n = srvvcs_note_msg_new()) {
        if (srvvcs_note_msg_unpack(m, n)) Map(n);
        srvvcs_obj_msg_free(&n);
    }
    CM_KMFMes_Free(m);
    return 0;
}
