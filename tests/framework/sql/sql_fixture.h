#pragma once
// Domain classes, mappers and sessions for the persistence tests on a real
// embedded Firebird database.
#include "fw_pd_list.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include <QImage>
#include <QTemporaryDir>

class TpdSqlTOrg : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
public:
    Q_INVOKABLE explicit TpdSqlTOrg(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

// Every kind of mapped property.
class TpdSqlTItem : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_INT(Kod)
    V_DATE(Dat)
    V_DATETIME(Moment)
    V_FLOAT(Summa)
    V_BOOL(Flag)
    V_LINK(TpdSqlTOrg, Org)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
public:
    Q_INVOKABLE explicit TpdSqlTItem(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QStringList Lines() const { return m_lines; }
    void SetLines(const QStringList &v)
    {
        if (v != m_lines) {
            m_lines = v;
            SetModified(true);
        }
    }
    QImage Picture() const { return m_picture; }
    void SetPicture(const QImage &v)
    {
        m_picture = v;
        SetModified(true);
    }

private:
    QStringList m_lines;
    QImage m_picture;
};

class TdmSqlTOrg : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTOrg(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SQLT_ORG"); }
};

class TdmSqlTItem : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTItem(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SQLT_ITEM"); }
};

// A hand-written mapper that keeps the default table name.
class TdmSqlTPlain : public TSQLObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTPlain(TDMSession *Session) : TSQLObject(Session) {}
    void ReadRow(TPDObject *) override {}
    void WriteParams(TPDObject *) override {}
};

namespace sqlfx {

void registerClasses();

// Folder for errors.log and alter.log of the tests (set as the program folder).
QString logFolder();

// A connected session of the kind made by Factory on the database Path.
template <class Factory> TSDSession *connect(const QString &path)
{
    registerClasses();
    auto *s = static_cast<TSDSession *>(Factory::Instance()->CreateSession());
    s->Params = QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                            QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey"),
                            QStringLiteral("REMOTE DATABASE=") + path};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    return s;
}

// A database with the sequences table and the two test tables, made by the
// table synchronisation's collected statements.
QString preparedDatabase();
void createTables(TSDSession *s);
QString readFile(const QString &path);

} // namespace sqlfx
