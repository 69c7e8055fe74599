// Stand-in for the Java UI helpers' text ids of loader errors and HTTP
// statuses (the Java applications come later): every code gets the default
// text id, except the missing page (HTTP 404), which keeps the text the
// browser has shown for it so far.
#pragma once

#include "rz_types.h"

// The texts (ours): the default, "Page cannot be shown", and "Page not
// found".
constexpr RZ_Uint16 JAVA_DEFAULT_ERROR_TEXT_ID = 3001;
constexpr RZ_Uint16 JAVA_NOT_FOUND_TEXT_ID = 3004;

// The text id of a loader error code (bit 31 cleared).
RZ_Uint16 java_loader_error_text_id(RZ_Uint32 code);
// The text id of an HTTP status (the low 16 bits of the code).
RZ_Uint16 java_http_status_text_id(RZ_Uint32 status);
