// The parts every panel is built with. A part that needs the others comes after them.
#include "panel/clipboardpart.h"
#include "panel/columnsets.h"
#include "panel/devicenotice.h"
#include "panel/drivebarpart.h"
#include "panel/foldertreepart.h"
#include "panel/gotofolder.h"
#include "panel/jump.h"
#include "panel/namefit.h"
#include "panel/navmenus.h"
#include "panel/paneltoolbar.h"
#include "panel/selectionsize.h"
#include "panel/statusfacts.h"
#include "panel/tabs.h"
#include "panel/terminalpart.h"
#include "panel/viewframe.h"
#include "panel/viewmodes.h"

namespace korv {

void ViewFrame::addParts()
{
    // First: it places the lists its bar's buttons ask for before the parts that own them do.
    AddPart(std::make_unique<PanelToolbarPart>(*this));
    AddPart(std::make_unique<ColumnSetsPart>(*this));
    AddPart(std::make_unique<ViewModesPart>(*this));
    AddPart(std::make_unique<NameColumnFit>(*this, m_app));
    AddPart(std::make_unique<GoToFolderPart>(*this));
    AddPart(std::make_unique<NavMenusPart>(*this));
    AddPart(std::make_unique<JumpPart>(*this));
    AddPart(std::make_unique<TabsPart>(*this));
    AddPart(std::make_unique<SelectionSizePart>(*this));
    AddPart(std::make_unique<StatusFactsPart>(*this));
    AddPart(std::make_unique<TerminalPart>(*this));
    AddPart(std::make_unique<DeviceNoticePart>(*this));
    AddPart(std::make_unique<DriveBarPart>(*this));
    AddPart(std::make_unique<ClipboardPart>(*this));
    AddPart(std::make_unique<FolderTreePart>(*this));
}

bool ViewFrame::IsEditingTitle() const
{
    const JumpPart *jump = FindPart<JumpPart>();
    const FolderTreePart *tree = FindPart<FolderTreePart>();
    return (jump && jump->IsOpen()) || (tree && tree->IsRenaming());
}

} // namespace korv
