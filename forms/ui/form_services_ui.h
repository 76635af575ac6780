#pragma once
// The window side of the form framework's services: drop-down lists filled
// from reference books, the pickers and lookup editors of the dialogs, the
// look-up of an identifier by value, one record of a book opened or edited
// without its list, the import's question for a missing record, and the
// small window utilities (currency formats, a page shown in a browser).
#include "form_services.h"

class QComboBox;
class QStandardItemModel;
class QTextBrowser;
class GridColumnSet;
class TFormBaseCxGrid;
class TFormBinder;
class TPDObject;
class TpdCurrency;
class TqdlDBLookupEdit;
class TqdlDBNsiEdit;
class VerticalGridModel;
struct VerticalGridRow;

// ---- lists filled from a reference book (the query of FillListFromRefBook)

// The combo's items (cleared first, none selected) with the names; their
// identifiers appended to IDs.
void FillComboFromRefBook(TDMSession *Session, QComboBox *Combo, const QString &PDClassName, const QString &NameField,
                          const QString &Filter, QStringList &IDs);
// The names appended to the pick items of the vertical-grid row RowName, the
// identifiers to IDs.
void FillRowFromRefBook(TDMSession *Session, VerticalGridModel *Grid, const QString &RowName,
                        const QString &PDClassName, const QString &NameField, const QString &Filter,
                        QStringList &IDs);
// A picker filled from its reference book (SelectPDClass, SelectFieldID,
// SelectFieldName, SelectFilter, SelectFilterOrder) and bound to
// DataSource; without a class, a name or a key field it is left empty.
void FillNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource);
void FillCxNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource);
// A look-up list on a vertical-grid row: Expressions, Aliases, Captions and
// Widths are ";" lists (the first three of equal length, else "Количество
// полей не совпадает"). Dataset receives the rows of LookupRowSQL (the
// caller keeps it as long as the row); the row shows the aliases captioned
// from Captions, each at least 50 wide and, when Widths has an item for
// every alias, that wide (50 for an item that is no number). Its key is
// KeyFieldNames (";"; the value is then of any type), else "ID".
void SetupRowLookup(TDMSession *Session, VerticalGridRow &Row, const QString &PDClassName,
                    const QString &Expressions, const QString &Aliases, const QString &Captions,
                    const QString &Widths, const QString &KeyFieldNames, const QString &Filter,
                    QStandardItemModel *Dataset);

// A drop-down column of a list window: the grid column named Column becomes
// a lookup over the rows of LookupRowSQL of the window's session (Expressions,
// Aliases, Captions as there, "Количество полей не совпадает" when their
// counts differ; Widths as for SetupRowLookup), keyed by "ID" and ordered by
// the first alias. The cell shows the first alias of the row's key (nothing
// for a key the list lacks) and a choice writes the key into the row's field.
// The returned dataset belongs to the window and is freed with it.
QStandardItemModel *SetupLookupColumn(TFormBaseCxGrid *Window, const QString &Column, const QString &PDClassName,
                                      const QString &Expressions, const QString &Aliases, const QString &Captions,
                                      const QString &Widths = QString(), const QString &Filter = QString());

// ---- the lookup editor's services (installed into its hooks at start)

// The editor's own list before it is opened: "ID" and the first field of
// SelectFieldList (text of 250), holding the bound record's identifier
// (DataFieldID) and name (DataFieldName) only; the drop-down is as wide as
// the widths of SelectWithList and 10.
void SetupLookupEditList(TqdlDBLookupEdit *Edit);
// The full list through the main session (LookupEditListSQL).
void LoadLookupEditList(TqdlDBLookupEdit *Edit);
// Button 1 edits the bound record in the dialog SelectDlgFormName (adds one
// when the identifier is 0), button 2 always adds. A record to add is
// saved at once so that it has an identifier; cancelling its dialog
// deletes it again. After OK the list is reloaded and the bound record
// shows the record; in every case the edited object of the window the
// editor sits in is marked modified.
void LookupEditButtonClick(TqdlDBLookupEdit *Edit, int ButtonIndex);

// The presets of the lookup editors of countries and cities: class, list
// fields, captions and widths of the book, reopening the record ("1") after a
// choice. Countries are only chosen (both buttons hidden); a city added
// through its editor gets CountryValue, its country.
void SetupCountryLookup(TqdlDBLookupEdit *Edit);
void SetupCityLookup(TqdlDBLookupEdit *Edit, const QVariant &CountryValue);

// ---- one record of a book

// The identifier in book RefBookNum that matches Value (its text, or Text
// when Value is an array): empty text gives 0, book 0 Default. The book's
// window (made, never shown) lists the matches (CreateListByValue): one is
// the result without any window; of several the user chooses one (Default
// when none); none adds the record through the window's AddNotFound when
// AddIfNotFound (Default when that gives 0). A book without node or window
// class raises "Недоступен справочник №<n>".
TObjectID GetRefBookID(int RefBookNum, int ListMode, const QVariant &Value, TObjectID Default,
                       const QVariant &AddParam, const QString &Text, bool AddIfNotFound);
// Runs the edit command of book RefBookNum's list window over a list of the
// one record ID of Session (none: the main session); the window is never
// shown. ID 0 does nothing; Value has no effect.
void OpenRefBookRecord(TDMSession *Session, int RefBookNum, TObjectID ID);
void OpenRefBookRecordEx(TDMSession *Session, int RefBookNum, const QVariant &Value, TObjectID ID);
// Edits record ID of book RefBookNum's domain class in the reference-book
// dialog registered as DialogName (edit mode 1, Value given to it). Nothing
// is saved or committed here: the modal result tells what the user did
// (ID 0 does nothing and gives Cancel).
int EditRefBookRecord(TDMSession *Session, int RefBookNum, const QString &DialogName, TObjectID ID);
int EditRefBookRecordEx(TDMSession *Session, int RefBookNum, const QString &DialogName, TObjectID ID,
                        const QVariant &Value);
// The import's hook for a reference that has no local record
// (SetImportMatchHandler): asks whether to choose it from the book of
// Target's class; the identifier chosen, or 0 (the import then adds the
// record itself). A class that is not registered gives 0 without asking.
TObjectID AskChooseNotFound(TPDObject *Target, TPDObject *Source);

// ---- small window utilities

// The display format of an amount column: ",0." and a "0" per decimal of the
// currency (the absolute value of its RoundTo), six without a currency.
QString CurrencyDisplayFormat(const TpdCurrency *Currency);
void SetCurrencyColumnFormat(GridColumnSet *Columns, int Column, const TpdCurrency *Currency);
// The same for a column edited as an amount (currency editor); other columns are left alone.
void SetCxCurrencyColumnFormat(GridColumnSet *Columns, int Column, const TpdCurrency *Currency);
// Shows the page of the program's resource ResourceName (":/..." or
// "qrc:/...") in Browser; nothing when it is missing or empty.
void ShowResourceInBrowser(const QString &ResourceName, QTextBrowser *Browser);

// After a file was saved: "Открыть файл ?" (Yes, No, Cancel); Yes opens it with the shell.
void OfferToOpenFile(const QString &File);

// Installs the lookup procedures of the framework.
void registerFormsUiModule();
