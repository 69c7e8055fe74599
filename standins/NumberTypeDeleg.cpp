/*
 * Answers a start request at once with a result the test has set beforehand. Creation hands out
 * the single static delegate, the start copies the request into the log, frees the delegate for
 * reuse and sends the result. The test's settings and the log are shared under a lock, which is
 * released before the requester is called.
 */
#include "NumberTypeDeleg.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr std::uint16_t kStart = 0x9A20, kResult = 0x9A21;
constexpr std::size_t kRecordSize = 234;
constexpr std::size_t kRequestMax = 512;

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_records;
OocWord g_kind = 1;
std::uint8_t g_outcome = NBRTYPE_OUTCOME_ADDED;
// The result record of a request by address, read while the answer runs.
std::uint8_t g_result[4];

struct NumberTypeStandin {
    const OocClass* cls;
    void* requester;
    bool running;
};
// Static storage, so the delegate is never freed; its running flag alone decides whether it can be
// handed out again.
NumberTypeStandin g_deleg;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* d = static_cast<NumberTypeStandin*>(o);
    const auto* record = reinterpret_cast<const std::uint8_t*>(a1);
    // a2: 0 the 234-byte record, else the byte size of a request by address.
    const std::size_t size = a2 ? std::min<std::size_t>(static_cast<std::size_t>(a2), kRequestMax) : kRecordSize;
    OocWord kind;
    std::uint8_t outcome;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (record) g_records.emplace_back(record, record + size);
        kind = g_kind;
        outcome = g_outcome;
    }
    // Cleared before the answer so that the requester can create the next delegate from its
    // handler.
    d->running = false;
    if (!d->requester) return 0;
    // The 234-byte form gets the kind as a plain value; the other form gets a pointer to the
    // four-byte result.
    if (!a2) {
        ooc_send(d->requester, kResult, kind, 0, 0);
        return 0;
    }
    g_result[0] = 0;
    g_result[1] = outcome;
    g_result[2] = g_result[3] = 0;
    ooc_send(d->requester, kResult, ooc_ptr(g_result), 0, 0);
    return 0;
}

const OocEvent kEvents[] = {{kStart, Start}, {0, nullptr}};
const OocClass NumberType_Class = {&NumberType_Class, nullptr, kEvents, 1, sizeof(NumberTypeStandin),
                                   "nbrtypeApplication"};

}  // namespace

void* nbrtypeApplication_create(void* requester) {
    // Null while a delegate is created but not yet started.
    if (g_deleg.running) return nullptr;
    g_deleg = NumberTypeStandin{&NumberType_Class, requester, true};
    return &g_deleg;
}

void number_type_standin_answer(OocWord kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_kind = kind;
}
std::vector<std::vector<std::uint8_t>> number_type_standin_records() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_records;
}
void number_type_standin_outcome(std::uint8_t outcome) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_outcome = outcome;
}
void number_type_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_records.clear();
    g_kind = 1;
    g_outcome = NBRTYPE_OUTCOME_ADDED;
}
