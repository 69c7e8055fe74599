#include <gtest/gtest.h>
TEST(AocAppl, Stub) {}
