#include "testenv.h"

#include "companion/regkey.h"

#include <QFile>

namespace korv::test {

TempStore::TempStore()
    : m_oldStore(RegStore::filePath())
{
    RegStore::setFilePath(storeFile());
}

TempStore::~TempStore()
{
    RegStore::reset();
    RegStore::setFilePath(m_oldStore);
}

QString TempStore::storeFile() const
{
    return m_dir.filePath(QStringLiteral("Korvane.reg"));
}

QString TempStore::writeFile(const QString &name, const QByteArray &text) const
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    return path;
}

} // namespace korv::test
