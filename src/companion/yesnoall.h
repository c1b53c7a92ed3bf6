#pragma once

#include "companion/fileop/fileopquestions.h"

#include <QString>

class QWidget;

namespace korv {

// A question with Yes, Yes to All, No, No to All and Cancel. Closing the box counts as Cancel.
// UI thread only. Tests answer it through setMsgResponder (the answer is the YesNoAll value).
YesNoAll DoDlgYesNoAll(QWidget *parent, const QString &text);

// The replace question, with the size and modification time of both objects; for two folders,
// whether to merge.
QString replaceQuestionText(const ObjectFacts &existing, const ObjectFacts &incoming);

} // namespace korv
