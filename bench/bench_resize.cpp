/*
 * Times the photo resize engine on a folder of JPEGs: it lists the source, selects the *.jpg
 * files, plans a synchronisation into the output folder and runs it with rotation by tag and
 * reduction turned on. The single timer covers listing, planning and running together. Failures
 * are collected by a question handler that answers by policy, and each recorded question is
 * printed with its path and error text.
 */
#include "bench_resize.h"

#include "companion/fileop/fileop.h"
#include "companion/fileop/fileopdata.h"
#include "companion/fileop/fileopquestions.h"
#include "companion/fileop/job.h"
#include "companion/fileop/syncphoto.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

using namespace korv;

int benchResize(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    const QByteArray source = QFile::encodeName(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    const QByteArray dest = QFile::encodeName(QDir(QString::fromLocal8Bit(argv[3])).absolutePath());
    const int pixels = argc > 4 ? QByteArray(argv[4]).toInt() : 1024;
    // An existing output folder is accepted; any other mkdir failure ends the run before the timer
    // starts.
    if (::mkdir(dest.constData(), 0755) != 0 && errno != EEXIST)
        return 1;

    PhotoOptions photo;
    photo.rotate = true;
    photo.reduce = true;
    photo.pixels = pixels;
    QElapsedTimer timer;
    timer.start();
    SyncOptions o;
    o.includeFiles = QStringLiteral("*.jpg");
    // Nothing in the output folder is deleted, so files already in OUT stay there across repeated
    // runs.
    o.deleteOrphanFiles = o.deleteOrphanFolders = false;
    FileEnum e;
    if (e.Read(source) != 0)
        return 1;
    QList<QByteArray> names;
    for (const FileEnumEntry &x : e.entries())
        names.append(x.name);
    // The selection is built from every entry name in the source, and the *.jpg pattern is passed
    // alongside to filter them.
    o.selection = PhotoSelection(source, names, o.includeFiles);
    const SyncPlan plan = PlanSync(source, dest, o);

    PolicyQuestions questions; // any failure ends the run, and is named below
    FileOpEnv env;
    env.questions = &questions;
    FileOpData request;
    request.operation = FileOp::Synchronize;
    request.sourceSpec = QFile::decodeName(source);
    request.destFolder = dest;
    request.imageFlag1 = request.imageFlag2 = 1;
    request.sync = std::make_shared<SyncJobData>();
    request.sync->items = plan.items;
    request.sync->photo = photo;
    // A zero return means failure; the questions recorded during the run then say which paths
    // failed and why.
    const int ok = DoSyncPhoto(nullptr, request, &env);
    const qint64 ms = timer.elapsed();
    if (!ok) {
        for (const PolicyQuestions::Asked &a : questions.asked)
            std::fprintf(stderr, "failed: %s (%s)\n", a.path.constData(), qPrintable(fileOpErrorText(a.errnoValue)));
        return 1;
    }
    // The count printed is the number of files the engine reports as done, which can be lower than
    // the number selected.
    std::printf("resized %d files in %lld ms\n", request.sync->result.done, ms);
    return 0;
}
