/*
 * Builds the Qt widgets for each Options page on top of its OptsPageModel. CreatePageWidget picks
 * the page class from the model's Id. Each page lays out its controls, names each one after its
 * decimal id, and connects it so edits go straight into the model. OptsPageWidget::Refresh walks
 * the children by those names, asks the model which to enable and puts check boxes back in step
 * with it. Leave lets a page refuse to be left: Startup's page refuses on a bad folder. Pages that
 * open further dialogs reach the shared data and the help handler through the OptsPageContext.
 */
#include "options/optswidgets.h"
#include "companion/htmlhelp.h"

#include "companion/msgbox.h"
#include "companion/shell/namespace.h"
#include "mainframe/histcombo.h"
#include "options/dlgdnd.h"
#include "options/optspages.h"
#include "panel/folderchooser.h"
#include "quickedit/dlgqe_extopts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korv {

namespace {

// Controls are found by name, and Refresh parses the name back with toInt, so every control that
// follows the model's rules must carry its plain decimal id.
QString idName(int id)
{
    return QString::number(id);
}

template<typename W>
W *named(W *w, int id)
{
    w->setObjectName(idName(id));
    return w;
}

} // namespace

// The page is named after its model Id, which also serves as its help reference.
OptsPageWidget::OptsPageWidget(OptsPageModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(idName(model.Id()));
    SetHelpId(this, model.Id());
}

QWidget *OptsPageWidget::control(int id) const
{
    // findChild searches all descendants, including those inside group boxes, and returns the
    // first match.
    return findChild<QWidget *>(idName(id));
}

// Builds a box only for an id in the model's table, with the table's translated text and the
// model's current value.
QCheckBox *OptsPageWidget::check(int id)
{
    for (const CheckDef &c : m_model.Checks()) {
        if (c.id != id)
            continue;
        auto *box = named(new QCheckBox(QCoreApplication::translate("Options", c.text), this), id);
        box->setChecked(m_model.Check(id));
        // Each toggle updates the model first and then calls Refresh, so controls whose enabling
        // depends on this box change at once.
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            m_model.SetCheck(id, on);
            Refresh();
        });
        return box;
    }
    Q_ASSERT_X(false, "OptsPageWidget::check", "no such box on the page");
    return nullptr;
}

// Boxes are added in the order given, not in table order.
void OptsPageWidget::addChecks(QLayout *layout, std::initializer_list<int> ids)
{
    for (int id : ids)
        layout->addWidget(check(id));
}

// Only children with numeric names take part; labels and layouts are skipped.
void OptsPageWidget::Refresh()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        if (!ok)
            continue;
        w->setEnabled(m_model.IsEnabled(id));
        // The box is set with its signals blocked, so the toggled handler does not write back into
        // the model or call Refresh again.
        if (auto *box = qobject_cast<QCheckBox *>(w); box && box->isChecked() != m_model.Check(id)) {
            const QSignalBlocker block(box);
            box->setChecked(m_model.Check(id));
        }
    }
    // Runs after the generic pass, so a page's extra work sees the updated enabling.
    refreshExtra();
}

// By default a page can always be left.
bool OptsPageWidget::Leave()
{
    return true;
}

void OptsPageWidget::FocusFirst()
{
    // The next widget in the focus chain may lie outside the page, for example when the page has
    // no focusable controls; then focus stays where it is.
    if (QWidget *first = nextInFocusChain(); first && isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
}

namespace {

// General

class GeneralPage : public OptsPageWidget
{
public:
    GeneralPage(GeneralModel &model, QWidget *parent)
        : OptsPageWidget(model, parent)
    {
        auto *top = new QVBoxLayout(this);
        auto *desktop = new QGroupBox(tr("Integration with the desktop"), this);
        auto *d = new QVBoxLayout(desktop);
        // These two boxes edit the registration choices, which are not table rows, so they are
        // built by ownCheck rather than check().
        d->addWidget(ownCheck(GeneralModel::OpenFolders,
                              tr("&Open folders with Korvane rather than the desktop's file manager")));
        d->addWidget(ownCheck(GeneralModel::OpenWith, tr("Add 'Open with Korvane' command to the &Open With menus")));
        top->addWidget(desktop);
        auto *iconize = new QGroupBox(tr("Iconize Korvane to the notification area:"), this);
        auto *i = new QVBoxLayout(iconize);
        addChecks(i, {1198, 1199});
        i->addWidget(new QLabel(tr("(Press the CTRL key when clicking on the buttons to override)"), iconize));
        top->addWidget(iconize);
        // 1484 is the table's delete-to-Trash box.
        addChecks(top, {1484});
        auto *updates = new QHBoxLayout;
        // The update controls are not bound to the model, and IsEnabled keeps them disabled once
        // Refresh runs.
        auto *check4 = named(new QCheckBox(tr("Check for &updates automatically:"), this), GeneralModel::Updates);
        auto *freq = named(new QComboBox(this), GeneralModel::UpdateFrequency);
        freq->addItems({tr("Daily"), tr("Weekly"), tr("Monthly"), tr("Never")});
        // Always shows "Monthly"; nothing reads or stores the choice.
        freq->setCurrentIndex(2);
        updates->addWidget(check4);
        updates->addWidget(freq);
        updates->addStretch();
        top->addLayout(updates);
        top->addWidget(new QLabel(tr("Updates come from the package manager"), this));
        top->addStretch();
        Refresh();
    }

private:
    // Unlike check(), this does not call Refresh, since no enabling rule depends on these boxes.
    QCheckBox *ownCheck(int id, const QString &text)
    {
        auto *box = named(new QCheckBox(text, this), id);
        box->setChecked(m_model.Check(id));
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_model.SetCheck(id, on); });
        return box;
    }
};

// Startup

class StartupPage : public OptsPageWidget
{
public:
    StartupPage(StartupModel &model, QWidget *parent)
        : OptsPageWidget(model, parent)
        , m(model)
    {
        auto *top = new QVBoxLayout(this);
        auto *running = new QGroupBox(tr("If Korvane is already running:"), this);
        auto *r = new QVBoxLayout(running);
        const std::pair<int, QString> radios[] = {
            {StartupModel::NewWindow, tr("Create a new (additional) window")},
            {StartupModel::ExistingWindow, tr("Use the existing window")},
            {StartupModel::Prompt, tr("Prompt to create a new window or use the existing one")},
        };
        for (const auto &[id, text] : radios) {
            auto *radio = named(new QRadioButton(text, running), id);
            radio->setChecked(m.instanceChoice == id);
            // Only the radio being switched on writes, so the sibling's "off" signal cannot
            // overwrite the choice.
            connect(radio, &QRadioButton::toggled, this, [this, id = id](bool on) {
                if (on)
                    m.instanceChoice = id;
            });
            r->addWidget(radio);
        }
        top->addWidget(running);
        addChecks(top, {StartupModel::Navigate});
        auto *grid = new QGridLayout;
        // Each panel box keeps its own history list under these keys.
        const char *histories[2] = {"StartupFolder1MRU", "StartupFolder2MRU"};
        for (int i = 0; i < 2; ++i) {
            auto *box = named(new CHistComboBox(this), i == 0 ? StartupModel::Folder1 : StartupModel::Folder2);
            box->Init(QLatin1String(histories[i]), 0);
            box->EnablePathCompletion();
            box->setEditText(m.folders[size_t(i)]);
            // The model follows every edit, so Validate sees exactly the text shown.
            connect(box, &QComboBox::editTextChanged, this, [this, i](const QString &text) { m.folders[size_t(i)] = text; });
            auto *browse = named(new QPushButton(tr("..."), this), i == 0 ? StartupModel::Browse1 : StartupModel::Browse2);
            // The chooser starts at the box's current path and writes its result back as a parsing
            // name. That edit reaches the model through editTextChanged.
            connect(browse, &QPushButton::clicked, this, [this, box] {
                // The namespace's chooser: a panel may start in a virtual folder too.
                const std::optional<PIDL> chosen =
                    BrowseForFolder(this, tr("Select the startup folder:"), GetPidlOf(box->currentText()));
                if (chosen)
                    box->setEditText(GetShellNameOf(*chosen, ShellName::Parsing));
            });
            // Kept so Leave can focus the refused box and commit both histories.
            m_boxes[size_t(i)] = box;
            grid->addWidget(new QLabel(i == 0 ? tr("First panel:") : tr("Second panel:"), this), i, 0);
            grid->addWidget(box, i, 1);
            grid->addWidget(browse, i, 2);
        }
        grid->setColumnStretch(1, 1);
        top->addLayout(grid);
        auto *wnd = new QHBoxLayout;
        wnd->addWidget(check(StartupModel::StartWnd));
        auto *list = named(new QComboBox(this), StartupModel::StartWndList);
        list->addItems({tr("Minimized"), tr("Maximized"), tr("Iconized")});
        list->setCurrentIndex(m.startWindow);
        connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { m.startWindow = index; });
        wnd->addWidget(list);
        wnd->addStretch();
        top->addLayout(wnd);
        addChecks(top, {1131, 1401});
        top->addStretch();
        Refresh();
    }

    bool Leave() override
    {
        // Validate returns Folder1 or Folder2. The message names the refused path, and the box
        // takes focus so the user can correct it.
        if (const int bad = m.Validate()) {
            CHistComboBox *box = m_boxes[bad == StartupModel::Folder1 ? 0 : 1];
            MsgFmt(this, 2043, MB_OK | MB_ICONERROR, box->currentText());
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // A path is added to its history only once the page accepts; empty boxes add nothing.
        for (CHistComboBox *box : m_boxes) {
            if (!box->currentText().isEmpty())
                box->Commit();
        }
        return true;
    }

private:
    StartupModel &m;
    std::array<CHistComboBox *, 2> m_boxes{};
};

// Panels

class PanelsPage : public OptsPageWidget
{
public:
    PanelsPage(PanelsModel &model, QWidget *parent)
        : OptsPageWidget(model, parent)
        , m(model)
    {
        auto *top = new QVBoxLayout(this);
        // The boxes follow the table order.
        for (const CheckDef &c : model.Checks()) {
            QCheckBox *box = check(c.id);
            top->addWidget(box);
            if (c.id == PanelsModel::UnderlineHot || c.id == PanelsModel::UnderlineCold) {
                // Asked after the click, so the box shows what the user did while the question is open.
                connect(box, &QCheckBox::clicked, this, [this, id = c.id](bool on) {
                    if (!m.NeedsSingleClick(id, on))
                        return;
                    // Answering no unchecks the clicked box in the model, and Refresh then
                    // unchecks it on screen.
                    m.ResolveSingleClick(id, Msg(this, 2041, MB_YESNO | MB_ICONQUESTION) == IDYES);
                    Refresh();
                });
            }
        }
        auto *hist = new QHBoxLayout;
        auto *label = new QLabel(tr("Size of the &Most Recently Visited Folders lists:"), this);
        auto *spin = named(new QSpinBox(this), PanelsModel::HistSize);
        // The box takes any number; OK keeps it to 1 to 100.
        spin->setRange(0, 9999);
        // Values above 9999 are shown as 9999, which the spin box can hold.
        spin->setValue(int(qMin<quint32>(m.histSize, 9999)));
        label->setBuddy(spin);
        connect(spin, &QSpinBox::valueChanged, this, [this](int v) { m.histSize = quint32(v); });
        hist->addWidget(label);
        hist->addWidget(spin);
        hist->addStretch();
        top->addLayout(hist);
        top->addStretch();
        Refresh();
    }

private:
    PanelsModel &m;
};

// Tools

class ToolsPage : public OptsPageWidget
{
public:
    ToolsPage(ToolsModel &model, const OptsPageContext &context, QWidget *parent)
        : OptsPageWidget(model, parent)
        , m(model)
        , m_context(context)
    {
        auto *top = new QHBoxLayout(this);
        m_list = named(new QListWidget(this), ToolsModel::List);
        for (int t = 0; t < ToolsModel::kToolCount; ++t)
            m_list->addItem(ToolsModel::ToolName(t));
        // The list is fixed just wide enough for its longest name, plus frame and padding.
        m_list->setFixedWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 12);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        top->addWidget(m_list);
        auto *right = new QVBoxLayout;
        // The group's title names the selected tool; Select sets it.
        m_group = named(new QGroupBox(this), 1454);
        auto *g = new QGridLayout(m_group);
        m_internal = named(new QRadioButton(tr("&Internal"), m_group), ToolsModel::Internal);
        m_external = named(new QRadioButton(tr("&External"), m_group), ToolsModel::External);
        m_intOptions = named(new QPushButton(tr("&Options..."), m_group), ToolsModel::InternalOptions);
        auto *extOptions = named(new QPushButton(tr("O&ptions..."), m_group), ToolsModel::ExternalOptions);
        g->addWidget(m_internal, 0, 0);
        g->addWidget(m_intOptions, 0, 1);
        g->addWidget(m_external, 1, 0);
        g->addWidget(extOptions, 1, 1);
        right->addWidget(m_group);
        m_confirm = named(new QGroupBox(this), ToolsModel::Confirm);
        auto *c = new QGridLayout(m_confirm);
        // The confirmation controls are shared by the editor and the viewer, and Select reloads
        // them whenever the tool changes.
        m_askMany = named(new QCheckBox(tr("&More than"), m_confirm), 1193);
        m_many = named(new QSpinBox(m_confirm), 1192);
        m_many->setRange(1, 9999);
        m_askLarge = named(new QCheckBox(tr("A single file &larger than "), m_confirm), 1194);
        m_large = named(new QSpinBox(m_confirm), 1195);
        m_large->setRange(0, 99999999);
        m_many->setMaximumWidth(90);
        m_large->setMaximumWidth(110);
        c->addWidget(m_askMany, 0, 0);
        c->addWidget(m_many, 0, 1);
        c->addWidget(new QLabel(tr("file(s) simultaneously"), m_confirm), 0, 2);
        c->addWidget(m_askLarge, 1, 0);
        c->addWidget(m_large, 1, 1);
        c->addWidget(new QLabel(tr("KB"), m_confirm), 1, 2);
        c->setColumnStretch(2, 1);
        right->addWidget(m_confirm);
        auto *suggestions = named(new QPushButton(tr("Suggestions..."), this), ToolsModel::Suggestions);
        suggestions->setFlat(true);
        // Without a help handler the Suggestions button does nothing, so it starts disabled.
        suggestions->setEnabled(bool(m_context.help));
        right->addWidget(suggestions, 0, Qt::AlignLeft);
        right->addStretch();
        top->addLayout(right, 1);

        // The internal editor's and preview's own options come with those tools.
        m_intOptions->setEnabled(false);
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            // currentRowChanged sends -1 when the list loses its current row; that case is
            // ignored.
            if (row >= 0)
                Select(row);
        });
        // The two radios are exclusive, so every change of choice toggles m_internal, and one
        // connection covers both.
        connect(m_internal, &QRadioButton::toggled, this, [this] { take(); });
        connect(m_askMany, &QCheckBox::toggled, this, [this] { take(); });
        connect(m_askLarge, &QCheckBox::toggled, this, [this] { take(); });
        connect(m_many, &QSpinBox::valueChanged, this, [this] { take(); });
        connect(m_large, &QSpinBox::valueChanged, this, [this] { take(); });
        connect(extOptions, &QPushButton::clicked, this, [this] {
            // The external-tool dialog edits the shared data record in place for the selected
            // tool, not this page's model.
            DlgQE_ExtOpts dlg(m_context.data->opts, *m_context.frame, m.selected, this);
            dlg.exec();
        });
        connect(suggestions, &QPushButton::clicked, this, [this] {
            if (m_context.help)
                m_context.help(kSuggestionsHelpId);
        });
        // Shows the tool loaded from the record, or the first tool when the stored number was out
        // of range.
        Select(m.selected);
    }

    // The help id of the suggested-programs page.
    static constexpr int kSuggestionsHelpId = 1397;

    void Select(int tool)
    {
        m.selected = tool;
        // While set, take() ignores the signals raised by filling the controls. Otherwise a radio
        // change would write the previous tool's half-updated values into the new tool's entry.
        m_showing = true;
        const ToolsModel::ToolValues &v = m.tools[size_t(tool)];
        // Blocking the list keeps setCurrentRow from calling Select again through
        // currentRowChanged.
        const QSignalBlocker b(m_list);
        m_list->setCurrentRow(tool);
        m_group->setTitle(tr("Preferred %1").arg(ToolsModel::ToolName(tool)));
        (v.external ? m_external : m_internal)->setChecked(true);
        // Tools without confirmations hide the confirmation group and the internal options button.
        const bool confirm = ToolsModel::HasConfirmations(tool);
        m_confirm->setVisible(confirm);
        m_intOptions->setVisible(confirm);
        m_confirm->setTitle(tool == 0 ? tr("Confirm Quick Edit command if opening:")
                                      : tr("Confirm Quick View command if opening:"));
        m_askMany->setChecked(v.askMany);
        // Only the top is capped here; QSpinBox itself raises a stored 0 files to its minimum of
        // 1.
        m_many->setValue(int(qMin<quint32>(v.manyFiles, 9999)));
        m_askLarge->setChecked(v.askLarge);
        m_large->setValue(int(qMin<quint32>(v.largeKB, 99999999)));
        m_showing = false;
    }

private:
    void take()
    {
        // Runs on every control change, and writes the whole state of the controls into the
        // selected tool's entry.
        if (m_showing)
            return;
        ToolsModel::ToolValues &v = m.tools[size_t(m.selected)];
        v.external = m_external->isChecked();
        // Confirmation values are written only for tools that have them, so the hidden controls
        // never touch the other tools' defaults.
        if (ToolsModel::HasConfirmations(m.selected)) {
            v.askMany = m_askMany->isChecked();
            v.manyFiles = quint32(m_many->value());
            v.askLarge = m_askLarge->isChecked();
            v.largeKB = quint32(m_large->value());
        }
    }

    ToolsModel &m;
    OptsPageContext m_context;
    bool m_showing = false;
    QListWidget *m_list = nullptr;
    QGroupBox *m_group = nullptr;
    QGroupBox *m_confirm = nullptr;
    QRadioButton *m_internal = nullptr;
    QRadioButton *m_external = nullptr;
    QPushButton *m_intOptions = nullptr;
    QCheckBox *m_askMany = nullptr;
    QCheckBox *m_askLarge = nullptr;
    QSpinBox *m_many = nullptr;
    QSpinBox *m_large = nullptr;
};

// Hot key

class HotKeyPage : public OptsPageWidget
{
public:
    HotKeyPage(HotKeyModel &model, QWidget *parent)
        : OptsPageWidget(model, parent)
        , m(model)
    {
        auto *top = new QVBoxLayout(this);
        top->addWidget(check(HotKeyModel::Create));
        auto *superE = named(new QRadioButton(tr("Use the SUPER+&E key combination"), this), HotKeyModel::SuperE);
        auto *custom = named(new QRadioButton(tr("Use the following &key combination:"), this), HotKeyModel::CustomKey);
        (m.custom ? custom : superE)->setChecked(true);
        // The SUPER+E radio needs no handler: it always toggles opposite to this one. Refresh
        // moves the enabling between the Ask box and the key box.
        connect(custom, &QRadioButton::toggled, this, [this](bool on) {
            m.custom = on;
            Refresh();
        });
        top->addWidget(superE);
        top->addWidget(check(HotKeyModel::Ask));
        top->addWidget(custom);
        m_key = named(new QKeySequenceEdit(this), HotKeyModel::KeyBox);
        // A keysym with no Qt key, 0 included, leaves the box empty.
        if (const int qtKey = QtKeyFromKeysym(m.keysym))
            m_key->setKeySequence(QKeySequence(QKeyCombination(QtModifiersFromX11(m.modifiers), Qt::Key(qtKey))));
        connect(m_key, &QKeySequenceEdit::editingFinished, this, [this] { takeKey(); });
        top->addWidget(m_key);
        m_refused = new QLabel(this);
        m_refused->setWordWrap(true);
        top->addWidget(m_refused);
        // Shown when the session is Wayland or there is no X display.
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") || qEnvironmentVariableIsEmpty("DISPLAY")) {
            top->addWidget(new QLabel(tr("Programs cannot take desktop-wide keys on Wayland. To start Korvane with a key, "
                                         "add a keyboard shortcut that runs \"korvane\" in the desktop's own keyboard "
                                         "settings."),
                                      this));
        }
        top->addSpacing(12);
        auto *esc = new QHBoxLayout;
        esc->addWidget(check(HotKeyModel::CtrlSuper));
        auto *action = named(new QComboBox(this), HotKeyModel::EscAction);
        action->addItems({tr("Exit"), tr("Minimize"), tr("Iconize")});
        // An out-of-range stored action shows as the nearest entry.
        action->setCurrentIndex(qBound(0, m.escAction, 2));
        connect(action, &QComboBox::currentIndexChanged, this, [this](int i) { m.escAction = i; });
        esc->addWidget(action);
        esc->addStretch();
        top->addLayout(esc);
        top->addStretch();
        Refresh();
    }

private:
    void takeKey()
    {
        const QKeySequence seq = m_key->keySequence();
        // Clearing the box changes nothing; the model keeps its previous key.
        if (seq.isEmpty())
            return;
        // Only the first combination counts. Example: typing Ctrl+K, Ctrl+L keeps Ctrl+K.
        const QKeyCombination combo = seq[0];
        const std::optional<quint32> sym = KeysymFromQtKey(int(combo.key()));
        // The limit matches the 16-bit mask Store applies, so a refused key is never silently
        // truncated.
        if (!sym || *sym > 0xFFFF) {
            m_refused->setText(tr("This key cannot be used as a hot key; choose another one."));
            // The previous key is restored with signals blocked, so this does not trigger another
            // editingFinished.
            const QSignalBlocker block(m_key);
            if (const int qtKey = QtKeyFromKeysym(m.keysym))
                m_key->setKeySequence(QKeySequence(QKeyCombination(QtModifiersFromX11(m.modifiers), Qt::Key(qtKey))));
            else
                m_key->clear();
            return;
        }
        m_refused->clear();
        m.keysym = *sym;
        // Qt modifiers are converted to their X11 form, which is how the record and Load hold
        // them.
        m.modifiers = X11ModifiersFromQt(combo.keyboardModifiers());
        // One combination only.
        const QSignalBlocker block(m_key);
        // Resets the box to the single accepted combination, with its signals blocked.
        m_key->setKeySequence(QKeySequence(combo));
    }

    HotKeyModel &m;
    QKeySequenceEdit *m_key = nullptr;
    QLabel *m_refused = nullptr;
};

// Misc

class MiscPage : public OptsPageWidget
{
public:
    MiscPage(MiscModel &model, const OptsPageContext &context, QWidget *parent)
        : OptsPageWidget(model, parent)
        , m(model)
        , m_help(context.help)
    {
        auto *top = new QVBoxLayout(this);
        // The boxes are shown in table order.
        addChecks(top, {1484, 1305, 1132, 1369, 1304, 1130, 1384, 1385, 1156, 1080});
        auto *dnd = named(new QPushButton(tr("D&rag and Drop options..."), this), MiscModel::DragDrop);
        connect(dnd, &QPushButton::clicked, this, [this] {
            // The drag-and-drop dialog edits a copy, and the model takes its values only when the
            // dialog is accepted.
            DlgDnD dlg(m.dnd, this);
            if (m_help)
                dlg.SetHelp(m_help);
            if (dlg.exec() == QDialog::Accepted)
                m.dnd = dlg.Values();
        });
        top->addWidget(dnd, 0, Qt::AlignLeft);
        top->addStretch();
        Refresh();
    }

private:
    MiscModel &m;
    std::function<void(int)> m_help;
};

} // namespace

// Dispatches on the model's Id. Each static_cast relies on that Id belonging to exactly that model
// class. An unknown Id returns null, and the new page belongs to `parent`.
OptsPageWidget *CreatePageWidget(OptsPageModel &model, const OptsPageContext &context, QWidget *parent)
{
    switch (model.Id()) {
    case GeneralModel::Id_:
        return new GeneralPage(static_cast<GeneralModel &>(model), parent);
    case StartupModel::Id_:
        return new StartupPage(static_cast<StartupModel &>(model), parent);
    case PanelsModel::Id_:
        return new PanelsPage(static_cast<PanelsModel &>(model), parent);
    case ToolsModel::Id_:
        return new ToolsPage(static_cast<ToolsModel &>(model), context, parent);
    case HotKeyModel::Id_:
        return new HotKeyPage(static_cast<HotKeyModel &>(model), parent);
    case MiscModel::Id_:
        return new MiscPage(static_cast<MiscModel &>(model), context, parent);
    default:
        return nullptr;
    }
}

} // namespace korv
