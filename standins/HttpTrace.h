// Stand-in for the HTTP loader's trace print: writes nothing until the
// loader's trace switch exists.
#pragma once

void HTTP_Trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
