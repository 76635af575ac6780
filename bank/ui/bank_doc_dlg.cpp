/*
 * Builds the payment order dialog and, on top of it, the currency order, the request and the
 * application, which add, hide or rename its controls. Controls are bound by field path to the
 * order returned by Order(); the handlers change the order itself and then call Binder->Refresh()
 * to show the result. Choosing or typing a party or an account sets off further defaults, such as
 * the account of a new recipient or the currency of a new payer account. CheckBeforeSave and Save
 * run, in that order, before the order is written, both for the save action and before printing.
 * The grid frame at the end holds the rows of the currency order's deal passport.
 */
#include "bank_doc_dlg.h"
#include "bank_dm_sql_doc.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "bank_pd_doc_cur_details.h"
#include "fin_pd_bank_serv.h"
#include "flow_default_procs.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "qdl_controls.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "refbooks_constants.h"
#include "sprstd_pd_banks.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_pd_org.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "form_services_ui.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTextCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }
// Fixes the variant's type to a 64-bit integer, whatever integer type the ID had.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// The object name is set along with the widget, so controls can be found by name as well as
// through their members.
template <class W> W *make(QWidget *Parent, const char *Name)
{
    auto *w = new W(Parent);
    w->setObjectName(S(Name));
    return w;
}

TqdlDBEdit *readOnly(TqdlDBEdit *Edit)
{
    Edit->SetReadOnly(true);
    return Edit;
}

// The first of the chosen values (a chooser may give an array).
qint64 chosenId(const QVariant &Value)
{
    // A list gives its first item and an empty list gives 0: [41, 42] and a plain 41 both give 41.
    return (Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value).toLongLong();
}

// The button does Handler instead of the plain chooser.
template <class F> void onButton(TqdlDBButtonEdit *Edit, QObject *Context, F &&Handler)
{
    // Only connections whose receiver is the edit itself are cut, which is where its built-in
    // chooser is attached. The new one belongs to Context, so a second call for the same edit
    // would add a handler and not replace the first.
    QObject::disconnect(Edit, &GridButtonEdit::buttonClicked, Edit, nullptr);
    QObject::connect(Edit, &GridButtonEdit::buttonClicked, Context, [Handler](int) { RunGuarded(Handler); });
}

// Edit's text is typed to be looked up, never to rename the entry it shows:
// on leaving it, a text other than Shown() goes to SetText.
void typedLookup(TqdlDBButtonEdit *Edit, TFormBankDocDlg *Dlg, std::function<QString()> Shown,
                 std::function<void(const QString &)> SetText)
{
    Edit->lineEdit()->setReadOnly(false);
    Edit->OnExit = [Edit, Dlg, Shown = std::move(Shown), SetText = std::move(SetText)] {
        const QString text = Edit->lineEdit()->text().trimmed();
        // The order is tested before Shown() is called, since Shown reads through it. Text equal
        // to what is shown starts no lookup, so merely passing through the field changes nothing.
        if (Dlg->Order() && !Dlg->ReadOnly() && text != Shown())
            RunGuarded([&SetText, text] { SetText(text); });
    };
}

// A constant that is missing or is not a whole number gives 0, which is then handed on to the
// chooser as its mode value.
TObjectID numberConstant(const QString &Code)
{
    bool ok = false;
    const qint64 v = GetUserConstValueOrCommon(Code).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}
} // namespace

// The greatest length of a purpose text, from a constant: "210" gives 210, while a missing text,
// "0", "-5" or "abc" give 2000.
int TFormBankDocDlg::PurposeLength(const QString &Constant)
{
    bool ok = false;
    const int n = GetUserConstValueOrCommon(Constant).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 2000;
}

// Creates the controls first, then binds them, then attaches the buttons and lookups, as each
// stage needs the one before. No order is read here; the values come in InitDialog. The derived
// dialogs run after this constructor and rely on its layouts, groups and tab order.
TFormBankDocDlg::TFormBankDocDlg(QWidget *AOwner, const QString &Section) : TdlgBaseDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Платежное поручение"));
    auto *root = new QVBoxLayout(ClientArea);
    auto *head = new QWidget(ClientArea);
    head->setObjectName(S("PanelHead"));
    // Kept as a member because the derived dialogs add their own rows to the head.
    HeadLayout = new QFormLayout(head);
    root->addWidget(head);
    edNum = make<TqdlDBEdit>(head, "edNum");
    edDat = make<TqdlDBDateEdit>(head, "edDat");
    edpCurrency = make<TqdlDBButtonEdit>(head, "edpCurrency");
    edSumma = make<TqdlDBEdit>(head, "edSumma");
    edSumma->setMinimumWidth(140);
    cbExpress = make<QCheckBox>(head, "cbExpress");
    cbExpress->setText(S("Срочный"));
    auto *numRow = new QHBoxLayout;
    edNum->setMaximumWidth(140);
    numRow->addWidget(edNum);
    numRow->addWidget(new QLabel(S("Дата"), head));
    numRow->addWidget(edDat);
    numRow->addWidget(cbExpress);
    numRow->addStretch(1);
    HeadLayout->addRow(S("Номер"), numRow);
    auto *sumRow = new QHBoxLayout;
    sumRow->addWidget(new QLabel(S("Валюта"), head));
    sumRow->addWidget(edpCurrency);
    sumRow->addWidget(new QLabel(S("Сумма платежа"), head));
    sumRow->addWidget(edSumma, 1);
    // The VAT fields sit in a group of their own, so a derived dialog can hide them together by
    // hiding the group.
    gbNds = make<QGroupBox>(head, "gbNds");
    gbNds->setTitle(S("НДС"));
    auto *nds = new QHBoxLayout(gbNds);
    edPercentNds = make<TqdlDBEdit>(gbNds, "edPercentNds");
    edNds = make<TqdlDBEdit>(gbNds, "edNds");
    nds->addWidget(new QLabel(S("%"), gbNds));
    nds->addWidget(edPercentNds);
    nds->addWidget(new QLabel(S("Сумма"), gbNds));
    nds->addWidget(edNds);
    sumRow->addWidget(gbNds);
    HeadLayout->addRow(sumRow);

    PageControl2 = make<QTabWidget>(ClientArea, "PageControl2");
    root->addWidget(PageControl2, 1);
    auto *requisites = new QWidget(PageControl2);
    auto *req = new QVBoxLayout(requisites);
    PageControl2->addTab(requisites, S("Платежные реквизиты"));
    gbPayer = make<QGroupBox>(requisites, "gbPayer");
    gbPayer->setTitle(S("Плательщик"));
    auto *payer = new QFormLayout(gbPayer);
    edpOrgCurrentName = make<TqdlDBButtonEdit>(gbPayer, "edpOrgCurrentName");
    edpSrcOrgAccount = make<TqdlDBButtonEdit>(gbPayer, "edpSrcOrgAccount");
    edpSrcOrgAccount->setToolTip(S("Введите шаблон номера для поиска"));
    edBalanceArticle = readOnly(make<TqdlDBEdit>(gbPayer, "edBalanceArticle"));
    edSrcBankName = make<TqdlDBButtonEdit>(gbPayer, "edSrcBankName");
    // The name is not typed; the button opens the bank's card.
    edSrcBankName->lineEdit()->setReadOnly(true);
    edSrcBankCity = readOnly(make<TqdlDBEdit>(gbPayer, "edSrcBankCity"));
    edSrcBankKod = readOnly(make<TqdlDBEdit>(gbPayer, "edSrcBankKod"));
    payer->addRow(S("Плательщик"), edpOrgCurrentName);
    auto *srcAcc = new QHBoxLayout;
    srcAcc->addWidget(edpSrcOrgAccount, 1);
    srcAcc->addWidget(new QLabel(S("Счет (К-т)"), gbPayer));
    srcAcc->addWidget(edBalanceArticle);
    payer->addRow(S("Расчетный счет"), srcAcc);
    payer->addRow(S("Банк"), edSrcBankName);
    auto *srcCity = new QHBoxLayout;
    srcCity->addWidget(edSrcBankCity, 1);
    srcCity->addWidget(new QLabel(S("Код банка"), gbPayer));
    srcCity->addWidget(edSrcBankKod);
    payer->addRow(S("В городе"), srcCity);
    req->addWidget(gbPayer);
    gbRecipient = make<QGroupBox>(requisites, "gbRecipient");
    gbRecipient->setTitle(S("Получатель"));
    auto *recipient = new QFormLayout(gbRecipient);
    edpOrgName = make<TqdlDBButtonEdit>(gbRecipient, "edpOrgName");
    edpTgtOrgAccount = make<TqdlDBButtonEdit>(gbRecipient, "edpTgtOrgAccount");
    edpTgtOrgAccount->setToolTip(S("Введите шаблон номера для поиска"));
    edUnn = make<TqdlDBEdit>(gbRecipient, "edUnn");
    edUnn->setMaxLength(20);
    edTgtBankName = make<TqdlDBButtonEdit>(gbRecipient, "edTgtBankName");
    edTgtBankName->lineEdit()->setReadOnly(true);
    edTgtBankCity = readOnly(make<TqdlDBEdit>(gbRecipient, "edTgtBankCity"));
    edTgtBankKod = readOnly(make<TqdlDBEdit>(gbRecipient, "edTgtBankKod"));
    recipient->addRow(S("Получатель"), edpOrgName);
    auto *tgtAcc = new QHBoxLayout;
    tgtAcc->addWidget(edpTgtOrgAccount, 1);
    tgtAcc->addWidget(new QLabel(S("УНП"), gbRecipient));
    tgtAcc->addWidget(edUnn);
    recipient->addRow(S("Расчетный счет"), tgtAcc);
    recipient->addRow(S("Банк"), edTgtBankName);
    auto *tgtCity = new QHBoxLayout;
    tgtCity->addWidget(edTgtBankCity, 1);
    tgtCity->addWidget(new QLabel(S("Код банка"), gbRecipient));
    tgtCity->addWidget(edTgtBankKod);
    recipient->addRow(S("В городе"), tgtCity);
    req->addWidget(gbRecipient);
    req->addStretch(1);

    // A second name for the same tab widget, not a second set of tabs: a change through either
    // pointer shows in both.
    PageControl3 = PageControl2;
    PurposeTab = new QWidget(PageControl2);
    PurposeLayout = new QFormLayout(PurposeTab);
    PageControl2->addTab(PurposeTab, S("Назначение платежа"));
    edDescription = make<TqdlDBMemo>(PurposeTab, "edDescription");
    edDescriptionAdd = make<TqdlDBMemo>(PurposeTab, "edDescriptionAdd");
    edNumPlat = make<TqdlDBEdit>(PurposeTab, "edNumPlat");
    edKodPlat = make<TqdlDBEdit>(PurposeTab, "edKodPlat");
    edTermPlat = make<TqdlDBDateEdit>(PurposeTab, "edTermPlat");
    edPerevodZaShet = make<TqdlDBPickEdit>(PurposeTab, "edPerevodZaShet");
    edAcctransfer = make<TqdlDBButtonEdit>(PurposeTab, "edAcctransfer");
    edFoundation = make<TqdlDBButtonEdit>(PurposeTab, "edFoundation");
    edUnnThird = make<TqdlDBEdit>(PurposeTab, "edUnnThird");
    PurposeLayout->addRow(S("Назначение платежа"), edDescription);
    PurposeLayout->addRow(S("Дополнительно"), edDescriptionAdd);
    // These fields share one row through a nested layout, and their parent is the tab itself. The
    // labels between them have no members, which is why the currency order has to look for them by
    // caption.
    auto *plat = new QHBoxLayout;
    plat->addWidget(edNumPlat);
    plat->addWidget(new QLabel(S("Код"), PurposeTab));
    plat->addWidget(edKodPlat);
    plat->addWidget(new QLabel(S("Срок"), PurposeTab));
    plat->addWidget(edTermPlat);
    PurposeLayout->addRow(S("Очередность"), plat);
    PurposeLayout->addRow(S("Расходы по переводу"), edPerevodZaShet);
    PurposeLayout->addRow(S("Комиссию списать со счета"), edAcctransfer);
    PurposeLayout->addRow(S("Основание"), edFoundation);
    PurposeLayout->addRow(S("УНП третьего лица"), edUnnThird);

    // The parameters of the two parties: read where they are kept, at the
    // counterparty; only the recipient's are edited here.
    const auto paramsTab = [this](const char *Name, const char *Caption) {
        // The rows belong to the organisation, so the dialog offers no insert, delete or copy for
        // them on either tab.
        auto *f = new TFrameOrgParams(PageControl2);
        f->setObjectName(S(Name));
        for (QAction *a : {f->aInsert, f->aDelete, f->aCopy})
            a->setVisible(false);
        PageControl2->addTab(f, S(Caption));
        return f;
    };
    FramePayerParams = paramsTab("FramePayerParams", "Параметры плательщика");
    FramePayerParams->aEdit->setVisible(false);
    // The payer's parameters can only be looked at; RefreshOrgParams sets this again at each
    // reload.
    FramePayerParams->SetReadOnly(true);
    FrameRecipientParams = paramsTab("FrameRecipientParams", "Параметры получателя");
    // The frame's own handler is kept and called first. The order is then marked as changed as
    // well, because a parameter row saved at the counterparty would otherwise leave the dialog
    // unaware of a change.
    auto paramPost = FrameRecipientParams->FDataset->AfterPost;
    FrameRecipientParams->FDataset->AfterPost = [this, paramPost](TDataSet *D) {
        if (paramPost)
            paramPost(D);
        if (TpdBankPdDoc *d = Order())
            d->SetModified(true);
        MarkModified();
    };
    connect(FrameRecipientParams->DBGrid, &GridView::cellDoubleClicked, this,
            [this](int, int) { RunGuarded([this] { RecipientParamsDblClick(); }); });
    // The parameters are read when their tab is shown and not when the dialog opens, so they
    // follow a party changed in the meantime, and an order whose tabs stay closed costs no query.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int Index) {
        QWidget *page = PageControl2->widget(Index);
        if (page == FramePayerParams || page == FrameRecipientParams)
            RunGuarded([this, page] { RefreshOrgParams(static_cast<TFrameOrgParams *>(page)); });
    });

    edMol = readOnly(make<TqdlDBEdit>(BottomPanel, "edMol"));
    BitBtnPrint = make<QPushButton>(ButtonPanel, "BitBtnPrint");
    BitBtnPrint->setText(S("Печать"));
    BitBtnPrint->setAutoDefault(false);
    // The cast relies on both panels having a horizontal box layout. Positions 0 and 1 put the
    // label and its field ahead of what the base dialog placed there.
    auto *bottom = static_cast<QHBoxLayout *>(BottomPanel->layout());
    bottom->insertWidget(0, new QLabel(S("Добавил"), BottomPanel));
    bottom->insertWidget(1, edMol);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, BitBtnPrint);
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtnPrintClick(); }); });
    aSave = new QAction(S("Сохранить"), this);
    aSave->setObjectName(S("aSave"));
    aSave->setShortcut(QKeySequence(S("Ctrl+S")));
    // The shortcut works from anywhere in the window, including the grids. The action has no
    // button here, so it has to be added to the dialog for the shortcut to work at all.
    aSave->setShortcutContext(Qt::WindowShortcut);
    addAction(aSave);
    connect(aSave, &QAction::triggered, this, [this] { RunGuarded([this] { aSaveExecute(); }); });

    // Dotted names are paths through linked records: "BankSrc.Bank.City.Name" goes from the order
    // to the payer's account, its bank and that bank's city. Such fields follow by themselves when
    // the ID on the order changes and the binder is refreshed.
    const std::pair<QWidget *, const char *> bound[] = {
        {edNum, "Num"}, {edDat, "Dat"}, {edpCurrency, "Currency.Kod"}, {edSumma, "Summa"},
        {edPercentNds, "PercentNds"}, {edNds, "Nds"},
        {edpOrgCurrentName, "OrgCurrent.Name"}, {edpSrcOrgAccount, "BankSrc.BankAcc"},
        {edBalanceArticle, "BalanceArticle.Kod"}, {edSrcBankName, "BankSrc.Bank.Name"},
        {edSrcBankCity, "BankSrc.Bank.City.Name"}, {edSrcBankKod, "BankSrc.Bank.Kod"},
        {edpOrgName, "Org.Name"}, {edpTgtOrgAccount, "BankTgt.BankAcc"}, {edUnn, "Org.UNN"},
        {edTgtBankName, "BankTgt.Bank.Name"}, {edTgtBankCity, "BankTgt.Bank.City.Name"},
        {edTgtBankKod, "BankTgt.Bank.Kod"}, {edDescription, "Description"},
        {edDescriptionAdd, "DescriptionAdd"}, {edNumPlat, "NumPlat"}, {edKodPlat, "KodPlat"},
        {edTermPlat, "TermPlat"}, {edPerevodZaShet, "PerevodZaShetName"},
        {edAcctransfer, "AccTransfer.BankAcc"}, {edFoundation, "Foundation"}, {edUnnThird, "UnnThird"},
        {edMol, "Mol.Name"}};
    for (const auto &[control, field] : bound)
        Bind(control, S(field));
    // "T" checked, "F" not.
    connect(Binder, &TFormBinder::Changed, this, [this](QObject *) {
        if (TpdBankPdDoc *d = Order())
            cbExpress->setChecked(d->Express() == QLatin1String("T"));
    });
    // clicked is sent only when the user acts, so setting the box from the order in the handler
    // above does not write the value back.
    connect(cbExpress, &QCheckBox::clicked, this, [this](bool On) {
        if (TpdBankPdDoc *d = Order())
            d->SetExpress(On ? S("T") : S("F"));
    });
    // The currency keeps the edit's built-in chooser, which needs only the field for the ID and
    // the book to choose from; the edits below replace theirs with a handler.
    edpCurrency->SelectFieldID = S("CurrencyId");
    edpCurrency->SelectTreeNum = 6009;

    onButton(edpOrgCurrentName, this, [this] { edpOrgCurrentNameButtonClick(); });
    onButton(edpOrgName, this, [this] { edpOrgNameButtonClick(); });
    onButton(edpSrcOrgAccount, this, [this] { edpSrcOrgAccountButtonClick(); });
    onButton(edpTgtOrgAccount, this, [this] { edpTgtOrgAccountButtonClick(); });
    onButton(edAcctransfer, this, [this] { edAcctransferButtonClick(); });
    onButton(edFoundation, this, [this] { edFoundationButtonClick(); });
    onButton(edSrcBankName, this, [this] { edSrcBankNameButtonClick(); });
    onButton(edTgtBankName, this, [this] { edTgtBankNameButtonClick(); });
    // The lambdas passed as Shown read the order without a test, which holds because typedLookup
    // checks it before calling them.
    typedLookup(edpOrgName, this, [this] { return Order()->Org()->Name(); },
                [this](const QString &Text) { DatasetHeadOrgNameSetText(Text); });
    typedLookup(edpSrcOrgAccount, this, [this] { return Order()->BankSrc()->BankAcc(); },
                [this](const QString &Text) { DatasetHeadBankSrcBankAccSetText(Text); });
    typedLookup(edpTgtOrgAccount, this, [this] { return Order()->BankTgt()->BankAcc(); },
                [this](const QString &Text) { DatasetHeadBankTgtBankAccSetText(Text); });
    resize(720, 600);
}

// The two lists are members of this class and are destroyed before the child widgets, which go
// with the base class. The frames must let go of them here, or they would be left pointing at
// freed lists.
TFormBankDocDlg::~TFormBankDocDlg()
{
    FramePayerParams->SetList(nullptr);
    FrameRecipientParams->SetList(nullptr);
}

// Reloads the parameters of one party; the frame passed in decides which party and which list.
void TFormBankDocDlg::RefreshOrgParams(TFrameOrgParams *Frame)
{
    const bool payer = Frame == FramePayerParams;
    std::unique_ptr<TPDList> &list = payer ? m_payerParams : m_recipientParams;
    // The frame is detached before its list is destroyed, so it never shows rows that are gone.
    // Without an order it stays detached and empty.
    Frame->SetList(nullptr);
    list.reset();
    TpdBankPdDoc *d = Order();
    if (!d)
        return;
    list.reset(CreateListByBoundScript(&TpdOrgParamsValuesList::staticMetaObject, GetSession(),
                                       &TpdOrgParamsValues::staticMetaObject, S("CreateByOrgID"), {S("OrgId")},
                                       {id(payer ? d->OrgCurrentId() : d->OrgId())}));
    Frame->SetList(list.get());
    Frame->SetReadOnly(payer || GetEditMode() == emView);
}

// Opens the recipient's card from the parameter grid. It does nothing in view mode, without a
// recipient, or when the organisation dialog is not registered under its name.
void TFormBankDocDlg::RecipientParamsDblClick()
{
    TpdBankPdDoc *d = Order();
    const TFormClass *card = FindFormClass(S("TFormOrgDlg"));
    if (!d || d->OrgId() == 0 || GetEditMode() == emView || !card)
        return;
    // The card works on a copy of the organisation loaded for it alone, so the parameters are read
    // again after it closes; the frame's present list would not show the edits.
    TpdOrg org(GetSession());
    org.Load(d->OrgId());
    ExecEditDialog(card, &org, emEdit, QVariant(), 0, Tree);
    d->SetModified(true);
    MarkModified();
    RefreshOrgParams(FrameRecipientParams);
}

void TFormBankDocDlg::limitMemo(TqdlDBMemo *Memo, int Length)
{
    // InitDialog may set the limit again, so an earlier connection is dropped first; otherwise an
    // old, smaller limit would go on cutting the text.
    QObject::disconnect(Memo, &QPlainTextEdit::textChanged, this, nullptr);
    connect(Memo, &QPlainTextEdit::textChanged, this, [Memo, Length] {
        const QString text = Memo->toPlainText();
        // Setting the cut text sends textChanged again, and this test ends that second call at
        // once because the text is now exactly Length long. With a limit of 210, text 211
        // characters long is cut, while 210 passes.
        if (text.size() <= Length)
            return;
        // Cut to the maximum, the caret at the end; the focus moves on.
        Memo->setPlainText(text.left(Length));
        QTextCursor c = Memo->textCursor();
        c.movePosition(QTextCursor::End);
        Memo->setTextCursor(c);
        if (QWidget *next = Memo->nextInFocusChain())
            next->setFocus();
    });
}

// Fills the pick lists and limits, then gives a new or copied order its first values. The steps
// build on each other: the payer is set before the payer's accounts are searched, and the binder
// is refreshed last to show values set directly on the order.
void TFormBankDocDlg::InitDialog()
{
    TdlgBaseDetailsDB::InitDialog();
    QStringList names;
    TpdBankPdDoc::PerevodZaShetNames(names);
    // Cleared first, so that running this again does not list the names twice.
    edPerevodZaShet->clear();
    edPerevodZaShet->addItems(names);
    m_descriptionLength = PurposeLength(DescriptionConstant());
    limitMemo(edDescription, m_descriptionLength);
    edDescription->setToolTip(S("Назначение платежа (макс. размер ") + QString::number(m_descriptionLength) +
                              S(" символов)"));
    // A dialog that names no constant for the additional text leaves that field without a limit.
    if (!DescriptionAddConstant().isEmpty()) {
        m_descriptionAddLength = PurposeLength(DescriptionAddConstant());
        limitMemo(edDescriptionAdd, m_descriptionAddLength);
        edDescriptionAdd->setToolTip(S("Дополнительные комментарии (макс. размер ") +
                                     QString::number(m_descriptionAddLength) + S(" символов)"));
    }
    TpdBankPdDoc *d = Order();
    if (!d)
        return;
    const int mode = GetEditMode();
    // A copy gets a number and a date of its own like a new order. It is saved at once and only
    // then marked as changed, so the dialog treats it as changed from the start.
    if (mode == emInsert || mode == emCopy) {
        d->SetNum(QString::number(qint64(d->GetNextNum())));
        d->SetDat(GetDateWork());
        d->Save();
        d->SetModified(true);
    }
    // Only empty values are filled in, so a copied order keeps its payer and its responsible
    // person. Viewing changes nothing.
    if (mode != emView) {
        if (d->OrgCurrentId() == 0)
            d->SetOrgCurrentId(GetConstID(S("ORG")));
        if (d->MolId() == 0)
            d->SetMolId(GetUserConstID(S("MOL")));
    }
    if (mode == emInsert) {
        // The base currency is only a starting point, but it must be set before the account search
        // below, which looks for the payer's accounts in that currency.
        d->SetCurrencyId(GetBaseCurrencyID());
        // The caller may pass a list whose first item is the balance article; with an empty list
        // the article stays as it is.
        const QVariantList param = GetParamValue().toList();
        if (!param.isEmpty())
            d->SetBalanceArticleId(param.value(0).toLongLong());
        std::unique_ptr<TpdOrgBankAccList> accs(
            TpdOrgBankAccList::CreateByOrgIdCurrencyId(GetSession(), d->OrgCurrentId(), d->CurrencyId()));
        // An account is preset only when there is no choice to make: with one account it is taken,
        // with two or none the field is left for the user.
        if (accs->Count() == 1) {
            auto *acc = static_cast<TpdOrgBankAcc *>(accs->Items(0));
            d->SetBankSrcId(acc->GetID());
            d->SetCurrencyId(acc->CurrencyId());
        }
        // A new order needs a value here, since CheckBeforeSave refuses 0.
        d->SetPerevodZaShet(1);
    }
    Binder->Refresh();
}

// Runs before Save. It may warn and go on, throw, or return false through the base check; in the
// last two cases the order is not written.
bool TFormBankDocDlg::CheckBeforeSave()
{
    TpdBankPdDoc *d = Order();
    if (!d)
        return TdlgBaseDetailsDB::CheckBeforeSave();
    // Only a warning here: the bank takes two orders with one number.
    if (d->NumExists(QVariant(d->Num())))
        Ui().message(S("Документ с этим номером в этом нумераторе за контрольный период уже существует"),
                     UiMessageKind::Error, S("Ошибка"));
    // Thrown and not returned as false, so the reason reaches the user with the refusal.
    if (d->PerevodZaShet() == 0)
        throw EVeltraError(S("Необходимо указать 'Расходы по переводу'"));
    return TdlgBaseDetailsDB::CheckBeforeSave();
}

// Works on contract rows that are already stored, so an order without an ID has none and the check
// runs with 0.
bool TFormBankDocDlg::Save()
{
    // A contract row left without its contract is dropped; the VAT of the rest is checked.
    double nds = 0;
    if (TpdBankPdDoc *d = Order(); d && d->HasID()) {
        std::unique_ptr<TpdBankDocAndFinContractList> rows(
            TpdBankDocAndFinContractList::CreateByPdDoc(GetSession(), d->GetID()));
        // Rows with a VAT of 20 and 5 and a third one of 7 that has no contract give 25: the third
        // is deleted and does not count.
        for (int i = 0; i < rows->Count(); ++i) {
            auto *r = static_cast<TpdBankDocAndFinContract *>(rows->Items(i));
            if (r->ContractId() == 0)
                r->Delete();
            else
                nds += r->PsumNds();
        }
    }
    // A refusal here stops before the base Save, so the order itself is not saved.
    if (!CheckContractSums(nds))
        return false;
    return TdlgBaseDetailsDB::Save();
}

// The focus is set after the base has shown the form, which could otherwise move it. The sum comes
// first because the number and date of a new order are already filled in.
void TFormBankDocDlg::FormShow()
{
    TdlgBaseDetailsDB::FormShow();
    if (GetEditMode() != emView)
        edSumma->setFocus();
}

bool TFormBankDocDlg::FormKeyDown(QKeyEvent *Event)
{
    // Only F9 without a modifier prints; Shift+F9 and the like go on to the base dialog. Returning
    // true marks the key as used.
    if (Event->key() == Qt::Key_F9 && Event->modifiers() == Qt::NoModifier) {
        RunGuarded([this] { BitBtnPrintClick(); });
        return true;
    }
    return TdlgBaseDetailsDB::FormKeyDown(Event);
}

// Prints the order held by the dialog, offering to save it first if it was changed.
void TFormBankDocDlg::BitBtnPrintClick()
{
    TpdBankPdDoc *d = Order();
    if (!d)
        return;
    // Takes over text still being typed, so that both the test for changes and the printout
    // include the field that has the focus.
    PostPendingEdits();
    d->CheckAll();
    // Answering no still prints, with the values as they stand in the dialog. A failed check or
    // save ends the call, so nothing is printed in that case.
    if (GetEditMode() != emView && d->Modified() &&
        AskYesNo(S("Сохранить изменения в документе?"))) {
        if (!CheckBeforeSave() || !Save())
            return;
        d->Save();
        // Set again after the save, so that the dialog goes on treating the order as changed when
        // it is closed.
        d->SetModified(true);
        Binder->Refresh();
    }
    PrintFlowDoc(d, false, false, QVariant(), 0, 0);
}

// Saves without closing the dialog. Unlike the save before printing, it commits at once, so
// cancelling the dialog later does not take these changes back.
void TFormBankDocDlg::aSaveExecute()
{
    TpdBankPdDoc *d = Order();
    if (!d || GetEditMode() == emView)
        return;
    PostPendingEdits();
    if (!CheckBeforeSave() || !Save())
        return;
    d->Save();
    GetSession()->Commit();
    // Leaves a note in the edit parameters that the order was already saved from inside the
    // dialog.
    if (TParamsEdit *p = EditParams())
        p->SavedInDialog = true;
    Binder->Refresh();
    Ui().message(S("Документ сохранен."), UiMessageKind::Information);
}

void TFormBankDocDlg::edpOrgCurrentNameButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    // The present payer is offered as the starting choice, and the constant supplies the mode
    // value for the book, 0 if it is not set.
    QVariant chosen = id(d->OrgCurrentId());
    if (!ChooseFromRefBook(S("ID"), chosen, 6001, 1, id(numberConstant(S("TFormBankDocDlg_OrgCurrentID")))))
        return;
    d->SetOrgCurrentId(chosenId(chosen));
    std::unique_ptr<TpdOrgBankAccList> accs(TpdOrgBankAccList::CreateByOrgId(GetSession(), d->OrgCurrentId()));
    // A payer with a single account gets that account, and one with no accounts has the field
    // emptied. The currency is not looked at here, unlike in SetRecipientAccount.
    if (accs->Count() == 1)
        d->SetBankSrcId(accs->Items(0)->GetID());
    else if (accs->Count() == 0)
        d->SetBankSrcId(0);
    d->SetModified(true);
    Binder->Refresh();
}

void TFormBankDocDlg::edpOrgNameButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    QVariant chosen = id(d->OrgId());
    if (!ChooseFromRefBook(S("ID"), chosen, 6001, 1, id(numberConstant(RecipientConstant()))))
        return;
    // The recipient must be set before SetRecipientAccount, which searches by the ID held in the
    // order.
    d->SetOrgId(chosenId(chosen));
    SetRecipientAccount();
}

// Takes the recipient's account in the order's currency if there is exactly one and clears it
// otherwise, so an account of the previous recipient cannot stay behind. The callers have already
// checked that there is an order.
void TFormBankDocDlg::SetRecipientAccount()
{
    TpdBankPdDoc *d = Order();
    std::unique_ptr<TpdOrgBankAccList> accs(
        TpdOrgBankAccList::CreateByOrgIdCurrencyId(GetSession(), d->OrgId(), d->CurrencyId()));
    d->SetBankTgtId(accs->Count() == 1 ? accs->Items(0)->GetID() : 0);
    d->SetModified(true);
    Binder->Refresh();
}

void TFormBankDocDlg::DatasetHeadOrgNameSetText(const QString &Text)
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    // The typed text is looked up among the organisations; the present ID goes along as the value
    // to keep when nothing is found. The account is then chosen anew in any case.
    d->SetOrgId(GetRefBookID(6001, 9, Text, d->OrgId(), QVariant(), Text, false));
    SetRecipientAccount();
}

void TFormBankDocDlg::DatasetHeadBankSrcBankAccSetText(const QString &Text)
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    // The mode value is [typed text, empty text, owner]: the search covers the payer's accounts
    // only. The recipient's search has the same form with the recipient as owner.
    d->SetBankSrcId(GetRefBookID(6046, GetAccountListMode(), QVariantList{Text, QString(), id(d->OrgCurrentId())},
                                 d->BankSrcId(), QVariant(), Text, false));
    d->SetModified(true);
    // Also refreshes the binder, so the typed text is replaced by the number of the account found.
    ApplyPayerAccount();
}

void TFormBankDocDlg::DatasetHeadBankTgtBankAccSetText(const QString &Text)
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    d->SetBankTgtId(GetRefBookID(6046, GetAccountListMode(), QVariantList{Text, QString(), id(d->OrgId())},
                                 d->BankTgtId(), QVariant(), Text, false));
    // Nothing else depends on the recipient's account, so a refresh is enough here, while the
    // payer's account also brings its currency and article.
    d->SetModified(true);
    Binder->Refresh();
}

// Opens the card in view mode too, as the button does not choose a bank; the bank is that of the
// account and changes only with it.
void TFormBankDocDlg::edSrcBankNameButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (d && d->BankSrcId() != 0)
        openBankCard(d->BankSrc()->BankId());
}

void TFormBankDocDlg::edTgtBankNameButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (d && d->BankTgtId() != 0)
        openBankCard(d->BankTgt()->BankId());
}

// Shared by the bank buttons of both parties and of the correspondent. There must be an order,
// which the callers check; a bank ID of 0 opens nothing.
void TFormBankDocDlg::openBankCard(TObjectID Bank)
{
    if (Bank == 0)
        return;
    OpenRefBookRecord(GetSession(), 6021, Bank);
    // The bank may have been edited in its card, so its name, city and code are read again for the
    // dialog.
    Order()->SetModified(true);
    Binder->Refresh();
}

void TFormBankDocDlg::edpSrcOrgAccountButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    QVariant chosen = id(d->BankSrcId());
    // The chooser lists the payer's accounts in the order's currency, which is narrower than the
    // typed search: that one gets no currency and can therefore change it through
    // ApplyPayerAccount.
    if (!ChooseFromRefBook(S("ID"), chosen, 6046, 2, QVariantList{id(d->OrgCurrentId()), id(d->CurrencyId())}))
        return;
    d->SetBankSrcId(chosenId(chosen));
    ApplyPayerAccount();
}

// Brings the order in line with the payer's account after it was chosen or looked up. With an
// account, the account decides the currency; without one, the currency helps to find an account.
void TFormBankDocDlg::ApplyPayerAccount()
{
    TpdBankPdDoc *d = Order();
    if (d->BankSrcId() != 0) {
        TpdOrgBankAcc acc(GetSession());
        acc.Load(d->BankSrcId());
        if (acc.HasID()) {
            d->SetBankSrcId(acc.GetID());
            d->SetCurrencyId(acc.CurrencyId());
            std::unique_ptr<TpdBankServList> rules(TpdBankServList::CreateByBankAccId(GetSession(), acc.GetID()));
            // The first rule found for the account gives the balance article. For an account
            // without rules the article stays as it was.
            if (rules->Count() > 0)
                d->SetBalanceArticleId(static_cast<TpdBankServ *>(rules->Items(0))->BalanceArticleId());
        }
    } else {
        // With the account empty, the first of the payer's accounts in the order's currency is
        // taken, even if there are several. If there is none, the field stays empty.
        std::unique_ptr<TpdOrgBankAccList> accs(
            TpdOrgBankAccList::CreateByOrgIdCurrencyId(GetSession(), d->OrgCurrentId(), d->CurrencyId()));
        if (accs->Count() > 0)
            d->SetBankSrcId(accs->Items(0)->GetID());
    }
    Binder->Refresh();
}

void TFormBankDocDlg::edpTgtOrgAccountButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    QVariant chosen = id(d->BankTgtId());
    // The same list as for the typed search, with an empty text in place of a number, so both ways
    // offer accounts of the recipient in the same mode.
    if (!ChooseFromRefBook(S("ID"), chosen, 6046, GetAccountListMode(), QVariantList{QString(), QString(), id(d->OrgId())}))
        return;
    d->SetBankTgtId(chosenId(chosen));
    d->SetModified(true);
    Binder->Refresh();
}

void TFormBankDocDlg::edAcctransferButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    QVariant chosen = id(d->AccTransferId());
    // The commission may come from an account in another currency, so the list is limited to the
    // payer only.
    if (!ChooseFromRefBook(S("ID"), chosen, 6046, 1, id(d->OrgCurrentId())))
        return;
    d->SetAccTransferId(chosenId(chosen));
    Binder->Refresh();
}

void TFormBankDocDlg::edFoundationButtonClick()
{
    TpdBankPdDoc *d = Order();
    if (!d || ReadOnly())
        return;
    QVariant chosen = d->Foundation();
    // The book is asked for the name and not the ID, because the order keeps the foundation as
    // plain text; a later change of the entry does not reach orders already written.
    if (!ChooseFromRefBook(S("name"), chosen, 12014))
        return;
    d->SetFoundation((chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen).toString());
    Binder->Refresh();
}

// ---- the currency order

TFormBankDocCurrDlg::TFormBankDocCurrDlg(QWidget *AOwner, const QString &Section) : TFormBankDocDlg(AOwner, Section)
{
    // The base constructor has already built and bound its controls, so fields a currency order
    // does not use are hidden and not deleted: the binder and the members still point to them.
    setWindowTitle(S("Платежное поручение в валюте"));
    gbNds->setVisible(false);
    for (QWidget *w : {static_cast<QWidget *>(edNumPlat), static_cast<QWidget *>(edKodPlat),
                       static_cast<QWidget *>(edTermPlat), static_cast<QWidget *>(edUnnThird)})
        w->setVisible(false);
    if (QWidget *l = PurposeLayout->labelForField(edNumPlat->parentWidget()))
        l->setVisible(false);
    if (QWidget *l = PurposeLayout->labelForField(edUnnThird))
        l->setVisible(false);
    // These labels have no members and are found by their captions. A caption changed in the base
    // constructor must be changed here too, or a label would be left standing beside hidden
    // fields.
    for (QLabel *l : PurposeTab->findChildren<QLabel *>())
        if (l->text() == S("Код") || l->text() == S("Срок") || l->text() == S("Очередность"))
            l->setVisible(false);
    edDocType = make<TqdlDBPickEdit>(ClientArea, "edDocType");
    edDocLang = make<TqdlDBPickEdit>(ClientArea, "edDocLang");
    edVidPlat = make<QComboBox>(ClientArea, "edVidPlat");
    edVidPlat->addItems({S("почта"), S("телеграф"), S("электронно")});
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(new QLabel(S("Тип"), ClientArea));
    kinds->addWidget(edDocType, 1);
    kinds->addWidget(new QLabel(S("Язык"), ClientArea));
    kinds->addWidget(edDocLang);
    kinds->addWidget(edVidPlat);
    HeadLayout->addRow(kinds);
    auto *konv = make<QGroupBox>(PurposeTab, "gbKonv");
    konv->setTitle(S("Конверсия"));
    auto *kl = new QHBoxLayout(konv);
    edCurrencyKonv = make<TqdlDBButtonEdit>(konv, "edCurrencyKonv");
    // The conversion currency comes from the same book as the payment currency but is kept in a
    // field of its own.
    edCurrencyKonv->SelectFieldID = S("CurrencyKonvID");
    edCurrencyKonv->SelectTreeNum = 6009;
    edKursKonv = make<TqdlDBEdit>(konv, "edKursKonv");
    edPSumKonv = make<TqdlDBEdit>(konv, "edPSumKonv");
    kl->addWidget(edCurrencyKonv);
    kl->addWidget(new QLabel(S("Курс"), konv));
    kl->addWidget(edKursKonv);
    kl->addWidget(new QLabel(S("Сумма"), konv));
    kl->addWidget(edPSumKonv);
    PurposeLayout->addRow(konv);
    auto *extra = make<QWidget>(PageControl2, "tsExtra");
    auto *el = new QFormLayout(extra);
    edInfo1 = make<TqdlDBEdit>(extra, "edInfo1");
    edInfo6 = make<TqdlDBEdit>(extra, "edInfo6");
    el->addRow(S("Номер и дата таможенной декларации"), edInfo1);
    el->addRow(S("Дата и номер разрешения"), edInfo6);
    auto *codes = make<QGroupBox>(extra, "gbCodes");
    codes->setTitle(S("Коды"));
    auto *cl = new QFormLayout(codes);
    edInfo2 = make<TqdlDBEdit>(codes, "edInfo2");
    edInfo2->setToolTip(S("Код страны нерезидента - контрагента по договору"));
    edInfo8 = make<TqdlDBEdit>(codes, "edInfo8");
    edInfo3 = make<TqdlDBEdit>(codes, "edInfo3");
    edKodVO = make<TqdlDBEdit>(codes, "edKodVO");
    cl->addRow(S("Страны рег.пост."), edInfo2);
    cl->addRow(S("В/э платежа"), edInfo8);
    cl->addRow(S("Вал. договора"), edInfo3);
    cl->addRow(S("VO"), edKodVO);
    el->addRow(codes);
    PageControl2->addTab(extra, S("Дополнительно"));
    FrameDocCurDetails = new TFrameDocCurDetails(PageControl2);
    FrameDocCurDetails->setObjectName(S("FrameDocCurDetails"));
    PageControl2->addTab(FrameDocCurDetails, S("Паспорт сделки"));
    // A row typed into the passport is a change of the order.
    auto framePost = FrameDocCurDetails->FDataset->AfterPost;
    // The frame's own handler runs first, as with the recipient's parameters in the base dialog.
    FrameDocCurDetails->FDataset->AfterPost = [this, framePost](TDataSet *D) {
        if (framePost)
            framePost(D);
        MarkModified();
    };
    // The first entry spells out the pair type, from which the type of the whole list is deduced;
    // the entries after it can then be plain braces.
    for (const auto &[control, field] :
         {std::pair<QWidget *, const char *>{edDocType, "DocTypeName"}, {edDocLang, "DocLangName"},
          {edCurrencyKonv, "CurrencyKonv.Kod"}, {edKursKonv, "KursKonv"}, {edPSumKonv, "PSumKonv"},
          {edInfo1, "Info1"}, {edInfo6, "Info6"}, {edInfo2, "Info2"}, {edInfo8, "Info8"}, {edInfo3, "Info3"},
          {edKodVO, "KodVO"}})
        Bind(control, S(field));
    // The order counts the kinds from 1 and the box from 0: choosing the third entry, index 2,
    // stores 3. InitDialog subtracts the 1 again.
    connect(edVidPlat, qOverload<int>(&QComboBox::activated), this, [this](int Index) {
        if (TpdBankPdDoc *d = Order())
            d->SetVidPlat(Index + 1);
    });

    // The countries and the SWIFT a transfer abroad names.
    const auto countryRow = [](QGroupBox *Group, const char *Name, const char *Caption, QWidget *Beside = nullptr,
                               const char *BesideCaption = nullptr) {
        // Adds a read-only field as the last row of Group, if wanted with a second control beside
        // it, and returns the field for binding. Group must have a form layout, as the cast takes
        // that for granted.
        auto *e = readOnly(make<TqdlDBEdit>(Group, Name));
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        if (Beside) {
            row->addWidget(new QLabel(S(BesideCaption), Group));
            row->addWidget(Beside);
        }
        row->addStretch(1);
        static_cast<QFormLayout *>(Group->layout())->addRow(S(Caption), row);
        return e;
    };
    edSrcBankCountry = countryRow(gbPayer, "edSrcBankCountry", "Код страны");
    // Built by hand because countryRow can only append: this row belongs at index 1, right below
    // the recipient's name.
    edOrgCountry = readOnly(make<TqdlDBEdit>(gbRecipient, "edOrgCountry"));
    auto *orgCountry = new QHBoxLayout;
    orgCountry->addWidget(edOrgCountry);
    orgCountry->addStretch(1);
    static_cast<QFormLayout *>(gbRecipient->layout())->insertRow(1, S("Код страны"), orgCountry);
    edTgtBankSwift = readOnly(make<TqdlDBEdit>(gbRecipient, "edTgtBankSwift"));
    edTgtBankCountry = countryRow(gbRecipient, "edTgtBankCountry", "Код страны", edTgtBankSwift, "SWIFT");

    gbBankAccCorr = make<QGroupBox>(gbRecipient->parentWidget(), "gbBankAccCorr");
    gbBankAccCorr->setTitle(S("Корреспондентский счет"));
    auto *corr = new QFormLayout(gbBankAccCorr);
    edBankAccCorrAccCorr = make<TqdlDBButtonEdit>(gbBankAccCorr, "edBankAccCorrAccCorr");
    edBankAccCorrAccCorr->setToolTip(S("Введите шаблон номера для поиска"));
    edBankAccCorrBankCorrNameEng = make<TqdlDBButtonEdit>(gbBankAccCorr, "edBankAccCorrBankCorrNameEng");
    edCorrCity = readOnly(make<TqdlDBEdit>(gbBankAccCorr, "edCorrCity"));
    edCorrKod = readOnly(make<TqdlDBEdit>(gbBankAccCorr, "edCorrKod"));
    corr->addRow(S("Корреспондентский счет"), edBankAccCorrAccCorr);
    corr->addRow(S("Корреспондент банка получателя"), edBankAccCorrBankCorrNameEng);
    auto *corrCity = new QHBoxLayout;
    corrCity->addWidget(edCorrCity, 1);
    corrCity->addWidget(new QLabel(S("Код банка"), gbBankAccCorr));
    corrCity->addWidget(edCorrKod);
    corr->addRow(S("В городе"), corrCity);
    edCorrSwift = readOnly(make<TqdlDBEdit>(gbBankAccCorr, "edCorrSwift"));
    edCorrCountry = countryRow(gbBankAccCorr, "edCorrCountry", "Код страны", edCorrSwift, "SWIFT");
    auto *requisites = static_cast<QVBoxLayout *>(gbRecipient->parentWidget()->layout());
    // The page ends with a stretch, so a group simply appended would sink to the bottom; it is
    // inserted right after the recipient.
    requisites->insertWidget(requisites->indexOf(gbRecipient) + 1, gbBankAccCorr);
    // The shown text is read through the order's correspondent account; typedLookup makes sure
    // beforehand that there is an order.
    typedLookup(edBankAccCorrAccCorr, this, [this] { return CurOrder()->BankAccCorr()->AccCorr(); },
                [this](const QString &Text) { DatasetHeadBankAccCorrAccCorrSetText(Text); });
    onButton(edBankAccCorrAccCorr, this, [this] { edBankAccCorrAccCorrButtonClick(); });
    onButton(edBankAccCorrBankCorrNameEng, this, [this] { edBankAccCorrBankCorrNameEngButtonClick(); });

    // The payment's kind and the goods' code, from their kinds of the generic book.
    const auto nsiGroup = [this, extra, el](const char *Group, const char *Caption, const char *Name, const char *IdField,
                                            const char *Kind) {
        // Makes a titled group with one book edit on the extra tab and returns both, so that a
        // caller can put more into the group. Kind tells the two kinds of entry apart within the
        // one book.
        auto *g = make<QGroupBox>(extra, Group);
        g->setTitle(S(Caption));
        auto *l = new QHBoxLayout(g);
        auto *e = make<TqdlDBNsiEdit>(g, Name);
        e->SelectPDClass = S("TpdFormBaseNsi");
        e->SelectFieldID = S(IdField);
        // An SQL expression for the text of an entry: the code 10 with the name Goods is shown as
        // "10 <Goods>", and an entry without a name as "10" alone.
        e->SelectFieldName = S("case when coalesce(Name,'')<>'' then Kod ||' <'|| Name ||'>' else Kod end");
        // Kind is pasted into SQL text between quotes, so it has to be a fixed word from the code,
        // as in the two calls below.
        e->SelectFilter = S("table_name = '") + S(Kind) + S("'");
        e->setMinimumWidth(160);
        l->addWidget(e);
        el->addRow(g);
        return std::pair{g, e};
    };
    QGroupBox *payment = nullptr;
    std::tie(payment, edPaymentCode) =
        nsiGroup("gbPaymentCode", "Признак оплаты", "edPaymentCode", "BaseNsiPaymenCodeID", "BANK_DOC_PAYMENT_CODE");
    edPaymentCodeName = readOnly(make<TqdlDBEdit>(payment, "edPaymentCodeName"));
    payment->layout()->addWidget(edPaymentCodeName);
    edRgCode = nsiGroup("gbRgCode", "Код поступления товаров", "edRgCode", "BaseNsiRgCodeID", "BANK_DOC_RG_CODE").second;

    for (const auto &[control, field] : {std::pair<QWidget *, const char *>{edSrcBankCountry, "BankSrc.Bank.Country.Kod"},
                                         {edOrgCountry, "Org.Country.Kod"},
                                         {edTgtBankCountry, "BankTgt.Bank.Country.Kod"},
                                         {edTgtBankSwift, "BankTgt.Bank.Swift"},
                                         {edBankAccCorrAccCorr, "BankAccCorr.AccCorr"},
                                         {edBankAccCorrBankCorrNameEng, "BankAccCorr.BankCorr.NameEng"},
                                         {edCorrCity, "BankAccCorr.BankCorr.City.NameLat"},
                                         {edCorrKod, "BankAccCorr.BankCorr.Kod"},
                                         {edCorrCountry, "BankAccCorr.BankCorr.Country.Kod"},
                                         {edCorrSwift, "BankAccCorr.BankCorr.Swift"},
                                         {edPaymentCode, "BaseNsiPaymenCode.Name"},
                                         {edPaymentCodeName, "BaseNsiPaymenCode.Name"},
                                         {edRgCode, "BaseNsiRgCode.Name"}})
        Bind(control, S(field));
}

// Looks the typed number up among the correspondent accounts for the recipient's bank. The value
// [text, bank] is the one the book expects in its mode 1, and the bank is 0 while no recipient's
// account is chosen.
void TFormBankDocCurrDlg::DatasetHeadBankAccCorrAccCorrSetText(const QString &Text)
{
    TpdBankPdDocCur *d = CurOrder();
    if (!d || ReadOnly())
        return;
    const TObjectID bank = d->BankTgtId() != 0 ? d->BankTgt()->BankId() : 0;
    // Nothing found keeps the account there; an empty text clears it.
    d->SetBankAccCorrID(Text.isEmpty() ? 0
                                       : GetRefBookID(46007, 1, QVariantList{Text, id(bank)}, d->BankAccCorrID(),
                                                      QVariant(), Text, false));
    d->SetModified(true);
    Binder->Refresh();
}

void TFormBankDocCurrDlg::edBankAccCorrAccCorrButtonClick()
{
    TpdBankPdDocCur *d = CurOrder();
    if (!d || ReadOnly())
        return;
    const TObjectID bank = d->BankTgtId() != 0 ? d->BankTgt()->BankId() : 0;
    QVariant chosen = id(d->BankAccCorrID());
    // Mode 2 of the book takes the bank alone, so the button offers the bank's correspondent
    // accounts whatever text stands in the field.
    if (!ChooseFromRefBook(S("ID"), chosen, 46007, 2, id(bank)))
        return;
    d->SetBankAccCorrID(chosenId(chosen));
    d->SetModified(true);
    Binder->Refresh();
}

// Opens the correspondent bank's card and, like the other bank buttons, works in view mode too.
void TFormBankDocCurrDlg::edBankAccCorrBankCorrNameEngButtonClick()
{
    TpdBankPdDocCur *d = CurOrder();
    if (d && d->BankAccCorrID() != 0)
        openBankCard(d->BankAccCorr()->BankCorrID());
}

// The pick lists are filled before the base InitDialog, because that one refreshes the binder and
// the names of type and language need their entries by then.
void TFormBankDocCurrDlg::InitDialog()
{
    QStringList types, langs;
    TpdBankPdDocCur::DocTypeNames(types);
    TpdBankPdDocCur::DocLangNames(langs);
    edDocType->clear();
    edDocType->addItems(types);
    edDocLang->clear();
    edDocLang->addItems(langs);
    TFormBankDocDlg::InitDialog();
    TpdBankPdDoc *d = Order();
    // Only a new order gets the kind 3, the last entry of the box; a copied one keeps the kind it
    // was copied with.
    if (d && GetEditMode() == emInsert)
        d->SetVidPlat(3);
    // The kind 3 selects index 2. A kind of 0 gives -1, which leaves the box without a selection.
    if (d)
        edVidPlat->setCurrentIndex(int(d->VidPlat()) - 1);
    // The passport rows come from the order's own detail list, so the dialog keeps no list for
    // them as it does for the parameters of the parties.
    if (auto *cur = qobject_cast<TpdBankPdDocCur *>(d)) {
        FrameDocCurDetails->SetList(cur->DetailList());
        FrameDocCurDetails->SetReadOnly(GetEditMode() == emView);
    }
    Binder->Refresh();
}

// The base puts the focus on the sum, and this order starts at the head instead. The number is
// tried last and wins whenever it is visible; otherwise the focus stays on the kind of payment.
void TFormBankDocCurrDlg::FormShow()
{
    TFormBankDocDlg::FormShow();
    if (GetEditMode() == emView)
        return;
    edVidPlat->setFocus();
    if (edNum->isVisible())
        edNum->setFocus();
}

// ---- the request

TFormBankDocDlgTr::TFormBankDocDlgTr(QWidget *AOwner, const QString &Section) : TFormBankDocDlg(AOwner, Section)
{
    // A request is the payment order without urgency and VAT but with a kind of acceptance. Both
    // are only hidden, since the base dialog goes on working with them.
    setWindowTitle(S("Платежное требование"));
    cbExpress->setVisible(false);
    gbNds->setVisible(false);
    PageControl2->setTabText(0, S("Получатель"));
    cbAcept = make<QComboBox>(ClientArea, "cbAcept");
    cbAcept->addItems({S("предварительный акцепт"), S("последующий акцепт"), S("без акцепта")});
    HeadLayout->addRow(S("Акцепт"), cbAcept);
    // The index is stored as it is, counted from 0, unlike the kind of payment in the currency
    // order. The order of the entries therefore fixes the meaning of stored values.
    connect(cbAcept, qOverload<int>(&QComboBox::activated), this, [this](int Index) {
        if (TpdBankPdDoc *d = Order())
            d->SetTypeAkcept(Index);
    });
}

// The register has to be cleared before the base InitDialog, because that one saves a copied order
// at once and would store it with the register of its source.
void TFormBankDocDlgTr::InitDialog()
{
    TpdBankPdDoc *d = Order();
    if (d) {
        // The bounds keep the box on one of its three entries: a stored 5 shows the last one and
        // -1 the first. The value in the order is not changed by this.
        cbAcept->setCurrentIndex(qBound(0, d->TypeAkcept(), 2));
        // A copied request belongs to no register yet.
        if (GetEditMode() == emCopy)
            d->SetBankReestrID(0);
    }
    TFormBankDocDlg::InitDialog();
}

// ---- the application

TFormBankDocRequestDlg::TFormBankDocRequestDlg(QWidget *AOwner, const QString &Section)
    : TFormBankDocDlg(AOwner, Section)
{
    // An application has neither a recipient nor VAT, and of the purpose tab only the description
    // remains.
    setWindowTitle(S("Заявление"));
    gbRecipient->setVisible(false);
    gbNds->setVisible(false);
    // Only direct children are hidden, as what lies inside them disappears with them. The row
    // labels are direct children as well, so the label of the description is hidden here and has
    // to be shown again below.
    for (QWidget *w : PurposeTab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != edDescription && !w->inherits("QLayout"))
            w->setVisible(false);
    if (QWidget *l = PurposeLayout->labelForField(edDescription))
        l->setVisible(true);
    edDescription->setVisible(true);
    PageControl2->setTabText(1, S("Назначение операции"));
}

// Registers the dialogs with the form registry. A new dialog derived from the ones above needs its
// own line here to be registered.
void registerBankDocDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormBankDocDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormBankDocCurrDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormBankDocDlgTr>(), QString());
    RegisterDialogForm(TFormClassOf<TFormBankDocRequestDlg>(), QString());
}

// ---- the deal passport

TFrameDocCurDetails::TFrameDocCurDetails(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    // Each entry of the table yields both a grid column and a dataset field of the same name and
    // type, so the two cannot drift apart. ID is declared as a field only and is not shown.
    GridColumnSet *cols = DBGrid->columns();
    const std::tuple<const char *, const char *, FieldType, int> columns[] = {
        {"PsNumber", "Номер", FieldType::String, 120},
        {"PsDate", "Дата", FieldType::DateTime, 90},
        {"GoodsCode", "Код товара, услуг", FieldType::String, 120},
        {"Amount", "Частная сумма в вал.", FieldType::Float, 110},
        {"PaymentCode", "Код платежа", FieldType::String, 100}};
    for (const auto &[field, caption, type, width] : columns) {
        GridColumn c = BookColumn(field, caption, width);
        c.fieldType = type;
        if (type == FieldType::Float)
            c.displayFormat = S(",0.##");
        // The passport number is the one column with a button; the click handler below tests for
        // the same field name.
        if (QLatin1String(field) == QLatin1String("PsNumber"))
            c.editorKind = GridEditorKind::Button;
        cols->addColumn(c);
        FDataset->AddField(S(field), type);
    }
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    // Called once after the last column, and not for each one, to let the grid take over the
    // finished set.
    cols->changed();
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (DBGrid->columns()->at(Column).fieldName == QLatin1String("PsNumber"))
            RunGuarded([this] { PsNumberButtonClick(); });
    });
}

// Puts a passport chosen from the book into the current row. It does nothing in a read-only frame
// or without a current row, so a row has to exist before the button has an effect.
void TFrameDocCurDetails::PsNumberButtonClick()
{
    if (ReadOnly() || !CurrentObject())
        return;
    QVariant chosen;
    if (!ChooseFromRefBook(S("Name"), chosen, 1000, 1, S("BANK_DETAILS")))
        return;
    // The dataset must be in edit mode before a field is set. Going through the field also means
    // that posting the row runs AfterPost, where the currency order marks itself as changed.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("PsNumber"))->SetValue(chosen.toString());
}
