/*
 * Converts vCard records to KMF payloads and back, and manages the memory the records own. The
 * message id steers the work: it selects the head size, the part count byte, the body layout and
 * the pointers to free. Pack stores the id, gets the room from pb_entry_data_size and writes in
 * the order unpack reads, so a layout change touches all three. Unpack expects a zeroed record,
 * attaches parts as it allocates them and leaves cleanup after a failure to pb_entry_data_clear.
 * Clearing goes by the record's id, which must therefore match the parts held.
 */
#include "pb_entry_data.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "os_mem.h"

namespace {

// Trace points on entry.
constexpr std::uint32_t kTracePack = 0x5D0001;
constexpr std::uint32_t kTraceUnpack = 0x5D0002;
constexpr std::uint32_t kTraceSize = 0x5D0003;
constexpr std::uint32_t kTraceFree = 0x5D0004;

// The largest payload a KMF message carries (its length field is the
// payload length + 2).
constexpr std::uint32_t kPayloadMax = 0xFFFF - 2;

// The outer modulo turns the 4 of an aligned size into 0: 13 gives 3, 16 gives 0.
std::uint32_t Pad4(std::uint32_t n) { return (4 - n % 4) % 4; }

std::uint32_t HeadSize(std::uint8_t id) { return id == PB_ENTRY_DATA_RECEIVED || id == PB_ENTRY_DATA_VCARD ? 8 : 4; }

// The part count of the ids that carry sequences, else 0.
std::uint8_t PartCount(const PbEntryData* r) {
    switch (r->id) {
    case PB_ENTRY_DATA_SEND:
    case PB_ENTRY_DATA_PARSED: return r->byte3;
    case PB_ENTRY_DATA_RECEIVED: return r->extra[0];
    default: return 0;
    }
}

bool IsSequence(const kmf_sb_node* n) { return n && kmf_sb_id(n) == KMF_SB_SEQUENCE; }

// The recursion frees the tail before its predecessor and cuts the link, so kmf_sb_seq_free gets a
// node without a pointer to freed memory. Its depth is the chain's length.
void FreeSequences(kmf_sb_node* first) {
    // From the last back to the first.
    if (!first) return;
    FreeSequences(first->next);
    first->next = nullptr;
    kmf_sb_seq_free(first);
}

// Reads one sequence at *pos, linked after `holder`; false when it is not
// there or it (or one of its elements) runs past `end`.
bool ReadSequence(const std::uint8_t** pos, const std::uint8_t* end, kmf_sb_node* holder) {
    // The room for a whole header is checked before bytes 0 and 15 are looked at. After a failure
    // holder->next may already be set, so the caller must keep it reachable for freeing.
    const std::uint8_t* start = *pos;
    if (start >= end || end - start < KMF_SEQ_SIZE || start[0] != KMF_SB_SEQUENCE) return false;
    const int claimed = start[15];
    const int read = kmf_sb_seq_read(pos, end, holder);
    return read == claimed && *pos > start && *pos <= end && IsSequence(holder->next);
}

}  // namespace

std::uint16_t pb_entry_data_length(const PbEntryData* record) {
    std::uint16_t v;
    // The number spans byte2 and byte3, which a static_assert keeps adjacent; memcpy avoids
    // reading two byte fields through a 16-bit pointer.
    std::memcpy(&v, &record->byte2, sizeof v);
    return v;
}

void pb_entry_data_length_set(PbEntryData* record, std::uint16_t length) {
    std::memcpy(&record->byte2, &length, sizeof length);
}

PbEntryData* pb_entry_data_new() {
    auto* r = static_cast<PbEntryData*>(os_block_alloc(sizeof(PbEntryData)));
    if (r) std::memset(static_cast<void*>(r), 0, sizeof *r);
    return r;
}

std::uint32_t pb_entry_data_size(PbEntryData* r) {
    mon_trace_point(kTraceSize);
    if (!r) return 0;
    if (r->id == PB_ENTRY_DATA_VCARD) {
        // Five data bytes give 8 + 5 = 13, padded to 16.
        const std::uint32_t n = 8u + pb_entry_data_length(r);
        return n + Pad4(n);
    }
    const std::uint32_t head = HeadSize(r->id);
    if (r->id != PB_ENTRY_DATA_SEND && r->id != PB_ENTRY_DATA_RECEIVED && r->id != PB_ENTRY_DATA_PARSED) return head;
    const std::uint8_t count = PartCount(r);
    if (count == 0 || !r->sequence) return head;
    const std::uint32_t seq = kmf_sb_seq_size_get(r->sequence);
    // Id 4 carries one sequence even when its part count is higher.
    if (r->id == PB_ENTRY_DATA_RECEIVED) return head + seq;
    if (r->id == PB_ENTRY_DATA_PARSED) {
        std::uint32_t size = head + seq;
        // The first sequence is already counted, so i starts at 2. The walk ends at the part count
        // or the chain's end, whichever comes first, as in pack.
        int i = 2;
        for (kmf_sb_node* s = r->sequence->next; s && i <= count; s = s->next, ++i) size += kmf_sb_seq_size_get(s);
        return size;
    }
    // With a 36-byte sequence and a 10-byte recipient text: 4 + 36 + 44 + 10 = 94, plus 2 pad
    // bytes makes 96. The 44 can stay out of the Pad4 sum because it is a multiple of 4.
    if (count >= 2 && r->byte2 == PB_ENTRY_DATA_ADDRESS_SMS && r->address) {
        const std::uint32_t rs = r->address->recipientSize;
        return head + seq + PB_ENTRY_DATA_ADDRESS_BYTES + rs + Pad4(head + seq + rs);
    }
    if (count >= 2 && r->byte2 == PB_ENTRY_DATA_ADDRESS_VALUE && r->value) return head + seq + Pad4(head + seq) + 4;
    return head + seq;
}

std::uint8_t* pb_entry_data_pack(std::uint8_t id, PbEntryData* r) {
    mon_trace_point(kTracePack);
    if (!r) return nullptr;
    // Must come before the size call, which reads the id from the record. It also decides what a
    // later clear frees.
    r->id = id;
    const std::uint32_t size = pb_entry_data_size(r);
    // For id 6 the longest data that fits is 65524 bytes (65532 with the head); one more byte pads
    // to 65536 and gives null.
    if (size > kPayloadMax) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    // Pad bytes and unused head bytes are not written below, so they get their zeros here.
    std::memset(m, 0, size);
    m[0] = r->tid;
    m[1] = id;
    if (id == PB_ENTRY_DATA_VCARD) {
        const std::uint16_t length = pb_entry_data_length(r);
        // The record holds this length in host order, so its two bytes are written by shifting,
        // not copied like the head bytes of the other ids.
        m[2] = static_cast<std::uint8_t>(length >> 8);
        m[3] = static_cast<std::uint8_t>(length);
        m[4] = r->extra[0];
        if (length && r->data) std::memcpy(m + 8, r->data, length);
        return m;
    }
    m[2] = r->byte2;
    m[3] = r->byte3;
    if (id == PB_ENTRY_DATA_RECEIVED) std::memcpy(m + 4, r->extra, 4);
    if (id != PB_ENTRY_DATA_SEND && id != PB_ENTRY_DATA_RECEIVED && id != PB_ENTRY_DATA_PARSED) return m;
    const std::uint8_t count = PartCount(r);
    if (count == 0 || !IsSequence(r->sequence)) return m;
    std::uint8_t* pos = m + HeadSize(id);
    kmf_sb_seq_write(r->sequence, &pos);
    if (count < 2) return m;
    if (id == PB_ENTRY_DATA_SEND && r->byte2 == PB_ENTRY_DATA_ADDRESS_SMS && r->address) {
        // Copies the struct's leading 44 bytes; the static_assert in the header keeps the
        // recipient pointer out of them.
        std::memcpy(pos, r->address, PB_ENTRY_DATA_ADDRESS_BYTES);
        pos += PB_ENTRY_DATA_ADDRESS_BYTES;
        if (r->address->recipient) std::memcpy(pos, r->address->recipient, r->address->recipientSize);
    } else if (id == PB_ENTRY_DATA_SEND && r->byte2 == PB_ENTRY_DATA_ADDRESS_VALUE && r->value) {
        std::memcpy(pos, r->value, 4);
    } else if (id == PB_ENTRY_DATA_PARSED) {
        int i = 2;
        for (kmf_sb_node* s = r->sequence->next; s && i <= count; s = s->next, ++i) kmf_sb_seq_write(s, &pos);
    }
    return m;
}

int pb_entry_data_unpack(const std::uint8_t* payload, PbEntryData* r) {
    mon_trace_point(kTraceUnpack);
    if (!payload || !r) return 0;
    // Only the bytes the message carries are read.
    const std::uint32_t length = std::min<std::uint32_t>(CM_KMFMes_GetLength(payload), kmf_payload_available(payload));
    const std::uint8_t* end = payload + length;
    // Clear finds parts through the record, so a new part has to be attached to it before the next
    // check that can fail.
    const auto fail = [r] {
        pb_entry_data_clear(r);
        return 0;
    };
    // Byte 1 is read once two bytes are known to be there. Past this line the whole head is
    // present.
    if (length < 2 || length < HeadSize(payload[1])) return fail();
    r->tid = payload[0];
    r->id = payload[1];
    r->byte2 = payload[2];
    r->byte3 = payload[3];
    if (r->id == PB_ENTRY_DATA_RECEIVED) std::memcpy(r->extra, payload + 4, 4);
    if (r->id == PB_ENTRY_DATA_VCARD) {
        const std::uint16_t n = static_cast<std::uint16_t>(payload[2] << 8 | payload[3]);
        pb_entry_data_length_set(r, n);
        r->extra[0] = payload[4];
        // The head check guarantees length >= 8, so the subtraction cannot wrap. Pad bytes are not
        // demanded: 5 data bytes read from a length of 13, not 12.
        if (n > length - 8) return fail();
        if (n) {
            r->data = static_cast<std::uint8_t*>(os_block_alloc(n));
            if (!r->data) return fail();
            std::memcpy(r->data, payload + 8, n);
        }
        return 1;
    }
    // PartCount looks at the record, so the head bytes must have been stored by now.
    const std::uint8_t count = PartCount(r);
    if (count == 0) return 1;
    const std::uint8_t* pos = payload + HeadSize(r->id);
    // A body that does not start with a sequence is taken as empty.
    if (pos >= end || pos[0] != KMF_SB_SEQUENCE) return 1;
    // A temporary node in front of the chain lets ReadSequence link the first sequence the same
    // way as the later ones.
    kmf_sb_node holder{nullptr};
    const bool first = ReadSequence(&pos, end, &holder);
    // Stored before the result is tested, so that a partly read sequence is freed by fail.
    r->sequence = holder.next;
    if (!first) return fail();
    if (count < 2 || r->id == PB_ENTRY_DATA_RECEIVED) return 1;
    if (r->id == PB_ENTRY_DATA_SEND) {
        if (r->byte2 == PB_ENTRY_DATA_ADDRESS_SMS) {
            if (end - pos < static_cast<std::ptrdiff_t>(PB_ENTRY_DATA_ADDRESS_BYTES)) return fail();
            r->address = static_cast<PbEntryAddress*>(os_block_alloc(sizeof(PbEntryAddress)));
            if (!r->address) return fail();
            // The recipient pointer must be null before the checks below, since a failure there
            // makes clear look at it.
            std::memset(static_cast<void*>(r->address), 0, sizeof *r->address);
            std::memcpy(r->address, pos, PB_ENTRY_DATA_ADDRESS_BYTES);
            pos += PB_ENTRY_DATA_ADDRESS_BYTES;
            const std::uint8_t rs = r->address->recipientSize;
            if (rs) {
                if (end - pos < rs) return fail();
                r->address->recipient = static_cast<ucs2_char*>(os_block_alloc(rs));
                if (!r->address->recipient) return fail();
                std::memcpy(r->address->recipient, pos, rs);
            }
        } else if (r->byte2 == PB_ENTRY_DATA_ADDRESS_VALUE) {
            if (end - pos < 4) return fail();
            r->value = static_cast<std::uint8_t*>(os_block_alloc(4));
            if (!r->value) return fail();
            std::memcpy(r->value, pos, 4);
        }
        return 1;
    }
    // Id 7: every further sequence the head counts.
    kmf_sb_node* last = r->sequence;
    // Sequences hang on r->sequence as they are read, so a failure midway frees the earlier ones
    // too.
    for (int i = 2; i <= count; ++i) {
        if (!ReadSequence(&pos, end, last)) return fail();
        last = last->next;
    }
    return 1;
}

void pb_entry_data_clear(PbEntryData* r) {
    if (!r) return;
    // The address and data pointers share a union, and the id alone tells which one is meant.
    switch (r->id) {
    case PB_ENTRY_DATA_SEND:
        if (r->sequence) FreeSequences(r->sequence);
        if (r->address) {
            if (r->address->recipient) os_block_dealloc(r->address->recipient);
            os_block_dealloc(r->address);
        }
        if (r->value) os_block_dealloc(r->value);
        break;
    case PB_ENTRY_DATA_RECEIVED:
    case PB_ENTRY_DATA_PARSED:
        if (r->sequence) FreeSequences(r->sequence);
        break;
    case PB_ENTRY_DATA_VCARD:
        if (r->data) os_block_dealloc(r->data);
        break;
    default: break;
    }
    // The zeroed id and pointers make a second clear do nothing more than this memset.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

void pb_entry_data_free(PbEntryData** record) {
    mon_trace_point(kTraceFree);
    if (!record || !*record) return;
    pb_entry_data_clear(*record);
    os_block_dealloc(*record);
    *record = nullptr;
}
