// WapConnSettingsClient: reads, for one owner at a time, the second text
// of the active WAP connection setting set from the WAP connection
// settings server (resource 0x3F). A run registers (type 1), reads the
// active set's index, reads that set, unregisters and hands the owner
// result(text, 1); any failure answer ends the run with result(none, 0).
//
// The set answer is read only inside its message: the second text is found
// after the first (2 x L1 + 3 bytes in) at any length, and an answer too
// short for the texts it announces ends the run as a failure.
#pragma once

#include <cstdint>

#include "request_client.h"
#include "ucs2.h"

// The client's owner.
class WapConnSettingsOwner {
public:
    virtual ~WapConnSettingsOwner() = default;
    // text: a new zero-terminated UCS-2 text on the engine heap, which the
    // owner takes (engine_free), or null; ok: 1 when the set was read.
    virtual void result(ucs2_char* text, std::uint8_t ok) = 0;
};

// The client's main interface.
class WapConnSettings {
public:
    virtual ~WapConnSettings() = default;
    // Taken when no owner holds the client, otherwise nothing changes.
    virtual void acquire(WapConnSettingsOwner* owner) = 0;
    // Frees the client when owner holds it.
    virtual void release(WapConnSettingsOwner* owner) = 0;
    // Begins a run: the register request.
    virtual void start() = 0;
};

class WapConnSettingsClient final : public WapConnSettings, public RequestClient {
public:
    // Messages of resource 0x3F the client uses.
    static constexpr std::uint8_t kRegisterRequest = 0;
    static constexpr std::uint8_t kRegisterOk = 1;
    static constexpr std::uint8_t kRegisterFail = 2;
    static constexpr std::uint8_t kUnregisterRequest = 3;
    static constexpr std::uint8_t kUnregisterOk = 4;
    static constexpr std::uint8_t kUnregisterFail = 5;
    static constexpr std::uint8_t kActiveSetRequest = 15;
    static constexpr std::uint8_t kActiveSetOk = 16;
    static constexpr std::uint8_t kActiveSetFail = 17;
    static constexpr std::uint8_t kSetReadRequest = 21;
    static constexpr std::uint8_t kSetReadOk = 22;
    static constexpr std::uint8_t kSetReadFail = 23;

    // On the channel of resource 0x3F, which it takes over.
    explicit WapConnSettingsClient(MessageSink* channel);
    // Unregisters first when a run is active.
    ~WapConnSettingsClient() override;

    void acquire(WapConnSettingsOwner* owner) override;
    void release(WapConnSettingsOwner* owner) override;
    void start() override;

    WapConnSettingsOwner* owner() const { return owner_; }
    bool active() const { return active_ != 0; }

    // The second text of a set answer's data: ok false when the data is too
    // short for the texts it announces; text null when it is empty (or no
    // memory). A text found is new on the engine heap.
    static ucs2_char* second_text(const std::uint8_t* data, std::uint32_t length, bool& ok);

protected:
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                            const std::uint8_t* data, std::uint32_t length) override;
    void deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t transaction_id) override;

private:
    void send_byte(std::uint8_t message_id, std::uint8_t value);
    void finish(ucs2_char* text, std::uint8_t ok);

    WapConnSettingsOwner* owner_ = nullptr;
    std::uint8_t active_ = 0;
};
