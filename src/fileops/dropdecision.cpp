/*
 * Pure functions that turn DropFacts into drop decisions. AllowedDropEffect gives the base effect
 * as a drag enters, and DropEffect bends it by the keys held. DropCommandOf maps the effect to a
 * menu command, DropShowsMenu decides whether to ask, and DropMenuCommands orders the menu's
 * choices.
 */
#include "fileops/dropdecision.h"

namespace korv {

Qt::DropAction AllowedDropEffect(const DropFacts &f)
{
    // Mode 1 accepts no drops. Nothing to drop, or a drop into the folder the objects already lie
    // in, is refused as well.
    if (f.mode == 1 || f.count <= 0 || f.sameFolder)
        return Qt::IgnoreAction;
    if (f.mode == 2 && f.sameList)
        return Qt::IgnoreAction;
    // The view's own drops onto the list it came from have nowhere to go but a folder row.
    if (f.mode == 0 && f.sameList && !f.ontoFolderRow)
        return Qt::IgnoreAction;
    // For example, in mode 0 a drag between two file systems copies unless the Trash takes it.
    const bool move = f.intoTrash || f.sameFileSystem || (f.mode == 2 && f.moveAcrossFileSystems);
    return move ? Qt::MoveAction : Qt::CopyAction;
}

Qt::DropAction DropEffect(const DropFacts &f, Qt::DropAction allowed, Qt::KeyboardModifiers keys)
{
    if (allowed == Qt::IgnoreAction)
        return Qt::IgnoreAction;
    if (f.intoTrash)
        return Qt::MoveAction;
    const bool ctrl = keys & Qt::ControlModifier;
    const bool shift = keys & Qt::ShiftModifier;
    if (ctrl && shift)
        return f.mode != 2 || f.count == 1 ? Qt::LinkAction : allowed;
    if (ctrl)
        return Qt::CopyAction;
    if (shift)
        return Qt::MoveAction;
    return allowed;
}

int DropCommandOf(Qt::DropAction effect)
{
    switch (effect) {
    case Qt::LinkAction: return DropLink;
    case Qt::CopyAction: return DropCopy;
    case Qt::MoveAction: return DropMove;
    default: return DropCancel;
    }
}

bool DropShowsMenu(const DropFacts &f)
{
    // Copying or linking into the Trash means nothing: there is nothing to ask.
    if (f.intoTrash)
        return false;
    if (f.mode == 2)
        return f.rightButton ? f.rightMenu : f.leftMenu;
    return f.mode == 0 && f.rightButton;
}

QList<int> DropMenuCommands(int defaultCommand, int count)
{
    QList<int> order;
    switch (defaultCommand) {
    case DropLink: order = {DropLink, DropMove, DropCopy}; break;
    case DropCopy: order = {DropCopy, DropMove, DropLink}; break;
    default: order = {DropMove, DropCopy, DropLink}; break;
    }
    // With 3 objects and DropLink as the default, the list becomes Move, Copy.
    if (count != 1)
        order.removeAll(DropLink);
    return order;
}

} // namespace korv
