#pragma once
// Small reference books kept in plain list windows with in-grid editing:
// vehicle owners (6058), delivery types (6059), vehicles (6064), non-working
// days (6062), purchase purposes (6052), rate types (6065) and rate settings
// per task (6095). Each window is its columns; what they add beyond that is
// their list modes.
#include "form_base_grid_dlg.h"
#include "form_base_nsi.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_small_books.h"
#include <functional>

// A grid column of a small book. A column with Book chooses its value from
// that book into the identifier property KeyField (ListMode and ModeValue
// for the chooser); a column with PickItems is a drop-down of those names,
// filled each time the window is shown.
struct TSmallBookColumn
{
    const char *Field;
    const char *Caption;
    int Width = 100;
    bool ReadOnly = false;
    bool Visible = true;
    int MaxLength = 0;
    int Book = 0;
    const char *KeyField = nullptr;
    int ListMode = -100;
    std::function<QVariant()> ModeValue = {};
    std::function<QStringList()> PickItems = {};
};

// The columns of a small book's window, its choosers and its pick lists.
class TSmallBook : public QObject
{
    Q_OBJECT
public:
    TSmallBook(TFormBaseCxGrid *Window, const QList<TSmallBookColumn> &Columns);
    void FillPickLists();
    // The chooser of the column of Field for the current row; true when a record was chosen.
    bool Choose(const QString &Field);
    // Clears the chosen record of the current column (editing rows only).
    bool ClearCurrent();
    // Backspace and Delete in a chooser column of an edited row clear it.
    bool ClearByKeys = false;

private:
    const TSmallBookColumn *column(const QString &Field) const;
    TFormBaseCxGrid *m_window;
    QList<TSmallBookColumn> m_columns;
};

// The rows of Field = Value; when there are none, those of Field = 0.
TPDList *ListOrCommon(const QMetaObject *ListClass, const QMetaObject *PDClass, TFWObject *Session,
                      const QString &Field, TObjectID Value);

#define SMALL_BOOK_CLASS(Class, Base, PD, Num, Revision)                                                     \
public:                                                                                                      \
    static const QMetaObject *GetPDClass() { return &PD::staticMetaObject; }                                \
    static const QMetaObject *GetPDListClass() { return &PD##List::staticMetaObject; }                      \
    static int GetTreeNum() { return Num; }                                                                  \
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }                               \
    static QString GetRevision() { return Base::GetRevision() + QStringLiteral(Revision); }                 \
    TSmallBook *Book;                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    void FormShow() override                                                                                 \
    {                                                                                                        \
        Book->FillPickLists();                                                                               \
        Base::FormShow();                                                                                    \
    }                                                                                                        \
                                                                                                             \
public:

// "Владелец транспорта"; list mode 1: the owners of the consignee of the mode
// value, else those without a consignee.
class TFormOwnerAuto : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormOwnerAuto)
    SMALL_BOOK_CLASS(TFormOwnerAuto, TFormBaseEQGrid, TpdOwnerAuto, 6058, "$Revision:1.0$")
    TFormOwnerAuto(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

// "Типы доставки": codes kept in upper case.
class TFormTypeDostavka : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTypeDostavka)
    SMALL_BOOK_CLASS(TFormTypeDostavka, TFormBaseEQGrid, TpdTypeDostavka, 6059, "$Revision:1.0$")
    TFormTypeDostavka(QWidget *AOwner, const QString &Section);
};

// "Транспортные средства"; list mode 1: the vehicles of the type of the mode
// value. Backspace or Delete in the carrier or route column of an edited row
// clears it.
class TFormCurrier : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrier)
    SMALL_BOOK_CLASS(TFormCurrier, TFormBaseDBGrid, TpdCurrier, 6064, "$Revision:1.0$")
    TFormCurrier(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

// "Нерабочие дни"; list mode 1: the rows of the employee of the mode value,
// whom new rows get too.
class TFormEmployesSalaryFrez : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormEmployesSalaryFrez)
    SMALL_BOOK_CLASS(TFormEmployesSalaryFrez, TFormBaseDBGrid, TpdEmployesSalaryFrez, 6062, "$Revision:1.0$")
    TFormEmployesSalaryFrez(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

// "Цель приобретения"; list mode 1: the purposes of the organisation of the
// mode value, else the common ones.
class TFormObjectPriobretenia : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormObjectPriobretenia)
    SMALL_BOOK_CLASS(TFormObjectPriobretenia, TFormBaseNSI, TpdObjectPriobretenia, 6052, "$Revision:1.0$")
    TFormObjectPriobretenia(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

// "Типы курсов".
class TFormKursType : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormKursType)
    SMALL_BOOK_CLASS(TFormKursType, TFormBaseDBGrid, TpdKursType, 6065, "$Revision:1.0$")
    TFormKursType(QWidget *AOwner, const QString &Section);
};

// "Настройка курсов": the rate type of each task and operation.
class TFormCourseTypeTask : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCourseTypeTask)
    SMALL_BOOK_CLASS(TFormCourseTypeTask, TFormBaseDBGrid, TpdCourseTypeTask, 6095, "$Revision:1.0$")
    TFormCourseTypeTask(QWidget *AOwner, const QString &Section);
};

void registerSmallListForms();
