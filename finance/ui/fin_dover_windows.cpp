/*
 * Provides the list of powers of attorney, the dialog for one of them with its goods lines, and a
 * grid of employees' salary terms. In the dialog the payer governs the bank accounts on offer:
 * InitDialog and the payer's button both end in FillBankAccounts, which rebuilds the combo box
 * together with m_accounts, the identifiers behind its entries. The salary grid hooks the
 * dataset's events to carry the organisation over to a new row and to refuse an incomplete one. In
 * both grids a reference is changed by writing its identifier field, not the name on display.
 */
#include "fin_dover_windows.h"
#include "fin_list_columns.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <memory>

using namespace finui;

namespace {
// Fixes the variant's type as qint64, so a literal 0 is not stored as an int.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }
} // namespace

// ---- the list

TFormFinDoverDoc::TFormFinDoverDoc(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(S("Доверенности"));
    addListColumns(this, {{"Num", "Номер", 60},
                          {"Dat", "Дата", 80},
                          {"DatEnd", "Действ. до", 80},
                          {"Mol.People.Name", "Выдана (Ф.И.О.)", 180},
                          {"OrgKontr.Name", "На получение от (организация)", 200},
                          {"NameDoc", "ТМЦ по...", 200},
                          {"Owner", "Владелец", 80},
                          {"ChangeTime", "Время изменения", 110}});
    Grid->columns()->changed();
    declareColumnFields(this);
    resize(900, 460);
}

// ---- the dialog

TFormFinDoverDocDlg::TFormFinDoverDocDlg(QWidget *AOwner, const QString &Section) : TFormFlowCxDocNumDatDlg(AOwner, Section)
{
    // The cast is unchecked: it relies on the base dialog giving PanelHead a form layout, and the
    // new rows go below those already there.
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edDatEnd = new TqdlDBDateEdit(Dlg->PanelHead);
    edDatEnd->setObjectName(S("edDatEnd"));
    // The chooser works on the identifier OrgPlatId, while the binding further down shows
    // OrgPlat.Name. The employee and supplier choosers are paired in the same way.
    edOrgPlat = chooser(Dlg->PanelHead, "edOrgPlat", "OrgPlatId", 6001);
    cbBankAcc = new QComboBox(Dlg->PanelHead);
    cbBankAcc->setObjectName(S("cbBankAcc"));
    head->addRow(S("Действ. по"), edDatEnd);
    head->addRow(S("Плательщик"), edOrgPlat);
    head->addRow(S("Р/c"), cbBankAcc);
    Bind(edDatEnd, S("DatEnd"));
    Bind(edOrgPlat, S("OrgPlat.Name"));

    // Adds a titled box as one row of the head and returns its layout. Controls are created on
    // PanelHead, but adding them to this layout makes the box their parent.
    auto group = [this](const char *Caption) {
        auto *box = new QGroupBox(S(Caption), Dlg->PanelHead);
        auto *lay = new QFormLayout(box);
        static_cast<QFormLayout *>(Dlg->PanelHead->layout())->addRow(box);
        return lay;
    };
    QFormLayout *given = group("Доверенность выдана");
    edMol = chooser(Dlg->PanelHead, "edMol", "MolId", 6039);
    edPost = edit(Dlg->PanelHead, "edPost", true);
    given->addRow(S("ФИО"), edMol);
    given->addRow(S("Должность"), edPost);
    Bind(edMol, S("Mol.People.Name"));
    Bind(edPost, S("Mol.PostName"));
    QFormLayout *passport = group("Документ");
    edPasportSerie = edit(Dlg->PanelHead, "edPasportSerie");
    edPasportNum = edit(Dlg->PanelHead, "edPasportNum");
    edPasportVydan = edit(Dlg->PanelHead, "edPasportVydan");
    edPasportDatVyd = new TqdlDBDateEdit(Dlg->PanelHead);
    edPasportDatVyd->setObjectName(S("edPasportDatVyd"));
    passport->addRow(S("Тип"), edPasportSerie);
    passport->addRow(S("№"), edPasportNum);
    passport->addRow(S("Кем выдан"), edPasportVydan);
    passport->addRow(S("Дата выдачи"), edPasportDatVyd);
    Bind(edPasportSerie, S("PasportSerie"));
    Bind(edPasportNum, S("PasportNum"));
    Bind(edPasportVydan, S("PasportVydan"));
    Bind(edPasportDatVyd, S("PasportDatVyd"));
    QFormLayout *about = group("Описание");
    edOrgKontr = chooser(Dlg->PanelHead, "edOrgKontr", "OrgKontrId", 6001);
    edNameDoc = new TqdlDBMemo(Dlg->PanelHead);
    edNameDoc->setObjectName(S("edNameDoc"));
    edNameDoc->setMaximumHeight(60);
    about->addRow(S("Поставщик"), edOrgKontr);
    about->addRow(S("ТМЦ по ..."), edNameDoc);
    Bind(edOrgKontr, S("OrgKontr.Name"));
    Bind(edNameDoc, S("NameDoc"));

    // A new payer offers only his own accounts.
    onButton(edOrgPlat, this, [this] {
        TpdFinDoverDoc *d = Dover();
        // The book is given the present payer as its starting value. With no document, in view
        // mode or when the choice is abandoned, nothing changes.
        QVariant chosen = id(d ? d->OrgPlatId() : 0);
        if (!d || GetEditMode() == emView || !ChooseFromRefBook(S("ID"), chosen, 6001))
            return;
        const TObjectID payer = firstChosen(chosen).toLongLong();
        // Choosing the same payer again keeps the account. With a different one the old account is
        // no longer his, so it is set to 0 and the refill below shows no account selected.
        if (payer != d->OrgPlatId()) {
            d->SetOrgPlatId(payer);
            d->SetBankAccId(0);
            MarkModified();
        }
        Binder->Refresh();
        FillBankAccounts();
    });
    // The activated signal comes only from the user's own choice, so clearing and refilling the
    // list in FillBankAccounts does not write an account back to the document.
    connect(cbBankAcc, &QComboBox::activated, this, [this](int Index) {
        TpdFinDoverDoc *d = Dover();
        if (!d || GetEditMode() == emView || Index < 0 || Index >= m_accounts.size())
            return;
        d->SetBankAccId(m_accounts.at(Index));
        MarkModified();
    });

    GridColumnSet *cols = Grid->columns();
    GridColumn goods = BookColumn("NameTmc", "ТМЦ (описание)", 240);
    // The texts on offer are loaded later, in InitDialog, which finds this column by its field
    // name.
    goods.editorKind = GridEditorKind::Pick;
    cols->addColumn(goods);
    cols->addColumn(BookColumn("Kol", "Кол-во", 80));
    GridColumn ediz = BookColumn("Ediz.NameShort", "Ед. изм.", 70);
    ediz.editorKind = GridEditorKind::Button;
    cols->addColumn(ediz);
    cols->changed();
    FDataset->AddField(S("NameTmc"), FieldType::String);
    FDataset->AddField(S("Kol"), FieldType::Float);
    FDataset->AddField(S("Ediz.NameShort"), FieldType::String);
    // EdizId has no column, but it must be declared because the unit button reads and writes it
    // through FieldByName.
    FDataset->AddField(S("EdizId"), FieldType::LargeInt);
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // The signal gives a column position, so the field name decides whether the unit's button
        // was pressed; this still holds if columns are reordered.
        if (Grid->columns()->at(Column).fieldName != QLatin1String("Ediz.NameShort") || GetEditMode() == emView
            || !FDataset->CurrentObject())
            return;
        RunGuarded([this] {
            QVariant v = FDataset->FieldByName(S("EdizId"))->Value();
            if (!ChooseFromRefBook(S("ID"), v, 7011))
                return;
            // A dataset takes field values only in an editing state; when the row is already being
            // edited, a second Edit is not needed.
            if (!FDataset->Editing())
                FDataset->Edit();
            FDataset->FieldByName(S("EdizId"))->SetValue(id(firstChosen(v).toLongLong()));
        });
    });
    resize(760, 820);
}

int TFormFinDoverDocDlg::ValidDays()
{
    bool ok = false;
    // Blanks around the number are dropped, so " 14 " gives 14, while an empty text or "12.5"
    // fails to convert and gives 9. Zero and negative numbers are returned as they are.
    const int days = GetConstValue(S("FIN_DOVER_INC_DATEND")).trimmed().toInt(&ok);
    return ok ? days : 9;
}

void TFormFinDoverDocDlg::FillBankAccounts()
{
    TpdFinDoverDoc *d = Dover();
    // The combo box and m_accounts are cleared and filled together, since the entry at index i
    // stands for the identifier at index i. Without a payer both stay empty.
    cbBankAcc->clear();
    m_accounts.clear();
    if (!d || d->OrgPlatId() == 0)
        return;
    std::unique_ptr<TpdOrgBankAccList> accounts(
        TPDListCreate<TpdOrgBankAccList>::ByFilterValues(GetSession(), S("OrgId"), id(d->OrgPlatId())));
    for (int i = 0; i < accounts->Count(); ++i) {
        TpdOrgBankAcc *a = accounts->Items(i);
        m_accounts << a->GetID();
        cbBankAcc->addItem(a->BankAcc() + S(" ") + a->Currency()->Kod());
    }
    // With accounts 31 and 45 and a stored 45 the index is 1. An account that is not in the list
    // gives -1, which leaves the box with no selection.
    cbBankAcc->setCurrentIndex(int(m_accounts.indexOf(d->BankAccId())));
}

void TFormFinDoverDocDlg::InitDialog()
{
    TFormFlowCxDocNumDatDlg::InitDialog();
    TpdFinDoverDoc *d = Dover();
    if (!d)
        return;
    const int mode = GetEditMode();
    // A copy gets the working date, and a fresh number only when numbering is automatic and the
    // number was not set by hand. It is saved here at once, then again below with its new term and
    // organisations.
    if (mode == emCopy) {
        d->SetDat(GetDateWork());
        if (UseAutoNum() && !d->IsManualNum())
            d->SetNum(d->GetNextNum());
        d->Save();
    }
    if (mode == emInsert || mode == emCopy) {
        // Dates count in days, so with a term of 9 a working date of 1 March gives 10 March.
        d->SetDatEnd(GetDateWork() + ValidDays());
        // The user's own organisation becomes both consumer and payer, also in a copy, where it
        // replaces the payer copied from the source. When there is none, the organisations stay as
        // they are.
        if (TPDObject *own = GetCurrentOrg(GetSession())) {
            d->SetOrgPotrebId(own->GetID());
            d->SetOrgPlatId(own->GetID());
        }
        d->Save();
    }
    Binder->Refresh();
    // Must follow the defaults above, because the accounts are looked up by the payer set there.
    FillBankAccounts();
    // This is a plain combo box with no field binding, so view mode has to be applied to it by
    // hand.
    cbBankAcc->setEnabled(mode != emView);
    // Earlier goods texts can be picked again.
    QStringList goods;
    QSqlQuery *q = OpenBoundScript(GetSession(), &TpdFinDoverDoc::staticMetaObject, S("CreateInfoDocList"), {}, {});
    // The query may arrive already standing on its first row, so that row is read before next() is
    // called; starting with next() would lose it. No query or no rows gives an empty list.
    for (bool row = q && q->isValid(); row; row = q->next())
        goods << q->value(0).toString();
    GridColumnSet *cols = Grid->columns();
    cols->edit(cols->indexOf(S("NameTmc"))).pickItems = goods;
    cols->changed();
}

// ---- the salary terms

TFormFinEmployesSalary::TFormFinEmployesSalary(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Сотрудники для зарплаты"));
    Book = new TSmallBook(this, {{"Employes.Name", "Сотрудник (Ф.И.О.)", 200, true, true, 0, 6039, "EmployesId"},
                                 {"Employes.DatIn", "Принят", 80, true},
                                 {"Employes.DatOut", "Уволен", 80, true},
                                 {"Org.Name", "Организация (собств)", 180, true},
                                 {"Percent", "% от выручки", 80},
                                 {"MinSalary", "Оклад", 90},
                                 {"Currency.Kod", "Вал ", 50, true, true, 0, 6009, "CurrencyId"},
                                 {"FinArticle.Name", "Фин статья ", 160, true, true, 0, 12015, "FinArticleId"},
                                 {"ID", "ID", 60, true, false},
                                 {"Owner", "Владелец", 80, true, false},
                                 {"ChangeTime", "Время изменения", 110, true, false}});
    GridColumnSet *cols = Grid->columns();
    // Unlike the employee, currency and article columns, this one has no book number in the table
    // above. Its button is wired here, because OrgButtonClick narrows the choice.
    cols->edit(cols->indexOf(S("Org.Name"))).editorKind = GridEditorKind::Button;
    cols->changed();
    FDataset->AddField(S("OrgId"), FieldType::LargeInt);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("Org.Name"))
            RunGuarded([this] { OrgButtonClick(); });
    });
    // A new row is of the organisation the current row was of.
    auto beforeInsert = FDataset->BeforeInsert;
    FDataset->BeforeInsert = [this, beforeInsert](TDataSet *D) {
        if (beforeInsert)
            beforeInsert(D);
        // The organisation has to be remembered before the insert, because by OnNewRecord the
        // current object is the new row. From a row of organisation 12 the new one also gets 12;
        // in an empty grid the value is 0 and the new row's organisation is left alone.
        auto *current = qobject_cast<TpdEmployesSalary *>(FDataset->CurrentObject());
        m_insertOrg = current ? current->OrgId() : 0;
    };
    auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        if (auto *row = qobject_cast<TpdEmployesSalary *>(FDataset->CurrentObject()); row && m_insertOrg)
            row->SetOrgId(m_insertOrg);
    };
    auto beforePost = FDataset->BeforePost;
    FDataset->BeforePost = [this, beforePost](TDataSet *D) {
        if (beforePost)
            beforePost(D);
        auto *row = qobject_cast<TpdEmployesSalary *>(FDataset->CurrentObject());
        if (!row)
            return;
        // The exception stops the post. Employee, organisation and currency are required, while
        // percent, salary and article may stay empty. Uniqueness is checked only once these three
        // are known.
        if (row->EmployesId() == 0 || row->OrgId() == 0 || row->CurrencyId() == 0)
            throw EVeltraError(S("Строка не заполнена"));
        row->CheckUnique();
    };
    ShowPostRefusals(this);
    aFreeDays = new QAction(S("Нерабочие дни"), this);
    aFreeDays->setObjectName(S("aFreeDays"));
    pmMainMenu->addAction(aFreeDays);
    addAction(aFreeDays);
    connect(aFreeDays, &QAction::triggered, this, [this] { RunGuarded([this] { FreeDaysExecute(); }); });
    resize(1000, 420);
}

void TFormFinEmployesSalary::OrgButtonClick()
{
    auto *row = qobject_cast<TpdEmployesSalary *>(FDataset->CurrentObject());
    if (!row || ReadOnly())
        return;
    QVariant chosen = id(row->OrgId());
    // The arguments in between are spelled out only to reach the last one, an SQL condition that
    // limits the book to organisations listed in main_org.
    if (!ChooseFromRefBook(S("ID"), chosen, 6001, -100, QVariant(), false, false, QString(), false, nullptr,
                           S(" org_id in (select org_id from main_org)")))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("OrgId"))->SetValue(id(firstChosen(chosen).toLongLong()));
}

void TFormFinEmployesSalary::FreeDaysExecute()
{
    auto *row = qobject_cast<TpdEmployesSalary *>(FDataset->CurrentObject());
    if (!row)
        return;
    // The book is opened for the employee's identifier, not the salary row's. Neither the result
    // nor the chosen value is used, so the salary terms are not touched.
    QVariant chosen;
    ChooseFromRefBook(S("ID"), chosen, 6062, 1, id(row->EmployesId()), false, false, QString(), true);
}

void registerFinDoverWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinDoverDoc>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinDoverDocDlg>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinEmployesSalary>(), S("Сотрудники для зарплаты"));
}
