/*
 * TempStore points the settings store at a file in its own temporary folder from construction to
 * destruction, then resets the store and puts the earlier path back; readFile and linkTarget
 * return an empty array when the file cannot be read or the path is not a link.
 */
#include "testenv.h"

#include "companion/regkey.h"

#include <QFile>

#include <unistd.h>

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

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray linkTarget(const QString &path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    // readlink writes no terminating null, so the returned byte count sets the length.
    return n < 0 ? QByteArray() : QByteArray(buf, int(n));
}

} // namespace korv::test
