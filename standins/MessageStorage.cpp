#include "MessageStorage.h"

#include <atomic>

namespace {
std::atomic<MessageStorage*> g_store{nullptr};
}  // namespace

MessageStorage::MessageStorage() { g_store.store(this); }

MessageStorage::~MessageStorage() {
    MessageStorage* self = this;
    g_store.compare_exchange_strong(self, nullptr);
}

MessageStorage* MessageStorageInstance() { return g_store.load(); }
