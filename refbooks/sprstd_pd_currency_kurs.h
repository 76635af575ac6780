#pragma once
// Currency rates: one row per currency, date and rate type; and the monthly
// rates. The rate windows, rate import and the money documents read them.
#include "sprstd_pd_kurs_type.h"

class IDMCurrencyKurs
{
public:
    virtual ~IDMCurrencyKurs() = default;
    // True when another row (ID differs) has the date, code and currency; ID
    // then holds that row's identifier (0 when none).
    virtual bool DuplicateExists(int KursTypeKod, TObjectID &ID, TDateTime Dat, TObjectID CurrencyID) = 0;
    // For each currency the rows of its last rate date on or before Dat.
    virtual void ForDat(TDateTime Dat) = 0;
    // One currency and code between the dates, both inclusive; 0 leaves a side open.
    virtual void ByPeriod(int KursTypeKod, TDateTime DatBeg, TDateTime DatEnd, TObjectID CurrencyID) = 0;
    virtual void LastByDat(TObjectID CurrencyID, TDateTime Dat) = 0;
    virtual void ByCurrencyTypeDat(TObjectID CurrencyID, TObjectID KursTypeID, TDateTime Dat) = 0;
};

class TpdCurrencyKurs : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TpdKursType *KursType READ KursType)
    Q_PROPERTY(int KursTypeKod READ KursTypeKod WRITE SetKursTypeKod)
    Q_PROPERTY(qint64 CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(qint64 KursTypeID READ KursTypeID WRITE SetKursTypeID)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double KursBase READ KursBase WRITE SetKursBase)
    Q_PROPERTY(int Koef READ Koef WRITE SetKoef)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(QString CurrencyType READ CurrencyType)
    Q_PROPERTY(double CurrencyKursNDEonItem READ CurrencyKursNDEonItem)
    Q_PROPERTY(int PlaceholderNum READ PlaceholderNum)
public:
    Q_INVOKABLE explicit TpdCurrencyKurs(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyID); }
    TpdKursType *KursType() { return GetLinkedObject(m_kursType.Ptr(), m_kursTypeID); }
    qint64 CurrencyID() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyID; }
    qint64 KursTypeID() const { return m_kursType.Get() ? m_kursType.Get()->GetID() : m_kursTypeID; }
    int KursTypeKod() const { return m_kursTypeKod; }
    // While idle a new currency or code looks the rate type up, and a new
    // rate type brings its code.
    void SetCurrencyID(qint64 Value);
    void SetKursTypeID(qint64 Value);
    void SetKursTypeKod(int Value);
    double Dat() const { return m_dat; }
    double Kurs() const { return m_kurs; }
    double KursBase() const { return m_kursBase; }
    int Koef() const { return m_koef; }
    // Compared exactly: a rate is never rounded on the way in.
    void SetDat(double Value) { setExact(m_dat, Value); }
    void SetKurs(double Value) { setExact(m_kurs, Value); }
    void SetKursBase(double Value) { setExact(m_kursBase, Value); }
    void SetKoef(int Value);
    QString CurrencyKod() { return Currency()->Kod(); }
    QString CurrencyName() { return Currency()->Name(); }
    QString CurrencyType() { return Currency()->CurrencyType(); }
    // The rate of one unit: Kurs / Koef, 0 when either is 0.
    double CurrencyKursNDEonItem() const { return m_kurs != 0 && m_koef != 0 ? m_kurs / m_koef : 0; }
    // A row CreateForDat adds for a rate type still without a rate: the
    // type's position + 1, for display; such a row has no identifier.
    int PlaceholderNum() const { return m_placeholderNum; }
    void SetPlaceholderNum(int Value) { m_placeholderNum = Value; }

    bool DuplicateExists(int KursTypeKod, TObjectID &ID, TDateTime Dat, TObjectID CurrencyID);
    bool IsUnique();
    void ResolveKursType();

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;

private:
    void setExact(double &Field, double Value);

    qint64 m_currencyID = 0, m_kursTypeID = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdKursType> m_kursType;
    int m_kursTypeKod = 0, m_koef = 0, m_placeholderNum = 0;
    double m_dat = 0, m_kurs = 0, m_kursBase = 0;
};

class TpdCurrencyKursList : public TPDListT<TpdCurrencyKurs>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCurrencyKursList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdCurrencyKursList *CreateByCurrencyTypeDat(TFWObject *AOwner, TObjectID KursTypeID, TpdCurrency *Currency,
                                                        TDateTime Dat);
    // The rates in force on Dat, and an unsaved row (identifier 0) for every
    // rate type of a currency that has no rate there yet.
    static TpdCurrencyKursList *CreateForDat(TFWObject *AOwner, TDateTime Dat);
    static TpdCurrencyKursList *CreateLastByDat(TFWObject *AOwner, TpdCurrency *Currency, TDateTime Dat);
    static TpdCurrencyKursList *CreateByPeriod(TFWObject *AOwner, int KursTypeKod, TDateTime DatBeg, TDateTime DatEnd,
                                               TObjectID CurrencyID);
};

// The rates of a month.
class TpdCurrencyKursMonth : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdCurrency, Currency)
    Q_CLASSINFO("Type.Dat", "TDate")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double KursBase READ KursBase WRITE SetKursBase)
    Q_PROPERTY(int Koef READ Koef WRITE SetKoef)
public:
    Q_INVOKABLE explicit TpdCurrencyKursMonth(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    double Dat() const { return m_dat; }
    double Kurs() const { return m_kurs; }
    double KursBase() const { return m_kursBase; }
    int Koef() const { return m_koef; }
    void SetDat(double Value) { setExact(m_dat, Value); }
    void SetKurs(double Value) { setExact(m_kurs, Value); }
    void SetKursBase(double Value) { setExact(m_kursBase, Value); }
    void SetKoef(int Value) { SetIntField(m_koef, Value); }
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;

private:
    void setExact(double &Field, double Value);
    double m_dat = 0, m_kurs = 0, m_kursBase = 0;
    int m_koef = 0;
};

class TpdCurrencyKursMonthList : public TPDListT<TpdCurrencyKursMonth>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCurrencyKursMonthList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
