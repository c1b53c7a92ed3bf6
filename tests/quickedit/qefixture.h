#pragma once

#include "companion/msgbox.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/qeditbox.h"
#include "quickedit/quickedit.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"
#include "testenv.h"

#include <QFile>
#include <QTest>

namespace korv::qetest {

// Messages answered without a window; each box's text is kept, the answer comes from a queue
// (or `fallback` once it is empty).
class Answers
{
public:
    explicit Answers(int fallback = IDYES) : m_fallback(fallback)
    {
        setMsgResponder([this](const MsgRequest &r) {
            texts.append(r.text);
            return queue.isEmpty() ? m_fallback : queue.takeFirst();
        });
    }
    ~Answers() { setMsgResponder({}); }
    QStringList texts;
    QList<int> queue;

private:
    int m_fallback;
};

// The settings of a fresh install in a store of their own, one host, and a file chooser that
// answers from `chosenPath` and `chosenEntry`.
struct Fixture
{
    test::TempStore store;
    AppOpts opts;
    FrameOpts frame;
    QuickEdit host{opts, frame};
    QString chosenPath;
    int chosenEntry = -1;
    int chooserCalls = 0;

    Fixture()
    {
        opts.Reset();
        frame.Reset();
        host.SetFileChooser([this](QWidget *, bool, const QString &, int *entry) {
            ++chooserCalls;
            if (chosenEntry >= 0)
                *entry = chosenEntry;
            return chosenPath;
        });
    }
    QString path(const QString &name) const { return store.dir() + u'/' + name; }
    QString write(const QString &name, const QByteArray &bytes) const { return store.writeFile(name, bytes); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
};

} // namespace korv::qetest
