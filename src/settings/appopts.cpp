/*
 * Defines the option tables behind the application's records, plus the code that treats the main
 * record and its four sub-records as one unit. Each table lists one entry per value in the order
 * of the matching enum, checked by count with a static_assert. A new value therefore needs an enum
 * entry and a table entry at the same position. AppOpts forwards Reset, Load, Store, CopyFrom and
 * IsDifferent to its sub-records after acting on its own record. Its reset and load hooks adjust a
 * few values that depend on the screen or on one another.
 */
#include "settings/appopts.h"

#include "companion/regkey.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

namespace korv {

namespace {

// An entry's position is its AppOpts::Value index, so reordering entries here without reordering
// the enum mismatches every later value.
constexpr OptDef kAppOptsTable[] = {
    {.name = "OptsPage"},
    {.name = "SelTool", .max = 5},
    {.name = "MRVF_HistSize", .defNum = 20, .min = 1, .max = 100},
    // Linux has no Notepad or photo viewer to name; the desktop's own opener does both jobs.
    {.name = "QEPath", .type = OptType::String, .defStr = "xdg-open"},
    {.name = "QEArgs", .type = OptType::String, .defStr = "%1"},
    {.name = "QVPath", .type = OptType::String, .defStr = "xdg-open"},
    {.name = "QVArgs", .type = OptType::String, .defStr = "%1"},
    {.name = "QFPath", .type = OptType::String},
    {.name = "QFArgs", .type = OptType::String},
    {.name = "ExtDiffPath", .type = OptType::String},
    {.name = "ExtDiffArgs", .type = OptType::String},
    {.name = "ExtComparePath", .type = OptType::String},
    {.name = "ExtCompareArgs", .type = OptType::String},
    {.name = "ExtSyncPath", .type = OptType::String},
    {.name = "ExtSyncArgs", .type = OptType::String},
    {.name = "QFFindText", .type = OptType::String},
    {.name = "QFInclMask", .type = OptType::String},
    {.name = "QFExclMask", .type = OptType::String},
    {.name = "QFInclSubfolders", .type = OptType::String},
    {.name = "QFExclSubfolders", .type = OptType::String},
    {.name = "QFLimitResults", .defNum = 1000},
    {.name = "QEConfirmManyFiles", .defNum = 1},
    {.name = "QEConfirmLargeFile", .defNum = 200},
    {.name = "QVConfirmManyFiles", .defNum = 1},
    {.name = "QVConfirmLargeFile", .defNum = 10000},
    {.name = "SyncInclFiles", .type = OptType::String},
    {.name = "SyncExclFiles", .type = OptType::String},
    {.name = "SyncInclSubfolders", .type = OptType::String},
    {.name = "SyncExclSubfolders", .type = OptType::String},
    {.name = "SyncPhotoMask", .type = OptType::String, .defStr = "*.JPG"},
    {.name = "SyncPhotoPixels"},
    {.name = "LastWelcomeMsg"},
    {.name = "IgnoreTimeDiffsSecs", .max = 9},
    {.name = "StartupWnd", .min = 0, .max = 3, .fixOnLoad = true, .fallback = 0},
    {.name = "StartupFolder1", .type = OptType::String},
    {.name = "StartupFolder2", .type = OptType::String},
    {.name = "ToolbarSize", .max = 2},
    {.name = "PanelToolbarSize", .max = 2},
    {.name = "DontShowAgain"},
    {.name = "SEMethod"},
    {.name = "HideGoToFolders", .type = OptType::Binary, .unitSize = 4},
    {.name = "SyncAutoStartSecs", .defNum = 30, .max = 9999},
};
static_assert(std::size(kAppOptsTable) == AppOpts::SyncAutoStartSecs + 1);

constexpr OptDef kAppOpts2Table[] = {
    {.name = "SplitSize", .defNum = 1457152},
    {.name = "SplitSizeMod", .max = 3, .fixOnLoad = true},
    // UTF-8, as text files on Linux are.
    {.name = "DefQE_Type", .defNum = 3, .max = 4},
    {.name = "QE_FontVar", .type = OptType::Font},
    {.name = "QE_FontFixed", .type = OptType::Font},
    {.name = "DragAndDrop", .max = 2, .fixOnLoad = true},
    {.name = "EscKeyAction", .max = 2, .fixOnLoad = true},
};
static_assert(std::size(kAppOpts2Table) == AppOpts2::EscKeyAction + 1);

// Falls back to 96 when there is no GUI application or no primary screen, so a core-only process
// resets as if at standard DPI.
int logicalDpi()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return qRound(screen->logicalDotsPerInch());
    return 96;
}

} // namespace

PaneOpts::PaneOpts()
    : BoolOpts(QStringLiteral("PaneOpts"), kDefaultFlags, {})
{
}

void PaneOpts::OnReset()
{
    // Every list-view option exists in our views, so all of them are offered.
    m_offered = Mask(OneClickActivate) | Mask(TrackSelect) | Mask(FullRowSelect) | Mask(GridLines)
        | Mask(UnderlineHot) | Mask(UnderlineCold) | Mask(InfoTips);
}

AppOpts2::AppOpts2()
    : BoolOpts(QStringLiteral("Settings2"), kDefaultFlags, kAppOpts2Table)
{
}

AppOpts3::AppOpts3()
    : BoolOpts(QStringLiteral("Settings3"), kDefaultFlags, {})
{
}

AppOpts4::AppOpts4()
    : BoolOpts(QStringLiteral("Settings4"), kDefaultFlags, {})
{
}

AppOpts::AppOpts()
    : BoolOpts(QStringLiteral("Settings"), kDefaultFlags, kAppOptsTable)
{
}

void AppOpts::Reset()
{
    BoolOpts::Reset();
    m_pane.Reset();
    m_opts2.Reset();
    m_opts3.Reset();
    m_opts4.Reset();
}

void AppOpts::OnReset()
{
    // At 96 DPI the toolbar sizes become 1 and 0; at any other DPI both become 2.
    const bool standardDpi = logicalDpi() == 96;
    SetNum(ToolbarSize, standardDpi ? 1 : 2);
    SetNum(PanelToolbarSize, standardDpi ? 0 : 2);
}

bool AppOpts::Load()
{
    // The result reports only whether the main record existed. The sub-records are loaded either
    // way and their results are dropped.
    const bool existed = BoolOpts::Load();
    m_pane.Load();
    m_opts2.Load();
    m_opts3.Load();
    m_opts4.Load();
    return existed;
}

void AppOpts::OnLoad(const RegKey &)
{
    // A stored startup window of 0 is raised to 1, and starting in the startup window is turned
    // off.
    if (Num(StartupWnd) == 0) {
        SetNum(StartupWnd, 1);
        Set(Mask(StartInStartupWnd), false);
    }
    // Opening startup folders is switched off when neither folder is set.
    if (Str(StartupFolder1).isEmpty() && Str(StartupFolder2).isEmpty())
        Set(Mask(OpenStartupFolders), false);
}

bool AppOpts::Store() const
{
    // &= does not short-circuit, so every sub-record is stored even after one fails, and the
    // result is false if any store failed.
    bool ok = BoolOpts::Store();
    ok &= m_pane.Store();
    ok &= m_opts2.Store();
    ok &= m_opts3.Store();
    ok &= m_opts4.Store();
    return ok;
}

void AppOpts::CopyFrom(const AppOpts &other)
{
    BoolOpts::CopyFrom(other);
    m_pane.CopyFrom(other.m_pane);
    m_opts2.CopyFrom(other.m_opts2);
    m_opts3.CopyFrom(other.m_opts3);
    m_opts4.CopyFrom(other.m_opts4);
}

bool AppOpts::IsDifferent(const AppOpts &other) const
{
    return BoolOpts::IsDifferent(other) || m_pane.IsDifferent(other.m_pane) || m_opts2.IsDifferent(other.m_opts2)
        || m_opts3.IsDifferent(other.m_opts3) || m_opts4.IsDifferent(other.m_opts4);
}

QList<quint32> AppOpts::HiddenGoToFolders() const
{
    const QByteArray b = Bin(HideGoToFolders);
    QList<quint32> out;
    // Reads whole 4-byte little-endian units and ignores a trailing partial one: 10 bytes give two
    // numbers.
    for (qsizetype i = 0; i + 4 <= b.size(); i += 4)
        out.append(qFromLittleEndian<quint32>(b.constData() + i));
    return out;
}

void AppOpts::SetHiddenGoToFolders(const QList<quint32> &folders)
{
    // Writes each number as 4 little-endian bytes, the inverse of the reader; an empty list stores
    // an empty value.
    QByteArray b(folders.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < folders.size(); ++i)
        qToLittleEndian<quint32>(folders[i], b.data() + i * 4);
    SetBin(HideGoToFolders, b);
}

} // namespace korv
