// Element handlers: constant, stateless objects that know how one kind of
// DOM node becomes boxes. The content handler calls each node's handler to
// initialize it once after parsing, to build its boxes into its parent's
// box at every build of the box tree, and to process the events of its
// boxes. This header holds the base class and its defaults, the styling
// step of every box (style attribute, style sheets, presentational
// attributes, default sheet), the handlers of the document's structure
// (text, processing instructions, head, title, meta, base, link, style)
// and of text elements (core text, br, hr, q), and the modules that map
// element tokens to handlers.
#pragma once

#include "rz_dom.h"
#include "rz_lmgr.h"
#include "rz_markup_module.h"

// Pointers are all that is needed here. The content handler's header forward-declares the element
// handler in the same way, so neither header has to include the other.
struct RZ_XHTML_ContentHandler_t;

// One object serves every element of its kind, in every document, and is passed around as const.
// Anything a handler must remember about an element therefore belongs in the content handler, the
// DOM node or the box, not in a member added here.
struct RZ_XHTML_ElementHandler_t {
    // Stays the first member: the class pointer that method dispatch and the instance test depend
    // on is reached through it.
    RZ_Object_Core_t core;
};
// The method table shared by all handler objects of a class. The class constants fill it by
// position, so a new slot goes at the end and has to be added to every class constant. A slot left
// out would be null, and the call wrappers below do not check for that.
struct RZ_XHTML_ElementHandler_Class_t {
    // Names the superclass, which is what allows a test against a base class to succeed. It comes
    // first so that the table can be used where a plain object class is expected.
    RZ_Object_Class_t core;
    // The place for work to be done once per document, such as setting the title or asking for a
    // style sheet. Done in createBoxTree instead, it would be repeated at every build.
    RZ_Status_t (*initialize)(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                              RZ_DOM_Node_t* node);
    // Boxes are not returned but added to the parent, so a handler may add none, one or several.
    // It must not rely on an earlier call's boxes, since each build starts over. A status other
    // than success makes the default builder stop and pass it upwards.
    RZ_Status_t (*createBoxTree)(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                                 RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent);
    // Receives both the node and the box the event came from, because one element can have several
    // boxes. The base class returns 0 for every event.
    RZ_Uint8 (*processEvent)(const RZ_XHTML_ElementHandler_t* handler, RZ_XHTML_ContentHandler_t* contentHandler,
                             RZ_DOM_Node_t* node, RZ_LMgr_Box_t* box, void* event);
};

// Calls the slot with no check for null, so the handler must be a real object. GetElementHandler
// gives one for any node, falling back to the base object.
inline RZ_Status_t RZ_XHTML_ElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node) {
    return RZ_ClassOf<RZ_XHTML_ElementHandler_Class_t>(handler)->initialize(handler, contentHandler, node);
}
// The step through which the default builder recurses: it calls this for each child, and the
// child's handler may call it again for its own children. The depth of the call stack thus follows
// the depth of the DOM tree.
inline RZ_Status_t RZ_XHTML_ElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent) {
    return RZ_ClassOf<RZ_XHTML_ElementHandler_Class_t>(handler)->createBoxTree(handler, contentHandler, node, parent);
}
// Like the two wrappers above, picks the method from the object's class at run time, so callers
// never name a particular handler's function.
inline RZ_Uint8 RZ_XHTML_ElementHandler_ProcessEvent(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                     RZ_LMgr_Box_t* box, void* event) {
    return RZ_ClassOf<RZ_XHTML_ElementHandler_Class_t>(handler)->processEvent(handler, contentHandler, node, box,
                                                                              event);
}

// The base class and its object (elements that no module knows).
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_ElementHandler_Class;
// With this object an unknown element gets no box and no styles of its own; the boxes of its
// children land directly in the enclosing box.
extern const RZ_XHTML_ElementHandler_t RZ_XHTML_ElementHandler;

// Exported, like the other defaults, so that handler classes in other source files can put it in
// their tables.
RZ_Status_t RZ_XHTML_ElementHandler_DefaultInitialize(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
// The boxes of the node's children in the parent box (text directly in
// head, br, hr, input, select, table, tr, img, meta, link and base left out).
RZ_Status_t RZ_XHTML_ElementHandler_DefaultCreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent);
// Leaves the node, the box and the event untouched, so an element with this slot takes no part in
// event processing.
RZ_Uint8 RZ_XHTML_ElementHandler_DefaultProcessEvent(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                     RZ_LMgr_Box_t* box, void* event);
// Styles a box made for the element; the event (null while building) is
// for the focus pseudo-class. 1, or 10.
RZ_Status_t RZ_XHTML_ElementHandler_ApplyStyles(const RZ_XHTML_ElementHandler_t* handler,
                                                RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                RZ_LMgr_Box_t* box, void* event);
// NULL, or a list naming all, screen or handheld.
RZ_Bool RZ_XHTML_IsAcceptedMedia(const RZ_Ucs2* media);

// ---- Structure handlers ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_TextElementHandler_Class;
// Objects for text and processing instructions are exported directly. Those for head, title, meta
// and base are private to the source file and are reached through their modules by element token.
extern const RZ_XHTML_ElementHandler_t RZ_XHTML_TextElementHandler;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_PiElementHandler_Class;
extern const RZ_XHTML_ElementHandler_t RZ_XHTML_PiElementHandler;
// The classes are exported as well as the modules because the default builder decides by class
// whether the text directly inside an element is dropped.
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_headElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_titleElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_metaElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_baseElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_linkElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_styleElementHandler_Class;

RZ_Status_t RZ_XHTML_TextElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                      RZ_LMgr_ContainerBox_t* parent);
// May start the load of a style sheet. Instructions that are not for a CSS sheet, or whose sheet
// is not wanted, return success; data that cannot be parsed returns a failure.
RZ_Status_t RZ_XHTML_PiElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                 RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
// Replaces the content handler's title, which that handler owns. Call it after the node's children
// exist, as it reads the first one.
RZ_Status_t RZ_XHTML_titleElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_linkElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_styleElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
// Nothing: no boxes.
RZ_Status_t RZ_XHTML_ElementHandler_NoBoxes(const RZ_XHTML_ElementHandler_t* handler,
                                            RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                            RZ_LMgr_ContainerBox_t* parent);

// ---- Text element handlers ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_coreTextElementHandler_Class;
// The br and hr classes are in the default builder's list of elements whose direct text is
// dropped, and so is the img class.
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_brElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_hrElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_qElementHandler_Class;
RZ_Status_t RZ_XHTML_coreTextElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_brElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_hrElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_qElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                   RZ_LMgr_ContainerBox_t* parent);
// A text box over a quote text; null for a null text.
RZ_LMgr_Box_t* RZ_XHTML_qElementHandler_NewQuoteBox(RZ_Text_Abstract_t* text);

// ---- Table element handlers ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_tableElementHandler_Class;
// Of the table classes, the drop list names table and tr but not caption, rowgroup or cell, whose
// direct text is real content.
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_captionElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_rowgroupElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_trElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_cellElementHandler_Class;
// This signature, like that of the other CreateBoxTree functions, has to match the createBoxTree
// slot exactly, since the function is stored there as a pointer.
RZ_Status_t RZ_XHTML_tableElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                       RZ_XHTML_ContentHandler_t* contentHandler,
                                                       RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_captionElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_rowgroupElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_trElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_cellElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                      RZ_LMgr_ContainerBox_t* parent);

// ---- Images ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_imgElementHandler_Class;
// Runs before the first build, whereas the function below can run many times for the same element,
// for instance again after its image has arrived.
RZ_Status_t RZ_XHTML_imgElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                  RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element);
RZ_Status_t RZ_XHTML_imgElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                     RZ_LMgr_ContainerBox_t* parent);
// The border and focus outline of an image inside a link.
RZ_Status_t RZ_XHTML_imgElementHandler_SetLinkImageStyle(RZ_LMgr_Box_t* box);

// ---- Modules, in the content handler's lookup order ----

extern const RZ_Markup_WBXMLModule_t RZ_XHTML_StructureModule;
// Modules are constants like the handlers, so one set serves all documents. An element becomes
// known by a row in its module's table; no code in the default builder changes.
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_TextModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_BasicTablesModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_ImageModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_MetaModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_LinkModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_BaseModule;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_StyleModule;

// Element and attribute tokens of the XHTML dictionary (page << 8 | token).
namespace rz_xhtml {
// Compare all 16 bits, not the low byte: kSamp is 0x0114, which is page 1 and token 0x14, while
// kH2 is 0x14 on page 0. The values must agree with the dictionary that the page is converted
// with, so they cannot be renumbered freely.
enum Tag : RZ_Uint16 {
    // WBXML reserves the lowest tag tokens, 0x00 to 0x04, for global use on every page, which is
    // why the first element has 0x05.
    kBody = 0x05, kHead = 0x06, kHtml = 0x07, kTitle = 0x08, kKbd = 0x09, kMeta = 0x0A, kAbbr = 0x0B,
    kAcronym = 0x0C, kAddress = 0x0D, kBr = 0x0E, kCite = 0x0F, kDfn = 0x10, kDiv = 0x11, kEm = 0x12,
    kH1 = 0x13, kH2 = 0x14, kH3 = 0x15, kH4 = 0x16, kH5 = 0x17, kH6 = 0x18, kP = 0x19, kQ = 0x1A,
    kStrong = 0x1B, kVar = 0x1C, kBlockquote = 0x1D, kPre = 0x1E, kB = 0x1F, kA = 0x20, kLink = 0x21,
    kCode = 0x22, kBig = 0x23, kBase = 0x24, kMarquee = 0x25, kHr = 0x26, kSpan = 0x27, kI = 0x28,
    kSmall = 0x29, kU = 0x2A, kDl = 0x2B, kDt = 0x2C, kDd = 0x2D, kOl = 0x2E, kUl = 0x2F, kLi = 0x30,
    kFieldset = 0x31, kInput = 0x32, kForm = 0x33, kLabel = 0x34, kSelect = 0x35, kOption = 0x36,
    kOptgroup = 0x37, kTextarea = 0x38, kCaption = 0x39, kTable = 0x3A, kTd = 0x3B, kTh = 0x3C, kTr = 0x3D,
    // Page 0 is full at kStyle: a WBXML tag token has only six bits for its identity, up to 0x3F,
    // as the two above them flag attributes and content. The elements after it therefore sit on
    // further pages.
    kImg = 0x3E, kStyle = 0x3F, kSamp = 0x0114, kThead = 0x0115, kTbody = 0x0116, kTfoot = 0x0117,
    kNoscript = 0x0118, kScript = 0x0119, kUnknown = 0x011A, kCenter = 0x0205, kDir = 0x0206, kFont = 0x0207,
    kMenu = 0x0208, kBlink = 0x0209,
};
// A number space separate from the tags: aHref and kFieldset are both 0x31, and aDirection and
// kDir are both 0x0206. Both enums convert silently to RZ_Uint16, so the compiler does not notice
// a tag passed where an attribute is expected.
enum Attribute : RZ_Uint16 {
    aAccesskey = 0x08, aAlign = 0x0A, aAlt = 0x0C, aBgcolor = 0x10, aBorder = 0x11, aCellpadding = 0x12,
    aCharset = 0x15, aClear = 0x1A, aColor = 0x1E, aColspan = 0x20, aHeight = 0x30, aHref = 0x31, aHspace = 0x33,
    aId = 0x35, aMedia = 0x3F, aName = 0x47, aNoshade = 0x4A, aRel = 0x62, aRowspan = 0x65, aSize = 0x6C,
    aSrc = 0x6E, aStart = 0x70, aStyle = 0x71, aTabindex = 0x73, aTitle = 0x76, aType = 0x77, aValign = 0x79,
    // The token aXmlStylesheet serves twice: as the target that marks a style sheet instruction,
    // and as the attribute under which that instruction's data is read. WBXML keeps attribute
    // names below 0x80, so aWidth at 0x7F is the last possible on page 0.
    aValue = 0x7A, aVspace = 0x7E, aWidth = 0x7F, aXmlStylesheet = 0x0106, aAlternate = 0x0107,
    aBehavior = 0x0205, aDirection = 0x0206, aLoop = 0x0207, aScrollamount = 0x0208, aScrolldelay = 0x0209,
};
}  // namespace rz_xhtml
