// The storage operations of the message store: the MMS messages of the
// four message folders (2 INBOX, 3 OUTBOX, 4 SENT, 5 DRAFTS) kept as files
// below the file system's "Messages" folder, one file per message, at most
// 150 in all.
//
// Each operation reports once to its receiver (success or failure), then
// completes: the receiver's finished(), its owner's release(receiver), and
// the completion hook's done(), which lets the command queue start its next
// command. Runs in the storage engine's task, one operation at a time.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "fs.h"
#include "message_attributes.h"
#include "message_file_store.h"
#include "mms_wsp.h"
#include "ooc.h"

class MmsMessage;

// Result codes reported to receivers.
enum StoreResult : std::uint8_t {
    STORE_FAILED = 0,
    STORE_OK = 1,
    STORE_NO_MESSAGE = 2,   // no such message, or the key no longer designates its file
    STORE_NO_FOLDER = 4,
    STORE_NO_SPACE = 5,     // with the shortfall in bytes, at least 1
    STORE_FULL = 6,         // 150 messages stored
};

inline constexpr std::uint32_t MESSAGE_STORE_LIMIT = 150;

// The message folder ids.
inline constexpr std::uint32_t MESSAGE_FOLDER_INBOX = 2;
inline constexpr std::uint32_t MESSAGE_FOLDER_OUTBOX = 3;
inline constexpr std::uint32_t MESSAGE_FOLDER_SENT = 4;
inline constexpr std::uint32_t MESSAGE_FOLDER_DRAFTS = 5;

// Filter mode and choice of find and count of type.
inline constexpr std::uint32_t STORE_FILTER_OF_TYPE = 2;  // any other: not of the type
inline constexpr std::uint32_t STORE_CHOICE_OLDEST = 2;   // any other: the newest

// What the command queue gives each operation: done() when the operation
// has reported.
class StoreCompletionHook {
public:
    virtual ~StoreCompletionHook() = default;
    virtual void Done() = 0;
};

// The completion side of a receiver: after the report the store calls
// Finished(), then Owner()->Release(this).
class StoreCompletion {
public:
    virtual ~StoreCompletion() = default;
    virtual void Release(StoreCompletion* receiver) = 0;
    virtual StoreCompletion* Owner() = 0;
    virtual void Finished() = 0;
};

// The result sides, one per form of report. `user` is the caller's word,
// handed back unchanged. Objects handed to a success report (attributes,
// arrays, messages) go to the receiver.
class StoreReceiverBase {
public:
    // The receiver's completion side.
    virtual StoreCompletion* Completion() = 0;

protected:
    ~StoreReceiverBase() = default;
};

// Store new and replace: the message given is handed back either way.
class StoreMessageReceiver : public StoreReceiverBase {
public:
    virtual void Stored(MessageAttributes* attributes, MmsMessage* message, OocWord user) = 0;
    virtual void NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall, OocWord user) = 0;

protected:
    ~StoreMessageReceiver() = default;
};

// Find and move: the attributes (none when find finds no message).
class StoreAttributesReceiver : public StoreReceiverBase {
public:
    virtual void Found(MessageAttributes* attributes, OocWord user) = 0;
    virtual void NotFound(std::uint8_t code, OocWord user) = 0;

protected:
    ~StoreAttributesReceiver() = default;
};

class StoreCountReceiver : public StoreReceiverBase {
public:
    virtual void Counted(std::uint32_t count, OocWord user) = 0;
    virtual void NotCounted(std::uint8_t code, OocWord user) = 0;

protected:
    ~StoreCountReceiver() = default;
};

// Delete of type, delete all, update and delete.
class StoreDoneReceiver : public StoreReceiverBase {
public:
    virtual void Done(OocWord user) = 0;
    virtual void NotDone(std::uint8_t code, OocWord user) = 0;

protected:
    ~StoreDoneReceiver() = default;
};

// List: the array (engine heap, null for none) and its attributes.
class StoreListReceiver : public StoreReceiverBase {
public:
    virtual void Listed(MessageAttributes** attributes, std::uint32_t count, OocWord user) = 0;
    virtual void NotListed(std::uint8_t code, OocWord user) = 0;

protected:
    ~StoreListReceiver() = default;
};

class StoreReadReceiver : public StoreReceiverBase {
public:
    virtual void Read(MmsMessage* message, OocWord user) = 0;
    virtual void NotRead(std::uint8_t code, OocWord user) = 0;

protected:
    ~StoreReadReceiver() = default;
};

// A key on the engine heap, for the operations that take one.
struct OwnedMessageKey : EngineHeapObject, MessageKey {
    OwnedMessageKey() = default;
    explicit OwnedMessageKey(const MessageKey& key) : MessageKey(key) {}
};

// The store's operations. Operations taking attributes or a key (update,
// delete, read, replace, move) own and delete them whatever the outcome;
// the other arguments stay the caller's.
class FolderStoreInterface : public EngineObject {
public:
    virtual void StoreNew(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message,
                          std::uint32_t type, std::uint32_t folder, OocWord user) = 0;
    virtual void Find(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, std::uint32_t type,
                      std::uint32_t filter, std::uint32_t choice, std::uint32_t folder, OocWord user) = 0;
    virtual void CountType(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t type,
                           std::uint32_t filter, std::uint32_t folder, OocWord user) = 0;
    virtual void CountAll(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t folder,
                          OocWord user) = 0;
    virtual void DeleteType(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder,
                            std::uint32_t type, OocWord user) = 0;
    virtual void DeleteAll(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder,
                           OocWord user) = 0;
    virtual void List(StoreCompletionHook* hook, StoreListReceiver* receiver, std::uint32_t folder,
                      OocWord user) = 0;
    virtual void Update(StoreCompletionHook* hook, StoreDoneReceiver* receiver, MessageAttributes* attributes,
                        bool touch, OocWord user) = 0;
    virtual void Delete(StoreCompletionHook* hook, StoreDoneReceiver* receiver, OwnedMessageKey* key,
                        OocWord user) = 0;
    virtual void Read(StoreCompletionHook* hook, StoreReadReceiver* receiver, OwnedMessageKey* key, OocWord user) = 0;
    virtual void Replace(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message,
                         OwnedMessageKey* key, OocWord user) = 0;
    virtual void Move(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, OwnedMessageKey* key,
                      std::uint32_t folder, OocWord user) = 0;
};

class MessageFolderStore : public FolderStoreInterface {
public:
    // The phone's clock: seconds since 2002-01-01.
    using Clock = std::uint32_t (*)();

    // The file-system folders of "Messages" and of folders 2 to 5.
    MessageFolderStore(fs_id root, fs_id inbox, fs_id outbox, fs_id sent, fs_id drafts);
    // The start-up's folders: FS_MESSAGES, FS_INBOX, FS_OUTBOX, FS_SENT,
    // FS_DRAFTS.
    MessageFolderStore();

    void StoreNew(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message, std::uint32_t type,
                  std::uint32_t folder, OocWord user) override;
    void Find(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, std::uint32_t type, std::uint32_t filter,
              std::uint32_t choice, std::uint32_t folder, OocWord user) override;
    void CountType(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t type, std::uint32_t filter,
                   std::uint32_t folder, OocWord user) override;
    void CountAll(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t folder,
                  OocWord user) override;
    void DeleteType(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder, std::uint32_t type,
                    OocWord user) override;
    void DeleteAll(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder,
                   OocWord user) override;
    void List(StoreCompletionHook* hook, StoreListReceiver* receiver, std::uint32_t folder, OocWord user) override;
    void Update(StoreCompletionHook* hook, StoreDoneReceiver* receiver, MessageAttributes* attributes, bool touch,
                OocWord user) override;
    void Delete(StoreCompletionHook* hook, StoreDoneReceiver* receiver, OwnedMessageKey* key, OocWord user) override;
    void Read(StoreCompletionHook* hook, StoreReadReceiver* receiver, OwnedMessageKey* key, OocWord user) override;
    void Replace(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message, OwnedMessageKey* key,
                 OocWord user) override;
    void Move(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, OwnedMessageKey* key, std::uint32_t folder,
              OocWord user) override;

    // The file-system folder of a message folder id; FS_NO_FILE for none.
    fs_id FolderOf(std::uint32_t folder) const;

    // For tests: the clock new times and message numbers come from (the
    // phone's, time_current_secs_get, by default), and the process-wide
    // last message number.
    static void SetClockForTest(Clock clock);
    static std::uint32_t LastMessageNumber();
    static void SetLastMessageNumberForTest(std::uint32_t number);

    // The codes reported for file-system results: scheme A for store new,
    // delete, list, update, read, replace and move; scheme B for find and
    // the counts.
    static std::uint8_t CodeA(std::uint8_t fs_result);
    static std::uint8_t CodeB(std::uint8_t fs_result);

private:
    void Begin(StoreCompletionHook* hook) { hook_ = hook; }
    // Finished(), the owner's Release(), the hook's Done().
    void Complete(StoreReceiverBase* receiver);
    // True when the key's file is there and its name carries the key's
    // message number.
    bool KeyValid(const MessageKey& key);
    static std::uint32_t Now();

    fs_id root_;
    fs_id inbox_;
    fs_id outbox_;
    fs_id sent_;
    fs_id drafts_;
    MessageFileStore files_;
    StoreCompletionHook* hook_ = nullptr;
    StoreCompletion* current_receiver_ = nullptr;
};

// The message's PDU in a new phone memory block: a copy of the kept PDU of
// a message in encoded form (the message keeps it), else the encoding.
// MMS_OK, or the encoder's failure (nothing handed out).
MmsResult message_store_encode(MmsMessage& message, std::uint8_t** data_out, std::uint32_t* length_out);
