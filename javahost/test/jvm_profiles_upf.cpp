// The profiles menu and the timed profile on the booted phone.
#include "jvm_profiles_steps.h"

namespace jvm_profiles {

// The profiles menu joins this boot.
void CheckProfilesMenu(std::ostringstream&) {}

// The timed profile joins this boot.
void CheckTimedProfile(std::ostringstream&) {}

}  // namespace jvm_profiles
