#include "sprstd_form_org_bank_acc.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

void addColumn(GridView *Grid, const char *Field, const char *Caption, int Width, bool ReadOnly, bool Visible = true)
{
    GridColumn col;
    col.name = col.fieldName = S(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.visible = Visible;
    Grid->columns()->addColumn(col);
}
} // namespace

TFormOrgBankAcc::TFormOrgBankAcc(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Банковские счета"));
    addColumn(Grid, "BankAcc", "Номер счета", 135, false);
    addColumn(Grid, "Currency.Kod", "Вал.", 50, true);
    addColumn(Grid, "Bank.Kod", "Код", 80, true);
    addColumn(Grid, "Bank.Name", "Название", 200, true);
    addColumn(Grid, "BankId", "BankID", 60, true, false);
    addColumn(Grid, "Org.Name", "Организация", 200, true);
    resize(760, 420);
}

void TFormOrgBankAcc::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList v = value.toList();
    switch (ListMode) {
    case 1:
        List = TpdOrgBankAccList::CreateByOrgId(s, value.toLongLong());
        return;
    case 2:
        List = TpdOrgBankAccList::CreateByOrgIdCurrencyId(s, v.value(0).toLongLong(), v.value(1).toLongLong());
        return;
    case 3: {
        TPDObject *own = GetCurrentOrg(s);
        List = TpdOrgBankAccList::CreateByOrgId(s, own ? own->GetID() : 0);
        return;
    }
    case 4:
        List = TpdOrgBankAccList::CreateByBankKod(s, v.value(0).toString(), v.value(2).toLongLong(),
                                                  v.value(1).toLongLong());
        return;
    case 5:
        if (value.toLongLong() == 0)
            CreateListByFilter();
        else
            List = TpdOrgBankAccList::CreateByOrgId(s, value.toLongLong());
        return;
    case 8:
        List = TpdOrgBankAccList::CreateByBankId(s, value.toLongLong());
        return;
    default:
        CreateListByFilter();
    }
}

void registerOrgBankAccForms()
{
    RegisterFormClass(TFormClassOf<TFormOrgBankAcc>(), QStringLiteral("Банки организаций"));
}
