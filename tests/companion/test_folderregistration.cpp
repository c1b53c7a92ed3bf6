/*
 * Checks that registering the program as the desktop's folder handler edits mimeapps.list and
 * desktop entries only inside a temporary XDG tree, and that unregistering restores what was
 * there. Before each test, init points the XDG variables at a fresh QTemporaryDir, so
 * RegisterFolderCtxMenuCommands and IsRegisteredFolderCtxMenuCommands only see files the tests
 * write themselves. Each test registers with a FolderRegistration pair, inspects the written
 * files, then passes {false, false} and checks that the earlier state is back.
 */
#include "companion/shell/mimeapps.h"
#include "testenv.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

// Korvane as the desktop's folder handler, in a throw-away XDG_CONFIG_HOME and XDG_DATA_HOME.
class TestFolderRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Assigning a new QTemporaryDir to m_home deletes the
    // previous one, so each test starts from an empty home.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
        // XDG_DATA_DIRS points at a folder this file never creates, so there are no system-wide
        // entries for the code under test to find.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("system"))));
        // Only the config folder is made here; the data folder is left for the code under test to
        // create when it writes its entry.
        QDir().mkpath(m_home->filePath(QStringLiteral("config")));
    }

    // Taking the folder default remembers the previous one; giving it up brings it back, and lines
    // of other types and groups are left exactly as they were.
    void defaultComesBack()
    {
        test::TempStore store;
        const QString list = m_home->filePath(QStringLiteral("config/mimeapps.list"));
        // The existing folder default ends with a semicolon and sits among other lines, a comment
        // and a second group. The final byte comparison requires all of it to come back unchanged.
        const QByteArray before = "# mine\n[Default Applications]\ntext/plain=org.example.Editor.desktop\n"
                                  "inode/directory=org.example.Files.desktop;\n\n[Added Associations]\n"
                                  "image/png=org.example.View.desktop;\n";
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        // Another program is the default, so the folder default does not yet count as taken.
        QVERIFY(!IsRegisteredFolderCtxMenuCommands().opensFolders);

        QVERIFY(RegisterFolderCtxMenuCommands({true, false}, QStringLiteral("/opt/k dir/korvane")));
        QVERIFY(IsRegisteredFolderCtxMenuCommands() == (FolderRegistration{true, false}));
        // The new entry is put in front of the old one on the same line, which is what lets the
        // old default come back later.
        QVERIFY(korv::test::readFile(list).contains("inode/directory=korvane.desktop;org.example.Files.desktop;\n"));
        // Not installed: the program writes its own entry, with the path quoted.
        const QByteArray entry = korv::test::readFile(m_home->filePath(QStringLiteral("data/applications/korvane.desktop")));
        QVERIFY(entry.contains("Exec=\"/opt/k dir/korvane\" %U"));

        // Unregistering works when given a bare program name, not the path used for registering.
        QVERIFY(RegisterFolderCtxMenuCommands({false, false}, QStringLiteral("korvane")));
        QVERIFY(!IsRegisteredFolderCtxMenuCommands().opensFolders);
        // A byte-for-byte comparison: any reordering, whitespace change or leftover entry in
        // either group fails it.
        QCOMPARE(korv::test::readFile(list), before);
    }

    void noPreviousDefault()
    {
        test::TempStore store;
        const QString list = m_home->filePath(QStringLiteral("config/mimeapps.list"));
        // With no mimeapps.list present, registering has to create one. Unregistering then leaves
        // no directory line at all rather than an empty one.
        QVERIFY(RegisterFolderCtxMenuCommands({true, false}, QStringLiteral("korvane")));
        QVERIFY(IsRegisteredFolderCtxMenuCommands().opensFolders);
        QVERIFY(RegisterFolderCtxMenuCommands({false, false}, QStringLiteral("korvane")));
        QVERIFY(!korv::test::readFile(list).contains("inode/directory"));
    }

    void openWithEntry()
    {
        test::TempStore store;
        const QString list = m_home->filePath(QStringLiteral("config/mimeapps.list"));
        // The second flag on its own adds an association under [Added Associations] and writes a
        // separate desktop entry, without taking the default.
        QVERIFY(RegisterFolderCtxMenuCommands({false, true}, QStringLiteral("korvane")));
        QVERIFY(IsRegisteredFolderCtxMenuCommands() == (FolderRegistration{false, true}));
        QVERIFY(korv::test::readFile(list).contains("[Added Associations]\ninode/directory=korvane-open-folder.desktop;"));
        QVERIFY(korv::test::readFile(m_home->filePath(QStringLiteral("data/applications/korvane-open-folder.desktop")))
                    .contains("Name=Open with Korvane"));
        QVERIFY(RegisterFolderCtxMenuCommands({false, false}, QStringLiteral("korvane")));
        // A default-constructed FolderRegistration is the fully unregistered state.
        QVERIFY(IsRegisteredFolderCtxMenuCommands() == FolderRegistration{});
        QVERIFY(!korv::test::readFile(list).contains("korvane"));
    }

private:
    // Recreated in init for every test; it owns the temporary home that the XDG variables point
    // into.
    std::unique_ptr<QTemporaryDir> m_home;
};

KORV_TEST_MAIN(TestFolderRegistration)
#include "test_folderregistration.moc"
