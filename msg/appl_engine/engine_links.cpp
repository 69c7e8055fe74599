/*
 * Defines the kind tables of the links and builds the links around them. A factory wraps a static
 * row array in a MessageKindTable, hands that to a new link and returns the link only if whole()
 * confirms it. The ports are made afterwards, over a router that already exists.
 */
#include "engine_links.h"

#include "engine_trace.h"
#include "task_dispatcher.h"

namespace engine_links {

// A row holds a message id, the request it answers and its kind: {17, 16, kKindResponse} answers
// request 16. For requests and indications the middle value is 0.
const MessageKindRow kStorageRouterKinds[] = {
    {1, 0, kKindRequest},     {2, 1, kKindResponse},    {3, 0, kKindIndication}, {4, 0, kKindIndication},
    {5, 0, kKindIndication},  {6, 0, kKindIndication},  {7, 0, kKindIndication}, {8, 0, kKindIndication},
    {16, 0, kKindRequest},    {17, 16, kKindResponse},  {0, 0, kKindEnd},
};
// Id 0 is a real request here and response 1 answers it, so the end of a table can be told only by
// kKindEnd, not by a zero id.
const MessageKindRow kNetworkKinds[] = {
    {40, 0, kKindRequest}, {41, 40, kKindResponse}, {0, 0, kKindRequest},     {1, 0, kKindResponse},
    {2, 0, kKindIndication}, {11, 0, kKindRequest}, {12, 11, kKindResponse},  {30, 0, kKindIndication},
    {0, 0, kKindEnd},
};
// A request may have more than one response: 4 and 5 both answer 3, 16 and 17 answer 15, 22 and 23
// answer 21.
const MessageKindRow kWapConnKinds[] = {
    {0, 0, kKindRequest},    {1, 0, kKindResponse},   {3, 0, kKindRequest},    {4, 3, kKindResponse},
    {5, 3, kKindResponse},   {15, 0, kKindRequest},   {16, 15, kKindResponse}, {17, 15, kKindResponse},
    {21, 0, kKindRequest},   {22, 21, kKindResponse}, {23, 21, kKindResponse}, {0, 0, kKindEnd},
};
// Rows are not in ascending order of id (7, 8, 9, then 1 to 4), so a search cannot rely on
// sorting.
const MessageKindRow kContentDispatchKinds[] = {
    {7, 0, kKindIndication}, {8, 0, kKindRequest}, {9, 8, kKindResponse}, {1, 0, kKindRequest},
    {2, 1, kKindResponse},   {3, 0, kKindRequest}, {4, 3, kKindResponse}, {0, 0, kKindEnd},
};
// Every answer of the delivery port answers request 7, so it goes back to
// the sender of the piece (the table has no request 5).
const MessageKindRow kDeliveryKinds[] = {
    {7, 0, kKindRequest},  {8, 7, kKindResponse}, {0x84, 7, kKindResponse}, {0x82, 7, kKindResponse},
    {2, 7, kKindResponse}, {4, 7, kKindResponse}, {0, 0, kKindEnd},
};
const std::uint32_t kStorageObjectMessages[] = {1, 16, 17, 3, 4, 5, 6, 7, 8};
// This list has no end row, so its length, 9 here, is taken from the array and follows any id
// added.
const std::uint32_t kStorageObjectMessageCount = sizeof kStorageObjectMessages / sizeof kStorageObjectMessages[0];

}  // namespace engine_links

namespace {

ResourceLink* make_channel(const MessageKindRow* rows, std::uint8_t resource, TaskDispatcher* dispatcher) {
    auto* table = new MessageKindTable(rows);
    if (!table) return nullptr;
    auto* link = new ResourceLink(table, resource, dispatcher);
    // Until a link exists the table belongs to this function; once the link has it, deleting the
    // link is the only cleanup done here.
    if (!link) delete table;
    // A constructor cannot return failure, so whole() is asked before the link is given out.
    if (link && !link->whole()) {
        delete link;
        link = nullptr;
    }
    if (!link) engine_debug_printf("ENGINE LINKS : no memory for the link of resource 0x%X\n", unsigned{resource});
    return link;
}

}  // namespace

// Differs from make_channel in two ways: the table also gets the ids whose messages carry objects,
// and the link is addressed by an object number instead of a resource.
AddressLink* make_storage_router(TaskDispatcher* dispatcher) {
    auto* table = new MessageKindTable(engine_links::kStorageRouterKinds, engine_links::kStorageObjectMessages,
                                       engine_links::kStorageObjectMessageCount);
    if (!table) return nullptr;
    auto* link = new AddressLink(table, engine_links::kStorageObject, dispatcher);
    if (!link) delete table;
    if (link && !link->whole()) {
        delete link;
        link = nullptr;
    }
    if (!link) engine_debug_printf("ENGINE LINKS : no memory for the storage router\n");
    return link;
}

// A null router gives null, so the result of make_storage_router can be passed on unchecked. Event
// and command ports share one router and differ by key.
MessagePort* make_event_link(AddressLink* router) {
    return router ? new MessagePort(router, engine_links::kEventKey) : nullptr;
}

MessagePort* make_command_link(AddressLink* router) {
    return router ? new MessagePort(router, engine_links::kCommandKey) : nullptr;
}

// The caller sees only the sending side, attach and send, and can delete the link through the
// virtual destructor of MessageSink.
MessageSink* make_network_channel(TaskDispatcher* dispatcher) {
    return make_channel(engine_links::kNetworkKinds, 0x0A, dispatcher);
}

ResourceLink* make_wap_conn_channel(TaskDispatcher* dispatcher) {
    return make_channel(engine_links::kWapConnKinds, 0x3F, dispatcher);
}

ResourceLink* make_content_dispatcher_channel(TaskDispatcher* dispatcher) {
    return make_channel(engine_links::kContentDispatchKinds, 0x49, dispatcher);
}

MessageSink* make_delivery_channel(TaskDispatcher* dispatcher) {
    return make_channel(engine_links::kDeliveryKinds, 0x66, dispatcher);
}
