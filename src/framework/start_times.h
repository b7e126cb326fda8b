#pragma once
// Start-up marks: how long after exec each step of start-up was reached, printed to stderr as
// "vantle: start +<ms> <what>" when the environment sets VANTLE_START_TIMES=1 (benchmarks read them).
// Exec is the instant the kernel started this process, read from /proc to its clock tick (10 ms).

#include <string_view>

namespace vantle::framework {

/** Milliseconds from exec to now; negative where /proc cannot say. */
double ms_since_exec();

/** True when the marks are printed (read once, from VANTLE_START_TIMES). */
bool start_times_on();

/** Prints one mark when they are on; cheap when they are off. */
void start_mark(std::string_view what);

}  // namespace vantle::framework
