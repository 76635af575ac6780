/*
 * Looks up texts in two layers: defaults filled as products register, and languages by locale
 * number read from a file. While active, Translate searches the current locale's language, then
 * falls back to the default or the caller's text. Loading a file does not activate it, so
 * SetActive(true) is needed as well.
 */
#include "localizer.h"
#include <QFile>
#include <QStringDecoder>

TLocalizer &TLocalizer::Instance()
{
    static TLocalizer l;
    return l;
}

void TLocalizer::RegisterProduct(const QString &Name, const std::function<void(TStringList &)> &Fill)
{
    TStringList pairs;
    Fill(pairs);
    m_products.insert(Name, pairs);
    for (const auto &p : pairs)
        m_defaults.insert(p.first, p.second);
}

void TLocalizer::UnregisterProduct(const QString &Name)
{
    for (const auto &p : m_products.take(Name))
        m_defaults.remove(p.first);
}

bool TLocalizer::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Text that is not valid UTF-8 is refused before m_languages is touched, so languages loaded
    // earlier stay in place.
    if (utf8.hasError())
        return false;
    QHash<int, QHash<QString, QString>> languages;
    QHash<QString, QString> *section = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            bool ok = false;
            const int locale = line.mid(1, line.size() - 2).trimmed().toInt(&ok);
            // The pointer is taken anew at each header, since adding a locale may move the hash's
            // contents. A header that is no number sets it to null, and the lines below it are
            // skipped.
            section = ok ? &languages[locale] : nullptr;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!section || eq <= 0)
            continue;
        // Spaces right after the equals sign stay in the value; the identifier alone is trimmed
        // here.
        QString value = line.mid(eq + 1);
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        section->insert(line.left(eq).trimmed(), value);
    }
    m_languages = languages;
    return true;
}

void TLocalizer::Clear()
{
    m_languages.clear();
    m_active = false;
}

QString TLocalizer::Translate(const QString &Id) const { return Translate(Id, m_defaults.value(Id, Id)); }

QString TLocalizer::Translate(const QString &Id, const QString &Fallback) const
{
    if (m_active) {
        const auto lang = m_languages.constFind(m_locale);
        if (lang != m_languages.constEnd()) {
            const auto it = lang->constFind(Id);
            if (it != lang->constEnd())
                return it.value();
        }
    }
    return Fallback;
}
