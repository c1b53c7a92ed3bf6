// The command line: Join and Split are inverses, and a command line made absolute for another
// instance (which runs in another folder) asks that instance for exactly what it asked here.

#include "fuzzsupport.h"

#include "app/startupargs.h"

#include <QDir>

using namespace korv;

namespace {

QString show(const QStringList &args)
{
    return args.join(QStringLiteral(" | ")).left(500);
}

QString show(const StartupArgs &a)
{
    return QStringLiteral("folders [%1] [%2] select [%3] [%4] show %5 splash %6 idlist %7 embedding %8")
        .arg(a.folders[0], a.folders[1], a.select[0], a.select[1])
        .arg(int(a.show))
        .arg(a.splash)
        .arg(a.idlistAccepted)
        .arg(a.embedding)
        .left(1000);
}

StartupArgs parsed(const QStringList &args, const QString &baseDir)
{
    StartupArgs out;
    MyCSCmdLine(out, baseDir).Parse(args);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString line = in.text();
    const QStringList split = CSCmdLine::Split(line);
    FUZZ_CHECK(CSCmdLine::Split(CSCmdLine::Join(split)) == split, line.left(500) + u" -> " + show(split));

    QStringList args;
    while (!in.atEnd() && args.size() < 8)
        args << in.text();
    FUZZ_CHECK(CSCmdLine::Split(CSCmdLine::Join(args)) == args, show(args));

    // A base folder that exists, holding a file, so that a file argument selects it in its folder.
    static const QString base = [] {
        const QString dir = fuzz::scratchDir() + QStringLiteral("/base");
        QDir().mkpath(dir + QStringLiteral("/sub"));
        QFile file(dir + QStringLiteral("/file"));
        (void)file.open(QIODevice::WriteOnly);
        return dir;
    }();
    const QString elsewhere = fuzz::scratchDir();
    for (const QStringList &a : {split, args}) {
        const StartupArgs here = parsed(a, base);
        const QStringList handedOver = MyCSCmdLine::Absolutized(a, base);
        const StartupArgs there = parsed(handedOver, elsewhere);
        FUZZ_CHECK(here == there, show(a) + u"\n -> " + show(handedOver) + u"\n here " + show(here) + u"\n there " + show(there));
        FUZZ_CHECK(MyCSCmdLine::Absolutized(handedOver, elsewhere) == handedOver, show(handedOver));
        for (const QString &folder : here.folders)
            FUZZ_CHECK(folder.isEmpty() || QDir::isAbsolutePath(folder), show(here));
    }
    return 0;
}
