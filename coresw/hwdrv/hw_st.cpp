#include "hw_st.h"

std::uint16_t hw_st_value_get() { return 0; }
