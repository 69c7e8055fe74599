#include "JavaUiTextIds.h"

RZ_Uint16 java_loader_error_text_id(RZ_Uint32) { return JAVA_DEFAULT_ERROR_TEXT_ID; }

RZ_Uint16 java_http_status_text_id(RZ_Uint32 status) {
    return (status & 0xFFFF) == 404 ? JAVA_NOT_FOUND_TEXT_ID : JAVA_DEFAULT_ERROR_TEXT_ID;
}
