#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace korv {

class FrameOpts;

// The image preview's options: full screen, the slide show, rotation. Only OK stores them.
class DlgImgPvOpts : public QDialog
{
    Q_OBJECT

public:
    explicit DlgImgPvOpts(FrameOpts &frame, QWidget *parent = nullptr);

    // What OK changed that the window must act on.
    bool RememberTurnedOff() const { return m_rememberTurnedOff; }
    bool OrientationOptionChanged() const { return m_orientationChanged; }

    QCheckBox *Check(int id) const;
    QSpinBox *Delay() const { return m_delay; }

    void accept() override;

private:
    FrameOpts &m_frame;
    QCheckBox *m_always = nullptr;
    QCheckBox *m_fullOnStart = nullptr;
    QCheckBox *m_normalOnStop = nullptr;
    QCheckBox *m_useTag = nullptr;
    QCheckBox *m_remember = nullptr;
    QCheckBox *m_autoSave = nullptr;
    QSpinBox *m_delay = nullptr;
    bool m_rememberTurnedOff = false;
    bool m_orientationChanged = false;
};

} // namespace korv
