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

// A document with a reference and a list of lines, and a tree node that
// refers to a node of its own class.
class TpdSqlTLine : public TPDObject
{
    Q_OBJECT
    V_ID(DocID)
    V_STR(Name)
    V_FLOAT(Qty)
public:
    Q_INVOKABLE explicit TpdSqlTLine(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdSqlTLineList : public TPDListT<TpdSqlTLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSqlTLineList(TFWObject *AOwner = nullptr) : TPDListT<TpdSqlTLine>(AOwner) {}
};

class TpdSqlTDoc : public TPDObject
{
    Q_OBJECT
    V_STR(Num)
    V_LINK(TpdSqlTOrg, Org)
    Q_PROPERTY(TpdSqlTLineList *Lines READ Lines)
public:
    Q_INVOKABLE explicit TpdSqlTDoc(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    // Filled from the lines of the document on first use.
    TpdSqlTLineList *Lines();

private:
    TpdSqlTLineList *m_lines = nullptr;
};

class TpdSqlTNode : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_LINK(TpdSqlTNode, Up)
public:
    Q_INVOKABLE explicit TpdSqlTNode(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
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

class TdmSqlTLine : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SQLT_LINE"); }
};

class TdmSqlTDoc : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SQLT_DOC"); }
};

class TdmSqlTNode : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTNode(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SQLT_NODE"); }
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

// Every statement the mappers run while it lives, as the SQL monitor sees them.
class StatementLog : public QObject
{
public:
    StatementLog();
    ~StatementLog() override;
    const QStringList &statements() const { return m_texts; }

private:
    static void proc(QObject *Owner, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *);
    QStringList m_texts;
};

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

// A database with the sequences table and the test tables, made by the
// table synchronisation's collected statements.
QString preparedDatabase();
void createTables(TSDSession *s);
QString readFile(const QString &path);

} // namespace sqlfx
