// The editor window's documents: loading, the save prompt, Save, Save As and Open.

#include "companion/fileop/fileservices.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/qeditbox.h"
#include "quickedit/strids.h"
#include "settings/appopts.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

std::optional<DlgQuickEdit::DiskStamp> DlgQuickEdit::stampOf(const QString &path) const
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return DiskStamp{qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size),
                     quint64(st.st_ino), quint64(st.st_dev)};
}

void DlgQuickEdit::takeDiskStamp()
{
    m_stamp = m_path.isEmpty() ? std::nullopt : stampOf(m_path);
}

bool DlgQuickEdit::changedOnDisk() const
{
    if (!m_stamp)
        return false;
    const std::optional<DiskStamp> now = stampOf(m_path);
    return now && !(*now == *m_stamp);
}

bool DlgQuickEdit::Load(const QString &path)
{
    WaitCursor wait;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 && errno == ENOENT) {
        // A new file under that name, made by the first save (a link to a name that does not
        // exist yet too: the save makes its target).
        m_path = path;
        m_writeProtected = false;
        m_stamp.reset();
        updateTitle();
        updateStatus();
        return true;
    }
    int error = 0;
    if (CSFile::GetFileSizeForText(native, &error) < 0) {
        if (error == EFBIG)
            MsgFmt(this, IDS_QE_TOO_LARGE, MB_OK | MB_ICONERROR, path);
        else
            MsgLastError(this, error);
        m_path.clear();
        updateTitle();
        updateStatus();
        return false;
    }
    QString text;
    TextFormat format;
    if (!CSFile::ReadText(native, &text, &format, u'.', &error)) {
        if (error != CSFile::kErrorEmpty) {
            MsgLastError(this, error);
            m_path.clear();
            updateTitle();
            updateStatus();
            return false;
        }
        // An empty file has no format of its own: it keeps the window's.
        format = {m_format.fmt, false};
    }
    // Read back after a save: text that the format the user chose gives byte for byte (plain
    // ASCII is the same in UTF-8, ANSI and UNIX) stays in that format.
    const bool sameFile = path == m_path;
    if (sameFile && format.fmt != m_format.fmt && format.fmt != CSFTF_Binary && m_format.fmt != CSFTF_None
        && m_format.fmt != CSFTF_Binary && EncodeText(text, m_format) == EncodeText(text, format))
        format = m_format;
    m_path = path;
    m_format = format;
    m_convertLineEnds.clear();
    // A binary file shown with stand-ins must never be written back over itself.
    m_writeProtected = format.fmt == CSFTF_Binary || CSFile::FolderRefusesNewFile(native);
    takeDiskStamp();
    if (text != m_box->Text()) {
        m_box->SetText(std::move(text));
    }
    m_box->SetModified(false);
    m_box->SetLineEnd(LineEndOf(m_box->Text(), m_format.fmt));
    updateTitle();
    updateStatus();
    updateActions();
    return true;
}

bool DlgQuickEdit::SavePrompt()
{
    if (!IsModified())
        return true;
    const int answer = MsgFmt(this, IDS_QE_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONWARNING, PathPaneText());
    if (answer == IDCANCEL)
        return false;
    if (answer == IDNO)
        return true;
    return Save();
}

bool DlgQuickEdit::SaveAs()
{
    const CSFileTextFmt current = m_format.fmt >= CSFTF_Ansi && m_format.fmt <= CSFTF_Unix
        ? m_format.fmt
        : CSFileTextFmt(m_host.Opts().opts2().Num(AppOpts2::DefQE_Type) + 1);
    int entry = int(current) - 1;
    const QString start = m_path.isEmpty() ? m_newDocFolder + QLatin1Char('/') : m_path;
    const QString chosen = m_host.ChooseFile(this, true, start, &entry);
    if (chosen.isEmpty())
        return false;
    const CSFileTextFmt fmt = CSFileTextFmt(qBound(0, entry, 4) + 1);
    if (fmt != m_format.fmt) {
        // The user changed the format: its own line ends, and its own byte order mark rule.
        if (fmt == CSFTF_Unix)
            m_convertLineEnds = QStringLiteral("\n");
        else if (fmt == CSFTF_Ansi)
            m_convertLineEnds = QStringLiteral("\r\n");
    }
    m_format = FormatForSave(fmt, m_format);
    // A new name is a new file: what was read from the old one says nothing about it.
    if (m_path != chosen) {
        m_path = chosen;
        m_stamp.reset();
        m_writeProtected = false;
    }
    updateTitle();
    updateStatus();
    return writeDone();
}

bool DlgQuickEdit::Save()
{
    if (m_path.isEmpty())
        return SaveAs();
    return writeDone();
}

// Save's steps after the name is known; true when the save was done.
bool DlgQuickEdit::writeDone()
{
    const QByteArray native = QFile::encodeName(m_path);
    // A file without write permission is replaced as a whole (its mode stays), but only when the
    // user agrees.
    // (No write bit at all counts too, so that even the superuser is asked about a file that
    // someone marked read-only.)
    struct stat st;
    const bool readOnly = ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ((st.st_mode & 0222) == 0 || (::access(native.constData(), W_OK) != 0 && errno == EACCES));
    if (readOnly && MsgFmt(this, IDS_QE_READ_ONLY, MB_YESNO | MB_ICONWARNING, m_path) != IDYES)
        return false;
    if (changedOnDisk()
        && MsgFmt(this, IDS_QE_CHANGED_ON_DISK, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, m_path) != IDYES)
        return false;
    return write();
}

bool DlgQuickEdit::write()
{
    if (m_format.fmt == CSFTF_None || m_format.fmt == CSFTF_Binary)
        m_format = FormatForSave(CSFileTextFmt(m_host.Opts().opts2().Num(AppOpts2::DefQE_Type) + 1), {});
    const QString converted = m_convertLineEnds.isEmpty() ? QString() : WithLineEnds(m_box->Text(), m_convertLineEnds);
    const QString &text = m_convertLineEnds.isEmpty() ? m_box->Text() : converted;
    if (!TextFitsFormat(text, m_format.fmt)
        && Msg(this, IDS_QE_CHARS_LOST, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    TextWriteResult result;
    {
        WaitCursor wait;
        result = CSFile::WriteText(m_path, text, m_format);
    }
    if (!result.ok()) {
        if (result.folderRefused)
            Msg(this, IDS_QE_FOLDER_NO_SAVE, MB_OK | MB_ICONERROR);
        else
            MsgLastError(this, result.error);
        updateTitle();
        return false;
    }
    m_convertLineEnds.clear();
    takeDiskStamp();
    m_box->SetModified(false);
    updateTitle();
    updateStatus();
    updateActions();
    return true;
}

void DlgQuickEdit::newDocument()
{
    if (!m_path.isEmpty())
        m_newDocFolder = QFileInfo(m_path).absolutePath();
    m_path.clear();
    m_stamp.reset();
    m_writeProtected = false;
    m_convertLineEnds.clear();
    m_format = FormatForSave(CSFileTextFmt(m_host.Opts().opts2().Num(AppOpts2::DefQE_Type) + 1), {});
    m_box->SetText(QString());
    m_box->SetLineEnd(LineEndOf({}, m_format.fmt));
    updateTitle();
    updateStatus();
    updateActions();
}

void DlgQuickEdit::openDocument()
{
    int entry = -1;
    const QString start = m_path.isEmpty() ? m_newDocFolder + QLatin1Char('/') : m_path;
    const QString chosen = m_host.ChooseFile(this, false, start, &entry);
    if (chosen.isEmpty())
        return;
    if (DlgQuickEdit *other = m_host.FindOpen(chosen); other && other != this) {
        other->raise();
        other->activateWindow();
        return;
    }
    Load(chosen);
}

} // namespace korv
