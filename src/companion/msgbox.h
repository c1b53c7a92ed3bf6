#pragma once

#include "companion/strings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <variant>

class QWidget;

namespace korv {

// Box styles and answers keep their Windows values, so a stored or passed number means the same
// thing everywhere in the program.
constexpr quint32 MB_OK = 0x0;
constexpr quint32 MB_OKCANCEL = 0x1;
constexpr quint32 MB_YESNOCANCEL = 0x3;
constexpr quint32 MB_YESNO = 0x4;
constexpr quint32 MB_RETRYCANCEL = 0x5;
constexpr quint32 MB_TYPEMASK = 0xF;

constexpr quint32 MB_ICONERROR = 0x10;
constexpr quint32 MB_ICONQUESTION = 0x20;
constexpr quint32 MB_ICONWARNING = 0x30;
constexpr quint32 MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr quint32 MB_ICONINFORMATION = 0x40;
constexpr quint32 MB_ICONMASK = 0xF0;

constexpr quint32 MB_DEFBUTTON1 = 0x000;
constexpr quint32 MB_DEFBUTTON2 = 0x100;
constexpr quint32 MB_DEFBUTTON3 = 0x200;
constexpr quint32 MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a box would have shown; handed to the responder instead of opening a window.
struct MsgRequest
{
    QString text;
    QString caption;
    quint32 flags = MB_OK;
    bool richText = false;
    bool dontShowOffered = false;
    // Set only for boxes with buttons of their own (the crash dialog); the answer is then the
    // box's own answer code rather than an ID value.
    QStringList customButtons;
};

// A responder answer ORed with this ticks the "don't show this again" box.
constexpr int MsgResponderTicked = 0x10000;

// While a responder is set, every box asks it for the answer instead of showing a window. Meant for
// tests and for runs without a user; pass an empty function to show windows again.
void setMsgResponder(std::function<int(const MsgRequest &)> responder);

// One value for a % directive of MsgFmt; only text and integers can be passed.
class MsgArg
{
public:
    MsgArg(const QString &s) : m_value(s) {}
    MsgArg(const char *s) : m_value(QString::fromUtf8(s)) {}
    // String builder expressions and the like.
    template<typename T>
        requires(!std::integral<T> && std::convertible_to<T, QString>)
    MsgArg(const T &s) : m_value(QString(s)) {}
    template<std::signed_integral T>
    MsgArg(T v) : m_value(qint64(v)) {}
    template<std::unsigned_integral T>
    MsgArg(T v) : m_value(quint64(v)) {}

    const std::variant<QString, qint64, quint64> &value() const { return m_value; }

private:
    std::variant<QString, qint64, quint64> m_value;
};

// printf-style formatting over typed values: %s, %d, %i, %u (with l, ll or h length letters,
// optional '-' or '0' and a width) and %%. The format is only ever a program text; argument texts
// are inserted as they are and never read as directives. A directive that cannot be filled is kept
// as written. With `escapeHtml`, the inserted texts are escaped for a rich-text box.
QString formatMsg(const QString &format, const QList<MsgArg> &args, bool escapeHtml = false);

int Msg(QWidget *owner, int textId, quint32 flags = MB_OK);
int Msg(QWidget *owner, const QString &text, quint32 flags = MB_OK);

// The rich-text box (links are shown, "\n" breaks lines). With `dontShowAgain` and a nonzero
// `mask`, the box is skipped and `suppressedAnswer` returned while all bits of `mask` are set;
// otherwise it offers "Don't show this again", which sets those bits when ticked.
int MsgEx(QWidget *owner, int textId, quint32 flags, quint32 *dontShowAgain = nullptr,
          quint32 mask = 0, int suppressedAnswer = IDOK);
int MsgEx(QWidget *owner, const QString &text, quint32 flags, quint32 *dontShowAgain = nullptr,
          quint32 mask = 0, int suppressedAnswer = IDOK);

// Arguments come either one by one or as one list: MsgFmt(w, 2048, MB_OK, 32767) or
// MsgFmt(w, 2009, MB_YESNO, {name}).
int MsgFmt(QWidget *owner, const QString &format, quint32 flags, const QList<MsgArg> &args);
int MsgFmt(QWidget *owner, int formatId, quint32 flags, const QList<MsgArg> &args);
template<typename... Args>
int MsgFmt(QWidget *owner, const QString &format, quint32 flags, const Args &...args)
{
    return MsgFmt(owner, format, flags, QList<MsgArg>{MsgArg(args)...});
}
template<typename... Args>
int MsgFmt(QWidget *owner, int formatId, quint32 flags, const Args &...args)
{
    return MsgFmt(owner, ResStr(formatId), flags, QList<MsgArg>{MsgArg(args)...});
}

// As MsgFmt, on the rich-text box; the inserted texts are escaped so a name cannot add markup.
int MsgExFmt(QWidget *owner, const QString &format, quint32 flags, const QList<MsgArg> &args);
int MsgExFmt(QWidget *owner, int formatId, quint32 flags, const QList<MsgArg> &args);
template<typename... Args>
int MsgExFmt(QWidget *owner, const QString &format, quint32 flags, const Args &...args)
{
    return MsgExFmt(owner, format, flags, QList<MsgArg>{MsgArg(args)...});
}
template<typename... Args>
int MsgExFmt(QWidget *owner, int formatId, quint32 flags, const Args &...args)
{
    return MsgExFmt(owner, ResStr(formatId), flags, QList<MsgArg>{MsgArg(args)...});
}

// The error text of `errnoValue` under `context` (when given), with the error icon.
int MsgLastError(QWidget *owner, int errnoValue, const QString &context = QString());

// Shows a box with buttons of its own; returns `answers[i]` for the button i pressed and
// `escapeAnswer` when the box is closed otherwise. For the companion's own dialogs.
int msgChoice(QWidget *owner, const QString &text, quint32 icon, const QStringList &buttons,
              const QList<int> &answers, int defaultIndex, int escapeAnswer);

} // namespace korv
