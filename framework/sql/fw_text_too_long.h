#pragma once
// A text longer than its column. Saving refuses one before it reaches the
// database, an edit dialog before it closes, and the session tells a text a
// statement could not take the same way: which field, the count and the limit.
#include "veltra_error.h"

// "Слишком длинное значение поля «Field» (Caption): символов Given, а
// допустимо не более Limit. Сократите значение." (no caption: none shown).
inline QString TextTooLongMessage(const QString &Field, const QString &Caption, int Given, int Limit)
{
    return QStringLiteral("Слишком длинное значение поля «%1»%2: символов %3, а допустимо не более %4. "
                          "Сократите значение.")
        .arg(Field, Caption.isEmpty() ? QString() : QStringLiteral(" (") + Caption + QLatin1Char(')'))
        .arg(Given)
        .arg(Limit);
}

class ETextTooLong : public EVeltraError
{
public:
    ETextTooLong(const QString &Field, const QString &Caption, int Given, int Limit)
        : EVeltraError(TextTooLongMessage(Field, Caption, Given, Limit)), m_field(Field), m_given(Given), m_limit(Limit)
    {
    }
    // The property, or the statement's parameter, the text was given for.
    const QString &field() const { return m_field; }
    int given() const { return m_given; }
    int limit() const { return m_limit; }

private:
    QString m_field;
    int m_given, m_limit;
};
