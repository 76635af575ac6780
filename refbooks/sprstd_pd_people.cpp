/*
 * Rebuilds a person's short and full names when a name part changes, and words the sex code.
 */
#include "sprstd_pd_people.h"

QString TpdPeople::SexName() const
{
    switch (Sex()) {
    case 0:
        return QStringLiteral("Муж.");
    case 1:
        return QStringLiteral("Жен.");
    default:
        return QString();
    }
}

void TpdPeople::setNamePart(QString &Field, const QString &Value)
{
    // If the part did not change or the object is not idle, the stored names stay as they are.
    if (!SetStrField(Field, Value) || !IsIdle())
        return;
    // Иванов, Иван, Петрович grows from "Иванов И" to "Иванов И.П" and ends as "Иванов И.П.".
    QString name = m_surname + QLatin1Char(' ') + m_firstName.left(1);
    if (!m_firstName.trimmed().isEmpty())
        name += QLatin1Char('.') + m_secondName.left(1);
    if (!m_secondName.trimmed().isEmpty())
        name += QLatin1Char('.');
    // Stored as built: a person typed into a held reference stays that person.
    SetStrField(m_name, name);
    SetNameTo(m_surname + QLatin1Char(' ') + m_firstName + QLatin1Char(' ') + m_secondName);
}
