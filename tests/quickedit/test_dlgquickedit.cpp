#include "qefixture.h"

#include "companion/fileop/fileservices.h"
#include "mainframe/commands.h"
#include "testmain.h"

#include <QDir>
#include <QScopeGuard>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace korv;
using namespace korv::qetest;

class TestDlgQuickEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An editor shows the file's text, its format and where the caret is; saving after an edit
    // keeps the byte order mark and the line ends the file had.
    void editAndSaveUtf16()
    {
        Fixture f;
        QByteArray utf16 = QByteArray::fromHex("fffe");
        for (QChar c : QStringLiteral("one\r\ntwo\n"))
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        const QString path = f.write(QStringLiteral("u16.txt"), utf16);
        DlgQuickEdit *e = f.host.Open(path);
        QVERIFY(e);
        QCOMPARE(e->Format(), CSFTF_Unicode);
        QCOMPARE(e->FormatPaneText(), QStringLiteral("UNICODE"));
        QCOMPARE(e->PathPaneText(), path);
        QCOMPARE(e->windowTitle(), QStringLiteral("u16.txt"));
        QCOMPARE(e->Box()->Text(), QStringLiteral("one\r\ntwo\n"));

        e->Box()->SetSelection(3, 3);
        QTest::keyClick(e->Box(), Qt::Key_Return);
        QTest::keyClicks(e->Box(), QStringLiteral("1½"));
        QCOMPARE(e->Box()->Text(), QStringLiteral("one\r\n1½\r\ntwo\n"));
        QVERIFY(e->IsModified());
        QVERIFY(e->RunCommand(cmd::QESave));
        QVERIFY(!e->IsModified());
        QByteArray expected = QByteArray::fromHex("fffe");
        for (QChar c : QStringLiteral("one\r\n1½\r\ntwo\n"))
            expected += char(c.unicode() & 0xFF), expected += char(c.unicode() >> 8);
        QCOMPARE(Fixture::read(path), expected);
        // Loaded back equal: the undo history stays.
        QVERIFY(e->Box()->CanUndo());
        e->CloseWithoutPrompt();
    }

    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << QString() << 0 << 0 << "Line 1 Pos 1 Code EOF";
        QTest::newRow("before a character") << "ab\r\ncd" << 0 << 0 << "Line 1 Pos 1 Code 97 Hex 61";
        QTest::newRow("end of a line") << "ab\r\ncd" << 2 << 2 << "Line 1 Pos 3 Code EOL";
        QTest::newRow("second line") << "ab\r\ncd" << 5 << 5 << "Line 2 Pos 2 Code 100 Hex 64";
        QTest::newRow("end of text") << "ab\r\ncd" << 6 << 6 << "Line 2 Pos 3 Code EOF";
        QTest::newRow("wide character") << "€" << 0 << 0 << "Line 1 Pos 1 Code 8364 Hex 20AC";
        QTest::newRow("selection over CR LF counts it once") << "ab\r\ncd" << 1 << 5 << "Sel: 2 - 4 (3 chars)";
        QTest::newRow("selection backwards") << "ab\ncd" << 4 << 0 << "Sel: 1 - 4 (4 chars)";
    }
    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, status);
        Fixture f;
        DlgQuickEdit *e = f.host.Open({});
        e->Box()->SetText(text);
        e->Box()->SetSelection(anchor, caret);
        QCOMPARE(e->PositionPaneText(), status);
        e->CloseWithoutPrompt();
    }

    // The lost-character question: asked once for any character the 8-bit table lacks, never for
    // one it holds; No writes nothing and keeps the text modified.
    void charsLostQuestion_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asks");
        QTest::newRow("euro sign fits ANSI") << QByteArray("\xe9\r\n") << QStringLiteral("€") << false;
        QTest::newRow("U+0081 fits UNIX") << QByteArray("\xe9\n") << QString(QChar(0x81)) << false;
        QTest::newRow("two outside the table ask once") << QByteArray("\xe9\r\n") << QStringLiteral("ĀĒ") << true;
        QTest::newRow("U+0080 asks") << QByteArray("\xe9\n") << QString(QChar(0x80)) << true;
    }
    void charsLostQuestion()
    {
        QFETCH(QByteArray, original);
        QFETCH(QString, typed);
        QFETCH(bool, asks);
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), original);
        DlgQuickEdit *e = f.host.Open(path);
        QVERIFY(e->Format() == CSFTF_Ansi || e->Format() == CSFTF_Unix);
        e->Box()->SetSelection(0, 0);
        e->Box()->ReplaceSelection(typed);
        Answers answers(IDNO);
        e->RunCommand(cmd::QESave);
        QCOMPARE(answers.texts.size(), asks ? 1 : 0);
        QCOMPARE(Fixture::read(path) == original, asks);
        QCOMPARE(e->IsModified(), asks);
        e->CloseWithoutPrompt();
    }

    // Changed by another program: an unmodified window takes the new text when activated; a
    // save over it asks first, and No leaves the other program's text.
    void changedOnDisk()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("c.txt"), "first\n");
        DlgQuickEdit *e = f.host.Open(path);
        QTest::qWait(20); // a different modification time
        f.write(QStringLiteral("c.txt"), "second, longer\n");
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(e, &activate);
        QTRY_COMPARE(e->Box()->Text(), QStringLiteral("second, longer\n"));

        e->Box()->SetSelection(0, 0);
        e->Box()->ReplaceSelection(u"mine ");
        f.write(QStringLiteral("c.txt"), "third\n");
        Answers answers(IDNO);
        QVERIFY(!e->Save());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts[0].contains(QStringLiteral("changed by another program")));
        QCOMPARE(Fixture::read(path), QByteArray("third\n"));
        QVERIFY(e->IsModified());
        answers.queue = {IDYES};
        QVERIFY(e->Save());
        QCOMPARE(Fixture::read(path), QByteArray("mine second, longer\n"));
        e->CloseWithoutPrompt();
    }

    // Binary files open write-protected, so the stand-ins never replace their bytes; Save As
    // elsewhere writes the default type.
    void binaryIsWriteProtected()
    {
        Fixture f;
        const QByteArray bytes("A\0B\x01", 4);
        const QString path = f.write(QStringLiteral("b.bin"), bytes);
        DlgQuickEdit *e = f.host.Open(path);
        QVERIFY(e->IsWriteProtected());
        QVERIFY(e->windowTitle().endsWith(QStringLiteral(" [Write-protected]")));
        QCOMPARE(e->FormatPaneText(), QStringLiteral("Unknown"));
        e->Box()->ReplaceSelection(u"x");
        CmdState state;
        QVERIFY(e->UpdateCommand(cmd::QESave, state));
        QVERIFY(!state.enabled);
        e->RunCommand(cmd::QESave);
        QCOMPARE(Fixture::read(path), bytes);

        f.chosenPath = f.path(QStringLiteral("copy.txt"));
        e->RunCommand(cmd::QESaveAs);
        QCOMPARE(Fixture::read(path), bytes);
        QCOMPARE(Fixture::read(f.chosenPath), QByteArray("xA.B."));
        QCOMPARE(e->Format(), CSFTF_Utf8);
        QVERIFY(!e->IsWriteProtected());
        e->CloseWithoutPrompt();
    }

    // Save As: the entry chosen is the format; a UNIX save gets UNIX line ends.
    void saveAsFormat()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("s.txt"), "a\r\nb\r\n");
        DlgQuickEdit *e = f.host.Open(path);
        f.chosenPath = f.path(QStringLiteral("s-unix.txt"));
        f.chosenEntry = 4;
        e->RunCommand(cmd::QESaveAs);
        QCOMPARE(Fixture::read(f.chosenPath), QByteArray("a\nb\n"));
        QCOMPARE(e->Format(), CSFTF_Unix);
        QCOMPARE(e->Box()->Text(), QStringLiteral("a\nb\n"));
        f.chosenPath = f.path(QStringLiteral("s-be.txt"));
        f.chosenEntry = 2;
        e->RunCommand(cmd::QESaveAs);
        QCOMPARE(Fixture::read(f.chosenPath), QByteArray::fromHex("feff0061000a0062000a"));
        QCOMPARE(Fixture::read(path), QByteArray("a\r\nb\r\n"));
        e->CloseWithoutPrompt();
    }

    // The same file is one window, whatever path reaches it; a name that does not exist yet
    // opens empty and the first save makes it in the default type (UTF-8).
    void openingRules()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("o.txt"), "o\n");
        QVERIFY(QFile::link(path, f.path(QStringLiteral("o-link"))));
        DlgQuickEdit *e = f.host.Open(path);
        QCOMPARE(f.host.Open(f.path(QStringLiteral("o-link"))), e);
        QCOMPARE(f.host.Open(f.store.dir() + QStringLiteral("/./o.txt")), e);
        QCOMPARE(f.host.Editors().size(), 1);

        const QString fresh = f.path(QStringLiteral("new.txt"));
        DlgQuickEdit *n = f.host.Open(fresh);
        QCOMPARE(f.host.Editors().first(), n);
        QVERIFY(n->Box()->Text().isEmpty());
        QCOMPARE(n->Format(), CSFTF_Utf8);
        n->Box()->ReplaceSelection(u"grün");
        QVERIFY(n->Save());
        QCOMPARE(Fixture::read(fresh), QByteArray("gr\xc3\xbcn"));

        // A file that cannot be read at all: the window stays, empty and unnamed.
        QVERIFY(::mkfifo(QFile::encodeName(f.path(QStringLiteral("fifo"))).constData(), 0600) == 0);
        Answers answers(IDOK);
        DlgQuickEdit *fifo = f.host.Open(f.path(QStringLiteral("fifo")));
        QVERIFY(fifo);
        QVERIFY(fifo->Path().isEmpty());
        QCOMPARE(answers.texts.size(), 2);
        QCOMPARE(answers.texts.last(), QStringLiteral("Cannot open this item with Quick Editor, sorry."));
        for (DlgQuickEdit *w : f.host.Editors())
            w->CloseWithoutPrompt();
    }

    // The save prompt: Cancel keeps the window, No closes it without writing.
    void savePrompt()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("p.txt"), "p");
        QPointer<DlgQuickEdit> e = f.host.Open(path);
        e->Box()->ReplaceSelection(u"q");
        Answers answers(IDCANCEL);
        QVERIFY(!e->close());
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Save changes to %1?").arg(path)});
        answers.queue = {IDNO};
        QVERIFY(e->close());
        QTRY_VERIFY(!e);
        QCOMPARE(Fixture::read(path), QByteArray("p"));
        QVERIFY(f.host.Editors().isEmpty());
    }

    // A read-only volume: a save is refused with the folder message and the file is untouched.
    void folderTakesNoNewFile()
    {
        Fixture f;
        const QByteArray mount = QFile::encodeName(f.path(QStringLiteral("vol")));
        QVERIFY(QDir().mkpath(QFile::decodeName(mount)));
        if (::mount("tmpfs", mount.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a tmpfs is not possible here");
        const auto unmount = qScopeGuard([&] { ::umount2(mount.constData(), MNT_DETACH); });
        const QString path = QFile::decodeName(mount) + QStringLiteral("/r.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("r\n");
        file.close();
        QVERIFY(::mount(nullptr, mount.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);

        Answers answers(IDYES);
        DlgQuickEdit *e = f.host.Open(path);
        QVERIFY(answers.texts.isEmpty()); // a read-only volume does not ask before opening
        QVERIFY(e->IsWriteProtected());
        e->Box()->ReplaceSelection(u"x");
        QVERIFY(!e->Save());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts[0].startsWith(QStringLiteral("This folder does not support saving")));
        QCOMPARE(Fixture::read(path), QByteArray("r\n"));
        e->CloseWithoutPrompt();
    }

    // A file without write permission is replaced only after the question, and keeps its mode.
    void fileWithoutWritePermission()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("ro.txt"), "ro\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        DlgQuickEdit *e = f.host.Open(path);
        e->Box()->ReplaceSelection(u"x");
        Answers answers(IDNO);
        QVERIFY(!e->Save());
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(Fixture::read(path), QByteArray("ro\n"));
        answers.queue = {IDYES};
        QVERIFY(e->Save());
        QCOMPARE(Fixture::read(path), QByteArray("xro\n"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0444));
        e->CloseWithoutPrompt();
    }
};

KORV_TEST_MAIN(TestDlgQuickEdit)
#include "test_dlgquickedit.moc"
