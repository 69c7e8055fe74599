// The booted-phone steps of the profiles, keyguard and screen saver, one
// file each: the profiles menu and the timed profile
// (jvm_profiles_upf.cpp), the keyguard and the automatic keyguard
// (jvm_profiles_keyguard.cpp), the screen saver (jvm_profiles_scrsaver.cpp).
// Each leaves the phone on the registered idle screen.
#pragma once

#include <sstream>

namespace jvm_profiles {

void CheckProfilesMenu(std::ostringstream& problems);
void CheckTimedProfile(std::ostringstream& problems);
void CheckKeyguard(std::ostringstream& problems);
void CheckAutoKeyguard(std::ostringstream& problems);
void CheckScreenSaver(std::ostringstream& problems);

}  // namespace jvm_profiles
