/*
 * Runs the dialogs in which a card credit from a bank or settlement system is entered and spread
 * over lines. The constructors extend the inherited form with commission controls and columns;
 * InitDialog then fills a new document according to its card process, and FormShow settles what is
 * visible. Lines come from the insert action, which ends in the virtual InsertCardLine, or from a
 * statement file. The arithmetic stays in the document object, so the handlers change that object
 * first and then reopen the lines and the head to show the result.
 */
#include "fin_money_doc3_cr_check_dlg.h"
#include "fin_cr_check_statement.h"
#include "fin_money_dlg_controls.h"
#include "fin_settings.h"
#include "flow_dialog_forms.h"
#include "form_base_details.h"
#include "form_settings.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace finui;

namespace {

// Commission rates are texts of the settings; 0 when not a number.
double rateOf(const char *Code)
{
    bool ok = false;
    const double v = GetUserConstValueOrCommon(QString::fromLatin1(Code)).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

// Adds the field to the dataset and a column of the same name to the grid, so the two cannot drift
// apart. It does not announce the new column: the caller calls changed() once after the last one.
void addLineColumn(GridView *Grid, TDataSet *Data, const char *Field, const char *Caption, int Band, FieldType Type,
                   bool ReadOnly, bool Button = false)
{
    GridColumn c;
    c.name = c.fieldName = S(Field);
    c.caption = S(Caption);
    c.bandIndex = Band;
    c.readOnly = ReadOnly;
    c.width = 90;
    if (Type == FieldType::Float)
        c.displayFormat = S(",0.######");
    if (Button)
        c.editorKind = GridEditorKind::Button;
    Data->AddField(c.fieldName, Type);
    Grid->columns()->addColumn(c);
}

} // namespace

TFormFinMoneyDoc3OrgDlgCrCheck::TFormFinMoneyDoc3OrgDlgCrCheck(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc3OrgDlg(AOwner, Section)
{
    setWindowTitle(S("Разноска по номерам кредитных карт"));
    // The cast relies on the inherited head panel being laid out as a form. labelForField returns
    // null for a widget that has no labelled row there, hence the checks on the labels.
    auto *form = static_cast<QFormLayout *>(PanelHead->layout());
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(OrgName)))
        label->setText(S("Банк"));
    edpTypeOpl->SetReadOnly(true);
    edPSumOst->setVisible(false);
    if (QWidget *label = form->labelForField(edPSumOst))
        label->setVisible(false);

    auto *commission = new QGroupBox(S("Комиссия банка"), PanelHead);
    commission->setObjectName(S("gbBankCom"));
    auto *row = new QHBoxLayout(commission);
    edBankCom = edit(commission, "edBankCom");
    edPSumBankCom = edit(commission, "edPSumBankCom");
    btReclacCom = new QPushButton(S("Пересч."), commission);
    btReclacCom->setObjectName(S("btReclacCom"));
    btReclacCom->setToolTip(S("Пересчитать сумму комиссии"));
    row->addWidget(new QLabel(S("%"), commission));
    row->addWidget(edBankCom);
    row->addWidget(new QLabel(S("Сумма"), commission));
    row->addWidget(edPSumBankCom);
    row->addWidget(btReclacCom);
    form->addRow(commission);
    edPsumOstH = edit(PanelHead, "edPsumOstH", true);
    addHeadRow(S("Зачислено"), edPsumOstH);
    Bind(edBankCom, S("BankCom"));
    Bind(edPSumBankCom, S("PSumBankCom"));
    Bind(edPsumOstH, S("PSumIn"));

    addLineColumn(Grid, FDataset, "PsumBankPercent", "%банка", 1, FieldType::Float, false);
    addLineColumn(Grid, FDataset, "PSumOst", "Зачислено", 1, FieldType::Float, true);
    addLineColumn(Grid, FDataset, "BaseNsiInfo.Name", "Терминал", 4, FieldType::String, true, true);
    // These two fields get no column; the code reads them through the dataset only. The first
    // letter picks the type, so another name starting with B added to this list would become a
    // LargeInt too.
    for (const char *f : {"MoneyControl.PsumAccount", "BaseNsiInfoId"})
        FDataset->AddField(S(f), f[0] == 'B' ? FieldType::LargeInt : FieldType::Float);
    Grid->columns()->changed();

    pmLoadLines = new QAction(S("Загрузить выписку"), this);
    pmLoadLines->setObjectName(S("pmLoadLines"));
    // Hidden until FormShow, because the document's process decides whether there is anything to
    // load.
    pmLoadLines->setVisible(false);
    Grid->addAction(pmLoadLines);
    connect(pmLoadLines, &QAction::triggered, this, [this] { RunGuarded([this] { pmLoadLinesClick(); }); });

    // Drops the inherited handlers of the insert action; otherwise one click would run both them
    // and the new one. The new handler calls a virtual method, so a derived dialog changes
    // insertion by overriding InsertCardLine, without reconnecting.
    aInsert->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertCardLine(); }); });
    connect(btReclacCom, &QPushButton::clicked, this, [this] { RunGuarded([this] { btReclacComClick(); }); });
    // The typed rate has to reach the document before the lines are reopened, or they would be
    // shown with the old commission.
    edBankCom->OnExit = [this] { RunGuarded([this] {
        edBankCom->PostPending();
        DatasetHeadBankComChange();
    }); };
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("BaseNsiInfo.Name"))
            RunGuarded([this] { DBGridBasiNsiInfoButtonClick(); });
    });
    // Changed tells of any change in the head, so the currency is compared with the remembered
    // one. It is remembered before the handler runs: a further Changed raised by the handler's own
    // refresh then finds no difference and the calls do not nest.
    connect(Binder, &TFormBinder::Changed, this, [this] {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        if (doc && doc->CurrencyId() != m_currency) {
            m_currency = doc->CurrencyId();
            DatasetHeadCurrencyIdChange();
        }
    });
}

TpdFinMoneyDoc2CrCheck *TFormFinMoneyDoc3OrgDlgCrCheck::CrCheck() const
{
    return qobject_cast<TpdFinMoneyDoc2CrCheck *>(EditObject);
}

int TFormFinMoneyDoc3OrgDlgCrCheck::CardProcess() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    const TObjectID p = doc ? doc->FlowProcessInID() : 0;
    // Answered before the comparisons, so a document without a process cannot match a constant
    // that is itself 0.
    if (p == 0)
        return 0;
    if (p == GetConstID(S("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID")))
        return 1;
    if (p == GetConstID(S("FIN_MONEY_DOC_FLOW_PROC_BPS_ID")))
        return 2;
    if (p == GetConstID(S("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID")))
        return 3;
    return 0;
}

void TFormFinMoneyDoc3OrgDlgCrCheck::InitDialog()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // The bank chosen last; nothing stored leaves the field empty.
    if (doc && doc->OrgId() == 0)
        doc->SetOrgId(settings()->Value(S("Config\\OrgID"), 0).toLongLong());
    TFormFinMoneyDoc3OrgDlg::InitDialog();
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    if (!d)
        return;
    // Only a new document gets defaults; a stored one keeps its rate and bank. The organisation
    // set here replaces the remembered one from above, which therefore lasts only when the process
    // is none of the three.
    if (GetEditMode() == emInsert) {
        switch (CardProcess()) {
        case 1:
            d->SetBankCom(rateOf("FIN_MONEY_DOC_ERIP_PERCENT"));
            d->SetOrgId(GetConstID(S("ORG_ACCOUNT_INET2")));
            break;
        case 2:
            d->SetBankCom(rateOf("FIN_MONEY_DOC_BANK_PERCENT"));
            d->SetOrgId(GetConstID(S("ORG_ACCOUNT_INET")));
            break;
        case 3:
            d->SetOrgId(GetConstID(S("ORG_ACCOUNT_INET3")));
            // Under process 3 the rate is preset only when the document is in the currency
            // GetCurrencyID returns; DatasetHeadCurrencyIdChange follows the same rule later on.
            if (d->CurrencyId() == GetCurrencyID())
                d->SetBankCom(rateOf("FIN_MONEY_DOC_WEBPAY_PERCENT"));
            break;
        default:
            break;
        }
    }
    d->SetTypeOplIndex(1);
    // Set before the refresh, so that showing the document is not taken for a change of currency,
    // which under process 3 would overwrite the commission rate.
    m_currency = d->CurrencyId();
    reopenHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::FormShow()
{
    TFormFinMoneyDoc3OrgDlg::FormShow();
    const bool accountant = IsAccountant();
    setColumnVisible(S("Course"), accountant);
    setColumnVisible(S("PsumNde"), accountant);
    const int process = CardProcess();
    // The same two processes that pmLoadLinesClick accepts; a new statement format has to be added
    // in both places.
    pmLoadLines->setVisible(process == 1 || process == 2);
    pmLoadLines->setEnabled(GetEditMode() != emView);
}

void TFormFinMoneyDoc3OrgDlgCrCheck::UpdateDistribView()
{
    TFormFinMoneyDoc3OrgDlg::UpdateDistribView();
    setColumnVisible(S("FinBalance.Kod"), !Distributing() && IsAccountant());
}

// Gives the debt chooser the current line's date as its filter text. Without a line, or with a
// zero date, the text is empty.
QString TFormFinMoneyDoc3OrgDlgCrCheck::GetDebtFilterText() const
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    return line && line->Dat() != 0 ? dt::dateToStr(line->Dat()) : QString();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::AfterDebtChosen(TpdFinMoneyLine2Org *Line)
{
    (void)Line;
    if (TpdFinMoneyDoc2CrCheck *d = CrCheck())
        d->RecalcBankCommission();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::LinesEntered()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // An undistributed document with a sum but no lines gets its first line at once. Going through
    // the action keeps the error guard and the derived InsertCardLine in play.
    if (FDataset->RecordCount() == 0 && doc->Distrib() == QLatin1String("F") && doc->Psum() != 0)
        aInsert->trigger();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::InsertCardLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (doc && doc->GetDirection() == 1)
        InsertExecute();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::DatasetHeadBankComChange()
{
    // The identifier brings the cursor back to the same line after reopening; 0 stands for no
    // current line.
    reopenLines(CurrentLine() ? CurrentLine()->GetID() : 0);
    reopenHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::DatasetHeadCurrencyIdChange()
{
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    if (!d || CardProcess() != 3 || GetEditMode() == emView)
        return;
    // Leaving the base currency sets the rate to 0 and returning to it reads the setting again, so
    // a rate typed by hand does not outlive a change of currency.
    d->SetBankCom(d->CurrencyId() == GetCurrencyID() ? rateOf("FIN_MONEY_DOC_WEBPAY_PERCENT") : 0);
    reopenHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::btReclacComClick()
{
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    if (!d || GetEditMode() == emView)
        return;
    const double rate = d->BankCom();
    // Passes through another value so that the second call is a real change although the rate ends
    // as it began: with 2.5 the setter receives 3.5 and then 2.5.
    d->SetBankCom(rate + 1);
    d->SetBankCom(rate);
    d->SetModified(true);
    reopenLines(CurrentLine() ? CurrentLine()->GetID() : 0);
    reopenHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::DBGridBasiNsiInfoButtonClick()
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!line || GetEditMode() == emView)
        return;
    // The current value goes in as the initial choice and the same variable brings the answer
    // back; a cancelled choice leaves the line as it was.
    QVariant id = QVariant::fromValue<qint64>(line->BaseNsiInfoId());
    if (!ChooseFromRefBook(S("ID"), id, 1000, 1, QVariant(), false, false, QString(), false, nullptr, QString(),
                           S("FIN_MONEY_DOC_CONTRACT_INFO")))
        return;
    line->SetBaseNsiInfoId(firstChosen(id).toLongLong());
    reopenLines(line->GetID());
}

void TFormFinMoneyDoc3OrgDlgCrCheck::pmLoadLinesClick()
{
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    const int process = CardProcess();
    if (!d || GetEditMode() == emView || (process != 1 && process != 2))
        return;
    const bool erip = process == 1;
    const QString file = Ui().chooseOpenFile(
        QString(), GetUserConstValueOrCommon(erip ? S("FIN_MONEY_DOC_IMP_ERIP_DIR") : S("FIN_MONEY_DOC_IMP_DIR")),
        erip ? S("Файлы Ерип|*.210|Все файлы|*.*") : S("Файлы БПС|*.bps|Все файлы|*.*"));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(S("Файл ") + file + S(" не найден!"));
    // Latin-1 maps each byte to exactly one character, so no byte of the file is lost here, and
    // any real decoding of the text is left to the loaders.
    const QString text = QString::fromLatin1(f.readAll());
    if (text.trimmed().isEmpty())
        return;
    // An unfinished row edit is posted first, so that it is in the document before the loader
    // works on the lines.
    if (FDataset->Editing())
        FDataset->Post();
    TCrCheckLoad loaded;
    try {
        loaded = erip ? LoadCrCheckErip(d, text) : LoadCrCheckBps(d, text, QFileInfo(file).fileName());
    } catch (...) {
        // What was taken before the refusal stays in the document.
        reopenLines();
        reopenHead();
        throw;
    }
    reopenLines();
    RefreshPSumOst();
    TFormBaseMessage m(this, S("DEF"));
    m.setWindowTitle(loaded.Caption);
    m.mText->setPlainText(loaded.Messages.join(QLatin1Char('\n')));
    m.exec();
}

bool TFormFinMoneyDoc3OrgDlgCrCheck::Save()
{
    // Stored before the inherited Save, so the bank is remembered for the next document even if
    // that save refuses. InitDialog reads the same key.
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        settings()->SetValue(S("Config\\OrgID"), QString::number(doc->OrgId()));
    return TFormFinMoneyDoc3OrgDlg::Save();
}

// ---- the sum dialog

TFormFinMoneyDoc3OrgDlgCrCheckNds::TFormFinMoneyDoc3OrgDlgCrCheckNds(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc3OrgDlgCrCheck(AOwner, Section)
{
    setWindowTitle(S("Суммовая разноска по кредитным картам"));
    FDataset->AddField(S("PsumNds"), FieldType::Float);
    // Qt calls slots in the order they were connected, so this one runs after those the base
    // constructors attached to the check box, and band 2 ends up hidden whatever they did to it.
    connect(cbAuto, &QCheckBox::toggled, this, [this] {
        Grid->columns()->editBand(2).visible = false;
        Grid->columns()->changed();
    });
}

void TFormFinMoneyDoc3OrgDlgCrCheckNds::FormShow()
{
    TFormFinMoneyDoc3OrgDlgCrCheck::FormShow();
    // A virtual call: the dialog with VAT and commission overrides the method with an empty body,
    // so for it nothing happens here.
    UpdateDistribView();
}

// ---- the dialog with VAT and commission lines

TFormFinMoneyDoc3OrgDlgCrCheckKom::TFormFinMoneyDoc3OrgDlgCrCheckKom(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc3OrgDlgCrCheckNds(AOwner, Section)
{
    setWindowTitle(S("Разноска по номерам кредитных карт с НДС"));
    edPsumNds = edit(PanelHead, "edPsumNds");
    edPSumCom = edit(PanelHead, "edPSumCom");
    addHeadRow(S("НДС"), edPsumNds);
    addHeadRow(S("Комис"), edPSumCom);
    Bind(edPsumNds, S("PsumNds"));
    Bind(edPSumCom, S("PSumCom"));
    for (TqdlDBEdit *e : {edPsumNds, edPSumCom})
        e->OnExit = [this, e] { RunGuarded([this, e] {
            // The typed amount must be in the document before the remainder is computed from it.
            e->PostPending();
            RefreshPSumOst();
        }); };
}

void TFormFinMoneyDoc3OrgDlgCrCheckKom::InitDialog()
{
    TFormFinMoneyDoc3OrgDlgCrCheckNds::InitDialog();
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    if (!d || GetEditMode() == emView)
        return;
    d->SetDistrib(S("F"));
    // A commission not yet entered is taken from the commission lines with its sign reversed: a
    // line sum of -12 gives 12. A value other than 0 is kept.
    if (d->PSumCom() == 0)
        d->SetPSumCom(-d->CommissionLineSum());
    reopenHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheckKom::FormShow()
{
    TFormFinMoneyDoc3OrgDlgCrCheckNds::FormShow();
    Grid->columns()->editBand(3).visible = true;
    Grid->columns()->changed();
}

// Inserts a line the usual way and, when it is the document's only one, fills it from the head and
// lets the document add the VAT line. With lines already present, only the plain insertion
// happens.
void TFormFinMoneyDoc3OrgDlgCrCheckKom::InsertCardLine()
{
    TpdFinMoneyDoc2CrCheck *d = CrCheck();
    if (!d || d->GetDirection() != 1 || GetEditMode() == emView)
        return;
    InsertExecute();
    if (d->Lines()->Count() == 1) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(d->Lines()->Items(0));
        // The values below are set on the object itself, so the dataset's pending edit is closed
        // first and cannot be posted over them.
        if (FDataset->Editing())
            FDataset->Post();
        line->SetStoredMoneyControlId(0);
        line->SetCurrencyId(d->CurrencyId());
        line->SetCourse(d->Course());
        // The line carries the whole amount: a sum of 100 with VAT 20 and commission 5 gives 125.
        // VAT and commission are also kept in fields of their own.
        line->SetPsumIn(d->PsumNds() + d->Psum() + d->PSumCom());
        line->SetPsumNds(d->PsumNds());
        line->SetPsumBankPercent(d->PSumCom());
        line->SetInfo(S("Получено по кредитной карте"));
        // Saved and made current before AddNdsLine, which therefore starts from a stored line with
        // the full amounts.
        line->Save();
        d->Lines()->SetCurrentIndex(0);
        d->AddNdsLine(true);
    }
    reopenLines();
    RefreshPSumOst();
}

void registerFinCrCheckDialogs()
{
    // The text argument stays empty for all three. Their constructors set the window title, and
    // since the most derived constructor runs last, its title is the one that remains.
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc3OrgDlgCrCheck>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc3OrgDlgCrCheckNds>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc3OrgDlgCrCheckKom>(), QString());
}
