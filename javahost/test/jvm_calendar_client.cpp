#include "jvm_calendar_client.h"

#include "cldr_msg.h"
#include "cldr_test_peers.h"

namespace jvm_calendar {

bool Client(std::ostringstream& problems) {
    static bool made = false;
    if (!made && !jvm_sms::OnUi([] {
            cldr_client::Reset();
            cldr_client::Create(0);
            made = true;
        }))
        problems << "the calendar test client could not be made\n";
    return made;
}

bool Ask(const Bytes& request, std::uint8_t reply_id, Bytes* reply) {
    std::size_t before = 0;
    if (!jvm_sms::OnUi([&] {
            before = cldr_client::Id(reply_id).size();
            cldr_client::Send(request);
        }))
        return false;
    if (!jvm_sms::WaitFor([&] { return cldr_client::Id(reply_id).size() > before; })) return false;
    *reply = cldr_client::Id(reply_id).back();
    return true;
}

bool NoteIds(std::vector<std::uint32_t>* ids) {
    ids->clear();
    Bytes reply;
    cldr_note_ids_req q{};
    q.transaction = 0x31;
    q.type_mask = 0xFFFF;
    if (!AskPacked(cldr_kmf_note_ids_req_pack, CLDR_NOTE_IDS_REQ, q, CLDR_NOTE_IDS_RESP, &reply)) return false;
    bool ok = false;
    jvm_sms::OnUi([&] {
        cldr_note_ids_resp a{};
        if (!Unpack(reply, cldr_kmf_note_ids_resp_unpack, &a)) return;
        ok = a.status == CLDR_STATUS_END || a.status == CLDR_STATUS_DONE || a.status == CLDR_STATUS_NOT_FOUND;
        if (a.ids) ids->assign(a.ids, a.ids + a.count);
        cldr_note_ids_resp_clean(&a);
    });
    return ok;
}

}  // namespace jvm_calendar
