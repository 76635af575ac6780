#pragma once
// Descriptions of domain classes for developers and administrators: one entry
// per published property (type, caption, column and referenced table), with
// the current record's values and the fields a dataset adds.
#include "fw_pd_list.h"

class TDataSet;

class TpdVeltraInfo : public TPDObject
{
    Q_OBJECT
    // Plain values: setting them never marks the entry modified.
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Info MEMBER Info)
    Q_PROPERTY(QString PropType MEMBER PropType)
    Q_PROPERTY(bool PropClass MEMBER PropClass)
    Q_PROPERTY(QString DBName MEMBER DBName)
    Q_PROPERTY(QString DBTableName MEMBER DBTableName)
    Q_PROPERTY(QString PropValue MEMBER PropValue)
    Q_PROPERTY(QString GridColumn MEMBER GridColumn)
    Q_PROPERTY(QString GridBand MEMBER GridBand)
    Q_PROPERTY(bool FoundInForm MEMBER FoundInForm)
    Q_PROPERTY(bool IsDataset MEMBER IsDataset)
public:
    Q_INVOKABLE explicit TpdVeltraInfo(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    QString Name, Info, PropType, DBName, DBTableName, PropValue, GridColumn, GridBand;
    bool PropClass = false, FoundInForm = false, IsDataset = false;
};

// A grid column that shows a field: its caption and its band's caption.
struct TVeltraInfoColumn
{
    QString FieldName, Caption, Band;
};

class TpdVeltraInfoList : public TPDListT<TpdVeltraInfo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdVeltraInfoList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // The entries of PDClass's properties in declaration order (empty without
    // a class); with a dataset, its current record's values and the fields
    // that are no property after them; with the columns of a grid over it,
    // their captions.
    static TpdVeltraInfoList *CreateByPDClass(TFWObject *Owner, const QMetaObject *PDClass,
                                              TDataSet *Source = nullptr,
                                              const QList<TVeltraInfoColumn> &Columns = {});
};
