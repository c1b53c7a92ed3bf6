#pragma once
// Panel tests: an application stand-in with its own option records and a policies file in the
// test's temporary folder, and a throw-away folder tree.

#include "companion/policies.h"
#include "mainframe/appservices.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "msgrecorder.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace korv::test {

class PanelApp : public AppServices
{
public:
    explicit PanelApp(const TempStore &store)
        : m_policiesFile(store.dir() + QStringLiteral("/policies.reg"))
        , m_policies(m_policiesFile)
    {
        m_opts.Reset();
    }

    // On/off policies by name, and the root paths of sets 0 and 1 (empty: unrestricted).
    void SetPolicies(const QStringList &names, const QString &root0 = {}, const QString &root1 = {})
    {
        QFile f(m_policiesFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QByteArray text = "REGEDIT4\n\n[Policies]\n";
        for (const QString &n : names)
            text += "\"" + n.toLatin1() + "\"=dword:00000001\n";
        if (!root0.isEmpty())
            text += "\"RootPath\"=\"" + root0.toUtf8() + "\"\n";
        if (!root1.isEmpty())
            text += "\"RootPath1\"=\"" + root1.toUtf8() + "\"\n";
        f.write(text);
    }

    AppOpts &Opts() override { return m_opts; }
    const Policies &GetPolicies() const override { return m_policies; }
    bool OnAppCommand(int) override { return false; }
    bool IsAppCommand(int) const override { return false; }
    bool IsRestarting() const override { return false; }
    void CancelRestart() override {}
    bool RestartWithElevation(bool) override { return false; }
    void OpenPleaseWait(bool) override {}
    void ClosePleaseWait() override {}

private:
    QString m_policiesFile;
    Policies m_policies;
    AppOpts m_opts;
};

class Tree
{
public:
    Tree() { QVERIFY(m_dir.isValid()); }
    QString path(const QString &rel = {}) const { return rel.isEmpty() ? m_dir.path() : m_dir.filePath(rel); }
    PIDL pidl(const QString &rel = {}) const { return *PIDL::fromPath(path(rel)); }
    void dirs(const QStringList &rels) const
    {
        for (const QString &r : rels)
            QVERIFY(QDir().mkpath(path(r)));
    }
    void file(const QString &rel, const QByteArray &content = "x", QFile::Permissions extra = {}) const
    {
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (extra)
            f.setPermissions(f.permissions() | extra);
    }
    void link(const QString &target, const QString &rel) const
    {
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(rel)).constData()) == 0);
    }

private:
    QTemporaryDir m_dir;
};

// A panel of `app` started in `folder` with its first view made, as the main window would.
inline std::unique_ptr<ViewFrame> openPanel(PanelApp &app, int index, const QString &folder)
{
    auto panel = std::make_unique<ViewFrame>(index, app);
    panel->SetStartupFolder(folder, {});
    panel->InitialUpdate();
    return panel;
}

// Waits until the panel's folder is listed.
inline bool waitListed(ViewFrame &panel)
{
    if (!panel.View().isListing())
        return true;
    QSignalSpy spy(&panel.View(), &FolderView::listingComplete);
    return spy.wait(5000) || !panel.View().isListing();
}

} // namespace korv::test
