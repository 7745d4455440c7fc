/*
 * Reads and strips the "--single-threaded" switch, then either leaves the process without threads
 * or starts and joins an empty one, so glibc's __libc_single_threaded flag matches the state being
 * measured.
 */
#include "support/ThreadMode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/single_threaded.h>
#include <thread>

namespace benchmarkSupport {

bool takeSingleThreadedFlag(std::vector<char*>& arguments)
{
    auto flag = std::find_if(arguments.begin(), arguments.end(), [](char* argument) {
        return argument && std::strcmp(argument, "--single-threaded") == 0;
    });
    if (flag == arguments.end())
        return false;
    // Only the first match is erased, and the other arguments keep their order for
    // benchmark::Initialize.
    arguments.erase(flag);
    return true;
}

void enterThreadMode(bool singleThreaded)
{
    if (!singleThreaded)
        std::thread([] {}).join();
    std::printf("Process state: %s\n", __libc_single_threaded ? "single-threaded (no thread started)" : "a thread started and joined, as in the application");
}

}
