// Go to Folder: the special-folder list, what a typed text resolves to, the dialog with its history
// and hidden folders, and the command in a panel (browsing, starting without a shell, policies).
#include "companion/histlist.h"
#include "mainframe/histcombo.h"
#include "panel/dlgbrowsefolder.h"
#include "panel/gotofolder.h"
#include "panel/gotofolderlist.h"
#include "panel/gotoinput.h"
#include "companion/shell/attributes.h"
#include "companion/shell/namespace.h"
#include "companion/shell/specialfolders.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QStandardPaths>

#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

using namespace korv;
using namespace korv::test;

// Registers the enum with Qt's meta-type system. This lets QTest::addColumn and QFETCH in
// resolve_data and resolve store and read it.
Q_DECLARE_METATYPE(GoToRequest::Kind)

namespace {

// Reduces rows to their numbers, keeping their order, so membership and order can be compared as
// plain integer lists. An empty row list gives an empty list.
QList<int> csidls(const QList<GoToFolderRow> &rows)
{
    QList<int> out;
    for (const GoToFolderRow &r : rows)
        out.append(r.csidl);
    return out;
}

// A program that writes its working folder and then each argument on a line of its own.
const QByteArray kPrintArgs = "#!/bin/sh\n"
                              "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";

} // namespace

class TestGoToFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    // Built on m_store. Cleanup resets it before the store, the reverse of init's order.
    std::unique_ptr<PanelApp> m_app;
    std::unique_ptr<QTemporaryDir> m_home;
    // Holds the value each variable had before its first setEnv in the current test. Cleanup
    // writes these back and empties the map.
    QHash<QByteArray, QByteArray> m_savedEnv;

    // The old value is recorded only on the first change of a name. If a test sets the same
    // variable twice, cleanup still restores the value from before the test.
    void setEnv(const char *name, const QString &value)
    {
        if (!m_savedEnv.contains(name))
            m_savedEnv.insert(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }
    // With no argument this returns the home root. Otherwise it returns a path under it, e.g.
    // home(".config") gives <home>/.config.
    QString home(const QString &rel = {}) const { return rel.isEmpty() ? m_home->path() : m_home->filePath(rel); }

    // This always opens panel index 0. rootConfinesOffers calls openPanel itself when it needs
    // index 1.
    std::unique_ptr<ViewFrame> makePanel(const QString &start)
    {
        return openPanel(*m_app, 0, start);
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
        // A home of its own, so which special folders exist is up to each test.
        m_home = std::make_unique<QTemporaryDir>();
        // HOME and the three XDG base variables point inside the temporary home before any lookup
        // happens. QStandardPaths and the special-folder table then resolve there rather than in
        // the real user's folders.
        setEnv("HOME", home());
        setEnv("XDG_CONFIG_HOME", home(QStringLiteral(".config")));
        setEnv("XDG_DATA_HOME", home(QStringLiteral(".local/share")));
        setEnv("XDG_CACHE_HOME", home(QStringLiteral(".cache")));
        // Only .config and .local/share are created here. .cache is named but not created, so a
        // row that needs it appears only in a test that makes the folder itself.
        QVERIFY(QDir().mkpath(home(QStringLiteral(".config"))));
        QVERIFY(QDir().mkpath(home(QStringLiteral(".local/share"))));
    }
    // Each saved variable is written back before the app, the store and the home are destroyed.
    // The temporary home is removed last, after nothing refers to it any more.
    void cleanup()
    {
        for (auto it = m_savedEnv.cbegin(); it != m_savedEnv.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        m_savedEnv.clear();
        m_app.reset();
        m_store.reset();
        m_home.reset();
    }

    // The table in its order; folders that do not exist here and hidden numbers are left out.
    void specialFolderRows_data()
    {
        // created holds folders made under the home before listing. hidden is passed to
        // GoToFolderRows. present and absent are numbers that must or must not be offered.
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QList<quint32>>("hidden");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");
        // These numbers must not be offered in any case below, whatever is created. They are
        // appended to each case's absent list.
        const QList<int> neverHere = {48, 47, 25, 6, 31, 45, 33, 34, 19, 27, 38, 43, 8, 9, 36, 37};
        // Only the folders made by init exist, so only 26, 28 and 40 are required.
        QTest::newRow("fresh home") << QStringList() << QList<quint32>() << QList<int>{26, 28, 40}
                                    << (QList<int>{29, 7, 5, 21, 39} + neverHere);
        // Creating the autostart, Documents, Vorlagen and fonts folders brings more rows in. 7
        // stays absent even though its folder now exists.
        QTest::newRow("created folders appear")
            << QStringList{QStringLiteral(".config/autostart"), QStringLiteral("Documents"), QStringLiteral("Vorlagen"),
                           QStringLiteral(".local/share/fonts")}
            << QList<quint32>() << QList<int>{29, 26, 28, 5, 21, 20, 40} << (QList<int>{7} + neverHere);
        // Documents exists, yet 5 is hidden together with 40 and 36, so all three are absent while
        // 26 and 28 still show. 36 is in neverHere, so hiding it has nothing to remove.
        QTest::newRow("hidden rows") << QStringList{QStringLiteral("Documents")} << QList<quint32>{40, 5, 36}
                                     << QList<int>{26, 28} << QList<int>{40, 5, 36};
    }
    void specialFolderRows()
    {
        QFETCH(QStringList, created);
        QFETCH(QList<quint32>, hidden);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);
        for (const QString &rel : created)
            QVERIFY(QDir().mkpath(home(rel)));
        // Templates is set through the user's folder list, under a name of the user's choice.
        QFile dirs(home(QStringLiteral(".config/user-dirs.dirs")));
        // The user-dirs file is written for every case. Only the "created folders appear" case
        // actually makes the Vorlagen folder it names.
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
        dirs.close();

        // GoToFolderRows returns the rows actually offered: the table's rows whose folders exist,
        // minus the hidden numbers.
        const QList<GoToFolderRow> rows = GoToFolderRows(hidden);
        const QList<int> shown = csidls(rows);
        for (int c : present)
            QVERIFY2(shown.contains(c), qPrintable(QString::number(c)));
        for (int c : absent)
            QVERIFY2(!shown.contains(c), qPrintable(QString::number(c)));
        // The display order is the table's.
        QList<int> order = csidls(AllGoToFolderRows());
        // Filtering the full table down to the shown numbers gives the table's own order. Any
        // reordering by GoToFolderRows makes the next comparison fail.
        order.removeIf([&](int c) { return !shown.contains(c); });
        QCOMPARE(shown, order);
        // The full table has 35 rows no matter which folders exist.
        QCOMPARE(AllGoToFolderRows().size(), 35);
        for (const GoToFolderRow &r : rows) {
            QVERIFY(!r.text.isEmpty());
            QVERIFY(QFileInfo(r.path).isDir());
            // Row 40 is the only one checked by value: its label is "Home folder" and its path is
            // exactly the test's HOME.
            if (r.csidl == 40) {
                QCOMPARE(r.text, QStringLiteral("Home folder"));
                QCOMPARE(r.path, home());
            }
        }
        // One folder is offered once, under the first of its numbers (7 is the autostart folder
        // that 29 already offers).
        QStringList paths;
        for (const GoToFolderRow &r : rows)
            paths << r.path;
        // removeDuplicates returns how many entries it dropped, so zero means no path is offered
        // twice.
        QCOMPARE(paths.removeDuplicates(), 0);
    }

    // The folders go by the names they have here, not by those of another platform.
    void specialFolderNames_data()
    {
        QTest::addColumn<int>("csidl");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        // Each case gives a number, the folder relative to home and the label expected on this
        // platform.
        QTest::newRow("start-up group") << 29 << QStringLiteral(".config/autostart") << QStringLiteral("Autostart");
        QTest::newRow("application data") << 26 << QStringLiteral(".config") << QStringLiteral("Configuration");
        QTest::newRow("local application data") << 28 << QStringLiteral(".local/share") << QStringLiteral("Application data");
        QTest::newRow("internet cache") << 32 << QStringLiteral(".cache") << QStringLiteral("Cache");
        QTest::newRow("start menu programs") << 2 << QStringLiteral(".local/share/applications") << QStringLiteral("Applications");
        QTest::newRow("pictures") << 39 << QStringLiteral("Pictures") << QStringLiteral("Pictures");
    }
    // Only the one folder is created, with nothing hidden. The row must appear with this
    // platform's label and that exact path.
    void specialFolderNames()
    {
        QFETCH(int, csidl);
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QVERIFY(QDir().mkpath(home(folder)));
        const QList<GoToFolderRow> rows = GoToFolderRows({});
        // The first row carrying the number is checked. A missing row fails the next check before
        // it is dereferenced.
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const GoToFolderRow &r) { return r.csidl == csidl; });
        QVERIFY(row != rows.cend());
        QCOMPARE(row->text, text);
        QCOMPARE(row->path, home(folder));
    }

    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("words");
        // Runs of spaces and tabs separate words. Trailing whitespace adds no empty word.
        QTest::newRow("spaces") << "a  b\tc " << true << QStringList{"a", "b", "c"};
        // Single quotes, double quotes and a backslash each keep a space inside one word.
        QTest::newRow("quotes keep spaces") << "'a b' \"c d\" e\\ f" << true << QStringList{"a b", "c d", "e f"};
        // Inside single quotes a double quote is literal. Inside double quotes a backslash escapes
        // a double quote. Outside quotes a backslash escapes a single quote.
        QTest::newRow("quotes inside quotes") << "'c\"d' \"x\\\"y\" it\\'s" << true << QStringList{"c\"d", "x\"y", "it's"};
        // Adjacent unquoted and quoted parts join into one word: a + "b c" + d gives "ab cd".
        QTest::newRow("joined parts") << "a'b c'\"d\"" << true << QStringList{"ab cd"};
        // Empty quotes still produce words, so this text yields three words, the last two empty.
        QTest::newRow("empty argument") << "x '' \"\"" << true << QStringList{"x", "", ""};
        // Substitution, pipes, redirects, globs and separators stay literal text. An unset
        // variable is kept as written rather than becoming empty.
        QTest::newRow("shell syntax is plain text")
            << "$(touch x) `id` ; | > * && $UNSET_KORV_VAR" << true
            << QStringList{"$(touch", "x)", "`id`", ";", "|", ">", "*", "&&", "$UNSET_KORV_VAR"};
        // Variables expand unquoted and inside double quotes, braced or not, but not inside single
        // quotes. The spaces in "v a l" do not split the word.
        QTest::newRow("variables") << "$KORV_V \"${KORV_V}/x\" '$KORV_V'" << true
                                   << QStringList{"v a l", "v a l/x", "$KORV_V"};
        // Only a tilde at the start of an unquoted word becomes the home. @HOME@ is replaced with
        // the test's home before comparing.
        QTest::newRow("tilde at word start only") << "~/a b~ '~'" << true << QStringList{"@HOME@/a", "b~", "~"};
        // An unclosed quote gives no words and must fill the error text.
        QTest::newRow("unclosed single") << "a 'b" << false << QStringList();
        QTest::newRow("unclosed double") << "\"a" << false << QStringList();
    }
    void splitCommandLine()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, words);
        // Set through setEnv so cleanup restores KORV_V afterwards.
        setEnv("KORV_V", QStringLiteral("v a l"));
        QString error;
        // On failure SplitCommandLine returns no value and writes a message into error.
        const std::optional<QStringList> got = SplitCommandLine(text, &error);
        QCOMPARE(got.has_value(), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        words.replaceInStrings(QStringLiteral("@HOME@"), home());
        QCOMPARE(*got, words);
    }

    // What a text asks for, resolved against the panel's folder.
    void resolve_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<GoToRequest::Kind>("kind");
        // Placeholders are used because the tree's and the home's paths are only known when the
        // test runs.
        QTest::addColumn<QString>("target"); // folder or program; @T@ the tree, @H@ the home
        QTest::addColumn<QStringList>("args");
        using K = GoToRequest::Kind;
        // Text of only whitespace asks for nothing.
        QTest::newRow("empty") << "  " << K::Nothing << "" << QStringList();
        QTest::newRow("absolute folder") << "@T@/sub" << K::Browse << "@T@/sub" << QStringList();
        // Relative paths are resolved against the folder given as ResolveGoToText's second
        // argument.
        QTest::newRow("relative folder") << "sub/deeper" << K::Browse << "@T@/sub/deeper" << QStringList();
        // ".." is collapsed and doubled or trailing slashes are dropped, so both cases land on
        // @T@/sub.
        QTest::newRow("parent") << "sub/deeper/.." << K::Browse << "@T@/sub" << QStringList();
        QTest::newRow("trailing slash") << "sub//" << K::Browse << "@T@/sub" << QStringList();
        QTest::newRow("home") << "~" << K::Browse << "@H@" << QStringList();
        QTest::newRow("under home") << "~/inhome" << K::Browse << "@H@/inhome" << QStringList();
        QTest::newRow("variable") << "$KORV_TREE/sub" << K::Browse << "@T@/sub" << QStringList();
        QTest::newRow("braced variable") << "${KORV_TREE}" << K::Browse << "@T@" << QStringList();
        QTest::newRow("file url") << "file://@T@/sub" << K::Browse << "@T@/sub" << QStringList();
        // A leading dash does not make an option: the existing folder "-rf" is browsed into.
        QTest::newRow("folder named like an option") << "-rf" << K::Browse << "@T@/-rf" << QStringList();
        // An existing file's name is taken whole, spaces included, rather than split into words.
        QTest::newRow("file with spaces is opened whole") << "a file.txt" << K::Open << "@T@/a file.txt" << QStringList();
        QTest::newRow("file named like an option") << "-x.txt" << K::Open << "@T@/-x.txt" << QStringList();
        // The words after the program become its arguments, with quotes removed as
        // SplitCommandLine does.
        QTest::newRow("program with arguments")
            << "./printargs \"a b\" 'c\"d'" << K::Run << "@T@/printargs" << QStringList{"a b", "c\"d"};
        // A bare name without a slash is looked up on the search path.
        QTest::newRow("program from the path") << "sh -n x" << K::Run << "sh" << QStringList{"-n", "x"};
        // A web address is handed on as a URL, with no target or arguments checked.
        QTest::newRow("web address") << "https://example.org/a?b=c" << K::OpenUrl << "" << QStringList();
        // A name that is neither an existing path nor a program resolves to an error.
        QTest::newRow("missing") << "nothing-here" << K::Error << "" << QStringList();
        // The whole text is no existing path. After splitting, its first word starts with a dash,
        // and the expected result is an error even though a folder named "-rf" exists.
        QTest::newRow("option as program") << "-rf /" << K::Error << "" << QStringList();
        // The split yields a non-executable file followed by an argument, which resolves to an
        // error rather than opening the file.
        QTest::newRow("document with arguments") << "./a\\ file.txt x" << K::Error << "" << QStringList();
        // A splitting error surfaces as an Error request.
        QTest::newRow("unclosed quote") << "./printargs 'x" << K::Error << "" << QStringList();
    }
    void resolve()
    {
        QFETCH(QString, text);
        QFETCH(GoToRequest::Kind, kind);
        QFETCH(QString, target);
        QFETCH(QStringList, args);
        Tree t;
        t.dirs({QStringLiteral("sub/deeper"), QStringLiteral("-rf")});
        t.file(QStringLiteral("a file.txt"));
        t.file(QStringLiteral("-x.txt"));
        // The owner-execute bit is what makes printargs count as a program here.
        t.file(QStringLiteral("printargs"), kPrintArgs, QFile::ExeOwner);
        QVERIFY(QDir().mkpath(home(QStringLiteral("inhome"))));
        setEnv("KORV_TREE", t.path());
        // The same expansion is applied to the typed text and to the expected target so both use
        // the real paths.
        const auto expand = [&](QString s) {
            return s.replace(QStringLiteral("@T@"), t.path()).replace(QStringLiteral("@H@"), home());
        };

        const GoToRequest r = ResolveGoToText(expand(text), t.path());
        QCOMPARE(r.kind, kind);
        switch (kind) {
        case GoToRequest::Kind::Browse:
            // A Browse result carries a folder object, and GetPathOf turns it into a path for
            // comparison.
            QCOMPARE(GetPathOf(r.folder), expand(target));
            break;
        case GoToRequest::Kind::Open:
            QCOMPARE(r.program, expand(target));
            // Opened files and started programs both use the panel's folder as the working folder.
            QCOMPARE(r.workDir, t.path());
            break;
        case GoToRequest::Kind::Run:
            // Where sh lives depends on the machine, so the expected path is looked up the same
            // way.
            if (target == QLatin1String("sh"))
                QCOMPARE(r.program, QStandardPaths::findExecutable(QStringLiteral("sh")));
            else
                QCOMPARE(r.program, expand(target));
            QCOMPARE(r.args, args);
            QCOMPARE(r.workDir, t.path());
            break;
        case GoToRequest::Kind::OpenUrl:
            // The typed text has no placeholders in this case, so it is compared as given.
            QCOMPARE(r.url, QUrl(text));
            break;
        case GoToRequest::Kind::Error:
            QVERIFY(!r.error.isEmpty());
            break;
        case GoToRequest::Kind::Nothing:
            break;
        }
    }

    void virtualFolderNamesBrowse()
    {
        // Even with an empty base folder, this text resolves to browsing the Csidl::BitBucket
        // special folder.
        const GoToRequest r = ResolveGoToText(QStringLiteral("trash:///"), QString());
        QCOMPARE(r.kind, GoToRequest::Kind::Browse);
        QVERIFY(IsSpecialFolder(r.folder, Csidl::BitBucket));
    }

    // The program really starts with exactly the typed arguments, in the panel's folder, and no
    // shell ever sees them.
    void commandStartsWithoutShell()
    {
        Tree t;
        t.dirs({QStringLiteral("work")});
        t.file(QStringLiteral("work/printargs"), kPrintArgs, QFile::ExeOwner);
        // Collects any message boxes shown; none may appear when the start succeeds.
        MsgRecorder boxes;
        auto panel = makePanel(t.path(QStringLiteral("work")));
        GoToFolderPart part(*panel);
        // The line mixes quoting with shell syntax. Go must report success.
        QVERIFY(part.Go(QStringLiteral("./printargs \"a b\" 'c\"d' '$(touch pwned)' ';' \"x|y\" -")));
        const QString out = t.path(QStringLiteral("work/printargs.out"));
        // The program runs on its own, so the test waits up to ten seconds. The script writes .tmp
        // and renames it to .out, so a half-written file is never read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 10000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The first line comes from pwd and shows the working folder. The rest must be the
        // arguments one per line, unchanged.
        QCOMPARE(lines, (QStringList{t.path(QStringLiteral("work")), "a b", "c\"d", "$(touch pwned)", ";", "x|y", "-"}));
        // The absence of the pwned file shows the substitution text was never run.
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral("work/pwned"))));
        QVERIFY(boxes.texts.isEmpty());
    }

    // The command in a panel: the dialog starts at the panel's folder, OK goes there and keeps the
    // text in the history; errors are told and leave the panel where it was.
    void commandInPanel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expectedFolder"); // relative to the tree
        QTest::addColumn<QString>("stored");         // the newest history entry
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("starts");
        // "b" is resolved against the panel's folder a, so the panel moves to a/b.
        QTest::newRow("relative folder") << "b" << "a/b" << "b" << 0 << 0;
        // The trailing slash is dropped before the text is stored in the history.
        QTest::newRow("trailing slash stored without") << "b/" << "a/b" << "b" << 0 << 0;
        // A missing target shows one message, leaves the panel in a, and the typed text is still
        // stored.
        QTest::newRow("missing is told") << "nope" << "a" << "nope" << 1 << 0;
        // An existing file is handed to the starter once, and the panel stays where it was.
        QTest::newRow("file is opened") << "f.txt" << "a" << "f.txt" << 0 << 1;
    }
    void commandInPanel()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expectedFolder);
        QFETCH(QString, stored);
        QFETCH(int, messages);
        QFETCH(int, starts);
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        t.file(QStringLiteral("a/f.txt"));
        MsgRecorder boxes;
        auto panel = makePanel(t.path(QStringLiteral("a")));
        GoToFolderPart part(*panel);
        QString initialText;
        // This replaces running the dialog modally. It records the starting text, types the case's
        // text, accepts and returns the dialog's result.
        part.SetDialogRunner([&](DlgBrowseFolder &dlg) {
            initialText = dlg.Text();
            dlg.SetText(typed);
            dlg.accept();
            return dlg.result();
        });
        QList<GoToRequest> started;
        // Records each request instead of launching anything.
        part.SetStarter([&](const GoToRequest &r) {
            started.append(r);
            return QString();
        });
        // The command must be handled, whatever the typed text leads to.
        QVERIFY(part.OnCommand(38110));
        // The dialog opens holding the panel's current folder.
        QCOMPARE(initialText, t.path(QStringLiteral("a")));
        QCOMPARE(panel->CurrentPath(), t.path(expectedFolder));
        QCOMPARE(boxes.texts.size(), messages);
        QCOMPARE(started.size(), starts);
        if (starts)
            QCOMPARE(started.front().program, t.path(QStringLiteral("a/f.txt")));
        // The history is read back from the store under GoToFolderMRU, and at(0) is its newest
        // entry.
        CSHistList history;
        QVERIFY(history.Load(QStringLiteral("GoToFolderMRU")));
        QCOMPARE(history.at(0), stored);
    }

    // A dialog that returns Rejected must change nothing, even after text was typed into it.
    void cancelAndPolicy()
    {
        Tree t;
        t.dirs({QStringLiteral("a/b")});
        auto panel = makePanel(t.path(QStringLiteral("a")));
        GoToFolderPart part(*panel);
        int opened = 0;
        part.SetDialogRunner([&](DlgBrowseFolder &dlg) {
            ++opened;
            dlg.SetText(QStringLiteral("b"));
            return int(QDialog::Rejected);
        });
        QVERIFY(part.OnCommand(38110));
        QCOMPARE(opened, 1);
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("a")));
        CSHistList history;
        history.Load(QStringLiteral("GoToFolderMRU"));
        // Cancelling stores nothing in the history.
        QCOMPARE(history.count(), 0);

        // Switched off: taken, silently, without a dialog.
        m_app->SetPolicies({QStringLiteral("DisableMenuFolderGoto")});
        QVERIFY(part.OnCommand(38110));
        // The count is still 1, so the dialog did not open while the policy was set.
        QCOMPARE(opened, 1);
        CmdState state;
        // Under the policy the command is still answered and still reported as enabled.
        QVERIFY(part.OnUpdateCommand(38110, state));
        QVERIFY(state.enabled);
    }

    // A panel confined to a root offers nothing outside it: neither completions nor special
    // folders. The second panel has a root of its own when the administrator set one.
    void rootConfinesOffers_data()
    {
        QTest::addColumn<int>("panelIndex");
        QTest::addColumn<QString>("root0");
        QTest::addColumn<QString>("root1");
        QTest::addColumn<QString>("expectedRoot");
        // root0 is the program's root and root1 the second panel's, both relative to the tree. An
        // empty string means no root.
        QTest::newRow("no root") << 0 << "" << "" << "";
        QTest::newRow("program root") << 0 << "root" << "" << "root";
        QTest::newRow("second panel's own") << 1 << "root" << "root/a" << "root/a";
        QTest::newRow("first panel keeps the program's") << 0 << "root" << "root/a" << "root";
    }
    void rootConfinesOffers()
    {
        QFETCH(int, panelIndex);
        QFETCH(QString, root0);
        QFETCH(QString, root1);
        QFETCH(QString, expectedRoot);
        Tree t;
        t.dirs({QStringLiteral("root/a")});
        // Maps an empty relative path to an empty QString, so "no root" is passed as such rather
        // than as the tree itself.
        const auto under = [&t](const QString &rel) { return rel.isEmpty() ? QString() : t.path(rel); };
        // No policy names are set here, only the two roots.
        m_app->SetPolicies({}, under(root0), under(root1));
        auto panel = openPanel(*m_app, panelIndex, t.path(QStringLiteral("root/a")));
        GoToFolderPart part(*panel);
        QString completionRoot = QStringLiteral("<not asked>");
        QList<int> shown;
        part.SetDialogRunner([&](DlgBrowseFolder &dlg) {
            // Reads the root that the combo box's path completion is confined to.
            completionRoot = dlg.Combo()->PathCompletion()->Root();
            shown = dlg.ShownFolders();
            return int(QDialog::Rejected);
        });
        QVERIFY(part.OnCommand(38110));
        QCOMPARE(completionRoot, under(expectedRoot));
        // Every special folder here lies in the test's home, outside any root.
        QCOMPARE(shown.isEmpty(), !expectedRoot.isEmpty());
    }

    // The registered part answers the command in the panel itself.
    void panelOffersCommand()
    {
        // The policy is set, yet the panel itself must both report and take the command, so it
        // reaches the registered part.
        Tree t;
        t.dirs({QStringLiteral("a")});
        m_app->SetPolicies({QStringLiteral("DisableMenuFolderGoto")});
        auto panel = makePanel(t.path(QStringLiteral("a")));
        CmdState state;
        QVERIFY(panel->OnUpdateCommand(38110, state));
        QVERIFY(panel->OnCommand(38110));
    }

    void dialogListHideAndUnhide()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("Documents"))));
        // The dialog starts with the home as its text, nothing hidden and no parent.
        DlgBrowseFolder dlg(home(), {}, nullptr);
        // The row whose path is the text starts selected.
        QCOMPARE(dlg.SelectedFolder(), 40);
        QVERIFY(dlg.ShownFolders().contains(5));
        // Records each hiddenChanged emission together with the hidden list it carries.
        QSignalSpy changed(&dlg, &DlgBrowseFolder::hiddenChanged);

        // Picking a row puts its path into the box; typing drops the choice.
        dlg.SelectFolder(5);
        QCOMPARE(dlg.Text(), home(QStringLiteral("Documents")));
        // Any key typed into the box clears the selection, giving -1.
        QTest::keyClick(dlg.Combo()->lineEdit(), Qt::Key_X);
        QCOMPARE(dlg.SelectedFolder(), -1);

        // On a row, the menu's default action goes to that row's folder, and the menu has two
        // actions in all.
        std::unique_ptr<QMenu> onRow(dlg.BuildContextMenu(40));
        QCOMPARE(onRow->defaultAction()->text(), QStringLiteral("&Go to Home folder"));
        QCOMPARE(onRow->actions().size(), 2);

        // Each Hide emits hiddenChanged, and the last emission carries the whole list in hiding
        // order.
        dlg.Hide(40);
        dlg.Hide(5);
        QVERIFY(!dlg.ShownFolders().contains(40));
        QVERIFY(!dlg.ShownFolders().contains(5));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).value<QList<quint32>>(), (QList<quint32>{40, 5}));

        // Off any row, the menu has one entry: a submenu of hidden folders in hiding order, a
        // separator with no text, then "Unhide all".
        std::unique_ptr<QMenu> offRow(dlg.BuildContextMenu(-1));
        QCOMPARE(offRow->actions().size(), 1);
        QMenu *unhide = offRow->actions().front()->menu();
        QVERIFY(unhide);
        QStringList texts;
        for (QAction *a : unhide->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Home folder", "Documents", "", "&Unhide all"}));

        // Unhiding a row selects it and puts its path back into the box. Hidden keeps the rest.
        dlg.Unhide(5);
        QCOMPARE(dlg.SelectedFolder(), 5);
        QCOMPARE(dlg.Text(), home(QStringLiteral("Documents")));
        QCOMPARE(dlg.Hidden(), QList<quint32>{40});
        // UnhideAll empties the hidden list and brings the rows back.
        dlg.UnhideAll();
        QVERIFY(dlg.Hidden().isEmpty());
        QVERIFY(dlg.ShownFolders().contains(40));
    }

    // Hiding in the dialog changes `HideGoToFolders`, which later starts read back.
    void hiddenFoldersKept()
    {
        Tree t;
        auto panel = makePanel(t.path());
        GoToFolderPart part(*panel);
        // Both folders are hidden and then the dialog is cancelled. The hiding is still kept.
        part.SetDialogRunner([](DlgBrowseFolder &dlg) {
            dlg.Hide(22);
            dlg.Hide(40);
            return int(QDialog::Rejected);
        });
        part.OnCommand(38110);
        // The application options hold the hidden numbers in the order they were hidden.
        QCOMPARE(m_app->Opts().HiddenGoToFolders(), (QList<quint32>{22, 40}));
        // Storing and then loading a fresh AppOpts yields the same list.
        QVERIFY(m_app->Opts().Store());
        AppOpts later;
        QVERIFY(later.Load());
        QCOMPARE(later.HiddenGoToFolders(), (QList<quint32>{22, 40}));
        QList<int> shownLater;
        // The next run of the command builds its dialog with those numbers already hidden.
        part.SetDialogRunner([&](DlgBrowseFolder &dlg) {
            shownLater = dlg.ShownFolders();
            return int(QDialog::Rejected);
        });
        part.OnCommand(38110);
        QVERIFY(!shownLater.contains(40));
        QVERIFY(!shownLater.contains(22));
    }
};

KORV_TEST_MAIN(TestGoToFolder)
#include "test_gotofolder.moc"
