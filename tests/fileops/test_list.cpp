// The List text and its dialog on a real panel.
#include "fileopsfixture.h"

#include "fileops/dlglist.h"
#include "fileops/listpart.h"
#include "fileops/listtext.h"
#include "settings/listopts.h"
#include "testmain.h"

#include <QPlainTextEdit>
#include <QRadioButton>

using namespace korv;
using namespace korv::test;

// Tests the List export: BuildListText turns a ListTable of titles and rows into delimited text
// under ListTextOptions, and ListFileBytes encodes that text for a file. The options also
// round-trip through a ListOpts record, and DlgList previews and saves the marked items of a live
// panel. The data-driven text test passes each row of text_data through BuildListText. The dialog
// test shows a FileOpsFrame on a temporary tree before any dialog reads its view. The two metatype
// declarations let QFETCH carry ListTable and ListTextOptions.
Q_DECLARE_METATYPE(korv::ListTextOptions)
Q_DECLARE_METATYPE(korv::ListTable)

namespace {

// The second name holds a comma, so the rows show that a comma delimiter without a qualifier
// leaves "b,c.doc" unquoted and whole.
ListTable table()
{
    ListTable t;
    t.titles = QStringList{"Name", "Size", "Type"};
    t.rows << QStringList{"alpha.txt", "1 KB", "Text"} << QStringList{"b,c.doc", "2 KB", "Document"};
    return t;
}

} // namespace

class TestList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<ListTable>("input");
        QTest::addColumn<ListTextOptions>("options");
        QTest::addColumn<QString>("expected");
        const ListTextOptions defaults;
        QTest::newRow("defaults") << table() << defaults
                                  << "\"Name\"\t\"Size\"\t\"Type\"\r\n\"alpha.txt\"\t\"1 KB\"\t\"Text\"\r\n"
                                     "\"b,c.doc\"\t\"2 KB\"\t\"Document\"";
        // Qualifier 2 and delimiter 2 give unquoted, comma-separated cells, and header false drops
        // the title line.
        ListTextOptions comma;
        comma.qualifier = 2;
        comma.delimiter = 2;
        comma.header = false;
        QTest::newRow("{none} with Comma") << table() << comma << "alpha.txt,1 KB,Text\r\nb,c.doc,2 KB,Document";
        ListTextOptions limit = comma;
        limit.limitName = true;
        limit.nameLimit = 5;
        // columns is a bit mask: 0x1 keeps only the Name column, and the five-character limit cuts
        // "b,c.doc" to "b,c.d".
        limit.columns = 0x1;
        QTest::newRow("name limit, one column") << table() << limit << "alpha\r\nb,c.d";
        ListTextOptions odd = comma;
        odd.delimiter = 7;
        odd.qualifier = 1;
        // Mask 0x5 keeps columns 0 and 2 (Name and Type), and qualifier 1 wraps each cell in
        // single quotes.
        odd.columns = 0x5;
        QTest::newRow("delimiter past 3 is Tab") << table() << odd << "'alpha.txt'\t'Text'\r\n'b,c.doc'\t'Document'";
        ListTable controls;
        controls.titles = QStringList{"Name"};
        // As expected below, CR LF becomes two spaces, the tab becomes one space, the empty row is
        // dropped and the inner double quote is kept as it is.
        controls.rows << QStringList{"a\r\nb\tc"} << QStringList{""} << QStringList{"q\"d"};
        QTest::newRow("control characters, empty row, qualifier kept") << controls << defaults
                                                                       << "\"Name\"\r\n\"a  b c\"\r\n\"q\"d\"";
        ListTable none;
        none.titles = QStringList{"Name"};
        QTest::newRow("no rows") << none << defaults << "";
        ListTable wide;
        for (int i = 0; i < 12; ++i)
            wide.titles << QStringLiteral("C%1").arg(i);
        // Each 300-character cell is cut to 255: eight cells make 2040 characters plus 7 commas,
        // exactly 2047, and a ninth would add 256 more.
        wide.rows << QStringList(12, QString(300, u'x'));
        ListTextOptions plain = comma;
        // 255 characters per cell: eight fit in 2047 with their commas, the ninth would pass it.
        QTest::newRow("line limit") << wide << plain << QStringList(8, QString(255, u'x')).join(u',');
        ListTable many;
        // Forty titles, "0" to "9" four times over; the one data row copies them, so both lines
        // are cut to the first 32.
        for (int i = 0; i < 40; ++i)
            many.titles << QStringLiteral("%1").arg(i % 10);
        many.rows << many.titles;
        ListTextOptions plainHeader = plain;
        plainHeader.header = true;
        QTest::newRow("32 columns at most") << many << plainHeader
                                            << many.titles.mid(0, 32).join(u',') + QStringLiteral("\r\n") + many.titles.mid(0, 32).join(u',');
    }
    void text()
    {
        QFETCH(ListTable, input);
        QFETCH(ListTextOptions, options);
        QFETCH(QString, expected);
        QCOMPARE(BuildListText(input, options), expected);
    }

    void fileBytes()
    {
        const QByteArray bytes = ListFileBytes(QStringLiteral("a\r\n\u00e9"));
        // UTF-16 little-endian behind the FF FE mark: four characters at two bytes each plus the
        // two-byte mark give 10 bytes, and é becomes E9 00.
        QCOMPARE(bytes, QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10));
    }

    void recordRoundTrip()
    {
        ListOpts opts;
        opts.Reset();
        ListTextOptions o = ListTextOptions::FromRecord(opts);
        QCOMPARE(o.nameLimit, 20);
        QVERIFY(o.header);
        QVERIFY(!o.allRows);
        QCOMPARE(o.columns, 0xFFFFFFFFu);
        o.qualifier = 2;
        o.delimiter = 3;
        o.nameLimit = 7;
        o.allRows = true;
        o.ToRecord(opts);
        // The edited name limit 7, delimiter 3 and qualifier 2 show up in 0x3207, with the
        // qualifier in the same 2u << 8 field the dialog test sets, and allRows turns on bit 16.
        QCOMPARE(opts.Flags() & 0xFFFFu, 0x3207u);
        QVERIFY(opts.IsOn(16));
    }

    void dialogOnAPanel()
    {
        UseOwnDataHome();
        TempStore store;
        FileOpsFrame f(store);
        Tree tree;
        tree.file(QStringLiteral("one.txt"));
        tree.file(QStringLiteral("two.txt"));
        QVERIFY(f.show(0, tree.path()));
        ListOpts opts;
        opts.SetBits(ListOpts::kFieldMid4, 2u << 8); // no qualifier
        opts.SetNum(ListOpts::ListColumns, 0x1);     // the names only
        {
            // With nothing marked, the preview is empty and OK is disabled; the inner scope
            // destroys this dialog before the next one is built.
            DlgList dlg(f.frame->Opts(), opts, f.panel(0).View());
            QCOMPARE(dlg.PreviewText(), QString());
            QVERIFY(!control<QPushButton>(&dlg, "ok")->isEnabled());
        }
        f.panel(0).View().markItemByName(true, QStringLiteral("one.txt"));
        f.panel(0).View().markItemByName(true, QStringLiteral("two.txt"));
        DlgList dlg(f.frame->Opts(), opts, f.panel(0).View());
        // The preview joins lines with \n, while the saved file below uses \r\n.
        QCOMPARE(dlg.PreviewText(), QStringLiteral("Name\none.txt\ntwo.txt"));

        // Saving replaces an existing file whole; a save that fails keeps it and the dialog open.
        control<QRadioButton>(&dlg, "toFile")->setChecked(true);
        const QString target = tree.path(QStringLiteral("list.txt"));
        // The old contents are longer than the list, so any leftover tail would show if the save
        // did not replace the file whole.
        tree.file(QStringLiteral("list.txt"), "old contents that are longer than the list");
        dlg.SetSaveChooser([&](const QString &) { return target; });
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), ListFileBytes(QStringLiteral("Name\r\none.txt\r\ntwo.txt")));
        QCOMPARE(opts.Str(ListOpts::ListSavePath), target);

        MsgRecorder msgs;
        DlgList again(f.frame->Opts(), opts, f.panel(0).View());
        again.SetSaveChooser([&](const QString &) { return tree.path(QStringLiteral("missing/list.txt")); });
        // The result is preset to Rejected, so it stays Rejected only if the save into the missing
        // folder fails and accept does not close the dialog.
        again.setResult(QDialog::Rejected);
        again.accept();
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QCOMPARE(msgs.texts.size(), 1);
    }
};

KORV_TEST_MAIN(TestList)
#include "test_list.moc"
