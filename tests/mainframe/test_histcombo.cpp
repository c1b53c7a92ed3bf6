// The history combo box: its list, the clear entry, Delete in the open list, Commit, completion.
#include "companion/msgbox.h"
#include "companion/histlist.h"
#include "mainframe/histcombo.h"
#include "fifowatch.h"
#include "testenv.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

// Lets QFETCH carry PathCompleter::Offer as a data column.
Q_DECLARE_METATYPE(korv::PathCompleter::Offer)

namespace {

// The two values differ only in the lowest bit. The data rows show that this bit adds the clear
// entry.
constexpr quint32 kWithClear = 0x4000001; // as the file-operation boxes use it
constexpr quint32 kDeleteOnly = 0x4000000;

// Clears what was loaded, then adds the entries in reverse, because Add puts each new entry first.
// For example, {"x", "y"} adds "y", then "x", and stores x, y in that order.
void storeHistory(const QString &name, const QStringList &entries)
{
    CSHistList h;
    h.Load(name);
    h.Clear();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        h.Add(*it);
    h.Store();
}

// Reads from the store with a fresh list, so it shows what a box wrote, not what the box holds in
// memory.
QStringList storedHistory(const QString &name)
{
    CSHistList h;
    h.Load(name);
    return h.all();
}

QStringList items(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// Opens the list, highlights `row` and confirms it as the user would.
void choose(CHistComboBox &box, int row)
{
    box.showPopup();
    box.view()->setCurrentIndex(box.model()->index(row, 0));
    QTest::keyClick(box.view(), Qt::Key_Return);
}

// A folder whose entries block whoever opens them for content: a FIFO without a writer, and links
// with names a lookup by content would want to read ("movie.png" to the FIFO), beside plain files
// and folders. Returns the FIFO's path.
QString makeBlockingFixture(const QTemporaryDir &dir)
{
    const QByteArray root = QFile::encodeName(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    ::mkfifo(QByteArray(root + "/pipe").constData(), 0600);
    ::symlink("pipe", QByteArray(root + "/movie.png").constData());
    ::symlink("sub", QByteArray(root + "/subLink").constData());
    // A plain file beside the FIFO and links, to show that regular files are listed without being
    // opened too.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    if (plain.open(QIODevice::WriteOnly))
        plain.write("\x89PNG\r\n\x1a\n");
    return dir.filePath(QStringLiteral("pipe"));
}

// The names of entries (not the folder itself) that were opened since the watch was set.
QStringList openedEntries(int inotifyFd)
{
    QStringList names;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            if (e->len > 0 && (e->mask & (IN_OPEN | IN_ACCESS)) && !(e->mask & IN_ISDIR))
                names.append(QFile::decodeName(e->name));
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return names;
}

// Keeps only the last path component of each completion row. For example, "/tmp/x/sub" gives
// "sub"; a row with no '/' is kept whole, since lastIndexOf gives -1 and mid(0) is the full text.
QStringList completionNames(QCompleter &completer)
{
    QStringList out;
    QAbstractItemModel *model = completer.completionModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString path = model->index(row, 0).data().toString();
        out.append(path.mid(path.lastIndexOf(u'/') + 1));
    }
    return out;
}

// The window must be shown and active before typing, or the key clicks and the completer popup do
// not reach the line edit.
void typeInto(CComboBox2 &box, const QString &text)
{
    QWidget *window = box.window();
    window->show();
    window->activateWindow();
    box.lineEdit()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClicks(box.lineEdit(), text);
}

} // namespace

class TestHistCombo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Drops a responder that still holds a finished test's locals.
    void cleanup() { setMsgResponder({}); }

    // Stored history is most recent first, and the edit shows the first entry; an empty history
    // has neither a clear entry nor text.
    void initShowsTheList_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<quint32>("options");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("edit");
        const QString clear = CHistComboBox::ClearEntryText();
        const QStringList abc{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
        QTest::addRow("most recent first, clear entry last") << abc << kWithClear << (abc + QStringList{clear}) << "c";
        QTest::addRow("without the clear option") << abc << kDeleteOnly << abc << "c";
        QTest::addRow("empty history has no clear entry") << QStringList() << kWithClear << QStringList() << "";
        QTest::addRow("undefined bit 5 changes nothing") << abc << 0x4000039u << (abc + QStringList{clear}) << "c";
    }

    void initShowsTheList()
    {
        QFETCH(QStringList, stored);
        QFETCH(quint32, options);
        QFETCH(QStringList, listed);
        QFETCH(QString, edit);
        test::TempStore store;
        storeHistory(QStringLiteral("RenameToMRU"), stored);
        CHistComboBox box;
        box.Init(QStringLiteral("RenameToMRU"), options);
        QCOMPARE(items(box), listed);
        QCOMPARE(box.currentText(), edit);
    }

    // Commits "*.0" to "*.16", 17 texts. The newest, "*.16", comes first, and "*.1" and "*.0" fall
    // off past the cap, leaving "*.16" to "*.2", fifteen entries.
    void commitKeepsFifteenMostRecentFirst()
    {
        test::TempStore store;
        CHistComboBox box;
        box.Init(QStringLiteral("SelectMRU"), kWithClear);
        for (int i = 0; i < 17; ++i) {
            box.setEditText(QStringLiteral("*.%1").arg(i));
            box.Commit();
        }
        QStringList stored = storedHistory(QStringLiteral("SelectMRU"));
        QCOMPARE(stored.size(), CSHistList::kMaxEntries);
        QCOMPARE(stored.first(), QStringLiteral("*.16"));
        QCOMPARE(stored.last(), QStringLiteral("*.2"));

        // An exact repeat moves to the top; a name differing in case is another name.
        box.setEditText(QStringLiteral("*.9"));
        box.Commit();
        box.setEditText(QStringLiteral("*.TXT"));
        box.Commit();
        box.setEditText(QStringLiteral("*.txt"));
        box.Commit();
        stored = storedHistory(QStringLiteral("SelectMRU"));
        QCOMPARE(stored.mid(0, 3), (QStringList{QStringLiteral("*.txt"), QStringLiteral("*.TXT"), QStringLiteral("*.9")}));
        // The repeat was moved, not copied: "*.9" occurs once.
        QCOMPARE(stored.count(QStringLiteral("*.9")), 1);
        // The box's items mirror the store, with the clear entry after them.
        QCOMPARE(items(box).mid(0, stored.size()), stored);
        QCOMPARE(items(box).last(), CHistComboBox::ClearEntryText());

        // Neither an empty text nor the clear entry's text is remembered.
        box.setEditText(QString());
        box.Commit();
        box.setEditText(CHistComboBox::ClearEntryText());
        box.Commit();
        QCOMPARE(storedHistory(QStringLiteral("SelectMRU")), stored);
    }

    // Choosing the clear entry: No keeps the history, Yes empties it. With OwnerClears the box
    // neither asks nor clears, but signals its owner once.
    void clearEntry_data()
    {
        QTest::addColumn<quint32>("options");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("ownerTold");
        QTest::addRow("No keeps everything") << kWithClear << IDNO << false << 1 << 0;
        QTest::addRow("Yes clears") << kWithClear << IDYES << true << 1 << 0;
        QTest::addRow("owner clears") << (kWithClear | CHistComboBox::OwnerClears) << IDYES << false << 0 << 1;
    }

    void clearEntry()
    {
        QFETCH(quint32, options);
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        QFETCH(int, asked);
        QFETCH(int, ownerTold);
        test::TempStore store;
        const QStringList before{QStringLiteral("x"), QStringLiteral("y")};
        storeHistory(QStringLiteral("FileOpSrcMRU"), before);
        CHistComboBox box;
        box.Init(QStringLiteral("FileOpSrcMRU"), options);
        box.setEditText(QStringLiteral("typed"));
        QSignalSpy owner(&box, &CHistComboBox::clearRequested);
        int questions = 0;
        setMsgResponder([&](const MsgRequest &) {
            ++questions;
            return answer;
        });
        // Row 2 is the clear entry, after "x" and "y".
        choose(box, 2);
        QCOMPARE(questions, asked);
        QCOMPARE(owner.size(), ownerTold);
        // The clear entry's text never stays in the edit; when nothing is cleared, the typed text
        // comes back.
        QVERIFY(box.currentText() != CHistComboBox::ClearEntryText());
        if (cleared) {
            QVERIFY(storedHistory(QStringLiteral("FileOpSrcMRU")).isEmpty());
            QCOMPARE(box.count(), 0);
            QCOMPARE(box.currentText(), QString());
        } else {
            QCOMPARE(storedHistory(QStringLiteral("FileOpSrcMRU")), before);
            QCOMPARE(items(box), before + QStringList{CHistComboBox::ClearEntryText()});
            QCOMPARE(box.currentText(), QStringLiteral("typed"));
        }
    }

    // With EnterOnChoice, choosing an entry sets the text, selects it, closes the list and then
    // gives one Enter. The later checks show that the Enter comes only once.
    void choosingAnEntry()
    {
        test::TempStore store;
        storeHistory(QStringLiteral("RunMRU"), {QStringLiteral("make"), QStringLiteral("ls -l")});
        CHistComboBox box;
        box.Init(QStringLiteral("RunMRU"), CHistComboBox::EnterOnChoice);
        QSignalSpy chosen(&box, &CComboBox2::editTextChosen);
        QSignalSpy enter(box.lineEdit(), &QLineEdit::returnPressed);
        choose(box, 1);
        QCOMPARE(box.currentText(), QStringLiteral("ls -l"));
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("ls -l"));
        QVERIFY(!box.IsDroppedDown());
        // Both signals come after the choice returns, so the test waits for them.
        QTRY_COMPARE(chosen.size(), 1);
        QTRY_COMPARE(enter.size(), 1);
        // A short wait shows that no second Enter follows.
        QTest::qWait(20);
        QCOMPARE(enter.size(), 1);
        // Without option 25 a choice is not an Enter.
        CHistComboBox plain;
        plain.Init(QStringLiteral("RunMRU"), 0);
        QSignalSpy plainEnter(plain.lineEdit(), &QLineEdit::returnPressed);
        choose(plain, 0);
        QTest::qWait(20);
        QCOMPARE(plainEnter.size(), 0);
        QCOMPARE(plain.currentText(), QStringLiteral("make"));
    }

    // Delete edits the text while the list is closed. In the open list it removes the highlighted
    // entry from the box and the store, but not the clear entry, and only with DeleteRemoves.
    void deleteRemovesOnlyFromTheOpenList()
    {
        test::TempStore store;
        const QStringList entries{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        storeHistory(QStringLiteral("RunMRU"), entries);
        CHistComboBox box;
        box.Init(QStringLiteral("RunMRU"), CHistComboBox::DeleteRemoves | CHistComboBox::OfferClear);
        box.show();
        // Closed list: Delete edits the text.
        box.lineEdit()->setFocus();
        box.lineEdit()->setText(QStringLiteral("abc"));
        box.lineEdit()->setCursorPosition(0);
        QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
        QCOMPARE(box.currentText(), QStringLiteral("bc"));
        QCOMPARE(storedHistory(QStringLiteral("RunMRU")), entries);
        // Open list: the highlighted entry goes, from the list and the store.
        box.showPopup();
        QVERIFY(box.IsDroppedDown());
        box.view()->setCurrentIndex(box.model()->index(1, 0));
        // Row 1 is "b", which is removed.
        QTest::keyClick(box.view(), Qt::Key_Delete);
        const QStringList left{QStringLiteral("a"), QStringLiteral("c")};
        QCOMPARE(storedHistory(QStringLiteral("RunMRU")), left);
        QCOMPARE(items(box), left + QStringList{CHistComboBox::ClearEntryText()});
        // Delete on the clear entry removes nothing.
        box.view()->setCurrentIndex(box.model()->index(2, 0));
        QTest::keyClick(box.view(), Qt::Key_Delete);
        QCOMPARE(storedHistory(QStringLiteral("RunMRU")), left);
        box.hidePopup();

        // Without option 26, Delete in the open list removes nothing.
        CHistComboBox plain;
        plain.Init(QStringLiteral("RunMRU"), 0);
        plain.show();
        plain.showPopup();
        plain.view()->setCurrentIndex(plain.model()->index(0, 0));
        QTest::keyClick(plain.view(), Qt::Key_Delete);
        QCOMPARE(storedHistory(QStringLiteral("RunMRU")), left);
        plain.hidePopup();
    }

    // Typing a prefix with one match opens the popup, and Tab takes that match and closes the
    // popup.
    void pathCompletionWithTab()
    {
        QTemporaryDir dir;
        for (const char *name : {"alpha1", "alpha2", "beta"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        CComboBox2 box;
        box.EnablePathCompletion();
        box.show();
        box.activateWindow();
        box.lineEdit()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString prefix = dir.path() + QStringLiteral("/be");
        QTest::keyClicks(box.lineEdit(), prefix);
        QCompleter *completer = box.lineEdit()->completer();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        QTest::keyClick(completer->popup(), Qt::Key_Tab);
        QCOMPARE(box.currentText(), dir.path() + QStringLiteral("/beta"));
        QVERIFY(!completer->popup()->isVisible());
    }

    // The list is built from names and directory entries only: nothing in the folder is opened,
    // so a FIFO nobody writes to cannot hold the window.
    void completionNeverOpensEntries_data()
    {
        QTest::addColumn<PathCompleter::Offer>("offer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << PathCompleter::Offer::Everything
                                    << QStringList{"movie.png", "pipe", "plain", "sub", "subLink"};
        QTest::newRow("folders") << PathCompleter::Offer::Folders << QStringList{"sub", "subLink"};
    }
    // A watch on the FIFO catches any reader, and inotify on the folder catches any open or read
    // of an entry. Both must stay silent while the list is built and shown.
    void completionNeverOpensEntries()
    {
        QFETCH(PathCompleter::Offer, offer);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const test::FifoReaderWatch watch(QFile::encodeName(makeBlockingFixture(dir)));
        const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(inotifyFd >= 0);
        QVERIFY(::inotify_add_watch(inotifyFd, QFile::encodeName(dir.path()).constData(), IN_OPEN | IN_ACCESS) >= 0);

        CComboBox2 box;
        box.EnablePathCompletion(offer);
        typeInto(box, dir.path() + u'/');
        QCompleter *completer = box.lineEdit()->completer();
        // Listing runs asynchronously, so the names are waited for; they are expected in name
        // order.
        QTRY_COMPARE(completionNames(*completer), expected);
        QTRY_VERIFY(completer->popup()->isVisible());
        QVERIFY(!watch.ReaderSeen());
        QCOMPARE(openedEntries(inotifyFd), QStringList());
        ::close(inotifyFd);
    }

    // With a root, only what lies physically under it is offered: outside it only the way in.
    void completionUnderRoot_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("above the root") << "" << QStringList{"root"};
        QTest::newRow("in the root") << "root/" << QStringList{"a", "b", "in"};
        QTest::newRow("beside the root") << "outside/" << QStringList{};
    }
    // Each row types a path below the temporary folder and checks which folder names are offered
    // under the root.
    void completionUnderRoot()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QDir base(dir.path());
        for (const char *folder : {"outside/x", "root/a", "root/b/c"})
            QVERIFY(base.mkpath(QString::fromLatin1(folder)));
        const QByteArray native = QFile::encodeName(dir.path());
        // "out" leads outside the root and must not be offered; "in" points at "a", inside the
        // root, and is offered.
        QCOMPARE(::symlink("../outside", QByteArray(native + "/root/out").constData()), 0);
        QCOMPARE(::symlink("a", QByteArray(native + "/root/in").constData()), 0);
        QFile file(dir.filePath(QStringLiteral("root/file")));
        QVERIFY(file.open(QIODevice::WriteOnly));

        PathCompleter completer(PathCompleter::Offer::Folders);
        completer.SetRoot(dir.filePath(QStringLiteral("root")));
        QSignalSpy listed(&completer, &PathCompleter::listed);
        const QString text = dir.path() + u'/' + typed;
        // Update starts a listing; the listed signal reports that it is done, and only then is the
        // prefix applied to filter the rows.
        completer.Update(text);
        QVERIFY(listed.wait());
        completer.setCompletionPrefix(text);
        QCOMPARE(completionNames(completer), expected);
        // No listing is left running once the result is in.
        QCOMPARE(completer.RunningListings(), 0);
    }

    // Enter with the completion list open is one press: the highlighted completion is taken, or
    // without one the box's owner gets Enter (the dialog's OK), once.
    void enterWithCompletionList_data()
    {
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("accepted");
        QTest::newRow("none highlighted") << -1 << "al" << 1;
        QTest::newRow("second highlighted") << 1 << "alpha2" << 0;
    }
    // The box sits in a dialog with OK wired to accept, so an Enter passed on to the owner shows
    // up as one accepted signal.
    void enterWithCompletionList()
    {
        QFETCH(int, highlighted);
        QFETCH(QString, expectedText);
        QFETCH(int, accepted);
        QTemporaryDir dir;
        for (const char *name : {"alpha1", "alpha2", "beta"})
            QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *box = new CComboBox2(&dialog);
        layout->addWidget(box);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QSignalSpy accepts(&dialog, &QDialog::accepted);
        box->EnablePathCompletion();
        typeInto(*box, dir.path() + QStringLiteral("/al"));
        QAbstractItemView *popup = box->lineEdit()->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        // "al" matches alpha1 and alpha2 but not beta.
        QTRY_COMPARE(popup->model()->rowCount(), 2);
        if (highlighted >= 0)
            popup->setCurrentIndex(popup->model()->index(highlighted, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        // The edit keeps "al" when nothing was highlighted, and takes the highlighted name
        // otherwise.
        QCOMPARE(box->currentText(), dir.path() + u'/' + expectedText);
        QVERIFY(!popup->isVisible());
        QCOMPARE(accepts.count(), accepted);
        // Accepting hides the dialog, which typeInto had shown as the box's window.
        QCOMPARE(dialog.isVisible(), accepted == 0);
    }
};

KORV_TEST_MAIN(TestHistCombo)
#include "test_histcombo.moc"
