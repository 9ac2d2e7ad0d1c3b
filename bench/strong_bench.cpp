#include "base/CryptoLibraries.h"
#include "engine/StrongCrypto.h"
#include "engine/StrongHtml.h"
#include "engine/StrongPage.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace selvane;

namespace {

LockSettings strongSettings() {
    LockSettings s;
    s.SingleMode = true;
    s.SinglePassword = "plinker";
    s.Encryption = kEncryptionStrong;
    s.StrongSalt = QByteArray(kStrongSaltSize, '\x42');
    return s;
}

// Locking a 10 MB page in strong mode, once the job's key is derived: the data
// element (AES-256-GCM and base64) and the page around it, handed on block by
// block as to the file.
void BM_StrongLockPage10MB(benchmark::State& state) {
    QRandomGenerator random(7);
    QByteArray page(10 * 1000 * 1000, Qt::Uninitialized);
    for (char& c : page) c = static_cast<char>(random.bounded(32, 127));
    const LockSettings settings = strongSettings();
    const StrongKeyring keyring = *DeriveStrongKeyring(settings);
    const QByteArray templateText = "<html><head></head><body><form name=\"htform\"></form></body></html>";
    for (auto _ : state) {
        const Result<StrongLockedFiles> files = BuildStrongLockedFiles(
            settings, keyring, QStringLiteral("/site/page.html"), page, templateText, LockMode::Single,
            ProtectionType::Page);
        qsizetype written = 0;
        files->page.writeTo([&written](QByteArrayView block) {
            benchmark::DoNotOptimize(block.data());
            written += block.size();
            return true;
        });
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.size());
}

// One key derivation at the default 600000 iterations, on one core.
void BM_StrongKeyDerivation600k(benchmark::State& state) {
    const QByteArray salt(kStrongSaltSize, '\x42');
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveStrongKey("plinker", {}, salt, kStrongIterationsDefault, false, false));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// PBKDF2-HMAC-SHA256 at 100000 iterations: the project's derivation, which
// copies precomputed HMAC states, beside OpenSSL's own.
void BM_Pbkdf2Sha256Own100k(benchmark::State& state) {
    const QByteArray salt(kStrongSaltSize, '\x42');
    for (auto _ : state) benchmark::DoNotOptimize(pbkdf2Sha256("plinker", salt, 100000, kAesKeySize));
}

void BM_Pbkdf2Sha256OpenSsl100k(benchmark::State& state) {
    const LibCrypto& ssl = **libCrypto();
    const unsigned char salt[kStrongSaltSize] = {};
    unsigned char key[kAesKeySize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ssl.PKCS5_PBKDF2_HMAC("plinker", 7, salt, kStrongSaltSize, 100000, ssl.EVP_sha256(), kAesKeySize, key));
    }
}

// A job's derivations for 64 users at 600000 iterations, over all cores.
void BM_StrongKeyringOf64Users(benchmark::State& state) {
    LockSettings settings = strongSettings();
    settings.SingleMode = false;
    for (int i = 0; i < 64; ++i) {
        settings.UserChain.append({"user" + QByteArray::number(i), "pw" + QByteArray::number(i), {}, {}, {}});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeriveStrongKeyring(settings));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64);
}

}  // namespace

BENCHMARK(BM_StrongLockPage10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrongKeyDerivation600k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pbkdf2Sha256Own100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pbkdf2Sha256OpenSsl100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrongKeyringOf64Users)->Unit(benchmark::kMillisecond)->Iterations(1);
