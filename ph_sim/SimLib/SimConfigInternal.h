// Pieces shared by the configuration, command-line and trace files of the
// runtime (not part of its public interface).
#pragma once

#include <string>
#include <vector>

// Drops the parsed command-line object and the test arguments.
void SimCommandLineDropForTest();
// Sets the UI switches and the settings-file path back to their defaults.
void SimUiSwitchesResetForTest();

// True for the programs whose own command line the runtime parses: the
// launchers "Dorvane" and "Dorvcon" (given the path of the executable).
bool SimIsLauncherProgram(const std::string& exePath);
// Splits an option text at white space; double quotes group (and are removed).
std::vector<std::string> SimSplitOptions(const char* text);
