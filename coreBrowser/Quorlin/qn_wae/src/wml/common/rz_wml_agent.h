// Small helpers shared by the task, navigation, timer and rendering code of
// the WML user agent: the owner as a document node, attribute reads of the
// current deck and the fragment of a URL.
#pragma once

#include "rz_hed_documentnode.h"
#include "rz_wml_decoder.h"
#include "rz_wml_nav.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace rz_wml_agent {

// The owning content handler as a document node; none when the owner is not
// one (an interpreter driven without a document tree).
inline RZ_HED_DocumentNode_t* OwnerNode(RZ_Wml_Interp_t* interp) {
    const RZ_Wml_OwnerServices_t* services = RZ_Wml_GetOwnerServices();
    if (!interp || !interp->browser_app || !services || !services->documentNode) return nullptr;
    return services->documentNode(interp);
}

// The document root above the owner; none without one.
inline RZ_HED_DocumentNode_t* OwnerRoot(RZ_Wml_Interp_t* interp) {
    RZ_HED_DocumentNode_t* node = OwnerNode(interp);
    if (!node) return nullptr;
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(node);
    return root && root != node && RZ_HED_DocumentRoot_IsRoot(root) ? root : nullptr;
}

// Whether the owner sits in a document tree with a root (and a history).
inline bool HasTree(RZ_Wml_Interp_t* interp) { return OwnerRoot(interp) != nullptr; }

// The attribute's value with the variables resolved: 1 with a new string,
// 0 with none when the element lacks it, or the decoder's failure.
inline RZ_Status_t Attr(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Uint16 attribute,
                        RZ_Ucs2** value) {
    *value = nullptr;
    if (!interp->decoder) return RZ_STAT_FAILURE;
    const RZ_Status_t status =
        RZ_Wml_Decoder_GetAttributeString(interp->decoder, element, attribute, interp->var_list, value);
    if (status != RZ_STAT_SUCCESS && *value) {
        RZ_Str_Delete(*value);
        *value = nullptr;
    }
    return status;
}

inline bool AttrIs(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Uint16 attribute,
                   const char* constant) {
    return interp->decoder &&
           RZ_Wml_Decoder_AttributeEquals(interp->decoder, element, attribute, constant, interp->var_list);
}

inline RZ_Uint16 TypeOf(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    RZ_Uint16 token = 0;
    if (!interp->decoder || RZ_Wml_Decoder_GetElementType(interp->decoder, element, &token) != RZ_STAT_SUCCESS)
        return 0;
    return token;
}

inline bool CurrentCard(RZ_Wml_Interp_t* interp, RZ_Wml_Element_t* card) {
    return interp->decoder && RZ_Wml_Decoder_GetCardElement(interp->decoder, card);
}

// The text after the first number sign of a URL; none without one.
inline const RZ_Ucs2* Fragment(const RZ_Ucs2* url) {
    if (!url) return nullptr;
    const RZ_Ucs2* hash = RZ_Str_Strchr(url, '#');
    return hash ? hash + 1 : nullptr;
}

// In a deck loaded from a file URL a URL without scheme (or of the file
// scheme) has its backslashes turned into slashes, in place.
inline void FileBackslashes(RZ_Wml_Interp_t* interp, RZ_Ucs2* url) {
    if (!interp->responseUrl || !url) return;
    int baseScheme = RZ_URL_SCHEME_NONE, ownScheme = RZ_URL_SCHEME_NONE;
    RZ_Url_GetSchemeQuick(interp->responseUrl, &baseScheme);
    RZ_Url_GetSchemeQuick(url, &ownScheme);
    if (baseScheme == RZ_URL_SCHEME_FILE && (ownScheme == RZ_URL_SCHEME_NONE || ownScheme == RZ_URL_SCHEME_FILE))
        RZ_Str_StrcharReplace(url, '\\', '/');
}

inline const RZ_Wml_TimerApi_t* Timer(RZ_Wml_Interp_t* interp) {
    return interp->wml_api ? interp->wml_api->timer : nullptr;
}
inline const RZ_Wml_DisplayApi_t* Display(RZ_Wml_Interp_t* interp) {
    return interp->wml_api ? interp->wml_api->display : nullptr;
}

// Whether the card timer runs (a failed query counts as not running).
inline bool TimerRunning(RZ_Wml_Interp_t* interp) {
    const RZ_Wml_TimerApi_t* timer = Timer(interp);
    RZ_Uint8 running = 0;
    return timer && timer->isRunning(interp->browser_app, &running) == RZ_STAT_SUCCESS && running;
}

}  // namespace rz_wml_agent
