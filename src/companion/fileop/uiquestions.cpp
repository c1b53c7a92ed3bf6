/*
 * Turns the engine's questions into dialogs over the owner widget. Each method wraps its work in
 * onUiThread, so a worker thread waits while the dialog runs on the UI thread. Each builds its
 * text from resource strings and returns the user's answer in the engine's terms. askError and
 * confirmDelete choose buttons or strings from their arguments. askReplace and askDeleteForGood
 * return the yes/no/all answer of the shared dialog.
 */
#include "companion/fileop/uiquestions.h"

#include "companion/fileop/fileopstrids.h"
#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "companion/yesnoall.h"

#include <QCoreApplication>
#include <QWidget>

#include <cerrno>

namespace korv {


UiQuestions::UiQuestions(QWidget *owner)
    : m_owner(owner)
{
}

QWidget *UiQuestions::owner() const
{
    // m_owner is a QPointer, so once the widget is destroyed this yields null rather than a
    // dangling pointer.
    return qobject_cast<QWidget *>(m_owner.data());
}

YesNoAll UiQuestions::askReplace(const ObjectFacts &existing, const ObjectFacts &incoming)
{
    return onUiThread([&] { return DoDlgYesNoAll(owner(), replaceQuestionText(existing, incoming)); });
}

ErrorChoice UiQuestions::askError(const QString &verb, const QByteArray &path, int errnoValue, bool canRetry)
{
    return onUiThread([&] {
        const QString text = formatMsg(ResStr(IDS_FOP_CANNOT_QUESTION), {verb, displayPath(path), fileOpErrorText(errnoValue)});
        QStringList buttons;
        QList<int> answers;
        // Retry is offered only when the caller can repeat the step. buttons and answers are
        // filled in step, so each button has its answer at the same index.
        if (canRetry) {
            buttons << ResStr(IDS_FOP_RETRY);
            answers << int(ErrorChoice::Retry);
        }
        buttons << ResStr(IDS_FOP_SKIP) << ResStr(IDS_FOP_CANCEL);
        answers << int(ErrorChoice::Skip) << int(ErrorChoice::Cancel);
        const int a = msgChoice(owner(), text, MB_ICONERROR, buttons, answers, 0, int(ErrorChoice::Cancel));
        // A result that is none of the offered answers is treated as Cancel.
        return answers.contains(a) ? ErrorChoice(a) : ErrorChoice::Cancel;
    });
}

bool UiQuestions::confirmDelete(DeleteKind kind, int count, const QByteArray &first)
{
    return onUiThread([&] {
        const QString name = displayPath(lastComponent(first));
        // Wiping is the default. The other two kinds replace both strings.
        int one = IDS_FOP_CONFIRM_WIPE_ONE, many = IDS_FOP_CONFIRM_WIPE_MANY;
        if (kind == DeleteKind::ToTrash) {
            one = IDS_FOP_CONFIRM_TRASH_ONE;
            many = IDS_FOP_CONFIRM_TRASH_MANY;
        } else if (kind == DeleteKind::ForGood) {
            one = IDS_FOP_CONFIRM_DELETE_ONE;
            many = IDS_FOP_CONFIRM_DELETE_MANY;
        }
        // A single object is named by its last path component. For several, only the count is
        // shown, e.g. count 3 fills the "many" string with 3.
        const QString text = count == 1 ? formatMsg(ResStr(one), {name}) : formatMsg(ResStr(many), {count});
        return Msg(owner(), text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
}

YesNoAll UiQuestions::askDeleteForGood(const QByteArray &path, int errnoValue)
{
    return onUiThread([&] {
        // moveToTrash reports ENOTSUP or EXDEV when no trash can take the object, so these get the
        // no-trash explanation instead of a system error text.
        const QString why = (errnoValue == ENOTSUP || errnoValue == EXDEV)
            ? ResStr(IDS_FOP_NO_TRASH)
            : fileOpErrorText(errnoValue);
        const QString text = formatMsg(ResStr(IDS_FOP_TRASH_FAILED_QUESTION), {displayPath(path), why});
        return DoDlgYesNoAll(owner(), text);
    });
}

} // namespace korv
