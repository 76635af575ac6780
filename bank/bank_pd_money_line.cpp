/*
 * Handles one line of a bank statement from entry to export. Setting a sum, a date or a
 * counterparty updates the dependent fields, but only on an idle line. Export goes through the
 * routes of the statement's process, picks those whose procedure and condition fit, and creates a
 * money document that points back to the line. The export mark ties it together: it blocks a
 * second export, freezes the line's code and is passed up to the statement. Creating, undoing and
 * detaching each run in a money step, so their changes are kept together or not at all.
 */
#include "bank_pd_money_line.h"
#include "fw_dm_object.h"
#include "bank_money_doc_link.h"
#include "bank_pd_doc.h"
#include "fin_locks.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "flow_tools.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <memory>

qint64 TpdBankMoneyLine::DocId()
{
    // A line made from another document answers with its stored statement, which is 0 while it is
    // loose, whatever list it currently sits in.
    if (ParentID() != 0)
        return StoredDocId();
    return TpdFlowLineCur::DocId();
}

const QMetaObject *TpdBankMoneyLine::GetDocClass() const { return &TpdBankMoneyDoc::staticMetaObject; }

void TpdBankMoneyLine::setSide(double &Field, double &Nde, const double &Other, double Value)
{
    if (!SetFloatField(Field, Value) || !IsIdle())
        return;
    if (CurrencyID() != 0)
        Field = Currency()->Round(Field);
    RecalcNde();
    // A line carries one side only. With 30 on the other side, entering 50 here sets this side
    // back to 0 and throws, while the 30 stays. Nde was just filled by RecalcNde, so it has to be
    // cleared as well.
    if (Field != 0 && Other != 0) {
        Field = 0;
        Nde = 0;
        throw EVeltraError(QStringLiteral("Не могут быть заполнены две суммы одновременно."));
    }
    SetPsumDoc(Field);
}

void TpdBankMoneyLine::RecalcNde()
{
    TpdBankMoneyDoc *doc = BankDoc();
    if (CurrencyID() == 0)
        SetCurrencyID(doc->CurrencyId());
    // The statement's date decides the rate; the line's own document date serves only while the
    // statement has none.
    const TDateTime date = doc->Dat() != 0 ? doc->Dat() : m_docDat;
    double rate = Currency()->GetCourse(0, date);
    // A missing rate counts as 1, so the sum is carried over unchanged instead of becoming 0. At a
    // rate of 90 a sum of 10 gives 900.
    if (rate == 0)
        rate = 1;
    std::unique_ptr<TpdCurrency> national(TpdCurrency::CreateNDE(Session()));
    SetPsumObDtNde(national->Round(m_psumObDt * rate));
    SetPsumObKtNde(national->Round(rate * m_psumObKt));
}

void TpdBankMoneyLine::SetDocDat(TDateTime Value)
{
    if (SetDateField(m_docDat, Value) && IsIdle())
        RecalcNde();
}

void TpdBankMoneyLine::SetOrgId(qint64 Value)
{
    if (!SetLinkedID(m_orgId, m_org.Ptr(), Value) || !IsIdle())
        return;
    if (GetBankByOrg(Session())) {
        QString codes;
        TpdOrgTreeRefList *refs = Org()->TreeRefs();
        // Each code is followed by a separator, so codes 12 and 7 give "12;7;".
        for (int i = 0; i < refs->Count(); ++i)
            codes += QString::number(refs->Items(i)->OrgTree()->Code()) + QLatin1Char(';');
        SetKodExp(codes);
    }
    // An account that has no owner yet is given this organisation and saved at once, independently
    // of whether the line is saved later.
    if (BankAccOrgId() != 0 && BankAccOrg()->OrgId() == 0) {
        BankAccOrg()->SetOrgId(Value);
        BankAccOrg()->Save();
    }
}

void TpdBankMoneyLine::SetBankAccOrgId(qint64 Value)
{
    if (!SetLinkedID(m_bankAccOrgId, m_bankAccOrg.Ptr(), Value) || !IsIdle())
        return;
    TpdOrgBankAcc *acc = BankAccOrg();
    // The bank code has to be set before the name, because SetBankAccOrgName searches by name,
    // bank code and currency. An empty code does not replace the one already there.
    if (acc->HasID() && !acc->Bank()->Kod().isEmpty())
        SetBankKodOrg(acc->Bank()->Kod());
    SetOrgId(acc->HasID() ? acc->OrgId() : 0);
    // This setter may look the account up and call back here. The chain ends because a setter
    // given the value it already has goes no further.
    SetBankAccOrgName(acc->HasID() ? acc->BankAcc() : QString());
}

void TpdBankMoneyLine::SetBankAccOrgName(const QString &Value)
{
    if (!SetStrField(m_bankAccOrgName, Value))
        return;
    // Clearing the name also drops the account link, and through it the organisation.
    if (Value.isEmpty()) {
        SetBankAccOrgId(0);
        return;
    }
    // A temporary object does the search; only its identifier is taken over, and a name that is
    // not found stays as typed.
    TpdOrgBankAcc acc(Session());
    if (acc.LoadByBankAccBankKod(Value, m_BankKodOrg, BankDoc()->CurrencyId()))
        SetBankAccOrgId(acc.GetID());
}

void TpdBankMoneyLine::SetFinBalanceId(qint64 Value)
{
    if (!SetLinkedID(m_finBalanceId, m_finBalance.Ptr(), Value) || !IsIdle())
        return;
    SetFinAnaliticaId(0);
    // The new code is taken only while the line is not exported, see SetKodExp.
    SetKodExp(FinBalance()->Kod());
}

void TpdBankMoneyLine::SetKodExp(const QString &Value)
{
    // The code of an exported line is frozen against edits. While the line is not idle the value
    // is still stored, so loading does not depend on whether the mark or the code comes first.
    if (m_isExported > 0 && IsIdle())
        return;
    SetStrField(m_kodExp, Value);
}

void TpdBankMoneyLine::SetIsExported(int Value)
{
    if (!SetIntField(m_isExported, Value) || !IsIdle())
        return;
    TpdBankMoneyDoc *doc = BankDoc();
    if (!doc->HasID())
        return;
    // One unmarked line is enough to clear the statement's mark, while setting it needs all lines:
    // of three lines, only marking the last open one marks the statement.
    if (Value != 1) {
        doc->SetIsExported(0);
        doc->Save();
        return;
    }
    if (!doc->AllLinesExported(this))
        return;
    doc->SetIsExported(1);
    doc->Save();
}

void TpdBankMoneyLine::UndoExport()
{
    std::unique_ptr<TpdFlowDoc> money(FindBankMoneyDocByParent(Session(), GetID()));
    if (money->HasID() && money->ProcessStatusID() != TpdFlowDoc::psImported) {
        // Clearing the mark would let the next export make a second money
        // document for the same payment.
        throw EVeltraError(QStringLiteral("Статус документа ") + QString::number(money->FlowProcessIn()->TreeNum()) +
                           QLatin1Char('/') + money->FlowProcessIn()->Kod() + QStringLiteral(" №") +
                           QString::number(money->GetNumValue(), 'g', 15) +
                           QStringLiteral(" отличается от импортированный. Отмена экспорта невозможна."));
    }
    // Deleting the money document and clearing the mark belong together: a mark without a document
    // would block a new export.
    TMoneyStep step(Session());
    // When no money document was found, only the mark is cleared.
    if (money->HasID())
        money->Delete();
    SetIsExported(0);
    Save();
    step.Keep();
}

namespace {
// The ";"-list of a route condition: items trimmed, an empty one between
// separators counts, a trailing separator and an empty text add nothing.
QStringList conditionItems(const QString &Text)
{
    QStringList items;
    if (Text.isEmpty())
        return items;
    ExtractFieldNames(Text, items);
    // "5;7;" gives 5 and 7, while "5;;7" gives 5, an empty item and 7.
    if (Text.trimmed().endsWith(QLatin1Char(';')))
        items.removeLast();
    return items;
}
} // namespace

bool TpdBankMoneyLine::MatchCondition(const QString &Condition, QObject *Line)
{
    if (Condition.isEmpty())
        return true;
    QString text, list;
    // The condition is split into the text taken from Line and the list it is compared with; the
    // result tells whether the outcome is to be reversed.
    const bool negate = TpdFlowTools::ReadDocCondition(Condition, Line, text, list);
    const QStringList items = conditionItems(list), parts = conditionItems(text);
    bool result = false;
    for (const QString &item : items) {
        // Only what stands before the star is used, and it may occur anywhere in the part: "51*"
        // fits "5101" and also "2051". An item without a star must be equal to the part.
        const int star = item.indexOf(QLatin1Char('*'));
        for (const QString &part : parts) {
            // A lone star has nothing to look for.
            if (star < 0 ? item == part : (star > 0 && part.contains(item.left(star)))) {
                result = true;
                break;
            }
        }
        if (result)
            break;
    }
    // With no items to compare, equal texts count as a match, so an empty text satisfies an empty
    // list.
    if ((items.isEmpty() || parts.isEmpty()) && list == text)
        result = true;
    // The reversal comes last and so covers the empty case too: a negated empty list rejects an
    // empty text.
    return negate ? !result : result;
}

TObjectID TpdBankMoneyLine::CreateMoneyDoc(TObjectID ProcessInID)
{
    TpdBankMoneyDoc *s = BankDoc();
    TMoneyStep step(Session());
    TpdFinMoneyDoc2Bank m(Session());
    m.SetDat(s->Dat());
    m.SetCurrencyId(s->CurrencyId());
    m.SetCourse(s->Course());
    // The side decides which balance account goes where: for a Dt sum the statement's account is
    // FinBalanceID and the line's is FinBalanceMolID, for a Kt sum they change places.
    if (PsumObDt() > 0) {
        m.SetPsum(PsumObDt());
        m.SetPSumCurr(PsumObDtNde());
        m.SetFinBalanceID(s->BalArtId());
        m.SetFinBalanceMolID(FinBalanceId());
    } else {
        m.SetPsum(PsumObKt());
        m.SetPSumCurr(PsumObKtNde());
        m.SetFinBalanceID(FinBalanceId());
        m.SetFinBalanceMolID(s->BalArtId());
    }
    // The sign shows the direction: a Kt sum of 30 gives -30.
    m.SetPsumDoc(PsumObDt() - PsumObKt());
    m.SetFlowProcessInID(ProcessInID);
    m.SetProcessStatusID(TpdFlowDoc::psImported);
    m.SetTypeOplIndex(TpdFinMoneyDoc2::toBank);
    m.SetPSumOst(m.Psum());
    m.SetOrgSobstvID(GetCurrentOrg(Session())->GetID());
    m.SetBankAccId(s->BankAccId());
    bool numeric = false;
    // A number that is not purely numeric, such as "12/3", becomes 0.
    const double num = Num().trimmed().toDouble(&numeric);
    m.SetNum(numeric ? num : 0);
    m.SetBankAccOrgId(BankAccOrgId());
    m.SetOrgId(OrgId());
    // UndoExport looks up the money document by this line's identifier.
    m.SetParentDocId(GetID());
    m.SetFoundation(DocFoundation());
    m.SetDistrib(QStringLiteral("T"));
    m.SetMolTgtId(GetCurrentMol(Session())->GetID());
    m.SetRem(Rem());
    // Marking may also mark and save the statement; the step covers that as well.
    SetIsExported(1);
    Save();
    if (m.MolTgtId() == 0) {
        // The step's undo takes the mark back with it.
        TPDLoadingGuard quiet(this);
        SetIsExported(0);
        throw EVeltraError(
            QStringLiteral(" Нельзя создать документ разноски.\rНе установлен кассир .\r Обратитесь к администратору."));
    }
    m.Save();
    step.Keep();
    // Shown only after Keep, so success is not announced for a document that is then undone.
    ShowTrayBalloon(QStringLiteral("Экспорт выписки"), QStringLiteral("Документ №") + m.NumStr() + QStringLiteral(" успешно создан"),
                    BalloonKind::Info);
    return m.GetID();
}

void TpdBankMoneyLine::ExportByRoutes()
{
    TpdProcessOutList *routes = BankDoc()->FlowProcessIn()->ProcessOutList();
    for (int i = 0; i < routes->Count(); ++i) {
        TpdProcessOut *r = routes->Items(i);
        // The mark is tested again for each route: once a route has created a document the line is
        // marked and the remaining routes are passed over, so one line does not yield two
        // documents.
        if (r->Disable() == 1 || IsExported() == 1)
            continue;
        // A route applies only if its procedure matches the side that carries the sum.
        const bool in = r->ProcExport() == QLatin1String("ExportBankToMoneyDoc2In") && PsumObDt() > 0;
        const bool out = r->ProcExport() == QLatin1String("ExportBankToMoneyDoc2Out") && PsumObKt() > 0;
        if ((!in && !out) || !MatchCondition(r->Info(), this))
            continue;
        std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(Session(), r->KodNextProcess()));
        // A money document without a process could never be reopened.
        if (!next->HasID())
            throw EVeltraError(QStringLiteral("Не найден бп по коду ") + r->KodNextProcess());
        CreateMoneyDoc(next->GetID());
    }
}

void TpdBankMoneyLine::Delete()
{
    if (ParentID() == 0) {
        TpdFlowLineCur::Delete();
        return;
    }
    // The line goes back to being loose and its order back to closed, or
    // neither: a failure rolls both back.
    TMoneyStep step(Session());
    // Remembered because the step's undo does not restore the object in memory; the handler below
    // puts the link back.
    const qint64 statement = StoredDocId();
    try {
        SetDocId(0);
        TpdBankPdDoc order(Session());
        order.Load(ParentID());
        // A line made from a money document has no order.
        if (order.HasID()) {
            order.SetProcessStatusID(TpdFlowDoc::psClosed);
            order.Save();
        }
        // Makes sure the cleared statement link is written by the save.
        SetModified(true);
        Save();
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetDocId(statement);
        throw;
    }
    step.Keep();
}

TpdBankMoneyLineList *TpdBankMoneyLineList::CreateByParentID(TFWObject *AOwner, TObjectID ParentID)
{
    // The cast relies on the first argument, which asks for a list of exactly this class.
    return static_cast<TpdBankMoneyLineList *>(CreateListByBoundScript(&TpdBankMoneyLineList::staticMetaObject, AOwner,
                                                                       &TpdBankMoneyLine::staticMetaObject,
                                                                       QStringLiteral("CreateByParentID"),
                                                                       {QStringLiteral("ParentID")}, {qint64(ParentID)}));
}
