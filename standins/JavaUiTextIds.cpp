#include "JavaUiTextIds.h"

RZ_Uint16 java_loader_error_text_id(RZ_Uint32) { return JAVA_DEFAULT_ERROR_TEXT_ID; }

RZ_Uint16 java_http_status_text_id(RZ_Uint32) { return JAVA_DEFAULT_ERROR_TEXT_ID; }
