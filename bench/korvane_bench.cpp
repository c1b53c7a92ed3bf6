// korvane-bench: the file-operation engine without a user.
//
//   korvane-bench copy SRC... DSTDIR
//   korvane-bench move SRC... DSTDIR
//   korvane-bench delete [--trash] PATH...
//   korvane-bench mkfile PATH BYTES           one file of pseudo-random content
//   korvane-bench mktree DIR FILES FOLDERS    FILES files of 1 to 8 KiB spread over FOLDERS folders
//   korvane-bench list DIR                   DIR listed, sorted, in the folder view's model
//   korvane-bench panel DIR [RUNS]           the panel browsing to DIR, against ls -l
//   korvane-bench tabs DIR1 DIR2 [RUNS]      switching between two tabs, against ls -l; memory of ten tabs
//   korvane-bench mkfiles DIR N              N empty files and a subfolder, for "panel"
//   korvane-bench rmfiles DIR N              removes those files again
//   korvane-bench stall DIR [FILES] [RUNS]   the panel's longest stall while another process
//                                            makes and removes FILES files in DIR
//   korvane-bench split FILE DIR [BYTES]     FILE cut into segments of BYTES (100 MiB) in DIR
//   korvane-bench merge FILE.001 DIR         the series joined again in DIR
//   korvane-bench listtext DIR FILE [RUNS]   the panel's List text of DIR saved to FILE, against ls -l
//   korvane-bench edit FILE [RUNS]           an editor window loading, typing in and saving FILE,
//                                            against reading and writing it plainly
//   korvane-bench mktext FILE MIB [line]     MIB MiB of UTF-8 text (one line with "line")
//   korvane-bench preview FILE [RUNS]        the image preview window's first painted picture of FILE,
//                                            against a bare decode at the window's size; the step
//                                            to a neighbour decoded ahead
//   korvane-bench mkjpegs DIR N W H          N photo-like JPEGs of W x H, every third tagged upright
//   korvane-bench resize DIR OUT [PIXELS]    the JPEGs of DIR reduced into OUT by the resize engine
//   korvane-bench tree DIR [RUNS]            the folder bar expanding DIR, against ls -l
//   korvane-bench mkdirs DIR N               N empty subfolders, for "tree"
//   korvane-bench compare [--contents] A B   every difference of two trees, by time and size or
//                                            by contents
//   korvane-bench diff F1 F2                 two files compared up to their first difference
//   korvane-bench syncplan SOURCE DEST       the synchronization plan alone
//   korvane-bench find [--names] [--ignore-case] DIR WORD|MASK [RUNS]
//                                            the finder window against grep -rl or find -name
//   korvane-bench mkfindtree DIR WORD [FILES] [FOLDERS] | mknametree DIR [ENTRIES] [FOLDERS]
//   korvane-bench mkhittree DIR WORD [ITEMS] trees for "find"
//
// Operations print "<verb> N files, B bytes in T ms" (the time of the engine alone) and exit 1
// on failure, naming the object that failed.

#include "bench_compare.h"
#include "bench_edit.h"
#include "bench_preview.h"
#include "bench_resize.h"
#include "bench_find.h"
#include "bench_list.h"
#include "bench_panel.h"
#include "bench_splitlist.h"
#include "bench_tabs.h"
#include "bench_tree.h"
#include "bench_stall.h"
#include "companion/fileop/fileop.h"
#include "companion/fileop/fileopquestions.h"
#include "companion/fileop/names.h"
#include "companion/pidl.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

namespace {

int usage()
{
    std::fputs("usage: korvane-bench copy SRC... DSTDIR | move SRC... DSTDIR | delete [--trash] PATH...\n"
               "       korvane-bench mkfile PATH BYTES | mktree DIR FILES FOLDERS | list DIR\n"
               "       korvane-bench panel DIR [RUNS] | tabs DIR1 DIR2 [RUNS] | mkfiles DIR N | rmfiles DIR N\n"
               "       korvane-bench stall DIR [FILES] [RUNS]\n"
               "       korvane-bench split FILE DIR [BYTES] | merge FILE.001 DIR | listtext DIR FILE [RUNS]\n"
               "       korvane-bench edit FILE [RUNS] | mktext FILE MIB [line]\n"
               "       korvane-bench preview FILE [RUNS] | mkjpegs DIR N W H | resize DIR OUT [PIXELS]\n"
               "       korvane-bench tree DIR [RUNS] | mkdirs DIR N\n"
               "       korvane-bench compare [--contents] A B | diff F1 F2 | syncplan SOURCE DEST\n"
               "       korvane-bench find [--names] [--ignore-case] DIR WORD|MASK [RUNS]\n"
               "       korvane-bench mkfindtree DIR WORD [FILES] [FOLDERS] | mknametree DIR [ENTRIES] [FOLDERS]\n"
               "       korvane-bench mkhittree DIR WORD [ITEMS]\n",
               stderr);
    return 2;
}

QByteArray absolute(const char *arg)
{
    QByteArray p(arg);
    if (!p.startsWith('/'))
        p = QFile::encodeName(QDir::currentPath()) + '/' + p;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

bool writeRandom(const QByteArray &path, qint64 size, QRandomGenerator &rng)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QByteArray block(int(qBound(qint64(4096), (size + 4095) / 4096 * 4096, qint64(1) << 20)), Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    bool ok = true;
    for (qint64 done = 0; ok && done < size;) {
        const qint64 n = qMin<qint64>(block.size(), size - done);
        ok = ::write(fd, block.constData(), size_t(n)) == n;
        done += n;
    }
    return ::close(fd) == 0 && ok;
}

int makeTree(const QByteArray &dir, int files, int folders)
{
    QRandomGenerator rng(20240601);
    if (::mkdir(dir.constData(), 0755) != 0 && errno != EEXIST)
        return 1;
    for (int f = 0; f < folders; ++f) {
        const QByteArray sub = dir + "/folder" + QByteArray::number(f);
        if (::mkdir(sub.constData(), 0755) != 0 && errno != EEXIST)
            return 1;
        const int count = files / folders + (f < files % folders ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            const qint64 size = 1024 + rng.bounded(7 * 1024 + 1);
            if (!writeRandom(sub + "/file" + QByteArray::number(i) + ".dat", size, rng))
                return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const QByteArray cmd(argv[1]);
    if (cmd == "list")
        return benchList(argc, argv);
    if (cmd == "compare")
        return benchCompare(argc, argv);
    if (cmd == "diff")
        return benchDiff(argc, argv);
    if (cmd == "syncplan")
        return benchSyncPlan(argc, argv);
    if (cmd == "panel")
        return benchPanel(argc, argv);
    if (cmd == "tabs")
        return benchTabs(argc, argv);
    if (cmd == "tree")
        return benchTree(argc, argv);
    if (cmd == "mkdirs")
        return makeSubfolders(argc, argv);
    if (cmd == "mkfiles")
        return makeFlatFolder(argc, argv);
    if (cmd == "rmfiles")
        return removeFlatFolder(argc, argv);
    if (cmd == "stall")
        return benchStall(argc, argv);
    if (cmd == "split")
        return benchSplit(argc, argv);
    if (cmd == "merge")
        return benchMerge(argc, argv);
    if (cmd == "listtext")
        return benchListText(argc, argv);
    if (cmd == "edit")
        return benchEdit(argc, argv);
    if (cmd == "mktext")
        return makeText(argc, argv);
    if (cmd == "preview")
        return benchPreview(argc, argv);
    if (cmd == "mkjpegs")
        return makeJpegs(argc, argv);
    if (cmd == "resize")
        return benchResize(argc, argv);
    if (cmd == "find")
        return benchFind(argc, argv);
    if (cmd == "mkfindtree")
        return makeFindTree(argc, argv);
    if (cmd == "mknametree")
        return makeNameTree(argc, argv);
    if (cmd == "mkhittree")
        return makeHitTree(argc, argv);
    if (cmd == "mkfile" && argc == 4) {
        QRandomGenerator rng(7);
        return writeRandom(absolute(argv[2]), QByteArray(argv[3]).toLongLong(), rng) ? 0 : 1;
    }
    if (cmd == "mktree" && argc == 5)
        return makeTree(absolute(argv[2]), atoi(argv[3]), qMax(1, atoi(argv[4])));

    FileOp op;
    quint32 flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    int first = 2;
    QByteArray dest;
    const char *verb;
    if (cmd == "copy" || cmd == "move") {
        if (argc < 4)
            return usage();
        op = cmd == "copy" ? FileOp::Copy : FileOp::Move;
        verb = cmd == "copy" ? "copied" : "moved";
        dest = absolute(argv[argc - 1]);
        --argc;
    } else if (cmd == "delete") {
        op = FileOp::Delete;
        verb = "deleted";
        if (std::strcmp(argv[2], "--trash") == 0) {
            flags |= FOF_ALLOWUNDO;
            verb = "trashed";
            ++first;
        }
    } else {
        return usage();
    }

    QList<PIDL> list;
    for (int i = first; i < argc; ++i) {
        const std::optional<PIDL> pidl = PIDL::fromNativePath(absolute(argv[i]));
        if (!pidl)
            return usage();
        list << *pidl;
    }
    ID_List ids;
    if (ids.Init(list) == 0)
        return usage();
    FileOpSrcData src;
    src.items = &ids;
    PolicyQuestions questions;
    FileOpStats stats;
    FileOpEnv env;
    env.questions = &questions;
    env.stats = &stats;
    FileOpErr error = FileOpErr::None;
    QByteArray errorPath;

    QElapsedTimer timer;
    timer.start();
    const int ok = FileOp_DoWork(nullptr, op, flags, FileOpSrcType::DataObject, &src, dest, {}, {}, nullptr,
                                 nullptr, &error, &errorPath, &env);
    const qint64 ms = timer.elapsed();

    std::printf("%s %lld files, %lld bytes in %lld ms\n", verb, static_cast<long long>(stats.files),
                static_cast<long long>(stats.bytes), static_cast<long long>(ms));
    if (!ok) {
        const QString text = error == FileOpErr::ShellError ? GetSHFileOperationErrorText(GetSHFileOperationError())
                                                            : QStringLiteral("error %1").arg(int(error));
        std::fprintf(stderr, "failed: %s (%s)\n", qPrintable(text), errorPath.constData());
        return 1;
    }
    return 0;
}
