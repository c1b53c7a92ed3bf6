#pragma once

#include <QString>

namespace korv {

// What the image preview needs of the panel it follows. The window has no list of its own: it
// moves the panel's focus, and the panel tells it what to show.
class ImgViewPanel
{
public:
    virtual ~ImgViewPanel() = default;
    // The focused item's file-system path; empty when none.
    virtual QString FocusedPath() const = 0;
    virtual int SelectedCount() const = 0;
    // Whether an item exists after (forward) or before the focus.
    virtual bool CanSelectNextItem(bool forward) const = 0;
    // The path of that item, for decoding it ahead; empty when none.
    virtual QString NextItemPath(bool forward) const = 0;
    // Moves focus and selection one item that way, as the arrow keys do.
    virtual bool SelectNextItem(bool forward) = 0;
    virtual bool SelectFirstItem() = 0;
    virtual bool SelectLastItem() = 0;
    // Focuses and selects the item with that path in the shown folder.
    virtual bool ShowObject(const QString &path) = 0;
    // The main window's Delete command on the panel's selection, posted.
    virtual void PostDelete() = 0;
};

} // namespace korv
