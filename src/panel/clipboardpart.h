#pragma once

#include "panel/panelpart.h"

#include <QStringList>

namespace korv {

// Copy to Clipboard: names, paths and times of the selected objects, or the text of one list
// column of the selected rows.
class ClipboardPart : public PanelPart
{
public:
    using PanelPart::PanelPart;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The headers of the list's shown columns, in the order the user sees them.
    QStringList ColumnNames() const;
    // The clipboard text a command gives now (empty: the clipboard is left alone).
    QString TextOf(int id) const;

private:
    // The model columns behind ColumnNames, in the same order.
    QList<int> shownColumns() const;
};

} // namespace korv
