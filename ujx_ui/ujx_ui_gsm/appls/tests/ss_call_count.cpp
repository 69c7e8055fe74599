// The SS server's count of calls, which the dial string parser reads: the
// tests' own (the phone's programs take the SS server's).
#include "SsServer.h"

std::uint8_t ss_call_count = 0;
