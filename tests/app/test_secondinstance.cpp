// A second korvane process meeting a running instance: this test plays the running one.
#include "companion/cmdline.h"
#include "companion/instance.h"
#include "companion/instanceevent.h"
#include "companion/regkey.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

class TestSecondInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Created in initTestCase before m_first and kept for the whole test case.
    std::unique_ptr<SingleInstanceEvent> m_event;
    std::unique_ptr<AppInstance> m_first;
    // Each message the spawned program delivers to m_first; init() clears the list before each
    // test.
    QList<InstanceMessage> m_received;

    QString sub(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }

    // Writes the two another-instance choices and syncs the store so that the spawned program can
    // read them.
    void storeBits(bool useExisting, bool dontAsk)
    {
        AppOpts o;
        o.Load();
        o.Set(BoolOpts::Mask(AppOpts::UseExistingWindow), useExisting);
        o.Set(BoolOpts::Mask(AppOpts::DontAskAnotherInstance), dontAsk);
        o.Store();
        RegStore::sync();
    }

    // Starts korvane with `args`; the event loop keeps running so this test can answer it.
    std::unique_ptr<QProcess> start(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        // Points the child at the same scratch folders this process uses.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), sub("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), sub("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sub("runtime"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), sub("state"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        // Forwarded channels put the child's output straight onto this test's output.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(qEnvironmentVariable("KORVANE_TEST_BINARY_DIR") + QStringLiteral("/src/app/korvane"), args);
        return p;
    }

    QStringList receivedCommandLines() const
    {
        QStringList out;
        for (const InstanceMessage &m : m_received)
            if (m.kind == InstanceMessage::Kind::CopyData)
                if (const auto c = decodeCopyData(m.code, m.data); c && c->kind == CopyDataContent::Kind::CommandLine)
                    out << c->text;
        return out;
    }

    bool activated() const
    {
        for (const InstanceMessage &m : m_received)
            if (m.is(InstanceMessage::Kind::PellamorMessage, PellamorMsgCode::Activate))
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skipped when the program is not built at the expected path under
        // KORVANE_TEST_BINARY_DIR.
        if (!QFileInfo(qEnvironmentVariable("KORVANE_TEST_BINARY_DIR") + QStringLiteral("/src/app/korvane")).isExecutable())
            QSKIP("the korvane program is not built");
        for (const char *s : {"home", "config", "runtime", "state", "dir"})
            QVERIFY(QDir().mkpath(sub(s)));
        // Restricts the runtime folder to its owner, as is required of XDG_RUNTIME_DIR.
        QFile::setPermissions(sub("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sub("runtime")));
        // This process's settings live in the config scratch folder, where storeBits writes.
        RegStore::setFilePath(sub("config") + QStringLiteral("/Pellamor/Korvane.reg"));

        m_event = std::make_unique<SingleInstanceEvent>();
        m_first = std::make_unique<AppInstance>();
        QVERIFY(m_first->isListening());
        // Records each message and answers the way a running instance does: an identify request
        // gets 1 only for kProductNumber, and every other message gets 1.
        m_first->setHandler([this](const InstanceMessage &m) -> qint64 {
            m_received << m;
            if (m.is(InstanceMessage::Kind::PellamorMessage, PellamorMsgCode::Identify))
                return m.lParam == kProductNumber ? 1 : 0;
            return 1;
        });
    }

    void init() { m_received.clear(); }

    void handsCommandLineToRunningInstance()
    {
        // Both bits set means: use the existing window without asking.
        storeBits(true, true);
        auto p = start({QStringLiteral("/path,") + sub("dir"), QStringLiteral("/minimize")});
        QSignalSpy finished(p.get(), &QProcess::finished);
        // Handing the line over lets the second process exit normally within the wait.
        QVERIFY(finished.wait(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY(activated());
        const QStringList lines = receivedCommandLines();
        QCOMPARE(lines.size(), 1);
        // The forwarded text splits back into the same arguments, so the handover kept them
        // intact.
        QCOMPARE(CSCmdLine::Split(lines.first()),
                 (QStringList{QStringLiteral("/path,") + sub("dir"), QStringLiteral("/minimize")}));
    }

    void emptyCommandLineOnlyActivates()
    {
        storeBits(true, true);
        auto p = start({});
        QSignalSpy finished(p.get(), &QProcess::finished);
        QVERIFY(finished.wait(20000));
        QVERIFY(activated());
        // With no arguments the running instance is only activated, and no command line is sent.
        QVERIFY(receivedCommandLines().isEmpty());
    }

    void asksWhenAllowedToAsk()
    {
        // With the don't-ask bit clear, the second process shows its dialog.
        storeBits(true, false);
        auto p = start({sub("dir")});
        QSignalSpy finished(p.get(), &QProcess::finished);
        // The dialog waits for an answer: the process neither ends nor contacts this instance.
        QVERIFY(!finished.wait(3000));
        QVERIFY(m_received.isEmpty());
        // Killed with the dialog unanswered, so the stored don't-ask bit must remain clear.
        p->kill();
        QVERIFY(finished.wait(5000));
        AppOpts o;
        o.Load();
        QVERIFY(!o.IsOn(AppOpts::DontAskAnotherInstance));
    }
};

KORV_TEST_GUILESS_MAIN(TestSecondInstance)
#include "test_secondinstance.moc"
