// Closing a content source: queued data is dropped, writes are refused, and
// the completion callback runs once the producer has ended the data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_source.h"
#include "fw_test_support.h"

namespace source_close_test {

namespace {

std::vector<SimWord> completed;
void Done(SimWord data) { completed.push_back(data); }

class SourceCloseTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        completed.clear();
        const CM_SourceId id{3, 5};
        s = CM_Source_New(nullptr, 0, &id);
        live = fwt::live_blocks();
    }
    void TearDown() override { ooc_send0(s, OOC_DELETE); }

    std::uint8_t Put(const char* text) {
        const auto n = static_cast<std::uint32_t>(std::strlen(text));
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(n));
        std::memcpy(data, text, n);
        return CM_Source_Write(s, CM_Fragment_Init(nullptr, data, n, 0, nullptr));
    }
    CM_Source* s = nullptr;
    std::uint32_t live = 0;
};

TEST_F(SourceCloseTest, CompletesWhenTheProducerEndsTheData) {
    struct Case {
        const char* name;
        int fragments;  // written before the close
        bool ended;     // the producer ended the data before the close
        bool at_once;   // completed by the close itself
    };
    const Case kCases[] = {
        {"idle", 0, false, false},
        {"active", 2, false, false},
        {"passive", 2, true, true},
        {"eof", 0, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int i = 0; i < c.fragments; ++i) Put("abcd");
        if (c.ended) CM_Source_EndOfData(s);
        CM_Source_Close(s, 42, Done);
        EXPECT_EQ(s->nb_of_fragments, 0);
        EXPECT_EQ(s->queued, 0u);
        EXPECT_EQ(fwt::live_blocks(), live);  // queued fragments released
        if (c.at_once) {
            EXPECT_EQ(completed, std::vector<SimWord>{42});
            EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_EOF);
            continue;
        }
        EXPECT_TRUE(completed.empty());
        EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_CLOSING);
        // The producer still writes: refused, its fragment released.
        EXPECT_EQ(Put("late"), CM_SOURCE_CLOSING);
        EXPECT_EQ(fwt::live_blocks(), live);
        std::uint8_t buf[4];
        EXPECT_EQ(CM_Source_Read(s, buf, 4), 0u);
        EXPECT_TRUE(completed.empty());
        // It ends the data: the close completes, once.
        CM_Source_EndOfData(s);
        EXPECT_EQ(completed, std::vector<SimWord>{42});
        EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_EOF);
        CM_Source_EndOfData(s);
        EXPECT_EQ(completed.size(), 1u);
    }
}

}  // namespace

}  // namespace source_close_test
