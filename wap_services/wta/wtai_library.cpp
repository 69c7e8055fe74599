#include "wtai_library.h"
