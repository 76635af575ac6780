#pragma once
// What the books' edit dialogs share: a named editor bound to a field on a
// row of a form layout, and a tab page holding such a layout.
#include "form_base_db.h"
#include "form_services_ui.h"
#include "qdl_controls.h"
#include <QFormLayout>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <functional>
#include <QTabWidget>

template <class E>
E *AddBoundField(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const QString &Caption, const QString &Field)
{
    auto *e = new E(Dlg->ClientArea);
    e->setObjectName(QLatin1String(Name));
    Form->addRow(Caption, e);
    Dlg->Bind(e, Field);
    return e;
}

inline QFormLayout *AddFormPage(QTabWidget *Pages, const QString &Caption)
{
    auto *w = new QWidget(Pages);
    Pages->addTab(w, Caption);
    return new QFormLayout(w);
}

// Letters go in upper case as the user types them. The text is changed
// before the editor reports it, so the record gets exactly what is shown
// (the last letter typed included); a pattern the field already allowed
// still holds.
class TUpperCaseValidator : public QValidator
{
public:
    TUpperCaseValidator(const QRegularExpression &Allowed, QObject *Parent) : QValidator(Parent), m_allowed(Allowed) {}
    State validate(QString &Input, int &) const override
    {
        Input = Input.toUpper();
        return m_allowed.pattern().isEmpty() || m_allowed.match(Input).hasMatch() ? Acceptable : Invalid;
    }

private:
    QRegularExpression m_allowed;
};

inline void TypeInUpperCase(QLineEdit *Edit)
{
    QRegularExpression allowed;
    if (auto *v = qobject_cast<const QRegularExpressionValidator *>(Edit->validator()))
        allowed = QRegularExpression(QRegularExpression::anchoredPattern(v->regularExpression().pattern()),
                                     QRegularExpression::CaseInsensitiveOption);
    const QValidator *old = Edit->validator();
    Edit->setValidator(new TUpperCaseValidator(allowed, Edit));
    if (old && old->parent() == Edit)
        delete old;
}

// The cities offered are those of the country.
inline QString CityFilter(qint64 Country) { return QStringLiteral(" country_id=") + QString::number(Country); }

// The country and city lookups of a record: the cities follow the country
// (CountryOf answers the record's country) when the lookups are set up and
// whenever the user leaves the country's field.
class TCountryCityLookups : public QObject
{
public:
    TCountryCityLookups(TqdlDBLookupEdit *Country, TqdlDBLookupEdit *City, std::function<qint64()> CountryOf)
        : QObject(Country), m_country(Country), m_city(City), m_countryOf(std::move(CountryOf))
    {
        Country->Combo()->installEventFilter(this);
    }
    void Setup()
    {
        const qint64 country = m_countryOf();
        m_city->SelectFilter = CityFilter(country);
        SetupCountryLookup(m_country);
        SetupCityLookup(m_city, QVariant::fromValue<qint64>(country));
    }

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Object == m_country->Combo() && Event->type() == QEvent::FocusOut) {
            const qint64 country = m_countryOf();
            m_city->SelectFilter = CityFilter(country);
            m_city->InsertValue = QVariant::fromValue<qint64>(country);
            m_city->ReloadList();
        }
        return QObject::eventFilter(Object, Event);
    }

private:
    TqdlDBLookupEdit *m_country, *m_city;
    std::function<qint64()> m_countryOf;
};
