/*
 * Holds one key combination on the X root window for the whole desktop and counts its presses.
 * Grab turns the keysym into a keycode and grabs it with each combination of Caps Lock and Num
 * Lock, collecting refusals through a temporary error handler. Ungrab releases the same four
 * variants, and the destructor ungrabs before closing the display. Once the key is grabbed, the
 * caller watches ConnectionFd and calls TakePresses to drain the queue.
 */
#include "hotkey/x11keygrab.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace korv {

namespace {

// Xlib reports a refused grab asynchronously, through the process-wide error handler.
bool g_accessError = false;

int recordError(Display *, XErrorEvent *event)
{
    // Other errors are dropped, so they never reach Xlib's default handler, which ends the
    // process.
    if (event->error_code == BadAccess)
        g_accessError = true;
    return 0;
}

unsigned numLockMask(Display *display)
{
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return Mod2Mask;
    // Finds which of the eight modifier rows holds the Num Lock keycode; row 4, for example, gives
    // 1 << 4. With no map, no Num Lock key, or no row holding it, the result falls back to
    // Mod2Mask.
    for (int m = 0; m < 8 && numLock != 0; ++m) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[m * map->max_keypermod + k] == numLock)
                mask = 1u << m;
        }
    }
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

} // namespace

X11KeyGrab::X11KeyGrab(const char *displayName)
{
    m_display = XOpenDisplay(displayName);
}

X11KeyGrab::~X11KeyGrab()
{
    Ungrab();
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

void X11KeyGrab::forEachVariant(void (*fn)(void *, unsigned, unsigned, unsigned long))
{
    auto *display = static_cast<Display *>(m_display);
    const unsigned num = numLockMask(display);
    // Locks add bits to the modifier state, so without these variants the key would not fire while
    // Caps Lock or Num Lock is on.
    const unsigned extras[] = {0, LockMask, num, num | LockMask};
    const Window root = DefaultRootWindow(display);
    for (unsigned extra : extras)
        fn(display, m_keycode, unsigned(m_modifiers) | extra, root);
}

X11KeyGrab::Result X11KeyGrab::Grab(quint32 keysym, quint32 modifiers)
{
    if (!m_display)
        return Result::NoDisplay;
    Ungrab();
    auto *display = static_cast<Display *>(m_display);
    m_keycode = XKeysymToKeycode(display, KeySym(keysym));
    if (m_keycode == 0)
        return Result::NoKeycode;
    m_modifiers = modifiers;
    // Syncing first lets errors from earlier requests reach the previous handler before the flag
    // is reset.
    XSync(display, False);
    g_accessError = false;
    XErrorHandler previous = XSetErrorHandler(recordError);
    forEachVariant([](void *d, unsigned code, unsigned mods, unsigned long root) {
        XGrabKey(static_cast<Display *>(d), int(code), mods, Window(root), True, GrabModeAsync, GrabModeAsync);
    });
    // The second sync waits until the server has answered every grab, so any BadAccess has already
    // reached recordError.
    XSync(display, False);
    const bool refused = g_accessError;
    XSetErrorHandler(previous);
    // Set before the check so that the Ungrab below releases the variants that did succeed.
    m_grabbed = true;
    if (refused) {
        // Some variants may have succeeded; none is kept, so the key is either ours entirely or not.
        Ungrab();
        return Result::Refused;
    }
    XSelectInput(display, DefaultRootWindow(display), KeyPressMask);
    return Result::Ok;
}

void X11KeyGrab::Ungrab()
{
    if (!m_display || !m_grabbed)
        return;
    m_grabbed = false;
    auto *display = static_cast<Display *>(m_display);
    // Any error while ungrabbing goes to recordError instead of the default handler.
    XErrorHandler previous = XSetErrorHandler(recordError);
    forEachVariant([](void *d, unsigned code, unsigned mods, unsigned long root) {
        XUngrabKey(static_cast<Display *>(d), int(code), mods, Window(root));
    });
    XSync(display, False);
    XSetErrorHandler(previous);
}

int X11KeyGrab::ConnectionFd() const
{
    return m_display ? ConnectionNumber(static_cast<Display *>(m_display)) : -1;
}

int X11KeyGrab::TakePresses()
{
    if (!m_display)
        return 0;
    auto *display = static_cast<Display *>(m_display);
    int presses = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Every other event, including presses of other keycodes, is read and dropped.
        if (event.type == KeyPress && event.xkey.keycode == m_keycode)
            ++presses;
    }
    return presses;
}

} // namespace korv
