/*
 * Carries an MMS transaction from request to result by moving the client through shared state
 * objects. From Idle the transaction is stored as pending, the server address is asked for, the
 * request goes out through the bearer, and the answer completes it and leads back to Idle, or to
 * WaitingForResource when the bearer was taken. A disconnect goes through states of its own, which
 * wait for the settings' answer or the bearer's close before the request is handed back. A handler
 * that takes the pending transaction out of the client also deletes it.
 */
#include "mms_client_states.h"

#include "engine_heap.h"
#include "engine_trace.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"

namespace {

// Constant-initialised: in place before any code of the program runs.
CMmsStateIdle g_idle;
CMmsStateTransferring g_transferring;
CMmsStateWaitForSettings g_wait_for_settings;
CMmsStateSettingsCancel g_settings_cancel;
CMmsStateWaitForWap g_wait_for_wap;
CMmsStateDisconnecting g_disconnecting;
CMmsStateResourceContention g_resource_contention;
CMmsStateWaitingForResource g_waiting_for_resource;
CMmsStateReleasingBearer g_releasing_bearer;

void ReleaseBody(std::uint8_t* body) {
    if (body) os_block_dealloc(body);
}

// Ends a transaction with the status (to the listener, when there is one)
// and deletes it.
void FailAndDelete(MmsClient* client, CMmsTransaction* transaction, std::uint8_t status) {
    // The pending slot may have been empty, in which case there is nobody to report to.
    if (!transaction) return;
    transaction->Fail(client->Listener(), status);
    delete transaction;
}

// The disconnect request handed back once the client is Idle.
void DisconnectedToIdle(MmsClient* client) {
    // Taken out before the callback, so a listener that asks for another disconnect from within it
    // stores a new request that this code does not touch.
    void* request = client->TakeDisconnectRequest();
    client->ChangeState(mms_state_idle());
    if (CMmsClientObserver* listener = client->Listener()) listener->OnDisconnected(request);
}

// Without a bearer there is nothing to close: closed at once.
void CloseBearer(CMmsStateERROR* state, MmsClient* client) {
    // Called from Enter, when the state is already the current one. The closed event may therefore
    // arrive inside this call and move the client on to Idle, so callers do nothing after it.
    if (MmsBearer* bearer = client->Bearer()) {
        bearer->Close(1);
    } else {
        state->OnBearerClosed(client);
    }
}

// The push status of a decoded push; false: the message is not kept.
bool PushStatus(MmsMessage& message, std::uint8_t& status) {
    MmsVersionField* version = message.Version();
    // The version is judged before the type: a 2.0 notification is kept and reported as 132, while
    // a 1.x one goes on to the switch. A message without a version is treated like a foreign one.
    if (!version || version->GetMajor() != 1) {
        status = MMS_PUSH_STATUS_UNRECOGNISED;
        return true;
    }
    switch (message.MessageType()) {
        case MMS_M_NOTIFICATION_IND:
            status = MMS_PUSH_STATUS_OK;
            // The answer to a notification has to repeat its transaction id, so a notification
            // without one is not kept.
            return message.TransactionId() != nullptr;
        case MMS_M_DELIVERY_IND:
            status = MMS_PUSH_STATUS_OK;
            return true;
        // These types are either sent by a client or come as the answer to its own request, so
        // they make no sense as a push and are discarded.
        case MMS_M_SEND_REQ:
        case MMS_M_SEND_CONF:
        case MMS_M_NOTIFYRESP_IND:
        case MMS_M_RETRIEVE_CONF:
        case MMS_M_ACKNOWLEDGE_IND:
            return false;
        default:
            status = MMS_PUSH_STATUS_UNRECOGNISED;
            return true;
    }
}

}  // namespace

CMmsStateIdle* mms_state_idle() { return &g_idle; }
CMmsStateTransferring* mms_state_transferring() { return &g_transferring; }
CMmsStateWaitForSettings* mms_state_wait_for_settings() { return &g_wait_for_settings; }
CMmsStateSettingsCancel* mms_state_settings_cancel() { return &g_settings_cancel; }
CMmsStateWaitForWap* mms_state_wait_for_wap() { return &g_wait_for_wap; }
CMmsStateDisconnecting* mms_state_disconnecting() { return &g_disconnecting; }
CMmsStateResourceContention* mms_state_resource_contention() { return &g_resource_contention; }
CMmsStateWaitingForResource* mms_state_waiting_for_resource() { return &g_waiting_for_resource; }
CMmsStateReleasingBearer* mms_state_releasing_bearer() { return &g_releasing_bearer; }

// ---- CMmsStateERROR: the defaults ----

const char* CMmsStateERROR::Name() const { return "CMmsStateERROR"; }
void CMmsStateERROR::Enter(MmsClient*) {}
// Handlers own what they are given, so even a state that ignores a transaction has to delete it.
void CMmsStateERROR::StartTransaction(MmsClient*, CMmsTransaction* transaction) { delete transaction; }
void CMmsStateERROR::Disconnect(MmsClient*, void*) {}
// Catches an answer that no longer has a taker, for example one that arrives in Disconnecting
// after WaitForWap was left. Only the body needs freeing.
void CMmsStateERROR::OnResponse(MmsClient*, std::uint8_t, std::uint8_t* body, std::uint32_t) { ReleaseBody(body); }
void CMmsStateERROR::OnBearerClosed(MmsClient*) {}
void CMmsStateERROR::OnBearerAvailable(MmsClient*) {}
// The address is from the engine heap, unlike a response body, which is a phone memory block, so
// the two defaults free differently.
void CMmsStateERROR::OnSettings(MmsClient*, ucs2_char* address, std::uint8_t) { engine_free(address); }

void CMmsStateERROR::OnPush(MmsClient* client, std::uint8_t* data, std::uint32_t length) {
    if (!data) return;
    MmsMessage* message = nullptr;
    // The decoder takes the block: the message keeps it, or it is freed.
    mms_pdu_decode(data, length, message);
    // The block already belongs to the decoder here, so a failed decode must not free data again.
    if (!message) {
        engine_debug_printf("MMS CLIENT : pushed content of %u octets not decoded, dropped\n",
                            static_cast<unsigned>(length));
        return;
    }
    std::uint8_t status = MMS_PUSH_STATUS_OK;
    if (!PushStatus(*message, status)) {
        engine_debug_printf("MMS CLIENT : pushed PDU of type 0x%X discarded\n", unsigned{message->MessageType()});
        delete message;
        return;
    }
    CMmsClientObserver* listener = client ? client->Listener() : nullptr;
    if (!listener) {
        delete message;
        return;
    }
    // The message passes to the listener and is not touched afterwards; every earlier exit that
    // has a message deletes it.
    listener->OnPushReceived(message, status);
}

void CMmsStateERROR::Forward(MmsClient* client, std::uint32_t value) {
    if (CMmsClientObserver* listener = client ? client->Listener() : nullptr) listener->Notify(value);
}

// ---- Idle ----

const char* CMmsStateIdle::Name() const { return "CMmsStateIdle"; }

// Every return to Idle runs through here, so no handler has to clear the connection flag itself on
// the way.
void CMmsStateIdle::Enter(MmsClient* client) { client->SetActive(0); }

void CMmsStateIdle::StartTransaction(MmsClient* client, CMmsTransaction* transaction) {
    // Stored before the state changes: entering WaitForSettings without a settings provider fails
    // the pending transaction at once, from within ChangeState.
    client->SetPendingTransaction(transaction);
    client->ChangeState(mms_state_wait_for_settings());
}

// Even at rest the data connection may still be open, so the bearer is asked to close before the
// request is answered.
void CMmsStateIdle::Disconnect(MmsClient* client, void*) { client->ChangeState(mms_state_disconnecting()); }

// ---- Transferring ----

const char* CMmsStateTransferring::Name() const { return "CMmsStateTransferring"; }

void CMmsStateTransferring::StartTransaction(MmsClient* client, CMmsTransaction* transaction) {
    // Refuses only the new transaction; the one already pending goes on undisturbed.
    FailAndDelete(client, transaction, MMS_TRANS_BUSY);
}

// ---- WaitForSettings ----

const char* CMmsStateWaitForSettings::Name() const { return "CMmsStateWaitForSettings"; }

void CMmsStateWaitForSettings::Enter(MmsClient* client) {
    if (MmsSettingsProvider* settings = client->SettingsProvider()) {
        settings->RequestSettings();
    } else {
        engine_debug_printf("MMS CLIENT : no settings provider\n");
        // Answers itself as if the settings could not be read, so the transaction ends with
        // MMS_TRANS_NO_SETTINGS instead of waiting forever.
        OnSettings(client, nullptr, 0);
    }
}

void CMmsStateWaitForSettings::Disconnect(MmsClient* client, void*) {
    client->ChangeState(mms_state_settings_cancel());
}

void CMmsStateWaitForSettings::OnSettings(MmsClient* client, ucs2_char* address, std::uint8_t ok) {
    // An empty text counts as no address. On success the client takes the address, so it is freed
    // only on the path below.
    if (ok == 1 && address && address[0] != 0) {
        client->SetServerAddress(address);
        client->ChangeState(mms_state_wait_for_wap());
        return;
    }
    engine_free(address);
    // Taken first and failed last: by the time the listener hears of it the client is Idle, and a
    // new transaction started from the callback is accepted instead of refused as busy.
    CMmsTransaction* pending = client->TakePendingTransaction();
    client->ChangeState(mms_state_idle());
    // With ok 1 and a null or empty address the status is MMS_TRANS_NO_ADDRESS; with any other ok
    // it is MMS_TRANS_NO_SETTINGS, even if an address came along.
    FailAndDelete(client, pending, ok == 1 ? MMS_TRANS_NO_ADDRESS : MMS_TRANS_NO_SETTINGS);
}

// ---- SettingsCancel ----

const char* CMmsStateSettingsCancel::Name() const { return "CMmsStateSettingsCancel"; }

// The transaction goes without a result to the listener. The settings request has no cancel, so
// the state stays until its answer comes.
void CMmsStateSettingsCancel::Enter(MmsClient* client) { delete client->TakePendingTransaction(); }

void CMmsStateSettingsCancel::OnSettings(MmsClient* client, ucs2_char* address, std::uint8_t) {
    // Any answer ends the wait, whether or not the settings were read; the address is no longer
    // wanted.
    DisconnectedToIdle(client);
    engine_free(address);
}

// ---- WaitForWap ----

const char* CMmsStateWaitForWap::Name() const { return "CMmsStateWaitForWap"; }

void CMmsStateWaitForWap::Enter(MmsClient* client) {
    client->SetActive(1);
    // Only looked at, not taken: it stays pending while the request is out, until OnResponse or
    // Disconnect takes it.
    CMmsTransaction* pending = client->PendingTransaction();
    if (!pending) return;
    // The bearer may answer from within the request (a request it cannot
    // make): nothing of the transaction is used after Send.
    pending->Send(client->Bearer(), client->TakeServerAddress());
}

void CMmsStateWaitForWap::Disconnect(MmsClient* client, void*) {
    // Deleted without a result before the bearer closes, so an answer that still arrives finds no
    // transaction to complete.
    delete client->TakePendingTransaction();
    client->ChangeState(mms_state_disconnecting());
}

void CMmsStateWaitForWap::OnResponse(MmsClient* client, std::uint8_t status, std::uint8_t* body,
                                     std::uint32_t length) {
    // Taken before the state changes, so that a transaction started from the callback can fill the
    // pending slot without meeting this one.
    CMmsTransaction* pending = client->TakePendingTransaction();
    if (!pending) {
        ReleaseBody(body);
        return;
    }
    // The two states are different classes, so one side is cast to the base to give the expression
    // a common type.
    client->ChangeState(status == MMS_TRANS_BEARER_TAKEN ? static_cast<CMmsStateERROR*>(mms_state_waiting_for_resource())
                                                         : mms_state_idle());
    // The body passes to the transaction here, so it is not released afterwards as it is above.
    pending->Complete(client->Listener(), status, body, length);
    delete pending;
}

// ---- Disconnecting ----

const char* CMmsStateDisconnecting::Name() const { return "CMmsStateDisconnecting"; }

void CMmsStateDisconnecting::Enter(MmsClient* client) { CloseBearer(this, client); }

void CMmsStateDisconnecting::OnBearerClosed(MmsClient* client) { DisconnectedToIdle(client); }

// ---- ResourceContention ----

const char* CMmsStateResourceContention::Name() const { return "CMmsStateResourceContention"; }

void CMmsStateResourceContention::StartTransaction(MmsClient* client, CMmsTransaction* transaction) {
    client->SetActive(0);
    delete transaction;
}

// ---- WaitingForResource ----

const char* CMmsStateWaitingForResource::Name() const { return "CMmsStateWaitingForResource"; }

// The connection now belongs to another user, so the flag set by WaitForWap is cleared although
// the client is not Idle.
void CMmsStateWaitingForResource::Enter(MmsClient* client) { client->SetActive(0); }

void CMmsStateWaitingForResource::Disconnect(MmsClient* client, void*) {
    client->ChangeState(mms_state_releasing_bearer());
}

void CMmsStateWaitingForResource::OnBearerAvailable(MmsClient* client) {
    // Idle comes first: a transaction started from the callback would be deleted without a result
    // if this state were still current.
    client->ChangeState(mms_state_idle());
    if (CMmsClientObserver* listener = client->Listener()) listener->OnConnectionState(2);
}

// ---- ReleasingBearer ----

const char* CMmsStateReleasingBearer::Name() const { return "CMmsStateReleasingBearer"; }

// Closes as Disconnecting does, but a transaction started meanwhile is dropped silently instead of
// failing as busy, and news that the bearer is available again is ignored.
void CMmsStateReleasingBearer::Enter(MmsClient* client) { CloseBearer(this, client); }

void CMmsStateReleasingBearer::OnBearerClosed(MmsClient* client) { DisconnectedToIdle(client); }
