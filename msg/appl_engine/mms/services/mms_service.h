// The roles between the MMS engine's bearer scheduler, its two services and
// the parts of the phone that want the data bearer or send messages.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

class MessageReference;
class MessagingEnvironment;
class MmsBearerScheduler;
class MmsMessage;
class MmsOperationFactory;

// A service the scheduler runs while it holds the bearer.
class IMmsService {
public:
    virtual ~IMmsService() = default;
    // Whether the service has something to do now.
    virtual bool HasWork() = 0;
    // Starts the work; the service ends it with the scheduler's ServiceDone.
    virtual void Run() = 0;
    // Another part of the phone wants the bearer: end the work soon.
    virtual void Yield() = 0;
    // Nobody wants the bearer any more.
    virtual void Resume() = 0;
    virtual void Setup(MessagingEnvironment* environment, MmsBearerScheduler* scheduler,
                       MmsOperationFactory* factory) = 0;
};

// What a part of the phone that wants the data bearer is told.
inline constexpr std::uint8_t MMS_BEARER_GRANTED = 0;
inline constexpr std::uint8_t MMS_BEARER_WITHDRAWN = 1;  // removed before being granted
inline constexpr std::uint8_t MMS_BEARER_REMOVED = 2;
inline constexpr std::uint8_t MMS_BEARER_NOT_WAITING = 3;

class MmsBearerRequester {
public:
    virtual ~MmsBearerRequester() = default;
    virtual void OnBearer(std::uint8_t code) = 0;
};

// The answer to SendNew and SendStored. It takes what it is given.
class MmsSendRequestListener {
public:
    virtual ~MmsSendRequestListener() = default;
    // In the outbox: the reference of the message there and, for SendNew,
    // the message that was saved (null for SendStored).
    virtual void OnQueued(MessageReference* reference, MmsMessage* message) = 0;
    // The stored message is gone (its reference was stale).
    virtual void OnGone() = 0;
    // No room: the message that was not saved, the client code (5 not
    // enough space, 6 the folder is full) and the bytes missing.
    virtual void OnNoRoom(MmsMessage* message, std::uint8_t code, std::uint32_t missing) = 0;
    // Any other failure, with the client code.
    virtual void OnRefused(std::uint8_t code) = 0;
};

// Told after each message that left the outbox, and after each that could
// not be sent.
class MmsSentListener {
public:
    virtual ~MmsSentListener() = default;
    virtual void OnSent() = 0;
    virtual void OnSendFailed() = 0;
};

// What the outbox finder and the outbox sender call on the send service.
class MmsSendCallback {
public:
    virtual ~MmsSendCallback() = default;
    // The outbox has new work: ask the scheduler to run the service.
    virtual void RequestRun() = 0;
    // A message to send; the callback takes the reference.
    virtual void OnFound(MessageReference* reference) = 0;
    virtual void OnNothingFound() = 0;
    // The sender's job has ended (stop: 1 after a storage failure).
    virtual void OnSenderDone(std::uint8_t stop) = 0;
};
