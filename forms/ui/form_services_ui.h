#pragma once
// The window side of the form framework's services: drop-down lists filled
// from reference books, the pickers and lookup editors of the dialogs, and
// the identifier look-up of the imports.
#include "form_services.h"

class QComboBox;
class TFormBinder;
class TqdlDBLookupEdit;
class TqdlDBNsiEdit;
class VerticalGridModel;

// The names of FillRefBookList into the combo box (items and selection
// cleared first), their identifiers into IDList.
void FillRefBookCombo(TDMSession *Session, QComboBox *ComboBox, const QString &PDClassName, const QString &NameField,
                      const QString &Filter, QStringList &IDList);
// The names appended to the pick items of the vertical-grid row RowName, the
// identifiers to IDList.
void FillRefBookLookupItems(TDMSession *Session, VerticalGridModel *Grid, const QString &RowName,
                            const QString &PDClassName, const QString &NameField, const QString &Filter,
                            QStringList &IDList);
// Fills a picker from its reference book (SelectPDClass, SelectFieldName,
// SelectFilter, SelectFilterOrder) and binds it to DataSource.
void FillNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource);
void FillCxNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource);
// Reloads the own list of a lookup editor through the main session.
void LoadLookupEditList(TqdlDBLookupEdit *Edit);
// The set-up of a lookup editor's own list: "ID" and the first field of
// SelectFieldList (text of 250).
void SetupLookupEdit(TqdlDBLookupEdit *Edit);
// Button 1 edits the current record in the dialog SelectDlgFormName (a new
// record when the identifier is 0), button 2 adds one; after OK the list is
// reloaded and the chosen record shown.
void LookupEditButton(TqdlDBLookupEdit *Edit, int Button);

// The identifier of a reference-book record found by Value: 0 for an empty
// Value; one match gives its identifier, several let the user choose, none
// adds a record when AddIfNotFound; 0 then becomes Default.
TObjectID GetRefBookID(int RefBookNum, int ListMode, const QVariant &Value, TObjectID Default,
                       const QVariant &ModeValue, bool AddIfNotFound);

// Installs the lookup procedures of the framework.
void registerFormsUiModule();
