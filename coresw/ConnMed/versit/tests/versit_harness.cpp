// The started phone OS around the versit server and its test objects.
#include "versit_harness.h"
