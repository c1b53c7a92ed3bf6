#pragma once

#include <QtGlobal>

namespace korv {

// A desktop-wide key grabbed on the X server's root window, on a connection of its own. The grab
// covers the key with NumLock and CapsLock on or off, as users expect of a hot key.
class X11KeyGrab
{
public:
    enum class Result { Ok, NoDisplay, NoKeycode, Refused };

    // `displayName` null: $DISPLAY.
    explicit X11KeyGrab(const char *displayName = nullptr);
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab &) = delete;
    X11KeyGrab &operator=(const X11KeyGrab &) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // Refused: another client (usually the desktop) holds the key; nothing stays grabbed then.
    Result Grab(quint32 keysym, quint32 modifiers);
    void Ungrab();
    // For a socket notifier.
    int ConnectionFd() const;
    // Reads what the server sent; returns how many presses of the grabbed key were among it.
    int TakePresses();

private:
    void forEachVariant(void (*fn)(void *display, unsigned keycode, unsigned mods, unsigned long root));

    void *m_display = nullptr;
    unsigned m_keycode = 0;
    quint32 m_modifiers = 0;
    bool m_grabbed = false;
};

} // namespace korv
