#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace korv {

// The quarter turns the user gave pictures that have no orientation of their own: a profile
// file with one section per folder and one key per file name, each value a digit 1-3.
// Names are escaped, so that no folder or file name can end a section or key early or make up
// an entry of its own; the file is read up to a bound and replaced whole when written.
class RotationMemory
{
public:
    using Entries = QMap<QByteArray, QMap<QByteArray, int>>; // folder -> name -> rotation

    // The file under the user's data folder.
    static QString MakeRotationInfoPath();
    explicit RotationMemory(QString filePath = MakeRotationInfoPath());

    QString FilePath() const { return m_path; }
    bool Exists() const;
    // 0 when nothing is remembered for the picture (or the file cannot be read).
    int Rotation(const QString &imagePath) const;
    // Stores `rotation` (1-3) for the picture; 0 removes it. False when the file could not be
    // written (or is too large to be read whole, so rewriting it would lose entries).
    bool Set(const QString &imagePath, int rotation);
    // Deletes the whole file.
    bool Forget();

    // Larger files are not read at all.
    static constexpr qint64 kMaxFileSize = 4 << 20;
    // The text form: lines that do not parse are left out, as are values other than 1-3.
    static Entries Parse(QByteArrayView text);
    static QByteArray Serialize(const Entries &entries);
    // Percent-escapes '%', the characters that have a meaning in the file ([ ] = ; # and line
    // ends), other control characters and blanks at either end.
    static QByteArray Escape(QByteArrayView raw);
    static QByteArray Unescape(QByteArrayView escaped);

private:
    bool read(Entries *entries) const;

    QString m_path;
};

} // namespace korv
