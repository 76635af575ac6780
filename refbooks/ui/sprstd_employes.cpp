/*
 * Shows the employee book in a grid filled according to the list mode. CreateListForMode turns the
 * opener's mode value into bound parameters of a named script, calls a list constructor directly,
 * or leaves the mode to the base form. Insert, copy and edit run in the employee dialog through
 * DialogExecute, which saves the employee that comes back and then fills an empty tab number. Rows
 * posted in the grid itself pass the tab-number check before the post and get the same default
 * after it.
 */
#include "sprstd_employes.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "sprstd_employes_dlg.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>

namespace {

// The n-th element of a mode value given as a list of values.
QVariant element(const QVariant &Value, int N) { return Value.toList().value(N); }

// A mode value as the scripts take it: an identifier (0 for none) and a date
// (a TDateTime, 0 for none), whatever form the opener handed them in.
QVariant id(const QVariant &Value) { return QVariant::fromValue<qint64>(Value.toLongLong()); }
QVariant date(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::QDate: return dt::fromDate(Value.toDate());
    case QMetaType::QDateTime: return dt::fromDateTime(Value.toDateTime());
    // A number passes as it is; a value that is missing, such as an element beyond the end of the
    // list, converts to 0.
    default: return Value.toDouble();
    }
}

} // namespace

TFormEmployesq::TFormEmployesq(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Сотрудники"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "ФИО", 200));
    cols->addColumn(BookColumn("PdrName", "Подразделение", 140));
    cols->addColumn(BookColumn("TabNum", "*Таб. номер", 80));
    cols->addColumn(BookColumn("PostName", "Должность", 120));
    cols->addColumn(BookColumn("People.SexName", "Пол", 50));
    cols->addColumn(BookColumn("DatIn", "Принят", 80));
    cols->addColumn(BookColumn("DatOut", "Уволен", 80));
    cols->addColumn(BookColumn("Kod", "Код", 60, false, false));
    // Another employee's tab number only after the user agreed to it.
    auto post = FDataset->BeforePost;
    // Wraps the handler that was set before: it runs only once the tab number is accepted, and the
    // exception stops the post before that. A current object that is no employee skips the check.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        auto *e = qobject_cast<TpdEmployes *>(FDataset->CurrentObject());
        if (e && !TFormEmployesDlg::ConfirmTabNum(e))
            throw EAbort();
        if (post)
            post(D);
    };
    // "No" above is a silent refusal: the row stays in edit state.
    ShowPostRefusals(this);
    // Without this, one click would run the base form's handler and then DialogExecute.
    for (QAction *a : {aInsert, aCopy, aEdit})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { DialogExecute(emInsert); });
    connect(aCopy, &QAction::triggered, this, [this] { DialogExecute(emCopy); });
    connect(aEdit, &QAction::triggered, this, [this] { DialogExecute(emEdit); });
    resize(760, 420);
}

void TFormEmployesq::listByScript(const QString &Name, const QStringList &Params, const QVariantList &Values)
{
    // Params and Values are paired by position, so both lists need the same length and order.
    List = CreateListByBoundScript(&TpdEmployesList::staticMetaObject, GetSession(), &TpdEmployes::staticMetaObject,
                                   Name, Params, Values);
}

void TFormEmployesq::CreateListForMode()
{
    // Without parameters the value is an invalid QVariant, which id() turns into 0 and toString()
    // into an empty text.
    const QVariant v = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 2:
    // The mode number itself is the parameter: mode 2 asks for IsMol 2, mode 3 for IsMol 3.
    case 3: listByScript(QStringLiteral("CreateByIsMol"), {QStringLiteral("IsMol")}, {ListMode}); return;
    case 6:
        // The opener passes a list, with OrgID first and Dat second; if only one element is given,
        // Dat goes in as 0.
        listByScript(QStringLiteral("CreateByOrgIdDat"), {QStringLiteral("OrgID"), QStringLiteral("Dat")},
                     {id(element(v, 0)), date(element(v, 1))});
        return;
    case 7: listByScript(QStringLiteral("CreateByOrgId"), {QStringLiteral("OrgID")}, {id(v)}); return;
    // Typed text goes to the script as a parameter, never into its SQL.
    case 8: listByScript(QStringLiteral("CreateLikeName"), {QStringLiteral("aName")}, {v.toString().toUpper()}); return;
    case 9:
        // The opener's value plays no part in this mode; the three dates come from the program's
        // own period and work date.
        listByScript(QStringLiteral("CreateByWorkPeriod"),
                     {QStringLiteral("DatBeg"), QStringLiteral("DatEnd"), QStringLiteral("DatWork")},
                     {GetDateWPeriodBegin(), GetDateWPeriodEnd(), GetDateWork()});
        return;
    case 10: List = TpdEmployesList::CreateByClass(GetSession(), &TpdEmployes::staticMetaObject); return;
    case 11: List = TpdEmployesList::CreateBySalaryOrg(GetSession(), v.toLongLong()); return;
    case 12: listByScript(QStringLiteral("CreateForSamostNalet"), {}, {}); return;
    case 13: listByScript(QStringLiteral("CreateByPdrId"), {QStringLiteral("PdrID")}, {id(v)}); return;
    case 14:
        // The text comes first and is upper-cased as in mode 8; PdrID is the second element.
        listByScript(QStringLiteral("CreateLikeNameByPdr"), {QStringLiteral("aName"), QStringLiteral("PdrID")},
                     {element(v, 0).toString().toUpper(), id(element(v, 1))});
        return;
    case 15:
        listByScript(QStringLiteral("CreateByPdrPost"), {QStringLiteral("PdrID"), QStringLiteral("PostID")},
                     {id(element(v, 0)), id(element(v, 1))});
        return;
    // The modes that the base form adds to GetListModes end up here.
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

void TFormEmployesq::DefaultTabNum(TpdEmployes *Employee)
{
    // Needs a stored row, as the identifier becomes the number: an employee with identifier 57 and
    // no tab number is saved again with "57". A number already present is kept, so a second call
    // changes nothing.
    if (Employee && Employee->TabNum().isEmpty() && Employee->GetID() != 0) {
        Employee->SetTabNum(QString::number(Employee->GetID()));
        Employee->Save();
    }
}

void TFormEmployesq::AfterPostRecord()
{
    TFormBaseCxGridNSI::AfterPostRecord();
    DefaultTabNum(qobject_cast<TpdEmployes *>(CurrentObject()));
}

void TFormEmployesq::DialogExecute(int Mode)
{
    if (ReadOnly())
        return;
    // An EAbort that arrives here ends the command without a message, and an EVeltraError shows
    // its text; other exceptions pass on to the caller.
    try {
        if (Mode == emEdit) {
            auto *e = qobject_cast<TpdEmployes *>(CurrentObject());
            // Both must agree: the employee itself and the form's check of the current row.
            if (!e || !e->CanEdit() || !CanEditCurrent())
                return;
            if (ExecEditDialog(TFormClassOf<TFormEmployesDlg>(), e, emEdit, QVariant(), 0, Tree) != mrOk)
                return;
            e->Save();
            DefaultTabNum(e);
            return;
        }
        if (!CheckCanInsert())
            return;
        // The pointer frees the new employee on each way out: cancel, no source to copy, or an
        // exception. The object isn't added to the grid's list, which is why the list is refreshed
        // after the save.
        std::unique_ptr<TpdEmployes> e(new TpdEmployes(GetSession()));
        if (Mode == emCopy) {
            auto *source = qobject_cast<TpdEmployes *>(CurrentObject());
            if (!source)
                return;
            e->CopyFrom(source, false, true);
        }
        if (ExecEditDialog(TFormClassOf<TFormEmployesDlg>(), e.get(), Mode, QVariant(), 0, Tree) != mrOk)
            return;
        e->Save();
        DefaultTabNum(e.get());
        // Read after Save, when the employee has its identifier, and kept to find the row again in
        // the refreshed list.
        const TObjectID id = e->GetID();
        RefreshList();
        LocateValue(QStringLiteral("ID"), id);
    } catch (const EAbort &) {
    } catch (const EVeltraError &err) {
        Ui().message(err.message(), UiMessageKind::Error);
    }
}
