/*
 * Builds the properties dialog for a selection, or for the folder itself when nothing is selected,
 * filling the form at construction from lstat, statx and the name services. The size of a folder
 * or of several items is summed by measure and walk on a detached thread. The result comes back as
 * a Totals value through a queued call that is shown only while the dialog still exists. The
 * shared cancel flag, set by the destructor, stops the walk early. The permission checkboxes are
 * read back only when the user accepts, and only if the constructor recorded an editable path and
 * its mode.
 */
#include "companion/folderview/propertiesdialog.h"
#include "companion/folderview/itemtext.h"
#include "companion/msgbox.h"
#include "companion/shell/icons.h"
#include "companion/shell/namespace.h"
#include "companion/visiblename.h"
#include "companion/shell/volumes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Bounds the recursion on very deep trees; entries below this depth are not counted.
constexpr int kMaxDepth = 4096;

// Opens each directory relative to its parent's descriptor, so no full path is ever built; one
// descriptor stays open per level of the current branch.
void walk(int dirFd, const QByteArray &name, const std::atomic<bool> &cancel, PropertiesDialog::Totals &t, int depth)
{
    if (cancel.load(std::memory_order_relaxed) || depth > kMaxDepth)
        return;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link count as one file with the link's own size; entries that
    // cannot be stat'ed are skipped without a message.
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ++t.files;
        // Everything that is not a directory counts as a file, devices and pipes included.
        t.bytes += st.st_size;
        return;
    }
    // A directory is counted even when it cannot be opened; its contents then add nothing.
    ++t.folders;
    // O_NOFOLLOW makes the open fail if the entry became a link after fstatat.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success fdopendir takes over fd and closedir closes it later, so only the failure path
    // closes fd itself.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray child(d->d_name);
        // Skipping "." and ".." keeps the walk from recursing into the same directory or its
        // parent.
        if (child != "." && child != "..")
            walk(::dirfd(dir), child, cancel, t, depth + 1);
    }
    ::closedir(dir);
}

QString bytesText(qint64 bytes)
{
    // In an English locale, 1572864 bytes give "1.5 MB (1,572,864 bytes)".
    return PropertiesDialog::tr("%1 (%2 bytes)").arg(bigSizeText(bytes), QLocale().toString(bytes));
}

} // namespace

PropertiesDialog::Totals PropertiesDialog::measure(const QList<QByteArray> &paths, const std::atomic<bool> &cancel)
{
    Totals t;
    // The totals of every path add up in one Totals value.
    for (const QByteArray &p : paths)
        walk(AT_FDCWD, p, cancel, t, 0);
    return t;
}

// The cancel flag lives in a shared_ptr so that a worker still running after the dialog is
// destroyed can read it.
PropertiesDialog::PropertiesDialog(const ShellDataObject &items, QWidget *parent) :
    QDialog(parent), m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    const ShellFolderPtr &folder = items.folder();
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    QList<QByteArray> paths = items.nativePaths();
    QString title;
    // With no items the dialog describes the folder and, when the folder has a native path,
    // measures that path.
    if (items.isEmpty() && folder) {
        title = VisibleName(GetShellNameOf(folder->pidl(), 0));
        if (!folder->nativePath().isEmpty())
            paths = {folder->nativePath()};
    } else if (items.count() == 1) {
        title = VisibleName(items.at(0)->displayName());
    } else {
        title = tr("%1 items").arg(items.count());
    }
    setWindowTitle(tr("Properties of %1").arg(title));
    auto *name = new QLabel(title);
    // Names are the user's data, never markup.
    name->setTextFormat(Qt::PlainText);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    form->addRow(name);

    struct stat st;
    // True only for exactly one path whose lstat succeeded; st then describes the entry itself,
    // not a link's target, and every later use of st is guarded by this flag.
    const bool one = paths.size() == 1 && ::lstat(paths.first().constData(), &st) == 0;
    if (one) {
        const QByteArray &path = paths.first();
        // The same type name as the list shows.
        TypeNames types;
        // A link shows "Link"; a single item that is not a link shows the list's type name;
        // otherwise a non-directory shows "File" and a directory keeps "Folder".
        QString type = S_ISLNK(st.st_mode) ? tr("Link") : tr("Folder");
        if (items.count() == 1 && !S_ISLNK(st.st_mode))
            type = types.text(types.indexOf(*items.at(0)));
        else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            type = tr("File");
        form->addRow(tr("Type:"), new QLabel(type));
        // The parent is everything before the last '/'; qMax keeps "/" for a top-level path:
        // "/etc" has its slash at 0, so left(1) gives "/".
        auto *location = new QLabel(VisibleName(QFile::decodeName(path.left(qMax<qsizetype>(1, path.lastIndexOf('/'))))));
        location->setTextFormat(Qt::PlainText);
        location->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr("Location:"), location);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            // readlink writes no terminating NUL, so exactly n bytes are used.
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            if (n > 0) {
                auto *linkTarget = new QLabel(VisibleName(QFile::decodeName(QByteArray(target, int(n)))));
                linkTarget->setTextFormat(Qt::PlainText);
                form->addRow(tr("Link target:"), linkTarget);
            }
        }
    } else if (folder && !items.isEmpty()) {
        // Several items share their folder as the location.
        auto *location = new QLabel(VisibleName(GetShellNameOf(folder->pidl(), 1)));
        location->setTextFormat(Qt::PlainText);
        form->addRow(tr("Location:"), location);
    }

    m_size = new QLabel;
    form->addRow(tr("Size:"), m_size);
    // A single non-directory shows its size at once. Folders and selections of several paths are
    // measured on the worker, and only they get the Contains row.
    if (one && !S_ISDIR(st.st_mode)) {
        m_size->setText(bytesText(st.st_size));
    } else if (!paths.isEmpty()) {
        m_contains = new QLabel;
        form->addRow(tr("Contains:"), m_contains);
        m_size->setText(tr("Computing..."));
        // "Computing..." stays until showTotals replaces it.
        startMeasuring(paths);
    } else {
        m_size->setText(tr("Unknown"));
    }

    if (one) {
        const QByteArray &path = paths.first();
        struct statx sx;
        // The Created row appears only when the file system reports a birth time in stx_mask.
        if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
            form->addRow(tr("Created:"), new QLabel(timeText(qint64(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec)));
        form->addRow(tr("Modified:"), new QLabel(timeText(qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec)));
        form->addRow(tr("Accessed:"), new QLabel(timeText(qint64(st.st_atim.tv_sec) * 1000000000LL + st.st_atim.tv_nsec)));
        AccountNames names;
        form->addRow(tr("Owner:"), new QLabel(tr("%1, group %2").arg(names.user(st.st_uid), names.group(st.st_gid))));

        // Permissions: who may read, write, run. Only the owner can change them, and never
        // through a link (chmod would change the target).
        auto *grid = new QGridLayout;
        const QStringList who = {tr("Owner"), tr("Group"), tr("Others")};
        const QStringList what = {tr("Read"), tr("Write"), tr("Execute")};
        for (int c = 0; c < 3; ++c)
            grid->addWidget(new QLabel(what.at(c)), 0, c + 1);
        // The boxes can be changed only for an entry that is not a link and whose owner is the
        // effective user, or when that user is root.
        const bool editable = !S_ISLNK(st.st_mode) && (st.st_uid == ::geteuid() || ::geteuid() == 0);
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(new QLabel(who.at(r)), r + 1, 0);
            for (int c = 0; c < 3; ++c) {
                auto *box = new QCheckBox;
                // The box in row r and column c stands for bit 0400 >> (r * 3 + c), the same order
                // permissionsText uses; m_bits keeps that index.
                box->setChecked(st.st_mode & (0400 >> (r * 3 + c)));
                box->setEnabled(editable);
                m_bits[size_t(r * 3 + c)] = box;
                grid->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
            }
        }
        form->addRow(tr("Permissions:"), grid);
        // m_permPath is set only for an editable entry; it chooses Ok and Cancel over Close and is
        // what applyPermissions checks.
        if (editable) {
            m_permPath = path;
            m_mode = st.st_mode;
        }
    }

    // Network items pass this test, but only items under Computer query volumeSpace for free space
    // and capacity.
    if (folder && items.count() == 1 && (folder->kind() == FolderKind::Computer || folder->kind() == FolderKind::Network)) {
        const QByteArray mountPoint = GetNativePathOf(*items.absolute(0));
        qint64 freeBytes = 0;
        qint64 totalBytes = 0;
        if (folder->kind() == FolderKind::Computer && volumeSpace(mountPoint, &freeBytes, &totalBytes)) {
            form->addRow(tr("Free space:"), new QLabel(bytesText(freeBytes)));
            form->addRow(tr("Capacity:"), new QLabel(bytesText(totalBytes)));
        }
    }

    auto *buttons = new QDialogButtonBox(m_permPath.isEmpty() ? QDialogButtonBox::Close
                                                              : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The permissions are written before the dialog closes; a failure shows a message and the
    // dialog still closes.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyPermissions();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PropertiesDialog::~PropertiesDialog()
{
    // A worker that is still walking sees the flag, stops, and drops its result.
    m_cancel->store(true);
}

void PropertiesDialog::startMeasuring(const QList<QByteArray> &paths)
{
    QPointer<PropertiesDialog> self(this);
    // The thread holds its own copies of the paths and the flag, and the dialog only through a
    // QPointer.
    std::thread([self, paths, cancel = m_cancel] {
        const Totals totals = measure(paths, *cancel);
        if (cancel->load())
            return;
        // Queued on qApp, so the update runs on the GUI thread, where self shows whether the
        // dialog still exists.
        QMetaObject::invokeMethod(qApp, [self, totals] {
            if (self)
                self->showTotals(totals, true);
        }, Qt::QueuedConnection);
    }).detach();
}

// The second parameter is not used.
void PropertiesDialog::showTotals(const Totals &totals, bool)
{
    m_size->setText(bytesText(totals.bytes));
    if (m_contains)
        m_contains->setText(tr("%1 files, %2 folders").arg(QLocale().toString(totals.files), QLocale().toString(totals.folders)));
}

void PropertiesDialog::applyPermissions()
{
    if (m_permPath.isEmpty())
        return;
    // Keeps the set-id and sticky bits from the mode read at construction and rebuilds the nine
    // access bits from the boxes.
    quint32 mode = m_mode & 07000;
    for (int i = 0; i < 9; ++i) {
        if (m_bits[size_t(i)]->isChecked())
            mode |= 0400u >> i;
    }
    // Comparing against m_mode & 07777 leaves out the file type bits; an unchanged mode makes no
    // call.
    if (mode == (m_mode & 07777))
        return;
    // The failure message shows the system's text for errno.
    if (::fchmodat(AT_FDCWD, m_permPath.constData(), mode_t(mode), 0) != 0)
        Msg(this, tr("The permissions could not be changed: %1").arg(QString::fromLocal8Bit(::strerror(errno))), MB_OK | MB_ICONERROR);
}

} // namespace korv
