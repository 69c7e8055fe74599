// The storage engine's side of the storage events: the view bundle serves
// each StorageEvents operation by forwarding it to the MMS client engine's
// component that owns it, and starts the components once the storage
// engine's context is ready. It has no logic of its own.
//
// The components here are their least form: they keep the observers of
// indications 3 to 6 and the last listing observer, and accept requests A
// to E without events of their own. The MMS client engine's components
// raise the storage events through them.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "pointer_list.h"
#include "storage_observers.h"

class StorageEngineContext;
class MmsConnectionComponent;
class MmsTransferComponent;

// The transfer component (the listing component): its own state, request A
// as its event 2 when in state 1, start and continue listing.
class MmsTransferComponent : public EngineObject {
public:
    static constexpr std::uint32_t kIdle = 1;

    void connect(MmsConnectionComponent* connection, PointerList* modules);
    // Event 2 with the value read from the connection component.
    void event(std::uint32_t event, OocWord value);
    void start(StorageListingObserver* observer);
    void resume(StorageListingObserver* observer);

    std::uint32_t state() const { return state_; }
    MmsConnectionComponent* connection() const { return connection_; }
    PointerList* modules() const { return modules_; }
    StorageListingObserver* listing_observer() const { return listing_observer_; }
    std::uint32_t events() const { return events_; }

private:
    std::uint32_t state_ = kIdle;
    MmsConnectionComponent* connection_ = nullptr;
    PointerList* modules_ = nullptr;
    StorageListingObserver* listing_observer_ = nullptr;
    std::uint32_t events_ = 0;
};

// The connection component (the observer component): the observers of
// indications 4 and 5, two settings and the engine context it is attached
// to.
class MmsConnectionComponent : public EngineObject {
public:
    void attach(StorageEngineContext* context) { context_ = context; }
    void set_observer4(StorageObserver4* observer) { observer4_ = observer; }
    void set_observer5(StorageObserver5* observer) { observer5_ = observer; }
    // The current value handed with request A.
    OocWord value() const { return setting_[0]; }

    StorageEngineContext* context() const { return context_; }
    StorageObserver4* observer4() const { return observer4_; }
    StorageObserver5* observer5() const { return observer5_; }

private:
    StorageEngineContext* context_ = nullptr;
    StorageObserver4* observer4_ = nullptr;
    StorageObserver5* observer5_ = nullptr;
    OocWord setting_[2] = {};
};

// A module of the MMS client engine: started with the engine context and
// the two components.
class MmsEngineModule : public EngineObject {
public:
    // 0 when started.
    virtual int start(StorageEngineContext* context, MmsTransferComponent* transfer,
                      MmsConnectionComponent* connection);
    StorageEngineContext* context() const { return context_; }
    bool started() const { return started_; }

protected:
    StorageEngineContext* context_ = nullptr;
    MmsTransferComponent* transfer_ = nullptr;
    MmsConnectionComponent* connection_ = nullptr;
    bool started_ = false;
};

// The first module: the observer of indication 3, kept by two of its parts;
// requests B and C.
class MmsFirstModule final : public MmsEngineModule {
public:
    void set_observer(StorageObserver3* observer);
    void first_request(StorageEvents* bundle);
    void second_request(StorageEvents* bundle);

    StorageObserver3* observer(int part) const { return part == 0 ? part_observer_[0] : part_observer_[1]; }
    StorageEvents* requester() const { return requester_; }
    std::uint32_t requests() const { return requests_; }

private:
    StorageObserver3* part_observer_[2] = {};
    StorageEvents* requester_ = nullptr;
    std::uint32_t requests_ = 0;
};

// Sends what request D hands over: a message of the UI side (the request's
// value, which stays the UI's) to be sent as a new one; the answer comes as
// the observer's events: 1 queued (the reference in the outbox, the value),
// 2 gone, 3 no room (the value, the bytes missing), 4 refused (the value).
// The MMS engine's side sets one.
class MmsNewMessageSender {
public:
    virtual ~MmsNewMessageSender() = default;
    virtual void send_new(OocWord message, StorageRequestObserver* observer) = 0;
};

// The second module: the observer of indication 6; requests D and E.
class MmsSecondModule final : public MmsEngineModule {
public:
    void set_observer(StorageObserver6* observer) { observer_ = observer; }
    void request(OocWord value, StorageRequestObserver* observer);
    // Request D's message handed to the sender, when one is set (none: the
    // request is only kept).
    void send_new(OocWord value, StorageRequestObserver* observer);
    void set_sender(MmsNewMessageSender* sender) { sender_ = sender; }

    StorageObserver6* observer() const { return observer_; }
    StorageRequestObserver* request_observer() const { return request_observer_; }
    OocWord request_value() const { return request_value_; }
    std::uint32_t requests() const { return requests_; }

private:
    StorageObserver6* observer_ = nullptr;
    StorageRequestObserver* request_observer_ = nullptr;
    MmsNewMessageSender* sender_ = nullptr;
    OocWord request_value_ = 0;
    std::uint32_t requests_ = 0;
};

class StorageViewBundle final : public EngineObject, public StorageEvents {
public:
    // Every component made; one that cannot be had stays null, and what it
    // would serve is logged and dropped.
    StorageViewBundle();
    ~StorageViewBundle() override;

    // The second module, then the first, in the module list; the
    // connection component attached to the context; the transfer component
    // connected to it and the list; then each module started in list
    // order. 0 when all started, else the first failure's result.
    int start(StorageEngineContext* context);

    void subscribe_3(StorageObserver3* observer) override;
    void subscribe_6(StorageObserver6* observer) override;
    void subscribe_4(StorageObserver4* observer) override;
    void subscribe_5(StorageObserver5* observer) override;
    void request_a() override;
    void start_listing(StorageListingObserver* observer) override;
    void continue_listing(StorageListingObserver* observer) override;
    void request_b() override;
    void request_c() override;
    void request_d(StorageRequestObserver* observer, OocWord value) override;
    void request_e(StorageRequestObserver* observer, ReferenceBinding* reference) override;

    MmsTransferComponent* transfer() const { return transfer_; }
    MmsConnectionComponent* connection() const { return connection_; }
    PointerList* modules() const { return modules_; }
    MmsFirstModule* first_module() const { return first_; }
    MmsSecondModule* second_module() const { return second_; }

private:
    MmsTransferComponent* transfer_;
    MmsConnectionComponent* connection_;
    PointerList* modules_;
    MmsFirstModule* first_;
    MmsSecondModule* second_;
};
