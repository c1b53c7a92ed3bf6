#include "app/infooptions.h"
#include "app/korvapp.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    // Answered before the application object exists: --help must work without a display and must
    // not reach a running instance.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const int status = korv::AnswerInfoRequest(korv::ScanInfoOptions(arguments), program, stdout, stderr);
    if (status >= 0)
        return status;

    korv::KorvApp app(argc, argv);
    if (!app.InitInstance())
        return app.ExitInstance();
    app.exec();
    return app.ExitInstance();
}
