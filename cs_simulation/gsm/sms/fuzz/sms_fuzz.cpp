/*
 * Drives the SMS simulation with arbitrary input and aborts the process as soon as a result breaks
 * a rule. One entry offers the same octets as a file to the ASCII, binary and cell broadcast
 * readers in turn. The other cuts them into steps and passes each as a message to the task's
 * handler, with its sends replaced by a table that ends in this code. The checker behind that
 * table takes ownership of what is sent: it examines each primitive, frees the blocks it names and
 * counts it. Expiries are delivered as steps too, so no kernel timer runs.
 */
#include "sms_fuzz.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os_mem.h"
#include "sms_sim.h"
#include "sms_sim_files.h"

namespace {

// Aborts directly instead of using assert, so the checks stay active in builds that define NDEBUG.
void Require(bool condition) {
    if (!condition) std::abort();
}

// The stream reads straight from the caller's buffer, which must outlive it. The cast is only for
// fmemopen's signature, since mode "rb" never writes.
std::FILE* Open(const std::uint8_t* data, std::size_t size) {
    return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

// ---- What the task sent ----

int g_sent = 0;

// A block the primitive names: at least `n` bytes, then freed.
void Named(std::uint8_t* block, std::size_t n) {
    // A length of 0 still needs a block: null fails even when n is 0.
    Require(block != nullptr && os_block_requested_size(block) >= n);
    os_block_dealloc(block);
}

void Check(void* block) {
    ++g_sent;
    auto* head = static_cast<SmsLlHeader*>(block);
    Require(head->one == 1 && head->layer == SMS_SIM_LOWER_LAYER);
    Require(os_block_requested_size(block) >= sizeof(SmsLlHeader));
    switch (head->id) {
        case SMS_LL_TPDU_IND: {
            auto* m = static_cast<SmsLlTpduInd*>(block);
            Require(m->address && m->address[0] < 12);
            // The count octet is not part of its own count, so a count of 7 needs a block of 8
            // bytes.
            Named(m->address, m->address[0] + 1u);
            Named(m->tpdu, m->length);
            break;
        }
        case SMS_LL_SUBMIT_ACK: {
            auto* m = static_cast<SmsLlSubmitAck*>(block);
            Named(m->report, m->length);
            break;
        }
        case SMS_LL_SUBMIT_FAIL: {
            // A refusal of an SMS-SUBMIT carries its report with TP-FCS 0xC0;
            // one of another submission none (length 0).
            auto* m = static_cast<SmsLlSubmitFail*>(block);
            // Cause 0 would mean success, which travels as SMS_LL_SUBMIT_ACK instead.
            Require(m->cause != 0 && m->report);
            if (m->length) Require(m->length >= 2 && os_block_requested_size(m->report) >= 2 && m->report[1] == 0xC0);
            Named(m->report, m->length);
            break;
        }
        case SMS_LL_MEMORY_CNF:
        case SMS_LL_REPORT_ACK:
        case SMS_LL_REPORT_ERROR:
            break;
        default:
            std::abort();
    }
    os_block_dealloc(block);
}

// Starts nothing; it only checks the duration asked for. The expiry comes from the input or from
// the end of the run.
void NoTimer(std::uint16_t ticks) { Require(ticks == SMS_SIM_TIMER_TICKS); }
const SmsSimSends kSends = {Check, NoTimer};

const std::uint16_t kTimer = SMS_SIM_TIMER_MSG;
const std::uint16_t kMemory = SMS_LL_MEMORY_AVAILABLE;

// Builds the length-prefixed form the task expects. n must be at most 255 to fit the count octet;
// the callers' n comes from a one-byte length.
std::uint8_t* Counted(const std::uint8_t* bytes, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (!b) return nullptr;
    b[0] = static_cast<std::uint8_t>(n);
    if (n) std::memcpy(b + 1, bytes, n);
    return b;
}

SmsLlRequest* Request(std::uint16_t id, std::uint8_t value) {
    auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
    if (r) *r = SmsLlRequest{id, value, 0, nullptr, nullptr};
    return r;
}

}  // namespace

int sms_file_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int read = 0;
    SmsSimFileMessage m;
    for (int reader = 0; reader < 2; ++reader) {
        std::FILE* f = Open(data, size);
        if (!f) return read;
        const bool ok = reader == 0 ? sms_sim_ascii_file_parse(f, &m) : sms_sim_binary_file_read(f, &m);
        std::fclose(f);
        if (!ok) continue;
        ++read;
        Require(m.address[0] < SMS_SIM_ADDRESS_SIZE);
        // The binary reader takes the whole file as the TPDU, so an accepted message is exactly as
        // long as the input.
        if (reader == 1) Require(m.length == size);
    }
    if (std::FILE* f = Open(data, size)) {
        std::uint8_t page[SMS_SIM_CB_PAGE_SIZE];
        sms_sim_cb_file_read(f, page);
        std::fclose(f);
        // With 10 input bytes, page[0] to page[9] must equal them and the rest must be the fill
        // value; input beyond a page is not compared.
        const std::size_t n = size < sizeof page ? size : sizeof page;
        Require(std::memcmp(page, data, n) == 0);
        for (std::size_t i = n; i < sizeof page; ++i) Require(page[i] == SMS_SIM_CB_FILL);
    }
    return read;
}

int sms_task_fuzz_one(const std::uint8_t* data, std::size_t size) {
    sms_sim_sends_set(&kSends);
    // An answer left pending by an earlier input would make the outcome depend on the order of
    // runs.
    sms_sim_pending_clear();
    g_sent = 0;
    std::size_t at = 0;
    // A single byte left at the end cannot form a step and is ignored.
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        // With 4 bytes of input, a first step {0x02, 0x05, a, b} announces 5 bytes but gets n = 2.
        const std::size_t n = at + length > size ? size - at : length;
        const std::uint8_t* bytes = data + at;
        at += n;
        if ((selector & 1) == 0) {
            SmsLlRequest* r = Request(SMS_LL_SUBMIT_REQ, selector);
            if (!r) break;
            std::uint8_t tpdu[256];
            if (n) std::memcpy(tpdu, bytes, n);
            // Changes only the two type bits: 0xFF becomes 0xFD. Without this, many inputs would
            // be refused by type before their fields are read.
            if (n && (selector & 2)) tpdu[0] = static_cast<std::uint8_t>((tpdu[0] & ~3u) | 1);
            r->first = Counted(reinterpret_cast<const std::uint8_t*>("\x07\x91\x44\x77\x00\x09\x21\xF3"), 8);
            r->second = Counted(tpdu, n);
            sms_sim_message(reinterpret_cast<SimWord>(r));
            continue;
        }
        // The shift binds before the mask, so selectors 1, 3, 5 and 7 reach cases 0, 1, 2 and
        // default; higher bits have no effect.
        switch (selector >> 1 & 3) {
            case 0:
                sms_sim_message(reinterpret_cast<SimWord>(&kTimer));
                break;
            case 1:
                if (SmsLlRequest* r = Request(SMS_LL_REPORT_REQ, n ? bytes[0] : 0)) {
                    r->first = Counted(bytes, n);
                    sms_sim_message(reinterpret_cast<SimWord>(r));
                }
                break;
            case 2:
                sms_sim_message(reinterpret_cast<SimWord>(&kMemory));
                break;
            default:
                // A block of any size with any id.
                if (n >= 2) {
                    // At least 2 bytes are needed because the task reads a 16-bit id first. A
                    // failed allocation leaves the switch, not the loop.
                    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
                    if (!b) break;
                    std::memcpy(b, bytes, n);
                    // Pointer fields are never taken from the input.
                    if (n >= sizeof(SmsLlRequest)) {
                        std::memset(b + offsetof(SmsLlRequest, first), 0, 2 * sizeof(void*));
                    }
                    sms_sim_message(reinterpret_cast<SimWord>(b));
                }
                break;
        }
    }
    // What is still pending goes out.
    sms_sim_message(reinterpret_cast<SimWord>(&kTimer));
    // An expiry must leave nothing pending, whatever steps came before it.
    Require(!sms_sim_pending());
    sms_sim_sends_set(nullptr);
    return g_sent;
}
