// RequestTracker: the pending requests of a client under ids of two ranges,
// each given out in a cycle, and the listener told when an answer comes.
// The tracker is itself the map of the first range.
#pragma once

#include <cstdint>

#include "engine_interfaces.h"
#include "pointer_list.h"
#include "pointer_map.h"

class RequestTracker : public PointerMap {
public:
    // What a pending request keeps: the requester (in the second range a
    // value), the listener told on completion (or null) and its argument.
    struct Pending {
        std::uintptr_t requester;
        PushSubscriptionBaseA* listener;
        void* argument;
    };
    struct Range {
        std::uint32_t low;
        std::uint32_t high;
        std::uint32_t next;
        bool holds(std::uint32_t id) const { return id >= low && id <= high; }
    };

    // The bounds a and b (swapped when b < a; b := a + 1 when equal) are
    // split in the middle: the first range [a, mid], the second
    // [mid + 1, b]. owner: the source every listener is told.
    RequestTracker(void* owner, std::uint32_t a, std::uint32_t b);
    ~RequestTracker() override;

    // A new id of the first (second) range for the request. When that id is
    // still pending, the earlier request keeps it (a completion of the id
    // reaches the earlier listener) and the new one is not kept.
    std::uint32_t add_request(std::uintptr_t requester, PushSubscriptionBaseA* listener, void* argument);
    std::uint32_t add_request_2(std::uint32_t value, PushSubscriptionBaseA* listener, void* argument);
    // Takes the request of the id out and tells its listener
    // finished(owner, requester, argument). 0 when the id lies in one of
    // the ranges (pending or not), else the id.
    std::uint32_t complete(std::uint32_t id);
    // Takes the request out without telling anyone: 0 when the id lies in
    // one of the ranges, else non-zero.
    std::uint32_t cancel(std::uint32_t id);
    // The pending requests of the first (second) range that name the
    // listener keep no listener.
    void forget_listener_1(const PushSubscriptionBaseA* listener);
    void forget_listener_2(const PushSubscriptionBaseA* listener);

    void add_listener(PushSubscriptionBaseB* listener);
    // Every entry of it.
    void remove_listener(PushSubscriptionBaseB* listener);
    // Each listener, in list order, is told notified(owner, value).
    void notify(std::uint32_t value);

    void* owner() const { return owner_; }
    const Range& range_1() const { return range1_; }
    const Range& range_2() const { return range2_; }
    PointerMap& pending_2() { return pending2_; }
    std::uint32_t listener_count() const { return listeners_.count(); }

private:
    static std::uint32_t advance(Range& range);
    std::uint32_t add(PointerMap& map, Range& range, std::uintptr_t requester, PushSubscriptionBaseA* listener,
                      void* argument);
    static void forget(PointerMap& map, const PushSubscriptionBaseA* listener);

    PointerMap pending2_{true};
    PointerList listeners_;
    void* owner_;
    Range range1_;
    Range range2_;
};
