/*
 * Turns the records of the TAB-separated settings files into objects and back, and works out where
 * those files lie. Each record class pairs a WriteFields, which joins its values in a fixed order,
 * with a ReadFields, which takes them back by position. The identifier is field 0 and is not
 * handled by these methods, so the first value written is field 1 when read. Fields missing at the
 * end of a line mostly keep the initial values, which lets shorter lines load. The path functions
 * choose between the store and the reports folder, and LoadConstList reads one shared list of
 * constants that ConstList hands out until FreeConstList or the session ends it.
 */
#include "form_report_info.h"
#include "conventions.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "form_settings.h"
#include "sys_functions.h"
#include "veltra_error.h"
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace txtfields {

// QStringList::value gives an empty text for an index outside the list, so a missing field and a
// malformed one both end in Default. Text that is only partly a number, such as "12abc", counts as
// malformed.
int Lenient(const QStringList &Fields, int Index, int Default)
{
    bool ok = false;
    const int v = Fields.value(Index).toInt(&ok);
    return ok ? v : Default;
}

// Blanks around the number are accepted, but an empty text raises. The message quotes the text as
// it was read, before trimming.
int Strict(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (!ok)
        throw EVeltraError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

// The words are tried first and the text is then read as a number, so "-1" and "0.5" are both true
// and "0" is false.
bool StrictBool(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EVeltraError(QStringLiteral("'%1' is not a valid boolean value").arg(Text));
    return v != 0;
}

// The "-1" written here comes back as true through the numeric branch of StrictBool.
QString BoolText(bool Value) { return Value ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace txtfields

namespace {

using namespace txtfields;

// Fields present on the line only are read: a shorter line keeps the initial values.
bool has(const QStringList &F, int Index) { return Index < F.size(); }

// A field that is present but empty does overwrite the value with an empty text; just a field
// beyond the end of the line is skipped.
void readText(const QStringList &F, int Index, const std::function<void(const QString &)> &Set)
{
    if (has(F, Index))
        Set(F.at(Index));
}

// Default applies to a field that is present without being a number. A field beyond the end of the
// line leaves the member untouched, whatever Default is.
void readLenient(const QStringList &F, int Index, const std::function<void(int)> &Set, int Default = 0)
{
    if (has(F, Index))
        Set(Lenient(F, Index, Default));
}

// A missing field is accepted, but a present one must be a number: an empty text between two TABs
// raises and ends the reading of the record.
void readStrict(const QStringList &F, int Index, const std::function<void(int)> &Set)
{
    if (has(F, Index))
        Set(Strict(F.at(Index)));
}

// The line holds the position of the choice, not its name. A text that is no number raises, as in
// readStrict.
void readPick(const QStringList &F, int Index, TPickObject *P)
{
    if (has(F, Index))
        P->SetValueIndex(Strict(F.at(Index)));
}

// As readPick, but a text that is no number selects position 0 instead of raising.
void readPickLenient(const QStringList &F, int Index, TPickObject *P)
{
    if (has(F, Index))
        P->SetValueIndex(Lenient(F, Index, 0));
}

QString join(const QStringList &Fields) { return Fields.join(QLatin1Char('\t')); }
QString num(int V) { return QString::number(V); }
// Saves the position in the pick's name list, so inserting or reordering names changes the meaning
// of lines already saved; new names belong at the end.
QString pick(const TPickObject *P) { return QString::number(P->ValueIndex()); }

// The result of TryStrToFloat decides, so a text that is no number gives 0 whatever was left in v.
double readFloat(const QString &Text)
{
    double v = 0;
    return TryStrToFloat(Text, v) ? v : 0;
}

// The list belongs to the session it was read in and goes with it.
QPointer<TpdReportInfoConstList> &constList()
{
    // QPointer does not own the list: it turns null by itself when the list is destroyed along
    // with its owner, so no dangling pointer remains here.
    static QPointer<TpdReportInfoConstList> l;
    return l;
}

// Adds a backslash only when the folder is not empty and does not end with a separator already:
// "D:\Rep" and "Nsi.list" give "D:\Rep\Nsi.list". With no reports folder set the bare name is
// returned.
QString inReportsFolder(const QString &Name)
{
    QString folder = GetReportsFolder();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return folder + Name;
}

} // namespace

// ---- TpdReportInfo

TpdReportInfo::TpdReportInfo(TFWObject *AOwner) : TpdObjectTxt(AOwner)
{
    m_typeSession = TPickObject::CreateByNames(this, {QStringLiteral("DefaultSession"), QStringLiteral("ReportsSession")});
}

void TpdReportInfo::WriteFields(QString &Text)
{
    // The order is the file format. Each value stands one place lower here than in ReadFields:
    // FormName, first in this list, is field 1 there, and IsDbf, the eighteenth, is field 18. A
    // new value goes at the end of both, so that existing lines keep their meaning.
    Text = join({FormName(), Name(), Info(), num(IsGrid()), num(IsReport()), PDClass(), FolderName(), num(IsWeb()), Kod(),
                 FrfPath(), num(IsBin()), num(IsPivotGrid()), num(IsChart()), pick(m_typeSession), num(IsCanEdit()),
                 Version(), FormSettings(), num(IsDbf())});
}

void TpdReportInfo::ReadFields(const QStringList &F)
{
    readText(F, 1, [this](const QString &v) { SetFormName(v); });
    readText(F, 2, [this](const QString &v) { SetName(v); });
    readText(F, 3, [this](const QString &v) { SetInfo(v); });
    readLenient(F, 4, [this](int v) { SetIsGrid(v); });
    readLenient(F, 5, [this](int v) { SetIsReport(v); });
    readText(F, 6, [this](const QString &v) { SetPDClass(v); });
    readText(F, 7, [this](const QString &v) { SetFolderName(v); });
    readLenient(F, 8, [this](int v) { SetIsWeb(v); });
    readText(F, 9, [this](const QString &v) { SetKod(v); });
    readText(F, 10, [this](const QString &v) { SetFrfPath(v); });
    readLenient(F, 11, [this](int v) { SetIsBin(v); });
    readLenient(F, 12, [this](int v) { SetIsPivotGrid(v); });
    readLenient(F, 13, [this](int v) { SetIsChart(v); });
    // The one strict field of this record: a damaged session choice raises, while the numeric
    // flags around it fall back to 0.
    readPick(F, 14, m_typeSession);
    readLenient(F, 15, [this](int v) { SetIsCanEdit(v); });
    readText(F, 16, [this](const QString &v) { SetVersion(v); });
    readText(F, 17, [this](const QString &v) { SetFormSettings(v); });
    readLenient(F, 18, [this](int v) { SetIsDbf(v); });
}

// ---- TpdNsiInfo

void TpdNsiInfo::WriteFields(QString &Text) { Text = join({FilterName(), Name(), Info(), num(TreeNum()), Settings()}); }

void TpdNsiInfo::ReadFields(const QStringList &F)
{
    readText(F, 1, [this](const QString &v) { SetFilterName(v); });
    readText(F, 2, [this](const QString &v) { SetName(v); });
    readText(F, 3, [this](const QString &v) { SetInfo(v); });
    readLenient(F, 4, [this](int v) { SetTreeNum(v); });
    readText(F, 5, [this](const QString &v) { SetSettings(v); });
}

// ---- TpdReportInfoBase

QStringList ParameterKindNames()
{
    // The position in this list is what a parameter's line stores, for example 3 for "Дата".
    return {QStringLiteral("Строка"),       QStringLiteral("Число"),
            QStringLiteral("Справочник"),   QStringLiteral("Дата"),
            QStringLiteral("Время"),        QStringLiteral("Птичка"),
            QStringLiteral("Перечисление"), QStringLiteral("Справочник множ. выбор"),
            QStringLiteral("URL"),          QStringLiteral("Выпадающий справочник"),
            QStringLiteral("Гиперссылка"),  QStringLiteral("Файл"),
            QStringLiteral("Категория"),    QStringLiteral("Lookup"),
            QStringLiteral("Калькулятор"),  QStringLiteral("Маска")};
}

TpdReportInfoBase::TpdReportInfoBase(TFWObject *AOwner) : TpdObjectTxt(AOwner)
{
    m_typeObject = TPickObject::CreateByNames(this, ParameterKindNames());
    // Another kind makes the old setting meaningless; reading, copying and
    // saving keep it.
    m_typeObject->OnSetName = [this](int OldIndex, int NewIndex) {
        // Setting the same kind again keeps the setting; only a real change made while the object
        // is idle clears it.
        if (OldIndex != NewIndex && IsIdle())
            SetSetting(QString());
    };
}

// Writes seven values, fields 1 to 7 on reading. Derived records append theirs after these, so
// adding a value here would shift their fields from 8 on. NameEng is trimmed on writing only.
void TpdReportInfoBase::WriteFields(QString &Text)
{
    Text = join({pick(m_typeObject), NameEng().trimmed(), Name(), Info(), Setting(), BoolText(NotNull()), Filter()});
}

void TpdReportInfoBase::ReadFields(const QStringList &F)
{
    readPick(F, 1, m_typeObject);
    readText(F, 2, [this](const QString &v) { SetNameEng(v); });
    readText(F, 3, [this](const QString &v) { SetName(v); });
    readText(F, 4, [this](const QString &v) { SetInfo(v); });
    readText(F, 5, [this](const QString &v) { SetSetting(v); });
    // An empty sixth field raises, because StrictBool accepts no empty text; a line that ends
    // before it leaves NotNull as it was.
    if (has(F, 6))
        SetNotNull(StrictBool(F.at(6)));
    readText(F, 7, [this](const QString &v) { SetFilter(v); });
}

// ---- TpdReportInfoLine

TpdReportInfoLine::TpdReportInfoLine(TFWObject *AOwner) : TpdReportInfoBase(AOwner)
{
    m_infoNum = TPickObject::CreateByNames(this, {QString(), QStringLiteral("Поле1"), QStringLiteral("Поле2"),
                                                  QStringLiteral("Поле3")});
    // The same "no icon index" value that ReadFields falls back to, so a new record and a line
    // without the field agree.
    m_IconIndex = -1;
}

void TpdReportInfoLine::WriteFields(QString &Text)
{
    TpdReportInfoBase::WriteFields(Text);
    // The base text ends without a separator, so the TAB is needed to make InfoNum field 8 and not
    // a continuation of Filter.
    Text += QLatin1Char('\t')
            + join({pick(m_infoNum), num(Left()), num(Top()), num(LeftLabel()), num(Width()), Hint(), num(IconIndex())});
}

void TpdReportInfoLine::ReadFields(const QStringList &F)
{
    TpdReportInfoBase::ReadFields(F);
    readPickLenient(F, 8, m_infoNum);
    readLenient(F, 9, [this](int v) { SetLeft(v); });
    readLenient(F, 10, [this](int v) { SetTop(v); });
    readLenient(F, 11, [this](int v) { SetLeftLabel(v); });
    readLenient(F, 12, [this](int v) { SetWidth(v); });
    readText(F, 13, [this](const QString &v) { SetHint(v); });
    // Called without the check for presence, unlike the other fields: a missing field sets -1 too,
    // even when the object held another index before.
    SetIconIndex(Lenient(F, 14, -1));
}

// ---- TpdReportInfoConst

void TpdReportInfoConst::WriteFields(QString &Text)
{
    TpdReportInfoBase::WriteFields(Text);
    // Continues the base line at field 8 with IsGlobal and ends at field 12 with InMainForm.
    // Weight goes through FloatToStr here and through TryStrToFloat in readFloat, so the two must
    // agree on the number format.
    Text += QLatin1Char('\t')
            + join({num(IsGlobal()), Task(), num(EncodeType()), FloatToStr(Weight()), BoolText(InMainForm())});
}

void TpdReportInfoConst::ReadFields(const QStringList &F)
{
    TpdReportInfoBase::ReadFields(F);
    readLenient(F, 8, [this](int v) { SetIsGlobal(v); });
    readText(F, 9, [this](const QString &v) { SetTask(v); });
    readLenient(F, 10, [this](int v) { SetEncodeType(v); });
    if (has(F, 11))
        SetWeight(readFloat(F.at(11)));
    // Strict like NotNull: a line may end before this field, but an empty text in it raises.
    if (has(F, 12))
        SetInMainForm(StrictBool(F.at(12)));
}

// ---- TpdReportColumn

QStringList ColumnTypeNames()
{
    // The empty first name keeps position 0 for a column with no type chosen; "CurrencyColumn" is
    // therefore stored as 1. Both column records save these positions.
    return {QString(), QStringLiteral("CurrencyColumn"), QStringLiteral("ImageColumn"), QStringLiteral("CheckColumn"),
            QStringLiteral("BlobColumn"), QStringLiteral("TimeColumn"), QStringLiteral("CurrencyIso")};
}

TpdReportColumn::TpdReportColumn(TFWObject *AOwner) : TpdObjectTxt(AOwner)
{
    m_columnType = TPickObject::CreateByNames(this, ColumnTypeNames());
    m_pivotColumnType = TPickObject::CreateByNames(this, {QString(), QStringLiteral("Column Area"), QStringLiteral("Row Area"),
                                                          QStringLiteral("Filter Area"), QStringLiteral("Data Area")});
    QStringList views{QString()};
    // Starting at 1 behind the empty entry makes the position equal the number in the name:
    // position 3 is "Detail View 3".
    for (int i = 1; i <= 10; ++i)
        views.append(QStringLiteral("Detail View %1").arg(i));
    m_columnViewType = TPickObject::CreateByNames(this, views);
}

void TpdReportColumn::WriteFields(QString &Text)
{
    Text = join({Name(), FieldName(), num(Width()), Band(), num(Group()), num(Num()), pick(m_columnType), num(OnlyAdmin()),
                 num(FindCol()), SumColumn(), SumFormat(), num(SumGroup()), num(HideColumn()), num(PreviewColumn()),
                 num(PreviewLines()), num(AddToPivot()), num(ShowInPivot()), pick(m_pivotColumnType), PDName(),
                 num(ReadOnlyColumn()), pick(m_columnViewType)});
}

// Group, Num, SumGroup and the three picks are strict, so a damaged one raises; the remaining
// numbers fall back to a default.
void TpdReportColumn::ReadFields(const QStringList &F)
{
    readText(F, 1, [this](const QString &v) { SetName(v); });
    readText(F, 2, [this](const QString &v) { SetFieldName(v); });
    readLenient(F, 3, [this](int v) { SetWidth(v); });
    readText(F, 4, [this](const QString &v) { SetBand(v); });
    readStrict(F, 5, [this](int v) { SetGroup(v); });
    readStrict(F, 6, [this](int v) { SetNum(v); });
    readPick(F, 7, m_columnType);
    readLenient(F, 8, [this](int v) { SetOnlyAdmin(v); });
    readLenient(F, 9, [this](int v) { SetFindCol(v); });
    readText(F, 10, [this](const QString &v) { SetSumColumn(v); });
    readText(F, 11, [this](const QString &v) { SetSumFormat(v); });
    readStrict(F, 12, [this](int v) { SetSumGroup(v); });
    readLenient(F, 13, [this](int v) { SetHideColumn(v); });
    readLenient(F, 14, [this](int v) { SetPreviewColumn(v); });
    // An empty or unreadable count becomes 2 rather than 0; a line that ends earlier keeps the
    // initial value.
    readLenient(F, 15, [this](int v) { SetPreviewLines(v); }, 2);
    readLenient(F, 16, [this](int v) { SetAddToPivot(v); });
    readLenient(F, 17, [this](int v) { SetShowInPivot(v); });
    readPick(F, 18, m_pivotColumnType);
    // Older files end before the class name; a line of 20 fields or more carries it.
    readText(F, 19, [this](const QString &v) { SetPDName(v); });
    readLenient(F, 20, [this](int v) { SetReadOnlyColumn(v); });
    readPick(F, 21, m_columnViewType);
}

// ---- TpdReportVColumn

TpdReportVColumn::TpdReportVColumn(TFWObject *AOwner) : TpdObjectTxt(AOwner)
{
    m_columnType = TPickObject::CreateByNames(this, ColumnTypeNames());
}

void TpdReportVColumn::WriteFields(QString &Text)
{
    Text = join({Name(), FieldName(), num(Group()), num(Num()), pick(m_columnType), num(OnlyAdmin()), num(HideColumn())});
}

// Has its own, shorter numbering: Group is field 3 here but field 5 in TpdReportColumn, so lines
// of the two kinds are not interchangeable.
void TpdReportVColumn::ReadFields(const QStringList &F)
{
    readText(F, 1, [this](const QString &v) { SetName(v); });
    readText(F, 2, [this](const QString &v) { SetFieldName(v); });
    readStrict(F, 3, [this](int v) { SetGroup(v); });
    readStrict(F, 4, [this](int v) { SetNum(v); });
    readPick(F, 5, m_columnType);
    readLenient(F, 6, [this](int v) { SetOnlyAdmin(v); });
    readLenient(F, 7, [this](int v) { SetHideColumn(v); });
}

// ---- TpdReportBand

void TpdReportBand::WriteFields(QString &Text) { Text = join({Name(), num(NotVisible())}); }

void TpdReportBand::ReadFields(const QStringList &F)
{
    readText(F, 1, [this](const QString &v) { SetName(v); });
    readLenient(F, 2, [this](int v) { SetNotVisible(v); });
}

// ---- global lists

QString GetReportsListFile(TDMSession *Session)
{
    // A list named by the constant wins over both the store and the reports folder, and is
    // returned exactly as given.
    const QString list = GetReportsList();
    if (!list.isEmpty())
        return list;
    return UseVeltraStore() ? QStringLiteral("Reports.list") : inReportsFolder(QStringLiteral("Reports.list"));
}

QString GetNsiListFile(TDMSession *Session)
{
    return UseVeltraStore() ? QStringLiteral("Nsi.list") : inReportsFolder(QStringLiteral("Nsi.list"));
}

// ReportInfo must not be null. FolderName "Sales" with FormName "R1" gives
// "Sales\R1\PrintReport.xml"; without a FolderName it is "R1\PrintReport.xml".
QString GetPrintReportFile(const TpdReportInfo *ReportInfo)
{
    QString folder = ReportInfo->FolderName().isEmpty() ? QString() : ReportInfo->FolderName() + QLatin1Char('\\');
    folder += ReportInfo->FormName();
    const QString relative = folder + QStringLiteral("\\PrintReport.xml");
    if (UseVeltraStore() && !DeveloperMode())
        return relative;
    const QString onDisk = inReportsFolder(folder);
    // Only the creation of the folder uses the resolved path; the caller receives the name with
    // its backslashes, unresolved.
    QDir().mkpath(resolveFile(onDisk));
    return inReportsFolder(relative);
}

QString ReportSettingsFile(int ListMode, const QVariant &ModeValue, const QString &Extension, bool LocaleFirst)
{
    QString folder, name;
    // The caller's name is returned as it came: Extension and LocaleFirst have no effect in this
    // mode, and the folder is made on disk even while the store serves the files.
    if (ListMode == 3) {
        const QString file = ModeValue.toString();
        const QString dir = QFileInfo(resolveFile(file)).absolutePath();
        if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
            throw EVeltraError(QStringLiteral("Не удалось создать папку ") + dir);
        return file;
    }
    if (ListMode == 2) {
        name = ModeValue.toString();
        folder = QStringLiteral("FormSettings\\") + name;
    } else {
        // Taken for any mode other than 2 and 3. A missing list element reads as an empty text, so
        // the name must be the second element even when there is no parent folder.
        const QVariantList pair = ModeValue.toList();
        const QString parent = pair.value(0).toString();
        name = pair.value(1).toString();
        folder = parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
    }
    if (!UseVeltraStore()) {
        folder = inReportsFolder(folder);
        const QString onDisk = resolveFile(folder);
        // Raises only when the folder is absent and cannot be made.
        if (!QFileInfo(onDisk).isDir() && !QDir().mkpath(onDisk))
            throw EVeltraError(QStringLiteral("Не удалось создать папку ") + onDisk);
    }
    // The name serves as folder and as file: ["Sales", "R1"] with ".column" gives
    // "Sales\R1\R1.column", below the reports folder when the store is not used.
    const QString file = folder + QLatin1Char('\\') + name + Extension;
    if (LocaleFirst) {
        // The locale number follows the extension directly, as in "R1.column1049". When no such
        // file exists, the plain name is returned, whether or not that file exists.
        const QString local = file + QString::number(CurrentLocale());
        if (StoreFileExists(local))
            return local;
    }
    return file;
}

QString GetConstListFile()
{
    return UseVeltraStore() ? QStringLiteral("Const.list") : inReportsFolder(QStringLiteral("Const.list"));
}

// The old list is destroyed before the new one is read, so pointers obtained from ConstList
// earlier must not be used after this call. If reading raises, ConstList stays null.
void LoadConstList()
{
    const QString file = GetConstListFile();
    FreeConstList();
    constList() = TpdListTxt::CreateFromFile<TpdReportInfoConstList>(MainSession(), nullptr, file);
}

TpdReportInfoConstList *ConstList() { return constList().data(); }

void FreeConstList()
{
    // Works with no list loaded, or after the session has destroyed it: data() is then null, and
    // deleting null does nothing.
    delete constList().data();
    constList().clear();
}

// Each of the eight record classes has its list class registered here as well; a new kind of
// record needs both entries.
void registerReportInfoClasses()
{
    RegisterPDClass<TpdReportInfo>(QStringLiteral("Настройка отчета."));
    RegisterPDClass<TpdNsiInfo>(QStringLiteral("Настройка базоых справочников."));
    RegisterPDClass<TpdReportInfoBase>(QStringLiteral("Параметры колонок."));
    RegisterPDClass<TpdReportInfoLine>(QStringLiteral("Параметры отчета."));
    RegisterPDClass<TpdReportInfoConst>(QStringLiteral("Параметры констант."));
    RegisterPDClass<TpdReportColumn>(QStringLiteral("Настройка колонок"));
    RegisterPDClass<TpdReportVColumn>(QStringLiteral("Настройка вертикальных колонок"));
    RegisterPDClass<TpdReportBand>(QStringLiteral("Группировки колонок"));
    RegisterFactory<TpdReportInfoList>();
    RegisterFactory<TpdNsiInfoList>();
    RegisterFactory<TpdReportInfoBaseList>();
    RegisterFactory<TpdReportInfoLineList>();
    RegisterFactory<TpdReportInfoConstList>();
    RegisterFactory<TpdReportColumnList>();
    RegisterFactory<TpdReportVColumnList>();
    RegisterFactory<TpdReportBandList>();
}
