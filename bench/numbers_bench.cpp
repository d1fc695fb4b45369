// Reading and writing the numbers the tool meets, against the standard library's own
// conversions on the same inputs: read_number with std::from_chars, format_number with
// std::to_chars (shortest form of the same single).
#include <benchmark/benchmark.h>

#include <charconv>
#include <string_view>

#include "base/text/number_format.h"
#include "base/text/number_hold.h"
#include "base/text/number_read.h"

namespace {

// A speed, a range, a fraction that holds as 3, a number beyond every single.
constexpr std::string_view texts[] = {"4", "15-13", "2.99999999", "1E39"};
// What the tool writes: the speed, a track number, the held fraction, a small fraction.
constexpr float singles[] = {4.0f, 15.0f, 3.0f, 1.5e-7f};

void read_number_texts(benchmark::State& state) {
  std::string_view text = texts[state.range(0)];
  state.SetLabel(std::string(text));
  for (auto _ : state) benchmark::DoNotOptimize(tunecut::read_number(text));
}

void from_chars_texts(benchmark::State& state) {
  std::string_view text = texts[state.range(0)];
  state.SetLabel(std::string(text));
  for (auto _ : state) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
  }
}

void format_number_singles(benchmark::State& state) {
  float value = singles[state.range(0)];
  state.SetLabel(tunecut::format_number(value));
  for (auto _ : state) benchmark::DoNotOptimize(tunecut::format_number(value));
}

void to_chars_singles(benchmark::State& state) {
  float value = singles[state.range(0)];
  state.SetLabel(tunecut::format_number(value));
  for (auto _ : state) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(end);
  }
}

}  // namespace

BENCHMARK(read_number_texts)->DenseRange(0, 3);
BENCHMARK(from_chars_texts)->DenseRange(0, 3);
BENCHMARK(format_number_singles)->DenseRange(0, 3);
BENCHMARK(to_chars_singles)->DenseRange(0, 3);

BENCHMARK_MAIN();
