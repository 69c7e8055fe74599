/*
 * Dispatches each input record as a message to a storage router with a command port and an event
 * port, and requires everything to be idle again before the next record. This works because the
 * command used here finishes inside its own execute call, so nothing has to be waited for. Router,
 * ports, queue and bundle are made once and shared by all records, so state left by one record
 * would show up in a later one.
 */
#include "storage_ports_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "engine_in_flight.h"
#include "engine_links.h"
#include "kmf_msg.h"
#include "null_folder_store.h"
#include "observer_calls.h"
#include "storage_command_port.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "task_dispatcher.h"

namespace {

constexpr unsigned kMaxRecords = 200;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "storage ports fuzz: %s\n", what);
    std::abort();
}

// Only the address of this variable matters: it stands in as the result and is not read as a
// StorageNotification here.
int g_result;
StorageNotification* Result() { return reinterpret_cast<StorageNotification*>(&g_result); }

// Each operation ends at once with the one result.
class ImmediateStore : public NullFolderStore {};
// The reply is delivered before the hook is told that the command is done, and both happen before
// execute returns.
class ImmediateCommand : public StorageCommand {
public:
    void execute(FolderStoreInterface*, StorageReplyTarget* reply, StorageCompletionHook* hook) override {
        reply->deliver(Result());
        hook->done();
    }
};

EngineObject* MakeObject(unsigned kind) {
    switch (kind) {
        case 1:
            return new ImmediateCommand;
        case 2:
            return new RequestBCall;
        case 3:
            return new Indication3Event1;
        default:
            return nullptr;
    }
}

}  // namespace

int storage_ports_fuzz_one(const std::uint8_t* data, std::size_t size) {
    TaskDispatcher* d = TaskDispatcher::current();
    if (!d) fail("no dispatcher in the running task");
    AddressLink* router = make_storage_router(d);
    if (!router) fail("no router");
    auto* command_port = new StorageCommandPort(make_command_link(router));
    auto* queue = new StorageCommandQueue(new ImmediateStore);
    command_port->set_executor(queue);
    auto* event_port = new StorageEventPort(make_event_link(router));
    auto* bundle = new StorageViewBundle;
    event_port->attach(bundle, nullptr);

    std::size_t at = 0;
    for (unsigned records = 0; records < kMaxRecords && at + 6 <= size; ++records) {
        const unsigned kind = data[at] % 4;
        // The loop condition guarantees the six header bytes, so the subtraction cannot wrap. With
        // 10 bytes left and a length byte of 50, n becomes 4.
        const std::uint32_t n = std::min<std::size_t>(data[at + 1], size - at - 6);
        const std::uint16_t length_field = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
        const std::uint8_t device = data[at + 4];
        const std::uint8_t sender = data[at + 5];
        const std::uint8_t* payload = data + at + 6;
        at += 6 + n;

        EngineObject* object = MakeObject(kind);
        const std::uint32_t total = n + (object ? sizeof object : 0);
        std::uint8_t* p = CM_KMFMes_Alloc(total);
        if (!p) fail("no message block");
        std::memcpy(p, payload, n);
        if (object) {
            // Copied bytewise because p + n need not be aligned for a pointer. With n of 5 and
            // 8-byte pointers the message is 13 bytes long.
            std::memcpy(p + n, &object, sizeof object);
            if (!engine_in_flight::enter(object)) fail("no memory to enter an object");
        }
        // The block pointer addresses the payload, while the setters below take the header that
        // lies in front of it.
        std::uint8_t* h = p - KMF_HEADER_SIZE;
        zn_resource_set(h, AddressLink::kResource);
        zn_sender_set(h, zn_address_make(device, sender));
        if (length_field != 0xFFFF) zn_length_set(h, length_field);
        d->dispatch(p);
        // Messages waiting in the local queue are handled before the checks, which would otherwise
        // look at unfinished work.
        CM_ComMgr_DrainLocalQueue();

        if (command_port->pending_count() != 0) fail("a command request left unanswered");
        if (event_port->pending_count() != 0) fail("an event request left unanswered");
        if (queue->busy() || queue->waiting() != 0) fail("the queue left busy");
        // Dropped by the router: still in flight, and still ours.
        if (object && engine_in_flight::take(object)) delete object;
    }
    // The same result address can be in flight more than once, so it is taken until none is left;
    // only then can the count below be 0.
    while (engine_in_flight::take(Result())) {
    }
    if (engine_in_flight::count() != 0) fail("objects left in flight");
    // Each port is deleted before the bundle or queue it was given, and the router after both
    // ports.
    delete event_port;
    delete bundle;
    delete command_port;
    delete queue;
    delete router;
    CM_ComMgr_DrainLocalQueue();
    return 0;
}
