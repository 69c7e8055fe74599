// The SIM toolkit resource's messages (srv_simatk_msg.h).
#include "srv_simatk_msg.h"

#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"

namespace {

// A new message of n payload bytes, all zero; null when the length does not
// fit a KMF header or no memory could be had.
std::uint8_t* NewMessage(std::uint32_t n) {
    // At least transaction and id must fit, and at most 65533 bytes are allowed.
    if (n < 2 || n > 0xFFFFu - 2) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // The packers rely on the zeroing: terminators, reserved header bytes and icon pixels are not
    // written one by one.
    if (m) std::memset(m, 0, n);
    return m;
}

// Big-endian, 0x1234 as 12 34; bits above 16 are dropped, so a 32-bit value is written in two
// halves.
void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

// The result is 32 bits wide so that a caller can shift it up by another 16 without overflowing an
// int.
std::uint32_t Get16(const std::uint8_t* at) { return std::uint32_t{at[0]} << 8 | at[1]; }

// Reads forward inside the received payload; a read past it fails the
// reader, which stays failed.
struct Reader {
    // `at` stays at or below `end`, and `ok` does not return to true once a read has failed. A
    // reader can thus take several parts in a row and test `ok` once before using any of the
    // pointers.
    const std::uint8_t* payload;
    std::uint32_t end;
    std::uint32_t at = 0;
    bool ok = true;

    // The next n bytes, or null when they are not all there.
    const std::uint8_t* Take(std::uint32_t n) {
        // Comparing with what is left, instead of adding n to `at`, cannot overflow: with end 12
        // and at 10, a request for 5 fails because 5 > 2.
        if (!ok || n > end - at) {
            ok = false;
            return nullptr;
        }
        const std::uint8_t* p = payload + at;
        at += n;
        return p;
    }
    // A failed read gives 0, which can also be a real value, so the caller has to look at `ok` in
    // the end.
    std::uint8_t Byte() {
        const std::uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    // On failure `out` is left as it was. The caller checks n against the room of `out`; this
    // checks just the payload side.
    void Copy(std::uint8_t* out, std::uint32_t n) {
        const std::uint8_t* p = Take(n);
        if (p && n) std::memcpy(out, p, n);
    }
};

// The message id check of every reader: a message too short to have an id
// is refused without a report.
bool HasId(const std::uint8_t* payload, std::uint32_t length, std::uint8_t id) {
    if (!payload || length < 2) return false;
    // A wrong id is reported through HOST_CHECK and also refuses the message, so callers can go on
    // reading bytes 0 and 1 once this returns true.
    return HOST_CHECK(id == payload[1] && "KMF message not of the required type");
}

// The alpha of a request: n characters including the terminator, 0 when
// not present; false when the alpha does not fit the byte (or lacks its
// text). A reader keeps the characters before the terminator's place.
bool AlphaCount(const SimatkText& alpha, std::uint32_t* n) {
    *n = 0;
    if (!alpha.present) return true;
    // The limit is 254 because the count includes the terminator and travels in one byte: 254
    // characters give 255. A present but empty alpha gives 1, which keeps it apart from an absent
    // one with 0.
    if (alpha.length > 254 || (alpha.length && !alpha.text)) return false;
    *n = alpha.length + 1u;
    return true;
}

// Writes an alpha's characters (then the zero the message already holds).
void WriteAlpha(std::uint8_t* out, const SimatkText& alpha) {
    // The characters are copied as they lie, with no swap, since the record keeps them in the
    // big-endian order of the message. No terminator is written, so `out` must lie in a zeroed
    // message.
    if (alpha.present && alpha.length) std::memcpy(out, alpha.text, alpha.length * sizeof(ucs2_char));
}

// The extended digits of a set-up number as they travel.
std::uint8_t DigitToWire(std::uint8_t c) {
    // Must stay the inverse of DigitFromWire for these three. A received byte that is already 'p'
    // is kept as 'p' and packed as 0x0C, so such a number changes its bytes on the first packing
    // but not on later ones.
    switch (c) {
    case 'p': return 0x0C;
    case '?': return 0x0D;
    case 'e': return 0x0E;
    default: return c;
    }
}
std::uint8_t DigitFromWire(std::uint8_t c) {
    switch (c) {
    case 0x0C: return 'p';
    case 0x0D: return '?';
    case 0x0E: return 'e';
    default: return c;
    }
}

// Checked before any copy from a record: the lengths are bytes and could name up to 255 in arrays
// of 15.
bool BccFits(const SimatkBcc& bcc) {
    return bcc.ccp1_length <= SIMATK_MAX_LEN_BCC && bcc.ccp2_length <= SIMATK_MAX_LEN_BCC;
}

// The capability block the writer gives a set-up request: tag 0x80 with
// CCP1 alone, 0xC0 with both, none without.
std::uint32_t SetupBccLength(const SimatkBcc& bcc) {
    // The 4 are tag, CCP1 length, repeat indicator and CCP2 length: 3 and 5 bytes give 12. CCP2
    // decides alone, so a record with CCP2 but no CCP1 is sent with a CCP1 length of 0. The
    // largest block is 34 bytes, which fits the header's length byte.
    if (bcc.ccp2_length) return bcc.ccp1_length + bcc.ccp2_length + 4u;
    if (bcc.ccp1_length) return bcc.ccp1_length + 2u;
    // A length of 0 also tells the packer to leave the block out, tag included.
    return 0;
}

// The capability block of a received set-up request (`untagged`: byte 7
// was 0x90), within its n bytes.
bool ReadSetupBcc(const std::uint8_t* block, std::uint32_t n, bool untagged, SimatkBcc* bcc) {
    // The reader is bounded by the block and not by the whole message, so a wrong inner length
    // cannot reach beyond the block.
    Reader r{block, n};
    // An untagged block starts directly with the CCP1 length and is read as CCP1 alone.
    std::uint8_t tag = SIMATK_BCC_TAG_CCP1;
    if (!untagged) tag = r.Byte();
    if (tag != SIMATK_BCC_TAG_CCP1 && tag != SIMATK_BCC_TAG_BOTH) return false;
    bcc->ccp1_length = r.Byte();
    // The length has to be tested before the copy, because Reader guards the source and not the
    // 15-byte array.
    if (bcc->ccp1_length > SIMATK_MAX_LEN_BCC) return false;
    r.Copy(bcc->ccp1, bcc->ccp1_length);
    if (tag == SIMATK_BCC_TAG_BOTH) {
        bcc->bc_repeat = r.Byte();
        bcc->ccp2_length = r.Byte();
        if (bcc->ccp2_length > SIMATK_MAX_LEN_BCC) return false;
        r.Copy(bcc->ccp2, bcc->ccp2_length);
    }
    // One test covers all reads above. Bytes left over behind the last parameter are ignored.
    return r.ok;
}

// Sub-block size and packer of a call-control record's kind.
std::uint32_t InfoSize(const SimatkCallControl& cc) {
    // Size and packer must choose by the same kinds, since the message is allocated from one and
    // filled by the other. A result of 0 means that the record cannot be packed.
    switch (cc.kind) {
    case SIMATK_CC_KIND_CALL: return simatk_cc_call_info_size(&cc.info);
    case SIMATK_CC_KIND_SS: return simatk_cc_ss_info_size(&cc.info);
    case SIMATK_CC_KIND_USSD: return simatk_cc_ussd_info_size(&cc.info);
    default: return 0;
    }
}
std::uint32_t InfoPack(std::uint8_t* out, const SimatkCallControl& cc) {
    switch (cc.kind) {
    case SIMATK_CC_KIND_CALL: return simatk_cc_call_info_pack(out, &cc.info);
    case SIMATK_CC_KIND_SS: return simatk_cc_ss_info_pack(out, &cc.info);
    case SIMATK_CC_KIND_USSD: return simatk_cc_ussd_info_pack(out, &cc.info);
    default: return 0;
    }
}
// Reads the sub-block at `sb` by its id and sets the kind.
bool InfoUnpack(const std::uint8_t* sb, std::uint32_t length, SimatkCallControl* cc) {
    // A request of just transaction and id arrives here with length 0 and is refused before its
    // first byte is read.
    if (length < 1) return false;
    switch (sb[0]) {
    case SIMATK_CALL_CONTROL_CALL_INFO:
        // The kind is set before the sub-block is checked, so it stays set when the reader
        // refuses; the record counts only on true.
        cc->kind = SIMATK_CC_KIND_CALL;
        return simatk_cc_call_info_unpack(sb, length, &cc->info);
    case SIMATK_CALL_CONTROL_SS_INFO:
        cc->kind = SIMATK_CC_KIND_SS;
        return simatk_cc_ss_info_unpack(sb, length, &cc->info);
    case SIMATK_CALL_CONTROL_USSD_INFO:
        cc->kind = SIMATK_CC_KIND_USSD;
        return simatk_cc_ussd_info_unpack(sb, length, &cc->info);
    default: return false;
    }
}

// With either of the two plain results the record's info is dropped, even if a received response
// had carried one. Size and pack both ask here, which keeps the allocation and the writing in
// step.
bool RespWritesInfo(const SimatkCallControl& cc) {
    return cc.result != SIMATK_CC_ALLOWED && cc.result != SIMATK_CC_NOT_ALLOWED &&
           (cc.kind == SIMATK_CC_KIND_CALL || cc.kind == SIMATK_CC_KIND_SS || cc.kind == SIMATK_CC_KIND_USSD);
}

}  // namespace

// ---- Call-control sub-blocks ----

std::uint32_t simatk_cc_call_info_size(const SimatkCcInfo* info) {
    // 0 marks a record that does not fit and cannot be a real size, as the header alone is 7. The
    // largest is 7 + 100 + 15 + 15 = 137, so the size fits its byte.
    if (info->dest.length > SIMATK_MAX_LEN_DEST || !BccFits(info->bcc)) return 0;
    return 7u + info->dest.length + info->bcc.ccp1_length + info->bcc.ccp2_length;
}

// `out` needs room for the size above. The TON/NPI has no place in this sub-block and is lost; the
// reader gives SIMATK_TON_NPI_NONE instead.
std::uint32_t simatk_cc_call_info_pack(std::uint8_t* out, const SimatkCcInfo* info) {
    const std::uint32_t size = simatk_cc_call_info_size(info);
    if (!size) return 0;
    const SimatkBcc& bcc = info->bcc;
    out[0] = SIMATK_CALL_CONTROL_CALL_INFO;
    out[1] = static_cast<std::uint8_t>(size);
    out[2] = info->dest.length;
    out[3] = bcc.ccp1_length;
    out[4] = bcc.ccp2_length;
    out[5] = info->call_mode;
    out[6] = bcc.bc_repeat;
    // Number, CCP1 and CCP2 follow each other without separators, so their order here and in the
    // reader must match.
    std::uint8_t* p = out + 7;
    std::memcpy(p, info->dest.chars, info->dest.length);
    p += info->dest.length;
    std::memcpy(p, bcc.ccp1, bcc.ccp1_length);
    p += bcc.ccp1_length;
    std::memcpy(p, bcc.ccp2, bcc.ccp2_length);
    return size;
}

bool simatk_cc_call_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info) {
    // Cleared before any check, so a refused sub-block leaves an empty record and the characters
    // behind the number are zero.
    std::memset(info, 0, sizeof *info);
    if (!sb || length < 7) return false;
    if (!HOST_CHECK(SIMATK_CALL_CONTROL_CALL_INFO == sb[0] && "Subblock not of the required type")) return false;
    const std::uint32_t n = sb[2], c1 = sb[3], c2 = sb[4];
    // Each length is held to its array's room before the copies below.
    if (n > SIMATK_MAX_LEN_DEST || c1 > SIMATK_MAX_LEN_BCC || c2 > SIMATK_MAX_LEN_BCC) return false;
    if (sb[5] > SIMATK_CC_CALL_MODE_MAX) return false;
    // The stated size may exceed what the parts need, and the surplus is ignored, but it must lie
    // within the received bytes. With 10 digits and a CCP1 of 3 it must be at least 20.
    if (sb[1] < 7 + n + c1 + c2 || sb[1] > length) return false;
    info->dest.length = static_cast<std::uint8_t>(n);
    info->dest.ton_npi = SIMATK_TON_NPI_NONE;
    info->call_mode = sb[5];
    info->bcc.bc_repeat = sb[6];
    info->bcc.ccp1_length = static_cast<std::uint8_t>(c1);
    info->bcc.ccp2_length = static_cast<std::uint8_t>(c2);
    const std::uint8_t* p = sb + 7;
    std::memcpy(info->dest.chars, p, n);
    p += n;
    std::memcpy(info->bcc.ccp1, p, c1);
    p += c1;
    std::memcpy(info->bcc.ccp2, p, c2);
    return true;
}

// At most 3 + 100 = 103, so the size fits its byte; 0 is left to mean a number that is too long.
std::uint32_t simatk_cc_ss_info_size(const SimatkCcInfo* info) {
    if (info->dest.length > SIMATK_MAX_LEN_DEST) return 0;
    return 3u + info->dest.length;
}

// As in the call sub-block, the TON/NPI is not carried.
std::uint32_t simatk_cc_ss_info_pack(std::uint8_t* out, const SimatkCcInfo* info) {
    const std::uint32_t size = simatk_cc_ss_info_size(info);
    if (!size) return 0;
    out[0] = SIMATK_CALL_CONTROL_SS_INFO;
    out[1] = static_cast<std::uint8_t>(size);
    out[2] = info->dest.length;
    std::memcpy(out + 3, info->dest.chars, info->dest.length);
    return size;
}

bool simatk_cc_ss_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info) {
    std::memset(info, 0, sizeof *info);
    if (!sb || length < 3) return false;
    if (!HOST_CHECK(SIMATK_CALL_CONTROL_SS_INFO == sb[0] && "Subblock not of the required type")) return false;
    const std::uint32_t n = sb[2];
    // The sum bounds the copy: 3 + n is within the stated size, and that size is within the
    // received bytes.
    if (n > SIMATK_MAX_LEN_DEST || sb[1] < 3 + n || sb[1] > length) return false;
    info->dest.length = static_cast<std::uint8_t>(n);
    info->dest.ton_npi = SIMATK_TON_NPI_NONE;
    std::memcpy(info->dest.chars, sb + 3, n);  // the zero after it stays
    return true;
}

std::uint32_t simatk_cc_ussd_info_size(const SimatkCcInfo* info) {
    // The one-byte size sets the limit here: 251 characters give 255 and pass, 252 give 256 and
    // return 0.
    const std::uint32_t size = 4u + info->dest.length;
    return size <= 0xFF ? size : 0;
}

std::uint32_t simatk_cc_ussd_info_pack(std::uint8_t* out, const SimatkCcInfo* info) {
    const std::uint32_t size = simatk_cc_ussd_info_size(info);
    if (!size) return 0;
    out[0] = SIMATK_CALL_CONTROL_USSD_INFO;
    out[1] = static_cast<std::uint8_t>(size);
    // For a USSD string this field holds the data coding scheme, so unlike the other two kinds it
    // travels and is read back.
    out[2] = info->dest.ton_npi;
    out[3] = info->dest.length;
    std::memcpy(out + 4, info->dest.chars, info->dest.length);
    return size;
}

bool simatk_cc_ussd_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info) {
    std::memset(info, 0, sizeof *info);
    if (!sb || length < 4) return false;
    if (!HOST_CHECK(SIMATK_CALL_CONTROL_USSD_INFO == sb[0] && "Subblock not of the required type")) return false;
    const std::uint32_t n = sb[3];
    // As the stated size is a byte, this also holds n to 251, well within the record's room.
    if (sb[1] < 4 + n || sb[1] > length) return false;
    info->dest.length = static_cast<std::uint8_t>(n);
    info->dest.ton_npi = sb[2];
    std::memcpy(info->dest.chars, sb + 4, n);
    return true;
}

std::uint32_t simatk_duration_info_pack(std::uint8_t* out, std::uint32_t duration) {
    out[0] = SIMATK_DURATION_INFO;
    out[1] = SIMATK_DURATION_INFO_LEN;
    // The 32 bits go out high half first: 0x00012345 is written as 00 01 23 45.
    Put16(out + 2, duration >> 16);
    Put16(out + 4, duration & 0xFFFF);
    return SIMATK_DURATION_INFO_LEN;
}

bool simatk_duration_info_unpack(const std::uint8_t* sb, std::uint32_t length, std::uint32_t* duration) {
    // On every refusal `duration` keeps the value the caller gave it.
    if (!sb || length < SIMATK_DURATION_INFO_LEN) return false;
    if (!HOST_CHECK(SIMATK_DURATION_INFO == sb[0] && "Subblock not of the required type")) return false;
    // A sub-block may state a larger size than the duration needs; callers step on by the stated
    // size.
    if (sb[1] < SIMATK_DURATION_INFO_LEN || sb[1] > length) return false;
    *duration = Get16(sb + 2) << 16 | Get16(sb + 4);
    return true;
}

std::uint32_t simatk_icon_info_size(const SimatkIconInfo* icon) {
    // Whole bytes a pixel, with one added after the division: a depth of 4 gives 1 byte, so a 16
    // by 16 icon takes 6 + 256 = 262.
    const std::uint32_t bytes_a_pixel = icon->depth / 8u + 1u;
    // The result is cut to 16 bits because the size field has that width.
    return (6u + icon->width * icon->height * bytes_a_pixel) & 0xFFFF;
}

std::uint32_t simatk_icon_info_pack(std::uint8_t* out, const SimatkIconInfo* icon) {
    const std::uint32_t size = simatk_icon_info_size(icon);
    // A cut size can fall below the header; nothing is written then.
    if (size < SIMATK_ICON_INFO_HEADER) return 0;
    out[0] = SIMATK_ICON_INFO;
    // The size of this sub-block stands in bytes 2 and 3, not in byte 1 as in the others.
    // simatk_sb_find reads byte 1 as the size and therefore ends its search at an icon.
    out[1] = 0;
    Put16(out + 2, size);
    // The returned size includes the pixels, though just the first four bytes are written here;
    // the rest keeps what the buffer held, zero in a new message.
    return size;
}

// Looks at the id alone, so the caller must have made sure of one readable byte and has to check
// the size itself.
bool simatk_icon_info_check(const std::uint8_t* sb) { return sb && sb[0] == SIMATK_ICON_INFO; }

// ---- Call control ----

std::uint32_t simatk_call_control_req_size(const SimatkCallControl* cc) {
    if (!HOST_CHECK((cc->kind == SIMATK_CC_KIND_CALL || cc->kind == SIMATK_CC_KIND_SS ||
                     cc->kind == SIMATK_CC_KIND_USSD) &&
                    "Wrong info id"))
        return 0;
    const std::uint32_t info = InfoSize(*cc);
    // The 2 are transaction and id. An info of 0 has to stay 0 here, or the packer would send a
    // header with no sub-block.
    return info ? info + 2 : 0;
}

std::uint8_t* simatk_call_control_req_pack(const SimatkCallControl* cc) {
    const std::uint32_t size = simatk_call_control_req_size(cc);
    if (!size) return nullptr;
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    m[0] = cc->transaction;
    m[1] = SIMATK_CALL_CONTROL_REQ;
    InfoPack(m + 2, *cc);
    return m;
}

bool simatk_call_control_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkCallControl* cc) {
    std::memset(cc, 0, sizeof *cc);
    if (!HasId(payload, length, SIMATK_CALL_CONTROL_REQ)) return false;
    cc->transaction = payload[0];
    cc->message_id = payload[1];
    // The length passed on is what remains behind the header, so the sub-block's stated size is
    // checked against the real end of the payload.
    return InfoUnpack(payload + 2, length - 2, cc);
}

std::uint32_t simatk_call_control_resp_size(const SimatkCallControl* cc) {
    // Transaction, id, result and the info flag make up the 4 bytes that any response has.
    if (!RespWritesInfo(*cc)) return 4;
    const std::uint32_t info = InfoSize(*cc);
    return info ? info + 4 : 0;
}

std::uint8_t* simatk_call_control_resp_pack(const SimatkCallControl* cc) {
    const std::uint32_t size = simatk_call_control_resp_size(cc);
    if (!size) return nullptr;
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    m[0] = cc->transaction;
    m[1] = SIMATK_CALL_CONTROL_RESP;
    m[2] = cc->result;
    // Without info byte 3 keeps the zero from NewMessage, which the reader takes as no sub-block.
    if (RespWritesInfo(*cc)) {
        m[3] = 1;
        InfoPack(m + 4, *cc);
    }
    return m;
}

bool simatk_call_control_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkCallControl* cc) {
    std::memset(cc, 0, sizeof *cc);
    if (!HasId(payload, length, SIMATK_CALL_CONTROL_RESP) || length < 4) return false;
    cc->transaction = payload[0];
    cc->message_id = payload[1];
    cc->result = payload[2];
    // The flag is tested for zero, so any other value announces a sub-block. The kind then comes
    // from that sub-block's own id.
    if (payload[3] == 0) {
        cc->kind = SIMATK_CC_KIND_NONE;
        return true;
    }
    return InfoUnpack(payload + 4, length - 4, cc);
}

// ---- SET UP CALL ----

std::uint32_t simatk_setup_call_req_size(const SimatkSetupCall* call) {
    std::uint32_t alpha = 0;
    if (!AlphaCount(call->alpha, &alpha) || call->number.length > SIMATK_MAX_LEN_DEST || !BccFits(call->bcc))
        return 0;
    // An alpha of 4 characters (5 with its zero), 11 digits and a CCP1 of 3 bytes give 12 + 10 +
    // 11 + 1 + 5 = 39.
    return 12 + 2 * alpha + call->number.length + 1 + SetupBccLength(call->bcc);
}

std::uint8_t* simatk_setup_call_req_pack(const SimatkSetupCall* call) {
    const std::uint32_t size = simatk_setup_call_req_size(call);
    if (!size) return nullptr;
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    std::uint32_t alpha = 0;
    // The result can be ignored: the size function has already refused an alpha that does not fit.
    AlphaCount(call->alpha, &alpha);
    const SimatkBcc& bcc = call->bcc;
    const std::uint32_t digits = call->number.length;
    m[0] = call->transaction;
    m[1] = SIMATK_SETUP_CALL_REQ;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = call->command;
    m[4] = call->number.ton_npi;
    m[5] = call->duration_unit;
    m[6] = call->duration_interval;
    m[7] = call->call_mode & SIMATK_CALL_MODE_MASK;
    m[8] = static_cast<std::uint8_t>(alpha);
    // Alpha and number counts both include a terminator, and the reader takes one off again.
    m[9] = static_cast<std::uint8_t>(digits + 1);
    // Length of a further block between number and capability block. None is written, but the
    // reader steps over one of any length the payload holds.
    m[10] = 0;
    m[11] = static_cast<std::uint8_t>(SetupBccLength(bcc));
    std::uint8_t* p = m + 12;
    WriteAlpha(p, call->alpha);
    // Steps over the whole alpha with its terminator, which is already zero in the new message;
    // the number's zero is passed in the same way.
    p += 2 * alpha;
    for (std::uint32_t i = 0; i < digits; ++i) p[i] = DigitToWire(call->number.chars[i]);
    p += digits + 1;
    // SetupBccLength gave both this byte and the allocation, so what is written here must add up
    // to the same length.
    if (m[11]) {
        *p++ = bcc.ccp2_length ? SIMATK_BCC_TAG_BOTH : SIMATK_BCC_TAG_CCP1;
        *p++ = bcc.ccp1_length;
        std::memcpy(p, bcc.ccp1, bcc.ccp1_length);
        p += bcc.ccp1_length;
        if (bcc.ccp2_length) {
            *p++ = bcc.bc_repeat;
            *p++ = bcc.ccp2_length;
            std::memcpy(p, bcc.ccp2, bcc.ccp2_length);
        }
    }
    return m;
}

bool simatk_setup_call_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSetupCall* call) {
    // Frees the alpha of an earlier use, so the record must be initialised before its first read.
    // A refusal later on leaves no text behind.
    tlv_text_free(&call->alpha);
    if (!HasId(payload, length, SIMATK_SETUP_CALL_REQ)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(12);
    if (!h) return false;
    // The variable parts are taken in the order of the message. Any of these pointers may be null
    // until r.ok has been tested below.
    const std::uint8_t* alpha = r.Take(2u * h[8]);
    const std::uint8_t* digits = r.Take(h[9]);
    r.Take(h[10]);
    const std::uint8_t* block = r.Take(h[11]);
    // A count of 0 means no number, not even a terminator; the test keeps 0 - 1 from wrapping.
    const std::uint32_t count = h[9] ? h[9] - 1u : 0u;
    if (!r.ok || count > SIMATK_MAX_LEN_DEST) return false;
    call->transaction = h[0];
    call->message_id = h[1];
    call->command = h[3];
    call->call_mode = h[7] & SIMATK_CALL_MODE_MASK;
    call->duration_unit = h[5];
    call->duration_interval = h[6];
    tlv_dest_clear(&call->number);
    call->number.ton_npi = h[4];
    call->number.length = static_cast<std::uint8_t>(count);
    for (std::uint32_t i = 0; i < count; ++i) call->number.chars[i] = DigitFromWire(digits[i]);
    tlv_bcc_clear(&call->bcc);
    // The marker is compared with the whole byte 7, while the call mode keeps just the masked bits
    // of it.
    if (h[11] && !ReadSetupBcc(block, h[11], h[7] == SIMATK_BCC_UNTAGGED, &call->bcc)) return false;
    // The text comes last because it allocates: an earlier refusal then has nothing to undo. A
    // count of 1 is a present but empty alpha, 0 an absent one.
    return tlv_text_set_bytes(&call->alpha, h[8] != 0, alpha, h[8] ? h[8] - 1u : 0u);
}

std::uint8_t* simatk_setup_call_resp_pack(const SimatkResult* result) {
    std::uint8_t* m = NewMessage(5);
    if (!m) return nullptr;
    // Byte 0 stays zero; the result record's transaction, if the sender needs one, has to be set
    // in the message by the caller.
    m[1] = SIMATK_SETUP_CALL_RESP;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = result->general;
    // This response has a fixed place for one additional byte. Further bytes of the record are not
    // sent, and none at all is sent as 0.
    m[4] = result->add_info_length ? result->add_info[0] : 0;
    return m;
}

bool simatk_setup_call_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResult* result) {
    std::memset(result, 0, sizeof *result);
    if (!HasId(payload, length, SIMATK_SETUP_CALL_RESP) || length < 5) return false;
    result->general = payload[3];
    // The additional byte is counted even when it is 0, so a record packed without one reads back
    // with length 1.
    result->add_info_length = 1;
    result->add_info[0] = payload[4];
    return true;
}

// ---- SEND SS ----

std::uint32_t simatk_send_ss_req_size(const SimatkSendSs* ss) {
    std::uint32_t alpha = 0;
    if (!AlphaCount(ss->alpha, &alpha) || ss->ss.length > SIMATK_MAX_LEN_DEST) return 0;
    // The last 1 is the zero behind the SS string, which the count in byte 5 includes.
    return 8 + 2 * alpha + ss->ss.length + 1;
}

std::uint8_t* simatk_send_ss_req_pack(const SimatkSendSs* ss) {
    const std::uint32_t size = simatk_send_ss_req_size(ss);
    if (!size) return nullptr;
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    std::uint32_t alpha = 0;
    AlphaCount(ss->alpha, &alpha);
    m[1] = SIMATK_SEND_SS_REQ;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = ss->ss.ton_npi;
    m[4] = static_cast<std::uint8_t>(alpha);
    m[5] = static_cast<std::uint8_t>(ss->ss.length + 1);
    // Whether an alpha is present travels apart from its count, and the reader goes by this flag.
    m[6] = ss->alpha.present ? 1 : 0;
    WriteAlpha(m + 8, ss->alpha);
    // The string starts behind the alpha's terminator; with no alpha, alpha is 0 and it starts
    // directly at byte 8.
    std::memcpy(m + 8 + 2 * alpha, ss->ss.chars, ss->ss.length);
    return m;
}

bool simatk_send_ss_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSendSs* ss) {
    tlv_text_free(&ss->alpha);
    if (!HasId(payload, length, SIMATK_SEND_SS_REQ)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(8);
    if (!h) return false;
    const std::uint8_t* alpha = r.Take(2u * h[4]);
    const std::uint8_t* chars = r.Take(h[5]);
    const std::uint32_t count = h[5] ? h[5] - 1u : 0u;
    // Tested before the copy, because `chars` may be null until now and the count could be up to
    // 254.
    if (!r.ok || count > SIMATK_MAX_LEN_DEST) return false;
    tlv_dest_clear(&ss->ss);
    ss->ss.ton_npi = h[3];
    ss->ss.length = static_cast<std::uint8_t>(count);
    std::memcpy(ss->ss.chars, chars, count);
    // With the flag clear, alpha bytes in the message are stepped over and dropped. With the flag
    // set and a count of 0 the alpha is present and empty, and is packed again with a count of 1.
    return tlv_text_set_bytes(&ss->alpha, h[6] != 0, alpha, h[4] ? h[4] - 1u : 0u);
}

std::uint8_t* simatk_send_ss_resp_pack(const SimatkResult* result) {
    // Holds the copy below to the record's array, as the length byte could name more.
    if (result->add_info_length > SIMATK_MAX_LEN_ADD_INFO) return nullptr;
    std::uint8_t* m = NewMessage(5u + result->add_info_length);
    if (!m) return nullptr;
    m[1] = SIMATK_SEND_SS_RESP;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = result->general;
    m[4] = result->add_info_length;
    std::memcpy(m + 5, result->add_info, result->add_info_length);
    return m;
}

bool simatk_send_ss_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResult* result) {
    std::memset(result, 0, sizeof *result);
    if (!HasId(payload, length, SIMATK_SEND_SS_RESP)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(5);
    // The length is checked against the record's room here and against the payload by Copy, so
    // both ends of the copy are covered.
    if (!h || h[4] > SIMATK_MAX_LEN_ADD_INFO) return false;
    result->general = h[3];
    result->add_info_length = h[4];
    r.Copy(result->add_info, h[4]);
    return r.ok;
}

// ---- SEND USSD ----

std::uint32_t simatk_send_ussd_req_size(const SimatkSendUssd* ussd) {
    std::uint32_t alpha = 0;
    if (!AlphaCount(ussd->alpha, &alpha)) return 0;
    // Unlike the SS string, a USSD string has no terminator in the message, and its count is the
    // plain length. The data coding scheme says how its bytes are read.
    return 8 + 2 * alpha + ussd->ussd.length;
}

std::uint8_t* simatk_send_ussd_req_pack(const SimatkSendUssd* ussd) {
    const std::uint32_t size = simatk_send_ussd_req_size(ussd);
    if (!size) return nullptr;
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    std::uint32_t alpha = 0;
    AlphaCount(ussd->alpha, &alpha);
    m[0] = ussd->transaction;
    m[1] = SIMATK_SEND_USSD_REQ;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = ussd->alpha.present ? 1 : 0;
    m[4] = static_cast<std::uint8_t>(alpha);
    m[5] = ussd->ussd.ton_npi;
    m[6] = ussd->ussd.length;
    WriteAlpha(m + 8, ussd->alpha);
    std::memcpy(m + 8 + 2 * alpha, ussd->ussd.chars, ussd->ussd.length);
    return m;
}

bool simatk_send_ussd_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSendUssd* ussd) {
    tlv_text_free(&ussd->alpha);
    if (!HasId(payload, length, SIMATK_SEND_USSD_REQ)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(8);
    if (!h) return false;
    const std::uint8_t* alpha = r.Take(2u * h[4]);
    const std::uint8_t* chars = r.Take(h[6]);
    // This one test covers header, alpha and string. The string needs no limit of its own: a
    // one-byte length of at most 255 lies within the 512 bytes of room.
    if (!r.ok) return false;
    ussd->transaction = h[0];
    ussd->message_id = h[1];
    tlv_dest_clear(&ussd->ussd);
    ussd->ussd.ton_npi = h[5];
    ussd->ussd.length = h[6];
    std::memcpy(ussd->ussd.chars, chars, h[6]);
    return tlv_text_set_bytes(&ussd->alpha, h[3] != 0, alpha, h[4] ? h[4] - 1u : 0u);
}

std::uint8_t* simatk_send_ussd_resp_pack(const SimatkUssdResult* result) {
    const std::uint32_t text = result->text_length;
    // The text length travels as a number of 2-byte units, so an odd length cannot be expressed
    // and is refused. 510 bytes give 255, the most that fits the byte; 20 bytes give 10.
    if (text % 2 != 0 || text / 2 > 0xFF || text > SIMATK_MAX_LEN_USSD) return nullptr;
    std::uint8_t* m = NewMessage(8 + text + result->add_info_length);
    if (!m) return nullptr;
    m[1] = SIMATK_SEND_USSD_RESP;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = result->general;
    m[4] = result->add_info_length;
    m[5] = static_cast<std::uint8_t>(text / 2);
    m[6] = result->dcs;
    std::memcpy(m + 8, result->text, text);
    // The text lies before the additional information, although their lengths stand in the header
    // the other way round.
    std::memcpy(m + 8 + text, result->add_info, result->add_info_length);
    return m;
}

bool simatk_send_ussd_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkUssdResult* result) {
    std::memset(result, 0, sizeof *result);
    if (!HasId(payload, length, SIMATK_SEND_USSD_RESP)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(8);
    if (!h) return false;
    result->general = h[3];
    result->add_info_length = h[4];
    result->dcs = h[6];
    result->text_length = static_cast<std::uint16_t>(2u * h[5]);  // at most 510: within the room
    // Text and additional information are read in the packer's order; if the text does not fit the
    // payload, the second copy does nothing and r.ok stays false.
    r.Copy(result->text, result->text_length);
    r.Copy(result->add_info, result->add_info_length);
    return r.ok;
}

// ---- Alpha and result notifications ----

std::uint32_t simatk_alpha_ntf_size(const SimatkAlphaNtf* ntf) {
    // 16 is the 10-byte header and the 6 bytes of a duration sub-block.
    std::uint32_t size = ntf->byte6 == SIMATK_ALPHA_DURATION_MARK ? 16 : 10;
    if (ntf->usage >= SIMATK_ALPHA_ICON_USAGE_MIN) size += simatk_icon_info_size(&ntf->icon);
    // The last 2 are zero bytes at the very end of the message. Four characters with a duration
    // give 16 + 8 + 2 = 26: the sub-block lies at byte 18 and the zeros at 24.
    return size + 2u * ntf->alpha.length + 2;
}

std::uint8_t* simatk_alpha_ntf_pack(const SimatkAlphaNtf* ntf) {
    if (!HOST_CHECK(ntf->alpha.present && "pData->alpha.present")) return nullptr;
    const SimatkText& alpha = ntf->alpha;
    // The count has no terminator in it here, so 255 characters fit the byte, one more than in the
    // requests.
    if (alpha.length > 0xFF || (alpha.length && !alpha.text)) return nullptr;
    const bool duration = ntf->byte6 == SIMATK_ALPHA_DURATION_MARK;
    const bool icon = ntf->usage >= SIMATK_ALPHA_ICON_USAGE_MIN;
    // The icon packer would write nothing for such a size, while byte 9 would still announce a
    // sub-block.
    if (icon && simatk_icon_info_size(&ntf->icon) < SIMATK_ICON_INFO_HEADER) return nullptr;
    std::uint8_t* m = NewMessage(simatk_alpha_ntf_size(ntf));
    if (!m) return nullptr;
    m[0] = ntf->transaction;
    m[1] = SIMATK_ALPHA_NTF;
    m[2] = ntf->kind;
    m[3] = ntf->byte3;
    m[4] = ntf->byte4;
    m[5] = ntf->usage;
    m[6] = ntf->byte6;
    m[7] = ntf->byte7;
    m[8] = static_cast<std::uint8_t>(alpha.length);
    // The number of sub-blocks that follow, 0 to 2. It must agree with the two conditional writes
    // below, because the reader loops by it.
    m[9] = static_cast<std::uint8_t>((duration ? 1 : 0) + (icon ? 1 : 0));
    WriteAlpha(m + 10, alpha);
    std::uint8_t* p = m + 10 + 2 * alpha.length;
    // The duration goes first and moves p on by its size; the icon comes last, so its size is not
    // needed.
    if (duration) p += simatk_duration_info_pack(p, ntf->duration);
    if (icon) simatk_icon_info_pack(p, &ntf->icon);
    return m;
}

bool simatk_alpha_ntf_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkAlphaNtf* ntf) {
    tlv_text_free(&ntf->alpha);
    if (!HasId(payload, length, SIMATK_ALPHA_NTF)) return false;
    Reader r{payload, length};
    const std::uint8_t* h = r.Take(10);
    if (!h) return false;
    // The count is used as it stands, with no terminator to take off.
    const std::uint8_t* alpha = r.Take(2u * h[8]);
    if (!r.ok) return false;
    ntf->transaction = h[0];
    ntf->kind = h[2];
    ntf->byte3 = h[3];
    ntf->usage = h[5];
    ntf->byte4 = h[4];
    ntf->byte6 = h[6];
    ntf->byte7 = h[7];
    ntf->duration = 0;
    // Reset because the loop below fills in the duration but not the icon. An icon sub-block is
    // checked and stepped over, and the record keeps an empty icon, which is packed again with a
    // size of 6.
    ntf->icon = SimatkIconInfo{};
    // The sub-blocks in turn; one of another id is not stepped over.
    std::uint32_t at = r.at;
    for (std::uint32_t i = 0; i < h[9]; ++i) {
        // `at` cannot pass the length, as each step is checked against what is left. This test
        // makes the id byte readable.
        if (at >= length) return false;
        const std::uint8_t* sb = payload + at;
        if (simatk_icon_info_check(sb)) {
            // An icon is accepted just when the usage announces one, as the packer writes it, and
            // its header must be there before the size is read.
            if (ntf->usage < SIMATK_ALPHA_ICON_USAGE_MIN || length - at < SIMATK_ICON_INFO_HEADER) return false;
            const std::uint32_t size = Get16(sb + 2);
            if (size < SIMATK_ICON_INFO_HEADER || size > length - at) return false;
            at += size;
        } else if (sb[0] == SIMATK_DURATION_INFO) {
            // Likewise a duration needs its mark in byte 6; a message whose mark and sub-blocks
            // disagree is refused.
            if (ntf->byte6 != SIMATK_ALPHA_DURATION_MARK) return false;
            if (!simatk_duration_info_unpack(sb, length - at, &ntf->duration)) return false;
            // The step is the stated size, already checked by the duration reader, and may be
            // larger than the fields read.
            at += sb[1];
        }
    }
    // An alpha notification has its text present even with a count of 0, which gives an empty
    // text. Allocating last leaves nothing to free on the refusals above.
    return tlv_text_set_bytes(&ntf->alpha, true, alpha, h[8]);
}

std::uint8_t* simatk_result_ntf_pack(const SimatkResultNtf* ntf) {
    std::uint8_t* m = NewMessage(5);
    if (!m) return nullptr;
    m[0] = ntf->transaction;
    // The id comes from the record, not from a constant, so the caller must fill it in; the reader
    // takes SIMATK_RESULT_NTF alone.
    m[1] = ntf->message_id;
    m[2] = ntf->result;
    return m;
}

bool simatk_result_ntf_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResultNtf* ntf) {
    std::memset(ntf, 0, sizeof *ntf);
    // Five bytes are required although three are read, matching the size the packer writes.
    if (!HasId(payload, length, SIMATK_RESULT_NTF) || length < 5) return false;
    ntf->transaction = payload[0];
    ntf->message_id = payload[1];
    ntf->result = payload[2];
    return true;
}

// ---- Further helpers ----

const std::uint8_t* simatk_sb_find(const std::uint8_t* sbs, std::uint32_t length, std::uint32_t count,
                                   std::uint8_t id) {
    // At most `count` sub-blocks are looked at. For 05 03 00 07 02 with count 2 and id 07, the
    // first has size 3, so the second is found at offset 3.
    if (!sbs) return nullptr;
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (length - at < 2) return nullptr;
        const std::uint32_t size = sbs[at + 1];
        // A size below 2 would not cover its own header, and 0 would keep the search in place. The
        // test precedes the id comparison, so a sub-block that is returned lies wholly within the
        // length.
        if (size < 2 || size > length - at) return nullptr;
        if (sbs[at] == id) return sbs + at;
        at += size;
    }
    return nullptr;
}

// Fills all n places, zeros from the first zero character on. If n characters come without a zero,
// the result has no terminator.
void ucs2_from_be_bytes(ucs2_char* out, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint32_t i = 0;
    while (i < n) {
        // Joining the bytes by value gives host order on any machine and needs no alignment.
        const auto c = static_cast<ucs2_char>(Get16(bytes + 2 * i));
        out[i++] = c;
        if (c == 0) break;
    }
    for (; i < n; ++i) out[i] = 0;
}

// Each character is read before its place is written, so `out` may be the same array as `swapped`.
void ucs2_from_be(ucs2_char* out, const ucs2_char* swapped, std::uint32_t n) {
    std::uint32_t i = 0;
    while (i < n) {
        const auto c = static_cast<ucs2_char>(swapped[i] >> 8 | swapped[i] << 8);
        out[i++] = c;
        if (c == 0) break;
    }
    for (; i < n; ++i) out[i] = 0;
}

std::uint8_t* simatk_emerg_check_req_build(const std::uint8_t* be_chars) {
    if (!HOST_CHECK(be_chars != nullptr)) return nullptr;
    std::uint8_t* m = NewMessage(SIMATK_EMERG_CHECK_REQ_SIZE);
    if (!m) return nullptr;
    ucs2_char chars[SIMATK_EMERG_CHECK_CHARS];
    // Converting to host order and back looks idle, but it clears what follows the first zero, so
    // leftover bytes of the caller's buffer do not get into the message.
    ucs2_from_be_bytes(chars, be_chars, SIMATK_EMERG_CHECK_CHARS);
    m[1] = SIMATK_CALL_EMERGENCY_CHECK_REQ;
    // States the full field of characters, not how many of them are used; shorter numbers are
    // filled up with zeros.
    m[2] = SIMATK_EMERG_CHECK_CHARS;
    for (std::uint32_t i = 0; i < SIMATK_EMERG_CHECK_CHARS; ++i) Put16(m + 3 + 2 * i, chars[i]);
    m[15] = 1;
    return m;
}
