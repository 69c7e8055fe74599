// Observer call objects: one call of one observer operation with the
// arguments known when the event happened, made in one task and run in
// another (the tasks share the address space). The storage engine's event
// port makes the calls of indications 3 to 8, which the UI side's event
// client runs on its subscribers; the event client makes the calls of
// request 1, which the event port runs on the view bundle.
//
// A call's group is the message that carries it; each group has a base of
// its own with the invoke of that group. The receiver runs the call once
// and deletes it; a captured message reference was handed to the observer
// and is not deleted with the call. A call that captured a reference first
// rebinds it to the receiving task's transaction manager.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "storage_observers.h"

// The root of the calls: what travels in the message.
class ObserverCall : public EngineObject {
public:
    // The message that carries calls of this group (1, or 3 to 8).
    virtual std::uint32_t message_id() const = 0;
};

// ---- Request 1: the storage events run on the view bundle ----

class StorageEventsCall : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 1; }
    // context: the source of the request and listing observers handed on
    // (null for none); storage: the receiving side's message storage.
    virtual void invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource* storage) = 0;
};

class RequestACall final : public StorageEventsCall {
public:
    void invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) override;
};
class StartListingCall final : public StorageEventsCall {
public:
    void invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) override;
};
class ContinueListingCall final : public StorageEventsCall {
public:
    void invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) override;
};
class RequestBCall final : public StorageEventsCall {
public:
    void invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) override;
};
class RequestCCall final : public StorageEventsCall {
public:
    void invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) override;
};
class RequestDCall final : public StorageEventsCall {
public:
    explicit RequestDCall(OocWord value) : value_(value) {}
    void invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) override;

private:
    OocWord value_;
};
class RequestECall final : public StorageEventsCall {
public:
    explicit RequestECall(ReferenceBinding* reference) : reference_(reference) {}
    void invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource* storage) override;

private:
    ReferenceBinding* reference_;
};

// ---- Indication 3 ----

class Indication3Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 3; }
    virtual int invoke(StorageObserver3* observer, StorageTransactionSource* storage) = 0;
};
class Indication3Event1 final : public Indication3Call {
public:
    int invoke(StorageObserver3* observer, StorageTransactionSource*) override;
};
class Indication3Event2 final : public Indication3Call {
public:
    explicit Indication3Event2(ReferenceBinding* reference) : reference_(reference) {}
    int invoke(StorageObserver3* observer, StorageTransactionSource* storage) override;

private:
    ReferenceBinding* reference_;
};
class Indication3Event3 final : public Indication3Call {
public:
    Indication3Event3(OocWord a, OocWord b) : a_(a), b_(b) {}
    int invoke(StorageObserver3* observer, StorageTransactionSource*) override;

private:
    OocWord a_, b_;
};

// ---- Indication 4 ----

class Indication4Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 4; }
    virtual int invoke(StorageObserver4* observer) = 0;
};
class Indication4Event1 final : public Indication4Call {
public:
    int invoke(StorageObserver4* observer) override;
};
class Indication4Event2 final : public Indication4Call {
public:
    int invoke(StorageObserver4* observer) override;
};

// ---- Indication 5 ----

class Indication5Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 5; }
    virtual int invoke(StorageObserver5* observer) = 0;
};
class Indication5Event1 final : public Indication5Call {
public:
    int invoke(StorageObserver5* observer) override;
};

// ---- Indication 6 ----

class Indication6Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 6; }
    virtual int invoke(StorageObserver6* observer) = 0;
};
class Indication6Event1 final : public Indication6Call {
public:
    int invoke(StorageObserver6* observer) override;
};
class Indication6Event2 final : public Indication6Call {
public:
    int invoke(StorageObserver6* observer) override;
};

// ---- Indication 7 ----

class Indication7Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 7; }
    virtual int invoke(StorageRequestObserver* observer, StorageTransactionSource* storage) = 0;
};
class Indication7Event1 final : public Indication7Call {
public:
    Indication7Event1(ReferenceBinding* reference, OocWord b) : reference_(reference), b_(b) {}
    int invoke(StorageRequestObserver* observer, StorageTransactionSource* storage) override;

private:
    ReferenceBinding* reference_;
    OocWord b_;
};
class Indication7Event2 final : public Indication7Call {
public:
    int invoke(StorageRequestObserver* observer, StorageTransactionSource*) override;
};
class Indication7Event3 final : public Indication7Call {
public:
    Indication7Event3(OocWord a, OocWord b) : a_(a), b_(b) {}
    int invoke(StorageRequestObserver* observer, StorageTransactionSource*) override;

private:
    OocWord a_, b_;
};
class Indication7Event4 final : public Indication7Call {
public:
    explicit Indication7Event4(OocWord a) : a_(a) {}
    int invoke(StorageRequestObserver* observer, StorageTransactionSource*) override;

private:
    OocWord a_;
};

// ---- Indication 8 ----

class Indication8Call : public ObserverCall {
public:
    std::uint32_t message_id() const override { return 8; }
    virtual int invoke(StorageListingObserver* observer) = 0;
};
class Indication8Event1 final : public Indication8Call {
public:
    explicit Indication8Event1(OocWord a) : a_(a) {}
    int invoke(StorageListingObserver* observer) override;

private:
    OocWord a_;
};

// The call of the group `Group` that the engine object is, or null when it
// is a call of another group, no call at all, or null: what a receiver
// checks before it runs an object that arrived as message
// `Group::message_id()`. Objects travel as the address of their
// EngineObject part.
template <class Group>
Group* observer_call_as(EngineObject* object) {
    return dynamic_cast<Group*>(object);
}
