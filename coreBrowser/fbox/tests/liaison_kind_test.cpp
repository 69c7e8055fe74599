#include <gtest/gtest.h>

#include "fbox_test_liaison.h"

namespace liaison_kind_test {

namespace {

void* RootOf(RZ_FBox_FormLiaison_t*) { return reinterpret_cast<void*>(0x40); }

// A class of this test's own: the kind registered here must not reach the
// other cases' test liaisons.
const RZ_FBox_FormLiaison_Class_t KindTestClass = fboxtest::TestLiaison_Class;

TEST(LiaisonKinds, AKindIsFoundByTheExactClassOfItsLiaison) {
    fboxtest::Liaison liaison;
    liaison.get()->core.objClass = RZ_Class(&KindTestClass);
    EXPECT_EQ(RZ_FBox_FindLiaisonKind(nullptr), nullptr);
    const RZ_FBox_LiaisonKind_t kind{&KindTestClass, RootOf, nullptr};
    RZ_FBox_RegisterLiaisonKind(&kind);
    const RZ_FBox_LiaisonKind_t* found = RZ_FBox_FindLiaisonKind(liaison.get());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getDocumentRoot(liaison.get()), reinterpret_cast<void*>(0x40));
    // A liaison of the base class is not of the kind.
    RZ_FBox_FormLiaison_t base{{RZ_Class(&RZ_FBox_FormLiaison_Class)}, nullptr};
    EXPECT_EQ(RZ_FBox_FindLiaisonKind(&base), nullptr);
}

}  // namespace

}  // namespace liaison_kind_test
