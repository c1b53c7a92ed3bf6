#pragma once

#include <QtGlobal>

namespace korv {

// Item attributes. The bit values are the shell's, because callers test them by number (a folder
// is 0x20000000 whatever the folder is) and masks such as 0x70098000 are written that way.
namespace Sfgao {
constexpr quint32 CanCopy = 0x1;
constexpr quint32 CanMove = 0x2;
constexpr quint32 CanLink = 0x4;
constexpr quint32 Storage = 0x8;
constexpr quint32 CanRename = 0x10;
constexpr quint32 CanDelete = 0x20;
constexpr quint32 HasPropSheet = 0x40;
constexpr quint32 DropTarget = 0x100;
constexpr quint32 IsSlow = 0x4000;
constexpr quint32 Ghosted = 0x8000;
constexpr quint32 Link = 0x10000;
constexpr quint32 Share = 0x20000;
constexpr quint32 ReadOnly = 0x40000;
constexpr quint32 Hidden = 0x80000;
constexpr quint32 NonEnumerated = 0x100000;
constexpr quint32 Stream = 0x400000;
constexpr quint32 StorageAncestor = 0x800000;
constexpr quint32 Removable = 0x2000000;
constexpr quint32 Browsable = 0x8000000;
constexpr quint32 FileSysAncestor = 0x10000000;
constexpr quint32 Folder = 0x20000000;
constexpr quint32 FileSystem = 0x40000000;
constexpr quint32 HasSubfolder = 0x80000000;
} // namespace Sfgao

// Change notice events, with the shell's numbers.
namespace Shcne {
constexpr quint32 RenameItem = 0x1;
constexpr quint32 Create = 0x2;
constexpr quint32 Delete = 0x4;
constexpr quint32 MkDir = 0x8;
constexpr quint32 RmDir = 0x10;
constexpr quint32 MediaInserted = 0x20;
constexpr quint32 MediaRemoved = 0x40;
constexpr quint32 DriveRemoved = 0x80;
constexpr quint32 DriveAdd = 0x100;
constexpr quint32 Attributes = 0x800;
constexpr quint32 UpdateDir = 0x1000;
constexpr quint32 UpdateItem = 0x2000;
constexpr quint32 RenameFolder = 0x20000;
} // namespace Shcne

// Display-name flags of iShellFolder::GetDisplayNameOf.
namespace Shgdn {
// The item's own name as a user reads it: "Documents", "Trash", "File System".
constexpr int Normal = 0x0;
constexpr int InFolder = 0x1;
constexpr int ForEditing = 0x1000;
// A text GetPidlOf turns back into the same item: a path, or "trash:///" and its siblings.
constexpr int ForParsing = 0x8000;
// The name inside its folder as masks see it: the file name itself, or a virtual item's id.
constexpr int InFolderParsing = 0xA001;
} // namespace Shgdn

// Special folder numbers.
namespace Csidl {
constexpr int Desktop = 0;
constexpr int Internet = 1;
constexpr int Programs = 2;
constexpr int Personal = 5;
constexpr int Favorites = 6;
constexpr int Startup = 7;
constexpr int Recent = 8;
constexpr int SendTo = 9;
constexpr int BitBucket = 10;
constexpr int StartMenu = 11;
constexpr int MyMusic = 13;
constexpr int MyVideo = 14;
constexpr int DesktopDirectory = 16;
constexpr int Drives = 17;
constexpr int Network = 18;
constexpr int NetHood = 19;
constexpr int Fonts = 20;
constexpr int Templates = 21;
constexpr int AppData = 26;
constexpr int LocalAppData = 28;
constexpr int InternetCache = 32;
constexpr int CommonAppData = 35;
constexpr int MyPictures = 39;
constexpr int Profile = 40;
constexpr int CommonTemplates = 45;
constexpr int CommonDocuments = 46;
} // namespace Csidl

} // namespace korv
