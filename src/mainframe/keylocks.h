#pragma once

#include <optional>

namespace korv {

// The state of the keyboard locks for the status bar's CAPS, NUM and SCRL indicators; nothing
// for a lock whose state cannot be learned here.
struct KeyLocks
{
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
};

// On X11 the server's named keyboard indicators tell (XKB, through the display Qt already has
// open). A Wayland client is not told the lock state outside its own key events, so there the
// keyboard LEDs the compositor drives are read from /sys/class/leds instead; without such LEDs
// the locks are unknown.
KeyLocks ReadKeyLocks();

} // namespace korv
