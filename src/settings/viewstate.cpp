/*
 * Stores each panel's state as a record whose view settings live in one 8-byte FS value. The view
 * mode takes the first 4 bytes and the flags the next 4, both little-endian.
 */
#include "settings/viewstate.h"

#include <QtEndian>

namespace korv {

namespace {

constexpr OptDef kViewStateTable[] = {
    {.name = "Path", .type = OptType::String},
    {.name = "PIDL", .type = OptType::Binary},
    {.name = "FS", .type = OptType::Binary, .exactSize = ViewState::kFolderSettingsSize},
    {.name = "FilterIncl", .type = OptType::String},
    {.name = "FilterExcl", .type = OptType::String},
    {.name = "FilterFlags"},
    {.name = "QuickFilter", .type = OptType::String},
    {.name = "Selected", .type = OptType::String},
    {.name = "FW", .defNum = 150},
    {.name = "FWF", .defNum = 333},
    // A size beyond the largest icons the view draws reads as the mode's own size.
    {.name = "IconSize", .min = 0, .max = 256, .fixOnLoad = true},
};
static_assert(std::size(kViewStateTable) == ViewState::IconSize + 1);

} // namespace

ViewState::ViewState(int panelIndex)
    : BoolOpts(QStringLiteral("P%1").arg(panelIndex + 1), 0, kViewStateTable, QString::number(panelIndex + 1))
    , m_panel(panelIndex)
{
}

void ViewState::OnReset()
{
    // Writes the default mode and flags, so FS holds 8 bytes after every reset.
    SetFolderSettings(kDefaultViewMode, kDefaultViewFlags);
}

quint32 ViewState::ViewMode() const
{
    const QByteArray b = Bin(FS);
    // A stored value of any size other than 8 bytes falls back to the default mode; the flags
    // reader does the same.
    return b.size() == kFolderSettingsSize ? qFromLittleEndian<quint32>(b.constData()) : kDefaultViewMode;
}

quint32 ViewState::ViewFlags() const
{
    const QByteArray b = Bin(FS);
    return b.size() == kFolderSettingsSize ? qFromLittleEndian<quint32>(b.constData() + 4) : kDefaultViewFlags;
}

void ViewState::SetFolderSettings(quint32 viewMode, quint32 viewFlags)
{
    QByteArray b(kFolderSettingsSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(viewMode, b.data());
    qToLittleEndian<quint32>(viewFlags, b.data() + 4);
    SetBin(FS, b);
}

} // namespace korv
