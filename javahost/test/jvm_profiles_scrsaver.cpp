// The screen saver on the booted phone.
#include "jvm_profiles_steps.h"

namespace jvm_profiles {

// The screen saver joins this boot.
void CheckScreenSaver(std::ostringstream&) {}

}  // namespace jvm_profiles
