// The card completion: once the interpreter has reported every element of
// a card, one walk over the card's box tree turns each shell into what its
// element shows (texts, styles, paragraph modes, tables, images, form
// boxes, options-list entries, link texts and access keys), then the
// handler tells the document layer that its content changed.
#include "rz_wml1x_cardend.h"

#include "AppServices.h"

#include "rz_fbox_input.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_lmgr_table.h"
#include "rz_lmgr_text.h"
#include "rz_lmgr_visitor.h"
#include "rz_markup_collector.h"
#include "rz_system_timer_ujx.h"
#include "rz_text.h"
#include "rz_wml1x_defaultstyle.h"
#include "rz_wml1x_display.h"
#include "rz_wml1x_eventhandler.h"
#include "rz_wml1x_select.h"
#include "rz_wml_nav.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_settings_ujx.h"
#include "rzx_string.h"

namespace {

// The tokens from kLeft to kNowrap go through RZ_CSS_Value_Token: left, right and center as text
// alignment, normal, pre and nowrap as white-space modes, block as a display value and hidden as
// an overflow value.
constexpr RZ_Uint16 kLeft = 1;
constexpr RZ_Uint16 kRight = 2;
constexpr RZ_Uint16 kNormal = 3;
constexpr RZ_Uint16 kCenter = 22;
constexpr RZ_Uint16 kBlock = 28;
constexpr RZ_Uint16 kHidden = 44;
constexpr RZ_Uint16 kPre = 46;
constexpr RZ_Uint16 kNowrap = 47;
constexpr RZ_Ucs2 kNoBreakSpace = 0x00A0;
constexpr RZ_Uint8 kImageRequestReason = 7;

RZ_Wml_Interp_t* Interp(RZ_Wml1x_ContentHandler_t* ch) { return &ch->interp; }
// The cast holds because the document node is the innermost super at the very start of the
// handler, so both share one address.
RZ_HED_DocumentNode_t* Node(RZ_Wml1x_ContentHandler_t* ch) { return reinterpret_cast<RZ_HED_DocumentNode_t*>(ch); }
RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_IsA(box, &RZ_LMgr_ContainerBox_Class) ? reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box)
                                                              : nullptr;
}
// The box constructors return their own types; this gives the common base pointer that the
// container and property calls take.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }

// An attribute of the element as a new string (null when absent).
struct Attribute {
    // Owned by this object until Take() hands it out; whatever is still here is freed by the
    // destructor. Copying is disabled because two copies would free the same string.
    RZ_Ucs2* value = nullptr;
    // Kept beside the value so that callers can tell an element without the attribute from a query
    // that ran out of memory. Most callers stop only on the latter and treat other failures as an
    // absent attribute.
    RZ_Status_t status = RZ_STAT_SUCCESS;
    Attribute(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_Uint16 token) {
        status = RZ_Wml_GetElementAttribute(Interp(ch), id, token, &value);
    }
    ~Attribute() { RZ_Str_Delete(value); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    RZ_Ucs2* Take() {
        RZ_Ucs2* v = value;
        value = nullptr;
        return v;
    }
};

bool ReadInt(const RZ_Ucs2* text, RZ_Int32* value) {
    // On failure the output is left untouched, so a caller's preset value survives a missing or
    // non-numeric attribute.
    if (!text || !RZ_Str_IsValidInt(text)) return false;
    *value = RZ_Str_Atoi(text);
    return true;
}

// A text object that owns the string (freed when the object cannot be made).
RZ_Text_Abstract_t* OwnedText(RZ_Ucs2* string) {
    if (!string) return nullptr;
    return RZ_Text_UCS2_New(string, RZ_Str_Strlen(string), RZ_TEXT_TAKE_OWNERSHIP);
}

// Takes over the string whatever the outcome: the text object owns it, the box owns the text
// object, and a failure on the way frees what was made so far. A null string gives a null box.
RZ_LMgr_Box_t* NewTextBox(RZ_Ucs2* string) {
    RZ_Text_Abstract_t* text = OwnedText(string);
    if (!text) return nullptr;
    RZ_LMgr_TextBox_t* box = RZ_LMgr_TextBox_New(1, text);
    if (!box) RZ_Object_Delete(text);
    return AsBox(box);
}

RZ_LMgr_Box_t* NewNoBreakSpaceBox() {
    // Two units, the character and its terminator, because OwnedText measures the string with
    // RZ_Str_Strlen. It comes from the heap because the text object takes ownership of it.
    auto* space = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(2 * sizeof(RZ_Ucs2)));
    if (!space) return nullptr;
    space[0] = kNoBreakSpace;
    space[1] = 0;
    return NewTextBox(space);
}

const void* AppServices(RZ_Wml1x_ContentHandler_t* ch) {
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(Node(ch));
    // A handler that is its own root node is not attached under a document root, and a root node
    // of another type has no services record to read. Both give null, which the input boxes then
    // receive as their services.
    if (!root || root == Node(ch) || !RZ_HED_DocumentRoot_IsRoot(root)) return nullptr;
    // The boxes call the browser's table (their skins open the editor and
    // set the soft keys through it), not the engine's record that holds it.
    const RZ_HED_AppServices_t* services = reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->appServices;
    return services ? services->table : nullptr;
}

RZ_DOM_Node_t* ControlId(RZ_Int16 id) {
    // The pointer is only a carrier for the element id: id 5 becomes the pointer value 5. It must
    // never be dereferenced.
    return reinterpret_cast<RZ_DOM_Node_t*>(static_cast<std::intptr_t>(id));
}

// The accesskey attribute of a link or input as the box's access key.
RZ_Status_t ApplyAccessKey(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    Attribute key(ch, id, RZ_WML_ATTR_ACCESSKEY);
    if (key.status == RZ_STAT_OUT_OF_MEMORY) return key.status;
    if (!key.value) return RZ_STAT_SUCCESS;
    RZ_LMgr_AccessKey_t* accessKey = RZ_Wml1x_AccessKey_New();
    if (!accessKey) return RZ_STAT_OUT_OF_MEMORY;
    // Once the property is set, the box holds the access key. If the string does not parse or the
    // property cannot be set, the key is deleted here and the element simply goes without one;
    // this is still reported as success, so the card completion goes on.
    if (RZ_LMgr_AccessKey_AddString(accessKey, key.value, false) != RZ_STAT_SUCCESS ||
        RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY,
                                RZ_CSS_Value_Object(RZ_CSS_ValueType_AccessKey, accessKey)) != RZ_STAT_SUCCESS)
        RZ_Object_Delete(accessKey);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CompleteText(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    if (!RZ_LMgr_Box_IsA(box, &RZ_LMgr_TextBox_Class)) return RZ_STAT_SUCCESS;
    Attribute text(ch, id, RZ_WML_ATTR_TEXT);
    if (text.status == RZ_STAT_OUT_OF_MEMORY) return text.status;
    RZ_Ucs2* string = text.Take();
    // An element without text still gets a text object, holding one space. Should this allocation
    // fail as well, OwnedText passes the null on and the check below reports out of memory.
    if (!string) string = RZ_Str_CvtFromAscii(" ");
    RZ_Text_Abstract_t* object = OwnedText(string);
    if (!object) return RZ_STAT_OUT_OF_MEMORY;
    auto* textBox = reinterpret_cast<RZ_LMgr_TextBox_t*>(box);
    // The old text is deleted only after the new object exists, so running out of memory above
    // leaves the box with a valid text.
    RZ_Object_Delete(textBox->text);
    textBox->text = object;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CompletePre(RZ_LMgr_Box_t* box) {
    static const char kMonospace[] = "monospace";
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_Value_Token(kPre));
    if (status != RZ_STAT_SUCCESS) return status;
    // The length leaves out the terminator: sizeof is 10, so 9 characters are passed. The array is
    // static, so its bytes outlive any text object that refers to them.
    RZ_Text_Abstract_t* family = RZ_Text_ASCII_New(const_cast<char*>(kMonospace), sizeof kMonospace - 1, 0);
    if (!family) return RZ_STAT_OUT_OF_MEMORY;
    status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, family));
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(family);
    return status;
}

RZ_Status_t CompleteLink(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    // The link's text is completed first, then the default link style and the access key are set
    // on the same box. Of the styling results only out of memory stops the card.
    RZ_Wml1x_CompleteLinkText(Interp(ch), id, box);
    if (RZ_Wml1x_DefaultStyle_Link(box) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    return ApplyAccessKey(ch, id, box);
}

RZ_Status_t CompleteFieldset(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    Attribute title(ch, id, RZ_WML_ATTR_TITLE);
    if (title.status == RZ_STAT_OUT_OF_MEMORY) return title.status;
    if (!title.value) return RZ_STAT_SUCCESS;
    RZ_LMgr_Box_t* titleBox = NewTextBox(title.Take());
    if (!titleBox) return RZ_STAT_OUT_OF_MEMORY;
    // As a block at index 0, the title stands on a line of its own above the fieldset's content.
    // The new box has no element id, so the walk in RZ_Wml1x_EndCard passes over it.
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(titleBox, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(kBlock));
    RZ_LMgr_ContainerBox_t* fieldset = AsContainer(box);
    if (status == RZ_STAT_SUCCESS && fieldset)
        status = RZ_LMgr_ContainerBox_InsertChildAt(fieldset, titleBox, 0);
    if (status != RZ_STAT_SUCCESS || !fieldset) RZ_Object_Delete(titleBox);
    return fieldset ? status : RZ_STAT_SUCCESS;
}

RZ_Status_t CompleteImage(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    RZ_Text_Abstract_t* alt = nullptr;
    if (RZ_Wml1x_GetImageAlt(ch, id, &alt)) {
        // From here the text box owns the alt text, so the failure path below deletes the box
        // alone. The alt box goes into the image's shell before the load starts, so there is
        // something to show while the image is missing.
        RZ_LMgr_TextBox_t* altBox = RZ_LMgr_TextBox_New(1, alt);
        if (!altBox) {
            RZ_Object_Delete(alt);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        RZ_LMgr_ContainerBox_t* shell = AsContainer(box);
        const RZ_Status_t status =
            shell ? RZ_LMgr_ContainerBox_AddChild(shell, AsBox(altBox)) : RZ_STAT_UNEXPECTED_ERROR;
        if (status != RZ_STAT_SUCCESS) {
            RZ_Object_Delete(altBox);
            return status;
        }
    }
    // Only out of memory stops the card. Any other load failure leaves the image with its alt
    // text, and the remaining elements are still completed.
    return RZ_Wml1x_LoadImage(ch, id) == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

// Builds the real input box next to the placeholder, which the walk is standing on and which
// therefore cannot be deleted here. The placeholder is handed back through removalMark instead.
// Until the input is inserted into the parent, each error path must delete it; afterwards the tree
// owns it.
RZ_Status_t CompleteInput(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* placeholder,
                          RZ_LMgr_Box_t** removalMark) {
    RZ_Int32 size = 8;
    {
        Attribute sizeText(ch, id, RZ_WML_ATTR_SIZE);
        // A missing or non-numeric size gives a width of 8.
        if (!ReadInt(sizeText.value, &size)) size = 8;
    }
    bool password = false;
    {
        Attribute type(ch, id, RZ_WML_ATTR_TYPE);
        // This comparison is case-sensitive, unlike the one for emptyok below: "PASSWORD" gives an
        // ordinary input box.
        password = type.value && RZ_Str_StrcmpConst(type.value, "password") == 0;
    }
    const void* services = AppServices(ch);
    // The box gets its handler once it is made: a box that cannot be
    // allocated at all would not take (nor delete) a handler it was given.
    RZ_FBox_InputBox_t* input =
        password ? RZ_FBox_PasswordBox_New(0, nullptr, ControlId(id), ch->formLiaison, static_cast<RZ_Uint16>(size),
                                           services)
                 : RZ_FBox_InputBox_New(0, nullptr, ControlId(id), ch->formLiaison, static_cast<RZ_Uint16>(size),
                                        services);
    if (!input) return password ? RZ_STAT_FAILURE : RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_EventHandler_t* handler = RZ_Wml1x_EventHandler_New(ch);
    if (!handler) {
        RZ_Object_Delete(input);
        return RZ_STAT_SUCCESS;  // the input is left out
    }
    // The handler now belongs to the box, so the error paths below delete only the input.
    reinterpret_cast<RZ_LMgr_ActiveBox_t*>(input)->eventHandler = handler;
    RZ_LMgr_Box_t* box = AsBox(input);

    RZ_Status_t status = ApplyAccessKey(ch, id, box);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(input);
        return status;
    }
    {
        Attribute title(ch, id, RZ_WML_ATTR_TITLE);
        input->title = title.Take();
    }
    {
        Attribute maxLength(ch, id, RZ_WML_ATTR_MAXLENGTH);
        RZ_Int32 value = 0;
        // A negative or non-numeric maxlength leaves both fields as the constructor set them,
        // while 0 is accepted as a limit. maxCharsFixed marks that the limit came from the deck.
        if (ReadInt(maxLength.value, &value) && value >= 0) {
            input->maxChars = static_cast<RZ_Uint16>(value);
            input->maxCharsFixed = 1;
        }
    }
    // Three states for the validator: 0 when the attribute is absent or neither word, 1 for
    // "true", 2 for "false". Keeping 0 apart from 2 lets the validator tell an unstated choice
    // from an explicit refusal of empty input.
    RZ_Uint32 emptyOk = 0;
    {
        Attribute empty(ch, id, RZ_WML_ATTR_EMPTYOK);
        if (empty.value && RZ_Str_StricmpConst(empty.value, "true") == 0) emptyOk = 1;
        else if (empty.value && RZ_Str_StricmpConst(empty.value, "false") == 0) emptyOk = 2;
    }
    {
        Attribute format(ch, id, RZ_WML_ATTR_FORMAT);
        RZ_Text_Abstract_t* mask = format.value ? OwnedText(format.Take()) : nullptr;
        // Without a format the validator still gets a mask, an empty one, so that an emptyok value
        // on its own also reaches it.
        if (!mask) {
            static RZ_Ucs2 kEmpty[] = {0};
            mask = RZ_Text_UCS2_New(kEmpty, 0, RZ_TEXT_COPY);
        }
        if (mask) {
            input->validator = reinterpret_cast<RZ_FBox_Validator_t*>(RZ_Markup_WmlValidator_New(mask, emptyOk, 0));
            RZ_Object_Delete(mask);
        }
    }
    {
        Attribute tabIndex(ch, id, RZ_WML_ATTR_TABINDEX);
        if (tabIndex.value) {
            RZ_Int32 value = RZ_Str_Atoi(tabIndex.value);
            // Values below 1 are stored as 0: "-3" becomes 0, while "4" stays 4. Without the
            // attribute the property is not set at all.
            if (value < 1) value = 0;
            RZ_LMgr_Box_SetProperty(box, RZ_WML1X_PROP_TAB_INDEX, RZ_CSS_Value_Integer(value));
        }
    }

    RZ_LMgr_ContainerBox_t* parent = placeholder->parent;
    // Both new boxes go in before the placeholder, giving the order input, line break,
    // placeholder. They thus lie behind the walk's position and are not completed a second time.
    status = parent ? RZ_LMgr_ContainerBox_InsertChildBefore(parent, box, placeholder) : RZ_STAT_UNEXPECTED_ERROR;
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(input);
        return status;
    }
    RZ_LMgr_BreakBox_t* lineBreak = RZ_LMgr_BreakBox_New(1);
    // The input is already part of the tree here, so this path and the next one must not delete
    // it.
    if (!lineBreak) return RZ_STAT_OUT_OF_MEMORY;
    status = RZ_LMgr_ContainerBox_InsertChildBefore(parent, AsBox(lineBreak), placeholder);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(lineBreak);
        return status;
    }
    *removalMark = placeholder;
    // The placeholder carried the element id and is about to go, so the input takes the id over.
    RZ_LMgr_Box_SetProperty(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_Value_Integer(id));
    RZ_Wml1x_DefaultStyle_InputBox(box);
    return RZ_STAT_SUCCESS;
}

bool IsWhiteSpaceOnly(const RZ_Ucs2* text) {
    // An empty string counts as white space too, since the loop then never runs.
    for (; *text; ++text)
        if (!RZ_Str_Isspace(*text)) return false;
    return true;
}

RZ_Status_t SetCellAlign(RZ_LMgr_Box_t* cell, RZ_Uint16 align) {
    return RZ_LMgr_Box_SetProperty(cell, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_Value_Token(align));
}

// Deletes the children that are exactly text boxes (white space between
// rows and cells).
void DropTextChildren(RZ_LMgr_ContainerBox_t* container) {
    // The index moves on only past a child that is kept. Deleting a child takes it out of the
    // container, so the next one slides into the same index: text, row, text, row ends as row,
    // row. Advancing after a deletion would skip a neighbour.
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container);) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(container, i);
        if (RZ_LMgr_Box_IsExactly(child, &RZ_LMgr_TextBox_Class))
            RZ_Object_Delete(child);
        else
            ++i;
    }
}

RZ_Status_t AddFillerCell(RZ_LMgr_ContainerBox_t* row) {
    RZ_LMgr_Box_t* cell = AsBox(RZ_LMgr_StaticTableCellBox_New(1));
    if (!cell) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* space = NewNoBreakSpaceBox();
    if (!space) {
        RZ_Object_Delete(cell);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Set here because a filler has no element id, so the walk never calls
    // RZ_Wml1x_CompleteTableCell for it.
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(cell, RZ_CSS_PROP_OVERFLOW, RZ_CSS_Value_Token(kHidden));
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_ContainerBox_AddChild(AsContainer(cell), space);
    // On this path the space is not yet a child of the cell, so both are deleted. After a
    // successful add the cell owns the space, and deleting the cell is enough.
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(space);
        RZ_Object_Delete(cell);
        return status;
    }
    status = RZ_LMgr_ContainerBox_AddChild(row, cell);
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(cell);
    return status;
}

}  // namespace

// nowrap is both input and output: it brings in the mode left by the paragraphs before this one
// and takes out the mode for those that follow. A paragraph with nothing to show is handed back in
// removalMark, as the walk still stands on it.
RZ_Status_t RZ_Wml1x_CompleteParagraph(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box,
                                       RZ_Bool* nowrap, RZ_LMgr_Box_t** removalMark) {
    RZ_LMgr_ContainerBox_t* paragraph = AsContainer(box);
    const RZ_Uint16 count = paragraph ? RZ_LMgr_ContainerBox_GetChildCount(paragraph) : 0;
    // A box that is not a container counts as empty as well.
    if (count == 0) {
        *removalMark = box;
        return RZ_STAT_SUCCESS;
    }
    if (count == 1) {
        RZ_LMgr_Box_t* child = RZ_LMgr_ContainerBox_GetChild(paragraph, 0);
        RZ_Int32 childId = 0;
        if (RZ_LMgr_Box_IsExactly(child, &RZ_LMgr_TextBox_Class) &&
            RZ_LMgr_Box_GetPropertyValue(child, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &childId) ==
                RZ_STAT_SUCCESS) {
            Attribute text(ch, static_cast<RZ_Int16>(childId), RZ_WML_ATTR_TEXT);
            if (text.status == RZ_STAT_OUT_OF_MEMORY) return text.status;
            // The only child is a text element that has no text, so the paragraph is as good as
            // empty. The child can be deleted at once because the walk has not reached it and will
            // not enter a marked box.
            if (!text.value) {
                RZ_Object_Delete(child);
                *removalMark = box;
                return RZ_STAT_SUCCESS;
            }
            // A paragraph of white space alone is kept, but this returns before its mode is read.
            // It therefore gets neither white-space nor alignment properties and leaves nowrap as
            // it was.
            if (IsWhiteSpaceOnly(text.value)) return RZ_STAT_SUCCESS;
        }
    }
    {
        Attribute mode(ch, id, RZ_WML_ATTR_MODE);
        if (mode.status == RZ_STAT_OUT_OF_MEMORY) return mode.status;
        // A missing or unknown mode keeps the current flag. After a paragraph with mode "nowrap",
        // one without a mode is also set to nowrap, until a later one says "wrap".
        if (mode.value && RZ_Str_StricmpConst(mode.value, "wrap") == 0) *nowrap = false;
        else if (mode.value && RZ_Str_StricmpConst(mode.value, "nowrap") == 0) *nowrap = true;
    }
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_Value_Token(*nowrap ? kNowrap : kNormal));
    if (status != RZ_STAT_SUCCESS) return status;
    Attribute align(ch, id, RZ_WML_ATTR_ALIGN);
    if (align.status == RZ_STAT_OUT_OF_MEMORY) return align.status;
    // Left stands for an absent or unknown align value. Unlike the mode, alignment is not carried
    // over from the paragraph before.
    RZ_Uint16 alignment = kLeft;
    if (align.value && RZ_Str_StricmpConst(align.value, "center") == 0) alignment = kCenter;
    else if (align.value && RZ_Str_StricmpConst(align.value, "right") == 0) alignment = kRight;
    return RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_TEXT_ALIGN, RZ_CSS_Value_Token(alignment));
}

RZ_Status_t RZ_Wml1x_CompleteTableCell(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_OVERFLOW, RZ_CSS_Value_Token(kHidden));
}

// Makes the rows hold exactly the declared number of cells: short rows are padded, long ones
// folded into their last cell. RZ_Wml1x_AlignTableColumns relies on this when it takes a cell's
// index as its column.
RZ_Status_t RZ_Wml1x_NormalizeTable(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_BOX_FLAGS, RZ_CSS_Value_Integer(2));
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_MARGIN, RZ_CSS_Value_Px(2));
    if (status != RZ_STAT_SUCCESS) return status;

    // A count below one (a negative one included) is one column.
    RZ_Uint16 columns = 1;
    {
        Attribute text(ch, id, RZ_WML_ATTR_COLUMNS);
        if (text.status == RZ_STAT_OUT_OF_MEMORY) return text.status;
        RZ_Int32 value = 0;
        if (ReadInt(text.value, &value) && value > 0) columns = static_cast<RZ_Uint16>(value);
        // The cast above keeps the low 16 bits, so a count of 65536 arrives here as 0. At least
        // one column is needed because the last cell is found at columns - 1.
        if (columns == 0) columns = 1;
    }

    RZ_LMgr_ContainerBox_t* table = AsContainer(box);
    if (!table) return RZ_STAT_SUCCESS;
    // White space has to go first, here and in each row, because rows and cells are counted and
    // found by child index.
    DropTextChildren(table);
    for (RZ_Uint16 r = 0; r < RZ_LMgr_ContainerBox_GetChildCount(table); ++r) {
        RZ_LMgr_ContainerBox_t* row = AsContainer(RZ_LMgr_ContainerBox_GetChild(table, r));
        if (!row) continue;
        DropTextChildren(row);
        RZ_Uint16 cells = RZ_LMgr_ContainerBox_GetChildCount(row);
        // With three columns and a row of one cell, this adds two fillers.
        for (; cells < columns; ++cells) {
            status = AddFillerCell(row);
            if (status != RZ_STAT_SUCCESS) return status;
        }
        if (cells <= columns) continue;
        // The cells beyond the last column join the last one, each after a
        // no-break space.
        RZ_LMgr_ContainerBox_t* last = AsContainer(RZ_LMgr_ContainerBox_GetChild(row, static_cast<RZ_Uint16>(columns - 1)));
        // The cell at index columns is taken each time, since removing it moves the next one
        // there. With two columns, cells A B C D become A and B, the latter followed by a space,
        // C's content, a space and D's content.
        while (last && RZ_LMgr_ContainerBox_GetChildCount(row) > columns) {
            RZ_LMgr_Box_t* extra = RZ_LMgr_ContainerBox_GetChild(row, columns);
            RZ_LMgr_Box_t* space = NewNoBreakSpaceBox();
            if (!space) return RZ_STAT_OUT_OF_MEMORY;
            status = RZ_LMgr_ContainerBox_AddChild(last, space);
            if (status != RZ_STAT_SUCCESS) {
                RZ_Object_Delete(space);
                return status;
            }
            // The cell is detached before its content moves over, and its empty shell is deleted
            // last. The space was made and added earlier, so a failure there leaves the extra cell
            // and its content in the row.
            RZ_LMgr_ContainerBox_RemoveChild(row, extra);
            if (RZ_LMgr_ContainerBox_t* extraCell = AsContainer(extra))
                RZ_LMgr_ContainerBox_MoveChildren(last, extraCell);
            RZ_Object_Delete(extra);
        }
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_AlignTableColumns(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box) {
    Attribute align(ch, id, RZ_WML_ATTR_ALIGN);
    if (align.status == RZ_STAT_OUT_OF_MEMORY) return align.status;
    RZ_LMgr_ContainerBox_t* table = AsContainer(box);
    if (!align.value || !table) return RZ_STAT_SUCCESS;
    const RZ_Uint16 letters = RZ_Str_Strlen(align.value);
    for (RZ_Uint16 r = 0; r < RZ_LMgr_ContainerBox_GetChildCount(table); ++r) {
        RZ_LMgr_ContainerBox_t* row = AsContainer(RZ_LMgr_ContainerBox_GetChild(table, r));
        if (!row) continue;
        // Letters and cells are matched by index, and whichever runs out first ends the row. With
        // "LCR" and four cells, the second is centered, the third goes right, and the first and
        // fourth keep their alignment. Only capital C and R have an effect.
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(row) && i < letters; ++i) {
            RZ_LMgr_Box_t* cell = RZ_LMgr_ContainerBox_GetChild(row, i);
            RZ_Status_t status = RZ_STAT_SUCCESS;
            if (align.value[i] == 'C') status = SetCellAlign(cell, kCenter);
            else if (align.value[i] == 'R') status = SetCellAlign(cell, kRight);
            if (status != RZ_STAT_SUCCESS) return status;
        }
    }
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_Wml1x_GetImageAlt(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_Text_Abstract_t** alt) {
    *alt = nullptr;
    Attribute text(ch, id, RZ_WML_ATTR_ALT);
    // False with a null alt covers both an element without the attribute and a failed query. On
    // true the caller owns the text object.
    if (!text.value) return false;
    *alt = OwnedText(text.Take());
    return *alt != nullptr;
}

RZ_Status_t RZ_Wml1x_LoadImage(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id) {
    if (!RZ_Settings_GetImagesEnabled()) return RZ_STAT_SUCCESS;
    RZ_Ucs2* url = nullptr;
    const RZ_Status_t query = RZ_Wml_GetImgSrc(Interp(ch), id, &url);
    // An empty address is not an error: the query's own status is returned and no load starts. The
    // string is still ours here, as it passes to the text object only below.
    if (query != RZ_STAT_SUCCESS || !url || !url[0]) {
        RZ_Str_Delete(url);
        return query;
    }
    RZ_Text_Abstract_t* urlText = OwnedText(url);
    if (!urlText) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(urlText, 0, nullptr, nullptr, kImageRequestReason, 0);
    // The element id travels with the request in a heap block of its own, because the answer comes
    // after this function has returned.
    auto* key = static_cast<RZ_Int16*>(RZ_Mem_Malloc(sizeof(RZ_Int16)));
    RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
    bool started = false;
    if (request && key) {
        *key = id;
        RZ_HED_DocumentNode_t* node = RZ_HED_DocumentNode_GetRootNode(Node(ch));
        auto* root = node && node != Node(ch) && RZ_HED_DocumentRoot_IsRoot(node)
                         ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(node)
                         : nullptr;
        if (!root) {
            status = RZ_STAT_UNEXPECTED_ERROR;
        } else if (root->cancelling) {
            // While the root cancels every load it drops an embedded request
            // and never answers it: the key would go with nobody. The image
            // is not loaded.
            status = RZ_STAT_SUCCESS;
        } else {
            status = RZ_HED_DocumentRoot_StartRequest(root, Node(ch), request, reinterpret_cast<RZ_Word>(key));
            started = status == RZ_STAT_SUCCESS;
        }
    }
    // Once the request has started, neither it nor the key may be freed here. In every other case,
    // the cancelling root included, both are still ours. The pending count rises only for requests
    // that were accepted.
    if (started) {
        ++ch->interp.pendingImageLoads;
    } else {
        RZ_Mem_Free(key);
        RZ_Object_Delete(request);
    }
    RZ_Object_Delete(urlText);
    return status;
}

// The tree is changed while it is being walked, so the steps keep to one rule: the box the walk
// stands on is never deleted in its own step, only marked. The first failure ends the walk, and
// the document layer is then not told of a change.
RZ_Status_t RZ_Wml1x_EndCard(void* handler) {
    auto* ch = static_cast<RZ_Wml1x_ContentHandler_t*>(handler);
    RZ_Logger_Log(1, "</card>");
    RZ_UJXOptionList_Open();
    if (ch->itemList) {
        // The array holds plain pointers, so the strings are freed one by one before it. The
        // member is then cleared so that no freed list stays reachable from the handler.
        for (RZ_Uint16 i = 0; i < RZ_DS_Array_GetCount(ch->itemList); ++i)
            RZ_Str_Delete(static_cast<RZ_Ucs2*>(RZ_DS_Array_ElementAt(ch->itemList, i)));
        RZ_DS_Array_Delete(ch->itemList);
        ch->itemList = nullptr;
    }

    RZ_LMgr_Box_t* root = ch->super.super.boxTree;
    RZ_LMgr_Box_t* removalMark = nullptr;
    // These three carry state from one element to later ones: nowrap between paragraphs, the other
    // two from a select to the loose options that follow it. They must therefore live outside the
    // loop.
    RZ_Bool nowrap = false;
    RZ_Bool lastMultiple = false;
    RZ_Int32 lastTabIndex = 0;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (root) RZ_LMgr_BoxVisitor_Initialize(&visitor, root);
    // A box marked for removal goes with its children: the walk does not
    // enter them (they would be deleted under it).
    RZ_Bool skipChildren = false;
    for (RZ_LMgr_Box_t* box = root ? RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr) : nullptr; box;
         box = RZ_LMgr_BoxVisitor_NextBox(&visitor, &skipChildren)) {
        // The visitor has moved past the marked box by now, so deleting it no longer pulls the
        // walk's position away. This comes before the checks below because their continue would
        // otherwise put the deletion off further.
        if (removalMark) {
            RZ_Object_Delete(removalMark);
            removalMark = nullptr;
        }
        RZ_Int32 value = 0;
        // Boxes added during completion, such as fillers, no-break spaces, titles and alt texts,
        // have no element id and are passed over here.
        if (RZ_LMgr_Box_GetPropertyValue(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_ValueType_Integer, &value) !=
            RZ_STAT_SUCCESS)
            continue;
        const auto id = static_cast<RZ_Int16>(value);
        RZ_Uint16 type = 0;
        if (RZ_Wml_GetElementById(Interp(ch), id, &type, nullptr) != RZ_STAT_SUCCESS) continue;

        switch (type) {
            case RZ_WML_ELEM_TEXT: status = CompleteText(ch, id, box); break;
            case RZ_WML_ELEM_PRE: status = CompletePre(box); break;
            case RZ_WML_ELEM_A:
            case RZ_WML_ELEM_ANCHOR: status = CompleteLink(ch, id, box); break;
            case RZ_WML_ELEM_TD: status = RZ_Wml1x_CompleteTableCell(ch, id, box); break;
            case RZ_WML_ELEM_TABLE:
                // The table is reshaped before the walk enters its rows. Cells folded away are
                // then never visited, and their content is completed where it now lies, in the
                // last cell.
                status = RZ_Wml1x_NormalizeTable(ch, id, box);
                if (status == RZ_STAT_SUCCESS) status = RZ_Wml1x_AlignTableColumns(ch, id, box);
                break;
            case RZ_WML_ELEM_P:
                status = RZ_Wml1x_CompleteParagraph(ch, id, box, &nowrap, &removalMark);
                // This also runs for a paragraph just marked for removal, which works because the
                // box is deleted only in a later step.
                if (status == RZ_STAT_SUCCESS) RZ_Wml1x_DefaultStyle_Paragraph(box);
                break;
            // The results of these style calls are not looked at, so a style that cannot be set
            // does not stop the card.
            case RZ_WML_ELEM_B: RZ_Wml1x_DefaultStyle_Bold(box); break;
            case RZ_WML_ELEM_BIG: RZ_Wml1x_DefaultStyle_Big(box); break;
            case RZ_WML_ELEM_EM: RZ_Wml1x_DefaultStyle_Em(box); break;
            case RZ_WML_ELEM_I: RZ_Wml1x_DefaultStyle_Italic(box); break;
            case RZ_WML_ELEM_SMALL: RZ_Wml1x_DefaultStyle_Small(box); break;
            case RZ_WML_ELEM_STRONG: RZ_Wml1x_DefaultStyle_Strong(box); break;
            case RZ_WML_ELEM_U: RZ_Wml1x_DefaultStyle_Underline(box); break;
            case RZ_WML_ELEM_DO: status = RZ_Wml1x_AddDoOption(ch, id, box); break;
            case RZ_WML_ELEM_FIELDSET: status = CompleteFieldset(ch, id, box); break;
            case RZ_WML_ELEM_IMG: status = CompleteImage(ch, id, box); break;
            case RZ_WML_ELEM_INPUT: status = CompleteInput(ch, id, box, &removalMark); break;
            case RZ_WML_ELEM_OPTGROUP: status = RZ_Wml1x_CompleteLooseOptGroup(ch, id, box); break;
            case RZ_WML_ELEM_OPTION:
                status = RZ_Wml1x_CompleteLooseOption(ch, id, box, lastMultiple, lastTabIndex);
                break;
            case RZ_WML_ELEM_SELECT:
                status = RZ_Wml1x_CompleteSelect(ch, id, box, &removalMark, &lastMultiple, &lastTabIndex);
                // The select's own shell goes in any case, whatever the call above stored in the
                // mark.
                removalMark = box;
                break;
            default: break;  // tr, br and the unknown element
        }
        skipChildren = removalMark == box;
        if (status != RZ_STAT_SUCCESS) break;
    }
    // Covers a mark set by the last box of the walk, or by the step that ended it with an error.
    if (removalMark) RZ_Object_Delete(removalMark);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_HED_DocumentNode_t* node = Node(ch);
    // Called last, with pending removals done, so the document layer sees the finished tree. A
    // handler without a box tree also gets here.
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->nodeChanged(node, node);
}
