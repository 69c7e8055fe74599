// Stand-in for the HTTP header field readers.
#pragma once

#include "HttpBuffers.h"

// An allocated copy of the bytes before the line's first ':'; null without one.
char* HTTP_Header_GetName(const HTTP_Buffer* line);
