#pragma once

#include <vector>

namespace benchmarkSupport {

// The application always runs threads (font warm-up, contact loader, workers), and libstdc++ counts
// shared references with atomic instructions only once a process has started one. A benchmark
// therefore starts and joins a thread before it measures, unless "--single-threaded" is given, which
// measures the cheaper state of a process that never started one.
//
// Removes that argument from the list and returns whether it was given.
bool takeSingleThreadedFlag(std::vector<char*>& arguments);

// Puts the process in the state the flag asks for and prints one line saying which it is in.
void enterThreadMode(bool singleThreaded);

}
