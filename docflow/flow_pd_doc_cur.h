#pragma once
// Documents in a currency at a course to the national currency, and their
// lines, whose amounts are in the document's currency. The course follows
// the document's date and currency; a foreign currency without a rate on the
// date is reported and the course left as it was.
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_currency.h"

class TpdFlowDocCur : public TpdFlowDocDatNum
{
    Q_OBJECT
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
public:
    Q_INVOKABLE explicit TpdFlowDocCur(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    double Course() const { return m_course; }
    // A new course on an idle document reaches the national amounts of the
    // lines read.
    virtual void SetCourse(double Value);
    // The identifier of the currency object when one is loaded (a currency
    // chosen through the object counts as a new identifier).
    qint64 CurrencyId();
    // A new currency on an idle document takes the course of its date.
    virtual void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyID); }
    void SetDat(TDateTime Value) override;
    // The date alone, without the course the document would take for it;
    // true when an idle document's date changed, for the kind to take its
    // own rates.
    bool SetDatOwnRates(TDateTime Value);

    // The national currency (constant CURRENCY) and the base currency
    // (BASE_CURRENCY), as they were when first used by the document.
    virtual TpdCurrency *GetWorkCurrency();
    TpdCurrency *GetBaseCurrency();
    // The course of the document's currency on its date in national and in
    // base currency; 0 when a rate is missing.
    virtual double GetWorkCourse();
    virtual double GetBaseCourse();
    // Store an amount rounded to the document's or to the national currency
    // (only when it changed on an idle document); true when it changed.
    virtual bool SetCurSum(double &Field, double Value);
    bool SetWorkSum(double &Field, double Value);
    // Recomputes the header sums from the lines.
    virtual void CalcSums() {}

private:
    void recalcCourse();
    double m_course = 1;
    qint64 m_currencyID = 0;
    TLinkCache<TpdCurrency> m_currency;
    TpdCurrency *m_work = nullptr, *m_base = nullptr;
};

class TpdFlowDocCurList : public TPDListT<TpdFlowDocCur>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocCurList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFlowLineCur : public TpdFlowLineDatNum
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowLineCur(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}

    // The document's course, currency and national currency, read at every use.
    virtual double GetCourse();
    virtual TpdCurrency *GetCurrency();
    virtual TpdCurrency *GetWorkCurrency();
    virtual bool SetCurSum(double &Field, double Value) { return SetSumIn(Field, GetCurrency(), Value); }
    virtual bool SetSumIn(double &Field, TpdCurrency *Currency, double Value)
    {
        return SetSumRounded(Field, Currency, Value);
    }
    // Stores an amount in the document's currency and its national-currency
    // equivalent at the document's course (divided by it with the setting
    // USE_REVERSE_COURSE).
    bool SetSumWithWork(double &Field, double &WorkField, double Value);
    // The document's course changed.
    virtual void DocCourseChanged() {}

protected:
    TpdFlowDocCur *curDoc();
};

class TpdFlowLineCurList : public TPDListT<TpdFlowLineCur>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowLineCurList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
