/*
 * Lists contracts and their enclosures and edits them in a separate dialog. The mode value drives
 * both halves of the list window: FormShow takes from it the counterparty for new records, and
 * GetFilterSQL turns it into the condition that limits the rows. Some modes carry a single
 * identifier and others a list whose first element is the identifier, so both places must read a
 * mode the same way. The dialog binds its fields to one contract, fills in the counterparty on
 * insert and refuses to save without one.
 */
#include "fin_contract_parented.h"
#include "form_base_cx_operations_dlg.h"
#include "form_base_parent.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "qdl_cx_db_pick_edit.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_grid_helpers.h"
#include "conventions.h"
#include "ui_service.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The internal number of a contract, shown with its three places of an enclosure.
class TContractNumEdit : public TqdlDBEdit
{
public:
    using TqdlDBEdit::TqdlDBEdit;

protected:
    // A null number shows as blank instead of zero. The three zeros of the format keep trailing
    // decimals, so 12.5 ends in .500 and the enclosure places stay readable.
    QString FormatValue(const QVariant &Value) const override
    {
        return Value.isValid() && !Value.isNull() ? FormatFloat(S(",#########.000"), Value.toDouble()) : QString();
    }
};
} // namespace

TFormFinContractParented::TFormFinContractParented(QWidget *AOwner, const QString &Section)
    : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Основания"));
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = QString();
    GridBand second;
    const int band2 = cols->addBand(second);
    // Returns the column's index, which the date column needs below for its sorting.
    const auto add = [cols](int Band, const char *Field, const char *Caption, int Width, bool ReadOnly = false) {
        GridColumn c = BookColumn(Field, Caption, Width, ReadOnly);
        c.bandIndex = Band;
        return cols->addColumn(c);
    };
    add(0, "Kod", "Код", 70, true);
    add(0, "OrgKontr.Name", "Клиент", 150, true);
    add(0, "NumContract", "Номер", 80);
    const int dat = add(0, "Dat", "Дата", 80);
    add(band2, "Name", "Название", 150);
    add(band2, "Rem", "Тип", 80);
    add(band2, "Currency.Kod", "Валюта", 50, true);
    add(band2, "PSum", "Сумма", 90);
    add(band2, "DatEnd", "Окончание", 80);
    add(band2, "DatClose", "Закрытие", 80);
    add(band2, "FinArticle.ShortName", "Фин. статья", 120, true);
    // The newest contracts come first; sort index 0 makes the date the leading sort key.
    cols->edit(dat).sortOrder = GridSortOrder::Descending;
    cols->edit(dat).sortIndex = 0;
    cols->setShowBands(true);
    cols->changed();
    declareColumnFields(this);
    // These fields have no column in the grid, so they are declared by hand to be present in the
    // dataset.
    FDataset->AddField(S("Num"), FieldType::Float);
    FDataset->AddField(S("OrgKontrName"), FieldType::String);
    FDataset->AddField(S("TypeZap"), FieldType::Integer);
    FDataset->AddField(S("ParentId"), FieldType::LargeInt);
    // Records are added and edited in the dialog, not in the grid.
    SetListReadOnly(false);
    Dialogs = std::make_unique<TStdBookDialogs>(this, TFormClassOf<TFormFinContractParentedDlg>(), true, true);
    resize(900, 420);
}

// Defined here rather than inline because the objects made with make_unique need their complete
// types when they are destroyed, and this file includes them.
TFormFinContractParented::~TFormFinContractParented() = default;

// Without parameters this is an invalid variant, which converts to 0 as a number and to an empty
// list, so callers need no test of their own.
QVariant TFormFinContractParented::modeValue() const { return GetParams() ? GetParams()->ModeValue : QVariant(); }

void TFormFinContractParented::FormShow()
{
    // Created on the first show only, so showing the window again keeps the same object and its
    // value. The value is set before Attach, which comes after the base has shown the list.
    if (!Parent) {
        Parent = std::make_unique<TFormBaseParent>(this);
        Parent->DialogClass = TFormClassOf<TFormFinContractParentedDlg>();
        // The counterparty a new contract starts with.
        if (ListMode == 2 || ListMode == 5)
            Parent->Value = modeValue();
        else if (ListMode == 3 || ListMode == 4 || ListMode == 14)
            Parent->Value = modeValue().toList().value(0);
    }
    TFormBaseDBGrid::FormShow();
    Parent->Attach();
}

QString TFormFinContractParented::GetFilterSQL()
{
    QString sql = TFormBaseDBGrid::GetFilterSQL();
    const QVariant v = modeValue();
    // Identifiers and dates are written as the program formats them; nothing a user typed goes in.
    const QString x = IDToStr(v.toLongLong());
    const QString x0 = IDToStr(v.toList().value(0).toLongLong());
    switch (ListMode) {
    // Modes 2, 3 and 4 accept the organisation on either side of the contract, whereas mode 5
    // wants it as the counterparty.
    case 2:
        sql += S(" and ( org_id = ") + x + S(" or  org_kontr_id = ") + x + S(")");
        break;
    case 3:
    case 4:
        sql += S(" and (org_id = ") + x0 + S(" or  org_kontr_id = ") + x0 + S(")");
        break;
    case 5:
        sql += S(" and (org_kontr_id = ") + x + S(" )");
        break;
    case 13:
        sql += S(" and (type_zap > 0) ");
        // A condition the calling window made, never a user's text.
        if (GetParams() && !GetParams()->Filter.isEmpty())
            sql += S(" and ") + GetParams()->Filter;
        break;
    // The list holds the organisation and a day, and both ends of the term are inclusive. A
    // contract from day 10 to day 20 is found for day 10 and day 20 but not for day 21; one from
    // day 10 without an end is found for any later day. The end counts as absent when it is null
    // or equals the formatted zero date. A null beginning fails the comparison, so such a contract
    // is left out.
    case 14: {
        const QString d = QLatin1Char('\'') + GetSession()->FormatSQLDate(v.toList().value(1).toDouble()) + QLatin1Char('\'');
        const QString e = QLatin1Char('\'') + GetSession()->FormatSQLDate(0) + QLatin1Char('\'');
        // A contract without end keeps no date at all: it is in force as well.
        sql += S(" and (org_id=") + x0 + S(" or org_kontr_id=") + x0 + S(")") + S(" and dat_beg <= ") + d +
               S(" and (dat_end is null or dat_end=") + e + S("   or dat_end >=") + d + S(")");
        break;
    }
    default:
        break;
    }
    return sql;
}

// ---- the dialog

TFormFinContractParentedDlg::TFormFinContractParentedDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Основание"));
    auto *lay = new QVBoxLayout(ClientArea);
    // The group box becomes the parent of the form layout, so the returned pointer needs no
    // deleting.
    const auto group = [&](const char *Caption) {
        auto *g = new QGroupBox(S(Caption), ClientArea);
        lay->addWidget(g);
        return new QFormLayout(g);
    };
    // The editor shows the text of one field while the choice is tied to another, the identifier
    // field. The number is that of the window to choose from: 12015, for instance, is the tree
    // number of TFormFinArticle.
    const auto chooser = [this](QFormLayout *F, const char *Name, const char *Caption, const char *Field,
                                const char *IDField, int Book) {
        auto *e = AddBoundField<TqdlcxDBButtonEdit>(this, F, Name, S(Caption), S(Field));
        e->SelectFieldID = S(IDField);
        e->SelectTreeNum = Book;
        return static_cast<TqdlDBButtonEdit *>(e);
    };
    QFormLayout *doc = group("Документ");
    edRem = AddBoundField<TqdlDBEdit>(this, doc, "edRem", S("Тип"), S("Rem"));
    edNumContract = AddBoundField<TqdlDBEdit>(this, doc, "edNumContract", S("№"), S("NumContract"));
    edDat = AddBoundField<TqdlDBDateEdit>(this, doc, "edDat", S("Дата"), S("Dat"));
    edNum = AddBoundField<TContractNumEdit>(this, doc, "edNum", S("Код"), S("Num"));
    edNum->SetReadOnly(true);
    auto *head = new QFormLayout;
    lay->addLayout(head);
    edName = AddBoundField<TqdlDBEdit>(this, head, "edName", S("Название"), S("Name"));
    edContractName = AddBoundField<TqdlDBEdit>(this, head, "edContractName", QString(), S("ContractName"));
    edContractName->SetReadOnly(true);
    // Being read-only alone would still let Tab stop here; without a focus policy the keyboard
    // passes it by.
    edContractName->setFocusPolicy(Qt::NoFocus);

    QFormLayout *desc = group("Описание");
    edFormulaOrg = AddBoundField<TqdlcxDBPickEdit>(this, desc, "edFormulaOrg", S("Тип клиента"), S("FormulaOrg"));
    edFormulaOrg->addItems(TpdContract::FormulaOrgNames());
    edOrgKontr = chooser(desc, "edOrgKontr", "Клиент", "OrgKontr.Name", "OrgKontrID", 6001);
    edOrgKontr->setToolTip(S("Введите шаблон для поиска"));
    edFinArticle = chooser(desc, "edFinArticle", "Статья учета", "FinArticle.ShortName", "FinArticleID", 12015);
    edCurrency = chooser(desc, "edCurrency", "Валюта", "Currency.Kod", "CurrencyID", 6009);
    edPSum = AddBoundField<TqdlDBEdit>(this, desc, "edPSum", S("Сумма"), S("PSum"));
    edPercentNds = AddBoundField<TqdlDBEdit>(this, desc, "edPercentNds", S("% НДС"), S("PercentNds"));
    edPSumNds = AddBoundField<TqdlDBEdit>(this, desc, "edPSumNds", S("Сумма НДС"), S("PSumNds"));

    QFormLayout *terms = group("Сроки");
    edDatBeg = AddBoundField<TqdlDBDateEdit>(this, terms, "edDatBeg", S("С"), S("DatBeg"));
    edDatEnd = AddBoundField<TqdlDBDateEdit>(this, terms, "edDatEnd", S("По"), S("DatEnd"));
    edDatClose = AddBoundField<TqdlDBDateEdit>(this, terms, "edDatClose", S("Дата закрытия"), S("DatClose"));
    auto *content = new QFormLayout;
    lay->addLayout(content);
    edContent = AddBoundField<TqdlDBMemo>(this, content, "edContent", S("Содержание"), S("Content"));
    resize(520, 640);
}

// Null when the edited object is missing or of another class; the methods below allow for that.
TpdContract *TFormFinContractParentedDlg::contract() const { return qobject_cast<TpdContract *>(EditObject); }

void TFormFinContractParentedDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdContract *c = contract();
    if (!c)
        return;
    // The parameter counts only when it converts to a whole number other than 0, so a list or an
    // empty value leaves the new contract without a preset counterparty.
    bool number = false;
    const qint64 org = GetParamValue().toLongLong(&number);
    // Restricted to inserting, since on an existing contract this would overwrite the stored
    // counterparty. The value is set on the object directly, so the bound editors must be
    // refreshed to show it.
    if (GetEditMode() == emInsert && number && org != 0) {
        c->SetOrgKontrID(org);
        Binder->Refresh();
    }
    // An enclosure keeps the counterparty of its contract.
    edOrgKontr->SetReadOnly(c->ParentId() != 0 || GetEditMode() == emView);
}

bool TFormFinContractParentedDlg::CheckBeforeSave()
{
    // Checked before the base's own checks, so this message comes first and a missing counterparty
    // ends the save at once.
    if (contract() && contract()->OrgKontrID() == 0) {
        Ui().message(S("Организация не заполнена."), UiMessageKind::Error);
        return false;
    }
    return TFormBaseDB::CheckBeforeSave();
}
