// MmsContentAgent: the hub of the transport engine (server 0xD6). It is the
// listener of the transport context's three services (the push
// subscription, the MMS URL loader, the WAP connection settings client),
// keeps the MMS client engine's current state and hands every event to it;
// the send, retrieve and post operations it makes are handed to that state
// too. It also takes in MMS PDUs received as content and gives retrieve
// confirmations to the client engine's receiver, which stores them.
//
// Until an observer is set and start has run the agent is subscribed to
// nothing and has no state. The client engine's states use the pending
// object, the last object, the flag and the buffer; the agent only keeps
// them. Runs in MESSAGING_TASK.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "engine_interfaces.h"
#include "mms_push_receiver.h"
#include "mms_url_loader.h"
#include "ooc.h"
#include "ucs2.h"
#include "wap_conn_settings_client.h"

class MmsClientState;
class MmsTransferOperation;
class TransportEngineContext;

// The agent's main interface.
class MmsAgentBase : public EngineObject {
public:
    virtual void send(OocWord a, OocWord b) = 0;
    virtual void retrieve(OocWord a, OocWord b) = 0;
    virtual void post(OocWord a, OocWord b, OocWord c, OocWord d, OocWord e) = 0;
    virtual void set_last_object(void* object) = 0;
    virtual void state_operation(OocWord value) = 0;
    virtual void start() = 0;
    virtual void set_observer(MmsAgentObserver* observer) = 0;
};

// Received PDUs above this many bytes are ignored.
inline constexpr std::uint32_t MMS_AGENT_PDU_LIMIT = 46080;

class MmsContentAgent final : public MmsAgentBase,
                              public UrlLoaderListener,
                              public MmsPushOwner,
                              public WapConnSettingsOwner {
public:
    // Nothing subscribed, no state; the process-wide agent from now on.
    explicit MmsContentAgent(TransportEngineContext* context);
    // Frees the buffer, deletes the pending object, unsubscribes the MMS
    // content type, clears itself as the URL loader's listener and leaves
    // the WAP settings client.
    ~MmsContentAgent() override;

    // The operation of that kind, prepared with the arguments: handed to
    // the current state when ready; otherwise (and when there is no state
    // to hand it to) the observer is told 18 and the operation deleted, and
    // a started agent returns to the initial state.
    void send(OocWord a, OocWord b) override;
    void retrieve(OocWord a, OocWord b) override;
    void post(OocWord a, OocWord b, OocWord c, OocWord d, OocWord e) override;
    // Kept, and told to the current state.
    void set_last_object(void* object) override;
    // The client engine's state function with the current state.
    void state_operation(OocWord value) override;
    // With an observer: subscribes and enters the initial state.
    void start() override;
    // Kept; with a state already: subscribes and enters the initial state.
    void set_observer(MmsAgentObserver* observer) override;
    // A PDU received as content (the data stay the caller's): a retrieve
    // confirmation of at most MMS_AGENT_PDU_LIMIT bytes is decoded and
    // handed to the receiver; anything else is dropped. reserved: unused.
    void pdu_received(OocWord reserved, const std::uint8_t* data, std::uint32_t length);

    // The state made current, then entered.
    void enter_state(MmsClientState* state);
    // A changed flag is kept and told to the observer.
    void set_flag(std::uint8_t value);

    MmsClientState* current_state() const { return state_; }
    MmsAgentObserver* observer() const { return observer_; }
    EngineObject* pending_object() const { return pending_; }
    // Takes the object over, deleting the one before.
    void set_pending_object(EngineObject* object);
    void* last_object() const { return last_; }
    std::uint8_t flag() const { return flag_; }
    ucs2_char* buffer() const { return buffer_; }
    // Takes the text (engine heap) over, freeing the one before.
    void set_buffer(ucs2_char* text);
    TransportEngineContext* context() const { return context_; }

    // ---- The services' listener operations.
    void stopped() override;
    void loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) override;
    void bearer_lost() override;
    void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) override;
    void subscribed(std::uint32_t status) override;
    void unsubscribed(std::uint32_t status) override;
    void result(ucs2_char* text, std::uint8_t ok) override;

private:
    void subscribe_and_enter();
    // The prepared operation to the state, or reported 18 and deleted.
    void hand_over(MmsTransferOperation* operation, std::uint32_t answer);

    TransportEngineContext* context_;
    MmsAgentObserver* observer_ = nullptr;
    MmsClientState* state_ = nullptr;
    EngineObject* pending_ = nullptr;
    void* last_ = nullptr;
    std::uint8_t flag_ = 0;
    ucs2_char* buffer_ = nullptr;
};

// The agent made last and not yet deleted, or null.
MmsContentAgent* mms_content_agent_current();
