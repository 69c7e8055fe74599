/*
 * Plays a dialog that lives from its creation to its one answer. The request handler records the
 * seven words and either answers straight away or parks the dialog in the held list, which a later
 * test call drains. Both ways end in AnswerAndFree, which frees the dialog and then reports to its
 * owner. The mutex guards the settings, the request log and the held list, and is released before
 * an event goes to an owner.
 */
#include "RtcDeleg.h"

#include <cstring>
#include <mutex>

#include "cm_connlayer.h"
#include "os_mem.h"

namespace {

struct RtcDeleg {
    ConnLayer base;
    void* owner;
    bool picker;  // the date picker's form: 0x9A93 after the answer
};

std::mutex g_lock;
OocWord g_answer = 1;
std::vector<std::vector<OocWord>> g_requests;
std::vector<RtcDeleg*> g_held;
std::uint16_t g_year = 2003;
std::uint8_t g_month = 4, g_day = 5;

// The date and the owner are copied out before the block is freed; from there on only locals are
// used. With the lock released too, the owner's handler may create another dialog or call the test
// hooks.
void AnswerAndFree(RtcDeleg* self, OocWord answer) {
    RtcDelegResult result{answer, 0, 0, 0, 0};
    const bool picker = self->picker;
    if (picker) {
        std::lock_guard<std::mutex> lock(g_lock);
        result.year = g_year, result.month = g_month, result.day = g_day;
    }
    void* owner = self->owner;
    os_block_dealloc(self);
    if (!owner) return;
    ooc_send1(owner, RTC_DELEG_ANSWER, ooc_ptr(&result));
    if (picker) ooc_send0(owner, RTC_DELEG_OTHER);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* self = static_cast<RtcDeleg*>(o);
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto* words = ooc_as<const OocWord>(a1);
        g_requests.push_back(words ? std::vector<OocWord>(words, words + 7) : std::vector<OocWord>{});
        // Words 0, 1 and 6 decide: {1, 8, 0, 0, 0, 1, 0} is the picker's form, the same words
        // ending in 1 are not. A null request is logged as an empty list and counts as no picker.
        self->picker = words && words[0] == 1 && words[1] == 8 && words[6] == 0;
        answer = g_answer;
        if (answer == RTC_DELEG_HOLD) {
            g_held.push_back(self);
            return 0;
        }
    }
    AnswerAndFree(self, answer);
    return 0;
}

const OocEvent kEvents[] = {{RTC_DELEG_REQUEST, Request}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(RtcDeleg), "rtc_delegApplication"};

}  // namespace

void* rtc_delegApplication_create(void* owner) {
    auto* self = static_cast<RtcDeleg*>(os_block_alloc(sizeof(RtcDeleg)));
    if (!self) return nullptr;
    std::memset(self, 0, sizeof *self);
    self->base = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    self->owner = owner;
    return self;
}

void RtcDelegAnswerForTest(OocWord confirmed) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer = confirmed;
}

std::vector<std::vector<OocWord>> RtcDelegRequestsForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void RtcDelegAnswerHeldForTest(OocWord confirmed) {
    std::vector<RtcDeleg*> held;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The swap empties the list under the lock, so a dialog that is held while these answers
        // run waits for the next call.
        held.swap(g_held);
    }
    for (RtcDeleg* self : held) AnswerAndFree(self, confirmed);
}

void RtcDelegResetForTest() {
    std::vector<RtcDeleg*> held;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_answer = 1;
        g_year = 2003, g_month = 4, g_day = 5;
        g_requests.clear();
        held.swap(g_held);
    }
    for (RtcDeleg* self : held) os_block_dealloc(self);
}

void RtcDelegDateForTest(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_year = year, g_month = month, g_day = day;
}
