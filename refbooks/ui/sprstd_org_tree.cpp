/*
 * Builds three editing grids: the groups of counterparties with a frame of the current group's
 * members, the parameter definitions, and the settings of parameters per group. Each window
 * declares its dataset fields, dotted paths into linked records included, and hangs a check on
 * posting. In the group window an adapter takes the current group, stores its id in the frame's
 * TreeID and builds the member list from it. The frame's insert and delete use that TreeID through
 * the main session and report back through OnRefresh, which makes the adapter read the members
 * again.
 */
#include "sprstd_org_tree.h"
#include "form_base.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_form_org.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_org_lists.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <algorithm>

namespace {
// For Latin-1 names of fields and scripts only; Russian captions need QStringLiteral.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// The frame's multiple selection, kept with its other settings.
const QString MultiSelectValue = QStringLiteral("pmMultiSelect.Checked");

// The column only shows the button. What a click does is set in onButton under the same field
// name, and without an entry there it does nothing.
GridColumn buttonColumn(const char *Field, const char *Caption, int Width)
{
    GridColumn c = BookColumn(Field, Caption, Width);
    c.editorKind = GridEditorKind::Button;
    return c;
}

// The first band captioned Caption (it holds the columns of the base), and
// further bands added after it.
int firstBand(GridColumnSet *Cols, const QString &Caption)
{
    if (Cols->bandCount() == 0)
        Cols->addBand(GridBand());
    Cols->editBand(0).caption = Caption;
    return 0;
}

// The result is the band's index, which callers pass to under() for the columns of that band.
int addBand(GridColumnSet *Cols, const QString &Caption)
{
    GridBand added;
    added.caption = Caption;
    return Cols->addBand(added);
}

// Paths into linked records show only among declared fields; declared, the
// window's fields are these, the key and the owner's stamp.
// A path written through is declared with Tag 1.
struct DeclaredField
{
    const char *name;
    FieldType type;
    int tag = 0;
};

// Callers list just their own fields: ID, Owner and ChangeTime are added here, and naming them
// again would declare them twice.
void declareFields(TFormBaseCxGrid *W, std::initializer_list<DeclaredField> Fields)
{
    W->FDataset->AddField(S("ID"), FieldType::LargeInt);
    for (const DeclaredField &f : Fields)
        W->FDataset->AddField(S(f.name), f.type, 0, f.tag);
    W->FDataset->AddField(S("Owner"), FieldType::String);
    W->FDataset->AddField(S("ChangeTime"), FieldType::DateTime);
}

// Works on a copy, so it can wrap the call that makes the column.
GridColumn under(GridColumn Column, int Band)
{
    Column.bandIndex = Band;
    return Column;
}

// Chooses from Book into the IdProp of the row being edited.
void chooseIntoRow(TFormBaseCxGrid *W, int Book, int ListMode, const char *IdProp, bool ReadOnly)
{
    if (!W->FDataset->CurrentObject())
        return;
    // The row goes into editing before the book opens, so the property set below falls within an
    // edit.
    if (!W->FDataset->Editing())
        W->FDataset->Edit();
    // Taken again after Edit(), so that the value is read from and written to the object the
    // dataset holds while editing.
    TPDObject *o = W->FDataset->CurrentObject();
    QVariant v = o->property(IdProp);
    if (!ChooseFromRefBook(S("ID"), v, Book, ListMode, QVariant(), ReadOnly))
        return;
    // The chosen key is brought to qint64 whatever type the chooser returned. A cancelled choice
    // has left by now and the old id stays.
    o->setProperty(IdProp, qint64(v.toLongLong()));
    // The value went straight to the object's property, not through a dataset call, so the grid is
    // told to repaint and show the new linked name.
    W->Grid->viewport()->update();
}

// One connection serves all button columns of a window. The map is captured by value, because
// callers pass a temporary that is gone by the time of a click.
void onButton(TFormBaseCxGrid *W, const QHash<QString, std::function<void()>> &ByField)
{
    QObject::connect(W->Grid, &GridView::editButtonClicked, W, [W, ByField](int, int Column, int) {
        // The clicked index is turned into a field name at click time, so the handlers do not
        // depend on the order of columns. A field without an entry yields an empty function, which
        // is skipped.
        const auto fn = ByField.value(W->Grid->columns()->at(Column).fieldName);
        if (!fn)
            return;
        // Errors are caught inside the slot, as Qt does not support exceptions passing out through
        // a signal. EAbort ends the action silently, while EVeltraError is shown with its message.
        try {
            fn();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
}

// Puts Check in front of the BeforePost handler already set. If Check throws, that earlier handler
// does not run.
template <class T> void beforePost(TFormBaseCxGrid *W, std::function<void(T *)> Check)
{
    auto post = W->FDataset->BeforePost;
    W->FDataset->BeforePost = [W, post, Check](TDataSet *D) {
        // The cast gives null when there is no current row or it is of another class; Check is
        // then skipped, but the earlier handler still runs.
        if (auto *o = qobject_cast<T *>(W->FDataset->CurrentObject()))
            Check(o);
        if (post)
            post(D);
    };
    ShowPostRefusals(W);
}

// The members of the frame's group, for the group current in the window.
class TFormFrameAdapterOrg : public TFormCxFrameAdapter
{
public:
    TFormFrameAdapterOrg(TFormBaseCxGrid *Form, TFrameOrg *Frame) : TFormCxFrameAdapter(Form, Frame, false), m_frame(Frame) {}
    TPDList *GetDetailList() override
    {
        TPDObject *node = ListForm->FDataset->CurrentObject();
        // A group not yet saved has no ID and counts as 0. TreeID is written in that case too,
        // otherwise the frame would go on adding members to the group shown before.
        m_frame->TreeID = node && node->HasID() ? node->GetID() : 0;
        if (m_frame->TreeID == 0)
            return nullptr;
        // The id travels as a bound parameter: for group 15 the script gets TreeID = 15.
        return CreateOrgListByScript(ListForm->GetSession(), S("CreateByTreeId"), {S("TreeID")},
                                     {QVariant(qint64(m_frame->TreeID))});
    }

private:
    TFrameOrg *m_frame;
};
} // namespace

// ---- the members of a group

TFrameOrg::TFrameOrg(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(S("FrameOrg"));
    // DeleteExecute asks its own question.
    ConfirmDelete = false;
    GridColumnSet *cols = DBGrid->columns();
    cols->addColumn(BookColumn("Name", "Наименование", 200, true));
    cols->addColumn(BookColumn("Kod", "Код", 80, true));
    cols->addColumn(BookColumn("CountryName", "Страна", 100, true));
    cols->addColumn(BookColumn("City.Name", "Город", 100, true));
    cols->addColumn(BookColumn("Owner", "Владелец", 80, true));
    cols->addColumn(BookColumn("ChangeTime", "Время изменения", 110, true));
    // The city's name is a path into the linked record: shown when declared.
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    for (const char *f : {"Name", "Kod", "CountryName", "City.Name", "Owner"})
        FDataset->AddField(S(f), FieldType::String);
    FDataset->AddField(S("ChangeTime"), FieldType::DateTime);
    // Membership is changed here; the counterparties themselves are not.
    aEdit->setVisible(false);
    // The base's handlers are cut off from all three actions. Insert and delete get new ones
    // below, edit gets none.
    disconnect(aEdit, &QAction::triggered, this, nullptr);
    disconnect(aInsert, &QAction::triggered, this, nullptr);
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { InsertExecute(); });
    connect(aDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
    pmMultiSelect = new QAction(QStringLiteral("Множественный выбор"), this);
    pmMultiSelect->setObjectName(S("pmMultiSelect"));
    pmMultiSelect->setCheckable(true);
    pmMainMenu->addAction(pmMultiSelect);
    // This fires on a change made by code as well as by the user. The selection mode is applied
    // either way, but a value just read from the storage is not written back.
    connect(pmMultiSelect, &QAction::toggled, this, [this](bool On) {
        SetMultiRows(On);
        if (!m_loading)
            TFormStorage(StorageKey()).SetValue(MultiSelectValue, On);
    });
}

void TFrameOrg::LoadSettings()
{
    // The base loads its settings first, then the saved selection mode is put on top. If the saved
    // state equals the present one, toggled is not emitted and nothing changes.
    TFrameBaseGrid::LoadSettings();
    m_loading = true;
    pmMultiSelect->setChecked(TFormStorage(StorageKey()).Value(MultiSelectValue, false).toBool());
    m_loading = false;
}

void TFrameOrg::InsertExecute()
{
    QVariant chosen;
    const bool ok = ChooseFromRefBook(S("ID"), chosen, 6001, 8, QVariant(qint64(TreeID)), false, true, QString(), true);
    TDMSession *s = MainSession();
    // With no current group the choice is dropped, since there is nothing to add the
    // counterparties to.
    if (ok && TreeID != 0) {
        // The chooser may return several ids as a list or a single one; a single id is wrapped, so
        // 7 becomes [7] and one loop serves both.
        const QVariantList ids = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
        for (const QVariant &id : ids)
            AddOrgToGroup(s, id.toLongLong(), TreeID);
        if (OnRefresh)
            OnRefresh();
    }
    // Whatever was chosen.
    s->Commit();
}

void TFrameOrg::DeleteExecute()
{
    if (!CurrentObject())
        return;
    UiQuestion q;
    q.text = QStringLiteral("Удалить запис(и)ь?");
    q.caption = QStringLiteral("Вопрос");
    // No is the default, so a hasty Enter does not remove anything.
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    QList<TObjectID> orgs;
    // The list stays empty when multiple selection is off or no row is selected; the current row
    // is then the one removed.
    QList<int> rows = MultiRows() ? DBGrid->controller()->selectedSourceRows() : QList<int>();
    if (rows.isEmpty()) {
        orgs << CurrentObject()->GetID();
    } else {
        // Rows are walked from the bottom up: a selection of 7, 2, 5 is sorted to 2, 5, 7 and
        // visited as 7, 5, 2.
        std::sort(rows.begin(), rows.end());
        for (int i = rows.size() - 1; i >= 0; --i) {
            // Reading an ID means moving the dataset to its row. All IDs are gathered before the
            // first script runs, so the removal does not depend on the dataset's position.
            FDataset->GotoBookmark(rows.at(i));
            if (TPDObject *o = CurrentObject())
                orgs << o->GetID();
        }
    }
    TDMSession *s = MainSession();
    // Each call names one counterparty and the same group.
    for (TObjectID org : orgs)
        OpenBoundScript(s, &TpdOrg::staticMetaObject, S("DeleteFromGroup"), {S("OrgID"), S("TreeID")},
                      {QVariant(qint64(org)), QVariant(qint64(TreeID))});
    // OnRefresh is set by the window that holds the frame; without it the removal still works, but
    // the list is not read again.
    if (OnRefresh)
        OnRefresh();
    s->Commit();
}

// ---- the tree of groups

TFormOrgTree::TFormOrgTree(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Типы организаций"));
    GridColumnSet *cols = Grid->columns();
    // The bands come before the columns, because under() needs their indexes.
    const int about = firstBand(cols, QStringLiteral("Описание "));
    const int other = addBand(cols, QStringLiteral("Прочее "));
    const int shown = addBand(cols, QStringLiteral("Отображать в справочнике"));
    cols->addColumn(under(BookColumn("Name", "Наименование", 180), about));
    cols->addColumn(under(BookColumn("Kod", "Код", 70), about));
    cols->addColumn(under(BookColumn("Code", "Код организации", 60, false, false), about));
    // The name shown here comes from the linked record. The button writes UserGroupsId, and
    // "Parent.Name" works the same way with ParentID.
    cols->addColumn(under(buttonColumn("UserGroups.Name", "Доступ", 120), about));
    cols->addColumn(under(buttonColumn("Parent.Name", "Включается", 140), about));
    cols->addColumn(under(BookColumn("ID", "ID", 50, true), other));
    cols->addColumn(under(BookColumn("Owner", "Владелец", 80, true), other));
    cols->addColumn(under(BookColumn("ChangeTime", "Время изменения", 110, true), other));
    cols->addColumn(under(CheckColumn("SettAccount", "Счета", 50), shown));
    cols->addColumn(under(CheckColumn("People", "Сотрудники", 70), shown));
    cols->addColumn(under(CheckColumn("Group", "Тип", 40), shown));
    cols->setShowBands(true);
    // The names of the parent and of the access group are paths into linked records.
    declareFields(this, {{"Name", FieldType::String},
                         {"Kod", FieldType::String},
                         {"Code", FieldType::Integer},
                         {"UserGroupsId", FieldType::LargeInt},
                         {"UserGroups.Name", FieldType::String},
                         {"ParentID", FieldType::LargeInt},
                         {"Parent.Name", FieldType::String},
                         {"SettAccount", FieldType::Integer},
                         {"People", FieldType::Integer},
                         {"Group", FieldType::Integer}});
    // The keys must match the columns' field names exactly, or the click finds no handler.
    onButton(this, {{S("UserGroups.Name"), [this] { UserGroupsButtonClick(); }},
                    {S("Parent.Name"), [this] { ParentButtonClick(); }}});
    beforePost<TpdOrgTree>(this, [](TpdOrgTree *Node) {
        // An empty name, parent or access group brings a warning and no exception, so the flow
        // goes on to the parent check.
        if (Node->ParentID() == 0 || Node->UserGroupsId() == 0 || Node->Name().isEmpty())
            Ui().message(QStringLiteral("Не все поля заполнены."), UiMessageKind::Warning);
        // A group never lies under itself.
        CheckOrgTreeParent(Node);
    });
    resize(800, 460);
}

TFormOrgTree::~TFormOrgTree() = default;

void TFormOrgTree::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // Showing the window again must not build a second frame and adapter.
    if (!Adapter) {
        FrameOrg = new TFrameOrg(this);
        Adapter = new TFormFrameAdapterOrg(this, FrameOrg);
        // As a child of the window the adapter is deleted with it.
        Adapter->setParent(this);
        FrameOrg->OnRefresh = [this] { Adapter->RefreshDetail(); };
    }
}

void TFormOrgTree::UserGroupsButtonClick() { chooseIntoRow(this, 6060, 2, "UserGroupsId", false); }

// The parent is picked from the same book of groups that "OrgTree.Name" uses, opened read only.
// Picking the group itself is possible here; that case is left to the check on posting.
void TFormOrgTree::ParentButtonClick() { chooseIntoRow(this, 6004, -100, "ParentID", true); }

// ---- parameter definitions

TFormOrgParams::TFormOrgParams(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Параметры организаций"));
    GridColumnSet *cols = Grid->columns();
    firstBand(cols, QString());
    const int input = addBand(cols, QStringLiteral("Настройка типа ввода"));
    const int composite = addBand(cols, QStringLiteral("Настройка составного параметра"));
    cols->addColumn(BookColumn("Kod", "Код", 90));
    cols->addColumn(BookColumn("NameRus", "Наименование русское ", 180));
    cols->addColumn(CheckColumn("FlClose", "Признак закрытия параметра ", 60));
    cols->addColumn(BookColumn("NumForKod", "Номер для кода", 60));
    cols->addColumn(BookColumn("Parameter", "Параметр", 100));
    cols->addColumn(BookColumn("OrderNum", "Вес", 50));
    cols->addColumn(CheckColumn("FlReadonly", "ReadOnly", 60));
    // The picked name is written through the path, hence Tag 1 in the declaration below. The
    // button columns of the other windows write an id property instead and need no tag.
    GridColumn type = BookColumn("TypeEdit.Name", "Тип", 90);
    type.editorKind = GridEditorKind::Pick;
    // A temporary object supplies the names, so the pick list is fixed when the window is built
    // and does not depend on the current row.
    type.pickItems = TpdOrgParams().TypeEdit()->Names();
    cols->addColumn(under(type, input));
    cols->addColumn(under(BookColumn("EditParams", "Настройка", 120), input));
    cols->addColumn(under(CheckColumn("FlComposite", "Составной", 60), composite));
    cols->addColumn(under(BookColumn("CompositeParams", "Вкл./выкл", 120), composite));
    cols->setShowBands(true);
    // The editor kind is shown and chosen by its name, a path into the kind.
    declareFields(this, {{"Kod", FieldType::String},
                         {"NameRus", FieldType::String},
                         {"FlClose", FieldType::Integer},
                         {"NumForKod", FieldType::Integer},
                         {"Parameter", FieldType::String},
                         {"OrderNum", FieldType::Float},
                         {"FlReadonly", FieldType::Integer},
                         {"TypeEdit.Name", FieldType::String, 1},
                         {"EditParams", FieldType::String},
                         {"FlComposite", FieldType::Integer},
                         {"CompositeParams", FieldType::String},
                         {"LinkID", FieldType::LargeInt},
                         {"ConditionID", FieldType::LargeInt}});
    // The rule for a filled row belongs to the parameter object; the window only calls it for the
    // row being posted.
    beforePost<TpdOrgParams>(this, [](TpdOrgParams *P) { P->CheckFilled(); });
    resize(900, 460);
}

// ---- parameters per group

TFormOrgParamsAndTree::TFormOrgParamsAndTree(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка параметров организации"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(buttonColumn("OrgTree.Name", "Тип организации ", 160));
    cols->addColumn(buttonColumn("OrgParams.Kod", "Параметр организации (англ)", 140));
    // This column has no button: its text follows the parameter picked through "OrgParams.Kod", as
    // both are paths by way of OrgParamsID.
    cols->addColumn(BookColumn("OrgParams.NameRus", "Параметр организации (рус) ", 160, true));
    cols->addColumn(CheckColumn("FlOb", "Обязательность заполнения ", 80));
    cols->addColumn(CheckColumn("FlUniq", "Проверять на уникальность", 80));
    cols->addColumn(BookColumn("ID", "ID", 50, true, false));
    // The chosen type's and parameter's names are paths into linked records.
    declareFields(this, {{"OrgTreeID", FieldType::LargeInt},
                         {"OrgTree.Name", FieldType::String},
                         {"OrgParamsID", FieldType::LargeInt},
                         {"OrgParams.Kod", FieldType::String},
                         {"OrgParams.NameRus", FieldType::String},
                         {"FlOb", FieldType::Integer},
                         {"FlUniq", FieldType::Integer}});
    onButton(this, {{S("OrgTree.Name"), [this] { OrgTreeButtonClick(); }},
                    {S("OrgParams.Kod"), [this] { OrgParamsButtonClick(); }}});
    beforePost<TpdOrgParamsAndTree>(this, [](TpdOrgParamsAndTree *P) { P->CheckFilled(); });
    resize(800, 460);
}

void TFormOrgParamsAndTree::OrgTreeButtonClick() { chooseIntoRow(this, 6004, -100, "OrgTreeID", true); }

// Unlike the choice of a group, this one passes ReadOnly as false.
void TFormOrgParamsAndTree::OrgParamsButtonClick() { chooseIntoRow(this, 6056, -100, "OrgParamsID", false); }

// Makes the three windows known to the form registry under their captions; a further window class
// defined here needs its own line.
void registerOrgTreeForms()
{
    RegisterFormClass(TFormClassOf<TFormOrgTree>(), QStringLiteral("Типы организаций"));
    RegisterFormClass(TFormClassOf<TFormOrgParams>(), QStringLiteral("Параметры организаций"));
    RegisterFormClass(TFormClassOf<TFormOrgParamsAndTree>(), QStringLiteral("Настройка параметров организации"));
}
