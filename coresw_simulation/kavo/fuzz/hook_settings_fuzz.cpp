// libFuzzer target: the trace-flag settings file's text.
#include "hook_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HookSettingsFuzzOne(data, size);
    return 0;
}
