/*
 * Pushes the same bytes once into each transfer state and requires the same outcome from all of
 * them. For each state a fresh PushOnlyClient is built around it, and OnPush gets that client and
 * its own copy of the input. A message that comes out reaches CheckingListener, which judges it,
 * deletes it and counts it. The entry then compares that count between states and the live engine
 * heap blocks before and after the loop.
 */
#include "mms_push_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_client_states.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Only OnPushReceived is allowed to be called. It owns the message it is given, so it must delete
// it or the heap count at the end would not match.
class CheckingListener final : public CMmsClientObserver {
public:
    void OnSendResult(OocWord, std::uint8_t, char*, char*, MmsMessage*) override { Check(false); }
    void OnPushReceived(MmsMessage* message, std::uint8_t status) override {
        Check(message != nullptr);
        MmsVersionField* version = message->Version();
        // The version is judged before the type: a notification with major version 2, or with no
        // version field, must arrive as unrecognised.
        const bool known = version && version->GetMajor() == 1;
        const std::uint8_t type = message->MessageType();
        if (!known) {
            Check(status == MMS_PUSH_STATUS_UNRECOGNISED);
        } else if (type == MMS_M_NOTIFICATION_IND) {
            Check(status == MMS_PUSH_STATUS_OK && message->TransactionId() != nullptr);
        } else if (type == MMS_M_DELIVERY_IND) {
            Check(status == MMS_PUSH_STATUS_OK);
        } else {
            // A type between the two bounds, other than the two handled above, must not reach the
            // listener at all, so it aborts here whatever its status.
            Check(status == MMS_PUSH_STATUS_UNRECOGNISED && (type < MMS_M_SEND_REQ || type > MMS_M_DELIVERY_IND));
        }
        delete message;
        ++pushed;
    }
    void OnRetrieveResult(OocWord, MmsMessage*, std::uint8_t, MmsMessage*, std::uint8_t) override { Check(false); }
    void OnNotifyResult(OocWord, std::uint8_t, MmsMessage*) override { Check(false); }
    void OnDisconnected(void*) override { Check(false); }
    void OnConnectionState(std::uint32_t) override { Check(false); }
    void Notify(std::uint32_t) override { Check(false); }
    int pushed = 0;
};

// A client whose every operation but the listener's and the state's
// aborts: a push touches nothing else.
class PushOnlyClient final : public MmsClient {
public:
    // The state is borrowed: the client hands it out through CurrentState and does not delete it.
    explicit PushOnlyClient(CMmsStateERROR* state) : state_(state) {}
    void Send(OocWord, MmsMessage*) override { Check(false); }
    void Retrieve(OocWord, MmsMessage*) override { Check(false); }
    void NotifyResponse(OocWord, std::uint8_t, MmsMessage*, std::uint8_t, std::uint8_t) override { Check(false); }
    void Disconnect(void*) override { Check(false); }
    void Activate() override { Check(false); }
    void SetListener(CMmsClientObserver*) override { Check(false); }
    // The cast is needed because this getter is const while the caller gets a listener it can call
    // non-const methods on.
    CMmsClientObserver* Listener() const override { return const_cast<CheckingListener*>(&listener); }
    void InjectPdu(std::uint8_t*, std::uint32_t) override { Check(false); }
    void ChangeState(CMmsStateERROR*) override { Check(false); }
    CMmsStateERROR* CurrentState() const override { return state_; }
    void SetActive(std::uint8_t) override { Check(false); }
    // Reading the active flag and the pending transaction is allowed, and both look idle; changing
    // either aborts.
    std::uint8_t Active() const override { return 0; }
    CMmsTransaction* PendingTransaction() const override { return nullptr; }
    CMmsTransaction* TakePendingTransaction() override {
        Check(false);
        return nullptr;
    }
    void SetPendingTransaction(CMmsTransaction*) override { Check(false); }
    void* TakeDisconnectRequest() override {
        Check(false);
        return nullptr;
    }
    ucs2_char* TakeServerAddress() override {
        Check(false);
        return nullptr;
    }
    void SetServerAddress(ucs2_char*) override { Check(false); }
    MmsBearer* Bearer() override {
        Check(false);
        return nullptr;
    }
    MmsSettingsProvider* SettingsProvider() override {
        Check(false);
        return nullptr;
    }
    CheckingListener listener;

private:
    CMmsStateERROR* state_;
};

}  // namespace

int mms_push_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (size > 0x20000) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    const auto length = static_cast<std::uint32_t>(size);
    CMmsStateERROR* const states[] = {
        mms_state_idle(),        mms_state_wait_for_settings(),   mms_state_settings_cancel(),
        mms_state_wait_for_wap(), mms_state_disconnecting(),      mms_state_waiting_for_resource(),
        mms_state_releasing_bearer(),
    };
    // -1 means no state has run yet, as a real count is 0 or 1. If the first state passes a
    // message on and a later one does not, first is 1, pushed is 0 and the check aborts.
    int first = -1;
    for (CMmsStateERROR* state : states) {
        PushOnlyClient client(state);
        // Each state needs its own block, because OnPush takes it over and it is not freed here.
        // An empty input still gets one byte, while the length passed on stays 0.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(length == 0 ? 1 : length));
        Check(block != nullptr);
        if (length > 0) std::memcpy(block, data, length);
        state->OnPush(&client, block, length);
        Check(client.listener.pushed <= 1);
        // Every state decides alike.
        if (first < 0) first = client.listener.pushed;
        Check(client.listener.pushed == first);
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
