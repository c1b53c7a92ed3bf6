#pragma once

#include "companion/fileop/fileopquestions.h"

#include <QPointer>

class QObject;
class QWidget;

namespace korv {

// Asks the user. The engine calls these methods on its worker thread; each question is handed to
// the UI thread through a blocking queued call (the worker waits, the UI thread never does) and
// shown there over `owner`. Called on the UI thread itself, it asks directly.
class UiQuestions : public FileOpQuestions
{
public:
    explicit UiQuestions(QWidget *owner);

    YesNoAll askReplace(const ObjectFacts &existing, const ObjectFacts &incoming) override;
    ErrorChoice askError(const QString &verb, const QByteArray &path, int errnoValue, bool canRetry) override;
    bool confirmDelete(DeleteKind kind, int count, const QByteArray &first) override;
    YesNoAll askDeleteForGood(const QByteArray &path, int errnoValue) override;

private:
    QWidget *owner() const;

    QPointer<QObject> m_owner;
};

} // namespace korv
