/*
 * Shows the problems of a finished job in a read-only, selectable text box, grouped by reason
 * through GroupedProblems, with a button that copies that same text to the clipboard. The summary
 * counts the problems as passed in, not the groups.
 */
#include "wizard/JobProblemsDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace selvane {

namespace {

// The core's messages break their lines the Windows way; one paragraph an
// entry reads better in a list.
QString entryText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.trimmed();
}

}  // namespace

QString GroupedProblems(const QStringList& problems) {
    // A problem reads "what was not done" then, after a blank line, why; the
    // pages that share a reason are listed under it once.
    QStringList reasons;
    QHash<QString, QStringList> what;
    for (const QString& problem : problems) {
        const QString entry = entryText(problem);
        // Only the first blank line splits the entry. The head is the text before it and the
        // reason is everything after it, so a reason may span several paragraphs. With no blank
        // line, the whole entry is the head and the reason is empty.
        const qsizetype gap = entry.indexOf(QStringLiteral("\n\n"));
        const QString reason = gap < 0 ? QString() : entry.mid(gap + 2).trimmed();
        const QString head = gap < 0 ? entry : entry.left(gap).trimmed();
        // reasons keeps the order in which each reason was first seen, which the QHash alone would
        // not.
        if (!what.contains(reason)) reasons.append(reason);
        what[reason].append(head);
    }
    QStringList groups;
    for (const QString& reason : std::as_const(reasons)) {
        const QStringList& heads = what[reason];
        if (reason.isEmpty()) {
            // Entries with no reason stay whole, one paragraph each.
            groups.append(heads.join(QStringLiteral("\n\n")));
            continue;
        }
        // Example: "a.html not locked\r\n\r\nAccess denied" and "b.html not locked\r\n\r\nAccess
        // denied" become "Access denied" followed by "  a.html not locked" and "  b.html not
        // locked", each on its own line.
        groups.append(reason + QStringLiteral("\n  ") + heads.join(QStringLiteral("\n  ")));
    }
    return groups.join(QStringLiteral("\n\n"));
}

JobProblemsDialog::JobProblemsDialog(const QString& verb, const QStringList& problems, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("JobProblemsDialog"));
    setWindowTitle(QStringLiteral("%1: what was not done").arg(verb));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    // The count is that of the messages passed in, before any grouping.
    LblSummary = new QLabel(
        QStringLiteral("%1 problem(s) during the job. These pages or files have not been done:").arg(problems.size()),
        this);
    LblSummary->setObjectName(QStringLiteral("LblSummary"));
    LblSummary->setWordWrap(true);

    EdtProblems = new QPlainTextEdit(GroupedProblems(problems), this);
    EdtProblems->setObjectName(QStringLiteral("EdtProblems"));
    EdtProblems->setReadOnly(true);
    // Read-only but selectable, so parts can be copied by hand as well as with Copy.
    EdtProblems->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EdtProblems->setMinimumSize(520, 220);

    BtnCopy = new QPushButton(QStringLiteral("&Copy"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    connect(BtnCopy, &QPushButton::clicked, this, &JobProblemsDialog::copyToClipboard);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(LblSummary, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnCopy);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(EdtProblems, 1);
    layout->addLayout(buttons);
}

QString JobProblemsDialog::problemsText() const {
    return EdtProblems->toPlainText();
}

void JobProblemsDialog::copyToClipboard() {
    // Copies the grouped text as shown, not the raw messages.
    QApplication::clipboard()->setText(problemsText());
}

}  // namespace selvane
