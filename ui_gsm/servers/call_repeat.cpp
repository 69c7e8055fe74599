/*
 * Slows down repeated dialling of numbers that failed and decides whether a dialled string is an
 * emergency number. A failed call gives its number an entry with a wait and starts one of two
 * timers shared by the entries; timer expiries run the waits down, a connected call removes the
 * entry, and the check at set-up turns what is left into restriction bits. The emergency half
 * packs numbers and network codes into one record in permanent memory and unpacks it again for a
 * check. That check tries fixed numbers first, then the SIM's codes, then the stored list. The two
 * halves share no state.
 */
#include "call_repeat.h"

#include <cstring>

#include "cm_timer.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

// ---- Repeat-call list ----

std::uint32_t FrameworkCreate(std::uint8_t user, void* client) {
    return CM_Timer_Create(CM_TIMER_ONESHOT, user, client);
}
const CallRepeatTimerOps kFrameworkTimers = {FrameworkCreate, CM_Timer_Start, CM_Timer_Delete};

// A list without its own table uses the framework timers, so it also works before
// call_repeat_list_init has been called.
const CallRepeatTimerOps* Ops(const CallRepeatList* list) {
    return list->timers ? list->timers : &kFrameworkTimers;
}

// Compares the first 48 characters, as the list keeps them.
bool SameNumber(const ucs2_char* kept, const ucs2_char* number) {
    // Two numbers that differ only after the 48th character share one entry, with its wait and its
    // attempts.
    return ucs2_strncmp(kept, number, CALL_REPEAT_NUMBER_MAX) == 0;
}

// Causes that add one to the attempts. A cause that is neither here nor in UnreachableCause still
// sets a wait but leaves the count alone, so a number failing only with such causes keeps getting
// the wait of its current step.
bool AttemptCause(std::uint8_t cause) {
    switch (cause) {
    case 17: case 18: case 19: case 27: case 34: case 41: case 42: case 44: case 47: return true;
    default: return false;
    }
}
bool UnreachableCause(std::uint8_t cause) {
    switch (cause) {
    case 1: case 3: case 22: case 28: case 38: return true;
    default: return false;
    }
}

// Each timer serves all entries, so one that is already running is left to finish. An entry that
// joins it waits for what remains of the interval, not for a full one.
void StartTimer(CallRepeatList* list, bool five_seconds) {
    std::uint32_t& handle = five_seconds ? list->timer_5s : list->timer_60s;
    bool& running = five_seconds ? list->running_5s : list->running_60s;
    if (running) return;
    const CallRepeatTimerOps* ops = Ops(list);
    // The timer is created on first use and its handle kept for later starts. A handle of 0 means
    // that none exists, so a failed creation is tried again at the next start.
    if (handle == 0)
        handle = ops->create(five_seconds ? CALL_REPEAT_TIMER_5S_USER : CALL_REPEAT_TIMER_60S_USER, list->client);
    if (handle == 0) return;
    // The flag is set only when the start reports success; after a failed start the next call may
    // try again.
    if (ops->start(handle, five_seconds ? CALL_REPEAT_TIMER_5S_TICKS : CALL_REPEAT_TIMER_60S_TICKS) >= 0)
        running = true;
}

// ---- Emergency numbers ----

constexpr std::uint8_t kNineNineNine[2][3] = {{0x54, 0xF4, 0xFF}, {0x32, 0xF4, 0xFF}};

// Takes the length separately, so the number needs no terminator and a tail of a longer string can
// be compared in place.
bool Equals(const ucs2_char* number, std::size_t length, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n != length) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (number[i] != static_cast<unsigned char>(text[i])) return false;
    return true;
}

// 8-bit text of a UCS-2 string (characters beyond the 8-bit set become '?').
void To8Bit(char* out, const ucs2_char* number, std::size_t length) {
    // Writes length + 1 bytes, so the caller has to limit the length to its buffer first, as
    // call_emergency_check does.
    for (std::size_t i = 0; i < length; ++i)
        out[i] = number[i] < 0x100 ? static_cast<char>(number[i]) : '?';
    out[length] = 0;
}

}  // namespace

const CallRepeatTimerOps* call_repeat_framework_timers() { return &kFrameworkTimers; }

// Sets the client and the timer table and nothing else; state, entries and handles keep their
// values, so the list must already hold its defaults.
void call_repeat_list_init(CallRepeatList* list, void* client, const CallRepeatTimerOps* timers) {
    list->client = client;
    list->timers = timers;
}

void call_repeat_list_clear(CallRepeatList* list) {
    for (auto*& e : list->entries) {
        if (e) os_block_dealloc(e);
        e = nullptr;
    }
    list->state = CALL_REPEAT_STATE_EMPTY;
}

// Zeroing the handles and flags after the removal lets StartTimer create new timers if the list is
// used again, and keeps a late expiry of an old handle from matching.
void call_repeat_list_delete(CallRepeatList* list) {
    const CallRepeatTimerOps* ops = Ops(list);
    if (list->timer_5s) ops->remove(list->timer_5s);
    if (list->timer_60s) ops->remove(list->timer_60s);
    list->timer_5s = list->timer_60s = 0;
    list->running_5s = list->running_60s = false;
    call_repeat_list_clear(list);
}

// Entries can have gaps between them, because a connected call frees its slot wherever it is;
// every slot is therefore looked at.
const CallRepeatEntry* call_repeat_find(const CallRepeatList* list, const ucs2_char* number) {
    if (!number) return nullptr;
    for (const CallRepeatEntry* e : list->entries)
        if (e && SameNumber(e->number, number)) return e;
    return nullptr;
}

// Finds or creates the number's entry, picks the wait from the attempts so far, then counts the
// failure and starts the matching timer unless the number is now barred.
void call_repeat_failure(CallRepeatList* list, const ucs2_char* number, std::uint8_t cause) {
    if (!number) return;
    CallRepeatEntry* entry = nullptr;
    CallRepeatEntry** free_slot = nullptr;
    for (auto*& e : list->entries) {
        if (!e) {
            // The first gap is remembered but the scan goes on, since the number may have an entry
            // behind it and must not get a second one.
            if (!free_slot) free_slot = &e;
        } else if (SameNumber(e->number, number)) {
            entry = e;
            break;
        }
    }
    // No slot for a new number: nothing is recorded for it, but the full state makes
    // call_repeat_check bar numbers that have no entry.
    if (!entry && !free_slot) {
        list->state = CALL_REPEAT_STATE_FULL;
        return;
    }
    if (!entry) {
        entry = static_cast<CallRepeatEntry*>(os_block_alloc(sizeof(CallRepeatEntry)));
        if (!entry) return;
        // Zeroed memory gives the new entry no attempts, no wait and no bar, which the steps below
        // rely on.
        std::memset(entry, 0, sizeof *entry);
        ucs2_strncpy(entry->number, number, CALL_REPEAT_NUMBER_MAX);
        entry->number[CALL_REPEAT_NUMBER_MAX] = 0;
        *free_slot = entry;
    }
    list->state = CALL_REPEAT_STATE_ENTRIES;
    if (entry->attempts < CALL_REPEAT_ATTEMPTS_MAX) {
        // The wait follows the count before this failure is added. With 0 attempts the repetition
        // is 1 and the wait 5 seconds; with 1 to 3 it is 2 to 4 and the wait 1 minute; from 4
        // attempts on it is 3 minutes.
        const unsigned repetition = entry->attempts + 1u;
        entry->wait = repetition == 1 ? CALL_REPEAT_WAIT_5S
                      : repetition <= 4 ? CALL_REPEAT_WAIT_1MIN
                                        : CALL_REPEAT_WAIT_3MIN;
        if (UnreachableCause(cause)) {
            // One more dial is left: its failure bars the number.
            entry->attempts = CALL_REPEAT_ATTEMPTS_MAX;
        } else if (AttemptCause(cause)) {
            ++entry->attempts;
            // The tenth counted failure bars at once: 9 attempts become 10 here.
            if (entry->attempts == CALL_REPEAT_ATTEMPTS_MAX) entry->barred = 1;
        }
    } else {
        // Reached with the attempts already at the maximum, as after an unreachable cause; the
        // cause of this failure no longer matters.
        entry->barred = 1;
    }
    // A bar does not run out with time, so a barred entry needs no timer.
    if (entry->barred || entry->wait == 0) return;
    StartTimer(list, entry->wait == CALL_REPEAT_WAIT_5S);
}

// The loop goes on past the match because it must also learn whether other entries remain. That
// decides between the empty state and, when a slot was freed, the state with entries, which ends
// the barring of unlisted numbers.
void call_repeat_connected(CallRepeatList* list, const ucs2_char* number) {
    if (list->state == CALL_REPEAT_STATE_EMPTY || !number) return;
    bool freed = false, remaining = false;
    for (auto*& e : list->entries) {
        if (!e) continue;
        if (SameNumber(e->number, number)) {
            os_block_dealloc(e);
            e = nullptr;
            freed = true;
        } else {
            remaining = true;
        }
    }
    if (!remaining) list->state = CALL_REPEAT_STATE_EMPTY;
    else if (freed) list->state = CALL_REPEAT_STATE_ENTRIES;  // an entry is free again
}

std::uint16_t call_repeat_check(const CallRepeatList* list, const ucs2_char* number) {
    if (list->state == CALL_REPEAT_STATE_EMPTY) return 0;
    const CallRepeatEntry* e = call_repeat_find(list, number);
    // The bar is tested before the wait, as a barred entry can still hold a wait from its last
    // counted failure.
    if (e) {
        if (e->barred) return CALL_RESTRICT_REPEAT_BARRED;
        if (e->wait != 0) return CALL_RESTRICT_REPEAT_WAIT;
        return 0;
    }
    return list->state == CALL_REPEAT_STATE_FULL ? CALL_RESTRICT_REPEAT_BARRED : 0;
}

bool call_repeat_timer_expiry(CallRepeatList* list, std::uint32_t handle) {
    // 0 is also the value of a timer not yet created, so it would match one if let through.
    if (handle == 0) return false;
    const bool five = handle == list->timer_5s;
    const bool sixty = handle == list->timer_60s;
    if (!five && !sixty) return false;
    // The flags must drop before the entries are visited, or the restart below would find the
    // timer still marked as running.
    if (five) list->running_5s = false;
    if (sixty) list->running_60s = false;
    // The expiry belongs to this list, hence true, but in these two states no wait is run down.
    if (list->state == CALL_REPEAT_STATE_EMPTY || list->state == CALL_REPEAT_STATE_FULL) return true;
    for (CallRepeatEntry* e : list->entries) {
        if (!e) continue;
        // A 5-second wait ends at the expiry of either timer. Longer waits need the 60-second one:
        // a wait of 36 goes to 24, 12 and 0 over three expiries.
        if (e->wait < CALL_REPEAT_WAIT_1MIN) e->wait = 0;
        else if (sixty) e->wait = static_cast<std::uint8_t>(e->wait - CALL_REPEAT_WAIT_1MIN);
        // Restarted once for the first unbarred entry still waiting; the running flag then stops
        // further starts in this loop.
        if (sixty && !list->running_60s && e->wait != 0 && !e->barred) StartTimer(list, false);
    }
    return true;
}

// ---- Emergency numbers ----

bool call_network_code_match(const std::uint8_t entry[3], const std::uint8_t network[3]) {
    // A third byte of 0xFF compares the country alone: the first byte and the low half of the
    // second. The high half belongs to the network code and is masked out, so {0x32, 0xF4, 0xFF}
    // covers {0x32, 0x04, 0x01}.
    if (entry[2] == 0xFF) {
        if (entry[0] == 0xFF) return true;
        return entry[0] == network[0] && (entry[1] & 0x0F) == (network[1] & 0x0F);
    }
    return entry[0] == network[0] && entry[1] == network[1] && entry[2] == network[2];
}

// The record holds a count and the zero-terminated numbers, a count and the 3-byte codes, then a
// count and the index pairs. "112" for one network takes 1 + 8 + 1 + 3 + 1 + 2 = 16 bytes. Number
// A in networks X and Y plus B in X gives the pairs 0,0 then 0,1 then 1,0. Counts and indices are
// single bytes, so the caller must keep the list short.
std::vector<std::uint8_t> call_emergency_record_build(const CallEmergencyNumber* entries, std::size_t count) {
    std::vector<std::size_t> numbers, codes;  // first appearance in `entries`
    std::vector<std::uint8_t> pairs;
    for (std::size_t i = 0; i < count; ++i) {
        const CallEmergencyNumber& e = entries[i];
        std::size_t n = 0, c = 0;
        for (; n < numbers.size(); ++n) {
            const CallEmergencyNumber& o = entries[numbers[n]];
            // Lengths are compared first, so that "11" does not match the start of "112".
            if (o.length == e.length && std::memcmp(o.number, e.number, e.length * sizeof(ucs2_char)) == 0) break;
        }
        if (n == numbers.size()) numbers.push_back(i);
        for (; c < codes.size(); ++c)
            if (std::memcmp(entries[codes[c]].network, e.network, 3) == 0) break;
        if (c == codes.size()) codes.push_back(i);
        pairs.push_back(static_cast<std::uint8_t>(n));
        pairs.push_back(static_cast<std::uint8_t>(c));
    }
    std::vector<std::uint8_t> record;
    record.push_back(static_cast<std::uint8_t>(numbers.size()));
    for (std::size_t n : numbers) {
        const CallEmergencyNumber& e = entries[n];
        // Runs one step past the last character to write the terminator the parser looks for.
        for (std::size_t k = 0; k <= e.length; ++k) {
            const ucs2_char c = k < e.length ? e.number[k] : 0;
            std::uint8_t bytes[2];
            std::memcpy(bytes, &c, 2);  // host byte order
            record.insert(record.end(), bytes, bytes + 2);
        }
    }
    record.push_back(static_cast<std::uint8_t>(codes.size()));
    for (std::size_t c : codes) record.insert(record.end(), entries[c].network, entries[c].network + 3);
    record.push_back(static_cast<std::uint8_t>(count));
    record.insert(record.end(), pairs.begin(), pairs.end());
    return record;
}

// Walks the record in the order it was built and checks each part against the remaining bytes
// before reading it. Bytes after the last pair are ignored.
bool call_emergency_record_parse(const std::uint8_t* record, std::size_t length,
                                 std::vector<CallEmergencyNumber>& entries) {
    entries.clear();
    std::size_t at = 0;
    if (!record || length < 1) return false;
    struct Number {
        std::uint8_t length;
        ucs2_char text[CALL_EMERGENCY_NUMBER_MAX + 1];
    };
    std::vector<Number> numbers(record[at++]);
    for (Number& n : numbers) {
        n = {};
        for (std::size_t k = 0;; ++k) {
            // Six characters and a terminator fit, with the terminator at k = 6. A seventh
            // character still lands in the last element of the text, and k = 7 then refuses the
            // record.
            if (at + 2 > length || k > CALL_EMERGENCY_NUMBER_MAX) return false;
            ucs2_char c;
            std::memcpy(&c, record + at, 2);
            at += 2;
            if (c == 0) break;
            n.text[k] = c;
            n.length = static_cast<std::uint8_t>(k + 1);
        }
    }
    if (at >= length) return false;
    const std::size_t codes = record[at++];
    if (codes * 3 > length - at) return false;
    const std::uint8_t* code_table = record + at;
    at += codes * 3;
    if (at >= length) return false;
    const std::size_t count = record[at++];
    if (count * 2 > length - at) return false;
    for (std::size_t i = 0; i < count; ++i, at += 2) {
        const std::uint8_t n = record[at], c = record[at + 1];
        if (n >= numbers.size() || c >= codes) {
            // Earlier pairs may already have been added; they are dropped so that a failure leaves
            // no entries.
            entries.clear();
            return false;
        }
        CallEmergencyNumber e{};
        std::memcpy(e.network, code_table + 3 * c, 3);
        e.length = numbers[n].length;
        std::memcpy(e.number, numbers[n].text, sizeof e.number);
        entries.push_back(e);
    }
    return true;
}

// Checks the whole list before touching the memory, so a refused request leaves the stored record
// as it was.
std::uint8_t call_emergency_list_store(const CallEmergencyNumber* entries, std::size_t count) {
    if (count > CALL_EMERGENCY_LIST_MAX) return 0;
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].length > CALL_EMERGENCY_NUMBER_MAX) return 0;
    if (count == 0) {
        const std::uint8_t status = pmm_record_delete(CALL_EMERGENCY_PMM_GROUP, CALL_EMERGENCY_PMM_RECORD);
        // A record that was not there to delete counts as success, since the list is empty either
        // way.
        return status == PMM_OK || status == PMM_EMPTY || status == PMM_MISSING || status == PMM_INDEX_RANGE ? 1 : 0;
    }
    const std::vector<std::uint8_t> record = call_emergency_record_build(entries, count);
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(record.size())));
    if (!block) return 0;
    std::memcpy(block, record.data(), record.size());
    return pmm_record_write(CALL_EMERGENCY_PMM_GROUP, CALL_EMERGENCY_PMM_RECORD, block,
                            static_cast<std::int32_t>(record.size())) == PMM_OK
               ? 1
               : 0;
}

// The size is checked before the buffer is made from it, and each failure path leaves the entries
// empty, so callers may ignore the result.
bool call_emergency_list_load(std::vector<CallEmergencyNumber>& entries) {
    entries.clear();
    std::uint32_t size = 0;
    if (pmm_record_size_get(CALL_EMERGENCY_PMM_GROUP, CALL_EMERGENCY_PMM_RECORD, &size) != PMM_OK || size == 0 ||
        size > PMM_RECORD_MAX_LENGTH)
        return false;
    std::vector<std::uint8_t> record(size);
    if (pmm_record_read(CALL_EMERGENCY_PMM_GROUP, CALL_EMERGENCY_PMM_RECORD, 0, -1, record.data()) != PMM_OK)
        return false;
    return call_emergency_record_parse(record.data(), record.size(), entries);
}

bool call_emergency_check(const ucs2_char* number, std::size_t length, std::uint8_t call_mode,
                          const std::uint8_t network[3], const CallSimEmergencyCodes& sim_codes) {
    if (!number || length == 0) return false;
    // These three count in each network and call mode, even when the network is unknown.
    if (Equals(number, length, "112") || Equals(number, length, "911") || Equals(number, length, "08")) return true;
    // This number counts only where one of the two country codes covers the network; elsewhere it
    // goes on to the later checks like other numbers.
    if (Equals(number, length, "999"))
        for (const auto& code : kNineNineNine)
            if (call_network_code_match(code, network)) return true;
    if (call_mode == CALL_MODE_SIM_TOOLKIT) return false;
    // The limit also keeps the text and its terminator within the 7-byte buffer.
    if (length < 7) {
        char text[CALL_EMERGENCY_NUMBER_MAX + 1];
        To8Bit(text, number, length);
        // An empty code is skipped as an unused slot.
        for (const auto& code : sim_codes)
            if (code[0] != 0 && std::strncmp(text, code, CALL_EMERGENCY_NUMBER_MAX) == 0) return true;
    }
    std::vector<CallEmergencyNumber> stored;
    // The result is not needed: after a failure the list is empty and the loop finds nothing.
    call_emergency_list_load(stored);
    for (const CallEmergencyNumber& e : stored)
        if (e.length == length && std::memcmp(e.number, number, length * sizeof(ucs2_char)) == 0 &&
            call_network_code_match(e.network, network))
            return true;
    return false;
}

std::size_t call_emergency_search(const ucs2_char* number, std::size_t length, std::uint8_t search_mode,
                                  const std::uint8_t network[3], const CallSimEmergencyCodes& sim_codes,
                                  std::size_t* start) {
    if (start) *start = 0;
    if (!number || length == 0) return 0;
    if (search_mode == 0)
        return call_emergency_check(number, length, CALL_MODE_VOICE, network, sim_codes) ? length : 0;
    // Nine characters give starts 3 to 7, so tails of 6 down to 2 characters. For "5911", if the
    // whole string is no emergency number, start 1 finds "911" and the result is 3. Short strings
    // are clamped to start 0 because the subtraction is unsigned.
    const std::size_t first = length > 6 ? length - 6 : 0;
    const std::size_t last = length > 2 ? length - 2 : 0;
    for (std::size_t at = first; at <= last; ++at) {
        if (at + 2 > length) break;  // the end found must start at most n - 2
        if (call_emergency_check(number + at, length - at, CALL_MODE_VOICE, network, sim_codes)) {
            if (start) *start = at;
            return length - at;
        }
    }
    return 0;
}
