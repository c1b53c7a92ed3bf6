/*
 * Checks the one-line prompt dialog against the history list it is named after. Entries already
 * stored under that name fill its combo box, most recent first, while the dialog's own text is set
 * apart from them. Only accepting the dialog writes the text to the front of the stored list;
 * rejecting it leaves the list as it was.
 */
#include "companion/histlist.h"
#include "mainframe/dlgcombo.h"
#include "mainframe/histcombo.h"
#include "testenv.h"
#include "testmain.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

using namespace korv;

class TestDlgCombo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The prompt offers the list's entries; OK puts the text first in the list, Cancel does not.
    void history()
    {
        test::TempStore store;
        CSHistList list;
        list.Load(QStringLiteral("SyncInclMRU"));
        // Add puts each new entry first, so "*.txt" ends up ahead of "*.old" and is the box's item
        // 0.
        list.Add(QStringLiteral("*.old"));
        list.Add(QStringLiteral("*.txt"));
        QVERIFY(list.Store());

        DlgCombo dlg(QStringLiteral("Synchronize"), QStringLiteral("Include files:"),
                     QStringLiteral("Note: Empty box means \"Include ALL files\"."), QStringLiteral("SyncInclMRU"));
        dlg.SetText(QStringLiteral("*.c;*.h"));
        QComboBox *box = dlg.Box();
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("*.txt"));
        QCOMPARE(dlg.Text(), QStringLiteral("*.c;*.h"));
        dlg.reject();
        QVERIFY(list.Load(QStringLiteral("SyncInclMRU")));
        QCOMPARE(list.count(), 2);
        // Reject comes first, so reloading the list after it shows it still holds 2 entries; the
        // accept that follows then adds the text.
        dlg.accept();
        QVERIFY(list.Load(QStringLiteral("SyncInclMRU")));
        QCOMPARE(list.all(), (QStringList{"*.c;*.h", "*.txt", "*.old"}));
    }
};

KORV_TEST_MAIN(TestDlgCombo)
#include "test_dlgcombo.moc"
