// The delivery server's engine (object 0x4B): it takes the pieces of the
// messages delivered through its port and feeds them to an import session
// of the inbox, which assembles, decodes and stores each message and tells
// the port the result of every piece. It is the server's starter: it owns
// the port (through the port owner), the import session and, in the
// reduced mode, the minimal storage engine its inbox belongs to.
//
// The pending deliveries and the objects waiting for their end: the count,
// the waiting flag and the waiting objects are raised and added from
// outside; import done counts a delivery down, and the end of the listing
// that follows the last one (the completion part, as listing observer of
// the storage view bundle) tells the waiting objects.
#pragma once

#include <cstdint>

#include "delivery_port.h"
#include "engine_server.h"
#include "message_import.h"
#include "pointer_list.h"
#include "storage_observers.h"

// An object waiting for the end of the pending deliveries.
class DeliveryWaiter {
public:
    // flag 1: the deliveries ended; 0: the listing after them ended.
    virtual void deliveries_ended(std::uint32_t flag) = 0;

protected:
    ~DeliveryWaiter() = default;
};

class DeliveryEngine : public DeliveryEngineBase, public StorageListingObserver, public EngineStarter {
public:
    // Takes the owner over; no importer yet.
    explicit DeliveryEngine(DeliveryPortOwner* port_owner);
    // The port owner (and the port), the importer, then the minimal
    // storage engine; the waiting objects are forgotten.
    ~DeliveryEngine() override;

    // The piece to the importer, made on the first delivery over the inbox
    // of the storage engine's message storage. Without a storage the
    // piece is answered as a failed store (3).
    void deliver(DeliveryPortBase* port, const std::uint8_t* data, std::uint16_t p, std::uint32_t q,
                 std::uint16_t r, std::uint16_t s) override;
    // One pending delivery done: see the top of the file; answers A(0)
    // unless none was pending.
    virtual void import_done(DeliveryPortBase* port);
    virtual void report_b(DeliveryPortBase* port, OocWord unused);         // answer B(2)
    virtual void report_data(DeliveryPortBase* port);                      // answer data(1, 0, none)
    virtual void report_value(DeliveryPortBase* port, OocWord unused,      // frees the buffer (engine
                              std::uint8_t* buffer);                       // heap); answer value(1)
    virtual void report_block(DeliveryPortBase* port);                     // answer block(0, none)

    // The completion part: flag 0 ends the pending deliveries and tells
    // every waiting object 0. Returns 0.
    int event1(OocWord flag) override;

    void activated() override {}

    // ---- What raises the count and the flag, adds the waiting objects.
    void add_pending() { ++pending_; }
    void set_waiting_flag(std::uint32_t flag) { waiting_flag_ = flag; }
    void add_waiter(DeliveryWaiter* waiter);
    // The reduced mode's minimal storage engine (a StorageEngineContext),
    // owned.
    void set_minimal_storage(EngineObject* storage) { minimal_storage_ = storage; }

    std::uint32_t pending_count() const { return pending_; }
    std::uint32_t waiting_flag() const { return waiting_flag_; }
    std::uint32_t waiting_count() const { return waiting_.count(); }
    DeliveryPortOwner* port_owner() const { return port_owner_; }
    MessageImportSession* importer() const { return importer_; }
    EngineObject* minimal_storage() const { return minimal_storage_; }

private:
    // Pops every waiting object and tells it the flag.
    void tell_waiting(std::uint32_t flag);

    PointerList waiting_;
    DeliveryPortOwner* port_owner_;
    std::uint32_t pending_ = 0;
    std::uint32_t waiting_flag_ = 0;
    MessageImportSession* importer_ = nullptr;
    EngineObject* minimal_storage_ = nullptr;
};

// The port on the channel (which it takes over), its owner and the engine
// over the owner, registered as the port's handler: the engine, or null
// (nothing left behind) when any of them cannot be had.
DeliveryEngine* delivery_engine_new(MessageSink* channel);
