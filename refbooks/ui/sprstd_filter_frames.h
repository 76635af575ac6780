#pragma once
// Filter frames of report settings: a set of organisations, departments or
// materially responsible persons.
#include "frame_base_filter.h"
#include "fw_types.h"

// "Организация": organisations of book 6001; with a group node set by the
// host, the organisations of that group are offered.
class TFrameOrgFilter : public TFrameBaseFilter
{
    Q_OBJECT
public:
    explicit TFrameOrgFilter(QWidget *Parent = nullptr);
    const QMetaObject *GetListClass() const override;
    const QMetaObject *GetPDClass() const override;
    int GetRefBookNum() const override { return 6001; }
    QString GetKeyField() const override { return QStringLiteral("id"); }
    // "Добавить": organisations already chosen are offered again.
    void pmInsertClick();

    // The organisation-tree node the host sets before adding; 0 when unset.
    TObjectID TreeNodeID = 0;
};

// "Подразделение": departments of book 6002.
class TFramePdrFilter : public TFrameBaseFilter
{
    Q_OBJECT
public:
    explicit TFramePdrFilter(QWidget *Parent = nullptr);
    const QMetaObject *GetListClass() const override;
    const QMetaObject *GetPDClass() const override;
    int GetRefBookNum() const override { return 6002; }
    QString GetKeyField() const override { return QStringLiteral("pdr_id"); }
};

// "МОЛы": materially responsible persons of book 6003.
class TFrameMolFilter : public TFrameBaseFilter
{
    Q_OBJECT
public:
    explicit TFrameMolFilter(QWidget *Parent = nullptr);
    const QMetaObject *GetListClass() const override;
    const QMetaObject *GetPDClass() const override;
    int GetRefBookNum() const override { return 6003; }
    QString GetKeyField() const override { return QStringLiteral("id"); }
};
