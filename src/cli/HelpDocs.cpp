/*
 * Turns the program's --help text into a man page and a bash completion script. parseHelp reads
 * the lines once with a small state machine, sorting them into usage lines, description, general
 * options, one option list per "Options of <name>:" header, a trailer and examples.
 * manPageFromHelp and bashCompletionFromHelp each parse the help afresh and render from that
 * structure, so both depend on the help text's layout: two-space indents for usage, options and
 * examples, six spaces for an option's continued text.
 */
#include "cli/HelpDocs.h"

#include <QRegularExpression>

namespace selvane::cli {

namespace {

// Example: "  -o, --output FILE  Where to write" gives "-o", "--output", "FILE" and "Where to
// write"; a value is one word after a single space, while the text needs two or more spaces before
// it.
const QRegularExpression kOptionLine(
    QStringLiteral("^  (?:(-[a-zA-Z]), )?(--[a-z][a-z-]*)(?: ([^ ]+))?(?:  +(.*))?$"));
const QRegularExpression kCommandList(QStringLiteral("^Options of ([a-z]+):$"));

// Text for roff: a backslash is doubled, a leading dot or quote is escaped,
// and the minus signs of options are real hyphen-minus characters.
QString roff(QString text) {
    // Backslashes are escaped first; done after the hyphens, the backslashes added for them would
    // be doubled as well.
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    // The zero-width "\&" stops roff from reading the line as a request; only the start of the
    // whole text is checked.
    if (text.startsWith(u'.') || text.startsWith(u'\'')) text.prepend(QStringLiteral("\\&"));
    return text;
}

// Each line is trimmed, so a wrapped paragraph becomes one line with single spaces between words.
QString joinText(const QStringList& lines) {
    QStringList words;
    for (const QString& line : lines) words.append(line.trimmed());
    return words.join(u' ');
}

// What the shell offers for an option's value.
QString completionFor(const HelpOption& option) {
    const QString& value = option.value;
    // Example: a value "a|b" offers exactly the words "a" and "b".
    if (value.contains(u'|')) {
        return QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))")
            .arg(QString(value).replace(u'|', u' '));
    }
    if (value == u"DIR" || value == u"FOLDER") return QStringLiteral("COMPREPLY=($(compgen -d -- \"$cur\"))");
    if (value == u"VAR") return QStringLiteral("COMPREPLY=($(compgen -v -- \"$cur\"))");
    if (value == u"NAME") return QStringLiteral("COMPREPLY=()");
    const qsizetype dot = value.lastIndexOf(u'.');
    // Example: "FILE.txt" offers only .txt files plus folders to descend into; dot > 0 keeps a
    // leading dot from counting as an extension.
    if (dot > 0) {
        return QStringLiteral("COMPREPLY=($(compgen -f -X '!*.%1' -- \"$cur\") $(compgen -d -- \"$cur\"))")
            .arg(value.mid(dot + 1));
    }
    // Any other value completes to any file.
    return QStringLiteral("COMPREPLY=($(compgen -f -- \"$cur\"))");
}

}  // namespace

ParsedHelp parseHelp(const QString& help) {
    ParsedHelp parsed;
    enum class Part { Start, Usage, Description, Options, Trailer, Examples } part = Part::Start;
    // Points into the current option list; it is set again right after each append to commands,
    // since an append may move the elements it pointed into.
    QList<HelpOption>* options = nullptr;
    for (const QString& line : help.split(u'\n')) {
        if (line == u"Usage:") {
            part = Part::Usage;
            continue;
        }
        if (const QRegularExpressionMatch list = kCommandList.match(line); list.hasMatch()) {
            parsed.commands.append(HelpCommand{list.captured(1), {}});
            options = &parsed.commands.last().options;
            part = Part::Options;
            continue;
        }
        if (line == u"Examples:") {
            part = Part::Examples;
            continue;
        }
        // Option-shaped lines inside the usage block are usage lines. An option line outside an
        // option list starts the general list; one that follows options or a command header joins
        // that list.
        if (const QRegularExpressionMatch option = kOptionLine.match(line);
            option.hasMatch() && part != Part::Usage) {
            if (part != Part::Options) options = &parsed.general;
            part = Part::Options;
            HelpOption entry{option.captured(2), option.captured(3), {}, option.captured(1)};
            // No text on the option's own line leaves its text empty until continuation lines
            // arrive.
            if (!option.captured(4).isEmpty()) entry.text.append(option.captured(4));
            options->append(entry);
            continue;
        }
        switch (part) {
            case Part::Start:
                break;
            case Part::Usage:
                // The first line without the two-space indent, even an empty one, ends the usage
                // and begins the description; empty edges are trimmed after the loop.
                if (line.startsWith(QStringLiteral("  "))) {
                    parsed.usage.append(line.trimmed());
                } else {
                    part = Part::Description;
                    parsed.description.append(line);
                }
                break;
            case Part::Description:
                parsed.description.append(line);
                break;
            case Part::Options:
                // A six-space line continues the last option's text; any other non-empty line ends
                // the options and starts the trailer; empty lines are dropped.
                if (line.startsWith(QStringLiteral("      ")) && options && !options->isEmpty()) {
                    options->last().text.append(line.trimmed());
                } else if (!line.isEmpty()) {
                    part = Part::Trailer;
                    parsed.trailer.append(line);
                }
                break;
            case Part::Trailer:
                // Indented lines in the trailer are dropped.
                if (!line.startsWith(QStringLiteral("  "))) parsed.trailer.append(line);
                break;
            case Part::Examples:
                // The two-space indent is removed; a non-empty unindented line returns to the
                // trailer.
                if (line.startsWith(QStringLiteral("  "))) {
                    parsed.examples.append(line.mid(2));
                } else if (!line.isEmpty()) {
                    part = Part::Trailer;
                    parsed.trailer.append(line);
                }
                break;
        }
    }
    // Blank lines around the description would become empty paragraphs in the man page.
    while (!parsed.description.isEmpty() && parsed.description.first().isEmpty()) {
        parsed.description.removeFirst();
    }
    while (!parsed.description.isEmpty() && parsed.description.last().isEmpty()) {
        parsed.description.removeLast();
    }
    return parsed;
}

QString manPageFromHelp(const QString& help, const QString& version) {
    const ParsedHelp parsed = parseHelp(help);
    QString page;
    page += QStringLiteral(".TH SELVANE\\-CLI 1 \"\" \"selvane-cli %1\" \"User Commands\"\n").arg(version);
    page += QStringLiteral(".SH NAME\nselvane\\-cli \\- password\\-protect web pages before they go onto a web server\n");
    page += QStringLiteral(".SH SYNOPSIS\n");
    for (const QString& usage : parsed.usage) page += QStringLiteral(".B %1\n.br\n").arg(roff(usage));
    page += QStringLiteral(".SH DESCRIPTION\n");
    QStringList paragraph;
    // Blank lines in the description separate paragraphs; each paragraph becomes one roff line
    // followed by .PP.
    const auto flush = [&page, &paragraph] {
        if (paragraph.isEmpty()) return;
        page += roff(joinText(paragraph)) + QStringLiteral("\n.PP\n");
        paragraph.clear();
    };
    for (const QString& line : parsed.description) {
        if (line.isEmpty()) {
            flush();
        } else {
            paragraph.append(line);
        }
    }
    flush();
    const auto writeOptions = [&page](const QList<HelpOption>& options) {
        for (const HelpOption& option : options) {
            // A tagged paragraph: the bold tag is "-o, --output", or only the long name when there
            // is no short one, with any value after it in italics.
            page += QStringLiteral(".TP\n.B %1").arg(
                roff(option.shortName.isEmpty() ? option.name : option.shortName + QStringLiteral(", ") + option.name));
            if (!option.value.isEmpty()) page += QStringLiteral(" \\fI%1\\fR").arg(roff(option.value));
            page += u'\n' + roff(joinText(option.text)) + u'\n';
        }
    };
    for (const HelpCommand& command : parsed.commands) {
        page += QStringLiteral(".SH OPTIONS OF %1\n").arg(command.name.toUpper());
        writeOptions(command.options);
    }
    page += QStringLiteral(".SH GENERAL OPTIONS\n");
    writeOptions(parsed.general);
    QStringList output;
    QStringList exitStatus;
    for (const QString& line : parsed.trailer) {
        // Everything from the first line starting "Exit status:" goes to EXIT STATUS; the lines
        // before it go to OUTPUT.
        if (line.startsWith(QStringLiteral("Exit status:")) || !exitStatus.isEmpty()) {
            exitStatus.append(line);
        } else {
            output.append(line);
        }
    }
    if (!output.isEmpty()) page += QStringLiteral(".SH OUTPUT\n") + roff(joinText(output)) + u'\n';
    if (!exitStatus.isEmpty()) page += QStringLiteral(".SH EXIT STATUS\n") + roff(joinText(exitStatus)) + u'\n';
    if (!parsed.examples.isEmpty()) {
        // Command lines as they are typed, one a line; a line starting with
        // "#" says what the next ones do.
        page += QStringLiteral(".SH EXAMPLES\n.nf\n");
        // Between .nf and .fi roff does not fill, so each example keeps its own line.
        for (const QString& example : parsed.examples) page += roff(example) + u'\n';
        page += QStringLiteral(".fi\n");
    }
    page += QStringLiteral(".SH SEE ALSO\n.BR selvane (1)\n");
    return page;
}

QString bashCompletionFromHelp(const QString& help) {
    const ParsedHelp parsed = parseHelp(help);
    QStringList commands;
    for (const HelpCommand& command : parsed.commands) commands.append(command.name);
    QStringList general;
    // The first word after the program name completes from the commands and the general options
    // together.
    for (const HelpOption& option : parsed.general) {
        if (!option.shortName.isEmpty()) general.append(option.shortName);
        general.append(option.name);
    }

    QString script;
    script += QStringLiteral("# bash completion for selvane-cli, made from its --help\n");
    script += QStringLiteral("_selvane_cli() {\n");
    script += QStringLiteral("    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n");
    script += QStringLiteral("    if [[ $COMP_CWORD -eq 1 ]]; then\n");
    script += QStringLiteral("        COMPREPLY=($(compgen -W \"%1 %2\" -- \"$cur\"))\n")
                  .arg(commands.join(u' '), general.join(u' '));
    script += QStringLiteral("        return\n    fi\n");
    script += QStringLiteral("    case \"${COMP_WORDS[1]}\" in\n");
    for (const HelpCommand& command : parsed.commands) {
        QStringList names;
        for (const HelpOption& option : command.options) names.append(option.name);
        // Inside a command, a previous word that is an option taking a value completes that value
        // through completionFor and returns.
        script += QStringLiteral("    %1)\n        case \"$prev\" in\n").arg(command.name);
        for (const HelpOption& option : command.options) {
            if (option.value.isEmpty()) continue;
            script += QStringLiteral("        %1) %2; return ;;\n").arg(option.name, completionFor(option));
        }
        script += QStringLiteral("        esac\n");
        // Otherwise a word starting with "-" completes from that command's option names, and any
        // other word from file names.
        script += QStringLiteral("        if [[ \"$cur\" == -* ]]; then\n");
        script += QStringLiteral("            COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n").arg(names.join(u' '));
        script += QStringLiteral("        else\n            COMPREPLY=($(compgen -f -- \"$cur\"))\n        fi\n        ;;\n");
    }
    // "-o filenames" has bash treat the offers as file names, as for a folder it is given.
    script += QStringLiteral("    esac\n}\ncomplete -o filenames -F _selvane_cli selvane-cli\n");
    return script;
}

}  // namespace selvane::cli
