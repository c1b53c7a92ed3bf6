/*
 * Tests FolderView, which shows a bound folder through one FolderModel and proxy, in a tree view
 * for details or a list view for the other modes. initTestCase builds one shared folder of eight
 * files and two folders; tests that change files make their own ShellTree. bindAndWait binds a
 * path and waits for its listing. The tests then drive the view through its commands, selection,
 * rename and column-set methods, simulated keys and mouse, and through hooks like setMsgResponder
 * and setDragRunner that stand in for message boxes and real drags. cleanup clears the responder
 * after each test, so one test's handler never answers another test's boxes.
 */
#include "companion/folderview/columnset.h"
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/foldersettings.h"
#include "companion/folderview/folderview.h"
#include "companion/folderview/itemdelegate.h"
#include "companion/msgbox.h"
#include "companion/shell/notifyhub.h"

#include "test_shell_fixture.h"
#include "testmain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace korv;
using korv::test::bindAndWait;
using korv::test::ShellTree;

namespace {

// Gives the display names in the data object's order. Argument 1 gives the selected items and
// argument 2 gives every item, as selectionApi checks by count.
QStringList selectedNames(const FolderView &view)
{
    QStringList names;
    const ShellDataObject selection = view.itemDataObject(1);
    for (const ShellItem &item : selection.items())
        names << item->displayName();
    return names;
}

} // namespace

class TestFolderViewView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { setMsgResponder({}); }
    void bindFailureKeepsFolder();
    void modes_data();
    void modes();
    void storedSettings_data();
    void storedSettings();
    void selectionApi();
    void selectByName_data();
    void selectByName();
    void selectByMask_data();
    void selectByMask();
    void itemToFocusEndsWithItsListing();
    void enterKeys_data();
    void enterKeys();
    void renameRefusals_data();
    void renameRefusals();
    void renameNeverReplaces();
    void renameEditorAndTab();
    void baseName_data();
    void baseName();
    void columnSetRoundTrip();
    void columnSetRefused_data();
    void columnSetRefused();
    void columnSetNameFillsItsRecord();
    void overflowReloadKeepsSelection();
    void listStyles();
    void drags_data();
    void drags();
    void rightClickMenuWaitsForRelease();

private:
    // Shared by the read-only tests; no test below changes its contents.
    std::unique_ptr<ShellTree> m_tree;
};

void TestFolderViewView::initTestCase()
{
    m_tree = std::make_unique<ShellTree>();
    // Eight files plus the two folders below make the ten items that selectionApi expects.
    for (const char *name : {"alpha.txt", "Beta.TXT", "gamma.doc", "Makefile", "README", "Readme", "readme.md", "notes."})
        QVERIFY(m_tree->file(name));
    QVERIFY(m_tree->dir("docs"));
    QVERIFY(m_tree->dir("txt.d"));
}

void TestFolderViewView::bindFailureKeepsFolder()
{
    FolderView view;
    QVERIFY(bindAndWait(view, m_tree->path()));
    const int count = view.itemCount();
    QString error;
    // A missing folder fails with an error that names it.
    QVERIFY(!view.bindPidl(*PIDL::fromPath(m_tree->path("no-such-folder")), &error));
    QVERIFY2(error.contains(QStringLiteral("no-such-folder")), qPrintable(error));
    // A file is not a folder, so binding it fails too.
    QVERIFY(!view.bindPidl(*PIDL::fromPath(m_tree->path("alpha.txt")), &error));
    // After a failed bind, the previous folder and all its items are still shown.
    QCOMPARE(view.currentFolder(), *PIDL::fromPath(m_tree->path()));
    QCOMPARE(view.itemCount(), count);
}

void TestFolderViewView::modes_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("iconSize");

    QTest::newRow("details") << int(FolderView::CmdDetailsVista) << 4 << 16;
    QTest::newRow("list") << int(FolderView::CmdListVista) << 3 << 16;
    QTest::newRow("small") << int(FolderView::CmdSmall) << 2 << 16;
    // Medium, large and extra large share one mode and differ only in icon size.
    QTest::newRow("medium") << int(FolderView::CmdMedium) << 5 << 48;
    QTest::newRow("large") << int(FolderView::CmdLarge) << 5 << 96;
    QTest::newRow("extra large") << int(FolderView::CmdExtraLarge) << 5 << 256;
    QTest::newRow("tiles") << int(FolderView::CmdTilesVista) << 6 << 48;
    // The older menu commands land on modes of their own or on the same mode as the newer ones:
    // CmdDetails matches CmdDetailsVista.
    QTest::newRow("icons (older menu)") << int(FolderView::CmdLargeIcons) << 1 << 32;
    QTest::newRow("details (older menu)") << int(FolderView::CmdDetails) << 4 << 16;
}

void TestFolderViewView::modes()
{
    QFETCH(int, command);
    QFETCH(int, mode);
    QFETCH(int, iconSize);

    FolderView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(bindAndWait(view, m_tree->path()));
    QItemSelectionModel *selection = view.selectionModel();
    // An item is selected before the change, so the test can check that the mode change keeps
    // selection and focus.
    QVERIFY(view.selectByName(QStringLiteral("gamma.doc")));
    QVERIFY(view.execCommand(command));
    QCOMPARE(view.viewMode(), mode);
    QCOMPARE(view.iconSize(), iconSize);
    QCOMPARE(view.currentView()->iconSize(), QSize(iconSize, iconSize));
    // Only the details mode uses a QTreeView.
    QCOMPARE(bool(qobject_cast<QTreeView *>(view.currentView())), mode == FolderView::Details);
    // One model, one proxy, one selection model whatever the mode; only the shown view holds rows.
    QCOMPARE(view.currentView()->selectionModel(), selection);
    QCOMPARE(view.currentView()->model(), static_cast<QAbstractItemModel *>(&view.proxy()));
    QAbstractItemView *other = mode == FolderView::Details ? static_cast<QAbstractItemView *>(view.listView()) : view.detailsView();
    QVERIFY(other->model() != &view.proxy());
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("gamma.doc")});
    QCOMPARE(view.focusedItemName(), QStringLiteral("gamma.doc"));
    // The binding of another folder keeps the mode.
    QVERIFY(bindAndWait(view, m_tree->path("docs")));
    QCOMPARE(view.viewMode(), mode);
}

void TestFolderViewView::storedSettings_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("shownMode");

    QTest::newRow("list") << QByteArray::fromHex("0300000001000000") << 3 << 3;
    QTest::newRow("tiles") << QByteArray::fromHex("0600000000000000") << 6 << 6;
    // Blobs of seven, nine or no bytes all fall back to the default mode.
    QTest::newRow("seven bytes: defaults") << QByteArray::fromHex("03000000010000") << 4 << 4;
    QTest::newRow("nine bytes: defaults") << QByteArray::fromHex("030000000100000000") << 4 << 4;
    QTest::newRow("empty: defaults") << QByteArray() << 4 << 4;
    // A mode this view does not have is shown as details.
    QTest::newRow("unknown mode") << QByteArray::fromHex("6300000001000000") << 99 << 4;
}

void TestFolderViewView::storedSettings()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(int, shownMode);
    const FolderSettings settings = FolderSettings::fromStored(stored);
    QCOMPARE(settings.viewMode, mode);
    // Storing the settings and reading them back keeps the mode number, even one the view cannot
    // show.
    QCOMPARE(FolderSettings::fromStored(settings.toStored()).viewMode, mode);
    FolderView view;
    // Starting from List lets a fallback to the default be told apart from the mode being left
    // unchanged.
    view.setViewMode(FolderView::List);
    view.setViewMode(settings.viewMode);
    QCOMPARE(view.viewMode(), shownMode);
}

void TestFolderViewView::selectionApi()
{
    FolderView view;
    QVERIFY(bindAndWait(view, m_tree->path()));
    const int all = view.itemCount();
    QCOMPARE(all, 10);

    view.selectAll();
    QCOMPARE(view.selectedCount(), all);
    QCOMPARE(view.itemDataObject(1).count(), all);
    view.clearSelection();
    QCOMPARE(view.selectedCount(), 0);

    // Folders come first, so the first item is docs and the one after it is txt.d.
    QVERIFY(view.selectFirstItem());
    QCOMPARE(view.focusedItemName(), QStringLiteral("docs"));
    QVERIFY(view.selectNextItem(true));
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("txt.d")});
    QCOMPARE(view.canSelectNextItem(false), 0);
    QVERIFY(view.selectLastItem());
    // At the last item there is no next one: -1, and selectNextItem returns false.
    QCOMPARE(view.canSelectNextItem(true), -1);
    QVERIFY(!view.selectNextItem(true));

    // Inverting a selection of two leaves the other eight.
    QVERIFY(view.selectByName(QStringLiteral("alpha.txt")));
    QVERIFY(view.markItemByName(true, QStringLiteral("gamma.doc")));
    QCOMPARE(view.selectedCount(), 2);
    // In the listing, Beta.TXT lies between the two marked items while Makefile follows gamma.doc,
    // so the search starts after gamma.doc, the last one marked.
    QCOMPARE(view.nextUnselectedItem(), QStringLiteral("Makefile"));
    view.invertSelection();
    QCOMPARE(view.selectedCount(), all - 2);
    QVERIFY(!selectedNames(view).contains(QStringLiteral("alpha.txt")));
    // A second inversion brings back exactly the original pair.
    view.invertSelection();
    QCOMPARE(selectedNames(view), (QStringList{QStringLiteral("alpha.txt"), QStringLiteral("gamma.doc")}));
    QVERIFY(view.markItemByName(false, QStringLiteral("alpha.txt")));
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("gamma.doc")});

    // Data objects: the selection or everything, as absolute lists under the folder.
    const ShellDataObject everything = view.itemDataObject(2);
    QCOMPARE(everything.count(), all);
    // Every entry of the data object is an absolute PIDL whose parent is the bound folder.
    QCOMPARE(everything.absolute(0)->parent(), *PIDL::fromPath(m_tree->path()));
    // docs and txt.d are the folders; the other eight are files.
    QCOMPARE(everything.folderCount(), 2);
    QCOMPARE(everything.fileCount(), all - 2);

    // Nothing after the last item selected: the nearest unselected one before it.
    QVERIFY(view.selectLastItem());
    QVERIFY(!view.nextUnselectedItem().isEmpty());
    view.selectAll();
    // With everything selected there is nothing to name, so the result is empty.
    QVERIFY(view.nextUnselectedItem().isEmpty());
}

void TestFolderViewView::selectByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::newRow("exact first") << "Readme" << "Readme";
    QTest::newRow("exact other case") << "README" << "README";
    // With no exact match, the first case-insensitive match in listing order wins. README comes
    // before Readme, and readme.md does not match as a whole name.
    QTest::newRow("case ignored when no exact") << "readme" << "README";
    QTest::newRow("case ignored, one candidate") << "ALPHA.TXT" << "alpha.txt";
    QTest::newRow("absent") << "missing" << "";
}

void TestFolderViewView::selectByName()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    FolderView view;
    QVERIFY(bindAndWait(view, m_tree->path()));
    // An item is already selected, so a match has to replace the selection rather than add to it.
    QVERIFY(view.selectByName(QStringLiteral("gamma.doc")));
    QCOMPARE(view.selectByName(name), !selected.isEmpty());
    if (!selected.isEmpty()) {
        QCOMPARE(selectedNames(view), QStringList{selected});
        QCOMPARE(view.focusedItemName(), selected);
    }
}

void TestFolderViewView::selectByMask_data()
{
    QTest::addColumn<QString>("masks");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QStringList>("expected");

    // SkipEmptyParts turns an empty literal into an empty list, for the rows that select nothing.
    const auto list = [](const char *names) { return QString::fromLatin1(names).split(QLatin1Char('|'), Qt::SkipEmptyParts); };
    // *.* also matches names with no dot, such as Makefile and README, so it selects everything.
    QTest::newRow("star dot star is everything") << "*.*" << true << true
        << list("docs|txt.d|alpha.txt|Beta.TXT|gamma.doc|Makefile|notes.|README|Readme|readme.md");
    QTest::newRow("extension, case ignored") << "*.txt" << true << false << list("alpha.txt|Beta.TXT");
    // Masks are split at ';' and trimmed of blanks, and the empty piece after the last ';' adds
    // nothing.
    QTest::newRow("list with blanks") << " *.doc ; Make* ;" << true << false << list("gamma.doc|Makefile");
    QTest::newRow("question mark") << "?eta.*" << true << false << list("Beta.TXT");
    // '*.' matches names with no dot and also notes., whose part after the dot is empty.
    QTest::newRow("no extension") << "*." << true << false << list("Makefile|notes.|README|Readme");
    QTest::newRow("folders only") << "*.d" << false << true << list("txt.d");
    // The same mask with folders excluded matches nothing.
    QTest::newRow("files only skip folders") << "*.d" << true << false << list("");
    QTest::newRow("no match") << "*.zip" << true << true << list("");
    // An empty mask selects nothing rather than everything.
    QTest::newRow("empty mask") << "" << true << true << list("");
}

void TestFolderViewView::selectByMask()
{
    QFETCH(QString, masks);
    QFETCH(bool, files);
    QFETCH(bool, folders);
    QFETCH(QStringList, expected);
    FolderView view;
    QVERIFY(bindAndWait(view, m_tree->path()));
    // The count returned equals the number of matching items, and the names come in listing order.
    QCOMPARE(view.selectByMask(masks, true, files, folders), int(expected.size()));
    QCOMPARE(selectedNames(view), expected);
    // Deselecting by the same mask leaves nothing of it.
    view.selectAll();
    view.selectByMask(masks, false, files, folders);
    // Deselecting from a full selection removes exactly the matched items.
    QCOMPARE(view.selectedCount(), view.itemCount() - int(expected.size()));
}

void TestFolderViewView::enterKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("properties");
    // Return and keypad Enter both open the item, and with Alt both ask for properties instead.
    // The keypad key carries KeypadModifier, as it does when a real keypad key is pressed.
    QTest::newRow("Enter opens") << int(Qt::Key_Return) << 0 << 1 << 0;
    QTest::newRow("keypad Enter opens") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
    QTest::newRow("Alt+Enter shows the properties") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << 1;
    QTest::newRow("Alt+keypad Enter shows the properties")
        << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier) << 0 << 1;
}

void TestFolderViewView::enterKeys()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, opened);
    QFETCH(int, properties);
    FolderView view;
    QVERIFY(bindAndWait(view, m_tree->path()));
    QVERIFY(view.selectByName(QStringLiteral("alpha.txt")));
    QSignalSpy activated(&view, &FolderView::activated);
    QSignalSpy props(&view, &FolderView::propertiesRequested);
    QTest::keyClick(view.currentView(), Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(activated.size(), opened);
    QCOMPARE(props.size(), properties);
    if (properties)
        QCOMPARE(props.at(0).at(0).value<ShellDataObject>().count(), 1);
}

// A name to focus lasts as long as the listing it waits for: not found, the first item is selected,
// and a file of that name made later (here, or in the next folder) does not take the selection.
void TestFolderViewView::itemToFocusEndsWithItsListing()
{
    ShellTree tree;
    QVERIFY(tree.file("a"));
    QVERIFY(tree.file("b"));
    QVERIFY(tree.dir("next"));
    QVERIFY(tree.file("next/later.txt"));
    QVERIFY(tree.file("next/m"));
    NotifyHub hub;
    FolderView view;
    view.setNotifyHub(&hub);

    // Asked for while the listing runs; the listing does not bring it.
    QSignalSpy done(&view, &FolderView::listingComplete);
    // bindPidl starts the listing and returns, so setItemToFocus is called while the listing runs.
    QVERIFY(view.bindPidl(*PIDL::fromPath(tree.path())));
    view.setItemToFocus(QStringLiteral("later.txt"));
    QVERIFY(done.wait(10000));
    // Folders come first: "next" is the first item.
    const QStringList first{QStringLiteral("next")};
    QVERIFY(view.itemToFocus().isEmpty());
    QCOMPARE(selectedNames(view), first);
    QCOMPARE(view.focusedItemName(), first.front());
    QVERIFY(tree.file("later.txt"));
    // The hub reports the new file: next, a, b and later.txt make four items, while the selection
    // stays where it was.
    QTRY_COMPARE_WITH_TIMEOUT(view.itemCount(), 4, 5000);
    QCOMPARE(selectedNames(view), first);

    // Asked for while nothing is listed: used up at once.
    view.clearSelection();
    view.setItemToFocus(QStringLiteral("nowhere"));
    QVERIFY(view.itemToFocus().isEmpty());
    QCOMPARE(selectedNames(view), first);

    // Still pending when another folder is bound: that folder's item of the same name stays as
    // it is.
    QVERIFY(tree.file("another"));
    // refresh starts a new listing of the current folder, and "m" is asked for while it runs.
    // Binding another folder before it completes must drop the request.
    view.refresh();
    view.setItemToFocus(QStringLiteral("m"));
    QVERIFY(bindAndWait(view, tree.path("next")));
    QVERIFY(!selectedNames(view).contains(QStringLiteral("m")));
    QVERIFY(view.focusedItemName() != QStringLiteral("m"));

    // A name among the items is focused at once.
    view.setItemToFocus(QStringLiteral("m"));
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("m")});
}

void TestFolderViewView::renameRefusals_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("refusalContains");
    QTest::newRow("empty") << "" << "empty";
    QTest::newRow("dot") << "." << "reserved";
    QTest::newRow("dot-dot") << ".." << "reserved";
    QTest::newRow("slash") << "a/b" << "/";
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << "null";
    QTest::newRow("too long") << QString(300, QLatin1Char('x')) << "too long";
    // A name equal to the current one is not refused, and old.txt is left unchanged.
    QTest::newRow("unchanged") << "old.txt" << "";
}

void TestFolderViewView::renameRefusals()
{
    QFETCH(QString, newName);
    QFETCH(QString, refusalContains);
    ShellTree tree;
    QVERIFY(tree.file("old.txt", "data"));
    FolderView view;
    QVERIFY(bindAndWait(view, tree.path()));
    // itemDataObject(2) holds every item, and old.txt is the only one.
    const ShellItem item = view.itemDataObject(2).at(0);
    const QString refusal = view.renameItem(item, newName);
    if (refusalContains.isEmpty())
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QVERIFY2(refusal.contains(refusalContains, Qt::CaseInsensitive), qPrintable(refusal));
    // Whatever the outcome, the file keeps its name and contents.
    QCOMPARE(tree.read("old.txt"), QByteArray("data"));
}

void TestFolderViewView::renameNeverReplaces()
{
    ShellTree tree;
    QVERIFY(tree.file("one", "first"));
    QVERIFY(tree.file("two", "second"));
    QVERIFY(tree.dir("dir"));
    FolderView view;
    QVERIFY(bindAndWait(view, tree.path()));
    QVERIFY(view.selectByName(QStringLiteral("one")));
    const ShellItem one = *view.focusedItem();

    // Onto a file, onto a folder: refused, nothing replaced.
    QVERIFY(view.renameItem(one, QStringLiteral("two")).contains(QStringLiteral("already exists")));
    QVERIFY(view.renameItem(one, QStringLiteral("dir")).contains(QStringLiteral("already exists")));
    QCOMPARE(tree.read("one"), QByteArray("first"));
    QCOMPARE(tree.read("two"), QByteArray("second"));

    // A real rename: the rows follow at once, the item stays focused and selected.
    QVERIFY(view.renameItem(one, QStringLiteral("zeta")).isEmpty());
    QVERIFY(!tree.exists("one"));
    QCOMPARE(tree.read("zeta"), QByteArray("first"));
    QCOMPARE(view.focusedItemName(), QStringLiteral("zeta"));
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("zeta")});
    // Still three items: the rename replaced a row rather than adding one.
    QCOMPARE(view.itemCount(), 3);
    // A case-only rename is a rename, not a clash.
    QVERIFY(view.renameItem(*view.focusedItem(), QStringLiteral("Zeta")).isEmpty());
    QCOMPARE(tree.read("Zeta"), QByteArray("first"));
}

void TestFolderViewView::renameEditorAndTab()
{
    ShellTree tree;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(tree.file(name));
    QVERIFY(tree.file("taken.txt"));
    FolderView view;
    view.resize(500, 300);
    view.show();
    // The editor needs a window that is shown and exposed before it can take focus.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(bindAndWait(view, tree.path()));
    QVERIFY(view.selectByName(QStringLiteral("a.txt")));
    QSignalSpy started(&view, &FolderView::renameStarted);
    QVERIFY(view.beginRename());
    QCOMPARE(started.count(), 1);
    // The rename editor is found as the application's focus widget.
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    // The base name is what is selected first.
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("a"));

    // Tab commits and goes on to rename the next row.
    edit->setText(QStringLiteral("a2.txt"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // The rename is already on disk when keyClick returns.
    QVERIFY(tree.exists("a2.txt"));
    QVERIFY(view.isRenaming());
    QCOMPARE(view.focusedItemName(), QStringLiteral("b.txt"));

    // A refused name is reported and stays in the editor.
    QStringList messages;
    // Message boxes go to this responder, which records their text and answers IDOK instead of
    // waiting for a user.
    setMsgResponder([&](const MsgRequest &r) {
        messages << r.text;
        return IDOK;
    });
    // The editor for b.txt is a different widget, so it is looked up again.
    edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    edit->setText(QStringLiteral("taken.txt"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Return commits through a queued call of the delegate.
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("taken.txt")));
    // The editor reopens holding the refused text, so the user can correct it.
    QTRY_VERIFY(view.isRenaming());
    edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("taken.txt"));
    // Escape cancels, and b.txt keeps its name.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTRY_VERIFY(!view.isRenaming());
    QVERIFY(tree.exists("b.txt"));
}

void TestFolderViewView::baseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("length");
    // The length is the text before the last dot, except that a leading dot starts no extension
    // and a folder keeps its whole name: 6 for report.txt and 5 for a.tar.gz.
    QTest::newRow("file") << "report.txt" << false << 6;
    QTest::newRow("two dots") << "a.tar.gz" << false << 5;
    QTest::newRow("leading dot") << ".bashrc" << false << 7;
    QTest::newRow("no dot") << "Makefile" << false << 8;
    QTest::newRow("folder with dot") << "txt.d" << true << 5;
}

void TestFolderViewView::baseName()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(int, length);
    QCOMPARE(baseNameLength(name, folder), length);
}

void TestFolderViewView::columnSetRoundTrip()
{
    FolderView view;
    view.resize(800, 400);
    view.show();
    QVERIFY(bindAndWait(view, m_tree->path()));
    QHeaderView *head = view.header();
    const int size = view.model().columnOfPid(ColumnPid::Size);
    const int owner = view.model().columnOfPid(ColumnPid::Owner);
    // Owner is shown, moved to the second visual place and given width 77, with a descending size
    // sort. The set read back can then be checked for visibility, order, width and sort.
    head->setSectionHidden(owner, false);
    head->moveSection(head->visualIndex(owner), 1);
    view.setColumnWidth(owner, 77);
    view.proxy().setSortKeys({{size, Qt::DescendingOrder}});

    const ColumnSet stored = view.storeColumnSet();
    // The blob sizes are fixed per entry: 20 bytes of key, 184 of info and 2 of width per column,
    // and 24 for the single sort key set above.
    QCOMPARE(stored.keysBlob().size(), stored.columns.size() * 20);
    QCOMPARE(stored.infosBlob().size(), stored.columns.size() * 184);
    QCOMPARE(stored.widthsBlob().size(), stored.columns.size() * 2);
    QCOMPARE(stored.sortsBlob().size(), 24);
    // The column count and the sort count of 1 are passed separately from the blobs they describe.
    const std::optional<ColumnSet> read = ColumnSet::fromBlobs(int(stored.columns.size()), stored.keysBlob(), stored.infosBlob(),
                                                               stored.widthsBlob(), 1, stored.sortsBlob());
    QVERIFY(read);
    // Column 1 is Owner because the columns are stored in visual order.
    QCOMPARE(read->columns.at(1).pid, ColumnPid::Owner);
    QCOMPARE(read->columns.at(1).width, 77);
    QCOMPARE(read->columns.at(1).name, QStringLiteral("Owner"));

    // Another view of the folder takes the set: same columns, order, widths and sort.
    FolderView other;
    other.resize(800, 400);
    other.show();
    QVERIFY(bindAndWait(other, m_tree->path()));
    // A second view of the same folder takes the set read back from the blobs.
    QVERIFY(other.restoreColumnSet(*read));
    QVERIFY(!other.header()->isSectionHidden(owner));
    QCOMPARE(other.header()->visualIndex(owner), 1);
    QCOMPARE(other.columnWidth(owner), 77);
    QCOMPARE(other.proxy().sortKeys().first().column, size);
    QCOMPARE(other.proxy().sortKeys().first().order, Qt::DescendingOrder);
    // Only a file-system folder in details view takes a set.
    other.setViewMode(FolderView::List);
    QVERIFY(!other.restoreColumnSet(*read));
}

void TestFolderViewView::columnSetRefused_data()
{
    ColumnSet set;
    set.columns = {{ColumnPid::Name, 200, 260, QStringLiteral("Name")}, {ColumnPid::Size, 80, 90, QStringLiteral("Size")}};
    set.sorts = {{ColumnPid::Name, false}};
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("infos");
    QTest::addColumn<QByteArray>("widths");
    QTest::addColumn<int>("sortCount");
    QTest::addColumn<QByteArray>("sorts");
    QTest::addColumn<bool>("valid");

    QByteArray foreignKey = set.keysBlob();
    // Any other first key byte is refused.
    foreignKey[0] = 'X';
    QByteArray badInfo = set.infosBlob();
    // The info record begins with its size field, and 10 does not match it.
    badInfo[0] = 10;
    QByteArray badSort = set.sortsBlob();
    // 7 is not an accepted direction.
    badSort[20] = 7;
    // Two columns and one sort give the good blobs; each row after this one breaks one part of
    // them.
    QTest::newRow("good") << 2 << set.keysBlob() << set.infosBlob() << set.widthsBlob() << 1 << set.sortsBlob() << true;
    QTest::newRow("count past keys") << 3 << set.keysBlob() << set.infosBlob() << set.widthsBlob() << 1 << set.sortsBlob() << false;
    // 300 bytes is less than two 184-byte records, which need 368.
    QTest::newRow("short infos") << 2 << set.keysBlob() << set.infosBlob().left(300) << set.widthsBlob() << 1 << set.sortsBlob() << false;
    // Two columns need 4 bytes of widths, so 3 is short.
    QTest::newRow("short widths") << 2 << set.keysBlob() << set.infosBlob() << set.widthsBlob().left(3) << 1 << set.sortsBlob() << false;
    QTest::newRow("sort count wrong") << 2 << set.keysBlob() << set.infosBlob() << set.widthsBlob() << 2 << set.sortsBlob() << false;
    QTest::newRow("foreign key") << 2 << foreignKey << set.infosBlob() << set.widthsBlob() << 1 << set.sortsBlob() << false;
    QTest::newRow("info size field") << 2 << set.keysBlob() << badInfo << set.widthsBlob() << 1 << set.sortsBlob() << false;
    QTest::newRow("bad direction") << 2 << set.keysBlob() << set.infosBlob() << set.widthsBlob() << 1 << badSort << false;
    // Counts below zero or far beyond the blobs are refused, even with empty blobs.
    QTest::newRow("negative count") << -1 << QByteArray() << QByteArray() << QByteArray() << 0 << QByteArray() << false;
    QTest::newRow("huge count") << 100000 << QByteArray() << QByteArray() << QByteArray() << 0 << QByteArray() << false;
}

void TestFolderViewView::columnSetRefused()
{
    QFETCH(int, count);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, infos);
    QFETCH(QByteArray, widths);
    QFETCH(int, sortCount);
    QFETCH(QByteArray, sorts);
    QFETCH(bool, valid);
    QCOMPARE(ColumnSet::fromBlobs(count, keys, infos, widths, sortCount, sorts).has_value(), valid);
}

// A stored record whose name leaves no room for the terminator reads back as the writer would
// store it, so a set read and stored again is the same set.
void TestFolderViewView::columnSetNameFillsItsRecord()
{
    ColumnSet set;
    set.columns = {{ColumnPid::Name, 200, 260, QString(ColumnSet::kInfoSize, u'A')}};
    QByteArray infos = set.infosBlob();
    infos[ColumnSet::kInfoSize - 2] = 'B';
    const std::optional<ColumnSet> read = ColumnSet::fromBlobs(1, set.keysBlob(), infos, set.widthsBlob(), 0, {});
    QVERIFY(read);
    // Storing the read set and reading it back gives the same name, so the reader and the writer
    // agree on where a full-length name ends.
    const std::optional<ColumnSet> again = ColumnSet::fromBlobs(1, read->keysBlob(), read->infosBlob(),
                                                                read->widthsBlob(), 0, {});
    QVERIFY(again);
    QCOMPARE(again->columns.first().name, read->columns.first().name);
    // The name reads back as 79 A's; the overwritten byte is not part of it.
    QCOMPARE(read->columns.first().name, QString(79, u'A'));
}

void TestFolderViewView::overflowReloadKeepsSelection()
{
    ShellTree tree;
    for (const char *name : {"a", "b", "c"})
        QVERIFY(tree.file(name));
    NotifyHub hub;
    FolderView view;
    view.setNotifyHub(&hub);
    QVERIFY(bindAndWait(view, tree.path()));
    QVERIFY(view.selectByName(QStringLiteral("b")));
    QVERIFY(::unlink(tree.at("a").constData()) == 0);
    QVERIFY(tree.file("d"));
    // The kernel's queue overflowed: the folder is read again, the selection stays.
    FolderNotices overflow;
    overflow.overflow = true;
    QSignalSpy done(&view, &FolderView::listingComplete);
    // The test sends the notice for the tree's root itself, as the hub would after a queue
    // overflow.
    Q_EMIT hub.folderChanged(tree.root(), overflow);
    QVERIFY(done.wait(5000));
    // a removed and d added: still three items.
    QCOMPARE(view.itemCount(), 3);
    QCOMPARE(selectedNames(view), QStringList{QStringLiteral("b")});
    QCOMPARE(view.focusedItemName(), QStringLiteral("b"));
}

void TestFolderViewView::listStyles()
{
    FolderView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(bindAndWait(view, m_tree->path()));
    // Row 2 is the first file, alpha.txt, because the two folders take rows 0 and 1.
    const QModelIndex first = view.proxy().index(2, 0);

    // Info tips: the name's tooltip tells type, size and time; off again, none.
    QVERIFY(first.data(Qt::ToolTipRole).toString().isEmpty());
    // ModifyLVStyleEx takes the bits to clear first and the bits to set second, as the later call
    // that clears StyleInfoTip shows.
    view.ModifyLVStyleEx(0, FolderView::StyleInfoTip | FolderView::StyleGridLines);
    const QString tip = first.data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("Type: ")) && tip.contains(QStringLiteral("Size: ")), qPrintable(tip));
    QCOMPARE(view.listStyles() & FolderView::StyleGridLines, quint32(FolderView::StyleGridLines));
    view.ModifyLVStyleEx(FolderView::StyleInfoTip, 0);
    QVERIFY(first.data(Qt::ToolTipRole).toString().isEmpty());

    // Single-click activation: one click opens; without it, a click only selects.
    QSignalSpy activated(&view, &FolderView::activated);
    QAbstractItemView *v = view.currentView();
    const QPoint at = v->visualRect(first).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.count(), 0);
    // Without one-click activation, the click only moved the focus to that item.
    QCOMPARE(view.focusedItem().value()->displayName(), first.data().toString());
    view.ModifyLVStyleEx(0, FolderView::StyleOneClickActivate);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.count(), 1);
    // A click with Ctrl still selects.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(view.proxy().index(3, 0)).center());
    QCOMPARE(activated.count(), 1);
}

void TestFolderViewView::drags_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("count");
    QTest::newRow("left, one") << int(Qt::LeftButton) << 1;
    QTest::newRow("right, one") << int(Qt::RightButton) << 1;
    QTest::newRow("left, three") << int(Qt::LeftButton) << 3;
    QTest::newRow("right, three") << int(Qt::RightButton) << 3;
}

// Either button drags the selection from a selected item; one object is pictured by its icon
// and name, several by their count. A move from an item never selects a range.
void TestFolderViewView::drags()
{
    QFETCH(int, button);
    QFETCH(int, count);
    FolderView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(bindAndWait(view, m_tree->path()));
    QAbstractItemView *v = view.currentView();
    QItemSelection rows;
    // Rows from 2 on are files, so each row of the data drags one or three files.
    for (int row = 2; row < 2 + count; ++row)
        rows.select(view.proxy().index(row, 0), view.proxy().index(row, 0));
    view.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Makes row 2 current without changing the selection.
    view.selectionModel()->setCurrentIndex(view.proxy().index(2, 0), QItemSelectionModel::NoUpdate);
    const QStringList selected = selectedNames(view);

    int runs = 0;
    Qt::MouseButton used = Qt::NoButton;
    QList<QUrl> urls;
    QPixmap picture;
    // The drag runner replaces a real drag. It records the button, the URLs and the picture, then
    // deletes the mime data it was given.
    view.setDragRunner([&](QMimeData *data, const QPixmap &image, const QPoint &, Qt::MouseButton b) {
        ++runs;
        used = b;
        urls = data->urls();
        picture = image;
        delete data;
    });
    QString menu;
    // A zero-time timer fires once the event loop runs. If a popup menu opened after the drag, it
    // is noted and closed, so the test cannot hang on it.
    QTimer::singleShot(0, this, [&menu] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menu = QStringLiteral("shown");
            popup->close();
        }
    });
    const QPoint from = v->visualRect(view.proxy().index(2, 0)).center();
    QTest::mousePress(v->viewport(), Qt::MouseButton(button), {}, from);
    // A move of 2,1 is within Qt's drag start distance, so no drag starts yet.
    QTest::mouseMove(v->viewport(), from + QPoint(2, 1));
    QCOMPARE(runs, 0);
    // 40,40 is past that distance, so the drag starts here.
    QTest::mouseMove(v->viewport(), from + QPoint(40, 40));
    QTest::mouseRelease(v->viewport(), Qt::MouseButton(button), {}, from + QPoint(40, 40));
    QCOMPARE(runs, 1);
    QCOMPARE(int(used), button);
    QCOMPARE(urls.size(), count);
    // The drag left the selection as it was and did not stretch it into a range.
    QCOMPARE(selectedNames(view), selected);
    // Lets the timer run: a drag with either button must not end in a menu.
    QTest::qWait(20);
    QVERIFY(menu.isEmpty());
    const QFontMetrics metrics(v->font());
    const QString text = count == 1 ? selected.first() : QStringLiteral("%1 objects").arg(count);
    // The picture is the text width plus 20 pixels wide and at least 18 pixels high. The text is
    // the item's name for one item and "N objects" for several.
    QCOMPARE(picture.width(), metrics.horizontalAdvance(text) + 20);
    QCOMPARE(picture.height(), std::max(metrics.height() + 2, 18));
}

void TestFolderViewView::rightClickMenuWaitsForRelease()
{
    FolderView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(bindAndWait(view, m_tree->path()));
    QAbstractItemView *v = view.currentView();
    const QPoint at = v->visualRect(view.proxy().index(1, 0)).center();
    int menus = 0;
    // watch arms a one-shot check that counts and closes any popup open after the next pass of the
    // event loop.
    const auto watch = [&] {
        QTimer::singleShot(0, this, [&menus] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++menus;
                popup->close();
            }
        });
    };
    watch();
    QTest::mousePress(v->viewport(), Qt::RightButton, {}, at);
    // The desktop asks for the menu as the button goes down.
    QContextMenuEvent asked(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
    // The context-menu event arrives while the button is still down, and no menu may appear yet.
    QApplication::sendEvent(v->viewport(), &asked);
    QTest::qWait(20);
    QCOMPARE(menus, 0);
    watch();
    // The menu opens only on release.
    QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, at);
    QTRY_COMPARE(menus, 1);
}

KORV_TEST_MAIN(TestFolderViewView)
#include "test_folderview_view.moc"
