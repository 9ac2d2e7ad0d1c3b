/*
 * Plans and carries out locking into an output folder. PlanOutputFolder refuses sources and output
 * nested in each other. It maps each page to a target below the output folder, keeping its place
 * relative to the sources' common base, and walks the chosen source folders for other files to
 * copy, recording what stays out and why. ProbeOutputFolder writes a throwaway file to learn
 * whether the output ignores letter case or drops modes; CaseCollisions, CaseCollisionText and
 * PrivacyLostNote turn that into warnings. CopyIntoOutput then copies each planned file, creating
 * folders through MakeTargetFolder, leaving a target with the same bytes alone and otherwise
 * replacing it by an atomic write.
 */
#include "jobs/OutputFolder.h"

#include "base/FileIo.h"
#include "base/FolderNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace selvane {

namespace {

// Version-control folders hold every earlier state of the pages in the clear.
const QStringList kHistoryFolders{QStringLiteral(".git"), QStringLiteral(".svn"),
                                  QStringLiteral(".hg")};

// The result is absolute against the current folder, with "." and ".." folded away but links left
// as they are. Plan paths go through this so they can be compared as plain strings.
QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with every link resolved, also for a path that does not exist yet:
// its deepest existing folder is resolved and the rest appended.
QString resolved(const QString& path) {
    // Climbs until a path exists: for "/out/new/sub" with only "/out" present, rest becomes "new",
    // "sub", and "/out" is the part resolved.
    QString existing = absoluteClean(path);
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        // At the root the parent equals the path, which ends the climb even when nothing exists.
        if (parent == existing) break;
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty()) canonical = existing;
    for (const QString& part : std::as_const(rest)) {
        canonical = QDir::cleanPath(canonical + QLatin1Char('/') + part);
    }
    return canonical;
}

bool isInside(const QString& path, const QString& folder) {
    if (path == folder) return true;
    // The trailing separator keeps "/site2" from counting as inside "/site"; a folder counts as
    // inside itself.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The folders to copy from, each once: a folder inside another one is walked
// with it.
QStringList outermostFolders(QStringList folders) {
    // After sorting, a folder comes before every folder inside it, since its path is a prefix of
    // theirs. A nested folder therefore finds its outer folder already kept. Duplicates are
    // dropped first.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    QStringList outermost;
    for (const QString& folder : std::as_const(folders)) {
        const bool covered = std::any_of(outermost.cbegin(), outermost.cend(),
                                         [&folder](const QString& o) { return isInside(folder, o); });
        if (!covered) outermost.append(folder);
    }
    return outermost;
}

// Why a file of the source folders stays out of the output folder.
constexpr char kUnreadable[] = "It cannot be read";
constexpr char kNotUtf8[] = "The name is not valid UTF-8; please rename it";
constexpr char kNotRegular[] = "It is not a regular file (a pipe, a device or a socket)";

void collectCopies(const QString& folder, const QSet<QString>& pages, OutputPlan& plan, const QDir& base) {
    // Listed by the system's own names: a name that text cannot carry is
    // named in the plan rather than lost.
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const std::optional<QList<QByteArray>> names = listFolderNames(nativeFolder);
    // A folder that cannot be listed is left out whole, with the reason.
    if (!names) {
        plan.leftOut.append({folder, QString::fromLatin1(kUnreadable)});
        return;
    }
    for (const QByteArray& raw : *names) {
        const QString name = QFile::decodeName(raw);
        // A name that does not survive decoding is recorded under a readable form of its raw
        // bytes, then skipped.
        if (!isFaithfulName(raw)) {
            plan.leftOut.append({folder + QLatin1Char('/') + readableName(raw), QString::fromLatin1(kNotUtf8)});
            continue;
        }
        const QString path = absoluteClean(folder + QLatin1Char('/') + name);
        struct stat status {};
        // lstat is given the raw bytes, so the entry is tested by its exact name, and a link is
        // seen as a link rather than followed.
        const QByteArray nativePath = nativeFolder + '/' + raw;
        if (::lstat(nativePath.constData(), &status) != 0) {
            plan.leftOut.append({path, QString::fromLatin1(kUnreadable)});
        } else if (S_ISLNK(status.st_mode)) {
            // Links are neither copied nor followed, but are kept in the plan apart from the other
            // left-out files.
            plan.skippedLinks.append(path);
        } else if (S_ISDIR(status.st_mode)) {
            // Subfolders are walked recursively, except version-control history folders, which are
            // dropped without a note.
            if (!kHistoryFolders.contains(name)) collectCopies(path, pages, plan, base);
        } else if (!S_ISREG(status.st_mode)) {
            plan.leftOut.append({path, QString::fromLatin1(kNotRegular)});
        } else if (!IsBackupName(name) && !pages.contains(path)) {
            plan.copies.append(FileCopy{path, plan.outputFolder + QLatin1Char('/') + base.relativeFilePath(path)});
        }
    }
}

}  // namespace

Result<OutputFolderTraits> ProbeOutputFolder(const QString& outputFolder) {
    // A random base-36 suffix gives the probe a name of its own, so no existing file is mistaken
    // for it.
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString probe = outputFolder + QStringLiteral("/.selvane-probe-%1-Aa").arg(suffix);
    WriteOptions options;
    options.owner = processOwnerWithMode(0600, probe);
    options.expectAbsent = true;
    // The probe is written with mode 0600 and without syncing, since it only lives for the test.
    options.syncData = false;
    options.syncFolder = false;
    const Result<FileStamp> written = writeFileAtomically(probe, QByteArray(), options);
    if (!written) {
        return Error{QStringLiteral("Cannot write into the output folder %1: %2").arg(outputFolder, written.errorMessage())};
    }
    OutputFolderTraits traits;
    struct stat status {};
    const QByteArray other = QFile::encodeName(outputFolder + QStringLiteral("/.selvane-probe-%1-aA").arg(suffix));
    // The name is this probe's own: under another letter case it can only
    // be found where case is not told apart.
    traits.caseBlind = ::lstat(other.constData(), &status) == 0;
    // Modes count as kept only if the probe reads back as exactly 0600.
    traits.keepsModes = ::lstat(QFile::encodeName(probe).constData(), &status) == 0 && (status.st_mode & 0777) == 0600;
    (void)removeFile(probe, *written);
    return traits;
}

QList<QStringList> CaseCollisions(const OutputPlan& plan) {
    QHash<QString, QStringList> byFolded;
    QStringList order;
    // Groups targets by their case-folded form. Exact repeats are dropped, and the order in which
    // each group first appeared is kept, so the result is stable.
    const auto note = [&](const QString& target) {
        const QString folded = target.toCaseFolded();
        QStringList& group = byFolded[folded];
        if (group.contains(target)) return;
        if (group.isEmpty()) order.append(folded);
        group.append(target);
    };
    // Page targets are noted before copies. "/out/Index.html" and "/out/index.html" fold to one
    // key and come out as one group of two.
    for (const QString& target : plan.pageTargets) note(target);
    for (const FileCopy& copy : plan.copies) note(copy.target);
    QList<QStringList> collisions;
    for (const QString& folded : std::as_const(order)) {
        // Only groups of two or more distinct targets collide.
        if (byFolded[folded].size() > 1) collisions.append(byFolded[folded]);
    }
    return collisions;
}

QString CaseCollisionText(const QString& outputFolder, const QStringList& targets) {
    return QStringLiteral("Not written: %1 would be one file in the output folder %2, which does not tell names "
                          "apart by letter case (as FAT, exFAT and many shares), so none of them has been written "
                          "there. Rename all but one of their sources, or lock into a folder on another file "
                          "system.")
        .arg(targets.join(QStringLiteral(" and ")), outputFolder);
}

QString PrivacyLostNote(const OutputPlan& plan) {
    QStringList sources = plan.pages;
    for (const FileCopy& copy : plan.copies) sources.append(copy.source);
    QStringList privateFiles;
    for (const QString& source : std::as_const(sources)) {
        struct stat status {};
        // A source counts as private when neither its group nor others may read it (no 0044 bits);
        // a source that lstat cannot reach is not listed.
        if (::lstat(QFile::encodeName(source).constData(), &status) == 0 && (status.st_mode & 0044) == 0) {
            privateFiles.append(source);
        }
    }
    if (privateFiles.isEmpty()) return {};
    return QStringLiteral("The output folder %1 does not keep file permissions (as FAT, exFAT and many shares), so "
                          "%2 private file(s) of the sources are readable by everyone there: %3. Lock into a "
                          "folder on another file system to keep them private.")
        .arg(plan.outputFolder)
        .arg(privateFiles.size())
        .arg(privateFiles.join(QStringLiteral(", ")));
}

QStringList JobSourceFolders(const JobSourceChoice& choice) {
    QStringList pages;
    for (const QString& file : choice.files) pages.append(absoluteClean(file));
    QStringList sources;
    const auto addOnce = [&sources](const QString& folder) {
        if (!sources.contains(folder)) sources.append(folder);
    };
    for (const QString& added : choice.folders) {
        const QString folder = absoluteClean(added);
        // A chosen folder is kept only if some page lies in it or below it; a folder without a
        // page adds nothing.
        const bool holdsAPage = std::any_of(pages.cbegin(), pages.cend(), [&folder](const QString& page) {
            return isInside(QFileInfo(page).path(), folder);
        });
        if (holdsAPage) addOnce(folder);
    }
    // Each page not under a kept folder adds its own folder, once, after the chosen ones.
    for (const QString& page : std::as_const(pages)) {
        const QString folder = QFileInfo(page).path();
        const bool covered = std::any_of(sources.cbegin(), sources.cend(),
                                         [&folder](const QString& source) { return isInside(folder, source); });
        if (!covered) addOnce(folder);
    }
    return sources;
}

bool IsBackupName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".PreLock"), Qt::CaseInsensitive);
}

QString CommonBaseFolder(const QStringList& folders) {
    if (folders.isEmpty()) return {};
    // Compares path parts, not characters. "/a/b/c" and "/a/b/d" share "", "a" and "b", giving
    // "/a/b". "/a" and "/b" share only the empty first part, which joins to "" and becomes "/".
    QStringList common = absoluteClean(folders.first()).split(u'/');
    for (const QString& folder : folders) {
        const QStringList parts = absoluteClean(folder).split(u'/');
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
        common = common.mid(0, n);
    }
    const QString base = common.join(u'/');
    return base.isEmpty() ? QStringLiteral("/") : base;
}

Result<OutputPlan> PlanOutputFolder(const OutputFolderRequest& request) {
    if (request.outputFolder.trimmed().isEmpty()) {
        return Error{QStringLiteral("No output folder was given.")};
    }
    OutputPlan plan;
    plan.outputFolder = absoluteClean(request.outputFolder);
    plan.pagesOnly = request.pagesOnly;
    // A folder that does not exist yet is accepted here.
    if (QFileInfo::exists(plan.outputFolder) && !QFileInfo(plan.outputFolder).isDir()) {
        return Error{QStringLiteral("The output folder %1 is a file, not a folder.").arg(plan.outputFolder)};
    }

    QStringList sourceFolders;
    for (const QString& folder : request.sourceFolders) sourceFolders.append(absoluteClean(folder));
    // Page folders take part in the nesting checks and the base folder, even when no source folder
    // holds the page.
    QStringList allFolders = sourceFolders;
    for (const QString& page : request.pages) {
        plan.pages.append(absoluteClean(page));
        allFolders.append(QFileInfo(plan.pages.last()).path());
    }

    // Links are resolved on both sides, so a folder reached through a link is still caught. Equal
    // folders fail the first test, since a folder counts as inside itself.
    const QString output = resolved(plan.outputFolder);
    for (const QString& folder : std::as_const(allFolders)) {
        const QString source = resolved(folder);
        if (isInside(output, source)) {
            return Error{QStringLiteral("The output folder %1 lies inside the source folder %2, so "
                                        "the job would take its own output for pages to lock. "
                                        "Choose a folder outside the sources.")
                             .arg(plan.outputFolder, folder)};
        }
        if (isInside(source, output)) {
            return Error{QStringLiteral("The source folder %1 lies inside the output folder %2. "
                                        "Choose an output folder outside the sources.")
                             .arg(folder, plan.outputFolder)};
        }
    }

    plan.baseFolder = CommonBaseFolder(allFolders);
    const QDir base(plan.baseFolder);
    for (const QString& page : std::as_const(plan.pages)) {
        // Base "/site", page "/site/en/a.php" and output "/out" give the target "/out/en/a.php".
        plan.pageTargets.append(plan.outputFolder + QLatin1Char('/') + base.relativeFilePath(page));
    }
    if (!request.pagesOnly) {
        const QSet<QString> pages(plan.pages.cbegin(), plan.pages.cend());
        // Only the chosen source folders are walked for copies, each nested one once through its
        // outer folder; the folders of the pages are not walked.
        for (const QString& folder : outermostFolders(sourceFolders)) {
            collectCopies(folder, pages, plan, base);
        }
    }
    return plan;
}

Result<void> MakeTargetFolder(const QString& outputFolder, const QString& target) {
    const QString root = absoluteClean(outputFolder);
    if (!QDir().mkpath(root)) {
        return Error{QStringLiteral("Cannot create the output folder %1.").arg(root)};
    }
    // For a target straight in the root, the relative folder is "." and nothing more is made.
    const QString relative = QDir(root).relativeFilePath(QFileInfo(target).path());
    if (relative == u".") return {};
    QString folder = root;
    // Walks down part by part: target "/out/a/b/p.html" makes "/out/a" and then "/out/a/b",
    // refusing ".." and any link or file on the way.
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            return Error{QStringLiteral("%1 lies outside the output folder.").arg(target)};
        }
        folder += QLatin1Char('/') + part;
        const QFileInfo info(folder);
        if (info.isSymLink()) {
            return Error{QStringLiteral("%1 is a link; nothing is written through it.").arg(folder)};
        }
        if (info.exists() && !info.isDir()) {
            return Error{QStringLiteral("%1 is a file, not a folder.").arg(folder)};
        }
        if (!info.exists() && !QDir().mkdir(folder)) {
            return Error{QStringLiteral("Cannot create the folder %1.").arg(folder)};
        }
    }
    return {};
}

bool ReadInPieces(FileReadStream& file, const std::function<bool(QByteArrayView)>& take) {
    // Reads in pieces of 256 KiB. A read shorter than the buffer is taken as the end of the file,
    // and an empty read also ends the loop.
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qsizetype got = file.read(piece.data(), piece.size());
        if (got < 0) return false;
        // A taker that returns false stops the read, and the whole read counts as failed.
        if (got > 0 && !take(QByteArrayView(piece.constData(), got))) return false;
        if (got < piece.size()) return true;
    }
}

bool StreamComparison::take(QByteArrayView piece) {
    if (!m_same) return false;
    m_buffer.resize(piece.size());
    // Reads exactly as many bytes from the other stream as the piece holds; fewer bytes count as a
    // difference.
    const qsizetype got = m_file.read(m_buffer.data(), piece.size());
    m_same = got == piece.size() && QByteArrayView(m_buffer.constData(), got) == piece;
    return m_same;
}

bool StreamComparison::matchedWhole() {
    char more = 0;
    // The other stream must also be at its end, otherwise it is longer than what was compared.
    return m_same && m_file.read(&more, 1) == 0;
}

Result<CopyOutcome> CopyIntoOutput(const QString& outputFolder, const FileCopy& copy, const OutputForm* form) {
    // The source is read as it is, never through a link, and its copy keeps
    // its mode: a private file of the site stays private in the output. Files
    // are read and written in pieces, so their size does not matter.
    Result<FileReadStream> opened = openFileStream(copy.source);
    if (!opened) return opened.error();
    FileReadStream& source = opened.value();
    if (const Result<void> folder = MakeTargetFolder(outputFolder, copy.target); !folder) {
        return folder.error();
    }
    // The target is given the source's mode bits.
    const FileOwner owner = processOwnerWithMode(source.snapshot().owner.mode, copy.target);

    FileFault targetFault = FileFault::None;
    Result<FileReadStream> existing = openFileStream(copy.target, &targetFault);
    // A target is compared only when holdsOwnCopy accepts it. With a form, the form judges the
    // match; without one, equal sizes lead to a byte comparison in pieces.
    if (existing && holdsOwnCopy(existing->snapshot(), owner)) {
        FileReadStream& written = existing.value();
        bool same = false;
        if (form) {
            same = form->holds(written, source);
        } else if (written.snapshot().stamp.size == source.snapshot().stamp.size) {
            StreamComparison comparison(written);
            same = ReadInPieces(source, [&](QByteArrayView piece) { return comparison.take(piece); }) &&
                   comparison.matchedWhole();
        }
        if (same) return CopyOutcome::Unchanged;
        // The comparison has read the source, so it is wound back before the write; a failed
        // rewind ends the copy.
        if (!source.rewind()) return Error{source.error()};
    }
    // An existing target that failed to open for any other reason does not stop the write.
    if (targetFault == FileFault::Link) {
        return Error{QStringLiteral("%1 is a link; nothing is written through it.").arg(copy.target)};
    }
    // A file that is there already, whoever made it, is replaced by a new
    // file of this job's (a rename), never written into.
    WriteOptions options;
    options.owner = owner;
    // The target's stamp as found is passed to the atomic write as the one expected.
    if (existing) options.expected = existing->snapshot().stamp;
    // The copy takes the target's name only while the source still holds
    // what was read: a source written meanwhile leaves the earlier copy.
    options.sourcePath = copy.source;
    options.sourceStamp = source.snapshot().stamp;
    // Why making the bytes failed, unless it was the write, whose own error
    // the atomic write reports.
    QString failure;
    const ByteBlocks blocks = [&](const std::function<bool(QByteArrayView)>& write) {
        bool writeFailed = false;
        // Passes each piece on and records whether the write itself refused it, so that failure is
        // left to the atomic write's own error.
        const auto writing = [&](QByteArrayView piece) { return !(writeFailed = !write(piece)); };
        if (form) {
            const Result<void> made = form->make(source, writing);
            if (!made && !writeFailed) failure = made.errorMessage();
            return made.ok();
        }
        const bool copied = ReadInPieces(source, writing);
        if (!copied && !writeFailed) failure = source.error();
        return copied;
    };
    const Result<FileStamp> written = writeFileAtomically(copy.target, blocks, options);
    // A failure text from the source or the form is preferred over the atomic write's error.
    if (!written) return failure.isEmpty() ? written.error() : Error{failure};
    return CopyOutcome::Copied;
}

}  // namespace selvane
