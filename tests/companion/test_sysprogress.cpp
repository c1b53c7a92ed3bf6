/*
 * Checks that SysProgress keeps at most one progress window: open creates it and shows the
 * nonempty lines, a second open is refused while it is shown, and setLines replaces the text.
 * close, or deleting the parent, destroys the window so a later open works again; shownLines reads
 * back the texts of the labels visible in it.
 */
#include "companion/sysprogress.h"
#include "testmain.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

using namespace korv;

namespace {

// Only labels visible within w count, so the empty middle line given to open below is hidden
// rather than shown blank.
QStringList shownLines(QWidget *w)
{
    QStringList lines;
    for (const QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            lines << l->text();
    return lines;
}

} // namespace

class TestSysProgress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void atMostOneWindow();
    void goesWithItsParent();
};

void TestSysProgress::atMostOneWindow()
{
    SysProgress sp;
    QVERIFY(!sp.isOpen());
    QVERIFY(sp.open({QStringLiteral("Closing connections..."), QString(), QStringLiteral("/mnt/b")}));
    QPointer<QWidget> first = sp.window();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Korvane"));
    QCOMPARE(shownLines(first), (QStringList{QStringLiteral("Closing connections..."), QStringLiteral("/mnt/b")}));

    // A second open neither replaces the window nor changes what it shows.
    QVERIFY(!sp.open({QStringLiteral("other")}));
    QCOMPARE(sp.window(), first.data());
    QCOMPARE(shownLines(first).value(0), QStringLiteral("Closing connections..."));

    sp.setLines({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(shownLines(first), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    sp.close();
    QVERIFY(!sp.isOpen());
    // The QPointer has become null, so close destroyed the window rather than hiding it.
    QVERIFY(first.isNull());
    // A second close with no window open must do nothing, and open works again afterwards.
    sp.close();
    QVERIFY(sp.open({QStringLiteral("again")}));
    QVERIFY(sp.isOpen());
}

void TestSysProgress::goesWithItsParent()
{
    SysProgress sp;
    auto *parent = new QWidget;
    QVERIFY(sp.open({QStringLiteral("x")}, parent));
    // The window goes with its parent, and SysProgress notices that it is no longer open.
    delete parent;
    QVERIFY(!sp.isOpen());
    sp.close();
    QVERIFY(sp.open({QStringLiteral("y")}));
}

KORV_TEST_MAIN(TestSysProgress)
#include "test_sysprogress.moc"
