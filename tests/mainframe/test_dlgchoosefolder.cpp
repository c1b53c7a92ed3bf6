// The folder chooser: where it starts, what it offers with and without roots.
#include "companion/pathutil.h"
#include "mainframe/dlgchoosefolder.h"
#include "testenv.h"
#include "testmain.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <unistd.h>

using namespace korv;

namespace {

// Reads column 0 of the rows directly under the tree's root index only, not deeper levels.
QStringList shownNames(const QTreeView &tree)
{
    QStringList out;
    const QModelIndex root = tree.rootIndex();
    for (int row = 0; row < tree.model()->rowCount(root); ++row)
        out.append(tree.model()->index(row, 0, root).data().toString());
    return out;
}

} // namespace

class TestDlgChooseFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Expected paths go through resolvePhysical, so they are in the same form as the dialog's
    // values; an empty name stays empty and does not become the test folder itself.
    QString path(const QString &rel) const { return rel.isEmpty() ? QString() : resolvePhysical(m_dir.filePath(rel)); }

private Q_SLOTS:
    // Builds the test tree with two links inside root: out leaves root through ../outside, while
    // in points to a and stays inside. Link targets are relative to the link's own folder.
    void initTestCase()
    {
        QDir base(m_dir.path());
        for (const char *folder : {"outside/x", "root/a", "root/b/c", "other/d"})
            QVERIFY(base.mkpath(QString::fromLatin1(folder)));
        const QByteArray native = QFile::encodeName(m_dir.path());
        QCOMPARE(::symlink("../outside", QByteArray(native + "/root/out").constData()), 0);
        QCOMPARE(::symlink("a", QByteArray(native + "/root/in").constData()), 0);
    }

    // Relative names are under the test's folder; "/" stands for itself.
    void start_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("shownRoot");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("start inside the root") << QStringList{"root"} << "root/b/c" << "root" << "root/b/c";
        QTest::newRow("start outside: the root") << QStringList{"root"} << "outside/x" << "root" << "root";
        QTest::newRow("start through a link out") << QStringList{"root"} << "root/out" << "root" << "root";
        QTest::newRow("second root holds the start") << QStringList{"root", "other"} << "other/d" << "other" << "other/d";
        QTest::newRow("nested roots: the outer") << QStringList{"root/b", "root"} << "root/b/c" << "root" << "root/b/c";
        QTest::newRow("no root") << QStringList{} << "outside/x" << "/" << "outside/x";
    }
    // Roots are made absolute under the test folder; an expected "/" is compared as it stands,
    // while other names are resolved. A start outside every root falls back to the root. So does
    // root/out, whose link leads outside.
    void start()
    {
        QFETCH(QStringList, roots);
        QFETCH(QString, start);
        QFETCH(QString, shownRoot);
        QFETCH(QString, chosen);
        for (QString &root : roots)
            root = m_dir.filePath(root);
        DlgChooseFolder dialog(QStringLiteral("Browse"), m_dir.filePath(start), roots);
        QCOMPARE(dialog.ShownRoot(), shownRoot == QLatin1String("/") ? shownRoot : path(shownRoot));
        QCOMPARE(dialog.Folder(), path(chosen));
    }

    // Under the root everything but the link leading out of it; hidden only what lies above it.
    void offersOnlyWhatLiesUnderTheRoot()
    {
        // With an empty start and one root, the tree must show a, b and in under root, leaving out
        // the out link that leads outside it.
        DlgChooseFolder dialog(QStringLiteral("Browse"), QString(), {m_dir.filePath(QStringLiteral("root"))});
        dialog.show();
        QTRY_COMPARE(shownNames(*dialog.Tree()), (QStringList{"a", "b", "in"}));
        QCOMPARE(dialog.Tree()->rootIndex().data().toString(), QStringLiteral("root"));
    }
};

KORV_TEST_MAIN(TestDlgChooseFolder)
#include "test_dlgchoosefolder.moc"
