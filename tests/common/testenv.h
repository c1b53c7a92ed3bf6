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

} // namespace korv::test
