#pragma once

#include <QString>
#include <QStringList>

namespace korv {

// Splits a command line into arguments and hands them to the subclass: one call per plain
// argument, one per switch. An argument that begins with '-' or '/' is a switch; the marker is
// dropped. A plain argument is split at the separator and its pieces are reported with their
// positions (0, 1, ...). Switch words are compared without regard to case by the subclass.
class CSCmdLine
{
public:
    explicit CSCmdLine(QChar separator = QLatin1Char(','));
    virtual ~CSCmdLine() = default;

    // A command line as one text: arguments separated by white space; "..." groups, and inside it
    // \" and \\ stand for a quote and a backslash.
    void Parse(const QString &commandLine);
    // Arguments already split (the process's own argv, without the program).
    void Parse(const QStringList &arguments);

    // The inverse of Parse(QString): quotes every argument so that it survives the trip unchanged.
    static QString Join(const QStringList &arguments);
    static QStringList Split(const QString &commandLine);

protected:
    virtual void OnParam(const QString &piece, int position) = 0;
    // `word` is the switch without its marker and without what follows the first separator;
    // `value` is everything after the first separator (empty when there is none).
    virtual void OnSwitch(const QString &word, const QString &value) = 0;

    // Whether an argument that starts with a switch marker really is a switch. On Linux an absolute
    // path starts with '/', so a subclass that knows its switch words lets every other such
    // argument through as a plain one.
    virtual bool IsSwitchWord(const QString &word) const;

    // Offered every argument before it is taken apart; a subclass that returns true has taken the
    // argument whole (a URL, whose separators belong to it) and hears nothing more of it.
    virtual bool OnWholeArgument(const QString &argument);

    QChar Separator() const { return m_sep; }

private:
    QChar m_sep;
};

} // namespace korv
