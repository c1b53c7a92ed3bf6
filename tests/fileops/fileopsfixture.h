#pragma once
// File-operation tests: a main window with two real panels equipped the way the application
// equips them, a throw-away folder tree, and helpers to drive the dialogs.

#include "../panel/panelfixture.h"
#include "companion/fileop/fileopquestions.h"
#include "fileops/dlgfileop.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/runningops.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace korv::test {

class FileOpsFrame
{
public:
    explicit FileOpsFrame(const TempStore &store)
        : app(store)
    {
        auto owned = std::make_unique<FileOps>();
        ops = owned.get();
        frame = std::make_unique<CMainFrame>(app, [this](int index, QWidget *parent) -> PaneHost * {
            auto *panel = new ViewFrame(index, app, parent);
            ops->AttachPanel(*panel);
            return panel;
        });
        ops->SetMainFrame(frame.get());
        frame->AddCommandPart(std::move(owned));
        frame->SetReady();
        ops->SetModifierProbe([this] { return modifiers; });
        // No window is ever centred over a panel that is not on a screen.
        app.Opts().pane().Set(BoolOpts::Mask(PaneOpts::CenterDialogs), false);
    }

    ViewFrame &panel(int i) { return *qobject_cast<ViewFrame *>(frame->PanelAt(i)); }

    // Panel `i` shows `folder`, listed, with the named items selected (all when `names` is empty
    // and `all` is set).
    bool show(int i, const QString &folder, const QStringList &names = {})
    {
        ViewFrame &p = panel(i);
        if (!p.BrowseTo(*PIDL::fromPath(folder)) || !waitListed(p))
            return false;
        if (!QTest::qWaitFor([&] { return !p.View().isListing(); }, 5000))
            return false;
        p.ClearSelection();
        for (const QString &n : names) {
            if (!p.View().markItemByName(true, n))
                return false;
        }
        return true;
    }

    // The request the command would hand to its dialog, for the active panel.
    FileOpSetup setup(int command)
    {
        ViewFrame &a = *ops->ActivePanel();
        FileOpSetup s;
        s.command = command;
        s.selection = a.Selection(1);
        s.fromFolder = a.CurrentPath();
        s.toFolder = command == cmd::FileRename ? s.fromFolder : ops->PassivePanel()->CurrentPath();
        s.recycle = !app.Opts().opts3().IsOn(AppOpts3::DeleteNoRecycle);
        s.wipe = app.Opts().opts3().IsOn(AppOpts3::DeleteWipe);
        return s;
    }

    bool waitOperations()
    {
        return QTest::qWaitFor([&] { return frame->Operations().Count() == 0; }, 10000);
    }

    PanelApp app;
    FileOps *ops = nullptr;
    std::unique_ptr<CMainFrame> frame;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

template<typename T>
T *control(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Presses OK of the modal dialog that the next command opens, once it is up.
inline void pressOkWhenShown(const std::function<void(QWidget *)> &before = {})
{
    QTimer::singleShot(0, [before] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        if (before)
            before(dialog);
        if (auto *ok = control<QPushButton>(dialog, "ok"))
            ok->click();
        // A dialog that refused stays open and must not hang the test.
        if (QApplication::activeModalWidget() == dialog)
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
}

// These test programs run side by side and empty the Trash before every case: each keeps its Trash
// in a data folder of its own, on the same volume as its trees, so none empties another's.
inline void UseOwnDataHome()
{
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
}

} // namespace korv::test
