#pragma once

#include "companion/msgbox.h"

#include <QStringList>

namespace korv::test {

// Message boxes answered without a window; every box is recorded.
class MsgRecorder
{
public:
    explicit MsgRecorder(int answer = IDYES)
    {
        setMsgResponder([this, answer](const MsgRequest &r) {
            texts.append(r.text);
            return answer;
        });
    }
    ~MsgRecorder() { setMsgResponder({}); }
    QStringList texts;
};

} // namespace korv::test
