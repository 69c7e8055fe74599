// The short message's sub-block chain to and from an SmsMessage
// (sms_subblock.h).
#include "sms_subblock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SimConfig.h"
#include "SimTrace.h"
#include "gsm_lib.h"
#include "kmf_params.h"
#include "sms_alphabet.h"
#include "sms_email.h"
#include "sms_mem_msg.h"
#include "sms_server_msg.h"
#include "sms_store_records.h"
#include "sms_tpdu.h"
#include "text.h"

namespace {

constexpr std::uint8_t kDeliverSize = 16;
constexpr std::uint8_t kReportSize = 20;
constexpr std::uint8_t kSubmitSize = 8;
constexpr std::uint8_t kLongSubmitSize = 12;

constexpr std::uint32_t kCreadFixedSize = 12;
constexpr std::uint32_t kMessageHeaderSize = 132;
constexpr std::uint32_t kHeaderNameKind = 44;
constexpr std::uint32_t kHeaderName = 46;
constexpr std::uint32_t kHeaderNameChars = 40;
constexpr std::uint8_t kKmfCheckSubBlock = 0x15;

// The concatenation header this codec writes: UDHL 5, element 0 of three
// bytes (8-bit reference, total, sequence).
constexpr std::uint8_t kConcatHeaderSize = 6;
// Septets the concatenation header takes with its fill bit.
constexpr std::uint8_t kConcatHeaderSeptets = 7;
// The padded length of a sub-block with an 8-bit length stays below 256.
constexpr std::uint32_t kShortSubBlockMax = 252;
constexpr std::uint32_t kShortLengthMax = 255;

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
std::uint32_t Round4(std::uint32_t n) { return (n + 3) & ~3u; }

ucs2_char* NewText(std::uint32_t chars) {
    return static_cast<ucs2_char*>(sms_buf_alloc((chars + 1) * sizeof(ucs2_char)));
}

std::uint32_t TextLength(const ucs2_char* text) {
    std::uint32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// The decimal value of a swapped-BCD byte.
unsigned BcdValue(std::uint8_t b) { return (b & 0x0Fu) * 10 + (b >> 4); }
std::uint8_t ToBcd(unsigned v) { return static_cast<std::uint8_t>((v / 10) % 10 | (v % 10) << 4); }

enum class Concat { kNone, kPart, kBad };

// The first concatenation element of the user data header at `udh`, of
// which `size` bytes may be read; nothing outside UDHL is read.
Concat ConcatFind(const std::uint8_t* udh, std::uint32_t size, std::uint8_t* sequence, std::uint8_t* total,
                  std::uint16_t* reference) {
    std::uint8_t seq = 0, tot = 0;
    std::uint16_t ref = 0;
    Concat found = Concat::kNone;
    if (udh && size > 0) {
        // The elements lie in bytes 1 to UDHL.
        const std::uint32_t last = std::min<std::uint32_t>(udh[0], size - 1);
        std::uint32_t i = 1;
        while (i < last) {
            const std::uint8_t id = udh[i];
            const std::uint8_t n = udh[i + 1];
            if (n == 0) {
                i += 2;
                continue;
            }
            if (id == 0 || id == 8) {
                if (i + (id == 0 ? 4u : 5u) > last) {
                    SimTrace("*** sms codec: concatenation element at %u passes the header of %u bytes\n", i, last);
                    break;
                }
                if (id == 0) {
                    ref = udh[i + 2];
                    tot = udh[i + 3];
                    seq = udh[i + 4];
                } else {
                    ref = Be16(udh + i + 2);
                    tot = udh[i + 4];
                    seq = udh[i + 5];
                }
                found = Concat::kPart;
                if (seq == 0 || seq > tot) {
                    SimTrace("*** sms codec: concatenated part %u of %u dropped\n", seq, tot);
                    seq = tot = 0;
                    ref = 0;
                    found = Concat::kBad;
                }
                break;
            }
            i += n + 2u;
        }
    }
    if (sequence) *sequence = seq;
    if (total) *total = tot;
    if (reference) *reference = ref;
    return found;
}

void ReplaceText(ucs2_char** slot, ucs2_char* text) {
    sms_buf_free(*slot);
    *slot = text;
}

void SetDateTime(SmsMessage* msg, const time_date& date, const time_of_day& time) {
    msg->year = date.year;
    msg->month = date.month;
    msg->day = date.day;
    msg->hour = time.hours;
    msg->minute = time.minutes;
    msg->second = time.seconds;
}

// The address sub-block `sb` of `n` bytes into the record.
void DecodeAddress(SmsMessage* msg, const std::uint8_t* sb, std::uint32_t n) {
    if (n < 4) return;
    const std::uint32_t size = std::min<std::uint32_t>({sb[3], n - 4, SMS_ADDRESS_MAX});
    std::uint8_t field[SMS_ADDRESS_MAX] = {};
    std::memcpy(field, sb + 4, size);
    if (sb[2] == SMS_ADDRESS_PARTY) {
        sms_address_unpack(msg->address, field, size, SMS_ADDRESS_TP);
        msg->vm_indication = sms_address_vm_indication(field);
        msg->special_originator = sms_address_is_reserved(field) ? 1 : 0;
    } else if (sb[2] == SMS_ADDRESS_CENTRE) {
        sms_address_unpack(msg->smsc_address, field, size, SMS_ADDRESS_SERVICE_CENTRE);
    }
}

// The text of a user-data sub-block of `n` bytes with at most `max`
// characters, as a new string.
ucs2_char* DecodeText(const std::uint8_t* ud, std::uint32_t n, std::uint8_t dcs, std::uint8_t first_octet,
                      std::uint16_t max) {
    ucs2_char* text = NewText(max);
    if (text) sms_user_data_to_text(ud, n, dcs, first_octet, text, max);
    return text;
}

void DecodeUserData(SmsMessage* msg, const std::uint8_t* sb, std::uint32_t n) {
    if (n < 4) return;
    ++msg->ud_count;
    const std::uint32_t octets = std::min<std::uint32_t>(sb[2], n - 4);
    const std::uint8_t* data = sb + 4;
    const bool has_header = (msg->first_octet & SMS_FO_UDHI) != 0;
    if (has_header && !msg->udh) {
        if (octets > 0 && data[0] + 1u <= octets) {
            msg->udh_length = static_cast<std::uint8_t>(data[0] + 1);
            msg->udh = static_cast<std::uint8_t*>(sms_buf_alloc(msg->udh_length));
            if (msg->udh)
                std::memcpy(msg->udh, data, msg->udh_length);
            else
                msg->udh_length = 0;
        } else {
            SimTrace("*** sms codec: user data header passes the %u octets of user data\n", octets);
        }
    }
    ucs2_char* text = nullptr;
    if (sms_dcs_is_gsm7(msg->dcs)) {
        text = DecodeText(sb, n, msg->dcs, msg->first_octet, sb[3]);
    } else if (sms_dcs_is_8bit(msg->dcs) && msg->picture) {
        const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::uint32_t>(sb[3], octets));
        text = NewText(count);
        if (text) sms_8bit_to_ucs2(data, count, text);
    } else {
        text = DecodeText(sb, n, msg->dcs, msg->first_octet, sb[2] / 2);
    }
    std::uint8_t sequence = 0, total = 0;
    std::uint16_t reference = 0;
    const Concat concat =
        has_header ? ConcatFind(data, octets, &sequence, &total, &reference) : Concat::kNone;
    if (concat == Concat::kBad) {
        sms_buf_free(text);
        return;
    }
    if (concat == Concat::kPart) {
        if (msg->part_count == 0) {
            msg->part_count = total;
            msg->concat_ref = reference;
            msg->part_group = static_cast<std::uint8_t>((sequence - 1) / 3);
        }
        const unsigned slot = (sequence - 1u) % 3;
        if ((sequence - 1u) / 3 == msg->part_group && !msg->part_text[slot]) {
            msg->part_text[slot] = text;
        } else {
            SimTrace("*** sms codec: concatenated part %u of %u dropped (a copy, or of another group)\n", sequence,
                     total);
            sms_buf_free(text);
        }
        return;
    }
    if (text && text[0])
        ReplaceText(&msg->text, text);
    else
        sms_buf_free(text);
}

// The `count` nested sub-blocks in the `extent` bytes at `p`.
void DecodeNested(SmsMessage* msg, const std::uint8_t* p, std::uint32_t extent, std::uint32_t count) {
    std::uint32_t pos = 0;
    for (std::uint32_t i = 0; i < count && pos + 2 <= extent; ++i) {
        const std::uint8_t* sb = p + pos;
        const std::uint8_t n = sb[1];
        if (n == 0 || pos + n > extent) {
            SimTrace("*** sms codec: nested sub-block %#x of length %u passes its header (%u of %u bytes)\n", sb[0],
                     n, pos, extent);
            return;
        }
        pos += n;
        switch (sb[0]) {
        case SMS_SB_CODING:
            if (n < 4) break;
            msg->pid = sb[2];
            msg->dcs = sb[3];
            if (n > 4 && sb[4] == SMS_SB_USER_DATA && n - 4u >= 4 && sb[5] >= 4 && sb[5] <= n - 4u) {
                const std::uint8_t* ud = sb + 4;
                ucs2_char* text = DecodeText(ud, ud[1], msg->dcs, msg->first_octet,
                                             sms_dcs_is_gsm7(msg->dcs) ? ud[3] : ud[2] / 2);
                if (text && text[0])
                    ReplaceText(&msg->text, text);
                else
                    sms_buf_free(text);
            }
            break;
        case SMS_SB_USER_DATA: DecodeUserData(msg, sb, n); break;
        case SMS_SB_ADDRESS: DecodeAddress(msg, sb, n); break;
        case SMS_SB_TIMESTAMP_RECORD:
            if (n >= 9 && msg->kind == SMS_KIND_SUBMIT && Be16(sb + 2) != 0 && sb[4] != 0 && sb[5] != 0) {
                msg->year = Be16(sb + 2);
                msg->month = sb[4];
                msg->day = sb[5];
                msg->hour = sb[6];
                msg->minute = sb[7];
                msg->second = sb[8];
            }
            break;
        default: break;  // ids below 0x0A and above 0x84, and others: not read
        }
    }
}

void DecodePicture(SmsMessage* msg, const std::uint8_t* sb, std::uint32_t n) {
    if (n < SMS_SB_PICTURE_SIZE) {
        SimTrace("*** sms codec: picture sub-block of %u bytes dropped\n", n);
        return;
    }
    std::uint32_t length = Be16(sb + 10);
    if (length > n - SMS_SB_PICTURE_SIZE) {
        SimTrace("*** sms codec: picture of %u bytes cut to %u\n", length, n - SMS_SB_PICTURE_SIZE);
        length = n - SMS_SB_PICTURE_SIZE;
    }
    sms_buf_free(msg->picture);
    msg->picture = nullptr;
    msg->picture_length = 0;
    msg->picture_info[0] = sb[6];
    msg->picture_info[1] = sb[7];
    msg->picture_width = sb[8];
    msg->picture_height = sb[9];
    msg->picture = static_cast<std::uint8_t*>(sms_buf_alloc(length ? length : 1));
    if (!msg->picture) return;
    std::memcpy(msg->picture, sb + SMS_SB_PICTURE_SIZE, length);
    msg->picture_length = static_cast<std::uint16_t>(length);
}

// ---- Encoding ----

struct Encoded {
    std::vector<std::uint8_t> data;
    std::uint32_t octets = 0;
    std::uint32_t chars = 0;  // septets for 7-bit, else characters
};

// `text` in `coding` (0 7-bit, 8 UCS-2, else 8-bit), with the concatenation
// header `header` (kConcatHeaderSize bytes) when it is not null, in at most
// `max_octets` octets (header included) and with a character count of at
// most `max_chars` (header septets included).
Encoded EncodeText(const ucs2_char* text, std::uint8_t coding, const std::uint8_t* header,
                   std::uint32_t max_octets, std::uint32_t max_chars) {
    Encoded e;
    const std::uint32_t length = std::min<std::uint32_t>(TextLength(text), 0xFFFF);
    const std::uint32_t head = header ? kConcatHeaderSize : 0;
    if (length == 0 || max_octets <= head) return e;
    if (coding == SMS_DCS_GSM7) {
        std::uint8_t* septets = nullptr;
        std::uint32_t n = ucs2_to_gsm7(text, static_cast<std::uint16_t>(length), &septets);
        if (!septets) return e;
        const std::uint32_t all = n;
        auto octets_of = [&](std::uint32_t s) { return header ? head + 7 * s / 8 + 1 : (7 * s + 7) / 8; };
        auto chars_of = [&](std::uint32_t s) { return header ? s + kConcatHeaderSeptets : s; };
        while (n > 0 && (octets_of(n) > max_octets || chars_of(n) > max_chars)) --n;
        if (n < all) {
            // Never half of an escape pair.
            std::uint32_t i = 0;
            while (i < n) i += septets[i] == GSM7_ESCAPE && i + 1 < all ? 2 : 1;
            if (i > n) --n;
            SimTrace("*** sms codec: %u septets of user data cut to %u\n", all, n);
        }
        if (n > 0) {
            e.data.assign(octets_of(n), 0);
            if (header) {
                std::memcpy(e.data.data(), header, head);
                e.data[head] = static_cast<std::uint8_t>(septets[0] << 1);
                gsm_pack_7bit(e.data.data() + head + 1, septets + 1, static_cast<std::uint16_t>(n - 1));
            } else {
                gsm_pack_7bit(e.data.data(), septets, static_cast<std::uint16_t>(n));
            }
            e.octets = static_cast<std::uint32_t>(e.data.size());
            e.chars = chars_of(n);
        }
        sms_buf_free(septets);
        return e;
    }
    const std::uint32_t width = coding == SMS_DCS_UCS2 ? 2 : 1;
    std::uint32_t n = std::min(length, (max_octets - head) / width);
    n = std::min(n, max_chars > head ? (max_chars - head) / width : 0);
    if (n < length) SimTrace("*** sms codec: %u characters of user data cut to %u\n", length, n);
    if (n == 0) return e;
    e.data.assign(head + width * n, 0);
    if (header) std::memcpy(e.data.data(), header, head);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (width == 2) {
            e.data[head + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
            e.data[head + 2 * i + 1] = static_cast<std::uint8_t>(text[i]);
        } else {
            e.data[head + i] = static_cast<std::uint8_t>(text[i]);
        }
    }
    e.octets = static_cast<std::uint32_t>(e.data.size());
    // Octet codings count octets, the header's included.
    e.chars = e.octets;
    return e;
}

void AppendAddress(std::vector<std::uint8_t>& b, std::uint8_t type, const ucs2_char* number, std::uint8_t kind) {
    std::uint8_t field[SMS_ADDRESS_MAX + 4] = {};
    const std::uint32_t n = std::min<std::uint32_t>(sms_address_pack(field, number, kind), SMS_ADDRESS_MAX);
    const std::uint32_t length = std::max<std::uint32_t>(Round4(n + 4), 8);
    const std::size_t at = b.size();
    b.resize(at + length, 0);
    b[at] = SMS_SB_ADDRESS;
    b[at + 1] = static_cast<std::uint8_t>(length);
    b[at + 2] = type;
    b[at + 3] = static_cast<std::uint8_t>(n);
    std::memcpy(&b[at + 4], field, n);
}

}  // namespace

// ---- Decoding ----

SmsMessage* sms_msg_parse_subblocks(const std::uint8_t* chain, std::uint32_t length, std::uint8_t count) {
    SmsMessage* msg = sms_msg_new();
    if (!msg || !chain || count == 0) return msg;
    std::uint32_t pos = 0;
    std::uint32_t end = length;
    std::uint32_t top = count;
    if (length >= SMS_SB_PICTURE_WRAPPER_SIZE && chain[0] == SMS_SB_PICTURE_WRAPPER) {
        const std::uint32_t total = Be16(chain + 2);
        if (total < SMS_SB_PICTURE_WRAPPER_SIZE || total > length) {
            SimTrace("*** sms codec: picture wrapper of %u bytes in a chain of %u dropped\n", total, length);
            return msg;
        }
        top = chain[1];
        pos = SMS_SB_PICTURE_WRAPPER_SIZE;
        end = total;
    }
    for (std::uint32_t i = 0; i < top && pos + 2 <= end; ++i) {
        const std::uint8_t* sb = chain + pos;
        std::uint32_t n = sb[1];
        if (sb[0] == SMS_SB_PICTURE) n = pos + 4 <= end ? Be16(sb + 2) : 0;
        if (n == 0 || pos + n > end) {
            SimTrace("*** sms codec: sub-block %#x of length %u passes the chain (%u of %u bytes)\n", sb[0], n, pos,
                     end);
            break;
        }
        pos += n;
        switch (sb[0]) {
        case SMS_SB_DELIVER: {
            if (n < kDeliverSize) break;
            if (msg->part_count == 0) {
                msg->kind = SMS_KIND_DELIVER;
                msg->first_octet = sb[2];
                msg->pid = sb[3];
                msg->dcs = sb[4];
            }
            time_date date{};
            time_of_day time{};
            sms_timestamp_decode(sb + 5, &date, &time);
            SetDateTime(msg, date, time);
            DecodeNested(msg, sb + kDeliverSize, n - kDeliverSize, sb[15]);
            break;
        }
        case SMS_SB_STATUS_REPORT: {
            if (n < kReportSize) break;
            msg->kind = SMS_KIND_STATUS_REPORT;
            msg->first_octet = sb[2];
            msg->report_status = sb[4];
            time_date date{};
            time_of_day time{};
            sms_timestamp_decode(sb + 5, &date, &time);
            SetDateTime(msg, date, time);
            DecodeNested(msg, sb + kReportSize, n - kReportSize, sb[19]);
            break;
        }
        case SMS_SB_SUBMIT:
            if (n < kSubmitSize) break;
            if (msg->part_count == 0) {
                msg->kind = SMS_KIND_SUBMIT;
                msg->first_octet = sb[2];
                msg->pid = sb[4];
                msg->dcs = sb[5];
            }
            DecodeNested(msg, sb + kSubmitSize, n - kSubmitSize, sb[7]);
            break;
        case SMS_SB_PICTURE: DecodePicture(msg, sb, n); break;
        default: break;
        }
    }
    if (msg->part_count) sms_msg_parts_join(msg, false);
    if (sms_dcs_is_8bit(msg->dcs) && msg->picture) msg->dcs = SMS_DCS_GSM7;
    return msg;
}

// ---- Encoding ----

bool sms_msg_build_subblocks(const SmsMessage* msg, std::uint8_t validity, std::uint16_t* out_length,
                             std::uint8_t** out_buffer, std::uint8_t mode, std::uint8_t part) {
    if (!msg || !out_length || !out_buffer) return false;
    std::uint8_t coding = sms_text_needs_ucs2(msg->text);
    if (msg->picture) coding = sms_text_is_latin1(msg->text) ? SMS_DCS_8BIT : SMS_DCS_UCS2;

    std::vector<std::uint8_t> b;
    b.reserve(256 + msg->picture_length);
    if (msg->picture) {
        b.insert(b.end(), {SMS_SB_PICTURE_WRAPPER, static_cast<std::uint8_t>(mode == SMS_BUILD_PICTURE ? 1 : 2), 0, 0});
        const std::uint32_t length = Round4(msg->picture_length + SMS_SB_PICTURE_SIZE);
        const std::size_t at = b.size();
        b.resize(at + length, 0);
        std::uint8_t* p = &b[at];
        p[0] = SMS_SB_PICTURE;
        p[1] = 0;
        PutBe16(p + 2, length);
        p[4] = 1;
        p[5] = 0;
        p[6] = msg->picture_info[0];
        p[7] = msg->picture_info[1];
        p[8] = msg->picture_width;
        p[9] = msg->picture_height;
        PutBe16(p + 10, msg->picture_length);
        std::memcpy(p + SMS_SB_PICTURE_SIZE, msg->picture, msg->picture_length);
    }

    if (mode != SMS_BUILD_PICTURE) {
        const std::size_t header_at = b.size();
        std::uint8_t header_size = 0;
        std::uint32_t fo_at = 0, count_at = 0;
        const bool submit = msg->kind == SMS_KIND_SUBMIT;
        if (msg->kind == SMS_KIND_DELIVER) {
            header_size = kDeliverSize;
            b.resize(header_at + header_size, 0);
            std::uint8_t* h = &b[header_at];
            h[0] = SMS_SB_DELIVER;
            h[3] = msg->pid;
            h[4] = coding;
            if (msg->year && msg->month && msg->day) {
                const time_date date{msg->year, msg->month, msg->day};
                const time_of_day time{msg->hour, msg->minute, msg->second};
                sms_timestamp_encode(h + 5, &date, &time);
            }
            h[11] = 0;
            fo_at = 2;
            count_at = 15;
        } else if (submit && mode == SMS_BUILD_SEND) {
            header_size = kLongSubmitSize;
            b.resize(header_at + header_size, 0);
            std::uint8_t* h = &b[header_at];
            h[0] = SMS_SB_LONG_SUBMIT;
            h[5] = static_cast<std::uint8_t>(msg->concat_ref);
            h[6] = msg->pid;
            h[7] = coding;
            fo_at = 4;
            count_at = 11;
        } else if (submit) {
            header_size = kSubmitSize;
            b.resize(header_at + header_size, 0);
            std::uint8_t* h = &b[header_at];
            h[0] = SMS_SB_SUBMIT;
            h[3] = static_cast<std::uint8_t>(msg->concat_ref);
            h[4] = msg->pid;
            h[5] = coding;
            fo_at = 2;
            count_at = 7;
        }
        if (header_size) {
            std::uint8_t first_octet = msg->first_octet & static_cast<std::uint8_t>(~SMS_FO_UDHI);
            std::uint8_t nested = 2;
            AppendAddress(b, SMS_ADDRESS_PARTY, msg->address, SMS_ADDRESS_TP);
            AppendAddress(b, SMS_ADDRESS_CENTRE, msg->smsc_address, SMS_ADDRESS_SERVICE_CENTRE);

            const bool with_validity = submit && validity != 0;
            const bool with_time = submit && mode == SMS_BUILD_STORE && msg->year != 0;
            const bool long_form = mode == SMS_BUILD_SEND;
            const bool concat = mode == SMS_BUILD_STORE && msg->part_count > 1 && part > 0;
            const ucs2_char* text = msg->text;
            if (concat) text = part <= SMS_GROUP_PARTS ? msg->part_text[part - 1] : nullptr;
            if (text) {
                // Room left by the header's 8-bit length (0x00, 0x02) and
                // by the user data's own lengths.
                std::uint32_t room = long_form ? 0xFFFF - 8 : kShortSubBlockMax - 4;
                std::uint32_t max_chars = long_form ? 0xFFFF : kShortLengthMax;
                if (header_size != kLongSubmitSize) {
                    const std::uint32_t used = static_cast<std::uint32_t>(b.size() - header_at) +
                                               (with_validity ? 4 : 0) +
                                               (with_time ? SMS_SB_TIMESTAMP_RECORD_SIZE : 0);
                    const std::uint32_t left = used < kShortLengthMax ? (kShortLengthMax - used) & ~3u : 0;
                    room = std::min(room, left > (long_form ? 8u : 4u) ? left - (long_form ? 8u : 4u) : 0u);
                }
                std::uint8_t concat_header[kConcatHeaderSize] = {
                    5, 0, 3, static_cast<std::uint8_t>(msg->concat_ref), msg->part_count,
                    static_cast<std::uint8_t>(part + 3 * msg->part_group)};
                const Encoded e = EncodeText(text, coding, concat ? concat_header : nullptr, room, max_chars);
                if (e.chars > 0) {
                    const std::size_t at = b.size();
                    if (long_form) {
                        const std::uint32_t length = Round4(e.octets + 8);
                        b.resize(at + length, 0);
                        b[at] = SMS_SB_LONG_USER_DATA;
                        PutBe16(&b[at + 2], length);
                        PutBe16(&b[at + 4], e.octets);
                        PutBe16(&b[at + 6], e.chars);
                        std::memcpy(&b[at + 8], e.data.data(), e.octets);
                    } else {
                        const std::uint32_t length = Round4(e.octets + 4);
                        b.resize(at + length, 0);
                        b[at] = SMS_SB_USER_DATA;
                        b[at + 1] = static_cast<std::uint8_t>(length);
                        b[at + 2] = static_cast<std::uint8_t>(e.octets);
                        b[at + 3] = static_cast<std::uint8_t>(e.chars);
                        std::memcpy(&b[at + 4], e.data.data(), e.octets);
                    }
                    ++nested;
                    if (concat) first_octet |= SMS_FO_UDHI;
                }
            }
            if (with_validity) {
                b.insert(b.end(), {SMS_SB_VALIDITY, 4, 1, validity});
                first_octet |= SMS_FO_VP_RELATIVE;
                ++nested;
            }
            if (with_time) {
                const std::size_t at = b.size();
                b.resize(at + SMS_SB_TIMESTAMP_RECORD_SIZE, 0);
                b[at] = SMS_SB_TIMESTAMP_RECORD;
                b[at + 1] = SMS_SB_TIMESTAMP_RECORD_SIZE;
                PutBe16(&b[at + 2], msg->year);
                b[at + 4] = msg->month;
                b[at + 5] = msg->day;
                b[at + 6] = msg->hour;
                b[at + 7] = msg->minute;
                b[at + 8] = msg->second;
                ++nested;
            }
            std::uint8_t* h = &b[header_at];
            h[fo_at] = first_octet;
            h[count_at] = nested;
            const std::size_t total = b.size() - header_at;
            if (header_size == kLongSubmitSize)
                PutBe16(h + 2, static_cast<std::uint32_t>(total));
            else
                h[1] = static_cast<std::uint8_t>(total);
        }
    }
    if (msg->picture) PutBe16(&b[2], static_cast<std::uint32_t>(b.size()));
    if (b.empty()) return false;
    if (b.size() > 0xFFFF) {
        SimTrace("*** sms codec: a chain of %zu bytes is not built\n", b.size());
        return false;
    }
    auto* buffer = static_cast<std::uint8_t*>(sms_buf_alloc(b.size()));
    if (!buffer) return false;
    std::memcpy(buffer, b.data(), b.size());
    *out_buffer = buffer;
    *out_length = static_cast<std::uint16_t>(b.size());
    return true;
}

// ---- Replies and indications ----

bool sms_msg_from_cread_reply(const std::uint8_t* reply, std::uint32_t length, std::uint8_t* out_status,
                              SmsMessage** out_msg, SmsEmailFields** out_email) {
    if (out_msg) *out_msg = nullptr;
    if (out_email) *out_email = nullptr;
    if (!reply || length < kCreadFixedSize || reply[1] != SMS_MEM_CONCAT_READ_RESP || reply[2] != 0 || reply[11] == 0)
        return false;
    SmsMessage* msg = sms_msg_parse_subblocks(reply + kCreadFixedSize, length - kCreadFixedSize, reply[11]);
    msg->status = reply[3];
    if (out_status) *out_status = reply[3];
    if (out_email) *out_email = sms_msg_email_fields_get(msg);
    if (out_msg)
        *out_msg = msg;
    else
        sms_msg_free(msg);
    return true;
}

bool sms_reply_header_get(std::uint8_t* reply, std::uint32_t length, std::uint8_t** out_reply,
                          SmsMessageHeader** out_header) {
    if (out_reply) *out_reply = reply;
    if (out_header) *out_header = nullptr;
    if (!reply || length < 4 || reply[2] != 0 || reply[3] == 0) return false;
    if (length < 4 + kMessageHeaderSize) {
        SimTrace("*** sms codec: read-header reply of %u bytes without its header record\n", length);
        return false;
    }
    std::uint8_t* header = reply + 4;
    if (header[0] != 0) return false;
    if (header[kHeaderNameKind] == 2 || header[kHeaderNameKind] == 3) {
        for (std::uint32_t i = 0; i < kHeaderNameChars; ++i) {
            std::uint8_t* p = header + kHeaderName + 2 * i;
            const std::uint16_t ch = Be16(p);
            std::memcpy(p, &ch, sizeof ch);
        }
    }
    if (out_header) *out_header = reinterpret_cast<SmsMessageHeader*>(header);
    return true;
}

const std::uint8_t* sms_ind_first_subblock(const std::uint8_t* ind, std::uint32_t length) {
    if (!ind || length <= 8 || ind[7] == 0) return nullptr;
    return ind + 8;
}

const std::uint8_t* sms_folder_entry_get(const std::uint8_t* reply, std::uint32_t length, std::uint8_t index) {
    if (!reply || length < 4 || index >= reply[3]) return nullptr;
    const std::uint32_t at = 4 + index * SMS_FOLDER_ENTRY_SIZE;
    if (at + SMS_FOLDER_ENTRY_SIZE > length) return nullptr;
    return reply[at] == 1 ? reply + at : nullptr;
}

bool sms_reply_time_get(const std::uint8_t* reply, std::uint32_t length, time_date* out_date,
                        time_of_day* out_time) {
    time_date date{};
    time_of_day time{};
    std::uint8_t valid = 0;
    if (reply && length >= 4 && reply[2] == 1) {
        std::uint32_t pos = 4;
        for (std::uint32_t i = 0; i < reply[3] && pos + 2 <= length; ++i) {
            const std::uint8_t* sb = reply + pos;
            const std::uint8_t n = sb[1];
            if (n == 0 || pos + n > length) {
                SimTrace("*** sms codec: sub-block %#x of length %u passes the time reply of %u bytes\n", sb[0], n,
                         length);
                break;
            }
            if (sb[0] == 1 && n >= 11) {
                date = {Be16(sb + 4), sb[6], sb[7]};
                time = {sb[8], sb[9], sb[10]};
            } else if (sb[0] == 4 && n >= 3) {
                valid = sb[2];
            }
            pos += n;
        }
    }
    if (valid != 1) {
        date = {};
        time = {};
    }
    if (out_date) *out_date = date;
    if (out_time) *out_time = time;
    return date.year != 0;
}

std::uint8_t sms_reply_setting_get(const std::uint8_t* reply, std::uint32_t length) {
    if (reply && length >= 4 && reply[2] == 1) {
        std::uint32_t pos = 4;
        for (std::uint32_t i = 0; i < reply[3] && pos + 2 <= length; ++i) {
            const std::uint8_t* sb = reply + pos;
            const std::uint8_t n = sb[1];
            if (n == 0 || pos + n > length) {
                SimTrace("*** sms codec: sub-block %#x of length %u passes the reply of %u bytes\n", sb[0], n,
                         length);
                break;
            }
            if (sb[0] == 5 && n >= 8 && sb[2] == 1) return sb[7];
            pos += n;
        }
    }
    const ucs2_char* text = text_get(TEXT_ID(SMS_TEXT_REPLY_SETTING), text_current_language);
    return text && text[0] == u'h' ? 3 : 2;
}

bool sms_msg_kmf_subblock_check(const std::uint8_t* kmf_msg) {
    if (!kmf_msg) return false;
    kmf_msg_node* node = nullptr;
    bool found = false;
    if (kmf_msg_parse(kmf_msg, &node) && node) {
        const kmf_sb_node* sb = kmf_sb_find(node, kKmfCheckSubBlock, nullptr);
        found = sb && kmf_sb_bytes(sb)[4] != 6;
    }
    if (node) kmf_msg_node_free(node);
    return found;
}

// ---- Time stamps ----

void sms_timestamp_decode(const std::uint8_t* bcd, time_date* out_date, time_of_day* out_time) {
    time_date date{};
    time_of_day time{};
    if (bcd) {
        const unsigned year = BcdValue(bcd[0]);
        date.year = static_cast<std::uint16_t>(year < 91 ? 2000 + year : 1900 + year);
        date.month = static_cast<std::uint8_t>(BcdValue(bcd[1]));
        date.day = static_cast<std::uint8_t>(BcdValue(bcd[2]));
        time.hours = static_cast<std::uint8_t>(BcdValue(bcd[3]));
        time.minutes = static_cast<std::uint8_t>(BcdValue(bcd[4]));
        time.seconds = static_cast<std::uint8_t>(BcdValue(bcd[5]));
        if (date.year < 1980 || date.year > 2200 || date.month > 12 || date.day >= 32) date = {};
    }
    if (out_date) *out_date = date;
    if (out_time) *out_time = time;
}

void sms_timestamp_encode(std::uint8_t* bcd, const time_date* date, const time_of_day* time) {
    if (!bcd || !date || !time) return;
    bcd[0] = ToBcd(date->year % 100);
    bcd[1] = ToBcd(date->month);
    bcd[2] = ToBcd(date->day);
    bcd[3] = ToBcd(time->hours);
    bcd[4] = ToBcd(time->minutes);
    bcd[5] = ToBcd(time->seconds);
}

std::uint8_t* sms_timestamp_from_record(const std::uint8_t* record) {
    if (!record) return nullptr;
    auto* bcd = static_cast<std::uint8_t*>(sms_buf_alloc(SMS_TIMESTAMP_SIZE));
    if (!bcd) return nullptr;
    const time_date date{Be16(record + 2), record[4], record[5]};
    const time_of_day time{record[6], record[7], record[8]};
    sms_timestamp_encode(bcd, &date, &time);
    bcd[6] = 0;
    return bcd;
}

std::uint32_t sms_timestamp_order_key(const std::uint8_t* bcd) {
    if (!bcd || bcd[0] == 0) return 0;
    const std::uint32_t year = BcdValue(bcd[0]);
    std::uint32_t key = year <= 90 ? year + 10 : year - 90;
    key = key * 12 + BcdValue(bcd[1]);
    key = key * 31 + BcdValue(bcd[2]);
    key = key * 24 + BcdValue(bcd[3]);
    key = key * 60 + BcdValue(bcd[4]);
    key = key * 60 + BcdValue(bcd[5]);
    return key;
}

// ---- User data ----

bool sms_udh_concat_info(const std::uint8_t* udh, std::uint8_t* out_sequence, std::uint8_t* out_total,
                         std::uint16_t* out_reference) {
    const std::uint32_t size = udh ? udh[0] + 1u : 0;
    return ConcatFind(udh, size, out_sequence, out_total, out_reference) == Concat::kPart;
}

std::uint16_t sms_user_data_to_text(const std::uint8_t* ud, std::uint32_t length, std::uint8_t dcs,
                                    std::uint8_t first_octet, ucs2_char* out, std::uint16_t max) {
    if (!out) return 0;
    out[0] = 0;
    if (!ud || length < 4) return 0;
    const std::uint32_t extent = std::min<std::uint32_t>(length, ud[1]);
    if (extent < 4) return 0;
    const std::uint32_t octets = std::min<std::uint32_t>(ud[2], extent - 4);
    const std::uint8_t* data = ud + 4;
    const bool has_header = (first_octet & SMS_FO_UDHI) != 0;
    if (has_header && (octets == 0 || data[0] + 1u > octets)) {
        SimTrace("*** sms codec: user data header passes the %u octets of user data\n", octets);
        return 0;
    }
    std::uint16_t written = 0;
    if (sms_dcs_is_gsm7(dcs)) {
        std::uint32_t count = ud[3] ? ud[3] : ud[2];
        if (count > octets * 8 / 7) {
            SimTrace("*** sms codec: %u septets in %u octets cut to %u\n", count, octets, octets * 8 / 7);
            count = octets * 8 / 7;
        }
        std::uint8_t septets[256];
        gsm_unpack_7bit(septets, data, static_cast<std::uint16_t>(count));
        const std::uint32_t skip = has_header ? std::min<std::uint32_t>((data[0] * 8u + 14) / 7, count) : 0;
        ucs2_char* text = gsm7_to_ucs2(septets + skip, static_cast<std::uint16_t>(count - skip));
        if (text) {
            while (written < max && text[written]) {
                out[written] = text[written];
                ++written;
            }
            sms_buf_free(text);
        }
    } else if (sms_dcs_is_ucs2(dcs)) {
        const std::uint32_t skipped = has_header ? data[0] + 1u : 0;
        const std::uint32_t chars = std::min<std::uint32_t>(max, (octets - skipped) / 2);
        for (std::uint32_t i = 0; i < chars; ++i) out[i] = Be16(data + skipped + 2 * i);
        written = static_cast<std::uint16_t>(chars);
    }
    out[written] = 0;
    return written;
}

// ---- Originators ----

std::uint8_t sms_address_vm_indication(const std::uint8_t* field) {
    if (!field || field[0] != 4 || field[1] != SMS_TOA_ALPHANUMERIC) return 0;
    const std::uint8_t b = field[2];
    std::uint8_t vm = 0;
    if ((b & 0x0E) == 0) vm |= SMS_VM_PRESENT;
    if (b & 0x01) vm |= SMS_VM_SET;
    if (b & 0x80) vm |= SMS_VM_LINE2;
    return vm;
}

bool sms_address_is_reserved(const std::uint8_t* field) {
    if (!field || field[0] != 11 || field[1] != SMS_TOA_ALPHANUMERIC) return false;
    std::uint8_t data[SIM_SMS_RESERVED_ORIGINATOR_SIZE];
    SimSmsReservedOriginatorGet(data);
    return std::memcmp(field + 2, data, sizeof data) == 0;
}
