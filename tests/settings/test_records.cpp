/*
 * Tests the option records against a fresh temporary store. Every record type listed in kFactories
 * is filled by scramble, stored, optionally exported to an option file, deleted and imported back,
 * then reloaded and compared value by value. Other tests check that AppOpts carries and compares
 * its sub-records, the defaults each record loads with, how the load step corrects values another
 * writer left out of range or of the wrong type, and that an empty binary value is removed from
 * the store instead of kept. The store-writing tests open with a TempStore, so their stored values
 * start empty.
 */
#include "companion/optfile.h"
#include "companion/regkey.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"
#include "settings/listopts.h"
#include "settings/viewstate.h"
#include "testenv.h"
#include "testmain.h"

#include <QTest>
#include <memory>

using namespace korv;

namespace {

// Gives every value of a record a non-default value of its own type (and of a valid size), so a
// round trip that drops or mangles any single value shows.
void scramble(BoolOpts &r, quint32 seed)
{
    // Flips the default flags with a seed-dependent pattern; with seed 3 the pattern is
    // 0x5A5A5A5D.
    r.SetFlags(r.DefaultFlags() ^ (0x5A5A5A5Au + seed));
    for (int i = 0; i < r.ValueCount(); ++i) {
        const OptDef &d = r.Def(i);
        switch (d.type) {
        case OptType::Number: {
            // Default plus one plus index plus seed: for index 2, default 10 and seed 3 this gives
            // 16, so each value differs from its default and from its neighbours.
            quint32 v = d.defNum + 1 + quint32(i) + seed;
            // A value the loader fixes would come back changed if out of range, so the record's
            // maximum is used instead.
            if (d.fixOnLoad && !r.InRange(i, v))
                v = d.max;
            r.SetNum(i, v);
            break;
        }
        case OptType::String:
        case OptType::Font:
            // Quotes, a backslash, a non-ASCII letter and a newline exercise escaping in the
            // option file; the value name keeps each string distinct.
            r.SetStr(i, QStringLiteral("value \"%1\" \\ ü\n%2").arg(r.ValueName(i)).arg(seed));
            break;
        case OptType::Binary: {
            // Exact size if the definition demands one, else three units, else five bytes; a unit
            // size of 4 gives 12 bytes.
            const int size = d.exactSize ? d.exactSize : (d.unitSize ? d.unitSize * 3 : 5);
            QByteArray b(size, '\0');
            for (int k = 0; k < size; ++k)
                b[k] = char((k * 7 + i + int(seed)) & 0xFF);
            r.SetBin(i, b);
            break;
        }
        }
    }
}

// name labels the data rows and make builds a fresh record, so the record that is read back is a
// separate object from the one written.
struct RecordFactory
{
    const char *name;
    std::function<std::unique_ptr<BoolOpts>()> make;
};

// P1 and P2 are the same view-state record type for indexes 0 and 1.
const RecordFactory kFactories[] = {
    {"Settings", [] { return std::make_unique<AppOpts>(); }},
    {"PaneOpts", [] { return std::make_unique<PaneOpts>(); }},
    {"Settings2", [] { return std::make_unique<AppOpts2>(); }},
    {"Settings3", [] { return std::make_unique<AppOpts3>(); }},
    {"Settings4", [] { return std::make_unique<AppOpts4>(); }},
    {"Frame", [] { return std::make_unique<FrameOpts>(); }},
    {"P1", [] { return std::make_unique<ViewState>(0); }},
    {"P2", [] { return std::make_unique<ViewState>(1); }},
    {"ListOpts", [] { return std::make_unique<ListOpts>(); }},
};

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("factory");
        QTest::addColumn<bool>("throughOptionFile");
        for (int i = 0; i < int(std::size(kFactories)); ++i) {
            // Two rows per record: straight through the store, and through an export and import of
            // the option file.
            QTest::addRow("%s/store", kFactories[i].name) << i << false;
            QTest::addRow("%s/option-file", kFactories[i].name) << i << true;
        }
    }

    void roundTrip()
    {
        QFETCH(int, factory);
        QFETCH(bool, throughOptionFile);
        test::TempStore store;

        auto written = kFactories[factory].make();
        // Reset first so every value is scrambled from its default.
        written->Reset();
        scramble(*written, 3);
        // AppOpts' load checks turn these into other values; give them loadable ones.
        if (auto *app = dynamic_cast<AppOpts *>(written.get())) {
            app->SetNum(AppOpts::StartupWnd, 2);
            // scramble has filled every string, the startup folders among them, so this bit
            // survives the check that needs a folder.
            app->Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), true);
        }
        QVERIFY(written->Store());
        // Syncs so the written values are in the store before the export reads them or the key is
        // deleted.
        RegStore::sync();

        if (throughOptionFile) {
            const QString file = store.dir() + QStringLiteral("/export.opt");
            QVERIFY(DoExportOpts(nullptr, file, true));
            // Deleting the whole application key, and checking it is gone, proves the import
            // recreates the values rather than finding the old ones.
            RegKey::DeleteKey(QString::fromLatin1(kAppKeyPath));
            QVERIFY(!RegKey::Exists(QString::fromLatin1(kAppKeyPath)));
            QVERIFY(DoImportOpts(nullptr, file, true, ImportMode::Replace));
        }

        auto read = kFactories[factory].make();
        QVERIFY(read->Load());
        QCOMPARE(read->Flags(), written->Flags());
        for (int i = 0; i < read->ValueCount(); ++i) {
            QCOMPARE(read->Num(i), written->Num(i));
            QCOMPARE(read->Str(i), written->Str(i));
            QCOMPARE(read->Bin(i), written->Bin(i));
        }
        // After the value-by-value checks, IsDifferent must agree that the two records match as a
        // whole.
        QVERIFY(!read->IsDifferent(*written));
    }

    void appOptsCarriesSubRecords()
    {
        test::TempStore store;
        AppOpts a;
        a.Reset();
        // One changed value in each of three sub-records shows all of them are stored and loaded
        // with the main record.
        a.opts2().SetNum(AppOpts2::SplitSize, 4242);
        a.opts3().Set(BoolOpts::Mask(AppOpts3::TabsDisabled), true);
        a.pane().Set(BoolOpts::Mask(PaneOpts::GridLines), false);
        a.Store();
        AppOpts b;
        b.Load();
        QCOMPARE(b.opts2().Num(AppOpts2::SplitSize), 4242u);
        QVERIFY(b.opts3().IsOn(AppOpts3::TabsDisabled));
        QVERIFY(!b.pane().IsOn(PaneOpts::GridLines));
        AppOpts again;
        again.Load();
        QVERIFY(!b.IsDifferent(again));
        // Two records loaded from the same store match until a single opts4 bit changes, so
        // IsDifferent looks into opts4 too.
        b.opts4().Set(1, true);
        QVERIFY(b.IsDifferent(again));
        AppOpts c;
        // A copy compares equal, sub-records included.
        c.CopyFrom(b);
        QVERIFY(!c.IsDifferent(b));
    }

    void defaults()
    {
        test::TempStore store;
        AppOpts a;
        a.Load(); // nothing stored: defaults plus the load checks
        QCOMPARE(a.Flags(), AppOpts::kDefaultFlags);
        QCOMPARE(a.Num(AppOpts::MRVF_HistSize), 20u);
        QCOMPARE(a.Num(AppOpts::StartupWnd), 1u);
        QCOMPARE(a.Str(AppOpts::QEPath), QStringLiteral("xdg-open"));
        QCOMPARE(a.Str(AppOpts::QEArgs), QStringLiteral("%1"));
        QCOMPARE(a.Str(AppOpts::SyncPhotoMask), QStringLiteral("*.JPG"));
        QVERIFY(a.IsOn(AppOpts::ShowSplash));
        QVERIFY(a.IsOn(AppOpts::QEAskManyFiles));
        QCOMPARE(a.pane().Flags(), 0x000C00B4u);
        QCOMPARE(a.opts2().Flags(), 0x04F60331u);
        QCOMPARE(a.opts3().Flags(), 0x00002D00u);
        QCOMPARE(a.opts4().Flags(), 0x3F800018u);

        FrameOpts f;
        f.Load();
        QCOMPARE(f.Flags(), 0x000008C3u);
        QCOMPARE(f.Num(FrameOpts::TextColor), FrameOpts::kSystemColor);
        QCOMPARE(f.Num(FrameOpts::RenAutoIncrement), 1u);
        QCOMPARE(f.Bin(FrameOpts::CustomColors).size(), 64);
        QCOMPARE(f.Bin(FrameOpts::DlgFileOp), QByteArray());

        ListOpts l;
        l.Load();
        // The low 8-bit field loads as 20 with bit 17 also on.
        QCOMPARE(l.Flags() & ListOpts::kFieldLow8, 20u);
        QVERIFY(l.IsOn(ListOpts::kBit17));
        QCOMPARE(l.Num(ListOpts::ListColumns), 0xFFFFFFFFu);
        l.SetBits(ListOpts::kFieldMid4, 0x500);
        // SetBits fills only the middle field: bit 17 plus 0x500 plus 20, the other fields kept.
        QCOMPARE(l.Flags(), (1u << 17) | 0x500u | 20u);
    }

    // Values as another program (or an older version) may have left them in the store.
    void loadCorrections_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("check");

        // Each row names the record's key, the value name, the raw value to write and which
        // assertion to run.
        QTest::newRow("StartupWnd 7 -> 1, bit 5 off") << "Settings" << "StartupWnd" << QVariant(7u) << "startupwnd";
        QTest::newRow("SplitSizeMod 4 -> 0") << "Settings2" << "SplitSizeMod" << QVariant(4u) << "splitsizemod";
        QTest::newRow("DragAndDrop 3 -> 0") << "Settings2" << "DragAndDrop" << QVariant(3u) << "draganddrop";
        QTest::newRow("EscKeyAction huge -> 0") << "Settings2" << "EscKeyAction" << QVariant(0xFFFFFFFFu) << "esckeyaction";
        QTest::newRow("FS1 of 12 bytes ignored") << "P1" << "FS1" << QVariant(QByteArray(12, '\x02')) << "fs1";
        QTest::newRow("placement of 43 bytes ignored") << "Frame" << "DlgFileOp" << QVariant(QByteArray(43, '\x01')) << "placement";
        QTest::newRow("number stored as text ignored") << "Settings" << "MRVF_HistSize" << QVariant(QStringLiteral("50")) << "histsize";
        QTest::newRow("empty QEPath brings the default back") << "Settings" << "QEPath" << QVariant(QString()) << "qepath";
    }

    void loadCorrections()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QVariant, stored);
        QFETCH(QString, check);
        test::TempStore store;

        {
            // Writes a valid record first, with a startup folder set, so that only the single raw
            // value written below is out of place.
            AppOpts a;
            a.Reset();
            a.Set(BoolOpts::Mask(AppOpts::StartInStartupWnd), true);
            a.SetStr(AppOpts::StartupFolder1, QStringLiteral("/tmp"));
            a.Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), true);
            a.Store();
        }
        RegKey k;
        QVERIFY(k.OpenApp(key, true));
        // The variant's type picks the writer: a DWORD for unsigned, a string for text, binary for
        // the rest.
        if (stored.typeId() == QMetaType::UInt)
            k.SetDWORD(value, stored.toUInt());
        else if (stored.typeId() == QMetaType::QString)
            k.SetString(value, stored.toString());
        else
            k.SetBinary(value, stored.toByteArray());

        AppOpts a;
        a.Load();
        FrameOpts f;
        f.Load();
        ViewState v(0);
        v.Load();
        if (check == "startupwnd") {
            QCOMPARE(a.Num(AppOpts::StartupWnd), 1u);
            // Correcting StartupWnd also turns StartInStartupWnd off, though it was stored on.
            QVERIFY(!a.IsOn(AppOpts::StartInStartupWnd));
        } else if (check == "splitsizemod") {
            QCOMPARE(a.opts2().Num(AppOpts2::SplitSizeMod), 0u);
        } else if (check == "draganddrop") {
            QCOMPARE(a.opts2().Num(AppOpts2::DragAndDrop), 0u);
        } else if (check == "esckeyaction") {
            QCOMPARE(a.opts2().Num(AppOpts2::EscKeyAction), 0u);
        } else if (check == "fs1") {
            QCOMPARE(v.ViewMode(), ViewState::kDefaultViewMode);
            QCOMPARE(v.ViewFlags(), ViewState::kDefaultViewFlags);
        } else if (check == "placement") {
            QCOMPARE(f.Bin(FrameOpts::DlgFileOp), QByteArray());
        } else if (check == "histsize") {
            QCOMPARE(a.Num(AppOpts::MRVF_HistSize), 20u);
        } else if (check == "qepath") {
            QCOMPARE(a.Str(AppOpts::QEPath), QStringLiteral("xdg-open"));
        } else {
            QFAIL("unknown check");
        }
    }

    void startupFoldersBitNeedsAFolder()
    {
        test::TempStore store;
        AppOpts a;
        a.Reset();
        a.Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), true);
        a.Store();
        AppOpts b;
        b.Load();
        // The bit was stored on but no startup folder was set, so loading clears it.
        QVERIFY(!b.IsOn(AppOpts::OpenStartupFolders));
    }

    void emptyBinaryValuesAreDeleted()
    {
        test::TempStore store;
        AppOpts a;
        a.Reset();
        // Two ids are stored as 8 bytes, four for each.
        a.SetHiddenGoToFolders({5, 26});
        a.Store();
        RegKey k;
        QVERIFY(k.OpenApp(QStringLiteral("Settings"), false));
        QCOMPARE(k.QueryBinary(QStringLiteral("HideGoToFolders"))->size(), 8);
        AppOpts b;
        b.Load();
        QCOMPARE(b.HiddenGoToFolders(), (QList<quint32>{5, 26}));
        b.SetHiddenGoToFolders({});
        b.Store();
        // Storing an empty list deletes the value instead of writing zero bytes; the key opened
        // above sees the deletion.
        QVERIFY(!k.HasValue(QStringLiteral("HideGoToFolders")));
    }
};

KORV_TEST_MAIN(TestRecords)
#include "test_records.moc"
