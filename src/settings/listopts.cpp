/*
 * Defines the List command's two values: a save path string and ListColumns, defaulting to all 32
 * bits set.
 */
#include "settings/listopts.h"

namespace korv {

namespace {
constexpr OptDef kListOptsTable[] = {
    {.name = "ListSavePath", .type = OptType::String},
    {.name = "ListColumns", .defNum = 0xFFFFFFFFu},
};
} // namespace

ListOpts::ListOpts()
    : BoolOpts(QStringLiteral("ListOpts"), kDefaultFlags, kListOptsTable)
{
}

} // namespace korv
