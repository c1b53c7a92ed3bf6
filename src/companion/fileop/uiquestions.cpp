#include "companion/fileop/uiquestions.h"

#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/msgbox.h"
#include "companion/yesnoall.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <cerrno>

namespace korv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::FileOp", text);
}

// Runs `f` on the UI thread and returns its result. Widgets may only be made there; the caller
// (a worker) waits, which is safe because the UI thread never waits for a worker.
template<typename F>
auto onUiThread(F f) -> decltype(f())
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

UiQuestions::UiQuestions(QWidget *owner)
    : m_owner(owner)
{
}

QWidget *UiQuestions::owner() const
{
    return qobject_cast<QWidget *>(m_owner.data());
}

YesNoAll UiQuestions::askReplace(const ObjectFacts &existing, const ObjectFacts &incoming)
{
    return onUiThread([&] { return DoDlgYesNoAll(owner(), replaceQuestionText(existing, incoming)); });
}

ErrorChoice UiQuestions::askError(const QString &verb, const QByteArray &path, int errnoValue, bool canRetry)
{
    return onUiThread([&] {
        const QString text = tr("Cannot %1 '%2'.\n\n%3").arg(verb, displayPath(path), fileOpErrorText(errnoValue));
        QStringList buttons;
        QList<int> answers;
        if (canRetry) {
            buttons << tr("&Retry");
            answers << int(ErrorChoice::Retry);
        }
        buttons << tr("&Skip") << tr("Cancel");
        answers << int(ErrorChoice::Skip) << int(ErrorChoice::Cancel);
        const int a = msgChoice(owner(), text, MB_ICONERROR, buttons, answers, 0, int(ErrorChoice::Cancel));
        return answers.contains(a) ? ErrorChoice(a) : ErrorChoice::Cancel;
    });
}

bool UiQuestions::confirmDelete(DeleteKind kind, int count, const QByteArray &first)
{
    return onUiThread([&] {
        const QString name = displayPath(lastComponent(first));
        QString text;
        switch (kind) {
        case DeleteKind::ToTrash:
            text = count == 1 ? tr("Are you sure you want to move '%1' to the Trash?").arg(name)
                              : tr("Are you sure you want to move these %1 objects to the Trash?").arg(count);
            break;
        case DeleteKind::ForGood:
            text = count == 1 ? tr("Are you sure you want to delete '%1' for good?").arg(name)
                              : tr("Are you sure you want to delete these %1 objects for good?").arg(count);
            break;
        case DeleteKind::Wipe:
            text = count == 1 ? tr("Are you sure you want to wipe '%1'?").arg(name)
                              : tr("Are you sure you want to wipe these %1 objects?").arg(count);
            break;
        }
        return Msg(owner(), text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
}

YesNoAll UiQuestions::askDeleteForGood(const QByteArray &path, int errnoValue)
{
    return onUiThread([&] {
        const QString why = (errnoValue == ENOTSUP || errnoValue == EXDEV)
            ? tr("Its file system has no Trash that could take it.")
            : fileOpErrorText(errnoValue);
        const QString text = tr("'%1' cannot be moved to the Trash. %2\n\nDelete it for good?")
                                 .arg(displayPath(path), why);
        return DoDlgYesNoAll(owner(), text);
    });
}

} // namespace korv
