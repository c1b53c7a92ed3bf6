#pragma once

#include <QDialog>
#include <QString>

namespace korv {

// The facts System information shows, as plain text lines "Name: value". Files are read as text,
// bounded, and never run or evaluated.
QString SystemInformationText();
// /etc/os-release's PRETTY_NAME (quotes and escapes of its format undone), else its NAME.
QString OsReleaseName(const QByteArray &osRelease);

// System information (modal over the main window): the text, with Copy.
class DlgSysInfo : public QDialog
{
    Q_OBJECT

public:
    explicit DlgSysInfo(QWidget *parent = nullptr);
};

// About Korvane: the version, the Qt version and the project's address.
class DlgAbout : public QDialog
{
    Q_OBJECT

public:
    explicit DlgAbout(QWidget *parent = nullptr);
};

} // namespace korv
