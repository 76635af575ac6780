/*
 * Edits the finance settings in two constants forms and manages the bank and cash balance
 * snapshots in a third window. In the constants forms LoadConstants fills the editors while
 * m_loading is raised, user edits mark the form modified, and SaveConstants passes each value to
 * its setter and throws if one refuses. Settings that name a record are held by TFinRefField,
 * which keeps the loaded object, shows one of its properties and reports changes through OnChange.
 * The snapshot window works from LastDate, re-read after each calculation or deletion, and runs
 * both in a transaction.
 */
#include "fin_settings_windows.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_primary_doc_article.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"
#include "flow_pd_type.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_main_session.h"
#include "grid_editors.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString dmy(TDateTime Date) { return FormatDateTime(QStringLiteral("dd.mm.yyyy"), Date); }

// The identifier a chooser answered (one record, or the first of several).
TObjectID chosenID(const QVariant &Value)
{
    // An empty list yields an invalid value, which converts to 0, the identifier used here for "no
    // record".
    const QVariant v = Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value;
    return v.toLongLong();
}

// Whole-number settings: a text that is no whole number stores 0.
int wholeNumber(const QString &Text)
{
    // " 12 " gives 12, while "12.5", an empty text and a number too large for int all give 0.
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QCheckBox *checkBox(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *c = new QCheckBox(Caption, Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

QLineEdit *lineEdit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}
} // namespace

// ---- TFinRefField

TFinRefField::TFinRefField(QWidget *Parent, const char *Name, const QMetaObject *Class, int Book, const char *Shown,
                           bool ClearAnywhere, const QString &KeyField)
    : QObject(Parent), m_class(Class), m_book(Book), m_shown(Shown), m_clearAnywhere(ClearAnywhere), m_key(KeyField)
{
    Edit = new GridButtonEdit(1, Parent);
    Edit->setObjectName(QLatin1String(Name));
    // The text can't be typed, so the record changes only through the button, the Delete key or
    // SetID, and the text can't drift from the object.
    Edit->lineEdit()->setReadOnly(true);
    // A read-only line edit does nothing on Delete, so the key has to be caught before it gets
    // there.
    Edit->lineEdit()->installEventFilter(this);
    connect(Edit, &GridButtonEdit::buttonClicked, this, [this] { RunGuarded([this] { ChooseClick(); }); });
    // An empty object from the start gives the field something to hold before the first SetID. The
    // main session must already exist here.
    m_object.reset(TPDObject::Create(m_class, MainSession()));
}

TFinRefField::~TFinRefField() = default;

TObjectID TFinRefField::ID() const { return m_object ? m_object->GetID() : 0; }

// Loads into a new object and swaps it in last, so an exception from Load leaves the previous
// record in place. OnChange is not called from here: loading the settings must not mark the form
// modified, and the two user actions below call it themselves.
void TFinRefField::SetID(TObjectID ID)
{
    std::unique_ptr<TPDObject> o(TPDObject::Create(m_class, MainSession()));
    if (ID != 0) {
        o->Load(ID);
        // A setting naming a record that is gone shows nothing.
        if (o->GetID() != ID)
            o->Load(0);
    }
    m_object = std::move(o);
    show();
}

void TFinRefField::show()
{
    // The property name comes from the constructor ("Name" or "Kod" in these forms) and must exist
    // on the class, or the field looks empty although a record is set.
    Edit->lineEdit()->setText(ID() != 0 ? m_object->property(m_shown.constData()).toString() : QString());
}

void TFinRefField::ChooseClick()
{
    // The same variable carries the current record into the chooser and the answer out of it. When
    // the choice is abandoned, neither the record nor the modified state changes.
    QVariant value = QVariant::fromValue<qint64>(ID());
    if (!ChooseFromRefBook(m_key, value, m_book))
        return;
    SetID(chosenID(value));
    // Called after SetID, so a listener already sees the new ID. It also fires when the same
    // record is chosen again.
    if (OnChange)
        OnChange();
}

bool TFinRefField::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Edit->lineEdit() && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        QLineEdit *e = Edit->lineEdit();
        // Without m_clearAnywhere the cursor must stand at the end: for a text of 5 characters
        // only position 5 clears. setText leaves the cursor there, so a freshly shown value can be
        // cleared at once, but not after a click into its middle.
        if (m_clearAnywhere || e->cursorPosition() == e->text().size()) {
            SetID(0);
            if (OnChange)
                OnChange();
        }
        // The key is consumed even when nothing was cleared.
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

// ---- TFormFinConstants

TFormFinConstants::TFormFinConstants(QWidget *AOwner, const QString &Section) : TFormBaseConstants(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Константы финансового учёта"));
    auto *lay = new QVBoxLayout(ClientArea);
    // Makes one reference field that marks the form modified. It needs no m_loading test, because
    // SetID never calls OnChange. The class passed here must match the cast that SaveConstants
    // applies to the field's object.
    auto ref = [this](const char *Name, const QMetaObject *Class, int Book, const char *Shown, bool Anywhere,
                      const QString &Key = QStringLiteral("ID")) {
        auto *f = new TFinRefField(ClientArea, Name, Class, Book, Shown, Anywhere, Key);
        f->OnChange = [this] { SetModified(true); };
        return f;
    };
    EdFinArticleNDS = ref("EdFinArticleNDS", &TpdArticle::staticMetaObject, 12015, "Name", false);
    edFinBalanceNDS = ref("edFinBalanceNDS", &TpdBalanceArticle::staticMetaObject, 12002, "Kod", false);
    EdFinArticleNDSin = ref("EdFinArticleNDSin", &TpdArticle::staticMetaObject, 12015, "Name", false);
    edFinBalanceNDSin = ref("edFinBalanceNDSin", &TpdBalanceArticle::staticMetaObject, 12002, "Kod", false);
    edBankKom = ref("edBankKom", &TpdArticle::staticMetaObject, 12015, "Name", false);
    edBankArticle = ref("edBankArticle", &TpdBalanceArticle::staticMetaObject, 12002, "Kod", false);
    // This key names two fields with id first; should the chooser answer with a list, chosenID
    // keeps only its first element.
    EdPDDocTypeLine = ref("EdPDDocTypeLine", &TpdPrimaryDocArticle::staticMetaObject, 12001, "Name", false,
                          QStringLiteral("id;name"));
    // These three are cleared by Delete at any cursor position, unlike the fields above.
    edpFinMoneyDocIn = ref("edpFinMoneyDocIn", &TpdProcessIn::staticMetaObject, 6032, "Name", true);
    edpFinMoneyDocOut = ref("edpFinMoneyDocOut", &TpdProcessIn::staticMetaObject, 6032, "Name", true);
    edpFinMoneyDocSalary = ref("edpFinMoneyDocSalary", &TpdProcessIn::staticMetaObject, 6032, "Name", true);

    auto *nds = new QGroupBox(QStringLiteral("НДС"), ClientArea);
    auto *ndsGrid = new QGridLayout(nds);
    // Each row holds two caption and editor pairs. Pair c takes grid columns c * 2 and c * 2 + 1,
    // so the second pair stands in columns 2 and 3.
    const std::pair<const char *, TFinRefField *> ndsRows[][2] = {
        {{"Выделять при выплатах", EdFinArticleNDS}, {"на счет", edFinBalanceNDS}},
        {{"Выделять при поступлении", EdFinArticleNDSin}, {"на счет", edFinBalanceNDSin}},
        {{"Учет комиссии банка", edBankKom}, {"на счет", edBankArticle}},
    };
    int row = 0;
    for (const auto &r : ndsRows) {
        for (int c = 0; c < 2; ++c) {
            ndsGrid->addWidget(new QLabel(QString::fromUtf8(r[c].first), nds), row, c * 2);
            ndsGrid->addWidget(r[c].second->Edit, row, c * 2 + 1);
        }
        ++row;
    }
    // row is 3 after the loop, the first free line. The editor spans columns 1 to 3 to fill the
    // width of both pairs.
    ndsGrid->addWidget(new QLabel(QStringLiteral("Соответствующие тип линии ПД"), nds), row, 0);
    ndsGrid->addWidget(EdPDDocTypeLine->Edit, row, 1, 1, 3);
    lay->addWidget(nds);

    auto *kassa = new QGroupBox(QStringLiteral("Касса"), ClientArea);
    auto *kassaLay = new QVBoxLayout(kassa);
    chOstByStatus = checkBox(kassa, "chOstByStatus", QStringLiteral("Cчитать остаток по статусу \"Завершено\""));
    chUseDifNum = checkBox(kassa, "chUseDifNum", QStringLiteral("Вести раздельные нумераторы по валютам"));
    chAutoDistrib = checkBox(kassa, "chAutoDistrib", QStringLiteral("Разноска по умолчанию"));
    for (QCheckBox *c : {chOstByStatus, chUseDifNum, chAutoDistrib})
        kassaLay->addWidget(c);
    lay->addWidget(kassa);

    auto *made = new QGroupBox(QStringLiteral("Создаваемые КО при операциях"), ClientArea);
    auto *madeLay = new QFormLayout(made);
    madeLay->addRow(QStringLiteral("Выплаты"), edpFinMoneyDocIn->Edit);
    madeLay->addRow(QStringLiteral("Поступление"), edpFinMoneyDocOut->Edit);
    madeLay->addRow(QStringLiteral("Зарплата"), edpFinMoneyDocSalary->Edit);
    lay->addWidget(made);

    auto *misc = new QFormLayout;
    edPatternNum = lineEdit(ClientArea, "edPatternNum");
    misc->addRow(QStringLiteral("№ бизнес процесса - шаблона для банковской выписки"), edPatternNum);
    cbBankByOrg = checkBox(ClientArea, "cbBankByOrg", QStringLiteral("KodExp=TypeOrg"));
    misc->addRow(QString(), cbBankByOrg);
    edTaxCirculating = lineEdit(ClientArea, "edTaxCirculating");
    misc->addRow(QStringLiteral("%оборотных налогов"), edTaxCirculating);
    lay->addLayout(misc);

    auto *resp = new QGroupBox(QStringLiteral("Показывать закладку \"Ответственность\""), ClientArea);
    auto *respLay = new QHBoxLayout(resp);
    chDog = checkBox(resp, "chDog", QStringLiteral("В договорах"));
    chPril = checkBox(resp, "chPril", QStringLiteral("В приложениях"));
    respLay->addWidget(chDog);
    respLay->addWidget(chPril);
    lay->addWidget(resp);

    auto *book = new QGroupBox(QStringLiteral("Кассовая книга"), ClientArea);
    auto *bookLay = new QFormLayout(book);
    cbKassirPeriod = new QComboBox(book);
    cbKassirPeriod->setObjectName(QStringLiteral("cbKassirPeriod"));
    // The index in this list is the stored setting, 0 for the day up to 3 for the month.
    // Reordering the items would change the meaning of saved values, and a new item also needs the
    // bound in LoadConstants raised.
    cbKassirPeriod->addItems({QStringLiteral("день"), QStringLiteral("неделя"), QStringLiteral("декада"),
                              QStringLiteral("месяц")});
    bookLay->addRow(QStringLiteral("Период формирования"), cbKassirPeriod);
    edpKassirDate = new GridDateEdit(GridEditorKind::Date, false, book);
    edpKassirDate->setObjectName(QStringLiteral("edpKassirDate"));
    bookLay->addRow(QStringLiteral("Начало операций"), edpKassirDate);
    cbKassirUseMol = checkBox(book, "cbKassirUseMol", QStringLiteral("Учет по МОЛам"));
    cbKassirUseAcc = checkBox(book, "cbKassirUseAcc", QStringLiteral("Учет по Р/сч"));
    bookLay->addRow(QString(), cbKassirUseMol);
    bookLay->addRow(QString(), cbKassirUseAcc);
    lay->addWidget(book);
    lay->addStretch(1);

    // toggled and currentIndexChanged are also emitted when code sets the value, so without the
    // flag loading the settings would count as an edit.
    auto changed = [this] {
        if (!m_loading)
            SetModified(true);
    };
    for (QCheckBox *c : {chOstByStatus, chUseDifNum, chAutoDistrib, cbBankByOrg, chDog, chPril, cbKassirUseMol,
                         cbKassirUseAcc})
        connect(c, &QCheckBox::toggled, this, changed);
    // textEdited reports typing only and stays silent on setText.
    for (QLineEdit *e : {edPatternNum, edTaxCirculating, edpKassirDate->lineEdit()})
        connect(e, &QLineEdit::textEdited, this, changed);
    connect(cbKassirPeriod, &QComboBox::currentIndexChanged, this, changed);
    resize(640, 720);
}

// Fills every editor from the main session; the session passed in is not used. Getters that answer
// an object are dereferenced at once, so they must return one even for a setting that names no
// record.
void TFormFinConstants::LoadConstants(TDMSession *)
{
    TFlagHold hold(m_loading, true);
    TDMSession *s = MainSession();
    EdFinArticleNDS->SetID(GetFinArticleNds(s)->GetID());
    edFinBalanceNDS->SetID(GetFinBalanceNds(s)->GetID());
    EdFinArticleNDSin->SetID(GetFinArticleNdsIn(s)->GetID());
    edFinBalanceNDSin->SetID(GetFinBalanceNdsIn(s)->GetID());
    edBankKom->SetID(GetArticleBankKom(s)->GetID());
    edBankArticle->SetID(GetBankBuchAccount(s)->GetID());
    EdPDDocTypeLine->SetID(GetNdsTypeLinePd(s));
    edpFinMoneyDocIn->SetID(GetFinMoneyDocIn(s));
    edpFinMoneyDocOut->SetID(GetFinMoneyDocOut(s));
    edpFinMoneyDocSalary->SetID(GetFinMoneyDocSalary(s));
    chOstByStatus->setChecked(GetOstByStatus(s));
    chUseDifNum->setChecked(GetUseDifNum(s));
    chAutoDistrib->setChecked(GetAutoDistrib(s));
    edPatternNum->setText(QString::number(GetPatternNum(s)));
    cbBankByOrg->setChecked(GetBankByOrg(s));
    // Written with thousand separators and two decimals, which is why SaveConstants removes the
    // separators before parsing.
    edTaxCirculating->setText(FormatFloat(QStringLiteral(",0.00;-,0.00"), GetTaxCirculating(s)));
    chDog->setChecked(GetAddParamDog(s));
    chPril->setChecked(GetAddParamPril(s));
    // Keeps a stored value outside the list from leaving the box without a selection: 7 becomes 3
    // and -1 becomes 0.
    cbKassirPeriod->setCurrentIndex(qBound(0, GetKassirPeriod(s), 3));
    const TDateTime start = GetKassirData(s);
    // A stored 0 means no start date and is shown as an empty editor; SaveConstants turns an empty
    // editor back into 0.
    edpKassirDate->setValue(start != 0 ? QVariant(dt::toDate(start)) : QVariant());
    cbKassirUseMol->setChecked(GetKassirUseMol(s));
    // cbKassirUseAcc edits no setting: the cash book's KASSIR_USE_ACC has no editor here.
    SetModified(false);
}

void TFormFinConstants::SaveConstants(TDMSession *)
{
    // The setter stands on the left of && in each line below, so it runs even after an earlier
    // refusal, while ok stays false once it has become false. Writing "ok && Set..." would skip
    // the remaining settings.
    TDMSession *s = MainSession();
    bool ok = SetFinArticleNds(s, static_cast<TpdArticle *>(EdFinArticleNDS->Object()));
    ok = SetFinBalanceNds(s, static_cast<TpdBalanceArticle *>(edFinBalanceNDS->Object())) && ok;
    ok = SetFinArticleNdsIn(s, static_cast<TpdArticle *>(EdFinArticleNDSin->Object())) && ok;
    ok = SetFinBalanceNdsIn(s, static_cast<TpdBalanceArticle *>(edFinBalanceNDSin->Object())) && ok;
    ok = SetArticleBankKom(s, static_cast<TpdArticle *>(edBankKom->Object())) && ok;
    ok = SetBankBuchAccount(s, static_cast<TpdBalanceArticle *>(edBankArticle->Object())) && ok;
    ok = SetNdsTypeLinePd(s, EdPDDocTypeLine->ID()) && ok;
    ok = SetFinMoneyDocIn(s, edpFinMoneyDocIn->ID()) && ok;
    ok = SetFinMoneyDocOut(s, edpFinMoneyDocOut->ID()) && ok;
    ok = SetFinMoneyDocSalary(s, edpFinMoneyDocSalary->ID()) && ok;
    ok = SetOstByStatus(s, chOstByStatus->isChecked()) && ok;
    ok = SetUseDifNum(s, chUseDifNum->isChecked()) && ok;
    ok = SetAutoDistrib(s, chAutoDistrib->isChecked()) && ok;
    ok = SetPatternNum(s, wholeNumber(edPatternNum->text())) && ok;
    ok = SetBankByOrg(s, cbBankByOrg->isChecked()) && ok;
    // An empty text stores 0. With "," as thousand separator and "." as decimal, "1,234.50" is
    // parsed as 1234.5. Unlike the whole-number field above, a text that is no number is refused
    // with a message and not stored as 0.
    double tax = 0;
    QString taxText = edTaxCirculating->text().trimmed();
    taxText.remove(FormatSettings().ThousandSeparator);
    if (!taxText.isEmpty() && !TryStrToFloat(taxText, tax))
        throw EVeltraError(QStringLiteral("Неверное значение процента оборотных налогов: ") + edTaxCirculating->text());
    ok = SetTaxCirculating(s, tax) && ok;
    ok = SetAddParamDog(s, chDog->isChecked()) && ok;
    ok = SetAddParamPril(s, chPril->isChecked()) && ok;
    ok = SetKassirPeriod(s, cbKassirPeriod->currentIndex()) && ok;
    // Separates a text that is no date, which is refused, from an empty editor, which is valid and
    // stores 0.
    bool dateOk = true;
    const QVariant start = edpKassirDate->value(&dateOk);
    if (!dateOk)
        throw EVeltraError(QStringLiteral("Неверная дата начала операций: ") + edpKassirDate->lineEdit()->text());
    ok = SetKassirData(s, start.isValid() && !start.isNull() ? dt::fromDate(start.toDate()) : 0) && ok;
    ok = SetKassirUseMol(s, cbKassirUseMol->isChecked()) && ok;
    // A setting held by another user leaves everything unsaved.
    if (!ok)
        throw EVeltraError(QStringLiteral("Константы не сохранены: их изменяет другой пользователь"));
}

// ---- TFormConstBankKassa

TFormConstBankKassa::TFormConstBankKassa(QWidget *AOwner, const QString &Section) : TFormBaseFMdi(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка Банк/Касса"));
    auto *lay = new QVBoxLayout(this);
    LabelDate = new QLabel(QStringLiteral("Дата последних расчитанных остатков по Банк/Касса"), this);
    lay->addWidget(LabelDate);
    EdDate = new GridDateEdit(GridEditorKind::Date, false, this);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    lay->addWidget(EdDate);
    auto *buttons = new QHBoxLayout;
    BtnCalc = new QPushButton(QStringLiteral("Расчитать новые остатки"), this);
    BtnCalc->setObjectName(QStringLiteral("BtnCalc"));
    BtnCalc->setDefault(true);
    BtnDelete = new QPushButton(QStringLiteral("Удаление последних остатков"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    buttons->addWidget(BtnCalc);
    buttons->addWidget(BtnDelete);
    lay->addLayout(buttons);
    lay->addStretch(1);
    // textChanged, unlike textEdited, also fires when code fills the editor, so the button follows
    // dates set by RefreshState as well as typed ones.
    connect(EdDate->lineEdit(), &QLineEdit::textChanged, this, [this] { ApplyDateRule(); });
    connect(BtnCalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnCalcClick(); }); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnDeleteClick(); }); });
    resize(420, 140);
}

// Restores the date kept by FormClose, then lets RefreshState replace it with the date of the last
// balances if there are any. The kept date therefore stays visible only while no balances exist.
void TFormConstBankKassa::FormShow()
{
    TFormBaseFMdi::FormShow();
    const QVariant kept = Storage()->Value(QStringLiteral("Config\\Date"));
    // FormClose stores 0 for an empty or unreadable date, and that must not be shown as a real
    // day.
    if (kept.isValid() && kept.toDouble() != 0)
        EdDate->setValue(dt::toDate(kept.toDouble()));
    RefreshState();
}

void TFormConstBankKassa::FormClose()
{
    Storage()->SetValue(QStringLiteral("Config\\Date"), EnteredDate());
    TFormBaseFMdi::FormClose();
}

// Answers 0 for an empty editor and for a text that is no date alike; callers treat both as
// nothing entered.
TDateTime TFormConstBankKassa::EnteredDate() const
{
    bool ok = false;
    const QVariant v = EdDate->value(&ok);
    return ok && v.isValid() && !v.isNull() ? dt::fromDate(v.toDate()) : 0;
}

// Brings the window in line with the stored balances; called on show and after each successful
// calculation or deletion. LastDate is set before the editor, because changing the text runs
// ApplyDateRule, which compares with it.
void TFormConstBankKassa::RefreshState()
{
    LastDate = LastBalanceDate(MainSession());
    // With no balances left the editor keeps its date. After the only snapshot is deleted, its
    // date still stands there and can be calculated again at once.
    if (LastDate != 0 && EnteredDate() != LastDate)
        EdDate->setValue(dt::toDate(LastDate));
    BtnDelete->setEnabled(LastDate != 0);
    // Called explicitly, since LastDate may have changed while the editor's text did not.
    ApplyDateRule();
}

void TFormConstBankKassa::ApplyDateRule()
{
    const TDateTime d = EnteredDate();
    // Only an empty date and the last balance date itself disable the button. If LastDate is
    // 45000, then 45000 disables it, while 44999 leaves it enabled and BtnCalcClick answers with a
    // message.
    BtnCalc->setEnabled(d != 0 && d != LastDate);
}

void TFormConstBankKassa::BtnCalcClick()
{
    const TDateTime d = EnteredDate();
    if (d == 0)
        return;
    // Balances are only calculated forward from the last date. With no balances LastDate is 0, so
    // a first calculation passes with any later date.
    if (d < LastDate) {
        Ui().message(QStringLiteral("Введенная дата меньше даты последних расчитанных остатков: ") + dmy(LastDate),
                     UiMessageKind::Error, QStringLiteral("Ошибка"));
        return;
    }
    TDMSession *s = MainSession();
    s->CheckTransaction();
    // Commits only when the whole snapshot is made. Any exception rolls back and goes on to the
    // guard around the click, skipping RefreshState, so the window keeps its previous state.
    try {
        MakeBalanceSnapshot(s, d);
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
    RefreshState();
}

// Deletes from the last balance date, whatever date is typed in the editor; the question names the
// same date.
void TFormConstBankKassa::BtnDeleteClick()
{
    if (LastDate == 0)
        return;
    UiQuestion q;
    q.text = QStringLiteral("Удалить остатки на дату: ") + dmy(LastDate);
    q.caption = QStringLiteral("Вопрос");
    // Enter alone must not delete, so No is the default, and any answer but Yes leaves the
    // balances as they are.
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    TDMSession *s = MainSession();
    s->CheckTransaction();
    try {
        DeleteBalanceFrom(s, LastDate);
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
    // If earlier balances remain, their last date becomes LastDate and the editor moves to it, so
    // a further deletion applies to that one.
    RefreshState();
}

// ---- TFormFinEntConstants

TFormFinEntConstants::TFormFinEntConstants(QWidget *AOwner, const QString &Section)
    : TFormBaseConstants(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройки"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *types = new QGroupBox(QStringLiteral("Типы бизнес для счетов за работу"), ClientArea);
    auto *typesLay = new QFormLayout(types);
    // One handler serves the reference fields and the text editors. The classes given to the two
    // fields below must stay TpdFlowType, as SaveConstants casts their objects to it.
    auto changed = [this] {
        if (!m_loading)
            SetModified(true);
    };
    EdNal = new TFinRefField(types, "EdNal", &TpdFlowType::staticMetaObject, 1001, "Name", false);
    EdBn = new TFinRefField(types, "EdBn", &TpdFlowType::staticMetaObject, 1001, "Name", false);
    EdNal->OnChange = changed;
    EdBn->OnChange = changed;
    typesLay->addRow(QStringLiteral("Наличные"), EdNal->Edit);
    typesLay->addRow(QStringLiteral("Безналичные"), EdBn->Edit);
    lay->addWidget(types);
    auto *rest = new QFormLayout;
    EdLicense = lineEdit(ClientArea, "EdLicense");
    EdRound = lineEdit(ClientArea, "EdRound");
    rest->addRow(QStringLiteral("Лицензия"), EdLicense);
    rest->addRow(QStringLiteral("Округление "), EdRound);
    lay->addLayout(rest);
    lay->addStretch(1);
    for (QLineEdit *e : {EdLicense, EdRound})
        connect(e, &QLineEdit::textEdited, this, changed);
    resize(460, 200);
}

void TFormFinEntConstants::LoadConstants(TDMSession *)
{
    // Held until the function ends, and the modified mark is cleared last, so a freshly loaded
    // form closes without a question.
    TFlagHold hold(m_loading, true);
    TDMSession *s = MainSession();
    EdNal->SetID(GetFinEntAccountsNal(s)->GetID());
    EdBn->SetID(GetFinEntAccountsBn(s)->GetID());
    EdLicense->setText(GetFinEntLicense(s));
    EdRound->setText(QString::number(GetFinEntRoundOrder(s)));
    SetModified(false);
}

void TFormFinEntConstants::SaveConstants(TDMSession *)
{
    TDMSession *s = MainSession();
    // Follows the rule of the finance constants: each setter runs even after a refusal, and a
    // single refusal is enough for the error at the end.
    bool ok = SetFinEntAccountsNal(s, static_cast<TpdFlowType *>(EdNal->Object()));
    ok = SetFinEntAccountsBn(s, static_cast<TpdFlowType *>(EdBn->Object())) && ok;
    ok = SetFinEntLicense(s, EdLicense->text()) && ok;
    // "-2" is stored as -2, while "2.5" or an empty text is stored as 0.
    ok = SetFinEntRoundOrder(s, wholeNumber(EdRound->text())) && ok;
    if (!ok)
        throw EVeltraError(QStringLiteral("Константы не сохранены: их изменяет другой пользователь"));
}

// Lets an unmodified form close at once, otherwise asks whether to save. Returning false keeps the
// window open, which happens on cancel and on a failed save.
bool TFormFinEntConstants::FormCloseQuery(int &)
{
    if (!Modified())
        return true;
    UiQuestion q;
    q.text = QStringLiteral("Документ был изменён.\nСохранить изменения?");
    q.withCancel = true;
    q.defaultButton = UiButton::Yes;
    switch (Ui().ask(q)) {
    case UiButton::Yes:
        // An EVeltraError, such as a refused constant, is shown here and the form stays open with
        // the entered values. Exceptions of other types pass through to the caller.
        try {
            BtnSaveClick();
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
            return false;
        }
        return true;
    case UiButton::No:
        // Nothing is written before the save: the stored values stay as they were.
        SetModified(false);
        return true;
    default: return false;
    }
}

// Makes the three windows known to the form registry under these captions. A caption may differ
// from the window's own title: the last form calls itself "Настройки".
void registerFinanceSettingsWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinConstants>(), QStringLiteral("Константы финансового учёта"));
    RegisterFormClass(TFormClassOf<TFormConstBankKassa>(), QStringLiteral("Настройка Банк/Касса"));
    RegisterFormClass(TFormClassOf<TFormFinEntConstants>(), QStringLiteral("Константы по таможне"));
}
