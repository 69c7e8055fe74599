/*
 * Carries engine messages over KMF links and matches responses to the requests they answer. On
 * receive, a link checks the KMF message, converts it and looks up its kind; a request gets a
 * reply route whose key replaces its transaction id before the receiver sees it. On send, a
 * response takes that route out again by the key and goes to the stored requester under the
 * original transaction id, while requests go to the peer. ResourceLink serves one receiver, and
 * AddressLink picks the receiver by an endpoint key in the payload. Both free the KMF message they
 * receive and delete the engine message they are given to send.
 */
#include "message_links.h"

#include <cstring>

#include "cm_commgr.h"
#include "engine_in_flight.h"
#include "engine_trace.h"
#include "kmf_msg.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace {

// The protocol's common messages, after every link's own table.
const MessageKindRow kCommonRows[] = {
    {0xF001, 0, kKindResponse},      {0xF014, 0, kKindResponse},      {0xF008, 0, kKindRequest},
    {0xF009, 0xF008, kKindResponse}, {0xF004, 0, kKindRequest},       {0xF005, 0xF004, kKindResponse},
    {0xF006, 0, kKindRequest},       {0xF007, 0xF006, kKindResponse}, {0xF012, 0, kKindRequest},
    {0xF013, 0xF012, kKindResponse}, {0xF00E, 0, kKindRequest},       {0xF00F, 0xF00E, kKindResponse},
    {0xF010, 0, kKindRequest},       {0xF011, 0xF010, kKindResponse}, {0xF00C, 0, kKindRequest},
    {0xF00D, 0xF00C, kKindResponse}, {0xF002, 0, kKindRequest},       {0xF003, 0xF002, kKindResponse},
    {0, 0, kKindEnd},
};

// Serves both as the high byte of a two-byte id and as the byte that announces one in a payload:
// 0xF009 travels as 0xF0 and later 0x09.
constexpr std::uint8_t kTwoByteMark = 0xF0;

// True for 0xF000 to 0xF0FF only; the whole shifted value is compared, so 0x1F009 does not match.
bool two_byte(std::uint32_t id) { return id >> 8 == kTwoByteMark; }

// A null table counts as empty, and the first row of an id wins. The end is told by the kind, not
// by the id, so a table may hold a row with id 0.
const MessageKindRow* find_row(const MessageKindRow* rows, std::uint32_t id) {
    for (const MessageKindRow* r = rows; r && r->kind != kKindEnd; ++r) {
        if (r->id == id) return r;
    }
    return nullptr;
}

// A new engine message of `length` data bytes at `data` (copied; none for
// 0): null when no memory can be had.
EngineMessage* message_of(const std::uint8_t* data, std::uint32_t length, std::uint32_t id, std::uint32_t transaction) {
    // An empty message is built without a data buffer, so the payload check further down, which
    // takes a missing buffer for lack of memory, must not be applied to it.
    if (length == 0) return new EngineMessage(id, transaction);
    auto* copy = static_cast<std::uint8_t*>(engine_alloc(length));
    if (!copy) return nullptr;
    std::memcpy(copy, data, length);
    auto* message = new EngineMessage(length, copy, true, id, transaction);
    if (!message) {
        engine_free(copy);
        return nullptr;
    }
    if (!message->payload()) {  // the buffer could not be had (copy freed)
        delete message;
        return nullptr;
    }
    return message;
}

void release(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

}  // namespace

// ---- MessageKindTable ----

MessageKindTable::MessageKindTable(const MessageKindRow* rows, const std::uint32_t* object_ids,
                                   std::uint32_t object_count)
    : rows_(rows), object_ids_(object_ids), object_count_(object_ids ? object_count : 0) {}

const MessageKindRow* MessageKindTable::common_rows() { return kCommonRows; }

// The link's own rows are searched first, so a link can give a common id another kind. An id in
// neither table counts as a request, and so gets a reply route when received.
std::uint32_t MessageKindTable::kind(std::uint32_t id) const {
    if (const MessageKindRow* r = find_row(rows_, id)) return r->kind;
    if (const MessageKindRow* r = find_row(kCommonRows, id)) return r->kind;
    return kKindRequest;
}

std::uint8_t MessageKindTable::indication_count() const {
    std::uint8_t n = 0;
    for (const MessageKindRow* r = rows_; r && r->kind != kKindEnd; ++r) {
        if (r->kind == kKindIndication) ++n;
    }
    return n;
}

// The caller owns the returned array. Its length is what indication_count gives, since both walk
// the same rows.
std::uint8_t* MessageKindTable::indication_ids() const {
    const std::uint8_t n = indication_count();
    if (n == 0) return nullptr;
    auto* ids = static_cast<std::uint8_t*>(engine_alloc(n));
    if (!ids) return nullptr;
    std::uint8_t at = 0;
    // A count above zero proves that rows_ is not null. The bound on at keeps the writes inside
    // the array even if the 8-bit count has wrapped: 258 indication rows count as 2, and two ids
    // are written.
    for (const MessageKindRow* r = rows_; r->kind != kKindEnd && at < n; ++r) {
        if (r->kind == kKindIndication) ids[at++] = static_cast<std::uint8_t>(r->id);
    }
    return ids;
}

// The constructor sets the count to 0 when there is no id array, so the loop does not touch a null
// pointer.
bool MessageKindTable::carries_object(std::uint32_t id) const {
    for (std::uint32_t i = 0; i < object_count_; ++i) {
        if (object_ids_[i] == id) return true;
    }
    return false;
}

// ---- RoutedLink ----

RoutedLink::RoutedLink(MessageKindTable* table, std::uint8_t resource, TaskDispatcher* dispatcher, void* peer)
    : ChannelBase(dispatcher ? dispatcher->connection_object() : nullptr),
      dispatcher_(dispatcher),
      table_(table),
      resource_(resource),
      peer_(peer),
      routes_(new ReplyRouteMap) {
    // The derived link is not built yet, so a virtual call made on it during registration would
    // reach RoutedLink's version, not the derived one.
    if (dispatcher) dispatcher->register_link(this, resource);
}

RoutedLink::~RoutedLink() {
    if (dispatcher_) dispatcher_->unregister_link(this);
    release(peer_);
    delete table_;
    // Requests never answered: their requesters' proxies go with them.
    if (routes_) {
        // A route holds its requester's proxy until a response takes the route out. The proxies of
        // the routes still here are released before the map that leads to them is deleted.
        for (routes_->reset(); !routes_->at_end(); routes_->advance()) {
            release(static_cast<ReplyRoute*>(routes_->current_value())->peer);
        }
    }
    delete routes_;
}

std::uint8_t RoutedLink::indication_count() { return table_ ? table_->indication_count() : 0; }
std::uint8_t* RoutedLink::indication_ids() { return table_ ? table_->indication_ids() : nullptr; }

// Takes the payload over in both branches, so callers must not use or free it afterwards. The log
// shows just the byte at the message id position, which is 0xF0 for a two-byte id.
void RoutedLink::send_kmf(void* to, std::uint8_t* payload) {
    if (!to || !connection_) {
        engine_debug_printf("ENGINE LINK : resource 0x%X: nobody to send message 0x%X to, dropped\n",
                            unsigned{resource_}, unsigned{payload[KMF_MESSAGE_ID]});
        CM_KMFMes_Free(payload);
        return;
    }
    ooc_send(to, CL_SEND_WITH_RESOURCE, ooc_ptr(connection_), resource_, ooc_ptr(payload));
}

// Gives a request a key of its own, because several requesters may use the same transaction id. If
// a request arrives with transaction 5 and gets key 37, the receiver answers with 37 and send
// restores 5. On success the route keeps the requester's proxy, and send releases it with the
// response.
std::uint32_t RoutedLink::route_request(const std::uint8_t* header, std::uint32_t requester_transaction,
                                        std::uint32_t id) {
    void* requester = CM_ComMgr_ObjectByAddress(zn_sender(header));
    if (!requester) {
        // Without a proxy there is nobody to send an error response to, so the request is just
        // logged.
        engine_debug_printf("ENGINE LINK : resource 0x%X: no proxy for the requester of 0x%X, dropped\n",
                            unsigned{resource_}, static_cast<unsigned>(id));
        return 0;
    }
    const std::uint32_t key = routes_ ? routes_->add(requester, requester_transaction) : 0;
    if (key == 0) {
        engine_debug_printf("ENGINE LINK : resource 0x%X: no reply route free for request 0x%X, refused\n",
                            unsigned{resource_}, static_cast<unsigned>(id));
        // The error must go out before the proxy is released. No route took the proxy over, so it
        // is released here.
        error_to(requester, static_cast<std::uint8_t>(requester_transaction), id);
        release(requester);
    }
    return key;
}

// The order of the tests matters: take removes the object from the in-flight set, so it runs only
// once the device and the payload have passed. A dropped message from another device thus leaves
// the entry in place, and a second message with the same pointer fails unless the object was
// entered again.
bool RoutedLink::object_check(const std::uint8_t* header, const EngineMessage* message) {
    const char* fault = nullptr;
    void* object = nullptr;
    // The mask drops the low two bits, so sender device values that differ only there are treated
    // alike.
    if ((zn_sdev(header) & 0xFC) != ZN_DEV_OWN) {
        fault = "from another device";
    } else if (!message->payload() || !(object = message->payload()->as_pointer())) {
        fault = "not one object address";
    } else if (!engine_in_flight::take(object)) {
        fault = "with an object that is not in flight";
    }
    if (!fault) return true;
    engine_debug_printf("ENGINE LINK : resource 0x%X: message 0x%X %s (sender 0x%04X), dropped\n",
                        unsigned{resource_}, static_cast<unsigned>(message->message_id()), fault,
                        unsigned{zn_sender(header)});
    return false;
}

// ---- ResourceLink ----

ResourceLink::ResourceLink(MessageKindTable* table, std::uint8_t resource, TaskDispatcher* dispatcher)
    : RoutedLink(table, resource, dispatcher, CM_ComMgr_FindServer(resource)) {}

// kmf must not be null; receive checks that. The block is freed on success and on failure alike,
// so a caller that needs its header has to copy it beforehand.
EngineMessage* ResourceLink::convert(std::uint8_t* kmf) {
    const std::uint32_t available = kmf_payload_available(kmf);
    EngineMessage* message = nullptr;
    // The size is tested before the id byte is read, and a marked id needs a third byte. A payload
    // of 07 F0 09 AA gives transaction 7, id 0xF009 and one data byte, AA.
    if (available < 2 || (kmf[KMF_MESSAGE_ID] == kTwoByteMark && available < 3)) {
        engine_debug_printf("ENGINE LINK : resource 0x%X: message of %u bytes too short, dropped\n",
                            unsigned{resource_}, static_cast<unsigned>(available));
    } else {
        const bool two = kmf[KMF_MESSAGE_ID] == kTwoByteMark;
        const std::uint32_t id = two ? 0xF000u | kmf[2] : kmf[KMF_MESSAGE_ID];
        const std::uint32_t at = two ? 3 : 2;
        message = message_of(kmf + at, available - at, id, kmf[KMF_TRANSACTION_ID]);
        if (!message) engine_debug_printf("ENGINE LINK : no memory for message 0x%X, dropped\n", unsigned(id));
    }
    CM_KMFMes_Free(kmf);
    return message;
}

// Returns the receiver's result, or 0 when the message is dropped. A message that reaches the
// receiver is not deleted here.
int ResourceLink::receive(std::uint8_t* kmf) {
    if (!kmf) return 0;
    std::uint8_t header[KMF_HEADER_SIZE];
    // Copied because convert frees the block, while the sender is still needed for the object
    // check and the reply route.
    std::memcpy(header, kmf - KMF_HEADER_SIZE, KMF_HEADER_SIZE);
    if (table_ && table_->own_device_only() && (zn_sdev(header) & 0xFC) != ZN_DEV_OWN) {
        engine_debug_printf("ENGINE LINK : resource 0x%X: message from another device (sender 0x%04X), dropped\n",
                            unsigned{resource_}, unsigned{zn_sender(header)});
        CM_KMFMes_Free(kmf);
        return 0;
    }
    EngineMessage* message = convert(kmf);
    if (!message) return 0;
    if (!receiver_) {
        engine_debug_printf("ENGINE LINK : resource 0x%X: message 0x%X with no receiver, dropped\n",
                            unsigned{resource_}, static_cast<unsigned>(message->message_id()));
        delete message;
        return 0;
    }
    const std::uint32_t id = message->message_id();
    // Comes before routing, so a message that fails the check takes up no reply route.
    if (table_ && table_->carries_object(id) && !object_check(header, message)) {
        delete message;
        return 0;
    }
    const std::uint32_t kind = table_ ? table_->kind(id) : kKindRequest;
    if (kind == kKindRequest) {
        const std::uint32_t key = route_request(header, message->transaction_id(), id);
        if (key == 0) {
            delete message;
            return 0;
        }
        // From here on the receiver sees the route key, and it must put the same value in its
        // response. Responses and indications keep the transaction id they came with.
        message->set_transaction_id(key);
    }
    return receiver_->receive(message);
}

// Writes the layout that convert reads. The message is left untouched and still belongs to the
// caller; only the low byte of its id is stored, after the mark when the id is a two-byte one.
std::uint8_t* ResourceLink::kmf_of(const EngineMessage* message, std::uint8_t transaction) {
    const std::uint32_t id = message->message_id();
    const bool two = two_byte(id);
    const std::uint32_t head = two ? 3 : 2;
    const std::uint32_t length = message->payload_length();
    std::uint8_t* kmf = CM_KMFMes_Alloc(length + head);
    if (!kmf) return nullptr;
    kmf[KMF_TRANSACTION_ID] = transaction;
    if (two) {
        kmf[1] = kTwoByteMark;
        kmf[2] = static_cast<std::uint8_t>(id);
    } else {
        kmf[1] = static_cast<std::uint8_t>(id);
    }
    if (length) std::memcpy(kmf + head, message->payload_data(), length);
    return kmf;
}

void ResourceLink::send(EngineMessage* message) {
    if (!message) return;
    const std::uint32_t kind = table_ ? table_->kind(message->message_id()) : kKindRequest;
    if (kind == kKindResponse) {
        // Taking the route removes it, so a second response with the same transaction id finds
        // none and is dropped.
        ReplyRoute* route = routes_ ? routes_->take(message->transaction_id()) : nullptr;
        if (!route) {
            engine_debug_printf("ENGINE LINK : resource 0x%X: response 0x%X with no route (transaction %u), dropped\n",
                                unsigned{resource_}, static_cast<unsigned>(message->message_id()),
                                static_cast<unsigned>(message->transaction_id()));
        } else {
            if (std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(route->transaction_id))) {
                send_kmf(route->peer, kmf);
            }
            // Done even when no KMF message could be allocated: the route is already out of the
            // map, and nothing else would release its proxy.
            release(route->peer);
            engine_free(route);
        }
    } else if (kind == kKindRequest) {
        // A request goes out with the low 8 bits of its own transaction id; no route is made on
        // this side. A null peer is dealt with in send_kmf.
        if (std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(message->transaction_id()))) {
            send_kmf(peer_, kmf);
        }
    } else if (kind == kKindIndication) {
        std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(message->transaction_id()));
        if (kmf && connection_) {
            // To the subscribers of this link's resource (the connection
            // object's own resource may be another one).
            CM_ComMgr_SendIndWithResource(connection_, resource_, kmf);
        } else {
            CM_KMFMes_Free(kmf);
        }
    }
    // Reached by the sent, dropped and failed cases alike, so the caller must not use the message
    // after send.
    delete message;
}

void ResourceLink::error_to(void* requester, std::uint8_t transaction, std::uint32_t refused_id) {
    std::uint8_t* kmf = CM_KMFMes_Alloc(3 + kErrorPayloadLength);
    // With no memory for the answer the requester hears nothing; route_request still refuses the
    // request.
    if (!kmf) return;
    kmf[KMF_TRANSACTION_ID] = transaction;
    kmf[1] = kTwoByteMark;
    kmf[2] = static_cast<std::uint8_t>(kErrorResponse);
    engine_error_bytes(refused_id, kmf + 3);
    send_kmf(requester, kmf);
}

// ---- AddressLink ----

AddressLink::AddressLink(MessageKindTable* table, std::uint16_t object_number, TaskDispatcher* dispatcher)
    : RoutedLink(table, kResource, dispatcher, CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object_number))),
      endpoints_(new PointerMap(false)) {}

AddressLink::~AddressLink() {
    // This proxy was looked up separately from those in the routes, so it needs a release of its
    // own.
    release(first_requester_);
    delete endpoints_;
}

void AddressLink::register_endpoint(MessageReceiverBase* receiver, std::uint16_t key) {
    // A null receiver is ignored, so a key found in the map leads to a real receiver.
    if (endpoints_ && receiver) endpoints_->insert(key, receiver);
}

void AddressLink::unregister_endpoint(std::uint16_t key) {
    if (endpoints_) endpoints_->erase(key);
}

namespace {

// The id, the endpoint key and where the data start; false when the
// payload is too short for them.
bool address_fields(const std::uint8_t* kmf, std::uint32_t available, std::uint32_t& id, std::uint16_t& key,
                    std::uint32_t& data_at) {
    if (available < 4) return false;
    // Bytes 2 and 3 hold the key in both layouts, high byte first: 12 34 gives 0x1234. It is set
    // before the two-byte id is checked, so the outputs count only when the result is true.
    key = static_cast<std::uint16_t>(kmf[2] << 8 | kmf[3]);
    if (kmf[KMF_MESSAGE_ID] == kTwoByteMark) {
        // The low id byte comes after the key here, so a two-byte id needs a fifth byte.
        if (available < 5) return false;
        id = 0xF000u | kmf[4];
        data_at = 5;
    } else {
        id = kmf[KMF_MESSAGE_ID];
        data_at = 4;
    }
    return true;
}

}  // namespace

// The key is parsed to find the data but has no place in the engine message, so receive reads it
// for itself before calling this.
EngineMessage* AddressLink::convert(std::uint8_t* kmf) {
    const std::uint32_t available = kmf_payload_available(kmf);
    std::uint32_t id = 0, at = 0;
    std::uint16_t key = 0;
    EngineMessage* message = nullptr;
    if (!address_fields(kmf, available, id, key, at)) {
        engine_debug_printf("ENGINE LINK : address link: message of %u bytes too short, dropped\n",
                            static_cast<unsigned>(available));
    } else {
        message = message_of(kmf + at, available - at, id, kmf[KMF_TRANSACTION_ID]);
        if (!message) engine_debug_printf("ENGINE LINK : no memory for message 0x%X, dropped\n", unsigned(id));
    }
    CM_KMFMes_Free(kmf);
    return message;
}

int AddressLink::receive(std::uint8_t* kmf) {
    if (!kmf) return 0;
    std::uint8_t header[KMF_HEADER_SIZE];
    std::memcpy(header, kmf - KMF_HEADER_SIZE, KMF_HEADER_SIZE);
    std::uint32_t id = 0, at = 0;
    std::uint16_t key = 0;
    // Id and key are taken while the block still exists. This also lets a message for an unknown
    // endpoint be dropped before an engine message is allocated.
    if (!address_fields(kmf, kmf_payload_available(kmf), id, key, at)) {
        engine_debug_printf("ENGINE LINK : address link: message of %u bytes too short, dropped\n",
                            static_cast<unsigned>(kmf_payload_available(kmf)));
        CM_KMFMes_Free(kmf);
        return 0;
    }
    auto* receiver = endpoints_ ? static_cast<MessageReceiverBase*>(endpoints_->find(key)) : nullptr;
    if (!receiver) {
        engine_debug_printf("ENGINE LINK : address link: message 0x%X for endpoint 0x%04X with no receiver, dropped\n",
                            static_cast<unsigned>(id), unsigned{key});
        CM_KMFMes_Free(kmf);
        return 0;
    }
    EngineMessage* message = convert(kmf);
    if (!message) return 0;
    if (table_ && table_->carries_object(id) && !object_check(header, message)) {
        delete message;
        return 0;
    }
    const std::uint32_t kind = table_ ? table_->kind(id) : kKindRequest;
    if (kind == kKindRequest) {
        // Must be set before route_request, which may call error_to; that function has no key
        // parameter and reads this field instead.
        routing_key_ = key;
        const std::uint32_t route = route_request(header, message->transaction_id(), id);
        if (route == 0) {
            delete message;
            return 0;
        }
        // A second lookup gives the link a proxy apart from the one in the route, which is
        // released with the response. A refused request has returned above and does not count as
        // the first; if the lookup gives null, the next routed request tries again.
        if (!first_requester_) first_requester_ = CM_ComMgr_ObjectByAddress(zn_sender(header));
        message->set_transaction_id(route);
    }
    return receiver->receive(message);
}

// The key sits between the mark and the low id byte: transaction 7, id 0xF009 and key 0x1234 start
// the payload with 07 F0 12 34 09. Without a two-byte id the data begin at byte 4.
std::uint8_t* AddressLink::kmf_of(const EngineMessage* message, std::uint8_t transaction, std::uint16_t key) {
    const std::uint32_t id = message->message_id();
    const bool two = two_byte(id);
    const std::uint32_t head = two ? 5 : 4;
    const std::uint32_t length = message->payload_length();
    std::uint8_t* kmf = CM_KMFMes_Alloc(length + head);
    if (!kmf) return nullptr;
    kmf[KMF_TRANSACTION_ID] = transaction;
    kmf[1] = two ? kTwoByteMark : static_cast<std::uint8_t>(id);
    kmf[2] = static_cast<std::uint8_t>(key >> 8);
    kmf[3] = static_cast<std::uint8_t>(key);
    if (two) kmf[4] = static_cast<std::uint8_t>(id);
    if (length) std::memcpy(kmf + head, message->payload_data(), length);
    return kmf;
}

// The key comes from the caller, not from the stored route, so a response carries the key of the
// port it is sent through.
void AddressLink::send(EngineMessage* message, std::uint16_t key) {
    if (!message) return;
    const std::uint32_t kind = table_ ? table_->kind(message->message_id()) : kKindRequest;
    if (kind == kKindResponse) {
        ReplyRoute* route = routes_ ? routes_->take(message->transaction_id()) : nullptr;
        if (!route) {
            engine_debug_printf("ENGINE LINK : address link: response 0x%X with no route (transaction %u), dropped\n",
                                static_cast<unsigned>(message->message_id()),
                                static_cast<unsigned>(message->transaction_id()));
        } else {
            if (std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(route->transaction_id), key)) {
                send_kmf(route->peer, kmf);
            }
            release(route->peer);
            engine_free(route);
        }
    } else if (kind == kKindRequest) {
        if (std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(message->transaction_id()), key)) {
            send_kmf(peer_, kmf);
        }
    } else if (kind == kKindIndication) {
        // Until a request has been routed there is no known listener, so an indication has nowhere
        // to go.
        if (!first_requester_) {
            engine_debug_printf("ENGINE LINK : address link: indication 0x%X before any request, dropped\n",
                                static_cast<unsigned>(message->message_id()));
        } else if (std::uint8_t* kmf = kmf_of(message, static_cast<std::uint8_t>(message->transaction_id()), key)) {
            send_kmf(first_requester_, kmf);
        }
    }
    delete message;
}

void AddressLink::error_to(void* requester, std::uint8_t transaction, std::uint32_t refused_id) {
    std::uint8_t* kmf = CM_KMFMes_Alloc(5 + kErrorPayloadLength);
    if (!kmf) return;
    kmf[KMF_TRANSACTION_ID] = transaction;
    kmf[1] = kTwoByteMark;
    // The refused request's own key goes back, high byte first, so that the requester can tell
    // which endpoint the error concerns.
    kmf[2] = static_cast<std::uint8_t>(routing_key_ >> 8);
    kmf[3] = static_cast<std::uint8_t>(routing_key_);
    kmf[4] = static_cast<std::uint8_t>(kErrorResponse);
    engine_error_bytes(refused_id, kmf + 5);
    send_kmf(requester, kmf);
}
