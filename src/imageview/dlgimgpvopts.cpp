/*
 * Builds the image preview options dialog from a FrameOpts: one checkbox per flag and a spin box
 * for the slide show delay. Two of the checkboxes are shown inverted because their flags are
 * phrased negatively. Nothing is written until accept. accept copies every control back into the
 * FrameOpts and notes the two changes the caller must act on. Persisting is left to the caller, as
 * DlgImgView::options does with Store. Each checkbox's object name is its numeric identifier,
 * which is how Check finds it.
 */
#include "imageview/dlgimgpvopts.h"

#include "companion/htmlhelp.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korv {

namespace {

constexpr int kOptionsHelpId = 929;

// The identifier is kept only as the object name, in decimal, so that findChild in Check can look
// it up; an unknown identifier there gives nullptr.
QCheckBox *check(const QString &text, int id, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::number(id));
    box->setChecked(on);
    return box;
}

} // namespace

DlgImgPvOpts::DlgImgPvOpts(FrameOpts &frame, QWidget *parent)
    : QDialog(parent)
    , m_frame(frame)
{
    // The same number as the help identifier kOptionsHelpId.
    setObjectName(QStringLiteral("929"));
    SetHelpId(this, kOptionsHelpId);
    setWindowTitle(tr("Image Preview Options"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-other")));
    auto *layout = new QVBoxLayout(this);

    m_always = check(tr("Always &use the full screen mode"), 1452, frame.IsOn(FrameOpts::ImgAlwaysFullScreen), this);
    layout->addWidget(m_always);

    auto *slides = new QGroupBox(tr("Slideshow options"), this);
    auto *slideLayout = new QVBoxLayout(slides);
    m_fullOnStart = check(tr("Switch to the &full screen mode on start"), 1267, frame.IsOn(FrameOpts::SlideShowFullScreen), slides);
    m_normalOnStop = check(tr("Return to the &normal mode on stop"), 1268, frame.IsOn(FrameOpts::SlideShowRestoreOnStop), slides);
    slideLayout->addWidget(m_fullOnStart);
    slideLayout->addWidget(m_normalOnStop);
    auto *delayRow = new QHBoxLayout;
    auto *delayLabel = new QLabel(tr("&Show each image for:"), slides);
    m_delay = new QSpinBox(slides);
    m_delay->setObjectName(QStringLiteral("1269"));
    // The spin box clamps a stored delay outside 1 to 100 seconds when the value is set.
    m_delay->setRange(1, 100);
    m_delay->setValue(int(frame.Num(FrameOpts::ImgRunDelay)));
    delayLabel->setBuddy(m_delay);
    delayRow->addWidget(delayLabel);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(tr("seconds"), slides));
    delayRow->addStretch(1);
    slideLayout->addLayout(delayRow);
    layout->addWidget(slides);

    auto *rotation = new QGroupBox(tr("Rotation options"), this);
    auto *rotationLayout = new QVBoxLayout(rotation);
    // Both boxes are the negation of their flags: a checked box means the Ignore or No flag is
    // off.
    m_useTag = check(tr("Use E&xif orientation tag to rotate images"), 1467, !frame.IsOn(FrameOpts::ImgIgnoreExif), rotation);
    m_remember = check(tr("&Remember images that I've rotated"), 1339, !frame.IsOn(FrameOpts::ImgNoRotationMemory), rotation);
    m_autoSave = check(tr("Automatically save images that I've rotated"), 1466, frame.IsOn(FrameOpts::ImgAutoSaveRotated), rotation);
    rotationLayout->addWidget(m_useTag);
    rotationLayout->addWidget(m_remember);
    rotationLayout->addWidget(m_autoSave);
    layout->addWidget(rotation);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("help"));
    // The button stays greyed when no help can be shown.
    help->setEnabled(HasHelp());
    connect(help, &QPushButton::clicked, this, [this] { CSHtmlHelp(this, kOptionsHelpId); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QCheckBox *DlgImgPvOpts::Check(int id) const
{
    return findChild<QCheckBox *>(QString::number(id));
}

void DlgImgPvOpts::accept()
{
    // These are read before the Set calls below overwrite the flags, so the two change results
    // compare the old value with the new one.
    const bool rememberBefore = !m_frame.IsOn(FrameOpts::ImgNoRotationMemory);
    const bool tagBefore = !m_frame.IsOn(FrameOpts::ImgIgnoreExif);
    m_frame.Set(FrameOpts::Mask(FrameOpts::ImgAlwaysFullScreen), m_always->isChecked());
    m_frame.Set(FrameOpts::Mask(FrameOpts::SlideShowFullScreen), m_fullOnStart->isChecked());
    m_frame.Set(FrameOpts::Mask(FrameOpts::SlideShowRestoreOnStop), m_normalOnStop->isChecked());
    m_frame.Set(FrameOpts::Mask(FrameOpts::ImgIgnoreExif), !m_useTag->isChecked());
    m_frame.Set(FrameOpts::Mask(FrameOpts::ImgNoRotationMemory), !m_remember->isChecked());
    m_frame.Set(FrameOpts::Mask(FrameOpts::ImgAutoSaveRotated), m_autoSave->isChecked());
    m_frame.SetNum(FrameOpts::ImgRunDelay, m_delay->value());
    // Only a change from on to off counts here, while the orientation result counts a change
    // either way. QDialog::accept comes last, so both results are ready when exec returns.
    m_rememberTurnedOff = rememberBefore && !m_remember->isChecked();
    m_orientationChanged = tagBefore != m_useTag->isChecked();
    QDialog::accept();
}

} // namespace korv
