/*
 * Builds the five-button Yes/No/All question and the text of the replace question. DoDlgYesNoAll
 * hands msgChoice the button labels together with the YesNoAll values they stand for, so the
 * returned int converts straight back to the enum.
 */
#include "companion/yesnoall.h"

#include "companion/fileop/names.h"
#include "companion/msgbox.h"

#include <QCoreApplication>
#include <QLocale>

namespace korv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::YesNoAll", text);
}

QString describe(const ObjectFacts &f)
{
    const QLocale locale;
    // An invalid modification time shows as "unknown" instead of an empty date; the size is
    // grouped as the locale groups numbers.
    const QString when = f.modified.isValid() ? locale.toString(f.modified, QLocale::ShortFormat) : tr("unknown");
    return tr("%1 bytes, modified on %2").arg(locale.toString(f.size), when);
}

} // namespace

YesNoAll DoDlgYesNoAll(QWidget *parent, const QString &text)
{
    // Labels and answer values are paired by their position in this order.
    const QList<YesNoAll> order = {YesNoAll::Yes, YesNoAll::YesToAll, YesNoAll::No, YesNoAll::NoToAll,
                                   YesNoAll::Cancel};
    QList<int> answers;
    for (YesNoAll a : order)
        answers.append(int(a));
    const int answer = msgChoice(parent, text, MB_ICONQUESTION,
                                 {tr("&Yes"), tr("Yes to &All"), tr("&No"), tr("No to A&ll"), tr("Cancel")},
                                 answers, 0, int(YesNoAll::Cancel));
    // Anything that is not one of the five answers (a stray responder value) is no consent.
    return answers.contains(answer) ? YesNoAll(answer) : YesNoAll::Cancel;
}

QString replaceQuestionText(const ObjectFacts &existing, const ObjectFacts &incoming)
{
    const QString name = displayPath(lastComponent(existing.path));
    const QString where = displayPath(folderOf(existing.path));
    // Two folders get the merge question, which names no sizes or dates. In either text, only the
    // existing object's path supplies the folder and the name.
    if (existing.isFolder) {
        return tr("The folder '%1' already contains a folder named '%2'.\n\n"
                  "Copy the contents into it? Files of the same name will be asked about one by one.")
            .arg(where, name);
    }
    return tr("The folder '%1' already contains a file named '%2'.\n\n"
              "Would you like to replace the existing file\n\n    %3\n\nwith this one?\n\n    %4")
        .arg(where, name, describe(existing), describe(incoming));
}

} // namespace korv
