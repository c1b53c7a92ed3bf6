// The finder window over a real search: results, summary, options, going to a result, export,
// and closing while the search runs.

#include "../companion/test_fileop_fixture.h"
#include "testenv.h"

#include "companion/fileop/names.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "htmlctrl/htmllistctrl.h"
#include "htmlctrl/htmlmarkup.h"
#include "htmlctrl/statichtml.h"
#include "mainframe/histcombo.h"
#include "mainframe/runningops.h"
#include "quickfind/dlgquickfind.h"
#include "quickfind/qfreport.h"
#include "settings/appopts.h"
#include "quickfindfixture.h"
#include "testmain.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace korv;
using fixture::inFolder;
using fixture::put;
using fixture::WorkDir;

namespace {

class Env : public QuickFindEnv
{
public:
    AppOpts &Opts() override { return opts; }
    FrameOpts *Frame() override { return nullptr; }
    void StartOperation(std::unique_ptr<RunningOperation> op) override { ops.Start(std::move(op)); }
    void Navigate(const QByteArray &path, std::optional<AutoFind> find) override
    {
        navigated = path;
        handed = find;
    }

    test::TempStore store;
    AppOpts opts;
    RunningOperations ops;
    QByteArray navigated;
    std::optional<AutoFind> handed;
};

void search(DlgQuickFind &w)
{
    w.StartOrStop();
    QTRY_VERIFY_WITH_TIMEOUT(!w.IsSearching(), 10000);
}

QString shown(const CStaticHtml *c)
{
    return GetHTMLTextStripTags(c->GetText());
}

} // namespace

class TestDlgQuickFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scopeText_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QList<QByteArray>>("folders");
        QTest::addColumn<QString>("incl");
        QTest::addColumn<QString>("expected");

        const QList<QByteArray> none;
        const QString masks = QStringLiteral(", search in <a2>all files</a2>, exclude <a3>no files</a3>, search in "
                                             "<a1>all subfolders</a1>, exclude <a7>no subfolders</a7>");
        const QString limit = QStringLiteral(", limit the number of results to <a4>1000</a4>.");
        QTest::newRow("folder") << none << none << QString()
                                << u"Search in active folder <green>/r&amp;d</green>" + masks + limit;
        QTest::newRow("one file, no masks") << QList<QByteArray>{"<a>"} << none << QStringLiteral("*.c")
                                            << u"Search in active folder <green>/r&amp;d</green>, in 1 selected file(s): "
                                               u"<green>&lt;a&gt;</green>" + limit;
        QTest::newRow("files and folders") << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"d"} << QStringLiteral("*.c;<x>")
                                           << u"Search in active folder <green>/r&amp;d</green>, in 2 selected file(s): "
                                              u"<a5>a, etc.</a5>, and in 1 selected folder(s): <green>d</green>, search in files "
                                              u"<a2>*.c;&lt;x&gt;</a2>, exclude <a3>no files</a3>, search in <a1>all subfolders</a1>, "
                                              u"exclude <a7>no subfolders</a7>" + limit;
    }
    void scopeText()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QList<QByteArray>, folders);
        QFETCH(QString, incl);
        QFETCH(QString, expected);
        FIF_DATA d = inFolder("/r&d");
        d.fileNames = files;
        d.folderNames = folders;
        d.inclMask = incl;
        QCOMPARE(QfScopeText(d), expected);
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("end");
        QTest::addColumn<quint32>("skipped");
        QTest::addColumn<bool>("showSkipped");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names") << 1 << int(QfEnd::Finished) << 0u << true
                               << "Search finished. Found <a>3</a> files, total files searched: 9, skipped: 0.";
        QTest::newRow("text, skipped shown") << 2 << int(QfEnd::LimitReached) << 2u << true
                                             << "Reached the number of results limit. Found <a>4 matches</a> in 3 files, total files "
                                                "searched: 9, <a1>skipped</a1>: <a2>2</a2>.";
        QTest::newRow("text, skipped hidden") << 2 << int(QfEnd::Stopped) << 2u << false
                                              << "Search stopped. Found <a>4 matches</a> in 3 files, total files searched: 9, "
                                                 "<a1>skipped</a1>: 2.";
    }
    void summaryText()
    {
        QFETCH(int, mode);
        QFETCH(int, end);
        QFETCH(quint32, skipped);
        QFETCH(bool, showSkipped);
        QFETCH(QString, expected);
        QfCounters c{3, 4, 9, skipped};
        QString got = QfSummaryText(mode, QfEnd(end), c, showSkipped);
        // The link around the count: "<a>3</a> files" for names, "<a>4 matches</a>" for text.
        QCOMPARE(got, expected.replace(QLatin1String("<a>3</a> files"), QLatin1String("<a>3 files</a>")));
    }

    // A text search shows its results as they come, selects the first, and ends with the summary;
    // the skipped items hide and show with the option, and the summary's jump link with them.
    void searchShowsResults()
    {
        WorkDir dir;
        const QByteArray r = dir.path();
        put(r + "/a.txt", "one abc two abc");
        put(r + "/b.bin", QByteArray("abc\0", 4));
        put(r + "/c.txt", "ABC");
        Env env;
        DlgQuickFind w(env, inFolder(r));
        w.FindBox()->setEditText(QStringLiteral("abc"));
        search(w);
        QCOMPARE(w.StartButton()->text(), QStringLiteral("Search again"));
        QVERIFY(w.ExportButton()->isEnabled());
        QCOMPARE(w.List()->GetItemCount(), 4);
        QCOMPARE(w.List()->GetSelectedIndex(), 0);
        QCOMPARE(shown(w.Status()),
                 QStringLiteral("Search finished. Found 3 matches in 2 files, total files searched: 2, skipped: 1."));
        QVERIFY(w.Status()->GetText().contains(QLatin1String("<a2>")));
        QCOMPARE(env.opts.Str(AppOpts::QFFindText), QStringLiteral("abc"));

        w.RunCommand(DlgQuickFind::ID_SHOW_SKIPPED);
        QVERIFY(env.opts.opts4().IsOn(AppOpts4::QFHideSkipped));
        int visible = 0;
        for (int i = 0; i < 4; ++i)
            visible += w.List()->IsItemVisible(i);
        QCOMPARE(visible, 3);
        QVERIFY(!w.Status()->GetText().contains(QLatin1String("<a2>")));
        w.RunCommand(DlgQuickFind::ID_SHOW_SKIPPED);
        QVERIFY(w.Status()->GetText().contains(QLatin1String("<a2>")));

        // The jump link goes to the next item of its kind, round the end.
        w.List()->Select(3);
        const int skippedAt = w.Result(1)->kind != QF_FOUND ? 1 : w.Result(2)->kind != QF_FOUND ? 2 : w.Result(3)->kind != QF_FOUND ? 3 : 0;
        w.RunCommand(DlgQuickFind::ID_JUMP_SKIPPED);
        QCOMPARE(w.List()->GetSelectedIndex(), skippedAt);
        w.RunCommand(DlgQuickFind::ID_JUMP_FOUND);
        QCOMPARE(w.Result(w.List()->GetSelectedIndex())->kind, int(QF_FOUND));
    }

    // Going to a result hands the file, the occurrence and the prepared text over; the right-click
    // menu names the links as they show, with '&' kept.
    void navigateAndOpen()
    {
        WorkDir dir;
        const QByteArray r = dir.path();
        put(r + "/R&D.txt", "x aB y ab");
        Env env;
        DlgQuickFind w(env, inFolder(r));
        w.FindBox()->setEditText(QStringLiteral("ab"));
        search(w);
        QCOMPARE(w.List()->GetItemCount(), 2);
        w.List()->Select(1);
        w.RunCommand(DlgQuickFind::ID_OPEN_EDITOR);
        QCOMPARE(env.navigated, r + "/R&D.txt");
        QVERIFY(env.handed);
        QCOMPARE(env.handed->text, QStringLiteral("AB"));
        QCOMPARE(env.handed->index, 1);
        QCOMPARE(env.handed->matchCase, false);
        w.RunCommand(DlgQuickFind::ID_NAVIGATE);
        QVERIFY(!env.handed);

        std::unique_ptr<QMenu> menu(w.BuildItemMenu(1));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Navigate to 'R&&D.txt'"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Open with Quick Editor and go to 'ab'"));
    }

    // Help asks the program's help service for the window's page; F1 finds the same id from any
    // control of the window. Without the service the button stays off.
    void help()
    {
        WorkDir dir;
        Env env;
        {
            DlgQuickFind none(env, inFolder(dir.path()));
            QVERIFY(!none.HelpButton()->isEnabled());
        }
        QList<std::pair<QWidget *, int>> asked;
        SetHelpHandler([&](QWidget *from, int id) { asked.append({from, id}); });
        const auto unset = qScopeGuard([] { SetHelpHandler({}); });
        DlgQuickFind w(env, inFolder(dir.path()));
        QVERIFY(w.HelpButton()->isEnabled());
        w.HelpButton()->click();
        QCOMPARE(asked, (QList<std::pair<QWidget *, int>>{{&w, 231}}));
        QCOMPARE(HelpIdOf(w.List()->viewport()), 231);
        QCOMPARE(HelpIdOf(w.FindBox()), 231);
    }

    // The limit takes 1 to 1000000: another entry asks again (OK) or keeps the old limit (Cancel).
    void limitOption()
    {
        Env env;
        DlgQuickFind w(env, inFolder("/tmp"));
        QStringList entries{QStringLiteral("0"), QStringLiteral("12x"), QStringLiteral("5")};
        QStringList asked;
        w.SetComboRunner([&](QWidget *, const QString &, const QString &, const QString &, const QString &history, QString *text) {
            if (entries.isEmpty())
                return false;
            asked << history + u':' + *text;
            *text = entries.takeFirst();
            return true;
        });
        int answers = 0;
        w.SetAsker([&](QWidget *, const QString &text, quint32) {
            ++answers;
            return text.startsWith(QLatin1String("Invalid entry: '")) ? IDOK : IDCANCEL;
        });
        w.RunCommand(DlgQuickFind::ID_LIMIT);
        QCOMPARE(w.Data().limit, 5u);
        QCOMPARE(answers, 2);
        QCOMPARE(asked, QStringList({"QuickFindLimitResultsMRU:1000", "QuickFindLimitResultsMRU:1000", "QuickFindLimitResultsMRU:1000"}));
        QVERIFY(w.Scope()->GetText().contains(QLatin1String("<a4>5</a4>")));

        entries = {QStringLiteral("2000000")};
        w.SetAsker([](QWidget *, const QString &, quint32) { return IDCANCEL; });
        w.RunCommand(DlgQuickFind::IDC_SCOPE + 4);
        QCOMPARE(w.Data().limit, 5u);

        // A mask from its link, stored into the scope escaped.
        entries = {QStringLiteral("*.c|<b>")};
        w.RunCommand(DlgQuickFind::IDC_SCOPE + 2);
        QCOMPARE(w.Data().inclMask, QStringLiteral("*.c|<b>"));
        QVERIFY(w.Scope()->GetText().contains(QLatin1String("<a2>*.c|&lt;b&gt;</a2>")));
    }

    // The report: UTF-16 LE with a byte order mark, CR LF, names exact whatever they hold.
    void exportReport()
    {
        WorkDir dir;
        const QByteArray r = dir.path();
        const QByteArray name("<a1>&amp;\nx.txt");
        put(r + '/' + name, "hit");
        Env env;
        DlgQuickFind w(env, inFolder(r));
        int told = 0;
        w.SetAsker([&](QWidget *, const QString &text, quint32) {
            told += text == QLatin1String("There are no results to export!");
            return IDOK;
        });
        w.RunCommand(DlgQuickFind::IDC_EXPORT);
        QCOMPARE(told, 1);

        w.FindBox()->setEditText(QStringLiteral("hit"));
        search(w);
        const QString out = QFile::decodeName(r + "/report.txt");
        w.SetFileChooser([&](QWidget *, const QString &prompt, const QString &filter) {
            return prompt == QLatin1String("Export the report to:") && filter == QLatin1String("Text files (*.txt)") ? out : QString();
        });
        w.RunCommand(DlgQuickFind::IDC_EXPORT);
        const QByteArray bytes = fixture::readAll(QFile::encodeName(out));
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        const QString rule(64, u'-');
        const QString expected = u"Korvane Quick Find results\r\nFind text: 'hit' (Ignore case)\r\n" + GetHTMLTextStripTags(w.Scope()->GetText())
            + u"\r\n" + rule + u"\r\n" + textFromName(name) + u"\r\n" + u"hit\r\n" + rule + u"\r\n"
            + u"Search finished. Found 1 matches in 1 files, total files searched: 1, skipped: 0.\r\n";
        QCOMPARE(text, expected);
    }

    // Closing while the search runs: the window goes at once, the search ends by itself and
    // nothing it still holds belongs to the window.
    void closeWhileSearching()
    {
        WorkDir dir;
        const QByteArray r = dir.path();
        for (int i = 0; i < 300; ++i)
            put(r + "/d" + QByteArray::number(i % 10) + "/f" + QByteArray::number(i), "some text to find");
        Env env;
        QPointer<DlgQuickFind> w = new DlgQuickFind(env, inFolder(r, QStringLiteral("text")));
        w->show();
        w->StartOrStop();
        QVERIFY(w->IsSearching());
        w->close();
        QVERIFY(w.isNull() || !w->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(env.ops.Count(), 0, 10000);
        QTRY_VERIFY(w.isNull());
    }
};

KORV_TEST_MAIN(TestDlgQuickFind)
#include "test_dlgquickfind.moc"
