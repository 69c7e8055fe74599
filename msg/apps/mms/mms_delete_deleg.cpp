#include "mms_delete_deleg.h"

void* mms_delete_delegApplication_create(OocWord, void*) { return nullptr; }
