/*
 * Runs the primary documents of the work period: a list with add, edit, delete and view, the
 * dialog that shows one document with its lines, and a small book of line types. The list form
 * drives the dialog, and its changing operations follow one path: check rights, take the lock,
 * open the dialog or delete, then commit, or roll back and reload the list. Everything goes
 * through the one session of the form, so an operation that has begun has to end in Commit or
 * Rollback before the next one starts. The dialog shows the lines through a dataset that borrows
 * the document's own detail list. The document therefore has to stay alive as long as the dialog
 * does.
 */
#include "fin_primary_doc.h"
#include "flow_default_procs.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_core.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>

namespace {
// Captions in this file are UTF-8 literals, so they are decoded explicitly here and don't depend
// on the locale of the machine.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
const char kNoRights[] = "Нет прав на редактирование/удаление данной записи";
} // namespace

// ---- the list

TFormPrimaryDoc::TFormPrimaryDoc(QWidget *AOwner, const QString &Section) : TFormFlowDoc(AOwner, Section)
{
    setWindowTitle(S("Первичные документы"));
    // Mode 1 is the sole mode GetListModes offers, which is why CreateListForMode doesn't look at
    // ListMode.
    ListMode = 1;
    Book = new TSmallBook(this, {{"DatReg", "Дата регистрации", 90, true},
                                 {"NumReg", "Номер регистрации", 80, true},
                                 {"Dat", "Дата", 80, true},
                                 {"Num", "Номер", 70, true},
                                 {"OrgKontrName", "Контрагент", 180, true},
                                 {"OnlyContractInfo", "Договор", 160, true},
                                 {"OnlyEnclosureInfo", "Приложение", 120, true},
                                 {"Rem", "Примечание", 160, true},
                                 {"ChangeTime", "Время модификации", 110, true, false},
                                 {"Owner", "Владелец", 80, true, false},
                                 {"TypeDoc", "Тип документа", 60, true, false}});
    // Cuts whatever the base constructors connected from these actions to this form. Without it a
    // click would run the inherited handler as well as the one connected below. Copying gets no
    // new handler, and its action is hidden.
    for (QAction *a : {aInsert, aEdit, aDelete, aCopy})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { AddDoc(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { EditDoc(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteDoc(); }); });
    aCopy->setVisible(false);
    OnForm = [this] { RunGuarded([this] { ViewDoc(); }); };
    resize(900, 460);
}

void TFormPrimaryDoc::CreateListForMode() { List = TpdPrimaryDocList::CreateInWorkPeriod(GetSession()); }

// The rule itself lives in the list class; the form only supplies the closing date, so both judge
// a document alike.
bool TFormPrimaryDoc::IsChangeable(TpdPrimaryDoc *Doc) { return TpdPrimaryDocList::IsEditableFrom(Doc, GetDateClose()); }

// Rights are tested before the lock, so a refused user never takes one. CanEditCurrent looks at
// the current row and not at Doc, so Doc must be the result of CurrentObject(), as it is in
// EditDoc and DeleteDoc. After true the caller has to finish with Commit or Rollback.
bool TFormPrimaryDoc::takeCurrent(TpdPrimaryDoc *Doc)
{
    if (!CanEditCurrent()) {
        Ui().message(S(kNoRights), UiMessageKind::Information, S("Предупреждение"));
        return false;
    }
    return CheckLockState(Doc->Lock());
}

// Call it after Commit. It takes an ID and not a pointer, because the row is looked up afresh in
// the reloaded list. CloseOrReopen is given no document, so the row is made current before the
// question is asked.
void TFormPrimaryDoc::afterOk(TObjectID ID)
{
    RefreshExecute(true);
    LocateValue(S("ID"), QVariant::fromValue<qint64>(ID));
    if (AskYesNo(S("Завершить работу с документом?"), false))
        Commands.CloseOrReopen(true);
}

// The user picks an incoming process, a document is made from it, saved, locked and shown in
// insert mode. The record is thus already written before the dialog opens, and cancelling has to
// roll it back. Leaving the process chooser ends the method before anything is created.
void TFormPrimaryDoc::AddDoc()
{
    if (ReadOnly() || !CheckCanInsert())
        return;
    TDMSession *session = GetSession();
    // The chooser is found by its class name at run time. If no such form is registered the result
    // is null, and the method ends quietly below.
    const TFormClass *chooser = FindFormClass(S("TFormProcessIn"));
    QVariant process;
    if (!chooser || !ChooseFromFormClass(chooser, S("ID"), process, FindRefBookNode(6032), -100, QVariant(), QString(),
                                         false, false, S(" tree_num = 12007 "), session, false, this))
        return;
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, process.toLongLong()));
    // Declared outside the try block so that the document outlives the dialog and is still there
    // when afterOk asks for its ID.
    std::unique_ptr<TpdFlowDoc> made;
    try {
        made.reset(CreateFlowDoc(p.get(), false, 0));
    } catch (const EVeltraError &) {
        session->Rollback();
        throw;
    }
    // CreateFlowDoc returns the general document type, so the process may have led to a document
    // of another class. In that case the creation is rolled back, and made deletes the object.
    auto *doc = qobject_cast<TpdPrimaryDoc *>(made.get());
    if (!doc) {
        session->Rollback();
        return;
    }
    try {
        // First of two saves: this one stores the bare document before it is locked and edited,
        // the one after the dialog stores what the user entered.
        doc->SetModified(true);
        doc->Save();
        if (!CheckLockState(doc->Lock())) {
            session->Rollback();
            return;
        }
        if (ExecEditDialogSession(TFormClassOf<TFormPrimaryDocGridDlg>(), doc, emInsert, session, QVariant(), nullptr) !=
            mrOk) {
            // Any answer but OK removes the record saved above. The list is then reloaded, so it
            // shows what the database holds.
            session->Rollback();
            RefreshExecute(true);
            return;
        }
        doc->SetModified(true);
        doc->Save();
    } catch (...) {
        // The transaction is undone before the exception goes on, so a failed insert leaves no
        // half-filled document for a later Commit to store.
        session->Rollback();
        throw;
    }
    session->Commit();
    afterOk(doc->GetID());
}

// A read-only form goes straight to viewing, a closed document offers viewing after a question,
// and otherwise the row is locked and edited. Only the last path touches the transaction.
void TFormPrimaryDoc::EditDoc()
{
    auto *current = qobject_cast<TpdPrimaryDoc *>(CurrentObject());
    if (!current)
        return;
    if (ReadOnly()) {
        ViewDoc();
        return;
    }
    if (!IsChangeable(current)) {
        if (AskYesNo(S("Документ закрыт. Редактирование невозможно.\r\nПоказать документ в режиме просмотра?"), false))
            ViewDoc();
        return;
    }
    if (!takeCurrent(current))
        return;
    TDMSession *session = GetSession();
    // Remembered now, because the refresh on the way out may replace the objects of the list, and
    // current must not be used after it.
    const TObjectID id = current->GetID();
    int result = mrCancel;
    try {
        result = ExecEditDialogSession(TFormClassOf<TFormPrimaryDocGridDlg>(), current, emEdit, session, QVariant(), nullptr);
        if (result == mrOk)
            current->Save();
    } catch (...) {
        // Covers a failure in the dialog as well as in Save. Undoing comes before reloading,
        // otherwise the list would be read with the unfinished changes in it.
        session->Rollback();
        RefreshExecute(true);
        throw;
    }
    if (result != mrOk) {
        // The document and its lines as the database holds them.
        session->Rollback();
        RefreshExecute(true);
        LocateValue(S("ID"), QVariant::fromValue<qint64>(id));
        return;
    }
    // Reached only with OK and a successful Save. Committing first means that the list afterOk
    // reloads already rests on stored data.
    session->Commit();
    afterOk(id);
}

// Takes the same guards as EditDoc, but a closed document gets only a message, with no offer to
// view it. Commit runs whenever the inherited deletion returns without an exception.
void TFormPrimaryDoc::DeleteDoc()
{
    auto *current = qobject_cast<TpdPrimaryDoc *>(CurrentObject());
    if (!current || ReadOnly())
        return;
    if (!IsChangeable(current)) {
        Ui().message(S("Документ закрыт. Удаление документа невозможно."), UiMessageKind::Information);
        return;
    }
    if (!takeCurrent(current))
        return;
    TDMSession *session = GetSession();
    try {
        // The qualified name calls the grid's own version directly and passes by an override in
        // any class between.
        TFormBaseCxGrid::DeleteExecute();
    } catch (...) {
        session->Rollback();
        RefreshExecute(true);
        throw;
    }
    session->Commit();
    RefreshExecute(true);
}

// Viewing takes no lock, checks no rights and saves nothing, so it also serves documents that
// can't be edited. With no current row nothing happens.
void TFormPrimaryDoc::ViewDoc()
{
    if (auto *current = qobject_cast<TpdPrimaryDoc *>(CurrentObject()))
        ExecEditDialogSession(TFormClassOf<TFormPrimaryDocGridDlg>(), current, emView, GetSession(), QVariant(), nullptr);
}

// ---- the dialog

TFormPrimaryDocGridDlg::TFormPrimaryDocGridDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseGridDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Первичный документ"));
    auto *head = new QFormLayout(Dlg->PanelHead);
    // Creates one labelled row and binds it to a document field. The editor comes back with its
    // own type, so edNum and edDat can be assigned without a cast. The order of the calls is the
    // order on the screen.
    const auto field = [&](QFormLayout *Lay, auto *Editor, const char *Name, const char *Caption, const char *Field,
                           bool ReadOnly) {
        Editor->setObjectName(S(Name));
        Lay->addRow(S(Caption), Editor);
        Bind(Editor, S(Field));
        if (ReadOnly)
            Editor->SetReadOnly(true);
        return Editor;
    };
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edFlowProcessName", "Бизнес операция", "FlowProcessName", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edDocTypeName", "Тип документа", "DocTypeName", true);
    auto *group = new QGroupBox(S("Документ"), Dlg->PanelHead);
    auto *doc = new QFormLayout(group);
    head->addRow(group);
    edNum = field(doc, new TqdlDBEdit(group), "edNum", "Номер", "Num", false);
    edNumReg = field(doc, new TqdlDBEdit(group), "edNumReg", "Рег. номер", "NumReg", false);
    edDat = field(doc, new TqdlDBDateEdit(group), "edDat", "Дата", "Dat", false);
    edDatReg = field(doc, new TqdlDBDateEdit(group), "edDatReg", "Рег. дата", "DatReg", false);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edOrgKontrName", "Котрагент", "OrgKontrName", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edContract", "Основание", "ContractEnclosureInfo", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edRem", "Примечание", "Rem", false);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edMolTgt", "Получил", "MolTgt.Name", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edMolSrc", "Сдал", "MolSrc.Name", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edOrgRec", "Получатель", "OrgRec.Name", true);
    field(head, new TqdlDBEdit(Dlg->PanelHead), "edOrgSup", "Поставщик", "OrgSup.Name", true);

    // Gives the dataset the fields of a line. The names are the same 21 that the columns below
    // use, so a new column needs an entry in both lists.
    declareRowFields(this, &TpdPrimaryDocDetail::staticMetaObject,
                     {S("BalanceArticleSrKod"), S("BalanceArticleObKod"), S("CurrencyKod"), S("Info"), S("PSum"),
                      S("PSumUch"), S("PrimaryDocArticleShortName"), S("FinArticleShortName"), S("FinAnalitica.Kod"),
                      S("PSumNDS"), S("Tax1"), S("Tax2"), S("Tax3"), S("Tax4"), S("PSumNDE"), S("PSumUchNDE"),
                      S("PSumNDSNDE"), S("Tax1NDE"), S("Tax2NDE"), S("Tax3NDE"), S("Tax4NDE")});
    Book = new TSmallBook(this, {{"BalanceArticleSrKod", "Д-т", 70, true},
                                 {"BalanceArticleObKod", "К-т", 70, true},
                                 {"CurrencyKod", "Вал", 45, true},
                                 {"Info", "Примечание", 140, true},
                                 {"PSum", "Операции", 90, true},
                                 {"PSumUch", "Учётная", 90, true},
                                 {"PrimaryDocArticleShortName", "Тип", 70, true},
                                 {"FinArticleShortName", "Фин.статья", 80, true},
                                 {"FinAnalitica.Kod", "Аналитика", 80, true},
                                 {"PSumNDS", "НДС", 80, true},
                                 {"Tax1", "Сбор 1", 70, true},
                                 {"Tax2", "Сбор 2", 70, true},
                                 {"Tax3", "Сбор 3", 70, true},
                                 {"Tax4", "Сбор 4", 70, true},
                                 {"PSumNDE", "Операции", 90, true},
                                 {"PSumUchNDE", "Учётная", 90, true},
                                 {"PSumNDSNDE", "НДС", 80, true},
                                 {"Tax1NDE", "Сбор 1", 70, true},
                                 {"Tax2NDE", "Сбор2", 70, true},
                                 {"Tax3NDE", "Сбор 3", 70, true},
                                 {"Tax4NDE", "Сбор 4", 70, true}});
    GridColumnSet *cols = Grid->columns();
    // Band 0 exists already. Columns not named in the table below stay where they are: debit,
    // credit, currency and note.
    cols->editBand(0).caption = S("Проводка");
    // The bands tell apart columns with equal captions: "НДС", for instance, stands over both
    // PSumNDS and PSumNDSNDE.
    const QList<QPair<const char *, QStringList>> bands = {
        {"Суммы", {S("PSum"), S("PSumUch")}},
        {"Аналитики", {S("PrimaryDocArticleShortName"), S("FinArticleShortName"), S("FinAnalitica.Kod")}},
        {"Таксы", {S("PSumNDS"), S("Tax1"), S("Tax2"), S("Tax3"), S("Tax4")}},
        {"Суммы в НДЕ", {S("PSumNDE"), S("PSumUchNDE")}},
        {"Таксы в НДЕ", {S("PSumNDSNDE"), S("Tax1NDE"), S("Tax2NDE"), S("Tax3NDE"), S("Tax4NDE")}}};
    // Each band is added first, and its index is then written into its columns. A field without a
    // column gives a negative index and is skipped without a message, so a misspelt name here
    // shows only as a column in the wrong band.
    for (const auto &[caption, fields] : bands) {
        const int band = cols->addBand(GridBand{S(caption)});
        for (const QString &f : fields)
            if (const int i = cols->indexOfField(f); i >= 0)
                cols->edit(i).bandIndex = band;
    }
    // Announced once, after all bands and columns are in place.
    cols->changed();
    // Every other row is painted yellow, so that the eye keeps to its line.
    Grid->setContentStyle([](int Row, int) {
        GridCellStyle st;
        if (Row % 2 == 1)
            st.background = QColor(Qt::yellow);
        return st;
    });
    SetListReadOnly(true);
    resize(960, 560);
}

// The detail list belongs to the document, which lives on after the dialog. The dataset is closed
// and lets go of the list without deleting it.
TFormPrimaryDocGridDlg::~TFormPrimaryDocGridDlg()
{
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
}

// The base version runs first, and EditObject is read after it. The dataset is closed while its
// list is exchanged, then opened on the lines of this document. With an object of another class
// the grid stays as the base left it.
void TFormPrimaryDocGridDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    auto *doc = qobject_cast<TpdPrimaryDoc *>(EditObject);
    if (!doc)
        return;
    FDataset->Close();
    FDataset->SetPDList(doc->PrimaryDocDetail());
    FDataset->Open();
    // Attached only if the grid has another model, so running InitDialog again doesn't set the
    // same one twice.
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
    // Set again after the base InitDialog, so the lines stay read-only whichever mode the dialog
    // was opened in.
    SetListReadOnly(true);
}

// ---- the line types

TFormPrimaryDocArticle::TFormPrimaryDocArticle(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section)
{
    setWindowTitle(S("Типы линий П/Д"));
    Book = new TSmallBook(this, {{"Kod", "Код", 70},
                                 {"ShortName", "Сокращение", 120},
                                 {"Name", "Название", 200},
                                 {"ParentId", "Родитель", 70, true, false},
                                 {"Owner", "Владелец", 80, true, false},
                                 {"ChangeTime", "Время модификации", 110, true, false}});
    resize(640, 420);
}

// TypeZap is set after the base has prepared the record, so the 1 is what remains. An object of
// another class keeps what the base gave it.
void TFormPrimaryDocArticle::InitRootGroup(TPDObject *Obj)
{
    TFormBaseSpr::InitRootGroup(Obj);
    if (auto *a = qobject_cast<TpdPrimaryDocArticle *>(Obj))
        a->SetTypeZap(1);
}
