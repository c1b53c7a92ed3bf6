#include "app/korvapp.h"

int main(int argc, char **argv)
{
    korv::KorvApp app(argc, argv);
    if (!app.InitInstance())
        return app.ExitInstance();
    app.exec();
    return app.ExitInstance();
}
