#pragma once
// The windows over the engine's reference data: record states (1030), the
// engine setting (1009), addresses (1005), programs (19002), tasks (19003),
// process types (1001) and the exchange's identifier maps (1012, 1013).
#include "flow_pd_address.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "form_base_nsi.h"
#include "sys_condition.h"
#include "sys_export.h"

class QCheckBox;
class QPushButton;

class TFormFlowCondition : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowCondition)
public:
    TFormFlowCondition(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCondition::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdConditionList::staticMetaObject; }
    static int GetTreeNum() { return 1030; }
    static QList<int> GetListModes() { return {1, 2, 3, 4}; }
    void CreateListForMode() override;
    // A state posted without a code takes its identifier as code.
    void AfterPostRecord() override;

protected:
    void FormShow() override;

private:
    int m_newTreeNum = 0;
};

// "Настройка бизнес-процессов": whether the documents of business processes
// use finance. Only members of the group -2 may change it.
class TFormFlowConstants : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowConstants)
public:
    TFormFlowConstants(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 1009; }
    void SaveExecute();
    bool Modified() const { return m_modified; }

    QCheckBox *cbFinProcessIn;
    QPushButton *btSave, *btExit;

protected:
    void FormShow() override;
    bool FormCloseQuery(int &ModalResult) override;

private:
    bool m_modified = false;
};

class TFormFlowAddress : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowAddress)
public:
    TFormFlowAddress(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowAddress::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowAddressList::staticMetaObject; }
    static int GetTreeNum() { return 1005; }
};

class TFormFlowProgram : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProgram)
public:
    TFormFlowProgram(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowProgram::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowProgramList::staticMetaObject; }
    static int GetTreeNum() { return 19002; }
};

class TFormTask : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormTask)
public:
    TFormTask(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdTask::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTaskList::staticMetaObject; }
    static int GetTreeNum() { return 19003; }
    // Mode 1 reads the contacts of a module the program does not have yet.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes(); }
    void CreateListForMode() override;
    // The "Программа" button: the task's program from the programs' book.
    void ChooseProgram();
};

class TFormFlowType : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowType)
public:
    TFormFlowType(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowType::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowTypeList::staticMetaObject; }
    static int GetTreeNum() { return 1001; }
};

class TFormSysExportFrom : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormSysExportFrom)
public:
    TFormSysExportFrom(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdSysExportFrom::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdSysExportFromList::staticMetaObject; }
    static int GetTreeNum() { return 1012; }
};

class TFormSysExportTo : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormSysExportTo)
public:
    TFormSysExportTo(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdSysExportTo::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdSysExportToList::staticMetaObject; }
    static int GetTreeNum() { return 1013; }
};

// The change log of documents (1022), read-only, newest first; list mode 1
// [document identifier, table name] shows the rows of one document. It reads
// the flow_doc_log table directly.
class TFormFlowDocLog : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocLog)
public:
    TFormFlowDocLog(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 1022; }
    void SetParams(TParamsBase *AParams) override;
    void LoadData() override;
    // The statement of the list: every row, or in list mode 1 those of one document.
    QString ListSQL() const;

protected:
    void FormShow() override;
};

void registerFlowRefWindows();
