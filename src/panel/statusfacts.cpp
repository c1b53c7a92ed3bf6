/*
 * Hands the panel a provider that gathers the object count, the selected count and the
 * selection-size part's two texts, then turns selection, listing, folder and size-text changes
 * into the panel's statusFactsChanged signal, so the status bar reads the provider again.
 */
#include "panel/statusfacts.h"

#include "panel/selectionsize.h"
#include "panel/viewframe.h"

namespace korv {

StatusFactsPart::StatusFactsPart(ViewFrame &panel)
    : PanelPart(panel)
{
    panel.SetStatusFacts([&panel] {
        PaneHost::StatusFacts facts;
        facts.items = panel.ItemCount();
        facts.selected = panel.SelectedCount();
        if (const SelectionSizePart *size = panel.FindPart<SelectionSizePart>()) {
            facts.exactSize = size->ExactText();
            facts.shortSize = size->ShortText();
        }
        return facts;
    });
    auto changed = [&panel] { Q_EMIT panel.statusFactsChanged(); };
    connect(&panel.View(), &FolderView::selectionChanged, this, changed);
    connect(&panel.View(), &FolderView::listingComplete, this, changed);
    connect(&panel, &ViewFrame::folderChanged, this, changed);
    // Found only when the size part was added before this one; without it the texts stay empty.
    if (SelectionSizePart *size = panel.FindPart<SelectionSizePart>())
        connect(size, &SelectionSizePart::sizeTextsChanged, this, changed);
}

StatusFactsPart::~StatusFactsPart()
{
    // The provider reaches into the panel's parts, which go with the panel.
    Panel().SetStatusFacts({});
}

} // namespace korv
