// The hot-key service: holds the desktop-wide key while the user is logged in and starts Korvane
// when it is pressed. Started by Korvane and by the autostart entry while the key is enabled.
#include "companion/hotkeyopts.h"
#include "hotkey/x11keygrab.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

using namespace korv;

namespace {

// Exit codes: Done also covers the cases where nothing is to be done, such as an instance already
// running or the key being disabled. The others tell why the key could not be held.
enum Exit { Done = 0, Refused = 2, NoDisplay = 3, NoKey = 4 };

int report(X11KeyGrab::Result r, const MyHotKeyOpts &opts)
{
    switch (r) {
    case X11KeyGrab::Result::Ok:
        return Done;
    case X11KeyGrab::Result::NoDisplay:
        std::fputs("Desktop-wide keys need an X11 session; on Wayland, give korvane a keyboard shortcut "
                   "in the desktop's own settings.\n",
                   stderr);
        return NoDisplay;
    case X11KeyGrab::Result::NoKeycode:
        std::fprintf(stderr, "The keyboard has no key for keysym 0x%x.\n", unsigned(opts.EffectiveKeysym()));
        return NoKey;
    case X11KeyGrab::Result::Refused:
        std::fputs("The key is already in use by the desktop or another program; choose another key.\n", stderr);
        return Refused;
    }
    return Refused;
}

QString korvaneProgram()
{
    // A korvane next to this program is preferred. Otherwise the bare name is left for QProcess to
    // find on the PATH.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/korvane");
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("korvane");
}

void onPressed(const MyHotKeyOpts &opts)
{
    // The question is only asked for the built-in key; a custom key starts Korvane at once. Cancel
    // or closing the box does nothing.
    if (opts.IsOn(MyHotKeyOpts::AskFirst) && !opts.IsOn(MyHotKeyOpts::CustomKey)) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Korvane"),
                        QStringLiteral("Open your home folder with Korvane or with the folder's default application?"));
        QPushButton *korvane = box.addButton(QStringLiteral("&Korvane"), QMessageBox::AcceptRole);
        QPushButton *other = box.addButton(QStringLiteral("&Default application"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(korvane);
        box.exec();
        if (box.clickedButton() == other) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath()));
            return;
        }
        if (box.clickedButton() != korvane)
            return;
    }
    QProcess::startDetached(korvaneProgram(), {});
}

void writePidFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    dir += QStringLiteral("/korvane");
    QDir().mkpath(dir);
    // The folder is limited to its owner, as the location may fall back to the shared temporary
    // folder.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile replaces the pid file only on commit, so no reader ever sees a partly written
    // number.
    QSaveFile f(dir + QStringLiteral("/hotkey.pid"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(qint64(::getpid())));
        f.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --check only tries the grab and reports it, without a GUI application. The grab is released
    // when grab is destroyed on return.
    const bool check = argc > 1 && qstrcmp(argv[1], "--check") == 0;
    MyHotKeyOpts opts;
    X11KeyGrab grab;
    if (check) {
        QCoreApplication app(argc, argv);
        opts.MyLoad(0);
        return report(grab.Grab(opts.EffectiveKeysym(), opts.EffectiveModifiers()), opts);
    }
    // A second instance exits with Done while another one already holds the key.
    if (IsHotKeyRunning())
        return Done;
    QApplication app(argc, argv);
    // Without this, closing the question box, the only window, would quit the event loop and drop
    // the key.
    app.setQuitOnLastWindowClosed(false);
    opts.MyLoad(0);
    if (!opts.IsOn(MyHotKeyOpts::Enabled))
        return Done;
    // A failed grab ends the service with its code, so only an instance that holds the key writes
    // the pid file.
    if (const int code = report(grab.Grab(opts.EffectiveKeysym(), opts.EffectiveModifiers()), opts))
        return code;
    writePidFile();
    // The notifier fires when data reaches the X connection; TakePresses then drains every queued
    // event and counts the presses.
    QSocketNotifier notifier(grab.ConnectionFd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        if (grab.TakePresses() > 0)
            onPressed(opts);
    });
    // Events may already be queued in Xlib's buffer, where the socket shows nothing.
    if (grab.TakePresses() > 0)
        onPressed(opts);
    return app.exec();
}
