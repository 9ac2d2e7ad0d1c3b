// Speed of the strong PHP guard's lock-time work: password hashes per second on
// one core, and a whole lock job whose users are all hashed.
#include "QuietInteraction.h"
#include "base/UserInteraction.h"
#include "jobs/LockJob.h"
#include "server/PasswordHash.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace selvane;

namespace {

// One hash at a time on one thread: hashes per second per core.
void BM_PasswordHash(benchmark::State& state, PhpHashParams params) {
    for (auto _ : state) {
        const Result<QByteArray> hash = MakePasswordHash("correct horse", params);
        if (!hash) state.SkipWithError("hashing failed");
        benchmark::DoNotOptimize(hash);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PasswordHash, bcrypt_cost12, PhpHashParams{})->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_PasswordHash, argon2id_php_defaults, PhpHashParams{PhpHashAlgorithm::Argon2id, 12, 65536, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// A strong lock job of 100 users over one PHP page: the users' hashes (spread
// over all cores) and the page.
void BM_StrongPhpJob100Users(benchmark::State& state) {
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("t.htm"));
    const QString page = dir.filePath(QStringLiteral("index.php"));
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::WriteOnly)) state.SkipWithError("no template");
    templateFile.write("<form name=\"htform\"><input name=\"qvusr\"><input name=\"qvpwd\"></form>");
    templateFile.close();
    LockSettings settings;
    settings.SingleMode = false;
    settings.Encryption = kEncryptionStrong;
    settings.TemplatePath = templatePath;
    for (int i = 0; i < 100; ++i) {
        settings.UserChain.append({"user" + QByteArray::number(i), "password" + QByteArray::number(i), {}, {}, {}});
    }
    QuietInteraction quiet;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("no page");
        file.write("<?php echo 'hello'; ?>\n");
        file.close();
        QFile::remove(page + QStringLiteral(".PreLock"));
        state.ResumeTiming();
        const Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, {page}, {}}, quiet);
        if (!result || result->count != 1) state.SkipWithError("not locked");
    }
}
BENCHMARK(BM_StrongPhpJob100Users)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
