/*
 * A grid window whose rows come from a list picked by ListMode, with the mode value read as a
 * name, an id, a map of fields or a pair of ids. The base's insert and delete actions are rewired
 * to InsertMol and DeleteMol. Both end with a refresh, so that the grid shows what the change
 * left.
 */
#include "sprstd_mol.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "sprstd_script_lists.h"
#include "sprstd_grid_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAction>

TFormMol::TFormMol(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("МОЛы"));
    ListMode = 10;
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("TabNum", "Таб. номер", 80));
    cols->addColumn(BookColumn("Name", "ФИО", 200, true));
    cols->addColumn(BookColumn("PdrName", "Подразделение", 140, true));
    GridColumn post = BookColumn("PostName", "Должность", 120, true);
    post.editorKind = GridEditorKind::Button;
    cols->addColumn(post);
    cols->addColumn(BookColumn("DatIn", "Принят", 80));
    cols->addColumn(BookColumn("DatOut", "Уволен", 80));
    // Without this the base's handlers would run on each click along with the ones connected
    // below.
    for (QAction *a : {aInsert, aDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { InsertMol(); });
    connect(aDelete, &QAction::triggered, this, [this] { DeleteMol(); });
    resize(760, 420);
}

TPDList *TFormMol::likeName(const QString &Name)
{
    // Typed text reaches the script as a bound parameter only.
    return CreateListByBoundScript(&TpdMolList::staticMetaObject, GetSession(), &TpdMol::staticMetaObject,
                                   QStringLiteral("CreateLikeName"), {QStringLiteral("aName")}, {Name});
}

void TFormMol::CreateListForMode()
{
    // Without params the value is empty, which reads as the name "" or the id 0.
    const QVariant v = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 9: List = likeName(v.toString()); return;
    case 10: List = TpdEmployesList::CreateMol(GetSession(), &TpdMol::staticMetaObject); return;
    case 11: List = TpdEmployesList::CreateMolByPdr(GetSession(), v.toLongLong()); return;
    case 12: {
        // A condition comes as field values, never as SQL text.
        const QVariantMap m = v.toMap();
        // QMap gives keys() and values() in the same order, so names and values pair up: {A: 1, B:
        // 2} becomes "A;B" and [1, 2].
        if (m.isEmpty())
            List = TPDListCreate<TpdMolList>::Empty(GetSession());
        else
            List = TPDList::CreateByFilterValues(&TpdMolList::staticMetaObject, GetSession(), &TpdMol::staticMetaObject,
                                                 QStringList(m.keys()).join(QLatin1Char(';')), QVariant(m.values()));
        return;
    }
    case 13: {
        // value() turns a missing element into 0 instead of failing on a short list.
        const QVariantList l = v.toList();
        List = TpdEmployesList::CreateMolByPdrPost(GetSession(), l.value(0).toLongLong(), l.value(1).toLongLong());
        return;
    }
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

TPDList *TFormMol::CreateListByValue(int ListMode, const QVariant &Value)
{
    // The name comes from Value in upper case, not from the window's params.
    if (ListMode == 9)
        return likeName(Value.toString().toUpper());
    return TFormBaseCxGridNSI::CreateListByValue(ListMode, Value);
}

void TFormMol::InsertMol()
{
    TpdTree *node = FindRefBookNode(6039);
    const TFormClass *cls = node ? GetTreeNodeFormClass(node) : nullptr;
    if (!cls) {
        Ui().message(QStringLiteral("Не могу найти справочник сотрудников - 6039"));
        return;
    }
    TPDObject *current = CurrentObject();
    // The current row's ID is the chooser's starting value; an empty grid passes none.
    QVariant value = current ? QVariant(current->GetID()) : QVariant();
    ChooseFromFormClass(cls, QStringLiteral("ID"), value, node, 10, QVariant(), QString(), false, false, QString(),
                        GetSession(), true, this);
    // The chooser's result is not looked at: the list is read again even after a cancelled choice.
    RefreshExecute(true);
}

void TFormMol::DeleteMol()
{
    // An exception from the delete skips both the commit and the refresh.
    DeleteExecute();
    GetSession()->Commit();
    RefreshExecute(true);
}
