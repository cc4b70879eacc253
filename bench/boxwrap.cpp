// The wrap of a box's text (Vgl_WrapText) on one long line, from 1,000 to
// 1,000,000 characters, of words and of one word without a blank, in the
// program's single-byte character type and in a UTF-8 one. Google
// Benchmark fits the time to the length: the wrap must come out O(N) (the
// "BigO" line), the time per character flat from the smallest size to the
// largest.
//
//   bench_boxwrap [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <clocale>
#include <string>

#include "vglobals.h"

namespace {

std::string words(std::size_t length)
{
    std::string text;
    while (text.size() < length) text += "caf\xe9 cr\xe8me ";
    text.resize(length);
    return text;
}

void wrap(benchmark::State& state, const char* ctype, bool blanks)
{
    std::setlocale(LC_CTYPE, ctype);
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    const std::string text = blanks ? words(length) : std::string(length, '\xa3');
    for (auto _ : state) {
        std::string wrapped = Vgl_WrapText(text.c_str(), VGL_BOXLINE);
        benchmark::DoNotOptimize(wrapped);
    }
    state.SetComplexityN(state.range(0));
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace

BENCHMARK_CAPTURE(wrap, words_C, "C", true)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(wrap, one_word_C, "C", false)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(wrap, words_UTF8, "C.UTF-8", true)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(wrap, one_word_UTF8, "C.UTF-8", false)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
