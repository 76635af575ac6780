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
    Q_PROPERTY(QString Name READ Name WRITE SetName)
public:
    Q_INVOKABLE explicit TpdSqlTOrg(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }

private:
    QString m_name;
};

// Every kind of mapped property.
class TpdSqlTItem : public TPDObject
{
    Q_OBJECT
    Q_CLASSINFO("PropTypes", "Dat=TDate;Moment=TDateTime")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Kod READ Kod WRITE SetKod)
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Moment READ Moment WRITE SetMoment)
    Q_PROPERTY(double Summa READ Summa WRITE SetSumma)
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdSqlTOrg *Org READ Org)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
public:
    Q_INVOKABLE explicit TpdSqlTItem(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdSqlTItem() override { delete m_org; }
    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }
    int Kod() const { return m_kod; }
    void SetKod(int v) { SetIntField(m_kod, v); }
    double Dat() const { return m_dat; }
    void SetDat(double v) { SetDateField(m_dat, v); }
    double Moment() const { return m_moment; }
    void SetMoment(double v) { SetDateField(m_moment, v); }
    double Summa() const { return m_summa; }
    void SetSumma(double v) { SetFloatField(m_summa, v); }
    bool Flag() const { return m_flag; }
    void SetFlag(bool v) { SetBoolField(m_flag, v); }
    qint64 OrgID() const { return m_orgID; }
    void SetOrgID(qint64 v) { SetLinkedID(m_orgID, m_org, v); }
    TpdSqlTOrg *Org() { return GetLinkedObject(m_org, m_orgID); }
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
    QString m_name;
    int m_kod = 0;
    double m_dat = 0, m_moment = 0, m_summa = 0;
    bool m_flag = false;
    qint64 m_orgID = 0;
    TpdSqlTOrg *m_org = nullptr;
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
