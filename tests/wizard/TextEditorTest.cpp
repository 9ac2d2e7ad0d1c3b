// Which program edits a page as text: the user's editor, else the desktop's
// program for plain text, and never the browser.
#include "ScriptedWizardInteraction.h"
#include "support/TempDir.h"
#include "wizard/FileShell.h"
#include "wizard/TextEditor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QUrl>

#include <optional>

namespace selvane::testing {
namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    // Each touched variable is put back: one that existed gets its old value, and one that did not
    // exist is unset again.
    ~ScopedEnvironment() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value()) {
                qputenv(it.key().constData(), *it.value());
            } else {
                qunsetenv(it.key().constData());
            }
        }
    }
    void set(const char* name, const QByteArray& value) {
        // Only the first set of a name saves the original, so setting it twice in one test still
        // restores what was there before the test.
        if (!m_saved.contains(name)) {
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                 : std::nullopt);
        }
        // A null QByteArray unsets the variable, which is how the cases mark it as absent. An
        // empty but non-null value would be put as set.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }

private:
    // Original values by name; nullopt means the variable was unset before the test.
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

// One row of the table: the editor variables to set, the desktop Exec line if any, and the command
// line textEditorCommand must return.
struct EditorCase {
    const char* name;
    QByteArray visual;  // null: unset
    QByteArray editor;
    QByteArray desktopExec;  // null: no default program for plain text
    QList<const char*> expected;  // "FILE" and "URL" stand for the page
};

class TextEditorTest : public ::testing::TestWithParam<EditorCase> {
protected:
    void SetUp() override {
        // The desktop's settings of the test alone.
        env.set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        env.set("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("etc")).toLocal8Bit());
        env.set("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toLocal8Bit());
        env.set("XDG_DATA_DIRS", home.filePath(QStringLiteral("usr")).toLocal8Bit());
    }

    TempDir home;
    ScopedEnvironment env;
};

TEST_P(TextEditorTest, ChoosesTheEditor) {
    const EditorCase& c = GetParam();
    env.set("VISUAL", c.visual);
    env.set("EDITOR", c.editor);
    if (!c.desktopExec.isNull()) {
        // The plain-text defaults list a missing entry before notes.desktop, next to an added
        // association and an html default. The expected commands show that the existing plain-text
        // default is the one used.
        home.write(QStringLiteral("config/mimeapps.list"),
                   "[Added Associations]\ntext/plain=other.desktop;\n\n"
                   "[Default Applications]\ntext/html=browser.desktop;\n"
                   "text/plain=missing.desktop;notes.desktop;\n");
        // The entry's main Exec is c.desktopExec; its action section has an Exec of its own, which
        // the expected commands never contain.
        home.write(QStringLiteral("share/applications/notes.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Notes\nExec=" + c.desktopExec +
                       "\n\n[Desktop Action new]\nExec=notes --new\n");
    }
    const QString page = home.filePath(QStringLiteral("my page.html"));
    QStringList expected;
    for (const char* part : c.expected) {
        const QString text = QString::fromLatin1(part);
        // FILE becomes the local path, space included, and URL becomes its file URL form.
        expected.append(text == u"FILE"  ? page
                        : text == u"URL" ? QUrl::fromLocalFile(page).toString()
                                         : text);
    }
    EXPECT_EQ(textEditorCommand(page), expected);
}

// Exec "notes %U %i" gives notes plus the page's URL with %i dropped, and a plain "notes" still
// gets the path appended. A blank VISUAL falls through to EDITOR, and with nothing set the command
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Sources, TextEditorTest,
    ::testing::Values(
        EditorCase{"VisualFirst", "vis -w", "ed", "notes %F", {"vis", "-w", "FILE"}},
        EditorCase{"EditorWithoutVisual", {}, "nano --view", "notes %F", {"nano", "--view", "FILE"}},
        EditorCase{"BlankVisualCountsAsNone", "  ", "ed", {}, {"ed", "FILE"}},
        EditorCase{"DesktopDefault", {}, {}, "notes --tab %F", {"notes", "--tab", "FILE"}},
        EditorCase{"DesktopDefaultTakingAddresses", {}, {}, "notes %U %i", {"notes", "URL"}},
        EditorCase{"DesktopDefaultWithoutFieldCode", {}, {}, "notes", {"notes", "FILE"}},
        EditorCase{"NothingKnown", {}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<EditorCase>& row) { return std::string(row.param.name); });

// With no editor variable and no plain-text default, editing reports one error and neither opens a
// URL nor starts a program.
TEST(FileShellEdit, WithoutAnyEditorSaysSoAndOpensNoBrowser) {
    TempDir home;
    ScopedEnvironment env;
    env.set("VISUAL", {});
    env.set("EDITOR", {});
    env.set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    env.set("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("etc")).toLocal8Bit());
    env.set("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toLocal8Bit());
    env.set("XDG_DATA_DIRS", home.filePath(QStringLiteral("usr")).toLocal8Bit());
    ScriptedWizardInteraction ui;
    FileShell(ui, nullptr).EditWithEditor(QStringLiteral("/site/page.html"));
    EXPECT_TRUE(ui.openedUrls.isEmpty());
    EXPECT_TRUE(ui.startedPrograms.isEmpty());
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace selvane::testing
