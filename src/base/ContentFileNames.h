#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace selvane {

// A page with a stand-alone login keeps its text in a content file beside it,
// named after the page. The folder scan passes such files over and the lock
// and un-lock jobs find them again, so the naming rule and the mark a content
// file carries live here, below both.

// The number and identifier that every content file name of one program run
// carries. Only they hide the address of the content files, so they come from
// the system's secure random source.
struct StandaloneRunValues {
    QByteArray number;      // decimal
    QByteArray identifier;  // 12 letters and digits, never "y" or "z"
};

// The values of this program run: drawn at the first call, the same afterwards.
const StandaloneRunValues& StandaloneRunValuesOfThisRun();

// The values from a source of non-negative 31-bit draws: two draws for the
// number, then one draw for each character of the identifier.
StandaloneRunValues DrawStandaloneRunValues(const std::function<quint32()>& draw);

// "<base>_lockcontent_<number><identifier><.ext>", the base being the page's
// file name cut before its last "." and the extension lowercased.
QString ContentFileName(const QString& pageFileName, const StandaloneRunValues& run);

// "<base>_lockcontent": what every content file name of the page starts with.
QString ContentFilePrefix(const QString& pageFileName);

// Whether `name` is a content file name of the page, of any program run (or
// the "<base>_lockcontent<.ext>" of older releases).
bool IsContentFileNameOf(const QString& pageFileName, const QString& name);

// The script a content file runs first: without the login's cookie the browser
// goes back to the locked page, whose address follows this text.
QByteArray ContentGuardMark();

// ASCII text as UTF-16 code units in the given byte order.
QByteArray AsciiAsUtf16(const QByteArray& ascii, bool littleEndian);

// Whether a file is the content file of some page: its name has the form
// ContentFileName gives (or that of older releases) and it carries the guard
// mark, in 8-bit text or UTF-16.
bool IsStandaloneContentFile(const QString& path);

}  // namespace selvane
