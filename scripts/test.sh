#!/usr/bin/env bash
# Builds and runs every test: the whole tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the runtime's tests with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
# Most of the phone tests spend much of their time waiting on the phone's
# timers and on each other's tasks, and a core per test leaves the cores
# idle meanwhile: four times as many tests at a time as there are cores, at
# most 16 (each holds the sanitizer's shadow memory), and never fewer than
# twice the cores. R740_TEST_JOBS sets another count.
test_jobs=$((jobs * 4 < 16 ? jobs * 4 : 16))
test_jobs=$((test_jobs < jobs * 2 ? jobs * 2 : test_jobs))
test_jobs=${R740_TEST_JOBS:-$test_jobs}

# Each phase reports its wall and CPU time on standard error.
phase() {
  local name=$1
  shift
  TIMEFORMAT="test.sh: $name: %1R s wall, %1U s user, %1S s system"
  time "$@"
}

# After a failed test run: what each failed test said of its failures (the
# failed checks of the booted-phone programs, GoogleTest's failures, the
# sanitizers' reports), a few lines a test, so that the end of the output
# tells why without the whole log.
failure_digest() {
  local tree=$1 log=$1/Testing/Temporary/LastTest.log failed=$1/Testing/Temporary/LastTestsFailed.log
  [ -f "$failed" ] && [ -f "$log" ] || return 0
  echo "test.sh: what the failed tests of $tree reported:"
  local name
  while IFS=: read -r _ name; do
    awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Testing: " { inside = ($3 == name) }
      inside && !/^Command: / && /FAILED: |\[  FAILED  \]|: Failure$|Sanitizer|SUMMARY: |runtime error|Expected|Which is|Value of|Actual/ {
        if (n++ < 8) print "  " name ": " substr($0, 1, 300)
      }' "$log"
  done < "$failed"
}

# A test phase: ctest with its arguments; on a failure, the digest last.
test_phase() {
  local name=$1 tree=$2
  shift 2
  local rc=0
  phase "$name" ctest "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    failure_digest "$tree"
    return "$rc"
  fi
}

cmake --preset asan
# The whole tree, benchmarks included: each benchmark program also runs once
# as a smoke test (label "bench").
phase "asan build" cmake --build --preset asan -j "$jobs"
test_phase "asan tests" build/asan --preset asan -j "$test_jobs"

# Under ThreadSanitizer: every test program whose cases run threads of the
# runtime (the phone's tasks, the kernel, the PC side of the simulation),
# and the compiler. Left out: the Qt window programs (simgui_window_tests,
# simatk_window_tests, grafor_window_tests), as Qt is not built with the
# sanitizer and its own threads' work shows as races, and the launchers'
# program, which is not built under it (it starts a Java VM).
TSAN_TARGETS=(host_tests srvtone_catalogue_task_tests srvtone_objects_tests srvtone_server_tests srvtone_chain_tests browser_wml_msg_tests simlib_os_tests simlib_config_tests simlib_device_tests simlib_command_tests
  simlib_java_tests simgui_tests asicsim_tests asic_blocks_tests kavo_access_tests kavo_devices_tests lcd_tests
  os_kernel_tests os_mem_tests hwdrv_tests tessaly_tests pmm_tests pmm_task_tests fileserv_tests framework_tests
  kavo_start_tests kavo_rtc_tests os_startup_tests phone_tasks_tests selftest_tests location_server_tests sbc_tests
  grafor_gdi_tests grafor_colorscheme_tests httploader_tests browser_ujx_tests ui_panel_server_tests scktws_tests
  em_tests em_server_tests em_ui_tests httploader_cm_tests monitor_tests monitor_task_tests mtc_tests mtc_task_tests
  ui_keyseq_tests ui_cpp_base_task_tests ui_cpp_base_ui_tests time_phone_tests acc_phone_tests simlib_sound_tests srvtone_player_tests
  simlib_midi_tests kavo_hooks_tests irda_sim_tests standins_tests network_peer_tests sim_phone_tests cs_rm_tests
  jam_tests java_server_tests browser_hed_tests wap_push_tests wap_inbox_tests wap_wta_tests wap_cod_tests
  browser_app_tests browser_layout_runtime_tests browser_wml_tests browser_xhtml_runtime_tests call_server_tests
  cardread_server_tests cs_keys_phone_tests cs_sms_tests eldric_ui_api_tests httploader_core_tests info_server_tests
  java_apps_tests java_display_tests kbd_task_tests kvm_tests product_config_tests sim_sw_tests simatk_app_tests
  simatk_modules_tests simatk_phone_refresh_tests simatk_phone_tests simatk_phone_time_tests simatk_st_tests
  simatk_text_deleg_tests simlib_phone_tests simlib_start_tests ui_dialog_flow_tests ui_dialog_tests ui_help_tests
  ui_idle_screen_boot_tests ui_menu_server_tests ui_menu_tree_tests ui_predictive_task_tests ui_services_tests
  ui_text_entry_task_tests ujx_ui_browser_tests wap_bookmark_tests wap_content_disp_tests wap_engine_tests
  wap_httpui_tests wap_imodeext_tests wap_inbox_srv_tests wap_service_tests wap_settings_tests wap_viewer_tests
  wapset_tests warranty_server_tests wim_pemba_tests wim_server_task_tests gsm_mctrl_tests gsm_pb_notes_tests gsm_ss_server_tests gsm_dial_apps_tests gsm_incall_app_tests gsm_ussd_apps_tests
  gsm_ss_appl_tests gsm_security_server_tests gsm_aoc_server_tests gsm_sec_query_tests gsm_als_app_tests
  gsm_emerg_deleg_tests gsm_sec_apps_tests gsm_sec_level_tests gsm_call_timers_tests gsm_speed_dial_tests
  msg_sms_server_tests msg_appl_engine_tests
  gsm_redial_tests gsm_homezone_tests gsm_dtmf_deleg_tests gsm_netselect_tests gsm_aoc_appl_tests
  midisynth_tests
  midi_player_tests
  midi_server_phone_tests
  gsm_call_summary_tests gsm_hands_free_tests pnd_server_tests pnd_records_req_tests pnd_admin_tests
  pnd_read_tests pnd_requests_robust_tests cldr_server_tests cldr_server_lowrange_tests cldr_alarm_cycle_tests
  audio_phone_tests ringtone_codec_tests)
# The gallery library runs its own phone task beside the test's UI task.
TSAN_TARGETS+=(gallery_lib_tests)
# The media list on a running UI task beside the gallery library's task.
TSAN_TARGETS+=(mmlist_deleg_tests)
# The media options list on the dialogs' phone: the UI task beside the
# driving task.
TSAN_TARGETS+=(mm_opt_list_tests)
# The media objects and the audio and visual applications on running phone
# tasks: the sound object beside the tone server, the audio task and the
# MIDI server; the factory's unrecognised object on a phone task; the
# volume application, the tone browser, the received ringing tones and the
# media player on a running UI task.
TSAN_TARGETS+=(mo_sound_tests mo_factory_tests vvol_appl_tests tonebr_tests ota_rt_tests mm_player_tests)
# The vibra companion beside the accessory server under the kernel.
TSAN_TARGETS+=(srvtone_vibra_pc_tests)
# The MIDI tone object against the MIDI server in MIDI_TASK.
TSAN_TARGETS+=(srvtone_midi_server_tests)
# The screen saver on the dialogs' harness.
TSAN_TARGETS+=(scrsaver_tests)
# The start-up presentation on a running UI task.
TSAN_TARGETS+=(startup_ui_test)
# The user profiles application on the dialogs' harness (UI task threads).
TSAN_TARGETS+=(upf_menu_tests)
# The profiles application's caller-group read against the phonebook
# server's tasks.
TSAN_TARGETS+=(upf_phonebook_tests)
# The MIDI server's road on the phone's tasks.
TSAN_TARGETS+=(midi_server_road_tests)
# A MIDI tune through the tone server to the MIDI server's end of song.
TSAN_TARGETS+=(srvtone_midi_tune_tests)
# IrLAP's machine as IRDA_TASK with a test primary on the infrared line.
TSAN_TARGETS+=(irda_lap_line_tests)
# TinyTP and the IrDA manager in IRDA_MGR_TASK beside their test tasks.
TSAN_TARGETS+=(irda_ttp_tests)
# IrLMP and the IAS run as IRDA_TASK beside a recording IRDA_MGR_TASK.
TSAN_TARGETS+=(irda_lmp_tests)
# The infrared line, the SIR and MIR drivers and the HAL in IRDA_TASK with a
# peer thread on the line.
TSAN_TARGETS+=(irda_line_tests)
# IrCOMM and IrDIAL driven from a test task beside recording IRDA_TASK and
# IRDA_MGR_TASK, with a real terminal adapter.
TSAN_TARGETS+=(irda_serial_tests)
# The infrared stack's tasks with the test peer on the simulated line, and
# the received-frame fuzz seeds on a running kernel.
TSAN_TARGETS+=(irda_scenario_tests irda_frame_seed_tests)
# The IrDA control application on a running UI task.
TSAN_TARGETS+=(irctrlapp_tests)
# The infrared link services end to end: link layer, media module, terminal
# adapter and the test object tasks with the test peer on the line.
TSAN_TARGETS+=(irda_link_scenario_tests)
# The IrDA media module beside recording stack tasks, and with the link
# layer's ZN_TASK and IRDA_ZN_TASK.
TSAN_TARGETS+=(irda_mm_tests irda_mm_link_tests)
# The terminal adapter and CommPep beside TERMINAL_ADAPTER_TASK, and the
# adapter's fuzz seeds replayed there.
TSAN_TARGETS+=(terminal_adapter_tests terminal_adapter_fuzz_seed_tests)
# The OBEX server in OBEX_TASK beside the link layer and the test task.
TSAN_TARGETS+=(obex_mhr_tests obex_session_tests)
# The OBEX session machines on sessions of the server in OBEX_TASK.
TSAN_TARGETS+=(obex_sm_tests)
# The OBEX server's device information exchange in OBEX_TASK beside the test task.
TSAN_TARGETS+=(obex_devinfo_exchange_tests)
TSAN_TARGETS+=(obex_pep_tests)
# OpenOBEX against the OBEX server over the infrared stack, in the started phone OS.
TSAN_TARGETS+=(obex_irda_scenario_tests)
# The phone as OBEX client pushing to OpenOBEX on the test peer: the stack's
# tasks, the media module, OBEX_TASK and the test objects' task, with the
# peer's serving thread on the line.
TSAN_TARGETS+=(obex_push_tests)
# The OBEX packet layer with the real server in the started phone OS.
TSAN_TARGETS+=(obex_stk_os_tests)
# The vCard store's phonebook requests against the phonebook server in its task.
TSAN_TARGETS+=(vcard_pb_server_tests)
# The calendar and time requests of the vCalendar side against the calendar
# and time servers in their tasks.
TSAN_TARGETS+=(vcal_note_server_tests)
# The versit server's harness: the server and its parties' test objects in
# one task beside ZN_TASK.
TSAN_TARGETS+=(versit_harness_tests versit_intake_fuzz_replay_tests)
# The versit server's router, root folder and requests in the started phone OS.
TSAN_TARGETS+=(srvvxx_tests srvvxx_help_tests)
# The versit server in the started phone OS, reached by OpenOBEX over the
# infrared stack and the test peer.
TSAN_TARGETS+=(versit_irmc_tests)
# The vCalendar store's IrMC operations through the versit server in the
# started phone OS.
TSAN_TARGETS+=(srvvcs_tests)
# The vCalendar store's transfers of single notes in the started phone OS.
TSAN_TARGETS+=(srvvcs_xfer_tests)
# The vCard store's IrMC operations through the versit server's router.
TSAN_TARGETS+=(srvvcf_tests)
# The vCard store's transfers of single cards through the router in the
# started phone OS.
TSAN_TARGETS+=(srvvcf_xfer_tests)
# The power state application's panels and timed panel on a running UI task.
TSAN_TARGETS+=(power_i_ui_tests)
# The keyguard on the UI task with the panel, note, indicator and menu servers.
TSAN_TARGETS+=(keyguard_tests)
cmake --preset tsan
phase "tsan build" cmake --build --preset tsan -j "$jobs" --target "${TSAN_TARGETS[@]}"
labels=$(IFS='|'; echo "${TSAN_TARGETS[*]}")
# These tests spend most of their time waiting on the phone's timers under
# the sanitizer's slower threads (about half the cores busy even at four
# times the cores' count, their cases run in batches): six times the cores,
# at most 40. Each holds the sanitizer's shadow memory, and the SIM card
# scenarios' start (some 260 card exchanges, each a round of several tasks)
# ran past its minute with 60 of the programs at once on 13 cores.
tsan_jobs=$((jobs * 6 < 40 ? jobs * 6 : 40))
tsan_jobs=${R740_TEST_JOBS:-$tsan_jobs}
test_phase "tsan tests" build/tsan --preset tsan -j "$tsan_jobs" -L "^($labels)\$"
