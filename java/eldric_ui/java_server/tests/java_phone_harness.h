// A booted phone for the Java tests: the real state-control task switches
// to state 1 and starts the basic group, the UI task's group (the panel
// server and the UI services) and group 38 ("JAVA_UI_0"), the Java server in
// the phone's own Java task; the keyboard server and the settings stand-in
// run in the core low task beside an application that opens panels with the
// phone's Java widget. Suites compiled at test time (java_suite_support.h)
// are stored in "applications" and shown on the launcher's layout, or opened
// as the host opens a descriptor file: the file as the last loaded location,
// the start-URL application's install on the UI task (a fresh "MIDLET"
// folder with the host's record store mirror) and the Java launcher's
// panel. Every wait is bounded and waits on an event: a report of the
// widget, what the MIDlet prints, a state of the suite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "java_suite_support.h"
#include "ooc.h"
#include "panel.h"

namespace java_test {

// The test's own Java panel (OpenPanel, Open): the launcher's layout 978
// with the widget (id 1) in the Java area, zone 575.
constexpr std::uint16_t JAVA_PHONE_LAYOUT = 978;
constexpr std::uint16_t JAVA_PHONE_ZONE = 575;
constexpr std::uint16_t JAVA_PHONE_WIDGET_ID = 1;

// A booted phone as the Java server's tests boot it: the basic group, the UI task's group
// (panel server, UI services), group 38 (the Java server in the Java task), the keyboard
// server, the settings stand-in. RunPhone runs `steps` on the core low task and returns
// when the phone has stopped (a failure inside `steps` ends it too).
class JavaPhone {
 public:
  static void RunPhone(const std::function<void(JavaPhone&)>& steps);
  // With `network` the phone also has its HTTP stack as the phone has it: the WDP, WSP and
  // HTTP servers of APPL_PROT_TASK (groups 17 and 18), the socket server in the UI task
  // (group 31), and the WAP connection settings server in the core low task with an active
  // packet data set without proxy, so that loads reach servers on this PC directly.
  static void RunPhone(const std::function<void(JavaPhone&)>& steps, bool network);
  // Handles the core low task's messages until `done` holds; false and a test failure
  // naming `what` (with the widget's reports and what the MIDlet printed) after `seconds`.
  bool Until(const std::function<bool()>& done, const std::string& what, int seconds = 90);
  void Key(std::uint16_t key);                        // pressed and released on the keypad
  std::uint32_t Install(const SuiteFiles& files);     // into "applications"
  bool Open(std::uint32_t suite);                     // the launcher panel with a JavaWidget; waits for "started"
  bool OpenFromPc(const std::string& jad_path);       // as the host opens a .jad: last loaded location,
                                                      // SimMidletInstall, Java launcher; waits for "started"
  bool WaitEnded();                                   // the MIDlet's end reported and the suite stopped
  bool Close();                                       // closes the launcher panel
  struct Note {
    std::uint16_t code;
    OocWord value;
    std::u16string text;   // the soft key label (40), the first exit text (45)
    std::u16string text2;  // the second exit text (45)
    std::int64_t at = 0;   // the phone's time in ms when the application heard it
  };
  const std::vector<Note>& Notes() const;             // the widget's reports to the application
  bool Noted(std::uint16_t code) const;
  std::string Out();                                  // what the MIDlet printed so far
  bool Printed(const std::string& line);              // a whole line printed
  GDI_DISPLAY JavaArea();                             // the current Java zone of the LCD, as its own display
                                                      // (valid until the next call)

  // "started", as Open and OpenFromPc wait for it: the widget reported the
  // MIDlet running (38), which it does at the MIDlet's first display update;
  // from then on the keys reach it. A MIDlet that shows nothing is reported
  // running only when its exit begins: with `shown` false the wait ends as
  // soon as the application manager runs the suite (its startApp may not
  // have run yet, keys may be lost before its first display update). A
  // refused start (37) is a failure at once.
  bool WaitStarted(bool shown = true);
  bool Open(std::uint32_t suite, bool shown);
  bool OpenFromPc(const std::string& jad_path, bool shown);

  // The host's load of a file that is no suite (a page, a picture) while a
  // suite runs: the last loaded location becomes `path`, nothing is
  // installed.
  void LoadOnPc(const std::string& path);

  // ---- More for the tests of the widget and the display ----

  // Asks the shown suite to exit, as the phone does when the user leaves it:
  // the widget's destroy with `exit_timeout_ms` for destroyApp, after which
  // the end is forced; waits for the end as WaitEnded does.
  bool Exit(std::uint32_t exit_timeout_ms = 1000);

  // Stores a suite in "applications"; without its descriptor when `jar_only`.
  std::uint32_t Install(const SuiteFiles& files, bool jar_only);
  // Opens a panel of the test's own with the application (its reports
  // forgotten first) and waits for it to be open; the panel's first child
  // is taken as the Java widget. The definition must outlive the panel.
  bool OpenPanel(const PANEL_DEFINITION& panel);
  // The open panel's Java widget (null when none), and its handle at the
  // panel server, registered there at the first call for the panel.
  void* Widget();
  std::uint32_t WidgetHandle();
  // An event record sent to the panel server for the widget of `handle`.
  void PanelEvent(std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3);
  // A second application's panel over the first (a cover), and its close.
  bool OpenCover(const PANEL_DEFINITION& panel);
  bool CloseCover();
  // The reports forgotten (the next suite's come alone).
  void ClearNotes();
  // What the MIDlet printed so far forgotten.
  void ClearOut();
  // The codes of the reports from the start message (36) on.
  std::vector<std::uint16_t> Codes() const;
  // The groups the state-control task started, "start <id> = <result>".
  std::vector<std::string> GroupStarts() const;
  // The current zone of the Java display.
  std::uint32_t Zone() const;
  // The suites the Java launcher was given so far by opens from the PC.
  std::vector<std::uint32_t> LaunchedFromPc() const;

  // The phone's own state, for RunPhone.
  struct State;

  // Made by RunPhone for its steps.
  explicit JavaPhone(State& state) : s_(state) {}

 private:
  State& s_;
};

// The host mirror folder of a suite opened from the PC (rundir/jam-apps/<name>), and its removal.
std::string MirrorFolder(const std::string& jad_path);
void RemoveMirror(const std::string& jad_path);

}  // namespace java_test
