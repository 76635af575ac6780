#pragma once
// The currency: its codes, name and word forms, its rounding rules, its rate
// on a date and the amount in words. Documents round and print every amount
// through it.
#include "sprstd_pd_base_nsi.h"

// The currency mapper's own queries, reached by the currency and its list.
class IDMCurrency
{
public:
    virtual ~IDMCurrency() = default;
    virtual void SelectIsModel() = 0;
    // IdList: a bracketed list of identifiers such as "(5, 9)"; blank means "(0)".
    virtual void SelectNotInIds(const QString &IdList) = 0;
    // Any of the name and the six word forms equals Text, letter case aside.
    virtual void SelectByName(const QString &Text) = 0;
    // The day after the last rate of the currency and rate type, else today.
    virtual TDateTime NextKursDat(TObjectID CurrencyID, TObjectID KursTypeID) = 0;
    // The database function: the rate of one unit on the date, 0 when none.
    virtual double GetCourse(TDateTime Dat, TObjectID CurrencyID) = 0;
    // kurs_base of the last rate date on or before Dat, 0 when none.
    virtual double GetKursBase(TDateTime Dat, TObjectID CurrencyID) = 0;
};

class TpdCurrency : public TpdBaseNsi
{
    Q_OBJECT
    V_INT(KodDigital)
    V_STR(Name)
    V_STR(Inword1)
    V_STR(Inword3)
    V_STR(Inword5)
    V_STR(Inword1_100)
    V_STR(Inword3_100)
    V_STR(Inword5_100)
    V_STR(InwordSum)
    V_STR(InwordSum_100)
    V_INT(ToBase)
    V_STR(Nde)
    V_STR(Base)
    V_INT(RoundTo)
    V_INT(IsModel)
    V_INT(Koef)
    Q_PROPERTY(QString CurrencyType READ CurrencyType)
    Q_PROPERTY(QString FullName READ FullName)
    V_FLOAT(RoundD1)
    V_FLOAT(RoundD2)
    V_INT(RoundBound)
public:
    Q_INVOKABLE explicit TpdCurrency(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    // "Н,Б", "Н", "Б", "Пересчёт к базовой" or empty.
    QString CurrencyType() const;
    QString FullName() const { return HasID() ? Kod() + QStringLiteral(" - ") + m_Name : QString(); }

    // To the currency's decimals; a currency without identifier keeps the value.
    double Round(double Value) const;
    // Cash rounding to the step of the amount's range (RoundD1 up to RoundBound,
    // RoundD2 above); half a step rounds up, a negative amount toward zero.
    double RoundDigit(int TypeOpl, double Value) const;
    QString PSumToText(double PSum, bool Bracket, bool English, const QString &Delimiter, bool ShowZero = false) const;
    // The amount (four decimals kept) in words; its hundredths are cut, not
    // rounded. A negative amount begins with "Минус".
    QString SumPropis(bool HundredthsInDigits, double Sum) const;
    // The number in digits and the unit word of its form ("11рубль" is not Russian).
    QString PSumToPSumName(double Value) const;

    double GetCourse(int Kind, TDateTime Date);
    double CourseOnDate(int Kind, TDateTime Date);
    double CrossCourse(TpdCurrency *Other, int Kind, TDateTime Date);
    double GetKursBase(int Kind, TDateTime Date);
    TDateTime NextKursDat(TObjectID KursTypeID);
    bool LoadByKod(const QString &Kod);

    static TpdCurrency *CreateNDE(TFWObject *AOwner);
    static TpdCurrency *CreateByKod(TFWObject *AOwner, const QString &Kod);
    static TpdCurrency *CreateByName(TFWObject *AOwner, const QString &Text);
    static bool KodExists(TDMSession *Session, const QString &Kod, TObjectID ID);

    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    bool LoadByKodValue(const QVariant &Value) override { return LoadByKod(Value.toString()); }
    void GetDisplayName(QString &Name) const override { Name = Kod(); }
    int GetTreeNum() const override { return 6009; }

private:
    IDMCurrency *CurrencyMapper();
};

class TpdCurrencyList : public TPDListT<TpdCurrency>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCurrencyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdCurrencyList *CreateIsModel(TFWObject *AOwner);
    static TpdCurrencyList *CreateNotInIds(TFWObject *AOwner, const QString &IdList);
};

// Rate1 / Rate2, or Rate2 / Rate1 when the setting USE_REVERSE_COURSE is on;
// 0 when the divisor is 0.
double CalcCrossCourse(TDMSession *Session, double Rate1, double Rate2);
double CalcPayCrossCourse(double Course, double CoursePay);

// The report-script functions RoundCur and RoundCurDigit (module TFunctionsCurrency).
void RegisterCurrencyFunctionsModule();
void UnregisterCurrencyFunctionsModule();
QVariant TFunctionsCurrencyCallMethod(const QString &MethodName, const QVariantList &Args);
