/*
 * Shows the departments in an editable grid and hooks the dataset's events to keep the rows
 * consistent: a new row gets the current organisation, a row is checked before it is posted, and
 * one posted with number 0 is saved again with its identifier. The list mode decides which
 * departments are loaded. The hooks wrap the handlers already installed, so they are set after the
 * base constructor has run. Rights are looked at when the window is shown, not when it is built.
 */
#include "sprstd_pdr.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"

TFormPdr::TFormPdr(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Подразделения"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Org.Name", "Принадлженость", 160));
    cols->addColumn(BookColumn("Name", "Наименование", 160));
    cols->addColumn(BookColumn("NameFull", "Полное наименование", 200));
    cols->addColumn(BookColumn("Address", "Адрес", 160));
    cols->addColumn(BookColumn("Rem", "Примечание", 140));
    cols->addColumn(CheckColumn("IsFiscal", "Фиск.", 50));
    cols->addColumn(BookColumn("Num", "Номер", 60));

    // The earlier handler is captured by value and called from the new one; a plain assignment
    // would lose it.
    auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        // This follows the earlier handler, so an organisation already set there stays; only 0
        // gives way to the current one.
        auto *p = qobject_cast<TpdPdr *>(FDataset->CurrentObject());
        if (p && p->OrgId() == 0)
            p->SetOrgId(GetCurrentOrg(GetSession())->GetID());
    };
    auto post = FDataset->BeforePost;
    FDataset->BeforePost = [this, post](TDataSet *D) {
        // The check comes before the earlier handler, which therefore does not run if the check
        // throws.
        if (auto *p = qobject_cast<TpdPdr *>(FDataset->CurrentObject()))
            p->CheckUnique();
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    resize(800, 420);
}

void TFormPdr::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // The number and the fiscal flag are the administrators' to change.
    const bool admin = IsAdministrator() || IsTreeAdmin(Tree);
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"Num", "IsFiscal"}) {
        const int i = cols->indexOf(QString::fromLatin1(f));
        if (i >= 0)
            cols->edit(i).readOnly = !admin;
    }
}

void TFormPdr::CreateListForMode()
{
    const QVariant v = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 9:
        // Typed text reaches the script as a bound parameter only.
        List = CreateListByBoundScript(&TpdPdrList::staticMetaObject, GetSession(), &TpdPdr::staticMetaObject,
                                       QStringLiteral("CreateLikeName"), {QStringLiteral("aName")},
                                       {v.toString().toUpper()});
        return;
    case 12: {
        // A condition comes as field values, never as SQL text.
        const QVariantMap m = v.toMap();
        // QMap gives keys and values in the same key order, so they pair by position: {Num: 5,
        // OrgId: 2} becomes the fields "Num;OrgId" with the values (5, 2).
        if (m.isEmpty())
            List = TPDList::CreateAll(&TpdPdrList::staticMetaObject, GetSession(), &TpdPdr::staticMetaObject);
        else
            List = TPDList::CreateByFilterValues(&TpdPdrList::staticMetaObject, GetSession(), &TpdPdr::staticMetaObject,
                                                 QStringList(m.keys()).join(QLatin1Char(';')), QVariant(m.values()));
        return;
    }
    case 13:
        List = CreateBySQLScript(&TpdPdrList::staticMetaObject, GetSession(), &TpdPdr::staticMetaObject,
                                 QStringLiteral("CreateForOpzBonus"), QStringList(), QVariantList());
        return;
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

void TFormPdr::AfterPostRecord()
{
    TFormBaseCxGridNSI::AfterPostRecord();
    auto *p = qobject_cast<TpdPdr *>(CurrentObject());
    // With identifier 57 and number 0 the row is saved a second time with number 57. Without an
    // identifier there is nothing to copy, so no second save is made.
    if (p && p->Num() == 0 && p->GetID() != 0) {
        p->SetNum(int(p->GetID()));
        p->Save();
    }
}
