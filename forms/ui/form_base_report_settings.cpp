/*
 * Builds windows in which an administrator edits report configuration kept in text list files.
 * Each constructor declares the dataset fields and grid columns, and CreateListForMode later turns
 * the mode value into a file name and loads that file's records into List. The list of reports is
 * the hub: its commands open the parameter, band and column windows with the current row's folder
 * and form name as their mode value. Column buttons write their choice through the dataset's edit
 * and post. The print settings take a separate path, between three edit boxes and an XML file.
 * Columns must exist before FormShow, which looks them up by field name to fill their drop-down
 * lists.
 */
#include "form_base_report_settings.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_settings.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "fw_pd_list_dataset.h"
#include "fw_pd_object.h"
#include "grid_view.h"
#include "path_resolver.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDomDocument>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

namespace {

// The captions are Cyrillic literals, so they are decoded explicitly as UTF-8. A Latin-1
// conversion, as used for object names below, would garble them.
QString S(const char *Text) { return QString::fromUtf8(Text); }

// A check box that stores 1 and 0.
void checkColumn(TFormBaseCxGrid *Form, const QString &Field, const QString &Caption, int Band = 0)
{
    // The field is an Integer, so the checked and unchecked values have to be numbers too. The
    // index returned here stays valid for the two edits that follow because no column is added in
    // between.
    const int i = AddSettingsColumn(Form, Field, FieldType::Integer, Caption, GridEditorKind::Check, Band);
    Form->Grid->columns()->edit(i).checkedValue = 1;
    Form->Grid->columns()->edit(i).uncheckedValue = 0;
}

// Returns the index of the new band, which callers pass on as the Band of the columns that belong
// in it. Band 0 is not made here: the constructors find it in the grid already and only give it a
// caption.
int addBand(TFormBaseCxGrid *Form, const QString &Caption, bool Visible = true)
{
    GridBand b;
    b.caption = Caption;
    b.visible = Visible;
    return Form->Grid->columns()->addBand(b);
}

// Looks the column up by its full field path, such as "ColumnType.Name", not by the column name,
// which has lost its dot. A field without a column is ignored. The grid is not told of the change
// here, so callers finish with columns()->changed().
void setPickItems(TFormBaseCxGrid *Form, const QString &Field, const QStringList &Items)
{
    GridColumnSet *cols = Form->Grid->columns();
    const int i = cols->indexOfField(Field);
    if (i >= 0)
        cols->edit(i).pickItems = Items;
}

// A window opened without parameters yields an invalid QVariant, which reads as an empty string or
// an empty list further on.
QVariant modeValue(const TFormBaseCxGrid *Form)
{
    return Form->GetParams() ? Form->GetParams()->ModeValue : QVariant();
}

QString captionWithFile(const QString &Caption, const QString &File) { return Caption + QLatin1Char(' ') + File; }

} // namespace

// Every designed column needs two halves: a dataset field that carries the value and a grid column
// that shows it, tied by the same field name. Adding both here keeps them in step. The index
// returned is what the button handlers compare with the clicked column.
int AddSettingsColumn(TFormBaseCxGrid *Form, const QString &Field, FieldType Type, const QString &Caption,
                      GridEditorKind Kind, int Band)
{
    // A dotted path reaches into an object property and is declared with 1 as the last argument, a
    // plain property with 0. "ColumnType.Name" therefore gets 1 and "Width" gets 0.
    Form->FDataset->AddField(Field, Type, 0, Field.contains(QLatin1Char('.')) ? 1 : 0);
    GridColumn c;
    // The component name drops the dots while fieldName keeps them: "ColumnType.Name" gives the
    // column name "ColumnTypeName". The copy is needed because remove changes the string in place
    // and Field is const.
    c.name = QString(Field).remove(QLatin1Char('.'));
    c.fieldName = Field;
    c.caption = Caption;
    c.editorKind = Kind;
    c.bandIndex = Band;
    c.width = Kind == GridEditorKind::Check ? 60 : 110;
    return Form->Grid->columns()->addColumn(c);
}

// ---------------------------------------------------------------- bands

TFormBaseReportBand::TFormBaseReportBand(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Группировки колонок"));
    ListMode = 1;
    // ID is added to the dataset alone, without a grid column, so the rows carry it but the user
    // does not see it.
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt, 0, 0, false, true);
    AddSettingsColumn(this, QStringLiteral("Name"), FieldType::String, S("Название"));
    checkColumn(this, QStringLiteral("NotVisible"), S("Спрятать"));
    resize(420, 360);
}

void TFormBaseReportBand::CreateListForMode()
{
    // The path always comes from the pair [folder, name].
    const QString file = ReportSettingsFile(1, modeValue(this), QStringLiteral(".band"), false);
    List = TpdListTxt::CreateFromFile<TpdReportBandList>(GetSession(), &TpdReportBand::staticMetaObject, file);
}

// ---------------------------------------------------------------- columns

TFormBaseReportColumn::TFormBaseReportColumn(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(S("Настройка колонок"));
    ListMode = 1;
    // Columns added below without a band argument land in band 0, so that band only needs its
    // caption. The other bands must be created first, since their indexes are passed to the
    // columns.
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = S("Колонка");
    const int setup = addBand(this, S("Настройка"));
    const int sum = addBand(this, S("Сумма"));
    const int preview = addBand(this, S("Preview"));
    const int pivot = addBand(this, S("Настройка аналит. отчета (PivotGrid)"));
    cols->setShowBands(true);
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt, 0, 0, false, true);
    AddSettingsColumn(this, QStringLiteral("Num"), FieldType::Integer, S("№"));
    AddSettingsColumn(this, QStringLiteral("Name"), FieldType::String, S("Название"));
    AddSettingsColumn(this, QStringLiteral("FieldName"), FieldType::String, S("Поле"));
    // The index is kept in a member because the click handler connected at the end of the
    // constructor has to recognise this column among all those that can report a click.
    m_bandColumn = AddSettingsColumn(this, QStringLiteral("Band"), FieldType::String, S("Группа (Band)"),
                                     GridEditorKind::Button);
    AddSettingsColumn(this, QStringLiteral("Width"), FieldType::Integer, S("Ширина"), GridEditorKind::Text, setup);
    AddSettingsColumn(this, QStringLiteral("ColumnType.Name"), FieldType::String, S("Тип колонки"), GridEditorKind::Pick,
                      setup);
    AddSettingsColumn(this, QStringLiteral("ColumnViewType.Name"), FieldType::String, S("View"), GridEditorKind::Pick,
                      setup);
    checkColumn(this, QStringLiteral("ReadOnlyColumn"), S("Только чтение"), setup);
    checkColumn(this, QStringLiteral("Group"), S("Суммы по группе"), setup);
    checkColumn(this, QStringLiteral("OnlyAdmin"), S("Только админ."), setup);
    checkColumn(this, QStringLiteral("FindCol"), S("Поиск"), setup);
    checkColumn(this, QStringLiteral("HideColumn"), S("Скрыть по умолч."), setup);
    checkColumn(this, QStringLiteral("SumGroup"), S("Сумма в группе"), sum);
    AddSettingsColumn(this, QStringLiteral("SumColumn"), FieldType::String, S("Сумма"), GridEditorKind::Text, sum);
    AddSettingsColumn(this, QStringLiteral("SumFormat"), FieldType::String, S("Формат суммы"), GridEditorKind::Text, sum);
    checkColumn(this, QStringLiteral("PreviewColumn"), S("Preview"), preview);
    AddSettingsColumn(this, QStringLiteral("PreviewLines"), FieldType::Integer, S("Строк"), GridEditorKind::Text, preview);
    AddSettingsColumn(this, QStringLiteral("PivotColumnType.Name"), FieldType::String, S("Тип"), GridEditorKind::Pick,
                      pivot);
    checkColumn(this, QStringLiteral("AddToPivot"), S("Добавить"), pivot);
    checkColumn(this, QStringLiteral("ShowInPivot"), S("Видимый"), pivot);
    // The signal reports a click for whichever column it happened in; the second argument is the
    // column index, and the other two are not needed because BandButtonClick works on the current
    // row.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Column == m_bandColumn)
            BandButtonClick();
    });
    resize(900, 420);
}

void TFormBaseReportColumn::FormShow()
{
    // The drop-down lists in the order the records keep their values.
    setPickItems(this, QStringLiteral("ColumnType.Name"),
                 {QString(), S("CurrencyColumn"), S("ImageColumn"), S("CheckColumn"), S("BlobColumn"), S("TimeColumn"),
                  S("CurrencyIso")});
    setPickItems(this, QStringLiteral("PivotColumnType.Name"),
                 {QString(), S("Column Area"), S("Row Area"), S("Filter Area"), S("Data Area")});
    // The list starts with an empty entry, so the view numbers match their positions: position 1
    // is "Detail View 1" and position 10 is "Detail View 10", eleven entries in all.
    QStringList views{QString()};
    for (int i = 1; i <= 10; ++i)
        views << S("Detail View %1").arg(i);
    setPickItems(this, QStringLiteral("ColumnViewType.Name"), views);
    // Announces the new drop-down lists in one go, before the base class shows the window.
    Grid->columns()->changed();
    TFormBaseCxGrid::FormShow();
}

void TFormBaseReportColumn::CreateListForMode()
{
    const QString file = ReportSettingsFile(ListMode, modeValue(this), QStringLiteral(".column"), true);
    // The typed pointer is kept so that the rows can be sorted by Num before the list is handed to
    // List; the window then shows the columns in their numbered order, not in the order of the
    // file's lines.
    auto *list = TpdListTxt::CreateFromFile<TpdReportColumnList>(GetSession(), &TpdReportColumn::staticMetaObject, file);
    list->Sort(QStringLiteral("Num"));
    List = list;
    setWindowTitle(captionWithFile(S("Настройка колонок"), file));
}

// Does nothing without a current column. Otherwise the band window opens in list mode 1 and the
// name picked there is stored in the column's Band field as plain text, so the link between a
// column and its band is the name and not an ID.
void TFormBaseReportColumn::BandButtonClick()
{
    auto *row = qobject_cast<TpdReportColumn *>(CurrentObject());
    if (!row)
        return;
    // The bands of the same settings: a pair names its settings by its second element.
    const QVariant mode = modeValue(this);
    // For a pair such as ["Sales", "Turnover"] the name is "Turnover"; for a plain value it is the
    // value's own text. A list with fewer than two elements gives an empty name, since value(1)
    // does not fail on a missing index. The band window then gets ["FormSettings", "Turnover"].
    const QString name = mode.typeId() == QMetaType::QVariantList ? mode.toList().value(1).toString() : mode.toString();
    QVariant chosen;
    if (!ChooseInMode(TFormClassOf<TFormBaseReportBand>(), QStringLiteral("Name"), chosen, Tree, 1,
                      QVariantList{QStringLiteral("FormSettings"), name}, QString(), false, false, QString(),
                      GetSession(), true, nullptr))
        return;
    // The row may already be in edit mode when the button is pressed, so Edit is called only if
    // needed. Post then stores the band together with whatever else was being edited in that row.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(QStringLiteral("Band"))->SetValue(chosen.toString());
    FDataset->Post();
}

// ---------------------------------------------------------------- vertical columns

TFormBaseReportVColumn::TFormBaseReportVColumn(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Настройка колонок вертикального грида"));
    ListMode = 1;
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt, 0, 0, false, true);
    // These fields belong to the dataset but get no grid column. Owner and ColumnType.Name are
    // strings, ChangeTime is a date and time, and the remaining two are integers; the dotted name
    // is marked as a path in the same way as in AddSettingsColumn.
    for (const char *f : {"Owner", "ChangeTime", "ColumnType.Name", "OnlyAdmin", "HideColumn"})
        FDataset->AddField(QLatin1String(f), QByteArray(f) == "Owner" || QByteArray(f) == "ColumnType.Name"
                                                 ? FieldType::String
                                                 : (QByteArray(f) == "ChangeTime" ? FieldType::DateTime : FieldType::Integer),
                           0, QByteArray(f).contains('.') ? 1 : 0);
    AddSettingsColumn(this, QStringLiteral("Num"), FieldType::Integer, S("№"));
    AddSettingsColumn(this, QStringLiteral("Name"), FieldType::String, S("Название"));
    AddSettingsColumn(this, QStringLiteral("FieldName"), FieldType::String, S("Поле БД"));
    checkColumn(this, QStringLiteral("Group"), S("Категория"));
    resize(520, 380);
}

void TFormBaseReportVColumn::CreateListForMode()
{
    // List modes 1 and 2 only.
    const QString file = ReportSettingsFile(ListMode == 2 ? 2 : 1, modeValue(this), QStringLiteral(".vcolumn"), true);
    auto *list = TpdListTxt::CreateFromFile<TpdReportVColumnList>(GetSession(), &TpdReportVColumn::staticMetaObject, file);
    list->Sort(QStringLiteral("Num"));
    List = list;
    setWindowTitle(captionWithFile(S("Настройка колонок вертикального грида"), file));
}

// ---------------------------------------------------------------- the list of reports

TFormBaseReportInfo::TFormBaseReportInfo(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(S("Настройка отчетов"));
    ListMode = 1;
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = S("Отчет");
    const int params = addBand(this, S("Параметры"));
    // This band is created hidden, so the Owner and ChangeTime columns placed in it exist in the
    // grid but are not shown at first.
    const int other = addBand(this, S("Прочее"), false);
    cols->setShowBands(true);
    FDataset->SetStringWidth(500);
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt, 0, 0, false, true);
    AddSettingsColumn(this, QStringLiteral("FormName"), FieldType::String, S("Форма"));
    AddSettingsColumn(this, QStringLiteral("Name"), FieldType::String, S("Название"));
    AddSettingsColumn(this, QStringLiteral("FolderName"), FieldType::String, S("Папка"));
    AddSettingsColumn(this, QStringLiteral("Info"), FieldType::String, S("Описание"), GridEditorKind::Memo);
    const int pd = AddSettingsColumn(this, QStringLiteral("PDClass"), FieldType::String, S("Класс"), GridEditorKind::Button, params);
    AddSettingsColumn(this, QStringLiteral("Kod"), FieldType::String, S("Код"), GridEditorKind::Text, params);
    const int frf = AddSettingsColumn(this, QStringLiteral("FrfPath"), FieldType::String, S("Шаблон"), GridEditorKind::Button, params);
    const int settings = AddSettingsColumn(this, QStringLiteral("FormSettings"), FieldType::String, S("Настройка колонок"),
                                           GridEditorKind::Button, params);
    checkColumn(this, QStringLiteral("IsGrid"), S("Грид"), params);
    checkColumn(this, QStringLiteral("IsReport"), S("Отчет"), params);
    checkColumn(this, QStringLiteral("IsWeb"), S("Браузер"), params);
    checkColumn(this, QStringLiteral("IsPivotGrid"), S("Аналитический"), params);
    checkColumn(this, QStringLiteral("IsChart"), S("График"), params);
    checkColumn(this, QStringLiteral("IsDbf"), S("Excel/Dbf"), params);
    checkColumn(this, QStringLiteral("IsBin"), S("Бинарный"), params);
    checkColumn(this, QStringLiteral("IsCanEdit"), S("Запрет ред."), params);
    AddSettingsColumn(this, QStringLiteral("TypeSession.Name"), FieldType::String, S("Сессия"), GridEditorKind::Pick, params);
    AddSettingsColumn(this, QStringLiteral("Version"), FieldType::String, S("Версия"), GridEditorKind::Text, params);
    AddSettingsColumn(this, QStringLiteral("Owner"), FieldType::String, S("Владелец"), GridEditorKind::Text, other);
    AddSettingsColumn(this, QStringLiteral("ChangeTime"), FieldType::DateTime, S("Изменен"), GridEditorKind::Text, other);
    // The three column indexes are locals of the constructor, so the handler captures them by
    // value; it runs long after the constructor has returned. A click in a column other than these
    // three is ignored.
    connect(Grid, &GridView::editButtonClicked, this, [this, pd, frf, settings](int, int Column, int) {
        if (Column == pd)
            PDClassButtonClick();
        else if (Column == frf)
            FrfPathButtonClick();
        else if (Column == settings)
            FormSettingsButtonClick();
    });
    OnForm = [this] { ParamsExecute(); };
    // Makes one action and puts it both on the window and in the main menu, so either place
    // triggers the same slot. The window is the action's parent and deletes it.
    const auto command = [this](const char *Name, const QString &Text, void (TFormBaseReportInfo::*Slot)()) {
        auto *a = new QAction(Text, this);
        a->setObjectName(QLatin1String(Name));
        addAction(a);
        pmMainMenu->addAction(a);
        connect(a, &QAction::triggered, this, Slot);
    };
    command("aBands", S("Настройка Бандов грида"), &TFormBaseReportInfo::BandsExecute);
    command("aColumns", S("Настройка колонок"), &TFormBaseReportInfo::ColumnsExecute);
    command("aOrgSettings", S("Настройка организации"), &TFormBaseReportInfo::OrgSettingsExecute);

    // The print settings of the current report, shown on demand under the grid.
    gbPrint = new QGroupBox(S("Настройки печати"), this);
    gbPrint->setObjectName(QStringLiteral("gbPrint"));
    auto *grid = new QGridLayout(gbPrint);
    // Adds a label in column 0 and its edit box in column 1 of the given row. Column 2 is left for
    // the buttons, and rows 0 and 3 hold the headings across all three columns. It captures by
    // reference, which holds because it is called only while the constructor runs.
    const auto edit = [&](const char *Name, const QString &Label, int Row) {
        auto *e = new QLineEdit(gbPrint);
        e->setObjectName(QLatin1String(Name));
        auto *l = new QLabel(Label, gbPrint);
        l->setBuddy(e);
        grid->addWidget(l, Row, 0);
        grid->addWidget(e, Row, 1);
        return e;
    };
    grid->addWidget(new QLabel(S("Организация"), gbPrint), 0, 0, 1, 3);
    edObject = edit("edObject", S("Объект"), 1);
    edSql = edit("edSql", S("Поле SQL"), 2);
    grid->addWidget(new QLabel(S("Настройки почты"), gbPrint), 3, 0, 1, 3);
    edEmail = edit("edEmail", S("Поле email"), 4);
    auto *choose = new QPushButton(S("Выберите"), gbPrint);
    choose->setObjectName(QStringLiteral("btChooseObject"));
    grid->addWidget(choose, 1, 2);
    auto *email = new QToolButton(gbPrint);
    email->setObjectName(QStringLiteral("btEmail"));
    email->setText(QStringLiteral("..."));
    grid->addWidget(email, 4, 2);
    auto *save = new QPushButton(S("Сохранить"), gbPrint);
    save->setObjectName(QStringLiteral("btSavePrint"));
    grid->addWidget(save, 5, 2);
    connect(choose, &QPushButton::clicked, this, [this] { OrgObjectButtonClick(); });
    connect(email, &QToolButton::clicked, this, [this] { OrgEmailButtonClick(); });
    connect(save, &QPushButton::clicked, this, [this] { OrgSaveClick(); });
    gbPrint->hide();
    // The box is already a child of the window, so it is destroyed with it even when there is no
    // layout to add it to.
    if (QLayout *l = layout())
        l->addWidget(gbPrint);
    resize(980, 460);
}

void TFormBaseReportInfo::FormShow()
{
    setPickItems(this, QStringLiteral("TypeSession.Name"), {S("DefaultSession"), S("ReportsSession")});
    Grid->columns()->changed();
    TFormBaseCxGrid::FormShow();
}

void TFormBaseReportInfo::CreateListForMode()
{
    // The whole list comes from one file, whatever the mode value; the mode value matters only in
    // list mode 2, where it names a class to filter by.
    m_listFile = GetReportsListFile(GetSession());
    auto *list = TpdListTxt::CreateFromFile<TpdReportInfoList>(GetSession(), &TpdReportInfo::staticMetaObject, m_listFile);
    List = list;
    setWindowTitle(captionWithFile(S("Настройка отчетов"), m_listFile));
    if (ListMode != 2)
        return;
    // The reports of one class's line of descent; an unknown class filters nothing.
    const QMetaObject *cls = FindPDClass(modeValue(this).toString());
    if (!cls)
        return;
    // Going from the last index down keeps the indexes still to be visited valid as deleted rows
    // leave the list. A report stays if its class is the requested one, an ancestor or a
    // descendant, as inherits also holds for the class itself. With A the base of B and C, asking
    // for B keeps A and B and drops C. A report whose own class is unknown is dropped too.
    for (int i = list->Count() - 1; i >= 0; --i) {
        const QMetaObject *own = FindPDClass(list->Items(i)->PDClass());
        if (!own || !(own->inherits(cls) || cls->inherits(own)))
            delete list->Items(i);
    }
}

TpdReportInfo *TFormBaseReportInfo::current() const { return qobject_cast<TpdReportInfo *>(CurrentObject()); }

// Needs a current row; the button handlers check current() before they come here. Any edit already
// open in the row is posted along with this field.
void TFormBaseReportInfo::setField(const QString &Field, const QString &Value)
{
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(Field)->SetValue(Value);
    FDataset->Post();
}

QString TFormBaseReportInfo::chooseName(const QString &Filter, const QString &Extension)
{
    const QString file = Ui().chooseOpenFile(QString(), resolveFile(GetReportsFolder()), Filter);
    if (file.isEmpty())
        return QString();
    QString name = QFileInfo(file).fileName();
    // Only the matching ending is cut: for ".fr3" the file "Turnover.FR3" becomes "Turnover". A
    // file with another extension keeps its full name.
    if (name.endsWith(Extension, Qt::CaseInsensitive))
        name.chop(Extension.size());
    return name;
}

void TFormBaseReportInfo::PDClassButtonClick()
{
    if (!current())
        return;
    QVariant chosen;
    // Cancelling the choice leaves the field as it was, because setField is reached only on
    // success.
    if (ChooseFromRefBook(QStringLiteral("Name"), chosen, 6101))
        setField(QStringLiteral("PDClass"), chosen.toString());
}

void TFormBaseReportInfo::FrfPathButtonClick()
{
    if (!current())
        return;
    const QString name = chooseName(QStringLiteral("*.fr3"), QStringLiteral(".fr3"));
    if (!name.isEmpty())
        setField(QStringLiteral("FrfPath"), name);
}

void TFormBaseReportInfo::FormSettingsButtonClick()
{
    if (!current())
        return;
    const QString name = chooseName(QStringLiteral("*.column"), QStringLiteral(".column"));
    if (!name.isEmpty())
        setField(QStringLiteral("FormSettings"), name);
}

// The parameter window is opened for editing and not for a choice, so the returned ID is dropped.
// The pair [folder, form name] is what tells that window whose ".info" file to load.
void TFormBaseReportInfo::ParamsExecute()
{
    TpdReportInfo *r = current();
    if (!r)
        return;
    QVariant id;
    ChooseInMode(TFormClassOf<TFormBaseReportInfoLine>(), QStringLiteral("ID"), id, Tree, 1,
                 QVariantList{r->FolderName(), r->FormName()}, QString(), false, false, QString(), GetSession(), true, nullptr);
}

void TFormBaseReportInfo::BandsExecute()
{
    TpdReportInfo *r = current();
    if (!r)
        return;
    QVariant id;
    ChooseInMode(TFormClassOf<TFormBaseReportBand>(), QStringLiteral("ID"), id, Tree, 1,
                 QVariantList{r->FolderName(), r->FormName()}, QString(), false, false, QString(), GetSession(), true, nullptr);
}

// Passes the same pair as the band command. It opens the column window in list mode 1, so the file
// is found from the report's folder and form name and not from the FormSettings field of the row.
void TFormBaseReportInfo::ColumnsExecute()
{
    TpdReportInfo *r = current();
    if (!r)
        return;
    QVariant id;
    ChooseInMode(TFormClassOf<TFormBaseReportColumn>(), QStringLiteral("ID"), id, Tree, 1,
                 QVariantList{r->FolderName(), r->FormName()}, QString(), false, false, QString(), GetSession(), true, nullptr);
}

void TFormBaseReportInfo::OrgSettingsExecute()
{
    TpdReportInfo *r = current();
    if (!r)
        return;
    // The boxes are emptied first because the same three serve every report. If the file cannot be
    // read or is not valid XML, the group opens blank instead of showing the previous report's
    // values.
    edObject->clear();
    edSql->clear();
    edEmail->clear();
    QString text;
    QDomDocument doc;
    if (ReadStoreFileText(GetPrintReportFile(r), text) && doc.setContent(text)) {
        // Expects the layout OrgSaveClick writes: a root element, "org" inside it, and one child
        // for each setting. A missing element comes back as a null element whose text is empty, so
        // its box stays blank.
        const QDomElement org = doc.documentElement().firstChildElement(QStringLiteral("org"));
        edObject->setText(org.firstChildElement(QStringLiteral("Pd")).text());
        edSql->setText(org.firstChildElement(QStringLiteral("Sql")).text());
        edEmail->setText(org.firstChildElement(QStringLiteral("Email")).text());
    }
    gbPrint->show();
}

void TFormBaseReportInfo::OrgObjectButtonClick()
{
    TpdReportInfo *r = current();
    if (!r || r->PDClass().isEmpty())
        return;
    QVariant chosen;
    // The two names in "Name;DBName" come back as a list in that order, so element 0 goes to the
    // object box and element 1 to the SQL box. The report's class narrows the choice, which is why
    // a report without one is turned away above.
    if (!ChooseFromRefBook(QStringLiteral("Name;DBName"), chosen, 6113, 1, QVariantList{r->PDClass(), QString()}, true,
                           false, S("Поле справочника")))
        return;
    const QVariantList v = chosen.toList();
    edObject->setText(v.value(0).toString());
    edSql->setText(v.value(1).toString());
}

// Only fills the edit box; nothing reaches the file until OrgSaveClick. No current report is
// needed because the choice does not depend on one.
void TFormBaseReportInfo::OrgEmailButtonClick()
{
    QVariant chosen;
    if (ChooseFromRefBook(QStringLiteral("Kod"), chosen, 6056, -100, QVariant(), true, false, S("Поле email")))
        edEmail->setText(chosen.toString());
}

// Builds the document from nothing but the three edit boxes, without reading the existing file. A
// new print setting therefore has to be added both to the table here and to the reading in
// OrgSettingsExecute, or it will be lost on the next save.
void TFormBaseReportInfo::OrgSaveClick()
{
    TpdReportInfo *r = current();
    if (!r)
        return;
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement org = doc.createElement(QStringLiteral("org"));
    root.appendChild(org);
    const std::pair<const char *, QLineEdit *> items[] = {{"Pd", edObject}, {"Sql", edSql}, {"Email", edEmail}};
    for (const auto &[name, edit] : items) {
        QDomElement e = doc.createElement(QLatin1String(name));
        // Text nodes are escaped on output, so characters such as "<" or "&" typed in a box are
        // read back unchanged.
        e.appendChild(doc.createTextNode(edit->text()));
        org.appendChild(e);
    }
    const QString file = GetPrintReportFile(r);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the previous settings intact. On failure the exception also skips the balloon
    // and the hiding of the group, so the typed values stay on screen.
    QSaveFile f(resolveFile(file));
    if (!f.open(QIODevice::WriteOnly) || f.write(doc.toByteArray(2)) < 0 || !f.commit())
        throw EVeltraError(S("Не удалось записать файл %1: %2").arg(file, f.errorString()));
    ShowTrayBalloon(S("Сохранение настроек"), S("Сохранено в ") + file, BalloonKind::Info);
    gbPrint->hide();
}

// ---------------------------------------------------------------- constants

TFormBaseReportInfoConst::TFormBaseReportInfoConst(QWidget *AOwner, const QString &Section)
    : TFormBaseReportInfoBase(AOwner, Section)
{
    setWindowTitle(S("Настройка констант"));
    AddColumn(QStringLiteral("Weight"), FieldType::Float, S("Вес"));
    AddColumn(QStringLiteral("Task"), FieldType::String, S("Задача"), GridEditorKind::Text, 100);
    AddColumn(QStringLiteral("IsGlobal"), FieldType::Integer, S("Глобальная"));
    // This field is a Boolean, so its check values are true and false. The 1 and 0 set by
    // checkColumn are meant for Integer fields.
    const int main = AddColumn(QStringLiteral("InMainForm"), FieldType::Boolean, S("В гл. форме"), GridEditorKind::Check);
    Grid->columns()->edit(main).checkedValue = true;
    Grid->columns()->edit(main).uncheckedValue = false;
    AddColumn(QStringLiteral("EncodeType"), FieldType::Integer, S("Тип кодирования"));
    // Any handler already installed is kept and called after the check. When the check throws,
    // that handler is not reached.
    auto post = FDataset->BeforePost;
    FDataset->BeforePost = [this, post](TDataSet *D) {
        auto *row = qobject_cast<TpdReportInfoConst *>(CurrentObject());
        // Categories (kind 12) may share a name; every other constant is named once.
        if (row && List) {
            // The name is taken from the dataset field, which holds the text being posted, and is
            // compared with the names stored in the other rows.
            const QString name = FDataset->FieldByName(QStringLiteral("NameEng"))->AsString();
            for (int i = 0; i < List->Count(); ++i) {
                auto *other = qobject_cast<TpdReportInfoConst *>(List->Items(i));
                // The row itself is left out both by pointer and by ID, otherwise saving a
                // constant without renaming it would clash with its own entry. The comparison of
                // names is sensitive to letter case.
                if (other && other != row && other->GetID() != row->GetID() && other->TypeObject()->ValueIndex() != 12
                    && other->NameEng() == name)
                    throw EVeltraError(S("Название анг. не угикально."));
            }
        }
        if (post)
            post(D);
    };
}

// Reloads the definitions each time the window is destroyed, whether or not something was edited.
// The error is caught and logged because an exception that leaves a destructor ends the program.
TFormBaseReportInfoConst::~TFormBaseReportInfoConst()
{
    // The program's constant definitions follow what was edited.
    try {
        LoadConstList();
    } catch (const std::exception &e) {
        qWarning("Const.list: %s", e.what());
    }
}

void TFormBaseReportInfoConst::FormShow()
{
    // Sets the mode before the base class shows the window, overriding whatever mode it was opened
    // with. The constants live in a single file, so CreateListForMode looks at neither the mode
    // nor the mode value.
    ListMode = 1;
    TFormBaseReportInfoBase::FormShow();
}

void TFormBaseReportInfoConst::CreateListForMode()
{
    List = TpdListTxt::CreateFromFile<TpdReportInfoConstList>(GetSession(), &TpdReportInfoConst::staticMetaObject,
                                                               GetConstListFile());
}

// Registers four of the windows under the same titles their constructors set. The band window is
// not among them; the code above opens it directly by its class.
void registerReportSettingsForms()
{
    RegisterFormClass(TFormClassOf<TFormBaseReportColumn>(), S("Настройка колонок"));
    RegisterFormClass(TFormClassOf<TFormBaseReportVColumn>(), S("Настройка колонок вертикального грида"));
    RegisterFormClass(TFormClassOf<TFormBaseReportInfo>(), S("Настройка отчетов"));
    RegisterFormClass(TFormClassOf<TFormBaseReportInfoConst>(), S("Настройка констант"));
}
