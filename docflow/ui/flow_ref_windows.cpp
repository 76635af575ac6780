/*
 * Sets up the windows for record states, the engine setting, the reference books and the document
 * log. A grid window's constructor describes its columns through addColumns; the base classes
 * bring the data, unless the window picks its own list by ListMode and ModeValue in
 * CreateListForMode. The log has no list objects but shows a query that depends on the same two
 * values. The setting window has no grid; it tracks a change in m_modified and ends the main
 * session's transaction itself. registerFlowRefWindows hands the classes to the form registry.
 */
#include "flow_ref_windows.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Latin-1 fits field names, SQL and object names only; Cyrillic text here goes through
// QStringLiteral or fromUtf8 and would come out garbled in S.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// One column in short form, filled by position, with the tail left to the defaults. {"ID", "ID",
// 60, false, false, true} is 60 wide, hidden, without a check box and read-only; {"Name",
// "Название", 180} is visible and editable.
struct TCol
{
    const char *field, *caption;
    int width = 100;
    bool visible = true;
    bool check = false;
    bool readOnly = false;
};

void addColumns(GridView *Grid, std::initializer_list<TCol> Columns)
{
    for (const TCol &c : Columns) {
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.readOnly = c.readOnly;
        if (c.check) {
            col.editorKind = GridEditorKind::Check;
            col.checkedValue = 1;
            col.uncheckedValue = 0;
        }
        Grid->columns()->addColumn(col);
    }
}
} // namespace

// ---- record states

TFormFlowCondition::TFormFlowCondition(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Состояния"));
    resize(760, 400);
    addColumns(Grid, {{"Name", "Название", 180},
                      {"IconIndex", "Иконка", 50},
                      {"TreeNum", "Узел", 60},
                      {"Code", "Код", 70},
                      {"TypeCondition.Name", "Тип", 100},
                      {"TypeObject.Name", "Тип объекта", 110},
                      {"IsAuto", "Авто", 45, true, true},
                      {"IsBlocked", "Блок.", 45, true, true},
                      {"IsCanDel", "Запрет на удаление", 60, true, true},
                      {"IsCanOpen", "Запрет на открытие", 60, true, true},
                      {"IsTreeAdmin", "Админ узла", 50, true, true},
                      {"ID", "ID", 60, false, false, true},
                      {"Owner", "Владелец", 80, false, false, true},
                      {"ChangeTime", "Время изменения", 110, false, false, true}});
    // The captions follow the type numbers that FlowStateOfType takes: 0 document and 1 document
    // line for objects; 1 deleted, 2 added and 3 copied for states, with an empty caption at 0.
    // Putting one in between would shift those after it.
    for (const char *pick : {"TypeCondition.Name", "TypeObject.Name"}) {
        GridColumn &c = Grid->columns()->edit(Grid->columns()->indexOf(S(pick)));
        c.editorKind = GridEditorKind::Pick;
        c.pickItems = QByteArray(pick) == "TypeObject.Name"
                          ? QStringList{QStringLiteral("Документ"), QStringLiteral("Линия документа"), QStringLiteral("Справочник")}
                          : QStringList{QString(), QStringLiteral("Удален"), QStringLiteral("Добавление"),
                                        QStringLiteral("Копирование"), QStringLiteral("Импортирован")};
    }
    Grid->columns()->changed(false);
    // A new state belongs to the node of the row current when "Добавить" was pressed.
    QObject::disconnect(aInsert, &QAction::triggered, this, nullptr);
    // Any earlier connection of this action to the window is taken off above, so one press runs
    // just this insert. The node is read before InsertExecute, because afterwards the current
    // object may be the new record, which has no node yet. Without a current row it is 0.
    connect(aInsert, &QAction::triggered, this, [this] {
        auto *current = qobject_cast<TpdCondition *>(CurrentObject());
        m_newTreeNum = current ? current->TreeNum() : 0;
        InsertExecute(false);
    });
    FDataset->OnNewRecord = [this](TDataSet *) {
        if (auto *c = qobject_cast<TpdCondition *>(FDataset->CurrentObject()))
            c->SetTreeNum(m_newTreeNum);
    };
}

// Modes 1 and 3 take a list of three values, in different orders: node, IsAuto, object type for 1;
// object type, IsAuto, IsTreeAdmin for 3. Modes 2 and 4 take a single node number, for which
// toList is empty, so they use the value itself. Any other mode, and 1 or 3 with fewer than three
// values, falls to the list by filter.
void TFormFlowCondition::CreateListForMode()
{
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList v = value.toList();
    TDMSession *s = GetSession();
    if (ListMode == 1 && v.size() >= 3) {
        List = TPDListCreate<TpdConditionList>::ByFilterValues(s, S("TreeNum;IsAuto;TypeObject.ValueIndex"),
                                                               QVariantList{v.at(0), v.at(1), v.at(2)});
    } else if (ListMode == 2) {
        List = TPDListCreate<TpdConditionList>::ByFilterValues(s, S("TreeNum"), value);
    } else if (ListMode == 3 && v.size() >= 3) {
        List = CreateBySQLScript(&TpdConditionList::staticMetaObject, s, &TpdCondition::staticMetaObject,
                                 S("CreateForNsi"), QVariantList{S("TypeObject"), S("IsAuto"), S("IsTreeAdmin")},
                                 QVariantList{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt()});
    } else if (ListMode == 4) {
        List = CreateBySQLScript(&TpdConditionList::staticMetaObject, s, &TpdCondition::staticMetaObject,
                                 S("CreateByTreeNumAll"), S("TreeNum"), value.toInt());
    } else {
        CreateListByFilter();
    }
}

void TFormFlowCondition::AfterPostRecord()
{
    auto *c = qobject_cast<TpdCondition *>(CurrentObject());
    // An empty code is filled with the record's own ID, which needs the record stored first and
    // therefore a second save; ID 57 gets the code "57". A code that was typed in stays.
    if (!c || !c->HasID() || !c->Code().isEmpty())
        return;
    c->SetCode(QString::number(c->GetID()));
    c->Save();
}

void TFormFlowCondition::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (ListMode == 0)
        return;
    // As a chooser: names and icons only, read-only.
    GridColumnSet *cols = Grid->columns();
    for (int i = 0; i < cols->count(); ++i)
        if (cols->at(i).fieldName != S("Name") && cols->at(i).fieldName != S("IconIndex"))
            cols->edit(i).visible = false;
    cols->changed(false);
    SetListReadOnly(true);
}

// ---- the engine setting

TFormFlowConstants::TFormFlowConstants(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка бизнес-процессов"));
    auto *layout = new QVBoxLayout(this);
    cbFinProcessIn = new QCheckBox(QStringLiteral("Использование финансов в бизнес процесах"), this);
    cbFinProcessIn->setObjectName(S("cbFinProcessIn"));
    cbFinProcessIn->setChecked(IsFinProcessIn());
    layout->addWidget(cbFinProcessIn);
    auto *buttons = new QHBoxLayout();
    btSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btSave->setObjectName(S("btSave"));
    btExit = new QPushButton(QStringLiteral("Выход"), this);
    btExit->setObjectName(S("btExit"));
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);
    layout->addStretch();
    // clicked comes from the user's click and not from setChecked, so showing the stored value
    // does not count as a change.
    connect(cbFinProcessIn, &QCheckBox::clicked, this, [this] {
        m_modified = true;
        btSave->setEnabled(true);
    });
    connect(btSave, &QPushButton::clicked, this, [this] { SaveExecute(); });
    connect(btExit, &QPushButton::clicked, this, [this] { close(); });
    resize(420, 140);
}

void TFormFlowConstants::FormShow()
{
    TFormBaseMDI::FormShow();
    btSave->setEnabled(false);
    m_modified = false;
    // Only members of group -2 may change the setting; for others the disabled box is also what
    // makes SaveExecute return at once.
    if (!CurrentUserGroupIDs().contains(TObjectID(-2))) {
        cbFinProcessIn->setEnabled(false);
        QPalette p = cbFinProcessIn->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1)); // the read-only tint
        cbFinProcessIn->setPalette(p);
    }
}

void TFormFlowConstants::SaveExecute()
{
    if (!cbFinProcessIn->isEnabled())
        return;
    SetFinProcessIn(cbFinProcessIn->isChecked());
    btSave->setEnabled(false);
    if (m_modified)
        MainSession()->Commit();
    m_modified = false;
}

// False keeps the window open. Yes saves; No, or another answer than Cancel, rolls the main
// session back; an untouched window closes without a question and without ending the transaction.
bool TFormFlowConstants::FormCloseQuery(int &ModalResult)
{
    if (!m_modified)
        return true;
    UiQuestion q;
    q.text = QStringLiteral("Документ был изменён.\nСохранить изменения?");
    q.withCancel = true;
    const UiButton answer = Ui().ask(q);
    if (answer == UiButton::Cancel)
        return false;
    if (answer == UiButton::Yes)
        SaveExecute();
    else
        MainSession()->Rollback();
    MainSession()->Commit();
    m_modified = false;
    return true;
}

// ---- reference books

TFormFlowAddress::TFormFlowAddress(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Адреса"));
    // Here and in the program and task books the state icon is shown but not edited, and LinkID is
    // a hidden column.
    addColumns(Grid, {{"Kod", "Код*", 60}, {"Adres", "Путь", 250}, {"Fio", "ФИО", 180}, {"Info", "Описание", 200},
                      {"ConditionIconIndex", "Сост.", 80, true, false, true}, {"LinkID", "Ссылка", 60, false}});
    resize(720, 400);
}

TFormFlowProgram::TFormFlowProgram(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Программы (велтра2, велтра3) "));
    addColumns(Grid, {{"Kod", "Код*", 60}, {"Name", "Наименование", 200}, {"Ver", "Версия", 80},
                      {"ShortName", "Сокращение", 100}, {"ConditionIconIndex", "Сост.", 80, true, false, true},
                      {"LinkID", "Ссылка", 60, false}});
    resize(620, 360);
}

TFormTask::TFormTask(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Задачи "));
    // Both program columns are read-only, because they show values of the linked program, not of
    // the task; the button set below is the way to change the link.
    addColumns(Grid, {{"Kod", "Код*", 60}, {"FlowProgram.Name", "Программа", 160, true, false, true},
                      {"FlowProgram.Kod", "Код", 60, true, false, true}, {"Name", "Наименование", 200},
                      {"Info", "Примечание", 200}, {"ConditionIconIndex", "Сост.", 80, true, false, true},
                      {"LinkID", "Ссылка", 60, false}});
    // The program is chosen from its book, never typed.
    Grid->columns()->edit(Grid->columns()->indexOf(S("FlowProgram.Name"))).editorKind = GridEditorKind::Button;
    Grid->columns()->changed(false);
    // The program's name and code are paths through the task's link: the
    // rows get declared fields, the program's identifier among them.
    const struct
    {
        const char *field;
        FieldType type;
    } fields[] = {{"ID", FieldType::LargeInt},          {"Kod", FieldType::String},
                  {"FlowProgram.Name", FieldType::String}, {"FlowProgram.Kod", FieldType::String},
                  {"Name", FieldType::String},            {"Info", FieldType::String},
                  {"ConditionIconIndex", FieldType::Integer}, {"LinkID", FieldType::LargeInt},
                  {"FlowProgramId", FieldType::LargeInt}};
    // FlowProgramId has no column but must be declared, because ChooseProgram writes the choice
    // through FieldByName.
    for (const auto &f : fields)
        FDataset->AddField(S(f.field), f.type);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == S("FlowProgram.Name"))
            ChooseProgram();
    });
    resize(720, 380);
}

void TFormTask::ChooseProgram()
{
    auto *task = qobject_cast<TpdTask *>(CurrentObject());
    if (!task)
        return;
    // The present program goes in as the initial value and the chosen one comes back in the same
    // variable; a cancelled choice leaves the task as it was.
    QVariant chosen = QVariant::fromValue<qint64>(task->FlowProgramId());
    if (!ChooseFromRefBook(S("ID"), chosen, TFormFlowProgram::GetTreeNum(), -100, QVariant(), false, false, QString(), false))
        return;
    // When the row is already being edited, the choice joins that edit and is posted or dropped
    // with it; otherwise the method opens an edit of its own and posts it at once.
    const bool wasEditing = FDataset->Editing();
    if (!wasEditing)
        FDataset->Edit();
    // The book may give back one value or a list; of a list the first item is taken.
    FDataset->FieldByName(S("FlowProgramId"))->SetValue(chosen.toList().isEmpty() ? chosen : chosen.toList().value(0));
    if (!wasEditing)
        FDataset->Post();
    // The name and code columns are read through the link just changed, so they are painted again.
    Grid->viewport()->update();
}

void TFormTask::CreateListForMode()
{
    // Mode 1 shows the tasks of one contact, whose ID is the mode value; without parameters it
    // falls back to the usual list.
    if (ListMode == 1 && GetParams()) {
        List = TpdTaskList::CreateByContact(GetSession(), GetParams()->ModeValue.toLongLong());
        return;
    }
    TFormBaseCxGridNSI::CreateListForMode();
}

TFormFlowType::TFormFlowType(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Тип бизнес-процесса"));
    addColumns(Grid, {{"Kod", "Код", 60}, {"Name", "Полное наименование", 250}, {"ShortName", "Краткое наименование", 160},
                      {"ID", "ID", 60, false, false, true}});
    resize(560, 360);
}

TFormSysExportFrom::TFormSysExportFrom(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Экспорт от"));
    addColumns(Grid, {{"OrgKod", "Код организации", 100}, {"TableName", "Таблица", 120}, {"IdTo", "ИД внеш", 90},
                      {"IdFrom", "ИД внутр", 90}, {"Num", "Номер", 80}, {"Dat", "Дата", 80}, {"RecType", "Тип", 50},
                      {"ID", "ID", 60, false, false, true}, {"Owner", "Владелец", 80, false, false, true}});
    resize(700, 380);
}

TFormSysExportTo::TFormSysExportTo(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Экспорт в"));
    addColumns(Grid, {{"OrgKod", "Код организации", 100}, {"Num", "Номер", 80}, {"Dat", "Дата", 120},
                      {"ID", "ID", 60, false, false, true}, {"Owner", "Владелец", 80, true, false, true},
                      {"ChangeTime", "Время изменения", 120, true, false, true}});
    resize(560, 360);
}

// ---- document log

TFormFlowDocLog::TFormFlowDocLog(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Лог изменения документов"));
    // The query's columns are matched by these names, among them ID, which ListSQL gives as an
    // alias of flow_doc_log_id. None can be edited.
    addColumns(Grid, {{"USER_NAME", "Пользователь", 100, true, false, true},
                      {"DAT", "Время изменения", 130, true, false, true},
                      {"CHANGE_TYPE", "Тип изменения", 110, true, false, true},
                      {"INFO", "Описание", 260, true, false, true},
                      {"CONDITION", "Состояние", 100, true, false, true},
                      {"STATUS", "Ст.", 120, true, false, true},
                      {"ID", "ID", 60, false, false, true},
                      {"TABLE_NAME", "Таблица", 100, false, false, true}});
    // The change types and process statuses by their numbers; 2 and 7 have no name.
    const QStringList changes = {QStringLiteral("Добавление"), QStringLiteral("Изменение"), QString(),
                                 QStringLiteral("Копирование"), QStringLiteral("Закрытие"), QStringLiteral("Открытие"),
                                 QStringLiteral("Удаление"), QString(), QStringLiteral("Импорт"), QStringLiteral("Печать"),
                                 QStringLiteral("Экспорт"), QStringLiteral("Оплата"), QStringLiteral("Печать чека"),
                                 QStringLiteral("Аннулирование")};
    // The position in the list is the code from TFlowOperation: 0 is foInsert, 5 foReopen, 13
    // foCancellation. A new code must be added at the same place here, or its rows have no
    // caption.
    GridColumn &change = Grid->columns()->edit(Grid->columns()->indexOf(S("CHANGE_TYPE")));
    change.editorKind = GridEditorKind::Image;
    for (int i = 0; i < changes.size(); ++i)
        change.imageItems << GridImageItem{i, -1, changes.at(i)};
    const struct
    {
        int value, image;
        const char *name;
    } statuses[] = {{1, 1, "В работе"},     {2, 2, "Закрыт"},       {3, 3, "В очереди на экспорт"},
                    {4, 4, "Экспортирован"}, {5, 0, "Импортирован"}, {6, 5, "Проведен"}};
    // The picture number is given apart from the status, as the two part ways at the end: status 5
    // has picture 0 and status 6 picture 5.
    GridColumn &status = Grid->columns()->edit(Grid->columns()->indexOf(S("STATUS")));
    status.editorKind = GridEditorKind::Image;
    for (const auto &st : statuses)
        status.imageItems << GridImageItem{st.value, st.image, QString::fromUtf8(st.name)};
    // A long description reads better in lines of its own under the row.
    Grid->columns()->setPreview(S("INFO"), 10);
    Grid->columns()->changed(false);
    resize(820, 400);
}

void TFormFlowDocLog::SetParams(TParamsBase *AParams)
{
    TFormBaseCxGrid::SetParams(AParams);
    // Rows come from a query and not from list objects; LoadData and ListSQL below supply them.
    DatasetMode = true;
}

QString TFormFlowDocLog::ListSQL() const
{
    QString sql = S("select flow_doc_log_id id, user_name, dat, change_type, info, condition, status, table_name, "
                    "doc_id from flow_doc_log");
    // Only mode 1 with two values narrows the log: 15 and T give where doc_id = 15 and table_name
    // = 'T'. Otherwise the whole log is listed. A document value that is no number becomes 0.
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    if (ListMode == 1 && v.size() >= 2)
        // Both values come from the document list: a number and a table name, quotes doubled.
        sql += S(" where doc_id = ") + QString::number(v.at(0).toLongLong()) + S(" and table_name = '") +
               v.at(1).toString().replace(QLatin1Char('\''), S("''")) + QLatin1Char('\'');
    return sql + S(" order by dat desc");
}

void TFormFlowDocLog::LoadData()
{
    SqlModel->Open(GetSession(), ListSQL());
    // The model stays the same object between loads, so the grid is given it only once and later
    // loads just run the query again.
    if (Grid->model() != SqlModel)
        Grid->setModel(SqlModel);
}

void TFormFlowDocLog::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetReadOnly(true);
    SetListReadOnly(true);
}

void registerFlowRefWindows()
{
    // The log and the two export windows are registered with the same text as their title; the
    // others pass an empty one.
    RegisterFormClass(TFormClassOf<TFormFlowDocLog>(), QStringLiteral("Лог изменения документов"));
    RegisterFormClass(TFormClassOf<TFormFlowCondition>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowConstants>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowAddress>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowProgram>(), QString());
    RegisterFormClass(TFormClassOf<TFormTask>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowType>(), QString());
    RegisterFormClass(TFormClassOf<TFormSysExportFrom>(), QStringLiteral("Экспорт от"));
    RegisterFormClass(TFormClassOf<TFormSysExportTo>(), QStringLiteral("Экспорт в"));
}
