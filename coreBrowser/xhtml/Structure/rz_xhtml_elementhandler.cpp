/*
 * Supplies the base behaviour of element handlers, the handlers for text nodes, processing
 * instructions and the elements of the document head, and the module tables that lead from tokens
 * to handlers. Box building is a recursion: the default builder looks up the handler of each child
 * and passes it the same parent box, until a leaf such as a text node adds a box. The initialize
 * handlers write to the content handler instead: they set its title or hand a style sheet URL to
 * its CSS processor. Styling is a separate step that takes a box already made for an element.
 */
#include "rz_xhtml_elementhandler.h"

#include <string>

#include "rz_css_declaration.h"
#include "rz_css_defaultstyle.h"
#include "rz_css_parser.h"
#include "rz_htmlp_parser.h"
#include "rz_htmlp_towbxml.h"
#include "rz_xhtml_attributes.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;

const RZ_Object_Class_t* Base() { return RZ_Class(&RZ_XHTML_ElementHandler_Class); }

bool IsA(const RZ_XHTML_ElementHandler_t* handler, const RZ_XHTML_ElementHandler_Class_t* cls) {
    return RZ_Object_IsInstanceOf(handler, cls);
}

// Text directly inside these elements makes no boxes.
bool DropsText(const RZ_XHTML_ElementHandler_t* handler);

}  // namespace

// ---- The base class ----

RZ_Status_t RZ_XHTML_ElementHandler_DefaultInitialize(const RZ_XHTML_ElementHandler_t*, RZ_XHTML_ContentHandler_t*,
                                                      RZ_DOM_Node_t*) {
    return RZ_STAT_SUCCESS;
}

// Adds no box of its own: the children's boxes go straight into the parent, so an element with
// this builder disappears while its contents stay. The first child that fails ends the loop with
// its status, and boxes added before it remain in the parent.
RZ_Status_t RZ_XHTML_ElementHandler_DefaultCreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent) {
    // Depends on the handler of the enclosing element alone, so it is worked out once for all
    // children.
    const bool dropText = DropsText(handler);
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child)) {
        const RZ_XHTML_ElementHandler_t* childHandler = RZ_XHTML_ContentHandler_GetElementHandler(contentHandler, child);
        // Comparing addresses is enough because text nodes share one handler object. Only direct
        // text is skipped; text deeper down is judged by the handler of the element that holds it.
        if (childHandler == &RZ_XHTML_TextElementHandler && dropText) continue;
        const RZ_Status_t status = RZ_XHTML_ElementHandler_CreateBoxTree(childHandler, contentHandler, child, parent);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_XHTML_ElementHandler_DefaultProcessEvent(const RZ_XHTML_ElementHandler_t*, RZ_XHTML_ContentHandler_t*,
                                                     RZ_DOM_Node_t*, RZ_LMgr_Box_t*, void*) {
    return 0;
}

// Returns without visiting the children, so the whole subtree stays off the page. The title class
// needs this: with the default builder its text would become a text box.
RZ_Status_t RZ_XHTML_ElementHandler_NoBoxes(const RZ_XHTML_ElementHandler_t*, RZ_XHTML_ContentHandler_t*,
                                            RZ_DOM_Node_t*, RZ_LMgr_ContainerBox_t*) {
    return RZ_STAT_SUCCESS;
}

// The initializer is positional: superclass and secondary query first, then initialize,
// createBoxTree and processEvent. The derived classes below repeat the defaults by name for slots
// they do not change, as nothing here copies them from the superclass.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_ElementHandler_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize,
    RZ_XHTML_ElementHandler_DefaultCreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_t RZ_XHTML_ElementHandler = {{RZ_Class(&RZ_XHTML_ElementHandler_Class)}};

// The sources run in descending CSS precedence: style attribute, sheets, presentational
// attributes, default sheet. Keep that order when adding a source. The sheets step is skipped
// while the document has no processor; the last two steps run for every box that gets past the
// style attribute.
RZ_Status_t RZ_XHTML_ElementHandler_ApplyStyles(const RZ_XHTML_ElementHandler_t*,
                                                RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                RZ_LMgr_Box_t* box, void* event) {
    // The style attribute.
    if (RZ_Text_Abstract_t* style = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, element, aStyle, nullptr)) {
        // Creates the processor when this is the first use, so a style attribute alone is enough
        // to bring one into being.
        RZ_CSS_Processor_t* processor = RZ_XHTML_ContentHandler_GetProcessor(contentHandler);
        if (!processor) {
            RZ_Object_Delete(style);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        // The mustFree flag tells whether the characters are a separate allocation. When they are
        // not, they belong to the text, so the text has to outlive the parser that reads them.
        RZ_Ucs2* characters = RZ_Text_Abstract_GetUCS2Buffer(
            style, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
        if (!characters) {
            RZ_Object_Delete(style);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        RZ_CSS_TextParser_t parser{};
        RZ_Status_t status = RZ_Object_Initialize(&RZ_CSS_TextParser_Class, &parser);
        if (status == RZ_STAT_SUCCESS) {
            // The length is in bytes and includes the terminator: a style of color:red has 9 units
            // and gives 2 * 9 + 2 = 20 bytes.
            status = RZ_CSS_TextParser_Initialize(&parser, reinterpret_cast<RZ_Uint8*>(characters), 2 * count + 2, 1000);
            if (status == RZ_STAT_SUCCESS)
                status = RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, box, &parser, processor);
            // Runs even when the parser's own initialize failed, since the object itself was set
            // up. It comes before the characters are freed because the parser was given a pointer
            // to them.
            RZ_Object_Terminate(&parser);
        }
        if (mustFree) RZ_Mem_Free(characters);
        RZ_Object_Delete(style);
        // Only lack of memory stops the styling. Any other failure, such as a declaration that
        // does not parse, still lets the sheets, attributes and default style apply.
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    // The style sheets.
    if (contentHandler->processor)
        RZ_CSS_Processor_ApplyStyles(contentHandler->processor, element, box, event, &contentHandler->domHelper);
    // The presentational attributes.
    RZ_XHTML_AttributePropertyTable_ApplyStyles(contentHandler, element, box);
    // The default style sheet.
    RZ_CSS_DefaultStyleSheet_ApplyStyles(&RZ_CSS_XhtmlDefaultStyleSheet, element, box, &RZ_WBXML_XhtmlDictionary,
                                         event, &contentHandler->super.super, &contentHandler->domHelper);
    return RZ_STAT_SUCCESS;
}

// Looks at the first word of each comma-separated entry, ignoring case. For "print, Handheld and
// (color)" the word print fails, the scan moves past the comma, and Handheld matches. "only
// screen" is refused, because its first word is only. An empty list is refused too, unlike a null
// one.
RZ_Bool RZ_XHTML_IsAcceptedMedia(const RZ_Ucs2* media) {
    if (!media) return true;
    const RZ_Ucs2* p = media;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
        const RZ_Ucs2* start = p;
        // The hyphen counts as part of a word, so screen-x is read as one word of 8 characters and
        // does not pass for screen.
        auto word = [](RZ_Ucs2 c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        };
        while (*p && word(*p)) ++p;
        const RZ_Uint32 length = static_cast<RZ_Uint32>(p - start);
        for (const char* accepted : {"all", "screen", "handheld"}) {
            const RZ_Uint32 n = static_cast<RZ_Uint32>(std::char_traits<char>::length(accepted));
            // The lengths must agree before the letters are compared; otherwise a longer word such
            // as screenreader would match on its first 6 letters.
            if (length == n && RZ_Str_StrnicmpConst(start, accepted, n) == 0) return true;
        }
        while (*p && *p != ',') ++p;
        // The end of the list was reached with no entry matched. Otherwise p stands on a comma,
        // and stepping over it guarantees that each round makes progress.
        if (!*p) return false;
        ++p;
    }
}

// ---- Text nodes ----

RZ_Status_t RZ_XHTML_TextElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t*,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                      RZ_LMgr_ContainerBox_t* parent) {
    RZ_Text_Abstract_t* text = RZ_XHTML_ContentHandler_GetTextNodeText(contentHandler, node);
    // A node without text is not an error: it adds no box and the build goes on with its siblings.
    if (!text) return RZ_STAT_SUCCESS;
    RZ_LMgr_TextBox_t* box = RZ_LMgr_TextBox_New(0, text);
    if (!box) {
        // No box exists to take the text over, so it is deleted here. Once the box is made, only
        // the box is deleted on failure.
        RZ_Object_Delete(text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Status_t status = RZ_LMgr_ContainerBox_AddChild(parent, reinterpret_cast<RZ_LMgr_Box_t*>(box));
    // The parent did not accept the box, so it is still this function's to delete.
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(box);
    return status;
}

const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_TextElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, RZ_XHTML_ElementHandler_DefaultInitialize,
    RZ_XHTML_TextElementHandler_CreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};
// The default builder recognises text nodes by the address of this object, so a second object of
// the same class would not have its text dropped.
const RZ_XHTML_ElementHandler_t RZ_XHTML_TextElementHandler = {{RZ_Class(&RZ_XHTML_TextElementHandler_Class)}};

// ---- Processing instructions ----

namespace {

// The pseudo-attribute as a new UCS-2 string; 11 when absent or not a
// string.
RZ_Status_t GetPseudoAttribute(RZ_HED_DomTree_t* tree, RZ_Uint16 attribute, RZ_Ucs2** value) {
    *value = nullptr;
    // The first child of the root is the hr element that ParsePiData wrapped around the
    // instruction's data; the pseudo-attributes are its attributes.
    RZ_DOM_Node_t* root = RZ_HED_DomTree_GetRootNode(tree);
    RZ_DOM_Node_t* element = root ? RZ_DOM_Node_getFirstChild(root) : nullptr;
    if (!element) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_DOM_AttributeHandle handle{};
    if (RZ_DOM_ElementNode_getAttributeHandleByToken(element, attribute, &handle) != RZ_STAT_SUCCESS)
        return RZ_STAT_UNEXPECTED_ERROR;
    RZ_String_t text{};
    if (RZ_DOM_AttributeHandle_getValue(&handle, &text) != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&text);
        return RZ_STAT_UNEXPECTED_ERROR;
    }
    RZ_Ucs2* characters = nullptr;
    const RZ_Status_t status =
        RZ_String_stringToUCS2Char(&text, RZ_DOM_AttributeHandle_getEncoding(&handle), &characters);
    // The converted characters are a separate string, so the attribute's storage can go before the
    // result is checked.
    RZ_String_deleteStorage(&text);
    if (status != RZ_STAT_SUCCESS || !characters) {
        RZ_Mem_Free(characters);
        // Lack of memory keeps its own status; every other failure becomes the one "unexpected"
        // status, with value left null.
        return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
    }
    *value = characters;
    return RZ_STAT_SUCCESS;
}

// The instruction's data as the attributes of an hr element of a small
// tree; 10 or 11 on failure.
RZ_Status_t ParsePiData(RZ_Text_Abstract_t* data, RZ_HED_DomTree_t** tree) {
    *tree = nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(data, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return RZ_STAT_OUT_OF_MEMORY;
    // Four units for "<hr " and two for "/>". Data of href="a" has 8 units, so 4 + 8 + 2 = 14
    // units and a buffer of 28 bytes.
    const RZ_Uint32 units = 4 + count + 2;
    RZ_Buffer* buffer = RZ_Buffer_New(units * 2);
    if (!buffer) {
        if (mustFree) RZ_Mem_Free(characters);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Uint32 at = 0;
    // Writes the high byte first whatever the byte order of the platform, so the characters cannot
    // simply be copied in as a block.
    auto put = [&](RZ_Ucs2 c) {
        buffer->data[at++] = static_cast<RZ_Uint8>(c >> 8);
        buffer->data[at++] = static_cast<RZ_Uint8>(c & 0xFF);
    };
    for (const char c : {'<', 'h', 'r', ' '}) put(static_cast<RZ_Ucs2>(c));
    for (RZ_Text_Length_t i = 0; i < count; ++i) put(characters[i]);
    put('/');
    put('>');
    // The bytes were written directly into data, so the buffer's length has to be set by hand
    // before the converter reads it.
    buffer->length = at;
    if (mustFree) RZ_Mem_Free(characters);
    RZ_Buffer* wbxml = nullptr;
    RZ_Uint32 line = 0;
    // Uses the XHTML element table, so type, href, media and the others come out as the same
    // attribute tokens that the callers look up.
    const RZ_Status_t converted = RZ_HTMLP_ToWbxml(buffer, 1000, &wbxml, &line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                                   RZ_HTMLP_XhtmlElements);
    RZ_Buffer_Free(buffer);
    if (converted != RZ_STAT_SUCCESS) {
        RZ_Buffer_Free(wbxml);
        return converted == RZ_STAT_OUT_OF_MEMORY ? converted : RZ_STAT_UNEXPECTED_ERROR;
    }
    *tree = RZ_HED_DomTree_New(wbxml, 1000, 0x37);
    return *tree ? RZ_STAT_SUCCESS : RZ_STAT_UNEXPECTED_ERROR;
}

RZ_Text_Abstract_t* OwnedText(RZ_Ucs2* characters) {
    return characters ? RZ_Text_UCS2_New(characters, RZ_Str_Strlen(characters), RZ_TEXT_TAKE_OWNERSHIP) : nullptr;
}

}  // namespace

RZ_Status_t RZ_XHTML_PiElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                 RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    // Only the low 16 bits of the target are compared. Instructions with another target are
    // ignored and count as success.
    if ((RZ_DOM_ProcessingInstructionNode_getTargetToken(node) & 0xFFFF) != aXmlStylesheet) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* data = RZ_XHTML_ContentHandler_GetAttributeText(contentHandler, node, aXmlStylesheet, nullptr);
    if (!data) return RZ_STAT_SUCCESS;
    RZ_HED_DomTree_t* tree = nullptr;
    RZ_Status_t status = ParsePiData(data, &tree);
    RZ_Object_Delete(data);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Ucs2* type = nullptr;
    RZ_Ucs2* alternate = nullptr;
    RZ_Ucs2* media = nullptr;
    RZ_Ucs2* href = nullptr;
    RZ_Ucs2* charset = nullptr;
    GetPseudoAttribute(tree, aType, &type);
    GetPseudoAttribute(tree, aAlternate, &alternate);
    const bool hasMedia = GetPseudoAttribute(tree, aMedia, &media) == RZ_STAT_SUCCESS;
    GetPseudoAttribute(tree, aHref, &href);
    GetPseudoAttribute(tree, aCharset, &charset);
    status = RZ_STAT_SUCCESS;
    // All conditions must hold: a type of text/css in any case, alternate absent or "no", accepted
    // media, and an href. With type="text/css" and href="a.css" the sheet loads; adding
    // alternate="yes" or media="print" prevents it.
    const bool load = type && RZ_Str_StricmpConst(type, "text/css") == 0 &&
                      !(alternate && RZ_Str_StricmpConst(alternate, "no") != 0) &&
                      RZ_XHTML_IsAcceptedMedia(hasMedia ? media : nullptr) && href;
    if (load) {
        RZ_Text_Abstract_t* url = OwnedText(href);
        // The text has taken the characters over, so the pointer is cleared to keep the common
        // clean-up at the end from freeing them again. The charset gets the same treatment below.
        href = nullptr;
        RZ_Text_Abstract_t* resolved = url ? RZ_HED_ContentHandler_CallResolveUrl(&contentHandler->super.super, url) : nullptr;
        // When resolving fails, the unresolved text is still owned here; when it succeeds, only
        // the resolved text is deleted later.
        if (!resolved && url) RZ_Object_Delete(url);
        if (resolved) {
            RZ_Text_Abstract_t* charsetText = OwnedText(charset);
            charset = nullptr;
            RZ_CSS_Processor_t* processor = RZ_XHTML_ContentHandler_GetProcessor(contentHandler);
            if (processor) {
                RZ_CSS_Processor_LoadStyleSheet(processor, resolved, charsetText);
            } else {
                // Without a processor nobody takes the charset text, so it is deleted here. The
                // resolved URL is deleted on both paths.
                if (charsetText) RZ_Object_Delete(charsetText);
                status = RZ_STAT_OUT_OF_MEMORY;
            }
            RZ_Object_Delete(resolved);
        }
    }
    RZ_Mem_Free(type);
    RZ_Mem_Free(alternate);
    RZ_Mem_Free(media);
    RZ_Mem_Free(href);
    RZ_Mem_Free(charset);
    RZ_HED_DomTree_Delete(tree);
    return status;
}

const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_PiElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, RZ_XHTML_PiElementHandler_Initialize,
    RZ_XHTML_ElementHandler_DefaultCreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_t RZ_XHTML_PiElementHandler = {{RZ_Class(&RZ_XHTML_PiElementHandler_Class)}};

// ---- head, title, meta, base ----

RZ_Status_t RZ_XHTML_titleElementHandler_Initialize(const RZ_XHTML_ElementHandler_t*,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    // Only the first child matters. No child at all clears the title, a first child that is not
    // text leaves the title as it was, and text replaces it, so a later title element wins over an
    // earlier one.
    RZ_DOM_Node_t* first = RZ_DOM_Node_getFirstChild(node);
    if (!first) {
        if (contentHandler->title) RZ_Object_Delete(contentHandler->title);
        contentHandler->title = nullptr;
        return RZ_STAT_SUCCESS;
    }
    if (RZ_DOM_Node_getNodeType(first) != RZ_DOM_TEXT_NODE) return RZ_STAT_SUCCESS;
    if (contentHandler->title) RZ_Object_Delete(contentHandler->title);
    // Cleared before the new text is made, so that a failure below leaves a null title and not a
    // pointer to a deleted text.
    contentHandler->title = nullptr;
    RZ_Text_Abstract_t* text = RZ_XHTML_ContentHandler_GetTextNodeText(contentHandler, first);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* compressed =
        RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_COMPRESS | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!compressed) {
        RZ_Object_Delete(text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // A separate buffer means the compressed characters differ from the text's own storage, so the
    // text is rebuilt over them and the new text owns the buffer. Otherwise the first text is kept
    // as the title.
    if (mustFree) {
        RZ_Object_Delete(text);
        text = RZ_Text_UCS2_New(compressed, count, RZ_TEXT_TAKE_OWNERSHIP);
        if (!text) return RZ_STAT_OUT_OF_MEMORY;
    }
    contentHandler->title = text;
    return RZ_STAT_SUCCESS;
}

namespace {

// Reads nothing from the node, so the content handler's baseElement is not set from the base
// element's initialize.
RZ_Status_t Nothing(const RZ_XHTML_ElementHandler_t*, RZ_XHTML_ContentHandler_t*, RZ_DOM_Node_t*) {
    return RZ_STAT_SUCCESS;
}

}  // namespace

// Behaves exactly like the base class. It exists as a class of its own so that DropsText can tell
// a head element from others; meta and base rely on the same distinction.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_headElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, RZ_XHTML_ElementHandler_DefaultInitialize,
    RZ_XHTML_ElementHandler_DefaultCreateBoxTree, RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_titleElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, RZ_XHTML_titleElementHandler_Initialize,
    RZ_XHTML_ElementHandler_NoBoxes, RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_metaElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, Nothing, RZ_XHTML_ElementHandler_DefaultCreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_baseElementHandler_Class = {
    {Base(), RZ_Object_Core_QuerySecondary}, Nothing, RZ_XHTML_ElementHandler_DefaultCreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

const RZ_XHTML_ElementHandler_t kHeadHandler = {{RZ_Class(&RZ_XHTML_headElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kTitleHandler = {{RZ_Class(&RZ_XHTML_titleElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kMetaHandler = {{RZ_Class(&RZ_XHTML_metaElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kBaseHandler = {{RZ_Class(&RZ_XHTML_baseElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kCoreText = {{RZ_Class(&RZ_XHTML_coreTextElementHandler_Class)}};

// The html and body elements share the core text handler, whose class is only referred to here.
const RZ_Markup_ModuleEntry_t kStructure[] = {
    {kBody, &kCoreText}, {kHead, &kHeadHandler}, {kHtml, &kCoreText}, {kTitle, &kTitleHandler}};
const RZ_Markup_ModuleEntry_t kMetaEntries[] = {{kMeta, &kMetaHandler}};
const RZ_Markup_ModuleEntry_t kBaseEntries[] = {{kBase, &kBaseHandler}};

// The entry count follows the table's size, so a new row needs no other change. The two classes
// below state a count of 1, which has to be raised by hand along with their tables.
const RZ_Markup_WBXMLModule_Class_t kStructureClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                        RZ_Object_Core_QuerySecondary},
                                                       RZ_Markup_WBXMLModule_getElementHandler,
                                                       sizeof kStructure / sizeof kStructure[0], kStructure};
const RZ_Markup_WBXMLModule_Class_t kMetaClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                   RZ_Object_Core_QuerySecondary},
                                                  RZ_Markup_WBXMLModule_getElementHandler, 1, kMetaEntries};
const RZ_Markup_WBXMLModule_Class_t kBaseClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                   RZ_Object_Core_QuerySecondary},
                                                  RZ_Markup_WBXMLModule_getElementHandler, 1, kBaseEntries};

// Tests the class and not the handler object, so any handler object of a listed class is covered.
// In a head, the line break between a title and a meta element therefore makes no text box.
// Declared at the top of the file because the default builder comes before the classes listed
// here.
bool DropsText(const RZ_XHTML_ElementHandler_t* handler) {
    for (const RZ_XHTML_ElementHandler_Class_t* cls :
         {&RZ_XHTML_headElementHandler_Class, &RZ_XHTML_brElementHandler_Class, &RZ_XHTML_hrElementHandler_Class,
          &RZ_XHTML_metaElementHandler_Class, &RZ_XHTML_linkElementHandler_Class, &RZ_XHTML_baseElementHandler_Class,
          &RZ_XHTML_tableElementHandler_Class, &RZ_XHTML_trElementHandler_Class, &RZ_XHTML_imgElementHandler_Class})
        if (IsA(handler, cls)) return true;
    return false;
}

}  // namespace

// These constants have external linkage only because the header declares them extern; a const
// object at namespace scope is otherwise private to its source file.
const RZ_Markup_WBXMLModule_t RZ_XHTML_StructureModule = {{RZ_Class(&kStructureClass)}};
const RZ_Markup_WBXMLModule_t RZ_XHTML_MetaModule = {{RZ_Class(&kMetaClass)}};
const RZ_Markup_WBXMLModule_t RZ_XHTML_BaseModule = {{RZ_Class(&kBaseClass)}};
