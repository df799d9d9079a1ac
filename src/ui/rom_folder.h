// Finding the four dump files at start-up, and asking the user for their
// folder when none of the usual places holds them.
#pragma once

class ClockHost;

// True when the files are loaded; false when the user chose Cancel.
bool findAndLoadRoms(ClockHost& host);
