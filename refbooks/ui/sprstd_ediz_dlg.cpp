/*
 * Edits one unit of measure above a grid of its conversion rows. The constructor builds the head
 * fields and banded columns and wires the signals; InitDialog then puts the unit's own row list
 * into the dataset and loads the three fields that aren't bound: base unit, rounding and the
 * divisible check. Those three write to the unit as the user acts, while the other edits go
 * through Bind. The divisible check decides whether the rows can be changed. Save posts the open
 * row, stores the unit and then its rows, and commits before the base form's own save.
 */
#include "sprstd_ediz_dlg.h"
#include "dataset_model.h"
#include "form_report_info.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_ediz.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kNoBook = QStringLiteral("Не могу найти справочник единиц измерения - 7011");

// The unit book's node, or the message and false.
bool unitBookFound()
{
    // Both choosers ask this before they open the book, so a missing book ends in one message and
    // leaves the unit and its rows as they were.
    if (FindTreeNode(7011))
        return true;
    Ui().message(kNoBook, UiMessageKind::Error);
    return false;
}
} // namespace

TFormEDIZDlg::TFormEDIZDlg(QWidget *AOwner, const QString &Section) : TFormBaseGridDetails(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Единицы измерения"));
    auto *head = new QGridLayout(PanelHead);
    // Makes a head edit tied to a field by name; InitDialog therefore sets no text for these edits
    // itself.
    const auto edit = [this](const char *Name, const char *Field) {
        auto *e = new TqdlDBEdit(PanelHead);
        e->setObjectName(QLatin1String(Name));
        Bind(e, QLatin1String(Field));
        return e;
    };
    const auto label = [this](const QString &Text) { return new QLabel(Text, PanelHead); };
    edNameShort = edit("edNameShort", "NameShort");
    edNameFull = edit("edNameFull", "NameFull");
    edpBase = new TqdlButtonEdit(PanelHead);
    edpBase->setObjectName(QStringLiteral("edpBase"));
    // The text is only the name of the unit behind EDIZBaseID, so it can't be typed; it changes
    // through the chooser or the Delete key.
    edpBase->lineEdit()->setReadOnly(true);
    edRoundTo = new QLineEdit(PanelHead);
    edRoundTo->setObjectName(QStringLiteral("edRoundTo"));
    edInword1 = edit("edInword1", "Inword1");
    edInword3 = edit("edInword3", "Inword3");
    edInword5 = edit("edInword5", "Inword5");
    edInwordSum = edit("edInwordSum", "InwordSum");
    chDel = new QCheckBox(QStringLiteral("Делимое"), PanelHead);
    chDel->setObjectName(QStringLiteral("chDel"));
    head->addWidget(label(QStringLiteral("Краткое")), 0, 0);
    head->addWidget(edNameShort, 0, 1);
    head->addWidget(label(QStringLiteral("Полное")), 0, 2);
    head->addWidget(edNameFull, 0, 3, 1, 3);
    head->addWidget(label(QStringLiteral("Базовая единица")), 1, 0);
    head->addWidget(edpBase, 1, 1);
    head->addWidget(label(QStringLiteral("Округление до ... -х знаков")), 1, 2);
    head->addWidget(edRoundTo, 1, 3);
    head->addWidget(chDel, 1, 4);
    head->addWidget(label(QStringLiteral("Прописью")), 2, 0);
    head->addWidget(label(QStringLiteral("1...")), 2, 1);
    head->addWidget(label(QStringLiteral("3...")), 2, 2);
    head->addWidget(label(QStringLiteral("5...")), 2, 3);
    head->addWidget(label(QStringLiteral("Сумма в...")), 2, 4);
    head->addWidget(edInword1, 3, 1);
    head->addWidget(edInword3, 3, 2);
    head->addWidget(edInword5, 3, 3);
    head->addWidget(edInwordSum, 3, 4);

    connect(edpBase, &GridButtonEdit::buttonClicked, this, [this] { ChooseBase(); });
    // The filter sits on the inner line edit because that widget receives the focus and the keys;
    // eventFilter compares with the same object.
    edpBase->lineEdit()->installEventFilter(this);
    // textEdited, unlike textChanged, doesn't fire on setText, so loading the value in InitDialog
    // doesn't write it back to the unit.
    connect(edRoundTo, &QLineEdit::textEdited, this, [this](const QString &Text) {
        // Written only while the unit has a short name; a text that is no
        // whole number is refused and the unit keeps its rounding.
        if (unit() && !edNameShort->text().isEmpty())
            unit()->SetRoundTo(txtfields::Strict(Text));
    });
    // clicked doesn't fire on setChecked, so InitDialog can set the box without touching the unit.
    // The flag is kept as the text "1" or "0".
    connect(chDel, &QCheckBox::clicked, this, [this](bool On) {
        if (unit())
            unit()->SetFlagDel(On ? QStringLiteral("1") : QStringLiteral("0"));
        setDivisible(On);
    });

    GridColumnSet *cols = Grid->columns();
    for (const auto &[field, caption] : {std::pair{"NomName", "Числитель"}, std::pair{"DeNomName", "Знаменатель"}}) {
        GridColumn c = BookColumn(field, caption, 160);
        c.editorKind = GridEditorKind::Button;
        cols->addColumn(c);
    }
    cols->addColumn(BookColumn("Nom", "Числитель", 90));
    cols->addColumn(BookColumn("DeNom", "Знаменатель", 90));
    const auto band = [cols](const QString &Caption) {
        GridBand b;
        b.caption = Caption;
        return cols->addBand(b);
    };
    // Both bands must exist before the loop, since each column stores the value addBand returned.
    const int names = band(QStringLiteral("Наименование ед. изм."));
    const int ratio = band(QStringLiteral("Коэфициент деления"));
    // By field: the base form's row-number column comes first and stays with the names.
    for (int i = 0; i < cols->count(); ++i) {
        const QString f = cols->at(i).fieldName;
        cols->edit(i).bandIndex = f == QLatin1String("Nom") || f == QLatin1String("DeNom") ? ratio : names;
    }
    cols->setShowBands(true);
    cols->changed();
    // The clicked column is resolved to its field name: NomName means the numerator, the other
    // button column the denominator.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        ChooseRowUnit(Grid->columns()->at(Column).fieldName == QLatin1String("NomName"));
    });
    // A new row is added to a saved unit.
    disconnect(aInsert, &QAction::triggered, this, nullptr);
    // The base form's handler is gone by now; with it still connected, one click would run both. A
    // read-only list or a missing unit ends the command before anything is saved.
    connect(aInsert, &QAction::triggered, this, [this] {
        if (ListReadOnly() || !unit())
            return;
        unit()->Save();
        InsertExecute(false);
    });
    // The init-capture copies the old handler before the assignment replaces it, so the base
    // form's work still runs first. Marking the unit modified makes a change in the rows alone
    // count as a change of the unit.
    for (TDataSet::TDataSetEvent *e : {&FDataset->AfterPost, &FDataset->AfterDelete})
        *e = [this, inherited = *e](TDataSet *D) {
            if (inherited)
                inherited(D);
            if (unit())
                unit()->SetModified(true);
        };
    AutoEdit = true;
    resize(720, 460);
}

// Null when there is no edited object or it is of another class, so callers test the result.
TpdEDIZ *TFormEDIZDlg::unit() const { return qobject_cast<TpdEDIZ *>(EditObject); }

void TFormEDIZDlg::InitDialog()
{
    TFormBaseGridDetails::InitDialog();
    TpdEDIZ *u = unit();
    if (!u)
        return;
    // The dataset is closed while its list is swapped. The list belongs to the unit and is the one
    // Save stores later.
    FDataset->Close();
    FDataset->SetPDList(u->RecalcList());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
    edpBase->lineEdit()->setText(u->EDIZBaseNameShort());
    edRoundTo->setText(QString::number(u->RoundTo()));
    chDel->setChecked(u->FlagDel() == QLatin1String("1"));
    // Called by hand because setChecked doesn't fire clicked; otherwise the rows wouldn't follow
    // the loaded flag.
    setDivisible(chDel->isChecked());
    if (GetEditMode() == emView) {
        // The handlers of edRoundTo and chDel don't test the edit mode, so disabling the widgets
        // is what keeps a viewed unit unchanged.
        for (QWidget *w : {static_cast<QWidget *>(edpBase), static_cast<QWidget *>(edRoundTo),
                           static_cast<QWidget *>(chDel)})
            w->setEnabled(false);
        SetListReadOnly(true);
    }
}

bool TFormEDIZDlg::eventFilter(QObject *Object, QEvent *Event)
{
    // Entering an empty base unit by the user's own move offers the units at
    // once; the focus coming back from the chooser is no such move.
    if (edpBase && Object == edpBase->lineEdit() && Event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        // The call is queued so that this focus event is finished before the chooser takes the
        // focus away.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
            edpBase->lineEdit()->text().isEmpty() && unit() && GetEditMode() != emView)
            QMetaObject::invokeMethod(this, [this] { ChooseBase(); }, Qt::QueuedConnection);
    }
    // A read-only line edit ignores Delete, so the key is caught here. An identifier of 0 means no
    // base unit, and returning true stops the key from going further.
    if (edpBase && Object == edpBase->lineEdit() && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete && unit() && GetEditMode() != emView) {
        unit()->SetEDIZBaseID(0);
        edpBase->lineEdit()->clear();
        return true;
    }
    return TFormBaseGridDetails::eventFilter(Object, Event);
}

// View mode wins over the flag: a divisible unit opened with emView still has read-only rows.
void TFormEDIZDlg::setDivisible(bool On) { SetListReadOnly(!On || GetEditMode() == emView); }

void TFormEDIZDlg::ChooseBase()
{
    TpdEDIZ *u = unit();
    if (!u || GetEditMode() == emView || !unitBookFound())
        return;
    // The value goes in as the current base and comes back as the chosen one. The condition keeps
    // the unit from being its own base: for a unit with identifier 12 it reads " ediz_id <> 12".
    QVariant value = QVariant::fromValue<qint64>(u->EDIZBaseID());
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 7011, -100, QVariant(), false, false, QString(), false,
                           nullptr, QStringLiteral(" ediz_id <> ") + QString::number(u->GetID())))
        return;
    u->SetEDIZBaseID(value.toLongLong());
    // Read back from the unit after its base is set, so the edit shows the name of the base it now
    // holds.
    edpBase->lineEdit()->setText(u->EDIZBaseNameShort());
}

void TFormEDIZDlg::ChooseRowUnit(bool Numerator)
{
    auto *row = qobject_cast<TpdEDIZRecalc *>(CurrentObject());
    if (!row || ListReadOnly() || !unitBookFound())
        return;
    QVariant value = QVariant::fromValue<qint64>(Numerator ? row->NominatorID() : row->DeNominatorID());
    if (!ChooseFromRefBook(QStringLiteral("id;namefull"), value, 7011))
        return;
    // Two fields were asked for, so the answer is a list with the identifier first. An empty list
    // would give 0 here.
    const TObjectID id = value.toList().value(0).toLongLong();
    // The row goes into edit state before its identifier changes, so that the change is part of an
    // edit that can be posted; a row already being edited isn't put there twice.
    if (!FDataset->Editing())
        FDataset->Edit();
    // The grid hears of the change from the row itself.
    Numerator ? row->SetNominatorID(id) : row->SetDeNominatorID(id);
}

bool TFormEDIZDlg::Save()
{
    // The order matters. Posting first brings a row still being edited into the list, and the unit
    // goes before the rows so that a new unit is stored by the time they are.
    PostRow();
    TpdEDIZ *u = unit();
    if (u) {
        u->Save();
        u->RecalcList()->Save();
        // One commit comes after both saves, so an exception in either leaves this commit undone.
        GetSession()->Commit();
    }
    return TFormBaseGridDetails::Save();
}
