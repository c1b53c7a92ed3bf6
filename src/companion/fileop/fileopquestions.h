#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace korv {

enum class YesNoAll { Yes, YesToAll, No, NoToAll, Cancel };
enum class ErrorChoice { Retry, Skip, Cancel };

// What a question says about one object.
struct ObjectFacts
{
    QByteArray path;
    qint64 size = -1;
    QDateTime modified;
    bool isFolder = false;
};

enum class DeleteKind { ToTrash, ForGood, Wipe };

// The decisions an operation needs from its user. The engine calls these on the thread it runs
// on; an implementation that shows windows must hand the question to the UI thread itself.
// Remembering Yes to All and No to All is the operation's business, not the implementation's:
// after either answer the engine stops asking that kind of question.
class FileOpQuestions
{
public:
    virtual ~FileOpQuestions() = default;

    // Replace `existing` by `incoming`? With `existing.isFolder` the question is whether to merge
    // into the folder that is already there.
    virtual YesNoAll askReplace(const ObjectFacts &existing, const ObjectFacts &incoming) = 0;
    // An object could not be handled. `errnoValue` says why; `canRetry` is false where trying
    // again cannot help (a FIFO cannot be copied); Retry is then not offered.
    virtual ErrorChoice askError(const QString &verb, const QByteArray &path, int errnoValue,
                                 bool canRetry) = 0;
    // Before deleting `count` objects, the first of which is `first`.
    virtual bool confirmDelete(DeleteKind kind, int count, const QByteArray &first) = 0;
    // The Trash cannot take `path`: delete it for good instead?
    virtual YesNoAll askDeleteForGood(const QByteArray &path, int errnoValue) = 0;
};

// Answers every question by a fixed policy, for runs without a user (benchmarks, tests, scripts).
// Records what it was asked, so a caller can report the objects that failed.
class PolicyQuestions : public FileOpQuestions
{
public:
    struct Asked
    {
        enum Kind { Replace, Error, Confirm, ForGood } kind;
        QByteArray path;
        int errnoValue = 0;
    };

    YesNoAll replaceAnswer = YesNoAll::No;
    ErrorChoice errorAnswer = ErrorChoice::Cancel;
    bool confirmAnswer = true;
    YesNoAll forGoodAnswer = YesNoAll::No;

    QList<Asked> asked;

    YesNoAll askReplace(const ObjectFacts &existing, const ObjectFacts &) override
    {
        asked.append({Asked::Replace, existing.path, 0});
        return replaceAnswer;
    }
    ErrorChoice askError(const QString &, const QByteArray &path, int errnoValue, bool canRetry) override
    {
        asked.append({Asked::Error, path, errnoValue});
        return (!canRetry && errorAnswer == ErrorChoice::Retry) ? ErrorChoice::Skip : errorAnswer;
    }
    bool confirmDelete(DeleteKind, int, const QByteArray &first) override
    {
        asked.append({Asked::Confirm, first, 0});
        return confirmAnswer;
    }
    YesNoAll askDeleteForGood(const QByteArray &path, int errnoValue) override
    {
        asked.append({Asked::ForGood, path, errnoValue});
        return forGoodAnswer;
    }
};

} // namespace korv
