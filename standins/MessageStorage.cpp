#include "MessageStorage.h"

#include <atomic>

namespace {
std::atomic<MmsPduSink*> g_store{nullptr};
}  // namespace

MmsPduSink::MmsPduSink() { g_store.store(this); }

MmsPduSink::~MmsPduSink() {
    MmsPduSink* self = this;
    g_store.compare_exchange_strong(self, nullptr);
}

MmsPduSink* MessageStorageInstance() { return g_store.load(); }
