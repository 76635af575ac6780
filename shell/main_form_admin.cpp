// The administrators' commands of the main window: editing the task tree (new
// nodes, copies, filters, search), branches carried to other databases
// (exchange archive, XML file, web), and the database updates.
#include "form_tree_dlg.h"
#include "form_veltra_tree_search.h"
#include "fw_main_session.h"
#include "fw_txt.h"
#include "main_form.h"
#include "main_form_private.h"
#include "shell_catalogue.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_tree_edit.h"
#include "shell_db_update.h"
#include "fw_sd_session.h"
#include "flow_service.h"
#include "program_folder.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "form_services.h"
#include "sys_register.h"
#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTreeWidget>

namespace {
// The rows a chooser returned: one list of key values per row.
QList<QVariantList> chosenRows(const QVariant &Value)
{
    // The chooser's result comes in two shapes. A list whose first element is itself a list holds
    // several rows, so ((5, "A"), (7, "B")) gives two rows. Only the first element is tested, so
    // the shapes must not be mixed.
    const QVariantList v = Value.toList();
    if (!v.isEmpty() && v.first().typeId() == QMetaType::QVariantList) {
        QList<QVariantList> rows;
        for (const QVariant &r : v)
            rows << r.toList();
        return rows;
    }
    // A flat list is the key values of one row: (5, "A") becomes a single row of two values.
    // Nothing chosen gives no rows rather than one empty row, so the caller's loop does not run.
    return v.isEmpty() ? QList<QVariantList>() : QList<QVariantList>{v};
}

// Reads a node of the main database into an object of its own, which the caller owns, apart from
// the one the tree shows. Null stands for "no such node", so each caller tests the result before
// using it.
std::unique_ptr<TpdTree> loadNode(qint64 ID)
{
    std::unique_ptr<TpdTree> n(new TpdTree(MainSession()));
    if (ID != 0)
        n->Load(ID);
    // An identifier still 0 means nothing was loaded: either ID was 0 or no node was found under
    // it.
    if (n->GetID() == 0)
        return nullptr;
    return n;
}

// A change of the tree made by one command: committed whole or not at all.
template <class F> void inOneTransaction(F &&Change)
{
    // Success does not commit here. The caller commits afterwards, or leaves that to a dialog as
    // btAddClick does. A failure rolls back everything uncommitted in the main session, not just
    // the work of Change, and the exception goes on so that the caller's commit and tree reload
    // are skipped.
    try {
        Change();
    } catch (...) {
        MainSession()->Rollback();
        throw;
    }
}
} // namespace

// Needs pmTree, miTreeProperties, TreeView, mUpdates and aCheckBase to exist already, since it
// inserts into them and connects to them. It must also run before UpdateTreeEditCommands, which
// uses the actions made here without testing them for null.
void TMainForm::buildTreeEditMenu()
{
    auto add = [this](QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key,
                      void (TMainForm::*Handler)()) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            // The key works only while the tree itself has the focus; with a wider context, Insert
            // or Ctrl+F pressed in a child window would reach the tree's commands.
            a->setShortcutContext(Qt::WidgetShortcut);
            // A widget shortcut fires only for a widget that holds the action, so being in the
            // menu is not enough.
            TreeView->addAction(a);
        }
        Menu->addAction(a);
        // Handler is captured by value because the parameter no longer exists when the action
        // fires.
        connect(a, &QAction::triggered, this, [this, Handler] { guarded([this, Handler] { (this->*Handler)(); }); });
        return a;
    };
    QMenu *addMenu = new QMenu(QStringLiteral("&Добавить"), this);
    addMenu->setObjectName(QStringLiteral("pmAdd"));
    // The submenu goes in before the properties item; the commands added to pmTree below go to its
    // end, in the order of the calls.
    pmTree->insertMenu(miTreeProperties, addMenu);
    btAdd = add(addMenu, "btAdd", QStringLiteral("Узел"), QKeySequence(Qt::Key_Insert), &TMainForm::btAddClick);
    btAddFromDict = add(addMenu, "btAddFromDict", QStringLiteral("Из справочника"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                        &TMainForm::btAddFromDictClick);
    btAddReport = add(addMenu, "btAddReport", QStringLiteral("Отчет"), QKeySequence(Qt::ALT | Qt::Key_Insert),
                      &TMainForm::btAddReportClick);
    btAddNsi = add(addMenu, "btAddNsi", QStringLiteral("&Справочник"), QKeySequence(), &TMainForm::btAddNsiClick);
    miTreeProperties->setShortcut(QKeySequence(Qt::Key_F3));
    miTreeProperties->setShortcutContext(Qt::WidgetShortcut);
    pmFind = add(pmTree, "pmFind", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F), &TMainForm::pmFindClick);
    btCopyTree = add(pmTree, "btCopyTree", QStringLiteral("&Копировать узел"), QKeySequence(), &TMainForm::btCopyTreeClick);
    btPasteTree = add(pmTree, "btPasteTree", QStringLiteral("&Вставить узел"), QKeySequence(), &TMainForm::btPasteTreeClick);
    // There is nothing to paste until btCopyTreeClick has stored a node.
    btPasteTree->setEnabled(false);
    btCloneTree = add(pmTree, "btCloneTree", QStringLiteral("Создать &фильтр"), QKeySequence(), &TMainForm::btCloneTreeClick);
    pmTree->addSeparator();
    miExport = add(pmTree, "miExport", QStringLiteral("&Экспортировать"), QKeySequence(), &TMainForm::miExportClick);
    miImport = add(pmTree, "miImport", QStringLiteral("&Импортировать"), QKeySequence(), &TMainForm::miImportClick);
    btExportFile = add(pmTree, "btExportFile", QStringLiteral("Экспортировать в фа&йл"), QKeySequence(),
                       &TMainForm::btExportFileClick);
    btImportFile = add(pmTree, "btImportFile", QStringLiteral("Импортировать из фай&ла"), QKeySequence(),
                       &TMainForm::btImportFileClick);
    btImportWeb = add(pmTree, "btImportWeb", QStringLiteral("Импортировать из &web"), QKeySequence(),
                      &TMainForm::btImportWebClick);

    connect(aCheckBase, &QAction::triggered, this, [this] { guarded([this] { dxBarCheckUpdateDBClick(); }); });
    dxbRunUpdate = add(mUpdates, "dxbRunUpdate", QStringLiteral("&Из файла"), QKeySequence(), &TMainForm::dxbRunUpdateClick);
}

void TMainForm::UpdateTreeEditCommands(bool Admin)
{
    // Paste is left out because it also depends on a copied node. Search stays enabled for
    // everyone, as it changes nothing.
    for (QAction *a : {btAdd, btAddFromDict, btAddReport, btAddNsi, btCopyTree, btCloneTree, miExport,
                       miImport, btExportFile, btImportFile, btImportWeb})
        a->setEnabled(Admin);
    // Both conditions count: an administrator who has copied nothing and another user after a copy
    // each find the command disabled.
    btPasteTree->setEnabled(Admin && CopiedNodeID != 0);
}

bool TMainForm::treeEditAllowed() const
{
    // The keys reach the commands whatever the menu shows: the check is here.
    TpdUserGroup *u = LoginContext().User;
    // With nobody logged in there is no user object, and the answer is no.
    return u && u->Groups()->FindByName(SysGroups::Administrators);
}

void TMainForm::btAddClick()
{
    // The new node becomes a child of the selected one, so without a selection there is no place
    // for it.
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    std::unique_ptr<TpdTree> node(new TpdTree(MainSession()));
    // The node is saved first, so the dialog edits one that already has an identifier, parent and
    // icon. There is no commit after this block: until the dialog ends, the row stays in the open
    // transaction.
    inOneTransaction([&] {
        node->SetParentID(selected->GetID());
        node->SetName(QStringLiteral("New node"));
        node->SetIconID(selected->IconID());
        node->Save();
    });
    // The dialog commits the new node with OK and rolls it back otherwise.
    if (TFormTreeDlg::EditNode(node.get()))
        LoadTaskTree(node->GetID());
}

// Saves without committing, like the two functions below, so that several nodes can share one
// transaction in addNodesFromBook. The returned object belongs to the caller.
TpdTree *TMainForm::AddNodeFromForm(TpdTree *Parent, int TreeNum, const QString &FormName, const QString &LibraryName)
{
    std::unique_ptr<TpdTree> n(new TpdTree(MainSession()));
    n->SetParentID(Parent->GetID());
    n->SetIconID(Parent->IconID());
    n->SetNum(TreeNum);
    n->SetForm(FormName);
    n->SetDll(LibraryName);
    // The visible name is looked up from the form's name; the catalogue row supplies only the
    // number, the form and the library.
    n->SetName(TpdVeltraObjectList::FindFormCaption(FormName));
    n->Save();
    return n.release();
}

TpdTree *TMainForm::AddNodeFromReport(TpdTree *Parent, const QString &FormName, const QString &Name, qint64 ReportID)
{
    std::unique_ptr<TpdTree> n(new TpdTree(MainSession()));
    n->SetParentID(Parent->GetID());
    // Report nodes get a fixed icon, while the other two kinds take over the parent's.
    n->SetIconID(3);
    // A report's node carries its number with the sign turned.
    n->SetNum(-ReportID);
    n->SetForm(FormName);
    n->SetDll(QString());
    n->SetName(Name);
    n->Save();
    return n.release();
}

TpdTree *TMainForm::AddNodeFromRefBook(TpdTree *Parent, const QString &Name, const QString &FilterName, int TreeNum)
{
    std::unique_ptr<TpdTree> n(new TpdTree(MainSession()));
    n->SetParentID(Parent->GetID());
    n->SetIconID(Parent->IconID());
    n->SetNum(TreeNum);
    // Every reference book node opens the same form from the same library; the tree number and the
    // filter name are what tell the books apart.
    n->SetForm(QStringLiteral("TFormBaseNSI2"));
    n->SetDll(QStringLiteral("form_.bpl"));
    n->SetName(Name);
    n->SetFilterName(FilterName);
    n->Save();
    return n.release();
}

// The common path of the three "add from a catalogue" commands: choose rows of Book, let Add make
// one node per row under the selected node, commit, show the last one. KeyFields fixes the order
// of the values in a row, so the indexes used inside Add must follow it.
void TMainForm::addNodesFromBook(int Book, const QString &KeyFields,
                                 const std::function<TpdTree *(TpdTree *, const QVariantList &)> &Add)
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    QVariant chosen;
    // A cancelled choice still ends the main session's transaction, so nothing stays open after
    // the chooser.
    if (!ChooseFromRefBook(KeyFields, chosen, Book, -100, QVariant(), true, true)) {
        MainSession()->Rollback();
        return;
    }
    qint64 last = 0;
    // All the rows share one transaction: if the third of five fails, the two nodes already saved
    // go as well.
    inOneTransaction([&] {
        for (const QVariantList &row : chosenRows(chosen)) {
            // Add hands over ownership. Only the object is freed at the end of each pass; the
            // saved node remains, and its identifier is kept for the selection.
            std::unique_ptr<TpdTree> n(Add(selected, row));
            last = n->GetID();
        }
    });
    // The choice was accepted but held no rows. Going on would call LoadTaskTree with 0, which
    // selects the saved node instead of a new one.
    if (last == 0) {
        MainSession()->Rollback();
        return;
    }
    MainSession()->Commit();
    LoadTaskTree(last);
}

void TMainForm::btAddFromDictClick()
{
    addNodesFromBook(6100, QStringLiteral("TreeNum;Name;LibraryName"), [this](TpdTree *Parent, const QVariantList &Row) {
        // The number is read as a floating-point value and rounded, so a field delivered as
        // 6099.9999 still gives 6100 where plain truncation would give 6099.
        return AddNodeFromForm(Parent, int(qRound64(Row.value(0).toDouble())), Row.value(1).toString(),
                               Row.value(2).toString());
    });
}

void TMainForm::btAddReportClick()
{
    addNodesFromBook(6114, QStringLiteral("FormName;Name;ID"), [this](TpdTree *Parent, const QVariantList &Row) {
        // The order here is form, name, identifier, as in the key fields; AddNodeFromReport turns
        // the identifier 57 into the node number -57.
        return AddNodeFromReport(Parent, Row.value(0).toString(), Row.value(1).toString(), Row.value(2).toLongLong());
    });
}

void TMainForm::btAddNsiClick()
{
    addNodesFromBook(6999, QStringLiteral("Name;FilterName;TreeNum"), [this](TpdTree *Parent, const QVariantList &Row) {
        // The tree number comes last in this catalogue's key fields, hence index 2 and not 0 as in
        // btAddFromDictClick.
        return AddNodeFromRefBook(Parent, Row.value(0).toString(), Row.value(1).toString(),
                                  int(qRound64(Row.value(2).toDouble())));
    });
}

void TMainForm::btCopyTreeClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    // Only the identifier is remembered. The node is read again when pasted, so changes saved in
    // between are part of the copy, and the same node can be pasted repeatedly.
    CopiedNodeID = selected->GetID();
    btPasteTree->setEnabled(true);
}

void TMainForm::btPasteTreeClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    std::unique_ptr<TpdTree> source = loadNode(CopiedNodeID);
    // Deleted meanwhile: nothing to paste.
    if (!source)
        return;
    // Pasted onto itself, the copy goes beside it.
    const qint64 parent = selected->GetID() == source->GetID() ? source->ParentID() : selected->GetID();
    // Kept outside the block because the copy object is freed at its end, while the tree reload
    // still needs the identifier.
    qint64 made = 0;
    inOneTransaction([&] {
        std::unique_ptr<TpdTree> copy(CopyTreeNode(MainSession(), source.get(), true, 0, parent));
        made = copy->GetID();
    });
    MainSession()->Commit();
    LoadTaskTree(made);
}

void TMainForm::btCloneTreeClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    std::unique_ptr<TpdTree> source = loadNode(selected->GetID());
    if (!source)
        return;
    qint64 made = 0;
    // The copy goes under the node it was made from, and that node is marked in the same
    // transaction, so a failed save of either leaves neither the copy nor the mark.
    inOneTransaction([&] {
        std::unique_ptr<TpdTree> copy(CopyTreeNode(MainSession(), source.get(), false, 1, source->GetID()));
        made = copy->GetID();
        source->SetIsClone(1);
        source->Save();
    });
    MainSession()->Commit();
    LoadTaskTree(made);
}

void TMainForm::pmFindClick()
{
    qint64 id = 0;
    // Both tests are needed: the dialog can be accepted with no node found, and 0 would make
    // LoadTaskTree select the saved node.
    if (TFormVeltraTreeSearchDlg::ShowTreeSearch(QStringLiteral("Поиск узла"), id) == QDialog::Accepted && id != 0)
        LoadTaskTree(id);
}

// ---- the exchange database

void TMainForm::miExportClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    std::unique_ptr<TpdTree> node = loadNode(selected->GetID());
    if (!node)
        return;
    // Runs before the exchange database is touched: copyBranch goes down through the children
    // without a check of its own and would never end on a cycle.
    CheckSubtreeHasNoCycle(node.get());
    // A fresh exchange database gets the branch with new identifiers, parents first.
    RestoreEmptyExchangeDatabase();
    TDMSession *exchange = ExchangeDatabaseSession();
    try {
        // The top keeps the parent number it has in the main database. miImportClick relies on
        // this when it looks for the node whose parent is not in the archive.
        copyBranch(node.get(), exchange, node->ParentID());
        exchange->Commit();
    } catch (...) {
        exchange->Rollback();
        throw;
    }
    // The archive is written only after the commit, so a failed copy never gets this far.
    SaveExchangeDatabase(DataFolder(), true);
}

void TMainForm::miImportClick()
{
    if (!treeEditAllowed())
        return;
    const QString archive = ChooseZipFile();
    if (archive.isEmpty())
        return;
    TDMSession *exchange = ExchangeDatabaseSession();
    // The session is disconnected before the archive is unpacked and connected again only
    // afterwards, so it opens the unpacked data and not what it had open before.
    exchange->SetConnected(false);
    exchange->UserName = LoginContext().User ? LoginContext().User->Name() : QString();
    if (!UnpackExchangeDatabase(archive))
        return;
    try {
        exchange->SetConnected(true);
    } catch (const EVeltraError &) {
        raiseError(QStringLiteral("Ошибка при подключении к базе данных в файле ") + archive);
    }
    TpdTree *selected = SelectedNode();
    qint64 made = 0;
    try {
        std::unique_ptr<TpdTreeList> nodes(TPDListCreate<TpdTreeList>::All(exchange));
        if (nodes->Count() == 0)
            raiseError(QStringLiteral("Ошибка импорта."));
        // The top of the archive's branch: the first node whose parent is not in the archive.
        QSet<qint64> ids;
        for (int i = 0; i < nodes->Count(); ++i)
            ids.insert(nodes->Items(i)->GetID());
        // The first node is the fallback if every parent is found in the archive. Otherwise, with
        // nodes 10, 11 and 12 under parents 3, 10 and 11, only 3 is missing from the set, so 10 is
        // the top.
        TpdTree *top = nodes->Items(0);
        for (int i = 0; i < nodes->Count(); ++i)
            if (!ids.contains(nodes->Items(i)->ParentID())) {
                top = nodes->Items(i);
                break;
            }
        std::unique_ptr<TpdTree> branch = std::make_unique<TpdTree>(exchange);
        branch->Load(top->GetID());
        // copyBranch reads the children from the object, so the whole subtree is loaded first,
        // while the exchange session is still connected.
        branch->LoadSubtree();
        // Without a selected node the branch goes under the parent number stored in the archive.
        const qint64 parent = selected ? selected->GetID() : branch->ParentID();
        made = copyBranch(branch.get(), MainSession(), parent);
    } catch (const EVeltraError &) {
        // Part of the branch may already be saved in the main database; the rollback removes it
        // before the error is shown.
        MainSession()->Rollback();
        exchange->SetConnected(false);
        raiseError(QStringLiteral("Ошибка импорта."));
    }
    exchange->SetConnected(false);
    MainSession()->Commit();
    LoadTaskTree(made);
}

// Source and Target may belong to different databases: export copies from the main one to the
// exchange one, import the other way. Nothing is committed here; the caller commits or rolls back
// the whole branch. Only the top's identifier matters to the caller, so the results of the inner
// calls are dropped.
qint64 TMainForm::copyBranch(TpdTree *Source, TDMSession *Target, qint64 ParentID)
{
    std::unique_ptr<TpdTree> copy(new TpdTree(Target));
    // Only the properties named here are carried over; a new property of the node is lost in
    // export and import until it is added. The identifier and the parent are absent on purpose,
    // since both differ in the target.
    for (const char *name : {"Name", "Num", "Dll", "Form", "FormSettings", "IconID", "FilterName", "FilterSQL", "Order",
                             "Description", "ShowToolbar", "IsClone", "SyncURL", "HelpURL"})
        copy->setProperty(name, Source->property(name));
    copy->SetParentID(ParentID);
    // Saved before the children, because they need this copy's identifier as their parent.
    copy->Save();
    TpdTreeList *children = Source->Children();
    for (int i = 0; i < children->Count(); ++i)
        copyBranch(children->Items(i), Target, copy->GetID());
    return copy->GetID();
}

// ---- XML files

void TMainForm::btExportFileClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    QString name = Ui().chooseSaveFile(QStringLiteral("Экспортировать в файл"), QString(),
                                       QStringLiteral("Файлы XML (*.xml)"));
    if (name.isEmpty())
        return;
    name = TreeXmlFileName(name);
    std::unique_ptr<TpdTree> node = loadNode(selected->GetID());
    if (!node)
        return;
    const QByteArray xml = TaskTreeXml(node.get()).toByteArray(2);
    QFile f(name);
    // A write shorter than the data, as on a full disk, counts as a failure just like a file that
    // cannot be opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml) != xml.size())
        raiseError(QStringLiteral("Не удалось записать файл ") + name);
    ShowTrayBalloon(QStringLiteral("Экспорт узлов"), QStringLiteral("Сохранено в  ") + name, BalloonKind::Info);
}

void TMainForm::importTreeDocument(const QDomDocument &Document, TpdTree *Parent)
{
    qint64 parent = Parent->GetID();
    QStringList unread;
    // A failure leaves nothing of the branch behind.
    inOneTransaction([&] { unread = ReadTreeNodesXml(MainSession(), Document.documentElement(), parent); });
    // The nodes that were read are kept even when some processes were not; the message afterwards
    // lists those and undoes nothing.
    MainSession()->Commit();
    if (!unread.isEmpty())
        OutputMessage(UnreadProcessesText(unread));
    LoadTaskTree(parent);
}

void TMainForm::btImportFileClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    const QString name = Ui().chooseOpenFile(QStringLiteral("Импортировать из файла"), QString(),
                                             QStringLiteral("Файлы XML (*.xml)"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Не удалось открыть файл ") + name);
    QDomDocument doc;
    QString error;
    int line = 0;
    // The parser's line number goes into the message so that the user can find the faulty place in
    // the file.
    if (!doc.setContent(&f, &error, &line))
        raiseError(QStringLiteral("Ошибка в файле ") + name + QStringLiteral(" (строка %1): ").arg(line) + error);
    importTreeDocument(doc, selected);
}

void TMainForm::btImportWebClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || !treeEditAllowed())
        return;
    const QString url = selected->SyncURL().trimmed();
    if (url.isEmpty())
        return;
    // Nodes name modules and filters: they come only from a server that proves who it is.
    if (!IsSecureOrLocalUrl(url))
        raiseError(QStringLiteral("Узлы дерева загружаются только по адресу https://: ") + url);
    const QByteArray body = HttpGet(url);
    QDomDocument doc;
    // An answer that is not XML ends the command without a message and without touching the tree,
    // unlike the import from a file, which reports the error.
    if (!doc.setContent(body) || doc.documentElement().isNull())
        return;
    importTreeDocument(doc, selected);
}

// ---- database updates

void TMainForm::dxBarCheckUpdateDBClick()
{
    // The cast gives null when the main session is of another kind. The download is passed in as a
    // function, so the update check itself does not depend on how the data is fetched.
    CheckDatabaseUpdates(qobject_cast<TSDSession *>(MainSession()), Upgrade.dbUrl,
                         [](const QString &Url) { return HttpGet(Url); });
}

void TMainForm::dxbRunUpdateClick()
{
    // UpdateTreeEditCommands does not manage this action, so the right is checked here.
    if (!IsAdministrator())
        return;
    const QString name = Ui().chooseOpenFile(QStringLiteral("Из файла"), TVeltraInit::ProgramFilePath(QStringLiteral("UPDATE")),
                                             QStringLiteral("bin (*.bin)"));
    // A cancelled dialog gives an empty name; a typed name of a file that does not exist is
    // ignored in the same way.
    if (!name.isEmpty() && QFile::exists(name))
        ApplyLocalDatabaseUpdate(qobject_cast<TSDSession *>(MainSession()), name);
}
