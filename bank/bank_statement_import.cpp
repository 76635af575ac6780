/*
 * Gives statement imports their common steps, from creating the statement to comparing its
 * balances. A caller takes a statement from NewStatement, sets its currency, then checks it and
 * finds the own account; after that each document is matched to an existing line or gets a new
 * one, receives amounts and counterparty, and Check closes the work. The object lives for one
 * import and remembers the lines it read, the lines it used and the counterparties it looked up.
 * Refusals are exceptions, so undoing what was written is the caller's task, while mere
 * differences go to the statement's log.
 */
#include "bank_statement_import.h"
#include "bank_pd_doc.h"
#include "conventions.h"
#include "fin_pd_bank_serv.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "sys_condition.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <cmath>

#define S QStringLiteral

namespace {
// The width of the statement's import log.
constexpr int kLogWidth = 2000;
} // namespace

// Returns a reference so that the chooser can be assigned from outside; while it is empty,
// NewStatement asks through Ui() instead.
TProcessChooser &StatementProcessChooser()
{
    static TProcessChooser chooser;
    return chooser;
}

// The window is hidden by the destructor, so it also goes away when the import ends in an
// exception.
TImportWait::TImportWait(const QString &Text) { Ui().showWait(Text); }
TImportWait::~TImportWait() { Ui().hideWait(); }

TStatementImport::TStatementImport(TDMSession *Session, TpdBankMoneyDoc *Current, const QString &ChooseConstant,
                                   const QString &NoProcessMessage, QChar LogSeparator)
    : m_session(Session), m_current(Current), m_chooseConstant(ChooseConstant), m_noProcess(NoProcessMessage),
      m_separator(LogSeparator)
{
}

TStatementImport::~TStatementImport() = default;

std::unique_ptr<TpdBankMoneyDoc> TStatementImport::NewStatement()
{
    auto doc = std::make_unique<TpdBankMoneyDoc>(m_session);
    doc->SetProcessStatusID(TpdFlowDoc::psImported);
    const bool hasCurrent = m_current && m_current->HasID();
    // The current statement's process is taken over unless the user's constant demands a choice.
    // The question comes once per new statement, so a file with three sections may ask three
    // times.
    if (!hasCurrent || GetUserConstBool(m_chooseConstant)) {
        QVariant chosen;
        bool ok;
        if (StatementProcessChooser()) {
            ok = StatementProcessChooser()(chosen);
        } else {
            UiRefBookChoice choice;
            choice.book = 6032;
            choice.keyField = S("ID");
            choice.listMode = 19;
            choice.modeValue = S("TpdBankMoneyDoc");
            ok = Ui().chooseRecord(choice, chosen, [](QVariant &) { return false; });
        }
        // A cancelled choice becomes 0 and is refused just below, as is a current statement
        // without a process.
        doc->SetFlowProcessInID(ok ? chosen.toLongLong() : 0);
    } else {
        doc->SetFlowProcessInID(m_current->FlowProcessInID());
    }
    if (doc->FlowProcessInID() == 0)
        raiseError(m_noProcess);
    // The statement is not saved yet: currency, account and date are still the caller's to set.
    return doc;
}

void TStatementImport::CheckCurrency(TpdBankMoneyDoc *Doc)
{
    if (!m_current || !m_current->HasID())
        return;
    // Only national against foreign is compared. Two different foreign currencies pass, and so
    // does any currency when there is no current statement.
    const TObjectID national = GetCurrencyID();
    const bool currentNational = m_current->CurrencyId() == national, newNational = Doc->CurrencyId() == national;
    if (currentNational && !newNational)
        raiseError(S("Невозможно загрузить выписку вал. банка в рублевый банк!"));
    if (!currentNational && newNational)
        raiseError(S("Невозможно загрузить выписку руб. банка в валютный банк!"));
}

void TStatementImport::FindOwnAccount(TpdBankMoneyDoc *Doc, const QString &Account)
{
    // Spaces and letter case do not count: "by12 34" is searched as "BY1234". An empty number runs
    // no query and meets the same refusal as an unknown one.
    QString number = Account.toUpper();
    number.remove(QLatin1Char(' '));
    std::unique_ptr<TPDList> rows;
    if (!number.isEmpty())
        rows.reset(CreateListByBoundScript(&TpdBankServList::staticMetaObject, m_session, &TpdBankServ::staticMetaObject,
                                           S("CreateLikeBankAcc"), {S("BankAcc"), S("CurrencyID")},
                                           {number, qint64(Doc->CurrencyId())}));
    if (!rows || rows->Count() == 0)
        raiseError(S("Счёт ") + Account + S(" в валюте ") + Doc->Currency()->Kod() +
                   S(" не найден среди счетов банка организации. Выписка не загружена."));
    // If several rows fit, the first one decides.
    auto *row = static_cast<TpdBankServ *>(rows->Items(0));
    // An account may hold several currencies: the statement keeps the file's.
    const TObjectID currency = Doc->CurrencyId();
    Doc->SetBalArtId(row->BalanceArticleId());
    Doc->SetBankAccId(row->BankAccId());
    Doc->SetCurrencyId(currency);
}

TStatementImport::Known &TStatementImport::known(TObjectID BankAccID, TDateTime DocDat)
{
    // The key drops the time of day: 45000.25 and 45000.75 both fall under 45000.
    const std::pair<TObjectID, qint64> key{BankAccID, qint64(std::floor(DocDat))};
    auto it = m_known.find(key);
    if (it != m_known.end())
        return it->second;
    // The list is a snapshot and is not read again, so lines this import adds later for the same
    // account and day are not offered as matches. The returned reference stays valid as the map
    // grows, because std::map does not move its elements.
    Known &k = m_known[key];
    k.Lines.reset(CreateListByBoundScript(&TpdBankMoneyLineList::staticMetaObject, m_session,
                                          &TpdBankMoneyLine::staticMetaObject, S("CreateByBankAccDat"),
                                          {S("BankAccID"), S("DocDat")}, {qint64(BankAccID), double(DocDat)}));
    // Inserted last to first, so that values() gives the oldest first.
    for (int i = k.Lines->Count() - 1; i >= 0; --i)
        k.ByNum.insert(static_cast<TpdBankMoneyLine *>(k.Lines->Items(i))->Num(), i);
    return k;
}

std::unique_ptr<TpdBankMoneyLine> TStatementImport::ExistingLine(const QString &Num, TDateTime DocDat,
                                                                 TObjectID BankAccID, int Side, double Amount)
{
    // Side 1 ignores Amount: a line fits if its PsumObDt is 0. Side -1 needs PsumObKt to be 0 and
    // PsumObDt to equal Amount after rounding.
    Known &k = known(BankAccID, DocDat);
    for (int i : k.ByNum.values(Num)) {
        auto *l = static_cast<TpdBankMoneyLine *>(k.Lines->Items(i));
        // A debit is never matched by a credit line, nor a credit by another amount.
        const bool fits = Side > 0 ? l->PsumObDt() == 0
                                   : l->PsumObKt() == 0 && fwRoundTo(5, l->PsumObDt()) == fwRoundTo(5, Amount);
        // Each line is given out once, so two documents in the file with the same number get two
        // different lines or, failing that, a new one.
        if (fits && !m_taken.contains(l->GetID())) {
            m_taken.insert(l->GetID());
            // The caller receives a separately loaded object of its own; the one in the snapshot
            // stays with its list.
            return std::unique_ptr<TpdBankMoneyLine>(TPDObject::CreateById<TpdBankMoneyLine>(m_session, l->GetID()));
        }
    }
    return nullptr;
}

TpdBankMoneyLine *TStatementImport::Reuse(TpdBankMoneyDoc *Doc, std::unique_ptr<TpdBankMoneyLine> Found)
{
    // A parent here is the payment order the line was made from.
    if (Found->ParentID() != 0) {
        std::unique_ptr<TpdBankPdDoc> order(TPDObject::CreateById<TpdBankPdDoc>(m_session, Found->ParentID()));
        order->SetProcessStatusID(TpdFlowDoc::psPosted);
        order->Save();
    }
    // The line already belongs to a statement and stays there. m_held keeps the object alive until
    // the import ends, since the caller gets only a plain pointer.
    if (Found->DocId() != 0) {
        m_held.push_back(std::move(Found));
        return m_held.back().get();
    }
    // Doc's own list holds it from now on, so its sums count it.
    auto *line = static_cast<TpdBankMoneyLine *>(Doc->Lines()->New());
    // The new object takes over Found's id, so it stands for the same record and not for a second
    // line. DocId is set after Assign so that Doc's id is the value that remains.
    line->DMObjectInstance()->SetID(line, Found->GetID());
    line->Assign(Found.get());
    line->SetDocId(Doc->GetID());
    line->SetModified(true);
    line->Save();
    return line;
}

TpdBankMoneyLine *TStatementImport::NewLine(TpdBankMoneyDoc *Doc, const QString &Num, TDateTime DocDat)
{
    // Doc's list holds the line. Doc needs its currency and account by now, and saving the line is
    // left to the caller.
    auto *line = static_cast<TpdBankMoneyLine *>(Doc->Lines()->New());
    line->SetCurrencyID(Doc->CurrencyId());
    line->SetBankAccId(Doc->BankAccId());
    line->SetNum(Num);
    {
        // The national amounts come with the file's amounts.
        TPDLoadingGuard loading(line);
        line->SetDocDat(DocDat);
    }
    return line;
}

void TStatementImport::SetAmounts(TpdBankMoneyDoc *Doc, TpdBankMoneyLine *Line, double Dt, double DtNde, double Kt,
                                  double KtNde)
{
    // Both amounts being 0 is accepted; only two filled sides are refused.
    if (Dt != 0 && Kt != 0)
        raiseError(S("Документ №") + Line->Num() + S(": не могут быть заполнены две суммы одновременно."));
    TpdCurrency *currency = Doc->Currency();
    {
        // The national amounts come from the file: no rate is looked up.
        TPDLoadingGuard loading(Line);
        Line->SetPsumObDt(currency->Round(Dt));
        Line->SetPsumObDtNde(DtNde);
        Line->SetPsumObKt(currency->Round(Kt));
        Line->SetPsumObKtNde(KtNde);
        // The document's sum is the filled side after rounding: with Dt 0 and Kt 50 it is
        // PsumObKt.
        Line->SetPsumDoc(Kt != 0 ? Line->PsumObKt() : Line->PsumObDt());
    }
    Line->SetModified(true);
}

void TStatementImport::TakeAccount(TpdBankMoneyLine *Line, TObjectID BankAccOrgID)
{
    // Not through the line's own setter, which would look the account up again.
    TPDLoadingGuard loading(Line);
    Line->SetBankAccOrgId(BankAccOrgID);
    Line->SetModified(true);
}

void TStatementImport::Counterparty(TpdBankMoneyDoc *Doc, TpdBankMoneyLine *Line, const QString &Account,
                                    const QString &BankKod, const QString &BankName, const QString &Unn,
                                    const QString &Name)
{
    // An unknown account does not stop the import: the line stays without a counterparty and the
    // log names what the file gave.
    if (Line->BankAccOrgId() == 0) {
        AddLog(Doc, S("Для док-та №") + Line->Num() + S(" не найден р/с №") + Account + S(" код банка - ") + BankKod +
                        S(" ") + BankName + S(" УНП - ") + Unn + S(" ") + Name);
        return;
    }
    // Bank code, organisation and balance article are looked up once per account and then reused
    // for its other lines.
    auto it = m_parties.find(Line->BankAccOrgId());
    if (it == m_parties.end()) {
        TpdOrgBankAcc *acc = Line->BankAccOrg();
        Party p{acc->Bank()->Kod(), acc->OrgId(), 0};
        std::unique_ptr<TpdBankServList> services(TpdBankServList::CreateByBankAccId(m_session, acc->GetID()));
        if (services->Count() > 0)
            p.FinBalance = services->Items(0)->BalanceArticleId();
        it = m_parties.insert(acc->GetID(), p);
    }
    Line->SetBankKodOrg(it->BankKod);
    Line->SetOrgId(it->Org);
    // An account without a bank service row leaves FinBalance at 0, and the line's own value is
    // then not touched.
    if (it->FinBalance != 0)
        Line->SetFinBalanceId(it->FinBalance);
}

void TStatementImport::Check(TpdBankMoneyDoc *Doc, const TStatementTotals &Given, bool Turnovers)
{
    // Recalculated before the figures are read below, so the comparison does not use old balances.
    Doc->RecalcOstIn();
    TStatementTotals File = Given;
    // Without turnovers in the file, the statement's own are copied in, so these four pairs are
    // equal and log nothing.
    if (!Turnovers) {
        File.ObDt = Doc->PsumObDt();
        File.ObDtNde = Doc->PsumObDtNde();
        File.ObKt = Doc->PsumObKt();
        File.ObKtNde = Doc->PsumObKtNde();
    }
    const struct
    {
        double mine, file;
        const char *message;
    } pairs[] = {
        {Doc->PsumOstIn(), File.OstIn, "Вх. остаток не равен загруженому: "},
        {Doc->PsumOstInNde(), File.OstInNde, "Вх. остаток в НДЕ не равен загруженому: "},
        {Doc->PsumObDt(), File.ObDt, "Обороты по дебету не равны загруженому: "},
        {Doc->PsumObDtNde(), File.ObDtNde, "Обороты по дебету в НДЕ не равен загруженому: "},
        {Doc->PsumObKt(), File.ObKt, "Обороты по кредиту не равны загруженому: "},
        {Doc->PsumObKtNde(), File.ObKtNde, "Обороты по кредиту в НДЕ не равен загруженому: "},
        {Doc->PsumOstOut(), File.OstOut, "Исх. остаток не равен загруженому: "},
        {Doc->PsumOstOutNde(), File.OstOutNde, "Исх. остаток в НДЕ не равен загруженому: "},
    };
    // The numbers are written with the separator the importer chose, whatever the program's
    // settings say.
    const auto text = [this](double V) { return FloatToStr(V).replace(FormatSettings().DecimalSeparator, m_separator); };
    for (const auto &p : pairs)
        if (fwRoundTo(5, qAbs(p.mine)) != fwRoundTo(5, qAbs(p.file)))
            AddLog(Doc, QString::fromUtf8(p.message) + text(p.mine) + S(" загружено ") + text(p.file));
}

void TStatementImport::AddLog(TpdBankMoneyDoc *Doc, const QString &Text)
{
    QString log = Doc->ImpLog();
    if (!log.isEmpty())
        log += S("\r\n");
    log += Text;
    // The log keeps what its column holds; the statement is still loaded.
    if (log.size() > kLogWidth)
        log = log.left(kLogWidth - 1) + QChar(0x2026);
    Doc->SetImpLog(log);
}

QString TStatementImport::Bounded(const QString &Text, int Limit, const QString &What)
{
    // A text of exactly Limit characters passes: with 250, the 251st is the first too many.
    if (Text.size() > Limit)
        raiseError(What + S(": значение длиннее ") + QString::number(Limit) + S(" символов. Выписка не загружена."));
    return Text;
}

double TStatementImport::Number(const QString &Text)
{
    // Both the plain and the no-break space may group digits: "1 234,56" becomes "1234.56". An
    // empty text fails to convert and gives 0, so callers cannot tell it from a written zero.
    QString t = Text;
    t.remove(QLatin1Char(' ')).remove(QChar(0xA0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}
