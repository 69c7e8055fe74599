// The security information of a page fetched over a secure connection: the
// security parts that the HTTP loader delivered with the response (owned by
// the record), the document loader's secure flag, their comparison and the
// text that the browser shows for the page's security details.
#pragma once

#include "http_delegate.h"
#include "rz_types.h"

struct RZ_SecInfo {
    RZ_Uint8 secure;                  // the document loader's flag, 0 at creation
    HTTP_Delegate_Security* sslInfo;  // may be null
};

// The entries of the text lists of the security details (text_ids.h), in
// order. TXT_SECINFO_LEVELS:
enum RZ_SecInfo_Level : unsigned {
    RZ_SECINFO_LEVEL_1,
    RZ_SECINFO_LEVEL_2_5,
    RZ_SECINFO_LEVEL_3,
    RZ_SECINFO_LEVEL_4,
    RZ_SECINFO_LEVEL_6,
    RZ_SECINFO_LEVEL_7,
    RZ_SECINFO_LEVEL_OTHER,
};
// TXT_SECINFO_LABELS:
enum RZ_SecInfo_Label : unsigned {
    RZ_SECINFO_HEADING,
    RZ_SECINFO_HOLDER,
    RZ_SECINFO_ISSUER,
    RZ_SECINFO_VALID_FROM,
    RZ_SECINFO_VALID_UNTIL,
    RZ_SECINFO_FINGERPRINT,
    RZ_SECINFO_KEY,
    RZ_SECINFO_ENCRYPTION,
    RZ_SECINFO_CLOSING,
};
// TXT_SECINFO_FORMATS:
enum RZ_SecInfo_Format : unsigned {
    RZ_SECINFO_MONTH_1,  // to RZ_SECINFO_MONTH_1 + 11, then any other month
    RZ_SECINFO_MONTH_OTHER = RZ_SECINFO_MONTH_1 + 12,
    RZ_SECINFO_STRENGTH_768,
    RZ_SECINFO_STRENGTH_1024,
    RZ_SECINFO_STRENGTH_HIGHER,
    RZ_SECINFO_CIPHER_5,
    RZ_SECINFO_CIPHER_47_53,
};

// A record with the flag 0; null when out of memory.
RZ_SecInfo* RZ_SecInfo_New(HTTP_Delegate_Security* sslInfo);
// Frees the three security parts (not their holder) and the record; null is
// ignored.
void RZ_SecInfo_Delete(RZ_SecInfo* secInfo);
void RZ_SecInfo_SetSecure(RZ_SecInfo* secInfo, RZ_Uint8 secure);
// Null reads 0.
RZ_Uint8 RZ_SecInfo_GetSecure(const RZ_SecInfo* secInfo);
// A connection at level 0 with a server certificate.
RZ_Bool RZ_SecInfo_IsSecure(const RZ_SecInfo* secInfo);
// Both with security parts: their texts are the same; otherwise the same
// parts (or none on both).
RZ_Bool RZ_SecInfo_Equal(const RZ_SecInfo* secInfo1, const RZ_SecInfo* secInfo2);
// The text of the security details in the phone's language (the caller frees
// it); null when out of memory.
RZ_Ucs2* RZ_SecInfo_GetText(const RZ_SecInfo* secInfo);
