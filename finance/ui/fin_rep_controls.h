#pragma once
// Small pieces the finance report windows share: their pickers and the dates
// of their period edits.
#include "fw_types.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class GridButtonEdit;
class TDMSession;
class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class GridDateEdit;
class QWidget;
class TFormBaseReportBase;
class TfrxDataSource;
class TfrxReport;

namespace finrep {
// The edit's date; 0 when it holds none.
TDateTime dateOf(const GridDateEdit *Edit);
// A picker edit with one button whose text only the picker writes.
GridButtonEdit *picker(QWidget *Parent, const char *Name);
// The key and the shown text of a chooser's answer for a key such as "id;kod".
void chosenPair(const QVariant &Value, TObjectID &ID, QString &Text);
// A row with the period edits From and To, the second after the label ToLabel.
QWidget *periodRow(QWidget *Parent, GridDateEdit *&From, GridDateEdit *&To, const QString &ToLabel);
// The hidden choice "Белые", "Серые", "Все" as a row of Layout, and the
// action (Ctrl+Alt+P) of Form that shows and hides it.
QAction *hiddenTypeX(QWidget *Form, QFormLayout *Layout, QComboBox *&Combo, QLabel *&Label);
// Chooses from the book Book by Key ("id;kod" and the like): the key goes to
// ID, the shown text to Edit; false when nothing was chosen.
bool choosePair(const QString &Key, int Book, TObjectID &ID, GridButtonEdit *Edit);
// The user's work period into the edits (each date only when set); the
// national currency into Edit, its identifier the answer (0 without one).
TObjectID showWorkDefaults(TDMSession *Session, GridDateEdit *From, GridDateEdit *To, GridButtonEdit *Currency);
// The owner from the users book (6060) into Edit; false when nothing was chosen.
bool chooseOwner(GridButtonEdit *Edit);
// The edit's date as text ("dd.mm.yyyy"); empty when it holds none.
QString dateText(const GridDateEdit *Edit);
// Delete pressed in the picker Edit calls Clear (the edit's text is the caller's).
void clearOnDelete(GridButtonEdit *Edit, std::function<void()> Clear);
// Binds Report once for Form: the shipped template when none was found, the
// list's dataset Master (unless the template has it), the dataset Detail, and
// Resolve answering before the report's own variables.
void bindPrintSources(TFormBaseReportBase *Form, TfrxReport *Report, const std::shared_ptr<TfrxDataSource> &Master,
                      const std::shared_ptr<TfrxDataSource> &Detail,
                      std::function<bool(const QString &, QVariant &)> Resolve);
} // namespace finrep
