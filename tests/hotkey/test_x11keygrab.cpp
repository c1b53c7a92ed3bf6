#include "companion/hotkeyopts.h"
#include "hotkey/x11keygrab.h"
#include "testmain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace korv;

// The key grab on a private X server, and the conversions between Qt keys and what is grabbed.
class TestX11KeyGrab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (scripts/setup installs it)");
        // -displayfd: the server picks a free display and writes its number when it is ready.
        m_server.setProgram(xvfb);
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("640x480x24")});
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_server.bytesAvailable() > 0 && m_server.canReadLine(), 10000);
        m_display = ":" + m_server.readLine().trimmed();
    }

    void cleanupTestCase()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(3000);
        }
    }

    // A key another client holds is refused, and nothing of it stays grabbed; once released it can
    // be taken.
    void refusedWhenHeld()
    {
        X11KeyGrab holder(m_display.constData());
        X11KeyGrab ours(m_display.constData());
        QVERIFY(holder.IsOpen() && ours.IsOpen());
        QCOMPARE(holder.Grab(MyHotKeyOpts::kDefaultKeysym, MyHotKeyOpts::kSuperMask), X11KeyGrab::Result::Ok);
        QCOMPARE(ours.Grab(MyHotKeyOpts::kDefaultKeysym, MyHotKeyOpts::kSuperMask), X11KeyGrab::Result::Refused);
        // Another key of the same client is free.
        QCOMPARE(ours.Grab(0xFFC9, MyHotKeyOpts::kControlMask), X11KeyGrab::Result::Ok);
        holder.Ungrab();
        QCOMPARE(ours.Grab(MyHotKeyOpts::kDefaultKeysym, MyHotKeyOpts::kSuperMask), X11KeyGrab::Result::Ok);
    }

    void noDisplay()
    {
        X11KeyGrab none(":987654");
        QCOMPARE(none.Grab(MyHotKeyOpts::kDefaultKeysym, 0), X11KeyGrab::Result::NoDisplay);
    }

    void conversions_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("keysym");
        QTest::newRow("letter") << int(Qt::Key_E) << 0x65u;
        QTest::newRow("digit") << int(Qt::Key_7) << 0x37u;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0xFFC9u;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0xFF50u;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0xFFFFu;
    }
    void conversions()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, keysym);
        QCOMPARE(KeysymFromQtKey(qtKey), std::optional<quint32>(keysym));
        QCOMPARE(QtKeyFromKeysym(keysym), qtKey);
    }

    void keysWithoutSixteenBitKeysym()
    {
        QVERIFY(!KeysymFromQtKey(0x416)); // Cyrillic: its keysym needs more than 16 bits here
        QVERIFY(!KeysymFromQtKey(Qt::Key_Meta));
        const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        QCOMPARE(X11ModifiersFromQt(all), MyHotKeyOpts::kKnownModifiers);
        QCOMPARE(QtModifiersFromX11(MyHotKeyOpts::kKnownModifiers), all);
    }

private:
    QProcess m_server;
    QByteArray m_display;
};

KORV_TEST_GUILESS_MAIN(TestX11KeyGrab)
#include "test_x11keygrab.moc"
