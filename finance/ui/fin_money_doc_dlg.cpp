/*
 * Provides the simpler money dialogs: a debt correction, a document with a single line, and an
 * offset listing debt records. The first two share a head class that creates the common controls
 * and handles the choice of the own organisation, while each derived constructor places the rows
 * and binds the fields whose names differ. The single-line document rebuilds its line from the
 * head on every save. The offset works through a grid, where each posted row makes the dialog
 * recompute the undistributed remainder.
 */
#include "fin_money_doc_dlg.h"
#include "conventions.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace finui;

namespace {
// Fixes the variant's type as a 64-bit integer, whatever integer alias the identifier comes in.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }
} // namespace

// ---- the shared head

TFormFinMoneyHeadDlg::TFormFinMoneyHeadDlg(QWidget *AOwner, const QString &Section, const QString &Caption)
    : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(Caption);
    auto *lay = new QVBoxLayout(ClientArea);
    // The layout starts empty: the controls below are only created here, and a derived constructor
    // must add each one to Head in the order it wants. The sum, article and note are also left
    // unbound, because their field names differ between the two kinds of object.
    Head = new QFormLayout;
    lay->addLayout(Head);
    lay->addStretch(1);
    edOrgSobstv = chooser(ClientArea, "edOrgSobstv", "OrgSobstvID", 6001, 2);
    edpTypeOpl = new TqdlDBPickEdit(ClientArea);
    edpTypeOpl->setObjectName(S("edpTypeOpl"));
    edOrg = chooser(ClientArea, "edOrg", "OrgID", 6001);
    edCurrency = chooser(ClientArea, "edCurrency", "CurrencyId", 6009);
    edCourse = edit(ClientArea, "edCourse");
    edPsum = edit(ClientArea, "edPsum");
    edArticle = chooser(ClientArea, "edArticle", "ArticleID", 12015);
    edInfo = edit(ClientArea, "edInfo");
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    Bind(edpTypeOpl, S("TypeOpl.Name"));
    Bind(edOrg, S("Org.Name"));
    Bind(edCurrency, S("Currency.Kod"));
    Bind(edCourse, S("Course"));
    // The own organisation changes what the head shows.
    onButton(edOrgSobstv, this, [this] {
        // The chooser starts from the present organisation. View mode is tested first, so the
        // chooser does not even open there, and a cancelled choice changes nothing.
        QVariant chosen = id(OrgSobstv());
        if (GetEditMode() == emView || !ChooseFromRefBook(S("ID"), chosen, 6001, 2))
            return;
        SetOrgSobstv(firstChosen(chosen).toLongLong());
        // The value was set on the object directly and not typed into a control, so the form is
        // told of the change explicitly and the bound controls are read anew.
        MarkModified();
        Binder->Refresh();
    });
    resize(460, 360);
}

void TFormFinMoneyHeadDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    // Only a new object takes the session's organisation; a stored one keeps its own, and with no
    // current organisation the field stays as it is.
    if (EditObject && GetEditMode() == emInsert)
        if (TPDObject *own = GetCurrentOrg(GetSession()))
            SetOrgSobstv(own->GetID());
    Binder->Refresh();
}

void TFormFinMoneyHeadDlg::FormShow()
{
    {
        // An offset is made by its own dialog, never here.
        const QSignalBlocker quiet(edpTypeOpl);
        // Refilling the list would otherwise emit index changes as if the user had picked a type.
        // The block ends before the inherited FormShow, so signals work again by the time the
        // values are shown. The order matters: cash is index 0 and bank index 1.
        edpTypeOpl->clear();
        edpTypeOpl->addItems({S("касса"), S("банк")});
    }
    TFormBaseDB::FormShow();
    Binder->Refresh();
}

// ---- the debt correction

TFormFinMoneyControlDlg::TFormFinMoneyControlDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyHeadDlg(AOwner, Section, S("Корректировка задолженности"))
{
    edDatOpl = new TqdlDBDateEdit(ClientArea);
    edDatOpl->setObjectName(S("edDatOpl"));
    edDatOpl->SetReadOnly(true);
    // What was paid follows the allocated payments; it is shown, never typed.
    edPsum->SetReadOnly(true);
    Head->addRow(S("Касса"), edOrgSobstv);
    Head->addRow(S("Тип"), edpTypeOpl);
    Head->addRow(S("Клиент"), edOrg);
    Head->addRow(S("Дата"), edDatOpl);
    Head->addRow(S("Вал"), edCurrency);
    Head->addRow(S("Курс"), edCourse);
    Head->addRow(S("Сумма"), edPsum);
    Head->addRow(S("Фин.ст."), edArticle);
    Head->addRow(S("Прим."), edInfo);
    Bind(edDatOpl, S("DatOpl"));
    // Here the sum is the paid amount of the debt record; the single-line document binds the same
    // control to its own Psum.
    Bind(edPsum, S("PsumOpl"));
    Bind(edArticle, S("Article.Name"));
    Bind(edInfo, S("Info"));
}

// ---- the simple money document

TFormFinMoneyDocDlg::TFormFinMoneyDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyHeadDlg(AOwner, Section, S("Денежный документ"))
{
    edMolTgt = edit(ClientArea, "edMolTgt", true);
    edDat = new TqdlDBDateEdit(ClientArea);
    edDat->setObjectName(S("edDat"));
    // The shared head created these choosers for ArticleID and OrgID. This document calls the
    // fields FinArticleID and OrgId, so the names are replaced before use.
    edArticle->SelectFieldID = S("FinArticleID");
    edOrg->SelectFieldID = S("OrgId");
    Head->addRow(S("Касса"), edOrgSobstv);
    Head->addRow(S("Тип"), edpTypeOpl);
    Head->addRow(S("Кассир"), edMolTgt);
    Head->addRow(S("Клиент"), edOrg);
    Head->addRow(S("Дата"), edDat);
    Head->addRow(S("Вал"), edCurrency);
    Head->addRow(S("Курс"), edCourse);
    Head->addRow(S("Сумма"), edPsum);
    Head->addRow(S("Фин.ст."), edArticle);
    Head->addRow(S("Прим."), edInfo);
    Bind(edMolTgt, S("MolTgt.Name"));
    Bind(edDat, S("Dat"));
    Bind(edPsum, S("Psum"));
    Bind(edArticle, S("FinArticle.Name"));
    Bind(edInfo, S("Rem"));
}

void TFormFinMoneyDocDlg::InitDialog()
{
    TFormFinMoneyHeadDlg::InitDialog();
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() == emInsert) {
        // Runs after the inherited part, so the working date is set on an object that already has
        // its organisation; the second refresh brings the date to the screen.
        doc->SetDat(GetDateWork());
        Binder->Refresh();
    }
}

// Makes the document consist of exactly one line that mirrors the head. Existing lines are
// dropped, not updated, so nothing kept only in a line survives a save. The document must already
// be stored, because the new line takes its identifier.
void TFormFinMoneyDocDlg::replaceLine(TpdFinMoneyDoc2 *Doc)
{
    TpdFlowLineDatNumList *lines = Doc->Lines();
    // Counting down keeps the remaining indexes valid when a removal shortens the list. A stored
    // line is deleted as a stored object; one without an identifier is only taken out of the list
    // and freed.
    for (int i = lines->Count() - 1; i >= 0; --i) {
        TPDObject *old = lines->Items(i);
        if (old->HasID())
            old->Delete();
        delete lines->RemoveChild(old);
    }
    TpdFinMoneyLine2Org *line = Doc->NewLine();
    {
        // The document's rate, not the day's.
        TPDLoadingGuard quiet(line);
        line->SetCourse(Doc->Course());
    }
    line->SetDocId(Doc->GetID());
    line->SetCurrencyId(Doc->CurrencyId());
    line->SetOrgId(Doc->OrgId());
    line->SetTypeOplIndex(Doc->TypeOplIndex());
    line->SetFinArticleID(Doc->FinArticleID());
    // Comes before the amount is written, so whatever it fills in, the document's own sum is what
    // stands on the side of its direction.
    line->FillSumFromDebt();
    if (Doc->GetDirection() == 1)
        line->SetPsumIn(Doc->Psum());
    else
        line->SetPsumOut(Doc->Psum());
    TpdMoneyControl *record = line->MoneyControl();
    // The line was given the document's currency above, so the two differ only if a later step
    // changed it. The record then notes the original sum and rate: 100 at a rate of 3 becomes
    // "100/3".
    if (line->CurrencyId() != Doc->CurrencyId())
        record->SetInfo(FloatToStr(Doc->Psum()) + S("/") + FloatToStr(Doc->Course()));
    record->SetTypeOplIndex(line->TypeOplIndex());
    line->Save();
    // Only a record that is already stored and was changed is saved separately here.
    if (record->HasID() && record->GetModified())
        record->Save();
    Doc->CalcSums();
    Doc->UpdatePsumDoc();
    // Saved a second time so that anything the recalculation changed in the line is stored as
    // well.
    line->Save();
}

bool TFormFinMoneyDocDlg::Save()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return TFormFinMoneyHeadDlg::Save();
    // A value still being typed must reach the document first, because the line is built from the
    // head.
    PostPendingEdits();
    // The line belongs to a stored document.
    if (!doc->HasID() || doc->GetModified())
        doc->Save();
    replaceLine(doc);
    // Only cash is checked, and only after the line is rebuilt, since the balance has to include
    // it. Rounding keeps a tiny floating-point residue below zero from raising the question.
    if (doc->TypeOplIndex() == TpdFinMoneyDoc2::toCash) {
        // The balance with this document's amount as it now stands.
        if (round5(doc->CalcSumInKassa()) < 0) {
            UiQuestion q;
            q.text = S("Остаток в кассе отрицательный!\nВернуться к редактированю?");
            // Yes keeps the dialog open. The document and its line are already saved by then; the
            // next Save deletes that line and builds it again from the corrected head.
            if (Ui().ask(q) == UiButton::Yes)
                return false;
        }
    }
    doc->Save();
    return TFormFinMoneyHeadDlg::Save();
}

// ---- the offset as a list of records

TFormFinMoneyDoc2VzDlg2::TFormFinMoneyDoc2VzDlg2(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Взаимозачет"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edOrg = chooser(Dlg->PanelHead, "edOrg", "OrgId", 6001);
    edCurrency = chooser(Dlg->PanelHead, "edCurrency", "CurrencyId", 6009);
    edPsum = edit(Dlg->PanelHead, "edPsum");
    edPSumOst = edit(Dlg->PanelHead, "edPSumOst", true);
    head->addRow(S("Организация"), edOrg);
    head->addRow(S("Валюта"), edCurrency);
    head->addRow(S("Сумма"), edPsum);
    head->addRow(S("Не разнесено"), edPSumOst);
    Bind(edOrg, S("Org.Name"));
    Bind(edCurrency, S("Currency.Kod"));
    Bind(edPsum, S("Psum"));
    Bind(edPSumOst, S("PSumOst"));

    // One row per grid column, in display order. Two columns share a caption: MoneyControlSum
    // shows the debt record's sum, while PsumCur is the amount offset by this line and the only
    // column open to typing.
    struct Col
    {
        const char *field, *caption;
        FieldType type;
        bool button, readOnly;
    };
    const Col cols[] = {{"LineType", "Тип линии", FieldType::String, false, true},
                        {"MoneyControlInfo", "Тип, №, дата", FieldType::String, true, true},
                        {"MoneyControlSum", "Сумма", FieldType::Float, false, true},
                        {"ContractName", "Договор", FieldType::String, false, true},
                        {"EnclosureName", "Приложение", FieldType::String, false, true},
                        {"PsumCur", "Сумма", FieldType::Float, false, false}};
    GridColumnSet *columns = Grid->columns();
    for (const Col &k : cols) {
        GridColumn c;
        c.name = c.fieldName = S(k.field);
        c.caption = S(k.caption);
        c.readOnly = k.readOnly;
        c.width = k.type == FieldType::Float ? 90 : 140;
        if (k.type == FieldType::Float)
            c.displayFormat = S(",0.######");
        if (k.button)
            c.editorKind = GridEditorKind::Button;
        FDataset->AddField(c.fieldName, k.type);
        columns->addColumn(c);
    }
    // Needed by the code but not shown: the chooser reads and writes MoneyControlId through the
    // dataset.
    for (const char *f : {"MoneyControlId", "CurrencyId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    columns->changed();
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("MoneyControlInfo"))
            RunGuarded([this] { MoneyControlInfoButtonClick(); });
    });
    // The handler already installed is kept and called first; replacing it outright would cut off
    // whatever the base form does after a post.
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        RunGuarded([this] { PsumCurChange(); });
    };
    resize(820, 540);
}

// The base still tells of posts while it is destroyed.
TFormFinMoneyDoc2VzDlg2::~TFormFinMoneyDoc2VzDlg2() { FDataset->AfterPost = nullptr; }

void TFormFinMoneyDoc2VzDlg2::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() == emInsert) {
        doc->SetTypeOplIndex(TpdFinMoneyDoc2::toOffset);
        // A new offset starts without a currency; it takes that of the debt record chosen in
        // MoneyControlInfoButtonClick.
        doc->SetCurrencyId(0);
        doc->SetDistrib(S("T"));
        Binder->Refresh();
    }
}

void TFormFinMoneyDoc2VzDlg2::MoneyControlInfoButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    auto *line = FDataset->Active() ? qobject_cast<TpdFinMoneyLine2Org *>(FDataset->CurrentObject()) : nullptr;
    if (!doc || !line || GetEditMode() == emView)
        return;
    QVariant chosen = FDataset->FieldByName(S("MoneyControlId"))->Value();
    if (!ChooseFromRefBook(S("ID"), chosen, 12032, 5,
                           QVariantList{id(doc->OrgId()), 0, id(doc->CurrencyId()), 0, id(doc->GetID())}))
        return;
    const TObjectID record = firstChosen(chosen).toLongLong();
    if (record == 0)
        return;
    // Remembered before the lines are refreshed, because the refresh may move the cursor; the row
    // is found again by this identifier at the end.
    const TObjectID lineID = line->GetID();
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("MoneyControlId"))->SetValue(id(record));
    // Posting hands the chosen record to the line object, which is why its currency can be read
    // right below. It also fires AfterPost, so the remainder is recomputed on the way.
    FDataset->Post();
    // Each choice sets the document's currency anew, so the record chosen last decides it.
    doc->SetCurrencyId(line->MoneyControl()->CurrencyId());
    Binder->Refresh();
    line->SetModified(true);
    line->Save();
    Doc->RefreshLines();
    if (lineID)
        FDataset->Locate(S("ID"), id(lineID));
}

// Reached from AfterPost, so it runs after every posted row, whether typed or chosen. The
// remainder is put into the document and the head refreshed, because edPSumOst is read-only and
// only shows that field.
void TFormFinMoneyDoc2VzDlg2::PsumCurChange()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    TpdFlowLineDatNumList *lines = doc->Lines();
    double after = 0;
    for (int i = 1; i < lines->Count(); ++i)
        if (auto *l = qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(i)))
            after += l->PsumCur();
    doc->SetPSumOst(doc->Psum() - round5(after));
    Binder->Refresh();
}

bool TFormFinMoneyDoc2VzDlg2::Save()
{
    // The totals are brought up to date before the inherited Save, so they are stored together
    // with the document; in view mode nothing is recalculated.
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() != emView)
        doc->CalcSums();
    return TFormFlowDocNumDatDlg::Save();
}

void registerFinMoneyDocDialogs()
{
    // The texts of the first two repeat the window titles their constructors pass on; the offset
    // dialog is registered without one and sets its title itself.
    RegisterDialogForm(TFormClassOf<TFormFinMoneyControlDlg>(), S("Корректировка задолженности"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDocDlg>(), S("Денежный документ"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2VzDlg2>(), QString());
}
