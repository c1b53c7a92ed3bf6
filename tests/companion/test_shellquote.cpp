// Quoting of inserted names, checked by the shells themselves, and the detached runner of typed
// command lines.
#include "companion/shell/shellline.h"
#include "companion/shell/shellquote.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace korv;

// Checks ShellQuote, which turns a raw file name into one word for a shell family, and
// PromptShellFor, which picks the prompt shell and its family from a shell path. It also checks
// ShellLineRun, which starts a typed line in a session of its own. The round trip quotes each name
// in kNames for each installed shell, hands the word to that shell's printf and compares the bytes
// printed, while forms pins the exact text of each quoting form. The runner tests start real
// shells in a temporary folder and wait for the finished signal before reading ExitCode and
// FailureText.
class TestShellQuote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughEachShell();
    void forms_data();
    void forms();
    void shellChoice();
    void runnerReportsExitAndError();
    void runnerDetachesTheLine();
    void runnerRefusesWhatCannotStart();
};

namespace {

// Pairs an executable name looked up on PATH with the quoting family ShellQuote is asked to use
// for it.
struct ShellUnderTest
{
    const char *name;
    ShellFamily family;
};

// sh and dash get plain POSIX quoting, bash, zsh, ksh and mksh the family that also writes $'...'
// words, and fish its own rules; shells not found on PATH are skipped in the round trip.
constexpr ShellUnderTest kShells[] = {
    {"sh", ShellFamily::Posix},     {"dash", ShellFamily::Posix}, {"bash", ShellFamily::PosixAnsi},
    {"zsh", ShellFamily::PosixAnsi}, {"ksh", ShellFamily::PosixAnsi}, {"mksh", ShellFamily::PosixAnsi},
    {"fish", ShellFamily::Fish},
};

// Hostile names: each must reach the program as one argument, byte for byte, and nothing in it
// may run or expand.
const QList<QByteArray> kNames = {
    "a b", "it's", "\"q\"", "$(touch canary)", "`touch canary`", ";touch canary", "*?[", "*",
    "new\nline", "tab\there", "-rf", "bad\xff\xfe byte", "%HOME%", "$HOME", "~", "x=y", "back\\slash",
    "caf\xc3\xa9 \xe2\x82\xac", "\xf1\xbc\xb1\xbc beyond the basic plane", "\xd2" "A'\xbc\xff\xd2\xbc\xf1\xbc\xb1\xbc",
    "plain.txt", "", "'", "\\'", "{a,b}", "!x", "a\x7f" "b",
};

// True for the names plain POSIX quoting is allowed to refuse: those that are not valid UTF-8, and
// those with any control character below 0x20 or DEL; "new\nline" and "tab\there" are awkward, "a
// b" is not.
bool awkward(const QByteArray &name)
{
    // Decoding replaces invalid UTF-8 sequences, so a name that is not valid UTF-8 comes back from
    // the round trip with different bytes.
    if (QString::fromUtf8(name).toUtf8() != name)
        return true;
    return std::any_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

} // namespace

// For each installed shell, in path form and in relative form, the quoted word is run as printf
// '%s\0' WORD, so the shell itself splits, expands and unquotes it; the output must be exactly the
// name followed by one NUL.
void TestShellQuote::roundTripThroughEachShell()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Something for a glob to find, so a glob that slipped through would change the argument.
    QFile glob(dir.filePath(QStringLiteral("zz")));
    QVERIFY(glob.open(QIODevice::WriteOnly));
    glob.close();
    // Counts the shells found on PATH; the check at the end keeps the test from passing when none
    // of them ran.
    int tried = 0;
    for (const ShellUnderTest &shell : kShells) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(shell.name));
        if (program.isEmpty())
            continue;
        ++tried;
        // In relative form the word stands for a name inside the current folder, so a name that
        // starts with '-' gets "./" in front and cannot be taken as an option.
        for (const bool relative : {false, true}) {
            for (const QByteArray &name : kNames) {
                // Only a leading dash changes the expected output: "-rf" prints as "./-rf" in
                // relative form and as "-rf" in path form.
                const QByteArray expected = relative && name.startsWith('-') ? "./" + name : name;
                const std::optional<QString> word = ShellQuote(name, shell.family, relative);
                // Percent encoding keeps newlines and raw bytes readable in a failure message.
                const QByteArray label = QByteArray(shell.name) + ": " + name.toPercentEncoding();
                if (!word) {
                    // Only where the shell has no way to write it; the prompt then tells the user.
                    QVERIFY2(shell.family == ShellFamily::Posix, label.constData());
                    // So sh may refuse a name with a newline or invalid UTF-8, but never one such
                    // as "it's" or "$HOME".
                    QVERIFY2(awkward(name), label.constData());
                    continue;
                }
                // A newline in the word would split the typed line into two commands, so every
                // accepted form has to escape it.
                QVERIFY2(!word->contains(QLatin1Char('\n')), label.constData());
                QProcess p;
                p.setWorkingDirectory(dir.path());
                // printf repeats its format for each argument, so a word split into two arguments
                // would print two NUL-terminated pieces and fail the exact comparison below.
                p.start(program, {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + *word});
                QVERIFY2(p.waitForFinished(10000), label.constData());
                QCOMPARE(p.exitCode(), 0);
                QCOMPARE(p.readAllStandardOutput(), expected + '\0');
                // Several names would create the canary file if command substitution or a command
                // separator got through the quoting.
                QVERIFY2(!QFile::exists(dir.filePath(QStringLiteral("canary"))), label.constData());
            }
        }
    }
    QVERIFY2(tried >= 2, "sh and bash are part of every Debian system");
}

// family is stored as an int and turned back into a ShellFamily in forms.
void TestShellQuote::forms_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("word"); // null: refused

    const int posix = int(ShellFamily::Posix);
    const int ansi = int(ShellFamily::PosixAnsi);
    const int fish = int(ShellFamily::Fish);
    QTest::newRow("bare path") << QByteArray("/usr/lib/x-1.2+b,c:d@e") << ansi << false
                               << QStringLiteral("/usr/lib/x-1.2+b,c:d@e");
    QTest::newRow("blank") << QByteArray("a b") << posix << false << QStringLiteral("'a b'");
    // POSIX single quotes cannot hold a quote, so the word closes the quote, adds an escaped quote
    // and opens a new one.
    QTest::newRow("quote") << QByteArray("it's") << posix << false << QStringLiteral("'it'\\''s'");
    // The same name in relative form gets "./" in front; the next row shows path form leaving it
    // bare.
    QTest::newRow("dash name") << QByteArray("-rf") << posix << true << QStringLiteral("./-rf");
    QTest::newRow("dash in path form") << QByteArray("-rf") << posix << false << QStringLiteral("-rf");
    QTest::newRow("empty") << QByteArray() << posix << false << QStringLiteral("''");
    // The ANSI family writes a newline inside $'...' as \n, keeping the word on one line.
    QTest::newRow("newline, ansi") << QByteArray("a\nb") << ansi << false << QStringLiteral("$'a\\nb'");
    // A raw byte becomes \xff and the quote \' inside the $'...' form.
    QTest::newRow("raw byte, ansi") << QByteArray("a\xff'") << ansi << false << QStringLiteral("$'a\\xff\\''");
    // Plain POSIX has no one-line way to write a newline, so the name is refused; a raw byte is
    // refused as well.
    QTest::newRow("newline, sh") << QByteArray("a\nb") << posix << false << QString();
    QTest::newRow("raw byte, sh") << QByteArray("a\xff") << posix << false << QString();
    // Inside fish single quotes a quote and a backslash are each escaped with a backslash.
    QTest::newRow("fish quote") << QByteArray("it's \\") << fish << false << QStringLiteral("'it\\'s \\\\'");
    // fish writes the newline as \n between two quoted pieces, outside the quotes.
    QTest::newRow("fish newline") << QByteArray("a\nb") << fish << false << QStringLiteral("'a'\\n'b'");
    // fish writes a raw byte as an escape standing outside any quotes.
    QTest::newRow("fish raw byte") << QByteArray("\xff") << fish << false << QStringLiteral("\\Xff");
    QTest::newRow("fish empty") << QByteArray() << fish << false << QStringLiteral("''");
}

void TestShellQuote::forms()
{
    QFETCH(QByteArray, name);
    QFETCH(int, family);
    QFETCH(bool, relative);
    QFETCH(QString, word);
    const std::optional<QString> got = ShellQuote(name, ShellFamily(family), relative);
    if (word.isNull()) {
        QVERIFY(!got);
        return;
    }
    QVERIFY(got);
    QCOMPARE(*got, word);
}

// The family is chosen by the file's name: every fake is the same executable stub in a temporary
// folder, so zsh, dash and fish need not be installed.
void TestShellQuote::shellChoice()
{
    QTemporaryDir dir;
    const auto fake = [&](const char *name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        // The owner execute bit makes each stub an existing executable; the missing path in the
        // loop below falls back to /bin/sh.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    QCOMPARE(PromptShellFor(bash).program, bash);
    QCOMPARE(PromptShellFor(bash).family, ShellFamily::PosixAnsi);
    QCOMPARE(PromptShellFor(fake("zsh")).family, ShellFamily::PosixAnsi);
    QCOMPARE(PromptShellFor(fake("dash")).family, ShellFamily::Posix);
    QCOMPARE(PromptShellFor(fake("fish")).family, ShellFamily::Fish);
    // A shell whose quoting we do not write, a relative name, a missing one, none: /bin/sh.
    for (const QString &other : {fake("tcsh"), fake("csh"), QStringLiteral("bash"),
                                 dir.filePath(QStringLiteral("missing/bash")), QString()}) {
        QCOMPARE(PromptShellFor(other).program, QStringLiteral("/bin/sh"));
        QCOMPARE(PromptShellFor(other).family, ShellFamily::Posix);
    }
}

// Each case runs one line with bash -c in the temporary folder; ExitCode must be the shell's
// status and FailureText must contain the given part.
void TestShellQuote::runnerReportsExitAndError()
{
    QTemporaryDir dir;
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    struct Case
    {
        const char *line;
        int code;
        const char *errorPart;
    };
    // A shell exits with 127 for a command it cannot find and 126 for a file it finds but cannot
    // execute; the third case shows that standard error text ends up in FailureText, and the empty
    // part of "true" leaves only the exit code to check.
    const Case cases[] = {
        {"nosuchcommand_korv_x1", 127, "nosuchcommand_korv_x1"},
        {"./notexecutable", 126, "notexecutable"},
        {"echo fine >&2; exit 3", 3, "fine"},
        {"true", 0, ""},
    };
    // An empty file created without the execute bit, for the 126 case.
    QFile plain(dir.filePath(QStringLiteral("notexecutable")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const Case &c : cases) {
        QString error;
        std::unique_ptr<ShellLineRun> run(ShellLineRun::Start(bash, {QStringLiteral("-c"), QString::fromUtf8(c.line)},
                                                              dir.path(), &error));
        QVERIFY2(run, qPrintable(error));
        QSignalSpy spy(run.get(), &ShellLineRun::finished);
        QVERIFY(spy.wait(10000));
        QCOMPARE(run->ExitCode(), c.code);
        QVERIFY2(run->FailureText().contains(QString::fromUtf8(c.errorPart)), qPrintable(run->FailureText()));
    }
}

// The line writes its process id, what its standard input points to and its working folder, then
// sleeps a second so it is still running when checked.
void TestShellQuote::runnerDetachesTheLine()
{
    QTemporaryDir dir;
    const QString line = QStringLiteral("echo $$ > pid; readlink /proc/self/fd/0 > stdin; pwd > cwd; sleep 1");
    QString error;
    std::unique_ptr<ShellLineRun> run(ShellLineRun::Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line},
                                                          dir.path(), &error));
    QVERIFY(run);
    QSignalSpy spy(run.get(), &ShellLineRun::finished);
    // Still running: Korvane is not waiting for it.
    QVERIFY(!run->IsFinished());
    // cwd is the last file written before the sleep, so once it exists the pid and stdin files are
    // complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("cwd"))), 5000);
    const auto read = [&](const char *name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::ReadOnly);
        return f.readAll().trimmed();
    };
    const pid_t pid = read("pid").toInt();
    QVERIFY(pid > 0);
    // A session of its own: closing Korvane's terminal or session does not take it along.
    QVERIFY(::getsid(pid) != ::getsid(0));
    // Standard input is /dev/null, so the line cannot read from the terminal the test runs in.
    QCOMPARE(read("stdin"), QByteArray("/dev/null"));
    // pwd prints the resolved folder, so it is compared with the canonical path, which resolves
    // any symbolic links in the temporary folder's path.
    QCOMPARE(read("cwd"), QFile::encodeName(QDir(dir.path()).canonicalPath()));
    QVERIFY(spy.wait(10000));
    QCOMPARE(run->ExitCode(), 0);
}

// Start returns null and fills error both for a shell that does not exist, with a message that
// names it, and for a working folder that does not exist.
void TestShellQuote::runnerRefusesWhatCannotStart()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!ShellLineRun::Start(dir.filePath(QStringLiteral("nosh")), {}, dir.path(), &error));
    QVERIFY(error.contains(QStringLiteral("nosh")));
    error.clear();
    QVERIFY(!ShellLineRun::Start(QStringLiteral("/bin/sh"), {}, dir.filePath(QStringLiteral("gone")), &error));
    QVERIFY(!error.isEmpty());
}

KORV_TEST_GUILESS_MAIN(TestShellQuote)
#include "test_shellquote.moc"
