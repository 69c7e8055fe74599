// A folder store whose operations do nothing: the base of the test stores
// of the command port and queue, whose commands reach the store by their
// own operations.
#pragma once

#include "message_folder_store.h"

// Swallows each store call: neither the completion hook nor the receiver is told, so a caller that
// waits for either one waits forever. A test store derives from it, adds operations of its own and
// reports completion through those. No state is kept, so the calls may come in any order and
// number.
class NullFolderStore : public FolderStoreInterface {
public:
    // The parameters stay unnamed because none is read: a message or key passed in is neither kept
    // nor deleted here.
    void StoreNew(StoreCompletionHook*, StoreMessageReceiver*, MmsMessage*, std::uint32_t, std::uint32_t,
                  OocWord) override {}
    void Find(StoreCompletionHook*, StoreAttributesReceiver*, std::uint32_t, std::uint32_t, std::uint32_t,
              std::uint32_t, OocWord) override {}
    void CountType(StoreCompletionHook*, StoreCountReceiver*, std::uint32_t, std::uint32_t, std::uint32_t,
                   OocWord) override {}
    void CountAll(StoreCompletionHook*, StoreCountReceiver*, std::uint32_t, OocWord) override {}
    void DeleteType(StoreCompletionHook*, StoreDoneReceiver*, std::uint32_t, std::uint32_t, OocWord) override {}
    void DeleteAll(StoreCompletionHook*, StoreDoneReceiver*, std::uint32_t, OocWord) override {}
    void List(StoreCompletionHook*, StoreListReceiver*, std::uint32_t, OocWord) override {}
    void Update(StoreCompletionHook*, StoreDoneReceiver*, MessageAttributes*, bool, OocWord) override {}
    void Delete(StoreCompletionHook*, StoreDoneReceiver*, OwnedMessageKey*, OocWord) override {}
    void Read(StoreCompletionHook*, StoreReadReceiver*, OwnedMessageKey*, OocWord) override {}
    void Replace(StoreCompletionHook*, StoreMessageReceiver*, MmsMessage*, OwnedMessageKey*, OocWord) override {}
    void Move(StoreCompletionHook*, StoreAttributesReceiver*, OwnedMessageKey*, std::uint32_t, OocWord) override {}
};
