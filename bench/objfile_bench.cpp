// The object walk's rate: how many objects per second FixObjectSize gets through, for a flat
// list of a million small objects and for a million levels of nesting. The walk has a 3-second
// limit on the main thread, so a million objects must take well under a second.
#include "objfile/FixObj.h"
#include "tests/objfile/NibbleWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using kestrix::testing::NibbleWriter;

constexpr std::size_t kObjects = 1'000'000;

// list { binary integer x n }
std::string FlatList(std::size_t n) {
    NibbleWriter w("QVQVT1");
    w.Field5(0x02A74);
    for (std::size_t i = 0; i < n; ++i) {
        w.Fixed(0x02911, 10);
    }
    w.Field5(0x0312B);
    return w.Bytes() + std::string(100, '\x1A');
}

// list { program { list { ... binary integer ... } } }, n composites deep
std::string DeepNesting(std::size_t n) {
    NibbleWriter w("QVQVT1");
    for (std::size_t i = 0; i < n; ++i) {
        w.Field5(i % 2 ? 0x02D9D : 0x02A74);
    }
    w.Fixed(0x02911, 10);
    for (std::size_t i = 0; i < n; ++i) {
        w.Field5(0x0312B);
    }
    return w.Bytes() + std::string(100, '\x1A');
}

// A newer-family directory-like mix: tagged strings, names, reals and four-block objects.
std::string MixedList(std::size_t n) {
    NibbleWriter w("QVQVT2");
    w.Field5(0x02A74);
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0:
            w.Named(0x02AFC, 3).WithLength(0x02A2C, 25);
            break;
        case 1:
            w.Named(0x02E48, 6);
            break;
        case 2:
            w.Fixed(0x02933, 21);
            break;
        default:
            w.Field5(0x02660).Block(9).Block(9).Block(5).Block(12);
            break;
        }
    }
    w.Field5(0x0312B);
    return w.Bytes();
}

void RunWalk(benchmark::State& state, const std::string& file) {
    std::string data = file;
    std::size_t objects = 0;
    for (auto _ : state) {
        const kestrix::WalkResult walk = kestrix::WalkObjectFile(data);
        if (walk.status != kestrix::WalkStatus::Complete) {
            state.SkipWithError(kestrix::WalkStatusText(walk.status));
            return;
        }
        objects = walk.objects;
        benchmark::DoNotOptimize(walk.end);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(data.size()) * state.iterations());
}

void BM_FlatList(benchmark::State& state) {
    RunWalk(state, FlatList(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_FlatList)->Arg(kObjects)->Unit(benchmark::kMillisecond);

void BM_DeepNesting(benchmark::State& state) {
    RunWalk(state, DeepNesting(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_DeepNesting)->Arg(kObjects)->Unit(benchmark::kMillisecond);

void BM_MixedList(benchmark::State& state) {
    RunWalk(state, MixedList(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_MixedList)->Arg(kObjects)->Unit(benchmark::kMillisecond);

// The whole call as the upload command makes it: walk and cut a padded file.
void BM_FixObjectSizeFlatList(benchmark::State& state) {
    const std::string file = FlatList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::string data = file;
        state.ResumeTiming();
        if (!kestrix::FixObjectSize(data)) {
            state.SkipWithError("walk failed");
            return;
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.range(0) + 1) *
                                                         static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FixObjectSizeFlatList)->Arg(kObjects)->Unit(benchmark::kMillisecond);

} // namespace
