// The road of complete MMS messages from the host's inbox folder into the
// MMS client: the caller's task (the UI task, where the host's pushes are
// handled) copies the PDU into a phone memory block and sends its address
// to the transport engine's server object (0xD6) in MESSAGING_TASK; there
// the inject link takes it and hands it to the client's InjectPdu. No
// engine code runs in the caller's task.
//
// The message: transaction id, message id 1, the block's address (the
// width of a pointer, entered in flight before sending) and the PDU's
// length (32 bits, host order). Only messages of this device whose block
// is in flight are taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_message.h"

class MmsClient;
class TaskDispatcher;

// The link's resource on the transport engine's dispatcher.
inline constexpr std::uint8_t MMS_INJECT_RESOURCE = 0x5E;
inline constexpr std::uint8_t MMS_INJECT_MESSAGE = 1;

class MmsInjectLink final : public MessageLink {
public:
    // Registered with the dispatcher (the transport engine's) for
    // MMS_INJECT_RESOURCE; client: not owned.
    MmsInjectLink(TaskDispatcher* dispatcher, MmsClient* client);
    // Leaves the dispatcher.
    ~MmsInjectLink() override;

    int receive(std::uint8_t* kmf) override;
    std::uint8_t indication_count() override { return 0; }
    std::uint8_t* indication_ids() override { return nullptr; }
    EngineMessage* convert(std::uint8_t* kmf) override;

    // PDUs handed to the client since the link was made.
    std::uint32_t taken() const { return taken_; }

private:
    TaskDispatcher* dispatcher_;
    MmsClient* client_;
    std::uint32_t taken_ = 0;
};

// Whether a client can take injected PDUs (its inject link is up).
bool mms_inject_open();
// In the caller's phone task: the PDU copied into a phone memory block and
// posted to the client. 1 when posted; 0 when no client is up, the
// caller is no phone task, or memory or the send fails (nothing left
// behind).
int mms_inject_post(const std::uint8_t* pdu, std::size_t length);
