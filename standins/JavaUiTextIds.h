// Stand-in for the Java UI helpers' text ids of loader errors and HTTP
// statuses (the Java applications come later): every code gets the default
// text id.
#pragma once

#include "rz_types.h"

// The default text of both tables (ours): the general error note.
constexpr RZ_Uint16 JAVA_DEFAULT_ERROR_TEXT_ID = 3096;

// The text id of a loader error code (bit 31 cleared).
RZ_Uint16 java_loader_error_text_id(RZ_Uint32 code);
// The text id of an HTTP status.
RZ_Uint16 java_http_status_text_id(RZ_Uint32 status);
