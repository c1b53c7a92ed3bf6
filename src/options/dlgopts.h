#pragma once

#include "options/optsdata.h"
#include "options/optspages.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace korv {

class FrameOpts;
class OptsPageWidget;

// Options (dialog 905): six pages over copies of the settings. A page's controls are built when
// it is first shown; a page never shown keeps the values it was loaded with.
class DlgOpts : public QDialog
{
    Q_OBJECT

public:
    enum Page { General, Startup, Panels, Tools, HotKey, Misc, PageCount };

    // `firstPage` outside 0 to 5 shows the first page.
    DlgOpts(const OptsData &data, FrameOpts &frame, int firstPage, QWidget *parent = nullptr);
    ~DlgOpts() override;

    int CurrentPage() const;
    // Switches pages as a click on a tab does: the page left must accept first. Returns false when
    // it refused (the dialog stays on it).
    bool SetCurrentPage(int page);
    // Ctrl+Tab and Ctrl+Page Down (+1), with Shift or Page Up (-1), wrapping at both ends.
    void StepPage(int delta);

    OptsPageModel &Model(int page) { return *m_models[size_t(page)]; }
    // The page's presenter, or null while it was never shown.
    OptsPageWidget *PageWidget(int page) const { return m_widgets[size_t(page)]; }
    // The values as the pages hold them now (all pages stored into a copy).
    OptsData Edited() const;
    const OptsData &Original() const { return m_original; }
    // The help reference of the page shown: its dialog number.
    int HelpId() const;
    // Help is offered only when a handler is set.
    void SetHelp(std::function<void(int)> help);

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void onTabChanged(int index);
    void showPage(int page);

    OptsData m_original;
    // What page presenters edit in place (histories, the external tool options).
    OptsData m_work;
    FrameOpts &m_frame;
    std::vector<std::unique_ptr<OptsPageModel>> m_models;
    std::vector<OptsPageWidget *> m_widgets;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_help = nullptr;
    std::function<void(int)> m_helpFn;
    int m_current = -1;
};

} // namespace korv
