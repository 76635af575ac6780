/*
 * A day's rates are typed into rows that exist only in memory and become stored rates on OK.
 * InitDialog builds one entry for each model currency in m_entries and shows that list through the
 * dataset; the choosers then change the rate type of all entries or of one. The date lives in the
 * edited rate, not in the rows, and Save copies it into them. Save then turns the rows with a rate
 * into replacements or new records, and returns the first identifier through the edited rate.
 * ShowKursDayAdd runs the dialog for a caller, which owns the transaction.
 */
#include "sprstd_currency_kurs_day_add_dlg.h"
#include "dataset_model.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_kurs_type.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QLineEdit>
#include <memory>

const QMetaObject *TFormCurrencyKursDayAdd::GetPDClass() { return &TpdCurrencyKurs::staticMetaObject; }
const QMetaObject *TFormCurrencyKursDayAdd::GetPDListClass() { return &TpdCurrencyKursList::staticMetaObject; }

// Members are destroyed before the base class, so m_entries goes while the inherited dataset still
// exists. The dataset is closed and detached first, or it would be left pointing at a freed list.
TFormCurrencyKursDayAdd::~TFormCurrencyKursDayAdd()
{
    FDataset->Close();
    FDataset->SetPDList(nullptr);
}

TFormCurrencyKursDayAdd::TFormCurrencyKursDayAdd(QWidget *AOwner, const QString &Section)
    : TFormBaseGridDetails(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Ежедневные курсы валют"));
    setWhatsThis(QStringLiteral("100003"));
    auto *head = new QFormLayout(PanelHead);
    EdDat = new TqdlDBDateEdit(PanelHead);
    EdDat->setObjectName(QStringLiteral("EdDat"));
    head->addRow(QStringLiteral("Дата"), EdDat);
    Bind(EdDat, QStringLiteral("Dat"));
    // Unlike the date this editor is not bound to a field: m_kursTypeID holds the choice, and the
    // text is set by hand wherever that changes. It is read-only so that text and identifier
    // cannot drift apart.
    edKursType = new TqdlButtonEdit(PanelHead);
    edKursType->setObjectName(QStringLiteral("edKursType"));
    edKursType->lineEdit()->setReadOnly(true);
    head->addRow(QStringLiteral("Тип курса"), edKursType);
    connect(edKursType, &GridButtonEdit::buttonClicked, this, [this] { ChooseKursType(); });
    PanelHead->setMinimumHeight(70);

    for (const auto &[name, type] : {std::pair{"ID", FieldType::LargeInt}, std::pair{"CurrencyKod", FieldType::String},
                                     std::pair{"CurrencyName", FieldType::String}, std::pair{"Kurs", FieldType::Float},
                                     std::pair{"KursType.Name", FieldType::String}})
        FDataset->AddField(QString::fromLatin1(name), type);
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("CurrencyKod", "Код", 60, true));
    cols->addColumn(BookColumn("CurrencyName", "Наименование", 200, true));
    GridColumn kurs = BookColumn("Kurs", "Курс", 120);
    kurs.displayFormat = QStringLiteral(",0.#####");
    cols->addColumn(kurs);
    GridColumn type = BookColumn("KursType.Name", "Тип курса", 120, true, false);
    type.editorKind = GridEditorKind::Button;
    cols->addColumn(type);
    // The signal names a column by index; comparing its field name keeps the handler right if
    // columns are moved or others get buttons.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("KursType.Name"))
            ChooseRowKursType();
    });
    // The rates are typed straight into the grid.
    AutoEdit = true;
    // The handler already there is kept and runs first; MarkModified then tells the dialog that a
    // posted row is a change.
    const auto posted = FDataset->AfterPost;
    FDataset->AfterPost = [this, posted](TDataSet *D) {
        if (posted)
            posted(D);
        MarkModified();
    };
    // The set of rows is fixed by the model currencies, so rows are neither added nor removed
    // here.
    for (QAction *a : {aInsert, aCopy, aDelete, aEdit})
        a->setVisible(false);
    // The rates are stored on OK only: the edited rate itself is never saved.
    Dlg->btSave->hide();
    Dlg->aSaveDoc->setEnabled(false);
    resize(520, 460);
}

// The rows are built once: a repeated call stops at the m_entries test and keeps the rates already
// typed.
void TFormCurrencyKursDayAdd::InitDialog()
{
    TFormBaseGridDetails::InitDialog();
    auto *rate = qobject_cast<TpdCurrencyKurs *>(EditObject);
    if (!rate || m_entries)
        return;
    {
        // The work date is the dialog's start, not a change of the user's.
        const auto change = rate->OnChange;
        rate->OnChange = nullptr;
        // Without a work date this leaves 0, which CheckBeforeSave refuses until the user enters a
        // date.
        rate->SetDat(GetDateWork());
        rate->OnChange = change;
    }
    std::unique_ptr<TPDObject> deflt(GetDefaultKursType(GetSession()));
    TObjectID type = deflt ? deflt->GetID() : 0;
    // With no default type a single existing type is taken. With three types and no default the
    // type stays 0 and the editor empty, for the user to choose.
    if (type == 0) {
        std::unique_ptr<TpdKursTypeList> types(TPDListCreate<TpdKursTypeList>::All(GetSession()));
        if (types->Count() == 1)
            type = types->Items(0)->GetID();
    }
    m_kursTypeID = type;
    m_entries.reset(TPDListCreate<TpdCurrencyKursList>::Empty(GetSession()));
    std::unique_ptr<TpdCurrencyList> model(TpdCurrencyList::CreateIsModel(GetSession()));
    for (int i = 0; i < model->Count(); ++i) {
        TpdCurrency *c = model->Items(i);
        // The list is passed as owner, so the entries live as long as m_entries and are not freed
        // here.
        auto *r = new TpdCurrencyKursEntry(m_entries.get());
        r->SetKursTypeID(type);
        r->SetCurrencyID(c->GetID());
        r->SetKoef(c->Koef());
        // Filling in the defaults is not user input. The mark is cleared because IsModified()
        // scans it to tell whether anything was entered.
        r->SetModified(false);
    }
    if (type) {
        std::unique_ptr<TpdKursType> t(TPDObject::CreateById<TpdKursType>(GetSession(), type));
        edKursType->lineEdit()->setText(t->Name());
    }
    FDataset->Close();
    FDataset->SetPDList(m_entries.get());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
    // The date was set with OnChange detached, so the bound editors are brought up to date
    // explicitly.
    Binder->Refresh();
}

// Overwrites the type of every row, including types chosen for single rows before. The ID must not
// be 0 and the entries must exist; ChooseKursType checks both.
void TFormCurrencyKursDayAdd::setKursType(TObjectID ID)
{
    m_kursTypeID = ID;
    for (int i = 0; i < m_entries->Count(); ++i)
        m_entries->Items(i)->SetKursTypeID(ID);
    std::unique_ptr<TpdKursType> t(TPDObject::CreateById<TpdKursType>(GetSession(), ID));
    edKursType->lineEdit()->setText(t->Name());
    FDataset->Refresh();
}

void TFormCurrencyKursDayAdd::ChooseKursType()
{
    QVariant value = QVariant::fromValue<qint64>(m_kursTypeID);
    // The entries are tested first, so the chooser does not open before InitDialog has made rows
    // to apply the choice to.
    if (!m_entries || !ChooseFromRefBook(QStringLiteral("ID"), value, 6065))
        return;
    if (value.toLongLong() != 0)
        setKursType(value.toLongLong());
}

void TFormCurrencyKursDayAdd::ChooseRowKursType()
{
    auto *row = qobject_cast<TpdCurrencyKurs *>(CurrentObject());
    if (!row || ListReadOnly())
        return;
    QVariant value = QVariant::fromValue<qint64>(row->KursTypeID());
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 6065) || value.toLongLong() == 0)
        return;
    // The change goes through Edit and Post like a typed one, so AfterPost runs and marks the
    // dialog modified.
    if (!FDataset->Editing())
        FDataset->Edit();
    row->SetKursTypeID(value.toLongLong());
    FDataset->Post();
}

// Only the date is required. Rows without a rate pass, and Save skips them.
bool TFormCurrencyKursDayAdd::CheckBeforeSave()
{
    auto *rate = qobject_cast<TpdCurrencyKurs *>(EditObject);
    if (!rate || rate->Dat() == 0) {
        Ui().message(QStringLiteral("Не введена дата!"), UiMessageKind::Error, QStringLiteral("Error"));
        return false;
    }
    return true;
}

// Asks the rows alone: changing just the date does not count, as without rates there is nothing to
// store.
bool TFormCurrencyKursDayAdd::IsModified() const
{
    if (!m_entries)
        return false;
    for (int i = 0; i < m_entries->Count(); ++i)
        if (m_entries->Items(i)->GetModified())
            return true;
    return false;
}

bool TFormCurrencyKursDayAdd::Save()
{
    // A rate still being typed reaches its entry only by posting, so this comes before the entries
    // are read.
    PostRow();
    auto *rate = qobject_cast<TpdCurrencyKurs *>(EditObject);
    const TDateTime dat = rate ? rate->Dat() : 0;
    // New rates are collected here and saved together after the loop, while replacements are saved
    // at once as each question is answered.
    std::unique_ptr<TpdCurrencyKursList> added(TPDListCreate<TpdCurrencyKursList>::Empty(GetSession()));
    // The first rate stored, in the entries' order, is the one the list shows
    // after OK: a replaced one has its identifier, an added one gets it below.
    TObjectID first = 0;
    TpdCurrencyKurs *firstAdded = nullptr;
    for (int i = 0; i < m_entries->Count(); ++i) {
        TpdCurrencyKurs *e = m_entries->Items(i);
        if (dat != 0)
            e->SetDat(dat);
        // A row left at 0 was not entered: it neither replaces a stored rate nor adds one.
        if (e->CurrencyID() == 0 || e->Kurs() == 0)
            continue;
        std::unique_ptr<TpdCurrencyKursList> stored(
            TpdCurrencyKursList::CreateByCurrencyTypeDat(GetSession(), e->KursTypeID(), e->Currency(), e->Dat()));
        if (stored->Count() > 0) {
            UiQuestion q;
            q.text = QStringLiteral("По валюте ") + e->CurrencyName() +
                     QStringLiteral("\n найден курс на указанную дату. Заменить?");
            // Either answer ends the row: with Yes the stored rate takes the entry's values, with
            // No it stays and the typed rate is dropped.
            if (Ui().ask(q) == UiButton::Yes) {
                TpdCurrencyKurs *s = stored->Items(0);
                s->SetKursTypeID(e->KursTypeID());
                s->SetDat(e->Dat());
                s->SetKurs(e->Kurs());
                s->SetKoef(e->Koef());
                s->Save();
                // Testing both variables keeps the earliest row. If the first row replaces rate 15
                // and the second is new, first is 15 and firstAdded stays null; if the first is
                // new and the second replaces, firstAdded is set and first waits for the save
                // below.
                if (!first && !firstAdded)
                    first = s->GetID();
            }
            continue;
        }
        TpdCurrencyKurs *n = added->New();
        // The entry class has an empty Save, so its values are copied, as those of the plain rate
        // class, into a record that can be stored.
        n->AssignTyped(e, &TpdCurrencyKurs::staticMetaObject);
        if (!first && !firstAdded)
            firstAdded = n;
    }
    added->Save();
    // Read only after added->Save(), which gives the new record its identifier, and while added
    // still owns the object.
    if (firstAdded)
        first = firstAdded->GetID();
    if (rate && first)
        rate->SetID(first);
    return TFormBaseGridDetails::Save();
}

int ShowKursDayAdd(const TFormClass *DialogClass, TpdCurrencyKurs *Rate, int EditMode, int Param1, int Param2,
                   TDMSession *Session)
{
    // The parameters can live on the stack because the dialog is modal: the call returns only once
    // it has closed.
    TParamsKurs p;
    p.Object = Rate;
    p.EditMode = EditMode;
    p.Session = Session;
    p.Param1 = Param1;
    p.Param2 = Param2;
    return ShowEditDialog(DialogClass, &p);
}
