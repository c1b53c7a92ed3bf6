#pragma once
// An application stand-in for main-window tests: its own option records, a policies file in the
// test's temporary folder, and a record of what the window asked of it.

#include "companion/policies.h"
#include "mainframe/appservices.h"
#include "settings/appopts.h"
#include "msgrecorder.h"
#include "testenv.h"

#include <QFile>
#include <QStringList>

namespace korv::test {

class FakeApp : public AppServices
{
public:
    explicit FakeApp(const TempStore &store)
        : m_policiesFile(store.dir() + QStringLiteral("/policies.reg"))
        , m_policies(m_policiesFile)
    {
        m_opts.Reset();
    }

    // Switches policies on (the file is read at every check, so this takes effect at once).
    void SetPolicies(const QStringList &names)
    {
        QFile f(m_policiesFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QByteArray text = "REGEDIT4\n\n[Policies]\n";
        for (const QString &n : names)
            text += "\"" + n.toLatin1() + "\"=dword:00000001\n";
        f.write(text);
    }

    AppOpts &Opts() override { return m_opts; }
    const Policies &GetPolicies() const override { return m_policies; }
    bool OnAppCommand(int id) override
    {
        appCommands.append(id);
        return true;
    }
    bool IsAppCommand(int id) const override { return appHandles.contains(id); }
    bool IsRestarting() const override { return restarting; }
    void CancelRestart() override
    {
        restarting = false;
        ++cancelledRestarts;
    }
    bool RestartWithElevation(bool elevated) override
    {
        restartRequests.append(elevated);
        return true;
    }
    void OpenPleaseWait(bool) override {}
    void ClosePleaseWait() override {}

    QList<int> appHandles;
    QList<int> appCommands;
    QList<bool> restartRequests;
    bool restarting = false;
    int cancelledRestarts = 0;

private:
    QString m_policiesFile;
    Policies m_policies;
    AppOpts m_opts;
};

} // namespace korv::test
