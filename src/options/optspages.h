#pragma once

#include "options/optsdata.h"

#include <QHash>
#include <QString>
#include <array>
#include <span>

namespace korv {

// The record a check box edits.
enum class OptRec : quint8 { Settings, Pane, Settings2, Settings3, Settings4, HotKey };

// One check box bound to one flag bit; `inverted`: the box is checked while the bit is clear.
struct CheckDef
{
    int id;
    const char *text;
    OptRec rec;
    int bit;
    bool inverted = false;
};

// The value model of one page: the state of its controls, loaded from and stored into the edited
// copy, with the page's enabling and validation rules. It knows no widgets.
class OptsPageModel
{
public:
    virtual ~OptsPageModel() = default;

    // The page's dialog number, also its help reference.
    virtual int Id() const = 0;
    virtual QString Caption() const = 0;
    virtual std::span<const CheckDef> Checks() const = 0;

    virtual void Load(const OptsData &data);
    virtual void Store(OptsData &data) const;
    // The control whose value is refused (its message is the page's to show), or 0.
    virtual int Validate() const { return 0; }
    virtual bool IsEnabled(int) const { return true; }

    bool Check(int id) const { return m_checks.value(id); }
    void SetCheck(int id, bool on) { m_checks[id] = on; }

protected:
    QHash<int, bool> m_checks;
};

class GeneralModel : public OptsPageModel
{
public:
    enum : int { Id_ = 906, OpenFolders = 1367, OpenWith = 1318, Updates = 1349, UpdateFrequency = 1350 };
    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override;
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;
    bool IsEnabled(int id) const override { return id != Updates && id != UpdateFrequency; }
};

class StartupModel : public OptsPageModel
{
public:
    enum : int { Id_ = 932, NewWindow = 1360, ExistingWindow = 1362, Prompt = 1361, Navigate = 1370,
                 Folder1 = 1371, Folder2 = 1372, Browse1 = 1373, Browse2 = 1374, StartWnd = 1375,
                 StartWndList = 1376 };
    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override;
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;
    int Validate() const override;
    bool IsEnabled(int id) const override;

    // 1360, 1362 or 1361.
    int instanceChoice = Prompt;
    std::array<QString, 2> folders;
    // 0 minimized, 1 maximized, 2 iconized.
    int startWindow = 0;

private:
    bool m_askedBefore = true;
};

class PanelsModel : public OptsPageModel
{
public:
    enum : int { Id_ = 907, SingleClick = 1073, UnderlineHot = 1074, UnderlineCold = 1075, HistSize = 1081 };
    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override;
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;
    bool IsEnabled(int id) const override;

    // Checking an underline box needs single-click activation: true when the user must be asked.
    bool NeedsSingleClick(int id, bool on) const;
    // The answer: yes checks single-click activation as well, no takes the clicked box back.
    void ResolveSingleClick(int id, bool yes);

    quint32 histSize = 20;

private:
    quint32 m_offered = 0;
};

class ToolsModel : public OptsPageModel
{
public:
    enum : int { Id_ = 996, List = 1453, Internal = 1242, External = 1243, InternalOptions = 1244,
                 ExternalOptions = 1245, Suggestions = 1397, Confirm = 1455 };
    struct ToolValues
    {
        bool external = false;
        bool askMany = false;
        quint32 manyFiles = 1;
        bool askLarge = false;
        quint32 largeKB = 0;
        bool operator==(const ToolValues &) const = default;
    };
    static constexpr int kToolCount = 6;

    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override { return {}; }
    // The internal tools bring their own options pages.
    bool IsEnabled(int id) const override { return id != InternalOptions; }
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;

    static QString ToolName(int tool);
    // Only the editor and the viewer have confirmations.
    static bool HasConfirmations(int tool) { return tool == 0 || tool == 1; }

    int selected = 0;
    std::array<ToolValues, kToolCount> tools;
};

class HotKeyModel : public OptsPageModel
{
public:
    enum : int { Id_ = 933, Create = 1283, SuperE = 1284, CustomKey = 1285, Ask = 1286, KeyBox = 1287,
                 CtrlSuper = 1388, EscAction = 1352 };
    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override;
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;
    bool IsEnabled(int id) const override;

    bool custom = false;
    quint32 keysym = 0;
    quint32 modifiers = 0;
    int escAction = 0;
};

// The four values of the Drag and Drop dialog, kept on the Misc page.
struct DnDValues
{
    int protocol = 0;
    bool menuOnLeftDrop = false;
    bool menuOnRightDrop = true;
    bool moveAcrossDrives = false;
    bool operator==(const DnDValues &) const = default;
};

class MiscModel : public OptsPageModel
{
public:
    enum : int { Id_ = 909, FlatToolbars = 1484, ActiveFolderInTitle = 1305, UncInTitle = 1132,
                 ZipFolders = 1384, DragDrop = 1394 };
    int Id() const override { return Id_; }
    QString Caption() const override;
    std::span<const CheckDef> Checks() const override;
    void Load(const OptsData &data) override;
    void Store(OptsData &data) const override;
    bool IsEnabled(int id) const override;

    DnDValues dnd;
};

} // namespace korv
