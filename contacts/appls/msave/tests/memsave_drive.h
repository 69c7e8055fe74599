// For the tests of applications that save through MemSaveApplication on a
// running UI task (the dialogs' harness): the request it serves as the save
// dialog got it, and the user's answers in that dialog (the name typed in
// its text query or the query left with Back, its notes ended as the notes
// service ends them). The probes run in the UI task; the drivers from the
// test's thread, each wait bounded.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialog_harness.h"
#include "gen_app.h"
#include "kmf_params.h"
#include "msave_dlg.h"
#include "msave_dlg_app.h"
#include "msave_wrapper.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "query_deleg_driver.h"

namespace memsave_drive {

// The request MemSaveApplication serves: what the save dialog was started
// with and whom it answers.
struct Served {
    bool running = false;
    void* requester = nullptr;
    std::int32_t mode = -1;
    std::uint8_t notes = 0, follow_up = 0, field_index = 0, header = 0, memory = 0;
    std::uint16_t location = 0;
    std::vector<std::pair<std::uint8_t, std::u16string>> fields;  // field type, text
    std::vector<std::uint8_t> number_types;
};

// A save start record's contents (its field list read in place).
inline void Describe(const MsaveStart& r, Served* s) {
    s->mode = r.mode, s->notes = r.notes, s->follow_up = r.follow_up, s->field_index = r.field_index;
    const std::uint8_t* h = kmf_sb_bytes(r.fields);
    s->header = h[4], s->memory = h[PB_REC_MEMORY];
    std::memcpy(&s->location, h + PB_REC_LOCATION, 2);
    for (kmf_sb_node* f = kmf_sb_seq_first(r.fields); f; f = f->next) {
        ucs2_char t[MSAVE_OTHER_UNITS];
        msave_field_text(f, t, MSAVE_OTHER_UNITS);
        s->fields.push_back({kmf_sb_id(f), reinterpret_cast<const char16_t*>(t)});
        if (kmf_sb_id(f) == PB_FT_NUMBER) s->number_types.push_back(kmf_sb_bytes(f)[5]);
    }
}

// In the UI task.
inline Served ServedNow() {
    Served s;
    const MemSaveApplication* m = MemSaveApplication_object();
    if (!m->save_dialog || !m->save_request || !m->save_request->fields) return s;
    s.running = true;
    s.requester = m->requester;
    Describe(*m->save_request, &s);
    return s;
}

// From the test's thread.
inline Served Serving() {
    Served s;
    dialog_test::InUi([&] { s = ServedNow(); });
    return s;
}

inline msave_dlgApplication* Dialog() {
    return msave_dlg_exists()
               ? static_cast<msave_dlgApplication*>(dialog_test::DialogOfClass(&msave_dlgApplication_Class))
               : nullptr;
}

// No save served and no save dialog left.
inline bool Idle() {
    bool idle = false;
    dialog_test::InUi([&] { idle = !MemSaveApplication_object()->save_dialog && !msave_dlg_exists(); });
    return idle;
}
inline bool WaitIdle() { return dialog_test::SettleUntil(Idle, 40); }

// The dialog's text query: `text` typed and accepted; false when no query
// came.
inline bool Type(const std::u16string& text) {
    if (!dialog_test::SettleUntil(query_driver::Shown, 40)) return false;
    bool ok = false;
    dialog_test::InUi([&] { ok = query_driver::Accept(text); });
    return ok;
}
// The dialog's text query left with Back (reason 1) or the exit (2).
inline bool Leave(OocWord reason = 1) {
    if (!dialog_test::SettleUntil(query_driver::Shown, 40)) return false;
    bool ok = false;
    dialog_test::InUi([&] { ok = query_driver::Cancel(reason); });
    return ok;
}

// The dialog's note (the saved note, an error note) ended as the notes
// service reports it; false when no note came.
inline bool EndNote() {
    const bool shown = dialog_test::SettleUntil([] {
        bool note = false;
        dialog_test::InUi([&] { note = Dialog() && Dialog()->g.state == MSAVE_S_NOTE; });
        return note;
    }, 40);
    if (!shown) return false;
    dialog_test::InUi([] { ooc_send(Dialog(), PANELAPP_NOTIFIED, 65, 2, 2); });
    return true;
}

// A save dialog of another owner (`owner`), as the phonebook menu runs
// one: MemSaveApplication cannot start its own meanwhile. Null when none
// could be made.
inline void* OtherOwnersDialog(void* owner) {
    void* d = nullptr;
    dialog_test::InUi([&] { d = msave_dlgApplication_create(0, owner); });
    return d;
}
inline bool EndOtherOwnersDialog(void* dialog) {
    dialog_test::InUi([&] { ooc_send0(dialog, GEN_APP_TERMINATE); });
    return dialog_test::SettleUntil([] {
        bool gone = false;
        dialog_test::InUi([&] { gone = !msave_dlg_exists(); });
        return gone;
    }, 40);
}

}  // namespace memsave_drive

namespace memsave_drive {

// The requests as they reach MemSaveApplication, held for a test that
// answers them itself (the answer kinds and statuses a requester must
// tell apart, beyond those the save dialog gives on the test's phone):
// while tapped, the object's class is one that keeps what each request
// carries and frees the record and its texts as the application does; the
// application's own class comes back with Untap. UI task or test thread
// while the UI task rests.
struct Request {
    void* requester = nullptr;
    bool has_name = false, has_number = false, has_other = false;
    std::u16string name, number, other;
    std::uint16_t location = 0;
    std::uint8_t entry_header = 0, memory = 0, sub_type = 0, field_index = 0, kind = 0, follow_up = 0;
};
inline std::vector<Request>& Requests() {
    static std::vector<Request> requests;
    return requests;
}
inline std::u16string Text(const ucs2_char* t) {
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
}
inline OocWord Keep(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* p = ooc_as<MemSaveParams>(a1);
    if (!p) return 0;
    Requests().push_back({p->requester, p->name != nullptr, p->number != nullptr, p->other_text != nullptr,
                          Text(p->name), Text(p->number), Text(p->other_text), p->location, p->entry_header,
                          p->memory, p->sub_type, p->field_index, p->kind, p->follow_up});
    msave_wrapper_free_params(p);
    return 0;
}
inline const OocEvent kKeepEvents[] = {{MEMSAVE_APP_SAVE, Keep}, {0, nullptr}};
inline const OocClass kKeepClass = {&kKeepClass, &Object_Class, kKeepEvents, 1, sizeof(MemSaveApplication),
                                    "MemSaveApplication"};
inline void Tap() {
    Requests().clear();
    MemSaveApplication_object()->cls = &kKeepClass;
}
inline void Untap() { MemSaveApplication_object()->cls = &MemSaveApplication_Class; }

// In the UI task: the answer 0x8561 (kind, a new save answer with
// `status`) to `requester`, as the application sends it.
inline void Answer(void* requester, OocWord kind, std::uint8_t status) {
    auto* a = static_cast<MemSaveAnswer*>(os_block_alloc(sizeof(MemSaveAnswer)));
    std::memset(a, 0, sizeof *a);
    a->status = status;
    ooc_send2(requester, MEMSAVE_APP_ANSWER, kind, ooc_ptr(a));
}

}  // namespace memsave_drive

namespace memsave_drive {

// In the UI task: the answer 0x8561 (kind, a copy of `answer`).
inline void Answer(void* requester, OocWord kind, const MemSaveAnswer& answer) {
    auto* a = static_cast<MemSaveAnswer*>(os_block_alloc(sizeof(MemSaveAnswer)));
    *a = answer;
    ooc_send2(requester, MEMSAVE_APP_ANSWER, kind, ooc_ptr(a));
}

}  // namespace memsave_drive
