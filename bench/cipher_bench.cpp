/*
 * Measures how fast chunk arrays are built from 10 MB of content, with the faster flag off and on,
 * and how fast a password code is made from a password. The content and key are prepared once,
 * before timing starts, so each timed loop holds only the call being measured.
 */
#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace selvane;

namespace {

QByteArray randomContent(qsizetype size) {
    QRandomGenerator random(7);
    QByteArray content(size, Qt::Uninitialized);
    // The fixed seed gives the same content on every run, and bounded(1, 256) yields 1 to 255,
    // never zero. The chunk array stops at the first zero byte, so with no zeros all 10 MB are
    // ciphered.
    for (char& c : content) c = static_cast<char>(random.bounded(1, 256));
    return content;
}

void chunkArray(benchmark::State& state, bool faster) {
    const QByteArray content = randomContent(10 * 1000 * 1000);
    const QByteArray key = MakePasswordCode("plinker");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildChunkArray(content, key, faster));
    }
    // Reports throughput as iterations times content size, so 4 iterations count as 40,000,000
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * content.size());
}

void BM_ChunkArrayStreamCipher(benchmark::State& state) { chunkArray(state, false); }
void BM_ChunkArrayFaster(benchmark::State& state) { chunkArray(state, true); }

void BM_PasswordCode(benchmark::State& state) {
    const QByteArray password = "kiyuplinker";
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakePasswordCode(password));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_ChunkArrayStreamCipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkArrayFaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCode);
