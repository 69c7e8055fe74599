// Stand-in for the browser's MIME table (the browser application comes
// later): its rows in lookup order, the image types to the image content
// handler, the XHTML and HTML types to the XHTML content handler, WML decks
// to the WML 1.x content handler, compiled WMLScript to the WMLScript content
// handler, vCards and vCalendars to their handler; only the page handlers
// may take a top-level response.
#pragma once

#include "rz_hed_mimetable.h"

extern const RZ_HED_MimeTable_Class_t RZ_Browser_MimeTable_Class;
extern const RZ_Object_t RZ_Browser_MimeTable;
