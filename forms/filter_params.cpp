/*
 * Turns filter parameters and the values an editor form shows into SQL text, script variables and
 * a saved-values file. TFilterParams::SetList comes first: it builds the side lists, which share
 * the index of the parameter list, and the functions below read them by that index. The visible
 * text comes through IFilterValues, while identifiers sit in RefIDs or in a TFilterObject, so
 * choosing, loading and clearing must change both sides together. SqlTemplateValue does the
 * quoting for both template functions, and AddParamScriptVariables takes its main values from
 * ParamScriptValue, which changes nothing.
 */
#include "filter_params.h"
#include "codepage.h"
#include "conventions.h"
#include "form_registry.h"
#include "form_report_info.h"
#include "form_services.h"
#include "fs_script.h"
#include "fs_stringlist.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list.h"
#include "veltra_error.h"
#include <QFile>
#include <QRegularExpression>

namespace {

[[noreturn]] void badSetting(const QString &Setting)
{
    throw EVeltraError(QStringLiteral("Неверная настройка ") + Setting);
}

// Users type "*" as the wildcard of LIKE.
QString wild(QString Text) { return Text.replace(QLatin1Char('*'), QLatin1Char('%')); }

// Unreadable or empty text gives 0 and raises nothing, so a half-typed number still yields a value
// for the script; the date and time readers below do the same.
double numberOf(const QString &Text)
{
    double v = 0;
    return TryStrToFloat(Text.trimmed(), v) ? v : 0.0;
}

TDateTime dateOf(const QString &Text)
{
    TDateTime v = 0;
    return TryStrToDate(Text.trimmed(), v) ? v : 0.0;
}

TDateTime timeOf(const QString &Text)
{
    TDateTime v = 0;
    return TryStrToTime(Text.trimmed(), v) ? v : 0.0;
}

// The key of a lookup value as text: its first element for an array.
QString keyText(const QVariant &Key)
{
    // A key of several fields arrives as an array; its first element alone stands for the record,
    // and an empty array gives empty text.
    if (Key.typeId() == QMetaType::QVariantList) {
        const QVariantList l = Key.toList();
        return l.isEmpty() ? QString() : l.first().toString();
    }
    return Key.toString();
}

bool wholeNumber(const QString &Text)
{
    bool ok = false;
    Text.trimmed().toLongLong(&ok);
    return ok;
}

int lookupKeyCount(const QString &Setting)
{
    // The sixth "^" part names the key fields, parted by ";": "ID;Num" there gives 2. A missing or
    // empty part counts as one key.
    const QString keys = Setting.split(QLatin1Char('^')).value(5);
    return keys.isEmpty() ? 1 : keys.split(QLatin1Char(';')).size();
}

} // namespace

// ---- TFilterObject

TFilterObject::TFilterObject(const QString &Setting) : m_setting(Setting)
{
    // The meaning of the second part depends on the count: "5,Name" gives book 5 and field Name,
    // while "5,TOrg,Name" gives book 5, class TOrg and field Name. The field and filter parts are
    // kept untrimmed.
    const QStringList parts = Setting.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 5)
        badSetting(Setting);
    RefBookNum = parts[0].trimmed().toInt();
    if (parts.size() == 2) {
        Field = parts[1];
        return;
    }
    PDClass = FindPDClass(parts[1].trimmed());
    Field = parts[2];
    if (parts.size() >= 4)
        NodeFilter = parts[3];
    if (parts.size() == 5)
        ListMode = parts[4].trimmed().toInt(); // an unreadable number gives 0
}

TFilterObject::~TFilterObject() = default;

TPDList *TFilterObject::GetList()
{
    if (!m_list)
        m_list.reset(TPDList::CreateFor(nullptr, MainSession(), PDClass, nullptr));
    return m_list.get();
}

// Reads the pointer without creating the list, so counting an untouched object gives 0 and stays
// const.
int TFilterObject::Count() const { return m_list ? m_list->Count() : 0; }

// Index must lie in 0..Count()-1: with no record chosen there may be no list behind the pointer.
// The loops here get this by running to Count().
TObjectID TFilterObject::ID(int Index) const { return m_list->Items(Index)->GetID(); }

bool TFilterObject::Contains(TObjectID ID) const
{
    // "this->" is needed because the parameter ID hides the method of the same name.
    for (int i = 0; i < Count(); ++i)
        if (this->ID(i) == ID)
            return true;
    return false;
}

void TFilterObject::Add(TObjectID ID)
{
    // Tested before the zero check, so a setting without a class raises even for identifier 0.
    if (!PDClass)
        badSetting(m_setting);
    if (ID == 0 || Contains(ID))
        return;
    // The result is not kept: the object is created in GetList(), where Count() and ID() find it.
    TPDObject::CreateById(PDClass, GetList(), ID);
}

void TFilterObject::ClearChosen()
{
    if (m_list)
        m_list->FreeAll();
}

QString TFilterObject::GetValuesText()
{
    // With nothing chosen the loop does not run, so the list pointer is not touched and the text
    // is empty.
    QStringList values;
    for (int i = 0; i < Count(); ++i)
        values << PropPathValue(m_list->Items(i), Field).toString();
    return values.join(QLatin1Char(','));
}

QStringList TFilterObject::IDTexts() const
{
    QStringList ids;
    for (int i = 0; i < Count(); ++i)
        ids << IDToStr(ID(i));
    return ids;
}

QString TFilterObject::GetIDList() const
{
    const QStringList ids = IDTexts();
    return ids.isEmpty() ? QString() : QStringLiteral("( ") + ids.join(QLatin1Char(',')) + QStringLiteral(" )");
}

// ---- small rules

int EnumIndexOf(const QString &Setting, const QString &Value)
{
    if (Value.isEmpty())
        return 0;
    // "Low,Mid,High" with "High" gives 2. Parts are not trimmed, so "Mid" does not match " Mid"; a
    // result of 0 can mean the first part or no match.
    const int i = Setting.split(QLatin1Char(',')).indexOf(Value);
    return i < 0 ? 0 : i;
}

QString PickItemID(const QString &Text, const QStringList &IDs, const QStringList &Items)
{
    // The first of several equal items wins, and an item beyond the end of IDs gives "0".
    for (int i = 0; i < Items.size(); ++i)
        if (Items[i].compare(Text, Qt::CaseInsensitive) == 0)
            return IDs.value(i, QStringLiteral("0"));
    return QStringLiteral("0");
}

bool ParamTextToBool(const QString &Text, bool *ok)
{
    // The number test comes first: "-2" is true and "0" false. Empty text is neither number nor
    // word, so it gives false and clears ok; without ok, it cannot be told from "False".
    const QString t = Text.trimmed();
    bool isNumber = false;
    const long long n = t.toLongLong(&isNumber);
    if (ok)
        *ok = true;
    if (isNumber)
        return n != 0;
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (ok && t.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
        *ok = false;
    return false;
}

// ---- TFilterParams

TFilterParams::~TFilterParams()
{
    // The guarded pointer is null once the list has been freed elsewhere, and deleting null does
    // nothing.
    if (m_owned)
        delete m_list.data();
}

void TFilterParams::SetList(TpdReportInfoBaseList *List, bool Owned)
{
    RowObjects.clear();
    RefIDs.clear();
    ScriptObjects.clear();
    // For the same list, neither the list nor the ownership changes, whatever Owned says; just the
    // side lists are rebuilt, which drops the choices made so far.
    if (List != m_list) {
        if (m_owned)
            delete m_list.data();
        m_list = List;
        m_owned = Owned;
    }
    for (int i = 0; i < Count(); ++i) {
        // One entry per parameter goes into RefIDs and RowObjects, so one index serves both. If a
        // bad setting throws here, RowObjects ends short, which the bounds checks in FilterObject
        // and PickIDs cover.
        RefIDs << QStringLiteral("0");
        switch (Kind(i)) {
        case pkRef:
        case pkRefMulti:
            RowObjects.emplace_back(new TFilterObject(Param(i)->Setting()));
            break;
        case pkRefDrop:
            RowObjects.emplace_back(new TFilterPickIDs);
            break;
        default:
            // The empty slot keeps later objects at their parameters' positions.
            RowObjects.emplace_back();
        }
    }
}

int TFilterParams::Count() const { return m_list ? m_list->Count() : 0; }

TpdReportInfoBase *TFilterParams::Param(int Index) const { return m_list->Items(Index); }

int TFilterParams::Kind(int Index) const { return Param(Index)->TypeObject()->ValueIndex(); }

int TFilterParams::IndexOf(const QString &NameEng) const
{
    // The comparison is exact in letter case, and the first of several equal names wins.
    for (int i = 0; i < Count(); ++i)
        if (Param(i)->NameEng() == NameEng)
            return i;
    return -1;
}

TFilterObject *TFilterParams::FilterObject(int Index) const
{
    // The cast gives null for an empty slot or the other object type, so callers may ask for any
    // index and test the result.
    return Index >= 0 && Index < int(RowObjects.size()) ? qobject_cast<TFilterObject *>(RowObjects[Index].get()) : nullptr;
}

TFilterPickIDs *TFilterParams::PickIDs(int Index) const
{
    return Index >= 0 && Index < int(RowObjects.size()) ? qobject_cast<TFilterPickIDs *>(RowObjects[Index].get()) : nullptr;
}

// ---- templates

QString SqlTemplateValue(const QString &Before, const QString &Value, bool Identifier)
{
    if (Identifier) {
        // Identifiers are whole numbers or lists of them; anything else is no choice.
        static const QRegularExpression ids(QStringLiteral("^\\s*-?\\d+(\\s*,\\s*-?\\d+)*\\s*$"));
        // "12, 15" passes and "12a" becomes "0". The whole text must fit the pattern, so one bad
        // element rejects the list.
        return ids.match(Value).hasMatch() ? Value.trimmed() : QStringLiteral("0");
    }
    QString quoted = Value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // An odd number of quotes so far means a literal is still open. Doubled quotes add two and
    // leave the parity alone: after "Name = '" the value O'Neil goes in as O''Neil, without quotes
    // of its own.
    if (Before.count(QLatin1Char('\'')) % 2 == 1)
        return quoted; // inside the template's own literal
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    // Outside a literal -12.5 stays a bare number, while 12,5 or a number with spaces around it
    // becomes a quoted text.
    if (number.match(Value).hasMatch())
        return Value;
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ExpandFilterTemplate(const QString &Template, const QString &ValueText, const TFilterParams &Params,
                             const IFilterValues &Values)
{
    static const QString valueMark = QStringLiteral("{value}");
    // The mark is remembered by position, so a second "{value}" is looked up as a parameter of
    // that name. With identifier 7 for Org and the text O'K, "Org = {Org} and Name like
    // '%{value}%'" becomes "Org = 7 and Name like '%O''K%'".
    const int valueAt = Template.indexOf(valueMark);
    QString out;
    int pos = 0;
    while (pos < Template.size()) {
        const int open = Template.indexOf(QLatin1Char('{'), pos);
        const int close = open < 0 ? -1 : Template.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            out += Template.mid(pos);
            break;
        }
        // The plain text must be appended before the value is made: SqlTemplateValue counts the
        // quotes in out to tell whether it stands inside a literal.
        out += Template.mid(pos, open - pos);
        const QString name = Template.mid(open + 1, close - open - 1);
        if (open == valueAt) {
            out += SqlTemplateValue(out, ValueText, false);
        } else if (const int i = Params.IndexOf(name); i >= 0) {
            switch (Params.Kind(i)) {
            case pkRef:
                // A missing RefIDs entry reads as empty text, which the identifier rule turns into
                // "0", so the SQL keeps an operand.
                out += SqlTemplateValue(out, Params.RefIDs.value(i), true);
                break;
            case pkRefMulti: {
                const TFilterObject *f = Params.FilterObject(i);
                const QStringList ids = f ? f->IDTexts() : QStringList();
                out += ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
                break;
            }
            default:
                out += SqlTemplateValue(out, Values.Text(i), false);
            }
        } else {
            out += name;
        }
        pos = close + 1;
    }
    return out;
}

QString ExpandControlFilter(const QString &Template, const QString &Text)
{
    static const QString valueMark = QStringLiteral("{value}");
    if (!Template.contains(valueMark))
        return Template;
    QString out;
    int pos = 0;
    for (;;) {
        const int at = Template.indexOf(valueMark, pos, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += Template.mid(pos, at - pos);
        out += SqlTemplateValue(out, Text, false);
        // The search goes on in Template, not in out, so a typed text that itself contains
        // "{value}" is not expanded again.
        pos = at + valueMark.size();
    }
    return out + Template.mid(pos);
}

// ---- script variables

QVariant ParamScriptValue(const TFilterParams &Params, const IFilterValues &Values, TParamForm Form, int Index)
{
    const int kind = Params.Kind(Index);
    // The free layout trims its text; the other two forms pass it with its spaces.
    const QString text = Form == TParamForm::Control ? Values.Text(Index).trimmed() : Values.Text(Index);
    switch (kind) {
    case pkString:
        return wild(text);
    case pkMask:
        // An invalid variant tells AddParamScriptVariables to declare nothing: a mask has a
        // variable in the free layout alone, a calculated number in the grid alone.
        return Form == TParamForm::Control ? QVariant(wild(text)) : QVariant();
    case pkNumber:
        return numberOf(text);
    case pkCalc:
        return Form == TParamForm::Grid ? QVariant(numberOf(text)) : QVariant();
    case pkRef:
        // Scripts join it to their SQL as a number: only a whole number goes.
        return IDToStr(StrToID(Params.RefIDs.value(Index)));
    case pkDate:
        return dateOf(text);
    case pkTime:
        return timeOf(text);
    case pkCheck:
        // The tree's check state is read from its text; the other forms answer through Checked,
        // which an editor can override.
        return Form == TParamForm::Tree ? ParamTextToBool(text) : Values.Checked(Index);
    case pkEnum:
        return EnumIndexOf(Params.Param(Index)->Setting(), text);
    case pkRefMulti: {
        const TFilterObject *f = Params.FilterObject(Index);
        return f ? f->GetIDList() : QString();
    }
    case pkRefDrop: {
        const TFilterPickIDs *p = Params.PickIDs(Index);
        // The match uses the text before any wildcard change, since an item may itself contain
        // "*".
        return PickItemID(text, p ? p->IDs : QStringList(), Values.PickItems(Index));
    }
    case pkLookup: {
        if (Form != TParamForm::Grid)
            return QVariant();
        const QString key = keyText(Values.LookupKey(Index));
        // An emptied row counts as no choice even if the editor still holds a key, hence the test
        // of the text before the key.
        return Values.Text(Index).isEmpty() || key.isEmpty() ? QStringLiteral("0") : key;
    }
    default:
        return QVariant();
    }
}

void AddParamScriptVariables(TfsScript &Script, TFilterParams &Params, IFilterValues &Values, TParamForm Form)
{
    Params.ClearScriptObjects();
    const QString shown = Form == TParamForm::Control ? QStringLiteral("_Text") : QStringLiteral("_VAL");
    const auto chosenList = [&](int i) {
        // The script receives a bare pointer while ScriptObjects owns the list, so Params must
        // outlive the script run and must not be cleared or given a list during it.
        auto *list = new TfsStringList;
        Params.ScriptObjects.emplace_back(list);
        if (const TFilterObject *f = Params.FilterObject(i))
            for (const QString &id : f->IDTexts())
                list->Add(id);
        return list;
    };
    for (int i = 0; i < Params.Count(); ++i) {
        const QString n = Params.Param(i)->NameEng();
        const int kind = Params.Kind(i);
        const QString text = Form == TParamForm::Control ? Values.Text(i).trimmed() : Values.Text(i);
        // The grid empties the rows whose text stands for no choice.
        if (Form == TParamForm::Grid && kind == pkRef && Params.RefIDs.value(i) == QLatin1String("0"))
            Values.SetText(i, QString());
        if (Form == TParamForm::Grid && kind == pkRefDrop
            && !Values.PickItems(i).contains(text, Qt::CaseInsensitive))
            Values.SetText(i, QString());
        // Taken after the rows are emptied, so a drop-down value is worked out from the text that
        // remains.
        const QVariant v = ParamScriptValue(Params, Values, Form, i);
        switch (kind) {
        case pkString:
        case pkMask:
            if (v.isValid())
                Script.addVariable(n, QStringLiteral("string"), v);
            break;
        case pkNumber:
        case pkCalc:
            if (v.isValid())
                Script.addVariable(n, QStringLiteral("double"), v);
            break;
        case pkDate:
        case pkTime:
            Script.addVariable(n, QStringLiteral("TDateTime"), v);
            break;
        case pkCheck:
            Script.addVariable(n, QStringLiteral("Boolean"), v);
            break;
        case pkEnum:
            Script.addVariable(n, QStringLiteral("Integer"), v);
            break;
        case pkRef:
            Script.addVariable(n, QStringLiteral("string"), v);
            Script.addVariable(n + shown, QStringLiteral("string"), wild(text));
            break;
        case pkRefMulti:
            Script.addVariable(n, QStringLiteral("string"), v);
            // The same name ending holds different things: in the free layout "_Text" is the list
            // object of identifiers, in the grids "_VAL" is the shown text and "_list" the object.
            if (Form == TParamForm::Control) {
                Script.addObject(n + shown, chosenList(i));
            } else {
                Script.addObject(n + QStringLiteral("_list"), chosenList(i));
                Script.addVariable(n + shown, QStringLiteral("string"), wild(text));
            }
            break;
        case pkRefDrop:
            Script.addVariable(n, QStringLiteral("string"), v);
            // Read anew, because the grid may have emptied this row after text was taken.
            Script.addVariable(n + shown, QStringLiteral("string"), wild(Values.Text(i)));
            break;
        case pkLookup: {
            if (Form != TParamForm::Grid)
                break;
            Script.addVariable(n, QStringLiteral("string"), v);
            const QVariant key = Values.LookupKey(i);
            const bool filled = !Values.Text(i).isEmpty();
            // A key of two fields gives "_VAL0" and "_VAL1" with the key elements; the variable
            // without a suffix holds the first of them.
            if (key.typeId() == QMetaType::QVariantList && filled) {
                const QVariantList keys = key.toList();
                for (int k = 0; k < keys.size(); ++k)
                    Script.addVariable(n + shown + QString::number(k), QStringLiteral("string"), wild(keys[k].toString()));
            } else if (filled) {
                Script.addVariable(n + shown, QStringLiteral("string"), wild(Values.Text(i)));
            } else {
                Script.addVariable(n + shown, QStringLiteral("string"), QString());
                // An empty row has no key to count, so the number comes from the setting. Two key
                // fields still give empty "_VAL0" and "_VAL1", and a script naming them finds them
                // declared.
                const int keys = lookupKeyCount(Params.Param(i)->Setting());
                for (int k = 0; keys > 1 && k < keys; ++k)
                    Script.addVariable(n + shown + QString::number(k), QStringLiteral("string"), QString());
            }
            break;
        }
        default:
            break;
        }
    }
}

// ---- saved values

void SaveParamValues(const QString &FileName, const TFilterParams &Params, const IFilterValues &Values, TParamForm Form)
{
    QStringList lines;
    for (int i = 0; i < Params.Count(); ++i) {
        const int kind = Params.Kind(i);
        if (Form == TParamForm::Grid && kind == pkCategory)
            continue;
        // Name and text take fields 0 and 1, so the extras start at 2, where LoadParamValues looks
        // for them. A reference Org showing Acme with identifier 7 is saved as Org, TAB, Acme,
        // TAB, 7.
        QStringList fields{Params.Param(i)->NameEng(), Values.Text(i)};
        switch (kind) {
        case pkRef:
            fields << Params.RefIDs.value(i, QStringLiteral("0"));
            break;
        case pkCheck:
            if (Form == TParamForm::Control)
                fields << (Values.Checked(i) ? QStringLiteral("True") : QStringLiteral("False"));
            break;
        case pkEnum:
            fields << QString::number(EnumIndexOf(Params.Param(i)->Setting(), Values.Text(i)));
            break;
        case pkRefMulti:
            if (const TFilterObject *f = Params.FilterObject(i))
                fields << f->IDTexts();
            break;
        case pkLookup:
            if (Form == TParamForm::Grid)
                fields << keyText(Values.LookupKey(i));
            break;
        default:
            break;
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVeltraError(QStringLiteral("Не удалось записать файл %1: %2").arg(FileName, f.errorString()));
    // The last line ends with a line break too; with no lines the file is written empty.
    f.write(toWin1251(lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? QString() : QStringLiteral("\r\n"))));
}

void LoadParamValues(const QString &FileName, TFilterParams &Params, IFilterValues &Values, TParamForm Form)
{
    QFile f(FileName);
    // A missing or unreadable file leaves the values as they are and raises nothing, whereas a
    // failed save raises.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    QList<QStringList> lines;
    // Splitting at LF and dropping CR reads both kinds of line end. An empty line still gives a
    // list of one empty field, so first() below has an element.
    for (const QString &line : fromWin1251(f.readAll()).split(QLatin1Char('\n')))
        lines << QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
    for (int i = 0; i < Params.Count(); ++i) {
        const int kind = Params.Kind(i);
        if (Form == TParamForm::Grid && (kind == pkCategory || kind == pkLookup))
            continue;
        const QString name = Params.Param(i)->NameEng();
        const QStringList *line = nullptr;
        // The first line with the name wins. The pointer refers into lines, which must therefore
        // stay unchanged until the parameter is done.
        for (const QStringList &l : lines)
            if (l.first() == name) {
                line = &l;
                break;
            }
        if (!line)
            continue;
        // A saved reference is an identifier; anything else in its place is
        // no choice the user made, and the whole line is passed over.
        if (kind == pkRef && line->size() > 2 && !wholeNumber(line->at(2)))
            continue;
        // The free layout takes the state from the third field, and a line without one unchecks
        // the box. The other forms restore the text.
        if (Form == TParamForm::Control && kind == pkCheck)
            Values.SetChecked(i, ParamTextToBool(line->value(2)));
        else
            Values.SetText(i, line->value(1));
        if (kind == pkRef && line->size() > 2)
            Params.RefIDs[i] = IDToStr(StrToID(line->at(2)));
        if (kind == pkRef && Form == TParamForm::Grid && Params.RefIDs[i] == QLatin1String("0"))
            Values.SetText(i, QString());
        // Identifiers are added to those already chosen, and Add skips duplicates. The try stands
        // inside the loop so that one failing record does not stop the rest.
        if (kind == pkRefMulti)
            if (TFilterObject *fo = Params.FilterObject(i))
                for (int k = 2; k < line->size(); ++k) {
                    try {
                        fo->Add(StrToID(line->at(k)));
                    } catch (const EVeltraError &) {
                        // a record deleted since the values were saved is no longer chosen
                    }
                }
    }
}

// ---- values of a form

QString ParamValuesCaption(const TFilterParams &Params, const IFilterValues &Values, bool SkipCategories)
{
    QString caption;
    for (int i = 0; i < Params.Count(); ++i) {
        if (SkipCategories && Params.Kind(i) == pkCategory)
            continue;
        // Blankness is judged on the trimmed text, but the text is shown as it is: Org = Acme and
        // Year = 5 give "(Org = Acme) (Year = 5) ", with the closing space.
        const QString text = Values.Text(i);
        if (!text.trimmed().isEmpty())
            caption += QLatin1Char('(') + Params.Param(i)->Name() + QStringLiteral(" = ") + text + QStringLiteral(") ");
    }
    return caption;
}

void ClearParamValues(TFilterParams &Params, IFilterValues &Values)
{
    for (int i = 0; i < Params.Count(); ++i) {
        if (Params.Kind(i) == pkCategory)
            continue;
        if (Params.Kind(i) == pkRef)
            Params.RefIDs[i] = QStringLiteral("0");
        // Single references have a TFilterObject too, so the kind is tested; their choice lives in
        // RefIDs, reset above.
        if (TFilterObject *f = Params.FilterObject(i); f && Params.Kind(i) == pkRefMulti)
            f->ClearChosen();
        Values.SetText(i, QString());
    }
}

// ---- choosing

bool ChooseParamRef(TFilterParams &Params, IFilterValues &Values, int Index, const QString &Filter, int MaxParts,
                    const QString &EmptyText)
{
    const QString setting = Params.Param(Index)->Setting();
    const QStringList parts = setting.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > MaxParts)
        badSetting(setting);
    int num = parts[0].trimmed().toInt();
    QString field = parts[1], node;
    if (parts.size() > 2) {
        // With three or more parts the field is no longer the second one, so the parsed object is
        // used. It is not tested for null: the parameter must be a reference kind set up by
        // SetList.
        const TFilterObject *f = Params.FilterObject(Index);
        num = f->RefBookNum;
        field = f->Field;
        if (parts.size() >= 4)
            node = f->NodeFilter;
    }
    QVariant v;
    // Asking for "ID;" plus the field makes the answer a list with the identifier at 0 and the
    // display value at 1. A cancelled choice returns before RefIDs or the text is touched.
    if (!ChooseFromRefBook(QStringLiteral("ID;") + field, v, num, 0, QVariant(), true, false, QString(), false, nullptr,
                           Filter, node))
        return false;
    const QVariantList chosen = v.toList();
    Params.RefIDs[Index] = IDToStr(chosen.value(0).toLongLong());
    const QString shown = chosen.value(1).toString();
    // The substitute affects the display alone; RefIDs already holds the chosen identifier.
    Values.SetText(Index, shown.isEmpty() && !EmptyText.isEmpty() ? EmptyText : shown);
    return true;
}

bool ChooseParamMulti(TFilterParams &Params, IFilterValues &Values, int Index, int Button, const QString &Filter)
{
    TFilterObject *f = Params.FilterObject(Index);
    if (!f)
        return false;
    if (Button == 0) {
        QVariant v;
        if (!ChooseFromRefBook(QStringLiteral("ID"), v, f->RefBookNum, -100, QVariant(), true, true, QString(), false,
                               nullptr, Filter))
            return false;
        // The answer may be a list or a single value; wrapping the single one lets one loop serve
        // both. Add then drops zeros and records already chosen.
        const QVariantList ids = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList{v};
        for (const QVariant &id : ids)
            f->Add(id.toLongLong());
    } else {
        // The chosen-values window edits the filter object's records itself.
        const TFormClass *cls = FindFormClass(QStringLiteral("TFormBaseFilter"));
        // Without a registered chooser nothing is changed and the caller gets false.
        if (!cls || !cls->Choose)
            return false;
        TChooseRequest r;
        r.ListMode = 1;
        r.AutoCommit = false;
        r.Filter = Filter;
        r.FilterObject = f;
        cls->Choose(r);
    }
    // Runs after either path, so the text follows the records now in the object. The window's own
    // result is not looked at, so that path returns true even when nothing was changed.
    Values.SetText(Index, f->GetValuesText());
    return true;
}
