/*
 * Defines a constant MIME table object whose class carries the rows and the lookup function that
 * searches them. The row count is computed from the array, so rows can be added without adjusting
 * it.
 */
#include "BrowserMimeTable.h"

#include "rz_imagech_contenthandler.h"
#include "rz_vcontent_ujxvcontenthandler.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wmlscript_contenthandler.h"
#include "rz_xhtml_contenthandler.h"

namespace {

const RZ_HED_DocumentNode_Class_t* const kImage = &RZ_ImageCH_ContentHandler_Class.node;
// Cast where the others name the embedded node, so it holds only while the XHTML class begins with
// its node class.
const RZ_HED_DocumentNode_Class_t* const kXhtml = reinterpret_cast<const RZ_HED_DocumentNode_Class_t*>(
    &RZ_XHTML_ContentHandler_Class);
const RZ_HED_DocumentNode_Class_t* const kScript = &RZ_WmlScript_ContentHandler_Class.node;
const RZ_HED_DocumentNode_Class_t* const kWml = &RZ_Wml1x_ContentHandler_Class.composite.handler.node;
const RZ_HED_DocumentNode_Class_t* const kVContent = &RZ_VContent_UJXVContentHandler_Class.node;

// The last field is 1 where a top-level response is allowed: 0x3C has it, 0x15 does not.
const RZ_HED_MimeRow_t kRows[] = {
    {0x21, kImage, 0}, {0x1D, kImage, 0}, {0x1E, kImage, 0}, {0x20, kImage, 0}, {0x3C, kXhtml, 1},
    {0x3B, kXhtml, 1}, {0x45, kXhtml, 1}, {0x29, kXhtml, 1}, {0x02, kXhtml, 1}, {0x08, kWml, 1},
    {0x14, kWml, 1},   {0x15, kScript, 0}, {0x07, kVContent, 0}, {0x06, kVContent, 0},
};

}  // namespace

const RZ_HED_MimeTable_Class_t RZ_Browser_MimeTable_Class = {
    {RZ_Class(&RZ_HED_MimeTable_Class), RZ_Object_Core_QuerySecondary},
    RZ_HED_MimeTable_FindHandler,
    sizeof kRows / sizeof kRows[0],
    kRows,
    kImage};
const RZ_Object_t RZ_Browser_MimeTable = {RZ_Class(&RZ_Browser_MimeTable_Class)};
