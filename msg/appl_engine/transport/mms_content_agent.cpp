#include "mms_content_agent.h"

#include <cstring>

#include "MmsClientEngine.h"
#include "engine_contexts.h"
#include "engine_trace.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"

namespace {

MmsContentAgent* g_agent = nullptr;

}  // namespace

MmsContentAgent* mms_content_agent_current() { return g_agent; }

MmsContentAgent::MmsContentAgent(TransportEngineContext* context) : context_(context) { g_agent = this; }

MmsContentAgent::~MmsContentAgent() {
    engine_free(buffer_);
    buffer_ = nullptr;
    delete pending_;
    pending_ = nullptr;
    if (context_) {
        if (MmsPushSubscription* subscription = context_->push_subscription()) {
            subscription->unsubscribe(this, kMmsContentType);
        }
        if (MmsUrlLoader* loader = context_->url_loader()) loader->clear_listener(this);
        if (WapConnSettingsClient* settings = context_->wap_settings_client()) settings->release(this);
    }
    if (g_agent == this) g_agent = nullptr;
}

// ---- Transfers ----

void MmsContentAgent::hand_over(MmsTransferOperation* operation, std::uint32_t answer) {
    if (!operation) {
        engine_debug_printf("MMS AGENT : no memory for a transfer\n");
        if (observer_) observer_->transfer_result(MMS_TRANSFER_NOT_READY);
        return;
    }
    if (answer == MMS_TRANSFER_READY && state_) {
        state_->transfer(this, operation);
        return;
    }
    operation->report(observer_, MMS_TRANSFER_NOT_READY);
    delete operation;
    // Not started: there is no state machine to return to the start of.
    if (state_) enter_state(mms_client_initial_state());
}

void MmsContentAgent::send(OocWord a, OocWord b) {
    MmsTransferOperation* operation = mms_send_operation_new();
    hand_over(operation, operation ? operation->prepare(a, b) : 0);
}

void MmsContentAgent::retrieve(OocWord a, OocWord b) {
    MmsTransferOperation* operation = mms_retrieve_operation_new();
    hand_over(operation, operation ? operation->prepare(a, b) : 0);
}

void MmsContentAgent::post(OocWord a, OocWord b, OocWord c, OocWord d, OocWord e) {
    MmsTransferOperation* operation = mms_post_operation_new();
    hand_over(operation, operation ? operation->prepare(a, b, c, d, e) : 0);
}

void MmsContentAgent::set_last_object(void* object) {
    last_ = object;
    if (state_) state_->last_object(this, object);
}

void MmsContentAgent::state_operation(OocWord value) { mms_client_state_event(state_, this, value); }

// ---- Start ----

void MmsContentAgent::subscribe_and_enter() {
    if (context_) {
        if (MmsPushSubscription* subscription = context_->push_subscription()) {
            subscription->subscribe(this, kMmsContentType, &kMmsContentTypeCode, 1);
        }
        if (MmsUrlLoader* loader = context_->url_loader()) loader->set_listener(this);
        if (WapConnSettingsClient* settings = context_->wap_settings_client()) settings->acquire(this);
    }
    enter_state(mms_client_initial_state());
}

void MmsContentAgent::start() {
    if (observer_) subscribe_and_enter();
}

void MmsContentAgent::set_observer(MmsAgentObserver* observer) {
    observer_ = observer;
    if (state_) subscribe_and_enter();
}

void MmsContentAgent::enter_state(MmsClientState* state) {
    state_ = state;
    if (state_) state_->enter(this);
}

void MmsContentAgent::set_flag(std::uint8_t value) {
    if (value == flag_) return;
    flag_ = value;
    if (observer_) observer_->flag_changed(value);
}

void MmsContentAgent::set_pending_object(EngineObject* object) {
    if (object != pending_) delete pending_;
    pending_ = object;
}

void MmsContentAgent::set_buffer(ucs2_char* text) {
    if (text != buffer_) engine_free(buffer_);
    buffer_ = text;
}

// ---- Received PDUs ----

void MmsContentAgent::pdu_received(OocWord, const std::uint8_t* data, std::uint32_t length) {
    MmsReceiver* receiver = mms_receiver_get();
    if (length > MMS_AGENT_PDU_LIMIT) {
        engine_debug_printf("MMS AGENT : PDU of %u bytes ignored\n", static_cast<unsigned>(length));
        return;
    }
    if (!data || length == 0) return;
    // The decoder takes a block of its own: a copy of the caller's bytes.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (!block) {
        engine_debug_printf("MMS AGENT : no memory for a PDU of %u bytes\n", static_cast<unsigned>(length));
        return;
    }
    std::memcpy(block, data, length);
    MmsMessage* message = nullptr;
    const MmsResult decoded = mms_pdu_decode(block, length, message);
    if (decoded != MMS_OK || !message) {
        engine_debug_printf("MMS AGENT : PDU not decoded (%u), dropped\n", static_cast<unsigned>(decoded));
        delete message;
        return;
    }
    if (message->MessageType() != MMS_M_RETRIEVE_CONF) {
        delete message;
        return;
    }
    receiver->store(message, 0);
}

// ---- Listener operations ----

void MmsContentAgent::stopped() {
    if (state_) state_->stopped(this);
}

void MmsContentAgent::loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) {
    if (state_) {
        state_->loaded(this, code, body, length);
    } else if (body) {
        os_block_dealloc(body);
    }
}

void MmsContentAgent::bearer_lost() {
    if (state_) state_->bearer_lost(this);
}

void MmsContentAgent::pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) {
    mms_client_push_received(state_, this, data, length, value);
}

void MmsContentAgent::subscribed(std::uint32_t status) { mms_client_push_subscribed(state_, this, status); }

void MmsContentAgent::unsubscribed(std::uint32_t status) { mms_client_push_unsubscribed(state_, this, status); }

void MmsContentAgent::result(ucs2_char* text, std::uint8_t ok) {
    if (state_) {
        state_->settings_result(this, text, ok);
    } else {
        engine_free(text);
    }
}
