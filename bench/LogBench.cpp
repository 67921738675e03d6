#include "ListBox.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace skorvalin::app;

// Adding a line to the activity log, as the window does after each click,
// when the log already holds many lines: a technician's log grows all day.

namespace {

void LogLineAdded(benchmark::State& state)
{
    QListWidget* log = NewListBox(13);
    log->resize(600, 100);
    log->show();
    for (int i = 0; i < state.range(0); ++i)
        log->addItem(QStringLiteral("Writing Configuration: ERROR %1: Input/output error").arg(i));
    log->setCurrentRow(log->count() - 1);
    for (auto _ : state) {
        log->addItem(QStringLiteral("Reading back: ERROR 5: Input/output error (wrote 0x80, the device holds 0x00)"));
        // Selecting the new line scrolls to it, which lays the list out first.
        log->setCurrentRow(log->count() - 1);
    }
    state.SetComplexityN(state.range(0));
    delete log;
}

BENCHMARK(LogLineAdded)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
