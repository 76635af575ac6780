/*
 * Records what a fiscal register did with money and keeps the register's cash per currency in step
 * with it. Record() finds the rest for the operation's register and currency, adds the amounts and
 * saves the operation with a pointer to that rest, all in one money step. Closing a shift sets the
 * rests to 0 in a step of its own. A paid document gets its receipt number through a separate
 * call, which Record() does not make.
 */
#include "fin_pd_fiscal_ops.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// The position in the list is the operation's kind, with an empty name at 0. The last two entries
// stand at 11 and 12 and must match toWithoutCheckIn and toWithoutCheckOut, so inserting or
// reordering names changes the meaning of the indexes.
const QStringList &TpdFiscalOperations::TypeOperNames()
{
    static const QStringList names = {QString(),
                                      S("Продажа"),
                                      S("Выплата"),
                                      S("Возврат продажи"),
                                      S("Возврат выплаты"),
                                      S("Отмена продажи"),
                                      S("Отмена выплаты"),
                                      S("Отмена возврата продажи"),
                                      S("Отмена возврата выплаты"),
                                      S("Служебное внесение наличных"),
                                      S("Служебное изъятие наличных"),
                                      S("Операция без чека (внесение)"),
                                      S("Операция без чека ( изъятие)")};
    return names;
}

TPickObject *TpdFiscalOperations::TypeOper()
{
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateByNames(this, TypeOperNames());
    return m_typeOper;
}

void TpdFiscalOperations::Record()
{
    TMoneyStep step(Session());
    SetFrDat(dt::now());
    if (TypeRec() == trWithoutCheck) {
        // Taking the absolute value first keeps the number negative however it arrives: 57 and -57
        // both become -57.
        SetNumCheck(-qAbs(NumCheck()));
        // An amount of 0 counts as money coming in.
        TypeOper()->SetValueIndex(PSumm() >= 0 ? toWithoutCheckIn : toWithoutCheckOut);
    }
    std::unique_ptr<TpdFiscalRest> rest(TpdFiscalRest::CreateByRegisterNumCur(this, RegisterNum(), CurrencyKod()));
    auto *dm = MapperAs<IDMFiscalRest>(rest.get(), "IDMFiscalRest");
    // A register and currency without a rest give an object without an ID, and AddToRest() is then
    // not called. That case and a row that has since gone both throw before Save() and Keep(), so
    // no operation is recorded without its money being counted.
    if (!rest->HasID() || !dm->AddToRest(rest->GetID(), PSumm(), PSummNde()))
        throw EVeltraError(S("Не найден остаток денежных средств регистратора %1 в валюте %2: операция не записана.")
                               .arg(RegisterNum(), CurrencyKod()));
    // Set before Save(), so the stored operation points to the rest it changed.
    SetFiscalRestID(rest->GetID());
    Save();
    step.Keep();
}

TpdFiscalOperationsList *TpdFiscalOperationsList::CreateByFinCheckID(TFWObject *AOwner, TObjectID FinCheckID)
{
    return static_cast<TpdFiscalOperationsList *>(CreateListByBoundScript(
        &staticMetaObject, AOwner, &TpdFiscalOperations::staticMetaObject, S("CreateByFinCheckID"),
        {S("FinCheckID")}, {QVariant(qint64(FinCheckID))}));
}

// The result is never null: callers must test HasID() to learn whether a row was found. The caller
// owns the object, as Record() does through its unique_ptr.
TpdFiscalRest *TpdFiscalRest::CreateByRegisterNumCur(TFWObject *AOwner, const QString &RegisterNum, const QString &Cur)
{
    std::unique_ptr<TpdFiscalRestList> rests(static_cast<TpdFiscalRestList *>(CreateListByBoundScript(
        &TpdFiscalRestList::staticMetaObject, AOwner, &staticMetaObject, S("CreateByRegisterNumCur"),
        {S("RegisterNum"), S("Cur")}, {QVariant(RegisterNum), QVariant(Cur)})));
    auto rest = std::make_unique<TpdFiscalRest>(AOwner);
    // The row is loaded again into a separate object because the list and its items are freed on
    // return.
    if (rests->Count() > 0)
        rest->Load(rests->Items(0)->GetID());
    return rest.release();
}

TpdFiscalRestList *TpdFiscalRestList::CreateByZReport(TFWObject *AOwner, const QString &RegisterNum)
{
    return static_cast<TpdFiscalRestList *>(CreateListByBoundScript(&staticMetaObject, AOwner,
                                                                    &TpdFiscalRest::staticMetaObject,
                                                                    S("CreateByZReport"), {S("RegisterNum")},
                                                                    {QVariant(RegisterNum)}));
}

void CloseFiscalShift(TDMSession *Session, const QString &RegisterNum, TDateTime Closed, TObjectID ScsReportID)
{
    // One step covers all the rests, so an error while saving one of them leaves the shift
    // unclosed instead of half reset. A register without rests passes through with nothing
    // changed.
    TMoneyStep step(Session);
    std::unique_ptr<TpdFiscalRestList> rests(TpdFiscalRestList::CreateByZReport(Session, RegisterNum));
    for (int i = 0; i < rests->Count(); ++i) {
        TpdFiscalRest *r = rests->Items(i);
        r->SetFrDat(Closed);
        r->SetPSumm(0);
        r->SetPSummNde(0);
        r->SetScsReportID(ScsReportID);
        r->Save();
    }
    step.Keep();
}

void UpdatePayedDoc(TDMSession *Session, const QString &TableName, TObjectID DocID, int NumCheck)
{
    // The script writes the table's name into its statement.
    static const QStringList payable = {S("FIN_PAY")};
    // The name is normalised before the check, and the normalised form is what the script gets: "
    // fin_pay " is accepted as FIN_PAY, while SCS_SALE raises the error. A new table must be added
    // to the list above in upper case to match.
    const QString table = TableName.trimmed().toUpper();
    if (!payable.contains(table))
        throw EVeltraError(S("Документы таблицы «%1» не оплачиваются через кассу.").arg(TableName));
    OpenBoundScript(Session, &TpdFiscalRest::staticMetaObject, S("UpdatePayedDoc"),
                    {S("TableName"), S("DocID"), S("NumCheck")}, {QVariant(table), QVariant(qint64(DocID)), QVariant(qint64(NumCheck))});
}
