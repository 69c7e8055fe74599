/*
 * Feeds one input to the in-call application three ways: as a connect indication, as a raw call
 * list message and as records under a head built to be valid. The call list is kept from one input
 * to the next, so messages also meet the state that earlier ones left. After each message Rules
 * checks the whole list, whether the message was taken or refused.
 */
#include "incall_status_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "incall_app.h"

namespace {

void Check(bool rule) {
    if (!rule) std::abort();
}

void Rules(const InCallCallList& l) {
    unsigned used = 0;
    for (unsigned s = 0; s < INCALL_SLOTS; ++s) {
        if (!l.used[s]) continue;
        ++used;
        const std::uint8_t* r = l.record[s];
        Check(r[INCALL_REC_TEXT_LENGTH] <= 49 && r[INCALL_REC_TEXT2_LENGTH] <= 47);
        // Lengths count characters of two bytes, so a text of 49 ends 98 bytes in, where two zero
        // bytes must stand. The bounds are checked first because these offsets are built from
        // them.
        const unsigned t1 = INCALL_REC_TEXT + 2u * r[INCALL_REC_TEXT_LENGTH];
        const unsigned t2 = INCALL_REC_TEXT2 + 2u * r[INCALL_REC_TEXT2_LENGTH];
        Check(r[t1] == 0 && r[t1 + 1] == 0 && r[t2] == 0 && r[t2 + 1] == 0);
    }
    Check(l.call_count <= used);
    // A role holds a slot index, while the display order below holds call ids that have to be
    // looked up.
    for (std::uint8_t role : l.role) Check(role == INCALL_NONE || (role < INCALL_SLOTS && l.used[role]));
    for (std::uint8_t id : l.display_order) Check(id == INCALL_NONE || incall_call_list_find_id(&l, id) != INCALL_NONE);
    const std::uint8_t v = incall_call_list_view(&l);
    Check(v <= 13 || v == INCALL_NO_VIEW);
    // Asks about each operation number below 40 for every slot and for no slot; the answers are
    // ignored, the calls just have to return.
    for (std::uint8_t op = 0; op < 40; ++op)
        for (std::uint8_t s = 0; s <= INCALL_SLOTS; ++s) (void)incall_operation_valid(&l, op, s == INCALL_SLOTS ? INCALL_NONE : s);
}

}  // namespace

int incall_status_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static InCallCallList list;
    static bool cleared = false;
    if (!cleared) {
        incall_call_list_clear(&list);
        cleared = true;
    }
    // The bytes as a connect indication: the tones within their bound and
    // ended, nothing taken from a message that does not hold its counts.
    InCallConnectedInd connected;
    if (incall_connected_ind_read(data, static_cast<std::uint32_t>(size), &connected)) {
        Check(connected.dtmf_length <= INCALL_DTMF_MAX && connected.dtmf[connected.dtmf_length] == 0);
        // Six fixed bytes and two for each character: a text length of 10 needs at least 26 bytes.
        Check(size >= 6u + 2u * connected.text_length);
    } else {
        Check(connected.call_id == 0 && connected.flag == 0 && connected.dtmf_length == 0);
    }
    // The bytes as they come.
    const InCallCallList before = list;
    if (!incall_call_list_take(&list, data, static_cast<std::uint32_t>(size)))
        Check(std::memcmp(&before, &list, sizeof list) == 0);
    Rules(list);
    // The bytes as sub-blocks under a head that counts them, each marked a
    // status sub-block of 212 bytes.
    if (size == 0) return 0;
    const unsigned count = data[0] % (INCALL_SLOTS + 1);
    std::vector<std::uint8_t> payload(4 + count * INCALL_RECORD_SIZE, 0);
    payload[0] = 0xFF;
    payload[1] = 0x21;
    payload[2] = static_cast<std::uint8_t>(count);
    payload[3] = 0xFF;
    // The first byte chose the count, so data[1] lands at payload[4], the start of the first
    // record. Surplus input is dropped, and missing bytes stay zero.
    for (std::size_t i = 1; i < size && 3 + i < payload.size(); ++i) payload[3 + i] = data[i];
    for (unsigned k = 0; k < count; ++k) {
        // Written after the copy, which would otherwise overwrite the type and size of each
        // record.
        payload[4 + k * INCALL_RECORD_SIZE] = 100;
        payload[5 + k * INCALL_RECORD_SIZE] = INCALL_RECORD_SIZE;
    }
    // With head, types and sizes in order the message must be taken, whatever else the records
    // hold.
    Check(incall_call_list_take(&list, payload.data(), static_cast<std::uint32_t>(payload.size())));
    Rules(list);
    return 0;
}
