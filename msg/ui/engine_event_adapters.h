// The engine event adapters: small engine objects that implement one of the
// engine's observer interfaces and turn each call they receive into a
// framework event, sent synchronously (ooc_send family) to a target object
// of the UI task with the call's values. Event values are pointer-sized
// words; the event's own result is ignored.
//
// One-shot adapters (folder, reference, view and send adapters) delete
// themselves after forwarding their one completion; lasting adapters (the
// indication adapters and the inbox counter) live until their delete
// function. All of them live on the engine heap, in the UI task.
//
// Objects handed over by a completion (references, messages) are the
// target's. An adapter without a target sends nothing and deletes what it is
// handed, as the engine does for a completion without an observer.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "message_folder.h"
#include "message_reference.h"
#include "messages_view.h"
#include "ooc.h"
#include "storage_observers.h"

class MessagesView;

// The target and its events, as every adapter keeps them.
struct AdapterTarget {
    void* target;
    std::uint16_t events[4];

    // The event `which` (0 to 3) with up to three values; nothing without
    // a target.
    void send(std::uint32_t which, int values, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) const;
};

// Completions of the folder operations store, delete all and delete all
// of a type. E1: stored(reference, message) or deleted(); E2:
// store failed(message, code, shortfall) or failed(code).
class FolderEventAdapter final : public EngineObject, public FolderStoreObserver, public FolderDeleteObserver {
public:
    FolderEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2);
    ~FolderEventAdapter() override = default;

    void stored(MessageReference* reference, MmsMessage* message) override;
    void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) override;
    void deleted() override;
    void failed(std::uint8_t code) override;

    const AdapterTarget& target() const { return target_; }

private:
    AdapterTarget target_;
};

// Completions of the reference operations. E1 on success: loaded(message),
// moved(reference), deleted(), rewritten(message), attributes stored();
// E2 on failure: load, move, delete and storing failed(code), rewrite
// failed(message, code, shortfall).
class ReferenceEventAdapter final : public EngineHeapObject, public MessageReferenceObserver {
public:
    ReferenceEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2);

    void loaded(MmsMessage* message) override;
    void load_failed(std::uint8_t code) override;
    void moved(MessageReference* reference) override;
    void move_failed(std::uint8_t code) override;
    void delete_failed(std::uint8_t code) override;
    void deleted() override;
    void rewrite_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) override;
    void rewritten(MmsMessage* message) override;
    void attributes_stored() override;
    void storing_failed(std::uint8_t code) override;

    const AdapterTarget& target() const { return target_; }

private:
    ~ReferenceEventAdapter() = default;
    void done() { delete this; }

    AdapterTarget target_;
};

// A view's refresh: E1 filled(), E2 failed(code).
class ViewEventAdapter final : public EngineHeapObject, public MessagesViewObserver {
public:
    ViewEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2);

    void filled() override;
    void failed(std::uint8_t code) override;

private:
    ~ViewEventAdapter() = default;

    AdapterTarget target_;
};

// The answer to requests D and E (indication 7): E1(reference, value),
// E2(), E3(a, b), E4(a). Without a target the reference of E1 is deleted.
class SendEventAdapter final : public EngineObject, public StorageRequestObserver {
public:
    SendEventAdapter(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3, std::uint16_t e4);
    ~SendEventAdapter() override = default;

    int event1(ReferenceBinding* reference, OocWord value) override;
    int event2() override;
    int event3(OocWord a, OocWord b) override;
    int event4(OocWord a) override;

private:
    AdapterTarget target_;
};

// The lasting observers of indications 3 to 6: each call sends its event
// with the call's values; each returns 1.
class Indication3Adapter final : public EngineObject, public StorageObserver3 {
public:
    Indication3Adapter(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3);
    int event1() override;
    // The reference is the target's (deleted without a target).
    int event2(ReferenceBinding* reference) override;
    int event3(OocWord a, OocWord b) override;

private:
    AdapterTarget target_;
};

class Indication4Adapter final : public EngineObject, public StorageObserver4 {
public:
    Indication4Adapter(void* target, std::uint16_t e1, std::uint16_t e2);
    int event1() override;
    int event2() override;

private:
    AdapterTarget target_;
};

class Indication5Adapter final : public EngineObject, public StorageObserver5 {
public:
    Indication5Adapter(void* target, std::uint16_t e1);
    int event1() override;

private:
    AdapterTarget target_;
};

class Indication6Adapter final : public EngineObject, public StorageObserver6 {
public:
    Indication6Adapter(void* target, std::uint16_t e1, std::uint16_t e2);
    int event1() override;
    int event2() override;

private:
    AdapterTarget target_;
};

// Counts the new received messages (type 4) of the inbox of the published
// message storage: made, it refreshes a view of the inbox; filled, it sends
// E1(count); failed, E2(). Deleting it deletes its view (and with it a
// refresh still running, which then reports nothing).
class InboxCounter final : public EngineObject, public MessagesViewObserver {
public:
    InboxCounter(void* target, std::uint16_t e1, std::uint16_t e2);
    ~InboxCounter() override;

    void filled() override;
    void failed(std::uint8_t code) override;

    MessagesView* view() const { return view_; }

private:
    friend InboxCounter* msgeng_inbox_counter_new(void* target, std::uint16_t e1, std::uint16_t e2);

    AdapterTarget target_;
    MessagesView* view_ = nullptr;
};

// The lasting adapters; none when no memory can be had. The delete
// functions take none.
Indication3Adapter* msgeng_observer3_new(void* target, std::uint16_t e1, std::uint16_t e2, std::uint16_t e3);
void msgeng_observer3_delete(Indication3Adapter* adapter);
Indication4Adapter* msgeng_observer4_new(void* target, std::uint16_t e1, std::uint16_t e2);
void msgeng_observer4_delete(Indication4Adapter* adapter);
Indication5Adapter* msgeng_observer5_new(void* target, std::uint16_t e1);
void msgeng_observer5_delete(Indication5Adapter* adapter);
Indication6Adapter* msgeng_observer6_new(void* target, std::uint16_t e1, std::uint16_t e2);
void msgeng_observer6_delete(Indication6Adapter* adapter);
// Takes the inbox of the published message storage, makes its view and
// refreshes it; none without a published storage or memory (nothing is
// then refreshed).
InboxCounter* msgeng_inbox_counter_new(void* target, std::uint16_t e1, std::uint16_t e2);
void msgeng_inbox_counter_delete(InboxCounter* counter);
