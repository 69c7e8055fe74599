/*
 * Plays the network's side of SMS towards CS_MAIN_TASK. A submission is parsed and its answer
 * built at once, but kept in file-level state until the timer's message arrives; then the
 * acknowledgement or refusal goes out, followed by a status report if one was asked for. Reports
 * on received messages and the memory notice are answered straight away. Outgoing primitives pass
 * through a replaceable table of two functions, which lets a test catch them without the kernel.
 * The result in force is chosen by stepping through a table and is read when a submission arrives.
 */
#include "sms_sim.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "SimOS.h"
#include "SimTrace.h"
#include "cm_timer.h"
#include "coding.h"
#include "cs_radio_stubs.h"
#include "gsm_lib.h"
#include "os.h"
#include "os_mem.h"

namespace {

// ---- Results ----

std::atomic<int> g_index{0};

// ---- The pending answer to the last submission ----

bool g_pending = false;     // an acknowledgement waits for the timer
// Means something only while g_pending is set; g_report holds stale contents when this is false.
bool g_has_report = false;  // and a status report after it
std::uint16_t g_last_request = 0;
SmsSimReport g_ack;
SmsSimReport g_report;

void KernelTimerStart(std::uint16_t ticks) { os_timer_start(SMS_SIM_TIMER, ticks); }
const SmsSimSends kKernel = {sms_sim_primitive_send, KernelTimerStart};
// Holds a pointer, not a copy, so a table installed here must live as long as it is in use.
const SmsSimSends* g_sends = &kKernel;

// ---- The submitted TPDU ----

struct Submit {
    std::uint8_t first;
    std::uint8_t reference;
    // This and `ud` are offsets into the TPDU, so they are valid only with the same octets that
    // were parsed.
    std::uint8_t destination;  // where TP-DA starts
    std::uint8_t pid;
    std::uint8_t dcs;
    std::uint8_t udl;
    std::uint8_t ud;           // where the user data start
    std::uint16_t ud_octets;
};

// True for 0x00 to 0x03, 0x10 to 0x13 and 0xF0 to 0xF3. The answer decides whether the user data
// length counts septets or octets.
bool SevenBit(std::uint8_t dcs) { return (dcs & 0xEC) == 0 || (dcs & 0xFC) == 0xF0; }

// Bits 3 and 4 of the first octet give the validity period's format: relative takes one octet,
// enhanced and absolute take seven, and none takes no room.
std::size_t ValidityOctets(std::uint8_t first) {
    switch (first & 0x18) {
        case 0x10: return 1;
        case 0x08:
        case 0x18: return 7;
        default: return 0;
    }
}

// The fields of an SMS-SUBMIT; false when the octets do not hold them.
bool SubmitRead(const std::uint8_t* t, std::uint8_t n, Submit* s) {
    // Each length check comes before the octets it covers are read. With an 11-digit destination
    // the address takes (11 + 1) / 2 + 2 = 8 octets from offset 2, so TP-PID is at 10 and TP-DCS
    // at 11; with a one-octet validity period the length is at 13 and the user data start at 14.
    std::size_t at = 2;
    if (n < at + 2) return false;
    s->first = t[0];
    s->reference = t[1];
    s->destination = static_cast<std::uint8_t>(at);
    at += (t[at] + 1u) / 2 + 2;
    if (n < at + 2) return false;
    s->pid = t[at];
    s->dcs = t[at + 1];
    at += 2 + ValidityOctets(s->first);
    if (n < at + 1) return false;
    s->udl = t[at++];
    s->ud = static_cast<std::uint8_t>(at);
    // Septets are rounded up to whole octets: 160 septets give (1120 + 7) / 8 = 140 octets. In
    // other codings the length already counts octets.
    s->ud_octets = static_cast<std::uint16_t>(SevenBit(s->dcs) ? (s->udl * 7u + 7) / 8 : s->udl);
    return n >= at + s->ud_octets;
}

// The octets of a length-prefixed block: at most what the block holds.
const std::uint8_t* Counted(const std::uint8_t* block, std::uint8_t* length) {
    *length = 0;
    const std::uint32_t size = os_block_requested_size(block);
    if (size == 0) return nullptr;
    // The count octet itself takes one byte. A block of 9 bytes with a count of 20 yields 8, so a
    // wrong count cannot lead past the block.
    const std::uint32_t room = size - 1;
    *length = static_cast<std::uint8_t>(block[0] < room ? block[0] : room);
    return block + 1;
}

// ---- Blocks to CS_MAIN_TASK ----

template <class T>
T* Primitive(std::uint16_t id) {
    // Returns a zeroed block with its header filled, or null when memory is out; the caller then
    // still owns whatever it meant to attach.
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (!p) {
        SimTrace("SMS simulation: no memory for primitive 0x%X", id);
        return nullptr;
    }
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    p->head = {1, SMS_SIM_LOWER_LAYER, id};
    return p;
}

std::uint8_t* Copy(const std::uint8_t* bytes, std::size_t n) {
    // Empty data still gets a one-byte block, so null means a failed allocation and a report of
    // length 0 keeps a valid pointer.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (b && n) std::memcpy(b, bytes, n);
    return b;
}

// The report is copied before the primitive is allocated, so a failure at either point sends
// nothing and frees what was taken. Once sent, both blocks belong to the receiver.
void SendAcknowledgement() {
    std::uint8_t* report = Copy(g_ack.bytes, g_ack.length);
    if (!report) return;
    if (g_ack.code == 0) {
        auto* p = Primitive<SmsLlSubmitAck>(SMS_LL_SUBMIT_ACK);
        if (!p) return os_block_dealloc(report);
        p->length = g_ack.length;
        p->report = report;
        g_sends->send(p);
    } else {
        auto* p = Primitive<SmsLlSubmitFail>(SMS_LL_SUBMIT_FAIL);
        if (!p) return os_block_dealloc(report);
        p->cause = g_ack.code;
        p->zero = 0;
        p->length = g_ack.length;
        p->report = report;
        g_sends->send(p);
    }
}

void SendStatusReport() {
    std::uint8_t centre[SMS_SIM_TPDU_MAX];
    // The address is the simulation's fixed service centre, not the one that came with the
    // submission.
    const std::uint8_t n = sms_sim_service_centre(centre);
    std::uint8_t* address = Copy(centre, n);
    std::uint8_t* tpdu = Copy(g_report.bytes, g_report.length);
    // All three blocks are needed; if one is missing, the status report is dropped as a whole.
    auto* p = address && tpdu ? Primitive<SmsLlTpduInd>(SMS_LL_TPDU_IND) : nullptr;
    if (!p) {
        os_block_dealloc(address);
        os_block_dealloc(tpdu);
        return;
    }
    p->length = g_report.length;
    p->address = address;
    p->tpdu = tpdu;
    g_sends->send(p);
}

template <class T>
void Answer(std::uint16_t id, void (*fill)(T*, std::uint8_t), std::uint8_t value) {
    if (T* p = Primitive<T>(id)) {
        // `fill` sees a block that is already zeroed, so it sets only the fields that differ from
        // 0. Without memory nothing is sent.
        fill(p, value);
        g_sends->send(p);
    }
}

// ---- The requests ----

// Makes `ack` the pending answer (with `report` after it when given) and
// starts the timer.
void Pend(const SmsSimReport& ack, const SmsSimReport* report) {
    // Both reports are copied, because the caller's are locals that are gone before the timer
    // expires.
    g_ack = ack;
    g_has_report = report != nullptr;
    if (report) g_report = *report;
    g_pending = true;
    g_last_request = SMS_LL_SUBMIT_REQ;
    g_sends->timer_start(SMS_SIM_TIMER_TICKS);
}

// An answer without a report TPDU: the acknowledgement (code 0) or the
// refusal with that RP cause.
void PendBare(std::uint8_t code) {
    SmsSimReport bare{};
    bare.code = code;
    Pend(bare, nullptr);
}

// Every submission is answered, or the phone's SMS server would wait for
// good: an SMS-SUBMIT with its report (and the status report it asked for),
// an SMS-COMMAND by the result in force without a report, a TPDU of another
// type refused as a message type the network does not know, one that does
// not hold its fields as invalid.
void Submitted(const SmsLlRequest* r) {
    std::uint8_t n = 0;
    const std::uint8_t* t = r->second ? Counted(r->second, &n) : nullptr;
    if (!t || n == 0) {
        SimTrace("SMS simulation: a submission without a TPDU, refused");
        return PendBare(SMS_SIM_CAUSE_INVALID);
    }
    // The two low bits are the message type: 1 is SMS-SUBMIT, 2 is SMS-COMMAND.
    switch (t[0] & 3) {
        case 1: break;
        case 2: return PendBare(sms_sim_result_code());
        default:
            SimTrace("SMS simulation: a submitted TPDU of message type %u, refused", t[0] & 3u);
            return PendBare(SMS_SIM_CAUSE_UNKNOWN_TYPE);
    }
    SmsSimReport ack;
    SmsSimReport report;
    // Also fails when the TPDU is well formed but the report would exceed SMS_SIM_TPDU_MAX. The
    // result code is stored in `ack`, so stepping to another result before the expiry does not
    // change this answer.
    if (!sms_sim_submit_report_build(t, n, sms_sim_result_code(), &ack)) {
        SimTrace("SMS simulation: a submitted TPDU of %u octets does not hold its fields, refused", n);
        return PendBare(SMS_SIM_CAUSE_INVALID);
    }
    // Bit 5 of the first octet is the sender's request for a status report. If that report cannot
    // be built, the acknowledgement still goes out alone.
    const bool wanted = (t[0] & 0x20) != 0;
    if (wanted && !sms_sim_status_report_build(t, n, ack, &report)) return Pend(ack, nullptr);
    Pend(ack, wanted ? &report : nullptr);
}

void Expired() {
    // An expiry with nothing pending is ignored, so one that arrives after a clear does no harm.
    if (!g_pending || g_last_request != SMS_LL_SUBMIT_REQ) return;
    // The acknowledgement goes first: the status report refers to a submission the phone must
    // already know as accepted or refused.
    SendAcknowledgement();
    if (g_has_report) SendStatusReport();
    sms_sim_pending_clear();
}

// Guards the list of causes, which is handed out as a copy. The lock is released before the answer
// is sent, so a send that waits does not hold up a reader.
std::mutex g_reports_lock;
std::vector<std::uint8_t> g_report_causes;

void Reported(std::uint8_t value) {
    {
        std::lock_guard<std::mutex> lock(g_reports_lock);
        g_report_causes.push_back(value);
    }
    // Every report is answered: the server waits for the answer before it
    // takes the next received message.
    if (value == 0) {
        // Value 0 reports success; any other value is returned as the cause in the error.
        Answer<SmsLlReportAck>(SMS_LL_REPORT_ACK, [](SmsLlReportAck*, std::uint8_t) {}, 0);
    } else {
        Answer<SmsLlReportError>(
            SMS_LL_REPORT_ERROR,
            [](SmsLlReportError* p, std::uint8_t v) {
                p->one = 1;
                p->cause = v;
            },
            value);
    }
}

// Swapped decimal digits as GSM time stamps use them, keeping the last two: a tm_year of 126 gives
// 26 and so 0x62.
std::uint8_t Semi(int value) {
    const int v = value % 100;
    return static_cast<std::uint8_t>((v % 10) << 4 | v / 10);
}

constexpr char kDelivered[] = "Delivered!";
constexpr char kNotDelivered[] = "Not Delivered!";

}  // namespace

// ---- Results ----

const SmsSimResult sms_sim_results[SMS_SIM_RESULT_COUNT] = {
    {"SMRL_NORMAL", 0x00},
    {"SMRL_ERR_MEMORY_CAPACITY_EXC", 0x16},
    {"SMRL_ERR_NETWORK_OUT_OF_ORDER", 0x26},
    {"SMRL_ERR_TEMPORARY_FAILURE", 0x29},
    {"SMRL_ERR_CONGESTION", 0x2A},
    {"SMRL_ERR_RESOURCES_UNAVAILABLE", 0x2F},
    {"SMRL_ERR_INVALID_REFERENCE", 0x51},
    {"SMRL_ERR_MAND_INFO_ELE_MISSING", 0x60},
    {"SMRL_ERR_MSG_N_COMP_WITH_ST", 0x62},
    {"SMRL_ERR_INVALID_INFO_ELEMENT", 0x63},
    {"SMRL_ERR_PROTOCOL_ERROR", 0x6F},
    {"SMRL_ERR_NOT_IMPLEMENTED", 0x61},
    {"SMRL_MT_ERR_MSG_REJECTED", 0xC0},
};

// A step beyond either end lands on the opposite end, not on a remainder: -1 from the first entry
// selects the last, and +1 from the last selects the first.
void sms_sim_result_select(int step) {
    int now = g_index.load();
    int next = 0;
    do {
        next = now + step;
        if (next < 0) next = SMS_SIM_RESULT_COUNT - 1;
        if (next >= SMS_SIM_RESULT_COUNT) next = 0;
    } while (!g_index.compare_exchange_weak(now, next));
    const char* name = sms_sim_results[next].name;
    // Sends the name without its terminating zero, and only if the port exists.
    if (sms_sim_status_port) HWOutput(sms_sim_status_port, static_cast<std::uint32_t>(std::strlen(name)), name);
}

int sms_sim_result_index() { return g_index.load(); }
std::uint8_t sms_sim_result_code() { return sms_sim_results[g_index.load()].code; }

// ---- Reports ----

void sms_sim_time_stamp(std::uint8_t* out) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    out[0] = Semi(t.tm_year);
    // tm_mon counts from 0, while the time stamp counts months from 1.
    out[1] = Semi(t.tm_mon + 1);
    out[2] = Semi(t.tm_mday);
    out[3] = Semi(t.tm_hour);
    out[4] = Semi(t.tm_min);
    out[5] = Semi(t.tm_sec);
    out[6] = 0x02;
}

bool sms_sim_submit_report_build(const std::uint8_t* tpdu, std::uint8_t length, std::uint8_t code,
                                 SmsSimReport* out) {
    Submit s;
    if (!SubmitRead(tpdu, length, &s)) return false;
    // The size is worked out in full before anything is written, so `out` is untouched when the
    // function returns false. The optional octet is the failure cause, present only for a code
    // other than 0.
    const std::size_t total = 1 + (code ? 1 : 0) + 1 + SMS_SIM_SCTS_SIZE + 3 + s.ud_octets;
    if (total > SMS_SIM_TPDU_MAX) return false;
    std::uint8_t* b = out->bytes;
    std::size_t at = 0;
    b[at++] = s.first & 0x07;
    if (code) b[at++] = 0xC0;
    // The parameter indicator: its three low bits announce TP-PID, TP-DCS and the user data, which
    // must follow in that order.
    b[at++] = 0x07;
    // Remembered because the position moves: 2 for a success, 3 when the failure cause comes
    // before it. The status report reads the time stamp back from here.
    out->scts = static_cast<std::uint8_t>(at);
    sms_sim_time_stamp(b + at);
    at += SMS_SIM_SCTS_SIZE;
    b[at++] = s.pid;
    b[at++] = s.dcs;
    b[at++] = s.udl;
    std::memcpy(b + at, tpdu + s.ud, s.ud_octets);
    at += s.ud_octets;
    out->length = static_cast<std::uint8_t>(at);
    out->code = code;
    return true;
}

// `ack` must come from a successful sms_sim_submit_report_build for the same TPDU, since its time
// stamp offset is used here.
bool sms_sim_status_report_build(const std::uint8_t* tpdu, std::uint8_t length, const SmsSimReport& ack,
                                 SmsSimReport* out) {
    Submit s;
    if (!SubmitRead(tpdu, length, &s)) return false;
    std::uint8_t* b = out->bytes;
    std::size_t at = 0;
    b[at++] = 0x06;
    b[at++] = s.reference;
    char number[GSM_NUMBER_MAX_DIGITS + 2];
    // The destination goes through ASCII and is encoded again as the recipient address, so `at`
    // advances by the encoder's result and not by the original length.
    gsm_bcd_digits_to_ascii(number, tpdu + s.destination);
    at += static_cast<std::size_t>(code_number_to_address(b + at, number));
    // The first time stamp repeats the acknowledgement's, which ties the two reports together; the
    // second is the discharge time, taken now, while the submission is handled.
    std::memcpy(b + at, ack.bytes + ack.scts, SMS_SIM_SCTS_SIZE);
    at += SMS_SIM_SCTS_SIZE;
    sms_sim_time_stamp(b + at);
    at += SMS_SIM_SCTS_SIZE;
    b[at++] = ack.code ? 0x43 : 0x00;
    b[at++] = 0x07;
    b[at++] = s.pid;
    b[at++] = 0x00;
    const char* text = ack.code ? kNotDelivered : kDelivered;
    // Sized for the longer of the two texts, so a longer replacement for the other one would need
    // this changed.
    std::uint8_t codes[sizeof kNotDelivered];
    const auto count = static_cast<std::uint16_t>(std::strlen(text));
    std::memcpy(codes, text, count);
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, codes, count);
    // The length counts characters while `at` advances by packed octets: the 14 characters of "Not
    // Delivered!" take 98 bits, hence 13 octets.
    b[at++] = static_cast<std::uint8_t>(count);
    at += gsm_pack_7bit(b + at, codes, count);
    out->length = static_cast<std::uint8_t>(at);
    out->code = ack.code;
    out->scts = 0;
    return true;
}

std::uint8_t sms_sim_service_centre(std::uint8_t* out) { return gsm_ascii_to_bcd_octets(out, SMS_SIM_SERVICE_CENTRE); }

// ---- SMS_TASK ----

void sms_sim_task_entry() {
    static const CM_TimerPair kTimers[] = {{SMS_SIM_TIMER, CM_TIMER_KIND_SHORT}};
    // The timer is registered before the first receive, so it is known to the task before a
    // submission can start it.
    CM_Timer_TaskInit(kTimers, 1);
    for (;;) sms_sim_message(os_msg_receive());
}

void sms_sim_message(SimWord word) {
    // Words below a pointer's range are expiries of numbered timers, none of
    // which this task owns.
    if (word < 0x1000) return;
    auto* p = reinterpret_cast<std::uint8_t*>(word);
    std::uint16_t id = 0;
    // Copied bytewise, as the id is all that may be read until the kind of message is known.
    std::memcpy(&id, p, sizeof id);
    // The timer's message and the two constant primitives hold only the id.
    switch (id) {
        case SMS_SIM_TIMER_MSG:
            Expired();
            os_block_dealloc(p);
            return;
        case SMS_LL_MEMORY_AVAILABLE:
            Answer<SmsLlMemoryCnf>(SMS_LL_MEMORY_CNF, [](SmsLlMemoryCnf* c, std::uint8_t) { c->one = 1; }, 0);
            os_block_dealloc(p);
            return;
        case SMS_LL_CB_CHANGE_CONST:
            os_block_dealloc(p);
            return;
        default:
            break;
    }
    const bool request = id == SMS_LL_SUBMIT_REQ || id == SMS_LL_REPORT_REQ || id == SMS_LL_CB_LIST ||
                         id == SMS_LL_CB_LIST_2 || id == SMS_LL_CB_CHANGE || id == SMS_LL_PACKET_DATA;
    if (!request) {
        os_block_dealloc(p);
        return;
    }
    // The pointers used below lie inside this size. A shorter block is freed without an answer,
    // and without following pointers it does not fully hold.
    if (os_block_requested_size(p) < sizeof(SmsLlRequest)) {
        SimTrace("SMS simulation: primitive 0x%X too short for its fields, dropped", id);
        os_block_dealloc(p);
        return;
    }
    auto* r = reinterpret_cast<SmsLlRequest*>(p);
    if (id == SMS_LL_SUBMIT_REQ) {
        // Submitted only reads the TPDU and keeps copies of what it builds, so the block can be
        // freed as soon as it returns.
        Submitted(r);
        os_block_dealloc(r->second);
    } else if (id == SMS_LL_REPORT_REQ) {
        Reported(r->value);
    }
    // Reached by every accepted request, including those that get no answer here. The attached
    // block goes before `r`, which holds the pointer to it.
    os_block_dealloc(r->first);
    os_block_dealloc(r);
}

void sms_sim_primitive_send(void* block) {
    const auto* head = static_cast<const SmsLlHeader*>(block);
    // The id is read before the send, because afterwards the receiver owns the block and may free
    // it.
    cs_trace_stub(head->id);
    os_msg_send_wait(SMS_SIM_CS_MAIN_TASK, reinterpret_cast<SimWord>(block));
}

// Null brings back the kernel's table, so g_sends is never null.
void sms_sim_sends_set(const SmsSimSends* sends) { g_sends = sends ? sends : &kKernel; }

void sms_sim_send(void* block) { g_sends->send(block); }

// Does not stop a running timer; its expiry then finds nothing pending.
void sms_sim_pending_clear() {
    g_pending = false;
    g_has_report = false;
    g_last_request = 0;
}

bool sms_sim_pending() { return g_pending; }

std::vector<std::uint8_t> sms_sim_report_causes() {
    std::lock_guard<std::mutex> lock(g_reports_lock);
    return g_report_causes;
}
