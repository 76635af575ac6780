/*
 * Edits the parameter lines of a report, kept in an ".info" text file, and composes the structured
 * texts of their "Setting" field. The base window declares each dataset field together with its
 * grid column and fills the pick lists before the grid is shown. The button of the setting column
 * opens a chooser that depends on the kind of the current row, and the result goes back through
 * the dataset's row. The derived window adds the columns of a report line and decides which file
 * the list is read from. The free functions find that file and convert settings between their
 * stored text and their parts.
 */
#include "form_base_report_info.h"
#include "form_registry.h"
#include "form_report_info.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "fw_txt.h"
#include "grid_view.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "veltra_error.h"
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Equals the number of edits in the look-up dialog; a change here needs the same change in
// edits().
constexpr int kLookupPieces = 6;

QString withBackslash(QString Folder)
{
    // An empty folder stays empty, so that joining it to a name does not produce a path starting
    // at the root.
    if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('\\')) && !Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('\\');
    return Folder;
}

} // namespace

QString ReportInfoFile(const QVariant &ModeValue)
{
    // ModeValue is a list of a folder and a form name, and the form names both the last folder and
    // the file: "Sales" and "Form1" give "Sales\Form1\Form1.info", and an empty folder gives
    // "Form1\Form1.info". With the store in use the name stays relative and no folder is made;
    // otherwise the reports folder goes in front.
    const QVariantList v = ModeValue.toList();
    const QString folderName = v.value(0).toString(), form = v.value(1).toString();
    QString folder;
    if (UseVeltraStore()) {
        folder = folderName.isEmpty() ? form : folderName + QLatin1Char('\\') + form;
    } else {
        folder = withBackslash(GetReportsFolder()) + (folderName.isEmpty() ? QString() : folderName + QLatin1Char('\\')) + form;
        // The resolved path serves only to check and create the folder, while the returned name
        // keeps its backslashes. Asking for the name therefore creates the folder as a side
        // effect, and a failure throws instead of returning a file name in a folder that is not
        // there.
        const QString onDisk = resolveFile(folder);
        if (!QFileInfo(onDisk).isDir() && !QDir().mkpath(onDisk))
            throw EVeltraError(QStringLiteral("Не удалось создать папку ") + onDisk);
    }
    return folder + QLatin1Char('\\') + form + QStringLiteral(".info");
}

bool ChooseBookWindow(qint64 &TreeNum, QString &ClassName)
{
    // The values come back in the order of the field list, number first and class second. TreeNum
    // and ClassName are written only on success; a row without a class counts as no choice.
    QVariant chosen;
    if (!ChooseFromRefBook(QStringLiteral("TreeNum;PdClass"), chosen, 6100, 1, QVariant(), true, false,
                           QStringLiteral("Справочник.")))
        return false;
    const QVariantList v = chosen.toList();
    if (v.size() < 2 || v.value(1).toString().isEmpty())
        return false;
    TreeNum = qRound64(v.value(0).toDouble());
    ClassName = v.value(1).toString();
    return true;
}

bool ChooseRefBookSetting(QString &Setting)
{
    // Two choices follow each other, because the fields offered in the second depend on the class
    // picked in the first. The result has the form "12,TpdOrg,Name". Cancelling either choice, or
    // picking an empty field name, leaves Setting as it was.
    qint64 num = 0;
    QString cls;
    if (!ChooseBookWindow(num, cls))
        return false;
    QVariant field;
    if (!ChooseFromRefBook(QStringLiteral("Name"), field, 6113, 1, QVariantList{cls, QString()}, true, false,
                           QStringLiteral("Поле справочника."))
        || field.toString().isEmpty())
        return false;
    Setting = QString::number(num) + QLatin1Char(',') + cls + QLatin1Char(',') + field.toString();
    return true;
}

QStringList SplitLookupSetting(const QString &Setting)
{
    // The result has exactly six pieces, so callers may index it freely: "a^b" gives "a", "b" and
    // four empty texts, an empty setting gives six empty ones, and a seventh piece is dropped.
    QStringList pieces = Setting.split(QLatin1Char('^'));
    while (pieces.size() < kLookupPieces)
        pieces << QString();
    return pieces.mid(0, kLookupPieces);
}

QString JoinLookupSetting(const QStringList &Pieces)
{
    // The text has five separators however few pieces are given, which keeps every piece at its
    // position. Six empty pieces give "^^^^^", not an empty text.
    QStringList six = Pieces.mid(0, kLookupPieces);
    while (six.size() < kLookupPieces)
        six << QString();
    return six.join(QLatin1Char('^'));
}

// ---------------------------------------------------------------- the look-up dialog

TFormBaseReportInfoBaseDlg::TFormBaseReportInfoBaseDlg(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройки"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("Настройка параметра"));
    auto *form = new QVBoxLayout(page);
    // Only the label is placed in the layout here. The caller places the edit itself, since the
    // first one shares its row with a button.
    const auto edit = [&](const char *Name, const QString &Label) {
        auto *label = new QLabel(Label, page);
        auto *e = new QLineEdit(page);
        e->setObjectName(QLatin1String(Name));
        label->setBuddy(e);
        form->addWidget(label);
        return e;
    };
    edPdClass = edit("edPdClass", QStringLiteral("PD Класс"));
    auto *classRow = new QHBoxLayout;
    auto *classButton = new QToolButton(page);
    classButton->setObjectName(QStringLiteral("edPdClassButton"));
    classButton->setText(QStringLiteral("..."));
    classRow->addWidget(edPdClass, 1);
    classRow->addWidget(classButton);
    form->addLayout(classRow);
    edFields = edit("edFields", QStringLiteral("Список полей в запросе  (через разделитель ; например, a.name;a.info)"));
    form->addWidget(edFields);
    edFieldsNames = edit("edFieldsNames", QStringLiteral("Заголовки полей в запросе (через разделитель ; например, NAME;INFO)"));
    form->addWidget(edFieldsNames);
    edFieldsCaptions =
        edit("edFieldsCaptions", QStringLiteral("Заголовки полей в LookUp  (через разделитель ; например, Наименование;Описание)"));
    form->addWidget(edFieldsCaptions);
    edFieldsSize = edit("edFieldsSize",
                        QStringLiteral("Размер полей в LookUp  (через разделитель ; например, 50;100) Пусто - DropDownAutoSize"));
    form->addWidget(edFieldsSize);
    edKeyFields = edit("edKeyFields", QStringLiteral("KeyField в LookUp (через разделитель ; например, ID;NAME) Пусто ID"));
    form->addWidget(edKeyFields);
    form->addStretch(1);
    layout->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(classButton, &QToolButton::clicked, this, [this] { edPdClassClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    // Both buttons give OK: the caller always stores Setting, unchanged after "Cancel".
    connect(btCancel, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
    resize(560, 380);
}

QList<QLineEdit *> TFormBaseReportInfoBaseDlg::edits() const
{
    // The order of this list is the storage format: the position of an edit is the index of its
    // piece between the "^" signs. FormShow and btOkClick both rely on it, so reordering would put
    // the parts of stored settings into the wrong edits.
    return {edPdClass, edFields, edFieldsNames, edFieldsCaptions, edFieldsSize, edKeyFields};
}

void TFormBaseReportInfoBaseDlg::FormShow()
{
    TFormBase::FormShow();
    // Setting must be assigned before the dialog is shown, as the edits are filled from it only
    // here.
    const QStringList pieces = SplitLookupSetting(Setting);
    const QList<QLineEdit *> e = edits();
    for (int i = 0; i < e.size(); ++i)
        e[i]->setText(pieces.value(i));
}

void TFormBaseReportInfoBaseDlg::edPdClassClick()
{
    qint64 num = 0;
    QString cls;
    // Only the class name is needed here and the window's number is dropped. A cancelled choice
    // keeps the typed text.
    if (ChooseBookWindow(num, cls))
        edPdClass->setText(cls);
}

void TFormBaseReportInfoBaseDlg::btOkClick()
{
    QStringList pieces;
    for (QLineEdit *e : edits())
        pieces << e->text();
    // Setting changes only here, before the close, so the caller finds the new text as soon as
    // exec returns.
    Setting = JoinLookupSetting(pieces);
    CloseWith(mrOk);
}

// ---------------------------------------------------------------- the windows

TFormBaseReportInfoBase::TFormBaseReportInfoBase(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Параметры"));
    // The longest texts are 500 characters; the columns keep the shorter ones.
    FDataset->SetStringWidth(500);
    // The identifier goes straight to the dataset and not through AddColumn, so the grid has no
    // column for it.
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt, 0, 0, false, true);
    AddColumn(QStringLiteral("TypeObject.Name"), FieldType::String, QStringLiteral("Тип параметра"), GridEditorKind::Pick);
    AddColumn(QStringLiteral("NameEng"), FieldType::String, QStringLiteral("Название анг."), GridEditorKind::Text, 100);
    AddColumn(QStringLiteral("Name"), FieldType::String, QStringLiteral("Название"), GridEditorKind::Text, 100);
    AddColumn(QStringLiteral("Info"), FieldType::String, QStringLiteral("Примечание"), GridEditorKind::Text, 100);
    m_settingColumn =
        AddColumn(QStringLiteral("Setting"), FieldType::String, QStringLiteral("Параметр"), GridEditorKind::Button, 100);
    const int notNull = AddColumn(QStringLiteral("NotNull"), FieldType::Boolean, QStringLiteral("Не пустой"), GridEditorKind::Check);
    Grid->columns()->edit(notNull).checkedValue = true;
    Grid->columns()->edit(notNull).uncheckedValue = false;
    AddColumn(QStringLiteral("Filter"), FieldType::String, QStringLiteral("Фильтр"), GridEditorKind::Text, 500);
    // The signal comes with the column whose button was pressed, and only the setting column has a
    // chooser.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Column == m_settingColumn)
            DBGridSettingButtonClick();
    });
}

int TFormBaseReportInfoBase::AddColumn(const QString &Field, FieldType Type, const QString &Caption, GridEditorKind Kind,
                                       int MaxLength)
{
    // Field and column are made together so that they agree in name and length. The column's own
    // name loses the dot, "TypeObject.Name" becoming "TypeObjectName", while fieldName keeps it to
    // find the dataset field. The returned index is what m_settingColumn and later edits of the
    // column rely on, so new columns belong after the existing ones.
    FDataset->AddField(Field, Type, MaxLength, Field.contains(QLatin1Char('.')) ? 1 : 0);
    GridColumn c;
    c.name = QString(Field).remove(QLatin1Char('.'));
    c.fieldName = Field;
    c.caption = Caption;
    c.editorKind = Kind;
    c.maxLength = MaxLength;
    c.width = Kind == GridEditorKind::Check ? 70 : 120;
    return Grid->columns()->addColumn(c);
}

void TFormBaseReportInfoBase::FormShow()
{
    GridColumnSet *cols = Grid->columns();
    const int kind = cols->indexOfField(QStringLiteral("TypeObject.Name"));
    if (kind >= 0) {
        // The names are set before the inherited show handling, so the pick list is ready when the
        // grid appears. The call to changed() follows because edit() altered the column in place.
        cols->edit(kind).pickItems = ParameterKindNames();
        cols->changed();
    }
    TFormBaseCxGrid::FormShow();
}

void TFormBaseReportInfoBase::DBGridSettingButtonClick()
{
    auto *p = qobject_cast<TpdReportInfoBase *>(CurrentObject());
    if (!p)
        return;
    QString setting = p->Setting();
    // The kind of the parameter decides how its setting is chosen. Kinds 2 and 7 replace the whole
    // text with a reference book field, and kind 13 opens the old text for editing by parts. For
    // other kinds the button does nothing and the row is not put into editing.
    switch (p->TypeObject()->ValueIndex()) {
    case 2:
    case 7:
        if (!ChooseRefBookSetting(setting))
            return;
        break;
    case 13: {
        TFormBaseReportInfoBaseDlg dlg(this, TempForCaption);
        dlg.Setting = setting;
        // The dialog's "Cancel" also returns mrOk, so it passes this test and the old text is
        // written again. Any other result leaves the row alone.
        if (dlg.exec() != mrOk)
            return;
        setting = dlg.Setting;
        break;
    }
    default:
        return;
    }
    // Through the row's field, so that the line is written at once and the grid shows it.
    if (!FDataset->Editing())
        FDataset->Edit();
    // A row already being edited is not opened a second time; its pending changes are posted
    // together with the setting.
    FDataset->FieldByName(QStringLiteral("Setting"))->SetValue(setting);
    FDataset->Post();
}

TFormBaseReportInfoLine::TFormBaseReportInfoLine(QWidget *AOwner, const QString &Section)
    : TFormBaseReportInfoBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Параметры отчета"));
    // The base constructor has already run, so m_settingColumn is valid here and the columns below
    // come after the base ones. The limit rises from 100 to 500, the string width the base gave
    // the dataset.
    Grid->columns()->edit(m_settingColumn).maxLength = 500;
    AddColumn(QStringLiteral("InfoNum.Name"), FieldType::String, QStringLiteral("Для сохр. отчета"), GridEditorKind::Pick);
    AddColumn(QStringLiteral("IconIndex"), FieldType::Integer, QStringLiteral("IconIndex"), GridEditorKind::Image);
    for (const char *f : {"Top", "Left", "LeftLabel", "Width"})
        AddColumn(QLatin1String(f), FieldType::Integer, QLatin1String(f));
    AddColumn(QStringLiteral("Hint"), FieldType::String, QStringLiteral("Hint"), GridEditorKind::Text, 100);
}

QString TFormBaseReportInfoLine::InfoFile() const
{
    // In list mode 2 the mode value is the file name itself; in the others it is the folder and
    // form pair that ReportInfoFile takes.
    const QVariant mode = GetParams() ? GetParams()->ModeValue : QVariant();
    return ListMode == 2 ? mode.toString() : ReportInfoFile(mode);
}

void TFormBaseReportInfoLine::CreateListForMode()
{
    // Outside list mode 2 this can create the report's folder, or throw when that fails, because
    // InfoFile goes through ReportInfoFile.
    List = TpdListTxt::CreateFromFile<TpdReportInfoLineList>(GetSession(), &TpdReportInfoLine::staticMetaObject, InfoFile());
}

// The file as a whole is the list, so no filter applies and the list is built just as for the
// mode.
void TFormBaseReportInfoLine::CreateListByFilter() { CreateListForMode(); }

void TFormBaseReportInfoLine::FormShow()
{
    GridColumnSet *cols = Grid->columns();
    const int info = cols->indexOfField(QStringLiteral("InfoNum.Name"));
    if (info >= 0) {
        // A temporary line supplies the names; they are assigned before it is destroyed at the end
        // of the statement.
        cols->edit(info).pickItems = TpdReportInfoLine().InfoNum()->Names();
        cols->changed();
    }
    TFormBaseReportInfoBase::FormShow();
}

void registerReportInfoForms()
{
    // Only the line window is registered to be opened by its class; the look-up dialog is
    // constructed directly where the setting button is handled.
    RegisterFormClass(TFormClassOf<TFormBaseReportInfoLine>(), QStringLiteral("Настройка отчетов"));
}
