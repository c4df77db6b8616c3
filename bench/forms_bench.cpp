// Stored forms of many components: reading and destroying them grows with the form, not with
// its square.
#include <benchmark/benchmark.h>

#include <string>

#include "glintrail/components/Glintrail.h"
#include "glintrail/platform/vcl/streaming.h"

namespace glintrail::bench {
namespace {

std::string FormOf(int components) {
  std::string text = "object Form1: TForm\n";
  for (int i = 0; i < components; ++i)
    text += "  object Manager" + std::to_string(i) + ": TSelectionManager\n    Speed = 90\n  end\n";
  return text + "end\n";
}

void BM_ReadAndDestroyStoredForm(benchmark::State& state) {
  Register();
  const std::string text = FormOf(int(state.range(0)));
  for (auto _ : state) {
    auto* form = new vcl::TComponent(nullptr);
    vcl::ReadComponents(text, *form);
    delete form;
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReadAndDestroyStoredForm)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace glintrail::bench
