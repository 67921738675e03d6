#include "PeakMemory.h"
#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "catalogue/IniReader.h"
#include "simulated/SimulatedBus.h"
#include "support/GeneratedInputs.h"
#include "support/TestFiles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

using namespace skorvalin;

namespace {

// Peak memory growth per byte of input, the figure that must stay small and
// the same whatever the input's size.
void CountPeakMemory(benchmark::State& state, std::size_t inputBytes, const std::function<void()>& work)
{
    const std::int64_t growth = bench::PeakGrowth(work);
    if (growth >= 0)
        state.counters["PeakBytesPerByte"] = double(growth) / double(inputBytes);
}

// `firstLoad` gives all freed memory back to the system before each load, so
// that every load pays for fresh pages as the program's one load at start-up does.
void LoadCatalogue(benchmark::State& state, bool firstLoad)
{
    const int sections = int(state.range(0));
    const std::string text = test::CatalogueText(sections);
    const test::TestFolder folder;
    const auto path = folder.Write(kCatalogueFileName, text);
    for (auto _ : state) {
        if (firstLoad) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        auto known = LoadKnownPIDs(path);
        benchmark::DoNotOptimize(known.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetComplexityN(sections);
    CountPeakMemory(state, text.size(), [&] { benchmark::DoNotOptimize(LoadKnownPIDs(path).data()); });
}

void CatalogueLoad(benchmark::State& state) { LoadCatalogue(state, false); }
void CatalogueFirstLoad(benchmark::State& state) { LoadCatalogue(state, true); }
// Up to the largest catalogue that can exist: each four-digit product ID once.
BENCHMARK(CatalogueLoad)->Arg(1'000)->Arg(10'000)->Arg(65'536)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueFirstLoad)->Arg(1'000)->Arg(10'000)->Arg(65'536)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Both halves of a start-up's discovery: 32 devices against a 10,000-product catalogue.
struct DiscoveryInputs {
    test::TestFolder Folder;
    SimulatedBus Bus{Folder.Write("devices.ini", test::DeviceFileText(10'000))};
    std::vector<TKnownPIDData> Known = ReadKnownPIDs(IniFile::Parse(test::CatalogueText(10'000)));
};

void Discovery(benchmark::State& state)
{
    DiscoveryInputs inputs;
    for (auto _ : state) {
        auto listed = DetectDevices(inputs.Bus, inputs.Known);
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kMaxDevices);
}
BENCHMARK(Discovery)->Unit(benchmark::kMicrosecond);

// "&Redetect": the library forgets its devices, which reads the device file again.
void Redetection(benchmark::State& state)
{
    DiscoveryInputs inputs;
    for (auto _ : state) {
        ForgetDevices(inputs.Bus);
        auto listed = DetectDevices(inputs.Bus, inputs.Known);
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kMaxDevices);
}
BENCHMARK(Redetection)->Unit(benchmark::kMicrosecond);

// The hostile files of the robustness tests, through both file readers.
template <class Read>
void HostileFile(benchmark::State& state, const test::HostileInput& input, std::string_view validSection, Read read)
{
    const test::TestFolder folder;
    const std::string bytes = input.Make(validSection, test::HostileSize::Large);
    const auto path = folder.Write("hostile.ini", bytes);
    for (auto _ : state)
        read(path);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    CountPeakMemory(state, bytes.size(), [&] { read(path); });
}

const bool kHostileRegistered = [] {
    for (const test::HostileInput& input : test::HostileInputs()) {
        benchmark::RegisterBenchmark((std::string("HostileCatalogue/") + input.What).c_str(),
                                     [&input](benchmark::State& state) {
                                         HostileFile(state, input, "[ABCD]\nNom=Survivor\n", [](const auto& path) {
                                             benchmark::DoNotOptimize(LoadKnownPIDs(path).data());
                                         });
                                     })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("HostileDeviceFile/") + input.What).c_str(),
                                     [&input](benchmark::State& state) {
                                         HostileFile(state, input, "[Device 5]\nProductID=1\n", [](const auto& path) {
                                             SimulatedBus bus(path);
                                             benchmark::DoNotOptimize(bus.GetDevices());
                                         });
                                     })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
