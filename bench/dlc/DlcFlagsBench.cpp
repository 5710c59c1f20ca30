// A new version on the server: the copy's flags and one flag per downloadable level are reset, in one
// transaction, in the frame the version check answers; on the real preference store.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "tests/engine/store/TempFolder.h"
#include "game/dlc/AllDlcDescription.h"

namespace {

void BM_NewVersionFlagReset(benchmark::State& state) {
    engine::Log::setEnabled(false);
    TempFolder folder;
    engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.sqlite"));
    {
        Quenmark::DLC::AllDlcDescription description(101, static_cast<int>(state.range(0)));
        for (auto _ : state) {
            state.PauseTiming();  // a complete copy: every flag set, so that the reset writes each one
            description.InTheMiddleOfAPatch.setValue(false);
            for (Quenmark::DLC::DLC_Descriptor& level : description.AllDescriptors()) level.DoesExistAsHD_Flag.setValue(true);
            description.SetAsComplete();
            state.ResumeTiming();
            description.ResetCertainFlagsAndDeleteDlcFolder();
        }
    }
    engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
    engine::Log::setEnabled(true);
}
BENCHMARK(BM_NewVersionFlagReset)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
