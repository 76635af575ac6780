#pragma once
// The localisable strings: captions, hints and messages that windows set in
// code, each under an identifier with an English default text. They are
// registered with the localizer as the product "Custom Resource Strings";
// with the language file LangResource.ini beside the program, the texts of
// the current locale replace them by identifier.
#include <QList>
#include <QString>

struct TResourceString
{
    const char *Id;
    const char *Text;
};

extern const QString kCustomResourceStrings; // "Custom Resource Strings"

// The whole table (447 entries).
QList<TResourceString> CustomResourceStrings();
void RegisterCustomResourceStrings();
void UnregisterCustomResourceStrings();
// The text of a string for the current language; its default while no
// language is loaded or the file lacks it.
QString ResString(const char *Id);
// The loaded language's text, else Fallback (a window's own caption).
QString ResString(const char *Id, const QString &Fallback);
// Loads LangResource.ini from Folder for Locale and activates the localizer;
// false, and the default texts kept, when the file is not there.
bool LoadLangResource(const QString &Folder, int Locale);
// Switches the loaded language to another locale.
void SetLangResourceLocale(int Locale);
bool LangResourceLoaded();
