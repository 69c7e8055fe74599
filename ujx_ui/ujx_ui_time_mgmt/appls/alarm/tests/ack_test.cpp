#include <gtest/gtest.h>

#include "ack_snz.h"

TEST(AckTime, Placeholder) {}
