// The SIM toolkit requests.
#include <gtest/gtest.h>

#include "simatk_test_support.h"
