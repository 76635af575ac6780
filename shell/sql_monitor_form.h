#pragma once
// The SQL monitor: while it is open, every statement the program sends to the
// database is listed with the session that sent it, and, for the chosen item,
// the object it concerns and its parameters.
#include "form_base.h"

class QLabel;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPDObject;
class TSQLParams;

class TFormMonitor : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormMonitor)
public:
    TFormMonitor(QWidget *AOwner, const QString &Section);
    ~TFormMonitor() override;
    static int GetTreeNum() { return 6107; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }

    // The log procedure of the monitor hook.
    void LogStatement(QObject *Session, const QString &Text, const QString &FileName, const TSQLParams *Params,
                      TPDObject *Object);
    // Detail lines of a statement: the object's identity and the simple
    // parameters that the statement names (a mapper's parameter list keeps
    // those of its earlier statements too).
    static QStringList DetailLines(const QString &Text, const QString &FileName, const TSQLParams *Params,
                                   TPDObject *Object);
    void Clear();

    QPushButton *btStartStop, *btClear;
    QLabel *lbCaret;
    QTreeWidget *Log;
    QPlainTextEdit *Memo;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void showDetails(QTreeWidgetItem *Item);
    void unhook();
};
