/*
 * Makes an editor request in one allocation and stores the given pointers as they are, so the
 * strings must stay valid as long as the request is used.
 */
#include "rz_fbox_editorrequest.h"

#include "rzx_mem_ujx.h"

RZ_FBox_EditorRequest_t* RZ_FBox_EditorRequest_New(RZ_Uint32 reserved0, const RZ_Ucs2* title, const RZ_Ucs2* format,
                                                   const RZ_Ucs2* emptyOk, RZ_Uint8 reserved1, RZ_Uint8 password,
                                                   RZ_Uint8 numeric, RZ_Uint32 reserved3, RZ_Uint32 reserved4,
                                                   RZ_Uint16 maxChars, const RZ_Ucs2* text, RZ_Uint8 reserved2,
                                                   void* context) {
    auto* request = static_cast<RZ_FBox_EditorRequest_t*>(RZ_Mem_Malloc(sizeof(RZ_FBox_EditorRequest_t)));
    // The list below fills the fields by position, so its order must follow the struct's.
    if (!request) return nullptr;
    *request = {reserved0, title,    format,    emptyOk, reserved1, password, numeric,
                reserved3, reserved4, maxChars, text,    reserved2, context};
    return request;
}
