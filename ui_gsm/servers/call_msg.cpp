// The call resource's message codec (call_msg.h).
#include "call_msg.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// Call modes whose CALL_CREATE_INITIATED_IND carries no called number and
// one more zero byte after its count.
constexpr std::uint8_t kModeNoNumberA = 12;
// A mode of 12 or 13 only matters together with an empty first text: the extra zero byte is
// written and read under both conditions, so such a mode with a number present uses the normal
// form.
constexpr std::uint8_t kModeNoNumberB = 13;

// Shared by PackFixed and UnpackFixed so that both sides agree on when the extra byte is there; a
// mode added on one side alone would shift every field after it by one byte.
bool NoNumberMode(std::uint8_t mode) { return mode == kModeNoNumberA || mode == kModeNoNumberB; }

// The host record layout of a message id: ids of one layout share a record
// (an id the codec does not handle is its own, copied raw).
int Layout(std::uint8_t id) {
    // The result is only compared, in call_msg_unpack_fixed, to see whether a payload may be read
    // into the record the caller expects. Ids without a case give -1, so two of them compare equal
    // and both take the raw copy. A new id with its own record needs a case here as well as in the
    // pack, unpack, clear and free switches.
    switch (id) {
    case CALL_CREATE_NO_CC_REQ: return CALL_CREATE_REQ;
    case CALL_RELEASING_IND: return CALL_TERMINATED_RESP;
    case CALL_CREATE_INITIATED_IND: return CALL_INCOMING_IND;
    case CALL_CREATE_REQ:
    case CALL_CONNECTED_IND:
    case CALL_TERMINATED_RESP:
    case CALL_INCOMING_IND:
    case CALL_RELEASE_RESP:
    case CALL_DTMF_SEND_REQ:
    case CALL_MSG_55:
    case CALL_EMERGENCY_CHECK_REQ:
    case CALL_EMERGENCY_CHECK_RESP: return id;
    default: return -1;
    }
}

// ---- Writing into a bounded buffer ----

struct Writer {
    std::uint8_t* buffer;
    // Both `capacity` and `at` are offsets from the start of `buffer`. `at` must not start above
    // `capacity`, because Bytes subtracts the two without a sign; call_sb_pack checks this before
    // it builds a Writer in the middle of a buffer.
    std::uint32_t capacity;
    std::uint32_t at;
    // Once false it stays false and later writes do nothing, so the pack functions write field
    // after field and test it once at the end. Bytes written before the failure remain in the
    // buffer.
    bool ok = true;

    void Byte(std::uint8_t b) {
        if (!ok || at >= capacity) {
            ok = false;
            return;
        }
        buffer[at++] = b;
    }
    // The high byte goes first whatever the host's byte order: 0x0041 is written as 00 41.
    void Word(std::uint16_t w) {
        Byte(static_cast<std::uint8_t>(w >> 8));
        Byte(static_cast<std::uint8_t>(w));
    }
    // A counted UCS-2 text: high byte first, exactly `n` characters. A
    // missing text with a count fails the packing.
    void Ucs2(const ucs2_char* text, std::uint32_t n) {
        if (n != 0 && !text) ok = false;
        for (std::uint32_t i = 0; ok && i < n; ++i) Word(text[i]);
    }
    void Bytes(const void* data, std::uint32_t n) {
        // A zero count returns before the null test, so an absent data pointer with no bytes is
        // accepted, while a null pointer with a count fails the packing.
        if (n == 0) return;
        // Comparing with the room left, instead of computing at + n, cannot overflow, since `at`
        // stays at or below `capacity`. The copy is all or nothing: no part of the data is written
        // when it does not fit.
        if (!ok || !data || n > capacity - at) {
            ok = false;
            return;
        }
        std::memcpy(buffer + at, data, n);
        at += n;
    }
    // An 8-bit text as two bytes a character: the high byte the sign
    // extension of the character when `sign`, else 0.
    void Text8(const char* text, std::uint32_t n, bool sign) {
        if (n != 0 && !text) ok = false;
        for (std::uint32_t i = 0; ok && i < n; ++i) {
            // The unsigned copy makes the test of bit 7 independent of whether char is signed. For
            // the character 0xE9 the bytes are FF E9 with `sign` and 00 E9 without; Reader::Text8
            // drops the high byte, so both read back as 0xE9.
            const auto c = static_cast<std::uint8_t>(text[i]);
            Byte(sign && (c & 0x80) ? 0xFF : 0x00);
            Byte(c);
        }
    }
};

// ---- Reading within the received payload ----

struct Reader {
    const std::uint8_t* payload;
    // An offset from the start of the payload, not a count from `at`: a sub-block of 10 bytes at
    // offset 20 is read with `end` 30. `at` never passes it, which keeps the subtraction in Has
    // from wrapping.
    std::uint32_t end;  // bytes that may be read
    std::uint32_t at;
    // Sticky like the Writer's flag. After a failure Byte returns 0 and the text readers return
    // null without allocating, so a whole record can be read before the flag is tested.
    bool ok = true;

    std::uint8_t Byte() {
        if (!ok || at >= end) {
            ok = false;
            return 0;
        }
        return payload[at++];
    }
    std::uint16_t Word() {
        // The high byte is read in a statement of its own because two Byte calls in one expression
        // could run in either order and swap the halves.
        const std::uint8_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    bool Has(std::uint32_t n) const { return ok && n <= end - at; }
    // A UCS-2 text of n characters in a new block of n + 1 host-order units;
    // null when n is 0 and `null_when_empty`, else an empty string.
    ucs2_char* Ucs2(std::uint32_t n, bool null_when_empty) {
        // The whole text is checked before the allocation, so a count that overruns the payload
        // costs no memory and the Word calls below cannot fail. With n = 3 it needs 6 bytes and
        // then allocates 4 units, the last for the terminator.
        if (!Has(2 * n)) {
            ok = false;
            return nullptr;
        }
        // Without `null_when_empty` an empty text still gets a block holding just the terminator,
        // so after a successful read the pointer is not null and the block must be freed even
        // though the length is 0.
        if (n == 0 && null_when_empty) return nullptr;
        auto* text = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        if (!text) {
            ok = false;
            return nullptr;
        }
        for (std::uint32_t i = 0; i < n; ++i) text[i] = Word();
        text[n] = 0;
        return text;
    }
    // n raw bytes in a new block; null when n is 0.
    std::uint8_t* Bytes(std::uint32_t n) {
        // An overrun and an empty text both return null; only `ok` tells them apart. The block
        // gets no terminator, so its length has to be kept beside it.
        if (!Has(n)) {
            ok = false;
            return nullptr;
        }
        if (n == 0) return nullptr;
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (!data) {
            ok = false;
            return nullptr;
        }
        std::memcpy(data, payload + at, n);
        at += n;
        return data;
    }
    // n 8-bit characters zero-terminated in a new block (null when n is 0);
    // `wide`: each character is two bytes of which the low one is kept.
    char* Text8(std::uint32_t n, bool wide) {
        // The count is in characters, the check in bytes: n = 3 takes 6 bytes from the payload
        // when `wide` and 3 otherwise, and allocates 4 either way.
        const std::uint32_t bytes = wide ? 2 * n : n;
        if (!Has(bytes)) {
            ok = false;
            return nullptr;
        }
        if (n == 0) return nullptr;
        auto* text = static_cast<char*>(os_block_alloc(n + 1));
        if (!text) {
            ok = false;
            return nullptr;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (wide) Byte();
            text[i] = static_cast<char>(Byte());
        }
        text[n] = 0;
        return text;
    }
};

// Taking the pointer by reference nulls the field in the record itself, so freeing a record's
// texts a second time does not hand the old block back again.
template <typename T>
void Free(T*& p) {
    os_block_dealloc(p);
    p = nullptr;
}

// ---- Fixed parts ----

void PackCreate(Writer& w, const CallMsgCreate& m) {
    // The length is written as given and also says how many characters are read from `number`, so
    // it must not exceed the text. `sb_count` is the caller's too: it has to match the sub-blocks
    // added afterwards, as nothing here compares them.
    w.Byte(m.number_length);
    w.Ucs2(m.number, m.number_length);
    w.Byte(m.call_mode);
    w.Byte(m.sb_count);
}

// Mirrors PackCreate field by field. An empty number becomes an allocated empty string, not null.
// The caller tests r.ok and frees `number` on failure, since a later field may run out after the
// text was allocated.
void UnpackCreate(Reader& r, CallMsgCreate& m) {
    m.number_length = r.Byte();
    m.number = r.Ucs2(m.number_length, false);
    m.call_mode = r.Byte();
    m.sb_count = r.Byte();
}

// The id inside the record picks the layout, so the record must really be of the type that id
// stands for. `fixed_length` counts only for ids without a case; the others derive their size from
// their own fields.
void PackFixed(Writer& w, std::uint32_t fixed_length, const std::uint8_t* record) {
    const auto& head = *reinterpret_cast<const CallMsgHead*>(record);
    w.Byte(head.transaction);
    w.Byte(head.id);
    switch (head.id) {
    case CALL_CREATE_REQ:
    case CALL_CREATE_NO_CC_REQ: PackCreate(w, *reinterpret_cast<const CallMsgCreate*>(record)); break;
    case CALL_CONNECTED_IND: {
        const auto& m = *reinterpret_cast<const CallMsgConnected*>(record);
        w.Byte(m.call_id);
        w.Byte(m.call_mode);
        w.Byte(m.number_length);
        w.Ucs2(m.number, m.number_length);
        w.Byte(m.sb_count);
        break;
    }
    case CALL_INCOMING_IND:
    case CALL_CREATE_INITIATED_IND: {
        const auto& m = *reinterpret_cast<const CallMsgIncoming*>(record);
        w.Byte(m.call_id);
        w.Byte(m.call_mode);
        w.Byte(m.first_length);
        w.Ucs2(m.first, m.first_length);
        // The extra byte comes right after the zero count. In mode 12 with both texts empty and
        // one sub-block the fixed part is transaction, id, call id, 12, 0, 0, 0, 1: 8 bytes, where
        // another mode gives 7.
        if (head.id == CALL_CREATE_INITIATED_IND && m.first_length == 0 && NoNumberMode(m.call_mode)) w.Byte(0);
        w.Byte(m.second_length);
        w.Ucs2(m.second, m.second_length);
        w.Byte(m.sb_count);
        break;
    }
    case CALL_DTMF_SEND_REQ: {
        const auto& m = *reinterpret_cast<const CallMsgDtmfSend*>(record);
        w.Byte(m.digit_count);
        if (m.digit_count != 0 && !m.digits) w.ok = false;
        // The digits go out as single bytes, followed by a zero that the count leaves out. "12#"
        // with selector 1 becomes 3, '1', '2', '#', 0, 1 after the two header bytes.
        w.Bytes(m.digits, m.digit_count);
        w.Byte(0);
        w.Byte(m.pause_selector);
        break;
    }
    case CALL_MSG_55: {
        const auto& m = *reinterpret_cast<const CallMsg55*>(record);
        w.Byte(m.bytes[0]);
        w.Byte(m.bytes[1]);
        break;
    }
    case CALL_EMERGENCY_CHECK_REQ: {
        const auto& m = *reinterpret_cast<const CallMsgEmergencyCheck*>(record);
        w.Byte(m.number_length);
        w.Ucs2(m.number, m.number_length);
        w.Byte(m.search_mode);
        break;
    }
    case CALL_EMERGENCY_CHECK_RESP: {
        const auto& m = *reinterpret_cast<const CallMsgEmergencyCheckResp*>(record);
        w.Byte(m.result);
        w.Byte(m.number_length);
        w.Ucs2(m.number, m.number_length);
        break;
    }
    default:
        // The caller supplies the wire image.
        if (fixed_length > 2) w.Bytes(record + 2, fixed_length - 2);
        break;
    }
}

// Reads the fixed part into `msg` (a record of the layout the id has);
// false when the payload ends first or no memory could be had.
bool UnpackFixed(std::uint8_t id, Reader& r, std::uint8_t* record, std::uint32_t record_size,
                 std::uint32_t raw_length) {
    // The header is filled from the payload, while the branch below follows the `id` argument.
    // Texts allocated before a failure are left in the record; call_msg_unpack_fixed frees them.
    auto& head = *reinterpret_cast<CallMsgHead*>(record);
    head.transaction = r.Byte();
    head.id = r.Byte();
    switch (id) {
    case CALL_CREATE_REQ:
    case CALL_CREATE_NO_CC_REQ: UnpackCreate(r, *reinterpret_cast<CallMsgCreate*>(record)); break;
    case CALL_CONNECTED_IND: {
        auto& m = *reinterpret_cast<CallMsgConnected*>(record);
        m.call_id = r.Byte();
        m.call_mode = r.Byte();
        m.number_length = r.Byte();
        m.number = r.Ucs2(m.number_length, false);
        m.sb_count = r.Byte();
        break;
    }
    case CALL_TERMINATED_RESP:
    case CALL_RELEASING_IND: {
        auto& m = *reinterpret_cast<CallMsgTerminated*>(record);
        // The loop takes its count from the array in the record, so changing the size of that
        // array changes the wire layout for both ids.
        for (auto& b : m.bytes) b = r.Byte();
        m.diagnostic_length = r.Byte();
        m.diagnostic = r.Bytes(m.diagnostic_length);
        m.sb_count = r.Byte();
        break;
    }
    case CALL_INCOMING_IND:
    case CALL_CREATE_INITIATED_IND: {
        auto& m = *reinterpret_cast<CallMsgIncoming*>(record);
        const bool initiated = id == CALL_CREATE_INITIATED_IND;
        m.call_id = r.Byte();
        m.call_mode = r.Byte();
        m.first_length = r.Byte();
        // An empty first text gives null for the initiated indication but an allocated empty
        // string for the incoming one, so code that handles both must accept either.
        m.first = r.Ucs2(m.first_length, initiated);
        // Skips the byte PackFixed adds under the same condition. Left unread, it would be taken
        // as the second length and the real second length as the sub-block count.
        if (initiated && m.first_length == 0 && NoNumberMode(m.call_mode)) r.Byte();
        m.second_length = r.Byte();
        m.second = r.Ucs2(m.second_length, true);
        m.sb_count = r.Byte();
        break;
    }
    case CALL_RELEASE_RESP: {
        auto& m = *reinterpret_cast<CallMsgReleaseResp*>(record);
        m.call_id = r.Byte();
        m.cause = r.Byte();
        m.diagnostic_length = r.Byte();
        m.diagnostic = r.Bytes(m.diagnostic_length);
        m.sb_count = r.Byte();
        break;
    }
    case CALL_DTMF_SEND_REQ: {
        auto& m = *reinterpret_cast<CallMsgDtmfSend*>(record);
        m.digit_count = r.Byte();
        // Read as one byte a character and given a terminator of its own, so the zero byte on the
        // wire is not part of the text and is skipped next; otherwise it would land in the pause
        // selector.
        m.digits = r.Text8(m.digit_count, false);
        r.Byte();  // the zero byte after the digits
        m.pause_selector = r.Byte();
        break;
    }
    case CALL_MSG_55: {
        auto& m = *reinterpret_cast<CallMsg55*>(record);
        m.bytes[0] = r.Byte();
        m.bytes[1] = r.Byte();
        break;
    }
    case CALL_EMERGENCY_CHECK_REQ: {
        auto& m = *reinterpret_cast<CallMsgEmergencyCheck*>(record);
        m.number_length = r.Byte();
        m.number = r.Ucs2(m.number_length, true);
        m.search_mode = r.Byte();
        break;
    }
    case CALL_EMERGENCY_CHECK_RESP: {
        auto& m = *reinterpret_cast<CallMsgEmergencyCheckResp*>(record);
        m.result = r.Byte();
        m.number_length = r.Byte();
        m.number = r.Ucs2(m.number_length, true);
        break;
    }
    default: {
        // Copied raw: the caller's count of bytes, inside the payload and
        // the record.
        const std::uint32_t n = std::max<std::uint32_t>(raw_length, 2);
        // The count includes the header, which is already read, and is raised to at least 2 so
        // that n - 2 cannot wrap. A `raw_length` of 6 copies payload bytes 2 to 5 to the same
        // offsets in the record and leaves `at` at 6; a value of 0 reads just the header.
        if (n > record_size || !r.Has(n - 2)) {
            r.ok = false;
            break;
        }
        std::memcpy(record + 2, r.payload + r.at, n - 2);
        r.at += n - 2;
        break;
    }
    }
    return r.ok;
}

// Has to name the same fields as ClearMsgTexts and the allocations in UnpackFixed: a text missing
// here leaks, and one missing there lets a failed unpacking free a stale pointer.
void FreeMsgTexts(std::uint8_t id, std::uint8_t* record) {
    switch (id) {
    case CALL_CREATE_REQ:
    case CALL_CREATE_NO_CC_REQ: Free(reinterpret_cast<CallMsgCreate*>(record)->number); break;
    case CALL_CONNECTED_IND: Free(reinterpret_cast<CallMsgConnected*>(record)->number); break;
    case CALL_TERMINATED_RESP:
    case CALL_RELEASING_IND: Free(reinterpret_cast<CallMsgTerminated*>(record)->diagnostic); break;
    case CALL_INCOMING_IND:
    case CALL_CREATE_INITIATED_IND: {
        auto* m = reinterpret_cast<CallMsgIncoming*>(record);
        Free(m->first);
        Free(m->second);
        break;
    }
    case CALL_RELEASE_RESP: Free(reinterpret_cast<CallMsgReleaseResp*>(record)->diagnostic); break;
    case CALL_DTMF_SEND_REQ: Free(reinterpret_cast<CallMsgDtmfSend*>(record)->digits); break;
    case CALL_EMERGENCY_CHECK_REQ: Free(reinterpret_cast<CallMsgEmergencyCheck*>(record)->number); break;
    case CALL_EMERGENCY_CHECK_RESP: Free(reinterpret_cast<CallMsgEmergencyCheckResp*>(record)->number); break;
    default: break;
    }
}

// Nulls the text pointers of a record about to be unpacked, so that a
// failure part way frees only what this unpacking allocated.
void ClearMsgTexts(std::uint8_t id, std::uint8_t* record) {
    // Needed because the caller's record may be uninitialised or still hold pointers of an earlier
    // message. Those are overwritten, not freed, so a record that is used again must have its
    // texts freed first.
    switch (id) {
    case CALL_CREATE_REQ:
    case CALL_CREATE_NO_CC_REQ: reinterpret_cast<CallMsgCreate*>(record)->number = nullptr; break;
    case CALL_CONNECTED_IND: reinterpret_cast<CallMsgConnected*>(record)->number = nullptr; break;
    case CALL_TERMINATED_RESP:
    case CALL_RELEASING_IND: reinterpret_cast<CallMsgTerminated*>(record)->diagnostic = nullptr; break;
    case CALL_INCOMING_IND:
    case CALL_CREATE_INITIATED_IND:
        reinterpret_cast<CallMsgIncoming*>(record)->first = nullptr;
        reinterpret_cast<CallMsgIncoming*>(record)->second = nullptr;
        break;
    case CALL_RELEASE_RESP: reinterpret_cast<CallMsgReleaseResp*>(record)->diagnostic = nullptr; break;
    case CALL_DTMF_SEND_REQ: reinterpret_cast<CallMsgDtmfSend*>(record)->digits = nullptr; break;
    case CALL_EMERGENCY_CHECK_REQ: reinterpret_cast<CallMsgEmergencyCheck*>(record)->number = nullptr; break;
    case CALL_EMERGENCY_CHECK_RESP: reinterpret_cast<CallMsgEmergencyCheckResp*>(record)->number = nullptr; break;
    default: break;
    }
}

// ---- Sub-blocks ----

// Packs the sub-block at w.at; what it writes, which may differ from the
// length byte the sender gave.
void PackSb(Writer& w, const std::uint8_t* record) {
    // The sub-block's own id picks the layout. Its length byte is copied as the sender set it and
    // is not computed from the texts, so the sender has to work it out: a name of 3 characters
    // takes 4 + 2 * 3 = 10.
    const auto& head = *reinterpret_cast<const CallSbHead*>(record);
    switch (head.id) {
    case CALL_SB_CREATE_INFO: {
        const auto& s = *reinterpret_cast<const CallSbCreateInfo*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        w.Byte(s.reserved);
        w.Byte(s.presentation);
        w.Word(s.network_value);
        w.Byte(s.network_byte);
        w.Byte(s.reserved2);
        break;
    }
    case CALL_SB_CALL_INFO: {
        const auto& s = *reinterpret_cast<const CallSbCallInfo*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        w.Byte(s.reserved);
        w.Byte(s.number_attribute);
        w.Byte(s.name_attribute);
        w.Byte(s.from_network);
        w.Byte(s.phonebook_byte);
        w.Byte(s.extension_length);
        w.Ucs2(s.extension, s.extension_length);
        w.Byte(s.call_attribute);
        w.Byte(s.data_length);
        // `data` has room for the maximum only, so a larger count would read beyond it; the
        // packing fails instead of cutting the data short.
        if (s.data_length > CALL_SB_CALL_INFO_DATA_MAX) w.ok = false;
        else w.Bytes(s.data, s.data_length);
        break;
    }
    case CALL_SB_NAME: {
        const auto& s = *reinterpret_cast<const CallSbName*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        w.Byte(s.name_attribute);
        w.Byte(s.name_length);
        w.Ucs2(s.name, s.name_length);
        break;
    }
    case CALL_SB_TEXT: {
        const auto& s = *reinterpret_cast<const CallSbText*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        w.Byte(s.text_length);
        w.Ucs2(s.text, s.text_length);
        break;
    }
    case CALL_SB_EMERGENCY_NUMBER: {
        const auto& s = *reinterpret_cast<const CallSbEmergencyNumber*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        for (std::uint8_t b : s.network) w.Byte(b);
        w.Byte(s.number_length);
        w.Ucs2(s.number, s.number_length);
        break;
    }
    case CALL_SB_TEXT3: {
        const auto& s = *reinterpret_cast<const CallSbText3*>(record);
        w.Byte(s.id);
        w.Byte(s.length);
        w.Byte(s.byte);
        w.Byte(s.a);
        w.Byte(s.b);
        w.Byte(s.c);
        // Only the first text is sign-extended. All three still take two bytes a character, so the
        // texts fill 2 * (a + b + c) bytes after the four single bytes.
        w.Text8(s.text_a, s.a, true);
        w.Text8(s.text_b, s.b, false);
        w.Text8(s.text_c, s.c, false);
        break;
    }
    // Without a case the record is taken as the wire image: head.length bytes, the id and length
    // bytes included, must be readable from its start.
    default: w.Bytes(record, head.length); break;
    }
}

// Takes the id the sub-block is read as, not the one in the record, because the record's header
// has not been filled yet when UnpackSb calls this.
void ClearSbTexts(std::uint8_t id, std::uint8_t* record) {
    switch (id) {
    case CALL_SB_CALL_INFO: reinterpret_cast<CallSbCallInfo*>(record)->extension = nullptr; break;
    case CALL_SB_NAME: reinterpret_cast<CallSbName*>(record)->name = nullptr; break;
    case CALL_SB_TEXT: reinterpret_cast<CallSbText*>(record)->text = nullptr; break;
    case CALL_SB_EMERGENCY_NUMBER: reinterpret_cast<CallSbEmergencyNumber*>(record)->number = nullptr; break;
    case CALL_SB_TEXT3: {
        auto* s = reinterpret_cast<CallSbText3*>(record);
        s->text_a = s->text_b = s->text_c = nullptr;
        break;
    }
    default: break;
    }
}

// The fields must match those in ClearSbTexts. The caller passes the id the texts were read under,
// which for a sub-block read by position need not be the id byte it carried.
void FreeSbTexts(std::uint8_t id, std::uint8_t* record) {
    switch (id) {
    case CALL_SB_CALL_INFO: Free(reinterpret_cast<CallSbCallInfo*>(record)->extension); break;
    case CALL_SB_NAME: Free(reinterpret_cast<CallSbName*>(record)->name); break;
    case CALL_SB_TEXT: Free(reinterpret_cast<CallSbText*>(record)->text); break;
    case CALL_SB_EMERGENCY_NUMBER: Free(reinterpret_cast<CallSbEmergencyNumber*>(record)->number); break;
    case CALL_SB_TEXT3: {
        auto* s = reinterpret_cast<CallSbText3*>(record);
        Free(s->text_a);
        Free(s->text_b);
        Free(s->text_c);
        break;
    }
    default: break;
    }
}

// Reads the sub-block at `at` as id `as` (its own id byte unless a caller
// reads it by position) into `record` of `record_size` bytes; its length
// byte, 0 on failure (a length byte below 2, a sub-block past the payload or
// shorter than its counts, no memory). Nothing stays allocated on failure.
std::uint32_t UnpackSb(const std::uint8_t* payload, std::uint32_t length, std::uint32_t at, std::uint8_t as,
                       std::uint8_t* record, std::uint32_t record_size) {
    // The order matters: `at` is compared with `length` first so that the subtraction cannot wrap.
    // Two bytes must be left, since the length byte at offset 1 is read before anything else.
    if (!payload || !record || at >= length || length - at < 2) return 0;
    const std::uint8_t sb_length = payload[at + 1];
    // The length byte counts the id and itself, so 2 is an empty sub-block. Smaller values would
    // not move a caller past the header, and larger ones than the rest of the payload would read
    // beyond it.
    if (sb_length < 2 || sb_length > length - at) return 0;
    // Only the sub-block's own bytes may be read.
    Reader r{payload, at + sb_length, at};
    // Comes before the first read so that a failure at any later field frees only blocks made in
    // this call.
    ClearSbTexts(as, record);
    auto& head = *reinterpret_cast<CallSbHead*>(record);
    head.id = r.Byte();
    head.length = r.Byte();
    switch (as) {
    case CALL_SB_CREATE_INFO: {
        auto& s = *reinterpret_cast<CallSbCreateInfo*>(record);
        s.reserved = r.Byte();
        s.presentation = r.Byte();
        s.network_value = r.Word();
        s.network_byte = r.Byte();
        s.reserved2 = r.Byte();
        break;
    }
    case CALL_SB_CALL_INFO: {
        auto& s = *reinterpret_cast<CallSbCallInfo*>(record);
        s.reserved = r.Byte();
        s.number_attribute = r.Byte();
        s.name_attribute = r.Byte();
        s.from_network = r.Byte();
        s.phonebook_byte = r.Byte();
        s.extension_length = r.Byte();
        s.extension = r.Ucs2(s.extension_length, true);
        s.call_attribute = r.Byte();
        s.data_length = r.Byte();
        // The bytes stay in the message; they must be inside the sub-block.
        if (!r.Has(s.data_length)) r.ok = false;
        break;
    }
    case CALL_SB_NAME: {
        auto& s = *reinterpret_cast<CallSbName*>(record);
        s.name_attribute = r.Byte();
        s.name_length = r.Byte();
        // For a sub-block at 20 with length byte 10 the text starts at 24 and may run to 30: a
        // count of 3 fits exactly, while a count of 4 fails even if the payload goes on after it.
        s.name = r.Ucs2(s.name_length, true);
        break;
    }
    case CALL_SB_TEXT: {
        auto& s = *reinterpret_cast<CallSbText*>(record);
        s.text_length = r.Byte();
        s.text = r.Ucs2(s.text_length, true);
        break;
    }
    case CALL_SB_EMERGENCY_NUMBER: {
        auto& s = *reinterpret_cast<CallSbEmergencyNumber*>(record);
        for (auto& b : s.network) b = r.Byte();
        s.number_length = r.Byte();
        s.number = r.Ucs2(s.number_length, true);
        break;
    }
    case CALL_SB_TEXT3: {
        auto& s = *reinterpret_cast<CallSbText3*>(record);
        s.byte = r.Byte();
        s.a = r.Byte();
        s.b = r.Byte();
        s.c = r.Byte();
        // The three counts are read before the first text, and each text starts where the one
        // before it ended, so this order is part of the wire format. When the second or third does
        // not fit, the earlier ones are freed below.
        s.text_a = r.Text8(s.a, true);
        s.text_b = r.Text8(s.b, true);
        s.text_c = r.Text8(s.c, true);
        break;
    }
    case CALL_SB_CALLER_INFO: {
        auto& s = *reinterpret_cast<CallSbCallerInfo*>(record);
        s.bytes[0] = r.Byte();
        s.bytes[1] = r.Byte();
        s.value = r.Word();
        break;
    }
    default:
        // `record_size` is tested here alone; the layouts above rely on the caller passing a
        // record large enough for `as`. Returning directly leaks nothing, as ids that come here
        // have no texts.
        if (sb_length > record_size) return 0;
        std::memcpy(record, payload + at, sb_length);
        break;
    }
    if (!r.ok) {
        FreeSbTexts(as, record);
        return 0;
    }
    // Returns the length byte and not the bytes consumed, so unused bytes at the end of a
    // sub-block are skipped and the next one is found where the sender's length puts it.
    return sb_length;
}

std::uint8_t* PackMessage(std::uint32_t fixed_length, const void* msg, const void* const* sbs, int n) {
    if (!msg) return nullptr;
    // Packing goes into a zeroed local buffer first, because the final size is known only at the
    // end. A failure on the way then has no message to release, and bytes a sub-block's length
    // covers but its fields do not fill go out as zero.
    std::uint8_t work[CALL_MSG_BUFFER_SIZE] = {};
    std::uint32_t used = call_msg_pack_fixed(work, sizeof work, fixed_length, msg);
    if (used == 0) return nullptr;
    for (int i = 0; i < n; ++i) {
        // A null entry is left out without a gap, so the following sub-block moves up; the
        // message's count byte must allow for that.
        if (!sbs[i]) continue;
        const std::uint32_t advance = call_sb_pack(work, sizeof work, used, sbs[i]);
        if (advance == 0) return nullptr;
        used += advance;
    }
    // The block has exactly the packed size and passes to the caller. Null can mean a packing that
    // failed as well as no memory.
    std::uint8_t* m = CM_KMFMes_Alloc(used);
    if (!m) return nullptr;
    std::memcpy(m, work, used);
    return m;
}

}  // namespace

void call_sb_status_texts_set(CallSbStatus* sb, const ucs2_char* name, std::uint32_t name_length,
                              const ucs2_char* number, std::uint32_t number_length) {
    // `name` and `number` must not point into `sb` itself, as both arrays are cleared before the
    // copies.
    if (!sb) return;
    if (!name) name_length = 0;
    if (!number) number_length = 0;
    // Lengths are in characters. Longer texts are cut without notice, and the limit is applied
    // before the narrowing to one byte below, where a length of 300 would otherwise be stored as
    // 44.
    name_length = std::min<std::uint32_t>(name_length, CALL_SB_STATUS_NAME_MAX);
    number_length = std::min<std::uint32_t>(number_length, CALL_SB_STATUS_NUMBER_MAX);
    std::memset(sb->name, 0, sizeof sb->name);
    std::memset(sb->number, 0, sizeof sb->number);
    if (name_length) std::memcpy(sb->name, name, name_length * sizeof(ucs2_char));
    if (number_length) std::memcpy(sb->number, number, number_length * sizeof(ucs2_char));
    sb->name_length = static_cast<std::uint8_t>(name_length);
    sb->number_length = static_cast<std::uint8_t>(number_length);
}

std::uint32_t call_msg_pack_fixed(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t fixed_length,
                                  const void* msg) {
    if (!buffer || !msg) return 0;
    Writer w{buffer, capacity, 0};
    PackFixed(w, fixed_length, static_cast<const std::uint8_t*>(msg));
    // A packed message has at least its two header bytes, so 0 can only mean failure. The buffer
    // may then hold part of a message.
    return w.ok ? w.at : 0;
}

std::uint32_t call_sb_pack(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t at, const void* sb) {
    if (!buffer || !sb || at > capacity) return 0;
    const auto* record = static_cast<const std::uint8_t*>(sb);
    const std::uint8_t advance = reinterpret_cast<const CallSbHead*>(record)->length;
    // The length byte must cover the header and fit in the room left: with a capacity of 100 and
    // `at` 90 a length of 10 passes and 11 is refused. The Writer still checks each byte, since
    // the texts may need more than the length says.
    if (advance < 2 || advance > capacity - at) return 0;
    Writer w{buffer, capacity, at};
    PackSb(w, record);
    // Returns the length byte rather than what was written, because the receiver finds the next
    // sub-block by that byte and the sender must place it in the same spot.
    return w.ok ? advance : 0;
}

std::uint8_t* call_msg_pack1(std::uint32_t fixed_length, const void* msg) {
    return PackMessage(fixed_length, msg, nullptr, 0);
}

std::uint8_t* call_msg_pack2(std::uint32_t fixed_length, const void* msg, const void* sb1, const void* sb2) {
    // The first sub-block is required and a null one fails the whole message; the second may be
    // null and is then left out by PackMessage. call_msg_pack3 treats its last two the same way.
    if (!sb1) return nullptr;
    const void* sbs[] = {sb1, sb2};
    return PackMessage(fixed_length, msg, sbs, 2);
}

std::uint8_t* call_msg_pack_one(std::uint32_t fixed_length, const void* msg, const void* sb) {
    if (!sb) return nullptr;
    const void* sbs[] = {sb};
    return PackMessage(fixed_length, msg, sbs, 1);
}

std::uint8_t* call_msg_pack3(std::uint32_t fixed_length, const void* msg, const void* sb1, const void* sb2,
                             const void* sb3) {
    if (!sb1) return nullptr;
    const void* sbs[] = {sb1, sb2, sb3};
    return PackMessage(fixed_length, msg, sbs, 3);
}

std::uint32_t call_msg_unpack_fixed(std::uint8_t id, const std::uint8_t* payload, std::uint32_t length,
                                    CallMsgRecord* msg, std::uint32_t raw_length) {
    // `id` is what the caller expects and the payload must share its layout, so the record is not
    // filled as another type. From here on `id` steers the clearing, reading and freeing, while
    // the record ends up with the payload's id.
    if (!payload || !msg || length < 2 || Layout(id) != Layout(payload[1])) return 0;
    auto* record = reinterpret_cast<std::uint8_t*>(msg);
    ClearMsgTexts(id, record);
    Reader r{payload, length, 0};
    if (!UnpackFixed(id, r, record, sizeof *msg, raw_length)) {
        FreeMsgTexts(id, record);
        return 0;
    }
    // The offset just after the fixed part, which is where the first sub-block starts.
    return r.at;
}

bool call_msg_handle_forward(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                             std::uint32_t raw_length) {
    if (!payload || length < 2) return false;
    // The payload names its own layout here, so the layout check passes for every id; `raw_length`
    // then decides how much of an id without a case is copied.
    return call_msg_unpack_fixed(payload[1], payload, length, msg, raw_length) != 0;
}

bool call_msg_unpack_create(const std::uint8_t* payload, std::uint32_t length, CallMsgCreate* msg,
                            CallSbCreateInfo* info, CallSbName* name) {
    // The message id is stored but not checked, so the caller must already know that this is a
    // create request.
    if (!payload || !msg || length < 2) return false;
    msg->number = nullptr;
    Reader r{payload, length, 0};
    msg->transaction = r.Byte();
    msg->id = r.Byte();
    UnpackCreate(r, *msg);
    if (!r.ok) {
        Free(msg->number);
        return false;
    }
    std::uint32_t at = r.at;
    // Takes a sub-block the caller did not ask for. It is still read, so that a malformed one
    // fails the message and `at` reaches the one after it.
    CallSbRecord scratch;
    // The two sub-blocks are told apart by position, whatever id byte they carry. With a smaller
    // count `info` or `name` is left untouched, so the caller must set them beforehand or look at
    // `sb_count`; sub-blocks after the second are not read.
    if (msg->sb_count >= 1) {
        auto* record = info ? reinterpret_cast<std::uint8_t*>(info) : scratch.raw;
        const std::uint32_t advance =
            UnpackSb(payload, length, at, CALL_SB_CREATE_INFO, record, info ? sizeof *info : sizeof scratch);
        if (advance == 0) {
            Free(msg->number);
            return false;
        }
        at += advance;
    }
    if (msg->sb_count >= 2) {
        auto* record = name ? reinterpret_cast<std::uint8_t*>(name) : scratch.raw;
        if (UnpackSb(payload, length, at, CALL_SB_NAME, record, name ? sizeof *name : sizeof scratch) == 0) {
            // The number is the only block held at this point: the create information has no
            // texts, and UnpackSb has freed its own.
            Free(msg->number);
            return false;
        }
        // Freed by type and not through call_sb_texts_free, which goes by the id in the record;
        // read by position, that id may be something else and the name would leak.
        if (!name) call_sb_name_texts_free(&scratch.name);
    }
    return true;
}

bool call_msg_unpack2(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                      std::uint32_t raw_length, CallSbRecord* sb1, CallSbRecord* sb2) {
    if (!payload || !msg || !sb1 || length < 2) return false;
    const std::uint8_t id = payload[1];
    const std::uint32_t consumed = call_msg_unpack_fixed(id, payload, length, msg, raw_length);
    if (consumed == 0) return false;
    // The last byte of the fixed part is taken as the sub-block count, so this suits only messages
    // whose fixed part ends with it. For an id copied raw, `raw_length` must reach up to and
    // include that byte.
    const std::uint8_t count = payload[consumed - 1];
    // Id 0 tells the caller that no sub-block was read. It is set before the early return, so a
    // message without sub-blocks does not leave an old id in the records.
    sb1->head.id = 0;
    if (sb2) sb2->head.id = 0;
    if (count == 0) return true;
    const std::uint32_t first = call_sb_unpack(payload, length, consumed, sb1);
    if (first == 0) {
        sb1->head.id = 0;
        call_msg_texts_free(msg);
        return false;
    }
    // Success does not mean that everything was read: with a count of 2 and no `sb2`, as from
    // call_msg_unpack1, the second sub-block is neither read nor checked.
    if (count < 2 || !sb2) return true;
    if (call_sb_unpack(payload, length, consumed + first, sb2) == 0) {
        sb2->head.id = 0;
        // The texts of the first sub-block must be freed while its id is still in place, as the
        // free goes by that id; clearing it first would lose them.
        call_sb_texts_free(sb1);
        sb1->head.id = 0;
        call_msg_texts_free(msg);
        return false;
    }
    return true;
}

bool call_msg_unpack1(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                      std::uint32_t raw_length, CallSbRecord* sb) {
    return call_msg_unpack2(payload, length, msg, raw_length, sb, nullptr);
}

std::uint32_t call_sb_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint32_t at,
                             CallSbRecord* sb) {
    if (!payload || !sb || at >= length) return 0;
    // The sub-block's own id byte picks the layout, unlike in call_msg_unpack_create. The texts
    // read belong to the caller, who gives them back with call_sb_texts_free.
    return UnpackSb(payload, length, at, payload[at], sb->raw, sizeof *sb);
}

void call_msg_texts_free(CallMsgRecord* msg) {
    // Goes by the id stored in the record, so that id must not be changed between the unpacking
    // and this call.
    if (msg) FreeMsgTexts(msg->head.id, msg->raw);
}

void call_msg_create_texts_free(CallMsgCreate* msg) {
    if (msg) Free(msg->number);
}

void call_sb_texts_free(CallSbRecord* sb) {
    if (sb) FreeSbTexts(sb->head.id, sb->raw);
}

void call_sb_name_texts_free(CallSbName* sb) {
    if (sb) Free(sb->name);
}

std::uint8_t* call_msg_server_info_pack(std::uint8_t transaction) {
    // The banner, the maker's mark and the terminator fill the 26 bytes.
    static constexpr char kBanner[] = "(GSM) Call server  R740em";
    static_assert(sizeof kBanner == CALL_SERVER_BANNER_SIZE);
    std::uint8_t* m = CM_KMFMes_Alloc(CALL_SERVER_INFO_RESP_SIZE);
    if (!m) return nullptr;
    // Ten bytes go before the banner, the last of them its length with the terminator, 26. The two
    // copies write 10 + 26 = 36 bytes, so the allocated size must not be less.
    const std::uint8_t head[] = {transaction, CALL_COMMON_MSG, CALL_COMMON_SERVER_INFO_RESP, 0, 2, 0, 0, 0x0B, 9,
                                 static_cast<std::uint8_t>(CALL_SERVER_BANNER_SIZE)};
    std::memcpy(m, head, sizeof head);
    std::memcpy(m + sizeof head, kBanner, CALL_SERVER_BANNER_SIZE);
    return m;
}

std::uint8_t* call_msg_not_supported_pack(const std::uint8_t* payload, std::uint32_t length) {
    if (!payload || length < 2) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(CALL_NOT_SUPPORTED_SIZE);
    if (!m) return nullptr;
    // A refused common message is named by its sub-id too, taken only if the payload is long
    // enough to have one. A payload of 5, CALL_COMMON_MSG, 0x30 is answered with transaction 5,
    // CALL_COMMON_MSG in byte 3 and 0x30 in byte 5; other messages have 0 there.
    const std::uint8_t sub = payload[1] == CALL_COMMON_MSG && length > 2 ? payload[2] : 0;
    const std::uint8_t reply[CALL_NOT_SUPPORTED_SIZE] = {payload[0], CALL_COMMON_MSG, CALL_COMMON_NOT_SUPPORTED,
                                                         payload[1], 0, sub, 0, 0};
    std::memcpy(m, reply, sizeof reply);
    return m;
}
