#include "mms_app.h"

void mms_appApplication_create(std::uint16_t) {}
