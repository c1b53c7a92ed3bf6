/*
 * Round-trip tests for exporting and importing option files against a temporary settings store.
 * Each test opens a test::TempStore. fillStore writes values of every type under the application
 * key plus one key outside it, and snapshot syncs the store and reads every value with its type.
 * Import is checked for replace and merge, for refusing bad or unusual input with no change to the
 * store's content or file, and for failing whole when the store file cannot be read.
 */
#include "companion/optfile.h"
#include "companion/regformat.h"
#include "companion/regkey.h"

#include "testenv.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace korv;

namespace {

// Root of the application key. Deleting it removes everything an export covers.
const QString kApp = QString::fromLatin1(kAppKeyPath);

// The store's content with each value's type, as the file holds it.
QMap<QString, RegValue> snapshot()
{
    // Syncing first makes pending writes visible to QSettings, whose keys come back '/'-separated.
    RegStore::sync();
    QSettings &s = RegStore::settings();
    QMap<QString, RegValue> out;
    for (const QString &key : s.allKeys())
        out.insert(key, RegFormat::fromVariant(s.value(key)));
    return out;
}

void fillStore()
{
    RegKey key;
    key.OpenApp(QStringLiteral("Settings"), true);
    key.SetDWORD(QStringLiteral("MRVF_HistSize"), 20);
    // Values chosen to stress the file format: the largest DWORD, a string with backslash, quote,
    // newline and non-ASCII text, an empty string, a long binary value, and a value name made only
    // of digits.
    key.SetDWORD(QStringLiteral("Settings"), 0xFFFFFFFF);
    key.SetString(QStringLiteral("QEPath"), QStringLiteral("C:\\\"odd\" path\nline ü"));
    key.SetString(QStringLiteral("QFFindText"), QString());
    key.SetBinary(QStringLiteral("HideGoToFolders"), QByteArray(400, '\xA5'));
    key.OpenApp(QStringLiteral("P1"), true);
    key.SetBinary(QStringLiteral("FS1"), QByteArray("\4\0\0\0\1\0\0\0", 8));
    key.SetString(QStringLiteral("12"), QStringLiteral("a name that is a number"));
    // An empty subkey opens the application key itself, so one value sits at its root.
    key.OpenApp(QString(), true);
    key.SetDWORD(QStringLiteral("AtRoot"), 0);
    // Outside the application key: never exported, never touched by an import.
    key.Create(QStringLiteral("Software\\Pellamor\\Other"));
    key.SetString(QStringLiteral("keep"), QStringLiteral("me"));
    RegStore::sync();
}

} // namespace

class TestOptFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportWipeImportRestoresEverything()
    {
        test::TempStore store;
        fillStore();
        const QMap<QString, RegValue> before = snapshot();
        const QString file = store.dir() + QStringLiteral("/Korvane.opt");
        QString error;
        QVERIFY2(DoExportOpts(nullptr, file, true, &error), qPrintable(error));
        QVERIFY(korv::test::readFile(file).startsWith("KORVANE-OPTIONS 1\n"));
        QVERIFY(!korv::test::readFile(file).contains("Other"));

        // After the wipe, a value the file lacks is added; Replace mode must drop it for the
        // snapshot to match again.
        RegKey::DeleteKey(kApp);
        RegKey key;
        key.OpenApp(QStringLiteral("Settings"), true);
        key.SetString(QStringLiteral("Stray"), QStringLiteral("not in the file"));
        RegStore::sync();
        QVERIFY(CheckImportFileFmtValid(nullptr, file, true));
        QVERIFY2(DoImportOpts(nullptr, file, true, ImportMode::Replace, &error), qPrintable(error));
        QCOMPARE(snapshot(), before);
        // reset makes the store read the file again, so the second comparison proves the import
        // reached disk.
        RegStore::reset(); // and as the next process reads it
        QCOMPARE(snapshot(), before);
    }

    void mergeKeepsValuesNotInFile()
    {
        test::TempStore store;
        fillStore();
        const QString file = store.writeFile(QStringLiteral("m.opt"),
                                             "KORVANE-OPTIONS 1\n[Software\\Pellamor\\Korvane\\Settings]\n"
                                             "\"MRVF_HistSize\"=dword:00000005\n\"New\"=\"n\"\n");
        QMap<QString, RegValue> expected = snapshot();
        // The file's dword:00000005 must come back as a quint32, not as text.
        expected.insert(QStringLiteral("Software/Pellamor/Korvane/Settings/MRVF_HistSize"), quint32(5));
        expected.insert(QStringLiteral("Software/Pellamor/Korvane/Settings/New"), QStringLiteral("n"));
        // Called without a mode, so this checks that the default keeps every value the file does
        // not mention.
        QVERIFY(DoImportOpts(nullptr, file, true));
        QCOMPARE(snapshot(), expected);
    }

    void refusedImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: the row makes its own file
        QTest::addColumn<QString>("kind");
        // A valid prefix, so rows that extend it fail only on what follows, after some lines were
        // already accepted.
        const QByteArray head = "KORVANE-OPTIONS 1\n[Software\\Pellamor\\Korvane\\Settings]\n\"MRVF_HistSize\"=dword:5\n";
        QTest::newRow("key outside the app key")
            << head + "[Software\\Other]\n\"x\"=dword:1\n" << QStringLiteral("file");
        QTest::newRow("maker key only") << QByteArray("KORVANE-OPTIONS 1\n[Software\\Pellamor]\n\"x\"=dword:1\n")
                                        << QStringLiteral("file");
        // A key name that merely starts with the application key's text must not count as inside
        // it, and a case-changed path must not match either.
        QTest::newRow("prefix look-alike")
            << QByteArray("KORVANE-OPTIONS 1\n[Software\\Pellamor\\KorvaneX]\n\"x\"=dword:1\n") << QStringLiteral("file");
        QTest::newRow("other case") << QByteArray("KORVANE-OPTIONS 1\n[software\\pellamor\\korvane]\n\"x\"=dword:1\n")
                                    << QStringLiteral("file");
        QTest::newRow("store header") << QByteArray("REGEDIT4\n[Software\\Pellamor\\Korvane]\n") << QStringLiteral("file");
        QTest::newRow("bad line after good ones") << head + "\"QEPath\"=\"unterminated\n" << QStringLiteral("file");
        QTest::newRow("bad hex") << head + "\"FS1\"=hex:04,zz\n" << QStringLiteral("file");
        QTest::newRow("binary junk") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << QStringLiteral("file");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("missing");
        QTest::newRow("folder") << QByteArray() << QStringLiteral("folder");
        QTest::newRow("FIFO") << QByteArray() << QStringLiteral("fifo");
        QTest::newRow("too large") << QByteArray() << QStringLiteral("large");
    }
    void refusedImportChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        test::TempStore store;
        fillStore();
        // Raw file bytes are kept as well as the snapshot, so a refusal that rewrote the file
        // unchanged would still be caught.
        const QByteArray storeBefore = korv::test::readFile(store.storeFile());
        const QMap<QString, RegValue> before = snapshot();

        QString file = store.dir() + QStringLiteral("/in.opt");
        if (kind == u"file") {
            store.writeFile(QStringLiteral("in.opt"), content);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(file));
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == u"large") {
            QFile f(file); // sparse: the size alone must refuse it
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(RegParseLimits().maxFileBytes + 1));
        }

        QElapsedTimer timer;
        timer.start();
        QString error;
        // Both the check and the import must refuse on their own and each must fill in the error,
        // so the import does not rely on a check run first.
        QVERIFY(!CheckImportFileFmtValid(nullptr, file, true, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        // QTest fails the test if this expected warning is not emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not imported")));
        QVERIFY(!DoImportOpts(nullptr, file, true, ImportMode::Replace, &error));
        QVERIFY(!error.isEmpty());
        // Opening a FIFO for reading can block until a writer appears, so a slow refusal here
        // means the file was opened rather than rejected by type.
        QVERIFY(timer.elapsed() < 5000); // a FIFO must not be waited on
        QCOMPARE(snapshot(), before);
        QCOMPARE(korv::test::readFile(store.storeFile()), storeBefore);
    }

    void importRollsBackWhenStoreCannotBeWritten()
    {
        // A store file that cannot be read is never overwritten, so the import must fail as a
        // whole and leave nothing pending that a later sync could write.
        test::TempStore store;
        // The dword value cannot be parsed, so the store itself cannot be read.
        const QByteArray damaged = "REGEDIT4\n[A]\n\"v\"=dword:zz\n";
        store.writeFile(QStringLiteral("Korvane.reg"), damaged);
        const QString file = store.writeFile(
            QStringLiteral("ok.opt"), "KORVANE-OPTIONS 1\n[Software\\Pellamor\\Korvane\\Settings]\n\"a\"=dword:1\n");
        // The three messages are expected in this order: the store read fails, the store refuses
        // to overwrite, and the import reports its failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not overwriting")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not imported")));
        QVERIFY(!DoImportOpts(nullptr, file, true));
        // The key must not exist after the failure, so no pending write remains for a later sync.
        QVERIFY(!RegKey::Exists(kApp));
        QCOMPARE(korv::test::readFile(store.storeFile()), damaged);
    }

    void refusalIsExplained()
    {
        test::TempStore store;
        const QString file = store.writeFile(QStringLiteral("bad.opt"), "KORVANE-OPTIONS 1\n[Software\\Other]\n");
        QString shown;
        // Passing false makes CheckImportFileFmtValid report through a box. This timer records its
        // text and closes it; if no box appears, shown stays empty and both checks below fail.
        QTimer::singleShot(0, this, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->close();
            }
        });
        QVERIFY(!CheckImportFileFmtValid(nullptr, file, false));
        QVERIFY2(shown.contains(QStringLiteral("not a valid Korvane option file")), qPrintable(shown));
        // The explanation must name the offending key, not just reject the file.
        QVERIFY2(shown.contains(QStringLiteral("Software\\Other")), qPrintable(shown));
    }
};

KORV_TEST_MAIN(TestOptFile)
#include "test_optfile.moc"
