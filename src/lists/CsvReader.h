#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "base/Result.h"

namespace selvane {

// One record of a CSV file and the line it starts on (1 for the first).
struct CsvRecord {
    int line = 0;
    QList<QByteArray> fields;
};

// Reads CSV text as RFC 4180 has it: fields separated by commas, records by
// CR LF (or a lone LF or CR); a field in double quotes may hold commas, line
// breaks and doubled quotes (""). A UTF-8 byte-order mark at the start is
// skipped; blanks (spaces, tabs) around a field are no part of it, while a
// quoted field keeps every character inside its quotes. Empty lines are no
// records. A quote inside an
// unquoted field, text after a closing quote, or a quote never closed is an
// error that names its line.
Result<QList<CsvRecord>> readCsvRecords(const QByteArray& text);

// The fields of one line when it is strict CSV as above; nothing otherwise.
std::optional<QList<QByteArray>> csvLineFields(const QByteArray& line);

// One field as a CSV writer quotes it: in double quotes, its quotes doubled.
QByteArray csvQuoted(const QByteArray& field);

}  // namespace selvane
