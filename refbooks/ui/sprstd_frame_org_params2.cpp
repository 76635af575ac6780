/*
 * Shows the stored values of one organisation and parameter, and lets the user change a value by
 * typing or by choosing from a book. RefreshList loads the rows into m_list, which this frame owns
 * and the grid's dataset reads. Before a row is edited, beforeEdit sets up the value column for
 * that row's parameter; the column's button leads through ValueButtonClick to ChooseOrgParamValue.
 * The host sets FrameOrgID and FrameOrgParamID before it calls RefreshList.
 */
#include "sprstd_frame_org_params2.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_org.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>

namespace {
// Latin-1 is enough for field and object names; Cyrillic captions go through BookColumn, which
// reads UTF-8.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }
} // namespace

TFrameOrgParams2::TFrameOrgParams2(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(S("FrameOrgParams2"));
    GridColumnSet *cols = DBGrid->columns();
    cols->addColumn(BookColumn("Org.Name", "Организация", 160, true));
    cols->addColumn(BookColumn("OrgParams.NameRus", "Название", 160, true));
    GridColumn value = BookColumn("Fvalue", "Значение ", 200);
    value.editorKind = GridEditorKind::Button;
    cols->addColumn(value);
    GridColumn check = CheckColumn("IsClosed", "Check", 60);
    // The column gets a name other than its field's, and SetClosingAllowed looks it up by that
    // name.
    check.name = S("Check");
    cols->addColumn(check);
    cols->addColumn(BookColumn("CommitUser", "Владелец ", 90, true));
    for (const char *f : {"ID", "OrgId", "FvalueID"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    FDataset->AddField(S("IsClosed"), FieldType::Integer);
    for (const char *f : {"Org.Name", "OrgParams.NameRus", "OrgParams.Parameter", "Fvalue", "CommitUser"})
        FDataset->AddField(S(f), FieldType::String);

    // Buttons of other columns are ignored. An abort ends the click silently, while any other
    // EVeltraError, such as a parameter with a wrong book, is shown as a message.
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (DBGrid->columns()->at(Column).name != S("Fvalue"))
            return;
        try {
            ValueButtonClick();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    // The list is the script's; rows are neither added nor deleted.
    for (QAction *a : {aRefresh, aInsert, aCopy, aDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    // The old handler was cut above, so a refresh runs RefreshList alone.
    connect(aRefresh, &QAction::triggered, this, [this] { RefreshList(); });
    // The hook already set on the dataset is kept and called after the column has been set up;
    // replacing it outright would lose it.
    auto inherited = FDataset->BeforeEdit;
    FDataset->BeforeEdit = [this, inherited](TDataSet *D) {
        beforeEdit();
        if (inherited)
            inherited(D);
    };
    SetClosingAllowed(false);
}

// The list is detached first: m_list is destroyed before the base class part, whose dataset would
// otherwise still point to it.
TFrameOrgParams2::~TFrameOrgParams2() { SetList(nullptr); }

int TFrameOrgParams2::column(const char *Name) const { return DBGrid->columns()->indexOf(S(Name)); }

void TFrameOrgParams2::RefreshList()
{
    // reset destroys the previous list, so the dataset has to let go of it beforehand.
    SetList(nullptr);
    m_list.reset(CreateListByBoundScript(&TpdOrgParamsValuesList::staticMetaObject, MainSession(),
                                         &TpdOrgParamsValues::staticMetaObject, S("CreateByOrgIDType"),
                                         {S("OrgID"), S("OrgParamID")},
                                         {QVariant::fromValue<qint64>(FrameOrgID),
                                          QVariant::fromValue<qint64>(FrameOrgParamID)}));
    SetList(m_list.get());
}

// Fits the value column to the row about to be edited. A parameter that names a book gets the
// button editor, one with an empty "Parameter" gets plain text. The editor and the lock belong to
// the column rather than to a cell, so they have to be set again for each row.
void TFrameOrgParams2::beforeEdit()
{
    auto *value = qobject_cast<TpdOrgParamsValues *>(CurrentObject());
    if (!value)
        return;
    const int row = FDataset->CurrentRow();
    GridColumn &c = DBGrid->columns()->edit(column("Fvalue"));
    // A value chosen from a book is changed by choosing again only.
    c.readOnly = value->FvalueID() != 0;
    TpdOrgParams *param = value->OrgParams();
    c.editorKind = param && !param->Parameter().isEmpty() ? GridEditorKind::Button : GridEditorKind::Text;
    DBGrid->columns()->changed(false);
    // Announcing the column change may move the current row, and the edit has to start on the row
    // it was asked for.
    if (FDataset->CurrentRow() != row)
        FDataset->GotoBookmark(row);
}

// Does nothing on a read-only frame, on a row without a parameter, or for a parameter that names
// no book.
void TFrameOrgParams2::ValueButtonClick()
{
    auto *value = qobject_cast<TpdOrgParamsValues *>(CurrentObject());
    if (!value || ReadOnly() || !value->OrgParams())
        return;
    const QString parameter = value->OrgParams()->Parameter();
    if (parameter.isEmpty())
        return;
    DBGrid->columns()->edit(column("Fvalue")).readOnly = false;
    DBGrid->columns()->changed(false);
    qint64 id = 0;
    QString text;
    if (!ChooseOrgParamValue(value->OrgParams(), id, text))
        return;
    // The row enters edit state only after a record was chosen, so a cancelled choice does not
    // start an edit.
    if (!FDataset->Editing())
        FDataset->Edit();
    // Identifier and text are written together: a nonzero FvalueID is what makes beforeEdit lock
    // the text against typing.
    FDataset->FieldByName(S("FvalueID"))->SetValue(QVariant::fromValue<qint64>(id));
    FDataset->FieldByName(S("Fvalue"))->SetValue(text);
}

// With "6021;Name" the book is 6021 and the requested fields are "ID;Name", so the answer is a
// pair of identifier and name. On a cancelled choice ID and Text keep what the caller put there.
// Param must not be null.
bool ChooseOrgParamValue(TpdOrgParams *Param, qint64 &ID, QString &Text)
{
    const QString parameter = Param->Parameter();
    const QStringList parts = parameter.split(QLatin1Char(';'));
    bool isNumber = false;
    const int book = parts.value(0).trimmed().toInt(&isNumber);
    if (!isNumber)
        throw EVeltraError(QStringLiteral("Неверный справочник параметра: %1").arg(parameter));
    QVariant chosen;
    if (!ChooseFromRefBook(S("ID;") + parts.value(1).trimmed(), chosen, book))
        return false;
    const QVariantList pair = chosen.toList();
    ID = pair.value(0).toLongLong();
    Text = pair.value(1).toString();
    return true;
}

void TFrameOrgParams2::SetClosingAllowed(bool Value)
{
    aDelete->setVisible(Value);
    GridColumnSet *cols = DBGrid->columns();
    GridColumn &check = cols->edit(column("Check"));
    check.readOnly = !Value;
    check.tabStop = Value;
    // These columns stay read-only whatever Value is.
    for (const char *name : {"Org.Name", "OrgParams.NameRus", "CommitUser"})
        cols->edit(column(name)).readOnly = true;
    cols->changed(false);
}
