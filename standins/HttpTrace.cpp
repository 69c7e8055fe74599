#include "HttpTrace.h"

void HTTP_Trace(int, const char*, ...) {}
