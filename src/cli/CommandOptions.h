#pragma once

#include "cli/CliInteraction.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace selvane::cli {

// A command line as the parser read it: the command, its options and the pages
// or folders it names.
struct CommandOptions {
    QString command;
    QString project;
    QString options;
    QString templateFile;
    QString passwordFile;
    QString passwordEnv;
    QString users;
    QString output;
    QString user;
    std::optional<IfLocked> ifLocked;
    bool noBackup = false;
    bool strong = false;
    bool compatibleAsp = false;
    bool pagesOnly = false;
    bool quiet = false;
    QStringList pages;
    QStringList publicFiles;
    QStringList protectFiles;
};

}  // namespace selvane::cli
