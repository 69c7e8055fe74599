// The keyguard and the automatic keyguard on the booted phone.
#include "jvm_profiles_steps.h"

namespace jvm_profiles {

// The keyguard joins this boot.
void CheckKeyguard(std::ostringstream&) {}

// The automatic keyguard joins this boot.
void CheckAutoKeyguard(std::ostringstream&) {}

}  // namespace jvm_profiles
