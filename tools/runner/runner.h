// The headless runner: loads a ROM set and runs the clock in emulated time
// as fast as it can, pressing buttons and writing RAM on a script, printing
// every change of the display text (and, on request, the start of every
// utterance), and writing what the clock said to a WAV file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes: 0 done, 1 the ROM set did not load or a file could not be
// written (the message on err), 2 bad arguments (a usage message on err).
int runHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
std::string headlessUsage();
