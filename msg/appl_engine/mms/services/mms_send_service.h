// The MMS engine's send service: what the outbox holds is sent one message
// at a time while the bearer scheduler runs the service. SendNew saves a
// new message into the outbox, SendStored moves a stored one there; the
// outbox finder looks for the next message to send (any but those that
// failed before, oldest first) and the outbox sender reads it and hands its
// PDU to the PC's outbox folder when one is configured, or else to the MMS
// client through a send operation; a sent message is moved to "SENT" or
// deleted, as the settings say, and one that could not be sent is marked
// failed in the outbox.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "message_folder.h"
#include "message_reference.h"
#include "mms_operations.h"
#include "mms_service.h"
#include "pointer_list.h"

class MmsOutboxFinder;
class IMmsSendOperation;
class MmsSettingsRecord;

// The type a message in the outbox is given: waiting to be sent, sent
// (moved to "SENT"), failed.
inline constexpr std::uint32_t MMS_OUTBOX_WAITING = 1;
inline constexpr std::uint32_t MMS_OUTBOX_SENT = 2;
inline constexpr std::uint32_t MMS_OUTBOX_FAILED = 3;

// A request of the outbox finder's list; the list owns it. It ends through
// Finish, which deletes it: nothing of it may be used afterwards.
class MmsOutboxRequest : public EngineObject {
public:
    // Keeps the finder and its outbox folder (the finder adds it).
    void Attach(MmsOutboxFinder* finder, Folder* outbox);
    virtual void Begin() = 0;

protected:
    explicit MmsOutboxRequest(MmsSendRequestListener* listener) : listener_(listener) {}
    // Removes and deletes the request; with run the outbox has work.
    void Finish(bool run);
    void Refused(std::uint8_t code);

    MmsOutboxFinder* finder_ = nullptr;
    Folder* outbox_ = nullptr;
    MmsSendRequestListener* listener_;
};

// Saves a new message into the outbox.
class MmsOutboxSaveRequest final : public MmsOutboxRequest, public FolderStoreObserver {
public:
    // Takes the message.
    MmsOutboxSaveRequest(MmsMessage* message, MmsSendRequestListener* listener);
    ~MmsOutboxSaveRequest() override;
    void Begin() override;

private:
    void stored(MessageReference* reference, MmsMessage* message) override;
    void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) override;

    MmsMessage* message_;
};

// Moves a stored message into the outbox and marks it waiting.
class MmsOutboxMoveRequest final : public MmsOutboxRequest, public MessageReferenceObserver {
public:
    // Takes the reference.
    MmsOutboxMoveRequest(MessageReference* reference, MmsSendRequestListener* listener);
    ~MmsOutboxMoveRequest() override;
    void Begin() override;

private:
    void loaded(MmsMessage* message) override;
    void load_failed(std::uint8_t) override {}
    void moved(MessageReference* reference) override;
    void move_failed(std::uint8_t code) override;
    void delete_failed(std::uint8_t) override {}
    void deleted() override {}
    void rewrite_failed(MmsMessage* message, std::uint8_t, std::uint32_t) override;
    void rewritten(MmsMessage* message) override;
    void attributes_stored() override;
    void storing_failed(std::uint8_t code) override;
    void Failed(std::uint8_t code);

    MessageReference* reference_;
};

class MmsOutboxFinder final : public FolderFindObserver {
public:
    MmsOutboxFinder();
    // Deletes the requests still in the list.
    ~MmsOutboxFinder();
    MmsOutboxFinder(const MmsOutboxFinder&) = delete;
    MmsOutboxFinder& operator=(const MmsOutboxFinder&) = delete;

    // outbox: not owned.
    void Setup(MmsSendCallback* callback, Folder* outbox);
    // Looks for the next message to send: OnFound or OnNothingFound.
    void Find();
    // Takes the request, then begins it.
    void Add(MmsOutboxRequest* request);
    // The request removed and deleted; with run, pending is set and the
    // service asks to run.
    void Finished(MmsOutboxRequest* request, bool run);

    bool pending() const { return pending_ != 0; }
    std::uint32_t requests() const { return requests_.count(); }

private:
    void found(MessageReference* reference) override;
    void failed(std::uint8_t code) override;
    void NothingFound();

    MmsSendCallback* callback_ = nullptr;
    Folder* outbox_ = nullptr;
    PointerList requests_;
    std::uint8_t pending_ = 1;
};

class MmsOutboxSender final : public MessageReferenceObserver, public MmsOperationListener {
public:
    enum State : std::uint32_t { kIdle = 1, kSending = 2, kCompleting = 3, kFailing = 4 };

    MmsOutboxSender() = default;
    // Deletes the reference, the message and the send operation.
    ~MmsOutboxSender();
    MmsOutboxSender(const MmsOutboxSender&) = delete;
    MmsOutboxSender& operator=(const MmsOutboxSender&) = delete;

    // None owned. Enters Idle.
    void Setup(MmsSendCallback* service, MmsOperationFactory* factory, Folder* sent, MmsSettingsRecord* settings);
    void SetSentListener(MmsSentListener* listener) { sent_listener_ = listener; }
    // Takes the reference (deleted unless the sender is idle).
    void OnFound(MessageReference* reference);
    // The bearer is wanted elsewhere.
    void Cancel();

    State state() const { return state_; }
    std::uint32_t step() const { return step_; }
    std::uint32_t jobs_started() const { return jobs_started_; }
    std::uint8_t failure() const { return failure_; }

    // ---- The send operation's answers.
    void OnDone() override;
    void OnFailed() override;
    void OnAborted() override;
    void OnRetry() override;

private:
    void Enter(State state);
    void Step(std::uint32_t step);
    // Ends the job with Idle; failure set unless the code says the message
    // is gone.
    void EndWith(std::uint8_t code);
    void DropOperation();

    void loaded(MmsMessage* message) override;
    void load_failed(std::uint8_t code) override;
    void moved(MessageReference* reference) override;
    void move_failed(std::uint8_t code) override;
    void delete_failed(std::uint8_t code) override;
    void deleted() override;
    void rewrite_failed(MmsMessage* message, std::uint8_t, std::uint32_t) override;
    void rewritten(MmsMessage* message) override;
    void attributes_stored() override;
    void storing_failed(std::uint8_t code) override;

    State state_ = kIdle;
    std::uint32_t step_ = 1;
    std::uint32_t jobs_started_ = 0;
    MmsSendCallback* service_ = nullptr;
    MmsOperationFactory* factory_ = nullptr;
    Folder* sent_ = nullptr;
    MmsSettingsRecord* settings_ = nullptr;
    MmsSentListener* sent_listener_ = nullptr;
    MessageReference* reference_ = nullptr;
    MmsMessage* message_ = nullptr;
    std::uint8_t failure_ = 0;
    IMmsSendOperation* operation_ = nullptr;
};

class MmsSendService final : public EngineObject, public IMmsService, public MmsSendCallback {
public:
    MmsSendService() = default;
    ~MmsSendService() override = default;

    bool HasWork() override { return finder_.pending(); }
    void Run() override { finder_.Find(); }
    void Yield() override { sender_.Cancel(); }
    void Resume() override {}
    void Setup(MessagingEnvironment* environment, MmsBearerScheduler* scheduler,
               MmsOperationFactory* factory) override;

    // Each takes the message or the reference; the listener (may be null)
    // hears the outcome.
    void SendNew(MmsMessage* message, MmsSendRequestListener* listener);
    void SendStored(MessageReference* reference, MmsSendRequestListener* listener);
    void SetSentListener(MmsSentListener* listener) { sender_.SetSentListener(listener); }

    void RequestRun() override;
    void OnFound(MessageReference* reference) override { sender_.OnFound(reference); }
    void OnNothingFound() override;
    void OnSenderDone(std::uint8_t stop) override;

    MmsOutboxFinder& finder() { return finder_; }
    MmsOutboxSender& sender() { return sender_; }

private:
    MmsBearerScheduler* scheduler_ = nullptr;
    MmsOutboxFinder finder_;
    MmsOutboxSender sender_;
};
