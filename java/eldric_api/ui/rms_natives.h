// The record stores of the running suite (javax.microedition.rms.RecordStoreFile):
// every store file in memory while the suite runs, the container "RMS.rms" in
// the suite's folder written back when the MIDlet exits normally, and its host
// mirror rundir/jam-apps/<launched name>/RMS for the developer on the PC.
//
// The store list has no lock: everything here runs in the Java task, except
// rms_close_all_on_java_task (any thread) and the mirror functions, which the
// file services call from the task that writes the container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// With save non-zero: writes the container back when the suite's data
// changed (a failure ends the VM with code 8 and
// "javax/microedition/rms/RecordStoreFullException" or
// "javax/microedition/rms/RecordStoreException"; with no VM guard set it is
// logged). Then drops every store and the totals, so that the next use loads
// the container again. Java task only.
void rms_close_all(int save);

// rms_close_all(save) run on the Java task and waited for, at most
// timeout_ms (the window's close and the emulator's shut-down). True when
// it ran; false without a running phone, when called from a phone task, or
// when the Java task did not take it in time (it is then withdrawn or, when
// it already started, runs to its end without a waiter). The emulator's
// shut-down (the window's close among them) runs it with save through a
// shut-down step that rms_hooks_install adds.
bool rms_close_all_on_java_task(int save, std::uint32_t timeout_ms);

// Writes the container image to the host mirror file "RMS" of the running
// suite (its folder made when missing); silent on failure or without a
// mirror folder.
void rms_mirror_write(const std::uint8_t* data, std::size_t length);
// Removes the host mirror file "RMS" of the running suite (never for a suite
// loaded over http or provisioned).
void rms_mirror_delete();

// The host root of the mirrors: the run folder + "jam-apps/", made when
// missing (parents first); kept after the first call.
const std::string& jam_host_root_get();

// The location the running suite was launched from (the last loaded
// location when it started); its mirror folder is named from it. Called by
// the application manager at every suite start (through the hook below).
void rms_launch_location_keep();

// Registers what the layers below call without linking the natives: the
// file services' container hook (a write or delete of the recorded container,
// on either drive, reaches the mirror functions) and the application
// manager's close and launch calls. The Java server calls it at its creation;
// calling it again changes nothing.
void rms_hooks_install();

// ---- For tests ----
// The file-system id the mirror follows (FS_NO_FILE while none).
std::uint32_t rms_container_recorded();
// The mirror folder name of the running suite ("" for none).
std::string rms_mirror_name();
// Forgets the cached host root, so the next call reads the run folder again.
void rms_host_root_reset();
// The folder the stores load from and write to in place of the running
// suite's (FS_NO_FILE, the default: the running suite's).
void rms_test_folder_set(std::uint32_t folder);
