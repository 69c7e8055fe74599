#include <gtest/gtest.h>

#include "fbox_test_liaison.h"

namespace {

void* RootOf(RZ_FBox_FormLiaison_t*) { return reinterpret_cast<void*>(0x40); }

TEST(LiaisonKinds, AKindIsFoundByTheExactClassOfItsLiaison) {
    fboxtest::Liaison liaison;
    EXPECT_EQ(RZ_FBox_FindLiaisonKind(liaison.get()), nullptr);
    EXPECT_EQ(RZ_FBox_FindLiaisonKind(nullptr), nullptr);
    const RZ_FBox_LiaisonKind_t kind{&fboxtest::TestLiaison_Class, RootOf, nullptr};
    RZ_FBox_RegisterLiaisonKind(&kind);
    const RZ_FBox_LiaisonKind_t* found = RZ_FBox_FindLiaisonKind(liaison.get());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getDocumentRoot(liaison.get()), reinterpret_cast<void*>(0x40));
    // A liaison of the base class is not of the kind.
    RZ_FBox_FormLiaison_t base{{RZ_Class(&RZ_FBox_FormLiaison_Class)}, nullptr};
    EXPECT_EQ(RZ_FBox_FindLiaisonKind(&base), nullptr);
}

}  // namespace
