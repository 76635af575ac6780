#pragma once
// The currency payment order: a payment order in a foreign currency with what
// a currency transfer needs besides (kind of transfer, form language,
// conversion, the correspondent of the recipient's bank, currency-control
// codes) and the rows of its deal passport, which it owns.
#include "bank_pd_doc.h"
#include "sprstd_pd_form_base_nsi.h"

class TpdBankPdDocCurDetailsList;

class TpdBankPdDocCur : public TpdBankPdDoc
{
    Q_OBJECT
    Q_PROPERTY(qint64 CurrencyKonvID READ CurrencyKonvID WRITE SetCurrencyKonvID)
    Q_PROPERTY(TpdCurrency *CurrencyKonv READ CurrencyKonv)
    V_FLOAT(KursKonv)
    V_FLOAT(PSumKonv)
    Q_PROPERTY(qint64 MolCurId READ MolCurId WRITE SetMolCurId)
    Q_PROPERTY(TpdEmployes *MolCur READ MolCur)
    V_LINK(TpdBankAccCorr, BankAccCorr)
    V_INT(DocType)
    Q_PROPERTY(QString DocTypeName READ DocTypeName WRITE SetDocTypeName)
    V_INT(DocLang)
    Q_PROPERTY(QString DocLangName READ DocLangName WRITE SetDocLangName)
    V_STR(KodVO)
    V_LINK(TpdFormBaseNsi, BaseNsiPaymenCode)
    V_LINK(TpdFormBaseNsi, BaseNsiRgCode)
    Q_PROPERTY(TpdBankPdDocCurDetailsList *DetailList READ DetailList)
public:
    Q_INVOKABLE explicit TpdBankPdDocCur(TFWObject *AOwner = nullptr) : TpdBankPdDoc(AOwner) {}

    // "в валюте", "c продажей(своб.)", ... (the last four with a Latin "c").
    static const QStringList &DocTypeList();
    static const QStringList &DocLangList();
    static void DocTypeNames(QStringList &Strings);
    static void DocLangNames(QStringList &Strings);

    qint64 CurrencyKonvID() const { return m_currencyKonv.Get() ? m_currencyKonv.Get()->GetID() : m_currencyKonvId; }
    // A conversion currency on an idle order without a rate sets the rate to 1.
    void SetCurrencyKonvID(qint64 Value);
    TpdCurrency *CurrencyKonv() { return GetLinkedObject(m_currencyKonv.Ptr(), m_currencyKonvId); }
    qint64 MolCurId() const { return m_molCur.Get() ? m_molCur.Get()->GetID() : m_molCurId; }
    // A new employee on an idle order fills Info1-Info4 from the person's document.
    void SetMolCurId(qint64 Value);
    TpdEmployes *MolCur() { return GetLinkedObject(m_molCur.Ptr(), m_molCurId); }
    QString DocTypeName() const { return DocTypeList().value(m_DocType); }
    void SetDocTypeName(const QString &Value);
    QString DocLangName() const { return DocLangList().value(m_DocLang); }
    void SetDocLangName(const QString &Value);

    TpdBankPdDocCurDetailsList *DetailList();
    TpdBankPdDocCurDetailsList *LoadedDetails() const { return m_details; }

    // A new order gets its row first: its rows refer to it.
    void Save() override;
    void Delete() override;
    // The rows of the source's deal passport are copied as new rows.
    void AssignAsNew(TPDObject *Source) override;
    // "<DocType> <DocLang>": the print form picks its template by it.
    QString GetPrintKey() override { return QString::number(m_DocType) + QLatin1Char(' ') + QString::number(m_DocLang); }

private:
    qint64 m_currencyKonvId = 0, m_molCurId = 0;
    TLinkCache<TpdCurrency> m_currencyKonv;
    TLinkCache<TpdEmployes> m_molCur;
    TpdBankPdDocCurDetailsList *m_details = nullptr;
};

class TpdBankPdDocCurList : public TpdBankPdDocList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankPdDocCurList(TFWObject *AOwner = nullptr) : TpdBankPdDocList(AOwner)
    {
        SetPDClass(&TpdBankPdDocCur::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankPdDocCur::staticMetaObject; }
};
