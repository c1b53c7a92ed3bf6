#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korv {

// The `Tip` section of the settings: whether tips show at start-up, where the next tip starts and
// which version of the file that position belongs to.
struct TipState
{
    quint32 startUp = 0; // 0: show at start-up
    quint32 filePos = 0;
    QString timeStamp;

    static TipState Load();
    void Store() const;
};

// The tips file: one tip per line; lines that begin with a tab, a blank or ';' and empty lines are
// skipped. UTF-8, else 8-bit (Windows-1252); CR LF ends a line as LF does.
class TipsFile
{
public:
    static constexpr int kMaxTipLength = 999;

    // Where the file is: beside the program, else in the data folders.
    static QString Locate(const QString &programDir);
    // The modification time as the C library's calendar text, without its line end.
    static QString TimeStampOf(const QString &path);

    // Reads the file; false when it cannot be opened.
    bool Open(const QString &path);
    // The same over bytes already read.
    void OpenData(const QByteArray &data, const QString &path = QString());
    bool IsOpen() const { return m_open; }
    QString Path() const { return m_path; }
    // Positions reading by the stored state: a file changed since (another time stamp) starts at
    // its beginning, and the state takes the new stamp.
    void Begin(TipState &state);
    // The next tip from the current position, wrapping at the end once. Nothing when no line of
    // the file is a tip.
    std::optional<QString> NextTip();
    // Where the tip after the last one read starts.
    qint64 Offset() const { return m_offset; }
    void SetOffset(qint64 offset) { m_offset = offset; }

private:
    QString decode(const QByteArray &line) const;

    QString m_path;
    QByteArray m_data;
    qint64 m_offset = 0;
    bool m_open = false;
};

} // namespace korv
