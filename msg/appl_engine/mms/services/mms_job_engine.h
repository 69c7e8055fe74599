// MmsJobEngine: carries out, one at a time, the jobs of the stored MMS
// notifications: retrieving the notified message and saving it into the
// inbox, then answering the server that it was retrieved; answering a
// notification as accepted or as rejected. When the inbox has no room it
// closes the data connection, asks the observer of received messages and
// saves again when told to. The same engine saves complete messages that
// arrive without a server (SaveReceived), for example a message the PC
// drops into its MMS inbox folder.
//
// The requests to the MMS server are made by the operations of the
// factory; the saves go through the inbox folder. Answers may arrive
// before the call that caused them returns.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "message_folder.h"
#include "mms_client.h"
#include "mms_operations.h"
#include "pointer_list.h"

class IMmsNotification;
class MessagingEnvironment;
class MmsJobRunner;
class MmsMessage;
class MmsNotificationFilter;
class MmsOperationFactory;
class MmsReceivedObserver;
class IMmsResponseOperation;
class IMmsRetrieveOperation;

// The messages that arrived without a server whose saving has ended since
// the process began: stored into the inbox, and not stored (refused, given
// up, or too large to keep). Any task may read them.
struct MmsReceivedSaves {
    std::uint32_t stored = 0;
    std::uint32_t failed = 0;
};
MmsReceivedSaves mms_received_saves();

class MmsJobEngine final : public EngineObject,
                           public FolderStoreObserver,
                           public MmsReceivedSaver,
                           public MmsOperationListener,
                           public MmsDisconnectToken {
public:
    enum State : std::uint32_t {
        kIdle = 1,
        kRetrieving = 2,
        kSaving = 3,
        kAccepting = 4,
        kRejecting = 5,
        kRoom = 6,
    };
    // The steps: 1 report the end of a job, 2 retrieve, 3 save, 4 accept,
    // 5 reject, 6 close the data connection, 7 ask the observer.
    static constexpr std::uint32_t kCopyLimit = 46080;

    MmsJobEngine();
    // Deletes the job, the operations, the copy, the messages waiting to be
    // saved and the folder and factory made for them.
    ~MmsJobEngine() override;

    // None owned. Enters Idle.
    void Init(MmsJobRunner* owner, MmsOperationFactory* factory, Folder* inbox, MmsNotificationFilter* decider);
    // For SaveReceived: where its factory, inbox folder and observer come
    // from (not owned).
    void SetEnvironment(MessagingEnvironment* environment) { environment_ = environment; }
    // Takes the job; deleted unless the engine is idle.
    void StartJob(IMmsNotification* job);
    void SetObserver(MmsReceivedObserver* observer) { observer_ = observer; }
    void Cancel();
    // Takes the message. A message that arrives while another is being
    // saved waits for it.
    void SaveReceived(MmsMessage* message) override;
    // The observer's answers to a message not saved for lack of room. A
    // retrieved message given up ends its job, and its notification is
    // forgotten without an answer to the server.
    void RetrySave();
    void GiveUp();

    State state() const { return state_; }
    std::uint32_t action() const { return action_; }
    std::uint32_t jobs_started() const { return jobs_started_; }
    std::uint32_t save_attempts() const { return save_attempts_; }
    std::uint8_t save_refused() const { return save_refused_; }
    std::uint8_t cancelled() const { return cancelled_; }
    std::uint32_t missing_bytes() const { return missing_; }
    IMmsNotification* job() const { return job_; }
    MmsMessage* copy() const { return copy_; }
    std::uint32_t copy_length() const { return copy_length_; }
    std::uint32_t waiting_messages() const { return received_.count(); }

    // ---- The operations' answers.
    void OnDone() override;
    void OnFailed() override;
    void OnAborted() override;
    void OnRetry() override;
    // ---- The data connection has closed.
    void OnDisconnected() override;

private:
    void stored(MessageReference* reference, MmsMessage* message) override;
    void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) override;

    void Enter(State state);
    void Start(std::uint32_t action);
    void Decide();
    void FinishJob(std::uint8_t flag);
    // Takes the message: its PDU into the copy buffer, and the copy decoded
    // from it; none when the PDU is over the limit or cannot be had.
    void MakeCopy(MmsMessage* message);
    // A new message decoded from a new block holding the copy buffer.
    MmsMessage* DecodeCopy() const;
    void ReleaseCopies();
    void DeleteRetrieve();
    void DeleteResponse();
    // The factory, inbox folder and observer of a message that arrived
    // without a server; the next waiting one started when idle.
    void BeginReceived(MmsMessage* message);
    void EndReceived();

    State state_ = kIdle;
    std::uint32_t action_ = 0;
    std::uint32_t jobs_started_ = 0;
    std::uint32_t save_attempts_ = 0;
    std::uint8_t save_refused_ = 0;
    std::uint8_t cancelled_ = 0;
    MmsJobRunner* owner_ = nullptr;
    MmsOperationFactory* factory_ = nullptr;
    Folder* inbox_ = nullptr;
    MmsReceivedObserver* observer_ = nullptr;
    MmsNotificationFilter* decider_ = nullptr;
    IMmsNotification* job_ = nullptr;
    MmsMessage* message_ = nullptr;
    std::uint32_t missing_ = 0;
    MmsMessage* copy_ = nullptr;
    IMmsResponseOperation* response_ = nullptr;
    IMmsRetrieveOperation* retrieve_ = nullptr;

    // Messages that arrived without a server: the environment they take
    // their parts from, the factory and inbox folder made for the one being
    // saved (owned), and those waiting (owned).
    MessagingEnvironment* environment_ = nullptr;
    MmsOperationFactory* own_factory_ = nullptr;
    Folder* own_inbox_ = nullptr;
    bool receiving_ = false;
    bool received_stored_ = false;
    PointerList received_;

    std::uint32_t copy_length_ = 0;
    std::uint8_t copy_buffer_[kCopyLimit];
};
