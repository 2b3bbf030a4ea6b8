// The object walk's rate: how many objects per second FixObjectSize gets through, for a flat
// list of a million small objects and for a million levels of nesting. The walk has a 3-second
// limit on the main thread, so a million objects must take well under a second.
//
// The value decoder beside it: DecodeObjectFile on the same data as a walk (the BM_Decode...
// and BM_Walk... pairs), which should cost at most three times the walk, and the text and JSON
// of a decoded tree. A tree holds at most kValueNodeLimit nodes, so a million objects are
// decoded as ten thousand files of a hundred (ManyFiles) and the single-file pairs hold as many
// objects as one tree can.
#include "objfile/FixObj.h"
#include "objfile/ObjectValue.h"
#include "tests/objfile/NibbleWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// What a user's variables hold: a list of reals, strings and small programs (a real, a name
// and a built-in command), objects + 1 objects in all (the list itself).
std::string ValueList(std::size_t objects) {
    NibbleWriter w("QVQVT1");
    w.Field5(0x02A74);
    std::size_t n = 0;
    while (n < objects) {
        switch (n % 3) {
        case 0: // 3.14159265359
            w.Field5(0x02933).Nibble(0).Nibble(0).Nibble(0);
            for (const char digit : std::string_view("953562951413")) {
                w.Nibble(static_cast<unsigned>(digit - '0'));
            }
            w.Nibble(0);
            n += 1;
            break;
        case 1: // "HELLO"
            w.Field5(0x02A2C).Field5(15);
            for (const char c : std::string_view("HELLO")) {
                w.Field2(static_cast<unsigned char>(c));
            }
            n += 1;
            break;
        default: // << 2. X PTR 1FB87 >>
            w.Field5(0x02D9D).Field5(0x02933).Fill(3, 0).Fill(11, 0).Nibble(2).Nibble(0);
            w.Field5(0x02E48).Field2(1).Field2('X').Field5(0x1FB87).Field5(0x0312B);
            n += 4;
            break;
        }
    }
    w.Field5(0x0312B);
    return w.Bytes();
}

// Decodes every file and drops its tree, as a caller that shows one value after another does.
void RunDecode(benchmark::State& state, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (kestrix::DecodeObjectFile(file).HasDamage()) {
            state.SkipWithError("damaged");
            return;
        }
    }
    for (auto _ : state) {
        for (const std::string& file : files) {
            const kestrix::ObjectValue value = kestrix::DecodeObjectFile(file);
            benchmark::DoNotOptimize(value.items.data());
        }
    }
}

void RunWalks(benchmark::State& state, const std::vector<std::string>& files) {
    std::size_t objects = 0;
    for (auto _ : state) {
        objects = 0;
        for (const std::string& file : files) {
            const kestrix::WalkResult walk = kestrix::WalkObjectFile(file);
            if (walk.status != kestrix::WalkStatus::Complete) {
                state.SkipWithError(kestrix::WalkStatusText(walk.status));
                return;
            }
            objects += walk.objects;
            benchmark::DoNotOptimize(walk.end);
        }
    }
    state.counters["objects"] = static_cast<double>(objects);
}

// The most objects one tree holds: the list and its items.
constexpr std::size_t kTreeObjects = kestrix::kValueNodeLimit - 1;

void BM_WalkFlatList(benchmark::State& state) {
    RunWalks(state, {FlatList(kTreeObjects)});
}
BENCHMARK(BM_WalkFlatList)->Unit(benchmark::kMillisecond);
void BM_DecodeFlatList(benchmark::State& state) {
    RunDecode(state, {FlatList(kTreeObjects)});
}
BENCHMARK(BM_DecodeFlatList)->Unit(benchmark::kMillisecond);

// The newer family's mix: tagged strings (two nodes each), names, reals, integers and
// four-block objects, as many nodes as a tree holds.
std::string MixedValues(std::size_t n) {
    NibbleWriter w("QVQVT2");
    w.Field5(0x02A74);
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 5) {
        case 0:
            w.Named(0x02AFC, 3).Field5(0x02A2C).Field5(25).Fill(20, 0x4);
            break;
        case 1:
            w.Named(0x02E48, 6);
            break;
        case 2:
            w.Field5(0x02933).Fill(3, 0).Fill(11, 7).Nibble(1).Nibble(9);
            break;
        case 3:
            w.Field5(0x02614).Field5(12).Fill(6, 3).Nibble(0);
            break;
        default:
            w.Field5(0x02660).Block(9).Block(9).Block(5).Block(12);
            break;
        }
    }
    w.Field5(0x0312B);
    return w.Bytes();
}
void BM_WalkMixedValues(benchmark::State& state) {
    RunWalks(state, {MixedValues(kTreeObjects * 5 / 6)});
}
BENCHMARK(BM_WalkMixedValues)->Unit(benchmark::kMillisecond);
void BM_DecodeMixedValues(benchmark::State& state) {
    RunDecode(state, {MixedValues(kTreeObjects * 5 / 6)});
}
BENCHMARK(BM_DecodeMixedValues)->Unit(benchmark::kMillisecond);

// One file of reals, strings and programs, as many objects as a tree holds.
void BM_WalkValueList(benchmark::State& state) {
    RunWalks(state, {ValueList(kTreeObjects - 4)});
}
BENCHMARK(BM_WalkValueList)->Unit(benchmark::kMillisecond);
void BM_DecodeValueList(benchmark::State& state) {
    RunDecode(state, {ValueList(kTreeObjects - 4)});
}
BENCHMARK(BM_DecodeValueList)->Unit(benchmark::kMillisecond);

// Ten thousand files of a hundred such objects each: a million objects in small files.
std::vector<std::string> ManyFiles() {
    return std::vector<std::string>(kObjects / 100, ValueList(99));
}
void BM_WalkManyFiles(benchmark::State& state) {
    RunWalks(state, ManyFiles());
}
BENCHMARK(BM_WalkManyFiles)->Unit(benchmark::kMillisecond);
void BM_DecodeManyFiles(benchmark::State& state) {
    RunDecode(state, ManyFiles());
}
BENCHMARK(BM_DecodeManyFiles)->Unit(benchmark::kMillisecond);

// The renderings of that tree.
void BM_TextValueList(benchmark::State& state) {
    const kestrix::ObjectValue value = kestrix::DecodeObjectFile(ValueList(kTreeObjects - 4));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrix::ValueText(value).size());
    }
}
BENCHMARK(BM_TextValueList)->Unit(benchmark::kMillisecond);
void BM_JsonValueList(benchmark::State& state) {
    const kestrix::ObjectValue value = kestrix::DecodeObjectFile(ValueList(kTreeObjects - 4));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrix::ValueJson(value).size());
    }
}
BENCHMARK(BM_JsonValueList)->Unit(benchmark::kMillisecond);

} // namespace
