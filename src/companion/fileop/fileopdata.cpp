#include "companion/fileop/fileopdata.h"

namespace korv {

int ID_List::Init(const QList<PIDL> &items)
{
    m_items.clear();
    for (const PIDL &item : items) {
        // The root itself is a file-system item, but no operation can take "/" as its source.
        if (item.isFileSystem() && item.toNativePath() != "/")
            m_items.append(item);
    }
    return count();
}

} // namespace korv
