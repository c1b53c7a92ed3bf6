// The parts every panel is built with. A part that needs the others comes after them.
#include "panel/viewframe.h"

namespace korv {

void ViewFrame::addParts()
{
}

} // namespace korv
