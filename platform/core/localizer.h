#pragma once
// The localizer: modules register their resource strings (identifier and
// default text) as named products; a language file replaces the texts by
// identifier for the chosen locale. Without a language loaded, or for an
// identifier the file lacks, the default text stands.
//
// The language file is an INI text in UTF-8 with one section per locale
// number ([1049], [1033]) of lines "identifier=text"; "\n" in a text is a
// line break.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class TLocalizer
{
public:
    using TStringList = QList<QPair<QString, QString>>; // identifier, default text

    static TLocalizer &Instance();

    // Fill adds the product's pairs when the product is registered.
    void RegisterProduct(const QString &Name, const std::function<void(TStringList &)> &Fill);
    void UnregisterProduct(const QString &Name);
    bool HasProduct(const QString &Name) const { return m_products.contains(Name); }

    // Reads the language file; false (nothing loaded) when it cannot be read.
    bool LoadFromFile(const QString &FileName);
    void SetLocale(int Locale) { m_locale = Locale; }
    int Locale() const { return m_locale; }
    // Translation happens only while active.
    void SetActive(bool Active) { m_active = Active; }
    bool Active() const { return m_active; }
    // Forgets the language file and deactivates.
    void Clear();

    // The text of the identifier: the language's, else the default, else
    // the identifier itself.
    QString Translate(const QString &Id) const;
    // The language's text of the identifier, else Fallback: for captions a
    // window already has in the program's own language.
    QString Translate(const QString &Id, const QString &Fallback) const;

private:
    QHash<QString, TStringList> m_products;
    QHash<QString, QString> m_defaults;
    QHash<int, QHash<QString, QString>> m_languages;
    int m_locale = 1049;
    bool m_active = false;
};
