/*
 * Runs the dialogs that edit a numbered, dated document with its lines, for both grid families.
 * The windows are thin: one helper object holds the head fields, numbering, saving and printing, a
 * second adds currency and rate, and both reach the document through the form's EditObject.
 * Opening lets the base dialog initialise first, then prepares a new document and loads the lines;
 * saving stores the document and settles its number before the base dialog's own save. The
 * currency helper adds rows to the head layout the first helper made, so it must be built second.
 */
#include "flow_doc_dlg.h"
#include "dataset_model.h"
#include "flow_default_procs.h"
#include "flow_pd_doc_cur.h"
#include "grid_column.h"
#include "flow_operations.h"
#include "form_group_tree.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace {
// Limit for the search in SaveDoc: 100 numbers are tried, and the 101st pass throws instead of
// looping on.
const int kNumberAttempts = 100;

QString numberedRevision(const QString &Own)
{
    // Appends the dialog's own marker to the base text and strips the wrapping, so
    // "$Revision:1.6$" adds just "1.6".
    QString r = TFormBase::GetRevision() + Own;
    r.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    r.remove(QLatin1Char('$'));
    return r;
}
} // namespace

TFlowDocDlgSupport::TFlowDocDlgSupport(TFormBaseCxGrid *Form, TGridDlgSupport *Grid, bool Newer)
    : m_form(Form), m_grid(Grid), m_newer(Newer)
{
    // The layout installs itself on PanelHead, which must not have one yet. The widgets made here
    // get Qt parents, so this class does not delete them.
    auto *lay = new QFormLayout(Grid->PanelHead);
    auto *num = new QWidget(Grid->PanelHead);
    auto *numLay = new QHBoxLayout(num);
    numLay->setContentsMargins(0, 0, 0, 0);
    edNum = new TqdlDBEdit(num);
    edNum->setObjectName(QStringLiteral("edNum"));
    btNextNum = new QToolButton(num);
    btNextNum->setObjectName(QStringLiteral("btNextNum"));
    btNextNum->setText(QStringLiteral("…"));
    btNextNum->setToolTip(QStringLiteral("Сгенерировать следующий номер"));
    numLay->addWidget(edNum, 1);
    numLay->addWidget(btNextNum);
    edDat = new TqdlDBDateEdit(Grid->PanelHead);
    edDat->setObjectName(QStringLiteral("edDat"));
    edDat->setToolTip(QStringLiteral("Дата документа"));
    lay->addRow(Newer ? QStringLiteral("Номер") : QStringLiteral("Документ №"), num);
    lay->addRow(QStringLiteral("Дата"), edDat);
    Form->Bind(edNum, QStringLiteral("Num"));
    Form->Bind(edDat, QStringLiteral("Dat"));
    QObject::connect(btNextNum, &QToolButton::clicked, Form, [this] { NextNumber(); });
    // Alt+Down in the number takes the next one too.
    auto *next = new QAction(edNum);
    next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // Limits the shortcut to the time when the number field or a child of it has the focus.
    next->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    edNum->addAction(next);
    QObject::connect(next, &QAction::triggered, Form, [this] { NextNumber(); });
    btPrint = new QPushButton(QStringLiteral("Печать"), Form->ButtonPanel);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    // In a QDialog an auto-default button can be pressed by Enter, which would print while the
    // user is only filling in a field.
    btPrint->setAutoDefault(false);
    // The cast is unchecked, so the button panel must have a horizontal box layout; index 0 puts
    // the button first.
    static_cast<QHBoxLayout *>(Form->ButtonPanel->layout())->insertWidget(0, btPrint);
}

// Cast anew on each call and null when there is no object or it has another class, so callers test
// the result.
TpdFlowDocDatNum *TFlowDocDlgSupport::Doc() const { return qobject_cast<TpdFlowDocDatNum *>(m_form->EditObject); }

void TFlowDocDlgSupport::InitNewDoc(bool UseAutoNum)
{
    TpdFlowDocDatNum *doc = Doc();
    // An inserted document is prepared in both families, a copied one only in the newer; other
    // modes leave the document untouched.
    const int mode = m_form->GetEditMode();
    if (!doc || !(mode == emInsert || (m_newer && mode == emCopy)))
        return;
    // The work date is set on copies as well, replacing the date they were copied with.
    doc->SetDat(GetDateWork());
    // A copy has its own number from the operation that made it.
    if (mode == emInsert && UseAutoNum && !doc->IsManualNum())
        doc->SetNum(doc->GetNextNum());
    // A condition of 0 in the tree means none is chosen, and the document keeps the one it has.
    if (m_form->Tree && m_form->Tree->ConditionID() != 0)
        doc->SetConditionID(m_form->Tree->ConditionID());
    // Saved in the caller's transaction: the number is held while the dialog is open.
    doc->Save();
    m_form->Binder->Refresh();
}

void TFlowDocDlgSupport::SaveDoc(bool UseAutoNum)
{
    TpdFlowDocDatNum *doc = Doc();
    if (!doc)
        return;
    // Stored before the procedures run, as the update procedures are given the document's ID. The
    // checks come first, so one that throws stops the updates and the numbering below.
    doc->SaveKeepModified();
    doc->RunCheckProcs(1);
    doc->RunUpdateProcs(1, doc->GetID());
    // A number of 0 counts as not numbered and is not tested for duplicates.
    if (doc->Num() == 0 || !doc->NumExists(doc->Num()))
        return;
    // A number typed by hand is the user's: another document's number is refused.
    if (!UseAutoNum || doc->IsManualNum() ||
        !AskYesNo(QStringLiteral("Номер документа не уникален. Подобрать следующий?")))
        doc->CheckUniqueNum(doc->Num());
    // Each pass takes a new number before testing it. If 17 is taken and GetNextNum gives a free
    // 18, the loop ends after one pass.
    int attempts = 0;
    do {
        if (++attempts > kNumberAttempts)
            throw EVeltraError(QStringLiteral("Подобрать не удалось. Обратитесь к администратору"));
        doc->SetNum(doc->GetNextNum());
    } while (doc->NumExists(doc->Num()));
    // The first save stored the duplicate number, so the document is stored again with the new
    // one.
    doc->SaveKeepModified();
    m_form->Binder->Refresh();
}

void TFlowDocDlgSupport::RefreshLines()
{
    TpdFlowDocDatNum *doc = Doc();
    if (!doc)
        return;
    TPDListDataset *lines = m_form->FDataset;
    // The dataset is closed while its list is exchanged and reopened on the document's current
    // lines.
    lines->Close();
    lines->SetPDList(doc->Lines());
    lines->Open();
    // The first load attaches the model to the grid; later loads find it in place.
    if (m_form->Grid->model() != m_form->DatasetModel)
        m_form->Grid->setModel(m_form->DatasetModel);
}

void TFlowDocDlgSupport::ApplyHeadLock(bool Allow)
{
    // A closed dataset counts as having no lines, and its record count is not asked for.
    const bool hasLines = m_form->FDataset->Active() && m_form->FDataset->RecordCount() > 0;
    // With Allow true the head locks at the first line and is freed when the last one goes; with
    // Allow false it is left editable whatever the count.
    m_grid->SetHeadReadOnly(Allow && hasLines);
}

void TFlowDocDlgSupport::NextNumber()
{
    TpdFlowDocDatNum *doc = Doc();
    // Does nothing in view mode or in a read-only form, since the shortcut and the button both
    // lead here.
    if (!doc || m_form->GetEditMode() == emView || m_form->ReadOnly())
        return;
    // Changes the object only; the number is stored with the next save, where SaveDoc tests it
    // again.
    doc->SetNum(doc->GetNextNum());
    m_form->Binder->Refresh();
}

void TFlowDocDlgSupport::PrintDoc(const QVariant &PrintParams)
{
    TpdFlowDocDatNum *doc = Doc();
    if (!doc)
        return;
    if (m_form->GetEditMode() != emView) {
        // Text still in the editors and the current grid row go into the objects first, otherwise
        // they would be missing from the saved and printed document.
        m_form->PostPendingEdits();
        m_form->PostRow();
        const bool modified = doc->Modified();
        try {
            // The steps run in this order, and the first to return false ends printing without a
            // message.
            if (!m_form->HoldLock() || !m_form->CheckBeforeSave() || !m_form->Save())
                return;
        } catch (const EAbort &) {
            // Caught ahead of the general error so that an abort passes on unchanged instead of
            // being wrapped in the message below.
            throw;
        } catch (const EVeltraError &e) {
            throw EVeltraError(QStringLiteral("Документ не может быть сохранен. Печать невозможна.\r\n") + e.message());
        }
        // Saved, not yet confirmed: the dialog goes on editing it.
        doc->SetModified(modified);
        m_form->Binder->Refresh();
    }
    // These run in view mode too, where nothing was saved; a check that throws stops the updates
    // and the printing.
    doc->RunCheckProcs(2);
    doc->RunUpdateProcs(2, doc->GetID());
    PrintFlowDoc(doc, false, false, PrintParams, 0, 0);
}

namespace {
// The lines' events of both families: a new line belongs to the document,
// and the head lock follows the count of lines.
template <class Dlg> void watchLines(Dlg *D)
{
    // The dialog is the context object of these connections, which lets its destructor cut them
    // all with one disconnect.
    TPDListDataset *lines = D->FDataset;
    QObject::connect(lines, &TDataSet::recordsInserted, D, [D](int First, int Last) {
        // Last is limited by the list's count, and only lines with ID 0, not stored yet, are
        // initialised; loaded lines keep their document.
        if (TPDList *list = D->FDataset->PDList())
            for (int row = First; row <= Last && row < list->Count(); ++row)
                if (list->Items(row)->GetID() == 0)
                    D->InitNewLine(list->Items(row));
        D->Doc->ApplyHeadLock(D->GetAllowHeadReadOnly());
    });
    QObject::connect(lines, &TDataSet::recordsReset, D, [D] { D->Doc->ApplyHeadLock(D->GetAllowHeadReadOnly()); });
    QObject::connect(lines, &TDataSet::recordsRemoved, D,
                     [D](int, int) { D->Doc->ApplyHeadLock(D->GetAllowHeadReadOnly()); });
}

void initNewLine(TpdFlowDocDatNum *Doc, TPDObject *Line)
{
    // A line of another class, or a dialog without a document, is passed over.
    if (auto *line = qobject_cast<TpdFlowLineDatNum *>(Line); line && Doc)
        line->SetDocId(Doc->GetID());
}
} // namespace

// ---- the newer family

TFormFlowCxDocNumDatDlg::TFormFlowCxDocNumDatDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseCxGridDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документ"));
    // Doc must be set before the handlers of watchLines can fire, because they use it without a
    // test.
    Doc = std::make_unique<TFlowDocDlgSupport>(this, Dlg.get(), true);
    watchLines(this);
    // The inherited handlers are cut off first; left connected, they would insert a second line on
    // each click.
    for (QAction *a : {aInsert, aCopy})
        a->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { InsertLine(false); });
    connect(aCopy, &QAction::triggered, this, [this] { InsertLine(true); });
    aPrintDoc = new QAction(QStringLiteral("Печать"), this);
    aPrintDoc->setObjectName(QStringLiteral("aPrintDoc"));
    aPrintDoc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    aPrintDoc->setShortcutContext(Qt::WindowShortcut);
    addAction(aPrintDoc);
    connect(aPrintDoc, &QAction::triggered, this, [this] { RunGuarded([this] { Doc->PrintDoc(GetPrintParams()); }); });
    // The button triggers the action, so a click and Ctrl+P take the same guarded path.
    connect(Doc->btPrint, &QPushButton::clicked, aPrintDoc, &QAction::trigger);
}

void TFormFlowCxDocNumDatDlg::InsertLine(bool Copy)
{
    // The count shows whether a line was really added: 3 rows before and 3 after mean the
    // insertion did not happen, and the current line must not be changed.
    const int before = FDataset->Active() ? FDataset->RecordCount() : 0;
    InsertExecute(Copy);
    if (!FDataset->Active() || FDataset->RecordCount() == before)
        return;
    auto *line = qobject_cast<TpdFlowLineDatNum *>(FDataset->CurrentObject());
    if (!line)
        return;
    if (Tree) {
        // The starting state depends on the tree's number and on whether the line is added or
        // copied; a result of 0 leaves the line's state alone.
        const TObjectID state = FlowStateOfType(GetSession(), int(Tree->Num()),
                                                Copy ? TpdCondition::tcCopying : TpdCondition::tcAdding,
                                                TpdCondition::toDocLine);
        if (state)
            line->SetConditionID(state);
    }
    // Only a fresh line gets starting values, as they could overwrite what a copy took from its
    // source.
    if (!Copy)
        line->InitNew(QVariant());
}

// The lines close as the list window goes: nothing here may hear of it.
TFormFlowCxDocNumDatDlg::~TFormFlowCxDocNumDatDlg() { FDataset->disconnect(this); }

QString TFormFlowCxDocNumDatDlg::GetRevision() { return numberedRevision(QStringLiteral("$Revision:1.6$")); }

void TFormFlowCxDocNumDatDlg::InitDialog()
{
    TFormBaseCxGridDlg::InitDialog();
    Doc->InitNewDoc(UseAutoNum());
    if (RefreshOnInit())
        Doc->RefreshLines();
}

bool TFormFlowCxDocNumDatDlg::Save()
{
    // Comes before the base save, so an exception over the number or a check keeps the base from
    // running.
    Doc->SaveDoc(UseAutoNum());
    return TFormBaseCxGridDlg::Save();
}

void TFormFlowCxDocNumDatDlg::InitNewLine(TPDObject *Line) { initNewLine(Doc->Doc(), Line); }

// ---- the older family

TFormFlowDocNumDatDlg::TFormFlowDocNumDatDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseDBGridDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документ"));
    Doc = std::make_unique<TFlowDocDlgSupport>(this, Dlg.get(), false);
    watchLines(this);
    connect(Doc->btPrint, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Doc->PrintDoc(GetPrintParams()); }); });
}

// Qt itself drops these connections only in the QObject destructor, after the member Doc is gone;
// a dataset signal in between would reach a deleted helper.
TFormFlowDocNumDatDlg::~TFormFlowDocNumDatDlg() { FDataset->disconnect(this); }

QString TFormFlowDocNumDatDlg::GetRevision() { return numberedRevision(QStringLiteral("$Revision:1.1$")); }

void TFormFlowDocNumDatDlg::InitDialog()
{
    TFormBaseDBGridDlg::InitDialog();
    Doc->InitNewDoc(UseAutoNum());
    Doc->RefreshLines();
}

bool TFormFlowDocNumDatDlg::Save()
{
    Doc->SaveDoc(UseAutoNum());
    return TFormBaseDBGridDlg::Save();
}

void TFormFlowDocNumDatDlg::InitNewLine(TPDObject *Line) { initNewLine(Doc->Doc(), Line); }

// ---- the currency dialogs

TFlowCurDlgSupport::TFlowCurDlgSupport(TFormBaseCxGrid *Form, TGridDlgSupport *Grid, bool Newer) : m_form(Form)
{
    auto *lay = static_cast<QFormLayout *>(Grid->PanelHead->layout());
    edCurrency = new TqdlDBButtonEdit(Grid->PanelHead);
    edCurrency->setObjectName(Newer ? QStringLiteral("edCurrency") : QStringLiteral("edpCurrency"));
    edCurrency->SelectFieldID = QStringLiteral("CurrencyID");
    edCurrency->SelectTreeNum = 6009;
    edCourse = new TqdlDBEdit(Grid->PanelHead);
    edCourse->setObjectName(Newer ? QStringLiteral("edCourse") : QStringLiteral("edKurs"));
    lay->addRow(QStringLiteral("Валюта"), edCurrency);
    lay->addRow(QStringLiteral("Курс"), edCourse);
    Form->Bind(edCurrency, QStringLiteral("Currency.Kod"));
    Form->Bind(edCourse, QStringLiteral("Course"));
    if (!Newer)
        edCourse->SetReadOnly(true);
    // Another currency, other decimals.
    m_changed = QObject::connect(Form->Binder, &TFormBinder::Changed, Form, [this] {
        TpdFlowDocCur *doc = Doc();
        // Changed may report other edits too, so the columns are rebuilt only when the currency
        // differs from the one last formatted.
        if (doc && doc->CurrencyId() != m_currencyID)
            FormatCurrencyColumns();
    });
}

// The connection belongs to the form, which outlives this helper, while its handler uses the
// helper; it has to be cut by hand.
TFlowCurDlgSupport::~TFlowCurDlgSupport() { QObject::disconnect(m_changed); }

TpdFlowDocCur *TFlowCurDlgSupport::Doc() const { return qobject_cast<TpdFlowDocCur *>(m_form->EditObject); }

void TFlowCurDlgSupport::FormatCurrencyColumns()
{
    TpdFlowDocCur *doc = Doc();
    if (!doc)
        return;
    // Remembered first, so a Changed signal raised by the work below finds no difference and does
    // not start it again.
    m_currencyID = doc->CurrencyId();
    GridColumnSet *columns = m_form->Grid->columns();
    for (int i = 0; i < columns->count(); ++i) {
        const GridColumn &c = columns->at(i);
        // Only columns with a field and tag 2 or 3 are formatted: 2 takes the document's currency,
        // 3 the work currency.
        if (c.fieldName.isEmpty() || (c.tag != 2 && c.tag != 3))
            continue;
        TpdCurrency *currency = c.tag == 2 ? doc->Currency() : doc->GetWorkCurrency();
        // A currency that is not set yet shows kopecks.
        const int digits = currency && currency->GetID() != 0 ? int(currency->RoundTo()) : 2;
        // One zero for each decimal: 2 digits give ",0.00" and 3 give ",0.000".
        columns->edit(i).displayFormat = QStringLiteral(",0.") + QString(digits, QLatin1Char('0'));
    }
    columns->changed();
    // An open dataset is reopened after the formats change; a closed one stays closed.
    if (m_form->FDataset->Active()) {
        m_form->FDataset->Close();
        m_form->FDataset->Open();
    }
}

void TFlowCurDlgSupport::CalcSums()
{
    if (TpdFlowDocCur *doc = Doc())
        doc->CalcSums();
}

TFormFlowCxDocCurDlg::TFormFlowCxDocCurDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowCxDocNumDatDlg(AOwner, Section)
{
    Cur = std::make_unique<TFlowCurDlgSupport>(this, Dlg.get(), true);
}

void TFormFlowCxDocCurDlg::InitDialog()
{
    TFormFlowCxDocNumDatDlg::InitDialog();
    // Needs the document in place, so it follows the base step that prepares it and loads its
    // lines.
    FormatCurrencyColumns();
}

bool TFormFlowCxDocCurDlg::Save()
{
    Cur->CalcSums();
    return TFormFlowCxDocNumDatDlg::Save();
}

TFormFlowDocCurDlg::TFormFlowDocCurDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDatDlg(AOwner, Section)
{
    Cur = std::make_unique<TFlowCurDlgSupport>(this, Dlg.get(), false);
}

void TFormFlowDocCurDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    FormatCurrencyColumns();
}

bool TFormFlowDocCurDlg::Save()
{
    // The sums are worked out before the document is stored; in the reverse order SaveDoc would
    // write the old ones.
    Cur->CalcSums();
    return TFormFlowDocNumDatDlg::Save();
}
