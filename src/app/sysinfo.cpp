/*
 * Gathers facts about the running system into plain "Name: value" lines and shows them in dialogs.
 * SystemInformationText reads /proc and os-release files through readBounded, which caps each read
 * at 256 KiB, and adds uname, Qt, environment and screen data in a fixed order. OsReleaseName
 * picks the distribution name, with unquote undoing the file's quoting. DlgSysInfo builds that
 * text once when it is constructed and shows it read-only with Copy and, when help is available,
 * Help; DlgAbout shows the version and the Qt versions beside the icon.
 */
#include "app/sysinfo.h"

#include "companion/htmlhelp.h"
#include "korvane_build.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <sys/utsname.h>

namespace korv {

namespace {

// Upper limit on the bytes taken from any one file; longer files are cut at this size.
constexpr qint64 kMaxFileBytes = 256 * 1024;

// Returns an empty array when the file cannot be opened, which callers treat as no data.
QByteArray readBounded(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.read(kMaxFileBytes) : QByteArray();
}

// Trims the value, then strips a matching pair of quotes; inside double quotes each backslash is
// dropped and the next byte kept, so "A\"B" gives A"B, while single-quoted text is kept as
// written.
QString unquote(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.endsWith(value.at(0))) {
        const char quote = value.at(0);
        value = value.mid(1, value.size() - 2);
        if (quote == '"') {
            QByteArray out;
            for (qsizetype i = 0; i < value.size(); ++i) {
                // A backslash as the last byte has nothing to escape and is kept.
                if (value.at(i) == '\\' && i + 1 < value.size())
                    ++i;
                out += value.at(i);
            }
            value = out;
        }
    }
    return QString::fromUtf8(value);
}

QString cpuText()
{
    const QByteArray info = readBounded("/proc/cpuinfo");
    QString model;
    for (const QByteArray &line : info.split('\n')) {
        // Only the first model name line is used, with the text after its colon trimmed.
        if (line.startsWith("model name")) {
            model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            break;
        }
    }
    // The count comes from Qt's idealThreadCount, not from the cpuinfo file, and fills the %n
    // plural form.
    const int cores = QThread::idealThreadCount();
    return model.isEmpty() ? QObject::tr("%n processor(s)", nullptr, cores)
                           : QObject::tr("%1, %n processor(s)", nullptr, cores).arg(model);
}

QString memoryText()
{
    for (const QByteArray &line : readBounded("/proc/meminfo").split('\n')) {
        if (line.startsWith("MemTotal:")) {
            // "MemTotal:   16303412 kB" gives 16303412, and 16303412 / 1024 = 15921 MB by integer
            // division; a number that cannot be parsed gives 0 MB.
            const qint64 kb = line.mid(9).trimmed().split(' ').value(0).toLongLong();
            return QObject::tr("%1 MB").arg(kb / 1024);
        }
    }
    return QObject::tr("unknown");
}

} // namespace

QString OsReleaseName(const QByteArray &osRelease)
{
    QString pretty;
    QString name;
    // A later line with the same key overwrites an earlier one.
    for (const QByteArray &raw : osRelease.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("PRETTY_NAME="))
            pretty = unquote(line.mid(12));
        else if (line.startsWith("NAME="))
            name = unquote(line.mid(5));
    }
    // PRETTY_NAME wins and NAME is the fallback; an empty result means neither was found.
    return pretty.isEmpty() ? name : pretty;
}

QString SystemInformationText()
{
    QStringList lines;
    struct utsname u {};
    // If uname fails, the kernel line is left out.
    if (::uname(&u) == 0) {
        lines << QObject::tr("Kernel: %1 %2 %3 (%4)")
                     .arg(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release),
                          QString::fromLocal8Bit(u.version), QString::fromLocal8Bit(u.machine));
    }
    QString os = OsReleaseName(readBounded("/etc/os-release"));
    // The /usr/lib copy is read only when /etc yields no name.
    if (os.isEmpty())
        os = OsReleaseName(readBounded("/usr/lib/os-release"));
    lines << QObject::tr("Distribution: %1").arg(os.isEmpty() ? QObject::tr("unknown") : os);
    lines << QObject::tr("Processor: %1").arg(cpuText());
    lines << QObject::tr("Memory: %1").arg(memoryText());
    lines << QObject::tr("Korvane: %1").arg(QStringLiteral(KORVANE_VERSION));
    lines << QObject::tr("Qt: %1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
    lines << QObject::tr("Display server: %1 (Qt platform %2)")
                 .arg(session.isEmpty() ? QObject::tr("unknown") : session, QGuiApplication::platformName());
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (!desktop.isEmpty())
        lines << QObject::tr("Desktop: %1").arg(desktop);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Screens are numbered from 1 in the text.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen *s = screens[i];
        lines << QObject::tr("Screen %1: %2 x %3, %4 dpi, scale %5")
                     .arg(i + 1)
                     .arg(s->geometry().width())
                     .arg(s->geometry().height())
                     .arg(qRound(s->logicalDotsPerInch()))
                     .arg(s->devicePixelRatio());
    }
    return lines.join(QLatin1Char('\n'));
}

DlgSysInfo::DlgSysInfo(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("System Information"));
    SetHelpId(this, kHelpSystemInformation);
    auto *top = new QVBoxLayout(this);
    // The text is gathered once, when the dialog is built.
    auto *text = new QPlainTextEdit(SystemInformationText(), this);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    top->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    // The lambda holds the text widget's pointer; the connection is tied to the dialog, which owns
    // the widget.
    connect(copy, &QPushButton::clicked, this, [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
    if (HasHelp()) {
        QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
        connect(help, &QPushButton::clicked, this, [this] { CSHtmlHelp(this, kHelpSystemInformation); });
    }
    // The Close button has the reject role, so it closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    resize(560, 320);
}

DlgAbout::DlgAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(tr("About Korvane"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/korvane/icons/korvane.svg")).pixmap(64, 64));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::RichText);
    text->setText(tr("<h3>Korvane %1</h3><p>A two-panel file manager.</p><p>Built with Qt %2, running on Qt %3.</p>")
                      .arg(QStringLiteral(KORVANE_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())));
    row->addWidget(text, 1);
    top->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    top->addWidget(buttons);
}

} // namespace korv
