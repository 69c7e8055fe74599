// The emulator instance id: set by the host before the phone is powered on,
// read by the services that keep per-instance data (permanent memory).
#pragma once

#include <cstdint>
#include <string>

namespace host {

void instance_id_set(std::int64_t id);
// 0 until the host sets one.
std::int64_t instance_id_get();

// An instance's data folder belongs to one process at a time: the claim is a
// lock on the file "instance.lock" in it, held until released or until the
// process ends (also when it crashes).
enum class FolderClaim { ok, in_use, cannot_write };
constexpr const char* kFolderLockName = "instance.lock";

// Creates `folder` with its parents, takes its lock and checks that files can
// be made in it. A second claim of the same folder by the same process
// succeeds at once; a claim of another folder releases the first. `reason`
// gets the system's reason when the result is cannot_write.
FolderClaim folder_claim(const std::string& folder, std::string* reason = nullptr);
// Gives the claimed folder up (nothing when none is held).
void folder_release();

}  // namespace host
