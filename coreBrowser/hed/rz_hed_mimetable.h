// The MIME table: which content-handler class handles a response of a WSP
// content-type code. A concrete table is a class record derived from
// RZ_HED_MimeTable_Class with its rows; the table object is that record's
// constant instance. Only the page handlers (the XHTML and WML 1.x ones) may
// take a top-level response: what else arrives at top level finds no
// handler here and goes to the content dispatcher.
#pragma once

#include "rz_hed_documentnode.h"
#include "rz_hed_urlrequest.h"

struct RZ_HED_MimeRow_t {
    RZ_Uint16 contentType;  // WSP code
    const RZ_HED_DocumentNode_Class_t* handlerClass;
    RZ_Uint8 topLevel;      // 1: a page handler, allowed for top-level requests
};

struct RZ_HED_MimeTable_Class_t {
    RZ_Object_Class_t core;
    RZ_HED_DocumentNode_t* (*getContentHandler)(const RZ_Object_t* table, RZ_HED_DocumentNode_t* parent,
                                                RZ_Uint16 contentType, RZ_HED_UrlRequest_t* request);
    RZ_Uint8 rowCount;
    const RZ_HED_MimeRow_t* rows;  // in lookup order
    // The class of the placeholder the document root attaches for an
    // embedded load that failed (the image content handler, made with
    // (owner, request)); none: no placeholder. The table's maker, above the
    // document layer, names it, as it names the rows' classes.
    const RZ_HED_DocumentNode_Class_t* placeholderClass;
};
extern const RZ_HED_MimeTable_Class_t RZ_HED_MimeTable_Class;

// The first row of the code decides: none without one, none when the
// request is top-level and the row's class is no page handler; else a new
// handler made with (parent, request), none when that fails.
RZ_HED_DocumentNode_t* RZ_HED_MimeTable_GetContentHandler(const RZ_Object_t* table, RZ_HED_DocumentNode_t* parent,
                                                          RZ_Uint16 contentType, RZ_HED_UrlRequest_t* request);
// The operation of the base class over the table's rows, for the slot of
// concrete tables.
RZ_HED_DocumentNode_t* RZ_HED_MimeTable_FindHandler(const RZ_Object_t* table, RZ_HED_DocumentNode_t* parent,
                                                    RZ_Uint16 contentType, RZ_HED_UrlRequest_t* request);
