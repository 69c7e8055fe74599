// The vCalendar store helpers' reply readers under arbitrary received
// payloads. The first input byte selects a reader; the rest is a KMF
// message's payload whose length field is set to those bytes, in a block
// with bytes to spare behind it (so that a read past the length would find
// them). Every reader gives one of its results; the note table never grows
// past its 280 slots; an entry that is refused stays untouched; what an
// entry takes frees without leaks.
#include "vcal_note_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "vcal_note.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void FreeTexts(VcalEntry* e) {
    os_block_dealloc(e->text1);
    os_block_dealloc(e->text2);
    os_block_dealloc(e->text3);
    e->text1 = e->text2 = e->text3 = nullptr;
}

bool Zero(const VcalEntry& e) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&e);
    for (std::size_t i = 0; i < sizeof e; ++i)
        if (p[i]) return false;
    return true;
}

void Readers(std::uint8_t pick, const std::uint8_t* m) {
    switch (pick % 10) {
    case 0: {
        // A table with a guard slot behind it; start part-way or full.
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE + 1, VcalNoteSlot{0xDDDDDDDD});
        std::uint16_t count = static_cast<std::uint16_t>(pick / 10 % 2 ? 275 : 0);
        std::uint32_t last = 0;
        const int r = srvvcs_cal_list_resp(m, table.data(), &count, &last);
        Check(r == 0 || r == 1 || r == 2);
        Check(count <= VCAL_NOTE_TABLE_SIZE && table[VCAL_NOTE_TABLE_SIZE].note_id == 0xDDDDDDDD);
        break;
    }
    case 1: {
        VcalEntry e{};
        std::uint8_t birthday = 7, spare = 7;
        const int r = vcal_entry_from_read_resp(m, &e, &birthday, &spare);
        Check(r == 0 || r == 1);
        Check(spare == 0 && birthday <= 1);
        if (r == 1) Check(Zero(e));
        FreeTexts(&e);
        break;
    }
    case 2: Check(srvvcs_cal_delete_resp(m) <= 1); break;
    case 3: {
        std::uint32_t id = 0;
        const int r = srvvcs_cal_new_id_resp(m, &id);
        Check(r == 0 || r == 1 || r == 4);
        break;
    }
    case 4: {
        std::uint32_t id = 0;
        Check(srvvcs_cal_write_resp(m, &id) <= 1);
        break;
    }
    case 5: Check(srvvcs_cal_delete_kind_resp(m) <= 1); break;
    case 6: {
        std::int32_t offset = 1000;
        Check(srvvcs_zone_resp(m, &offset) <= 1);
        Check(offset == 1000 || (offset >= -127 && offset <= 127));
        break;
    }
    case 7: {
        VcalEntry e{};
        e.start.year = 1990, e.start.month = 3, e.start.day = 5;
        if (pick / 10 % 2) e.alarm = e.start;
        const int r = vcal_entry_next_year(m, &e);
        Check(r == 0 || r == 1);
        if (r == 1) Check(e.start.year == 1990);
        break;
    }
    case 8: Check(srvvcs_status_taken(m) <= 1); break;
    case 9: {
        SrvvcsNote* n = srvvcs_note_msg_new();
        Check(n != nullptr);
        if (!srvvcs_note_msg_unpack(m, n)) {
            srvvcs_obj_msg_free(&n);
            break;
        }
        VcalEntry e{};
        VcalSmsRecord sms{};
        std::uint8_t device = 0, object = 0;
        Check(vcal_entry_from_note_msg(&n, &e, &sms, &device, &object) == 0 && n == nullptr);
        Check(sms.recipient_length <= VCAL_SMS_FIELD_SIZE);
        FreeTexts(&e);
        break;
    }
    default: break;
    }
}

}  // namespace

int vcal_note_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size - 1 > 4000) return 0;
    const std::uint8_t pick = data[0];
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* m = CM_KMFMes_Alloc(n + 64);
    Check(m != nullptr);
    std::memset(m, 0x01, n + 64);
    if (n) std::memcpy(m, data + 1, n);
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n));
    Readers(pick, m);
    CM_KMFMes_Free(m);
    return 0;
}
