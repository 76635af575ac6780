#pragma once
// "Нумераторы" (6040): the counters of the database. Outside developer mode
// the identifier counters stay hidden and no counter is added or deleted.
#include "form_base_cxgrid.h"
#include "sprstd_pd_sequences.h"

class TFormSequences : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormSequences)
public:
    TFormSequences(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdSequences::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdSequencesList::staticMetaObject; }
    static int GetTreeNum() { return 6040; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    QString GetFilterSQL() override;
    void UpdateActions(TDataSet *Dataset = nullptr) override;

protected:
    void FormShow() override;
};
