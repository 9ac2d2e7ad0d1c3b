#pragma once

#include "base/FileIo.h"
#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace selvane {

// Locking into an output folder: the sources are read and never written; the
// folder receives the locked pages at the paths they have below the sources,
// and the other files of the source folders copied as they are, so that it
// can go onto the web server as it stands. No backup copies are made: the
// sources are the originals.

struct OutputFolderRequest {
    QString outputFolder;
    // Folders whose other files (styles, images, scripts) are copied, with
    // their sub-folders.
    QStringList sourceFolders;
    // The pages to lock, full paths.
    QStringList pages;
    // Copy nothing but the locked pages.
    bool pagesOnly = false;
};

// What the user chose for a job: folders added whole (their pages found by a
// scan) and files added one by one, or listed by a project.
struct JobSourceChoice {
    QStringList folders;
    QStringList files;
};

// The folders whose other files go into an output folder with the pages, the
// same for the wizard and the command line: every folder added whole that
// still holds a page of the job, and the folder of each page that lies in
// none of them. Absolute, clean, each once, in the order first met.
QStringList JobSourceFolders(const JobSourceChoice& choice);

// A file of the source folders that the output folder does not get, and why.
struct LeftOutFile {
    QString path;
    QString reason;
};

struct FileCopy {
    QString source;
    QString target;
};

struct OutputPlan {
    QString outputFolder;  // absolute, without a trailing separator
    QString baseFolder;    // the folder the relative paths start from
    QStringList pages;     // in the order of the request
    QStringList pageTargets;  // where each page's locked text goes
    QList<FileCopy> copies;
    // Links met in the source folders: never followed, never copied, since
    // they could bring files from outside the site into it.
    QStringList skippedLinks;
    // Other files of the source folders that cannot go into the output
    // folder, each with the reason: names that are not valid UTF-8, pipes,
    // devices. Backup copies and version-control folders are left out on
    // purpose and not listed.
    QList<LeftOutFile> leftOut;
    // Nothing but the locked pages goes into the folder.
    bool pagesOnly = false;
};

// The folder the relative paths start from: the deepest folder that holds
// every source folder and the folder of every page.
QString CommonBaseFolder(const QStringList& folders);

// Works out where everything goes. Refuses an output folder that lies inside a
// source folder or the folder of a page (the job would take its own output for
// sources) or that holds one of them, and two sources that would land on the
// same path. Nothing is written.
Result<OutputPlan> PlanOutputFolder(const OutputFolderRequest& request);

// Creates the folder of a target below the output folder, one level at a time;
// a level that is a link or not a folder is refused, so nothing is ever
// written outside the output folder.
Result<void> MakeTargetFolder(const QString& outputFolder, const QString& target);

enum class CopyOutcome { Copied, Unchanged };

// What the output folder gets for a source file other than its bytes as they
// are: `make` writes the form of the original, read from its start, to
// `write` piece by piece; `holds` tells whether the file there already stands
// for this original (both read from their start), so it is left as it is.
// Neither needs a file whole in memory.
struct OutputForm {
    std::function<Result<void>(FileReadStream& original, const std::function<bool(QByteArrayView)>& write)> make;
    std::function<bool(FileReadStream& written, FileReadStream& original)> holds;
};

// Copies one file into the output folder through an atomic replace, as it is
// or in the given form, piece by piece. A target that holds the same already is
// left as it is, so that a second run changes only the files whose content
// changed.
Result<CopyOutcome> CopyIntoOutput(const QString& outputFolder, const FileCopy& copy,
                                   const OutputForm* form = nullptr);

// What the file system of an output folder keeps apart: names that differ
// only in letter case, and permissions (FAT, exFAT and many shares keep
// neither: every file there may be read by everyone).
struct OutputFolderTraits {
    bool caseBlind = false;
    bool keepsModes = true;
};

// Finds out by writing a private probe file into the existing folder (with the
// atomic-write helper) and looking at it under another letter case; the probe
// is removed again.
Result<OutputFolderTraits> ProbeOutputFolder(const QString& outputFolder);

// Targets of the plan (pages and copies) that would land on one file in a
// folder that does not tell letter case apart: each group, in plan order.
QList<QStringList> CaseCollisions(const OutputPlan& plan);
// Why a group of CaseCollisions is left out of the output folder.
QString CaseCollisionText(const QString& outputFolder, const QStringList& targets);

// Said once when a private source (without read permission for its group or
// others) goes into a folder that does not keep permissions; empty when none
// does.
QString PrivacyLostNote(const OutputPlan& plan);

// Whether a file name is a backup copy (".PreLock" in any letter case). Backup
// copies hold the originals of pages locked in place and never go into an
// output folder.
bool IsBackupName(const QString& fileName);

// Hands what `file` reads from its position on to `take`, piece by piece;
// false when reading fails or `take` refuses a piece.
bool ReadInPieces(FileReadStream& file, const std::function<bool(QByteArrayView)>& take);

// Compares what `file` reads, from its position on, with bytes handed over
// piece by piece.
class StreamComparison {
public:
    explicit StreamComparison(FileReadStream& file) : m_file(file) {}
    // Whether the file's next bytes are these.
    bool take(QByteArrayView piece);
    // Whether everything matched and the file has no byte more.
    bool matchedWhole();

private:
    FileReadStream& m_file;
    QByteArray m_buffer;
    bool m_same = true;
};

}  // namespace selvane
