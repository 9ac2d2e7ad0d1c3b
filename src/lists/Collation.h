#pragma once

#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>

namespace selvane {

// The locale order the lists keep: the file list ignores letter case, users and
// extra passwords respect it. Where case counts, texts are ranked first as if
// it did not, so that case twins (alice, Alice) stand next to each other under
// every locale, the C locale's code-point order included; the locale's case
// order then decides between them. Texts the collation ranks equal but that differ
// (ignorable characters, another letter case when case is ignored, bytes that
// are no text of the locale) are ordered by their characters, so that two
// different entries are never taken for one.
class TextCollation {
public:
    explicit TextCollation(Qt::CaseSensitivity sensitivity, const QLocale& locale = QLocale());

    void setLocale(const QLocale& locale);
    QLocale locale() const { return m_collator.locale(); }

    int compare(const QString& a, const QString& b) const;
    // 8-bit texts are read in the local 8-bit encoding; when they read the same,
    // their bytes decide.
    int compare(const QByteArray& a, const QByteArray& b) const;

    bool equal(const QString& a, const QString& b) const { return compare(a, b) == 0; }
    bool equal(const QByteArray& a, const QByteArray& b) const { return compare(a, b) == 0; }

private:
    QCollator m_collator;
    QCollator m_caseBlind;  // ranks case twins equal
    Qt::CaseSensitivity m_sensitivity;
};

// How an 8-bit text of a list reads as characters (for collation and messages).
inline QString textOf(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

}  // namespace selvane
