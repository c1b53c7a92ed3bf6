// What the panel adds to the list: the item filter and the list options.
#include "panel/viewframe.h"

#include "companion/shell/attributes.h"
#include "mainframe/appservices.h"
#include "settings/appopts.h"

#include <QFile>
#include <QListView>
#include <QTreeView>

namespace korv {

namespace {

// Kind values of the filter: each kind's bit, and the same bit 16 places up.
constexpr quint32 kKindFile = 0x10001;
constexpr quint32 kKindFolder = 0x20002;
constexpr quint32 kKindLink = 0x40004;
constexpr quint32 kKindHidden = 0x80008;
constexpr quint32 kKindFsAncestor = 0x100010;
constexpr quint32 kKindVirtualFolder = 0x200020;
constexpr quint32 kKindOther = 0x400040;
// The folder kinds that a quick filter always lets through, so one can still move about.
constexpr quint32 kQuickFilterKinds = 0x2 | 0x10 | 0x20;

quint32 kindValue(quint32 attrs)
{
    const bool folder = attrs & Sfgao::Folder;
    const bool fs = attrs & Sfgao::FileSystem;
    const bool ancestor = attrs & Sfgao::FileSysAncestor;
    quint32 kind = 0;
    if (fs && !folder)
        kind |= kKindFile;
    if (fs && folder)
        kind |= kKindFolder;
    if (attrs & Sfgao::Link)
        kind |= kKindLink;
    if (attrs & Sfgao::Hidden)
        kind |= kKindHidden;
    if (folder && ancestor)
        kind |= kKindFsAncestor;
    if (folder && !fs && !ancestor)
        kind |= kKindVirtualFolder;
    if (!folder && !fs && !ancestor)
        kind |= kKindOther;
    return kind;
}

} // namespace

bool ViewFrame::IncludeItem(const ShellItemData &item) const
{
    const quint32 attrs = item.attributes();
    if (!m_app.Opts().opts3().IsOn(AppOpts3::ShowHiddenSymlinks)) {
        constexpr quint32 hiddenLinkedFolder = Sfgao::Folder | Sfgao::Hidden | Sfgao::Link | Sfgao::Ghosted;
        if ((attrs & hiddenLinkedFolder) == hiddenLinkedFolder)
            return false;
    }
    const bool filterOn = IsFilterOn() && !m_panelFilter.isEmpty();
    if (m_quickFilterText.isEmpty() && !filterOn)
        return true;
    const ShellObjFilter &filter = m_quickFilterText.isEmpty() ? m_panelFilter : m_quickFilter;
    const quint32 kind = filter.GetFlag() ? kindValue(attrs) : 0;
    // Masks see the name inside the folder: the file name itself, or a virtual item's id.
    return filter.Match(QFile::decodeName(item.name()), kind);
}

void ViewFrame::SetQuickFilter(const QString &text)
{
    m_quickFilter = ShellObjFilter();
    m_quickFilterText = text;
    if (!text.isEmpty()) {
        m_quickFilter.SetFilters(text, QString());
        m_quickFilter.SetFlag(kQuickFilterKinds);
    }
    if (m_view)
        m_view->proxy().invalidateFilter();
    // The title shows the filter after the path.
    updateTitle();
}

void ViewFrame::SetFilterOn(bool on)
{
    m_state.Set(BoolOpts::Mask(ViewState::FilterOn), on);
    m_view->proxy().invalidateFilter();
    updateTitle();
}

void ViewFrame::ApplyListOptions()
{
    const PaneOpts &opts = m_app.Opts().pane();
    // The view draws these itself; a style sheet would switch the whole view to another style's
    // rendering of items.
    const std::pair<int, quint32> styles[] = {
        {PaneOpts::OneClickActivate, FolderView::StyleOneClickActivate},
        {PaneOpts::TrackSelect, FolderView::StyleTrackSelect},
        {PaneOpts::FullRowSelect, FolderView::StyleFullRowSelect},
        {PaneOpts::GridLines, FolderView::StyleGridLines},
        {PaneOpts::UnderlineHot, FolderView::StyleUnderlineHot},
        {PaneOpts::UnderlineCold, FolderView::StyleUnderlineCold},
        {PaneOpts::InfoTips, FolderView::StyleInfoTip},
    };
    quint32 add = 0;
    quint32 remove = 0;
    for (const auto &[bit, style] : styles)
        (opts.IsOn(bit) ? add : remove) |= style;
    m_view->ModifyLVStyleEx(remove, add);
    m_view->detailsView()->setAllColumnsShowFocus(opts.IsOn(PaneOpts::FullRowSelect));
    m_view->setQuickRenameAllowed(opts.IsOn(PaneOpts::QuickRename));
}

} // namespace korv
