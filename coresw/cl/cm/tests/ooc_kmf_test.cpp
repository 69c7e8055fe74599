// The object system's lookup and root events, and the KMF message rules.
#include <gtest/gtest.h>

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"

namespace ooc_kmf_test {

namespace {

OocWord Ret(OocWord v) { return v; }
OocWord BaseE(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Ret(1); }
OocWord BaseE2(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Ret(5); }
OocWord SubDefault(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Ret(2); }
OocWord First(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) { return a1 + a2 + a3; }
OocWord Second(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Ret(99); }

constexpr std::uint16_t kE = 0x7220, kOnlyDefault = 0x7221, kTwice = 0x7222, kUnknown = 0x7300;

const OocEvent kBase[] = {{kE, BaseE}, {0, nullptr}};
const OocEvent kSub[] = {{OOC_DEFAULT, SubDefault}, {kTwice, First}, {kTwice, Second}, {0, nullptr}};
const OocEvent kPlain[] = {{0x7230, BaseE2}, {0, nullptr}};
const OocClass Base = {&Base, &Object_Class, kBase, 1, 24, "Base"};
const OocClass Sub = {&Sub, &Base, kSub, 3, 32, "Sub"};
const OocClass Plain = {&Plain, &Object_Class, kPlain, 1, 16, "Plain"};
const OocClass Broken = {&Base, &Object_Class, kPlain, 1, 16, "Broken"};

class OocKmf : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};

TEST_F(OocKmf, LookupPrefersSpecificEntriesAndFirstMatch) {
    OocObject sub{&Sub}, plain{&Plain};
    // A base-class entry beats the subclass's default.
    EXPECT_EQ(ooc_send0(&sub, kE), 1u);
    EXPECT_EQ(ooc_send0(&sub, kOnlyDefault), 2u);
    EXPECT_EQ(ooc_send(&sub, kTwice, 1, 2, 3), 6u);
    // No entry and no default: the no-op handler answers 0.
    EXPECT_EQ(ooc_send0(&plain, kUnknown), 0u);
    EXPECT_EQ(ooc_send1(&sub, OOC_FIND_METHOD, kOnlyDefault), 0u);
    EXPECT_EQ(ooc_send1(&sub, OOC_FIND_METHOD, kE), reinterpret_cast<OocWord>(&BaseE));
    EXPECT_EQ(ooc_send1(&sub, OOC_IS_KIND_OF, ooc_ptr(&Sub)), 1u);
    EXPECT_EQ(ooc_send1(&sub, OOC_IS_KIND_OF, ooc_ptr(&Base)), 1u);
    EXPECT_EQ(ooc_send1(&sub, OOC_IS_KIND_OF, ooc_ptr(&Plain)), 0u);
    EXPECT_EQ(ooc_send0(&sub, OOC_GET_CLASS), ooc_ptr(&Sub));
    // The super send skips the class's own level.
    EXPECT_EQ(ooc_send_super(&Sub, &sub, kOnlyDefault, 0, 0, 0), 0u);
}

TEST_F(OocKmf, NewUsesTheSubclassSizeAndDescriptor) {
    void* o = ooc_new(&Sub, nullptr, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ooc_class_of(o), &Sub);
    EXPECT_TRUE(os_block_known(o));
    EXPECT_EQ(ooc_send0(o, OOC_DELETE), 0u);
    EXPECT_FALSE(os_block_known(o));
}

TEST_F(OocKmf, NewObjectsStartZeroedWhateverTheBlockHeld) {
    // The block sets hand a released block out again: leave junk in one.
    auto* junk = static_cast<unsigned char*>(os_block_alloc(Sub.size));
    ASSERT_NE(junk, nullptr);
    std::memset(junk, 0xA5, Sub.size);
    os_block_dealloc(junk);
    auto* o = static_cast<unsigned char*>(ooc_new(&Sub, nullptr, 0, 0));
    ASSERT_NE(o, nullptr);
    for (std::uint32_t i = sizeof(OocObject); i < Sub.size; ++i) EXPECT_EQ(o[i], 0) << "byte " << i;
    ooc_send0(o, OOC_DELETE);
}

TEST_F(OocKmf, BrokenDescriptorIsFatal) {
    OocObject b{&Broken};
    EXPECT_DEATH(ooc_send0(&b, kE), "myDesc==myDesc->classSelf");
    EXPECT_DEATH(ooc_send0(nullptr, kE), "pObj");
}

TEST_F(OocKmf, MessagesRecordTheirLengthAndKeepCopiesOnlyIndications) {
    std::uint8_t* p = CM_KMFMes_Alloc(0);
    EXPECT_EQ(CM_KMFMes_Header(p)->length, 2);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(CM_KMFMes_SetLength(p, 0), 2);
    EXPECT_EQ(CM_KMFMes_Keep(p), p);  // not an indication
    CM_KMFMes_Free(p);
    CM_KMFMes_Free(nullptr);

    p = CM_KMFMes_Alloc(10);
    CM_KMFMes_SetLength(p, 7);
    EXPECT_EQ(CM_KMFMes_GetLength(p), 7);
    EXPECT_TRUE(kmf_length_valid(p - KMF_HEADER_SIZE));
    EXPECT_EQ(kmf_payload_available(p), 7u);
    CM_KMFMes_SetLength(p, 10);  // exactly what the block holds
    EXPECT_TRUE(kmf_length_valid(p - KMF_HEADER_SIZE));
    EXPECT_EQ(kmf_payload_available(p), 10u);
    CM_KMFMes_SetLength(p, 11);  // claims more than the block holds
    EXPECT_FALSE(kmf_length_valid(p - KMF_HEADER_SIZE));
    EXPECT_EQ(kmf_payload_available(p), 10u);
    // A length field below 2 (the payload's own length) is no message.
    for (const std::uint16_t field : {2, 1, 0}) {
        std::memcpy(p - KMF_HEADER_SIZE + 4, &field, sizeof field);
        EXPECT_EQ(kmf_length_valid(p - KMF_HEADER_SIZE), field == 2) << field;
        EXPECT_EQ(kmf_payload_available(p), 0u) << field;
    }
    CM_KMFMes_Free(p);

    // A message built in a block of the kernel's own calls is measured the
    // same way, pool block or heap block.
    for (std::uint8_t* h : {static_cast<std::uint8_t*>(os_block_alloc(KMF_HEADER_SIZE + 4)),
                            static_cast<std::uint8_t*>(os_heap_alloc(KMF_HEADER_SIZE + 4))}) {
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(kmf_block_size(h), KMF_HEADER_SIZE + 4);
        CM_KMFMes_SetLength(h + KMF_HEADER_SIZE, 4);
        EXPECT_TRUE(kmf_length_valid(h));
        CM_KMFMes_SetLength(h + KMF_HEADER_SIZE, 5);
        EXPECT_FALSE(kmf_length_valid(h));
        EXPECT_EQ(kmf_payload_available(h + KMF_HEADER_SIZE), 4u);
        kmf_block_free(h);
        EXPECT_EQ(kmf_block_size(h), 0u);
    }
}

TEST_F(OocKmf, ProxyReferencesAndAddresses) {
    CLProxy autop;
    CLProxy_Init(&autop, &CLProxyAuto_Class, 0x2AB, 0x33, 0, 0x04);
    EXPECT_EQ(ooc_send0(&autop, CL_ADDRESS), 0x06ABu);
    EXPECT_EQ(ooc_send0(&autop, CL_IS_LOCAL), 0u);
    auto* copy = ooc_as<CLProxy>(ooc_send0(&autop, CL_DUPLICATE));
    ASSERT_NE(copy, &autop);
    EXPECT_EQ(ooc_class_of(copy), &CLProxy_Class);
    EXPECT_EQ(copy->object, 0x2AB);
    EXPECT_EQ(copy->resource, 0x33);
    EXPECT_TRUE(os_block_known(copy));
    ooc_send0(copy, CL_RELEASE);
    EXPECT_FALSE(os_block_known(copy));
    EXPECT_EQ(ooc_send0(&autop, CL_RELEASE), 0u);  // an auto proxy stays

    ConnLayer local{&ConnLayer_Class, 0x123, 0, COMMMGR_NOT_REGISTERED_INDEX};
    EXPECT_EQ(ooc_send0(&local, CL_ADDRESS), 0x0123u);
    EXPECT_EQ(ooc_send0(&local, CL_DUPLICATE), ooc_ptr(&local));
    // A remote creation answer with a heap proxy frees it.
    auto* heap = ooc_as<CLProxy>(ooc_send0(&autop, CL_DUPLICATE));
    ooc_send2(&local, CL_REMOTE_CREATED, 1, ooc_ptr(heap));
    EXPECT_FALSE(os_block_known(heap));
}

}  // namespace

}  // namespace ooc_kmf_test
