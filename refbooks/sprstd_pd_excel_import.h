#pragma once
// Import templates: which domain class to create from the rows of a
// workbook's first sheet or the records of a DBF table, and which column or
// field goes into which property; a key column recognises records that
// exist already. The two engines fill each new object first and save it
// once; the whole import is one unit that is undone on an error, on "Нет"
// or on a cancel, and otherwise left to the caller to commit.
#include "fw_pd_list.h"
#include <QStringList>

class TpdExcelImport;
class TpdExcelImportLineList;

class TpdExcelImportLine : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ExcelImportId READ ExcelImportId WRITE SetExcelImportId)
    Q_PROPERTY(TpdExcelImport *ExcelImport READ ExcelImport)
    V_STR(PropName)
    V_INT(MainProp)
    V_INT(NumColumn)
    V_STR(NameColumn)
public:
    Q_INVOKABLE explicit TpdExcelImportLine(TFWObject *AOwner = nullptr);
    ~TpdExcelImportLine() override;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    qint64 ExcelImportId() const { return m_excelImportId; }
    void SetExcelImportId(qint64 v);
    TpdExcelImport *ExcelImport();

private:
    qint64 m_excelImportId = 0;
    TLinkCache<TpdExcelImport> m_excelImport;
};

class TpdExcelImportLineList : public TPDListT<TpdExcelImportLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdExcelImportLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdExcelImport : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    V_STR(PdName)
    V_INT(IgnoreFirst)
    V_INT(IgnoreLast)
    V_INT(IsDbf)
    Q_PROPERTY(TpdExcelImportLineList *Lines READ Lines)
public:
    Q_INVOKABLE explicit TpdExcelImport(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // The template's lines, loaded on first use and owned by the template.
    TpdExcelImportLineList *Lines();
    // The lines go first.
    void Delete() override;

    // The rows of the workbook's first sheet (".xlsx" or ".xls"), from row
    // IgnoreFirst on, become objects of class PdName under Owner (a list
    // that keeps them; without one every object is freed after its row).
    // A value that cannot be set undoes the whole import and is raised.
    void ImportFromExcel(const QString &FileName, TFWObject *Owner, const QVariant &Param);
    // The records of a DBF table. A record whose value cannot be set is not
    // imported: its text goes to Log and the import goes on; without a Log
    // the user is asked whether to go on, and "Нет" undoes the whole import.
    void ImportFromDbf(const QString &FileName, TFWObject *Owner, QStringList *Log, const QVariant &Param);

private:
    TpdExcelImportLineList *m_lines = nullptr;
};

class IDMExcelImport
{
public:
    virtual ~IDMExcelImport() = default;
    // Templates whose name equals Name without regard to letter case.
    virtual void SelectByName(const QString &Name) = 0;
};

class TpdExcelImportList : public TPDListT<TpdExcelImport>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdExcelImportList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdExcelImportList *CreateByName(TFWObject *AOwner, const QString &Name);
};

// Sets a value read from a sheet or a table into the property at Path, as
// the property's kind takes it (numbers, dates given as numbers, dates or
// texts). A text property that holds a text already keeps it, followed by a
// space and the new text.
void SetImportedValue(TPDObject *Obj, const QString &Path, const QVariant &Value);
