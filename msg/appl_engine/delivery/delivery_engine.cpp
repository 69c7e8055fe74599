/*
 * Pieces arrive through deliver, which lazily makes one import session over the inbox and passes
 * them on; the port travels along as the requester the session answers. Separately, import_done
 * counts pending deliveries down and starts the listing whose end comes back through event1. The
 * waiting list links the two: an object is popped before it is told, so it hears either 1 from
 * import_done or 0 from event1, unless it is added again.
 */
#include "delivery_engine.h"

#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_trace.h"
#include "message_folder.h"
#include "message_storage.h"
#include "storage_view_bundle.h"

DeliveryEngine::DeliveryEngine(DeliveryPortOwner* port_owner) : port_owner_(port_owner) {}

DeliveryEngine::~DeliveryEngine() {
    delete port_owner_;
    port_owner_ = nullptr;
    // The importer's folder belongs to the minimal storage's transaction
    // manager when there is one: the importer goes first.
    delete importer_;
    importer_ = nullptr;
    delete minimal_storage_;
    minimal_storage_ = nullptr;
    waiting_.clear();
}

void DeliveryEngine::deliver(DeliveryPortBase* port, const std::uint8_t* data, std::uint16_t p, std::uint32_t q,
                             std::uint16_t r, std::uint16_t s) {
    // The cast is unchecked, so the port must be a DeliveryPort; a null port stays null and is
    // tested before the failure answer.
    auto* delivery_port = static_cast<DeliveryPort*>(port);
    if (!importer_) {
        StorageEngineContext* context = engine_globals().storage_context;
        MessageStorage* storage = context ? context->message_storage() : nullptr;
        Folder* inbox = storage && storage->transaction_manager() ? MessageStorage_InboxFolder(storage) : nullptr;
        importer_ = inbox ? new MessageImportSession(inbox) : nullptr;
        if (!importer_) {
            // The inbox is non-null here only when the session could not be made. importer_ stays
            // null, so the next piece tries again.
            delete inbox;
            engine_debug_printf("DELIVERY ENGINE : no inbox to import into, piece %u of %u refused\n",
                                static_cast<unsigned>(s), static_cast<unsigned>(r));
            if (delivery_port) delivery_port->import_result(IMPORT_STORE_FAILED);
            return;
        }
    }
    importer_->piece(delivery_port, q, r, s, data, p);
}

void DeliveryEngine::import_done(DeliveryPortBase* port) {
    // The count is unsigned: without this return, a call with nothing pending would wrap it to
    // 0xFFFFFFFF.
    if (pending_ == 0) return;
    if (--pending_ == 0) {
        if (waiting_flag_ == 1) {
            // Cleared before the objects are told, so that a flag set again from within
            // deliveries_ended is not lost.
            waiting_flag_ = 0;
            tell_waiting(1);
        }
        StorageEngineContext* context = engine_globals().storage_context;
        StorageViewBundle* bundle = context ? context->view_bundle() : nullptr;
        if (bundle) bundle->continue_listing(this);
    }
    if (port) port->answer_a(0);
}

void DeliveryEngine::report_b(DeliveryPortBase* port, OocWord) {
    if (port) port->answer_b(2);
}

void DeliveryEngine::report_data(DeliveryPortBase* port) {
    if (port) port->answer_data(1, 0, nullptr);
}

void DeliveryEngine::report_value(DeliveryPortBase* port, OocWord, std::uint8_t* buffer) {
    // Freed before the port is tested, so the buffer is released even when there is nobody to
    // answer.
    engine_free(buffer);
    if (port) port->answer_value(1);
}

void DeliveryEngine::report_block(DeliveryPortBase* port) {
    if (port) port->answer_block(0, nullptr);
}

int DeliveryEngine::event1(OocWord flag) {
    if (flag == 0) {
        pending_ = 0;
        tell_waiting(0);
    }
    return 0;
}

void DeliveryEngine::add_waiter(DeliveryWaiter* waiter) {
    if (waiter) waiting_.push_back(waiter);
}

void DeliveryEngine::tell_waiting(std::uint32_t flag) {
    while (!waiting_.is_empty()) static_cast<DeliveryWaiter*>(waiting_.pop_front())->deliveries_ended(flag);
}

DeliveryEngine* delivery_engine_new(MessageSink* channel) {
    auto* port = new DeliveryPort(channel);
    if (!port) {
        delete channel;
        return nullptr;
    }
    auto* owner = new DeliveryPortOwner(port);
    if (!owner) {
        delete port;
        return nullptr;
    }
    auto* engine = new DeliveryEngine(owner);
    if (!engine) {
        delete owner;
        return nullptr;
    }
    // Set last: until then the port has no handler and refuses pieces.
    port->set_handler(engine);
    return engine;
}
