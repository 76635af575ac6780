#pragma once
// System constants: one row per setting code, common to all users or a user's
// own value of that code.
#include "fw_pd_list.h"

class TpdConstants : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(int Indication READ Indication WRITE SetIndication)
    Q_PROPERTY(qint64 UserID READ UserID WRITE SetUserID)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(int IsEncoded READ IsEncoded WRITE SetIsEncoded)
public:
    Q_INVOKABLE explicit TpdConstants(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The common row of the code, or a new unsaved object carrying the code.
    static TpdConstants *CreateByKod(TFWObject *AOwner, const QString &Kod);

    QString Kod() const { return m_kod; }
    void SetKod(const QString &v) { SetStrField(m_kod, v); }
    int Indication() const { return m_indication; }
    void SetIndication(int v) { SetIntField(m_indication, v); }
    qint64 UserID() const { return m_userID; }
    void SetUserID(qint64 v) { SetIDField(m_userID, v); }
    QString Value() const { return m_value; }
    void SetValue(const QString &v) { SetStrField(m_value, v); }
    int IsEncoded() const { return m_isEncoded; }
    void SetIsEncoded(int v) { SetIntField(m_isEncoded, v); }

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    QString m_kod, m_value;
    int m_indication = 0, m_isEncoded = 0;
    qint64 m_userID = 0;
};

class IDMConstants
{
public:
    virtual ~IDMConstants() = default;
    virtual void SelectForUser(TObjectID UserID) = 0;
    virtual void SelectCommon() = 0;
    virtual void SelectUserByKod(const QString &Kod, TObjectID UserID) = 0;
    virtual void SelectCommonByKod(const QString &Kod) = 0;
};

class TpdConstantsList : public TPDListT<TpdConstants>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdConstantsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdConstantsList *CreateForUser(TFWObject *AOwner, TObjectID UserID);
    static TpdConstantsList *CreateCommon(TFWObject *AOwner);

    TObjectID UserID() const { return m_userID; }

    QString GetValue(const QString &Kod, int Indication);
    // Writes the value to the database at once; an empty value (or the empty
    // date "00.00.0000") deletes the row. Returns false when the row is locked
    // by another user: then neither the database nor this list changes.
    bool SetValue(const QString &Kod, const QString &Value, int Indication, int IsEncoded);

private:
    bool locate(const QString &Kod, int Indication);
    TObjectID m_userID = 0;
};
