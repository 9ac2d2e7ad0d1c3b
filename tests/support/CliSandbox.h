#pragma once

#include <gtest/gtest.h>

#include <QDir>

#include "support/CliRun.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

namespace selvane::testing {

// A test of the command line in a folder of its own: an installation with the
// shipped templates, a site folder, a password file, and the last run's
// output and errors.
class CliSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        install = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(install);
        installTemplates(install);
        site = dir.filePath(QStringLiteral("site"));
        passwordFile = dir.write(QStringLiteral("password.txt"), "open sesame\n");
    }

    // Runs the command line in-process; its exit code.
    int run(const QStringList& arguments) {
        const CliRun result = runCli(install, arguments);
        output = result.out;
        errors = result.err;
        return result.code;
    }

    // "lock" with the password file, then the other arguments.
    QStringList lock(const QStringList& more) const {
        return QStringList{QStringLiteral("lock"), QStringLiteral("--password-file"),
                           passwordFile} +
               more;
    }

    static QByteArray pageBytes(const QByteArray& title) {
        return "<html><head><title>" + title + "</title></head><body><p>Text of " + title +
               "</p></body></html>";
    }

    TempDir dir;
    QString install;
    QString site;
    QString passwordFile;
    QString output;
    QString errors;
};

}  // namespace selvane::testing
