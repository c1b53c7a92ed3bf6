/*
 * An Options dialog with six pages, shown as a tab bar over a stacked widget. Each page's model is
 * loaded from the working copy of the options, but the page's widget is built only when the page
 * is first shown. Switching pages calls the leaving widget's Leave, which can refuse and keep the
 * page. OK asks every built widget the same way, and Edited gathers every model's Store into a
 * copy of the working options.
 */
#include "options/dlgopts.h"
#include "companion/htmlhelp.h"

#include "options/optswidgets.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace korv {

DlgOpts::DlgOpts(const OptsData &data, FrameOpts &frame, int firstPage, QWidget *parent)
    : QDialog(parent)
    , m_original(data)
    , m_work(data)
    , m_frame(frame)
    , m_widgets(PageCount, nullptr)
{
    setObjectName(QStringLiteral("905"));
    setWindowTitle(tr("Options"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The push order is the page order: index 0 is General and index 5 is Misc, and the tabs,
    // holders and widgets use the same index.
    m_models.push_back(std::make_unique<GeneralModel>());
    m_models.push_back(std::make_unique<StartupModel>());
    m_models.push_back(std::make_unique<PanelsModel>());
    m_models.push_back(std::make_unique<ToolsModel>());
    m_models.push_back(std::make_unique<HotKeyModel>());
    m_models.push_back(std::make_unique<MiscModel>());

    auto *top = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("1013"));
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);
    for (const std::unique_ptr<OptsPageModel> &model : m_models) {
        model->Load(m_work);
        m_tabs->addTab(model->Caption().left(39));
        // A bare holder per page; its controls come when it is first shown.
        m_stack->addWidget(new QWidget(m_stack));
    }
    top->addWidget(m_tabs);
    top->addWidget(m_stack, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_help = buttons->addButton(QDialogButtonBox::Help);
    m_help->setEnabled(false);
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (m_helpFn)
            m_helpFn(HelpId());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgOpts::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgOpts::reject);
    top->addWidget(buttons);
    setMinimumSize(600, 480);

    // An out-of-range first page opens General. The tab signal is connected after this, so the
    // opening page does not go through SetCurrentPage.
    showPage(firstPage >= 0 && firstPage < PageCount ? firstPage : 0);
    connect(m_tabs, &QTabBar::currentChanged, this, &DlgOpts::onTabChanged);
}

DlgOpts::~DlgOpts() = default;

void DlgOpts::SetHelp(std::function<void(int)> help)
{
    m_helpFn = std::move(help);
    m_help->setEnabled(bool(m_helpFn));
}

int DlgOpts::CurrentPage() const
{
    return m_current;
}

int DlgOpts::HelpId() const
{
    return m_models[size_t(m_current)]->Id();
}

void DlgOpts::showPage(int page)
{
    // On a page's first showing, its widget is created inside the empty holder the constructor
    // added and remembered, so later showings reuse it.
    if (!m_widgets[size_t(page)]) {
        OptsPageContext context{&m_work, &m_frame, m_helpFn};
        QWidget *holder = m_stack->widget(page);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        OptsPageWidget *w = CreatePageWidget(*m_models[size_t(page)], context, holder);
        layout->addWidget(w);
        m_widgets[size_t(page)] = w;
    }
    m_current = page;
    // Help follows the page shown.
    SetHelpId(this, m_models[size_t(page)]->Id());
    {
        // Blocked so that setting the tab does not come back through onTabChanged into
        // SetCurrentPage.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(page);
    }
    m_stack->setCurrentIndex(page);
    // When the user moves with the tab bar, focus stays there; otherwise it goes to the page's
    // first control.
    if (!m_tabs->hasFocus())
        m_widgets[size_t(page)]->FocusFirst();
}

bool DlgOpts::SetCurrentPage(int page)
{
    // For a page out of range or already current, nothing changes, and the result is true only for
    // the current page.
    if (page < 0 || page >= PageCount || page == m_current)
        return page == m_current;
    OptsPageWidget *leaving = m_widgets[size_t(m_current)];
    // A refusing page keeps the dialog on it. A tab click has already moved the tab bar, so the
    // bar is set back without signals.
    if (leaving && !leaving->Leave()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_current);
        return false;
    }
    showPage(page);
    return true;
}

void DlgOpts::onTabChanged(int index)
{
    SetCurrentPage(index);
}

void DlgOpts::StepPage(int delta)
{
    // Wraps around: from page 0, a step of -1 gives PageCount - 1, the last page.
    SetCurrentPage((m_current + delta + PageCount) % PageCount);
}

void DlgOpts::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        switch (event->key()) {
        case Qt::Key_Tab:
            StepPage(shift ? -1 : 1);
            return;
        // Ctrl+Shift+Tab usually arrives as Backtab, so both forms step back.
        case Qt::Key_Backtab:
            StepPage(-1);
            return;
        case Qt::Key_PageDown:
            StepPage(1);
            return;
        case Qt::Key_PageUp:
            StepPage(-1);
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

bool DlgOpts::event(QEvent *event)
{
    // Ctrl+Tab would otherwise move the focus or reach the tab bar's own handling first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageDown
                || key->key() == Qt::Key_PageUp)) {
            event->accept();
            return true;
        }
    }
    return QDialog::event(event);
}

OptsData DlgOpts::Edited() const
{
    // Models store in page order over the working copy, so pages never shown still hand back what
    // they loaded.
    OptsData out = m_work;
    for (const std::unique_ptr<OptsPageModel> &model : m_models)
        model->Store(out);
    return out;
}

void DlgOpts::accept()
{
    // The page shown must accept first; then every page that was built commits what it keeps.
    if (OptsPageWidget *current = m_widgets[size_t(m_current)]; current && !current->Leave())
        return;
    for (int p = 0; p < PageCount; ++p) {
        // The first other built page that refuses is shown so the user sees what it objects to;
        // pages never built are not asked.
        if (p != m_current && m_widgets[size_t(p)] && !m_widgets[size_t(p)]->Leave()) {
            showPage(p);
            return;
        }
    }
    QDialog::accept();
}

} // namespace korv
