/*
 * Tests the single-instance layer. InstanceFolder picks and checks a private runtime folder,
 * instancewire frames requests and replies, decodeCopyData reads copy-data payloads,
 * SingleInstanceEvent detects another running instance, and AppInstance exchanges messages with
 * others over a local socket named by its id in that folder. The same executable also acts as the
 * second process: given --child, instanceMain runs runChild, which prints each message it receives
 * as a line that the parent reads back with readLine. initTestCase points XDG_RUNTIME_DIR at a
 * temporary directory, so every socket lives under folder(). Root-only cases fork children that
 * switch to kNobody to play another user.
 */
#include "companion/instance.h"
#include "companion/instanceevent.h"
#include "companion/instancefolder.h"
#include "companion/instancemsg.h"
#include "companion/instancewire.h"
#include "testmain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korv;

namespace {

// A test-only message the child answers only after sleeping: a peer that is alive but hung.
constexpr quint64 kHangCode = 99;
// How long the child's handler sleeps. secondProcess expects a 300 ms send to give up at least 500
// ms before this.
constexpr int kHangMs = 3000;
constexpr uid_t kNobody = 65534;

// Flushes after every line because stdout into the parent's pipe is fully buffered. Without the
// flush, readLine could wait for output the child has already produced.
void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The second process of the cross-process tests: an instance that reports what it receives on
// stdout. It never removes its socket on purpose; the test kills it to leave a dead one behind.
int runChild()
{
    SingleInstanceEvent event;
    AppInstance instance;
    // The handler's return value is the answer the sender receives.
    instance.setHandler([&instance](const InstanceMessage &m) -> qint64 {
        using K = InstanceMessage::Kind;
        if (m.is(K::KorvaneMsg, KorvaneMsgCode::ReloadSettings)) {
            // Prints both lParam and sender so the parent can check that each equals its own id.
            say("got3 " + QByteArray::number(m.lParam) + ' ' + QByteArray::number(m.sender));
            return 0;
        }
        if (m.is(K::KorvaneMsg, KorvaneMsgCode::ReloadFavorites)) {
            // Message the sender back while it is still waiting for this answer.
            const auto back = instance.send(m.sender, InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings,
                                                                               instance.id()), 5000);
            // 1 when the nested send back was answered, -1 when it failed or timed out.
            return back ? 1 : -1;
        }
        if (m.is(K::KorvaneMsg, kHangCode)) {
            // Blocks the child's thread, and with it the event loop, for kHangMs before answering.
            QThread::msleep(kHangMs);
            return 5;
        }
        if (m.is(K::PellamorMessage, PellamorMsgCode::Identify))
            return m.lParam == kProductNumber ? 1 : 0;
        if (m.is(K::PellamorMessage, PellamorMsgCode::Activate)) {
            say("activated " + QByteArray::number(m.lParam));
            return 1;
        }
        if (m.kind == K::CopyData) {
            const auto content = decodeCopyData(m.code, m.data);
            // decodeCopyData yields nothing for data it refuses, which is printed as "refused".
            say("copydata " + (content ? content->text.toUtf8() : QByteArray("refused")));
            return 1;
        }
        return 0;
    });
    // Always the first line, as "ready <id> <0|1>". The last field reports whether the child's
    // event saw another instance already running.
    say("ready " + QByteArray::number(instance.id()) + ' ' + (event.anotherInstance() ? '1' : '0'));
    QTimer::singleShot(60000, QCoreApplication::instance(), &QCoreApplication::quit);   // never outlive a broken test run
    return QCoreApplication::exec();
}

// Waits until a whole line is buffered or ms elapse. qMax keeps each wait at least 1 ms once the
// deadline is near. On time-out it returns whatever was buffered, trimmed, which may be empty.
QByteArray readLine(QProcess &p, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!p.canReadLine() && !deadline.hasExpired())
        p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return p.readLine().trimmed();
}

// Prefixes a 4-byte big-endian body length. For example, a 10-byte body gets 00 00 00 0A. The
// header is correct even when the body is not, so only the body's checks are exercised.
QByteArray frameOf(const QByteArray &body)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void folderPath_data();
    void folderPath();
    void privateFolder_data();
    void privateFolder();
    void unusableFolderIsNotUsed();

    void wireFraming();
    void copyDataDecoding_data();
    void copyDataDecoding();
    void commandLineForm();

    void singleInstanceEventInProcess();
    void twoInstancesInOneProcess();
    void malformedFrameClosesConnection_data();
    void malformedFrameClosesConnection();
    void peerCredentials();
    void strangersAreRefused();
    void secondProcess();
    void activationRestoresWindow();

private:
    // The folder InstanceFolder should choose under the temporary XDG_RUNTIME_DIR, per the
    // "absolute" row of folderPath_data.
    QString folder() const { return m_runtime.path() + QStringLiteral("/korvane"); }
    // Lives as long as the test object, so the runtime folder persists across test functions.
    QTemporaryDir m_runtime;
};

void TestInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())));
}

void TestInstance::folderPath_data()
{
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("expected");
    // The fallback when the variable is unset or relative. For example, effective uid 1000 gives
    // /tmp/korvane-1000.
    const QString fallback = QStringLiteral("/tmp/korvane-") + QString::number(::geteuid());
    QTest::newRow("unset") << QByteArray() << fallback;
    QTest::newRow("relative is ignored") << QByteArray("run/user/1") << fallback;
    QTest::newRow("absolute") << QByteArray("/run/user/1") << QStringLiteral("/run/user/1/korvane");
}

void TestInstance::folderPath()
{
    QFETCH(QByteArray, env);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    if (env.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", env);
    const QString got = InstanceFolder::path();
    // Restored before the comparison, since a failing QCOMPARE returns at once and would otherwise
    // leak the change into later tests.
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(got, expected);
}

void TestInstance::privateFolder_data()
{
    // The shape names how privateFolder prepares the path before ensurePrivate sees it.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("missing: created") << "missing" << true;
    QTest::newRow("existing 0700") << "0700" << true;
    QTest::newRow("group readable") << "0750" << false;
    QTest::newRow("world writable") << "0777" << false;
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("regular file") << "file" << false;
    QTest::newRow("owned by another user") << "foreign" << false;
}

void TestInstance::privateFolder()
{
    QFETCH(QString, shape);
    QFETCH(bool, accepted);
    QTemporaryDir base;
    const QString dir = base.filePath(QStringLiteral("korvane"));
    const QByteArray native = QFile::encodeName(dir);
    if (shape.startsWith(QLatin1Char('0'))) {
        // chmod follows mkdir because the umask may strip bits from the mode passed to mkdir.
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        QCOMPARE(::chmod(native.constData(), mode_t(shape.toUInt(nullptr, 8))), 0);
    } else if (shape == QLatin1String("link")) {
        const QByteArray target = QFile::encodeName(base.filePath(QStringLiteral("real")));
        QCOMPARE(::mkdir(target.constData(), 0700), 0);
        // A symlink to a folder that is itself 0700 must still be refused. lstat below looks at
        // the link, not its target.
        QCOMPARE(::symlink(target.constData(), native.constData()), 0);
    } else if (shape == QLatin1String("file")) {
        QFile f(dir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (shape == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder away");
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        QCOMPARE(::chown(native.constData(), kNobody, kNobody), 0);
    }
    // Records the state beforehand so a refused path can be shown untouched. For "missing" lstat
    // fails and this stays zeroed, but that row is accepted, so the value is not compared.
    struct stat before {};
    ::lstat(native.constData(), &before);

    const std::optional<QString> got = InstanceFolder::ensurePrivate(dir);
    QCOMPARE(got.has_value(), accepted);
    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    if (accepted) {
        QCOMPARE(*got, dir);
        // Only the permission bits are compared.
        QCOMPARE(after.st_mode & 0777, mode_t(0700));
    } else {
        QCOMPARE(after.st_mode, before.st_mode);   // refused, never repaired
    }
}

void TestInstance::unusableFolderIsNotUsed()
{
    QTemporaryDir base;
    const QByteArray dir = QFile::encodeName(base.filePath(QStringLiteral("korvane")));
    // A 0755 folder is refused by ensurePrivate, so neither object may put anything in it. The
    // folder must be empty at the end.
    QCOMPARE(::mkdir(dir.constData(), 0755), 0);
    // As above, chmod overrides whatever the umask removed at mkdir.
    QCOMPARE(::chmod(dir.constData(), 0755), 0);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
    {
        SingleInstanceEvent event;
        AppInstance instance(4242);
        QVERIFY(!event.isValid());
        QVERIFY(!event.anotherInstance());
        QVERIFY(!instance.isListening());
        QVERIFY(instance.runningInstances().isEmpty());
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(QDir(QFile::decodeName(dir)).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestInstance::wireFraming()
{
    // lParam and sender get non-default values so the round trip covers those fields too.
    InstanceMessage m = InstanceMessage::copyData(CopyDataForm::CommandLine, copyDataFromCommandLine(QStringLiteral("x y")));
    m.lParam = -7;
    m.sender = 123456;
    const QByteArray one = *instancewire::encodeRequest(m);
    const QByteArray stream = one + one;

    // Fed a byte at a time, the frames come out whole and in order.
    QByteArray buffer, body;
    QList<InstanceMessage> got;
    // takeFrame reports Take::Frame once the buffer holds a complete frame, handing its body over.
    // The empty buffer at the end shows that consumed bytes are removed.
    for (const char c : stream) {
        buffer.append(c);
        if (instancewire::takeFrame(buffer, &body) == instancewire::Take::Frame)
            got.append(*instancewire::decodeRequest(body));
    }
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0), m);
    QCOMPARE(got.at(1), m);
    QVERIFY(buffer.isEmpty());

    // A payload of kMaxFrameBody bytes plus the rest of the request exceeds the frame bound, so
    // encodeRequest yields nothing.
    QVERIFY(!instancewire::encodeRequest(InstanceMessage::copyData(7, QByteArray(instancewire::kMaxFrameBody, 'a'))));
    // mid(4) drops the length prefix, since decodeReply takes only the body.
    QCOMPARE(instancewire::decodeReply(instancewire::encodeReply(-3).mid(4)), std::optional<qint64>(-3));
}

void TestInstance::copyDataDecoding_data()
{
    QTest::addColumn<quint64>("form");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // copyDataFromCommandLine gives UTF-16 little-endian plus a two-byte terminator, as
    // commandLineForm checks.
    const auto utf16 = [](const QString &s) { return copyDataFromCommandLine(s); };
    const int folder = int(CopyDataContent::Kind::PendingFolder);
    const int cmd = int(CopyDataContent::Kind::CommandLine);
    const int idl = int(CopyDataContent::Kind::PendingIdList);
    const QString wide = QStringLiteral("/home/ü/\U0001F600 x");

    QTest::newRow("5: command line") << CopyDataForm::CommandLine << utf16(QStringLiteral("a,b /minimize")) << true << cmd << "a,b /minimize";
    QTest::newRow("5: beyond the BMP") << CopyDataForm::CommandLine << utf16(wide) << true << cmd << wide;
    // Decoding stops at the first zero unit, so the units "c" and "d" after it are dropped.
    QTest::newRow("5: cut at the terminator") << CopyDataForm::CommandLine << utf16(QStringLiteral("ab")) + QByteArray("c\0d\0", 4) << true << cmd << "ab";
    QTest::newRow("5: no terminator ends with the data") << CopyDataForm::CommandLine << QByteArray("a\0b\0", 4) << true << cmd << "ab";
    // Five bytes cannot be whole UTF-16 units, so the data is refused.
    QTest::newRow("5: odd byte count") << CopyDataForm::CommandLine << QByteArray("a\0b\0\0", 5) << false << cmd << QString();
    QTest::newRow("5: empty") << CopyDataForm::CommandLine << QByteArray() << false << cmd << QString();
    // Forms without their own meaning, here 0 and 9, are read as a UTF-16 folder path.
    QTest::newRow("other: UTF-16 path") << quint64(0) << utf16(QStringLiteral("/srv/data")) << true << folder << "/srv/data";
    QTest::newRow("other: odd byte count") << quint64(9) << QByteArray("/\0x", 3) << false << folder << QString();
    QTest::newRow("1: ANSI path") << CopyDataForm::AnsiPath << QByteArray("/tmp/x\0garbage", 14) << true << folder << "/tmp/x";
    // These two rows set the ANSI path bound: 260 bytes are accepted and 261 are refused.
    QTest::newRow("1: 260 characters") << CopyDataForm::AnsiPath << QByteArray(260, 'p') << true << folder << QString(260, QLatin1Char('p'));
    QTest::newRow("1: 261 characters refused") << CopyDataForm::AnsiPath << QByteArray(261, 'p') << false << folder << QString();
    QTest::newRow("4: ANSI command line") << CopyDataForm::AnsiCommandLine << QByteArray("/maximize\0", 10) << true << cmd << "/maximize";
    QTest::newRow("4: empty") << CopyDataForm::AnsiCommandLine << QByteArray() << false << cmd << QString();
    // An identifier list keeps its bytes raw in idList and leaves text empty.
    QTest::newRow("3: identifier list kept as bytes") << CopyDataForm::IdList << QByteArray("\x02\x00\x01\x00", 4) << true << idl << QString();
    QTest::newRow("3: empty") << CopyDataForm::IdList << QByteArray() << false << idl << QString();
}

void TestInstance::copyDataDecoding()
{
    QFETCH(quint64, form);
    QFETCH(QByteArray, data);
    QFETCH(bool, accepted);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const std::optional<CopyDataContent> got = decodeCopyData(form, data);
    QCOMPARE(got.has_value(), accepted);
    if (!got)
        return;
    QCOMPARE(int(got->kind), kind);
    QCOMPARE(got->text, text);
    // For an identifier list the bytes must come back exactly as given.
    if (got->kind == CopyDataContent::Kind::PendingIdList)
        QCOMPARE(got->idList, data);
}

void TestInstance::commandLineForm()
{
    const QString line = QStringLiteral("/path,/tmp é");
    const QByteArray bytes = copyDataFromCommandLine(line);
    // Trace: "/path,/tmp é" is 12 UTF-16 units, giving 24 bytes plus a 2-byte terminator, 26 in
    // all.
    QCOMPARE(bytes.size(), 2 * line.size() + 2);
    QCOMPARE(bytes.right(2), QByteArray(2, '\0'));
    QCOMPARE(bytes.mid(0, 2), QByteArray("/\0", 2));   // little-endian
    // Even the empty line carries the terminator.
    QCOMPARE(copyDataFromCommandLine(QString()), QByteArray(2, '\0'));
}

// Detection works within one process too: the second object sees the first. Once both are
// destroyed, a new one sees nobody.
void TestInstance::singleInstanceEventInProcess()
{
    {
        SingleInstanceEvent first;
        QVERIFY(first.isValid());
        QVERIFY(!first.anotherInstance());
        SingleInstanceEvent second;
        QVERIFY(second.isValid());
        QVERIFY(second.anotherInstance());
    }
    SingleInstanceEvent again;
    QVERIFY(!again.anotherInstance());
}

void TestInstance::twoInstancesInOneProcess()
{
    // An explicit id names the socket folder()/<id>, which the raw connection in
    // malformedFrameClosesConnection relies on.
    AppInstance a(910001);
    // Kept on the heap so it can be destroyed partway through the test.
    auto b = std::make_unique<AppInstance>(910002);
    QVERIFY(a.isListening());
    QVERIFY(b->isListening());

    QList<InstanceMessage> atA, atB;
    a.setHandler([&](const InstanceMessage &m) { atA.append(m); return qint64(0); });
    // Captures b by reference so the handler can send through its own instance.
    b->setHandler([&](const InstanceMessage &m) -> qint64 {
        atB.append(m);
        if (m.is(InstanceMessage::Kind::KorvaneMsg, KorvaneMsgCode::ReloadFavorites)) {
            // Sending back while the sender waits must not deadlock.
            const auto back = b->send(m.sender, InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, b->id()), 5000);
            // a's handler answers 0, so a successful nested send yields 10 + 0 = 10, the value
            // expected at the send below.
            return back ? 10 + *back : -1;
        }
        return 0;
    });

    QCOMPARE(a.send(b->id(), InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, a.id()), 5000), std::optional<qint64>(0));
    QCOMPARE(atB.size(), 1);
    QCOMPARE(atB.at(0).code, KorvaneMsgCode::ReloadSettings);
    QCOMPARE(atB.at(0).lParam, a.id());
    // The receiver sees the sending instance's id as the sender, whatever lParam carries.
    QCOMPARE(atB.at(0).sender, a.id());

    QCOMPARE(a.send(b->id(), InstanceMessage::korvane(KorvaneMsgCode::ReloadFavorites, a.id()), 5000), std::optional<qint64>(10));
    QCOMPARE(atA.size(), 1);
    QCOMPARE(atA.at(0).lParam, b->id());

    // The enumeration lists other instances, never the caller itself.
    QCOMPARE(a.runningInstances(), QList<qint64>{b->id()});

    // A second object with a live instance's id must not take its socket over.
    {
        // Its id is taken, so it must not listen. The send afterwards shows that destroying it
        // left a's socket working.
        AppInstance dup(910001);
        QVERIFY(!dup.isListening());
    }
    QCOMPARE(b->send(a.id(), InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings), 5000), std::optional<qint64>(0));

    const qint64 gone = b->id();
    b.reset();
    // A normally destroyed instance removes its own socket file.
    QVERIFY(!QFileInfo::exists(folder() + QLatin1Char('/') + QString::number(gone)));
    QElapsedTimer t;
    t.start();
    QCOMPARE(a.send(gone, InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings), 5000), std::nullopt);
    QVERIFY(t.elapsed() < 1000);   // an absent peer is not waited on
    QVERIFY(a.runningInstances().isEmpty());
}

void TestInstance::malformedFrameClosesConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = *instancewire::encodeRequest(InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings));
    // Variants of a valid body. Byte 0 carries the version and byte 2 the kind, as badVersion and
    // badKind rely on.
    const QByteArray body = good.mid(4);

    QByteArray oversized(4, '\0');
    qToBigEndian<quint32>(instancewire::kMaxFrameBody + 1, oversized.data());
    QByteArray badVersion = body;
    badVersion[0] = 9;
    QByteArray badKind = body;
    badKind[2] = 7;

    QTest::newRow("length over the bound") << oversized;
    QTest::newRow("unknown version") << frameOf(badVersion);
    QTest::newRow("unknown kind") << frameOf(badKind);
    // The outer length covers the extra byte, so only the body's own accounting is off by one.
    QTest::newRow("data longer than declared") << frameOf(body + 'x');
    QTest::newRow("truncated header") << frameOf(body.left(10));
    // A well-formed reply is still rejected where a request is expected.
    QTest::newRow("a reply instead of a request") << instancewire::encodeReply(1);
}

void TestInstance::malformedFrameClosesConnection()
{
    QFETCH(QByteArray, bytes);
    AppInstance server(910010);
    int calls = 0;
    server.setHandler([&](const InstanceMessage &) { ++calls; return qint64(1); });

    // A raw client sends each malformed frame. The server must close the connection without ever
    // calling the handler.
    QLocalSocket raw;
    raw.connectToServer(folder() + QStringLiteral("/910010"));
    QVERIFY(raw.waitForConnected(2000));
    QSignalSpy closed(&raw, &QLocalSocket::disconnected);
    raw.write(bytes);
    QVERIFY(closed.wait(5000));
    QCOMPARE(calls, 0);

    // The instance itself carries on.
    AppInstance client(910011);
    QCOMPARE(client.send(server.id(), InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings), 5000), std::optional<qint64>(1));
}

void TestInstance::peerCredentials()
{
    int pair[2];
    // Both ends belong to this process, so the peer's uid is our effective uid.
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    QCOMPARE(InstanceFolder::peerUid(pair[0]), std::optional<uid_t>(::geteuid()));
    QVERIFY(InstanceFolder::isTrustedPeer(pair[1]));
    ::close(pair[0]);
    ::close(pair[1]);

    int pipeFds[2];
    // A pipe is not a socket and carries no peer credentials, so no uid is found and the peer is
    // not trusted.
    QCOMPARE(::pipe(pipeFds), 0);
    QVERIFY(!InstanceFolder::peerUid(pipeFds[0]));
    QVERIFY(!InstanceFolder::isTrustedPeer(pipeFds[0]));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Needs root: processes of another user are made by dropping to `nobody` in a forked child.
void TestInstance::strangersAreRefused()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    AppInstance me(910020);
    QVERIFY(me.isListening());
    int calls = 0;
    me.setHandler([&](const InstanceMessage &) { ++calls; return qint64(1); });

    // 1. A socket file in our folder that belongs to someone else is neither used nor removed.
    {
        // listenAt makes a live socket at the path, which is then handed to kNobody. connectTo
        // must report Stranger, and enumeration must neither list nor delete it.
        ino_t inode = 0;
        const QString path = folder() + QStringLiteral("/910021");
        const int fd = InstanceSocket::listenAt(path, &inode);
        QVERIFY(fd >= 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        int got = -1;
        QCOMPARE(InstanceSocket::connectTo(path, &got), InstanceSocket::Connect::Stranger);
        QVERIFY(!me.runningInstances().contains(910021));
        QVERIFY(QFileInfo::exists(path));
        ::close(fd);
        QVERIFY(QFile::remove(path));
    }

    // 2. A socket file of ours served by a process of another user: the client side drops it.
    {
        QTemporaryDir open;
        // Opened to everyone so the child, once running as kNobody, can bind inside it.
        QCOMPARE(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
        const QByteArray where = QFile::encodeName(open.filePath(QStringLiteral("s")));
        int ready[2];
        // The child writes one byte after listen, so the parent renames the socket only once it
        // exists.
        QCOMPARE(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // _exit ends the forked child without running the parent's exit-time cleanup. Distinct
            // codes tell the failing step apart.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, where.constData(), size_t(where.size()));
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0)
                ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        const QString path = folder() + QStringLiteral("/910022");
        // Moved into our folder and owned by us, the file passes every check on the file itself.
        // Only the listening peer's credentials reveal the other user.
        QVERIFY(::rename(where.constData(), QFile::encodeName(path).constData()) == 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
        QVERIFY(!me.runningInstances().contains(910022));
        QCOMPARE(me.send(910022, InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings), 2000), std::nullopt);
        QVERIFY(QFileInfo::exists(path));   // alive, so not removed as dead
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        QFile::remove(path);
    }

    // 3. A process of another user that reaches our socket: the server side drops it unanswered.
    {
        // Traverse-only 0711 on both folders and 0777 on the socket let the kNobody child reach
        // our socket. The folders go back to 0700 afterwards.
        const QByteArray base = QFile::encodeName(m_runtime.path());
        const QByteArray dir = QFile::encodeName(folder());
        const QByteArray sock = QFile::encodeName(folder() + QStringLiteral("/910020"));
        QCOMPARE(::chmod(base.constData(), 0711), 0);
        QCOMPARE(::chmod(dir.constData(), 0711), 0);
        QCOMPARE(::chmod(sock.constData(), 0777), 0);
        const QByteArray request = *instancewire::encodeRequest(InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings));
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, sock.constData(), size_t(sock.size()));
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // 100 plus errno tells why connect failed, if it did.
            if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                ::_exit(100 + errno);
            (void)!::write(s, request.constData(), size_t(request.size()));
            char buf[64];
            // End of stream or a reset (our request was left unread): dropped without an answer.
            ::_exit(::read(s, buf, sizeof buf) > 0 ? 1 : 0);
        }
        int status = -1;
        const QDeadlineTimer deadline(10000);
        // Polls with WNOHANG and qWait so this process's event loop keeps running, letting `me`
        // accept and drop the connection. A blocking waitpid would stall it.
        while (::waitpid(pid, &status, WNOHANG) == 0 && !deadline.hasExpired())
            QTest::qWait(20);
        ::chmod(dir.constData(), 0700);
        ::chmod(base.constData(), 0700);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(calls, 0);
    }
}

void TestInstance::secondProcess()
{
    // Without an argument the id is the process id, which the child's ready line confirms for the
    // child.
    AppInstance me;
    QList<InstanceMessage> received;
    me.setHandler([&](const InstanceMessage &m) { received.append(m); return qint64(0); });

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this executable again. The "--child" argument makes instanceMain take the runChild
    // path.
    child.start(QCoreApplication::applicationFilePath(), korv::test::selfArguments(__FILE__) << QStringLiteral("--child"));
    QVERIFY(child.waitForStarted());
    const QList<QByteArray> ready = readLine(child).split(' ');
    QCOMPARE(ready.size(), 3);
    QCOMPARE(ready.at(0), QByteArray("ready"));
    // Our AppInstance alone does not make the child's SingleInstanceEvent see another instance.
    QCOMPARE(ready.at(2), QByteArray("0"));   // nobody else was running
    const qint64 id = ready.at(1).toLongLong();
    QCOMPARE(id, qint64(child.processId()));

    {
        // This event sees the child's, which is still alive.
        SingleInstanceEvent event;
        QVERIFY(event.anotherInstance());
    }
    QCOMPARE(me.runningInstances(), QList<qint64>{id});

    // Broadcast: the child answers 0 and saw our id as lParam and as the sender.
    const QMap<qint64, qint64> answers = me.broadcast(InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, me.id()));
    QCOMPARE(answers, (QMap<qint64, qint64>{{id, 0}}));
    QCOMPARE(readLine(child), QByteArray("got3 " + QByteArray::number(me.id()) + ' ' + QByteArray::number(me.id())));

    // The child messages us back while we wait for its answer.
    QCOMPARE(me.send(id, InstanceMessage::korvane(KorvaneMsgCode::ReloadFavorites, me.id()), 5000), std::optional<qint64>(1));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).code, KorvaneMsgCode::ReloadSettings);
    QCOMPARE(received.at(0).lParam, id);

    // The start-up hand-over: activate the running instance, then pass it the command line.
    QCOMPARE(me.ActivatePreviousInstance(), std::optional<qint64>(id));
    QCOMPARE(readLine(child), QByteArray("activated 4"));
    QCOMPARE(me.sendCopyData(id, CopyDataForm::CommandLine, copyDataFromCommandLine(QStringLiteral("/a,/b /minimize"))),
             std::optional<qint64>(1));
    QCOMPARE(readLine(child), QByteArray("copydata /a,/b /minimize"));

    // A hung peer costs the time-out, not its whole hang; and answering late does not hurt it.
    QElapsedTimer t;
    t.start();
    // A 300 ms time-out while the child sleeps in its handler.
    QCOMPARE(me.send(id, InstanceMessage::korvane(kHangCode), 300), std::nullopt);
    QVERIFY2(t.elapsed() < kHangMs - 500, QByteArray::number(t.elapsed()).constData());
    // A long time-out covers the rest of the hang, and the child's late answer to the abandoned
    // request must not spoil this exchange.
    QCOMPARE(me.send(id, InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, me.id()), 10000), std::optional<qint64>(0));
    QVERIFY(readLine(child).startsWith("got3 "));

    // A killed instance leaves its socket behind; the next enumeration removes it.
    const QString socket = folder() + QLatin1Char('/') + QString::number(id);
    // The kill gives the child no chance to clean up, so its socket file stays behind.
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(socket));
    // Enumeration finds nobody listening at the file and deletes it.
    QVERIFY(me.runningInstances().isEmpty());
    QVERIFY(!QFileInfo::exists(socket));
    QCOMPARE(me.ActivatePreviousInstance(), std::nullopt);

    SingleInstanceEvent after;
    QVERIFY(!after.anotherInstance());
}

void TestInstance::activationRestoresWindow()
{
    QWidget window;
    window.showMinimized();
    QVERIFY(window.isMinimized());

    const InstanceMessage wrongCode = InstanceMessage::pellamor(PellamorMsgCode::Activate, 5);
    // The message is ignored, returning 0, when its lParam is not the expected code or when there
    // is no window.
    QCOMPARE(AppInstance::OnActivatePreviousInstance(kActivatePreviousCode, &window, wrongCode), 0);
    QVERIFY(window.isMinimized());
    const InstanceMessage request = InstanceMessage::pellamor(PellamorMsgCode::Activate, kActivatePreviousCode);
    QCOMPARE(AppInstance::OnActivatePreviousInstance(kActivatePreviousCode, nullptr, request), 0);

    // A minimized window is restored and the call returns 1.
    QCOMPARE(AppInstance::OnActivatePreviousInstance(kActivatePreviousCode, &window, request), 1);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());

    window.hide();
    // A hidden window is shown again.
    QCOMPARE(AppInstance::OnActivatePreviousInstance(kActivatePreviousCode, &window, request), 1);
    QVERIFY(window.isVisible());
}

// The child only needs QCoreApplication. The tests need QApplication because
// activationRestoresWindow creates a QWidget.
static int instanceMain(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QApplication app(argc, argv);
    TestInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

KORV_TEST_ENTRY(instanceMain)
#include "test_instance.moc"
