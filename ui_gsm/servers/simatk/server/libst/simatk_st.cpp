#include "simatk_st.h"

void* global_server = nullptr;
void* global_uiprovider = nullptr;
