/*
 * Shows message boxes on QMessageBox while keeping Windows style flags and answer codes, and
 * formats their texts printf-style. Every public entry ends in showBox or msgChoice. Each of those
 * first asks the process-wide responder, when one is set. Otherwise it runs a modal box, turning
 * the flags into buttons, an icon and a default button, and the clicked button back into an ID
 * value. MsgEx reads the "don't show again" mask before the box and writes it after. formatMsg
 * fills directives in order from the argument list and logs mismatches instead of failing.
 */
#include "companion/msgbox.h"

#include "companion/log.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace korv {

namespace {

std::function<int(const MsgRequest &)> &responder()
{
    // A function-local static, so the whole process shares one responder; it stays empty until
    // setMsgResponder assigns one.
    static std::function<int(const MsgRequest &)> r;
    return r;
}

QString caption()
{
    return QStringLiteral("Korvane");
}

QList<QMessageBox::StandardButton> buttonsOf(quint32 flags)
{
    // An unlisted type such as 0x2 is logged and shown with a single OK.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_YESNOCANCEL: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO: return {QMessageBox::Yes, QMessageBox::No};
    case MB_RETRYCANCEL: return {QMessageBox::Retry, QMessageBox::Cancel};
    case MB_OK: break;
    default: qCWarning(lcCompanion) << "message box type" << (flags & MB_TYPEMASK) << "shown as OK";
    }
    return {QMessageBox::Ok};
}

QMessageBox::Icon iconOf(quint32 flags)
{
    // Only the icon nibble counts; flags 0x34 give Warning.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int answerOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    // Any button not listed maps to IDCANCEL.
    default: return IDCANCEL;
    }
}

// The answer a box gives when it is closed without a button: Cancel where there is one, else the
// last (most cautious) button, which is what QMessageBox takes as its escape button too.
int escapeAnswerOf(const QList<QMessageBox::StandardButton> &buttons)
{
    if (buttons.contains(QMessageBox::Cancel))
        return IDCANCEL;
    // MB_YESNO has no Cancel, so closing it gives answerOf(No) = IDNO.
    return answerOf(buttons.last());
}

int showBox(QWidget *owner, const QString &text, quint32 flags, bool rich, quint32 *dontShowAgain,
            quint32 mask)
{
    // The checkbox is offered only when there is a place to store the choice and a bit to set.
    const bool offerDontShow = dontShowAgain && mask;
    const auto buttons = buttonsOf(flags);
    if (const auto &r = responder()) {
        MsgRequest req;
        req.text = text;
        req.caption = caption();
        req.flags = flags;
        req.richText = rich;
        req.dontShowOffered = offerDontShow;
        const int reply = r(req);
        // The responder reports a tick by ORing in MsgResponderTicked, which is stripped before
        // returning: IDYES | 0x10000 sets the mask bits and returns 6.
        if (offerDontShow && (reply & MsgResponderTicked))
            *dontShowAgain |= mask;
        return reply & ~MsgResponderTicked;
    }

    QMessageBox box(iconOf(flags), caption(), QString(), QMessageBox::NoButton, owner);
    if (rich) {
        box.setTextFormat(Qt::RichText);
        // A copy is taken because replace changes the string in place.
        QString html = text;
        box.setText(html.replace(QLatin1Char('\n'), QLatin1String("<br>")));
    } else {
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
    }
    for (const auto b : buttons)
        box.addButton(b);
    // MB_DEFBUTTON2 (0x100) gives index 1; an index past the button list falls back to the first
    // button through value().
    const qsizetype def = (flags & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons.value(def, buttons.first()));
    if (offerDontShow)
        box.setCheckBox(new QCheckBox(ResStr(IDS_DONT_SHOW_AGAIN), &box));

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // clickedButton is null when the box was closed by Escape or the title bar.
    const int answer = clicked ? answerOf(box.standardButton(clicked)) : escapeAnswerOf(buttons);
    // checkBox() is non-null here, since one was set whenever offerDontShow holds.
    if (offerDontShow && box.checkBox()->isChecked())
        *dontShowAgain |= mask;
    return answer;
}

QString renderArg(const MsgArg &arg, QChar conv, const QString &directive)
{
    const auto &v = arg.value();
    // A text is inserted as it is for any conversion; a mismatch is only logged.
    if (const QString *str = std::get_if<QString>(&v)) {
        if (conv != QLatin1Char('s'))
            qCWarning(lcCompanion) << "text passed for" << directive;
        return *str;
    }
    if (conv == QLatin1Char('s'))
        qCWarning(lcCompanion) << "number passed for" << directive;
    if (const qint64 *n = std::get_if<qint64>(&v))
        return conv == QLatin1Char('u') ? QString::number(quint64(*n)) : QString::number(*n);
    // Only quint64 remains, so %d of an unsigned value prints it unsigned.
    return QString::number(std::get<quint64>(v));
}

} // namespace

QString formatMsg(const QString &format, const QList<MsgArg> &args, bool escapeHtml)
{
    QString out;
    out.reserve(format.size() + 16 * args.size());
    const qsizetype n = format.size();
    qsizetype nextArg = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // "%%" writes one percent sign and uses no argument.
        if (j < n && format.at(j) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j + 1;
            continue;
        }
        bool left = false;
        bool zero = false;
        for (; j < n && (format.at(j) == QLatin1Char('-') || format.at(j) == QLatin1Char('0')); ++j)
            (format.at(j) == QLatin1Char('-') ? left : zero) = true;
        int width = 0;
        for (; j < n && format.at(j).isDigit(); ++j)
            width = qMin(width * 10 + format.at(j).digitValue(), 1024);
        // Length letters are skipped because each argument already carries its own type.
        while (j < n && (format.at(j) == QLatin1Char('l') || format.at(j) == QLatin1Char('h')))
            ++j;
        if (j >= n) {
            qCWarning(lcCompanion) << "unfinished directive in" << format;
            // The rest of the format from the '%' is copied verbatim.
            out += QStringView(format).sliced(i);
            break;
        }
        const QChar conv = format.at(j);
        const QString directive = format.sliced(i, j - i + 1);
        i = j + 1;
        // An unknown conversion or a lack of arguments keeps the directive literally and uses no
        // argument.
        if (!QStringView(u"sdiu").contains(conv) || nextArg >= args.size()) {
            qCWarning(lcCompanion) << "cannot fill" << directive << "in" << format;
            out += directive;
            continue;
        }
        QString piece = renderArg(args.at(nextArg++), conv, directive);
        // Only texts are escaped; nextArg - 1 is the argument just rendered.
        if (escapeHtml && std::holds_alternative<QString>(args.at(nextArg - 1).value()))
            piece = piece.toHtmlEscaped();
        // "%05d" with -42: pad 2 goes after the sign, giving "-0042". '-' wins over '0', and '0'
        // is ignored for %s.
        if (piece.size() < width) {
            const qsizetype pad = width - piece.size();
            if (left)
                piece += QString(pad, QLatin1Char(' '));
            else if (zero && conv != QLatin1Char('s'))
                piece.insert(piece.startsWith(QLatin1Char('-')) ? 1 : 0, QString(pad, QLatin1Char('0')));
            else
                piece.prepend(QString(pad, QLatin1Char(' ')));
        }
        out += piece;
    }
    // Extra arguments are only logged; the text is still returned.
    if (nextArg < args.size())
        qCWarning(lcCompanion) << args.size() - nextArg << "unused arguments for" << format;
    return out;
}

void setMsgResponder(std::function<int(const MsgRequest &)> r)
{
    // An empty function turns the responder off, so boxes show again.
    responder() = std::move(r);
}

int Msg(QWidget *owner, int textId, quint32 flags)
{
    return Msg(owner, ResStr(textId), flags);
}

int Msg(QWidget *owner, const QString &text, quint32 flags)
{
    return showBox(owner, text, flags, false, nullptr, 0);
}

int MsgEx(QWidget *owner, int textId, quint32 flags, quint32 *dontShowAgain, quint32 mask,
          int suppressedAnswer)
{
    return MsgEx(owner, ResStr(textId), flags, dontShowAgain, mask, suppressedAnswer);
}

int MsgEx(QWidget *owner, const QString &text, quint32 flags, quint32 *dontShowAgain, quint32 mask,
          int suppressedAnswer)
{
    // All bits of the mask must be set: with mask 0x6 and stored value 0x2 the box still shows.
    if (dontShowAgain && mask && (*dontShowAgain & mask) == mask)
        return suppressedAnswer;
    // MsgEx is always rich text, so links and "\n" breaks apply.
    return showBox(owner, text, flags, true, dontShowAgain, mask);
}

int MsgFmt(QWidget *owner, const QString &format, quint32 flags, const QList<MsgArg> &args)
{
    return Msg(owner, formatMsg(format, args), flags);
}

int MsgFmt(QWidget *owner, int formatId, quint32 flags, const QList<MsgArg> &args)
{
    return Msg(owner, formatMsg(ResStr(formatId), args), flags);
}

int MsgExFmt(QWidget *owner, const QString &format, quint32 flags, const QList<MsgArg> &args)
{
    // Passes no mask, so no "don't show again" choice is offered.
    return MsgEx(owner, formatMsg(format, args, true), flags);
}

int MsgExFmt(QWidget *owner, int formatId, quint32 flags, const QList<MsgArg> &args)
{
    return MsgEx(owner, formatMsg(ResStr(formatId), args, true), flags);
}

int MsgLastError(QWidget *owner, int errnoValue, const QString &context)
{
    const QString reason = qt_error_string(errnoValue);
    // The context comes first, then a blank line, then the system's error text.
    const QString text = context.isEmpty() ? reason : context + QLatin1String("\n\n") + reason;
    return Msg(owner, text, MB_OK | MB_ICONERROR);
}

int msgChoice(QWidget *owner, const QString &text, quint32 icon, const QStringList &buttons,
              const QList<int> &answers, int defaultIndex, int escapeAnswer)
{
    // The responder gets defaultIndex in bits 8 and up, as MB_DEFBUTTONn would place it; its
    // reply, with the tick bit removed, is returned without a lookup in answers.
    Q_ASSERT(buttons.size() == answers.size() && !buttons.isEmpty());
    if (const auto &r = responder()) {
        MsgRequest req;
        req.text = text;
        req.caption = caption();
        req.flags = icon | (quint32(defaultIndex) << 8);
        req.customButtons = buttons;
        return r(req) & ~MsgResponderTicked;
    }

    QMessageBox box(iconOf(icon), caption(), text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> pushButtons;
    for (const QString &label : buttons)
        pushButtons.append(box.addButton(label, QMessageBox::ActionRole));
    // An out-of-range defaultIndex falls back to the first button.
    box.setDefaultButton(pushButtons.value(defaultIndex, pushButtons.first()));
    // Without an escape button the box could not be closed by its title bar or Escape at all.
    if (const qsizetype esc = answers.indexOf(escapeAnswer); esc >= 0)
        box.setEscapeButton(pushButtons.at(esc));
    box.exec();
    // A null or unknown clicked button gives -1, which maps to escapeAnswer.
    const qsizetype i = pushButtons.indexOf(static_cast<QPushButton *>(box.clickedButton()));
    return i >= 0 ? answers.at(i) : escapeAnswer;
}

} // namespace korv
