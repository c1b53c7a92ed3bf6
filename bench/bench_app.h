#pragma once

#include "companion/policies.h"
#include "companion/regkey.h"
#include "mainframe/appservices.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QLatin1String>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// The application as far as a panel asks for it: default options, no policies, nothing stored
// anywhere but a throw-away folder.
class BenchApp : public korv::AppServices
{
public:
    explicit BenchApp(const QString &dir) : m_policies(dir + QStringLiteral("/policies.reg")) { m_opts.Reset(); }
    korv::AppOpts &Opts() override { return m_opts; }
    const korv::Policies &GetPolicies() const override { return m_policies; }
    bool OnAppCommand(int) override { return false; }
    bool IsAppCommand(int) const override { return false; }
    bool IsRestarting() const override { return false; }
    void CancelRestart() override {}
    bool RestartWithElevation(bool) override { return false; }
    void OpenPleaseWait(bool) override {}
    void ClosePleaseWait() override {}

private:
    korv::Policies m_policies;
    korv::AppOpts m_opts;
};

// Panels are measured without a display. The offscreen platform says "propagateSizeHints" once per
// window shown, which would bury the figures; everything else still reaches the terminal.
inline void UseQuietOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")) && type != QtDebugMsg)
            previous(type, context, text);
    });
}

// What a benchmark of real panels sets up first: the quiet offscreen platform, the application
// object, and settings and options kept in a throw-away folder. Members are made in this order.
struct PanelBenchSetup
{
    explicit PanelBenchSetup(char **argv)
        : app((UseQuietOffscreenPlatform(), qtArgc), argv)
        , storePath((korv::RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg"))), store.path()))
        , services(storePath)
    {
    }

    int qtArgc = 1;
    QApplication app;
    QTemporaryDir store;
    QString storePath;
    BenchApp services;
};
