/*
 * Builds the protections for files that are not pages. One writes a site file into the output
 * folder, either copied as it is or encrypted under the site key. The other refuses every page
 * with an error made by the function it is given. To encrypt, OutputFileProtection hands
 * CopyIntoOutput a form whose make seals the original and whose holds decrypts a written file to
 * compare it with the original; without encryption it passes no form. A failed copy is reported
 * and counts as not done.
 */
#include "jobs/Protection.h"

#include "engine/SiteFile.h"
#include "engine/StrongPage.h"

#include <QDir>

namespace selvane {

namespace {

// The lambda keeps a reference to the stream, so the stream must outlive every call of the
// returned reader.
ReadPiece readerOf(FileReadStream& file) {
    return [&file](char* buffer, qsizetype size) { return file.read(buffer, size); };
}

// A file of the site other than a page, written into the output folder as it
// is, or encrypted as a protected site file.
class OutputFileProtection : public Protection {
public:
    OutputFileProtection(const ProtectionContext& context, bool encrypt)
        : m_context(context), m_encrypt(encrypt) {}

    ProtectOutcome protect(const ProtectTarget& target, LockJobState&,
                           UserInteraction& interaction) override {
        OutputForm form;
        if (m_encrypt) {
            // The path below the site's root binds the file to its name.
            const SiteKey* siteKey = m_context.siteKey;
            // For example, output folder "/out" and target "/out/img/a.png" give "img/a.png". Both
            // lambdas capture this same name and type, so sealing and reading check against
            // identical values.
            const QString relative = QDir(m_context.output->outputFolder).relativeFilePath(target.outputPath);
            const QByteArray type = SiteFileContentType(relative);
            form.make = [siteKey, relative, type](FileReadStream& original, const WritePiece& write) {
                return WriteProtectedSiteFile(*siteKey, relative, type, readerOf(original), write);
            };
            form.holds = [siteKey, relative, type](FileReadStream& written, FileReadStream& original) {
                StreamComparison comparison(original);
                const Result<SiteFileHeader> header =
                    ReadProtectedSiteFile(*siteKey, relative, readerOf(written),
                                          [&](QByteArrayView piece) { return comparison.take(piece); });
                // The header's type must match, and the comparison must have matched the whole
                // original, not only a prefix of it.
                return header && header->type == type && comparison.matchedWhole();
            };
        }
        const Result<CopyOutcome> done =
            CopyIntoOutput(m_context.output->outputFolder, FileCopy{target.path, target.outputPath},
                           m_encrypt ? &form : nullptr);
        if (!done) {
            interaction.notify(MessageIcon::Error,
                               QStringLiteral("Can't copy %1 into the output folder. \r\n\r\n%2")
                                   .arg(target.path, done.errorMessage()));
            return ProtectOutcome::NotDone;
        }
        // Any successful outcome other than Copied, such as finding the bytes already there, maps
        // to Unchanged.
        return *done == CopyOutcome::Copied ? ProtectOutcome::Done : ProtectOutcome::Unchanged;
    }

private:
    // Only a reference is held: the ProtectionContext, and the site key it points to, must outlive
    // this protection and the lambdas it builds.
    const ProtectionContext& m_context;
    bool m_encrypt;
};

// Refuses every page handed to it, saying why.
class Refusal : public Protection {
public:
    explicit Refusal(QString (*reason)(const QString& pagePath)) : m_reason(reason) {}

    ProtectOutcome protect(const ProtectTarget& target, LockJobState&,
                           UserInteraction& interaction) override {
        interaction.notify(MessageIcon::Error, m_reason(target.path));
        return ProtectOutcome::NotDone;
    }

private:
    QString (*m_reason)(const QString& pagePath);
};

}  // namespace

std::unique_ptr<Protection> MakeSiteFileProtection(const ProtectionContext& context) {
    return std::make_unique<OutputFileProtection>(context, true);
}

std::unique_ptr<Protection> MakeCopyAsItIs(const ProtectionContext& context) {
    return std::make_unique<OutputFileProtection>(context, false);
}

std::unique_ptr<Protection> MakeRefusal(QString (*reason)(const QString& pagePath)) {
    return std::make_unique<Refusal>(reason);
}

}  // namespace selvane
