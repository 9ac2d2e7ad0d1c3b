#pragma once

#include <QTextStream>

namespace selvane::cli {

// Where a command reads and writes; tests hand in streams over strings.
struct CliStreams {
    QTextStream& in;
    QTextStream& out;
    QTextStream& err;
};

}  // namespace selvane::cli
