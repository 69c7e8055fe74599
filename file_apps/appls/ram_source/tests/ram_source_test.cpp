// In-memory content sources: descriptors shared by several source objects,
// the content queued at once and again after a seek, the parameters kept in
// the descriptor, and ids that no longer name a live descriptor.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "cm_source.h"
#include "os_mem.h"
#include "ram_source.h"

namespace ram_source_test {

namespace {

// What the callbacks saw, in order.
std::vector<SimWord> g_freed;     // buffers given back
std::vector<SimWord> g_released;  // parameter values released

void RecordFree(void* buffer) { g_freed.push_back(reinterpret_cast<SimWord>(buffer)); }
void RecordRelease(SimWord value) { g_released.push_back(value); }

class RamSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        g_freed.clear();
        g_released.clear();
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
        live_before = RAM_Source_live_descriptors();
    }
    void TearDown() override {
        EXPECT_EQ(RAM_Source_live_descriptors(), live_before);
        CM_Source_ParkedTableFree();
    }

    static CM_Source* Open(const CM_SourceId* id) { return CM_Source_Create(id); }
    static void Close(CM_Source* s) { ooc_send0(s, OOC_DELETE); }
    static void Set(CM_Source* s, std::uint32_t key, SimWord value) {
        CM_Request r{key, value, nullptr, nullptr, RecordRelease};
        ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
    }
    static std::vector<std::uint8_t> ReadAll(CM_Source* s) {
        std::vector<std::uint8_t> out(256);
        out.resize(CM_Source_Read(s, out.data(), static_cast<std::uint32_t>(out.size())));
        return out;
    }
    SimWord BufferWord() const { return reinterpret_cast<SimWord>(bytes.data()); }

    std::array<std::uint8_t, 100> bytes{};
    unsigned live_before = 0;
};

TEST_F(RamSourceTest, TheDescriptorBeginsWithItsIdOfALiveHandle) {
    RAM_SOURCE_DESC* a = RAM_Source_describe_buffer(bytes.data(), 100, nullptr);
    RAM_SOURCE_DESC* b = RAM_Source_describe(bytes.data(), 90, 10, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<void*>(&a->id), static_cast<void*>(a));
    EXPECT_EQ(a->id.category, RAM_SOURCE_CATEGORY);
    EXPECT_NE(a->id.number, 0u);
    EXPECT_NE(b->id.number, 0u);
    EXPECT_NE(a->id.number, b->id.number);
    EXPECT_EQ(a->use_count, 0);
    EXPECT_EQ(a->params, nullptr);
    EXPECT_EQ(RAM_Source_live_descriptors(), live_before + 2);
    // A descriptor is released with its last source object.
    Close(Open(&a->id));
    Close(Open(&b->id));
    // Bytes claimed without a buffer are not described; an empty content is.
    EXPECT_EQ(RAM_Source_describe_buffer(nullptr, 1, nullptr), nullptr);
    RAM_SOURCE_DESC* empty = RAM_Source_describe_buffer(nullptr, 0, RecordFree);
    ASSERT_NE(empty, nullptr);
    CM_Source* s = Open(&empty->id);
    EXPECT_EQ(CM_Source_GetLength(s), 0u);
    EXPECT_TRUE(ReadAll(s).empty());
    EXPECT_TRUE(CM_Source_IsEOF(s));
    Close(s);
    EXPECT_EQ(g_freed, std::vector<SimWord>{0});
}

TEST_F(RamSourceTest, TheContentIsQueuedAtOnceWithoutCopying) {
    RAM_SOURCE_DESC* d = RAM_Source_describe(bytes.data(), 60, 30, nullptr);
    const CM_SourceId copy = d->id;  // as it travels in a message
    CM_Source* s = Open(&copy);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ooc_class_of(s), &RAM_Source_Class);
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_PASSIVE);
    EXPECT_EQ(CM_Source_GetLength(s), 60u);
    EXPECT_EQ(d->use_count, 1);
    CM_Fragment* f = CM_Source_PeekFragment(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data, bytes.data());
    EXPECT_EQ(f->offset, 30u);
    EXPECT_EQ(f->length, 60u);
    EXPECT_EQ(f->position, 0u);
    const std::vector<std::uint8_t> all = ReadAll(s);
    EXPECT_EQ(all, std::vector<std::uint8_t>(bytes.begin() + 30, bytes.begin() + 90));
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_EOF);
    Close(s);
}

// Two source objects on one descriptor: the buffer goes back once, with the
// last of them, whichever that is.
TEST_F(RamSourceTest, TwoSourcesFinalisedInEitherOrder) {
    for (const bool first_closes_first : {true, false}) {
        SCOPED_TRACE(first_closes_first ? "first closes first" : "second closes first");
        g_freed.clear();
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, RecordFree);
        CM_Source* one = Open(&d->id);
        CM_Source* two = Open(&d->id);
        EXPECT_EQ(d->use_count, 2);
        Set(one, 9, 0x99);
        Close(first_closes_first ? one : two);
        EXPECT_TRUE(g_freed.empty());
        EXPECT_EQ(d->use_count, 1);
        EXPECT_EQ(ReadAll(first_closes_first ? two : one).size(), 100u);
        g_released.clear();
        Close(first_closes_first ? two : one);
        EXPECT_EQ(g_freed, std::vector<SimWord>{BufferWord()});
        EXPECT_EQ(g_released, std::vector<SimWord>{0x99});  // the parameters go with it
        EXPECT_FALSE(os_block_known(d));
    }
}

TEST_F(RamSourceTest, SeekBackAfterReadingQueuesTheRestAgain) {
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, nullptr);
    CM_Source* s = Open(&d->id);
    ASSERT_EQ(ReadAll(s).size(), 100u);
    ASSERT_TRUE(CM_Source_IsEOF(s));
    EXPECT_EQ(CM_Source_Seek(s, 10), 1);
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_PASSIVE);
    EXPECT_EQ(s->write_pos, 100u);
    CM_Fragment* f = CM_Source_GetFragment(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->position, 10u);
    EXPECT_EQ(f->length, 90u);
    EXPECT_EQ(f->data, bytes.data());
    EXPECT_EQ(f->offset, 10u);
    std::uint32_t count = 0;
    const std::uint8_t* p = CM_Fragment_Read(f, 0, &count);
    EXPECT_EQ(count, 90u);
    EXPECT_EQ(p, bytes.data() + 10);
    CM_Fragment_Dealloc(f);  // the record only: the buffer is the owner's
    EXPECT_TRUE(CM_Source_IsEOF(s));
    // The last byte is still reachable; the content's end is not.
    EXPECT_EQ(CM_Source_Seek(s, 99), 1);
    EXPECT_EQ(ReadAll(s), std::vector<std::uint8_t>{99});
    Close(s);
}

TEST_F(RamSourceTest, SeekBackHonoursTheContentOffset) {
    RAM_SOURCE_DESC* d = RAM_Source_describe(bytes.data(), 80, 20, nullptr);
    CM_Source* s = Open(&d->id);
    ASSERT_EQ(ReadAll(s).size(), 80u);
    EXPECT_EQ(CM_Source_Seek(s, 5), 1);
    const std::vector<std::uint8_t> rest = ReadAll(s);
    EXPECT_EQ(rest, std::vector<std::uint8_t>(bytes.begin() + 25, bytes.end()));
    Close(s);
}

TEST_F(RamSourceTest, SeekToTheSizeOrBeyondIsRefused) {
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, nullptr);
    CM_Source* s = Open(&d->id);
    ASSERT_EQ(ReadAll(s).size(), 100u);
    for (const std::uint32_t at : {100u, 101u, CM_SOURCE_UNKNOWN - 1}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(CM_Source_Seek(s, at), 3);
        EXPECT_TRUE(CM_Source_IsEOF(s));  // nothing queued again
        EXPECT_EQ(CM_Source_PeekFragment(s), nullptr);
    }
    Close(s);
}

TEST_F(RamSourceTest, ParametersLiveInTheDescriptor) {
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, nullptr);
    CM_Source* sender = Open(&d->id);
    CM_Source_PostRequest(sender, 7, 0x1234);  // not a memory block: not released
    auto* mime = static_cast<char*>(os_block_alloc(11));
    std::strcpy(mime, "image/png");
    CM_Source_PostRequest(sender, 5, reinterpret_cast<SimWord>(mime));
    const CM_SourceId id = *CM_Source_Park(sender);
    // The receiving side opens a source of its own on the descriptor.
    CM_Source* receiver = Open(&d->id);
    EXPECT_EQ(ooc_send1(receiver, CM_SOURCE_GET_REQUEST, 7), 0x1234u);
    EXPECT_EQ(CM_Source_GetRequest(receiver, 5), reinterpret_cast<SimWord>(mime));
    EXPECT_EQ(CM_Source_GetRequest(receiver, 6), 0u);
    EXPECT_EQ(d->param_count, 2u);
    EXPECT_EQ(receiver->requests, nullptr);
    Close(receiver);
    EXPECT_TRUE(os_block_known(mime));  // the parked source still holds the descriptor
    Close(CM_Source_Create(&id));
    EXPECT_FALSE(os_block_known(mime));
}

TEST_F(RamSourceTest, SettingAKeyAgainReleasesTheFirstValueOnce) {
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, nullptr);
    CM_Source* s = Open(&d->id);
    Set(s, 3, 0x30);
    Set(s, 5, 0x51);
    Set(s, 4, 0x40);
    Set(s, 5, 0x52);
    EXPECT_EQ(g_released, std::vector<SimWord>{0x51});
    EXPECT_EQ(CM_Source_GetRequest(s, 5), 0x52u);
    EXPECT_EQ(d->param_count, 3u);
    // The new record goes to the end, after the ones set since.
    std::vector<std::uint32_t> keys;
    for (const CM_Request* r = d->params; r; r = r->link) keys.push_back(r->key);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{3, 4, 5}));
    g_released.clear();
    Close(s);
    EXPECT_EQ(g_released, (std::vector<SimWord>{0x30, 0x40, 0x52}));
}

// An id whose descriptor has been released, or that never named one, gives a
// failed source that holds no data and leaves every descriptor alone.
TEST_F(RamSourceTest, AnIdOfNoLiveDescriptorGivesAFailedSource) {
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), 100, RecordFree);
    const CM_SourceId stale = d->id;
    Close(Open(&d->id));
    ASSERT_EQ(g_freed.size(), 1u);
    // From the phone's pool the next descriptor takes the released one's
    // memory; under AddressSanitizer that memory stays poisoned. Either way
    // the stale id must not open what lies there.
    RAM_SOURCE_DESC* live = RAM_Source_describe_buffer(bytes.data(), 100, RecordFree);
    EXPECT_NE(live->id.number, stale.number);
    const CM_SourceId unknown{stale.number + 1000, RAM_SOURCE_CATEGORY};
    const CM_SourceId zero{0, RAM_SOURCE_CATEGORY};
    for (const CM_SourceId& id : {stale, unknown, zero}) {
        SCOPED_TRACE(id.number);
        CM_Source* s = Open(&id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(CM_Source_GetStatus(s), RAM_SOURCE_INVALID);
        EXPECT_EQ(CM_Source_PeekFragment(s), nullptr);
        EXPECT_TRUE(ReadAll(s).empty());
        EXPECT_EQ(CM_Source_Seek(s, 0), 2);  // nothing to seek in
        // Its parameters are its own and go with it.
        Set(s, 5, 0x55);
        EXPECT_EQ(CM_Source_GetRequest(s, 5), 0x55u);
        g_released.clear();
        Close(s);
        EXPECT_EQ(g_released, std::vector<SimWord>{0x55});
    }
    // An id of the right number but another category is no RAM descriptor.
    const CM_SourceId file_id{live->id.number, 1};
    CM_Source* other = static_cast<CM_Source*>(ooc_new(&RAM_Source_Class, nullptr, 0, ooc_ptr(&file_id)));
    EXPECT_EQ(CM_Source_GetStatus(other), RAM_SOURCE_INVALID);
    Close(other);
    EXPECT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(live->use_count, 0);
    EXPECT_EQ(live->params, nullptr);
    Close(Open(&live->id));
    EXPECT_EQ(g_freed.size(), 2u);
}

TEST_F(RamSourceTest, TheStandardFreeCallbackGivesTheBlockBack) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(16));
    std::memset(block, 0xAB, 16);
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(block, 16, RAM_Source_free_buffer);
    CM_Source* s = Open(&d->id);
    EXPECT_EQ(ReadAll(s), std::vector<std::uint8_t>(16, 0xAB));
    EXPECT_TRUE(os_block_known(block));
    Close(s);
    EXPECT_FALSE(os_block_known(block));
}

}  // namespace

}  // namespace ram_source_test
