#include <gtest/gtest.h>

#include "rz_mvc_ujxview.h"

namespace {

TEST(View, TheListenerInterfaceIsASecondary) {
    EXPECT_TRUE(RZ_Object_IsDerivedFrom(RZ_Class(&RZ_MVC_IViewListener_Class), RZ_Class(&RZ_Object_Secondary_Class)));
}

}  // namespace
