/*
 * Two reference grids cover units of measure and the ratios between them. The unit grid is
 * read-only in its cells and sends adding, editing and viewing to one unit dialog, with rights and
 * a row lock settled before an edit opens. The adding path works on an object of its own and
 * commits here, while the editing path works on the list's current object and reads back what the
 * dialog committed. Both end by reading the list again and locating the unit by its identifier.
 * The ratio grid groups its columns into bands and can be narrowed to one unit through its mode
 * value.
 */
#include "sprstd_ediz.h"
#include "form_base_grid_dlg.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_core.h"
#include "sprstd_ediz_dlg.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <memory>

TFormEDIZ::TFormEDIZ(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Единицы измерения"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("NameShort", "Кратк. наимен.", 110, true));
    cols->addColumn(BookColumn("NameFull", "Полное наимен.", 200, true));
    GridColumn del = BookColumn("FlagDel", "Делимое", 70, true);
    // The check editor compares the field with these two texts, so the flag has to arrive as 1 or
    // 0.
    del.editorKind = GridEditorKind::Check;
    del.checkedValue = QStringLiteral("1");
    del.uncheckedValue = QStringLiteral("0");
    cols->addColumn(del);
    cols->addColumn(BookColumn("EDIZBaseNameShort", "Базовая", 110, true));
    cols->addColumn(BookColumn("RoundTo", "Округление", 90, true));
    // The form's existing handlers are dropped before the new ones are connected; otherwise a
    // click would run both, and the unit dialog would not be the only way in.
    for (QAction *a : {aInsert, aEdit, aForm})
        disconnect(a, &QAction::triggered, this, nullptr);
    aCopy->setVisible(false);
    connect(aInsert, &QAction::triggered, this, [this] { AddExecute(); });
    connect(aEdit, &QAction::triggered, this, [this] { DialogExecute(emEdit); });
    OnForm = [this] { DialogExecute(emView); };
    resize(700, 420);
}

// Missing parameters count as auto-commit. AddExecute asks this before committing, so that a
// caller who turned it off keeps control of the transaction.
bool TFormEDIZ::autoCommit() const { return !GetParams() || GetParams()->AutoCommit; }

void TFormEDIZ::AddExecute()
{
    if (ReadOnly() || !CheckCanInsert())
        return;
    TDMSession *session = GetSession();
    std::unique_ptr<TpdEDIZ> u(new TpdEDIZ(session));
    TObjectID id = 0;
    try {
        // Saved first: the conversion rows of the dialog refer to it.
        u->SetModified(true);
        u->Save();
        id = u->GetID();
        // Anything but OK is undone by deleting the unit rather than by a rollback, so both
        // outcomes go on to the same commit below. Setting id to 0 then keeps the form from
        // looking for the deleted row.
        if (ExecDialogForObject(TFormClassOf<TFormEDIZDlg>(), u.get(), emInsert, session, nullptr) != mrOk) {
            u->Delete();
            id = 0;
        }
    } catch (...) {
        u.reset();
        if (autoCommit())
            session->Commit();
        RefreshExecute(true);
        throw;
    }
    if (autoCommit())
        session->Commit();
    RefreshExecute(true);
    if (id != 0)
        LocateValue(QStringLiteral("ID"), QVariant::fromValue<qint64>(id));
}

// A request to edit may end differently: a read-only form turns it into viewing, missing rights
// stop it with a message, and a failed lock stops it after a rollback. Viewing takes no lock and
// leaves the list as it is.
void TFormEDIZ::DialogExecute(int Mode)
{
    auto *u = qobject_cast<TpdEDIZ *>(CurrentObject());
    if (!u)
        return;
    TDMSession *session = GetSession();
    if (Mode == emEdit) {
        if (ReadOnly())
            Mode = emView;
        else if (!CanEditCurrent()) {
            Ui().message(QStringLiteral("Нет прав на редактирование данной записи"), UiMessageKind::Information,
                         QStringLiteral("Предупреждение"));
            return;
        }
    }
    // Taken before the dialog, since u belongs to the list and must not be used once the list has
    // been read again.
    const QVariant key = QVariant::fromValue<qint64>(u->GetID());
    if (Mode == emEdit) {
        TRowLocks locks;
        if (!CheckLockState(locks.Lock(u))) {
            session->Rollback();
            return;
        }
        // The lock guard goes out of scope with this block, before the dialog opens; Keep() lets
        // the lock last beyond it.
        locks.Keep();
    }
    // The result is not tested: after an edit the list is read again even if the dialog was
    // cancelled.
    ExecDialogForObject(TFormClassOf<TFormEDIZDlg>(), u, Mode, session, nullptr);
    if (Mode != emEdit)
        return;
    // What the dialog committed is read back.
    RefreshExecute(true);
    LocateValue(QStringLiteral("ID"), key);
}

TFormEdizRecalc::TFormEdizRecalc(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Соотношение единиц измерения"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("NomName", "Числитель", 160, true));
    cols->addColumn(BookColumn("DeNomName", "Знаменатель", 160, true));
    cols->addColumn(BookColumn("Nom", "Числитель", 90));
    cols->addColumn(BookColumn("DeNom", "Знаменатель", 90));
    cols->addColumn(BookColumn("Kod", "Код", 60, true, false));
    cols->addColumn(BookColumn("LinkID", "Ссылка", 60, true, false));
    // Returns the index of the new band, which the loop below assigns to the columns.
    const auto band = [cols](const QString &Caption) {
        GridBand b;
        b.caption = Caption;
        return cols->addBand(b);
    };
    const int names = band(QStringLiteral("Наименование ед. изм."));
    const int ratio = band(QStringLiteral("Коэфициент деления"));
    const int other = band(QStringLiteral("Прочее"));
    // By field: the base form's row-number column comes first and stays with the names.
    for (int i = 0; i < cols->count(); ++i) {
        const QString f = cols->at(i).fieldName;
        // Nom and DeNom go to the ratio band, Kod and LinkID to the last one, and whatever else is
        // there, such as NomName, to the names.
        cols->edit(i).bandIndex = f == QLatin1String("Nom") || f == QLatin1String("DeNom")     ? ratio
                                  : f == QLatin1String("Kod") || f == QLatin1String("LinkID") ? other
                                                                                                : names;
    }
    cols->setShowBands(true);
    cols->changed();
    resize(640, 400);
}

// Mode 1 filters on the numerator: a mode value of 25 lists the rows whose NominatorID is 25.
// Without parameters the value converts to 0, so the filter asks for unit 0 and does not widen to
// all rows. Other modes use the base list.
void TFormEdizRecalc::CreateListForMode()
{
    if (ListMode != 1) {
        TFormBaseNSI::CreateListForMode();
        return;
    }
    const QVariant unit = GetParams() ? GetParams()->ModeValue : QVariant();
    List = TPDList::CreateByFilterValues(&TpdEDIZRecalcList::staticMetaObject, GetSession(),
                                         &TpdEDIZRecalc::staticMetaObject, QStringLiteral("NominatorID"),
                                         QVariant::fromValue<qint64>(unit.toLongLong()));
}
