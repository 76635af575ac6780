/*
 * Lists natural persons in a grid and passes insert, copy, edit and view to one operations object
 * that works with the person dialog. The constructor replaces the base window's action handlers
 * with the window's own commands, and each command does nothing until the dataset is active. The
 * operations object is built by the first command and then kept. List modes 1 and 2 narrow the
 * list, the first by organisation, the second by name and organisation through a bound script. A
 * name that was looked up and not found can be added after a question.
 */
#include "sprstd_people.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_script_lists.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_people_dlg.h"
#include "ui_service.h"
#include <QAction>

TFormPeople::TFormPeople(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Физические лица"));
    GridColumnSet *cols = Grid->columns();
    GridColumn name = BookColumn("Name", "Ф.И.О.", 140);
    name.maxLength = 200;
    cols->addColumn(name);
    cols->addColumn(BookColumn("Kod", "Код", 60));
    cols->addColumn(BookColumn("Address", "Адрес", 160));
    cols->addColumn(BookColumn("Telephone", "Телефон", 100));
    cols->addColumn(BookColumn("Passport", "Паспортные данные", 140));
    cols->addColumn(BookColumn("Email", "Email", 120));
    GridColumn org = BookColumn("Org.Name", "Сотрудник организации", 160, true);
    org.editorKind = GridEditorKind::Button;
    cols->addColumn(org);
    cols->addColumn(BookColumn("Owner", "Пользователь", 80, true, false));
    cols->addColumn(BookColumn("ChangeTime", "Время изменения", 120, true, false));
    FDataset->AddField(QStringLiteral("OrgID"), FieldType::LargeInt);
    // With one field declared, the columns' fields must be too, or they stay empty.
    declareColumnFields(this);
    // With a null slot, disconnect drops every connection from the signal to this window. It has
    // to come before the connects below, or it would remove those too; without it an inherited
    // handler would run beside the new one.
    for (QAction *a : {aInsert, aCopy, aEdit, aForm})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { InsertExecute(); });
    connect(aCopy, &QAction::triggered, this, [this] { CopyExecute(); });
    connect(aEdit, &QAction::triggered, this, [this] { EditExecute(); });
    connect(aForm, &QAction::triggered, this, [this] { aFormExecute(); });
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFormPeople::~TFormPeople() = default;

const TFormClass *TFormPeople::GetDialogClass() { return TFormClassOf<TFormPeopleDlg>(); }

// Built once, so the dataset, the tree and the auto-commit flag are taken as they stand at the
// first command. OnNewObject differs: it reads the list mode and the parameters anew for each new
// person. Without parameters auto-commit is off.
TOperationsDlg &TFormPeople::ops()
{
    if (!m_ops) {
        m_ops = std::make_unique<TOperationsDlg>();
        m_ops->Dataset = FDataset;
        m_ops->AutoCommit = GetParams() && GetParams()->AutoCommit;
        m_ops->DialogClass = GetDialogClass();
        m_ops->SetListForm(this);
        m_ops->Tree = Tree;
        // A person added to an organisation's list belongs to it.
        m_ops->OnNewObject = [this](TPDObject *Obj) {
            if (ListMode == 1 && GetParams())
                Obj->setProperty("OrgID", QVariant::fromValue<qint64>(GetParams()->ModeValue.toLongLong()));
        };
    }
    return *m_ops;
}

bool TFormPeople::listOpen() const { return FDataset->Active(); }

void TFormPeople::InsertExecute()
{
    if (listOpen())
        ops().InsertRecord();
}

void TFormPeople::EditExecute()
{
    if (listOpen())
        ops().EditRecord();
}

void TFormPeople::CopyExecute()
{
    if (listOpen())
        ops().CopyRecord();
}

void TFormPeople::aFormExecute()
{
    if (listOpen())
        ops().ViewRecord();
}

void TFormPeople::CreateListForMode()
{
    const QVariant v = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 1:
        // Without parameters the value converts to 0, and the list holds the persons whose OrgID
        // is 0.
        List = TPDListCreate<TpdPeopleList>::ByFilterValues(GetSession(), QStringLiteral("OrgID"),
                                                            QVariant::fromValue<qint64>(v.toLongLong()));
        return;
    case 2: List = CreateListByValue(2, v); return;
    default: TFormBaseNSI::CreateListForMode();
    }
}

TPDList *TFormPeople::CreateListByValue(int ListMode, const QVariant &Value)
{
    if (ListMode != 2)
        return TFormBaseNSI::CreateListByValue(ListMode, Value);
    // ("abc", 5) is bound as "ABC" and 5. Entries that are absent do not fail: value() yields an
    // empty variant, which becomes an empty name or organisation 0.
    const QVariantList v = Value.toList();
    return CreateListByBoundScript(&TpdPeopleList::staticMetaObject, GetSession(), &TpdPeople::staticMetaObject,
                                   QStringLiteral("CreateLikeName"), {QStringLiteral("aName"), QStringLiteral("OrgID")},
                                   {v.value(0).toString().toUpper(), QVariant::fromValue<qint64>(v.value(1).toLongLong())});
}

// Returns the new person's identifier, or 0 when the user declines; No is the default button, so a
// hasty Enter adds nothing.
TObjectID TFormPeople::AddNotFound(const QVariant &Value, const QVariant &Extra)
{
    UiQuestion q;
    q.text = QStringLiteral("%1 не найден. Добавить?").arg(Value.toString());
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return 0;
    // The person is owned here while the dialog gets a bare pointer to it, so it must outlive
    // ShowEditDialog and the reading of its identifier. The dialog's Save reaches this same object
    // through its parameters.
    std::unique_ptr<TpdPeople> p(new TpdPeople(GetSession()));
    p->SetName(Value.toString());
    p->SetOrgID(Extra.toLongLong());
    p->Save();
    TParamsEdit params;
    params.Object = p.get();
    // Insert mode matters although the person is already saved: in it the dialog fills in the
    // current organisation when Extra gave 0.
    params.EditMode = emInsert;
    params.Session = GetSession();
    params.Tree = FindRefBookNode(6038);
    ShowEditDialog(GetDialogClass(), &params);
    return p->GetID();
}
