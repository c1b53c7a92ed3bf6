#include "mainframe/keylocks.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace korv {

namespace {

#if QT_CONFIG(xcb)
// libX11 is loaded already wherever Qt talks to an X server; it is looked up at run time so that
// the program does not need it elsewhere.
struct Xkb
{
    using InternAtomFn = unsigned long (*)(Display *, const char *, int);
    using GetNamedIndicatorFn = int (*)(Display *, unsigned long, int *, int *, void *, int *);
    InternAtomFn internAtom = nullptr;
    GetNamedIndicatorFn getNamedIndicator = nullptr;

    static const Xkb &instance()
    {
        static const Xkb xkb = [] {
            Xkb x;
            if (void *lib = ::dlopen("libX11.so.6", RTLD_LAZY)) {
                x.internAtom = reinterpret_cast<InternAtomFn>(::dlsym(lib, "XInternAtom"));
                x.getNamedIndicator = reinterpret_cast<GetNamedIndicatorFn>(::dlsym(lib, "XkbGetNamedIndicator"));
            }
            return x;
        }();
        return xkb;
    }
};

std::optional<bool> x11Indicator(Display *display, const char *name)
{
    const Xkb &xkb = Xkb::instance();
    if (!xkb.internAtom || !xkb.getNamedIndicator)
        return std::nullopt;
    // Only an indicator the server knows already: asking must not create atoms.
    const unsigned long atom = xkb.internAtom(display, name, 1);
    if (atom == 0)
        return std::nullopt;
    int on = 0;
    // XkbUseCoreKbd
    if (!xkb.getNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != 0;
}

Display *x11Display()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}
#endif

// Any keyboard LED of that function that is lit; nothing when there is no such LED.
std::optional<bool> ledState(const QString &function)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*::") + function}, QDir::Dirs | QDir::System);
    std::optional<bool> state;
    for (const QString &name : names) {
        QFile brightness(leds.filePath(name) + QStringLiteral("/brightness"));
        if (!brightness.open(QIODevice::ReadOnly))
            continue;
        const bool lit = brightness.read(16).trimmed().toInt() > 0;
        state = state.value_or(false) || lit;
    }
    return state;
}

} // namespace

KeyLocks ReadKeyLocks()
{
#if QT_CONFIG(xcb)
    if (Display *display = x11Display())
        return {x11Indicator(display, "Caps Lock"), x11Indicator(display, "Num Lock"),
                x11Indicator(display, "Scroll Lock")};
#endif
    return {ledState(QStringLiteral("capslock")), ledState(QStringLiteral("numlock")),
            ledState(QStringLiteral("scrolllock"))};
}

} // namespace korv
