// The sending side of the SMS server: a client's send request (0x02) becomes
// one or more SMS-SUBMIT (or SMS-COMMAND) TPDUs handed to SMS_TASK as submit
// primitives, after the SIM card's checks, with a message reference kept in
// the SIM card's SMS status, the choice of the circuit or the packet bearer,
// long messages split into concatenated parts, one resend over the circuit
// bearer after a packet failure and a stored placeholder for a requested
// status report. Also the split request (0x20), which returns the parts,
// and the relay of packet data between SMS_TASK and the packet data service.
//
// Every sub-block of a request is read within the request and within its
// parent; a request whose sub-block cannot be turned into a TPDU is answered
// with server cause 2 before anything is sent.
#include "sms_srv_internal.h"

#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "gsm_lib.h"
#include "os_mem.h"
#include "sms_sim.h"

namespace {

// SIM server messages of the procedure.
constexpr std::uint8_t kSimServiceTableResp = 0x14, kSimServiceTableSub = 0x11;
constexpr std::uint8_t kSimMoControlReq = 0x68, kSimMoControlResp = 0x69, kSimMoControlSub = 0xFA;
constexpr std::uint8_t kSimStatusResp = 0xBD, kSimStatusReadSub = 0x54, kSimStatusWriteSub = 0x55;
// The SIM server's answers to the MO short message control (number) check:
// some numbers passed (they are listed), none passed, the check is off, the
// card's state is not known.
constexpr std::uint8_t kMoPassed = 0x59, kMoNonePassed = 0x58, kMoNotKnown = 0x24;
// Within a request object these 8 bytes are the id and the length (16 bits each), the check mark,
// the character count and two zero bytes, with the text after them. The verdict uses the same
// number for another purpose: the place of the first object in the SIM server's reply.
constexpr std::size_t kMoObjectHead = 8;

// The SMS memory server's write reply.
constexpr std::uint8_t kMemoryWriteResp = 0x01;

// Packet data service messages and the primitives they turn into.
constexpr std::uint8_t kPacketData = 0x1B, kPacketDetach = 0x1C, kPacketDataIn = 0x1D, kPacketAttach = 0x1E;
constexpr std::uint16_t kPrimPacketData = 0xC93, kPrimAttach = 0xC94, kPrimDetach = 0xC95, kPrimPacketIn = 0xC85;
constexpr std::uint16_t kPrimTimer = 0xC8A;

// First-octet bits.
constexpr std::uint8_t kTpVpf = 0x18, kTpSrr = 0x20, kTpUdhi = 0x40, kTpRd = 0x04;

constexpr std::size_t kRequestHead = sizeof(SmsSendReq);  // the sub-block from byte 8
// The length of a built TPDU stands in one octet in front of it, so 255 is the most it can say. A
// buffer for a TPDU therefore takes kTpduMax + 1 bytes.
constexpr std::size_t kTpduMax = 255;

// 0xC85 from SMS_TASK: the packet data block (16-bit length, the data).
struct PacketDataPrim {
    SmsLlHeader head;
    std::uint8_t* data;
};

void Trace(const char* what) { SimTraceWriteFolded("SMS server sending", what); }

// ---- Sub-blocks of a request ----

struct Sub {
    // Points into the request itself and owns nothing, so it must not be used once the request is
    // freed. Null means that the sub-block is absent.
    const std::uint8_t* p = nullptr;
    std::size_t n = 0;  // its length, within its parent
};

// The nested sub-blocks of one sub-block, read within it.
struct Nested {
    std::size_t count = 0;
    Sub at[SMS_SRV_PARTS_MAX];
};

// The sub-block at `p` with `room` bytes left in its parent: its length when
// it fits, else 0.
std::size_t SubLength(const std::uint8_t* p, std::size_t room) {
    // A sub-block needs at least two bytes for its id and its length. With less room the answer is
    // 0, which the callers take as a sub-block that does not fit.
    if (room < 2) return 0;
    return sms_sb_length(p, room);
}

// The fixed part of the sub-blocks a send request holds, and where they
// count their nested ones.
bool FixedPart(std::uint8_t id, std::size_t* fixed, std::size_t* count_at) {
    // The long submit has its own layout because its length takes 16 bits: its first octet, TP-PID
    // and TP-DCS stand at 4, 6 and 7, where the plain submit has them at 2, 4 and 5. An id outside
    // this list has no nested sub-blocks the server can read, and false makes the whole request
    // unusable.
    switch (id) {
        case SMS_SB_SUBMIT:
        case SMS_SB_COMMAND:
        case SMS_SB_PREPARED_SUBMIT:
            *fixed = 8, *count_at = 7;
            return true;
        case SMS_SB_LONG_SUBMIT:
            *fixed = sizeof(SmsSbLongSubmit), *count_at = offsetof(SmsSbLongSubmit, nested);
            return true;
        default:
            return false;
    }
}

// Reads the nested sub-blocks of `sb`; false when one does not fit in it.
bool NestedRead(const Sub& sb, Nested* out) {
    out->count = 0;
    std::size_t fixed = 0, count_at = 0;
    // `sb.p` must not be null here. The size is compared with the fixed part before the count byte
    // is read, since that byte lies inside the fixed part.
    if (!FixedPart(sb.p[0], &fixed, &count_at) || sb.n < fixed) return false;
    const std::uint8_t declared = sb.p[count_at];
    std::size_t at = fixed;
    // The sub-blocks lie end to end after the fixed part. With a fixed part of 8 and two nested
    // ones of 4 and 8 bytes, they are read at 8 and 12 and the walk ends at 20. A declared count
    // that runs past the parent refuses the whole sub-block instead of giving the entries read so
    // far.
    for (unsigned i = 0; i < declared; ++i) {
        const std::size_t len = SubLength(sb.p + at, sb.n - at);
        if (len == 0) return false;
        out->at[out->count++] = {sb.p + at, len};
        at += len;
    }
    return true;
}

// The top sub-block of a send or split request of `n` bytes at `offset`.
Sub TopSub(const std::uint8_t* request, std::size_t n, std::size_t offset) {
    // The size is tested first because `n - offset` is unsigned and would wrap to a huge room for
    // a request shorter than its head. A null request, such as a send without a payload, also ends
    // here as an empty Sub.
    if (!request || n < offset + 2) return {};
    const std::size_t len = SubLength(request + offset, n - offset);
    return len ? Sub{request + offset, len} : Sub{};
}

// An address sub-block 0x82 whose bytes lie within it.
bool AddressUsable(const Sub& s) {
    // Takes an absent sub-block too, hence the null test, which the checks for user data, validity
    // and long data leave to their callers. Byte 3 counts the address bytes; it must stay within
    // the maximum as well as the sub-block, because the placeholder report copies that many bytes
    // into an array sized by the maximum.
    return s.p && s.p[0] == SMS_SB_ADDRESS && s.n >= SMS_SB_ADDRESS_FIXED && s.p[3] <= SMS_SB_ADDRESS_MAX &&
           SMS_SB_ADDRESS_FIXED + s.p[3] <= s.n;
}

// A user data sub-block 0x80 whose octets lie within it.
bool UserDataUsable(const Sub& s) {
    return s.p[0] == SMS_SB_USER_DATA && s.n >= SMS_SB_USER_DATA_FIXED && SMS_SB_USER_DATA_FIXED + s.p[2] <= s.n;
}

bool ValidityUsable(const Sub& s) {
    return s.p[0] == SMS_SB_VALIDITY && s.n >= SMS_SB_VALIDITY_FIXED && s.p[2] <= SMS_SB_VALIDITY_MAX &&
           SMS_SB_VALIDITY_FIXED + s.p[2] <= s.n;
}

// A long user data sub-block 0x12 whose octet count lies within it.
bool LongDataUsable(const Sub& s) {
    // The octet count at byte 4 is 16 bits wide, big-endian, and is compared with the sub-block's
    // length as already limited to its parent. The septet count at byte 6 is not looked at here;
    // sms_srv_long_part_count checks it for the 7-bit alphabet.
    return s.p[0] == SMS_SB_LONG_USER_DATA && s.n >= sizeof(SmsSbLongUserData) &&
           sizeof(SmsSbLongUserData) + sms_be16(s.p + 4) <= s.n;
}

// What a request's sub-block holds: the addresses, the validity period and
// the data (0x80 or 0x12).
struct Parts {
    // The result of one reading of a request. Its pointers lead into the request, so a Parts lives
    // no longer than the request does, and it is read again in each step that needs it instead of
    // being kept in the context.
    std::uint8_t kind = 0;
    Sub top, destination, centre, validity, data;
};

// Reads the request's sub-block; false when it is not one the server sends
// or a nested sub-block does not fit.
bool PartsRead(const std::uint8_t* request, std::size_t n, Parts* out) {
    *out = {};
    out->top = TopSub(request, n, kRequestHead);
    if (!out->top.p) return false;
    out->kind = out->top.p[0];
    // Being static, the array takes no room on the task's stack. The entries wanted are copied
    // into `out` by value, so the next reading may overwrite the array without harming an earlier
    // result.
    static Nested nested;  // the server takes one input at a time, in its task
    if (!NestedRead(out->top, &nested)) return false;
    std::size_t rest = 0;
    // The addresses are known by their position, not by their id. A prepared submit carries its
    // destination inside the TPDU bytes, so its first sub-block is already the service centre; the
    // other kinds have the destination first and the centre second.
    if (out->kind == SMS_SB_PREPARED_SUBMIT) {
        if (nested.count >= 1) out->centre = nested.at[0];
        rest = 1;
    } else {
        if (nested.count >= 1) out->destination = nested.at[0];
        if (nested.count >= 2) out->centre = nested.at[1];
        rest = 2;
    }
    // After the addresses the order is free and the id decides. The first validity period and the
    // first data sub-block count, while later ones and unknown ids are passed over. A missing
    // piece still gives true with a null pointer, and PartsUsable decides whether the kind can do
    // without it.
    for (std::size_t i = rest; i < nested.count; ++i) {
        const Sub& s = nested.at[i];
        if (s.p[0] == SMS_SB_VALIDITY && !out->validity.p) {
            out->validity = s;
        } else if ((s.p[0] == SMS_SB_USER_DATA || s.p[0] == SMS_SB_LONG_USER_DATA) && !out->data.p) {
            out->data = s;
        }
    }
    return true;
}

// The data bytes of a 0x80 or a 0x12 (false when they do not lie within it).
bool DataBytes(const Sub& s, const std::uint8_t** bytes, std::size_t* count) {
    // Absent data is valid and empty, not a failure: a command without data then gets a data
    // length of 0.
    if (!s.p) {
        *bytes = nullptr, *count = 0;
        return true;
    }
    if (s.p[0] == SMS_SB_USER_DATA) {
        if (!UserDataUsable(s)) return false;
        *bytes = s.p + SMS_SB_USER_DATA_FIXED, *count = s.p[2];
        return true;
    }
    if (!LongDataUsable(s)) return false;
    *bytes = s.p + sizeof(SmsSbLongUserData), *count = sms_be16(s.p + 4);
    return true;
}

// TP-UDL of a copied 0x80: its octets for an octet coding, else the septets
// they hold; its own count when that is one less than the septets reckoned.
std::uint8_t UserDataLength(const std::uint8_t* ud, std::uint8_t dcs) {
    const std::size_t octets = ud[2];
    // Octets are turned into septets rounding down, which can find one too many: 7 septets fill 49
    // bits, so 7 octets, and 7 * 8 / 7 gives 8. When the sub-block's own count at byte 3 is 7,
    // exactly one less, that count is taken. For 140 octets with a count of 160 the result is 160
    // either way. More than 255 is cut to what one octet can hold.
    const std::size_t reckoned = sms_srv_dcs_octets(dcs) ? octets : octets * 8 / 7;
    if (reckoned != octets && reckoned == ud[3] + 1u) return ud[3];
    return static_cast<std::uint8_t>(std::min<std::size_t>(reckoned, 255));
}

// A TPDU written into out[1..], out[0] its length.
struct TpduWriter {
    // Writes one field after another and remembers an overflow in `over` instead of reporting it
    // at each call. The builder can thus write all fields in a row and ask once, through Done,
    // whether the result may be used. `out` needs kTpduMax + 1 bytes.
    std::uint8_t* out;
    std::size_t at = 1;
    bool over = false;
    void Byte(std::uint8_t b) {
        if (at > kTpduMax) {
            over = true;
            return;
        }
        out[at++] = b;
    }
    void Bytes(const std::uint8_t* p, std::size_t n) {
        // `at` may reach 256, one past the last byte of the buffer. From 250, six more bytes still
        // fit and leave `at` at 256; the next Byte call then sets `over`.
        if (at + n > kTpduMax + 1) {
            over = true;
            return;
        }
        // Empty data may come with a null pointer, which memcpy must not be given even for a
        // length of 0.
        if (n) std::memcpy(out + at, p, n);
        at += n;
    }
    bool Done() {
        if (over) return false;
        out[0] = static_cast<std::uint8_t>(at - 1);
        return true;
    }
};

// Copies the address as it stands in the sub-block, with its own count and type octets in front.
// The sub-block must have passed AddressUsable, as nothing is checked here.
void AddressBytes(TpduWriter& w, const Sub& address) { w.Bytes(address.p + SMS_SB_ADDRESS_FIXED, address.p[3]); }

// The first octet decides: with both validity format bits clear, TP-VP has no place in the TPDU,
// and a validity sub-block in the request is left out.
void ValidityBytes(TpduWriter& w, std::uint8_t first_octet, const Sub& validity) {
    if ((first_octet & kTpVpf) && validity.p) w.Bytes(validity.p + SMS_SB_VALIDITY_FIXED, validity.p[2]);
}

// TP-UDL is a field that must be present, so a message without user data still gets a length octet
// of 0. Otherwise the length comes from UserDataLength and may count septets, while the bytes
// copied are always the octets counted at byte 2.
void UserData(TpduWriter& w, const std::uint8_t* ud, std::uint8_t dcs) {
    if (!ud) {
        w.Byte(0);
        return;
    }
    w.Byte(UserDataLength(ud, dcs));
    w.Bytes(ud + SMS_SB_USER_DATA_FIXED, ud[2]);
}

// The gate before a TPDU is built: the builder copies addresses, validity and user data without
// checking them again. Validity and data may be absent, except that a long submit must have its
// 0x12; the service centre is needed by every kind and the destination by all but the prepared
// submit.
bool PartsUsable(const Parts& p) {
    if (p.kind != SMS_SB_PREPARED_SUBMIT && !AddressUsable(p.destination)) return false;
    if (!AddressUsable(p.centre)) return false;
    if (p.validity.p && !ValidityUsable(p.validity)) return false;
    if (p.data.p) {
        const std::uint8_t* bytes = nullptr;
        std::size_t count = 0;
        if (!DataBytes(p.data, &bytes, &count)) return false;
        // A submit's user data is a 0x80; a long submit's a 0x12.
        if (p.kind == SMS_SB_SUBMIT && p.data.p[0] != SMS_SB_USER_DATA) return false;
    }
    if (p.kind == SMS_SB_LONG_SUBMIT && (!p.data.p || p.data.p[0] != SMS_SB_LONG_USER_DATA)) return false;
    return true;
}

// ---- Numbers of the MO short message control ----

constexpr char kDialDigits[] = "0123456789*#abc";

// The digits of semi-octets (low nibble first) as UCS-2 characters, at
// most `digits` of them, '+' first for an international number.
std::size_t DialText(std::uint8_t ton, const std::uint8_t* semi, std::size_t octets, std::size_t digits,
                     std::uint16_t* text) {
    std::size_t k = 0;
    // The '+' is not one of the `digits`, so the text can be one character longer than the digit
    // count. The callers' arrays have two spare places beyond two digits an octet.
    if (gsm_ton_is_international(ton)) text[k++] = '+';
    for (std::size_t i = 0; i < octets && i * 2 < digits; ++i) {
        // The low nibble comes first: 0x21 0xF3 with 3 digits and an international type gives
        // "+123". A nibble of 0xF is the filler of an odd number and ends the text, which also
        // keeps the index within the 15 characters of kDialDigits.
        for (int half = 0; half < 2 && i * 2 + half < digits; ++half) {
            const std::uint8_t d = half ? semi[i] >> 4 : semi[i] & 0xF;
            if (d == 0xF) return k;
            text[k++] = static_cast<std::uint8_t>(kDialDigits[d]);
        }
    }
    return k;
}

// A TP address (digit count, TON/NPI, semi-octets) of `n` bytes as text.
std::size_t PartyText(const std::uint8_t* a, std::size_t n, std::uint16_t* text) {
    // The first octet counts digits, not bytes. It may claim more digits than the bytes hold, so
    // DialText is given both limits and stops at the nearer one.
    if (n < 2) return 0;
    return DialText(a[1], a + 2, n - 2, a[0], text);
}

// A service-centre address (octet count, TON/NPI, semi-octets) as text.
std::size_t CentreText(const std::uint8_t* a, std::size_t n, std::uint16_t* text) {
    if (n < 2 || a[0] < 1) return 0;
    // Here the first octet counts bytes and includes the type octet: a value of 7 means 6 octets
    // of digits, at most 12. The test for at least 1 above keeps the subtraction from going below
    // zero. The digit count is not known exactly, so an odd number ends at its filler nibble.
    const std::size_t octets = std::min<std::size_t>(a[0] - 1u, n - 2);
    return DialText(a[1], a + 2, octets, 2 * octets, text);
}

std::size_t ObjectWrite(std::uint8_t* at, std::uint16_t id, const std::uint16_t* text, std::size_t k) {
    // The length is padded and is also the step to the next object. The request builder reckons
    // its message size with the same expression, so the two must change together or the objects
    // would pass the end of the message.
    const std::size_t length = sms_sb_padded(kMoObjectHead + 2 * k);
    std::memset(at, 0, length);
    sms_be16_put(at, id);
    sms_be16_put(at + 2, static_cast<std::uint16_t>(length));
    at[4] = 1;  // not checked yet
    at[5] = static_cast<std::uint8_t>(k);
    for (std::size_t i = 0; i < k; ++i) sms_be16_put(at + kMoObjectHead + 2 * i, text[i]);
    return length;
}

// ---- Blocks ----

std::uint8_t* BlockCopy(const std::uint8_t* bytes, std::size_t n) {
    // An empty copy still asks for a block of one byte, so that a null result is left to mean that
    // there was no memory.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (b && n) std::memcpy(b, bytes, n);
    return b;
}

// The bytes of a network block that may be read: at most `declared`, never
// past the block.
std::size_t BlockBytes(const void* block, std::size_t declared) {
    if (!block) return 0;
    // A pointer and a length from a primitive are not taken at their word: the block's own size is
    // the upper limit. The callers also use this as a size test, since a result equal to sizeof a
    // struct shows that the block is large enough to be read as one.
    return std::min<std::size_t>(declared, os_block_requested_size(block));
}

// ---- The send result ----

// The submit report sub-block 0x07 of a SUBMIT-REPORT `r` of `n` bytes:
// its first octet, the time stamp at `scts_at` (zeros when null), TP-FCS;
// with `pi_at` (the TP-PI's place, or n for none) the 0x09 and, when fields
// follow the time stamp, the 0x0A with TP-PID, TP-DCS and a 0x80 holding
// the user data. Returns the bytes written into `out` (room for 255).
std::size_t SubmitReportWrite(const std::uint8_t* r, std::size_t n, std::size_t scts_at, std::uint8_t fcs,
                              std::size_t pi_at, std::uint8_t* out, std::size_t room) {
    std::size_t at = sizeof(SmsSbSubmitReport);
    std::memset(out, 0, at);
    out[0] = SMS_SB_SUBMIT_REPORT;
    out[2] = r[0];
    // The time stamp takes 7 bytes. A caller without one passes `n` as its place, which fails this
    // test and leaves the zeros written above. The first octet is read without a test, so `n` must
    // be at least 1.
    if (scts_at + 7 <= n) std::memcpy(out + 3, r + scts_at, 7);
    out[10] = fcs;
    std::uint8_t nested = 0;
    if (pi_at < n) {
        const std::uint8_t pi = r[pi_at];
        out[at] = SMS_SB_PARAM_INDICATOR;
        out[at + 1] = 4;
        out[at + 2] = 1;
        out[at + 3] = pi;
        at += 4;
        ++nested;
        std::size_t f = scts_at + 7;
        // The low three bits of TP-PI name TP-PID, TP-DCS and the user data, in that order after
        // the time stamp. When none is named, or the report ends with the time stamp, the coding
        // sub-block is left out altogether.
        if (n > f && (pi & 0x07)) {
            std::uint8_t* coding = out + at;
            std::memset(coding, 0, sizeof(SmsSbCoding));
            coding[0] = SMS_SB_CODING;
            // `f` moves on for a field that is present and stays for one that is not, so each
            // field is found right after the last one there. A field that is named but lies past
            // the end reads as 0.
            coding[2] = (pi & 0x01) && f < n ? r[f++] : 0;
            coding[3] = (pi & 0x02) && f < n ? r[f++] : 0;
            std::size_t coding_length = sizeof(SmsSbCoding);
            if ((pi & 0x04) && f < n) {
                const std::uint8_t udl = r[f++];
                // TP-UDL counts septets unless the coding is one of octets, so it is rounded up to
                // bytes: 10 septets are 70 bits, and (70 + 7) / 8 gives 9 octets.
                const std::size_t octets = sms_srv_dcs_octets(coding[3]) ? udl : (udl * 7u + 7u) / 8u;
                const std::size_t ud_length = sms_sb_padded(SMS_SB_USER_DATA_FIXED + octets);
                // Two limits hold here: the octets must lie within the report, and the padded
                // sub-block must fit the room left. Failing either leaves out the user data alone;
                // the coding sub-block with TP-PID and TP-DCS is still sent.
                if (f + octets <= n && at + coding_length + ud_length <= room) {
                    std::uint8_t* ud = coding + coding_length;
                    std::memset(ud, 0, ud_length);
                    ud[0] = SMS_SB_USER_DATA;
                    ud[1] = static_cast<std::uint8_t>(ud_length);
                    ud[2] = static_cast<std::uint8_t>(octets);
                    ud[3] = udl;
                    std::memcpy(ud + SMS_SB_USER_DATA_FIXED, r + f, octets);
                    coding_length += ud_length;
                } else if (f + octets <= n) {
                    Trace("SMS server: a submit report's user data is too long for the send result, left out");
                }
            }
            coding[1] = static_cast<std::uint8_t>(coding_length);
            at += coding_length;
            ++nested;
        }
    }
    // The length and the nested count are known only now, after the optional sub-blocks. The
    // length has to fit in one byte, which is why the callers give a room below 255.
    out[1] = static_cast<std::uint8_t>(at);
    out[11] = nested;
    return at;
}

// The send response 0x03 with a 0x0C of kind, cause and TP-MR, holding the
// `report_length` bytes of a 0x07 when there are any.
std::uint8_t* ResultBuild(std::uint8_t tid, std::uint8_t kind, std::uint8_t cause, std::uint8_t mr,
                          const std::uint8_t* report, std::size_t report_length) {
    // The report is placed inside the result sub-block, whose length is a single byte covering
    // both. kReportRoom keeps the sum within 255.
    const std::size_t result = sizeof(SmsSbSendResult) + report_length;
    std::uint8_t* m = sms_srv_msg_new(sizeof(SmsSendResp) + result, tid, SMS_SEND_RESULT);
    if (!m) return nullptr;
    m[2] = 0;
    m[3] = 1;
    std::uint8_t* r = m + sizeof(SmsSendResp);
    r[0] = SMS_SB_SEND_RESULT;
    r[1] = static_cast<std::uint8_t>(result);
    r[2] = kind;
    r[3] = cause;
    r[4] = mr;
    r[7] = report_length ? 1 : 0;
    if (report_length) std::memcpy(r + sizeof(SmsSbSendResult), report, report_length);
    return m;
}

// Room left for the 0x07 in a 0x0C whose length is one byte.
constexpr std::size_t kReportRoom = 255 - sizeof(SmsSbSendResult);

// ---- The procedure ----

SmsSrvSendCtx& Ctx(SMS_Server* s) { return s->ctx.send; }

// Numbers the requests the procedure itself sends to other servers. They are kept apart from
// `current_tid`, which belongs to the client and returns in its answers and status indications.
std::uint8_t OwnTid(SMS_Server* s) { return ++s->ctx.own_tid; }

std::size_t RequestSize(SMS_Server* s) {
    return Ctx(s).send_request ? sms_srv_msg_size(Ctx(s).send_request) : 0;
}

void Indicate(SMS_Server* s, std::uint8_t event) {
    SmsSrvSendCtx& c = Ctx(s);
    // The indication is for information: when there is no memory for it, it is dropped and the
    // send goes on.
    if (std::uint8_t* m =
            sms_srv_send_status_ind_build(s->current_tid, event, s->last_mr, c.bearer, c.parts_left, c.parts_total))
        sms_srv_indicate(s, m);
}

void PendingDrop(SmsSrvSendCtx& c) {
    sms_srv_pending_report_free(static_cast<SmsSrvRx*>(c.pending_report));
    c.pending_report = nullptr;
}

void KeptDrop(SmsSrvSendCtx& c) {
    sms_srv_kept_submit_free(c.kept_submit);
    c.kept_submit = nullptr;
}

void PartsDrop(SmsSrvSendCtx& c) {
    os_block_dealloc(c.parts);
    c.parts = nullptr;
    // The count must go together with the list. A count left above 0 would make the next long
    // submit skip its split, and would make the end of the status write start another part of a
    // message that is already given up.
    c.parts_left = 0;
}

// The end of a send: the request freed, one send response to the client,
// the proxy given back, and with `idle` the send status event 3.
std::int16_t End(SMS_Server* s, std::uint8_t* response, bool idle) {
    SmsSrvSendCtx& c = Ctx(s);
    // The idle event is built before anything is freed, as it reports the parts counters that
    // PartsDrop clears further down. It is sent last, so the client has its send response before
    // it hears that the server is idle.
    std::uint8_t* status =
        idle ? sms_srv_send_status_ind_build(s->current_tid, SMS_SEND_EVENT_IDLE, s->last_mr, c.bearer, c.parts_left,
                                             c.parts_total)
             : nullptr;
    if (c.send_request) sms_srv_msg_free(c.send_request);
    c.send_request = nullptr;
    if (response) {
        // The reply needs the client's proxy, so it goes out before the proxy is released.
        sms_srv_reply(s, s->client_proxy, response);
    } else {
        Trace("SMS server: no memory for a send response");
    }
    sms_srv_client_release(s);
    // A response kept in the context may be the very message just handed to the client; the
    // comparison keeps it from being freed a second time.
    if (c.send_response && c.send_response != response) sms_srv_msg_free(c.send_response);
    c.send_response = nullptr;
    KeptDrop(c);
    PartsDrop(c);
    PendingDrop(c);
    if (status) sms_srv_indicate(s, status);
    return s->idle_state;
}

std::int16_t EndCause(SMS_Server* s, std::uint8_t cause, bool idle = false, std::uint8_t mr = 0) {
    // Ends a send with a server cause and no submit report. `idle` stays false for refusals ahead
    // of the bearer decision, and is set by HandOver and Decide, where the client has to be told
    // that a started send is over.
    return End(s, sms_srv_send_cause_resp_build(s->current_tid, cause, mr), idle);
}

std::int16_t StatusWrite(SMS_Server* s) {
    // Both the acknowledged and the finally refused submit come through here, so the reference is
    // stored in either case. The response already built waits in the context until the card has
    // answered.
    sms_srv_sim_status_write(s, OwnTid(s), s->last_mr, s->memory_flag);
    sms_srv_await_sim(kSimStatusResp, kSimStatusWriteSub);
    return SMS_ST_WAIT_STATUS_WRITTEN;
}

std::int16_t HandOver(SMS_Server* s) {
    SmsSrvSendCtx& c = Ctx(s);
    // The builder moves the parts on by one, so the status event sent after posting already counts
    // the part now handed over. With a kept submit it sends that one again and the counters stay.
    std::uint8_t* primitive = sms_srv_submit_primitive_build(&c.parts_left, &c.parts_total, &c.parts, c.send_request,
                                                             RequestSize(s), c.bearer, s->last_mr, &c.kept_submit);
    if (!primitive) {
        Trace("SMS server: a submit could not be built, the send ends");
        return EndCause(s, SMS_CAUSE_NO_CENTRE, true, s->last_mr);
    }
    sms_srv_primitive_post(primitive);
    Indicate(s, SMS_SEND_EVENT_HANDED);
    sms_srv_await_primitive(SMS_LL_SUBMIT_ACK, SMS_LL_SUBMIT_FAIL);
    return SMS_ST_WAIT_SUBMIT_RESULT;
}

// The bearer decision.
std::int16_t Decide(SMS_Server* s) {
    SmsSrvSendCtx& c = Ctx(s);
    // The decision works on a copy that may come back changed, and it is written back before
    // acting on it. HandOver reads the bearer from the context, and Refused later reads whether a
    // change of bearer is still allowed.
    SmsSrvBearer b{c.bearer, c.fallback_allowed};
    const SmsSrvBearerOutcome outcome = sms_srv_bearer_decide(&b, c.cs_sms_available, c.packet_state);
    c.bearer = b.bearer;
    c.fallback_allowed = b.fallback_allowed;
    switch (outcome) {
        case SMS_SRV_HAND_OVER: return HandOver(s);
        case SMS_SRV_WAIT_PACKET:
            sms_srv_await_message(SMS_SRV_PACKET_RESOURCE, kPacketAttach);
            return SMS_ST_WAIT_PACKET_STATE;
        default: return EndCause(s, SMS_CAUSE_NO_BEARER, true, s->last_mr);
    }
}

// The message reference and the bearer choice, then the decision.
std::int16_t Reference(SMS_Server* s) {
    SmsSrvSendCtx& c = Ctx(s);
    const std::uint8_t* r = c.send_request;
    const std::size_t n = RequestSize(s);
    // A message sent again keeps its reference. The reference of a long
    // submit is not at byte 11 (its length is), and its parts each take a
    // new one.
    const std::uint8_t kind = n > kRequestHead ? r[kRequestHead] : 0;
    // Byte 11 is the fourth byte of the sub-block, where a plain submit or a command carries its
    // old reference. It is reused only if it is also the last one given out: with last_mr at 41, a
    // repeated message with 41 keeps 41, and any other takes 42. After 255 comes 0.
    const bool reuse = n > 11 && r[SMS_TX_REPEATED] == 1 && kind != SMS_SB_LONG_SUBMIT && r[11] == s->last_mr;
    if (!reuse) s->last_mr = static_cast<std::uint8_t>(s->last_mr + 1);
    // The client insists on the circuit bearer, so the submit is handed over without asking
    // whether that bearer is available and without a way back to the packet one.
    if (c.bearer == SMS_BEARER_CIRCUIT_ONLY) {
        c.fallback_allowed = 0;
        return HandOver(s);
    }
    std::uint8_t stored = 0;
    // The stored setting is read only when the client leaves the choice to it; -1 stands for a
    // setting that was not asked for or could not be read.
    const int setting = c.bearer == SMS_BEARER_BY_SETTING && sms_srv_settings_read(SMS_SRV_SETTINGS_BEARER, 1, &stored)
                            ? stored
                            : -1;
    const SmsSrvBearer b = sms_srv_bearer_choice(c.bearer, setting);
    c.bearer = b.bearer;
    c.fallback_allowed = b.fallback_allowed;
    return Decide(s);
}

// The SIM card's SMS status, read once after each SIM start-up.
std::int16_t Status(SMS_Server* s) {
    // The reference in the card has to be known before the next one can be reckoned. Once the flag
    // is set, later sends and the later parts of a long message go straight on with the value in
    // memory.
    if (!Ctx(s).sms_status_read) {
        sms_srv_sim_status_read(s, OwnTid(s));
        sms_srv_await_sim(kSimStatusResp, kSimStatusReadSub);
        return SMS_ST_WAIT_STATUS_READ;
    }
    return Reference(s);
}

// The awaited inputs of a state, set again after an input the state does
// not take.
std::int16_t Rearm(std::int16_t state) {
    // Each case must name the same awaited input as the place that enters the state. If the two
    // differ, one stray input would leave the transaction waiting for something else.
    switch (state) {
        case SMS_ST_WAIT_SERVICE_TABLE: sms_srv_await_sim(kSimServiceTableResp, kSimServiceTableSub); break;
        case SMS_ST_WAIT_MO_CONTROL: sms_srv_await_sim(kSimMoControlResp, kSimMoControlSub); break;
        case SMS_ST_WAIT_STATUS_READ: sms_srv_await_sim(kSimStatusResp, kSimStatusReadSub); break;
        case SMS_ST_WAIT_STATUS_WRITTEN: sms_srv_await_sim(kSimStatusResp, kSimStatusWriteSub); break;
        case SMS_ST_WAIT_PACKET_STATE: sms_srv_await_message(SMS_SRV_PACKET_RESOURCE, kPacketAttach); break;
        case SMS_ST_WAIT_SUBMIT_RESULT: sms_srv_await_primitive(SMS_LL_SUBMIT_ACK, SMS_LL_SUBMIT_FAIL); break;
        case SMS_ST_WAIT_RESEND_TIMER: sms_srv_await_primitive(kPrimTimer); break;
        case SMS_ST_WAIT_REPORT_STORED: sms_srv_await_message(SMS_SRV_MEMORY_RESOURCE, kMemoryWriteResp); break;
        default: break;
    }
    return state;
}

void InputFree(std::uint8_t* payload, const SmsSrvInput& input) {
    if (!payload) return;
    if (input.primitive) {
        // The timer primitive is told by its address and is the one payload not handed to the free
        // call.
        if (payload != sms_srv_timer_primitive()) sms_srv_primitive_free(payload);
    } else {
        sms_srv_msg_free(payload);
    }
}

void PacketState(SmsSrvSendCtx& c, const std::uint8_t* m, std::size_t n) {
    const std::uint8_t attached = n > 2 ? m[2] : 0;
    const std::uint8_t progress = n > 3 ? m[3] : 0;
    sms_srv_primitive_post_byte(kPrimAttach, attached == 1 ? 1 : 0);
    // Only byte 2 equal to 1 counts as attached. Then the state is 0 whatever byte 3 says;
    // otherwise a byte 3 of 6 gives 2, the state sms_srv_bearer_decide waits on, and all else
    // gives 1. A message too short for these bytes reads as not attached.
    c.packet_state = attached == 1 ? 0 : progress == 6 ? 2 : 1;
}

// The network acknowledged the submit.
std::int16_t Acknowledged(SMS_Server* s, std::uint8_t* primitive) {
    SmsSrvSendCtx& c = Ctx(s);
    // More parts follow, so there is no response yet: the reference is stored first, and the end
    // of that write starts the next part. The kept submit has to go, because the primitive builder
    // would send it again in place of the next part.
    if (c.parts_left != 0) {
        sms_srv_primitive_free(primitive);
        KeptDrop(c);
        return StatusWrite(s);
    }
    c.send_response = sms_srv_send_ok_resp_build(primitive, s->current_tid, s->last_mr);
    sms_srv_primitive_free(primitive);
    KeptDrop(c);
    Parts p;
    const std::size_t n = RequestSize(s);
    if (!PartsRead(c.send_request, n, &p)) return StatusWrite(s);
    // The long submit has its first octet at byte 4, after its 16-bit length. A prepared submit
    // gets no placeholder even when it asks for a report, because its destination is not a
    // sub-block that could be copied.
    const std::uint8_t first_octet = p.kind == SMS_SB_LONG_SUBMIT ? p.top.p[4] : p.top.p[2];
    const bool wanted = (p.kind == SMS_SB_SUBMIT || p.kind == SMS_SB_COMMAND || p.kind == SMS_SB_LONG_SUBMIT) &&
                        (first_octet & kTpSrr);
    if (!wanted) return StatusWrite(s);
    auto* record = static_cast<SmsSrvRx*>(os_block_alloc(sizeof(SmsSrvRx)));
    if (!record) return StatusWrite(s);
    // The record is zeroed because the builder may fail before it sets the pointers, and the free
    // call reads both of them.
    std::memset(record, 0, sizeof *record);
    if (!sms_srv_pending_report_build(c.send_request, n, s->last_mr, record)) {
        sms_srv_pending_report_free(record);
        return StatusWrite(s);
    }
    const std::uint8_t tid = OwnTid(s);
    std::uint8_t* write = sms_srv_memory_write_req_build(record, tid, 255);
    if (!write) {
        Trace("SMS server: the placeholder status report could not be written");
        // The message is already sent, so no failure around the placeholder may turn the result
        // into an error. Each one drops the record and goes on to the status write with the good
        // response.
        sms_srv_pending_report_free(record);
        return StatusWrite(s);
    }
    c.pending_report = record;
    sms_srv_request(s, SMS_SRV_MEMORY_RESOURCE, write);
    sms_srv_await_message(SMS_SRV_MEMORY_RESOURCE, kMemoryWriteResp);
    return SMS_ST_WAIT_REPORT_STORED;
}

// The network refused the submit.
std::int16_t Refused(SMS_Server* s, std::uint8_t* primitive) {
    SmsSrvSendCtx& c = Ctx(s);
    // The first refusal over the packet bearer, while a change is still allowed. The kept submit
    // stays in the context, so after the timer the same TPDU goes out over the circuit bearer with
    // the same reference. No response is built, as the send is not over.
    if (c.fallback_allowed == 1 && c.bearer == 2) {
        c.bearer = 1;
        Indicate(s, SMS_SEND_EVENT_CIRCUIT_RETRY);
        sms_srv_primitive_free(primitive);
        sms_srv_timer_start(s, SMS_SRV_SUPERVISION_TICKS);
        sms_srv_await_primitive(kPrimTimer);
        return SMS_ST_WAIT_RESEND_TIMER;
    }
    c.send_response = sms_srv_send_fail_resp_build(primitive, s->current_tid, s->last_mr);
    sms_srv_primitive_free(primitive);
    KeptDrop(c);
    // The remaining parts are given up with the refused one. With the count at 0, the end of the
    // status write sends the failure to the client instead of the next part.
    PartsDrop(c);
    return StatusWrite(s);
}

}  // namespace

// ---- Builders ----

bool sms_srv_dcs_octets(std::uint8_t dcs) {
    // These groups hold 8-bit, UCS-2 or compressed text, whose length counts octets. For example
    // 0x04, 0x08 and 0xF5 are true, while 0x00, 0x11 and 0xF1 are false and count septets.
    // Splitting, TP-UDL and the reading of submit reports all rest on this answer.
    return (dcs >= 0x04 && dcs <= 0x0B) || (dcs >= 0x14 && dcs <= 0x1B) || (dcs >= 0x20 && dcs <= 0x3F) ||
           (dcs >= 0xE0 && dcs <= 0xEF) || (dcs >= 0xF4 && dcs <= 0xF7) || dcs >= 0xFC;
}

// Gives the first bearer (1 circuit, 2 packet) and whether the other may be tried. For a choice
// left to the setting, a stored 1 means packet first with a way back; any other value, or -1 for
// none, keeps the choice itself as the bearer and allows no change.
SmsSrvBearer sms_srv_bearer_choice(std::uint8_t choice, int stored) {
    switch (choice) {
        case SMS_BEARER_CIRCUIT_ONLY: return {1, 0};
        case SMS_BEARER_CIRCUIT_PREFERRED: return {1, 1};
        case SMS_BEARER_PACKET_PREFERRED: return {2, 1};
        case SMS_BEARER_BY_SETTING:
            if (stored == 1) return {2, 1};
            return {choice, 0};
        default: return {choice, 0};
    }
}

// The state is 0 attached, 2 attaching and 1 neither. A change of bearer also clears the
// permission, so a send changes at most once. Example: {2,1} with state 1 and the circuit
// available becomes {1,0} and is handed over; {1,1} without the circuit and state 0 becomes {2,0};
// {1,0} without the circuit finds no bearer. Waiting leaves `b` as it is, so the decision can be
// made again.
SmsSrvBearerOutcome sms_srv_bearer_decide(SmsSrvBearer* b, std::uint8_t cs_sms_available, std::uint8_t packet_state) {
    // The first rule that applies.
    if (b->bearer == 1 && cs_sms_available == 0 && b->fallback_allowed == 1 && packet_state == 0) {
        *b = {2, 0};
        return SMS_SRV_HAND_OVER;
    }
    if (packet_state == 2 &&
        (b->bearer == 2 || (b->bearer == 1 && b->fallback_allowed == 1 && cs_sms_available == 0)))
        return SMS_SRV_WAIT_PACKET;
    if (b->bearer == 2 && packet_state == 1 && b->fallback_allowed == 1 && cs_sms_available == 1) {
        *b = {1, 0};
        return SMS_SRV_HAND_OVER;
    }
    if (b->bearer == 2 && packet_state == 0) return SMS_SRV_HAND_OVER;
    if ((b->bearer == 1 || b->bearer == 4) && cs_sms_available == 1) {
        *b = {1, 0};
        return SMS_SRV_HAND_OVER;
    }
    return SMS_SRV_NO_BEARER;
}

bool sms_srv_sc_address_valid(const std::uint8_t* request, std::size_t n) {
    const Sub top = TopSub(request, n, kRequestHead);
    if (!top.p) return false;
    static Nested nested;  // the server takes one input at a time, in its task
    if (!NestedRead(top, &nested)) return false;
    std::size_t index = 0;
    switch (top.p[0]) {
        case SMS_SB_SUBMIT:
        case SMS_SB_COMMAND:
        case SMS_SB_LONG_SUBMIT: index = 1; break;
        case SMS_SB_PREPARED_SUBMIT: index = 0; break;
        default: return false;
    }
    if (nested.count <= index) return false;
    const Sub& a = nested.at[index];
    if (!AddressUsable(a)) return false;
    const std::uint8_t count = a.p[3];
    // The address begins with its own length octet, which counts the bytes after it: 7 there needs
    // a sub-block count of 8. At least 3 bytes means length, type and one octet of digits. The
    // copy of a kept submit relies on this match, as it takes its size from that octet.
    return count >= 3 && count <= SMS_SB_ADDRESS_MAX && a.p[4] + 1u == count;
}

std::size_t sms_srv_long_part_count(std::uint8_t dcs, const std::uint8_t* lud, std::size_t n) {
    if (!lud || n < sizeof(SmsSbLongUserData) || lud[0] != SMS_SB_LONG_USER_DATA) return 0;
    // The sub-block's own length is cut to the bytes given. The counts of octets or septets are
    // then held against that room, so a split never reads past the data.
    const std::size_t length = std::min<std::size_t>(sms_be16(lud + 2), n);
    if (length < sizeof(SmsSbLongUserData)) return 0;
    const std::size_t room = length - sizeof(SmsSbLongUserData);
    std::size_t parts = 0;
    if (sms_srv_dcs_octets(dcs)) {
        const std::size_t octets = sms_be16(lud + 4);
        if (octets > room) return 0;
        // Rounded up: one octet more than two full parts gives three. A message that fits a single
        // TPDU needs no header and gets the larger single limit, so the part size applies from two
        // parts on.
        parts = octets <= SMS_SRV_OCTETS_SINGLE ? 1 : (octets + SMS_SRV_OCTETS_PART - 1) / SMS_SRV_OCTETS_PART;
    } else {
        const std::size_t septets = sms_be16(lud + 6);
        if ((septets * 7 + 7) / 8 > room) return 0;
        parts = septets <= SMS_SRV_SEPTETS_SINGLE ? 1 : (septets + SMS_SRV_SEPTETS_PART - 1) / SMS_SRV_SEPTETS_PART;
    }
    // 0 stands for refused here, as it does for damaged data above. An empty message is not
    // refused: it counts as one part.
    return parts <= SMS_SRV_PARTS_MAX ? parts : 0;
}

// Returns one block that the caller frees: the number of parts, then a finished 0x80 sub-block for
// each, end to end. Null means unusable data or no memory. Every part repeats the same
// `reference`, by which the receiving phone puts the message together.
std::uint8_t* sms_srv_long_split(std::uint8_t dcs, const std::uint8_t* lud, std::size_t n, std::uint8_t reference) {
    const std::size_t count = sms_srv_long_part_count(dcs, lud, n);
    if (count == 0) return nullptr;
    auto* list = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(1 + count * SMS_SRV_PART_ROOM)));
    if (!list) return nullptr;
    std::memset(list, 0, 1 + count * SMS_SRV_PART_ROOM);
    list[0] = static_cast<std::uint8_t>(count);
    const std::uint8_t* data = lud + sizeof(SmsSbLongUserData);
    std::uint8_t* at = list + 1;
    // Writes the head of the sub-block at `at` and steps past it. The user data must be in place
    // before the call, since `at` then points to the next part.
    auto put = [&](std::size_t octets, std::size_t udl) {
        const std::size_t length = sms_sb_padded(SMS_SB_USER_DATA_FIXED + octets);
        at[0] = SMS_SB_USER_DATA;
        at[1] = static_cast<std::uint8_t>(length);
        at[2] = static_cast<std::uint8_t>(octets);
        at[3] = static_cast<std::uint8_t>(udl);
        at += length;
    };
    auto header = [&](std::uint8_t* ud, std::size_t k) {
        // The concatenation header: 5 bytes follow, element 0x00 with 3 bytes of data, namely the
        // reference, the number of parts and this part's number, counted from 1. It takes 6 octets
        // in all.
        ud[0] = 5;
        ud[1] = 0x00;
        ud[2] = 3;
        ud[3] = reference;
        ud[4] = static_cast<std::uint8_t>(count);
        ud[5] = static_cast<std::uint8_t>(k + 1);
    };
    if (sms_srv_dcs_octets(dcs)) {
        const std::size_t total = sms_be16(lud + 4);
        if (count == 1) {
            std::memcpy(at + SMS_SB_USER_DATA_FIXED, data, total);
            put(total, total);
            return list;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t from = k * SMS_SRV_OCTETS_PART;
            const std::size_t octets = std::min(SMS_SRV_OCTETS_PART, total - from);
            std::uint8_t* ud = at + SMS_SB_USER_DATA_FIXED;
            header(ud, k);
            std::memcpy(ud + SMS_SRV_CONCAT_HEADER, data + from, octets);
            put(SMS_SRV_CONCAT_HEADER + octets, SMS_SRV_CONCAT_HEADER + octets);
        }
        return list;
    }
    const std::size_t total = sms_be16(lud + 6);
    // The 7-bit text is spread to one septet a byte first, because a part may begin in the middle
    // of an octet of the packed data. The packed bytes cannot simply be cut.
    auto* codes = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(total ? total : 1)));
    if (!codes) {
        os_block_dealloc(list);
        return nullptr;
    }
    gsm_unpack_7bit(codes, data, static_cast<std::uint16_t>(total));
    if (count == 1) {
        const std::size_t octets = gsm_pack_7bit(at + SMS_SB_USER_DATA_FIXED, codes, static_cast<std::uint16_t>(total));
        put(octets, total);
    } else {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t from = k * SMS_SRV_SEPTETS_PART;
            const std::size_t septets = std::min(SMS_SRV_SEPTETS_PART, total - from);
            std::uint8_t* ud = at + SMS_SB_USER_DATA_FIXED;
            header(ud, k);
            // One fill bit after the header: the first septet shifted left
            // by one, the others packed from the next octet.
            ud[SMS_SRV_CONCAT_HEADER] = static_cast<std::uint8_t>((codes[from] & 0x7F) << 1);
            gsm_pack_7bit(ud + SMS_SRV_CONCAT_HEADER + 1, codes + from + 1, static_cast<std::uint16_t>(septets - 1));
            // The 6 header octets are 48 bits, and the fill bit makes them 49, the room of 7
            // septets; hence TP-UDL is the septets plus 7. With 153 septets the octets are 6 + 133
            // + 1 = 140 and TP-UDL is 160.
            put(SMS_SRV_CONCAT_HEADER + septets * 7 / 8 + 1, septets + 7);
        }
    }
    os_block_dealloc(codes);
    return list;
}

const std::uint8_t* sms_srv_part_get(const std::uint8_t* parts, std::size_t index) {
    if (!parts || index >= parts[0]) return nullptr;
    const std::uint8_t* at = parts + 1;
    // The parts differ in size, so they are found by walking over the length byte of each one
    // before. This depends on the list being one made by sms_srv_long_split.
    for (std::size_t i = 0; i < index; ++i) at += at[1];
    return at;
}

std::uint8_t sms_srv_concat_reference_next() {
    std::uint8_t last = 0;
    // When no reference can be read, 1 is used and nothing is stored. After 255 the number goes on
    // with 0. Both callers ask only for messages of more than one part, so a single message uses
    // up no number.
    if (!sms_srv_settings_read(SMS_SRV_SETTINGS_CONCAT_REF, 1, &last)) return 1;
    const auto next = static_cast<std::uint8_t>(last + 1);
    sms_srv_settings_write(SMS_SRV_SETTINGS_CONCAT_REF, 1, &next);
    return next;
}

// A trial run before the SIM card or the network is involved: the TPDU is built into a local
// buffer with reference 0 and thrown away. What fails here is refused at once, not after a first
// part has gone out.
bool sms_srv_send_request_usable(const std::uint8_t* request, std::size_t n) {
    Parts p;
    if (!PartsRead(request, n, &p) || !PartsUsable(p)) return false;
    std::uint8_t tpdu[kTpduMax + 1];
    if (p.kind != SMS_SB_LONG_SUBMIT) return sms_srv_submit_tpdu_build(request, n, 0, nullptr, false, false, tpdu);
    const std::uint8_t dcs = p.top.p[7];
    const std::size_t count = sms_srv_long_part_count(dcs, p.data.p, p.data.n);
    if (count == 0) return false;
    // The largest part with the header: 140 octets of user data.
    std::uint8_t part[SMS_SRV_PART_ROOM] = {SMS_SB_USER_DATA, SMS_SRV_PART_ROOM, SMS_SRV_OCTETS_SINGLE,
                                            static_cast<std::uint8_t>(sms_srv_dcs_octets(dcs) ? 140 : 160)};
    // The parts are not split for the trial; one part of the largest size takes their place, as a
    // TPDU that fits with it also fits with shorter ones. No concatenation reference is used up by
    // this.
    return sms_srv_submit_tpdu_build(request, n, 0, part, count > 1, count > 1, tpdu);
}

bool sms_srv_submit_tpdu_build(const std::uint8_t* request, std::size_t n, std::uint8_t mr, const std::uint8_t* part,
                               bool more_parts, bool several, std::uint8_t* out) {
    Parts p;
    if (!PartsRead(request, n, &p) || !PartsUsable(p)) return false;
    const std::uint8_t* t = p.top.p;
    TpduWriter w{out};
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    switch (p.kind) {
        case SMS_SB_SUBMIT:
            w.Byte(t[2]);
            w.Byte(mr);
            AddressBytes(w, p.destination);
            w.Byte(t[4]);
            w.Byte(t[5]);
            ValidityBytes(w, t[2], p.validity);
            UserData(w, p.data.p, t[5]);
            break;
        case SMS_SB_COMMAND: {
            // A command has its own order: TP-PID, command type and message number come before the
            // address, and a data length after it. An address of 2 bytes or fewer has no digits,
            // and is written as a digit count and a type of 0.
            w.Byte(t[2]);
            w.Byte(mr);
            w.Byte(t[4]);
            w.Byte(t[5]);
            w.Byte(t[6]);
            if (p.destination.p[3] > 2) {
                AddressBytes(w, p.destination);
            } else {
                w.Byte(0);
                w.Byte(0);
            }
            if (!DataBytes(p.data, &bytes, &count)) return false;
            // The data may come as a 0x12 with a 16-bit count, but the length field of a command
            // has one octet.
            if (count > 255) return false;
            w.Byte(static_cast<std::uint8_t>(count));
            w.Bytes(bytes, count);
            break;
        }
        case SMS_SB_PREPARED_SUBMIT:
            // The client has prepared everything after the reference. Only the first octet and
            // TP-MR are set in front, and the bytes follow unread.
            w.Byte(t[2]);
            w.Byte(mr);
            if (!DataBytes(p.data, &bytes, &count)) return false;
            w.Bytes(bytes, count);
            break;
        case SMS_SB_LONG_SUBMIT: {
            if (!part) return false;
            std::uint8_t first = t[4];
            // The status report is asked for by the last part alone, so a message of three parts
            // brings one report. That last reference is also the one the placeholder report is
            // stored with.
            if (more_parts) first &= static_cast<std::uint8_t>(~kTpSrr);
            if (several) first |= kTpUdhi;
            w.Byte(first);
            w.Byte(mr);
            AddressBytes(w, p.destination);
            w.Byte(t[6]);
            w.Byte(t[7]);
            ValidityBytes(w, first, p.validity);
            UserData(w, part, t[7]);
            break;
        }
        default:
            return false;
    }
    return w.Done();
}

void sms_srv_kept_submit_free(SmsSrvKeptSubmit* kept) {
    if (!kept) return;
    os_block_dealloc(kept->address);
    os_block_dealloc(kept->tpdu);
    os_block_dealloc(kept);
}

std::uint8_t* sms_srv_submit_primitive_build(std::uint8_t* parts_left, std::uint8_t* parts_total, std::uint8_t** parts,
                                             const std::uint8_t* send_request, std::size_t n, std::uint8_t bearer,
                                             std::uint8_t mr, SmsSrvKeptSubmit** kept_submit) {
    std::uint8_t* address = nullptr;
    std::uint8_t* tpdu = nullptr;
    std::uint8_t more = 0;
    // A kept submit comes first, whatever the request holds: it is copied as it was, and neither
    // the parts nor the concatenation reference move on. It stays in the context until the
    // network's answer is dealt with, so the caller must drop it before the next part.
    if (*kept_submit) {
        const SmsSrvKeptSubmit* k = *kept_submit;
        address = BlockCopy(k->address, 1u + k->address[0]);
        tpdu = BlockCopy(k->tpdu, 1u + k->tpdu[0]);
        more = k->more;
    } else {
        Parts p;
        if (!PartsRead(send_request, n, &p) || !PartsUsable(p)) return nullptr;
        std::uint8_t built[kTpduMax + 1];
        bool ok = false;
        if (p.kind == SMS_SB_LONG_SUBMIT) {
            const std::uint8_t dcs = p.top.p[7];
            // A count of 0 means that the message has not been split yet. The list then stays in
            // the context from part to part, so all of them carry one reference.
            if (*parts_left == 0) {
                const std::size_t count = sms_srv_long_part_count(dcs, p.data.p, p.data.n);
                if (count == 0) return nullptr;
                const std::uint8_t reference = count > 1 ? sms_srv_concat_reference_next() : 0;
                os_block_dealloc(*parts);
                *parts = sms_srv_long_split(dcs, p.data.p, p.data.n, reference);
                if (!*parts) return nullptr;
                *parts_left = *parts_total = static_cast<std::uint8_t>(count);
            }
            // The index grows as the count falls: with 3 parts, 3, 2 and 1 left give the indexes
            // 0, 1 and 2.
            const std::uint8_t* part = sms_srv_part_get(*parts, static_cast<std::size_t>(*parts_total - *parts_left));
            if (!part) return nullptr;
            // Counted down before the TPDU is built, so that "more than 0 left" means that parts
            // follow this one. That decides both the status report bit and the `more` value of the
            // primitive.
            --*parts_left;
            ok = sms_srv_submit_tpdu_build(send_request, n, mr, part, *parts_left > 0, *parts_total > 1, built);
            if (*parts_left == 0) {
                os_block_dealloc(*parts);
                *parts = nullptr;
            }
        } else {
            ok = sms_srv_submit_tpdu_build(send_request, n, mr, nullptr, false, false, built);
        }
        if (!ok) return nullptr;
        // While parts are left the server itself knows that more follows; for the last or only
        // part the client's own flag is passed on.
        more = *parts_left > 0 ? 1 : send_request[SMS_TX_MORE];
        address = BlockCopy(p.centre.p + SMS_SB_ADDRESS_FIXED, p.centre.p[3]);
        tpdu = BlockCopy(built, 1u + built[0]);
        auto* kept = static_cast<SmsSrvKeptSubmit*>(os_block_alloc(sizeof(SmsSrvKeptSubmit)));
        std::uint8_t* kept_address = address ? BlockCopy(address, p.centre.p[3]) : nullptr;
        std::uint8_t* kept_tpdu = BlockCopy(built, 1u + built[0]);
        // The kept copy is stored whole or not at all; lacking memory for it does not stop the
        // submit. TP-RD is set in the copy alone, because the first sending is not a repetition,
        // while a resend after a packet failure may be one.
        if (kept && kept_address && kept_tpdu) {
            if (kept_tpdu[0] >= 1) kept_tpdu[1] |= kTpRd;
            *kept = {kept_address, kept_tpdu, more};
            *kept_submit = kept;
        } else {
            os_block_dealloc(kept);
            os_block_dealloc(kept_address);
            os_block_dealloc(kept_tpdu);
        }
    }
    auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
    if (!r || !address || !tpdu) {
        os_block_dealloc(r);
        os_block_dealloc(address);
        os_block_dealloc(tpdu);
        return nullptr;
    }
    std::memset(r, 0, sizeof *r);
    r->id = SMS_LL_SUBMIT_REQ;
    r->value = bearer;
    r->extra = more;
    r->first = address;
    // The address and the TPDU are separate blocks whose pointers go out inside the primitive. The
    // kept submit therefore holds copies of its own and never shares these.
    r->second = tpdu;
    return reinterpret_cast<std::uint8_t*>(r);
}

std::uint8_t* sms_srv_mo_control_req_build(std::uint8_t tid, const std::uint8_t* request, std::size_t n,
                                           std::uint8_t* objects) {
    *objects = 0;
    Parts p;
    if (!PartsRead(request, n, &p)) return nullptr;
    // Room for two digits an octet and the '+'. The address checks limit the octets to
    // SMS_SB_ADDRESS_MAX before any text is written.
    std::uint16_t destination[2 * SMS_SB_ADDRESS_MAX + 2];
    std::uint16_t centre[2 * SMS_SB_ADDRESS_MAX + 2];
    std::size_t d = 0, c = 0;
    if (p.kind == SMS_SB_PREPARED_SUBMIT) {
        // The destination is the first field of the prepared TPDU bytes.
        const std::uint8_t* bytes = nullptr;
        std::size_t count = 0;
        if (p.data.p && DataBytes(p.data, &bytes, &count) && count >= 2) {
            // The first byte gives the number of digits, from which the length of the address
            // field follows. It is cut to the bytes there are and to the size the text array was
            // made for.
            const std::size_t field = std::min<std::size_t>(sms_sb_party_address_bytes(bytes[0]), count);
            d = PartyText(bytes, std::min(field, SMS_SB_ADDRESS_MAX), destination);
        }
    } else if (AddressUsable(p.destination)) {
        d = PartyText(p.destination.p + SMS_SB_ADDRESS_FIXED, p.destination.p[3], destination);
    }
    if (AddressUsable(p.centre)) c = CentreText(p.centre.p + SMS_SB_ADDRESS_FIXED, p.centre.p[3], centre);
    // A number without text gets no object, so the size is 4 bytes and what the present objects
    // take. `objects` notes which ones were sent (1 destination, 2 centre), because the verdict
    // must not expect an answer for a number that was not asked about.
    const std::size_t size = 4 + (d ? sms_sb_padded(kMoObjectHead + 2 * d) : 0) +
                             (c ? sms_sb_padded(kMoObjectHead + 2 * c) : 0);
    std::uint8_t* m = sms_srv_msg_new(size, tid, kSimMoControlReq);
    if (!m) return nullptr;
    m[2] = kSimMoControlSub;
    std::size_t at = 4;
    std::uint8_t count = 0;
    if (d) {
        at += ObjectWrite(m + at, SMS_SRV_MO_DESTINATION, destination, d);
        ++count;
        *objects |= 1;
    }
    if (c) {
        at += ObjectWrite(m + at, SMS_SRV_MO_CENTRE, centre, c);
        ++count;
        *objects |= 2;
    }
    m[3] = count;
    return m;
}

// Returns 0 when the send may go on, else the cause for the client. An unreadable reply and an
// unknown card state both refuse; a decision other than the three known ones means that the check
// is off and lets the send go on.
std::uint8_t sms_srv_mo_control_verdict(const std::uint8_t* reply, std::size_t n, std::uint8_t objects) {
    if (!reply || n < 4 || reply[2] != kSimMoControlSub) return SMS_CAUSE_SIM_REFUSED;
    const std::uint8_t decision = reply[3];
    if (decision == kMoNotKnown) return SMS_CAUSE_SIM_REFUSED;
    if (decision != kMoPassed && decision != kMoNonePassed) return 0;
    // The card lists the numbers that passed its check, from byte 8.
    std::uint8_t passed = 0;
    if (decision == kMoPassed && n > 4) {
        std::size_t at = kMoObjectHead;
        for (unsigned i = 0; i < reply[4] && at + 4 <= n; ++i) {
            const std::uint16_t id = sms_be16(reply + at);
            const std::size_t length = sms_be16(reply + at + 2);
            // An object shorter than its own id and length cannot be right, and a length of 0
            // would keep the walk in one place. The numbers listed up to here still count.
            if (length < 4) break;
            if (id == SMS_SRV_MO_DESTINATION) passed |= 1;
            if (id == SMS_SRV_MO_CENTRE) passed |= 2;
            at += length;
        }
    }
    // Every number that was sent must be listed. With objects 3 and only the destination passed, 1
    // & 3 is not 3 and the centre is blamed with the B6 cause; with only the centre passed, the
    // plain refusal is given. If no destination was sent, the centre is the one to blame.
    if ((passed & objects) == objects) return 0;
    // The service centre is the number refused when the destination passed.
    const bool destination_passed = (objects & 1) == 0 || (passed & 1);
    return destination_passed ? SMS_CAUSE_SIM_REFUSED_B6 : SMS_CAUSE_SIM_REFUSED;
}

std::uint8_t* sms_srv_send_ok_resp_build(const std::uint8_t* primitive, std::uint8_t tid, std::uint8_t mr) {
    std::uint8_t report[255];
    std::size_t report_length = 0;
    // A missing or short primitive still gives the response that the message was sent, only
    // without a report. More than 8 bytes are asked for because the first octet, TP-PI and the 7
    // bytes of the time stamp make 9.
    if (BlockBytes(primitive, sizeof(SmsLlSubmitAck)) == sizeof(SmsLlSubmitAck)) {
        const auto* ack = reinterpret_cast<const SmsLlSubmitAck*>(primitive);
        const std::size_t n = BlockBytes(ack->report, ack->length);
        const std::uint8_t* r = ack->report;
        // RP-ACK: first octet, TP-PI, TP-SCTS, then the fields TP-PI names.
        if (n > 8 && (r[0] & 0x03) == 0x01) report_length = SubmitReportWrite(r, n, 2, 0, 1, report, kReportRoom);
    }
    return ResultBuild(tid, SMS_CAUSE_KIND_SERVER, SMS_CAUSE_SENT, mr, report, report_length);
}

std::uint8_t* sms_srv_send_fail_resp_build(const std::uint8_t* primitive, std::uint8_t tid, std::uint8_t mr) {
    std::uint8_t report[255];
    std::size_t report_length = 0;
    std::uint8_t cause = 0, origin = 0;
    if (BlockBytes(primitive, sizeof(SmsLlSubmitFail)) == sizeof(SmsLlSubmitFail)) {
        const auto* fail = reinterpret_cast<const SmsLlSubmitFail*>(primitive);
        cause = fail->cause;
        origin = fail->zero;
        const std::size_t n = BlockBytes(fail->report, fail->length);
        const std::uint8_t* r = fail->report;
        // Two sizes are understood: 2 bytes for the first octet and TP-FCS, and 10 or more for
        // these two, TP-PI and the time stamp. Anything between is too short to hold the time
        // stamp and is left out, with the cause still reported.
        if (n >= 2 && (r[0] & 0x03) == 0x01) {
            if (n == 2) {
                // First octet and TP-FCS only.
                report_length = SubmitReportWrite(r, n, n, r[1], n, report, kReportRoom);
            } else if (n >= 10) {
                // RP-ERROR: first octet, TP-FCS, TP-PI, TP-SCTS, the fields.
                report_length = SubmitReportWrite(r, n, 3, r[1], 2, report, kReportRoom);
            }
        }
    }
    // With no report from the network, a cause of 0x80 or more and an origin of 0, the failure is
    // reported as a server cause. 0xC1 and 0xC2 have causes of their own and the rest share one.
    // Every other cause goes to the client unchanged as a network cause.
    if (report_length == 0 && cause >= 0x80 && origin == 0) {
        const std::uint8_t local = cause == 0xC1   ? SMS_CAUSE_NETWORK_C1
                                   : cause == 0xC2 ? SMS_CAUSE_NO_CENTRE
                                                   : SMS_CAUSE_LOCAL;
        return ResultBuild(tid, SMS_CAUSE_KIND_SERVER, local, mr, nullptr, 0);
    }
    return ResultBuild(tid, SMS_CAUSE_KIND_NETWORK, cause, mr, report, report_length);
}

std::uint8_t* sms_srv_send_cause_resp_build(std::uint8_t tid, std::uint8_t cause, std::uint8_t mr) {
    return ResultBuild(tid, SMS_CAUSE_KIND_SERVER, cause, mr, nullptr, 0);
}

std::uint8_t* sms_srv_send_status_ind_build(std::uint8_t tid, std::uint8_t event, std::uint8_t mr, std::uint8_t bearer,
                                            std::uint8_t parts_left, std::uint8_t parts_total) {
    std::uint8_t* m = sms_srv_msg_new(SMS_SEND_STATUS_LENGTH, tid, SMS_SEND_STATUS_IND);
    if (!m) return nullptr;
    m[2] = event;
    m[3] = mr;
    m[4] = bearer;
    // Counts the parts already handed over: 3 in all with 2 left gives 1. The smaller of the two
    // values is taken off so that the unsigned result cannot wrap.
    m[5] = static_cast<std::uint8_t>(parts_total - std::min(parts_left, parts_total));
    m[6] = parts_total;
    m[7] = 0;
    return m;
}

bool sms_srv_pending_report_build(const std::uint8_t* request, std::size_t n, std::uint8_t mr, SmsSrvRx* record) {
    Parts p;
    if (!PartsRead(request, n, &p) || p.kind == SMS_SB_PREPARED_SUBMIT || !AddressUsable(p.destination)) return false;
    const bool command = p.kind == SMS_SB_COMMAND;
    std::uint8_t tpdu[2 + SMS_SB_ADDRESS_MAX + 15];
    std::size_t at = 0;
    // A status report's first octet with "no more messages" set; for a command the qualifier bit
    // 0x20 is added, which says that the report answers a command.
    tpdu[at++] = command ? 0x26 : 0x06;
    tpdu[at++] = mr;
    const std::uint8_t count = p.destination.p[3];
    if (command && count <= 2) {
        tpdu[at++] = 0;
        tpdu[at++] = 0;
    } else {
        std::memcpy(tpdu + at, p.destination.p + SMS_SB_ADDRESS_FIXED, count);
        at += count;
    }
    std::memset(tpdu + at, 0, 14);  // TP-SCTS, TP-DT
    at += 14;
    tpdu[at++] = 0x20;  // TP-ST: still trying to transfer
    record->length = static_cast<std::uint8_t>(at);
    record->dcs = 0;
    record->tpdu = BlockCopy(tpdu, at);
    record->address = AddressUsable(p.centre) ? BlockCopy(p.centre.p + SMS_SB_ADDRESS_FIXED, p.centre.p[3]) : nullptr;
    // A missing service centre is accepted, a missing TPDU is not. On false the record may be
    // partly filled, and the caller frees it with sms_srv_pending_report_free.
    return record->tpdu != nullptr;
}

void sms_srv_pending_report_free(SmsSrvRx* record) {
    if (!record) return;
    os_block_dealloc(record->tpdu);
    os_block_dealloc(record->address);
    os_block_dealloc(record);
}

// ---- The procedure's entry points ----

void sms_srv_send_reset(SMS_Server* server) {
    SmsSrvSendCtx& c = Ctx(server);
    // Clears the pointers without freeing what they point to, so blocks still held must go through
    // sms_srv_send_free first. Until something else is heard, the circuit bearer counts as
    // available and the packet one as not attached.
    c = {};
    c.cs_sms_available = 1;
    c.packet_state = 1;
    c.parts_total = 1;
}

void sms_srv_send_free(SMS_Server* server) {
    SmsSrvSendCtx& c = Ctx(server);
    if (c.send_request) sms_srv_msg_free(c.send_request);
    c.send_request = nullptr;
    if (c.send_response) sms_srv_msg_free(c.send_response);
    c.send_response = nullptr;
    KeptDrop(c);
    PartsDrop(c);
    PendingDrop(c);
}

std::int16_t sms_srv_send_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input) {
    SmsSrvSendCtx& c = Ctx(server);
    const std::size_t n = payload ? sms_srv_msg_size(payload) : 0;
    // What an earlier send may have left is not this one's.
    KeptDrop(c);
    PartsDrop(c);
    PendingDrop(c);
    if (c.send_response) sms_srv_msg_free(c.send_response);
    c.send_response = nullptr;
    // A plain submit never sets this number, so without the reset it would report the parts of the
    // last long message in its status events.
    c.parts_total = 1;
    sms_srv_client_take(server, proxy);
    server->current_tid = input.tid;
    c.bearer = n > 3 ? payload[3] : 0;
    // From here the context owns the request, and the End function frees it on every way out. The
    // later steps read it again from there.
    c.send_request = payload;
    if (!sms_srv_sc_address_valid(payload, n) || !sms_srv_send_request_usable(payload, n)) {
        Trace("SMS server: a send request without a usable sub-block or service centre, refused");
        return EndCause(server, SMS_CAUSE_NO_CENTRE);
    }
    sms_srv_sim_service_table(server);
    sms_srv_await_sim(kSimServiceTableResp, kSimServiceTableSub);
    return SMS_ST_WAIT_SERVICE_TABLE;
}

std::int16_t sms_srv_send_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                               SmsSrvInput input, std::int16_t state) {
    (void)proxy;
    (void)key;
    SmsSrvSendCtx& c = Ctx(server);
    // The size is asked for messages only. For a primitive it stays 0, and the steps that take one
    // free it in their own way.
    const std::size_t n = payload && !input.primitive ? sms_srv_msg_size(payload) : 0;
    switch (state) {
        case SMS_ST_WAIT_SERVICE_TABLE: {
            // An input that does not match leaves the switch and meets the common end below, where
            // it is freed and the same state is awaited again.
            if (input.primitive || input.resource != SMS_SRV_SIM_RESOURCE || input.id != kSimServiceTableResp) break;
            const bool ok = sms_srv_sim_ok(payload, n);
            const bool control = ok && sms_srv_sim_mo_control(payload, n);
            // Both answers are taken from the reply before it is freed. A card without the control
            // service goes straight on to the SMS status.
            sms_srv_msg_free(payload);
            if (!ok) return EndCause(server, SMS_CAUSE_SIM_SERVICES);
            if (!control) return Status(server);
            std::uint8_t* m = sms_srv_mo_control_req_build(OwnTid(server), c.send_request, RequestSize(server),
                                                           &c.mo_objects);
            if (!m) return EndCause(server, SMS_CAUSE_SIM_REFUSED);
            sms_srv_request(server, SMS_SRV_SIM_RESOURCE, m);
            sms_srv_await_sim(kSimMoControlResp, kSimMoControlSub);
            return SMS_ST_WAIT_MO_CONTROL;
        }
        case SMS_ST_WAIT_MO_CONTROL: {
            if (input.primitive || input.resource != SMS_SRV_SIM_RESOURCE || input.id != kSimMoControlResp) break;
            const std::uint8_t verdict = sms_srv_mo_control_verdict(payload, n, c.mo_objects);
            sms_srv_msg_free(payload);
            if (verdict) return EndCause(server, verdict);
            return Status(server);
        }
        case SMS_ST_WAIT_STATUS_READ: {
            if (input.primitive || input.resource != SMS_SRV_SIM_RESOURCE || input.id != kSimStatusResp) break;
            const bool taken = sms_srv_sms_status_take(server, payload, n);
            sms_srv_msg_free(payload);
            if (!taken) return EndCause(server, SMS_CAUSE_SIM_STATUS);
            c.sms_status_read = 1;
            return Reference(server);
        }
        case SMS_ST_WAIT_PACKET_STATE: {
            if (input.primitive || input.resource != SMS_SRV_PACKET_RESOURCE || input.id != kPacketAttach) break;
            PacketState(c, payload, n);
            sms_srv_msg_free(payload);
            // The decision is made afresh with the new state: it may hand over, change to the
            // circuit bearer, give up or wait again.
            return Decide(server);
        }
        case SMS_ST_WAIT_SUBMIT_RESULT:
            if (!input.primitive) break;
            if (input.id == SMS_LL_SUBMIT_ACK) return Acknowledged(server, payload);
            if (input.id == SMS_LL_SUBMIT_FAIL) return Refused(server, payload);
            break;
        case SMS_ST_WAIT_RESEND_TIMER:
            if (!input.primitive || input.id != kPrimTimer) break;
            InputFree(payload, input);
            // The resend is the last attempt. With the permission gone, a second refusal ends the
            // send, and without an available circuit bearer the decision finds none.
            c.fallback_allowed = 0;
            return Decide(server);
        case SMS_ST_WAIT_REPORT_STORED: {
            if (input.primitive || input.resource != SMS_SRV_MEMORY_RESOURCE || input.id != kMemoryWriteResp) break;
            auto* record = static_cast<SmsSrvRx*>(c.pending_report);
            // The client hears of the placeholder only when the memory server reports success in
            // byte 2, as the indication gives the place where it was stored. A failed write is
            // passed over and the send still ends well.
            if (n > 2 && payload[2] == 0 && record) {
                if (std::uint8_t* ind = sms_srv_received_ind_build(payload, record, payload[0], SMS_RECEIVED_IND))
                    sms_srv_indicate(server, ind);
            }
            sms_srv_msg_free(payload);
            PendingDrop(c);
            return StatusWrite(server);
        }
        case SMS_ST_WAIT_STATUS_WRITTEN: {
            if (input.primitive || input.resource != SMS_SRV_SIM_RESOURCE || input.id != kSimStatusResp) break;
            const bool ok = sms_srv_sim_ok(payload, n);
            sms_srv_msg_free(payload);
            // When the card could not be written, the reference is kept in the phone's settings
            // instead, from where sms_srv_sms_status_take reads it if the card cannot be read
            // later.
            if (!ok) sms_srv_settings_write(SMS_SRV_SETTINGS_MR, 1, &server->last_mr);
            if (c.parts_left != 0) {
                const std::size_t size = RequestSize(server);
                // The next part starts again from the client's own choice of bearer, because the
                // decision for the last part has overwritten it. The packet bearer may thus be
                // tried again after one part had to change to the circuit. The part also takes a
                // new reference.
                c.bearer = size > 3 ? c.send_request[3] : 0;
                return Status(server);
            }
            std::uint8_t* response = c.send_response;
            c.send_response = nullptr;
            return End(server, response, true);
        }
        default:
            break;
    }
    // Not an input of this state: freed, the transaction waits on.
    Trace("SMS server: an input the sending step does not take, freed");
    InputFree(payload, input);
    return Rearm(state);
}

std::int16_t sms_srv_split_request(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input) {
    sms_srv_client_take(server, proxy);
    server->current_tid = input.tid;
    const std::size_t n = payload ? sms_srv_msg_size(payload) : 0;
    std::uint8_t* answer = nullptr;
    // Byte 3 is the number of sub-blocks; with 0 there is nothing to split, and the empty Sub
    // leads to the failure answer at the end.
    const Sub top = n > 3 && payload[3] != 0 ? TopSub(payload, n, sizeof(SmsSplitMsg)) : Sub{};
    static Nested nested;  // the server takes one input at a time, in its task
    if (top.p && top.p[0] == SMS_SB_LONG_SUBMIT && NestedRead(top, &nested) && nested.count >= 2) {
        Sub validity, lud;
        for (std::size_t i = 2; i < nested.count; ++i) {
            const Sub& s = nested.at[i];
            if (s.p[0] == SMS_SB_VALIDITY && !validity.p) validity = s;
            if (s.p[0] == SMS_SB_LONG_USER_DATA && !lud.p) lud = s;
        }
        const std::uint8_t dcs = top.p[7];
        const std::size_t count = lud.p ? sms_srv_long_part_count(dcs, lud.p, lud.n) : 0;
        if (count) {
            const std::uint8_t reference = count > 1 ? sms_srv_concat_reference_next() : 0;
            std::uint8_t* parts = sms_srv_long_split(dcs, lud.p, lud.n, reference);
            std::size_t parts_bytes = 0;
            // The padded length of each part is added up so that the answer can be allocated in
            // one piece. A failed split gives a null list, which skips the loop and leaves the
            // answer null.
            for (std::size_t k = 0; parts && k < count; ++k) parts_bytes += sms_srv_part_get(parts, k)[1];
            const Sub& dest = nested.at[0];
            const Sub& centre = nested.at[1];
            const std::size_t length =
                sizeof(SmsSbLongSubmit) + dest.n + centre.n + parts_bytes + (validity.p ? validity.n : 0);
            if (parts && length <= 0xFFFF) answer = sms_srv_msg_new(sizeof(SmsSplitMsg) + length, input.tid, SMS_SPLIT_RESP);
            if (answer) {
                answer[2] = 0;
                answer[3] = 1;
                std::uint8_t* at = answer + sizeof(SmsSplitMsg);
                // The head of the client's long submit is copied and two fields are then changed:
                // the 16-bit length and the count of nested sub-blocks. With 3 parts and a
                // validity period the count is 2 + 3 + 1 = 6. The parts take the place of the long
                // data.
                std::memcpy(at, top.p, sizeof(SmsSbLongSubmit));
                sms_be16_put(at + 2, static_cast<std::uint16_t>(length));
                at[11] = static_cast<std::uint8_t>(2 + count + (validity.p ? 1 : 0));
                at += sizeof(SmsSbLongSubmit);
                std::memcpy(at, dest.p, dest.n);
                at += dest.n;
                std::memcpy(at, centre.p, centre.n);
                at += centre.n;
                std::memcpy(at, parts + 1, parts_bytes);
                at += parts_bytes;
                if (validity.p) std::memcpy(at, validity.p, validity.n);
            }
            os_block_dealloc(parts);
        }
    }
    // Every failure ends here, whether the request was unusable or memory ran out: the answer has
    // a failure status and no sub-block.
    if (!answer) {
        Trace("SMS server: a split request without a usable long submit, refused");
        answer = sms_srv_msg_new(sizeof(SmsSplitMsg), input.tid, SMS_SPLIT_RESP);
        if (answer) {
            answer[2] = SMS_SPLIT_FAILED;
            answer[3] = 0;
        }
    }
    if (answer) sms_srv_reply(server, server->client_proxy, answer);
    sms_srv_client_release(server);
    // The request is freed last, as the sub-blocks copied into the answer all point into it.
    if (payload) sms_srv_msg_free(payload);
    return server->idle_state;
}

std::int16_t sms_srv_packet_relay(SMS_Server* server, std::uint8_t* payload, SmsSrvInput input) {
    SmsSrvSendCtx& c = Ctx(server);
    if (input.primitive) {
        if (input.id == kPrimPacketIn && BlockBytes(payload, sizeof(PacketDataPrim)) == sizeof(PacketDataPrim)) {
            const auto* p = reinterpret_cast<const PacketDataPrim*>(payload);
            const std::size_t have = BlockBytes(p->data, 0xFFFF + 2u);
            // The block starts with a 16-bit length that does not count itself. For 10 bytes of
            // data the block must hold 12, and the message takes 14, with its 2 head bytes in
            // front of the copied length and data.
            const std::size_t length = have >= 2 ? sms_be16(p->data) : 0;
            if (have >= 2 && 2 + length <= have) {
                if (std::uint8_t* m = sms_srv_msg_new(4 + length, 1, kPacketData)) {
                    std::memcpy(m + 2, p->data, 2 + length);
                    sms_srv_request(server, SMS_SRV_PACKET_RESOURCE, m);
                }
            } else {
                Trace("SMS server: packet data that passes its block, dropped");
            }
        }
        if (payload) sms_srv_primitive_free(payload);
        return server->idle_state;
    }
    const std::size_t n = payload ? sms_srv_msg_size(payload) : 0;
    switch (input.id) {
        case kPacketAttach:
            // The state is passed on to SMS_TASK and also kept, so a send that starts later
            // decides on it without asking.
            PacketState(c, payload, n);
            break;
        case kPacketDetach:
            // The value is turned round: 1 from the service becomes 0 in the primitive, and
            // anything else, also a message too short to hold the byte, becomes 1.
            sms_srv_primitive_post_byte(kPrimDetach, n > 2 && payload[2] == 1 ? 0 : 1);
            break;
        case kPacketDataIn: {
            const std::size_t length = n >= 4 ? sms_be16(payload + 2) : 0;
            if (n < 4 || 4 + length > n) {
                Trace("SMS server: packet data that passes its message, dropped");
                break;
            }
            std::uint8_t* data = BlockCopy(payload + 2, 2 + length);
            // The primitive is allocated only when the data were copied, and the data are given
            // back when it fails, so lack of memory drops the packet without losing a block.
            auto* r = data ? static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest))) : nullptr;
            if (!r) {
                os_block_dealloc(data);
                break;
            }
            std::memset(r, 0, sizeof *r);
            r->id = kPrimPacketData;
            r->first = data;
            sms_srv_primitive_post(reinterpret_cast<std::uint8_t*>(r));
            break;
        }
        default:
            break;
    }
    if (payload) sms_srv_msg_free(payload);
    return server->idle_state;
}

// ---- A default of the SIM start-up module's reader of the SIM card's SMS
// status (that module's own definition takes its place) ----

__attribute__((weak)) bool sms_srv_sms_status_take(SMS_Server* server, const std::uint8_t* reply, std::size_t n) {
    // Bytes 4 and 5 of the reply are the last reference and the memory flag, hence more than 5
    // bytes.
    if (sms_srv_sim_ok(reply, n) && n > 5) {
        server->last_mr = reply[4];
        server->memory_flag = reply[5];
        return true;
    }
    std::uint8_t copy[2];
    // The two bytes kept in the settings have the same order, reference then flag, and serve when
    // the card gives no usable answer. Only when these cannot be read either does the send fail
    // for lack of a known reference.
    if (!sms_srv_settings_read(SMS_SRV_SETTINGS_MR, 2, copy)) return false;
    server->last_mr = copy[0];
    server->memory_flag = copy[1];
    return true;
}
