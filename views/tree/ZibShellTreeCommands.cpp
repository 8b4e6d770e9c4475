// The tree's commands: verbs on the selected node, the key table, the
// double click, the context menu and renaming in place. Every file
// operation is one of the engine's verbs; the tree only decides which verb
// runs on which node, adjusts its nodes and reports what happened.
#include "views/tree/ZibShellTree.h"

#include "platform/core/MessageBox.h"
#include "platform/core/WaitCursor.h"
#include "views/common/CommandRefusal.h"
#include "views/common/ZibSelectionStateImageList.h"
#include "shell/ShellScout.h"
#include "views/common/PasteReport.h"
#include "views/link/ZibShellLink.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

using platform::TreeNode;

namespace {

// Verbs that would move, rename or remove their object, or make a shortcut
// beside it. The top-level node is the administrator's root: none of them
// runs on it, since each would write in the folder above the root.
bool WritesBesideObject(const QString& verb)
{
    return IsVerb(verb, "delete") || IsVerb(verb, "cut") || IsVerb(verb, "rename") || IsVerb(verb, "link");
}

// Verbs a read-only pane does not run.
bool ChangesFiles(const QString& verb)
{
    return IsVerb(verb, "delete") || IsVerb(verb, "cut") || IsVerb(verb, "paste");
}

// While the top-level node's menu is shown, the verbs that would write
// above the root are refused before they run; every other verb is decided
// as it would be without this (the program's handler, else ReadOnly).
class RootVerbVeto {
public:
    RootVerbVeto(TShellScout& engine, bool active)
        : m_engine(engine)
        , m_saved(engine.OnContextMenuSelect)
    {
        if (!active)
            return;
        m_engine.OnContextMenuSelect = [saved = m_saved, &engine](const QString& verb, bool& execute) {
            if (WritesBesideObject(verb))
                execute = false;
            else if (saved)
                saved(verb, execute);
            else
                execute = !(engine.ReadOnly && ChangesFiles(verb));
        };
    }
    ~RootVerbVeto() { m_engine.OnContextMenuSelect = std::move(m_saved); }
    RootVerbVeto(const RootVerbVeto&) = delete;
    RootVerbVeto& operator=(const RootVerbVeto&) = delete;

private:
    TShellScout& m_engine;
    TShellScout::TOnContextMenuSelectEvent m_saved;
};

} // namespace

// ---- Verbs ---------------------------------------------------------------------------

bool TZibShellTree::RunVerb(const QString& Verb)
{
    TreeNode* node = selected();
    if (!node)
        return false;
    if (!node->parent() && WritesBesideObject(Verb))
        return false;
    AllowEngineRename(!isReadOnly() && node->parent()); // never the top-level node
    const bool paste = IsVerb(Verb, "paste");
    const QStringList files{SelectedFolder()};

    bool result = true;
    const bool ran = ItemOf(node) != nullptr;
    if (ran)
        result = SelectObject(*node) && FBrowser->ExecuteVerb(Verb);
    // The verb may have run an event loop (questions, progress): only the
    // selection is trusted from here on.
    if (!result)
        return false;
    if (IsVerb(Verb, "delete")) {
        FNotifyAtOnce = true;
        DoOperation(Operation(sopDelete) | Operation(sopRemove), files, QString());
    } else if (paste && ran) {
        ReportPaste(FBrowser->LastOutcome(), SelectedFolder()); // what it made comes with the change registry
    } else if (IsVerb(Verb, "cut")) {
        if (TreeNode* cut = selected())
            cut->setCut(true);
    }
    return true;
}

QString TZibShellTree::SelectionRefusal(const QString& Verb)
{
    const bool paste = IsVerb(Verb, "paste");
    TreeNode* node = selected();
    if (!node)
        return panes::NothingSelected(Verb);
    if (!ItemOf(node))
        return {}; // a node of the program's own: the verb decides, as before
    const QString what = panes::SelectionName(node->text(), 1);
    if (!node->parent() && WritesBesideObject(Verb))
        return panes::CannotApply(Verb, what, panes::TopFolderReason());
    if (isReadOnly() && (ChangesFiles(Verb) || IsVerb(Verb, "rename")))
        return panes::CannotApply(Verb, paste ? QStringLiteral("в %1").arg(what) : what, panes::ViewOnlyPaneReason());
    if (paste) {
        if (QString nothing = panes::NothingToPaste(); !nothing.isEmpty())
            return nothing;
    }
    if (!SelectObject(*node))
        return {}; // gone meanwhile: the verb itself finds out
    if (paste)
        return panes::PasteTargetRefusal(FBrowser->GetAttributes(panes::TargetAttributesMask()), node->text());
    return panes::ObjectRefusal(*FBrowser, Verb, what);
}

bool TZibShellTree::SelectObject(const TreeNode& Node)
{
    const TZibShellTreeItem* item = ItemOf(&Node);
    if (!item)
        return false;
    FBrowserFolder.reset(); // the engine leaves the folder new records would be made in
    try {
        FBrowser->SetAbsoluteIDList(item->AbsoluteIDList().get());
    } catch (const EShellScoutError&) {
        return false; // the folder that held it is gone
    }
    return true;
}

// ---- Context menu ----------------------------------------------------------------------

void TZibShellTree::contextMenu(QPoint Pos, bool FromKeyboard)
{
    TreeNode* node = selected();
    if (!node || !ShellContextMenu) {
        platform::TreeControl::contextMenu(Pos, FromKeyboard); // the control's own menu
        return;
    }
    QString verb;
    ShowContextMenu(FromKeyboard ? MenuPoint(*node) : mapToGlobal(Pos), verb);
}

void TZibShellTree::ShowContextMenu(QPoint Point, QString& Verb)
{
    const MenuCommandScope command(*this, Verb);
    TreeNode* node = command ? selected() : nullptr;
    const TZibShellTreeItem* item = ItemOf(node);
    if (!item || !SelectObject(*node))
        return;
    AllowEngineRename(!isReadOnly() && node->parent()); // never the top-level node
    const IdListPtr absolute = item->AbsoluteIDList();
    const QStringList nodeFiles{SelectedFolder()};
    {
        const RootVerbVeto keepRoot(*FBrowser, !node->parent());
        ShowEngineMenu(Point, Verb, isReadOnly(), FShowOptions);
    }
    // The menu ran an event loop: `node` may be gone.
    if (IsVerb(Verb, "delete") && FBrowser->LastOutcome().changedFiles()) { // not when called off
        FNotifyAtOnce = true;
        DoOperation(Operation(sopDelete) | Operation(sopRemove), nodeFiles, QString());
    } else if (IsVerb(Verb, "cut")) {
        if (TreeNode* cut = StillSelected(absolute.get()))
            cut->setCut(true);
    } else if (IsVerb(Verb, "paste")) {
        ReportPaste(FBrowser->LastOutcome(), SelectedFolder()); // what it made comes with the change registry
    }
}

QPoint TZibShellTree::MenuPoint(const TreeNode& Node) const
{
    return mapToGlobal(nodeRect(Node, platform::ItemRect::Label).bottomRight());
}

TreeNode* TZibShellTree::StillSelected(PCItemIDList Absolute) const
{
    TreeNode* node = selected();
    const TZibShellTreeItem* item = ItemOf(node);
    return item && SameIDList(item->AbsoluteIDList().get(), Absolute) ? node : nullptr;
}

// ---- Keyboard and mouse ------------------------------------------------------------------

bool TZibShellTree::keyDown(QKeyEvent& Event)
{
    FSelectTimer->setInterval(KeyboardInterval);
    if (isEditing())
        return platform::TreeControl::keyDown(Event);
    // Enter opens nothing and Backspace goes nowhere: they are not the tree's keys.
    PaneKeys keys;
    keys.consumesPlainKeys = false;
    keys.selectAll = [this] {
        if (FShellLink)
            FShellLink->SelectAllItems(this); // the list selects all and takes the focus
    };
    keys.paste = [this] {
        if (RefuseCommand(QStringLiteral("paste")) || !InvokeVerb(QStringLiteral("paste")))
            return;
        // The keyboard's own report, once the paste has done something.
        TZibShellOperations done = 0;
        QStringList files;
        if (PasteReport(FBrowser->LastOutcome(), done, files))
            DoOperation(Operation(sopPaste) | Operation(sopAdd), files, GetNodePath(selected()));
    };
    // Cleared when shown, or the control would ask for its own menu as well.
    keys.menu = [this] {
        TreeNode* node = selected();
        if (!ShellContextMenu || !node)
            return false;
        QString verb;
        ShowContextMenu(MenuPoint(*node), verb);
        return true;
    };
    return RunPaneKey(Event, keys) || platform::TreeControl::keyDown(Event);
}

bool TZibShellTree::mouseDown(QMouseEvent& Event)
{
    const bool left = Event.button() == Qt::LeftButton;
    if (left && Event.type() == QEvent::MouseButtonPress)
        FSelectTimer->setInterval(ClickInterval);
    if (platform::TreeControl::mouseDown(Event))
        return true;
    if (left && Event.type() == QEvent::MouseButtonPress && CheckBoxes && FShellLink && stateImages()) {
        TreeNode* node = nodeAt(Event.position().toPoint());
        const TZibShellTreeItem* item = ItemOf(node);
        if (item && nodeRect(*node, platform::ItemRect::StateIcon).contains(Event.position().toPoint())) {
            ToggleSelectionCheck(item->AbsoluteIDList().get(), node->stateIndex() == cstChecked);
            UpdateAncestorStates(node);
            UpdateDescendantStates(node);
            FShellLink->ViewsChanged(this);
            return true;
        }
    }
    if (!left || Event.type() != QEvent::MouseButtonDblClick || !ShowsFiles())
        return false;
    TreeNode* node = nodeAt(Event.position().toPoint());
    if (!node || node != selected() || !SelectObject(*node) || FBrowser->IsFolder())
        return false; // folders expand and collapse as the control does it
    InvokeVerb(QStringLiteral("default"));
    return true;
}

// ---- Renaming in place -----------------------------------------------------------------

void TZibShellTree::StartRename()
{
    TreeNode* node = selected();
    if (!node)
        return;
    // A file's name (ShowFiles=1) is offered without its extension, a folder's whole.
    bool folder = true;
    if (SelectObject(*node))
        folder = FBrowser->IsFolder();
    editText(*node, folder ? platform::EditSelection::WholeName : platform::EditSelection::BaseName);
}

bool TZibShellTree::canEdit(TreeNode& Node)
{
    if (!platform::TreeControl::canEdit(Node))
        return false;
    if (!ItemOf(&Node))
        return true;
    // Renaming the top-level node would move the administrator's root.
    return Node.parent() && SelectObject(Node) && FBrowser->CanRename();
}

bool TZibShellTree::RenameItem(TreeNode& Node, QString& Text)
{
    TZibShellTreeItem* item = ItemOf(&Node);
    if (!item)
        return false;
    // The name left as it was renames nothing and reports nothing (its
    // text may stand for bytes that are not UTF-8).
    if (Text == Node.text())
        return true;
    const QStringList files{GetNodePath(&Node)};
    if (!SelectObject(Node))
        return false;
    const bool renamed = RenameCurrentObject(Text, true);
    Node.setText(Text);
    if (renamed) {
        // The node's lists name the new item; its children are made afresh under it.
        item->RelativeIDList = FBrowser->GetObjectIDList();
        const bool wasExpanded = Node.isExpanded();
        const bool hasChildren = ShowsFiles() ? FBrowser->IsFolder() : FBrowser->HasSubFolders();
        EmptyNode(Node);
        Node.setHasChildren(hasChildren);
        if (wasExpanded && hasChildren)
            Expand(Node);
        if (&Node == selected())
            NotifyLink(&Node);
        DoOperation(Operation(sopRename), files, Text); // a refused rename did nothing to report
    }
    return true;
}

// ---- Checkboxes ---------------------------------------------------------------------------

void TZibShellTree::SetCheckBoxes(bool Value)
{
    CheckBoxes = Value;
    ShowCheckStates(Value);
    if (TreeNode* top = firstNode())
        UpdateDescendantStates(top);
}

void TZibShellTree::UpdateAncestorStates(TreeNode* Node)
{
    if (!FShellLink)
        return;
    for (TreeNode* node = Node; node && node->parent(); node = node->parent()) {
        if (const TZibShellTreeItem* item = ItemOf(node))
            node->setStateIndex(FShellLink->SelectionList()->GetIDListState(item->AbsoluteIDList().get()));
    }
}

void TZibShellTree::UpdateDescendantStates(TreeNode* Node)
{
    if (!Node || !FShellLink)
        return;
    if (const TZibShellTreeItem* item = ItemOf(Node))
        Node->setStateIndex(CheckBoxes ? FShellLink->SelectionList()->GetIDListState(item->AbsoluteIDList().get()) : 0);
    if (!Node->isExpanded())
        return;
    for (int i = 0; i < Node->childCount(); ++i)
        UpdateDescendantStates(Node->child(i));
}
