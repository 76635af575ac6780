#include "form_services_ui.h"
#include "form_base_report_info.h"
#include "form_base_constants.h"
#include "form_user_groups.h"
#include "form_base_filter.h"
#include "form_base_exp_dbf.h"
#include "form_browser.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "qdl_controls.h"
#include "vertical_grid.h"
#include <QComboBox>
#include <QSqlQuery>
#include <memory>

void FillRefBookCombo(TDMSession *Session, QComboBox *ComboBox, const QString &PDClassName, const QString &NameField,
                      const QString &Filter, QStringList &IDList)
{
    QStringList names;
    FillRefBookList(Session, PDClassName, NameField, Filter, IDList, names);
    ComboBox->clear();
    ComboBox->addItems(names);
    ComboBox->setCurrentIndex(-1);
}

void FillRefBookLookupItems(TDMSession *Session, VerticalGridModel *Grid, const QString &RowName,
                            const QString &PDClassName, const QString &NameField, const QString &Filter,
                            QStringList &IDList)
{
    QStringList ids, names;
    FillRefBookList(Session, PDClassName, NameField, Filter, ids, names);
    IDList.append(ids);
    Grid->updateRow(Grid->findRow(RowName), [&](VerticalGridRow &Row) { Row.pickItems.append(names); });
}

void FillNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource)
{
    QStringList ids, names;
    const QString sql =
        NsiEditListSQL(Session, Edit->SelectPDClass, Edit->SelectFieldName, Edit->SelectFilter, Edit->SelectFilterOrder);
    ForEachRefBookRow(Session, Edit->SelectPDClass, sql, [&](const QSqlQuery &q) {
        if (q.value(1).isNull())
            return;
        ids.append(QString::number(q.value(0).toLongLong()));
        names.append(q.value(1).toString());
    });
    Edit->FillNsiItems(ids, names, DataSource);
}

void FillCxNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource)
{
    FillNsiEditList(Session, Edit, DataSource);
}

void SetupLookupEdit(TqdlDBLookupEdit *Edit)
{
    const QString first = Edit->SelectFieldList.split(QLatin1Char(',')).value(0).trimmed();
    Edit->List().setFields({DataField{QStringLiteral("ID"), FieldType::Float},
                            DataField{first.isEmpty() ? QStringLiteral("NAME") : first, FieldType::String, 250}});
}

void LoadLookupEditList(TqdlDBLookupEdit *Edit)
{
    TDMSession *s = MainSession();
    if (!s || Edit->SelectPDClass.isEmpty())
        return;
    if (Edit->List().fieldCount() == 0)
        SetupLookupEdit(Edit);
    const QString sql = LookupEditListSQL(s, Edit->SelectPDClass, Edit->SelectFieldList, Edit->SelectFilter);
    MemTable &list = Edit->List();
    list.clearRows();
    ForEachRefBookRow(s, Edit->SelectPDClass, sql, [&](const QSqlQuery &q) {
        list.appendRow({q.value(0).toLongLong(), q.value(1)});
    });
}

void LookupEditButton(TqdlDBLookupEdit *Edit, int Button)
{
    TFormBinder *binder = Edit->DataSource();
    if (!binder || !MainSession())
        return;
    const QMetaObject *cls = FindPDClass(Edit->SelectPDClass);
    if (!cls)
        raiseError(QStringLiteral("Класс %1 не найден").arg(Edit->SelectPDClass));
    const TFormClass *dialog = FindBaseDialogForm(Edit->SelectDlgFormName, false);
    const TObjectID id = Button == 1 ? binder->FieldValue(Edit->DataField()).toLongLong() : 0;
    std::unique_ptr<TPDObject> o(id ? TPDObject::CreateById(cls, MainSession(), id) : TPDObject::Create(cls, MainSession()));
    const int result = ExecEditDialog(dialog, o.get(), id ? emEdit : emInsert);
    if (result != mrOk && result != mrSavedCancel)
        return;
    if (result == mrOk) {
        o->Save();
        MainSession()->Commit();
    }
    Edit->ReloadList();
    if (binder->IsEditing())
        binder->SetFieldValue(Edit->DataField(), o->GetID());
}

TObjectID GetRefBookID(int RefBookNum, int ListMode, const QVariant &Value, TObjectID Default,
                       const QVariant &ModeValue, bool AddIfNotFound)
{
    if (Value.isNull() || Value.toString().isEmpty())
        return 0;
    TpdTree *node = FindRefBookNode(RefBookNum);
    if (!node)
        raiseError(QStringLiteral("Не доступен справочник № ") + QString::number(RefBookNum));
    const TFormClass *cls = GetTreeNodeFormClass(node);
    if (!cls)
        FormClassNotFound(node->Form());
    std::unique_ptr<QObject> window(cls->Create(nullptr, QStringLiteral("temp_for_caption")));
    auto *form = qobject_cast<TFormBaseDB *>(window.get());
    if (!form)
        throw EVeltraError(cls->ClassName() + QStringLiteral(" is not a TFormBaseDB"));
    std::unique_ptr<TPDList> list(form->CreateListByValue(ListMode, Value));
    TObjectID id = 0;
    if (list->Count() == 1) {
        id = list->Items(0)->GetID();
    } else if (list->Count() > 1) {
        QStringList ids;
        for (int i = 0; i < list->Count(); ++i)
            ids.append(QString::number(list->Items(i)->GetID()));
        const QString key = list->Session()->GetDMObject(list->Items(0)->metaObject())->KeyField();
        QVariant chosen;
        if (ChooseFromRefBook(QStringLiteral("ID"), chosen, RefBookNum, ListMode, ModeValue, true, false, QString(),
                              false, nullptr, key + QStringLiteral(" in (") + ids.join(QStringLiteral(", ")) + QLatin1Char(')')))
            id = chosen.toLongLong();
    } else if (AddIfNotFound) {
        id = cls->AddNotFound ? cls->AddNotFound(Value) : 0;
    }
    return id ? id : Default;
}

void registerFormsUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    LookupSetupProc() = SetupLookupEdit;
    LookupButtonProc() = LookupEditButton;
    LoadLookupEditListProc() = LoadLookupEditList;
    registerBrowserForms();
    registerReportInfoForms();
    registerUserGroupsForm();
    registerFilterValuesForm();
    registerConstantsForms();
    registerExpDbfForm();
}
