/*
 * Tests where a password guard goes into a server page. PlacePhpGuard scans PHP pages and skips
 * strings, comments, heredocs and nowdocs, so a "?>" inside them is not taken as the end of code.
 * It reports the offset for the guard and whether the page ends inside PHP code. PlaceAspGuard
 * keeps <%@ directives ahead of the guard, ComposeServerPage builds the finished page around the
 * guard, and a refused ProtectServerPage must leave the page and its backup untouched.
 */
#include "engine/Backup.h"
#include "server/GuardPlacement.h"
#include "server/ProtectPhp.h"

#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// One page shape and its expected result; name also names the generated test.
struct PhpShape {
    const char* name;
    QByteArray page;
    // The guard goes in front of this text of the page (empty: at the start).
    QByteArray guardBefore;
    bool closePhpAtEnd;
};

class PhpGuardPlacement : public ::testing::TestWithParam<PhpShape> {};

// The expected offset is where guardBefore occurs in the page, so rows give the anchor text rather
// than a number.
TEST_P(PhpGuardPlacement, FindsWhereTheGuardGoesAndHowThePageEnds) {
    const PhpShape& shape = GetParam();
    const Result<GuardPlacement> placement = PlacePhpGuard(shape.page);
    ASSERT_TRUE(placement.ok()) << placement.errorMessage().toStdString();
    const qsizetype expected = shape.guardBefore.isEmpty() ? 0 : shape.page.indexOf(shape.guardBefore);
    // Stops the row if guardBefore is not in the page, since indexOf would then give -1.
    ASSERT_GE(expected, 0);
    EXPECT_EQ(placement->insertAt, expected);
    EXPECT_EQ(placement->closePhpAtEnd, shape.closePhpAtEnd);
}

// Most rows expect the guard at offset 0. Only rows that open with declare or namespace statements
// expect it after them, since PHP requires those first. closePhpAtEnd is true when the page ends
// still inside code, and false when text follows a "?>" or when __halt_compiler ends the code.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhpGuardPlacement,
    ::testing::Values(
        PhpShape{"PlainHtml", "<html><body>hi</body></html>", {}, false},
        PhpShape{"ClosedCode", "<?php echo 1; ?>\n<p>x</p>", {}, false},
        PhpShape{"NoClosingTag", "<?php\necho 1;\n", {}, true},
        PhpShape{"OpenTagAtTheEnd", "<p>x</p><?php", {}, true},
        PhpShape{"EchoTag", "<p><?= $x ?></p><?=$y", {}, true},
        PhpShape{"CloseTagInStrings", "<?php $a = '?>'; $b = \"?>\\\"?>\"; $c = `?>`;", {}, true},
        PhpShape{"EscapedQuotes", "<?php $a = 'it\\'s ?> \\\\'; ?>done", {}, false},
        PhpShape{"Interpolation", "<?php $a = \"{$x[\"?>\"]} ${y['}']}\";", {}, true},
        PhpShape{"BlockComment", "<?php /* ?> */ echo 1;", {}, true},
        PhpShape{"LineCommentEndsAtCloseTag", "<?php // note ?>\n<p>x</p>", {}, false},
        PhpShape{"HashCommentEndsAtCloseTag", "<?php # note ?><p>x</p>", {}, false},
        PhpShape{"LineCommentAtTheEnd", "<?php echo 1;\n// the end", {}, true},
        PhpShape{"AttributeIsCode", "<?php #[Pure]\nfunction f() {} ?>x", {}, false},
        PhpShape{"Heredoc", "<?php $a = <<<EOT\n  ?> {$b['?>']}\n  EOT;\n?>\n<p>x</p>", {}, false},
        PhpShape{"HeredocQuotedName", "<?php $a = <<<\"EOT\"\n?>\nEOT;\n", {}, true},
        PhpShape{"NowdocHoldsCloseTag", "<?php $a = <<<'EOT'\n?> {$x\nEOT;\n", {}, true},
        PhpShape{"HeredocNameInsideWord", "<?php $a = <<<END\nENDING ?>\nEND;\n?>", {}, false},
        PhpShape{"XmlDeclarationIsText", "<?xml version=\"1.0\"?>\n<?php echo 1;", {}, true},
        PhpShape{"HaltCompiler", "<?php echo 1; __halt_compiler(); data <?php '", {}, false},
        PhpShape{"TwoBlocks", "<?php echo 1; ?><p>x</p><?php\necho 2;", {}, true},
        PhpShape{"StrictTypes", "<?php\ndeclare(strict_types=1);\necho 1;", "\necho 1;", true},
        PhpShape{"TwoDeclares", "<?PHP declare(strict_types=1); declare(ticks=1);\n?>x", "\n?>x", false},
        PhpShape{"Namespace", "<?php\n/* c */ declare(strict_types=1);\n// c\nnamespace App\\Web;\nf();", "\nf();", true},
        PhpShape{"NamespaceOperatorIsACall", "<?php namespace\\f(); ?>", {}, false},
        PhpShape{"DeclareAfterText", " <?php declare(strict_types=1); ?>", {}, false},
        PhpShape{"Bom", "\xef\xbb\xbf<?php echo 1;", {}, true}),
    [](const ::testing::TestParamInfo<PhpShape>& row) { return row.param.name; });

// Each refused page must give a reason naming the construct. For unclosed ones the reason also
// names the line it starts on, counting from 1.
TEST(PhpGuardPlacementRefusals, SaysWhyAndWhere) {
    const struct {
        QByteArray page;
        const char* reason;
    } rows[] = {
        {"<p>a</p>\n<? echo 1; ?>", "Line 2 opens PHP code with the short tag"},
        {"<?php\n$a = 'open;", "The string that starts on line 2 is not closed"},
        {"<?php $a = \"{$b['x']\";", "The string that starts on line 1 is not closed"},
        {"<?php\n\n/* open", "The comment that starts on line 3 is not closed"},
        {"<?php $a = <<<EOT\ntext\nEOTX;\n", "The heredoc that starts on line 1 is not closed"},
        {"<?php $a = <<<'E'\ntext\n", "The nowdoc that starts on line 1 is not closed"},
        {"<?php declare(ticks=1) { f(); }", "declare(...) block"},
        {"<?php declare(strict_types=1);\nnamespace App { f(); }", "namespace with braces"},
    };
    // contains() rather than equality, so only the named part of each message is fixed.
    for (const auto& row : rows) {
        const Result<GuardPlacement> placement = PlacePhpGuard(row.page);
        ASSERT_FALSE(placement.ok()) << row.page.constData();
        EXPECT_TRUE(placement.errorMessage().contains(QLatin1String(row.reason)))
            << placement.errorMessage().toStdString();
    }
}

// After a directive the guard goes right at its end: `<%@ LANGUAGE="VBSCRIPT" %>` is 26
// characters, so the offset is 26, before the CRLF. With two directives the guard goes at the
// first text after both. An unclosed directive is refused, and an ASP page never reports
// closePhpAtEnd.
TEST(AspGuardPlacement, DirectivesStayFirst) {
    EXPECT_EQ(PlaceAspGuard("<% x %>")->insertAt, 0);
    EXPECT_EQ(PlaceAspGuard("<%@ LANGUAGE=\"VBSCRIPT\" %>\r\n<% x %>")->insertAt, 26);
    const QByteArray two = "\r\n<%@ Page %> <%@ Import Namespace=\"A\" %><p>";
    EXPECT_EQ(PlaceAspGuard(two)->insertAt, two.indexOf("<p>"));
    EXPECT_FALSE(PlaceAspGuard("<%@ Page ").ok());
    EXPECT_FALSE(PlaceAspGuard("<p>x</p>").value().closePhpAtEnd);
}

// The guard goes at the placement, then "?>" is added if the page ends inside PHP, then the
// suffix, a CRLF and the protected-page comment. For a namespace page, the code before the insert
// point is closed with "?>", the guard follows, and PHP is reopened with "<?php" and a CRLF before
// the rest. The fourth argument is true for the PHP pages here and false for the ASP page; a short
// tag makes the call fail.
TEST(ComposeServerPage, LayoutAroundTheGuard) {
    const QByteArray comment = "\r\n<!--This Page is Password Protected-->";
    EXPECT_EQ(*ComposeServerPage("[G]", "<p>x</p>", "[S]", true), QByteArray("[G]<p>x</p>[S]" + comment));
    EXPECT_EQ(*ComposeServerPage("[G]", "<?php f();", "[S]", true), QByteArray("[G]<?php f();?>[S]" + comment));
    EXPECT_EQ(*ComposeServerPage("[G]", "<?php namespace A;\nf();", "[S]", true),
              QByteArray("<?php namespace A;?>[G]<?php\r\n\nf();?>[S]" + comment));
    EXPECT_EQ(*ComposeServerPage("[G]", "<%@ Page %><% x %>", "[S]", false),
              QByteArray("<%@ Page %>[G]<% x %>[S]" + comment));
    EXPECT_FALSE(ComposeServerPage("[G]", "<? f();", "[S]", true).ok());
}

// The settings are single-password mode with a template holding the htform form, and the page
// opens code with a short tag, so ProtectServerPage must return false.
TEST(ProtectServerPageRefusal, LeavesPageAndBackupAloneWithAMessage) {
    testing::TempDir dir;
    testing::ScriptedInteraction ui;
    LockSettings settings;
    settings.SingleMode = true;
    settings.SinglePassword = "pw";
    settings.TemplatePath = dir.write(QStringLiteral("login.html"), "<form name=\"htform\"></form>");
    const QByteArray page = "<p>x</p>\n<? echo 1;";
    const QString path = dir.write(QStringLiteral("short.php"), page);
    LockedBeforeChoice choice = LockedBeforeChoice::Ask;
    EXPECT_FALSE(ProtectServerPage(path, choice, true, settings, ui));
    // The page bytes must be unchanged and no backup file made, so a refusal writes nothing to
    // disk.
    EXPECT_EQ(testing::TempDir::read(path), page);
    EXPECT_FALSE(QFileInfo::exists(BackupPathOf(path)));
    // Exactly one message, naming the page and the short tag.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.contains(path));
    EXPECT_TRUE(ui.messages[0].text.contains(QLatin1String("short tag")));
}

}  // namespace
}  // namespace selvane
