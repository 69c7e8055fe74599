/*
 * Takes the MMS client's reports and passes each to the operation, push handler, disconnect token
 * or connection listener it concerns, freeing whatever nobody takes over. Results find their
 * operation by looking the cookie up in the operation list, so a late result for one that has left
 * the list is dropped and no stale pointer is followed. A second list holds the addresses of
 * deleted tokens whose disconnect is still outstanding. The factory below owns the listener and
 * ties operations and client to it.
 */
#include "mms_client_listener.h"

#include "engine_trace.h"
#include "mms_message.h"
#include "mms_operations.h"
#include "mms_push_handler.h"

MmsClientListener::MmsClientListener() : operations_(false), forgotten_(false) {}

MmsClientListener::~MmsClientListener() {
    // Operations that outlive the listener no longer reach it.
    for (operations_.reset_cursor(); !operations_.at_end(); operations_.advance())
        static_cast<MmsOperation*>(operations_.current())->ForgetListener();
    operations_.clear();
}

void MmsClientListener::AddOperation(MmsOperation* operation) {
    if (!operation) return;
    const std::uint32_t before = operations_.count();
    // push_back returns the new count, so an unchanged number means that the operation was not
    // listed. Its results would then find no operation and be dropped.
    if (operations_.push_back(operation) == before)
        engine_debug_printf("MMS CLIENT LISTENER : no memory to list an operation\n");
}

void MmsClientListener::RemoveOperation(MmsOperation* operation) { operations_.remove_item(operation); }

// Compares addresses only and never follows the pointer, so it may be asked about an operation
// that has since been deleted. Like the other searches it moves the list's one cursor, and must
// not be called from inside a loop over operations_.
bool MmsClientListener::HasOperation(const MmsOperation* operation) const {
    for (operations_.reset_cursor(); !operations_.at_end(); operations_.advance())
        if (operations_.current() == operation) return true;
    return false;
}

MmsOperation* MmsClientListener::FindOperation(OocWord cookie) const {
    // A cookie of 0 stands for no operation, so it is turned away before the search.
    if (cookie == 0) return nullptr;
    for (operations_.reset_cursor(); !operations_.at_end(); operations_.advance()) {
        auto* operation = static_cast<MmsOperation*>(operations_.current());
        if (operation->Cookie() == cookie) return operation;
    }
    return nullptr;
}

void MmsClientListener::OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset,
                                     MmsMessage* held) {
    // The texts and the held message belong to this report and are released whether or not an
    // operation is found. The operation is told last, since its owner may delete it during the
    // call.
    engine_free(text);
    engine_free(charset);
    delete held;
    if (MmsOperation* operation = FindOperation(cookie))
        operation->OnResult(status);
    else
        engine_debug_printf("MMS CLIENT LISTENER : send result %u for no operation\n", unsigned(status));
}

void MmsClientListener::OnPushReceived(MmsMessage* message, std::uint8_t status) {
    if (!message) return;
    if (message->MessageType() == MMS_M_NOTIFICATION_IND && push_handler_) {
        // The handler takes the message over, so it must not be deleted here. Without a handler a
        // notification ends like other messages, in the delete below.
        push_handler_->OnPushedNotification(message, status);
        return;
    }
    delete message;
}

void MmsClientListener::OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status,
                                         MmsMessage* held, std::uint8_t extra) {
    delete held;
    MmsOperation* operation = FindOperation(cookie);
    // A cookie may belong to a listed operation of another kind; AsRetrieve then gives null and
    // the message is deleted as if nothing had been found.
    MmsRetrieveOperation* retrieval = operation ? operation->AsRetrieve() : nullptr;
    if (!retrieval) {
        engine_debug_printf("MMS CLIENT LISTENER : retrieve result %u for no retrieval\n", unsigned(status));
        delete message;
        return;
    }
    // The result has to be stored before OnResult, because the owner told there may read it at
    // once or delete the operation. KeepResult takes over the message.
    retrieval->KeepResult(message, status, extra);
    retrieval->OnResult(status);
}

void MmsClientListener::OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) {
    delete held;
    if (MmsOperation* operation = FindOperation(cookie))
        operation->OnResult(status);
    else
        engine_debug_printf("MMS CLIENT LISTENER : response result %u for no operation\n", unsigned(status));
}

void MmsClientListener::ForgetDisconnect(MmsDisconnectToken* token) {
    // An address already in the list is taken out first, so it appears only once even if a later
    // token at the same address is forgotten too. The tokens here are addresses to compare and
    // must not be followed.
    if (token && !forgotten_.is_empty()) forgotten_.remove_item(token);
    const std::uint32_t before = forgotten_.count();
    if (token && forgotten_.push_back(token) == before)
        engine_debug_printf("MMS CLIENT LISTENER : no memory to forget a disconnect\n");
}

void MmsClientListener::OnDisconnected(void* request) {
    if (!request) return;
    auto* token = static_cast<MmsDisconnectToken*>(request);
    // A listed operation is alive whatever was forgotten at its address.
    bool listed = false;
    // The operation is cast to its token base before comparing, because that base may lie at
    // another address than the operation itself, and the request carries the token's address.
    for (operations_.reset_cursor(); !operations_.at_end() && !listed; operations_.advance())
        listed = static_cast<MmsDisconnectToken*>(static_cast<MmsOperation*>(operations_.current())) == token;
    if (!listed) {
        for (forgotten_.reset_cursor(); !forgotten_.at_end(); forgotten_.advance()) {
            if (forgotten_.current() == token) {
                // One report uses up one forgotten entry, so a later token at the same address is
                // not silenced by it.
                forgotten_.remove_current(false);
                engine_debug_printf("MMS CLIENT LISTENER : disconnect of a deleted operation dropped\n");
                return;
            }
        }
    }
    token->OnDisconnected();
}

void MmsClientListener::OnConnectionState(std::uint32_t value) {
    switch (value) {
        case MMS_CONNECTION_ACTIVE:
            if (connection_listener_) connection_listener_->OnConnectionActive();
            break;
        case MMS_CONNECTION_INACTIVE:
            if (connection_listener_) connection_listener_->OnConnectionInactive();
            break;
        case MMS_CONNECTION_BEARER_AVAILABLE: {
            // An owner told may delete its operation or others: those waiting
            // now are told one by one while they are still listed.
            const std::uint32_t count = operations_.count();
            // The size is taken from the current count, with room for at least one pointer so that
            // an empty list does not ask for a block of 0 bytes.
            auto** waiting = static_cast<MmsOperation**>(engine_alloc(sizeof(MmsOperation*) * (count ? count : 1)));
            if (!waiting) {
                engine_debug_printf("MMS CLIENT LISTENER : no memory to wake the waiting operations\n");
                return;
            }
            std::uint32_t n = 0;
            for (operations_.reset_cursor(); !operations_.at_end(); operations_.advance()) {
                auto* operation = static_cast<MmsOperation*>(operations_.current());
                if (operation->state() == MmsOperation::kWaitingForBearer && n < count) waiting[n++] = operation;
            }
            // Only the copied array is walked here, as the calls may change the list and
            // HasOperation moves its cursor. If A, B and C wait and A's owner takes B off the
            // list, B is skipped without being touched and C is still told.
            for (std::uint32_t i = 0; i < n; ++i)
                if (HasOperation(waiting[i])) waiting[i]->OnBearerAvailable();
            engine_free(waiting);
            break;
        }
        default:
            break;
    }
}

void MmsClientListener::Notify(std::uint32_t) {}

// ---- The factory ----

MmsOperationFactory::MmsOperationFactory() : listener_(new MmsClientListener) {
    // The factory stays usable without a listener: Client() and the Create methods then return
    // null, and Attach and ActivateClient do nothing.
    if (!listener_) engine_debug_printf("MMS OPERATION FACTORY : no memory for the client listener\n");
}

MmsOperationFactory::~MmsOperationFactory() { delete listener_; }

MmsClient* MmsOperationFactory::Client() const { return listener_ ? listener_->Client() : nullptr; }

void MmsOperationFactory::Attach(MmsClient* client) {
    if (listener_) listener_->SetClient(client);
}

void MmsOperationFactory::ActivateClient() {
    MmsClient* client = Client();
    if (!client) return;
    // The listener is set before activation, so that reports the client makes while activating
    // already have somewhere to go.
    client->SetListener(listener_);
    client->Activate();
}

IMmsRetrieveOperation* MmsOperationFactory::CreateRetrieve(MmsOperationListener* owner) {
    return listener_ ? new MmsRetrieveOperation(listener_, owner) : nullptr;
}

IMmsResponseOperation* MmsOperationFactory::CreateResponse(MmsOperationListener* owner) {
    return listener_ ? new MmsResponseOperation(listener_, owner) : nullptr;
}

IMmsSendOperation* MmsOperationFactory::CreateSend(MmsOperationListener* owner) {
    return listener_ ? new MmsSendOperation(listener_, owner) : nullptr;
}

void MmsOperationFactory::ReleaseBearer(MmsDisconnectToken* token) {
    // Without a client the token is told inside this very call, so the caller must be ready for
    // OnDisconnected before asking. With one, the answer comes back through the listener's
    // OnDisconnected, which ignores a null token.
    if (MmsClient* client = Client())
        client->Disconnect(static_cast<void*>(token));
    else if (token)
        token->OnDisconnected();
}
