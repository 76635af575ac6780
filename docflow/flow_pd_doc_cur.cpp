/*
 * Keeps the course of a currency document in step with its date and currency, and rounds amounts
 * to the document's or the national currency. On an idle document a new date or currency leads to
 * recalcCourse, which stores a rate it finds through SetCourse, and that tells the lines already
 * loaded. On a document that is not idle the setters store values without this chain. Lines reach
 * course and currencies through curDoc.
 */
#include "flow_pd_doc_cur.h"
#include "conventions.h"
#include "refbooks_constants.h"
#include "ui_service.h"

// ---- TpdFlowDocCur

void TpdFlowDocCur::SetCourse(double Value)
{
    if (!SetFloatField(m_course, Value) || !IsIdle())
        return;
    if (TpdFlowLineDatNumList *lines = LoadedLines())
        for (int i = 0; i < lines->Count(); ++i)
            if (auto *line = qobject_cast<TpdFlowLineCur *>(lines->Items(i)))
                line->DocCourseChanged();
}

qint64 TpdFlowDocCur::CurrencyId()
{
    // Reading can write here: an object with another identifier runs the setter, which marks the
    // document modified and, when idle, looks up a course.
    if (m_currency.Get() && m_currency.Get()->GetID() != m_currencyID)
        SetCurrencyId(m_currency.Get()->GetID());
    return m_currencyID;
}

void TpdFlowDocCur::SetCurrencyId(qint64 Value)
{
    if (m_currencyID == Value) {
        // A currency chosen through the object: the identifier is new to the
        // document though the object holds it already.
        if (!m_currency.Get() || m_currency.Get()->GetID() == Value)
            return;
    }
    m_currencyID = Value;
    // The object itself is kept when it is the one that brought the identifier.
    if (m_currency.Get() && m_currency.Get()->GetID() != Value)
        m_currency.Free();
    SetModified(true);
    if (IsIdle())
        recalcCourse();
}

void TpdFlowDocCur::SetDat(TDateTime Value)
{
    const TDateTime was = Dat();
    TpdFlowDocDatNum::SetDat(Value);
    if (Dat() != was && IsIdle())
        recalcCourse();
}

bool TpdFlowDocCur::SetDatOwnRates(TDateTime Value)
{
    if (!IsIdle()) {
        TpdFlowDocCur::SetDat(Value);
        return false;
    }
    const TDateTime was = Dat();
    {
        // Under the guard the document is not idle, so SetDat stores the date and skips
        // recalcCourse.
        TPDLoadingGuard quiet(this);
        TpdFlowDocCur::SetDat(Value);
    }
    return Dat() != was;
}

void TpdFlowDocCur::recalcCourse()
{
    const double course = GetWorkCourse();
    // Zero means a missing rate, so it must not reach SetCourse, where it would replace the last
    // usable course.
    if (course != 0) {
        SetCourse(course);
        return;
    }
    // Without a date there is no rate to look for yet.
    if (Dat() == 0)
        return;
    Ui().message(QStringLiteral("Не найден курс валюты %1 на %2. Курс документа не изменён: %3.")
                     .arg(Currency()->Kod(), dt::dateToStr(Dat()), FloatToStr(m_course)),
                 UiMessageKind::Warning);
}

TpdCurrency *TpdFlowDocCur::GetWorkCurrency()
{
    if (!m_work) {
        m_work = new TpdCurrency(this);
        m_work->Load(GetCurrencyID());
    }
    return m_work;
}

TpdCurrency *TpdFlowDocCur::GetBaseCurrency()
{
    if (!m_base) {
        m_base = new TpdCurrency(this);
        m_base->Load(GetBaseCurrencyID());
    }
    return m_base;
}

double TpdFlowDocCur::GetWorkCourse() { return Currency()->CrossCourse(GetWorkCurrency(), 0, Dat()); }

double TpdFlowDocCur::GetBaseCourse() { return Currency()->CrossCourse(GetBaseCurrency(), 0, Dat()); }

bool TpdFlowDocCur::SetCurSum(double &Field, double Value)
{
    // Whether the amount changed is decided on Value before rounding, so the result can be true
    // though Field rounds back to its old amount.
    if (!SetFloatField(Field, Value))
        return false;
    if (IsIdle())
        Field = Currency()->Round(Field);
    return true;
}

bool TpdFlowDocCur::SetWorkSum(double &Field, double Value)
{
    if (!SetFloatField(Field, Value))
        return false;
    if (IsIdle())
        Field = GetWorkCurrency()->Round(Field);
    return true;
}

// ---- TpdFlowLineCur

TpdFlowDocCur *TpdFlowLineCur::curDoc()
{
    auto *doc = qobject_cast<TpdFlowDocCur *>(Doc());
    if (!doc)
        throw EVeltraError(QString::fromLatin1(metaObject()->className()) +
                           QStringLiteral(": the document of the line is no currency document"));
    return doc;
}

double TpdFlowLineCur::GetCourse() { return curDoc()->Course(); }

TpdCurrency *TpdFlowLineCur::GetCurrency() { return curDoc()->Currency(); }

TpdCurrency *TpdFlowLineCur::GetWorkCurrency() { return curDoc()->GetWorkCurrency(); }

bool TpdFlowLineCur::SetSumWithWork(double &Field, double &WorkField, double Value)
{
    const bool changed = SetCurSum(Field, Value);
    // Computed even when Field did not change, so that a new course still reaches WorkField. With
    // two decimals, 100.00 at course 30.5 gives 3050.00, or 3.28 with USE_REVERSE_COURSE.
    WorkField = GetWorkCurrency()->Round(Field * CalcCrossCourse(Session(), GetCourse(), 1));
    return changed;
}
