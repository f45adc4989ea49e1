// heap_sort beside std::sort on the same random records in the same run; "ratio" is the heap
// sort's time over std::sort's.
#include "resources/heap_sort.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <vector>

namespace {

// Only speed takes part in the order; slot and payload add to the bytes a sort has to move.
struct sort_record {
    float speed;
    int slot;
    int payload[2];
};

// Comparing instead of subtracting keeps small differences: 0.4 returned as an int would become 0
// and read as equal. A NaN would equal everything, which std::sort does not allow, but the speeds
// drawn here contain none.
int compare_speed(const void* a, const void* b)
{
    float sa = static_cast<const sort_record*>(a)->speed;
    float sb = static_cast<const sort_record*>(b)->speed;
    return sa > sb ? 1 : sa < sb ? -1 : 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void heap_sort_beside_std_sort(benchmark::State& state)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> speeds(0.0f, 100.0f);
    std::vector<sort_record> original(size_t(state.range(0)));
    for (size_t i = 0; i < original.size(); i++)
        original[i] = {speeds(random), int(i), {0, 0}};
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // Both sorts work in place, so each gets a fresh copy made before its clock starts;
        // otherwise the second would be handed sorted input.
        std::vector<sort_record> table = original;
        auto start = std::chrono::steady_clock::now();
        heap_sort(table.data(), int(table.size()), int(sizeof(sort_record)), compare_speed);
        ours += seconds_since(start);
        benchmark::DoNotOptimize(table.data());

        table = original;
        start = std::chrono::steady_clock::now();
        // std::sort wants a strict "less than", so equal speeds, where the comparison gives 0,
        // must yield false.
        std::sort(table.begin(), table.end(),
            [](const sort_record& a, const sort_record& b) { return compare_speed(&a, &b) < 0; });
        reference += seconds_since(start);
        benchmark::DoNotOptimize(table.data());
    }
    double n = double(state.iterations());
    // Microseconds for one sort of the whole table, not for one record.
    state.counters["heap_sort_us"] = ours / n * 1e6;
    state.counters["std_sort_us"] = reference / n * 1e6;
    state.counters["ratio"] = ours / reference;
}

} // namespace

BENCHMARK(heap_sort_beside_std_sort)->Arg(160)->Arg(10000)->Arg(1000000);
