#include "mvc_test_support.h"
