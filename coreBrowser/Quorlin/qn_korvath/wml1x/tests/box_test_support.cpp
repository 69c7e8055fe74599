/*
 * Builds a WML card's box tree in a test process and turns boxes into values and strings that a
 * test can compare. Load hangs a decoded deck on the interpreter inside a content handler record.
 * Build then walks the deck's DOM and feeds the display table one element at a time, Show adds the
 * card's end, and Render leaves the walk to the interpreter instead. The handler's class is a
 * patched copy whose slots write to two file-wide records, which the constructor of Card empties.
 * Prop, Id, Child, Text and Shape only read the finished tree.
 */
#include "box_test_support.h"

#include <cstring>

#include "cxml_test_support.h"
#include "wml_test_support.h"
#include "rz_adt_map.h"
#include "rz_dom.h"
#include "rz_fbox_input.h"
#include "rz_fbox_select.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_domtree.h"
#include "rz_lmgr_bidi.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_table.h"
#include "rz_lmgr_text.h"
#include "rz_text.h"
#include "rz_wml1x_display.h"
#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rz_wml_render.h"
#include "rzx_buffer.h"
#include "rzx_datastruct.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace bxt {

namespace {

// Both records are shared by all Card objects, and making a Card empties them. A test with two
// cards must read the first one's changes and errors before it constructs the second.
int g_changes = 0;
std::vector<RZ_Uint32> g_errors;

RZ_Status_t RecordChange(RZ_HED_DocumentNode_t*, RZ_HED_DocumentNode_t*) {
    ++g_changes;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RecordError(RZ_HED_DocumentNode_t*, RZ_HED_UrlRequest_t* request, RZ_Uint16 errorClass, RZ_Uint32 code) {
    // Only errors that come without a request and with class 1 are kept. Others are dropped, yet
    // still answered with success, so an empty list does not prove that nothing was reported.
    if (!request && errorClass == 1) g_errors.push_back(code);
    return RZ_STAT_SUCCESS;
}

// An embedded document is kept under its load key, which is freed then (the
// key is the image's element id on the browser heap).
RZ_Status_t AttachAndFreeKey(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t loadStatus,
                             RZ_HED_UrlResponse_t* response, RZ_Word key) {
    // The child is attached while the key is still allocated, and the key is freed afterwards
    // whatever the status says. Freeing first would hand AttachChild a dead pointer as its key.
    const RZ_Status_t status = RZ_HED_CompositeContentHandler_AttachChild(node, child, loadStatus, response, key);
    RZ_Mem_Free(reinterpret_cast<void*>(key));
    return status;
}

// A composite content handler of the WML handler's size whose change and
// error slots record.
const RZ_HED_CompositeContentHandler_Class_t* HandlerClass() {
    // The class record is built once, on first use, and has static storage because the objects
    // made from it refer to it for as long as they live.
    static const RZ_HED_CompositeContentHandler_Class_t kClass = [] {
        RZ_HED_CompositeContentHandler_Class_t c = RZ_HED_CompositeContentHandler_Class;
        // A plain copy would still name the composite class's own superclass. Pointing it at the
        // composite class makes this record a subclass of it.
        c.handler.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_CompositeContentHandler_Class);
        c.handler.node.dynamic.base.interfaceList = nullptr;
        // Card treats the new object as an RZ_Wml1x_ContentHandler_t and writes to its interp
        // field, so the instance must have that full size and not the smaller one of the composite
        // handler.
        c.handler.node.dynamic.instanceSize = sizeof(RZ_Wml1x_ContentHandler_t);
        c.handler.node.dynamic.construct = nullptr;
        c.handler.node.dynamic.destruct = nullptr;
        c.handler.node.nodeChanged = RecordChange;
        c.handler.node.handleError = RecordError;
        c.handler.node.attachChild = AttachAndFreeKey;
        return c;
    }();
    return &kClass;
}

// Decides what Walk reports. An element that is refused here is passed over together with its
// whole subtree, so the go inside an anchor gets no id. Elements of unknown type do count as
// shown.
bool IsShown(RZ_Uint16 token) {
    switch (token) {
        case RZ_WML_ELEM_PRE: case RZ_WML_ELEM_A: case RZ_WML_ELEM_TD: case RZ_WML_ELEM_TR:
        case RZ_WML_ELEM_TABLE: case RZ_WML_ELEM_P: case RZ_WML_ELEM_ANCHOR: case RZ_WML_ELEM_B:
        case RZ_WML_ELEM_BIG: case RZ_WML_ELEM_BR: case RZ_WML_ELEM_DO: case RZ_WML_ELEM_EM:
        case RZ_WML_ELEM_FIELDSET: case RZ_WML_ELEM_I: case RZ_WML_ELEM_IMG: case RZ_WML_ELEM_INPUT:
        case RZ_WML_ELEM_OPTGROUP: case RZ_WML_ELEM_OPTION: case RZ_WML_ELEM_SELECT: case RZ_WML_ELEM_SMALL:
        case RZ_WML_ELEM_STRONG: case RZ_WML_ELEM_U: case RZ_WML_ELEM_UNKNOWN:
            return true;
        default:
            return false;
    }
}

// Searches depth first in document order and returns the first match. The start node itself is not
// tested, so the document node can be passed in directly.
RZ_DOM_Node_t* FindElement(RZ_DOM_Node_t* node, RZ_Uint16 token) {
    for (RZ_DOM_Node_t* n = RZ_DOM_Node_getFirstChild(node); n; n = RZ_DOM_Node_getNextSibling(n)) {
        if (RZ_DOM_Node_getNodeType(n) != RZ_DOM_ELEMENT_NODE) continue;
        if (RZ_HED_DomHelper_GetElementToken(n) == token) return n;
        if (RZ_DOM_Node_t* inner = FindElement(n, token)) return inner;
    }
    return nullptr;
}

}  // namespace

Card::Card(bool variables)
    : ch_(static_cast<RZ_Wml1x_ContentHandler_t*>(RZ_Object_New(HandlerClass(), RZ_Word{0}))) {
    RZ_Wml_Interp_t& interp = ch_->interp;
    // With variables false the set-up call is not made at all. If it is made and fails, the card
    // quietly falls back to the same bare interpreter, which has its application and API pointers
    // but no memory segments.
    if (!variables || RZ_Wml_InitForContentHandler(&interp, RZ_Wml1x_GetWmlApi(), ch_) != RZ_STAT_SUCCESS) {
        interp.browser_app = ch_;
        interp.wml_api = RZ_Wml1x_GetWmlApi();
        interp.mem_segment_general = RZ_WML_NO_SEGMENT;
        interp.mem_segment_card = RZ_WML_NO_SEGMENT;
    }
    interp.prevMarker = -1;
    g_changes = 0;
    g_errors.clear();
}

// Clean works through ch_, so it has to run before the handler itself is deleted.
Card::~Card() {
    Clean();
    RZ_Object_Delete(ch_);
}

RZ_Status_t Card::Render() {
    // The walk's element table replaces the fixture's.
    ch_->interp.elementTable = nullptr;
    return RZ_Wml_ShowCard(&ch_->interp, false);
}

RZ_Status_t Card::SetVar(const char* name, const char* value) {
    return RZ_Wml_SetVar(&ch_->interp, wmlt::P(wmlt::U(name)), wmlt::P(wmlt::U(value)));
}

// Takes down what a card hung on the handler. Each pointer is cleared after its delete, so the
// handler's own destruction that follows does not meet it again.
void Card::Clean() {
    RZ_Wml1x_ContentHandler_t* ch = ch_;
    RZ_Object_Delete(ch->super.super.boxTree);
    ch->super.super.boxTree = nullptr;
    RZ_Object_Delete(ch->optionStates);
    ch->optionStates = nullptr;
    RZ_Object_Delete(ch->cardTimer);
    ch->cardTimer = nullptr;
    // The list owns its strings. They are freed one by one first, because the array's delete is
    // the last moment at which they can be reached.
    if (ch->itemList) {
        for (RZ_Uint16 i = 0; i < RZ_DS_Array_GetCount(ch->itemList); ++i)
            RZ_Str_Delete(static_cast<RZ_Ucs2*>(RZ_DS_Array_ElementAt(ch->itemList, i)));
        RZ_DS_Array_Delete(ch->itemList);
        ch->itemList = nullptr;
    }
    // A table that Build installed is the storage of table_, which belongs to the vector. It is
    // unhooked before the interpreter is reset, while a table made by the interpreter's own walk
    // stays for the reset to see.
    if (ch->interp.elementTable && ch->interp.elementTable == table_.data()) ch->interp.elementTable = nullptr;
    RZ_Wml_Reset(&ch->interp);
}

// Puts a deck in place without making any boxes; Build, Show or Render must follow. The result is
// false when the compiled deck is empty, the decoder cannot be made, or the decoder refuses the
// deck or its first card.
bool Card::Load(const std::string& body, bool text) {
    const std::string wml = "<wml>" + body + "</wml>";
    const wmlt::Bytes wbxml = text ? wmlt::TextWbxml(wml) : wmlt::CompileDeck(wml);
    if (wbxml.empty()) return false;
    RZ_Wml_Decoder_t* decoder = RZ_Wml_Decoder_New();
    if (!decoder) return false;
    ch_->interp.decoder = decoder;
    // The deck's own URL: fragments of it stay in the deck.
    RZ_Str_Delete(ch_->interp.responseUrl);
    // Relative addresses are resolved against this URL too: the image test finds its picture's
    // file name next to the deck.
    ch_->interp.responseUrl = RZ_Str_Strdup(wmlt::P(wmlt::U("http://127.0.0.1/deck.wml")));
    if (RZ_Wml_Decoder_SetDeck(decoder, wmlt::HeapBuffer(wbxml), RZ_CHARSET_UTF_8, text ? 1 : 0) != RZ_STAT_SUCCESS)
        return false;
    return RZ_Wml_Decoder_SetCardByName(decoder, nullptr) == RZ_STAT_SUCCESS;  // the first card
}

// Reports a node's children in document order and descends into containers. For a paragraph with
// one text the ids run 0 for the paragraph, 1 for the text and 2 for the end. The first failing
// status ends the walk at all depths.
RZ_Status_t Card::Walk(RZ_DOM_Node_t* parent) {
    const RZ_Wml_DisplayApi_t* display = ch_->interp.wml_api->display;
    for (RZ_DOM_Node_t* n = RZ_DOM_Node_getFirstChild(parent); n; n = RZ_DOM_Node_getNextSibling(n)) {
        RZ_Uint16 type = 0;
        if (RZ_DOM_Node_getNodeType(n) == RZ_DOM_TEXT_NODE) {
            type = RZ_WML_ELEM_TEXT;
        } else if (RZ_DOM_Node_getNodeType(n) == RZ_DOM_ELEMENT_NODE) {
            type = RZ_HED_DomHelper_GetElementToken(n);
            if (!IsShown(type)) continue;
        } else {
            continue;
        }
        // The handle is allocated on its own because the raw pointer is kept in table_. Stored by
        // value, it would move whenever the vector grew. The id starts at -1 and is filled in by
        // addElement.
        handles_.push_back(std::make_unique<RZ_Wml_Element_t>(RZ_Wml_Element_t{-1, n}));
        RZ_Wml_Element_t* handle = handles_.back().get();
        RZ_Status_t status = display->addElement(ch_, type, handle);
        if (status != RZ_STAT_SUCCESS) return status;
        // Only an accepted element enters the table and the id list. A refused one stays in
        // handles_ alone.
        table_.push_back(handle);
        ids_.push_back(handle->id);
        // An unknown element gets neither a walk of its children nor an end, whatever the
        // container test would say about its type.
        if (type != RZ_WML_ELEM_UNKNOWN && RZ_Wml1x_IsContainerElement(type)) {
            status = Walk(n);
            if (status != RZ_STAT_SUCCESS) return status;
            // The end uses up an id but has no DOM node and no table entry, so ids_ grows longer
            // than table_ as soon as a container is closed. The two must not be indexed together.
            RZ_Wml_Element_t end{-1, nullptr};
            status = display->addElement(ch_, RZ_WML_ELEM_END, &end);
            if (status != RZ_STAT_SUCCESS) return status;
            ids_.push_back(end.id);
        }
    }
    return RZ_STAT_SUCCESS;
}

// Can be called again for the same deck: the lists are emptied first and startCard begins anew. If
// the start fails, add is still 0, so start has to be checked before add.
ShowResult Card::Build() {
    ShowResult result;
    handles_.clear();
    table_.clear();
    ids_.clear();
    ch_->interp.elementTable = nullptr;
    result.start = ch_->interp.wml_api->display->startCard(ch_);
    if (result.start != RZ_STAT_SUCCESS || !ch_->interp.decoder || !ch_->interp.decoder->deck) return result;
    RZ_DOM_Node_t* document = RZ_HED_DomTree_GetRootNode(ch_->interp.decoder->deck->tree);
    RZ_DOM_Node_t* card = FindElement(document, RZ_WML_ELEM_CARD);
    RZ_Status_t status = card ? Walk(card) : RZ_STAT_NOT_FOUND;
    // The deck's template supplies its do elements after the card's.
    if (status == RZ_STAT_SUCCESS) {
        // Only the do elements directly under the template are taken, and nothing below them is
        // walked. They are added last, so their ids follow those of the card.
        if (RZ_DOM_Node_t* templ = FindElement(document, RZ_WML_ELEM_TEMPLATE)) {
            for (RZ_DOM_Node_t* n = RZ_DOM_Node_getFirstChild(templ); n && status == RZ_STAT_SUCCESS;
                 n = RZ_DOM_Node_getNextSibling(n)) {
                if (RZ_DOM_Node_getNodeType(n) != RZ_DOM_ELEMENT_NODE ||
                    RZ_HED_DomHelper_GetElementToken(n) != RZ_WML_ELEM_DO)
                    continue;
                handles_.push_back(std::make_unique<RZ_Wml_Element_t>(RZ_Wml_Element_t{-1, n}));
                status = ch_->interp.wml_api->display->addElement(ch_, RZ_WML_ELEM_DO, handles_.back().get());
                if (status == RZ_STAT_SUCCESS) {
                    table_.push_back(handles_.back().get());
                    ids_.push_back(handles_.back()->id);
                }
            }
        }
    }
    // Success is a non-zero status, so it is turned into 0 here. After that, add is non-zero only
    // when a step failed, and then holds that step's status.
    result.add = status == RZ_STAT_SUCCESS ? 0 : status;
    // The null entry ends the table. It is pushed before data() is taken, since a later push could
    // move the storage and leave the interpreter with a dead pointer. A failed build still gets
    // its partial table.
    table_.push_back(nullptr);
    ch_->interp.elementTable = table_.data();
    return result;
}

ShowResult Card::Show() {
    ShowResult result = Build();
    if (result.start == RZ_STAT_SUCCESS && result.add == 0)
        result.end = ch_->interp.wml_api->display->endCard(ch_);
    return result;
}

int Card::changes() const { return g_changes; }
const std::vector<RZ_Uint32>& Card::errors() const { return g_errors; }

// The answer -1 stands for no box, no stored value and a value of another type alike. A stored
// value of -1 therefore cannot be told from a missing one.
RZ_Int32 Prop(RZ_LMgr_Box_t* box, RZ_Uint16 property, RZ_Uint8 type) {
    RZ_LMgr_PropertyValue_t value{};
    if (!box || RZ_LMgr_Box_GetStoredProperty(box, property, &value) != RZ_STAT_SUCCESS) return -1;
    if ((value.type & RZ_CSS_VALUE_TYPE_MASK) != type) return -1;
    return static_cast<RZ_Int32>(value.value.bits);
}

RZ_Int32 Id(RZ_LMgr_Box_t* box) { return Prop(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer); }

// Subclasses of the container pass this test, so links, table rows and flows can be entered the
// same way.
RZ_LMgr_Box_t* Child(RZ_LMgr_Box_t* box, RZ_Uint16 index) {
    if (!box || !RZ_LMgr_Box_IsA(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    return RZ_LMgr_ContainerBox_GetChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box), index);
}

RZ_Uint16 ChildCount(RZ_LMgr_Box_t* box) {
    if (!box || !RZ_LMgr_Box_IsA(box, &RZ_LMgr_ContainerBox_Class)) return 0;
    return RZ_LMgr_ContainerBox_GetChildCount(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box));
}

// Looks at a box before its children. Since Id gives -1 for a box without an id, a search for -1
// finds the first such box and not null.
RZ_LMgr_Box_t* FindById(RZ_LMgr_Box_t* root, RZ_Int32 id) {
    if (!root) return nullptr;
    if (Id(root) == id) return root;
    for (RZ_Uint16 i = 0; i < ChildCount(root); ++i)
        if (RZ_LMgr_Box_t* found = FindById(Child(root, i), id)) return found;
    return nullptr;
}

std::string Text(RZ_LMgr_Box_t* box) {
    if (!box || !RZ_LMgr_Box_IsA(box, &RZ_LMgr_TextBox_Class)) return "";
    RZ_Text_Abstract_t* text = reinterpret_cast<RZ_LMgr_TextBox_t*>(box)->text;
    if (!text) return "";
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    // The text object decides whether it hands out its own buffer or a fresh one, and mustFree
    // tells which. Only a fresh one is freed below.
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, 0, &count, &mustFree);
    std::string out;
    for (RZ_Text_Length_t i = 0; chars && i < count; ++i) {
        const RZ_Ucs2 c = chars[i];
        // Plain ASCII passes unchanged, a no-break space becomes a tilde, and anything else from
        // 0x80 up becomes a question mark, so the result is ASCII throughout.
        if (c == 0x00A0) out += '~';
        else if (c < 0x80) out += static_cast<char>(c);
        else out += '?';
    }
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

// Tests for the exact class, so a subclass of a known kind is drawn as "?" instead of passing for
// its parent. Texts, images and form boxes return before their children are looked at. A container
// without children is drawn without brackets: "td" when empty, "td['a']" with one text.
std::string Shape(RZ_LMgr_Box_t* box) {
    if (!box) return "-";
    std::string kind;
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_TextBox_Class)) return "'" + Text(box) + "'";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_BreakBox_Class)) return "br";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ImageBox_Class)) return "image";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_FBox_PasswordBox_Class)) return "password";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_FBox_InputBox_Class)) return "input";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_FBox_SelectBox_Class)) return "select";
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_BidiFlowBox_Class)) kind = "flow";
    else if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_StaticTableBox_Class)) kind = "table";
    else if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_StaticTableRowBox_Class)) kind = "tr";
    else if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_StaticTableCellBox_Class)) kind = "td";
    else if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ActiveContainerBox_Class)) kind = "link";
    else if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ContainerBox_Class)) kind = "box";
    else kind = "?";
    const RZ_Uint16 n = ChildCount(box);
    if (n == 0) return kind;
    kind += "[";
    for (RZ_Uint16 i = 0; i < n; ++i) {
        if (i) kind += " ";
        kind += Shape(Child(box, i));
    }
    return kind + "]";
}

}  // namespace bxt
