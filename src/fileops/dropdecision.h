#pragma once

#include <Qt>
#include <QList>

namespace korv {

// Commands of the drop menu.
enum DropCommand : int { DropMove = 291, DropCopy = 292, DropLink = 293, DropCancel = 294 };

// What is known about a drag over a panel's list when it is decided what a drop would do.
struct DropFacts
{
    int mode = 0;                 // DragAndDrop: 0 the view's own drops, 1 none, 2 the alternative protocol
    bool sameList = false;        // the drag started in this list
    bool sameFolder = false;      // the objects already lie in the folder they would go to
    bool sameFileSystem = true;   // the objects' folder and the target are on one file system
    int count = 0;                // local files and folders dragged
    bool rightButton = false;     // known for drags this program started only
    bool moveAcrossFileSystems = false; // "Move by default even between different drives"
    bool leftMenu = false;        // "Show menu after the left button drop"
    bool rightMenu = true;        // "Show menu after the right button drop"
    bool ontoFolderRow = false;   // the view's own drops: onto a folder of the list, into it
    bool intoTrash = false;       // the panel shows the Trash: what is dropped goes to it
};

// The effect a drag may have at all, decided as it enters (none, move or copy).
Qt::DropAction AllowedDropEffect(const DropFacts &facts);
// The effect the keys make of it: Ctrl+Shift links, Ctrl copies, Shift moves. The alternative
// protocol links one object only; the Trash only ever takes objects in.
Qt::DropAction DropEffect(const DropFacts &facts, Qt::DropAction allowed, Qt::KeyboardModifiers keys);
// The command an effect stands for (Cancel for none).
int DropCommandOf(Qt::DropAction effect);
// Whether a menu asks before the drop is carried out.
bool DropShowsMenu(const DropFacts &facts);
// The menu's commands, the default first; a link only for one object (Cancel is added apart).
QList<int> DropMenuCommands(int defaultCommand, int count);

} // namespace korv
