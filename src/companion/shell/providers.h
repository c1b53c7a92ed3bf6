#pragma once

#include "companion/shell/shellfolder.h"

namespace korv {

// The providers of each folder kind (one instance each, see ShellProvider::forKind).

class FileSystemProvider final : public ShellProvider
{
public:
    FolderKind kind() const override { return FolderKind::FileSystem; }
    QList<ColumnDef> columns() const override;
    void enumerate(const iShellFolder &folder, ListingChannel &channel) const override;
};

// Home, Computer, Network, Trash, then the entries of the desktop folder.
class DesktopProvider final : public ShellProvider
{
public:
    FolderKind kind() const override { return FolderKind::Desktop; }
    QList<ColumnDef> columns() const override;
    void enumerate(const iShellFolder &folder, ListingChannel &channel) const override;
};

// The file-system root and the mounted local volumes (pseudo file systems left out).
class ComputerProvider final : public ShellProvider
{
public:
    enum Slot { TypeSlot = 0, FsTypeSlot, TotalSlot, FreeSlot, SourceSlot };
    FolderKind kind() const override { return FolderKind::Computer; }
    QList<ColumnDef> columns() const override;
    void enumerate(const iShellFolder &folder, ListingChannel &channel) const override;
};

// The mounted network file systems.
class NetworkProvider final : public ShellProvider
{
public:
    FolderKind kind() const override { return FolderKind::Network; }
    QList<ColumnDef> columns() const override;
    void enumerate(const iShellFolder &folder, ListingChannel &channel) const override;
};

// The objects in every trash folder of the user.
class TrashProvider final : public ShellProvider
{
public:
    enum Slot { OriginalLocationSlot = 0, DeletionDateSlot };
    FolderKind kind() const override { return FolderKind::Trash; }
    QList<ColumnDef> columns() const override;
    void enumerate(const iShellFolder &folder, ListingChannel &channel) const override;
};

} // namespace korv
