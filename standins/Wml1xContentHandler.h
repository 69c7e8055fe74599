// Stand-in for the WML 1.x content handler (the WML user agent comes later):
// a page handler for WML decks, text and compiled, that shows nothing yet: a
// composite content handler whose box tree is an empty container.
#pragma once

#include "rz_hed_compositecontenthandler.h"

extern const RZ_HED_CompositeContentHandler_Class_t RZ_Wml1x_ContentHandler_Class;
