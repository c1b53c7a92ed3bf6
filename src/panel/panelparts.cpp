// The parts every panel is built with. A part that needs the others comes after them.
#include "panel/gotofolder.h"
#include "panel/navmenus.h"
#include "panel/viewframe.h"

namespace korv {

void ViewFrame::addParts()
{
    AddPart(std::make_unique<GoToFolderPart>(*this));
    AddPart(std::make_unique<NavMenusPart>(*this));
}

} // namespace korv
