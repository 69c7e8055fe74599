// Images: an img element loads its src as embedded content; the image
// content handler that the response becomes gives the image box at every
// build of the tree. Until it has arrived (or with images off, or when it
// failed) the built-in placeholder is shown with the alt text.
#include "rz_image_simple.h"
#include "ImageContentHandler.h"
#include "rz_lmgr_image.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_settings_ujx.h"

namespace {

using namespace rz_xhtml;

// Going through void* keeps the address, so this holds only for types that begin with the box they
// extend. Null stays null, which lets the result of a failed New be tested after the cast.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
RZ_LMgr_ContainerBox_t* AsContainer(void* box) { return static_cast<RZ_LMgr_ContainerBox_t*>(box); }

// Gives the box the list of the placeholder, which keeps none.
void TakeProperties(RZ_LMgr_Box_t* to, RZ_LMgr_Box_t* from) {
    // The receiver's old list is deleted first, and the source is nulled so that deleting it later
    // does not free the moved list.
    if (to->propList) RZ_Object_Delete(to->propList);
    to->propList = from->propList;
    from->propList = nullptr;
}

// The image box and the alt text into the parent, the link style when the
// image is inside a link; what is not placed is deleted.
RZ_Status_t Place(RZ_LMgr_ContainerBox_t* parent, RZ_LMgr_Box_t* image, RZ_LMgr_Box_t* alt) {
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (image) {
        status = RZ_LMgr_ContainerBox_AddChild(parent, image);
        // The ancestors are found through the parent, so the image has to be added before the test
        // for a link.
        if (status == RZ_STAT_SUCCESS &&
            RZ_LMgr_Box_FindAncestorWithInterface(image, &RZ_LMgr_ActiveContainerBox_Class, true))
            RZ_XHTML_imgElementHandler_SetLinkImageStyle(image);
    }
    if (status == RZ_STAT_SUCCESS && alt) {
        status = RZ_LMgr_ContainerBox_AddChild(parent, alt);
        if (status == RZ_STAT_SUCCESS) alt = nullptr;
    }
    if (alt) RZ_Object_Delete(alt);
    return status;
}

}  // namespace

// Images switched off or a missing src are no errors: no load starts, and CreateBoxTree falls back
// to the built-in placeholder.
RZ_Status_t RZ_XHTML_imgElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                  RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element) {
    if (!RZ_Settings_GetImagesEnabled()) return RZ_STAT_SUCCESS;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* src = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aSrc, &status);
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    if (!src) return RZ_STAT_SUCCESS;
    // The element's address is the key under which CreateBoxTree later looks up the image handler.
    RZ_XHTML_ContentHandler_StartLoad(contentHandler, src, 7, reinterpret_cast<RZ_Word>(element));
    RZ_Object_Delete(src);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_imgElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                     RZ_LMgr_ContainerBox_t* parent) {
    // A temporary box stands in the parent while the styles are worked out, before it is known
    // which box will be shown. Its property list then moves to the final box.
    RZ_LMgr_ImageBox_t* placeholderBox = RZ_LMgr_ImageBox_New(1, nullptr);
    if (!placeholderBox) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* placeholder = AsBox(placeholderBox);
    if (RZ_LMgr_ContainerBox_AddChild(parent, placeholder) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(placeholderBox);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Status_t status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, placeholder, nullptr);
    RZ_LMgr_Box_t* alt = nullptr;
    RZ_LMgr_Box_t* image = nullptr;
    do {
        // Running out of memory is the one styling failure that stops the build; after others the
        // image is still shown.
        if (status == RZ_STAT_OUT_OF_MEMORY) break;
        status = RZ_STAT_SUCCESS;
        const RZ_Uint16 display = RZ_LMgr_Box_GetKeyword(placeholder, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE);
        // With display none the status is SUCCESS and no image or alt box is made.
        if (display == RZ_CSS_KW_NONE) break;
        const bool floats = RZ_LMgr_Box_GetKeyword(placeholder, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE;
        if (floats && RZ_LMgr_Box_SetProperty(placeholder, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK)) !=
                          RZ_STAT_SUCCESS) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        RZ_HED_DocumentNode_t* child =
            RZ_HED_CompositeNode_LookupChild(&contentHandler->super.composite, reinterpret_cast<RZ_Word>(element));
        // A child of another class, such as a response that was no image, is treated as if no
        // image had arrived.
        auto* imageHandler = RZ_LMgr_Box_IsExactly(child, &RZ_ImageCH_ContentHandler_Class)
                                 ? reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child)
                                 : nullptr;
        RZ_Status_t altStatus = RZ_STAT_SUCCESS;
        RZ_Text_Abstract_t* altText = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aAlt, &altStatus);
        if (altStatus == RZ_STAT_OUT_OF_MEMORY) {
            status = altStatus;
            break;
        }
        // The text box takes the alt text over; the text is deleted here just when no box could be
        // made.
        if (altText) {
            alt = AsBox(RZ_LMgr_TextBox_New(1, altText));
            if (!alt) {
                RZ_Object_Delete(altText);
                status = RZ_STAT_OUT_OF_MEMORY;
                break;
            }
        }
        if (imageHandler) {
            const RZ_Status_t got = RZ_HED_DocumentNode_CallGetBoxTree(&imageHandler->super.super, &image);
            if (got != RZ_STAT_SUCCESS) {
                status = got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_UNEXPECTED_ERROR;
                break;
            }
            // With a picture present the alt text is dropped and the box takes the element's
            // styles. Without one, the handler's box and the alt text are both placed.
            if (imageHandler->image && image) {
                TakeProperties(image, placeholder);
                RZ_Object_Delete(alt);
                alt = nullptr;
            }
            RZ_LMgr_ContainerBox_RemoveChild(parent, placeholder);
            status = Place(parent, image, alt);
            // Place has added or deleted the alt box, so the pointer is cleared to keep the
            // clean-up below from deleting it again.
            alt = nullptr;
            break;
        }
        RZ_LMgr_ImageBox_t* builtIn = RZ_LMgr_ImageBox_New(
            0, RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_PLACEHOLDER));
        if (!builtIn) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        // display was read before a float changed the property to block, so floats is tested as
        // well: an inline image with float left still has the inline keyword here but needs the
        // flow box.
        const bool flow = display == RZ_CSS_KW_BLOCK || display == RZ_CSS_KW_LIST_ITEM || floats;
        RZ_LMgr_Box_t* wrapper = flow ? AsBox(RZ_LMgr_BidiFlowBox_New(0)) : AsBox(RZ_LMgr_ContainerBox_New(0));
        if (!wrapper) {
            RZ_Object_Delete(builtIn);
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        // The styles go to the wrapper, not to the built-in image, so they cover the picture and
        // the alt text together.
        TakeProperties(wrapper, placeholder);
        RZ_LMgr_ContainerBox_RemoveChild(parent, placeholder);
        if (RZ_LMgr_ContainerBox_AddChild(parent, wrapper) != RZ_STAT_SUCCESS) {
            // The image is not yet inside the wrapper, so both have to be deleted separately.
            RZ_Object_Delete(wrapper);
            RZ_Object_Delete(builtIn);
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        status = Place(AsContainer(wrapper), AsBox(builtIn), alt);
        alt = nullptr;
    } while (false);
    // An alt box still set here was taken by no one. The temporary box goes on each path that
    // leaves the block.
    if (alt) RZ_Object_Delete(alt);
    RZ_Object_Delete(placeholderBox);
    return status;
}

// Place calls this after the element's styles have been moved to the box, so these link values are
// set on top of them.
RZ_Status_t RZ_XHTML_imgElementHandler_SetLinkImageStyle(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_Value_Token(RZ_CSS_KW_SOLID));
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_BORDER_WIDTH, RZ_CSS_Value_Token(RZ_CSS_KW_MEDIUM));
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, RZ_CSS_Value_Token(RZ_CSS_KW_FOCUS_BORDER));
    return RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_Value_Color(0x0000FF));
}

const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_imgElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary}, RZ_XHTML_imgElementHandler_Initialize,
    RZ_XHTML_imgElementHandler_CreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

// The handler holds nothing but its class, so one constant instance serves all img elements; what
// belongs to a single element is passed in with each call.
const RZ_XHTML_ElementHandler_t kImgHandler = {{RZ_Class(&RZ_XHTML_imgElementHandler_Class)}};
const RZ_Markup_ModuleEntry_t kEntries[] = {{kImg, &kImgHandler}};
// The 1 is the number of entries in kEntries and has to change together with that table.
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler, 1, kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_ImageModule = {{RZ_Class(&kModuleClass)}};
