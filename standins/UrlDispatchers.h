// Stand-in for the mailto and wtai dispatchers (the browser's hand-offs to
// the message editor and the WTA side come later): each records the URL it
// was given and answers 39, the URL handed on.
#pragma once

#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// The dispatcher argument is not read (none is fine). The URL stays the
// caller's.
RZ_Status_t RZ_HED_UJXMailtoDispatcher_Dispatch(void* dispatcher, const RZ_Ucs2* url);
RZ_Status_t RZ_HED_UJXWtaiDispatcher_Dispatch(void* dispatcher, const RZ_Ucs2* url);

// ---- Test hooks ----

// The URLs handed on, "mailto URL" or "wtai URL" (UTF-8), in order; the
// test clears them.
std::vector<std::string>& RZ_HED_UrlDispatchers_Calls();
