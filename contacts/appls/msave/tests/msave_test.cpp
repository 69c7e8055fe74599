#include <gtest/gtest.h>
TEST(MsaveDialog, Placeholder) {}
