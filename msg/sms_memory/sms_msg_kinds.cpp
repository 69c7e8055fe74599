// The kinds of stored short messages: each concrete class wraps one message
// record and answers how it fills a message header, its display text,
// whether a newly arrived message replaces it or refers to it, and its
// message class.
#include <algorithm>
#include <cstring>
#include <string>

#include "gsm_lib.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_stored_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"
#include "text.h"
#include "ucs2.h"

namespace {

constexpr std::uint16_t kTextUnshowable = 0x0A9D;    // a received message without showable text
constexpr std::uint16_t kTextPictureNumber = 0x07C4;  // a picture message of a numbered picture
constexpr std::size_t kTextChars = SMS_HEADER_TEXT_CHARS;
constexpr std::uint32_t kDeliverFixed = 16, kOwnFixed = 8;

SmsKindMessage* Km(void* obj) { return static_cast<SmsKindMessage*>(obj); }
const std::uint8_t* Rec(void* obj) { return Km(obj)->record; }
std::uint32_t RecLen(void* obj) {
    const std::uint8_t* r = Rec(obj);
    return r ? sms_record_length(r, SMS_RECORD_PICTURE == r[0] ? 4 : 2) : 0;
}

bool PhoneStateNormal() { return sms_memory_state()->phone_state == SMS_PHONE_STATE_NORMAL; }

// A copy of `length` bytes of `record` in a new block, or null.
std::uint8_t* CopyOf(const std::uint8_t* record, std::uint32_t length) {
    auto* copy = static_cast<std::uint8_t*>(sms_buf_alloc(length));
    if (copy) std::memcpy(copy, record, length);
    return copy;
}

// ---- Header fields ----

// An address sub-block's field into a 12-byte header field: the bytes its
// field length gives, as far as the sub-block and the field hold them; the
// rest zero. A missing sub-block leaves the field zero.
void AddressInto(std::uint8_t* field, const std::uint8_t* sb) {
    std::memset(field, 0, SMS_HEADER_ADDRESS_BYTES);
    if (!sb || sb[1] < 4) return;
    const std::size_t n = std::min<std::size_t>({sb[3], sb[1] - 4u, SMS_HEADER_ADDRESS_BYTES});
    std::memcpy(field, sb + 4, n);
}

// A header of no concatenated message.
void NotConcatenated(SmsMessageHeader* h) {
    h->parts = 0;
    h->sequence = 0;
    h->reference = 0;
}

// The concatenation fields from the user-data header of the user-data
// sub-block `ud`, when `first_octet` carries the header indicator; zeros
// otherwise, and for a header that is no usable part (sequence 0 or above
// its total), which then stays a single message.
void ConcatInto(SmsMessageHeader* h, std::uint8_t first_octet, const std::uint8_t* ud) {
    NotConcatenated(h);
    if (!(first_octet & SMS_FO_UDHI) || !ud || ud[1] < 5) return;
    const std::uint32_t octets = std::min<std::uint32_t>(ud[2], ud[1] - 4u);
    const std::uint8_t* data = ud + 4;
    if (octets == 0 || data[0] + 1u > octets) {
        SMS_STORE_TRACE("*** sms store: user data header passes the %u octets of user data\n", octets);
        return;
    }
    std::uint8_t sequence = 0, total = 0;
    std::uint16_t reference = 0;
    if (sms_udh_concat_info(data, &sequence, &total, &reference)) {
        h->parts = total;
        h->sequence = sequence;
        h->reference = reference;
    }
}

void TimeStampInto(SmsMessageHeader* h, const std::uint8_t* record) {
    std::memcpy(h->time_stamp, record + 5, SMS_TPDU_TIMESTAMP_SIZE);
}

// ---- Texts ----

// A new 82-byte block with the user data's text (at most 40 characters), or
// null without user data.
ucs2_char* UserDataText(const std::uint8_t* ud, std::uint8_t dcs, std::uint8_t first_octet) {
    if (!ud) return nullptr;
    auto* text = static_cast<ucs2_char*>(sms_buf_alloc(2 * (kTextChars + 1)));
    if (!text) return nullptr;
    sms_user_data_to_text(ud, ud[1], dcs, first_octet, text, static_cast<std::uint16_t>(kTextChars));
    return text;
}

// A new block with the octets of the user data widened one per character
// (at most 40), or null without user data.
ucs2_char* OctetText(const std::uint8_t* ud) {
    if (!ud || ud[1] < 4) return nullptr;
    auto* text = static_cast<ucs2_char*>(sms_buf_alloc(2 * (kTextChars + 1)));
    if (!text) return nullptr;
    const std::size_t n = std::min<std::size_t>({ud[2], ud[1] - 4u, kTextChars});
    for (std::size_t i = 0; i < n; ++i) text[i] = ud[4 + i];
    text[n] = 0;
    return text;
}

ucs2_char* LanguageTextCopy(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
    if (!t) return nullptr;
    const std::size_t n = ucs2_strlen(t);
    auto* copy = static_cast<ucs2_char*>(sms_buf_alloc(2 * (n + 1)));
    if (copy) std::memcpy(copy, t, 2 * (n + 1));
    return copy;
}

bool ShowableCoding(std::uint8_t d) {
    return !((d & 0xE0) == 0x20 || (d & 0xEC) == 0x04 || (d & 0xEC) == 0x0C || (d & 0xC0) == 0x40 ||
             (d & 0xC0) == 0x80 || (d & 0xF4) == 0xE4 || (d & 0xE4) == 0xC4 || (d & 0xF4) == 0xF4 ||
             (d & 0xF8) == 0xF8);
}

bool EightBitCoding(std::uint8_t d) { return (d & 0xEC) == 0x04 || (d >= 0xF4 && d <= 0xF7); }

std::uint8_t MessageClassOf(std::uint8_t d) {
    for (std::uint8_t c = 0; c < 4; ++c)
        if ((d & 0xD3) == (0x10 | c) || (d & 0xFB) == (0xF0 | c)) return c;
    return SMS_MESSAGE_CLASS_NONE;
}

// Whether an embedded record of `kind` holds its fixed part.
bool EmbeddedOk(const std::uint8_t* part, std::uint8_t kind, std::uint32_t fixed) {
    return part && part[0] == kind && part[1] >= fixed;
}

// ---- Common events of the concrete kinds ----

OocWord KConstruct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* record = ooc_as<const std::uint8_t>(a2);
    const auto available = static_cast<std::uint32_t>(a3);
    Km(obj)->record = nullptr;
    if (record && sms_record_usable(record, available))
        Km(obj)->record = CopyOf(record, sms_record_length(record, available));
    return ooc_ptr(obj);
}

OocWord KFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    sms_buf_free(Km(obj)->record);
    Km(obj)->record = nullptr;
    return ooc_send_super(&TextMessage_Class.cls, obj, id, a1, a2, a3);
}

OocWord KCopyRecord(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!Rec(obj) || !a1) return 0;
    std::memcpy(ooc_as<std::uint8_t>(a1), Rec(obj), RecLen(obj));
    return RecLen(obj);
}

OocWord KFromPhoneImage(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* record = ooc_as<const std::uint8_t>(a1);
    const auto available = static_cast<std::uint32_t>(a2);
    if (!record || record == Rec(obj) || !sms_record_usable(record, available)) return 0;
    std::uint8_t* copy = CopyOf(record, sms_record_length(record, available));
    if (!copy) return 0;
    sms_buf_free(Km(obj)->record);
    Km(obj)->record = copy;
    return 0;
}

OocWord KGetSize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return RecLen(obj); }

OocWord KToSimImage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (Rec(obj) && a1) sms_tpdu_from_subblock(ooc_as<SmsTpduRecord>(a1), Rec(obj), RecLen(obj));
    return 0;
}

OocWord KFromSimImage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t* record = a1 ? sms_tpdu_to_subblock(ooc_as<const SmsTpduRecord>(a1)) : nullptr;
    if (!record) return 0;
    sms_buf_free(Km(obj)->record);
    Km(obj)->record = record;
    return 0;
}

OocWord KAbstractCopy(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The TextMessage part of a header (type and display text, the display text
// asked of the object itself), before the kind's own fields.
void BaseFill(void* obj, OocWord header) {
    ooc_method_find(&TextMessage_Class.cls, TM_FILL_HEADER)(obj, TM_FILL_HEADER, header, 0, 0);
}

// The reference, protocol identifier and both addresses of a header.
void Fields(SmsMessageHeader* h, std::uint8_t mr, std::uint8_t pid, const std::uint8_t* centre,
            const std::uint8_t* party) {
    h->mr = mr;
    h->pid = pid;
    AddressInto(h->centre, centre);
    AddressInto(h->party, party);
}

// ---- DeliveryMessage ----

OocWord DeliverFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    const std::uint8_t* r = Rec(obj);
    if (!r) return 0;
    const std::uint32_t n = RecLen(obj);
    Fields(h, 0, r[3], sms_sb_deliver_sc_address(r, n), sms_sb_deliver_originator(r, n));
    TimeStampInto(h, r);
    ConcatInto(h, r[2], sms_sb_deliver_user_data(r, n));
    return 0;
}

ucs2_char* DeliverText(const std::uint8_t* r, std::uint32_t n) {
    const std::uint8_t dcs = r[4];
    if (!ShowableCoding(dcs)) return PhoneStateNormal() ? LanguageTextCopy(kTextUnshowable) : nullptr;
    return UserDataText(sms_sb_deliver_user_data(r, n), dcs, r[2]);
}

OocWord DeliverGetText(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Rec(obj) ? ooc_ptr(DeliverText(Rec(obj), RecLen(obj))) : 0;
}

// Whether a field of `count` bytes at `field` equals the payload of the
// address sub-block `sb`.
bool AddressEquals(const std::uint8_t* field, std::size_t count, const std::uint8_t* sb) {
    if (!sb || sb[1] < 4 || count > SMS_HEADER_ADDRESS_BYTES) return false;
    const std::size_t payload = std::min<std::size_t>(sb[3], sb[1] - 4u);
    return count <= payload && std::memcmp(field, sb + 4, count) == 0;
}

OocWord DeliverMatchesRecord(const std::uint8_t* r, std::uint32_t n, const SmsMessageHeader* h) {
    const std::uint8_t pid = r[3];
    if (!((pid >= 0x40 && pid <= 0x47) || pid == 0x5F)) return 0;
    if (!h) return 1;
    if (h->pid != pid) return 0;
    if (!AddressEquals(h->centre, h->centre[0] + 1u, sms_sb_deliver_sc_address(r, n))) return 0;
    return AddressEquals(h->party, (h->party[0] + 1u) / 2 + 2, sms_sb_deliver_originator(r, n)) ? 1 : 0;
}

OocWord DeliverMatches(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Rec(obj) ? DeliverMatchesRecord(Rec(obj), RecLen(obj), ooc_as<const SmsMessageHeader>(a1)) : 0;
}

OocWord DeliverGetClass(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Rec(obj) ? MessageClassOf(Rec(obj)[4]) : SMS_MESSAGE_CLASS_NONE;
}

OocWord DeliverHint(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return DeliverGetClass(obj, 0, 0, 0, 0) == 2 ? 1 : 0;
}

// ---- StatusReportMessage ----

OocWord ReportFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    const std::uint8_t* r = Rec(obj);
    if (!r) return 0;
    const std::uint32_t n = RecLen(obj);
    Fields(h, r[3], 0, sms_sb_report_sc_address(r, n), sms_sb_report_recipient(r, n));
    TimeStampInto(h, r);
    NotConcatenated(h);
    return 0;
}

// The digits of a number in digit-count form (12 bytes at most), without a
// leading '+', and of them the last six (the whole number when shorter).
std::string LastDigits(const std::uint8_t* field) {
    char text[22] = {};
    gsm_bcd_digits_to_ascii(text, field);
    std::string digits = text[0] == '+' ? text + 1 : text;
    return digits.size() > 6 ? digits.substr(digits.size() - 6) : digits;
}

OocWord ReportMatches(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* h = ooc_as<const SmsMessageHeader>(a1);
    if (!h) return 1;
    const std::uint8_t* r = Rec(obj);
    if (!r || h->mr != r[3]) return 0;
    std::uint8_t recipient[SMS_HEADER_ADDRESS_BYTES];
    AddressInto(recipient, sms_sb_report_recipient(r, RecLen(obj)));
    return LastDigits(recipient) == LastDigits(h->party) ? 1 : 0;
}

// ---- SubmitMessage, CommandMessage, MoUndefinedMessage ----

OocWord SubmitFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    const std::uint8_t* r = Rec(obj);
    if (!r) return 0;
    const std::uint32_t n = RecLen(obj);
    Fields(h, r[3], r[4], sms_sb_submit_sc_address(r, n), sms_sb_submit_destination(r, n));
    std::memset(h->time_stamp, 0, sizeof h->time_stamp);
    const std::uint8_t* ts = sms_sb_submit_timestamp(r, n);
    if (ts && ts[1] >= SMS_SB_TIMESTAMP_RECORD_SIZE) {
        if (std::uint8_t* bcd = sms_timestamp_from_record(ts)) {
            std::memcpy(h->time_stamp, bcd, SMS_TPDU_TIMESTAMP_SIZE);
            sms_buf_free(bcd);
        }
    }
    ConcatInto(h, r[2], sms_sb_submit_user_data(r, n));
    return 0;
}

OocWord SubmitGetText(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint8_t* r = Rec(obj);
    return r ? ooc_ptr(UserDataText(sms_sb_submit_user_data(r, RecLen(obj)), r[5], r[2])) : 0;
}

OocWord CommandFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    const std::uint8_t* r = Rec(obj);
    if (!r) return 0;
    const std::uint32_t n = RecLen(obj);
    Fields(h, r[3], r[4], sms_sb_command_sc_address(r, n), sms_sb_command_destination(r, n));
    std::memset(h->time_stamp, 0, sizeof h->time_stamp);
    NotConcatenated(h);
    return 0;
}

OocWord MoUndefinedFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    const std::uint8_t* r = Rec(obj);
    h->mr = r ? r[3] : 0;
    h->pid = 0;
    h->party[0] = 0;
    h->time_stamp[0] = 0;
    NotConcatenated(h);
    return 0;
}

OocWord SetReference(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (Km(obj)->record) Km(obj)->record[3] = static_cast<std::uint8_t>(a1);
    return 0;
}
OocWord GetReference(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Rec(obj) ? Rec(obj)[3] : 0; }

// ---- MtUndefinedMessage ----

OocWord MtUndefinedFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    h->mr = 0;
    h->pid = 0;
    h->party[0] = 0;
    h->time_stamp[0] = 0;
    NotConcatenated(h);
    return 0;
}

// ---- GMSMessage ----

std::uint32_t WrapperLen(void* obj) { return RecLen(obj); }

// The embedded delivered record (part 0) when it holds its fixed part.
const std::uint8_t* PictureDeliver(void* obj) {
    const std::uint8_t* p = Rec(obj) ? sms_sb_find_in_wrapper(Rec(obj), WrapperLen(obj), SMS_TPDU_DELIVER) : nullptr;
    return EmbeddedOk(p, SMS_TPDU_DELIVER, kDeliverFixed) ? p : nullptr;
}
// The embedded submitted record (part 2) when it holds its fixed part.
const std::uint8_t* PictureSubmit(void* obj) {
    const std::uint8_t* p = Rec(obj) ? sms_sb_find_in_wrapper(Rec(obj), WrapperLen(obj), SMS_TPDU_SUBMIT) : nullptr;
    return EmbeddedOk(p, SMS_TPDU_SUBMIT, kOwnFixed) ? p : nullptr;
}

OocWord PictureFill(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* h = ooc_as<SmsMessageHeader>(a1);
    BaseFill(obj, a1);
    NotConcatenated(h);
    if (const std::uint8_t* p = PictureDeliver(obj)) {
        Fields(h, 0, p[3], sms_sb_deliver_sc_address(p, p[1]), sms_sb_deliver_originator(p, p[1]));
        TimeStampInto(h, p);
    } else if (const std::uint8_t* s = PictureSubmit(obj)) {
        Fields(h, s[3], s[4], sms_sb_submit_sc_address(s, s[1]), sms_sb_submit_destination(s, s[1]));
        std::memset(h->time_stamp, 0, sizeof h->time_stamp);
    } else {
        h->mr = 0;
    }
    return 0;
}

OocWord PictureGetText(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint8_t* ud = nullptr;
    std::uint8_t dcs = 0, first_octet = 0;
    if (const std::uint8_t* p = PictureDeliver(obj)) {
        ud = sms_sb_deliver_user_data(p, p[1]);
        dcs = p[4];
        first_octet = p[2];
    } else if (const std::uint8_t* s = PictureSubmit(obj)) {
        ud = sms_sb_submit_user_data(s, s[1]);
        dcs = s[5];
        first_octet = s[2];
    }
    if (!ud) return 0;
    return ooc_ptr(EightBitCoding(dcs) ? OctetText(ud) : UserDataText(ud, dcs, first_octet));
}

OocWord PictureDisplayText(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const std::uint8_t* pic = Rec(obj) ? sms_sb_find_in_wrapper(Rec(obj), WrapperLen(obj), SMS_SB_PICTURE) : nullptr;
    auto* out = ooc_as<ucs2_char>(a1);
    const auto n = static_cast<std::size_t>(a2);
    const bool numbered = pic && (pic[2] << 8 | pic[3]) >= 6 && pic[4] == 2 && pic[5] != 0;
    if (numbered && out && n > 0 && PhoneStateNormal()) {
        const ucs2_char* t = text_format(TEXT_ID(kTextPictureNumber), pic[5]);
        std::size_t i = 0;
        for (; t && i + 1 < n && t[i]; ++i) out[i] = t[i];
        out[i] = 0;
        return SMS_HEADER_TEXT_NAME;
    }
    return ooc_send_super(&GMSMessage_Class.cls, obj, id, a1, a2, a3);
}

OocWord PictureMatches(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const std::uint8_t* p = PictureDeliver(obj);
    if (!p) return 0;
    void* d = ooc_new(&DeliveryMessage_Class.cls, nullptr, ooc_ptr(p), p[1]);
    if (!d) return 0;
    const OocWord answer = ooc_send1(d, TM_MATCHES, a1);
    ooc_send0(d, OOC_DELETE);
    return answer;
}

OocWord PictureHint(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 2; }
OocWord MtHint(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

#define R740_KIND_COMMON                                                                                 \
    {OOC_CONSTRUCT, KConstruct}, {OOC_FINALIZE, KFinalize}, {TM_TO_PHONE_IMAGE, KCopyRecord},            \
        {TM_COPY_RECORD, KCopyRecord}, {TM_FROM_PHONE_IMAGE, KFromPhoneImage}, {TM_GET_SIZE, KGetSize}
#define R740_KIND_SIM {TM_TO_SIM_IMAGE, KToSimImage}, {TM_FROM_SIM_IMAGE, KFromSimImage}

const OocEvent kMoEvents[] = {{TM_COPY_RECORD, KAbstractCopy}, {0, nullptr}};
const OocEvent kMtEvents[] = {{TM_COPY_RECORD, KAbstractCopy}, {TM_STORAGE_HINT, MtHint}, {0, nullptr}};
const OocEvent kSubmitEvents[] = {R740_KIND_COMMON,
                                  R740_KIND_SIM,
                                  {TM_FILL_HEADER, SubmitFill},
                                  {TM_GET_TEXT, SubmitGetText},
                                  {TM_SET_REFERENCE, SetReference},
                                  {TM_GET_REFERENCE, GetReference},
                                  {0, nullptr}};
const OocEvent kCommandEvents[] = {R740_KIND_COMMON,
                                   R740_KIND_SIM,
                                   {TM_FILL_HEADER, CommandFill},
                                   {TM_SET_REFERENCE, SetReference},
                                   {TM_GET_REFERENCE, GetReference},
                                   {0, nullptr}};
const OocEvent kMoUndefinedEvents[] = {R740_KIND_COMMON,
                                       R740_KIND_SIM,
                                       {TM_FILL_HEADER, MoUndefinedFill},
                                       {TM_SET_REFERENCE, SetReference},
                                       {TM_GET_REFERENCE, GetReference},
                                       {0, nullptr}};
const OocEvent kDeliveryEvents[] = {R740_KIND_COMMON,
                                    R740_KIND_SIM,
                                    {TM_FILL_HEADER, DeliverFill},
                                    {TM_GET_TEXT, DeliverGetText},
                                    {TM_MATCHES, DeliverMatches},
                                    {TM_GET_CLASS, DeliverGetClass},
                                    {TM_STORAGE_HINT, DeliverHint},
                                    {0, nullptr}};
const OocEvent kReportEvents[] = {R740_KIND_COMMON, R740_KIND_SIM, {TM_FILL_HEADER, ReportFill},
                                  {TM_MATCHES, ReportMatches}, {0, nullptr}};
const OocEvent kPictureEvents[] = {R740_KIND_COMMON,
                                   {TM_FILL_HEADER, PictureFill},
                                   {TM_GET_TEXT, PictureGetText},
                                   {TM_GET_DISPLAY_TEXT, PictureDisplayText},
                                   {TM_MATCHES, PictureMatches},
                                   {TM_STORAGE_HINT, PictureHint},
                                   {0, nullptr}};
const OocEvent kMtUndefinedEvents[] = {R740_KIND_COMMON, R740_KIND_SIM, {TM_FILL_HEADER, MtUndefinedFill},
                                       {0, nullptr}};

}  // namespace

#define R740_KIND_CLASS(name, super, events, type, kind)                                                      \
    const SmsMessageClass name##_Class = {                                                                    \
        {&name##_Class.cls, &super##_Class.cls, events, sizeof(events) / sizeof(OocEvent) - 1,                 \
         sizeof(SmsKindMessage), #name},                                                                      \
        type, kind}

R740_KIND_CLASS(MoMessage, TextMessage, kMoEvents, 5, 5);
R740_KIND_CLASS(MtMessage, TextMessage, kMtEvents, 101, 101);
R740_KIND_CLASS(SubmitMessage, MoMessage, kSubmitEvents, 2, 2);
R740_KIND_CLASS(CommandMessage, MoMessage, kCommandEvents, 3, 3);
R740_KIND_CLASS(MoUndefinedMessage, MoMessage, kMoUndefinedEvents, 5, 5);
R740_KIND_CLASS(DeliveryMessage, MtMessage, kDeliveryEvents, 0, 0);
R740_KIND_CLASS(StatusReportMessage, MtMessage, kReportEvents, 1, 1);
R740_KIND_CLASS(GMSMessage, MtMessage, kPictureEvents, 0x80, SMS_RECORD_PICTURE);
R740_KIND_CLASS(MtUndefinedMessage, MtMessage, kMtUndefinedEvents, 4, 4);
