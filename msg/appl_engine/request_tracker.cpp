#include "request_tracker.h"

namespace {

RequestTracker::Range range_of(std::uint32_t low, std::uint32_t high) { return {low, high, low}; }

}  // namespace

RequestTracker::RequestTracker(void* owner, std::uint32_t a, std::uint32_t b) : PointerMap(true), owner_(owner) {
    if (b < a) {
        const std::uint32_t t = a;
        a = b;
        b = t;
    }
    if (a == b) b = a + 1;
    const std::uint32_t mid = a + (b - a) / 2;
    range1_ = range_of(a, mid);
    range2_ = range_of(mid + 1, b);
}

RequestTracker::~RequestTracker() = default;

std::uint32_t RequestTracker::advance(Range& range) {
    const std::uint32_t id = range.next;
    range.next = range.next < range.high ? range.next + 1 : range.low;
    return id;
}

std::uint32_t RequestTracker::add(PointerMap& map, Range& range, std::uintptr_t requester,
                                  PushSubscriptionBaseA* listener, void* argument) {
    const std::uint32_t id = advance(range);
    auto* record = static_cast<Pending*>(engine_alloc(sizeof(Pending)));
    if (record) {
        *record = {requester, listener, argument};
        if (map.insert(id, record) != kDone) engine_free(record);
    }
    return id;
}

std::uint32_t RequestTracker::add_request(std::uintptr_t requester, PushSubscriptionBaseA* listener,
                                          void* argument) {
    return add(*this, range1_, requester, listener, argument);
}

std::uint32_t RequestTracker::add_request_2(std::uint32_t value, PushSubscriptionBaseA* listener, void* argument) {
    return add(pending2_, range2_, value, listener, argument);
}

std::uint32_t RequestTracker::complete(std::uint32_t id) {
    PointerMap* map = range1_.holds(id) ? static_cast<PointerMap*>(this) : range2_.holds(id) ? &pending2_ : nullptr;
    if (!map) return id;
    auto* record = static_cast<Pending*>(map->find(id, true));
    if (record) {
        if (record->listener) record->listener->finished(owner_, record->requester, record->argument);
        engine_free(record);
    }
    return 0;
}

std::uint32_t RequestTracker::cancel(std::uint32_t id) {
    PointerMap* map = range1_.holds(id) ? static_cast<PointerMap*>(this) : range2_.holds(id) ? &pending2_ : nullptr;
    if (!map) return 1;
    engine_free(map->find(id, true));
    return 0;
}

void RequestTracker::forget(PointerMap& map, const PushSubscriptionBaseA* listener) {
    for (map.reset(); !map.at_end(); map.advance()) {
        auto* record = static_cast<Pending*>(map.current_value());
        if (record->listener == listener) record->listener = nullptr;
    }
}

void RequestTracker::forget_listener_1(const PushSubscriptionBaseA* listener) { forget(*this, listener); }

void RequestTracker::forget_listener_2(const PushSubscriptionBaseA* listener) { forget(pending2_, listener); }

void RequestTracker::add_listener(PushSubscriptionBaseB* listener) { listeners_.push_back(listener); }

void RequestTracker::remove_listener(PushSubscriptionBaseB* listener) {
    // Without the list's cursor, which a notify under way may be using.
    for (std::uint32_t before = listeners_.count() + 1; listeners_.count() < before;) {
        before = listeners_.count();
        listeners_.remove_item(listener);
    }
}

void RequestTracker::notify(std::uint32_t value) {
    // The cursor is advanced before each call: a listener that takes itself
    // (or the next one) out of the list leaves the walk on the one after.
    listeners_.reset_cursor();
    while (!listeners_.at_end()) {
        auto* listener = static_cast<PushSubscriptionBaseB*>(listeners_.take_current_and_advance());
        listener->notified(owner_, value);
    }
}
