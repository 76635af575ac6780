#pragma once
// Registered objects of the catalogue test: a window without a task-tree
// number, document dialogs of two domain classes, a report window, and two
// document classes.
#include "flow_pd_doc.h"
#include "flow_pd_processes.h"
#include "form_base_db.h"
#include "form_base_report.h"
#include "sys_user_group.h"

class TFormCatalogueUsersDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormCatalogueUsersDlg)
public:
    TFormCatalogueUsersDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Диалог пользователей"));
    }
    static const QMetaObject *GetPDClass() { return &TpdUserGroup::staticMetaObject; }
};

class TFormCatalogueProcessDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormCatalogueProcessDlg)
public:
    TFormCatalogueProcessDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
};

class TFormCatalogueReport : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormCatalogueReport)
public:
    TFormCatalogueReport(QWidget *AOwner, const QString &Section) : TFormBaseReportBase(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Отчёт по процессам"));
    }
    static QString GetRevision() { return QStringLiteral("$Revision:2.5$"); }
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
};

// A window no task-tree node names and that has no task-tree number.
class TFormCatalogueNoNode : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormCatalogueNoNode)
public:
    TFormCatalogueNoNode(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
};

class TpdCatalogueUsedDoc : public TpdFlowDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCatalogueUsedDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}
};

class TpdCatalogueFreeDoc : public TpdFlowDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCatalogueFreeDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}
};
