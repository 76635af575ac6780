/*
 * Builds the grid windows for money documents and their lines, and supplies the editor that the
 * finance transfer code calls. The two document lists share a base that adds the columns, a toggle
 * that widens the SQL condition, and a lower grid whose lines are read by the id of the current
 * row. Columns are fixed in the constructors, while rows come later through the list-creating
 * overrides, which choose between a bound script, a plain SQL condition and the inherited filter.
 * The commands work on the current or the selected documents and commit the session themselves, so
 * their order of checks, writes and commit matters.
 */
#include "fin_money_lists.h"
#include "fin_list_columns.h"
#include "fin_export_procedures.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_settings.h"
#include "flow_dialog_forms.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "form_base_db.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <tuple>

namespace {
// Captions here are Cyrillic UTF-8 literals, which a Latin-1 conversion would garble;
// QLatin1String further down is used for ASCII names only.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

using finui::addListColumns;

// Returns the index of the band just appended, ready to be passed to addListColumns. The count is
// read after the add, so a first band gives 1 - 1 = 0.
int addBand(TFormBaseCxGrid *W, const char *Caption)
{
    GridBand b;
    b.caption = S(Caption);
    W->Grid->columns()->addBand(b);
    return W->Grid->columns()->bandCount() - 1;
}

// The transfer dialog on the new document, under the node of its process.
bool editTransfer(TDMSession *Session, TpdFinMoneyDoc2Transfer *Doc, TObjectID ProcessID)
{
    const TFormClass *dialog = FindDialogForm(S("TFormFinMoneyDoc2DlgTransfer"));
    // A run without a user and a dialog that is not registered both give the same false as a
    // dialog left without saving, so the caller cannot tell these cases apart.
    if (!Ui().interactive() || !dialog)
        return false;
    // The process is loaded only to supply its tree node. It is owned here and freed on return,
    // after the dialog has closed.
    std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(Session, ProcessID));
    TParamsEdit params;
    params.Object = Doc;
    params.EditMode = emInsert;
    params.Session = Session;
    params.Tree = process->Tree();
    const int result = ShowEditDialog(dialog, &params);
    // mrSavedCancel counts as success beside mrOk; with any other result the caller is told that
    // no transfer was entered.
    return result == mrOk || result == mrSavedCancel;
}
} // namespace

// ---- the lines below the lists

TFrameDoc2Line::TFrameDoc2Line(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(S("FrameDoc2Line"));
    const std::tuple<const char *, const char *, FieldType, const char *, bool> columns[] = {
        {"Dat", "Дата", FieldType::DateTime, nullptr, true},
        {"Currency.Kod", "Вал.", FieldType::String, nullptr, true},
        {"Course", "Курс", FieldType::Float, nullptr, true},
        {"MoneyControl.Info", "Тип", FieldType::String, nullptr, true},
        {"PSumInOut", "Сумма", FieldType::Float, ",0.00", true},
        {"FinBalance.Kod", "Код", FieldType::String, nullptr, false},
        {"PSumOst", "Остаток", FieldType::Float, ",0.00", true},
        {"ContractName", "Договор", FieldType::String, nullptr, true},
        {"FinArticleShortName", "Аналитика", FieldType::String, nullptr, true},
        {"MoneyControlSum", "Сумма по бал.", FieldType::Float, ",0.00", false},
        {"FullInfo", "Описание", FieldType::String, nullptr, true}};
    // One row of the table makes both the grid column and the dataset field, with the same name
    // and type, so the two cannot drift apart. A null format leaves the column's default display,
    // and the rows ending in false become hidden columns.
    for (const auto &[field, caption, type, format, visible] : columns) {
        GridColumn c;
        c.name = c.fieldName = QString::fromLatin1(field);
        c.caption = S(caption);
        c.readOnly = true;
        c.visible = visible;
        c.fieldType = type;
        c.width = 90;
        if (format)
            c.displayFormat = QLatin1String(format);
        DBGrid->columns()->addColumn(c);
        FDataset->AddField(c.fieldName, type);
    }
    SetReadOnly(true);
}

TFormFrameAdapterDoc2Line::TFormFrameAdapterDoc2Line(TFormBaseCxGrid *AListForm)
    : TFormCxFrameAdapter(AListForm, new TFrameDoc2Line(AListForm), true)
{
}

// The lines are selected by the id of the current row, so each call reflects the row at that
// moment. Id 0 means there is no row and gives null without a query; for id 57 the condition is
// "money_doc_id = 57".
TPDList *TFormFrameAdapterDoc2Line::GetDetailList()
{
    const TObjectID doc = ListForm->CurrentRowID();
    if (doc == 0)
        return nullptr;
    // A list of its own: the adapter frees it on the next reload.
    return TPDList::CreateWhere(&TpdFinMoneyLine2OrgList::staticMetaObject, ListForm->GetSession(),
                                &TpdFinMoneyLine2Org::staticMetaObject, S("money_doc_id = %1").arg(doc));
}

// ---- the two document lists

TFormFinMoneyDocList::TFormFinMoneyDocList(QWidget *AOwner, const QString &Section, const QString &Caption)
    : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(Caption);
    addListColumns(this, {{"Dat", "Дата", 80},
                      {"Num", "№", 60},
                      {"TypeOpl.Name", "Тип", 50},
                      {"Currency.Kod", "Вал.", 40},
                      {"Psum", "Сумма", 90, ",0.00"},
                      {"PsumDoc", "Сумма док.", 90, ",0.00", false},
                      {"PSumOst", "Остаток", 90, ",0.00"},
                      {"PSumCurr", "Сумма в вал.", 90, ",0.00", false},
                      {"ContrAgentName", "Контрагент", 180},
                      {"OrgSobstv.Name", "Организация", 160},
                      {"MolSrc.Name", "От кого", 120, nullptr, false},
                      {"MolTgt.Name", "Кому", 120, nullptr, false},
                      {"Rem", "Примечание", 150},
                      {"Foundation", "Основание", 150, nullptr, false},
                      {"FinBalance.Kod", "Счет", 60, nullptr, false},
                      {"FinBalanceMol.Kod", "Счет кассира", 60, nullptr, false},
                      {"FinAnalytics.Name", "Аналитика", 120, nullptr, false},
                      {"FinArticle.ShortName", "Фин. статья", 120, nullptr, false},
                      {"Owner", "Владелец", 80, nullptr, false},
                      {"ChangeTime", "Время изменения", 110, nullptr, false}});
    Grid->columns()->changed();

    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setCheckable(true);
    aX->setShortcut(QKeySequence(S("Ctrl+Alt+P")));
    aX->setShortcutContext(Qt::WindowShortcut);
    // The action is put in no menu here, so the window itself has to hold it; a shortcut of an
    // action attached to no widget does not fire.
    addAction(aX);
    // Qt switches the check state before it emits triggered, so the refresh already builds its
    // condition from the new state.
    connect(aX, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshExecute(true); }); });
    btRefresh = AddRefreshOnActivation(this, S("Обновлять по активизации"));
}

// Extends the inherited condition rather than replacing it: "a = 1" becomes "a = 1 and ( x = 0 or
// x is null )", while a blank one gives the bracketed part alone, without a leading "and". The
// null test is needed because in SQL a null x does not satisfy x = 0, and such rows would drop
// out. With aX checked the inherited condition is returned unchanged.
QString TFormFinMoneyDocList::GetFilterSQL()
{
    QString sql = TFormFlowcxDoc2::GetFilterSQL();
    if (!aX->isChecked())
        sql += (sql.trimmed().isEmpty() ? QString() : S(" and")) + S(" ( x = 0 or x is null ) ");
    return sql;
}

void TFormFinMoneyDocList::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The adapter is made on the first show only; without the test a second show would put another
    // one on the same list.
    if (!Detail)
        Detail = new TFormFrameAdapterDoc2Line(this);
}

void TFormFinMoneyDocList::changeEvent(QEvent *Event)
{
    TFormFlowcxDoc2::changeEvent(Event);
    // Qt sends ActivationChange both when the window gains and when it loses activation, so
    // isActiveWindow keeps only the gain. Ready holds back the query until the form is set up.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && btRefresh->isChecked() && Ready)
        RunGuarded([this] { RefreshExecute(true); });
}

// ---- "Денежные операции"

TFormFinMoneyDocAll::TFormFinMoneyDocAll(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDocList(AOwner, Section, S("Денежные операции"))
{
    // Makes one menu command bound to a method of this class. Run is captured by value because the
    // connection outlives the constructor, and every command goes through RunGuarded, so the
    // methods can throw.
    const auto item = [this](const char *Name, const char *Caption, void (TFormFinMoneyDocAll::*Run)()) {
        auto *a = new QAction(S(Caption), this);
        a->setObjectName(QLatin1String(Name));
        pmMainMenu->addAction(a);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, Run] { RunGuarded([this, Run] { (this->*Run)(); }); });
        return a;
    };
    pmTransfer = item("pmTransfer", "Аннулировать", &TFormFinMoneyDocAll::AnnulExecute);
    pmShowWrong = item("pmShowWrong", "Показать без договоров", &TFormFinMoneyDocAll::ShowWrongExecute);
    pmFixAccount = item("pmFixAccount", "Заполнить договора", &TFormFinMoneyDocAll::FixAccountExecute);
    // The fields are those of the registered window, known once it is constructed.
    declareColumnFields(this);
}

void TFormFinMoneyDocAll::FormShow()
{
    TFormFinMoneyDocList::FormShow();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Visibility doubles as the permission: ShowWrongExecute and FixAccountExecute test isVisible
    // again, so hiding an item also stops a direct call of its method.
    const bool admin = IsTreeAdmin(Tree);
    pmShowWrong->setVisible(admin);
    pmFixAccount->setVisible(admin);
}

// Serves both the ordinary list and the one requested by ShowWrongExecute. The second passes the
// same GetFilterSQL text to the script as lFilter, so the user's condition and the X rule still
// apply to it.
void TFormFinMoneyDocAll::CreateListByFilter()
{
    if (!m_showWrong) {
        TFormFinMoneyDocList::CreateListByFilter();
        return;
    }
    // The request holds for one list only. It is dropped before the script runs, so even after a
    // failed query the next refresh returns to the ordinary list.
    m_showWrong = false;
    List = CreateListByBoundScript(&TpdFinMoneyDoc2List::staticMetaObject, GetSession(),
                                   &TpdFinMoneyDoc2::staticMetaObject, S("CreateWrongByContract"), {S("lFilter")},
                                   {GetFilterSQL()});
}

void TFormFinMoneyDocAll::ShowWrongExecute()
{
    if (!pmShowWrong->isVisible())
        return;
    // The flag must be up before the refresh, because CreateListByFilter reads and clears it while
    // the list is rebuilt.
    m_showWrong = true;
    RefreshExecute(true);
}

void TFormFinMoneyDocAll::FixAccountExecute()
{
    if (!pmFixAccount->isVisible())
        return;
    // Objects of another class are passed over by the cast. The single commit stands after the
    // loop, so an exception that leaves the loop skips it.
    ForEachSelected(QVariant(), true, true, [](TPDObject *Obj, const QVariant &) {
        if (auto *d = qobject_cast<TpdFinMoneyDoc2 *>(Obj))
            d->SyncContractsFromDebts();
    });
    GetSession()->Commit();
}

// Finds the way out through the routes of the document's own process: among the export routes it
// runs those whose procedure is FinTransferMoneyControl, and the route gives the target process.
// Without a current document it does nothing.
void TFormFinMoneyDocAll::AnnulExecute()
{
    TpdFlowDoc *doc = GetCurrentDoc();
    if (!doc)
        return;
    const QString proc = S("FinTransferMoneyControl");
    TDMSession *s = GetSession();
    // The list owns its routes, so r and the pointer put into the arguments are good only while
    // this list lives, that is, until the method returns.
    std::unique_ptr<TpdProcessOutList> routes(TpdProcessOutList::CreateByProcess(s, ekExport, doc->FlowProcessInID(), true));
    for (int i = 0; i < routes->Count(); ++i) {
        TpdProcessOut *r = routes->Items(i);
        // Procedure names are compared without regard to case, so a route that spells the name
        // differently in case still matches.
        if (r->ProcExport().compare(proc, Qt::CaseInsensitive) != 0)
            continue;
        std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(s, r->KodNextProcess()));
        TFlowExportArgs a;
        a.Session = s;
        a.Info = r->Info();
        a.Doc = doc;
        a.DocID = doc->GetID();
        a.TargetID = next->GetID();
        a.Route = r;
        TFlowExportFactory::Instance()->RunProc(proc, a);
        // The commit is made per route: if two routes match and the second throws, the result of
        // the first stays stored.
        s->Commit();
    }
    // Reached even when no route matched; the command then only requeries the list.
    RefreshExecute(true);
}

// ---- "Движение наличных денежных средств"

TFormFinMoneyDoc2Mol::TFormFinMoneyDoc2Mol(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDocList(AOwner, Section, S("Движение наличных денежных средств"))
{
    btRecalcNum = new QAction(S("Пересчет номеров"), this);
    btRecalcNum->setObjectName(S("btRecalcNum"));
    pmMainMenu->addAction(btRecalcNum);
    addAction(btRecalcNum);
    connect(btRecalcNum, &QAction::triggered, this, [this] { RunGuarded([this] { RecalcNumExecute(); }); });
    // The copy command is inherited; this window turns it on, while the other document list leaves
    // it as it was.
    aCopy->setVisible(true);
    declareColumnFields(this);
}

// Renumbers from the current document: the sequence is set to its number, then the documents
// chosen by the script ask for the next number one after another. The order the script returns
// therefore decides which document gets which number.
void TFormFinMoneyDoc2Mol::RecalcNumExecute()
{
    auto *doc = qobject_cast<TpdFinMoneyDoc2 *>(GetCurrentDoc());
    if (!doc)
        return;
    UiQuestion q;
    q.text = S("Пересчитать номера документов?");
    q.withCancel = true;
    q.defaultButton = UiButton::Yes;
    // Any answer but Yes, Cancel included, leaves before anything is written.
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // The test stands ahead of the first SetNum, so a refusal leaves both the document and the
    // sequence as they were.
    if (doc->ProcessStatusID() == TpdFlowDoc::psExported)
        throw EVeltraError(S("Док-т экспортирован. Пересчет невозможен!"));
    TDMSession *s = GetSession();
    // The current number is the starting point, so an unnumbered document first becomes 1 and is
    // saved; the sequence is then set to 1, not 0.
    if (doc->Num() == 0) {
        doc->SetNum(1);
        doc->Save();
    }
    TpdSequences *seq = doc->FlowProcessIn()->Sequence();
    // Names and values pair up by position, so a new parameter must be added to both lists at the
    // same place. The casts give QVariant plain numeric types for dates and ids.
    QStringList names = {S("Dat"), S("SequenceID"), S("DatEnd"), S("DocID")};
    QVariantList values = {double(doc->Dat()), qint64(seq->GetID()), double(seq->DatEnd()), qint64(doc->GetID())};
    QString script = S("RecalcFinMoneyNum");
    // With separate numbering the script also needs the currency and the person, here the
    // receiving one, and both pairs are appended in the same order.
    if (GetUseDifNum(s)) {
        script = S("RecalcFinMoneyNumDif");
        names << S("CurrencyID") << S("MolID");
        values << qint64(doc->CurrencyId()) << qint64(doc->MolTgtId());
    }
    std::unique_ptr<TPDList> docs(CreateListByBoundScript(&TpdFinMoneyDoc2List::staticMetaObject, s,
                                                          &TpdFinMoneyDoc2::staticMetaObject, script, names, values));
    // This has to come before the loop, since GetNextNum is meant to go on from the current
    // document's number and not from the last one issued.
    s->SetSequence(seq->Name(), TObjectID(doc->Num()));
    for (int i = 0; i < docs->Count(); ++i) {
        auto *d = static_cast<TpdFinMoneyDoc2 *>(docs->Items(i));
        d->SetNum(d->GetNextNum());
        d->Save();
    }
    // One commit covers the whole run, the first number included; an exception in the loop leaves
    // before it is reached.
    s->Commit();
    RefreshExecute(true);
}

// ---- the statement lines and the payments against a debt

TFormFinMoneyDocContract::TFormFinMoneyDocContract(QWidget *AOwner, const QString &Section)
    : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Линии банковской выписки"));
    // Each group of columns gets a band of its own. The band is added while the arguments are
    // evaluated, so its index is valid by the time the columns are placed in it.
    addListColumns(this, {{"ChangeTime", "Время изменения", 110}, {"ID", "Идентификатор", 80},
                      {"Owner", "Владелец", 80, nullptr, false}, {"MoneyDoc.Org.Name", "Организация", 160}},
               addBand(this, "Прочее"));
    addListColumns(this, {{"MoneyDoc.Dat", "Дата", 80}, {"MoneyDoc.Num", "№", 60}, {"MoneyDoc.FlowProcessName", "Процесс", 120}},
               addBand(this, "Документ"));
    addListColumns(this, {{"MoneyControl.Info", "№, Дата", 120}, {"SumSrc", "Сумма", 90, ",0.00"}},
               addBand(this, "Зодолженоость"));
    addListColumns(this, {{"ContractName", "Приложение", 120}, {"FinArticleShortName", "Фин. статья", 120}},
               addBand(this, "Договор"));
    addListColumns(this, {{"Currency.Kod", "Валюта", 50}, {"PsumOut", "Сумма выбытия", 90, ",0.00"},
                      {"PsumIn", "Сумма поступления", 90, ",0.00"}},
               addBand(this, "Разноска в вал. выписки"));
    addListColumns(this, {{"Course", "Курс", 60}, {"MoneyDoc.Currency.Kod", "Валюта", 50}, {"PSumCur", "Сумма", 90, ",0.00"},
                      {"RateNDS", "НДС, %", 50}, {"PSumNDS", "Сумма НДС", 90, ",0.00"}},
               addBand(this, "Разноска в вал. договора"));
    Grid->columns()->changed();
    declareColumnFields(this);
}

void TFormFinMoneyDocContract::CreateListForMode()
{
    if (ListMode == 2) {
        // Mode 2 expects a list of two ids. Missing parameters or a short list do not fail:
        // value() gives an invalid variant, which converts to 0, so [7] is passed on as 7 and 0.
        const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
        List = TpdBankSrcContractList::CreateByMoneyControl(&TpdBankSrcContractList::staticMetaObject, GetSession(),
                                                            v.value(0).toLongLong(), v.value(1).toLongLong());
        return;
    }
    CreateListByFilter();
}

TFormFinMoneyLine2Org::TFormFinMoneyLine2Org(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Список платежей по операциям"));
    addListColumns(this, {{"Currency.Kod", "Вал.", 40}, {"PsumCur", "Разнесено", 90, ",0.00"}, {"Owner", "Владелец", 80}},
               addBand(this, "Разноска"));
    addListColumns(this, {{"Doc.TypeOpl.Name", "Тип", 50},
                      {"Doc.Num", "№", 60},
                      {"Doc.DatWire", "Дата", 80},
                      {"Doc.Currency.Kod", "Вал.", 40},
                      {"Doc.PsumDoc", "Сумма", 90, ",0.00"},
                      {"MoneyControlInfo", "Примечание", 160},
                      {"PSumInOut", "Разноска", 90, ",0.00"}},
               addBand(this, "Платежка"));
    addListColumns(this, {{"FinArticle.Name", "Фин. статья", 120}, {"Doc.Org.Name", "Организация", 160}}, addBand(this, ""));
    Grid->columns()->changed();
    declareColumnFields(this);
}

void TFormFinMoneyLine2Org::CreateListForMode()
{
    const QVariant record = GetParams() ? GetParams()->ModeValue : QVariant();
    // The validity test matters because an empty variant would convert to 0 and select by
    // money_control_id = 0. Mode 1 without a value therefore falls back to the filter, while a
    // record of 42 gives "money_control_id = 42".
    if (ListMode == 1 && record.isValid()) {
        List = TPDList::CreateWhere(&TpdFinMoneyLine2OrgList::staticMetaObject, GetSession(),
                                    &TpdFinMoneyLine2Org::staticMetaObject,
                                    S("money_control_id = %1").arg(record.toLongLong()));
        return;
    }
    CreateListByFilter();
}

void TFormFinMoneyLine2Org::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // Set after the inherited FormShow, so the list ends read-only whatever state that call
    // leaves.
    SetListReadOnly(true);
}

void registerFinMoneyListWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinMoneyDocAll>(), S("Денежные операции"));
    RegisterFormClass(TFormClassOf<TFormFinMoneyDoc2Mol>(), S("Движение наличных денежных средств"));
    RegisterFormClass(TFormClassOf<TFormFinMoneyDocContract>(), S("Линии банковской выписки"));
    RegisterFormClass(TFormClassOf<TFormFinMoneyLine2Org>(), S("Список платежей по операциям"));
    // editTransfer is local to this source, so this pointer is the only way other code reaches it;
    // the transfer code can open the dialog without knowing the form.
    SetFinTransferEditor(editTransfer);
}
