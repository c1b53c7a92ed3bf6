// The application's settings commands: Import Settings, Export Settings and Unhide messages.
#include "app/korvapp.h"
#include "app/restart.h"
#include "companion/crashguard.h"
#include "companion/msgbox.h"
#include "companion/optfile.h"
#include "companion/strings.h"
#include "mainframe/mainframe.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace korv {

QString KorvApp::optionFileFolder() const
{
    // Option files are the user's own documents; the home folder when there is no such folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::homePath();
    return QDir::cleanPath(dir);
}

void KorvApp::OnImportSettings()
{
    if (m_policies.IsOn(QStringLiteral("DisableMenuToolsImportSettings"), 1))
        return;
    if (Msg(m_mainFrame, 2036, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    QString start = optionFileFolder();
    for (;;) {
        const QString file = QFileDialog::getOpenFileName(m_mainFrame, QStringLiteral("Import settings"), start,
                                                          QStringLiteral("Options (*.opt)"));
        if (file.isEmpty())
            return;
        if (CheckImportFileFmtValid(m_mainFrame, file, false)) {
            RequestRestart(QString::fromLatin1(kLoadOptions) + QLatin1Char(' ') + file, true);
            return;
        }
        start = file;
    }
}

void KorvApp::OnExportSettings()
{
    if (m_policies.IsOn(QStringLiteral("DisableMenuToolsExportSettings"), 1))
        return;
    const QString proposed = optionFileFolder() + QStringLiteral("/Korvane.opt");
    QString file = QFileDialog::getSaveFileName(m_mainFrame, QStringLiteral("Export settings"), proposed,
                                                QStringLiteral("Options (*.opt)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QStringLiteral(".opt"), Qt::CaseInsensitive) && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".opt");
    RequestRestart(QString::fromLatin1(kStoreOptions) + QLatin1Char(' ') + file, true);
}

void KorvApp::OnUnhideMessages()
{
    if (m_mainFrame && m_mainFrame->IsReady()
        && m_policies.IsOn(QStringLiteral("DisableMenuHelpUnhideMessages"), 1))
        return;
    if (Msg(m_mainFrame, IDS_UNHIDE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_opts.SetNum(AppOpts::DontShowAgain, 0);
    UnhandledExceptionEvent(1);
}

} // namespace korv
