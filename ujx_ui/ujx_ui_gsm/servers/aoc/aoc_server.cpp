/*
 * Keeps a copy of the card's charge meter, limit and tariff, answers clients from it and tells
 * them when it changes. MessageIn dispatches on resource and message id: a client's read is queued
 * by Wait and starts Refresh, whose three card reads are gathered by SimAnswer until ValuesRead
 * reports the changes and answers the queue. New values are taken only once the security server
 * has confirmed the PIN2, and a write the card accepts starts another read. Transaction numbers
 * kept in the single AocServer object tie the answers of card and security server to their
 * requests. AocServer_create has to succeed before aoc_server_instance gives out that object.
 */
#include "aoc_server.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"

namespace {

// ---- The SIM server's charge services (resource 9) ----

constexpr std::uint8_t kSimAcm = 0x15;         // message id of the meter services
constexpr std::uint8_t kSimAcmAnswer = 0x16;
constexpr std::uint8_t kSimPuct = 0x17;
constexpr std::uint8_t kSimPuctAnswer = 0x18;
// Service types travel in byte 2 and message ids in byte 1, so 0x15 can be both kSimAcm and
// kSimMaxSet. kSimMeterRead and kSimPuctRead are both 0x14, and only the message id tells them
// apart.
constexpr std::uint8_t kSimIncrease = 0x12;    // service types
constexpr std::uint8_t kSimMeterRead = 0x14;
constexpr std::uint8_t kSimMaxSet = 0x15;
constexpr std::uint8_t kSimMaxRead = 0x16;
constexpr std::uint8_t kSimPuctSet = 0x13;
constexpr std::uint8_t kSimPuctRead = 0x14;
constexpr std::uint8_t kSimOk = 0x01;          // status byte 3: done, or the value is held
constexpr std::uint8_t kSimMaxReached = 0x19;  // an increase refused at ACMmax
constexpr std::uint8_t kSimInd = 0xEF;
constexpr std::uint8_t kSimCardState = 5;      // service type of the card's state
constexpr std::uint32_t kMeterMax = 0xFFFFFF;  // the card's meters count 24 bits
constexpr std::uint16_t kPriceMax = 0x0FFF;    // 12 bits
constexpr int kExponentMin = -7, kExponentMax = 7;

// ---- The security server (resource 8) ----

constexpr std::uint8_t kSecGet = 0x0A;         // SEC_CODE_GET_REQ
constexpr std::uint8_t kSecGetDone = 0x0B;
constexpr std::uint8_t kSecGetError = 0x0C;
constexpr std::uint8_t kSecPin2 = 4;
constexpr std::uint8_t kSecBlocked = 8;
constexpr std::uint8_t kSecRequestOff = 9;     // the query given up
constexpr std::uint8_t kSecLeft = 15;          // the entry left with the end key
constexpr std::uint8_t kSecBack = 16;          // ... or with back

// ---- The call server (resource 1) ----

constexpr std::uint16_t kCallStatusInd = 0x010C;  // byte 2: 0 no call

// Leaves 30 characters and the terminator, 62 bytes in UCS-2, which fits the one-byte sizes of the
// sub-blocks.
constexpr std::size_t kTextUnits = 31;  // the longest value text, with its terminator

void Trace(const char* text) { trace_task_text(text); }
// Takes two integers at most; a line longer than the buffer is cut by snprintf, not overrun.
void TraceF(const char* format, int a, int b = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    trace_task_text(line);
}

// ---- Port ----

void DefaultToClient(void* server, void* requester, std::uint8_t* m) {
    ConnLayer_SendWithResource(requester, server, AOC_RESOURCE, m);
}
void DefaultIndicate(void* server, std::uint8_t* m) { CM_ComMgr_SendInd(server, m); }
void DefaultToSim(void* server, std::uint8_t* m) { CM_ComMgr_SendToResource(AOC_SIM_RESOURCE, server, m); }
void DefaultToSecurity(void* server, std::uint8_t* m) {
    CM_ComMgr_SendToResource(AOC_SECURITY_RESOURCE, server, m);
}
// Outgoing messages leave through this table, so aoc_server_port_set can divert all four
// directions at once. The entries are called without a null check, so a replacement has to fill
// each of them.
const AocServerPort kDefaultPort = {DefaultToClient, DefaultIndicate, DefaultToSim, DefaultToSecurity};
const AocServerPort* g_port = &kDefaultPort;

AocServer g_server{};
bool g_registered = false;

AocServer* Self(void* o) { return static_cast<AocServer*>(o); }

// ---- Messages ----

std::uint8_t* NewMessage(std::size_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
    if (m) std::memset(m, 0, length);
    else Trace("AOC: no memory for a message, dropped");
    return m;
}

std::uint8_t* Copy(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = NewMessage(bytes.size());
    if (m) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

// Takes a reference on a requester whose answer comes later. Each Hold needs one Release, which is
// done after the answer or in Finish; a null requester passes through both without effect.
void* Hold(void* requester) { return requester ? ooc_as<void>(ooc_send0(requester, CL_DUPLICATE)) : nullptr; }
void Release(void* requester) {
    if (requester) ooc_send0(requester, CL_RELEASE);
}

// Takes over the message: it is either handed to the port or freed here when there is nobody to
// send it to. A null message is ignored, so the result of a failed allocation can be passed
// straight in.
void ToClient(AocServer* s, void* requester, std::uint8_t* m) {
    if (!m) return;
    if (!requester) {
        Trace("AOC: no requester for an answer, dropped");
        CM_KMFMes_Free(m);
        return;
    }
    g_port->to_client(s, requester, m);
}

void Indicate(AocServer* s, std::uint8_t* m) {
    if (m) g_port->indicate(s, m);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Runs from 1 to 255 and then back to 1. It skips 0 because increase_tid uses 0 for no increase
// under way.
std::uint8_t NextSimTid(AocServer* s) {
    if (++s->sim_tid == 0) s->sim_tid = 1;
    return s->sim_tid;
}

bool ToSim(AocServer* s, std::uint8_t* m) {
    if (!m) return false;
    g_port->to_sim(s, m);
    return true;
}

// A status answer (0x15 to 0x18): byte 3 the failure flag, byte 7 the cause.
void Status(AocServer* s, void* requester, std::uint8_t transaction, std::uint8_t id, std::uint8_t code,
            std::uint8_t cause) {
    std::uint8_t* m = NewMessage(AOC_STATUS_ANSWER);
    if (!m) return;
    m[0] = transaction;
    m[1] = id;
    m[2] = code;
    m[AOC_STATUS_FAILED_BYTE] = cause ? 1 : 0;
    m[AOC_STATUS_CAUSE_BYTE] = cause;
    ToClient(s, requester, m);
}

// ---- Values as texts ----

using u128 = unsigned __int128;

// Gives 1 for zero and negative n; callers negate a negative exponent themselves and then divide
// by the result.
u128 Pow10(int n) {
    u128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// A price of 0 counts as no tariff, so amounts are then shown in units. Code that divides by the
// price relies on this test having passed.
bool CurrencyMode(const AocValues& v) { return v.tariff_held && v.price != 0; }

std::u16string Decimal(std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so 24 characters hold it with its terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v));
    return std::u16string(digits, digits + std::strlen(digits));
}

std::u16string Currency(const AocValues& v) {
    std::u16string c;
    for (std::size_t i = 0; i < AOC_CURRENCY_UNITS && v.currency[i]; ++i)
        c += static_cast<char16_t>(static_cast<unsigned char>(v.currency[i]));
    return c;
}

// The price per unit as a decimal text without trailing zeros ("0.25",
// "50"); "0" when there is none.
std::u16string PriceText(const AocValues& v) {
    // With price 25 and exponent -2 the digits "25" are padded to "025" and split into "0.25".
    // With price 50 and exponent -1 the text is first "5.0", then loses the zero and the bare
    // point and ends as "5".
    if (!v.tariff_held || v.price == 0) return u"0";
    if (v.exponent >= 0) return Decimal(static_cast<std::uint64_t>(v.price * Pow10(v.exponent)));
    const int places = -v.exponent;
    std::u16string digits = Decimal(v.price);
    while (digits.size() <= static_cast<std::size_t>(places)) digits.insert(digits.begin(), u'0');
    std::u16string t = digits.substr(0, digits.size() - places) + u"." + digits.substr(digits.size() - places);
    while (t.back() == u'0') t.pop_back();
    if (t.back() == u'.') t.pop_back();
    return t;
}

// The cost of `units` in hundredths of the currency, rounded.
std::uint64_t CostHundredths(const AocValues& v, std::uint32_t units) {
    // The exponent is raised by 2 because the result is in hundredths. Three units at price 125
    // and exponent -3 give 375 with e = -1, and (375 + 5) / 10 = 38, so 0.38. With price 25 and
    // exponent -2, e is 0 and the cost is 75 without rounding.
    const int e = v.exponent + 2;
    u128 cost = static_cast<u128>(units) * v.price;
    if (e >= 0) cost *= Pow10(e);
    else {
        const u128 d = Pow10(-e);
        cost = (cost + d / 2) / d;
    }
    // The product is formed in 128 bits and held at the 64-bit maximum, so a huge amount does not
    // wrap round to a small one.
    const u128 max = ~static_cast<std::uint64_t>(0);
    return static_cast<std::uint64_t>(cost > max ? max : cost);
}

// The rest under the limit, else the meter.
std::uint32_t IdleUnits(const AocValues& v) {
    if (!v.limit) return v.meter;
    return v.meter >= v.limit ? 0 : v.limit - v.meter;
}

// Without a known meter the limit never counts as reached. A limit of 0 means none is set, so it
// is tested before the comparison; otherwise any meter would be at the limit.
bool AtLimit(const AocServer* s) {
    const AocValues& v = s->values;
    return v.meter_held && ((v.limit && v.meter >= v.limit) || s->max_reached);
}

// ---- Sub-blocks ----

void PutText(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    out.push_back(0);
    out.push_back(0);
    // The length is even, so length % 4 is 0 or 2, and that is also the number of bytes missing to
    // the next multiple of four. "12" takes 6 bytes with its terminator and gets 2 more.
    const std::size_t length = 2 * text.size() + 2;
    out.insert(out.end(), length % 4, 0);
}

std::u16string Cut(std::u16string t) {
    if (t.size() > kTextUnits - 1) t.resize(kTextUnits - 1);
    return t;
}

// Byte 2 holds the text size with the terminator but without the padding that PutText adds. A
// reader has to round it up to a multiple of four to find the next sub-block.
void SubBlock(std::vector<std::uint8_t>& out, std::uint8_t id, const std::u16string& text) {
    const std::u16string t = Cut(text);
    out.push_back(id);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(2 * t.size() + 2));
    out.push_back(0);
    PutText(out, t);
}

// Carries two texts, so byte 2 is the size of the currency and byte 3 that of the price. Each text
// is padded on its own, and the price starts at the rounded-up end of the currency.
void TariffBlock(std::vector<std::uint8_t>& out, const AocValues& v) {
    const std::u16string currency = Currency(v);
    const std::u16string price = Cut(PriceText(v));
    out.push_back(AOC_SB_TARIFF);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(2 * currency.size() + 2));
    out.push_back(static_cast<std::uint8_t>(2 * price.size() + 2));
    PutText(out, currency);
    PutText(out, price);
}

// The answer 0x14 (or the indication 0x19 code 17 with `values_only`):
// {transaction, id, code, count, sub-blocks}.
std::uint8_t* ValuesMessage(const AocServer* s, std::uint8_t transaction, std::uint8_t id, std::uint8_t code,
                            bool values_only) {
    const AocValues& v = s->values;
    std::vector<std::uint8_t> out = {transaction, id, code, 0};
    std::uint8_t count = 0;
    // Without a meter the message still has one sub-block, so a reader can tell missing values
    // from a meter at 0.
    if (!v.meter_held) {
        out.insert(out.end(), {AOC_SB_NO_VALUES, 0, 0, 0});
        count = 1;
    } else {
        // A request for the last call's cost gets that sub-block first and the meter second; with
        // other codes the two change places. A full answer has five sub-blocks, and one with
        // values_only has three, as limit and tariff are left out.
        const bool last_first = code == AOC_READ_LAST_CALL_COST;
        if (last_first) {
            SubBlock(out, AOC_SB_LAST_CALL, aoc_server_amount_text(v, s->last_call));
            ++count;
        }
        SubBlock(out, AOC_SB_METER, aoc_server_amount_text(v, v.meter));
        ++count;
        if (!last_first) {
            SubBlock(out, AOC_SB_LAST_CALL, aoc_server_amount_text(v, s->last_call));
            ++count;
        }
        if (!values_only) {
            SubBlock(out, AOC_SB_LIMIT, v.limit ? aoc_server_amount_text(v, v.limit) : u"0");
            TariffBlock(out, v);
            count += 2;
        }
        SubBlock(out, AOC_SB_IDLE, aoc_server_amount_text(v, IdleUnits(v)));
        ++count;
    }
    out[3] = count;
    return Copy(out);
}

// ---- Reading the card ----

void ReadRequest(AocServer* s, std::uint8_t id, std::uint8_t type, std::uint8_t* tid) {
    std::uint8_t* m = NewMessage(4);
    if (!m) return;
    *tid = NextSimTid(s);
    m[0] = *tid;
    m[1] = id;
    m[2] = type;
    m[3] = 0;  // the first meter
    // Counts only reads that were really handed over. The round ends when the count is back at 0,
    // so a read that found no memory is not waited for.
    if (ToSim(s, m)) ++s->reads_out;
}

void AnswerWaiting(AocServer* s);

// Reads the meter, ACMmax and PUCT again; a read asked for while one runs
// follows it.
void Refresh(AocServer* s) {
    if (s->reads_out) {
        s->reread = 1;
        return;
    }
    s->reread = 0;
    // Values and last call are kept as they were before the round. The three answers overwrite
    // s->values one by one, so ValuesRead needs this copy to see what has changed.
    s->before = s->values;
    s->last_call_before = s->last_call;
    ReadRequest(s, kSimAcm, kSimMeterRead, &s->meter_tid);
    ReadRequest(s, kSimAcm, kSimMaxRead, &s->limit_tid);
    ReadRequest(s, kSimPuct, kSimPuctRead, &s->tariff_tid);
    if (!s->reads_out) AnswerWaiting(s);  // nothing could be sent: answer from what is known
}

void Change(AocServer* s, std::uint8_t code) {
    std::uint8_t* m = NewMessage(4);
    if (!m) return;
    m[1] = AOC_VALUE_CHANGE_IND;
    m[2] = code;
    Indicate(s, m);
}

// Told only when the state differs from the last one told, so repeated reads under the same limit
// send nothing. The construction sets the told state to under the limit, and a first read that
// finds just that stays silent.
void TellLimit(AocServer* s) {
    const std::uint8_t state = AtLimit(s) ? AOC_AT_LIMIT : AOC_UNDER_LIMIT;
    if (state == s->told_at_limit) return;
    s->told_at_limit = state;
    std::uint8_t* m = NewMessage(4);
    if (!m) return;
    m[1] = AOC_LIMIT_IND;
    m[2] = state;
    Indicate(s, m);
}

// A read of the card has ended: what changed is told, the waiting reads
// are answered.
void ValuesRead(AocServer* s, const AocValues& before, std::uint32_t last_before) {
    const AocValues& v = s->values;
    // The last call costs what the meter gained since the call began: started at 120 and now 135
    // gives 15. A meter below its start, as after a reset, gives 0 instead of wrapping. This has
    // to come before the comparison with last_before and before the waiting reads are answered.
    if (s->call_ended) {
        s->call_ended = 0;
        s->last_call = v.meter >= s->call_start_meter ? v.meter - s->call_start_meter : 0;
    }
    // A refused increase counts as the limit reached until a read shows no limit or a meter below
    // it. The flag has to be settled before TellLimit looks at it.
    if (v.limit == 0 || v.meter < v.limit) s->max_reached = 0;
    // The first completed read only sets the starting point, and a meter missing before or after
    // leaves nothing to compare. In these cases no change is indicated, but the limit state and
    // the waiting reads are still dealt with.
    if (s->read && v.meter_held && before.meter_held) {
        if ((before.limit != 0) != (v.limit != 0)) Change(s, v.limit ? AOC_CHANGE_LIMIT_SET : AOC_CHANGE_LIMIT_CLEARED);
        if (CurrencyMode(before) != CurrencyMode(v))
            Change(s, CurrencyMode(v) ? AOC_CHANGE_CURRENCY : AOC_CHANGE_UNITS);
        const bool tariff = before.price != v.price || before.exponent != v.exponent ||
                            std::memcmp(before.currency, v.currency, sizeof v.currency) != 0;
        if (before.meter != v.meter || before.limit != v.limit || last_before != s->last_call || tariff)
            Indicate(s, ValuesMessage(s, 0, AOC_VALUE_CHANGE_IND, AOC_CHANGE_VALUES, true));
    }
    s->read = 1;
    TellLimit(s);
    AnswerWaiting(s);
    // Comes last because Refresh takes a new copy of the values. Requests queued while this round
    // was running have been answered from it above; the further round serves to indicate later
    // changes.
    if (s->reread) Refresh(s);
}

// Uses up the waiting entry: its requester is released here even if no message could be made, so
// an entry must not be answered twice.
void Answer(AocServer* s, const AocWaiting& w) {
    std::uint8_t* m = nullptr;
    switch (w.id) {
    case AOC_READ_VALUES_REQ: m = ValuesMessage(s, w.transaction, AOC_READ_VALUES_RESP, w.code, false); break;
    case AOC_READ_ALL_REQ:
        if ((m = NewMessage(4))) {
            m[0] = w.transaction;
            m[1] = AOC_READ_ALL_IND;
            m[2] = s->values.meter_held ? 0 : 1;
        }
        break;
    case AOC_START_REQ:
        if ((m = NewMessage(4))) {
            m[0] = w.transaction;
            m[1] = AOC_START_RESP;
            if (s->values.meter_held) {
                m[2] = AOC_VALUES;
                m[3] = AtLimit(s) ? AOC_AT_LIMIT : AOC_UNDER_LIMIT;
            } else {
                m[2] = AOC_NO_VALUES;
            }
        }
        break;
    default: break;
    }
    ToClient(s, w.requester, m);
    Release(w.requester);
}

// The list is copied and emptied before the first answer goes out, so a read that comes in while
// answers are being sent is queued afresh and is neither overwritten nor answered twice.
void AnswerWaiting(AocServer* s) {
    const std::uint8_t n = s->waiting_count;
    AocWaiting waiting[AOC_MAX_WAITING];
    std::memcpy(waiting, s->waiting, n * sizeof *waiting);
    s->waiting_count = 0;
    for (std::uint8_t i = 0; i < n; ++i) Answer(s, waiting[i]);
}

void Wait(AocServer* s, void* sender, const std::uint8_t* p) {
    // With the list full the request gets no answer, only a trace. The check comes before Hold, so
    // no reference is left over.
    if (s->waiting_count >= AOC_MAX_WAITING) {
        TraceF("AOC: too many reads waiting, request 0x%02X dropped", p[1]);
        return;
    }
    // Only these few bytes of the request are kept, because MessageIn frees the message once the
    // handler returns.
    s->waiting[s->waiting_count++] = AocWaiting{Hold(sender), p[0], p[1], p[2]};
    Refresh(s);
}

// The card's answers (0x0916, 0x0918): reads and writes by their service
// type and transaction.
void SimAnswer(AocServer* s, const std::uint8_t* p, std::uint32_t n) {
    // Bytes 0 to 3 can be read without a check since MessageIn has dropped anything shorter.
    // Longer fields are guarded by n: 8 bytes for a meter value and 15 for a tariff.
    const std::uint8_t tid = p[0], id = p[1], type = p[2], status = p[3];
    bool read = false;
    if (s->reads_out && id == kSimAcmAnswer && type == kSimMeterRead && tid == s->meter_tid) {
        s->values.meter_held = status == kSimOk && n >= 8;
        s->values.meter = s->values.meter_held ? Get32(p + 4) & kMeterMax : 0;
        read = true;
    } else if (s->reads_out && id == kSimAcmAnswer && type == kSimMaxRead && tid == s->limit_tid) {
        // A refused or short answer leaves 0, which the rest of the code reads as no limit.
        s->values.limit = status == kSimOk && n >= 8 ? Get32(p + 4) & kMeterMax : 0;
        read = true;
    } else if (s->reads_out && id == kSimPuctAnswer && type == kSimPuctRead && tid == s->tariff_tid) {
        s->values.tariff_held = status == kSimOk && n >= 15;
        std::memset(s->values.currency, 0, sizeof s->values.currency);
        s->values.price = 0;
        s->values.exponent = 0;
        if (s->values.tariff_held) {
            for (std::size_t i = 0; i < AOC_CURRENCY_UNITS; ++i) {
                const std::uint16_t c = static_cast<std::uint16_t>(p[4 + 2 * i] << 8 | p[5 + 2 * i]);
                if (c == 0) break;
                // Currency characters outside printable ASCII become '?', so the kept text has one
                // byte per character and ends at the first 0.
                s->values.currency[i] = c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
            }
            s->values.price = static_cast<std::uint16_t>((p[12] << 8 | p[13]) & kPriceMax);
            // The exponent is a signed byte, so 0xFE is -2. Holding it between -7 and 7 bounds the
            // powers of ten, and the largest price, 4095 with exponent 7, still fits the 64 bits
            // that PriceText uses.
            const int e = static_cast<std::int8_t>(p[14]);
            s->values.exponent = static_cast<std::int8_t>(e < kExponentMin ? kExponentMin : e > kExponentMax ? kExponentMax : e);
        }
        read = true;
    } else if (s->increase_tid && id == kSimAcmAnswer && type == kSimIncrease && tid == s->increase_tid) {
        // Cleared first, so that a further increase is accepted again. The values are read anew
        // whatever the status, because the kept meter is not changed by the increase itself.
        s->increase_tid = 0;
        if (status == kSimMaxReached) s->max_reached = 1;
        Refresh(s);
        return;
    } else if (s->write_requester && tid == s->write_tid &&
               ((id == kSimAcmAnswer && type == kSimMaxSet) || (id == kSimPuctAnswer && type == kSimPuctSet))) {
        // The slot is emptied before the answer goes out, so a write that arrives during the send
        // is not refused as busy. The reference moves to the local variable and is released after
        // the answer.
        void* requester = s->write_requester;
        s->write_requester = nullptr;
        // Only an accepted price uses up the pending currency; after a refusal it stays for the
        // next attempt.
        if (status == kSimOk && s->write_code == AOC_WRITE_PRICE) s->currency_pending = 0;
        Status(s, requester, s->write_transaction, AOC_WRITE_RESP, s->write_code,
               status == kSimOk ? 0 : AOC_CAUSE_CARD_REFUSED);
        Release(requester);
        if (status == kSimOk) Refresh(s);
        return;
    } else {
        TraceF("AOC: SIM answer 0x%02X of no request (transaction %d), dropped", id, tid);
        return;
    }
    // Only the last outstanding read of the round gets to ValuesRead, so clients do not see a new
    // meter next to an old tariff.
    if (read && --s->reads_out == 0) ValuesRead(s, s->before, s->last_call_before);
}

// ---- The PIN2 ----

void QueryEnd(AocServer* s, std::uint8_t cause) {
    void* requester = s->query_requester;
    s->query_requester = nullptr;
    // The limit and the currency request lie equally far from their answers, so one difference
    // serves for both.
    Status(s, requester, s->query_transaction, s->query_id + (AOC_LIMIT_STATUS_RESP - AOC_LIMIT_STATUS_REQ), 0,
           cause);
    Release(requester);
}

// 0x03 and 0x04: answered at once while the PIN2 is given, else after the
// security server's query.
void StatusRequest(AocServer* s, void* sender, const std::uint8_t* p) {
    const std::uint8_t answer = static_cast<std::uint8_t>(p[1] + (AOC_LIMIT_STATUS_RESP - AOC_LIMIT_STATUS_REQ));
    if (s->granted) {
        Status(s, sender, p[0], answer, 0, 0);
        return;
    }
    // One PIN2 query runs at a time, and a second request is told busy at once instead of being
    // queued.
    if (s->query_requester) {
        Status(s, sender, p[0], answer, 0, AOC_CAUSE_BUSY);
        return;
    }
    std::uint8_t* m = NewMessage(4);
    if (!m) {
        Status(s, sender, p[0], answer, 0, AOC_CAUSE_CODE_FAILED);
        return;
    }
    if (++s->sec_tid == 0) s->sec_tid = 1;
    m[0] = s->sec_tid;
    m[1] = kSecGet;
    m[2] = kSecPin2;
    // The requester and its transaction are recorded before the query leaves, so the answer finds
    // them however soon it comes.
    s->query_requester = Hold(sender);
    s->query_transaction = p[0];
    s->query_id = p[1];
    g_port->to_security(s, m);
}

void SecurityAnswer(AocServer* s, const std::uint8_t* p, std::uint32_t n) {
    // A number other than the current one belongs to an earlier query, so a late answer cannot
    // grant anything to the present one.
    if (!s->query_requester || p[0] != s->sec_tid) {
        TraceF("AOC: security answer 0x%02X of no query, dropped", p[1]);
        return;
    }
    if (p[1] == kSecGetDone) {
        // The grant stays until a client reports that it has left the menus, so later status
        // requests are answered without a new query.
        s->granted = 1;
        QueryEnd(s, 0);
        return;
    }
    // Leaving the entry with either key and giving up the query all count as cancelled. A blocked
    // code has its own cause, and anything else is a failed code.
    const std::uint8_t cause = n >= 3 ? p[2] : 0;
    if (cause == kSecLeft || cause == kSecBack || cause == kSecRequestOff) QueryEnd(s, AOC_CAUSE_CANCELLED);
    else if (cause == kSecBlocked) QueryEnd(s, AOC_CAUSE_BLOCKED);
    else QueryEnd(s, AOC_CAUSE_CODE_FAILED);
}

// ---- Writes ----

// The text of a write: byte 3 its size with the terminator, big-endian
// UCS-2 from byte 4, read within the message.
std::u16string WriteText(const std::uint8_t* p, std::uint32_t n, bool* no_value) {
    std::u16string t;
    const std::uint32_t units = p[3] / 2;
    *no_value = false;
    // Three bounds apply: the size given in the message, kTextUnits, and both bytes of the
    // character lying inside the message. With n = 8 only i = 0 and i = 1 pass, since 5 + 2 * 2 =
    // 9 is beyond the end.
    for (std::uint32_t i = 0; i < units && i < kTextUnits && 5 + 2 * i < n; ++i) {
        const char16_t c = static_cast<char16_t>(p[4 + 2 * i] << 8 | p[5 + 2 * i]);
        // The marker for no value counts only as the first character; further on it is ordinary
        // text.
        if (i == 0 && c == AOC_NO_VALUE_TEXT) {
            *no_value = true;
            return t;
        }
        if (c == 0) break;
        t += c;
    }
    return t;
}

// The limit in units: a text in units, or in currency mode an amount that
// gives at least one unit.
bool LimitUnits(const AocValues& v, const std::u16string& text, std::uint32_t* units) {
    std::uint64_t h = 0;
    if (!aoc_server_parse_hundredths(text, &h)) return false;
    u128 u;
    if (CurrencyMode(v)) {
        // With price 25 and exponent -2, "10.00" is 1000 hundredths and gives 1000 / 25 = 40
        // units. With price 125 and exponent -3, "1.00" gives 100 * 10 / 125 = 8. The division
        // rounds down, so the limit does not exceed the amount entered.
        const int e = v.exponent + 2;
        u = e >= 0 ? h / (static_cast<u128>(v.price) * Pow10(e)) : static_cast<u128>(h) * Pow10(-e) / v.price;
        // An amount too small for one unit would come out as 0, and that would remove the limit
        // instead of setting a very low one.
        if (u == 0 && h != 0) u = 1;
    } else {
        // In units mode the fraction is dropped, so "12.50" is 12 units.
        u = h / 100;
    }
    if (u > kMeterMax) return false;
    *units = static_cast<std::uint32_t>(u);
    return true;
}

// A price text as the card keeps it: at most 12 bits and a power of ten.
bool PriceOf(const std::u16string& text, std::uint16_t* price, std::int8_t* exponent) {
    std::uint64_t mantissa = 0;
    int e = 0, digits = 0;
    bool separator = false;
    for (char16_t c : text) {
        if (c == u'.' || c == u',') {
            if (separator) return false;
            separator = true;
        } else if (c >= u'0' && c <= u'9') {
            // Leading zeros do not count as digits, but behind the separator each still lowers the
            // exponent: "0.05" becomes 5 with exponent -2.
            if (mantissa == 0 && c == u'0') {
                if (separator) --e;
                continue;
            }
            // Eighteen digits fit 64 bits, so the mantissa cannot overflow.
            if (++digits > 18) return false;
            mantissa = mantissa * 10 + (c - u'0');
            if (separator) --e;
        } else {
            return false;
        }
    }
    if (text.empty()) return false;
    if (mantissa == 0) {
        *price = 0;
        *exponent = 0;
        return true;
    }
    // Trailing zeros move into the exponent first, so "0.250" is 25 with exponent -2 and "50" is 5
    // with exponent 1. A mantissa of 0 has to be gone by now, or this loop would not end.
    while (mantissa % 10 == 0) {
        mantissa /= 10;
        ++e;
    }
    // What does not fit 12 bits loses its last digits without rounding: 12345 becomes 1234 with
    // exponent 1, thus 12340.
    while (mantissa > kPriceMax) {
        mantissa /= 10;
        ++e;
    }
    if (e < kExponentMin || e > kExponentMax) return false;
    *price = static_cast<std::uint16_t>(mantissa);
    *exponent = static_cast<std::int8_t>(e);
    return true;
}

void WriteRequest(AocServer* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t code = p[2];
    const auto answer = [&](std::uint8_t cause) { Status(s, sender, p[0], AOC_WRITE_RESP, code, cause); };
    // Handled before the check of the grant, so it is answered with success even when nothing was
    // granted. It ends the grant and discards a currency still waiting for its price.
    if (code == AOC_WRITE_MENUS_LEFT) {
        s->granted = 0;
        s->currency_pending = 0;
        answer(0);
        return;
    }
    if (!s->granted) {
        Trace("AOC: write without the PIN2, refused");
        answer(AOC_CAUSE_NOT_GRANTED);
        return;
    }
    if (s->write_requester) {
        answer(AOC_CAUSE_BUSY);
        return;
    }
    bool no_value = false;
    const std::u16string text = WriteText(p, n, &no_value);
    const AocValues& v = s->values;
    std::uint8_t* m = nullptr;
    switch (code) {
    case AOC_WRITE_LIMIT: {
        std::uint32_t units = 0;
        // The marker for no value skips the parsing and leaves units at 0, which removes the limit
        // on the card.
        if (!no_value && !LimitUnits(v, text, &units)) {
            answer(AOC_CAUSE_BAD_VALUE);
            return;
        }
        if ((m = NewMessage(8))) {
            m[1] = kSimAcm;
            m[2] = kSimMaxSet;
            Put32(m + 4, units);
        }
        break;
    }
    case AOC_WRITE_CURRENCY: {
        if (no_value || text.size() > AOC_CURRENCY_UNITS) {
            answer(AOC_CAUSE_BAD_VALUE);
            return;
        }
        std::memset(s->pending_currency, 0, sizeof s->pending_currency);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            s->pending_currency[i] = c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
        }
        s->currency_pending = 1;
        answer(0);  // written to the card with the price that follows
        return;
    }
    case AOC_WRITE_PRICE: {
        std::uint16_t price = 0;
        std::int8_t exponent = 0;
        // Without a value the price stays 0, and once it is read back the amounts are shown in
        // units again.
        if (!no_value && !PriceOf(text, &price, &exponent)) {
            answer(AOC_CAUSE_BAD_VALUE);
            return;
        }
        // The card takes currency and price in one record, so a price written alone has to carry
        // the currency already held, or that would be lost.
        const char* currency = s->currency_pending ? s->pending_currency : v.currency;
        if ((m = NewMessage(16))) {
            m[1] = kSimPuct;
            m[2] = kSimPuctSet;
            // Only the low byte of each character is set; the high byte is 0 from NewMessage.
            for (std::size_t i = 0; i < AOC_CURRENCY_UNITS && currency[i]; ++i)
                m[5 + 2 * i] = static_cast<std::uint8_t>(currency[i]);
            m[12] = static_cast<std::uint8_t>(price >> 8);
            m[13] = static_cast<std::uint8_t>(price);
            m[14] = static_cast<std::uint8_t>(exponent);
        }
        break;
    }
    default:
        TraceF("AOC: unknown write code %d, refused", code);
        answer(AOC_CAUSE_BAD_VALUE);
        return;
    }
    if (!m) {
        answer(AOC_CAUSE_CARD_REFUSED);
        return;
    }
    // All that SimAnswer needs to match and answer the write is stored before the message goes to
    // the card. The busy check above keeps this single slot from being overwritten.
    s->write_tid = m[0] = NextSimTid(s);
    s->write_requester = Hold(sender);
    s->write_transaction = p[0];
    s->write_code = code;
    ToSim(s, m);
}

// ---- Events ----

void Finish(AocServer* s) {
    for (std::uint8_t i = 0; i < s->waiting_count; ++i) Release(s->waiting[i].requester);
    s->waiting_count = 0;
    Release(s->query_requester);
    s->query_requester = nullptr;
    Release(s->write_requester);
    s->write_requester = nullptr;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&AocServer_Class, o, id, a1, a2, a3);
    AocServer* s = Self(o);
    // The base class has just set up the ConnLayer part, and clearing the whole object would wipe
    // it, so it is saved and put back.
    const ConnLayer cl = s->cl;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->cl = cl;
    s->told_at_limit = AOC_UNDER_LIMIT;
    return r;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Finish(Self(o));
    return ooc_send_super(&AocServer_Class, o, id, a1, a2, a3);
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

void CallStatus(AocServer* s, const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) return;
    // in_call makes only the change from no call to a call store the start meter. Further
    // indications of the same call leave it alone, so the cost covers the whole call.
    if (p[2] != 0 && !s->in_call) {
        s->in_call = 1;
        s->call_start_meter = s->values.meter;
    } else if (p[2] == 0 && s->in_call) {
        s->in_call = 0;
        // Set before Refresh, because the cost is worked out only in ValuesRead, when the new
        // meter is known.
        s->call_ended = 1;
        Refresh(s);
    }
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    AocServer* s = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // The handlers read bytes 0 to 3 without checks of their own, so this test has to stay ahead
    // of them.
    if (n < 4) {
        Trace("AOC: message shorter than 4 bytes, dropped");
        CM_KMFMes_Free(p);
        return 0;
    }
    // The key has the resource in its high byte and the message id in its low byte. It is built
    // from the header only when the caller passes none.
    const std::uint16_t key = a3 ? static_cast<std::uint16_t>(a3)
                                 : static_cast<std::uint16_t>(
                                       zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                       p[1]);
    switch (key) {
    case AOC_RESOURCE << 8 | AOC_READ_VALUES_REQ:
    case AOC_RESOURCE << 8 | AOC_READ_ALL_REQ:
    case AOC_RESOURCE << 8 | AOC_START_REQ: Wait(s, sender, p); break;
    case AOC_RESOURCE << 8 | AOC_INFO_REQ: Status(s, sender, p[0], AOC_INFO_RESP, p[2], 0); break;
    case AOC_RESOURCE << 8 | AOC_LIMIT_STATUS_REQ:
    case AOC_RESOURCE << 8 | AOC_CURRENCY_STATUS_REQ: StatusRequest(s, sender, p); break;
    case AOC_RESOURCE << 8 | AOC_WRITE_REQ: WriteRequest(s, sender, p, n); break;
    case AOC_SIM_RESOURCE << 8 | kSimAcmAnswer:
    case AOC_SIM_RESOURCE << 8 | kSimPuctAnswer: SimAnswer(s, p, n); break;
    case AOC_SIM_RESOURCE << 8 | kSimInd:
        // The card's state changed: reads sent before (which a SIM server
        // not started yet drops) are given up and the values read again.
        if (p[2] == kSimCardState) {
            // The new reads get new transaction numbers, so answers to the abandoned ones no
            // longer match and do not disturb the count.
            s->reads_out = 0;
            Refresh(s);
        }
        break;
    case AOC_SECURITY_RESOURCE << 8 | kSecGetDone:
    case AOC_SECURITY_RESOURCE << 8 | kSecGetError: SecurityAnswer(s, p, n); break;
    case kCallStatusInd: CallStatus(s, p, n); break;
    default: TraceF("AOC: message 0x%04X not handled, dropped", key); break;
    }
    // The message is freed here for each case, so a handler must neither free it nor keep a
    // pointer into it.
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},  {OOC_FINALIZE, Finalise},          {CL_MESSAGE_IN, MessageIn},
    {CL_START, Nothing},         {CL_ACTIVATION_COMPLETE, Nothing}, {CL_DEACTIVATE, Nothing},
    {0, nullptr},
};

// Registered in the running task (a phone run of a test before leaves its
// index behind).
bool Registered() { return g_registered && CM_ComMgr_Record(&g_server) != nullptr; }

}  // namespace

// The 6 is the number of entries in kEvents before the terminator; keep the two in step when a
// handler is added.
const OocClass AocServer_Class = {&AocServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(AocServer), "AocServer"};

void aoc_server_init(AocServer* server) {
    std::memset(static_cast<void*>(server), 0, sizeof *server);
    server->cl = ConnLayer{&AocServer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_send0(server, OOC_CONSTRUCT);
}

void* AocServer_create(std::uint16_t object) {
    // A second call returns the running server and ignores the object number passed in.
    if (Registered()) return &g_server;
    g_registered = false;
    aoc_server_init(&g_server);
    // Any other number than the one asked for counts as a refusal. The record is removed only if
    // there is one, and the null result leaves g_registered false.
    if (CM_ComMgr_Register(&g_server, object, AOC_RESOURCE) != object) {
        Trace("AOC: registration refused");
        if (CM_ComMgr_Record(&g_server)) CM_ComMgr_Unregister(&g_server);
        Finish(&g_server);
        return nullptr;
    }
    static const std::uint16_t events[] = {0};
    // The card state and the call status reach MessageIn through this list. Nothing is read from
    // the card here; the first read starts with a client's request or one of these indications.
    static const std::uint16_t indications[] = {0xFFFF, AOC_SIM_RESOURCE << 8 | kSimInd, kCallStatusInd, 0};
    static const std::uint16_t* lists[] = {events, indications, nullptr};
    CM_ComMgr_SetSubscriptions(&g_server, lists);
    CM_ComMgr_SetReady(&g_server);
    g_registered = true;
    return &g_server;
}

AocServer* aoc_server_instance() { return Registered() ? &g_server : nullptr; }

void aoc_server_delete() {
    if (!Registered()) return;
    Finish(&g_server);
    CM_ComMgr_Unregister(&g_server);
    g_registered = false;
}

// Only the pointer is kept, so the table has to outlive its use. Null puts the default port back.
void aoc_server_port_set(const AocServerPort* port) { g_port = port ? port : &kDefaultPort; }

bool aoc_server_meter_increase(std::uint32_t units) {
    AocServer* s = aoc_server_instance();
    // One increase at a time: false is returned until the card has answered the one before. True
    // only says that the request was handed over; the new meter appears after the read that
    // follows the answer.
    if (!s || s->increase_tid) return false;
    std::uint8_t* m = NewMessage(12);
    if (!m) return false;
    s->increase_tid = m[0] = NextSimTid(s);
    m[1] = kSimAcm;
    m[2] = kSimIncrease;
    Put32(m + 4, units);
    return ToSim(s, m);
}

std::u16string aoc_server_amount_text(const AocValues& v, std::uint32_t units) {
    if (!CurrencyMode(v)) return Decimal(units);
    // 1205 hundredths in the currency EUR become "EUR 12.05"; the two digits are added singly so
    // that the zero is not lost.
    const std::uint64_t h = CostHundredths(v, units);
    std::u16string t = Currency(v) + u" " + Decimal(h / 100) + u".";
    t += static_cast<char16_t>(u'0' + h % 100 / 10);
    t += static_cast<char16_t>(u'0' + h % 10);
    return t;
}

bool aoc_server_parse_hundredths(const std::u16string& text, std::uint64_t* out) {
    std::uint64_t whole = 0, fraction = 0;
    int places = 0, digits = 0;
    bool separator = false;
    for (char16_t c : text) {
        if (c == u'.' || c == u',') {
            if (separator) return false;
            separator = true;
        } else if (c >= u'0' && c <= u'9') {
            if (separator) {
                // Digits after the second are checked but not used, so "0.999" gives 99 and is not
                // rounded up.
                if (places < 2) fraction = fraction * 10 + (c - u'0');
                ++places;
            } else {
                // Twelve digits before the separator keep the result well inside 64 bits, even
                // times 100.
                if (++digits > 12) return false;
                whole = whole * 10 + (c - u'0');
            }
        } else {
            return false;
        }
    }
    // A text without a digit is refused, be it empty or a lone separator, while ".5" is accepted
    // as 50.
    if (digits == 0 && places == 0) return false;
    // A single decimal stands for tenths: "12,5" has fraction 5, which becomes 50, and the result
    // is 1250.
    if (places == 1) fraction *= 10;
    *out = whole * 100 + fraction;
    return true;
}
