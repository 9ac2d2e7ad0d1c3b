/*
 * Times whole lock and unlock jobs over a temporary folder of generated pages: 1000 pages of 20
 * KB, and 10 pages of 5 MB. Site writes the template once and records the page paths, and its
 * reset rewrites every page before each iteration. Timing is paused during reset, so each timed
 * job starts from the same unlocked files. The unlock benchmark also runs an untimed lock first,
 * so that only RunUnlockJob is measured. QuietInteraction answers every question the jobs ask
 * without a window.
 */
#include "QuietInteraction.h"
#include "base/UserInteraction.h"
#include "jobs/LockJob.h"
#include "jobs/UnlockJob.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace selvane;

namespace {

// Login template written to t.htm, holding the SELVANE placeholder tags and the htform form with
// its qvpwd password input.
const QByteArray kTemplate =
    "<html><head><title>Login</title><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>"
    "<form name=\"htform\"><input type=\"password\" name=\"qvpwd\"></form>"
    "<SELVANE_ENCRYPTOPTION></body></html>";

// A folder of pages of the given size, written once per benchmark.
struct Site {
    Site(int pages, qsizetype pageSize) {
        // Seed 11 and the range 32 to 126 give every run the same printable body. The upper bound
        // is exclusive.
        QRandomGenerator random(11);
        QByteArray body(pageSize, Qt::Uninitialized);
        for (char& c : body) c = static_cast<char>(random.bounded(32, 127));
        // Each page's size is pageSize plus the fixed markup around it, and that full size is what
        // the byte counts use.
        content = "<html><head><title>t</title></head><body>" + body + "</body></html>";
        templatePath = dir.filePath(QStringLiteral("t.htm"));
        write(templatePath, kTemplate);
        for (int n = 0; n < pages; ++n) {
            // Only paths are kept here. The pages are first written by reset.
            files.append(dir.filePath(QStringLiteral("p%1.html").arg(n)));
        }
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    // Rewrites each page with the unlocked content and deletes its .PreLock file. This leaves
    // every iteration with the same files, whatever the previous job changed.
    void reset() const {
        for (const QString& file : files) {
            write(file, content);
            QFile::remove(file + QStringLiteral(".PreLock"));
        }
    }
    // QTemporaryDir removes the folder and everything in it when the Site is destroyed.
    QTemporaryDir dir;
    QByteArray content;
    QString templatePath;
    QStringList files;
};

LockSettings settingsFor(const Site& site) {
    LockSettings settings;
    settings.SingleMode = true;
    settings.TemplatePath = site.templatePath;
    return settings;
}

void lockJob(benchmark::State& state, int pages, qsizetype pageSize) {
    Site site(pages, pageSize);
    QuietInteraction ui;
    for (auto _ : state) {
        // File writing is kept out of the measured time.
        state.PauseTiming();
        site.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunLockJob(LockJobRequest{settingsFor(site), site.files, {}}, ui));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pages);
    // For example, 3 iterations of 1000 pages of 20 KB report 3000 items and 3 × 1000 × (20,000 +
    // markup) bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pages * site.content.size());
}

void unlockJob(benchmark::State& state, int pages, qsizetype pageSize) {
    Site site(pages, pageSize);
    QuietInteraction ui;
    for (auto _ : state) {
        state.PauseTiming();
        site.reset();
        (void)RunLockJob(LockJobRequest{settingsFor(site), site.files, {}}, ui);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunUnlockJob(site.files, ui));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pages * site.content.size());
}

void BM_LockJob_1000Pages20KB(benchmark::State& state) { lockJob(state, 1000, 20 * 1000); }
void BM_LockJob_10Pages5MB(benchmark::State& state) { lockJob(state, 10, 5 * 1000 * 1000); }
void BM_UnlockJob_1000Pages20KB(benchmark::State& state) { unlockJob(state, 1000, 20 * 1000); }
void BM_UnlockJob_10Pages5MB(benchmark::State& state) { unlockJob(state, 10, 5 * 1000 * 1000); }

}  // namespace

// A fixed three iterations, because each one rewrites and locks up to 50 MB of pages.
BENCHMARK(BM_LockJob_1000Pages20KB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LockJob_10Pages5MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnlockJob_1000Pages20KB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnlockJob_10Pages5MB)->Unit(benchmark::kMillisecond)->Iterations(3);
