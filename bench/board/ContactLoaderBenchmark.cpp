// The contact loader on generated address books of 500, 5,000 and 50,000 people: every person's
// phone numbers read in name order, as a launch does on the loader's thread. A loader that is
// linear in the number of people takes the same time per person at every size.

#include "GeneratedAddressBook.h"
#include "board/BrenzoAppDelegate.h"
#include "platform/addressbook/AddressBook.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ContactLoader(benchmark::State& state)
{
    auto people = state.range(0);
    ab::AddressBook::useBook(generateAddressBook(int(people)));
    auto application = BrenzoAppDelegate::create();
    size_t records = 0;
    for (auto _ : state) {
        application->loadAllContact();
        // The last list goes outside the measure: a launch loads once.
        state.PauseTiming();
        records = application->allContact()->size();
        application->setAllContact(nullptr);
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    state.counters["time_per_person"] = benchmark::Counter(double(people), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ab::AddressBook::useEmptyBook();
}
BENCHMARK(BM_ContactLoader)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}
