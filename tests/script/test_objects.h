/*
 * Gives the script tests two QObject classes whose properties and invokable methods are reachable
 * through Qt's meta-object system. The document keeps plain values behind accessor pairs and holds
 * an organisation as a member, handed out by pointer through Org, so nested access passes from one
 * object to the other. Its invokable methods cover number, text, QVariant and void returns, plus
 * one that raises an error.
 */
#pragma once
// Objects of the program as scripts see them, for the tests.
#include <QDate>
#include <QObject>
#include <QStringList>
#include <stdexcept>
#include "veltra_error.h"

class TTestOrg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID READ id WRITE setId)
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(QString Inn READ inn)

public:
    qint64 id() const { return m_id; }
    void setId(qint64 v) { m_id = v; }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    // Fixed text with no setter behind it, so Inn is a read-only property.
    QString inn() const { return QStringLiteral("7700000000"); }

private:
    qint64 m_id = 0;
    QString m_name;
};

class TTestDoc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID READ id WRITE setId)
    Q_PROPERTY(QString Kod READ kod WRITE setKod)
    Q_PROPERTY(double Dat READ dat WRITE setDat)
    Q_PROPERTY(double PSumNde READ sum WRITE setSum)
    Q_PROPERTY(bool IsClosed READ closed WRITE setClosed)
    Q_PROPERTY(int State READ state WRITE setState)
    Q_PROPERTY(QDate Signed READ signedOn WRITE setSignedOn)
    Q_PROPERTY(TTestOrg *Org READ org)
    Q_PROPERTY(QStringList Tags READ tags WRITE setTags)

public:
    explicit TTestDoc(QObject *parent = nullptr) : QObject(parent) { m_org.setName(QStringLiteral("ООО Ромашка")); }

    qint64 id() const { return m_id; }
    void setId(qint64 v) { m_id = v; }
    QString kod() const { return m_kod; }
    void setKod(const QString &v) { m_kod = v; }
    double dat() const { return m_dat; }
    void setDat(double v) { m_dat = v; }
    double sum() const { return m_sum; }
    void setSum(double v) { m_sum = v; }
    bool closed() const { return m_closed; }
    void setClosed(bool v) { m_closed = v; }
    int state() const { return m_state; }
    void setState(int v) { m_state = v; }
    QDate signedOn() const { return m_signed; }
    void setSignedOn(const QDate &d) { m_signed = d; }
    // Points at a member of the document, so the pointer is valid only while the document lives
    // and must not be deleted by the caller.
    TTestOrg *org() { return &m_org; }
    QStringList tags() const { return m_tags; }
    void setTags(const QStringList &t) { m_tags = t; }

    // The rate is in percent: a sum of 200 with rate 20 gives 200 * 1.2 = 240.
    Q_INVOKABLE double SumWithNds(double rate) const { return m_sum * (1 + rate / 100); }
    // With m_kod "A-1", Describe("Doc", 7) returns "Doc A-1#7".
    Q_INVOKABLE QString Describe(const QString &prefix, int n) const
    {
        return prefix + QLatin1Char(' ') + m_kod + QLatin1Char('#') + QString::number(n);
    }
    Q_INVOKABLE void Touch() { ++touched; }
    Q_INVOKABLE QVariant Echo(const QVariant &v) const { return v; }
    Q_INVOKABLE void Fail() const { raiseError(QStringLiteral("Документ заблокирован")); }
    Q_INVOKABLE QString Line(int i) const { return QStringLiteral("line%1").arg(i); }

    // Counts the calls of Touch. It is a plain field and not a Q_PROPERTY, so C++ reads it
    // directly.
    int touched = 0;

private:
    qint64 m_id = 0;
    QString m_kod;
    double m_dat = 0;
    double m_sum = 0;
    bool m_closed = false;
    int m_state = 0;
    QDate m_signed;
    TTestOrg m_org;
    QStringList m_tags;
};
