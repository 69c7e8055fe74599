/*
 * Routes engine requests and service events to the current transfer state and holds the data that
 * outlives one event. Requests become transactions and pass through Begin; answers of the loader,
 * the settings client and the push subscription arrive as listener calls and go to state_. The two
 * adapters let a state ask for a load or for settings without knowing whether the service exists,
 * since a missing one is answered through the same listener calls. Buffers change owner with these
 * calls, so a path that hands a buffer to nobody has to free it here.
 */
#include "mms_content_agent.h"

#include <atomic>

#include "engine_trace.h"
#include "mms_client_states.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_transactions.h"
#include "os_mem.h"

namespace {

// Written in MESSAGING_TASK; read by the host's inbox road from the UI
// task.
std::atomic<MmsContentAgent*> g_agent{nullptr};

void ReleaseBody(std::uint8_t* body) {
    if (body) os_block_dealloc(body);
}

}  // namespace

MmsContentAgent* mms_content_agent_current() { return g_agent.load(std::memory_order_acquire); }

// ---- MmsLoaderBearer ----

void MmsLoaderBearer::Request(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t length,
                              const char* content_type) {
    if (loader_) {
        loader_->load(method, url, body, length, content_type);
        return;
    }
    engine_debug_printf("MMS BEARER : no URL loader, request not made\n");
    // With no loader to take them, both buffers end here: the url is an engine heap block, the
    // body a phone memory block, each with its own release call.
    engine_free(url);
    ReleaseBody(body);
    // The listener is called before Request returns, so a state must be ready for OnResponse when
    // it makes the request. kFailed has no case in ResponseStatus and arrives as
    // MMS_TRANS_BEARER_FAILED.
    if (listener_) listener_->loaded(MmsUrlLoader::kFailed, nullptr, 0);
}

void MmsLoaderBearer::Close(std::uint8_t flag) {
    if (loader_) {
        loader_->stop(flag);
    } else if (listener_) {
        // Without a loader nothing else would report the close, and a state waiting for
        // OnBearerClosed would wait forever. The call comes before Close returns.
        listener_->stopped();
    }
}

bool MmsLoaderBearer::ResponseStatus(std::uint8_t code, std::uint8_t& status) {
    switch (code) {
        case MmsUrlLoader::kLoaded:
            status = MMS_TRANS_OK;
            return true;
        case MmsUrlLoader::kRefused:
            status = MMS_TRANS_FAILED;
            return true;
        case MmsUrlLoader::kCancelled:
            // The status stays unset here, so callers must test the return value before reading
            // it.
            return false;
        default:
            status = MMS_TRANS_BEARER_FAILED;
            return true;
    }
}

// ---- MmsWapSettingsProvider ----

void MmsWapSettingsProvider::RequestSettings() {
    if (client_) {
        client_->start();
        return;
    }
    engine_debug_printf("MMS SETTINGS : no WAP settings client\n");
    if (owner_) owner_->result(nullptr, 0);
}

// ---- MmsContentAgent ----

MmsContentAgent::MmsContentAgent(MmsPushSubscription* subscription, MmsUrlLoader* loader,
                                 WapConnSettingsClient* settings)
    : subscription_(subscription),
      loader_(loader),
      settings_(settings),
      bearer_(loader, this),
      settings_provider_(settings, this) {
    // The release store pairs with the acquire load in mms_content_agent_current, so another task
    // that sees the pointer also sees the members initialised above.
    g_agent.store(this, std::memory_order_release);
}

MmsContentAgent::~MmsContentAgent() {
    MmsContentAgent* self = this;
    // Clears the pointer only while it still names this agent: with A made before B, deleting A
    // leaves B current. A failed exchange writes to its first argument, hence the local copy of
    // this.
    g_agent.compare_exchange_strong(self, nullptr);
    if (subscription_) subscription_->unsubscribe(this, kMmsContentType);
    if (loader_) loader_->clear_listener(this);
    if (settings_) settings_->release(this);
    engine_free(address_);
    address_ = nullptr;
    delete pending_;
    pending_ = nullptr;
}

// ---- Requests ----

void MmsContentAgent::Begin(CMmsTransaction* transaction, std::uint8_t prepared) {
    // A null state means that the agent is not active yet. On success the state takes the
    // transaction over; otherwise it is failed and deleted below.
    if (prepared == MMS_TRANS_OK && state_) {
        state_->StartTransaction(this, transaction);
        return;
    }
    if (prepared == MMS_TRANS_OK) engine_debug_printf("MMS CLIENT : not active, transaction refused\n");
    // A client at rest re-enters Idle; a busy one keeps its state, so that
    // the transaction, the disconnect or the wait for the bearer in
    // progress still ends as it would have.
    if (state_ == mms_state_idle()) ChangeState(mms_state_idle());
    transaction->Fail(listener_, MMS_TRANS_FAILED);
    delete transaction;
}

void MmsContentAgent::Send(OocWord cookie, MmsMessage* message) {
    auto* transaction = new CMmsSendTransaction;
    if (!transaction) {
        engine_debug_printf("MMS CLIENT : no memory for a send\n");
        delete message;
        return;
    }
    // Init runs before Begin is entered, and its result decides there between starting the
    // transaction and failing it. The message is the transaction's from then on.
    Begin(transaction, transaction->Init(message, cookie));
}

void MmsContentAgent::Retrieve(OocWord cookie, MmsMessage* notification) {
    auto* transaction = new CMmsRetrieveTransaction;
    if (!transaction) {
        engine_debug_printf("MMS CLIENT : no memory for a retrieval\n");
        delete notification;
        return;
    }
    Begin(transaction, transaction->Init(notification, cookie));
}

void MmsContentAgent::NotifyResponse(OocWord cookie, std::uint8_t code, MmsMessage* notification,
                                     std::uint8_t acknowledge, std::uint8_t status) {
    auto* transaction = new CMmsNotifyTransaction;
    if (!transaction) {
        engine_debug_printf("MMS CLIENT : no memory for a notification response\n");
        delete notification;
        return;
    }
    // Init takes the code before the cookie, the reverse of this method's own order.
    Begin(transaction, transaction->Init(notification, code, cookie, acknowledge, status));
}

void MmsContentAgent::Disconnect(void* request) {
    // Stored before the state is told, because the state may collect it with TakeDisconnectRequest
    // during the call.
    disconnect_ = request;
    if (state_) state_->Disconnect(this, request);
}

void MmsContentAgent::Forward(std::uint32_t value) {
    if (state_) {
        state_->Forward(this, value);
    } else if (listener_) {
        listener_->Notify(value);
    }
}

// ---- Activation ----

void MmsContentAgent::RegisterAndEnterIdle() {
    // Repeating this is harmless: the subscription ignores a subscribe while it has an owner.
    if (subscription_) subscription_->subscribe(this, kMmsContentType, &kMmsContentTypeCode, 1);
    if (loader_ && loader_->listener() != this && loader_->set_listener(this) != 1)
        engine_debug_printf("MMS CLIENT : the URL loader has another listener\n");
    if (settings_) settings_->acquire(this);
    // Comes last, so that the services are already registered when Idle's Enter runs.
    ChangeState(mms_state_idle());
}

void MmsContentAgent::Activate() {
    // Does nothing without a listener, so SetListener has to come before Activate.
    if (listener_) RegisterAndEnterIdle();
}

void MmsContentAgent::SetListener(CMmsClientObserver* listener) {
    listener_ = listener;
    // Before activation only the pointer is stored. Afterwards a listener change registers again
    // and puts the client in Idle, whatever state it was in.
    if (state_) RegisterAndEnterIdle();
}

// ---- Client data ----

void MmsContentAgent::ChangeState(CMmsStateERROR* state) {
    // Assigned before Enter, so that CurrentState is already the new state during entry and a
    // further ChangeState made by Enter is not overwritten.
    state_ = state;
    if (state_) state_->Enter(this);
}

void MmsContentAgent::SetActive(std::uint8_t flag) {
    // Only changes are reported: from 0, the calls 1, 1, 0 give the listener two notifications.
    if (flag == active_) return;
    active_ = flag;
    if (listener_) listener_->OnConnectionState(flag);
}

// Ownership goes to the caller; clearing the field keeps the destructor from deleting the
// transaction as well.
CMmsTransaction* MmsContentAgent::TakePendingTransaction() {
    CMmsTransaction* pending = pending_;
    pending_ = nullptr;
    return pending;
}

void MmsContentAgent::SetPendingTransaction(CMmsTransaction* transaction) {
    // Setting the same transaction again must not delete it; setting null deletes the one held.
    if (pending_ && pending_ != transaction) {
        engine_debug_printf("MMS CLIENT : a pending transaction replaced\n");
        delete pending_;
    }
    pending_ = transaction;
}

void* MmsContentAgent::TakeDisconnectRequest() {
    void* request = disconnect_;
    disconnect_ = nullptr;
    return request;
}

ucs2_char* MmsContentAgent::TakeServerAddress() {
    ucs2_char* address = address_;
    address_ = nullptr;
    return address;
}

void MmsContentAgent::SetServerAddress(ucs2_char* address) {
    if (address_ != address) engine_free(address_);
    address_ = address;
}

// ---- Messages from outside the network ----

void MmsContentAgent::InjectPdu(std::uint8_t* data, std::uint32_t length) {
    if (!data) return;
    if (length > MMS_RETRIEVE_LIMIT || length == 0) {
        engine_debug_printf("MMS CLIENT : injected PDU of %u octets ignored\n", static_cast<unsigned>(length));
        os_block_dealloc(data);
        return;
    }
    MmsMessage* message = nullptr;
    // No path below frees the block, so it is the decoder's from this call on, even when decoding
    // fails.
    const MmsResult decoded = mms_pdu_decode(data, length, message);
    if (decoded != MMS_OK || !message) {
        engine_debug_printf("MMS CLIENT : injected PDU not decoded (%u), dropped\n", static_cast<unsigned>(decoded));
        delete message;
        return;
    }
    if (message->MessageType() != MMS_M_RETRIEVE_CONF) {
        engine_debug_printf("MMS CLIENT : injected PDU of type 0x%X dropped\n", unsigned{message->MessageType()});
        delete message;
        return;
    }
    if (!saver_) {
        engine_debug_printf("MMS CLIENT : no saver for an injected message, dropped\n");
        delete message;
        return;
    }
    // The message passes to the saver and is not deleted here.
    saver_->SaveReceived(message);
}

// ---- Listener operations ----

void MmsContentAgent::stopped() {
    if (state_) state_->OnBearerClosed(this);
}

void MmsContentAgent::loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) {
    std::uint8_t status = 0;
    // When there is no state, or the load was cancelled, nobody receives the body, so it is freed
    // here.
    if (!state_ || !MmsLoaderBearer::ResponseStatus(code, status)) {
        ReleaseBody(body);
        return;
    }
    state_->OnResponse(this, status, body, length);
}

void MmsContentAgent::bearer_lost() {
    if (state_) state_->OnBearerAvailable(this);
}

void MmsContentAgent::pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t) {
    if (state_) {
        state_->OnPush(this, data, length);
    } else if (data) {
        os_block_dealloc(data);
    }
}

void MmsContentAgent::subscribed(std::uint32_t) {}

void MmsContentAgent::unsubscribed(std::uint32_t) {}

void MmsContentAgent::result(ucs2_char* text, std::uint8_t ok) {
    if (state_) {
        state_->OnSettings(this, text, ok);
    } else {
        // Unlike pushed content, which is a phone memory block, the settings text is an engine
        // heap block.
        engine_free(text);
    }
}
