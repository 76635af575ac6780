/*
 * Declares two object views of card transactions, each with its list class, over one shared mapper
 * interface. In both, changing the amount of an idle object moves the free remainder by the same
 * difference, while the remainder can also be set alone. Currency and money control are held as an
 * ID plus a cached object, and the getters prefer the cached object. The static Create functions
 * prepare single objects or lists, and the mapper only selects the rows.
 */
#pragma once
// Card transactions as the acquiring bank reports them (scs_sp_credit_check):
// the amount, the part of it not yet allocated against debts, the card
// holder and the processing details; and the older, narrower view of the
// same rows.
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"

// The methods return nothing: they open a selection on the mapper of the object or list that
// asked, and the rows are fetched from there afterwards. Both views use this interface, so a
// changed selection affects both.
class IDMCreditCheck
{
public:
    virtual ~IDMCreditCheck() = default;
    // The transactions of a currency with a part still free.
    virtual void OpenWithRestByCurrency(TObjectID CurrencyID) = 0;
    // The transactions of a day with the number (bound) in a currency.
    virtual void OpenByDateNumCurrency(const QString &Num, TObjectID CurrencyID, TDateTime Date) = 0;
    virtual void OpenByMoneyControl(TObjectID MoneyControlID) = 0;
};

// "№ <number> на <date> <currency code>"; empty for an unsaved transaction.
QString CreditCheckInfo(const TPDObject *Check, const QString &Num, TDateTime DatOper, TpdCurrency *Currency);

// The wide view. Most fields are plain macro properties; PsumCurr, Currency and MoneyControl are
// written by hand because their accessors do more than store a value.
class TpdScsSpCreditCheck : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(NumCreditCheck)
    V_STR(BillNumber)
    V_DATETIME(DatOper)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    V_FLOAT(PsumOstCurr)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(qint64 MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl WRITE SetMoneyControl)
    V_LINK_AS(TpdFinMoneyDocContract, MoneyDocContract, MoneyDocContractID)
    V_LINK(TpdOrg, Org)
    Q_PROPERTY(QString Info READ Info)
    V_INT(TransactionType)
    V_STR(OrderNumber)
    V_DATETIME(ConfirmationDate)
    V_STR(ProtocolType)
    V_STR(CardType)
    V_STR(CardSubtype)
    V_STR(CVC2Exist)
    V_STR(LastName)
    V_STR(FirstName)
    V_STR(MiddleName)
    V_STR(Address)
    V_STR(Email)
    V_STR(ApprovalCode)
    V_STR(ResponseCode)
    V_STR(Recommendation)
    V_STR(ErrorMessage)
    V_STR(Comment)
    V_FLOAT(CurrencyRate)
    V_STR(CountryCode)
    V_STR(IPaddress)
    V_STR(Bankissuer)
    V_STR(ProcessingSystemCode)
    V_STR(ProcessingSystemCodeDescription)
    V_STR(ProcessingSystemName)
public:
    // Q_INVOKABLE makes the constructor available through Qt's meta-object, so an instance can be
    // created from the class description alone.
    Q_INVOKABLE explicit TpdScsSpCreditCheck(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    double PsumCurr() const { return m_psumCurr; }
    // A new amount of an idle transaction frees the difference too.
    void SetPsumCurr(double Value);
    // The cached object's ID comes first, because that object may have been loaded with another
    // row since the ID was stored. The stored ID serves while nothing is cached.
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // The ID and the cache are passed together, since changing one without the other would let the
    // getters disagree.
    void SetCurrencyId(qint64 Value) { SetLinkedID(m_currencyId, m_currency.Ptr(), Value); }
    // Takes the object through the cache by the stored ID, so callers need not load the currency
    // themselves.
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    // Only the ID of the given object is used; the pointer itself is not kept here. Null clears
    // the reference by setting 0.
    void SetCurrency(TpdCurrency *Value) { SetCurrencyId(Value ? Value->GetID() : 0); }
    // Follows the same rule as CurrencyId: the cached object first, then the stored ID.
    qint64 MoneyControlId() const { return m_moneyControl.Get() ? m_moneyControl.Get()->GetID() : m_moneyControlId; }
    void SetMoneyControlId(qint64 Value) { SetLinkedID(m_moneyControlId, m_moneyControl.Ptr(), Value); }
    TpdMoneyControl *MoneyControl() { return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlId); }
    // As with the currency, null removes the link and an object passes on just its ID.
    void SetMoneyControl(TpdMoneyControl *Value) { SetMoneyControlId(Value ? Value->GetID() : 0); }
    // Built anew on each call, so it follows changes of number, date and currency. It is empty
    // until the transaction has an ID.
    QString Info() { return CreditCheckInfo(this, NumCreditCheck(), DatOper(), Currency()); }

    // The transaction of a day with the number in a currency; an empty one without it.
    static TpdScsSpCreditCheck *CreateByDateNumCurrency(TFWObject *AOwner, const QString &Num, TObjectID CurrencyID,
                                                        TDateTime Date);
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    // The total amount; the free remainder is the separate PsumOstCurr property, which SetPsumCurr
    // adjusts.
    double m_psumCurr = 0;
    // Stored IDs of the links, 0 meaning no reference. Read them through the getters, as a cached
    // object may carry a newer ID.
    qint64 m_currencyId = 0, m_moneyControlId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdMoneyControl> m_moneyControl;
};

class TpdScsSpCreditCheckList : public TPDListT<TpdScsSpCreditCheck>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdScsSpCreditCheckList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The currency is the sole condition the caller supplies; the mapper limits the rows to those
    // with a free part.
    static TpdScsSpCreditCheckList *CreateWithRestByCurrency(TFWObject *AOwner, TObjectID CurrencyID);
    // The transactions of a number (the statement line's information), an
    // approval code and a day.
    static TpdScsSpCreditCheckList *CreateByInfoApprovalCode(TFWObject *AOwner, const QString &Info,
                                                             const QString &AddInfo, TDateTime Dat);
};

// The narrow view derives from TPDObject directly and carries only number, date, amounts and the
// two links. Its setters use storeIfChanged with an explicit equality test instead of the field
// macros.
class TpdFinCreditCheck : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString NumCreditCheck READ NumCreditCheck WRITE SetNumCreditCheck)
    Q_CLASSINFO("Type.DatOper", "TDateTime")
    Q_PROPERTY(double DatOper READ DatOper WRITE SetDatOper)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PsumOstCurr READ PsumOstCurr WRITE SetPsumOstCurr)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(qint64 MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl WRITE SetMoneyControl)
    Q_PROPERTY(QString Info READ Info)
public:
    Q_INVOKABLE explicit TpdFinCreditCheck(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString NumCreditCheck() const { return m_num; }
    // The last argument tells storeIfChanged that old and new values are equal; the other setters
    // of this class follow the same pattern.
    void SetNumCreditCheck(const QString &Value) { storeIfChanged(m_num, Value, false, m_num == Value); }
    TDateTime DatOper() const { return m_datOper; }
    // Dates are compared exactly, so a difference in the time of day alone counts as a change.
    void SetDatOper(TDateTime Value) { storeIfChanged(m_datOper, Value, false, m_datOper == Value); }
    double PsumCurr() const { return m_psumCurr; }
    // Compared exactly; a new amount of an idle object frees the difference too.
    void SetPsumCurr(double Value);
    double PsumOstCurr() const { return m_psumOstCurr; }
    // Sets the remainder alone and leaves PsumCurr untouched. SetPsumCurr also comes through here
    // with its adjusted value.
    void SetPsumOstCurr(double Value) { storeIfChanged(m_psumOstCurr, Value, false, m_psumOstCurr == Value); }
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // Passes both the ID and its cache, so that they change together.
    void SetCurrencyId(qint64 Value) { SetLinkedID(m_currencyId, m_currency.Ptr(), Value); }
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    void SetCurrency(TpdCurrency *Value) { SetCurrencyId(Value ? Value->GetID() : 0); }
    // A cached object decides the ID here too, so reading m_moneyControlId directly could give an
    // older value.
    qint64 MoneyControlId() const { return m_moneyControl.Get() ? m_moneyControl.Get()->GetID() : m_moneyControlId; }
    void SetMoneyControlId(qint64 Value) { SetLinkedID(m_moneyControlId, m_moneyControl.Ptr(), Value); }
    TpdMoneyControl *MoneyControl() { return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlId); }
    void SetMoneyControl(TpdMoneyControl *Value) { SetMoneyControlId(Value ? Value->GetID() : 0); }
    // Uses the same formatter as the wide view, so both show a transaction identically.
    QString Info() { return CreditCheckInfo(this, m_num, m_datOper, Currency()); }

    // Returns an object even when nothing matches; test HasID before using the result.
    static TpdFinCreditCheck *CreateByDateNumCurrency(TFWObject *AOwner, const QString &Num, TObjectID CurrencyID,
                                                      TDateTime Date);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    QString m_num;
    // Starts at 0, the empty date.
    TDateTime m_datOper = 0;
    // Two separate amounts: the total and its free part. Writing m_psumCurr directly would skip
    // the adjustment of the remainder.
    double m_psumCurr = 0, m_psumOstCurr = 0;
    qint64 m_currencyId = 0, m_moneyControlId = 0;
    // Caches for the linked objects, each belonging to the ID field of the same name above.
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdMoneyControl> m_moneyControl;
};

class TpdFinCreditCheckList : public TPDListT<TpdFinCreditCheck>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinCreditCheckList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinCreditCheckList *CreateWithRestByCurrency(TFWObject *AOwner, TObjectID CurrencyID);
    // Selects the transactions tied to one money control record, a selection that the wide list
    // does not offer.
    static TpdFinCreditCheckList *CreateByMoneyControl(TFWObject *AOwner, TObjectID MoneyControlID);
};
