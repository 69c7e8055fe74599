#include "NumberTypeDeleg.h"

#include <mutex>

namespace {

constexpr std::uint16_t kStart = 0x9A20, kResult = 0x9A21;
constexpr std::size_t kRecordSize = 234;

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_records;
OocWord g_kind = 1;

struct NumberTypeStandin {
    const OocClass* cls;
    void* requester;
    bool running;
};
NumberTypeStandin g_deleg;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<NumberTypeStandin*>(o);
    const auto* record = reinterpret_cast<const std::uint8_t*>(a1);
    OocWord kind;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (record) g_records.emplace_back(record, record + kRecordSize);
        kind = g_kind;
    }
    d->running = false;
    if (d->requester) ooc_send(d->requester, kResult, kind, 0, 0);
    return 0;
}

const OocEvent kEvents[] = {{kStart, Start}, {0, nullptr}};
const OocClass NumberType_Class = {&NumberType_Class, nullptr, kEvents, 1, sizeof(NumberTypeStandin),
                                   "nbrtypeApplication"};

}  // namespace

void* nbrtypeApplication_create(void* requester) {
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
void number_type_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_records.clear();
    g_kind = 1;
}
