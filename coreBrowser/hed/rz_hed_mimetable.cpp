/*
 * Looks up a content-type code in the rows of a table's class record and makes the matching
 * handler. Callers enter through the class slot, so a concrete table can share the row search or
 * replace it.
 */
#include "rz_hed_mimetable.h"

RZ_HED_DocumentNode_t* RZ_HED_MimeTable_FindHandler(const RZ_Object_t* table, RZ_HED_DocumentNode_t* parent,
                                                    RZ_Uint16 contentType, RZ_HED_UrlRequest_t* request) {
    const auto* cls = RZ_ClassOf<RZ_HED_MimeTable_Class_t>(table);
    for (RZ_Uint8 i = 0; i < cls->rowCount; ++i) {
        const RZ_HED_MimeRow_t& row = cls->rows[i];
        if (row.contentType != contentType) continue;
        // Returns instead of continuing, so a later row with the same code is not tried. A null
        // request skips this test.
        if (request && RZ_HED_UrlRequest_IsTopLevel(request) && !row.topLevel) return nullptr;
        return static_cast<RZ_HED_DocumentNode_t*>(RZ_Object_New(row.handlerClass, parent, request));
    }
    return nullptr;
}

// With no rows, the base table itself finds no handler.
const RZ_HED_MimeTable_Class_t RZ_HED_MimeTable_Class = {
    {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary}, RZ_HED_MimeTable_FindHandler, 0, nullptr, nullptr};

RZ_HED_DocumentNode_t* RZ_HED_MimeTable_GetContentHandler(const RZ_Object_t* table, RZ_HED_DocumentNode_t* parent,
                                                          RZ_Uint16 contentType, RZ_HED_UrlRequest_t* request) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(table, &RZ_HED_MimeTable_Class));
    return RZ_ClassOf<RZ_HED_MimeTable_Class_t>(table)->getContentHandler(table, parent, contentType, request);
}
