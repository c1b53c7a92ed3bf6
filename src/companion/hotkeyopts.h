#pragma once

#include "companion/boolopts.h"

#include <QString>
#include <optional>

namespace korv {

// The hot-key service's record: whether a desktop-wide key starts Korvane, which key, and whether
// pressing it asks between Korvane and the folder's default application.
class MyHotKeyOpts : public BoolOpts
{
public:
    enum Value : int { Key, Modifiers };
    enum Bit : int {
        Enabled = 0,
        // Set: the key of `Key` and `Modifiers`; clear: Super+E.
        CustomKey = 1,
        // Only with Super+E: ask first.
        AskFirst = 2,
    };
    // `Key` is an X11 keysym and `Modifiers` an X11 modifier mask, each kept to 16 bits.
    static constexpr quint32 kShiftMask = 1u << 0;
    static constexpr quint32 kControlMask = 1u << 2;
    static constexpr quint32 kAltMask = 1u << 3;   // Mod1
    static constexpr quint32 kSuperMask = 1u << 6; // Mod4
    static constexpr quint32 kKnownModifiers = kShiftMask | kControlMask | kAltMask | kSuperMask;
    static constexpr quint32 kDefaultKeysym = 0x65; // 'e'

    MyHotKeyOpts();

    // The record's own load and store, kept apart from the application's records.
    bool MyLoad(int) { return Load(); }
    bool MyStore(int) const { return Store(); }

    // The key that is grabbed now: Super+E unless the custom key is chosen (and set).
    quint32 EffectiveKeysym() const;
    quint32 EffectiveModifiers() const;
};

// Conversions between Qt's keys and the X11 keysyms and modifier masks the service grabs. Keys with
// no keysym of 16 bits or less (most non-Latin letters) have none.
std::optional<quint32> KeysymFromQtKey(int qtKey);
int QtKeyFromKeysym(quint32 keysym);
quint32 X11ModifiersFromQt(Qt::KeyboardModifiers mods);
Qt::KeyboardModifiers QtModifiersFromX11(quint32 mask);

// The hot-key service: a helper process of this build that holds the key while Korvane is not
// running, started again at login by an autostart entry while the key is enabled.
// Starts (`create`) or stops the service and writes or removes the autostart entry. Returns false
// with `why` when the service could not start, e.g. because the desktop holds the key already.
bool ProcessHotKey(bool create, QString *why = nullptr);
bool IsHotKeyRunning();
// Where the helper program and its files are; tests point these elsewhere.
QString HotKeyHelperProgram();
void SetHotKeyHelperProgram(const QString &path);
QString HotKeyAutostartFile();

} // namespace korv
