/*
 * Turns engine callbacks into framework events: a constructor stores the target and the event ids,
 * a callback picks a slot counted from 0 and packs its arguments into words, and
 * AdapterTarget::send passes them on. Callbacks that carry objects test the target themselves,
 * because send drops an event without one and the objects would then have no owner. Completion
 * adapters destroy themselves as their last step, so the caller must not touch them once the
 * callback returns. The indication adapters and the counter stay for further calls. The counter
 * also owns a view, which must be in place before its refresh starts.
 */
#include "engine_event_adapters.h"

#include "engine_trace.h"
#include "message_storage.h"
#include "mms_message.h"
#include "msg_engine_interface.h"

// The count in `values` picks the sending function, and anything but 0, 1 or 2 sends all three
// words. An id of 0 is not filtered out, so an adapter must name only slots its constructor
// filled.
void AdapterTarget::send(std::uint32_t which, int values, OocWord a1, OocWord a2, OocWord a3) const {
    if (!target || which > 3) return;
    const std::uint16_t id = events[which];
    switch (values) {
        case 0:
            ooc_send0(target, id);
            break;
        case 1:
            ooc_send1(target, id, a1);
            break;
        case 2:
            ooc_send2(target, id, a1, a2);
            break;
        default:
            ooc_send(target, id, a1, a2, a3);
            break;
    }
}

namespace {

// The storage events hand a reference over as its binding, a base of the
// MessageReference at an offset of its own: the target gets the reference.
MessageReference* AsReference(ReferenceBinding* binding) {
    // The cast moves the pointer from the base back to the start of the object. It has to happen
    // before ooc_ptr, since a plain word carries no type to correct it later. Were the base 8
    // bytes in, 0x1008 would become 0x1000.
    return binding ? static_cast<MessageReference*>(binding) : nullptr;
}

// Slots not given get id 0.
AdapterTarget MakeTarget(void* target, std::uint16_t e1, std::uint16_t e2 = 0, std::uint16_t e3 = 0,
                         std::uint16_t e4 = 0) {
    return AdapterTarget{target, {e1, e2, e3, e4}};
}

}  // namespace

// ---- FolderEventAdapter ----

FolderEventAdapter::FolderEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2)
    : target_(MakeTarget(target, e1, e2)) {}

// Both objects travel in one event, so the target has to take or delete both.
void FolderEventAdapter::stored(MessageReference* reference, MmsMessage* message) {
    if (target_.target) {
        target_.send(0, 2, ooc_ptr(reference), ooc_ptr(message));
    } else {
        delete reference;
        delete message;
    }
    // Comes last because send works on target_, a member of this object.
    delete this;
}
// The message that could not be stored still changes hands: the target gets it as the first word
// and must delete it.
void FolderEventAdapter::store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) {
    if (target_.target) {
        target_.send(1, 3, ooc_ptr(message), code, detail);
    } else {
        delete message;
    }
    delete this;
}
// Nothing is handed over here, so the target test inside send is enough.
void FolderEventAdapter::deleted() {
    target_.send(0, 0);
    delete this;
}
void FolderEventAdapter::failed(std::uint8_t code) {
    target_.send(1, 1, code);
    delete this;
}

// ---- ReferenceEventAdapter ----

ReferenceEventAdapter::ReferenceEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2)
    : target_(MakeTarget(target, e1, e2)) {}

// Slot 0 also serves moved, rewritten and the two successes without a value. The word may thus be
// a message or a reference, and the target must know which operation it started to read it
// correctly.
void ReferenceEventAdapter::loaded(MmsMessage* message) {
    if (target_.target) {
        target_.send(0, 1, ooc_ptr(message));
    } else {
        delete message;
    }
    done();
}
// The failures with only a code share slot 1 and look alike to the target.
void ReferenceEventAdapter::load_failed(std::uint8_t code) {
    target_.send(1, 1, code);
    done();
}
// The reference arrives with its full type here, so it needs no AsReference.
void ReferenceEventAdapter::moved(MessageReference* reference) {
    if (target_.target) {
        target_.send(0, 1, ooc_ptr(reference));
    } else {
        delete reference;
    }
    done();
}
void ReferenceEventAdapter::move_failed(std::uint8_t code) {
    target_.send(1, 1, code);
    done();
}
void ReferenceEventAdapter::delete_failed(std::uint8_t code) {
    target_.send(1, 1, code);
    done();
}
void ReferenceEventAdapter::deleted() {
    target_.send(0, 0);
    done();
}
// Unlike the other failures on slot 1, this one sends three words, the first being a message the
// target must delete.
void ReferenceEventAdapter::rewrite_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) {
    if (target_.target) {
        target_.send(1, 3, ooc_ptr(message), code, detail);
    } else {
        delete message;
    }
    done();
}
void ReferenceEventAdapter::rewritten(MmsMessage* message) {
    if (target_.target) {
        target_.send(0, 1, ooc_ptr(message));
    } else {
        delete message;
    }
    done();
}
void ReferenceEventAdapter::attributes_stored() {
    target_.send(0, 0);
    done();
}
void ReferenceEventAdapter::storing_failed(std::uint8_t code) {
    target_.send(1, 1, code);
    done();
}

// ---- ViewEventAdapter ----

ViewEventAdapter::ViewEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2)
    : target_(MakeTarget(target, e1, e2)) {}

void ViewEventAdapter::filled() {
    target_.send(0, 0);
    delete this;
}
void ViewEventAdapter::failed(std::uint8_t code) {
    target_.send(1, 1, code);
    delete this;
}

// ---- SendEventAdapter ----

SendEventAdapter::SendEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3,
                                   std::uint16_t e4)
    : target_(MakeTarget(target, e1, e2, e3, e4)) {}

// Any of the four answers ends the adapter, so only one of them can be delivered. The result is a
// constant because no member may be read after the delete.
int SendEventAdapter::event1(ReferenceBinding* reference, OocWord value) {
    if (target_.target) {
        target_.send(0, 2, ooc_ptr(AsReference(reference)), value);
    } else {
        delete reference;
    }
    delete this;
    return 1;
}
int SendEventAdapter::event2() {
    target_.send(1, 0);
    delete this;
    return 1;
}
int SendEventAdapter::event3(OocWord a, OocWord b) {
    target_.send(2, 2, a, b);
    delete this;
    return 1;
}
int SendEventAdapter::event4(OocWord a) {
    target_.send(3, 1, a);
    delete this;
    return 1;
}

// ---- The indication adapters ----

Indication3Adapter::Indication3Adapter(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3)
    : target_(MakeTarget(target, e1, e2, e3)) {}
// The adapter is not deleted here, so the same event can be sent again for later indications.
int Indication3Adapter::event1() {
    target_.send(0, 0);
    return 1;
}
// Each call hands over another reference, and the target owes a delete for each.
int Indication3Adapter::event2(ReferenceBinding* reference) {
    if (target_.target) {
        target_.send(1, 1, ooc_ptr(AsReference(reference)));
    } else {
        delete reference;
    }
    return 1;
}
int Indication3Adapter::event3(OocWord a, OocWord b) {
    target_.send(2, 2, a, b);
    return 1;
}

Indication4Adapter::Indication4Adapter(void* target, std::uint16_t e1, std::uint16_t e2)
    : target_(MakeTarget(target, e1, e2)) {}
int Indication4Adapter::event1() {
    target_.send(0, 0);
    return 1;
}
int Indication4Adapter::event2() {
    target_.send(1, 0);
    return 1;
}

Indication5Adapter::Indication5Adapter(void* target, std::uint16_t e1) : target_(MakeTarget(target, e1)) {}
int Indication5Adapter::event1() {
    target_.send(0, 0);
    return 1;
}

Indication6Adapter::Indication6Adapter(void* target, std::uint16_t e1, std::uint16_t e2)
    : target_(MakeTarget(target, e1, e2)) {}
int Indication6Adapter::event1() {
    target_.send(0, 0);
    return 1;
}
int Indication6Adapter::event2() {
    target_.send(1, 0);
    return 1;
}

// ---- InboxCounter ----

InboxCounter::InboxCounter(void* target, std::uint16_t e1, std::uint16_t e2) : target_(MakeTarget(target, e1, e2)) {}

// view_ is cleared before the view goes, so that code run by the view's destructor cannot reach
// the dying view through this counter.
InboxCounter::~InboxCounter() {
    MessagesView* view = view_;
    view_ = nullptr;
    delete view;
}

// Counts afresh on each call and sends the total even when it is 0. Entries of types 4, 1 and 4
// and one null entry give 2. The references stay with the view.
void InboxCounter::filled() {
    std::uint32_t count = 0;
    if (view_) {
        for (std::uint32_t i = 0, n = view_->count(); i < n; ++i) {
            MessageReference* reference = view_->at(i);
            if (reference && reference->type() == 4) ++count;
        }
    }
    target_.send(0, 1, count);
}

// The failure code is dropped: the second event carries no value.
void InboxCounter::failed(std::uint8_t) { target_.send(1, 0); }

// ---- Creation ----

Indication3Adapter* msgeng_observer3_new(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3) {
    return new Indication3Adapter(target, e1, e2, e3);
}
void msgeng_observer3_delete(Indication3Adapter* adapter) { delete adapter; }
Indication4Adapter* msgeng_observer4_new(void* target, std::uint16_t e1, std::uint16_t e2) {
    return new Indication4Adapter(target, e1, e2);
}
void msgeng_observer4_delete(Indication4Adapter* adapter) { delete adapter; }
Indication5Adapter* msgeng_observer5_new(void* target, std::uint16_t e1) { return new Indication5Adapter(target, e1); }
void msgeng_observer5_delete(Indication5Adapter* adapter) { delete adapter; }
Indication6Adapter* msgeng_observer6_new(void* target, std::uint16_t e1, std::uint16_t e2) {
    return new Indication6Adapter(target, e1, e2);
}
void msgeng_observer6_delete(Indication6Adapter* adapter) { delete adapter; }

// The storage is looked up first, so without one nothing has been made that would need releasing.
InboxCounter* msgeng_inbox_counter_new(void* target, std::uint16_t e1, std::uint16_t e2) {
    MessageStorage* storage = msgeng_storage_get();
    if (!storage) {
        engine_debug_printf("INBOX COUNTER : no message storage\n");
        return nullptr;
    }
    auto* counter = new InboxCounter(target, e1, e2);
    if (!counter) return nullptr;
    Folder* inbox = msgeng_inbox_folder(storage);
    counter->view_ = inbox ? inbox->create_view() : nullptr;
    // The inbox is needed only to create the view and is given back whether or not that worked.
    msgeng_folder_release(inbox);
    if (!counter->view_) {
        delete counter;
        return nullptr;
    }
    // The refresh starts only after view_ is set, because filled counts through it and would
    // report 0 without it. Should the refresh finish within this call, the target gets its event
    // before the caller has the counter.
    counter->view_->refresh(counter);
    return counter;
}
void msgeng_inbox_counter_delete(InboxCounter* counter) { delete counter; }
