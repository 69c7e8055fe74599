// The engine's links and their kind tables: the storage router (the
// AddressLink to the storage engine, object 0xD7) with its event and
// command ports, and the channels of resources 0x0A (network status), 0x3F
// (WAP connection settings), 0x49 (content dispatcher) and 0x66
// (delivery). Each factory makes its link on the engine heap for the
// dispatcher's task and gives null when an allocation fails (nothing left
// behind).
#pragma once

#include <cstdint>

#include "message_links.h"

class TaskDispatcher;

namespace engine_links {

// Object number of the storage engine and the router's endpoint keys.
constexpr std::uint16_t kStorageObject = 0xD7;
constexpr std::uint16_t kEventKey = 0xFF0E;
constexpr std::uint16_t kCommandKey = 0xFF0F;

// The kind tables (ended by a row of kind kKindEnd).
extern const MessageKindRow kStorageRouterKinds[];
extern const MessageKindRow kNetworkKinds[];         // resource 0x0A
extern const MessageKindRow kWapConnKinds[];         // resource 0x3F
extern const MessageKindRow kContentDispatchKinds[]; // resource 0x49
extern const MessageKindRow kDeliveryKinds[];        // resource 0x66
// The storage router's messages that carry an object of this device:
// requests 1 and 16, response 17, indications 3 to 8.
extern const std::uint32_t kStorageObjectMessages[];
extern const std::uint32_t kStorageObjectMessageCount;

}  // namespace engine_links

AddressLink* make_storage_router(TaskDispatcher* dispatcher);
MessagePort* make_event_link(AddressLink* router);    // key 0xFF0E
MessagePort* make_command_link(AddressLink* router);  // key 0xFF0F
MessageSink* make_network_channel(TaskDispatcher* dispatcher);
ResourceLink* make_wap_conn_channel(TaskDispatcher* dispatcher);
ResourceLink* make_content_dispatcher_channel(TaskDispatcher* dispatcher);
MessageSink* make_delivery_channel(TaskDispatcher* dispatcher);
