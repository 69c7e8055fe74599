/*
 * Copies each save request for the test and answers its requester, either within the request or
 * later on the test's call. The script values decide which: Save reads them under g_lock, and when
 * holding it parks the requester in g_waiting until mem_save_standin_answer picks it up. Answers
 * are sent with the lock released, because a requester may send its next request from its handler.
 */
#include "MemSaveApplication.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"

namespace {

struct MemSave {
    const OocClass* cls;
};

std::mutex g_lock;
std::vector<MemSaveSeen> g_requests;
bool g_hold = false;
OocWord g_outcome = 0;
std::uint8_t g_status = 1;
// Room for one requester: each new request overwrites it, with null when answers are not held.
void* g_waiting = nullptr;

std::u16string Copy(const ucs2_char* s, std::size_t max) {
    std::u16string out;
    for (; s && *s && out.size() < max; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// The receiver owns the result record, which is null when memory runs out.
void Answer(void* requester, OocWord outcome, std::uint8_t status) {
    auto* result = static_cast<MEMSAVE_RESULT*>(os_block_alloc(sizeof(MEMSAVE_RESULT)));
    if (result) {
        std::memset(result, 0, sizeof *result);
        result->bytes[5] = status;
    }
    ooc_send2(requester, MEMSAVE_ANSWER, outcome, ooc_ptr(result));
}

OocWord Save(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<MEMSAVE_REQUEST>(a1);
    if (!r) return 0;
    MemSaveSeen seen{r->requester, Copy(r->name, MEMSAVE_NAME_MAX), Copy(r->number, MEMSAVE_NUMBER_MAX),
                     r->third != nullptr, r->location, r->memory, r->place, r->numberType, r->flags, r->kind,
                     r->last, Copy(r->third, MEMSAVE_NUMBER_MAX), r};
    // The strings were copied into seen above. Their pointers are cleared after freeing because
    // the requester keeps the record and must not find stale ones in it.
    if (r->name) os_block_dealloc(r->name);
    if (r->number) os_block_dealloc(r->number);
    if (r->third) os_block_dealloc(r->third);
    r->name = r->number = r->third = nullptr;
    bool hold;
    OocWord outcome;
    std::uint8_t status;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(seen);
        hold = g_hold;
        outcome = g_outcome;
        status = g_status;
        g_waiting = hold ? r->requester : nullptr;
    }
    if (!hold && r->requester) Answer(r->requester, outcome, status);
    return 1;
}

const OocEvent kEvents[] = {{MEMSAVE_SAVE, Save}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(MemSave), "MemSaveApplication"};
MemSave g_app = {&kClass};

}  // namespace

void* mem_save_application_object() { return &g_app; }

std::vector<MemSaveSeen> mem_save_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void mem_save_standin_script(bool hold, OocWord outcome, std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
    g_outcome = outcome;
    g_status = status;
}

// Uses its own outcome and status, not the scripted ones. The requester is cleared as it is taken,
// so a second call gives false.
bool mem_save_standin_answer(OocWord outcome, std::uint8_t status) {
    void* requester;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        requester = g_waiting;
        g_waiting = nullptr;
    }
    if (!requester) return false;
    Answer(requester, outcome, status);
    return true;
}

// A requester still waiting is dropped without an answer.
void mem_save_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_hold = false;
    g_outcome = 0;
    g_status = 1;
    g_waiting = nullptr;
}
