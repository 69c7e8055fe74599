#include "message_folder_store.h"

#include <cstring>

#include "engine_trace.h"
#include "message_name_codec.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"
#include "time_lib.h"

namespace {

// Shared by every store of the process: each new message's number is the
// time it was stored, or one more than the last number given when the clock
// has not passed it.
std::uint32_t g_last_message_number = 0;
MessageFolderStore::Clock g_clock = time_current_secs_get;

bool NoSpace(std::uint8_t fs_result) { return fs_result == FS_NO_MEMORY || fs_result == FS_DRIVE_FULL; }

}  // namespace

MmsResult message_store_encode(MmsMessage& message, std::uint8_t** data_out, std::uint32_t* length_out) {
    *data_out = nullptr;
    *length_out = 0;
    if (!message.IsExpanded()) {
        const std::uint32_t length = message.PduLength();
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
        if (!copy) return MMS_ERR_NOMEM;
        if (length) std::memcpy(copy, message.Pdu(), length);
        *data_out = copy;
        *length_out = length;
        return MMS_OK;
    }
    std::uint32_t length = 0;
    MmsResult r = mms_pdu_measure(message, false, length);
    if (r != MMS_OK) return r;
    auto* buffer = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
    if (!buffer) return MMS_ERR_NOMEM;
    std::uint32_t written = 0;
    r = mms_pdu_encode(message, buffer, length, false, written);
    if (r != MMS_OK) {
        os_block_dealloc(buffer);
        return r;
    }
    *data_out = buffer;
    *length_out = written;
    return MMS_OK;
}

MessageFolderStore::MessageFolderStore(fs_id root, fs_id inbox, fs_id outbox, fs_id sent, fs_id drafts)
    : root_(root), inbox_(inbox), outbox_(outbox), sent_(sent), drafts_(drafts) {}

MessageFolderStore::MessageFolderStore() : MessageFolderStore(FS_MESSAGES, FS_INBOX, FS_OUTBOX, FS_SENT, FS_DRAFTS) {}

void MessageFolderStore::SetClockForTest(Clock clock) { g_clock = clock ? clock : time_current_secs_get; }
std::uint32_t MessageFolderStore::LastMessageNumber() { return g_last_message_number; }
void MessageFolderStore::SetLastMessageNumberForTest(std::uint32_t number) { g_last_message_number = number; }
std::uint32_t MessageFolderStore::Now() { return g_clock(); }

std::uint8_t MessageFolderStore::CodeA(std::uint8_t fs_result) {
    switch (fs_result) {
        case FS_OK: return STORE_OK;
        case FS_NO_ENTRY:
        case FS_NOT_FOUND: return STORE_NO_MESSAGE;
        case FS_NO_MEMORY:
        case FS_DRIVE_FULL: return STORE_NO_SPACE;
        default: return STORE_FAILED;
    }
}

std::uint8_t MessageFolderStore::CodeB(std::uint8_t fs_result) {
    switch (fs_result) {
        case FS_OK: return STORE_OK;
        case FS_NOT_FOLDER: return STORE_NO_FOLDER;
        case FS_NOT_FOUND: return STORE_NO_MESSAGE;
        case FS_NO_MEMORY:
        case FS_DRIVE_FULL: return STORE_NO_SPACE;
        default: return STORE_FAILED;
    }
}

fs_id MessageFolderStore::FolderOf(std::uint32_t folder) const {
    switch (folder) {
        case MESSAGE_FOLDER_INBOX: return inbox_;
        case MESSAGE_FOLDER_OUTBOX: return outbox_;
        case MESSAGE_FOLDER_SENT: return sent_;
        case MESSAGE_FOLDER_DRAFTS: return drafts_;
        default: return FS_NO_FILE;
    }
}

void MessageFolderStore::Complete(StoreReceiverBase* receiver) {
    current_receiver_ = receiver->Completion();
    StoreCompletionHook* hook = hook_;
    if (current_receiver_) {
        current_receiver_->Finished();
        if (StoreCompletion* owner = current_receiver_->Owner()) owner->Release(current_receiver_);
    }
    // The next command may start in here, and run this store again.
    if (hook) hook->Done();
}

bool MessageFolderStore::KeyValid(const MessageKey& key) {
    ucs2_char* name = nullptr;
    if (files_.NameOf(key.file_id, &name) != FS_OK) return false;
    const bool valid = MessageNameCodec::MessageNumberOf(name) == key.message_number;
    engine_free(name);
    return valid;
}

void MessageFolderStore::StoreNew(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message,
                                  std::uint32_t type, std::uint32_t folder, OocWord user) {
    Begin(hook);
    std::uint32_t count = 0;
    std::uint8_t r = files_.ChildCount(root_, &count);
    if (r != FS_OK || count >= MESSAGE_STORE_LIMIT) {
        receiver->NotStored(message, r != FS_OK ? CodeA(r) : STORE_FULL, 0, user);
        Complete(receiver);
        return;
    }
    const std::uint32_t now = Now();
    g_last_message_number = now > g_last_message_number ? now : g_last_message_number + 1;
    const MessageKey key{0, g_last_message_number};
    ucs2_char* name = message ? MessageNameCodec::NameForMessage(*message, type, now, &key) : nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (!name || message_store_encode(*message, &data, &length) != MMS_OK) {
        engine_free(name);
        receiver->NotStored(message, STORE_FAILED, 0, user);
        Complete(receiver);
        return;
    }
    fs_id id = FS_NO_FILE;
    r = files_.Create(FolderOf(folder), name, length, data, &id);
    if (r == FS_OK) {
        MessageAttributes* attributes = MessageNameCodec::Decode(name);
        engine_free(name);
        if (attributes) {
            attributes->size = length;
            attributes->key.file_id = id;
            receiver->Stored(attributes, message, user);
        } else {
            // Not to be reported as stored: the file goes again.
            files_.Delete(id);
            receiver->NotStored(message, STORE_FAILED, 0, user);
        }
        Complete(receiver);
        return;
    }
    engine_free(name);
    std::uint32_t shortfall = 0;
    if (NoSpace(r)) {
        files_.MissingSpace(root_, length, &shortfall);
        if (shortfall == 0) shortfall = 1;
    }
    receiver->NotStored(message, CodeA(r), shortfall, user);
    Complete(receiver);
}

void MessageFolderStore::Find(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, std::uint32_t type,
                              std::uint32_t filter, std::uint32_t choice, std::uint32_t folder, OocWord user) {
    Begin(hook);
    MessageAttributes* attributes = nullptr;
    const std::uint8_t r = files_.Select(type, filter == STORE_FILTER_OF_TYPE, choice == STORE_CHOICE_OLDEST,
                                         FolderOf(folder), &attributes);
    if (r == FS_OK) {
        receiver->Found(attributes, user);
    } else {
        delete attributes;
        receiver->NotFound(CodeB(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::CountType(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t type,
                                   std::uint32_t filter, std::uint32_t folder, OocWord user) {
    Begin(hook);
    std::uint32_t count = 0;
    const std::uint8_t r = files_.CountOfType(type, filter == STORE_FILTER_OF_TYPE, FolderOf(folder), &count);
    if (r == FS_OK) {
        receiver->Counted(count, user);
    } else {
        receiver->NotCounted(CodeB(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::CountAll(StoreCompletionHook* hook, StoreCountReceiver* receiver, std::uint32_t folder,
                                  OocWord user) {
    Begin(hook);
    std::uint32_t count = 0;
    const std::uint8_t r = files_.Count(FolderOf(folder), &count);
    if (r == FS_OK) {
        receiver->Counted(count, user);
    } else {
        receiver->NotCounted(CodeB(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::DeleteType(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder,
                                    std::uint32_t type, OocWord user) {
    Begin(hook);
    const std::uint8_t r = files_.DeleteOfType(FolderOf(folder), type);
    if (r == FS_OK) {
        receiver->Done(user);
    } else {
        receiver->NotDone(CodeA(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::DeleteAll(StoreCompletionHook* hook, StoreDoneReceiver* receiver, std::uint32_t folder,
                                   OocWord user) {
    Begin(hook);
    const std::uint8_t r = files_.Clear(FolderOf(folder));
    if (r == FS_OK) {
        receiver->Done(user);
    } else {
        receiver->NotDone(CodeA(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::List(StoreCompletionHook* hook, StoreListReceiver* receiver, std::uint32_t folder,
                              OocWord user) {
    Begin(hook);
    std::uint32_t count = 0;
    MessageAttributes** attributes = nullptr;
    const std::uint8_t r = files_.ListAttributes(FolderOf(folder), &count, &attributes);
    if (r == FS_OK) {
        receiver->Listed(attributes, count, user);
    } else {
        receiver->NotListed(CodeA(r), user);
    }
    Complete(receiver);
}

void MessageFolderStore::Update(StoreCompletionHook* hook, StoreDoneReceiver* receiver,
                                MessageAttributes* attributes, bool touch, OocWord user) {
    Begin(hook);
    std::uint8_t code = STORE_NO_MESSAGE;
    if (attributes && KeyValid(attributes->key)) {
        if (touch) attributes->time = Now();
        ucs2_char* name = MessageNameCodec::Name(*attributes);
        code = name ? CodeA(files_.Rename(attributes->key.file_id, name)) : STORE_FAILED;
        engine_free(name);
    }
    delete attributes;
    if (code == STORE_OK) {
        receiver->Done(user);
    } else {
        receiver->NotDone(code, user);
    }
    Complete(receiver);
}

void MessageFolderStore::Delete(StoreCompletionHook* hook, StoreDoneReceiver* receiver, OwnedMessageKey* key,
                                OocWord user) {
    Begin(hook);
    const std::uint8_t code = key && KeyValid(*key) ? CodeA(files_.Delete(key->file_id)) : STORE_NO_MESSAGE;
    delete key;
    if (code == STORE_OK) {
        receiver->Done(user);
    } else {
        receiver->NotDone(code, user);
    }
    Complete(receiver);
}

void MessageFolderStore::Read(StoreCompletionHook* hook, StoreReadReceiver* receiver, OwnedMessageKey* key,
                              OocWord user) {
    Begin(hook);
    MmsMessage* message = nullptr;
    const std::uint8_t code = key && KeyValid(*key) ? CodeA(files_.ReadMessage(key->file_id, &message))
                                                    : STORE_NO_MESSAGE;
    delete key;
    if (code == STORE_OK) {
        receiver->Read(message, user);
    } else {
        receiver->NotRead(code, user);
    }
    Complete(receiver);
}

void MessageFolderStore::Replace(StoreCompletionHook* hook, StoreMessageReceiver* receiver, MmsMessage* message,
                                 OwnedMessageKey* key, OocWord user) {
    Begin(hook);
    if (!key || !message || !KeyValid(*key)) {
        delete key;
        receiver->NotStored(message, STORE_NO_MESSAGE, 0, user);
        Complete(receiver);
        return;
    }
    const std::uint32_t now = Now();
    ucs2_char* old_name = nullptr;
    std::uint32_t old_size = 0;
    std::uint8_t r = files_.NameOf(key->file_id, &old_name);
    if (r == FS_OK) r = files_.SizeOf(key->file_id, &old_size);
    if (r != FS_OK) {
        engine_free(old_name);
        delete key;
        receiver->NotStored(message, CodeA(r), 0, user);
        Complete(receiver);
        return;
    }
    const std::uint32_t type = MessageNameCodec::TypeOf(old_name);
    engine_free(old_name);
    ucs2_char* name = MessageNameCodec::NameForMessage(*message, type, now, key);
    MessageAttributes* attributes = name ? MessageNameCodec::Decode(name) : nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (!attributes || message_store_encode(*message, &data, &length) != MMS_OK) {
        delete attributes;
        engine_free(name);
        delete key;
        receiver->NotStored(message, STORE_FAILED, 0, user);
        Complete(receiver);
        return;
    }
    attributes->size = length;
    attributes->key.file_id = key->file_id;
    r = files_.Rewrite(key->file_id, length, data);
    std::uint32_t shortfall = 0;
    if (r == FS_OK) {
        r = files_.Rename(key->file_id, name);
    } else if (NoSpace(r)) {
        // Only growth can want space; a write that fails without growing
        // still reports a shortfall of at least 1.
        if (length > old_size) files_.MissingSpace(root_, length - old_size, &shortfall);
        if (shortfall == 0) shortfall = 1;
    }
    engine_free(name);
    delete key;
    if (r == FS_OK) {
        receiver->Stored(attributes, message, user);
    } else {
        delete attributes;
        receiver->NotStored(message, CodeA(r), shortfall, user);
    }
    Complete(receiver);
}

void MessageFolderStore::Move(StoreCompletionHook* hook, StoreAttributesReceiver* receiver, OwnedMessageKey* key,
                              std::uint32_t folder, OocWord user) {
    Begin(hook);
    if (!key || !KeyValid(*key)) {
        delete key;
        receiver->NotFound(STORE_NO_MESSAGE, user);
        Complete(receiver);
        return;
    }
    const fs_id target = FolderOf(folder);
    MessageAttributes* attributes = nullptr;
    fs_id parent = FS_NO_FILE;
    std::uint8_t r = files_.ParentOf(key->file_id, &parent);
    if (r == FS_OK && parent == target) {
        ucs2_char* name = nullptr;
        std::uint32_t size = 0;
        r = files_.NameOf(key->file_id, &name);
        if (r == FS_OK) r = files_.SizeOf(key->file_id, &size);
        if (r == FS_OK) {
            attributes = MessageNameCodec::Decode(name);
            if (attributes) {
                attributes->size = size;
                attributes->key.file_id = key->file_id;
            } else {
                r = FS_NO_MEMORY;
            }
        }
        engine_free(name);
    } else if (r == FS_OK) {
        r = target == FS_NO_FILE ? static_cast<std::uint8_t>(FS_NOT_FOLDER) : files_.Move(key->file_id, target, &attributes);
    }
    delete key;
    if (r == FS_OK) {
        receiver->Found(attributes, user);
    } else {
        delete attributes;
        receiver->NotFound(CodeA(r), user);
    }
    Complete(receiver);
}
