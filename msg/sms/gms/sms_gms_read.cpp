// The picture message receiver's readers: a WDP data indication to a
// picture record, the record to the message stored, the write request and
// the memory status answer. Plain functions of the caller's task, without
// the framework (the fuzz target runs them on their own).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "coding.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_gms.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "text.h"
#include "wdp_messages.h"

namespace {

// Where a data indication holds its data reference: after the transaction,
// message id, handle, port, format byte and data length.
constexpr std::uint32_t kDataReferenceAt = 8;

void Log(const char* what) { std::fprintf(stderr, "SMS_GMS : %s\n", what); }

bool HexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Hexadecimal text of `n` characters as a new block of n / 2 bytes; null
// for text that is not an even run of hexadecimal digits, or without memory.
std::uint8_t* FromHex(const std::uint8_t* text, std::uint32_t n) {
    // Both checks come before the allocation, so a refusal has no block to give back. Empty text
    // is refused too, which also avoids a block of 0 bytes.
    if (n == 0 || n % 2 != 0) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
        if (!HexDigit(text[i])) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(n / 2));
    if (!bytes) return nullptr;
    // Two characters make one byte: the text "3041" becomes 0x30 0x41, hence the count of n / 2.
    code_hex_to_bytes(reinterpret_cast<const char*>(text), bytes, n / 2);
    return bytes;
}

// The service centre's time stamp among the options {tag, length, value}.
void TimeStamp(const WDP_UnitdataRecord& r, PictureMessage* p) {
    // The stated option length may exceed what the record's array holds, so the walk stops at the
    // array's end.
    const std::uint32_t n = std::min<std::uint32_t>(r.extraLen, WDP_EXTRA_MAX);
    for (std::uint32_t at = 0; at + 2 <= n;) {
        const std::uint8_t tag = r.extra[at], length = r.extra[at + 1];
        // The loop condition guarantees n - at is at least 2, so the subtraction cannot wrap. With
        // n at 11, an empty option at 0 leads to at = 2; a time stamp of length 7 there just fits,
        // as 11 - 2 - 2 is 7.
        if (length > n - at - 2) return;
        // A time stamp option shorter than 7 bytes is passed over like a foreign tag, and the
        // search goes on behind it.
        if (tag == SMSGMS_OPTION_TIME_STAMP && length >= SMSGMS_TIME_STAMP_BYTES) {
            std::memcpy(p->time_stamp, r.extra + at + 2, SMSGMS_TIME_STAMP_BYTES);
            p->has_time_stamp = 1;
            return;
        }
        at += 2u + length;
    }
}

ucs2_char* Text(const SmsPictureContent& c) {
    const std::uint32_t bytes = std::min<std::uint32_t>(
        c.text_length, c.text_coding == SMS_DCS_UCS2 ? SMS_PICTURE_UCS2_TEXT_MAX : SMS_PICTURE_TEXT_MAX);
    // Two bytes make a UCS-2 unit and an odd last byte is left out: 5 bytes give 2 units. In other
    // codings each byte becomes one unit.
    const std::uint32_t units = c.text_coding == SMS_DCS_UCS2 ? bytes / 2 : bytes;
    auto* t = static_cast<ucs2_char*>(sms_buf_alloc((units + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    for (std::uint32_t i = 0; i < units; ++i) {
        // High byte first: 0x04 and 0x1F give 0x041F.
        t[i] = c.text_coding == SMS_DCS_UCS2 ? static_cast<ucs2_char>(c.text[2 * i] << 8 | c.text[2 * i + 1])
                                             : static_cast<ucs2_char>(c.text[i]);
    }
    t[units] = 0;
    return t;
}

// The message frees its text with itself, while the language's text stays with the text table, so
// the message needs a copy. A null source gives an empty text, not null.
ucs2_char* CopyOfText(const ucs2_char* s) {
    const std::uint32_t n = s ? ucs2_strlen(s) : 0;
    auto* t = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    if (n) std::memcpy(t, s, n * sizeof(ucs2_char));
    t[n] = 0;
    return t;
}

// The block a data indication cut short still names, freed with it.
void FreeNamedBlock(const std::uint8_t* indication, std::uint32_t length) {
    if (!indication || length < kDataReferenceAt + WDP_REF) return;
    void* block = nullptr;
    // Copied byte by byte because the reference may lie at an address not aligned for a pointer.
    // The lookup after it keeps a value that is no live block from being freed.
    std::memcpy(&block, indication + kDataReferenceAt, WDP_REF);
    if (block && os_block_known(block)) os_block_dealloc(block);
}

}  // namespace

std::uint8_t smsgms_datagram_read(const std::uint8_t* indication, std::uint32_t length, PictureMessage* p) {
    // Comes before every return, so smsgms_picture_clear can be called on the record whatever the
    // result.
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    WDP_UnitdataRecord r;
    if (!indication || !wdp_unitdata_ind_unpack(indication, length, &r)) {
        Log("a data indication cut short; dropped");
        FreeNamedBlock(indication, length);
        return SMSGMS_DROPPED;
    }
    // A null reference is not dropped: it goes on with n at 0 and ends as no picture message, with
    // the originator and time stamp still read.
    if (r.data && !os_block_known(r.data)) {
        Log("a data indication naming no datagram; dropped");
        return SMSGMS_DROPPED;
    }
    // The datagram counts only within its block.
    std::uint32_t n = r.data ? std::min<std::uint32_t>(r.dataLength, os_block_requested_size(r.data)) : 0;
    if (n < r.dataLength) Log("a datagram shorter than its length; cut");
    if (r.hasAddress) {
        std::memcpy(p->centre, r.field12, SMSGMS_CENTRE_BYTES);
        // The length kept is the one copied, so a longer address is cut to the field and
        // originator_length stays within it.
        p->originator_length = std::min<std::uint8_t>(r.addressLen, SMS_ADDRESS_MAX);
        std::memcpy(p->originator, r.address, p->originator_length);
        TimeStamp(r, p);
    }
    std::uint8_t result = SMSGMS_NOT_PICTURE;
    const std::uint8_t* body = r.data;
    std::uint8_t* converted = nullptr;
    if (r.coding == SMSGMS_FORMAT_HEX && n) {
        converted = FromHex(r.data, n);
        if (!converted) Log("hexadecimal text that is none, or no memory for its bytes; no picture message");
        // Null after a failed conversion, which skips the parse below and leaves the result at no
        // picture message.
        body = converted;
        n = converted ? n / 2 : 0;
    }
    if (body && n) {
        result = sms_picture_content_parse(body, n, &p->content);
        // Folds whatever else the parser returns into one value, so callers see just the four
        // results.
        if (result != SMSGMS_PICTURE && result != SMSGMS_UNSUPPORTED) result = SMSGMS_NOT_PICTURE;
    }
    // Both blocks can go only now: body points into one of them while the parser runs.
    if (converted) os_block_dealloc(converted);
    if (r.data) os_block_dealloc(r.data);
    // A bitmap may have been read before an item that is not supported. It is freed here, so that
    // only a complete picture message carries one.
    if (result != SMSGMS_PICTURE && p->content.bitmap) {
        sms_buf_free(p->content.bitmap);
        p->content.bitmap = nullptr;
    }
    return result;
}

void smsgms_picture_clear(PictureMessage* p) {
    if (!p) return;
    if (p->content.bitmap) sms_buf_free(p->content.bitmap);
    // Set to null so that a second clear does not free the block again.
    p->content.bitmap = nullptr;
}

SmsMessage* smsgms_message_build(PictureMessage* p, std::uint8_t result) {
    SmsMessage* m = sms_msg_new();
    if (!m) return nullptr;
    m->kind = SMS_KIND_DELIVER;
    m->first_octet = 0;
    m->status = SMS_STATUS_UNREAD;
    if (p->originator_length)
        sms_address_unpack(m->address, p->originator, p->originator_length, SMS_ADDRESS_TP);
    // Runs without an address as well; the centre bytes are then the zeros the reader put there.
    sms_address_unpack(m->smsc_address, p->centre, SMSGMS_CENTRE_BYTES, SMS_ADDRESS_SERVICE_CENTRE);
    // Without a time stamp the date and time fields stay as sms_msg_new left them.
    if (p->has_time_stamp) {
        time_date date{};
        time_of_day time{};
        sms_timestamp_decode(p->time_stamp, &date, &time);
        m->year = date.year;
        m->month = date.month;
        m->day = date.day;
        m->hour = time.hours;
        m->minute = time.minutes;
        m->second = time.seconds;
    }
    if (result == SMSGMS_PICTURE) {
        const SmsPictureContent& c = p->content;
        if (c.text_length) m->text = Text(c);
        if (c.bitmap) {
            m->picture = c.bitmap;
            // The message owns the bitmap from here on; left in the record, it would be freed
            // again by smsgms_picture_clear.
            p->content.bitmap = nullptr;
            m->picture_width = static_cast<std::uint8_t>(c.width);
            m->picture_height = static_cast<std::uint8_t>(c.height);
            m->picture_length = c.bitmap_size;
            m->picture_info[0] = c.bitmap_info;
            m->picture_info[1] = 1;  // one bit a pixel
        }
    } else {
        const std::uint16_t id = result == SMSGMS_UNSUPPORTED ? SMSGMS_TXT_UNSUPPORTED : SMSGMS_TXT_NOT_PICTURE;
        m->text = CopyOfText(text_get(TEXT_ID(id), text_current_language));
    }
    return m;
}

std::uint8_t* smsgms_store_request(const SmsMessage* msg) {
    std::uint16_t n = 0;
    std::uint8_t* chain = nullptr;
    // For a null message the chain is not built, so there is nothing to free on this way out.
    if (!msg || !sms_msg_build_subblocks(msg, 0, &n, &chain, SMS_BUILD_STORE, 0)) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(sizeof(SmsMemWriteReq) + n));
    if (m) {
        // Only the header needs clearing, since the chain copied below fills the rest. Bytes 4 and
        // 5 are not set afterwards and go out as 0.
        std::memset(m, 0, sizeof(SmsMemWriteReq));
        m[1] = SMS_MEM_WRITE_REQ;
        m[2] = SMS_MEMORY_PHONE;
        m[3] = SMS_FOLDER_INBOX;
        m[6] = SMS_STATUS_UNREAD;
        m[7] = 1;
        std::memcpy(m + sizeof(SmsMemWriteReq), chain, n);
    }
    // Freed with or without a request, as the request holds a copy.
    sms_buf_free(chain);
    return m;
}

bool smsgms_phone_count(const std::uint8_t* a, std::uint32_t length, std::uint16_t* count) {
    *count = 0;
    if (!a || length < 3) return false;
    // An answer of 3 bytes has a status but no entry count: it is valid and gives a count of 0.
    const std::uint32_t entries = length >= 4 ? a[3] : 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t at = 4 + i * SMS_MEM_STATUS_SB_LENGTH;
        // The entry count comes from the answer itself, so the walk ends at the first entry that
        // is not there in full.
        if (at + SMS_MEM_STATUS_SB_LENGTH > length) break;
        // Byte 2 of an entry names the memory; bytes 6 and 7 hold its message count, high byte
        // first: 0x00 and 0x96 give 150.
        if (a[at + 2] == SMS_MEMORY_PHONE) {
            *count = static_cast<std::uint16_t>(a[at + 6] << 8 | a[at + 7]);
            break;
        }
    }
    return true;
}
