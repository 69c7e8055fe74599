// Message links: engine messages to KMF messages of one resource and back.
// A kind table classifies message ids: a request goes to the link's peer
// and its requester is remembered under a reply route key, which the
// receiver sees as the transaction id; a response goes back along its
// route with the requester's own transaction id; an indication is sent to
// the resource's subscribers (ResourceLink) or the first requester
// (AddressLink).
//
// KMF payloads (after the 8-byte link header):
//   ResourceLink  transaction id, message id, data
//                 transaction id, 0xF0, low byte of 0xF0xx, data
//   AddressLink   transaction id, message id, endpoint key (high byte
//                 first), data
//                 transaction id, 0xF0, endpoint key, low byte of 0xF0xx,
//                 data
// Data is read only inside the message's block, whatever its length field
// claims; a message too short for its id bytes (and key) is logged and
// dropped.
#pragma once

#include <cstdint>

#include "engine_message.h"
#include "pointer_map.h"

class TaskDispatcher;

// One row of a kind table; a table ends with a row of kind kKindEnd.
struct MessageKindRow {
    std::uint32_t id;
    std::uint32_t related;  // for a response: the request it answers, 0 when not given
    std::uint32_t kind;
};

// A link's kind table (constant rows, not owned) before the common one.
// Optionally the ids of the messages that carry an object of this device
// (one pointer, entered in flight by the sender; see engine_in_flight.h).
class MessageKindTable : public EngineObject {
public:
    explicit MessageKindTable(const MessageKindRow* rows, const std::uint32_t* object_ids = nullptr,
                              std::uint32_t object_count = 0);

    // The link table's first row of the id, else the common table's, else
    // a request.
    std::uint32_t kind(std::uint32_t id) const;
    // The kind-3 rows of the link table: how many (8-bit), and a new engine
    // heap array of their ids in table order (null when none or no memory).
    std::uint8_t indication_count() const;
    std::uint8_t* indication_ids() const;
    // Whether messages of the id carry an object pointer.
    bool carries_object(std::uint32_t id) const;
    // Whether the link takes messages only from objects of this device (a
    // peer whose messages name this process's memory, such as the content
    // dispatcher's parked sources).
    bool own_device_only() const { return own_device_only_; }
    void set_own_device_only() { own_device_only_ = true; }

    const MessageKindRow* rows() const { return rows_; }
    // The common table, rows in their order.
    static const MessageKindRow* common_rows();

private:
    const MessageKindRow* rows_;
    const std::uint32_t* object_ids_;
    std::uint32_t object_count_;
    bool own_device_only_ = false;
};

// What both links share: the kind table (owned), the resource, the peer
// proxy requests go to (released on destruction) and the reply routes. A
// link leaves its dispatcher's table when destroyed (links go before their
// dispatcher).
class RoutedLink : public ChannelBase {
public:
    ~RoutedLink() override;

    std::uint8_t indication_count() override;
    std::uint8_t* indication_ids() override;

    // Whether every part of the link could be had (a factory deletes a
    // link that is not whole).
    virtual bool whole() const { return table_ && routes_; }

    const MessageKindTable* kind_table() const { return table_; }
    std::uint8_t resource() const { return resource_; }
    void* peer() const { return peer_; }
    ReplyRouteMap* routes() { return routes_; }

protected:
    // The dispatcher gives the connection object; the link registers with
    // it for the resource. Null table or dispatcher: a link that sends and
    // hears nothing.
    RoutedLink(MessageKindTable* table, std::uint8_t resource, TaskDispatcher* dispatcher, void* peer);

    // The KMF message to `to` from the connection object with the resource;
    // freed when there is nobody to send to.
    void send_kmf(void* to, std::uint8_t* payload);
    // A request from the header's sender: its route key (what the
    // receiver sees as the transaction id). 0 when no key is free (all
    // taken by requests still unanswered) or no proxy can be had: the
    // requester is then answered with the error response (error_to) and
    // released, and the request goes nowhere.
    std::uint32_t route_request(const std::uint8_t* header, std::uint32_t requester_transaction,
                                std::uint32_t id);
    // The checks of a message that carries an object: sent from this
    // device, exactly one pointer, and that pointer in flight (taken out).
    // False: logged, the caller drops the message.
    bool object_check(const std::uint8_t* header, const EngineMessage* message);

    // The error response for the refused id to the requester, with its
    // transaction id, in the link's format.
    virtual void error_to(void* requester, std::uint8_t transaction, std::uint32_t refused_id) = 0;

    TaskDispatcher* dispatcher_;
    MessageKindTable* table_;
    std::uint8_t resource_;
    void* peer_;
    ReplyRouteMap* routes_;
};

// A link to the server registered for a resource, with a single receiver.
class ResourceLink : public RoutedLink {
public:
    // peer := the resource's server (none when nobody serves it).
    ResourceLink(MessageKindTable* table, std::uint8_t resource, TaskDispatcher* dispatcher);

    int receive(std::uint8_t* kmf) override;
    EngineMessage* convert(std::uint8_t* kmf) override;
    void send(EngineMessage* message) override;

private:
    void error_to(void* requester, std::uint8_t transaction, std::uint32_t refused_id) override;
    // Allocates and fills a KMF message (null when the message cannot be
    // had); the data of the message follow the id bytes.
    std::uint8_t* kmf_of(const EngineMessage* message, std::uint8_t transaction);
};

// A link to one object of this device by object number, over resource
// 0xE1, whose messages carry a 16-bit endpoint key: several receivers (each
// behind a MessagePort) share it. It subscribes to nothing; its indications
// go to the first object that sent it a request.
class AddressLink : public RoutedLink {
public:
    static constexpr std::uint8_t kResource = 0xE1;

    AddressLink(MessageKindTable* table, std::uint16_t object_number, TaskDispatcher* dispatcher);
    ~AddressLink() override;

    int receive(std::uint8_t* kmf) override;
    EngineMessage* convert(std::uint8_t* kmf) override;
    std::uint8_t indication_count() override { return 0; }
    std::uint8_t* indication_ids() override { return nullptr; }
    // Its own sink does not send: attach does nothing, send deletes.
    void attach(MessageReceiverBase*) override {}
    void send(EngineMessage* message) override { delete message; }

    // A key already present keeps its first receiver.
    void register_endpoint(MessageReceiverBase* receiver, std::uint16_t key);
    // The key's receiver is gone (its port is deleted): what arrives for the
    // key is dropped from then on.
    void unregister_endpoint(std::uint16_t key);
    void send(EngineMessage* message, std::uint16_t key);

    bool whole() const override { return RoutedLink::whole() && endpoints_; }
    void* first_requester() const { return first_requester_; }

private:
    void error_to(void* requester, std::uint8_t transaction, std::uint32_t refused_id) override;
    std::uint8_t* kmf_of(const EngineMessage* message, std::uint8_t transaction, std::uint16_t key);

    PointerMap* endpoints_;
    // The endpoint key of the request being routed (for its error response).
    std::uint16_t routing_key_ = 0;
    void* first_requester_ = nullptr;
};

// One endpoint key of an AddressLink.
class MessagePort : public EngineObject, public MessageSink {
public:
    MessagePort(AddressLink* link, std::uint16_t key) : link_(link), key_(key) {}
    // The receiver that owns the port goes with it: the link forgets the
    // key. A port goes before its link.
    ~MessagePort() override { link_->unregister_endpoint(key_); }

    void attach(MessageReceiverBase* receiver) override { link_->register_endpoint(receiver, key_); }
    void send(EngineMessage* message) override { link_->send(message, key_); }

    AddressLink* link() const { return link_; }
    std::uint16_t key() const { return key_; }

private:
    AddressLink* link_;
    std::uint16_t key_;
};
