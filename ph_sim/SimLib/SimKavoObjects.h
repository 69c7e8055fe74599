// The test-tool object interface's report with a text and values (accepted
// and ignored, as the rest of the interface in SimOS.h).
#pragma once

#include "SimTypes.h"

// A report on an object under an event: a text, the address of the values,
// their count, and flags.
SimResult KavoObjectSendActionReport(SimHandle object, const char* event, const char* text, const void* values,
                                     std::uint32_t count, std::uint32_t flags);
