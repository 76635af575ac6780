#pragma once
// Filter parameters: the sixteen kinds of a parameter line, the records
// chosen for a reference parameter (TFilterObject), the side lists every
// parameter editor keeps, the saved-values file "Settings.list", the filter
// templates of the reference books and the typed variables of a filter script.
//
// Three editor forms show the parameters (the tree-list grid, free-placed
// controls, the vertical grid); each implements IFilterValues, and the rules
// here serve all three, so that a script, a template or a saved file reads
// the same whichever form wrote it.
//
// Typed text meets SQL here, so:
//  - a template inserts values as SQL literals: inside a quoted string the
//    quotes are doubled, outside one a text becomes a quoted literal, and an
//    identifier is a whole number or "0";
//  - a user's wildcard "*" becomes "%" inside the text values handed to the
//    script, never in the script's own SQL (count(*) keeps its star).
#include "form_report_info.h"
#include "fw_types.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDMSession;
class TPDList;
class TfsScript;
class TpdReportInfoBase;

// The kinds of a parameter (TpdReportInfoBase.TypeObject), in their order.
enum TParamKind : int {
    pkString = 0,
    pkNumber = 1,
    pkRef = 2,
    pkDate = 3,
    pkTime = 4,
    pkCheck = 5,
    pkEnum = 6,
    pkRefMulti = 7,
    pkUrl = 8,
    pkRefDrop = 9,
    pkHyperlink = 10,
    pkFile = 11,
    pkCategory = 12,
    pkLookup = 13,
    pkCalc = 14,
    pkMask = 15
};

// The three ways of showing parameters; they differ in a few variables.
enum class TParamForm { Tree, Control, Grid };

// One reference setting ("num,field", "num,Class,field", then the node
// filter and the list mode) and the records chosen for it.
class TFilterObject : public QObject
{
    Q_OBJECT
public:
    // Raises "Неверная настройка <Setting>" for other than two to five parts.
    explicit TFilterObject(const QString &Setting);
    ~TFilterObject() override;

    int RefBookNum = 0;
    QString Field;
    const QMetaObject *PDClass = nullptr; // none with two parts or an unknown name
    QString NodeFilter;
    int ListMode = 0;
    const QString &Setting() const { return m_setting; }

    // The chosen records: a list of PDClass in the main session, made on first use.
    TPDList *GetList();
    int Count() const;
    TObjectID ID(int Index) const;
    bool Contains(TObjectID ID) const;
    // Adds the record of that identifier unless it is chosen already. A
    // setting without a domain class cannot hold records: "Неверная настройка <Setting>".
    void Add(TObjectID ID);
    void ClearChosen();
    // The Field values of the chosen records joined with ",".
    QString GetValuesText();
    // "( 1,2 )" for an "in" condition; empty when nothing is chosen.
    QString GetIDList() const;
    QStringList IDTexts() const;

private:
    QString m_setting;
    std::unique_ptr<TPDList> m_list;
};

// The identifiers of a drop-down reference parameter, at their items' positions.
class TFilterPickIDs : public QObject
{
    Q_OBJECT
public:
    QStringList IDs;
};

// Position (from 0) of Value in the comma list Setting, compared exactly; 0
// when Value is empty or not there.
int EnumIndexOf(const QString &Setting, const QString &Value);
// The identifier at the position of the item equal to Text (letter case
// ignored); "0" when no item matches.
QString PickItemID(const QString &Text, const QStringList &IDs, const QStringList &Items);
// A text read as a Boolean: "True"/"False" in any letter case or a number
// (not 0 is true); false in ok otherwise.
bool ParamTextToBool(const QString &Text, bool *ok = nullptr);

// ---- the parameters and their side lists

class TFilterParams
{
public:
    TFilterParams() = default;
    ~TFilterParams();
    TFilterParams(const TFilterParams &) = delete;
    TFilterParams &operator=(const TFilterParams &) = delete;

    // Takes the list (owned when Owned) and builds the side lists: a
    // TFilterObject for kinds 2 and 7, a TFilterPickIDs for kind 9, "0" in
    // RefIDs for every parameter (again for the same list, after sorting it).
    // A bad reference setting raises its message.
    void SetList(TpdReportInfoBaseList *List, bool Owned);
    TpdReportInfoBaseList *List() const { return m_list; }
    int Count() const;
    TpdReportInfoBase *Param(int Index) const;
    int Kind(int Index) const;
    int IndexOf(const QString &NameEng) const;
    TFilterObject *FilterObject(int Index) const;
    TFilterPickIDs *PickIDs(int Index) const;
    // Frees the objects handed to the last script run.
    void ClearScriptObjects() { ScriptObjects.clear(); }

    std::vector<std::unique_ptr<QObject>> RowObjects;
    QStringList RefIDs;
    std::vector<std::unique_ptr<QObject>> ScriptObjects;

private:
    // The list's owner (a session) may free it first.
    QPointer<TpdReportInfoBaseList> m_list;
    bool m_owned = false;
};

// What an editor form shows for each parameter.
class IFilterValues
{
public:
    virtual ~IFilterValues() = default;
    // The value as text, as the user sees it (empty when empty).
    virtual QString Text(int Index) const = 0;
    // Puts a text into the value (a saved value, an emptied row, a choice).
    virtual void SetText(int Index, const QString &Text) = 0;
    // The check state of a kind 5 value.
    virtual bool Checked(int Index) const { return ParamTextToBool(Text(Index)); }
    virtual void SetChecked(int Index, bool On) { SetText(Index, On ? QStringLiteral("True") : QStringLiteral("False")); }
    // The items of a kind 9 value, at the positions of its identifiers.
    virtual QStringList PickItems(int Index) const = 0;
    // The key of a kind 13 value: a value, an array (several key fields) or null.
    virtual QVariant LookupKey(int Index) const { return QVariant(); }
};

// ---- filter templates

// Expands a reference book's filter template: the first "{value}" becomes
// ValueText, every other "{name}" the value of the parameter NameEng = name
// (kind 2: its chosen identifier, kind 7: its chosen identifiers joined with
// ",", "0" when none, others: the value's text); a name that is no parameter
// loses its braces. Each "{" pairs with the first "}" after it; without one the
// rest stays as written. Values go in as SQL literals (see above).
QString ExpandFilterTemplate(const QString &Template, const QString &ValueText, const TFilterParams &Params,
                             const IFilterValues &Values);
// The free-layout rule: only a template holding "{value}" in small letters
// is expanded, and then every "{value}" in any letter case becomes Text.
QString ExpandControlFilter(const QString &Template, const QString &Text);
// Value inserted into SQL text that ends with Before: see the header.
QString SqlTemplateValue(const QString &Before, const QString &Value, bool Identifier);

// ---- script variables

// Declares the filter script's variables of every parameter for the form
// (the suffixes "_VAL"/"_list" of the grids, "_Text" of the free layout).
// The objects made for the script go to Params.ScriptObjects (emptied first).
// The vertical grid empties a reference row with nothing chosen and a
// drop-down row whose text is no item, as it declares them.
void AddParamScriptVariables(TfsScript &Script, TFilterParams &Params, IFilterValues &Values, TParamForm Form);
// The value one parameter's variable N gets (the vertical grid's single
// value): invalid for kinds without a variable and unknown names; no row is emptied.
QVariant ParamScriptValue(const TFilterParams &Params, const IFilterValues &Values, TParamForm Form, int Index);

// ---- the saved values ("Settings.list")

// One line per parameter: NameEng, TAB, the value's text, then the kind's
// extra fields. Written whole in the system's code page.
void SaveParamValues(const QString &FileName, const TFilterParams &Params, const IFilterValues &Values, TParamForm Form);
// Reads the file when it exists; lines are matched by their first field.
void LoadParamValues(const QString &FileName, TFilterParams &Params, IFilterValues &Values, TParamForm Form);

// ---- values of a form

// "(" + Name + " = " + text + ") " for every parameter whose text is not blank.
QString ParamValuesCaption(const TFilterParams &Params, const IFilterValues &Values, bool SkipCategories);
// Empties every value; reference identifiers become "0", chosen records are freed.
void ClearParamValues(TFilterParams &Params, IFilterValues &Values);

// ---- choosing for a reference parameter

// The reference button of a kind 2 value: the book chosen from with the
// expanded Filter; on a choice RefIDs[i] and the value's text are set. Parts
// outside MinParts..MaxParts raise "Неверная настройка <setting>".
// With four or more parts the node filter of the setting applies. EmptyText
// stands for a chosen record whose display value is empty.
bool ChooseParamRef(TFilterParams &Params, IFilterValues &Values, int Index, const QString &Filter, int MaxParts,
                    const QString &EmptyText = QString());
// Button 0 of a kind 7 value adds chosen records; other buttons open the
// chosen-values window ("TFormBaseFilter" as a chooser in list mode 1 with the
// parameter's TFilterObject). The value's text becomes the chosen names.
bool ChooseParamMulti(TFilterParams &Params, IFilterValues &Values, int Index, int Button, const QString &Filter);
