// Desktop entries and their Exec lines: an entry written back from what was read reads the same,
// split arguments survive quoting and splitting again, and file names handed to a command line are
// never read as field codes.

#include "fuzzsupport.h"

#include "companion/shell/desktopentry.h"

#include <QFile>

using namespace korv;

namespace {

QString escapeValue(const QString &value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case ' ': out += QLatin1String("\\s"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Quotes every argument, escaping what is special inside double quotes.
QString joinExec(const QStringList &args)
{
    QStringList quoted;
    for (const QString &a : args) {
        QString q = QStringLiteral("\"");
        for (QChar c : a) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                q += u'\\';
            q += c;
        }
        quoted << q + u'"';
    }
    return quoted.join(u' ');
}

void checkSplit(const QString &exec)
{
    const std::optional<QStringList> args = DesktopEntry::splitExec(exec);
    if (!args)
        return;
    const std::optional<QStringList> again = DesktopEntry::splitExec(joinExec(*args));
    FUZZ_CHECK(again && *again == *args, exec.left(500) + u" -> " + joinExec(*args).left(500));
}

void checkEntry(const QByteArray &text)
{
    const std::optional<DesktopEntry> e = DesktopEntry::parse(text);
    if (!e)
        return;
    FUZZ_CHECK(!e->type().isEmpty(), QString::fromUtf8(text.left(500)));
    QString out = QStringLiteral("[Desktop Entry]\nType=") + escapeValue(e->type()) + u'\n';
    out += QStringLiteral("Name=") + escapeValue(e->name()) + u'\n';
    out += QStringLiteral("Exec=") + escapeValue(e->exec()) + u'\n';
    out += QStringLiteral("TryExec=") + escapeValue(e->tryExec()) + u'\n';
    out += QStringLiteral("Icon=") + escapeValue(e->icon()) + u'\n';
    out += QStringLiteral("Path=") + escapeValue(e->workingDir()) + u'\n';
    out += QStringLiteral("Terminal=") + QLatin1String(e->terminal() ? "true" : "false") + u'\n';
    const std::optional<DesktopEntry> back = DesktopEntry::parse(out.toUtf8());
    const QString detail = QString::fromUtf8(text.left(500)) + u"\n---\n" + out.left(500);
    FUZZ_CHECK(back.has_value(), detail);
    FUZZ_CHECK(back->name() == e->name() && back->exec() == e->exec() && back->icon() == e->icon()
                   && back->tryExec() == e->tryExec() && back->workingDir() == e->workingDir()
                   && back->terminal() == e->terminal(),
               detail);
    checkSplit(e->exec());
}

void checkCommandLines(const QString &exec, const QList<QByteArray> &files)
{
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=N\nExec=" + escapeValue(exec).toUtf8() + '\n';
    const std::optional<DesktopEntry> e = DesktopEntry::parse(text);
    FUZZ_CHECK(e.has_value(), exec.left(500));
    // White space other than blanks at either end cannot be written as a value.
    if (e->exec() != exec)
        return;
    const std::optional<QStringList> words = DesktopEntry::splitExec(exec);
    const std::optional<QList<QStringList>> lines = e->commandLines(files);
    if (!words || words->isEmpty()) {
        FUZZ_CHECK(!lines, exec.left(500));
        return;
    }
    if (!lines)
        return;
    FUZZ_CHECK(!lines->isEmpty(), exec.left(500));
    for (const QStringList &argv : *lines)
        FUZZ_CHECK(!argv.isEmpty() && !argv.first().isEmpty(), exec.left(500));
    // A file list argument stands alone: each file is one argument, as it was given.
    if (words->contains(QStringLiteral("%F"))) {
        FUZZ_CHECK(lines->size() == 1, exec.left(500));
        for (const QByteArray &f : files)
            FUZZ_CHECK(lines->first().contains(QFile::decodeName(f)), exec.left(500) + u" / " + QFile::decodeName(f));
    }
    // A lone "%f" takes one file per command line, exactly as named.
    if (words->contains(QStringLiteral("%f")) && !words->contains(QStringLiteral("%F"))
        && !words->contains(QStringLiteral("%U")) && files.size() > 1) {
        FUZZ_CHECK(lines->size() == files.size(), exec.left(500));
        for (qsizetype i = 0; i < files.size(); ++i)
            FUZZ_CHECK(lines->at(i).contains(QFile::decodeName(files.at(i))), exec.left(500));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkEntry(bytes);

    fuzz::Input in(data, size);
    const QString exec = in.text();
    checkSplit(exec);
    QList<QByteArray> files;
    while (!in.atEnd() && files.size() < 8) {
        const QByteArray f = in.piece();
        if (!f.isEmpty())
            files << f;
    }
    if (!exec.contains(QChar(0)))
        checkCommandLines(exec, files);
    return 0;
}
