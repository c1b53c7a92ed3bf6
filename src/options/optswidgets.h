#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLayout;

namespace korv {

class FrameOpts;
class OptsPageModel;
struct OptsData;

// What a page's presenter may ask of the dialog that holds it.
struct OptsPageContext
{
    OptsData *data = nullptr;
    FrameOpts *frame = nullptr;
    // Shows a help page by help id; null while no help is available.
    std::function<void(int)> help;
};

// The presenter of one page: builds the page's controls over its model, keeps the model up to date
// as the user changes them and applies the model's enabling rules. Built only when the page is
// first shown.
class OptsPageWidget : public QWidget
{
    Q_OBJECT

public:
    OptsPageWidget(OptsPageModel &model, QWidget *parent);
    OptsPageModel &Model() { return m_model; }

    // The model's enabling rules on the controls, named by their numbers.
    void Refresh();
    // Before the page is left or OK is taken: commits what the controls keep of their own
    // (histories). Returns false after showing why the page refuses.
    virtual bool Leave();
    // The first control that takes the focus.
    void FocusFirst();

protected:
    QCheckBox *check(int id);
    // Adds the boxes of `ids` to `layout` in order.
    void addChecks(QLayout *layout, std::initializer_list<int> ids);
    QWidget *control(int id) const;
    virtual void refreshExtra() {}

    OptsPageModel &m_model;
};

// Makes the presenter of `model`'s page.
OptsPageWidget *CreatePageWidget(OptsPageModel &model, const OptsPageContext &context, QWidget *parent);

} // namespace korv
