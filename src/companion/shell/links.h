#pragma once

#include <QByteArray>

namespace korv {

// How the name of a new link is chosen.
enum class LinkNaming {
    // "Link to NAME", "Link to NAME (2)", ...: a link beside its object.
    LinkTo,
    // NAME itself while it is free, then "Link to NAME (2)", ...: a link put into another folder.
    ObjectNameFirst,
    // NAME only: the user chose the name, and an existing object of that name is an error.
    Exact,
};

// Makes a symbolic link in `folder` that points at `target` (stored as given: a name relative to
// the folder, or an absolute path), named after `name` as `naming` says. The first free name is
// taken by symlinkat itself, so an existing object is never replaced and no check races with the
// creation. Returns the name made, or an empty array with the errno in `error`.
QByteArray createLinkIn(const QByteArray &folder, const QByteArray &target, const QByteArray &name, LinkNaming naming,
                        int *error);

} // namespace korv
