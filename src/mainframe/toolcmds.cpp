#include "mainframe/toolcmds.h"

#include "companion/msgbox.h"
#include "companion/regkey.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/netdrives.h"
#include "mainframe/panehost.h"
#include "mainframe/strids.h"
#include "mainframe/toollauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korv {

namespace {

// Where the disk-usage utility says it is installed, and where it picks up the folder to show.
constexpr char kUtilitySetupKey[] = "Software\\Pellamor\\Quarrion\\Setup";
constexpr char kUtilityPersistenceKey[] = "Software\\Pellamor\\Quarrion\\persistence";
constexpr char kUtilityProgram[] = "quarrion";
// Disk-usage programs of the desktops that show a folder given as their argument, tried in this
// order when the utility itself is not there.
constexpr const char *kOtherDiskUsagePrograms[] = {"filelight", "qdirstat", "k4dirstat", "baobab"};

} // namespace

bool ToolCommands::OnCommand(int id)
{
    switch (id) {
    case cmd::DiskUsage:
        diskUsage();
        return true;
    case cmd::MapNetworkDrive:
        if (!m_frame.PolicyOn("DisableMenuToolsMapNetworkDrive", false))
            MapNetworkDrive(&m_frame, m_frame.ActivePanel() ? m_frame.ActivePanel()->CurrentPath() : QString());
        return true;
    case cmd::DisconnectNetworkDrive:
        if (!m_frame.PolicyOn("DisableMenuToolsDisconnectNetworkDrive", false))
            DisconnectNetworkDrive(&m_frame);
        return true;
    default:
        return false;
    }
}

bool ToolCommands::OnUpdateCommand(int id, CmdState &)
{
    return id == cmd::DiskUsage || id == cmd::MapNetworkDrive || id == cmd::DisconnectNetworkDrive;
}

void ToolCommands::diskUsage()
{
    QString folder = m_frame.ActivePanel() ? m_frame.ActivePanel()->CurrentPath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();

    // The utility where its setup recorded it: it reads the folder to show from its own settings.
    RegKey setup;
    if (setup.Open(QString::fromLatin1(kUtilitySetupKey))) {
        if (const std::optional<QString> home = setup.QueryString(QStringLiteral("Home")); home && !home->isEmpty()) {
            const QString program = QDir(*home).filePath(QString::fromLatin1(kUtilityProgram));
            if (QFileInfo(program).isExecutable()) {
                RegKey persistence;
                if (persistence.Create(QString::fromLatin1(kUtilityPersistenceKey))) {
                    persistence.SetString(QStringLiteral("selectDrivesFolder"), folder);
                    persistence.SetDWORD(QStringLiteral("selectDrivesRadio"), 2);
                    RegStore::sync();
                }
                QString why;
                if (LaunchTool({program, {}}, folder, &why))
                    return;
                MsgFmt(&m_frame, IDS_TOOL_START_FAILED, MB_OK | MB_ICONERROR, why);
                return;
            }
        }
    }
    // Otherwise the utility or another disk-usage program from the path, given the folder.
    QStringList candidates{QString::fromLatin1(kUtilityProgram)};
    for (const char *p : kOtherDiskUsagePrograms)
        candidates.append(QString::fromLatin1(p));
    for (const QString &name : std::as_const(candidates)) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        QString why;
        if (LaunchTool({program, {folder}}, folder, &why))
            return;
        MsgFmt(&m_frame, IDS_TOOL_START_FAILED, MB_OK | MB_ICONERROR, why);
        return;
    }
    Msg(&m_frame, 2066, MB_OK | MB_ICONINFORMATION);
}

} // namespace korv
