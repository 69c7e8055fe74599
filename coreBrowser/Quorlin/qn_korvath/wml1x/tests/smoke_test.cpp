/*
 * Passes whenever rz_wml1x_display.h compiles; nothing is checked at run time.
 */
#include <gtest/gtest.h>

#include "rz_wml1x_display.h"

TEST(WmlBuild, TablesAreDeclared) { SUCCEED(); }
