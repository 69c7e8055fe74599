/*
 * Answers requests for numbered test values and repeats the periodic ones to their subscribers. A
 * data request yields one sub-block per id; for periodic items it also gives the requester a slot
 * and puts the items in a delta list that one timer drives. A stop request clears the requester's
 * bits, and an expiry sends the due values and queues their items again. The engine struct carries
 * this state between calls, while replies, proxies and timing go through its ops table.
 * mon_ftd_init must run before the other calls.
 */
#include "mon_ftd.h"

#include <cstring>

#include "mon_trace.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t Mode() { return mon_ftd_mode_bit(); }

// High byte first: 0x0F, 0x28 gives 0x0F28. The caller makes sure that two bytes are there.
std::uint16_t Id(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// An error takes the place of a value: id 0, length 8, then the id asked for and the reason. It
// counts as one sub-block in the header.
void PutError(Bytes& out, std::uint16_t id, std::uint8_t reason) {
    out.insert(out.end(), {0, 0, 8, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), reason, 0});
}

// The value sub-block of an item appended to `out`; false when its value
// function fails.
bool PutValue(Bytes& out, const MonFtdItem& item) {
    // Zero past the id, so bytes that a value function leaves alone go out as 0. The size is the
    // 4-byte header, 2000 bytes of data and 4 spare for padding.
    std::uint8_t sb[4 + 2000 + 4] = {static_cast<std::uint8_t>(item.id >> 8), static_cast<std::uint8_t>(item.id)};
    int length;
    switch (item.kind) {
        case 0: case 5: case 9: case 10: length = 4; break;
        case 1: case 2: case 6: case 7: length = 8; break;
        default: length = 0; break;
    }
    // A null value function counts as a failure, like a negative answer.
    const int r = item.value ? item.value(item.id, sb, 2000) : -1;
    if (r < 0) return false;
    if (item.kind == 3 || item.kind == 8) {
        // The answer is the data length alone, so the header is added and the sum rounded up to 4.
        // For kind 3 and r = 5, byte 3 is 5 and the length is (5 + 4 + 3) & ~3 = 12.
        const int n = r > 2000 ? 2000 : r;
        if (item.kind == 3) sb[3] = static_cast<std::uint8_t>(n > 255 ? 255 : n);
        length = (n + 4 + 3) & ~3;
    } else if (item.kind == 4) {
        // Here the answer includes the header, so 10 gives 12. An answer of 0 would leave no
        // header and is refused.
        length = (r + 3) & ~3;
        if (length < 4 || length > static_cast<int>(sizeof sb)) return false;
    }
    // Set after the value function ran, so a length it wrote itself is replaced. Longer sub-blocks
    // show 255.
    sb[2] = static_cast<std::uint8_t>(length > 255 ? 255 : length);
    out.insert(out.end(), sb, sb + length);
    return true;
}

// Compares through the ops, since a slot usually holds a duplicate whose pointer can differ from
// the requester's.
int SlotOf(MonFtdEngine* e, void* requester) {
    for (unsigned j = 0; j < MON_FTD_SLOTS; ++j)
        if (e->slot_proxy[j] && e->ops->same(e, e->slot_proxy[j], requester)) return static_cast<int>(j);
    return -1;
}

// Delta list: the item goes before the first item due later than its
// period; an item in the list already is left alone. True when the head
// changed.
bool Insert(MonFtdEngine* e, std::uint16_t index) {
    for (std::uint16_t i = e->head; i != MON_FTD_NONE; i = e->state[i].next)
        if (i == index) return false;
    const std::uint32_t period = e->items[index].period;
    std::uint32_t sum = 0;
    std::uint16_t prev = MON_FTD_NONE, at = e->head;
    // Deltas are relative to the item before. With items due at 5 and 8 (deltas 5, 3), a period of
    // 6 stops before the second: the new delta is 6 - 5 = 1 and the second's becomes 3 - 1 = 2. An
    // equal due time goes behind, with delta 0.
    while (at != MON_FTD_NONE && sum + e->state[at].delta <= period) {
        sum += e->state[at].delta;
        prev = at;
        at = e->state[at].next;
    }
    e->state[index].delta = static_cast<std::uint16_t>(period - sum);
    e->state[index].next = at;
    if (at != MON_FTD_NONE) e->state[at].delta = static_cast<std::uint16_t>(e->state[at].delta - e->state[index].delta);
    if (prev == MON_FTD_NONE) {
        e->head = index;
        return true;
    }
    e->state[prev].next = index;
    return false;
}

// True when the head changed.
bool Remove(MonFtdEngine* e, std::uint16_t index) {
    std::uint16_t prev = MON_FTD_NONE;
    for (std::uint16_t i = e->head; i != MON_FTD_NONE; prev = i, i = e->state[i].next) {
        if (i != index) continue;
        const std::uint16_t next = e->state[i].next;
        // The successor takes over the delta, so its due time stays: removing the middle of 5, 1,
        // 2 leaves 5, 3.
        if (next != MON_FTD_NONE) e->state[next].delta = static_cast<std::uint16_t>(e->state[next].delta + e->state[i].delta);
        if (prev == MON_FTD_NONE) e->head = next;
        else e->state[prev].next = next;
        e->state[i].next = MON_FTD_NONE;
        return prev == MON_FTD_NONE;
    }
    return false;
}

void TimerForHead(MonFtdEngine* e) {
    if (e->head == MON_FTD_NONE) {
        e->ops->timer_stop(e);
        return;
    }
    const std::uint16_t h = e->state[e->head].delta;
    const std::uint16_t r = e->ops->timer_remaining(e);
    e->ops->timer_start(e, r != 0 && r < h ? static_cast<std::uint16_t>(h - r) : h);
}

// Only slot_kept is released, because slot_proxy is the requester's own proxy when keep gave none.
// Slots are freed together, never singly, so subscribers is also the next free slot.
void ReleaseAll(MonFtdEngine* e) {
    for (unsigned j = 0; j < MON_FTD_SLOTS; ++j) {
        if (e->slot_kept[j]) e->ops->release(e, e->slot_kept[j]);
        e->slot_kept[j] = nullptr;
        e->slot_proxy[j] = nullptr;
    }
    e->subscribers = 0;
}

void ResetStates(MonFtdEngine* e) {
    for (auto& s : e->state) s = {MON_FTD_NONE, 0, 0};
    e->head = MON_FTD_NONE;
}

// The ids a request holds: its count, cut to the ids its payload carries.
unsigned IdCount(const std::uint8_t* request, std::uint32_t length) {
    if (length < 4) return 0;
    const unsigned n = request[3];
    const unsigned fit = (length - 4) / 2;
    return n < fit ? n : fit;
}

}  // namespace

// Items and ops are held by pointer and must outlive the engine. The server and timer fields are
// left to the caller.
void mon_ftd_init(MonFtdEngine* e, const MonFtdItem* items, std::uint16_t count, const MonFtdOps* ops) {
    e->items = items;
    e->count = count;
    e->ops = ops;
    e->state.assign(count, {MON_FTD_NONE, 0, 0});
    e->head = MON_FTD_NONE;
    for (unsigned j = 0; j < MON_FTD_SLOTS; ++j) e->slot_proxy[j] = e->slot_kept[j] = nullptr;
    e->subscribers = 0;
    e->indications = 0;
}

// Linear search; with duplicate ids the first entry wins.
std::uint16_t mon_ftd_item_find(const MonFtdEngine* e, std::uint16_t id) {
    for (std::uint16_t i = 0; i < e->count; ++i)
        if (e->items[i].id == id) return i;
    return MON_FTD_NONE;
}

std::uint8_t mon_ftd_item_kind(const MonFtdEngine* e, std::uint16_t id) {
    const std::uint16_t i = mon_ftd_item_find(e, id);
    return i == MON_FTD_NONE ? 255 : e->items[i].kind;
}

// Under 2 bytes nothing is answered; with 2 or 3 the answer has n = 0. Since each id gives either
// a value or an error, n can go into the header before the loop.
void mon_ftd_data_req(MonFtdEngine* e, const std::uint8_t* req, std::uint32_t length, void* requester) {
    if (!req || length < 2) return;
    const unsigned n = IdCount(req, length);
    const std::uint8_t mode = Mode();
    const std::uint16_t old_head = e->head;
    Bytes out = {req[0], 0xF0, 5, static_cast<std::uint8_t>(n)};
    for (unsigned k = 0; k < n; ++k) {
        const std::uint16_t id = Id(req + 4 + 2 * k);
        const std::uint16_t i = mon_ftd_item_find(e, id);
        if (i == MON_FTD_NONE) {
            PutError(out, id, mode ? 1 : 2);
            continue;
        }
        const MonFtdItem& item = e->items[i];
        if (!(item.modes & mode)) {
            PutError(out, id, 2);
            continue;
        }
        // Periods 0 and 0xFFFF are answered once, without a subscription.
        if (item.period != 0 && item.period != 0xFFFF) {
            int j = SlotOf(e, requester);
            if (j < 0 && e->subscribers < MON_FTD_SLOTS) {
                // The first subscriber starts from an empty list, without bits that a former
                // holder of the slot may have left.
                if (e->subscribers == 0) ResetStates(e);
                j = e->subscribers++;
                e->slot_proxy[j] = requester;
                e->slot_kept[j] = e->ops->keep(e, requester);
                e->slot_proxy[j] = e->slot_kept[j] ? e->slot_kept[j] : requester;
            }
            if (j < 0) {
                PutError(out, id, 2);
                continue;
            }
            // One bit per slot from the top: slot 0 is 0x80, slot 2 is 0x20. An item already in
            // the list keeps its place, so a second subscriber joins the running schedule.
            e->state[i].bits |= static_cast<std::uint8_t>(0x80 >> j);
            Insert(e, i);
        }
        // A failed value leaves the subscription in place; the item is tried again when it falls
        // due.
        if (!PutValue(out, item)) PutError(out, id, 2);
    }
    // An insertion behind the head leaves the running timer as it is.
    if (e->head != old_head) TimerForHead(e);
    e->ops->send(e, requester, out);
}

void mon_ftd_data_ind_req(MonFtdEngine* e, const std::uint8_t* req, std::uint32_t length, void* requester) {
    if (!req || length < 2) return;
    const unsigned n = IdCount(req, length);
    const std::uint8_t mode = Mode();
    Bytes out = {req[0], 0xF0, 9, 0};
    if (n >= 1 && Id(req + 4) == MON_FTD_STOP_ALL) {
        ReleaseAll(e);
        ResetStates(e);
        e->ops->timer_stop(e);
        e->ops->send(e, requester, out);
        return;
    }
    const std::uint16_t old_head = e->head;
    const int j = SlotOf(e, requester);
    std::uint8_t failed = 0;
    for (unsigned k = 0; k < n; ++k) {
        const std::uint16_t id = Id(req + 4 + 2 * k);
        const std::uint16_t i = mon_ftd_item_find(e, id);
        // 0xFF stands for an accepted stop. Such an id gets no sub-block, so byte 3 of the answer
        // counts the refused ids alone: three ids with one unknown give 1.
        std::uint8_t reason = 0xFF;
        if (i == MON_FTD_NONE) reason = mode ? 1 : 2;
        else if (j < 0) reason = mode ? 0 : 2;
        else if (!(e->items[i].modes & mode)) reason = 2;
        else if (!(e->state[i].bits & (0x80 >> j))) reason = 0;
        if (reason != 0xFF) {
            PutError(out, id, reason);
            ++failed;
            continue;
        }
        e->state[i].bits &= static_cast<std::uint8_t>(~(0x80 >> j));
        // The item leaves the list only when its last subscriber has stopped it.
        if (e->state[i].bits == 0) Remove(e, i);
    }
    out[3] = failed;
    if (e->head == MON_FTD_NONE) {
        // The proxies are released after the answer, which goes to the
        // requester's own proxy.
        e->ops->timer_stop(e);
        e->ops->send(e, requester, out);
        ReleaseAll(e);
        return;
    }
    if (e->head != old_head) TimerForHead(e);
    e->ops->send(e, requester, out);
}

void mon_ftd_timer_expired(MonFtdEngine* e) {
    if (e->head == MON_FTD_NONE) return;
    std::vector<std::uint16_t> due = {e->head};
    // Items due together with the head follow it with delta 0.
    for (std::uint16_t i = e->state[e->head].next; i != MON_FTD_NONE && e->state[i].delta == 0; i = e->state[i].next)
        due.push_back(i);
    for (unsigned j = 0; j < MON_FTD_SLOTS; ++j) {
        if (!e->slot_proxy[j]) continue;
        Bytes out = {e->indications, 0xF0, 5, 0};
        std::uint8_t count = 0;
        for (std::uint16_t i : due) {
            if (!(e->state[i].bits & (0x80 >> j))) continue;
            ++count;
            if (!PutValue(out, e->items[i])) {
                mon_trace_self(0x10042);
                PutError(out, e->items[i].id, 2);
            }
        }
        if (count == 0) continue;
        // A number is used up only by an indication that is sent, and wraps from 255 to 0.
        out[0] = e->indications++;
        out[3] = count;
        e->ops->send(e, e->slot_proxy[j], out);
    }
    // The due items are taken off the head (their time has come, so the
    // next item keeps its delta) and inserted again with their periods.
    for (std::uint16_t i : due) {
        e->head = e->state[i].next;
        e->state[i].next = MON_FTD_NONE;
    }
    // All due items must be off the list first, since Insert skips an item it finds there. With
    // periods 10, 20, 30 the first expiry leaves deltas 10, 10; the first item goes in behind the
    // second with delta 0, so both fall due together.
    for (std::uint16_t i : due) Insert(e, i);
    // The list holds at least the items just inserted, so the head is valid here.
    e->ops->timer_start(e, e->state[e->head].delta);
}

// Does not stop the timer; an expiry after this finds an empty list and returns.
void mon_ftd_clear(MonFtdEngine* e) {
    ReleaseAll(e);
    ResetStates(e);
}
