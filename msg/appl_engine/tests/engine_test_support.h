// What the engine base's tests share: an engine object that counts its
// deletions, a deleter that counts its calls, and a fixture that holds every
// case to give back all the engine heap blocks it took.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "engine_heap.h"
#include "pointer_list.h"

namespace engine_test {

// Deletions per item, by the item's own address.
class DeletionLog {
public:
    void note(const void* item) { ++counts_[item]; }
    int of(const void* item) const {
        auto at = counts_.find(item);
        return at == counts_.end() ? 0 : at->second;
    }
    int total() const {
        int n = 0;
        for (const auto& [item, count] : counts_) n += count;
        return n;
    }

private:
    std::map<const void*, int> counts_;
};

class CountedItem : public EngineObject {
public:
    explicit CountedItem(DeletionLog& log) : log_(log) {}
    ~CountedItem() override { log_.note(this); }

private:
    DeletionLog& log_;
};

// Notes the item, then deletes it through its virtual destructor (which
// notes it in the item's own log).
class CountingDeleter : public ItemDeleter {
public:
    void destroy(void* item) override {
        calls.note(item);
        virtual_item_deleter.destroy(item);
    }
    DeletionLog calls;
};

class EngineHeapCase : public ::testing::Test {
protected:
    void SetUp() override { live_at_start_ = engine_heap_figures_get().live_blocks; }
    void TearDown() override {
        EXPECT_EQ(engine_heap_figures_get().live_blocks, live_at_start_) << "engine heap blocks left behind";
    }
    std::uint64_t live_blocks_taken() const { return engine_heap_figures_get().live_blocks - live_at_start_; }

private:
    std::uint64_t live_at_start_ = 0;
};

}  // namespace engine_test
