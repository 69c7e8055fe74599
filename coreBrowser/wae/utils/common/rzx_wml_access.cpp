/*
 * Walks the children of the current deck's head through the interpreter's decoder, once to enforce
 * the deck's access element and once to read its meta elements. Both entry points start with the
 * same head walk but differ when there is no head: the access check lets the deck through, while
 * the meta scan reports 0. The access check takes the previous page's URL from the history and
 * tests it against the access element's domain and path. Strings read on the way are owned here
 * and released before returning.
 */
#include "rzx_wml_access.h"

#include "rz_wml_decoder.h"
#include "rz_wml_history.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

// The head's children, or false when there are none to walk (the
// decoder's answer in `status`).
bool HeadChildren(RZ_Wml_Interp_t* interp, RZ_Wml_ChildIter_t* iterator, RZ_Status_t* status) {
    *status = RZ_STAT_FAILURE;
    if (!interp || !interp->decoder) return false;
    RZ_Wml_Element_t head;
    // A missing head leaves the 0 set above, which the access check turns into 1; a 10 from the
    // iterator set-up goes out unchanged.
    if (!RZ_Wml_Decoder_GetHeadElement(interp->decoder, &head)) return false;
    *status = RZ_Wml_Decoder_ChildIterInit(iterator, interp->decoder, &head);
    return *status == RZ_STAT_SUCCESS;
}

// Reads one attribute with the variables: 1 with its value, 0 with null
// when absent, 10.
RZ_Status_t Attribute(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Uint16 attribute,
                      RZ_Ucs2** value) {
    return RZ_Wml_Decoder_GetAttributeString(interp->decoder, element, attribute, interp->var_list, value);
}

// The first access element decides.
RZ_Status_t CheckAccess(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* access, const RZ_Ucs2* deckUrl) {
    RZ_Ucs2* previous = nullptr;
    RZ_Ucs2* domain = nullptr;
    RZ_Ucs2* path = nullptr;
    RZ_Status_t status = RZ_Wml_History_GetPrevUrl(interp, &previous);
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    // Without a previous page there is nothing to compare, so access is refused; no string is held
    // yet.
    if (!previous) return RZ_STAT_FAILURE;
    status = Attribute(interp, access, RZ_WML_ATTR_DOMAIN, &domain);
    // An absent domain defaults to the deck's own host. If the deck URL does not parse, domain
    // stays null, the later steps are skipped and 17 is returned.
    if (status != RZ_STAT_OUT_OF_MEMORY && !domain) status = RZ_Url_GetHost(deckUrl, &domain);
    if (status != RZ_STAT_OUT_OF_MEMORY && domain) status = Attribute(interp, access, RZ_WML_ATTR_PATH, &path);
    if (status != RZ_STAT_OUT_OF_MEMORY && domain && !path) {
        path = RZ_Str_CvtFromAscii("/");
        if (!path) status = RZ_STAT_OUT_OF_MEMORY;
    }
    // Overwrites the 0 that an absent path attribute left in status, so the verdict is the access
    // test's alone.
    if (domain && path) status = RZ_Url_IsAccessAllowed(domain, path, previous, nullptr);
    RZ_Str_Delete(previous);
    RZ_Str_Delete(domain);
    RZ_Str_Delete(path);
    return status;
}

// The meta handler: the phone takes no action on meta values.
void HandleMeta(const RZ_Ucs2*, const RZ_Ucs2*, const RZ_Ucs2*, const RZ_Ucs2*) {}

}  // namespace

RZ_Status_t RZ_Wml_CheckDeckAccess(RZ_Wml_Interp_t* interp, const RZ_Ucs2* deckUrl) {
    RZ_Wml_ChildIter_t children;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (!HeadChildren(interp, &children, &status)) return status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
        RZ_Uint16 token = 0;
        status = RZ_Wml_Decoder_GetElementType(interp->decoder, &child, &token);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        if (token == RZ_WML_ELEM_ACCESS) return CheckAccess(interp, &child, deckUrl);
    }
    // A head without an access element leaves the deck open to any page.
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_ScanDeckMeta(RZ_Wml_Interp_t* interp) {
    RZ_Wml_ChildIter_t children;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (!HeadChildren(interp, &children, &status)) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
        RZ_Uint16 token = 0;
        if (RZ_Wml_Decoder_GetElementType(interp->decoder, &child, &token) == RZ_STAT_OUT_OF_MEMORY)
            return RZ_STAT_OUT_OF_MEMORY;
        if (token != RZ_WML_ELEM_META) continue;
        constexpr RZ_Uint16 kAttributes[] = {RZ_WML_ATTR_HTTP_EQUIV, RZ_WML_ATTR_NAME, RZ_WML_ATTR_CONTENT,
                                             RZ_WML_ATTR_SCHEME};
        // Null from the start, because the loop may stop early and all four are still passed to
        // RZ_Str_Delete.
        RZ_Ucs2* values[4] = {};
        status = RZ_STAT_SUCCESS;
        // An absent attribute gives 0 and the loop goes on; only 10 stops it.
        for (int i = 0; i < 4 && status != RZ_STAT_OUT_OF_MEMORY; ++i)
            status = Attribute(interp, &child, kAttributes[i], &values[i]);
        if (status != RZ_STAT_OUT_OF_MEMORY) HandleMeta(values[0], values[1], values[2], values[3]);
        // Comes before the return below, so values read ahead of a failed one are released too.
        for (RZ_Ucs2* v : values) RZ_Str_Delete(v);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return RZ_STAT_SUCCESS;
}
