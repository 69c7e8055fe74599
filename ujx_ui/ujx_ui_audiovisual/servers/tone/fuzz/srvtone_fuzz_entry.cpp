/*
 * Splits an input into a selector byte and a rest. Selector 0 runs the rest through the note
 * sequence's walk and its conversion to wire order and back; the others copy it into a message,
 * stamp the matching id and call one unpack routine. Where a result carries a list or data, Unpack
 * checks it against the payload's bounds or its own count. A broken check aborts, while a refused
 * payload is a normal outcome. Phone memory must be ready before the first call.
 */
#include "srvtone_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "srvtone.h"

namespace {

// Unlike assert, this still works in a build with NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Works on a copy because normalization edits in place and the input is needed for the final
// comparison.
void Sequence(const std::uint8_t* p, std::size_t n) {
    std::vector<std::uint8_t> data(p, p + n);
    const std::uint32_t length = static_cast<std::uint32_t>(n);
    // The checked walk moves forward and agrees with the unchecked one.
    long at = 0;
    // Each step moves at least one byte, so n bounds the walk; an empty sequence skips it.
    for (std::size_t steps = 0; n && steps <= n; ++steps) {
        const long next = srvtone_seq_next_in({data.data(), length}, static_cast<std::uint32_t>(at));
        if (next < 0) break;
        // The unchecked walk takes no length, so it is called only where the checked one has found
        // a whole element.
        Check(srvtone_seq_next(data.data() + at) == data.data() + next);
        if (next == at) break;  // code 11
        Check(next > at && next <= static_cast<long>(n));
        // The sequence ended without code 11; another step would start past the data.
        if (next == static_cast<long>(n)) break;
        at = next;
    }
    const std::uint8_t wire = srvtone_seq_normalize(data.empty() ? nullptr : data.data(), length, SRVTONE_SEQ_TO_WIRE);
    Check(wire == SRVTONE_SEQ_VALID || wire == SRVTONE_SEQ_INVALID);
    // A sequence that passed converts back to the input. (One that failed
    // may have had its last byte converted as a value.)
    const std::uint8_t host = srvtone_seq_normalize(data.empty() ? nullptr : data.data(), length, SRVTONE_SEQ_TO_HOST);
    if (wire == SRVTONE_SEQ_VALID) {
        Check(host == wire);
        Check(std::memcmp(data.data(), p, n) == 0);
    }
}

// A received payload of the rest, with the reader's message id.
std::uint8_t* Message(const std::uint8_t* p, std::size_t n, std::uint8_t id) {
    // The caller frees the message. A payload of one byte or none keeps no id, so the unpack
    // routines meet those lengths too.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return nullptr;
    if (n) std::memcpy(m, p, n);
    if (n > 1) m[1] = id;
    return m;
}

// The position is the case number in Unpack, so both must change together. Entry 0 only holds the
// place of the sequence test, and TONE_LIST_RESP stands twice for its two unpack forms: a first
// byte of 22 gives 22 % 15 = 7, the array form.
constexpr std::uint8_t kIds[] = {0, TONE_PLAY_RESP, TONE_STOP_RESP, TONE_EVENT_IND, TUNE_FINISHED_IND, TUNE_EVENT_NTF,
                                 TONE_LIST_RESP, TONE_LIST_RESP, TONE_GET_RESP, TONE_SAVE_PART_RESP,
                                 TONE_READ_PART_RESP, TUNE_PAUSE_RESP, TONE_STATUS_RESP, TONE_PLAY_REQ, TONE_SAVE_REQ};

void Unpack(unsigned selector, std::uint8_t* m, std::uint8_t options) {
    switch (selector) {
    // Where the result is dropped, as here, the test is only that the unpack copes with any
    // content and length.
    case 1: { ToneResp r; srvtone_kmf_resp_unpack(m, &r); break; }
    case 2: { ToneStatusOnlyResp r; srvtone_kmf_status_resp_unpack(m, &r); break; }
    case 3: { ToneEventInd r; srvtone_kmf_tone_event_ind_unpack(m, &r); break; }
    case 4: { TuneFinishedInd r; srvtone_kmf_tune_finished_ind_unpack(m, &r); break; }
    case 5: { TuneEventNtf r; srvtone_kmf_tune_event_ntf_unpack(m, &r); break; }
    case 6:
    case 7: {
        ToneListResp list{};
        list.options = options;
        const bool array = selector == 7;
        if (!(array ? srvtone_kmf_tone_list_unpack_array(m, &list) : srvtone_kmf_tone_list_unpack(m, &list))) {
            // A refused list must leave nothing behind, since no free follows on this path.
            Check(list.entries == nullptr && list.count == 0);
            break;
        }
        unsigned count = 0;
        // The array form links its entries through next as well, so one walk serves both.
        for (const ToneListNode* e = list.entries; e; e = e->next) {
            Check(e->name != nullptr && e->entry_length >= 8);
            ++count;
        }
        Check(count == list.count);
        if (array) srvtone_tone_list_array_free(list.entries, list.count);
        else srvtone_tone_list_free(list.entries);
        break;
    }
    case 8: {
        ToneGetResp r;
        if (srvtone_kmf_tone_get_resp_unpack(m, &r)) {
            // A name of 4 units and 10 bytes of data need 8 + 8 + 10 = 26 payload bytes.
            Check(8u + 2u * r.name_length + r.data_length <= kmf_payload_available(m));
            srvtone_tone_get_resp_free(&r);
        }
        break;
    }
    case 9: { ToneSavePartResp r; srvtone_kmf_tone_save_part_resp_unpack(m, &r); break; }
    case 10: {
        ToneReadPartResp r;
        // The data points into the message, which therefore has to outlive the result.
        if (srvtone_kmf_tone_read_part_resp_unpack(m, &r)) Check(r.data + r.part_length <= m + kmf_payload_available(m));
        break;
    }
    case 11: { TunePauseResp r; srvtone_kmf_tune_pause_resp_unpack(m, &r); break; }
    case 12: { ToneStatusResp r; srvtone_kmf_tone_status_resp_unpack(m, &r); break; }
    case 13: {
        TonePlayReq r;
        ToneSubBlock block;
        // The block is looked at only when the request says it has one; otherwise it may be unset.
        if (srvtone_kmf_tone_play_req_unpack(m, &r, &block) && r.SubBlock)
            Check(block.data + block.length <= m + kmf_payload_available(m));
        break;
    }
    default: {
        ToneSaveReq r;
        std::uint16_t name[256];
        if (srvtone_kmf_tone_save_req_unpack(m, &r, name))
            Check(r.data + r.data_length <= m + kmf_payload_available(m));
        break;
    }
    }
}

}  // namespace

// Entries are one byte each, so the size is also their number.
unsigned srvtone_fuzz_selectors() { return sizeof kIds; }

int srvtone_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The upper bound lies above 65,535, so lengths that do not fit 16 bits are tried too.
    if (size < 1 || size > 70000) return 0;
    const unsigned selector = data[0] % sizeof kIds;
    if (selector == 0) {
        Sequence(data + 1, size - 1);
        return 0;
    }
    std::uint8_t* m = Message(data + 1, size - 1, kIds[selector]);
    if (!m) return 0;
    // The list's options ride in the transaction id's place.
    Unpack(selector, m, size > 1 ? data[1] : 0);
    CM_KMFMes_Free(m);
    return 0;
}
