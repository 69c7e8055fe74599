#include <gtest/gtest.h>

#include "java_options_deleg.h"
#include "java_options_list_app.h"

TEST(JavaOptions, Placeholder) { SUCCEED(); }
