// The application's settings commands: Import Settings, Export Settings and Unhide messages.
#include "app/korvapp.h"
#include "app/restart.h"
#include "companion/crashguard.h"
#include "companion/msgbox.h"
#include "companion/optfile.h"
#include "companion/shell/folderentries.h"
#include "companion/strings.h"
#include "mainframe/mainframe.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace korv {

namespace {

// The file dialog with icons and types by name: Qt's default ones read every file shown for its
// content, which waits for good on a kernel file such as /proc/kmsg.
QString chooseOptionFile(QWidget *parent, const QString &title, const QString &start, QFileDialog::AcceptMode mode)
{
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, title, start, QStringLiteral("Options (*.opt)"));
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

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
        const QString file = chooseOptionFile(m_mainFrame, QStringLiteral("Import settings"), start, QFileDialog::AcceptOpen);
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
    QString file = chooseOptionFile(m_mainFrame, QStringLiteral("Export settings"), proposed, QFileDialog::AcceptSave);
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
