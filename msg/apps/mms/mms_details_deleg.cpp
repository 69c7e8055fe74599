#include "mms_details_deleg.h"

void* mms_details_delegApplication_create(OocWord, void*) { return nullptr; }
