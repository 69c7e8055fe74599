// Takes from the calling thread (capabilities are per thread on Linux, and
// threads started afterwards inherit them) the right to write where the
// permission bits forbid it, which root has: folder checks then see the bits
// as any user does. Root keeps the right in its permitted set, which is what
// access() consults, so both sets lose it. False when it could not be taken.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline bool test_drop_write_override() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].permitted &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    return ::syscall(SYS_capset, &header, data) == 0;
}
