/*
 * Tests ApplyOptionsKeyword, which stores the settings to a named file or loads them back from
 * one. Each test runs against a test::TempStore, so the settings it writes stay in a scratch
 * store. A refused keyword must give a reason and leave the stored settings untouched.
 */
#include "app/restart.h"
#include "settings/appopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QFileInfo>
#include <QTest>

using namespace korv;

class TestRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Export then import through the keywords the restart hands over, with a path holding spaces.
    void optionKeywordsRoundTrip()
    {
        test::TempStore store;
        AppOpts a;
        a.Load();
        a.SetStr(AppOpts::QEPath, QStringLiteral("/usr/bin/my editor"));
        a.SetNum(AppOpts::MRVF_HistSize, 42);
        a.Store();

        // The folder name holds a space, so the file path after the keyword must be taken whole.
        const QString file = store.dir() + QStringLiteral("/my settings/Korvane.opt");
        QDir().mkpath(QFileInfo(file).path());
        QString why;
        QVERIFY2(ApplyOptionsKeyword(QStringLiteral("StoreOptions ") + file, &why), qPrintable(why));
        QVERIFY(QFileInfo::exists(file));

        // Changes made after the export, including one value the file never held, show whether
        // loading replaces them all.
        a.SetNum(AppOpts::MRVF_HistSize, 7);
        a.SetStr(AppOpts::QEPath, QString());
        a.opts2().SetNum(AppOpts2::SplitSize, 99);
        a.Store();

        QVERIFY2(ApplyOptionsKeyword(QStringLiteral("LoadOptions ") + file, &why), qPrintable(why));
        AppOpts b;
        b.Load();
        QCOMPARE(b.Num(AppOpts::MRVF_HistSize), 42u);
        QCOMPARE(b.Str(AppOpts::QEPath), QStringLiteral("/usr/bin/my editor"));
        // Replaced, not merged: a value the file did not hold is back at its default.
        QCOMPARE(b.opts2().Num(AppOpts2::SplitSize), 1457152u);
    }

    void refusedKeywords_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("restart is not an option request") << QStringLiteral("Restart");
        QTest::newRow("no file") << QStringLiteral("LoadOptions");
        // A missing file and a file that is not an option file are refused, just like a keyword
        // with no file.
        QTest::newRow("missing file") << QStringLiteral("LoadOptions /nonexistent/k.opt");
        QTest::newRow("not an option file") << QStringLiteral("LoadOptions /etc/hostname");
    }

    void refusedKeywords()
    {
        QFETCH(QString, keyword);
        test::TempStore store;
        AppOpts a;
        a.Load();
        a.SetNum(AppOpts::MRVF_HistSize, 55);
        a.Store();
        QString why;
        QVERIFY(!ApplyOptionsKeyword(keyword, &why));
        QVERIFY(!why.isEmpty());
        AppOpts b;
        b.Load();
        QCOMPARE(b.Num(AppOpts::MRVF_HistSize), 55u);
    }
};

KORV_TEST_MAIN(TestRestart)
#include "test_restart.moc"
