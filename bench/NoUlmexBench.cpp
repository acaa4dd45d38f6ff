// Built without the tests: the ULMEX batch needs their table-set writer and is left out.

#include "bench/Benchmarks.h"

namespace orv::bench {

void addUlmexBenchmarks(std::vector<Benchmark>&) {}

} // namespace orv::bench
