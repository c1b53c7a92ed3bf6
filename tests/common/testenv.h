#pragma once

#include <QString>
#include <QTemporaryDir>

namespace korv::test {

// Points the settings store at a throw-away folder for the lifetime of the object, so a test can
// never touch the user's own settings.
class TempStore
{
public:
    TempStore();
    ~TempStore();
    QString dir() const { return m_dir.path(); }
    QString storeFile() const;
    // Writes `text` as a file under the temporary folder and returns its path.
    QString writeFile(const QString &name, const QByteArray &text) const;

private:
    QTemporaryDir m_dir;
    QString m_oldStore;
};

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);
// The target of the symbolic link at `path`, or nothing when it is not one.
QByteArray linkTarget(const QString &path);

} // namespace korv::test
