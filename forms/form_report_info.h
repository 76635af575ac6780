#pragma once
// Records of the small text list files that configure reports, reference
// books, constants, filter panels and list columns ("Reports.list",
// "Nsi.list", "Const.list", ".info", ".filter", ".filter_control",
// ".column", ".vcolumn", ".band"): one record per line, fields separated by
// TAB, the identifier first. Numbers read "leniently" fall back to a default
// when their text is no number; numbers read "strictly" make the whole list
// unreadable, so a damaged settings file is noticed instead of half applied.
#include "fw_txt.h"

class TDMSession;

// Typed access for the list of one text-record class.
template <class T> class TpdListTxtT : public TpdListTxt
{
public:
    explicit TpdListTxtT(TFWObject *AOwner = nullptr) : TpdListTxt(AOwner) {}
    const QMetaObject *DefaultPDClass() const override { return &T::staticMetaObject; }
    T *Items(int Index) override { return static_cast<T *>(TpdListTxt::Items(Index)); }
    T *Current() const { return static_cast<T *>(TpdListTxt::Current()); }
};

// Field readers shared by the record classes (Fields[0] is the identifier).
namespace txtfields {
// A whole number, or Default when the text is no number or the field is missing.
int Lenient(const QStringList &Fields, int Index, int Default = 0);
// A whole number; raises "'<text>' is not a valid integer value" for any other text.
int Strict(const QString &Text);
// "True" or a number other than 0 is true, "False" or 0 false; anything else
// (the empty text included) raises "'<text>' is not a valid boolean value".
bool StrictBool(const QString &Text);
// Written "-1" for true, "0" for false.
QString BoolText(bool Value);
} // namespace txtfields

// One report of "Reports.list".
class TpdReportInfo : public TpdObjectTxt
{
    Q_OBJECT
    V_STR(FormName)
    V_STR(Name)
    V_STR(Info)
    V_INT(IsGrid)
    V_INT(IsReport)
    V_STR(PDClass)
    V_STR(FolderName)
    V_INT(IsWeb)
    V_STR(Kod)
    V_STR(FrfPath)
    V_INT(IsBin)
    V_INT(IsPivotGrid)
    V_INT(IsChart)
    Q_PROPERTY(TPickObject *TypeSession READ TypeSession)
    V_INT(IsCanEdit)
    V_STR(Version)
    V_STR(FormSettings)
    V_INT(IsDbf)
public:
    Q_INVOKABLE explicit TpdReportInfo(TFWObject *AOwner = nullptr);
    TPickObject *TypeSession() const { return m_typeSession; }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.6$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;

private:
    TPickObject *m_typeSession;
};

class TpdReportInfoList : public TpdListTxtT<TpdReportInfo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportInfoList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// One reference book of "Nsi.list".
class TpdNsiInfo : public TpdObjectTxt
{
    Q_OBJECT
    V_STR(FilterName)
    V_STR(Name)
    V_STR(Info)
    V_INT(TreeNum)
    V_STR(Settings)
public:
    Q_INVOKABLE explicit TpdNsiInfo(TFWObject *AOwner = nullptr) : TpdObjectTxt(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;
};

class TpdNsiInfoList : public TpdListTxtT<TpdNsiInfo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdNsiInfoList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// The 16 kinds of a parameter, in their order.
QStringList ParameterKindNames();

// One parameter of a report, a filter panel or a constant.
class TpdReportInfoBase : public TpdObjectTxt
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(QString NameEng READ NameEng WRITE SetNameEng)
    V_STR(Name)
    V_STR(Info)
    V_STR(Setting)
    V_BOOL(NotNull)
    V_STR(Filter)
public:
    Q_INVOKABLE explicit TpdReportInfoBase(TFWObject *AOwner = nullptr);
    TPickObject *TypeObject() const { return m_typeObject; }
    QString NameEng() const { return m_nameEng; }
    void SetNameEng(const QString &v) { SetStrField(m_nameEng, v); }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.1$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;

private:
    TPickObject *m_typeObject;
    QString m_nameEng;
};

class TpdReportInfoBaseList : public TpdListTxtT<TpdReportInfoBase>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportInfoBaseList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// A parameter of a report's ".info" file or of a filter panel's file.
class TpdReportInfoLine : public TpdReportInfoBase
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *InfoNum READ InfoNum)
    V_INT(Left)
    V_INT(Top)
    V_INT(LeftLabel)
    V_INT(Width)
    V_STR(Hint)
    V_INT(IconIndex)
public:
    Q_INVOKABLE explicit TpdReportInfoLine(TFWObject *AOwner = nullptr);
    TPickObject *InfoNum() const { return m_infoNum; }
    QString GetRevision() const override { return TpdReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;

private:
    TPickObject *m_infoNum;
};

class TpdReportInfoLineList : public TpdReportInfoBaseList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportInfoLineList(TFWObject *AOwner = nullptr) : TpdReportInfoBaseList(AOwner) {}
    const QMetaObject *DefaultPDClass() const override { return &TpdReportInfoLine::staticMetaObject; }
    TpdReportInfoLine *Items(int Index) override { return static_cast<TpdReportInfoLine *>(TpdListTxt::Items(Index)); }
};

// The description of one system constant in "Const.list" (NameEng is its code).
class TpdReportInfoConst : public TpdReportInfoBase
{
    Q_OBJECT
    V_INT(IsGlobal)
    V_STR(Task)
    V_INT(EncodeType)
    V_FLOAT(Weight)
    V_BOOL(InMainForm)
public:
    Q_INVOKABLE explicit TpdReportInfoConst(TFWObject *AOwner = nullptr) : TpdReportInfoBase(AOwner) {}
    QString GetRevision() const override { return TpdReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;
};

class TpdReportInfoConstList : public TpdReportInfoBaseList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportInfoConstList(TFWObject *AOwner = nullptr) : TpdReportInfoBaseList(AOwner) {}
    const QMetaObject *DefaultPDClass() const override { return &TpdReportInfoConst::staticMetaObject; }
    TpdReportInfoConst *Items(int Index) override { return static_cast<TpdReportInfoConst *>(TpdListTxt::Items(Index)); }
};

// One column of a ".column" file.
class TpdReportColumn : public TpdObjectTxt
{
    Q_OBJECT
    V_STR(Name)
    V_STR(FieldName)
    V_INT(Width)
    V_STR(Band)
    V_INT(Group)
    V_INT(Num)
    Q_PROPERTY(TPickObject *ColumnType READ ColumnType)
    V_INT(OnlyAdmin)
    V_INT(FindCol)
    V_STR(SumColumn)
    V_STR(SumFormat)
    V_INT(SumGroup)
    V_INT(HideColumn)
    V_INT(PreviewColumn)
    V_INT(PreviewLines)
    V_INT(AddToPivot)
    V_INT(ShowInPivot)
    Q_PROPERTY(TPickObject *PivotColumnType READ PivotColumnType)
    V_STR(PDName)
    V_INT(ReadOnlyColumn)
    Q_PROPERTY(TPickObject *ColumnViewType READ ColumnViewType)
public:
    Q_INVOKABLE explicit TpdReportColumn(TFWObject *AOwner = nullptr);
    TPickObject *ColumnType() const { return m_columnType; }
    TPickObject *PivotColumnType() const { return m_pivotColumnType; }
    TPickObject *ColumnViewType() const { return m_columnViewType; }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.1$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;

private:
    TPickObject *m_columnType, *m_pivotColumnType, *m_columnViewType;
};

class TpdReportColumnList : public TpdListTxtT<TpdReportColumn>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportColumnList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// The names of TpdReportColumn.ColumnType, shared with the vertical-grid rows.
QStringList ColumnTypeNames();

// One row of a ".vcolumn" file.
class TpdReportVColumn : public TpdObjectTxt
{
    Q_OBJECT
    V_STR(Name)
    V_STR(FieldName)
    V_INT(Group)
    V_INT(Num)
    Q_PROPERTY(TPickObject *ColumnType READ ColumnType)
    V_INT(OnlyAdmin)
    V_INT(HideColumn)
public:
    Q_INVOKABLE explicit TpdReportVColumn(TFWObject *AOwner = nullptr);
    TPickObject *ColumnType() const { return m_columnType; }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.1$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;

private:
    TPickObject *m_columnType;
};

class TpdReportVColumnList : public TpdListTxtT<TpdReportVColumn>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportVColumnList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// One band (column group) of a ".band" file.
class TpdReportBand : public TpdObjectTxt
{
    Q_OBJECT
    V_STR(Name)
    V_INT(NotVisible)
public:
    Q_INVOKABLE explicit TpdReportBand(TFWObject *AOwner = nullptr) : TpdObjectTxt(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }
    void WriteFields(QString &Text) override;
    void ReadFields(const QStringList &Fields) override;
};

class TpdReportBandList : public TpdListTxtT<TpdReportBand>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportBandList(TFWObject *AOwner = nullptr) : TpdListTxtT(AOwner) {}
};

// ---- where the global lists are

// The constant REPORTS_LIST when set; else "Reports.list" in the store while
// the store serves the files; else the reports folder + "\Reports.list".
QString GetReportsListFile(TDMSession *Session);
QString GetNsiListFile(TDMSession *Session);
// The print settings of a report: [FolderName\]FormName\PrintReport.xml, in
// the store while it serves the files and the developer mode is off, else
// under the reports folder (whose report folder is then created).
QString GetPrintReportFile(const TpdReportInfo *ReportInfo);
// The settings file (Extension ".column", ".vcolumn" or ".band") that a
// settings window edits. List mode 1: ModeValue is [Folder, Name] and the
// folder Folder\Name (just Name without a Folder); mode 2: ModeValue is a
// window's settings name and the folder FormSettings\Name; both in the store
// while it serves the files, else under the reports folder, where the folder
// is made. Mode 3: ModeValue is the whole file name (its folder is made).
// With LocaleFirst the file of the current locale (Name + ".column1049")
// wins when it exists.
QString ReportSettingsFile(int ListMode, const QVariant &ModeValue, const QString &Extension, bool LocaleFirst);
// "Const.list": in the store while the store serves the files, else in the reports folder.
QString GetConstListFile();
// Reads "Const.list" again into ConstList (in the main session).
void LoadConstList();
// The constant descriptions read by the last LoadConstList (null before).
TpdReportInfoConstList *ConstList();
void FreeConstList();

void registerReportInfoClasses();
